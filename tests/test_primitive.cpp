// Tests of the Legendre primitives: recurrence coefficients, sample points, the
// starting function P(m, m), the vector operations and the direct series sum
// P_eval. Literals are checked by bit pattern; values against long-double
// closed forms and the separately written recurrence of reference.hpp.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "reference.hpp"
#include "sphtrans.h"
#include "testutil.hpp"

namespace {

using sphtrans_ref::ld;
using namespace sphtrans_test;

constexpr std::uint64_t kPiSamplesBits = 0x400921FB54442D11ULL;  // 3.14159265358979
constexpr std::uint64_t kP00Bits = 0x3FE6A09E667F3BC8ULL;        // 0.707106781186547
constexpr std::uint64_t kSqrtHalfBits = 0x3FE6A09E667F3BCDULL;   // 0.7071067811865476
// cos(3.14159265358979 / 2) = sin((pi - 3.14159265358979) / 2), from the exact decimal
// expansion of the double: (pi - 3.141592653589790007373494518...) / 2.
constexpr double kCosHalfPiSamples = 1.6155445744325868154e-15;

// ---- sample points ---------------------------------------------------------

TEST(SamplePoints, PiLiteralAndEquatorCosine) {
  double angle = 0.0, cosine = 0.0;
  ArcCosEvalPts(1, &angle);
  EvalPts(1, &cosine);
  EXPECT_EQ(bits_of(angle * 2.0), kPiSamplesBits) << "ArcCosEvalPts(1) = " << hex(angle);
  EXPECT_EQ(bits_of(cosine), bits_of(std::cos(angle))) << "EvalPts(1) = " << hex(cosine);
  EXPECT_NEAR(cosine, kCosHalfPiSamples, eps_times(2) * kCosHalfPiSamples)
      << "EvalPts(1) is the cosine of half the sample-point pi, not 0 and not 6.12e-17";
}

TEST(SamplePoints, AnglesAndCosinesForManyCounts) {
  for (int n : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 63, 64, 65, 255, 256, 512}) {
    std::vector<double> angles(sz(n)), cosines(sz(n));
    ArcCosEvalPts(n, angles.data());
    EvalPts(n, cosines.data());
    for (int i = 0; i < n; ++i) {
      const ld want = ld(2 * i + 1) * sphtrans_ref::kPiSamples / ld(2 * n);
      // Two roundings (product, quotient): within one unit in the last place.
      EXPECT_LE(std::fabs(angles[sz(i)] - want), eps_times(1) * want)
          << "ArcCosEvalPts(" << n << ")[" << i << "] = " << hex(angles[sz(i)]);
      EXPECT_EQ(bits_of(cosines[sz(i)]), bits_of(std::cos(angles[sz(i)])))
          << "EvalPts(" << n << ")[" << i << "] is not cos(ArcCosEvalPts(" << n << ")[" << i
          << "])";
    }
    if (n % 2 == 1) {
      const double middle = cosines[sz(n / 2)];
      EXPECT_NE(middle, 0.0) << "EvalPts(" << n << ") middle";
      EXPECT_LT(std::fabs(middle), 1e-14) << "EvalPts(" << n << ") middle";
    }
  }
}

TEST(SamplePoints, NonPositiveCountWritesNothing) {
  for (int n : {0, -1, -7}) {
    GuardedBuffer out(4);
    ArcCosEvalPts(n, out.data());
    EvalPts(n, out.data());
    std::vector<double> theta(4, 1.0);
    Pmm_L2(2, theta.data(), n, out.data());
    for (std::size_t i = 0; i < 4; ++i)
      EXPECT_EQ(bits_of(out[i]), kGuardBits) << "n = " << n << " wrote element " << i;
    EXPECT_TRUE(out.guards_intact()) << out.guard_damage();
  }
}

// ---- recurrence coefficients -----------------------------------------------

TEST(RecurrenceCoefficients, SignedZerosAndSqrt3) {
  EXPECT_TRUE(is_positive_zero(L2_cn(0, 0))) << "L2_cn(0, 0) = " << hex(L2_cn(0, 0));
  for (int m = 1; m <= 300; ++m)
    EXPECT_TRUE(is_negative_zero(L2_cn(m, m)))
        << "L2_cn(" << m << ", " << m << ") = " << hex(L2_cn(m, m));
  EXPECT_EQ(bits_of(L2_an(0, 0)), bits_of(std::sqrt(3.0))) << "L2_an(0, 0) = " << hex(L2_an(0, 0));
}

