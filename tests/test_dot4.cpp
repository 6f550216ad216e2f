// The unit-stride dot products run their four partial sums in SIMD lanes,
// for one stream or for several that share a row; every form must round
// exactly as the scalar scheme it stands for, on every length (start runs of
// 0 .. 3), every stream count, and on the values that tell sums apart:
// signed zeros, cancellations, wide exponent ranges.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "dot4.hpp"

namespace {

using sphtrans_detail::PartialSums;
using sphtrans_detail::partial_sums4;
using sphtrans_detail::partial_sums4_unit;

bool same_bits(double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; }

TEST(Dot4, UnitStrideLanesMatchScalarScheme) {
  std::mt19937_64 rng(20261221);
  std::uniform_real_distribution<double> mant(-1.0, 1.0);
  std::uniform_int_distribution<int> expo(-40, 40);
  for (int n = 0; n <= 67; ++n) {
    for (int trial = 0; trial < 20; ++trial) {
      std::vector<double> a(std::size_t(n) + 1), b(std::size_t(n) + 1);
      for (int i = 0; i < n; ++i) {
        a[i] = std::ldexp(mant(rng), expo(rng));
        b[i] = std::ldexp(mant(rng), expo(rng));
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
  std::mt19937_64 rng(20270114);
  std::uniform_real_distribution<double> mant(-1.0, 1.0);
  std::uniform_int_distribution<int> expo(-40, 40);
  for (const Form &f : forms()) {
    if (!f.runs_here) {
      std::printf("[ SKIPPED  ] %s form: this processor lacks it\n", f.name);
      continue;
    }
    for (int streams = 1; streams <= sphtrans_detail::kMaxStreams; ++streams) {
      for (int n = 0; n <= 67; ++n) {
        for (int trial = 0; trial < 8; ++trial) {
          std::vector<double> row(std::size_t(n) + 1), y(std::size_t(streams) * (n + 1));
          for (double &v : row) v = std::ldexp(mant(rng), expo(rng));
          for (double &v : y) v = trial == 1 ? -0.0 : std::ldexp(mant(rng), expo(rng));
          if (trial == 2)  // cancellation inside every lane
            for (int i = 0; i + 1 < n; i += 2) y[std::size_t(i + 1)] = -y[std::size_t(i)] * row[i] / row[i + 1];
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
  // Grouping is visible: ((1e16 + 1) + (-1e16)) + 1 = 1 in double, not 2.
  const double c[4] = {1e16, 1.0, -1e16, 1.0}, one[4] = {1, 1, 1, 1};
  EXPECT_EQ(partial_sums4(c, 1, one, 1, 4).total(), 1.0);
  EXPECT_EQ(partial_sums4_unit(c, one, 4).total(), 1.0);
}

}  // namespace
