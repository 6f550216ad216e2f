// The unit-stride dot product runs its four partial sums in SIMD lanes; it
// must round exactly as the scalar scheme it stands for, on every length
// (start runs of 0 .. 3) and on the values that tell sums apart: signed
// zeros, cancellations, wide exponent ranges.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dot4.hpp"
#include "testutil.hpp"

namespace {

using sphtrans_detail::PartialSums;
using sphtrans_detail::partial_sums4;
using sphtrans_detail::partial_sums4_unit;

bool same_bits(double x, double y) { return sphtrans_test::bits_of(x) == sphtrans_test::bits_of(y); }

TEST(Dot4, UnitStrideLanesMatchScalarScheme) {
  sphtrans_test::Random rng(20261221);
  // Mantissas in [-1, 1) scaled by 2^-40 .. 2^40.
  auto wide = [&rng] { return std::ldexp(rng.uniform(), int(rng.raw() % 81) - 40); };
  for (int n = 0; n <= 67; ++n) {
    for (int trial = 0; trial < 20; ++trial) {
      std::vector<double> a(std::size_t(n) + 1), b(std::size_t(n) + 1);
      for (std::size_t i = 0; i < std::size_t(n); ++i) {
        a[i] = wide();
        b[i] = wide();
        if (trial == 1) b[i] = -0.0;  // sums of signed zeros
      }
      const PartialSums s = partial_sums4(a.data(), 1, b.data(), 1, n);
      const PartialSums v = partial_sums4_unit(a.data(), b.data(), n);
      ASSERT_TRUE(same_bits(s.s0, v.s0) && same_bits(s.s1, v.s1) && same_bits(s.s2, v.s2) &&
                  same_bits(s.s3, v.s3))
          << "n " << n << " trial " << trial;
      ASSERT_TRUE(same_bits(s.total(), v.total())) << "n " << n << " trial " << trial;
    }
  }
}

TEST(Dot4, StartRunGoesToFirstSumAndGroupsFeedAllFour) {
  // n = 6: start run of 2 into s0, then one group of four.
  const double a[6] = {1, 2, 4, 8, 16, 32}, b[6] = {1, 1, 1, 1, 1, 1};
  const PartialSums s = partial_sums4(a, 1, b, 1, 6);
  EXPECT_EQ(s.s0, 1.0 + 2.0 + 4.0);
  EXPECT_EQ(s.s1, 8.0);
  EXPECT_EQ(s.s2, 16.0);
  EXPECT_EQ(s.s3, 32.0);
  // Grouping is visible: ((1e16 + 1) + (-1e16)) + 1 = 1 in double, not 2.
  const double c[4] = {1e16, 1.0, -1e16, 1.0}, one[4] = {1, 1, 1, 1};
  EXPECT_EQ(partial_sums4(c, 1, one, 1, 4).total(), 1.0);
  EXPECT_EQ(partial_sums4_unit(c, one, 4).total(), 1.0);
}

}  // namespace
