// Where the valid bandwidth range ends. The extended-range reference is first
// held against formulas that share nothing with a recurrence (the Jacobi
// series near the poles, where its start lies far below double's and even
// long double's range, and the Legendre polynomials); then the library's
// sampled tables are held against it at the grid points where their start
// underflows, for the orders around bw / e where that costs the most:
// within the tests' bound at SPHTRANS_MAX_BW, beyond it one step above.
// bandwidth_survey checks every order of every bw near the limit.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "legendre_range.hpp"
#include "sphtrans.h"

namespace {

using legendre_range::ld;
using legendre_range::Scaled;
using legendre_range::Walk;

constexpr ld kLn2 = 0.693147180559945309417232121458176568L;

ld log2_factorial(ld n) { return std::lgamma(n + 1) / kLn2; }

// log2 |P(l, m)(x)| and its sign from the Jacobi form
//   P(l, m) = (-1)^m sqrt((2l+1)/2 (l-m)!/(l+m)!) (l+m)!/(2^m l!) s^m P_n^(m,m)(x),
//   P_n^(m,m)(x) = sum_k C(n+m, n-k) C(n+m, k) (-a)^k b^(n-k),
// n = l - m, a = (1 - x)/2, b = (1 + x)/2: near the pole a is small and
// the terms fall fast.
struct LogValue {
  ld log2_magnitude;
  int sign;
};

LogValue jacobi(int m, int l, double x, double s) {
  const int n = l - m;
  const ld a = (1.0L - x) / 2, b = (1.0L + x) / 2;
  ld sum = 1, term = 1;  // terms over the k = 0 term
  for (int k = 1; k <= n; ++k) {
    term *= -ld(n - k + 1) / ld(m + k) * ld(n + m - k + 1) / ld(k) * (a / b);
    sum += term;
    if (std::fabs(term) < 1e-30L * std::fabs(sum)) break;
  }
  const ld log2_first =
      log2_factorial(n + m) - log2_factorial(n) - log2_factorial(m) + n * std::log2(b);
  const ld log2_norm = 0.5L * std::log2((2.0L * l + 1) / 2) +
                       0.5L * (log2_factorial(n) - log2_factorial(l + m)) + log2_factorial(l + m) -
                       m - log2_factorial(l) + m * std::log2(ld(s));
  const int sign = (m % 2 != 0 ? -1 : 1) * (sum < 0 ? -1 : 1);
  return {log2_norm + log2_first + std::log2(std::fabs(sum)), sign};
}

TEST(ExtendedReference, AgreesWithTheJacobiSeriesNearThePoles) {
  struct Case {
    int m, top;
  };
  // Starts from 2^-9 down to 2^-20000; the last cases grow by more than
  // 2^2048 and so carry their exponent through the rescaling.
  const Case cases[] = {{0, 60}, {1, 300}, {7, 900}, {120, 800}, {691, 1807}, {2000, 2700}};
  for (double theta : {1e-3, 4e-3, 2e-2}) {
    const std::vector<double> x{std::cos(theta)}, s{std::sin(theta)};
    for (const Case &c : cases) {
      ld worst = 0;
      int worst_l = -1;
      Walk::run(c.m, c.top, x, s, [&](int l, const Walk &w) {
        // Only where the series converges quickly: n^2 a well below 1.
        if (ld(l - c.m) * ld(l - c.m) * (1 - x[0]) > 0.5L) return;
        const Scaled got = w.scaled(0);
        const LogValue want = jacobi(c.m, l, x[0], s[0]);
        ASSERT_EQ(got.value < 0 ? -1 : 1, want.sign) << "m " << c.m << " l " << l;
        const ld error =
            std::fabs(std::log2(std::fabs(got.value)) + ld(got.exponent) - want.log2_magnitude);
        if (!(error <= worst)) {
          worst = error;
          worst_l = l;
        }
      });
      // Relative 1e-12 (both long double; the reference's steps are rounded
      // about l times, the logarithms are of values up to 2^20000).
      EXPECT_LE(double(worst), 1.5e-12)
          << "theta " << theta << ", m " << c.m << ": worst at l = " << worst_l;
    }
  }
}

TEST(ExtendedReference, OrderZeroIsTheLegendrePolynomials) {
  const double xs[] = {-0.97, -0.6, 0.03, 0.45, 0.999};
  std::vector<double> x, s;
  for (double v : xs) {
    x.push_back(v);
    s.push_back(std::sqrt(1 - v * v));
  }
  std::vector<ld> p_prev(x.size(), 0.0L), p(x.size(), 1.0L);  // P_{-1}, P_0
  Walk::run(0, 400, x, s, [&](int l, const Walk &w) {
    for (std::size_t i = 0; i < x.size(); ++i) {
      const ld want = std::sqrt((2.0L * l + 1) / 2) * p[i];
      EXPECT_NEAR(double(w.value(i)), double(want), 1e-15 * double(std::sqrt(ld(l) + 1)))
          << "l " << l << " x " << x[i];
      // Bonnet: (l + 1) P_{l+1} = (2l + 1) x P_l - l P_{l-1}.
      const ld next = ((2.0L * l + 1) * x[i] * p[i] - ld(l) * p_prev[i]) / (l + 1);
      p_prev[i] = p[i];
      p[i] = next;
    }
  });
}

// The issue above the range, for the record: from m = 2044 on, Pmm_L2's
// factor overflows before it is scaled down, and every value is non-finite.
TEST(LibraryRange, StartValuesOverflowFromOrder2044) {
  std::vector<double> theta(2 * 2045), out(theta.size());
  ArcCosEvalPts(int(theta.size()), theta.data());
  Pmm_L2(2043, theta.data(), int(theta.size()), out.data());
  for (double v : out) ASSERT_TRUE(std::isfinite(v));
  Pmm_L2(2044, theta.data(), int(theta.size()), out.data());
  for (double v : out) ASSERT_FALSE(std::isfinite(v));
}

// The orders whose starts underflow the most where they matter lie near
// bw / e; at the limit every one of them keeps the tests' bound.
TEST(LibraryRange, EveryOrderNearBwOverEKeepsItsAccuracyAtTheLimit) {
  const int bw = SPHTRANS_MAX_BW;
  for (int m = bw * 34 / 100; m <= bw * 41 / 100; m += 4) {
    const legendre_range::OrderAccuracy a =
        legendre_range::order_accuracy(bw, m, legendre_range::underflowing_points(bw, m));
    EXPECT_LE(a.underflowing.ratio, 1.0)
        << "PmlTableGen(" << bw << ", " << m << ") at degree " << a.underflowing.degree
        << ", point " << a.underflowing.point << ": " << a.underflowing.absolute << " absolute";
  }
}

TEST(LibraryRange, OneStepAboveTheLimitAnOrderLosesIt) {
  const int bw = SPHTRANS_MAX_BW + 1;
  double worst = 0;
  for (int m = bw * 36 / 100; m <= bw * 40 / 100 && worst <= 1.0; ++m) {
    const legendre_range::OrderAccuracy a =
        legendre_range::order_accuracy(bw, m, legendre_range::underflowing_points(bw, m));
    worst = std::fmax(worst, a.underflowing.ratio);
  }
  EXPECT_GT(worst, 1.0) << "bw " << bw << " keeps the bound near bw / e: the limit is too low";
}

}  // namespace
