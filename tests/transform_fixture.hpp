// Shared fixture of the spherical-transform tests: complex grids and coefficient
// sets in guarded buffers, scratch of exactly the documented sizes, plans made
// on the very arrays a transform runs them on, the stored tables built where
// the fly variants build theirs, and the tolerances of the transforms. The
// long-double references are those of reference.hpp.
#ifndef SPHTRANS_TESTS_TRANSFORM_FIXTURE_HPP
#define SPHTRANS_TESTS_TRANSFORM_FIXTURE_HPP

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fftw3.h>

#include "reference.hpp"
#include "regions.hpp"
#include "sphtrans.h"
#include "testutil.hpp"

namespace tfx {

using namespace sphtrans_test;
using namespace sphtrans_ref;

using sphtrans_detail::ForwardFlyRegions;
using sphtrans_detail::ForwardMemoRegions;
using sphtrans_detail::InverseRegions;
using sphtrans_detail::ZonalRegions;

// A complex grid or coefficient set as two guarded buffers.
struct Pair {
  GuardedBuffer re, im;
  Pair(std::size_t n, std::size_t offset = 0) : re(n, offset), im(n, offset) {}
  void fill(double v) {
    re.fill(v);
    im.fill(v);
  }
};
struct Grid : Pair {
  explicit Grid(int bw, std::size_t offset = 0) : Pair(grid_size(bw), offset) {}
};
struct Coeffs : Pair {
  explicit Coeffs(int bw, std::size_t offset = 0) : Pair(sq(bw), offset) {}
};

// Case names of the suites over bandwidths: "bw17".
inline std::string bandwidth_case(const ::testing::TestParamInfo<int> &info) {
  return "bw" + std::to_string(info.param);
}

// ---------------------------------------------------------------------------
// Documented scratch sizes, in doubles.
namespace scratch_size {
inline std::size_t fst_fly(int bw, int fno) {
  return 10 * sq(bw) + std::size_t(fno >= bw ? 14 : 21) * bw;
}
inline std::size_t fst_memo(int bw) { return 8 * sq(bw) + 7 * std::size_t(bw); }
inline std::size_t inv_fly(int bw, int fno) {
  return 10 * sq(bw) + std::size_t(fno >= bw ? 17 : 24) * bw;
}
inline std::size_t inv_memo(int bw) { return 8 * sq(bw) + 10 * std::size_t(bw); }
inline std::size_t fzt_fly(int bw) { return 2 * sq(bw) + 13 * std::size_t(bw); }
inline std::size_t fzt_memo(int bw) { return 8 * std::size_t(bw); }
inline std::size_t conv_fly(int bw) { return 14 * sq(bw) + 19 * std::size_t(bw); }
inline std::size_t conv_memo(int bw) {
  return 2 * std::size_t(Ylm_TableSize(bw)) + 12 * sq(bw) + 12 * std::size_t(bw);
}
}  // namespace scratch_size

// ---------------------------------------------------------------------------
// FFTW plans owned by the test, and their printed form: two plans that print
// alike run the same codelets in the same order, hence give the same bits.
struct Plan {
  fftw_plan p = nullptr;
  explicit Plan(fftw_plan q) : p(q) {}
  ~Plan() {
    if (p != nullptr) fftw_destroy_plan(p);
  }
  Plan(const Plan &) = delete;
  Plan &operator=(const Plan &) = delete;
  std::string describe() const {
    if (p == nullptr) return "(no plan)";
    char *s = fftw_sprint_plan(p);
    std::string out(s);
    std::free(s);
    return out;
  }
};

// The plan the one-order table builder makes for itself (length bw, from
// scratch + 5bw to scratch + 8bw): printed to tell whether two transforms with
// tables on the fly build their tables with the same arithmetic.
inline std::string table_plan_name(int bw, double *builder_scratch) {
  Plan p(fftw_plan_r2r_1d(bw, builder_scratch + 5 * bw, builder_scratch + 8 * bw, FFTW_REDFT10,
                          FFTW_ESTIMATE));
  return p.describe();
}

struct PlanNames {
  std::string dct, fft, table;  // table: the builder's plan (fly variants only)
  bool operator==(const PlanNames &o) const {
    return dct == o.dct && fft == o.fft && table == o.table;
  }
};

// ---------------------------------------------------------------------------
// The four transforms with caller plans made on the arrays of execution.
inline PlanNames run_fst_fly(int bw, double *sre, double *sim, double *cre, double *cim,
                             double *scratch, int real_data, int fno, double *weights) {
  using sphtrans_detail::plan_dct;
  using sphtrans_detail::plan_forward_dft;
  double *kernel = scratch + ForwardFlyRegions::kernel(bw);
  Plan fft(plan_forward_dft(bw, sre, sim, scratch, scratch + ForwardFlyRegions::rows_im(bw)));
  Plan dct(plan_dct(bw, kernel, kernel + 2 * bw, FFTW_REDFT10));
  PlanNames names{dct.describe(), fft.describe(), table_plan_name(bw, kernel)};
  FST_semi_fly(sre, sim, cre, cim, bw, scratch, real_data, fno, &dct.p, &fft.p, weights);
  return names;
}

inline PlanNames run_fst_memo(int bw, double *sre, double *sim, double *cre, double *cim,
                              double **table, double *scratch, int real_data, int fno,
                              double *weights) {
  using sphtrans_detail::plan_dct;
  using sphtrans_detail::plan_forward_dft;
  double *kernel = scratch + ForwardMemoRegions::kernel(bw);
  Plan fft(plan_forward_dft(bw, sre, sim, scratch, scratch + ForwardMemoRegions::rows_im(bw)));
  Plan dct(plan_dct(bw, kernel, kernel + 2 * bw, FFTW_REDFT10));
  PlanNames names{dct.describe(), fft.describe(), ""};
  FST_semi_memo(sre, sim, cre, cim, bw, table, scratch, real_data, fno, &dct.p, &fft.p, weights);
  return names;
}

inline PlanNames run_inv_fly(int bw, double *cre, double *cim, double *sre, double *sim,
                             double *scratch, int real_data, int fno) {
  using sphtrans_detail::plan_dct;
  using sphtrans_detail::plan_inverse_dft;
  double *kernel = scratch + InverseRegions::kernel_fly(bw);
  Plan fft(plan_inverse_dft(bw, scratch, scratch + InverseRegions::rows_im(bw), sre, sim));
  Plan dct(plan_dct(bw, kernel, scratch + InverseRegions::synth_re(bw), FFTW_REDFT01));
  PlanNames names{dct.describe(), fft.describe(), table_plan_name(bw, kernel)};
  InvFST_semi_fly(cre, cim, sre, sim, bw, scratch, real_data, fno, &dct.p, &fft.p);
  return names;
}

inline PlanNames run_inv_memo(int bw, double *cre, double *cim, double *sre, double *sim,
                              double **trans, double *scratch, int real_data, int fno) {
  using sphtrans_detail::plan_dct;
  using sphtrans_detail::plan_inverse_dft;
  double *kernel = scratch + InverseRegions::kernel_memo(bw);
  Plan fft(plan_inverse_dft(bw, scratch, scratch + InverseRegions::rows_im(bw), sre, sim));
  Plan dct(plan_dct(bw, kernel, scratch + InverseRegions::synth_re(bw), FFTW_REDFT01));
  PlanNames names{dct.describe(), fft.describe(), ""};
  InvFST_semi_memo(cre, cim, sre, sim, bw, trans, scratch, real_data, fno, &dct.p, &fft.p);
  return names;
}

// The zonal transforms run only the DCT, on their kernel region.
inline PlanNames run_fzt_fly(int bw, double *sre, double *sim, double *zre, double *zim,
                             double *scratch, int real_data, double *weights) {
  double *kernel = scratch + ZonalRegions::kernel_fly(bw);
  Plan dct(sphtrans_detail::plan_dct(bw, kernel, kernel + 2 * bw, FFTW_REDFT10));
  PlanNames names{dct.describe(), "", table_plan_name(bw, kernel)};
  FZT_semi_fly(sre, sim, zre, zim, bw, scratch, real_data, &dct.p, weights);
  return names;
}

inline PlanNames run_fzt_memo(int bw, double *sre, double *sim, double *zre, double *zim,
                              double *cospml_table, double *scratch, int real_data,
                              double *weights) {
  double *kernel = scratch + ZonalRegions::kernel_memo(bw);
  Plan dct(sphtrans_detail::plan_dct(bw, kernel, kernel + 2 * bw, FFTW_REDFT10));
  PlanNames names{dct.describe(), "", ""};
  FZT_semi_memo(sre, sim, zre, zim, bw, cospml_table, scratch, real_data, &dct.p, weights);
  return names;
}

// ---------------------------------------------------------------------------
// Stored tables of all orders for one bw and first_naive_order, built with the
// builder's scratch `offset` bytes off a 16-byte boundary.
struct MemoTables {
  int bw, fno;
  GuardedBuffer space, transspace, builder_scratch;
  double **table = nullptr;
  double **trans = nullptr;
  MemoTables(int bw_, int fno_, std::size_t offset)
      : bw(bw_),
        fno(fno_),
        space(std::size_t(Reduced_YlmTableSize(bw_, fno_)) +
              std::size_t(Reduced_Naive_TableSize(bw_, fno_))),
        transspace(space.size()),
        builder_scratch(std::size_t(fno_ >= bw_ ? 9 : 16) * bw_, offset) {
    table = SemiNaive_Naive_Pml_Table(bw, fno, space.data(), builder_scratch.data());
    trans = Transpose_SemiNaive_Naive_Pml_Table(table, bw, fno, transspace.data(),
                                                builder_scratch.data());
  }
  ~MemoTables() {
    std::free(table);
    std::free(trans);
  }
};

enum class Variant { fly, memo };
inline const char *forward_name(Variant v) {
  return v == Variant::fly ? "FST_semi_fly" : "FST_semi_memo";
}
inline const char *inverse_name(Variant v) {
  return v == Variant::fly ? "InvFST_semi_fly" : "InvFST_semi_memo";
}

// Runs the transforms the way every test wants them run: scratch of exactly
// the documented size at the chosen offset, prefilled with NaN (its contents
// must not matter), the forward gap sealed, guards checked after the call.
class Harness {
 public:
  Harness(int bw, int fno, std::size_t scratch_offset = 0)
      : bw_(bw), fno_(fno), offset_(scratch_offset), w_(4 * std::size_t(bw)) {
    makeweights(bw, w_.data());
  }
  int bw() const { return bw_; }
  int fno() const { return fno_; }
  double *weights() { return w_.data(); }

