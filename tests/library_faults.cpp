// The library's own acquisitions failing: the all-orders table builders return
// NULL without writing anything, and the convolution functions, which own
// their weights, the reserve for FFTW, their plans and table pointer arrays,
// release what they hold and leave both result grids all NaN, never a result
// that looks valid. The one DCT plan that table builds share (within a
// transform on the fly, or an all-orders builder) is not needed for the
// result: without it each build plans for itself, and every bit stays.
// (This binary links the library built with fault injection; leaks show up
// under LeakSanitizer.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <vector>

#include "faults.hpp"
#include "sphtrans.h"
#include "transform_fixture.hpp"

namespace {

struct FailNext {
  FailNext() {
    sphtrans_detail::fail_acquisition_at = 1;
    sphtrans_detail::acquisitions = 0;
  }
  ~FailNext() { sphtrans_detail::fail_acquisition_at = 0; }
};

TEST(TableBuilderFaults, MissingPointerArrayGivesNullAndWritesNothing) {
  const double poison = -7.25;
  for (int bw : {1, 4, 9}) {
    const std::size_t size = std::size_t(Ylm_TableSize(bw));
    std::vector<double> space(size, poison), trans_space(size, poison), scratch(16 * bw, poison);
    double **ok = Ylm_Pml_Table(bw, space.data(), scratch.data());
    ASSERT_NE(ok, nullptr);
    std::vector<double> built = space;
    std::vector<double> blank(size, poison);
    {
      FailNext fail;
      EXPECT_EQ(Ylm_Pml_Table(bw, blank.data(), scratch.data()), nullptr) << bw;
    }
    {
      FailNext fail;
      EXPECT_EQ(Transpose_Ylm_Pml_Table(ok, bw, trans_space.data()), nullptr) << bw;
    }
    {
      FailNext fail;
      EXPECT_EQ(SemiNaive_Naive_Pml_Table(bw, bw / 2, blank.data(), scratch.data()), nullptr);
    }
    {
      FailNext fail;
      EXPECT_EQ(Transpose_SemiNaive_Naive_Pml_Table(ok, bw, bw, trans_space.data(), scratch.data()),
                nullptr);
    }
    for (std::size_t i = 0; i < size; ++i) {
      ASSERT_EQ(blank[i], poison) << "bw " << bw << " at " << i;
      ASSERT_EQ(trans_space[i], poison) << "bw " << bw << " at " << i;
    }
    EXPECT_EQ(space, built);
    std::free(ok);
  }
}

// The cosine tables of one all-orders build share one DCT plan (the second
// acquisition, after the pointer array); without it they come out the same.
TEST(TableBuilderFaults, MissingSharedTablePlanChangesNoBit) {
  for (int bw : {1, 4, 9}) {
    const std::size_t size = std::size_t(Ylm_TableSize(bw));
    std::vector<double> whole(size), lone(size), scratch(16 * bw);
    using Builder = double **(*)(int, double *, double *);
    const Builder builders[] = {Ylm_Pml_Table, [](int b, double *space, double *s) {
                                  return SemiNaive_Naive_Pml_Table(b, b, space, s);
                                }};
    for (Builder build : builders) {
      std::free(build(bw, whole.data(), scratch.data()));
      sphtrans_detail::fail_acquisition_at = 2;
      sphtrans_detail::acquisitions = 0;
      double **table = build(bw, lone.data(), scratch.data());
      sphtrans_detail::fail_acquisition_at = 0;
      ASSERT_NE(table, nullptr) << "bw " << bw;
      EXPECT_EQ(sphtrans_detail::acquisitions, 2) << "bw " << bw;
      std::free(table);
      EXPECT_TRUE(tfx::same_bits(whole.data(), lone.data(), size)) << "bw " << bw;
    }
  }
}

using ConvFn = void (*)(double *, double *, double *, double *, double *, double *, int, double *);

struct Case {
  const char *name;
  ConvFn conv;
  int resources;  // in order: weights, FFTW's reserve, four plans, then those of the tables
  std::vector<int> absorbed;  // those of them that are shared table plans
};

// "Conv2Sphere_semi_fly, 9 acquisitions, shared table plans 7 8 9"
void PrintTo(const Case &c, std::ostream *os) {
  *os << c.name << ", " << c.resources << " acquisitions, shared table plan"
      << (c.absorbed.size() == 1 ? "" : "s");
  for (int a : c.absorbed) *os << ' ' << a;
}

std::size_t scratch_doubles(ConvFn conv, int bw) {
  const std::size_t b = std::size_t(bw);
  if (conv == Conv2Sphere_semi_fly) return 14 * b * b + 19 * b;
  return 2 * std::size_t(Ylm_TableSize(bw)) + 12 * b * b + 12 * b;
}

class ConvFaults : public ::testing::TestWithParam<Case> {};

TEST_P(ConvFaults, EveryFailedAcquisitionLeavesAllNaN) {
  const Case c = GetParam();
  for (int bw : {1, 4, 7}) {
    const std::size_t n = 4 * std::size_t(bw) * std::size_t(bw);
    std::vector<double> signal_re(n), signal_im(n, 0.0), filter_re(n, 1.0), filter_im(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) signal_re[i] = std::cos(0.37 * double(i));
    std::vector<double> scratch(scratch_doubles(c.conv, bw)), whole_re, whole_im;
    for (int fail = 0; fail <= c.resources; ++fail) {
      std::vector<double> result_re(n, 0.0), result_im(n, 0.0);
      sphtrans_detail::fail_acquisition_at = fail;
      sphtrans_detail::acquisitions = 0;
      c.conv(signal_re.data(), signal_im.data(), filter_re.data(), filter_im.data(),
             result_re.data(), result_im.data(), bw, scratch.data());
      sphtrans_detail::fail_acquisition_at = 0;
      if (fail == 0) {
        EXPECT_EQ(sphtrans_detail::acquisitions, c.resources) << c.name << " bw " << bw;
        for (std::size_t i = 0; i < n; ++i)
          ASSERT_TRUE(std::isfinite(result_re[i])) << c.name << " bw " << bw << " at " << i;
        whole_re = result_re;
        whole_im = result_im;
        continue;
      }
      if (std::find(c.absorbed.begin(), c.absorbed.end(), fail) != c.absorbed.end()) {
        EXPECT_TRUE(tfx::same_bits(result_re.data(), whole_re.data(), n) &&
                    tfx::same_bits(result_im.data(), whole_im.data(), n))
            << c.name << " bw " << bw << " failing shared table plan " << fail;
        continue;
      }
      for (std::size_t i = 0; i < n; ++i) {
        ASSERT_TRUE(std::isnan(result_re[i]) && std::isnan(result_im[i]))
            << c.name << " bw " << bw << " failing resource " << fail << " at " << i;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, ConvFaults,
                         ::testing::Values(
                             // the inner forward, zonal and inverse transforms' table plans
                             Case{"Conv2Sphere_semi_fly", Conv2Sphere_semi_fly, 9, {7, 8, 9}},
                             // the tables' pointer array, table plan, transposed pointer array
                             Case{"Conv2Sphere_semi_memo", Conv2Sphere_semi_memo, 9, {8}}),
                         [](const auto &param_info) { return std::string(param_info.param.name); });

// Each transform on the fly, complex and real data, with and without its
// shared table plan (its only acquisition).
TEST(FlyTransformFaults, MissingSharedTablePlanChangesNoBit) {
  using namespace tfx;
  for (int bw : {1, 2, 5, 8, 17}) {
    Random rng(0xFA017000u + unsigned(bw));
    Grid grid(bw);
    Coeffs coeffs(bw);
    for (std::size_t i = 0; i < grid_size(bw); ++i)
      grid.re[i] = rng.uniform(), grid.im[i] = rng.uniform();
    for (std::size_t i = 0; i < sq(bw); ++i)
      coeffs.re[i] = rng.uniform(), coeffs.im[i] = rng.uniform();
    GuardedBuffer weights(4 * std::size_t(bw));
    makeweights(bw, weights.data());
    for (int real : {0, 1}) {
      struct Run {
        const char *name;
        std::size_t out;
        std::function<void(double *, double *, double *)> call;  // (out_re, out_im, scratch)
        std::size_t scratch;
      };
      const Run runs[] = {
          {"FST_semi_fly", sq(bw),
           [&](double *re, double *im, double *s) {
             run_fst_fly(bw, grid.re.data(), grid.im.data(), re, im, s, real, bw, weights.data());
           },
           scratch_size::fst_fly(bw, bw)},
          {"InvFST_semi_fly", grid_size(bw),
           [&](double *re, double *im, double *s) {
             run_inv_fly(bw, coeffs.re.data(), coeffs.im.data(), re, im, s, real, bw);
           },
           scratch_size::inv_fly(bw, bw)},
          {"FZT_semi_fly", std::size_t(bw),
           [&](double *re, double *im, double *s) {
             run_fzt_fly(bw, grid.re.data(), grid.im.data(), re, im, s, real, weights.data());
           },
           scratch_size::fzt_fly(bw)},
      };
      for (const Run &run : runs) {
        std::vector<double> whole_re(run.out), whole_im(run.out), lone_re(run.out),
            lone_im(run.out);
        std::vector<double> scratch(run.scratch);
        run.call(whole_re.data(), whole_im.data(), scratch.data());
        {
          FailNext fail;
          run.call(lone_re.data(), lone_im.data(), scratch.data());
        }
        EXPECT_TRUE(same_bits(whole_re.data(), lone_re.data(), run.out) &&
                    same_bits(whole_im.data(), lone_im.data(), run.out))
            << run.name << " bw " << bw << " real " << real;
      }
    }
  }
}

}  // namespace
