// The library's own acquisitions failing: the all-orders table builders return
// NULL without writing anything, and the convolution functions, which own
// their weights, the reserve for FFTW, their plans and table pointer arrays,
// release what they hold and leave both result grids all NaN, never a result
// that looks valid.
// (This binary links the library built with fault injection; leaks show up
// under LeakSanitizer.)
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "faults.hpp"
#include "sphtrans.h"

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
      EXPECT_EQ(Transpose_SemiNaive_Naive_Pml_Table(ok, bw, bw, trans_space.data(),
                                                    scratch.data()),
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

using ConvFn = void (*)(double *, double *, double *, double *, double *, double *, int,
                        double *);

struct Case {
  const char *name;
  ConvFn conv;
  int resources;  // weights, FFTW's reserve, four plans, for stored tables two pointer arrays
};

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
    std::vector<double> scratch(scratch_doubles(c.conv, bw));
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
                         ::testing::Values(Case{"Conv2Sphere_semi_fly", Conv2Sphere_semi_fly, 6},
                                           Case{"Conv2Sphere_semi_memo", Conv2Sphere_semi_memo, 8}),
                         [](const auto &param_info) { return std::string(param_info.param.name); });

}  // namespace