  // The stored tables whose cosine tables are built at the alignment at which
  // the fly variant of that direction builds its own, so that the two
  // variants see identical tables.
  MemoTables &forward_tables() {
    return tables_at((offset_ + 8 * ForwardFlyRegions::kernel(bw_)) % 16);
  }
  MemoTables &inverse_tables() {
    return tables_at((offset_ + 8 * InverseRegions::kernel_fly(bw_)) % 16);
  }

  PlanNames forward(Variant v, double *sre, double *sim, double *cre, double *cim, int real_data) {
    const bool fly = v == Variant::fly;
    double **table = fly ? nullptr : forward_tables().table;
    GuardedBuffer s(fly ? scratch_size::fst_fly(bw_, fno_) : scratch_size::fst_memo(bw_), offset_);
    s.fill(std::nan(""));
    const std::size_t gap = 8 * sq(bw_) + bw_;
    s.seal(gap, gap + std::size_t(fly ? 4 : 2) * bw_);
    PlanNames names =
        fly ? run_fst_fly(bw_, sre, sim, cre, cim, s.data(), real_data, fno_, w_.data())
            : run_fst_memo(bw_, sre, sim, cre, cim, table, s.data(), real_data, fno_, w_.data());
    const std::string d = s.guard_damage();
    if (!d.empty())
      ADD_FAILURE() << forward_name(v) << "(bw=" << bw_ << ", real_data=" << real_data
                    << ", first_naive_order=" << fno_ << ") wrote its scratch out of bounds: " << d;
    return names;
  }