TEST(RecurrenceCoefficients, MatchClosedForms) {
  // Six rounded operations in each coefficient, the square root halving the
  // error of what is under it.
  const double tol = eps_times(4);
  for (int l = 0; l <= 300; ++l)
    for (int m = 0; m <= l; ++m) {
      const ld an = sphtrans_ref::recurrence_an(m, l);
      EXPECT_LE(std::fabs(L2_an(m, l) - an), tol * an) << "L2_an(" << m << ", " << l << ")";
      if (l > m) {
        const ld cn = sphtrans_ref::recurrence_cn(m, l);
        EXPECT_LE(std::fabs(L2_cn(m, l) - cn), tol * -cn) << "L2_cn(" << m << ", " << l << ")";
        // The alternative forms agree with their exact values, hence with
        // 1 / L2_cn and L2_an (m, l-1). L2_cn_inv forms 1 + (1-2m)/(l+m), which
        // cancels to (l-m+1)/(l+m): the rounding of the quotient grows by the
        // inverse of that ratio, a few units in the last place only for l well
        // above m.
        const double tol_inv = eps_times(3.0 + double(l + m) / double(l - m + 1));
        EXPECT_LE(std::fabs(L2_cn_inv(m, l) - 1.0L / cn), tol_inv / -cn)
            << "L2_cn_inv(" << m << ", " << l << ")";
        const ld ancn = sphtrans_ref::recurrence_an(m, l - 1);
        EXPECT_LE(std::fabs(L2_ancn(m, l) - ancn), tol * ancn)
            << "L2_ancn(" << m << ", " << l << ")";
      }
    }
}

TEST(RecurrenceCoefficients, AlternativeFormsOutsideTheirDomain) {
  for (int m = 1; m <= 50; ++m) {
    EXPECT_EQ(L2_cn_inv(m, m), -INFINITY) << "L2_cn_inv(" << m << ", " << m << ")";
    EXPECT_EQ(L2_ancn(m, m), INFINITY) << "L2_ancn(" << m << ", " << m << ")";
  }
  EXPECT_TRUE(std::isnan(L2_cn_inv(0, 0)));
  EXPECT_TRUE(std::isnan(L2_ancn(0, 0)));
}

// ---- vector operations -----------------------------------------------------

TEST(VectorOps, ElementwiseWithAliasingAndEveryRemainder) {
  Random rng(101);
  for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 17, 19}) {
    const std::vector<double> a = rng.vector(sz(n), -3, 3), b = rng.vector(sz(n), -3, 3);
    const double s = rng.uniform(-2, 2);
    GuardedBuffer sum(sz(n)), scaled(sz(n)), prod(sz(n));
    std::vector<double> a1 = a, b1 = b;
    vec_add(a1.data(), b1.data(), sum.data(), n);
    vec_mul(s, a1.data(), scaled.data(), n);
    vec_pt_mul(a1.data(), b1.data(), prod.data(), n);
    for (int i = 0; i < n; ++i) {
      const std::size_t u = sz(i);
      EXPECT_EQ(bits_of(sum[u]), bits_of(a[u] + b[u])) << "vec_add n=" << n << " i=" << i;
      EXPECT_EQ(bits_of(scaled[u]), bits_of(s * a[u])) << "vec_mul n=" << n << " i=" << i;
      EXPECT_EQ(bits_of(prod[u]), bits_of(a[u] * b[u])) << "vec_pt_mul n=" << n << " i=" << i;
    }
    EXPECT_TRUE(sum.guards_intact() && scaled.guards_intact() && prod.guards_intact())
        << "n = " << n;
    EXPECT_TRUE(same_bits(a1.data(), a.data(), a.size()) &&
                same_bits(b1.data(), b.data(), b.size()))
        << "inputs changed, n = " << n;

    // The result may be one of the inputs.
    std::vector<double> x = a, y = b;
    vec_add(x.data(), y.data(), x.data(), n);
    vec_pt_mul(x.data(), y.data(), y.data(), n);
    vec_mul(s, y.data(), y.data(), n);
    for (int i = 0; i < n; ++i) {
      const std::size_t u = sz(i);
      EXPECT_EQ(bits_of(x[u]), bits_of(a[u] + b[u])) << "in-place vec_add n=" << n << " i=" << i;
      EXPECT_EQ(bits_of(y[u]), bits_of(s * ((a[u] + b[u]) * b[u])))
          << "in-place n=" << n << " i=" << i;
    }
  }
}

