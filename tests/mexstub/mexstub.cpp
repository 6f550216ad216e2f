// The MEX calls of the gateways over plain heap blocks, with a refusable k-th
// allocation request and a log of every block, plus wrappers of FFTW's plan
// calls (linked with -Wl,--wrap) that log each plan made, run and destroyed,
// so that a test sees the gateways' whole traffic with their host.
#include "mexstub.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>

namespace mexstub {
namespace {

// Shared by the array calls, the allocators and the FFTW wrappers, which all append here, so the
// order within each list is the order of the calls since the last reset.
Log the_log;
int requests = 0;
// 0 refuses none, because refuse raises the count before comparing and so never compares 0.
int refused_request = 0;
std::size_t request_ceiling = kMaxRequestBytes;
// Owns the arrays until reset. The raw pointers handed out stay valid as the vector grows, since
// only the owning pointers move.
std::vector<std::unique_ptr<MexStubArray>> arrays;

// Must run exactly once per request: a request refused for its size still counts, so the position
// of later ones does not shift.
bool refuse(std::size_t bytes) {
  ++requests;
  return requests == refused_request || bytes > request_ceiling;
}

void note_read(const mxArray *a, const char *call) { the_log.reads.push_back({a, call}); }

// a * b, or SIZE_MAX when that overflows (refused then).
std::size_t saturating_product(std::size_t a, std::size_t b) {
  // Dividing first avoids the wrap: 2^40 * 2^40 has a > 2^24 - 1 and gives SIZE_MAX, where the
  // plain product would wrap to 0 and be granted.
  return b != 0 && a > SIZE_MAX / b ? SIZE_MAX : a * b;
}

std::unique_ptr<double[]> zeroed_part(std::size_t count) {
  const bool refused = refuse(saturating_product(count, sizeof(double)));
  // An empty part still gets one element, so a null pointer means refusal and nothing else; the
  // log keeps the count as asked.
  std::unique_ptr<double[]> part(refused ? nullptr : new double[count == 0 ? 1 : count]());
  the_log.allocations.push_back({Request::ArrayPart, count, sizeof(double), part.get()});
  return part;
}

MexStubArray *keep(std::unique_ptr<MexStubArray> a) {
  arrays.push_back(std::move(a));
  return arrays.back().get();
}

}  // namespace

// Destroys the arrays of the previous run, so pointers to them or to their parts must not be used
// afterwards.
void reset(int fail_at, std::size_t max_request_bytes) {
  the_log = Log{};
  requests = 0;
  refused_request = fail_at;
  request_ceiling = max_request_bytes;
  arrays.clear();
}

// The live log, not a snapshot: a test's own mxGetPr call adds a read to it as well.
const Log &log() { return the_log; }

std::size_t element_count(const mxArray *a) {
  std::size_t count = 1;
  for (mwSize d : a->dims) count *= d;
  return count;
}

// Allocates without refuse and without logging, so a test's inputs do not shift the k-th request
// of the gateway. The real part is drawn in full before the imaginary one, so a seed gives the
// same real part for real and complex arrays.
mxArray *make_array(const std::vector<mwSize> &dims, bool complex, unsigned seed, bool with_data) {
  auto a = std::make_unique<MexStubArray>();
  a->dims = dims;
  if (with_data) {
    const std::size_t count = element_count(a.get());
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    a->re.reset(new double[count == 0 ? 1 : count]);
    for (std::size_t i = 0; i < count; ++i) a->re[i] = value(gen);
    if (complex) {
      a->im.reset(new double[count == 0 ? 1 : count]);
      for (std::size_t i = 0; i < count; ++i) a->im[i] = value(gen);
    }
  }
  return keep(std::move(a));
}

mxArray *make_non_double(const std::vector<mwSize> &dims) {
  mxArray *a = make_array(dims, false, 1);
  a->is_double = false;
  return a;
}

mxArray *make_sparse(const std::vector<mwSize> &dims) {
  mxArray *a = make_array(dims, false, 1);
  a->sparse = true;
  return a;
}

}  // namespace mexstub

using mexstub::the_log;

