// What the two MATLAB plug-ins share: their two exported entries, the checks
// of the call that come before any input is read, the valid bandwidth range,
// and the taking of the blocks with the memory that FFTW will need.
// Each plug-in includes this into its one source unit.
#ifndef SPHTRANS_GATEWAY_HPP
#define SPHTRANS_GATEWAY_HPP

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "mex.h"
#include "sphtrans.h"

// The host looks the version up by name; no header declares it.
extern "C" __attribute__((visibility("default"))) const char *mexVersion(void);
extern "C" __attribute__((visibility("default"))) void mexFunction(int nlhs, mxArray *plhs[],
                                                                   int nrhs, const mxArray *prhs[]);

extern "C" const char *mexVersion(void) { return "MATLAB R14 native"; }

namespace {

// The library's valid range, 1 <= bw <= SPHTRANS_MAX_BW; the empty input
// (bw = 0) has a message of its own. Raises the error and returns false when
// refused.
bool bandwidth_usable(std::uint64_t bw) {
  if (bw > std::uint64_t(SPHTRANS_MAX_BW)) {
    char message[128];
    std::snprintf(message, sizeof message,
                  "Bandwidth %llu is too large: results are accurate only up to bandwidth %d.",
                  static_cast<unsigned long long>(bw), SPHTRANS_MAX_BW);
    mexErrMsgTxt(message);
    return false;
  }
  if (bw == 0) {
    mexErrMsgTxt("Input must not be empty!");
    return false;
  }
  return true;
}

// Within the range the transform's int indexing of its scratch is exact.
static_assert(10ll * SPHTRANS_MAX_BW * SPHTRANS_MAX_BW + 24ll * SPHTRANS_MAX_BW <= INT32_MAX);

// The counts of outputs and inputs, then the input's class. On a bad call
// the error is raised (mexErrMsgTxt does not return) and false marks it.
bool call_is_valid(int nlhs, int nrhs, const mxArray *prhs[]) {
  if (nlhs > 1) {
    mexErrMsgTxt("Too many output arguments.");
    return false;
  }
  if (nrhs < 1) {
    mexErrMsgTxt("Not enough input arguments.");
    return false;
  }
  if (nrhs > 1) {
    mexErrMsgTxt("Too many input arguments.");
    return false;
  }
  // Anything but full doubles (sparse, single, integers, logical, char, cell,
  // struct) would be misread as doubles by mxGetPr.
  if (!mxIsDouble(prhs[0]) || mxIsSparse(prhs[0])) {
    mexErrMsgTxt("Input must be a full double array!");
    return false;
  }
  return true;
}

// The input's imaginary part (null when it has none), read before its sizes:
// with a complex input, the host keeps over a hundred bytes per call when
// mxGetDimensions comes first, and nothing in this order.
inline double *imaginary_part_first(const mxArray *input) { return mxGetPi(input); }

// FFTW does not return NULL when it cannot allocate: it aborts, and with it
// the host. The plans and executions of one call hold at most 0.75 MiB at
// bw <= SPHTRANS_MAX_BW (measured); the rest is room for the allocator's
// padding and the stack.
constexpr std::size_t kFftwReserveBytes = std::size_t(2) << 20;

// The blocks of one call. The input's parts are MATLAB's and never written;
// the imaginary part is made (zero-filled) when the input has none.
struct CallBlocks {
  double *in_re = nullptr, *in_im = nullptr, *out_re = nullptr, *out_im = nullptr;
  double *scratch = nullptr, *weights = nullptr;
  int made_im = 0;
  mxArray *output = nullptr;
  // From malloc, beside MATLAB's memory manager: freed here also when the
  // host ends the call by unwinding through it.
  struct Reserve {
    void *block = nullptr;
    ~Reserve() { give_back(); }
    void give_back() {
      std::free(block);
      block = nullptr;
    }
  } reserve;

  void release() {
    reserve.give_back();
    if (made_im) mxFree(in_im);
    mxFree(scratch);
    mxFree(weights);
  }
};

// Takes, in this order, the input's real part (in_im is its imaginary part,
// read before its sizes), the made imaginary part of (2bw)^2 doubles when
// in_im is null, the complex output array of out_rows x out_cols, scratch of
// 10bw^2 + 24bw doubles and weights of 4bw. The host's allocator may end the
// call with an error of its own rather than return null, so a trial block
// of everything the call needs, FFTW's share included, goes first; FFTW's
// share stays held until the blocks are there, and is given back for the
// plans. When anything is missing the blocks taken are freed and the error
// raised; false marks that.
bool take_blocks(const mxArray *input, double *in_im, mwSize out_rows, mwSize out_cols, int bw,
                 CallBlocks *b) {
  const std::size_t n = 2 * std::size_t(bw), bw2 = std::size_t(bw) * std::size_t(bw);
  const std::size_t scratch_bytes = (10 * bw2 + 24 * std::size_t(bw)) * sizeof(double);
  const std::size_t weights_bytes = 4 * std::size_t(bw) * sizeof(double);
  const std::size_t made_bytes = in_im == nullptr ? n * n * sizeof(double) : 0;
  const std::size_t output_bytes =
      2 * std::size_t(out_rows) * std::size_t(out_cols) * sizeof(double);
  void *trial =
      std::malloc(made_bytes + output_bytes + scratch_bytes + weights_bytes + kFftwReserveBytes);
  const bool granted = trial != nullptr;
  std::free(trial);
  if (granted) b->reserve.block = std::malloc(kFftwReserveBytes);
  if (b->reserve.block == nullptr) {
    mexErrMsgTxt("Error in allocating memory");
    return false;
  }

  b->in_re = mxGetPr(input);
  b->in_im = in_im;
  b->made_im = b->in_im == nullptr ? 1 : 0;
  if (b->made_im) b->in_im = static_cast<double *>(mxCalloc(n * n, sizeof(double)));

  b->output = mxCreateDoubleMatrix(out_rows, out_cols, mxCOMPLEX);
  b->out_re = mxGetPr(b->output);
  b->out_im = mxGetPi(b->output);

  b->scratch = static_cast<double *>(mxMalloc(scratch_bytes));
  b->weights = static_cast<double *>(mxMalloc(weights_bytes));

  if (b->in_re == nullptr || b->in_im == nullptr || b->out_re == nullptr || b->out_im == nullptr ||
      b->scratch == nullptr || b->weights == nullptr) {
    b->release();
    mexErrMsgTxt("Error in allocating memory");
    return false;
  }
  b->reserve.give_back();
  return true;
}

}  // namespace

#endif  // SPHTRANS_GATEWAY_HPP