TEST(VectorOps, NonPositiveCountWritesNothing) {
  std::vector<double> a(4, 1.5), b(4, 2.5);
  for (int n : {0, -1, -4}) {
    GuardedBuffer out(4);
    vec_add(a.data(), b.data(), out.data(), n);
    vec_mul(3.0, a.data(), out.data(), n);
    vec_pt_mul(a.data(), b.data(), out.data(), n);
    for (std::size_t i = 0; i < 4; ++i)
      EXPECT_EQ(bits_of(out[i]), kGuardBits) << "n = " << n << " wrote element " << i;
  }
}

// ---- P(m, m) -----------------------------------------------------------------

TEST(PmmL2, OrderZeroAndOne) {
  std::vector<double> theta = {0.1, 1.0, 1.5707963267948966, 2.5, 3.1};
  std::vector<double> out(theta.size());
  Pmm_L2(0, theta.data(), int(theta.size()), out.data());
  for (std::size_t j = 0; j < out.size(); ++j)
    EXPECT_EQ(bits_of(out[j]), kSqrtHalfBits)
        << "Pmm_L2(0) at " << theta[j] << " = " << hex(out[j]);
  double half_pi = 1.5707963267948966, value = 0.0;
  Pmm_L2(1, &half_pi, 1, &value);
  EXPECT_NEAR(value, -std::sqrt(3.0) / 2.0, eps_times(4)) << "Pmm_L2(1, pi/2)";
}

TEST(PmmL2, AgreesWithReferenceForEveryOrder) {
  const int bw = 256;
  std::vector<double> theta(2 * bw), out(2 * bw);
  ArcCosEvalPts(2 * bw, theta.data());
  for (int m = 1; m < bw; ++m) {
    Pmm_L2(m, theta.data(), 2 * bw, out.data());
    // The factor takes about 2m rounded steps; the sine is the library's own,
    // so pow adds only its own rounding.
    const double tol = eps_times(2.0 * m + 8);
    double worst = 0.0;
    int worst_j = 0;
    for (int j = 0; j < 2 * bw; ++j) {
      const double t = theta[sz(j)];
      const ld want = sphtrans_ref::legendre_column_xs(m, m, std::cos(t), std::sin(t))[0];
      // sin^m underflows near the poles for large m: there the double result
      // can only be zero or subnormal, and only its absolute error counts.
      const ld size = std::fmax(std::fabs(want), ld(DBL_MIN) / ld(DBL_EPSILON));
      const double rel = double(std::fabs(ld(out[sz(j)]) - want) / size);
      if (!(rel <= worst)) {
        worst = rel;
        worst_j = j;
      }
    }
    EXPECT_LE(worst, tol) << "Pmm_L2(" << m << ") over the 2bw = " << 2 * bw
                          << " grid angles, worst relative error at j = " << worst_j;
  }
}

// ---- P_eval ------------------------------------------------------------------

struct PevalRun {
  std::vector<double> result;
  bool clean = true;
  std::string damage;
};

// Runs P_eval with guarded result and scratch; scratch_fill selects what the
// scratch holds on entry (0 zeros, 1 NaN, 2 garbage bits).
PevalRun run_peval(int m, int bw, std::vector<double> coeffs, std::vector<double> theta,
                   int scratch_fill) {
  GuardedBuffer result(sz(2 * bw)), scratch(sz(14 * bw));
  if (scratch_fill == 0) scratch.fill(0.0);
  if (scratch_fill == 1) scratch.fill_nan();
  if (scratch_fill == 2) scratch.fill_garbage(7 + std::uint64_t(m));
  result.fill_nan();
  const std::vector<double> coeffs0 = coeffs, theta0 = theta;
  P_eval(m, coeffs.data(), theta.data(), result.data(), scratch.data(), bw);
  PevalRun run;
  run.result = result.snapshot();
  run.damage = result.guard_damage() + scratch.guard_damage();
  run.clean = run.damage.empty() && same_bits(coeffs.data(), coeffs0.data(), coeffs.size()) &&
              same_bits(theta.data(), theta0.data(), theta.size());
  return run;
}