extern "C" {

// The message is copied into the exception before the stack unwinds, so the text may lie in a
// buffer local to the caller.
void mexErrMsgTxt(const char *errormsg) { throw mexstub::MexError{errormsg}; }

const mwSize *mxGetDimensions(const mxArray *pm) {
  mexstub::note_read(pm, "mxGetDimensions");
  return pm->dims.data();
}
mwSize mxGetNumberOfDimensions(const mxArray *pm) {
  mexstub::note_read(pm, "mxGetNumberOfDimensions");
  return pm->dims.size();
}
double *mxGetPr(const mxArray *pm) {
  mexstub::note_read(pm, "mxGetPr");
  return pm->re.get();
}
// Null for a real array; the read is logged all the same.
double *mxGetPi(const mxArray *pm) {
  mexstub::note_read(pm, "mxGetPi");
  return pm->im.get();
}
bool mxIsDouble(const mxArray *pm) { return pm->is_double; }
bool mxIsSparse(const mxArray *pm) { return pm->sparse; }

// A complex matrix makes two requests, real part first, and the second is made even when the first
// is refused. The array itself is never null: a refusal shows only as a null part.
mxArray *mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity complexFlag) {
  auto a = std::make_unique<MexStubArray>();
  a->dims = {m, n};
  a->re = mexstub::zeroed_part(mexstub::saturating_product(m, n));
  if (complexFlag == mxCOMPLEX) a->im = mexstub::zeroed_part(mexstub::saturating_product(m, n));
  return mexstub::keep(std::move(a));
}

void *mxMalloc(size_t n) {
  // Zero bytes become one, so null always means that the request was not met.
  void *p = mexstub::refuse(n) ? nullptr : std::malloc(n == 0 ? 1 : n);
  the_log.allocations.push_back({mexstub::Request::Malloc, n, 1, p});
  return p;
}

void *mxCalloc(size_t n, size_t size) {
  // The limit applies to the whole block, so a product that overflows cannot pass as a small
  // request.
  const std::size_t bytes = mexstub::saturating_product(n, size);
  void *p = mexstub::refuse(bytes) ? nullptr : std::calloc(n == 0 ? 1 : n, size == 0 ? 1 : size);
  the_log.allocations.push_back({mexstub::Request::Calloc, n, size, p});
  return p;
}

void mxFree(void *ptr) {
  // Null is logged too, which lets a test check the full sequence of frees after a refused
  // request.
  the_log.frees.push_back(ptr);
  std::free(ptr);
}

// ---- FFTW, wrapped at link time ---------------------------------------------

fftw_plan __real_fftw_plan_r2r_1d(int n, double *in, double *out, fftw_r2r_kind kind,
                                  unsigned flags);
// With --wrap, the linker sends calls of the plain name to __wrap_ and resolves __real_ to FFTW's
// own function.
fftw_plan __real_fftw_plan_guru_split_dft(int rank, const fftw_iodim *dims, int howmany_rank,
                                          const fftw_iodim *howmany_dims, double *ri, double *ii,
                                          double *ro, double *io, unsigned flags);
void __real_fftw_destroy_plan(fftw_plan p);
void __real_fftw_execute_r2r(const fftw_plan p, double *in, double *out);
void __real_fftw_execute_split_dft(const fftw_plan p, double *ri, double *ii, double *ro,
                                   double *io);

fftw_plan __wrap_fftw_plan_r2r_1d(int n, double *in, double *out, fftw_r2r_kind kind,
                                  unsigned flags) {
  fftw_plan p = __real_fftw_plan_r2r_1d(n, in, out, kind, flags);
  // Logged after planning because the record needs the handle; the arrays are kept for comparing
  // alignment with later executions.
  the_log.plans.push_back({p, false, n, kind, in, nullptr, out, nullptr});
  return p;
}

fftw_plan __wrap_fftw_plan_guru_split_dft(int rank, const fftw_iodim *dims, int howmany_rank,
                                          const fftw_iodim *howmany_dims, double *ri, double *ii,
                                          double *ro, double *io, unsigned flags) {
  fftw_plan p = __real_fftw_plan_guru_split_dft(rank, dims, howmany_rank, howmany_dims, ri, ii, ro,
                                                io, flags);
  // The length is known only for a one-dimensional transform, otherwise 0. FFTW_R2HC merely fills
  // the kind field, which has no meaning for a split plan.
  the_log.plans.push_back({p, true, rank == 1 ? dims[0].n : 0, FFTW_R2HC, ri, ii, ro, io});
  return p;
}

void __wrap_fftw_destroy_plan(fftw_plan p) {
  // The handle is kept only as an identity to compare; the plan behind it is gone after the next
  // call.
  the_log.destroyed.push_back(p);
  __real_fftw_destroy_plan(p);
}

void __wrap_fftw_execute_r2r(const fftw_plan p, double *in, double *out) {
  the_log.executions.push_back({p, false, in, nullptr, out, nullptr});
  __real_fftw_execute_r2r(p, in, out);
}

void __wrap_fftw_execute_split_dft(const fftw_plan p, double *ri, double *ii, double *ro,
                                   double *io) {
  the_log.executions.push_back({p, true, ri, ii, ro, io});
  __real_fftw_execute_split_dft(p, ri, ii, ro, io);
}

}  // extern "C"