  PlanNames inverse(Variant v, double *cre, double *cim, double *sre, double *sim, int real_data) {
    const bool fly = v == Variant::fly;
    double **trans = fly ? nullptr : inverse_tables().trans;
    GuardedBuffer s(fly ? scratch_size::inv_fly(bw_, fno_) : scratch_size::inv_memo(bw_), offset_);
    s.fill(std::nan(""));
    PlanNames names = fly ? run_inv_fly(bw_, cre, cim, sre, sim, s.data(), real_data, fno_)
                          : run_inv_memo(bw_, cre, cim, sre, sim, trans, s.data(), real_data, fno_);
    const std::string d = s.guard_damage();
    if (!d.empty())
      ADD_FAILURE() << inverse_name(v) << "(bw=" << bw_ << ", real_data=" << real_data
                    << ", first_naive_order=" << fno_ << ") wrote its scratch out of bounds: " << d;
    return names;
  }

 private:
  MemoTables &tables_at(std::size_t builder_offset) {
    auto &slot = tables_[builder_offset];
    if (!slot) slot = std::make_unique<MemoTables>(bw_, fno_, builder_offset);
    return *slot;
  }
  int bw_, fno_;
  std::size_t offset_;
  GuardedBuffer w_;
  std::map<std::size_t, std::unique_ptr<MemoTables>> tables_;
};

// ---------------------------------------------------------------------------
// Random band-limited coefficients, uniform in [-1, 1). With `real` the set
// has the symmetry of a real function: f(l, 0) real and
// f(l, -m) = (-1)^m conj f(l, m).
inline void random_coeffs(int bw, Random &rng, double *re, double *im, bool real) {
  for (std::size_t i = 0; i < sq(bw); ++i) {
    re[i] = rng.uniform();
    im[i] = rng.uniform();
  }
  if (!real) return;
  for (int l = 0; l < bw; ++l) im[tesserindex(0, l, bw)] = 0.0;
  for (int m = 1; m < bw; ++m)
    for (int l = m; l < bw; ++l) {
      const double s = (m % 2) ? -1.0 : 1.0;
      re[tesserindex(-m, l, bw)] = s * re[tesserindex(m, l, bw)];
      im[tesserindex(-m, l, bw)] = -s * im[tesserindex(m, l, bw)];
    }
}

// Rounding errors of the transforms grow about like bw^1.5 (measured from bw
// 16 to 256, about 3.4 units times bw^1.5 at 256). The literals P(0,0) =
// 0.707106781186547 and 2.5066282746310002 lie 5 and 1 units below their
// exact values, so a round trip loses up to ~14 units at any bw.
inline double growth(int bw) { return bw * std::sqrt(double(bw)); }
constexpr double kLiteralFloor = 32 * DBL_EPSILON;
constexpr double kCoeffTol = 8 * DBL_EPSILON;   // times growth(bw), for coefficients of order 1
constexpr double kSampleTol = 4 * DBL_EPSILON;  // times growth(bw), relative to the largest sample
inline double coeff_tol(int bw) { return kLiteralFloor + kCoeffTol * growth(bw); }
inline double sample_tol(int bw, double scale) {
  return (kLiteralFloor + kSampleTol * growth(bw)) * scale;
}

// Degree and order of a position of the order_packed layout.
inline std::string describe_position(std::size_t pos, int bw) {
  for (int m = -(bw - 1); m < bw; ++m) {
    const int a = m < 0 ? -m : m;
    for (int l = a; l < bw; ++l)
      if (std::size_t(tesserindex(m, l, bw)) == pos)
        return "position " + std::to_string(pos) + " (l=" + std::to_string(l) +
               ", m=" + std::to_string(m) + ")";
  }
  return "position " + std::to_string(pos);
}
inline std::string describe_sample(std::size_t pos, int bw) {
  return "sample " + std::to_string(pos) + " (ring " + std::to_string(pos / std::size_t(2 * bw)) +
         ", longitude " + std::to_string(pos % std::size_t(2 * bw)) + ")";
}

// Both parts of a result against their references within tol, one
// expectation per part naming the call, the part and the worst place (where is
// describe_position or describe_sample). Returns the larger error.
template <class GotRe, class WantRe, class GotIm, class WantIm>
double expect_parts_within(const std::string &what, double tol, std::size_t n, int bw,
                           std::string (*where)(std::size_t, int), const GotRe &got_re,
                           const WantRe &want_re, const GotIm &got_im, const WantIm &want_im) {
  const struct {
    const char *name;
    Worst w;
  } parts[] = {{"real", worst_difference(got_re, want_re, n)},
               {"imaginary", worst_difference(got_im, want_im, n)}};
  double worst = 0;
  for (const auto &p : parts) {
    EXPECT_TRUE(p.w.finite && p.w.err <= tol)
        << what << ": " << p.name << " part off by " << p.w.err << " at " << where(p.w.index, bw);
    worst = std::max(worst, p.w.err);
  }
  return worst;
}

// One line of the test output with a measured figure.
inline void report(const std::string &line) { std::printf("[ report   ] %s\n", line.c_str()); }

}  // namespace tfx

#endif  // SPHTRANS_TESTS_TRANSFORM_FIXTURE_HPP