TEST(PEval, AgreesWithReferenceSeriesForEveryOrder) {
  Random rng(2024);
  for (int bw : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64}) {
    std::vector<double> theta(sz(2 * bw));
    ArcCosEvalPts(2 * bw, theta.data());
    // The normalised recurrence loses about one rounding per degree step.
    for (int m = 0; m < bw; ++m) {
      // About one rounding per degree step and per factor of P(m, m); order 0
      // also carries the P(0, 0) constant, 3.5 units below 1/sqrt(2).
      const double tol = eps_times(4.0 * (bw + m) + 8);
      const std::vector<double> coeffs = rng.vector(sz(bw - m));
      const std::vector<double> got = run_peval(m, bw, coeffs, theta, 0).result;
      double worst = 0.0;
      int worst_j = 0;
      for (int j = 0; j < 2 * bw; ++j) {
        // At the library's rounded points: cos and sin of the double angle.
        ld scale = 0.0L;
        const double t = theta[sz(j)];
        const ld want =
            sphtrans_ref::series_xs(m, bw, coeffs.data(), std::cos(t), std::sin(t), &scale);
        const double rel = double(std::fabs(ld(got[sz(j)]) - want) / scale);
        if (!(rel <= worst)) {
          worst = rel;
          worst_j = j;
        }
      }
      EXPECT_LE(worst, tol) << "P_eval(m=" << m << ", bw=" << bw << ") worst at j = " << worst_j;
    }
  }
}

TEST(PEval, BandwidthOneAndOrderZeroReadNoAngles) {
  // bw = 1: both outputs are coeffs[0] times the P(0, 0) constant.
  const double c = -1.25;
  const double p00 = double_of(kP00Bits);
  PevalRun one = run_peval(0, 1, {c}, {std::nan(""), std::nan("")}, 1);
  ASSERT_TRUE(one.clean) << one.damage;
  for (double v : one.result)
    EXPECT_EQ(bits_of(v), bits_of(c * p00)) << "P_eval(0, bw=1) = " << hex(v);

  // Order 0 never reads theta: NaN angles change no bit.
  Random rng(5);
  for (int bw : {2, 5, 16, 33}) {
    std::vector<double> theta(sz(2 * bw)), nan_theta(sz(2 * bw), std::nan(""));
    ArcCosEvalPts(2 * bw, theta.data());
    const std::vector<double> coeffs = rng.vector(sz(bw));
    const PevalRun with = run_peval(0, bw, coeffs, theta, 0);
    const PevalRun without = run_peval(0, bw, coeffs, nan_theta, 0);
    EXPECT_EQ(first_bit_difference(with.result.data(), without.result.data(), with.result.size()),
              with.result.size())
        << "P_eval(0, bw=" << bw << ") read theta";
  }
}

TEST(PEval, ScratchContentsIrrelevantAndInputsUnchanged) {
  Random rng(77);
  for (int bw : {1, 2, 3, 8, 17}) {
    std::vector<double> theta(sz(2 * bw));
    ArcCosEvalPts(2 * bw, theta.data());
    for (int m = 0; m < bw; ++m) {
      const std::vector<double> coeffs = rng.vector(sz(bw - m));
      const PevalRun zero = run_peval(m, bw, coeffs, theta, 0);
      for (int fill : {1, 2}) {
        const PevalRun dirty = run_peval(m, bw, coeffs, theta, fill);
        EXPECT_TRUE(dirty.clean) << "P_eval(m=" << m << ", bw=" << bw << ") " << dirty.damage
                                 << " or changed an input";
        const std::size_t at =
            first_bit_difference(zero.result.data(), dirty.result.data(), zero.result.size());
        EXPECT_EQ(at, zero.result.size())
            << "P_eval(m=" << m << ", bw=" << bw << ") depends on scratch contents at j = " << at;
      }
    }
  }
}

}  // namespace
