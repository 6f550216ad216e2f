// The unit-stride dot products run their four partial sums in SIMD lanes,
// for one stream or for several that share a row; every form must round
// exactly as the scalar scheme it stands for, on every length (start runs of
// 0 .. 3), every stream count, and on the values that tell sums apart:
// signed zeros, cancellations, wide exponent ranges.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "dot4.hpp"
#include "testutil.hpp"

namespace {

using sphtrans_detail::partial_sums4;
using sphtrans_detail::partial_sums4_unit;
using sphtrans_detail::PartialSums;

bool same_bits(double x, double y) {
  return sphtrans_test::bits_of(x) == sphtrans_test::bits_of(y);
}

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

bool same_sums(const PartialSums &a, const PartialSums &b) {
  return same_bits(a.s0, b.s0) && same_bits(a.s1, b.s1) && same_bits(a.s2, b.s2) &&
         same_bits(a.s3, b.s3);
}

using RowsForm = void (*)(const double *, const double *const *, int, int, PartialSums *);

struct Form {
  const char *name;
  RowsForm form;
  bool runs_here;
};

std::vector<Form> forms() {
  std::vector<Form> f = {{"dispatch", sphtrans_detail::partial_sums4_rows, true}};
#if defined(__SSE2__)
  f.push_back({"sse2", sphtrans_detail::partial_sums4_rows_sse2, true});
#endif
#if defined(SPHTRANS_HAVE_AVX2_FORM)
  f.push_back({"avx2", sphtrans_detail::partial_sums4_rows_avx2, sphtrans_detail::have_avx2()});
#endif
  return f;
}

TEST(Dot4, SharedRowFormsMatchScalarDefinition) {
  sphtrans_test::Random rng(20270114);
  // Mantissas in [-1, 1) scaled by 2^-40 .. 2^40.
  auto wide = [&rng] { return std::ldexp(rng.uniform(), int(rng.raw() % 81) - 40); };
  for (const Form &f : forms()) {
    if (!f.runs_here) {
      std::printf("[ SKIPPED  ] %s form: this processor lacks it\n", f.name);
      continue;
    }
    for (int streams = 1; streams <= sphtrans_detail::kMaxStreams; ++streams) {
      for (int n = 0; n <= 67; ++n) {
        for (int trial = 0; trial < 8; ++trial) {
          std::vector<double> row(std::size_t(n) + 1), y(std::size_t(streams) * (n + 1));
          for (double &v : row) v = wide();
          for (double &v : y) v = trial == 1 ? -0.0 : wide();
          if (trial == 2)  // cancellation inside every lane
            for (int i = 0; i + 1 < n; i += 2)
              y[std::size_t(i + 1)] = -y[std::size_t(i)] * row[i] / row[i + 1];
          const double *ys[sphtrans_detail::kMaxStreams];
          for (int s = 0; s < streams; ++s) ys[s] = y.data() + std::size_t(s) * (n + 1);
          PartialSums want[sphtrans_detail::kMaxStreams], got[sphtrans_detail::kMaxStreams];
          sphtrans_detail::partial_sums4_rows_scalar(row.data(), ys, streams, n, want);
          f.form(row.data(), ys, streams, n, got);
          for (int s = 0; s < streams; ++s)
            ASSERT_TRUE(same_sums(want[s], got[s]))
                << f.name << " form, " << streams << " streams, stream " << s << ", n " << n
                << ", trial " << trial;
        }
      }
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
}

// Sums whose rounding tells the four-sum grouping from other ways of adding
// the same products. 2^53 + 1 rounds back to 2^53 (ties to even), so a 1
// added to a running 2^53 is lost.
TEST(Dot4, GroupingIsVisibleInTheRounding) {
  const double big = 0x1p53;
  struct Case {
    std::vector<double> terms;
    double four_sums, left_to_right;
  };
  const Case cases[] = {
      // Two groups: s0 = big - big = 0, s1 = s2 = s3 = 1 + 1, total 6; in a
      // row the three ones after big are lost: 3.
      {{big, 1, 1, 1, -big, 1, 1, 1}, 6.0, 3.0},
      // A start run of one: s0 = (1 + big) - big = 0 and the rest as above, 6
      // (were the 1 started in s3, s3 would end at 3 and the total be 7); in a
      // row 1 + big loses the 1 too: 3.
      {{1, big, 1, 1, 1, -big, 1, 1, 1}, 6.0, 3.0},
      // One group: ((big + 1) + 1) - big = 0, where the pairwise combination
      // (s0 + s1) + (s2 + s3) would give (big + 1) + (1 - big) = 1.
      {{big, 1, 1, -big}, 0.0, 0.0},
  };
  for (const Case &c : cases) {
    const int n = int(c.terms.size());
    const std::vector<double> ones(c.terms.size(), 1.0);
    double plain = 0.0;
    for (double t : c.terms) plain = plain + t;
    ASSERT_EQ(plain, c.left_to_right) << "n = " << n;
    EXPECT_EQ(partial_sums4(c.terms.data(), 1, ones.data(), 1, n).total(), c.four_sums)
        << "n = " << n;
    EXPECT_EQ(partial_sums4_unit(c.terms.data(), ones.data(), n).total(), c.four_sums)
        << "n = " << n;
  }
}

}  // namespace
