// The library's numerical contract held bit for bit by golden values
// (tests/golden/golden_values.hpp), derived by a script from the stated
// arithmetic apart from the library's code, each also checked here to lie
// within a few units in the last place of the exact value.
// Values that pass through sin, cos, pow or FFTW hold only on the platform
// they were made on; elsewhere these tests say why and skip.
#include <gnu/libc-version.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "golden/golden_values.hpp"
#include "reference.hpp"
#include "transform_fixture.hpp"

namespace {

using sphtrans_ref::ld;
using namespace tfx;

// ---- the platform ------------------------------------------------------------

// FFTW's planner picks its codelets by the SIMD it finds, and the C library's
// sin, cos and pow pick theirs by FMA and AVX2: all of it changes last bits.
std::string cpu_features() {
  std::string s;
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx")) s += "avx ";
  if (__builtin_cpu_supports("avx2")) s += "avx2 ";
  if (__builtin_cpu_supports("fma")) s += "fma ";
#endif
  if (!s.empty()) s.pop_back();
  return s;
}

// Empty on the platform the golden values and hashes were made on, otherwise
// what differs.
std::string platform_difference() {
  const golden::Platform &p = golden::kDerivedOn;
#if defined(__x86_64__)
  const std::string machine = "x86_64";
#else
  const std::string machine = "not x86_64";
#endif
  std::string why;
  if (machine != p.machine) why += "machine " + machine + " (recorded on " + p.machine + "); ";
  if (std::string(gnu_get_libc_version()) != p.libc)
    why += std::string("C library ") + gnu_get_libc_version() + " (recorded with " + p.libc + "); ";
  if (std::string(fftw_version) != p.fftw)
    why += std::string(fftw_version) + " (recorded with " + p.fftw + "); ";
  if (cpu_features() != p.cpu) why += "processor features '" + cpu_features() + "' (recorded with '" + p.cpu + "'); ";
  return why;
}

#define SKIP_OFF_THE_RECORDED_PLATFORM()                                                            \
  do {                                                                                              \
    const std::string why = platform_difference();                                                  \
    if (!why.empty()) GTEST_SKIP() << "bits recorded on another platform, not compared: " << why; \
  } while (0)

// Distance from the exact value in units in the last place of `scale` (the
// value itself, or the largest of a row whose small entries carry the
// rounding of the large ones).
double ulps(double got, ld exact, ld scale) {
  const ld unit = std::ldexp(1.0L, std::ilogb(scale) - 52);
  return double(std::fabs(ld(got) - exact) / unit);
}

// ---- golden values -----------------------------------------------------------

ld an_exact(int m, int l) {
  return std::sqrt(ld(2 * l + 1) * ld(2 * l + 3) / (ld(l + 1 - m) * ld(l + 1 + m)));
}
ld cn_exact(int m, int l) {
  return -std::sqrt(ld(2 * l + 3) * ld(l - m) * ld(l + m) / (ld(2 * l - 1) * ld(l + 1 - m) * ld(l + 1 + m)));
}

// Square roots and quotients only: the same bits on every IEEE platform.
TEST(GoldenValues, RecurrenceCoefficients) {
  double worst = 0;
  for (const golden::Recurrence &g : golden::kRecurrence) {
    // Six roundings, halved under the root: within 3 units of the exact value.
    const double an_ulps = ulps(g.an, an_exact(g.m, g.l), an_exact(g.m, g.l));
    EXPECT_LE(an_ulps, 3.0) << "golden L2_an(" << g.m << ", " << g.l << ") = " << hex(g.an);
    worst = std::max(worst, an_ulps);
    if (g.l > g.m) {
      const double cn_ulps = ulps(g.cn, cn_exact(g.m, g.l), -cn_exact(g.m, g.l));
      EXPECT_LE(cn_ulps, 3.0) << "golden L2_cn(" << g.m << ", " << g.l << ") = " << hex(g.cn);
      worst = std::max(worst, cn_ulps);
    } else {
      EXPECT_EQ(g.cn, 0.0) << "golden L2_cn(" << g.m << ", " << g.l << ")";
    }
    EXPECT_EQ(bits_of(L2_an(g.m, g.l)), bits_of(g.an))
        << "L2_an(" << g.m << ", " << g.l << ") = " << hex(L2_an(g.m, g.l)) << ", golden " << hex(g.an);
    EXPECT_EQ(bits_of(L2_cn(g.m, g.l)), bits_of(g.cn))
        << "L2_cn(" << g.m << ", " << g.l << ") = " << hex(L2_cn(g.m, g.l)) << ", golden " << hex(g.cn);
  }
  report("golden L2_an, L2_cn: at most " + std::to_string(worst) + " ulp from the exact values");
}

TEST(GoldenValues, WeightsOfBandwidthEight) {
  const int bw = 8;
  ASSERT_EQ(std::size(golden::kWeightsBw8), std::size_t(4 * bw));
  const std::vector<ld> fejer = sphtrans_ref::fejer_weights(bw);
  double worst = 0;
  for (int i = 0; i < 4 * bw; ++i) {
    const int j = i % (2 * bw), sines = i < 2 * bw ? 1 : 2;
    const ld a = sphtrans_ref::grid_theta(j, bw);
    const ld exact = fejer[std::size_t(j)] * (sines == 1 ? 1.0L : std::sin(a));
    // Each sine of the weight's own angle takes that angle with its rounding,
    // which near the south pole the sine magnifies by a / sin(a) (31 at the
    // last colatitude); the first half holds one such sine, the second two.
    // A few units more for the sum of bw terms and the products.
    const double allowance = 4.0 + double(sines * a / std::sin(a));
    const double e = ulps(golden::kWeightsBw8[i], exact, exact);
    EXPECT_LE(e, allowance) << "golden makeweights(8)[" << i << "] = " << hex(golden::kWeightsBw8[i]);
    worst = std::max(worst, e / allowance);
  }
  report("golden makeweights(8): at most " + std::to_string(worst) +
         " of the allowance 4 + (sines) a / sin(a) ulp from Fejer's weights");

  SKIP_OFF_THE_RECORDED_PLATFORM();
  std::vector<double> w(std::size_t(4 * bw));
  makeweights(bw, w.data());
  for (int i = 0; i < 4 * bw; ++i)
    EXPECT_EQ(bits_of(w[std::size_t(i)]), bits_of(golden::kWeightsBw8[i]))
        << "makeweights(8)[" << i << "] = " << hex(w[std::size_t(i)]) << ", golden "
        << hex(golden::kWeightsBw8[i]);
}

TEST(GoldenValues, StartingFunctionPmm) {
  double worst = 0;
  for (const golden::Pmm &g : golden::kPmm) {
    const ld exact = sphtrans_ref::legendre_column_xs(g.m, g.m, std::cos(ld(g.theta)), std::sin(ld(g.theta)))[0];
    // The sine's rounding, up to half a unit, is raised to the m-th power;
    // the factor takes about 2m rounded steps, whose errors partly cancel.
    const double allowance = 4.0 + 0.75 * g.m;
    const double e = ulps(g.value, exact, std::fabs(exact));
    EXPECT_LE(e, allowance) << "golden Pmm_L2(" << g.m << ") at " << hex(g.theta) << " = " << hex(g.value);
    worst = std::max(worst, e / allowance);
  }
  report("golden Pmm_L2: at most " + std::to_string(worst) + " of the allowance 4 + 3m/4 ulp");

  SKIP_OFF_THE_RECORDED_PLATFORM();
  for (const golden::Pmm &g : golden::kPmm) {
    double theta = g.theta, value = 0.0;
    Pmm_L2(g.m, &theta, 1, &value);
    EXPECT_EQ(bits_of(value), bits_of(g.value))
        << "Pmm_L2(" << g.m << ") at " << hex(g.theta) << " = " << hex(value) << ", golden " << hex(g.value);
  }
}

struct GoldenTable {
  int m;
  const double *entries;
  std::size_t size;
};

TEST(GoldenValues, CosineTablesOfBandwidthEight) {
  const int bw = 8;
  const GoldenTable tables[] = {{0, golden::kCosTableBw8M0, std::size(golden::kCosTableBw8M0)},
                                {3, golden::kCosTableBw8M3, std::size(golden::kCosTableBw8M3)}};
  for (const GoldenTable &t : tables) {
    ASSERT_EQ(t.size, std::size_t(TableSize(t.m, bw)));
    std::vector<ld> exact = sphtrans_ref::cosine_table(t.m, bw, true);
    // Order 0 starts from the P(0, 0) literal, not from 1/sqrt(2).
    if (t.m == 0)
      for (ld &e : exact) e *= sphtrans_ref::kP00 / std::sqrt(0.5L);
    double worst = 0;
    for (int l = t.m; l < bw; ++l) {
      const std::size_t a = std::size_t(NewTableOffset(t.m, l)), b = std::size_t(NewTableOffset(t.m, l + 1));
      const ld row_max = max_abs(exact.data() + a, b - a);
      for (std::size_t i = a; i < b; ++i) {
        // Each degree step rounds its two coefficients and four operations;
        // the transform and the scaling a few more.
        const double allowance = 4.0 + 2.0 * (l - t.m);
        const double e = ulps(t.entries[i], exact[i], row_max);
        EXPECT_LE(e, allowance) << "golden CosPmlTableGen(8, " << t.m << ")[" << i << "] = " << hex(t.entries[i]);
        worst = std::max(worst, e / allowance);
      }
    }
    report("golden CosPmlTableGen(8, " + std::to_string(t.m) + "): at most " + std::to_string(worst) +
           " of the allowance 4 + 2(l - m) ulp of the row's largest entry from the exact "
           "coefficients at the library's node cosines");
  }

  SKIP_OFF_THE_RECORDED_PLATFORM();
  GuardedBuffer scratch(std::size_t(9 * bw));
  for (const GoldenTable &t : tables) {
    GuardedBuffer table(t.size);
    CosPmlTableGen(bw, t.m, table.data(), scratch.data());
    for (std::size_t i = 0; i < t.size; ++i)
      EXPECT_EQ(bits_of(table[i]), bits_of(t.entries[i]))
          << "CosPmlTableGen(8, " << t.m << ")[" << i << "] = " << hex(table[i]) << ", golden "
          << hex(t.entries[i]);
  }
}

}  // namespace
