// Tests of the seminaive Legendre transforms of one order. Synthesis is checked
// against the long-double Legendre series and against P_eval, analysis against
// a long-double quadrature, and the pair by round trips up to bw = 256 with the
// largest error reported. Plans are made on the very arrays the kernels run
// them on, as every caller must.
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <sstream>
#include <vector>

#include "reference.hpp"
#include "sphtrans.h"
#include "testutil.hpp"

namespace {

using sphtrans_ref::ld;
using namespace sphtrans_test;

// The kernels with their checks: every input unchanged, every guard intact.
std::vector<double> analyse(SeminaiveKernels &s, int m, const std::vector<double> &data) {
  std::string problems;
  std::vector<double> out = s.analyse(m, data, &problems);
  EXPECT_TRUE(problems.empty()) << "SemiNaiveReduced(bw=" << s.bw() << ", m=" << m
                                << "): " << problems;
  return out;
}

std::vector<double> synthesise(SeminaiveKernels &s, int m, const std::vector<double> &coeffs) {
  std::string problems;
  std::vector<double> out = s.synthesise(m, coeffs, &problems);
  EXPECT_TRUE(problems.empty()) << "InvSemiNaiveReduced(bw=" << s.bw() << ", m=" << m
                                << "): " << problems;
  return out;
}

const int kReferenceBandwidths[] = {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64};

// Largest |got - want| over j, with its index, in units of the largest scale:
// the cosine series of a synthesis has terms as large as the series anywhere,
// and they cancel near the poles, so only a global size is meaningful.
Worst worst_scaled(const std::vector<double> &got, const std::vector<ld> &want,
                   const std::vector<ld> &scale) {
  const ld size = max_abs(scale.data(), scale.size());
  Worst w;
  for (std::size_t j = 0; j < got.size(); ++j) {
    const double e = double(std::fabs(ld(got[j]) - want[j]) / size);
    if (!(e <= w.err)) w = {e, j};
  }
  return w;
}

// ---- synthesis -------------------------------------------------------------------

TEST(InvSemiNaiveReduced, AgreesWithReferenceSeriesAndPEval) {
  Random rng(31);
  for (int bw : kReferenceBandwidths) {
    SeminaiveKernels s(bw);
    std::vector<double> theta(sz(2 * bw));
    ArcCosEvalPts(2 * bw, theta.data());
    for (int m = 0; m < bw; ++m) {
      const std::vector<double> coeffs = rng.vector(sz(bw - m));
      const std::vector<double> got = synthesise(s, m, coeffs);
      // The cosine transform evaluates the series at the exact-pi colatitudes;
      // for odd orders that series is P / sin, multiplied by sin_values.
      std::vector<ld> want(sz(2 * bw)), scale(sz(2 * bw));
      for (int j = 0; j < 2 * bw; ++j) {
        const ld t = sphtrans_ref::grid_theta(j, bw);
        want[sz(j)] = sphtrans_ref::series(m, bw, coeffs.data(), t, &scale[sz(j)]);
        if (m % 2 == 1) want[sz(j)] *= ld(s.sin_values()[sz(j)]) / std::sin(t);
      }
      const Worst w = worst_scaled(got, want, scale);
      EXPECT_LE(w.err, eps_times(4.0 * (bw + m) + 16))
          << "InvSemiNaiveReduced(bw=" << bw << ", m=" << m
          << ") vs series, worst at j = " << w.index;

      // P_eval sums the same series at the sample-point colatitudes, which lie
      // about 1e-15 relative below: the two differ by that shift times the
      // derivative, at most about bw times the size of the series.
      std::vector<double> direct(sz(2 * bw)), scratch(sz(14 * bw));
      std::vector<double> c = coeffs;
      P_eval(m, c.data(), theta.data(), direct.data(), scratch.data(), bw);
      std::vector<ld> direct_ld(direct.begin(), direct.end());
      const Worst d = worst_scaled(got, direct_ld, scale);
      EXPECT_LE(d.err, eps_times(8.0 * (bw + m) + 16))
          << "InvSemiNaiveReduced(bw=" << bw << ", m=" << m
          << ") vs P_eval, worst at j = " << d.index;
    }
  }
}

TEST(InvSemiNaiveReduced, BandwidthOne) {
  SeminaiveKernels s(1);
  const std::vector<double> got = synthesise(s, 0, {0.75});
  EXPECT_EQ(bits_of(got[0]), bits_of(got[1])) << "InvSemiNaiveReduced(bw=1) outputs differ";
  EXPECT_NEAR(got[0], 0.75 * double(sphtrans_ref::kP00), eps_times(8))
      << "InvSemiNaiveReduced(bw=1)";
}

// ---- analysis ----------------------------------------------------------------------

TEST(SemiNaiveReduced, AgreesWithReferenceQuadrature) {
  Random rng(41);
  for (int bw : kReferenceBandwidths) {
    SeminaiveKernels s(bw);
    std::vector<ld> theta(sz(2 * bw));
    for (int j = 0; j < 2 * bw; ++j) theta[sz(j)] = sphtrans_ref::grid_theta(j, bw);
    for (int m = 0; m < bw; ++m) {
      const std::vector<double> data = rng.vector(sz(2 * bw));
      const std::vector<double> got = analyse(s, m, data);
      std::vector<ld> scale;
      const std::vector<ld> want =
          sphtrans_ref::quadrature(m, bw, data.data(), s.weights().data(), theta.data(), &scale);
      const Worst w = worst_scaled(got, want, scale);
      // Odd orders pass through P / sin, which near the poles is larger than P
      // by about the degree: a wider allowance than the synthesis needs.
      EXPECT_LE(w.err, eps_times(8.0 * (bw + m) + 16))
          << "SemiNaiveReduced(bw=" << bw << ", m=" << m << ") worst at degree "
          << m + int(w.index);
    }
  }
}

TEST(SemiNaiveReduced, BandwidthOne) {
  // Constant data 1: the quadrature of P(0, 0) over [-1, 1] with weights
  // summing to 2, i.e. 2 P(0, 0).
  SeminaiveKernels s(1);
  const std::vector<double> got = analyse(s, 0, {1.0, 1.0});
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NEAR(got[0], 2.0 * double(sphtrans_ref::kP00), eps_times(16)) << "SemiNaiveReduced(bw=1)";
}

// ---- the pair ---------------------------------------------------------------------------

// The relative difference between the sines that the synthesis multiplies by
// (sin_values, from the sample-point angles) and those inside the odd-order
// weights (exact-pi angles). Near the south pole the angles lie close to pi,
// where the 1e-15 relative offset between the two pis grows to about
// 4bw * 1e-15 in the sine.
double sine_mismatch(SeminaiveKernels &s) {
  double worst = 0.0;
  for (int j = 0; j < 2 * s.bw(); ++j) {
    const ld exact = std::sin(sphtrans_ref::grid_theta(j, s.bw()));
    worst = std::fmax(worst, double(std::fabs(ld(s.sin_values()[sz(j)]) - exact) / exact));
  }
  return worst;
}

TEST(SeminaiveRoundTrip, EveryOrderUpToBandwidth256) {
  Random rng(51);
  for (int bw : {1, 2, 3, 4, 5, 8, 9, 16, 17, 64, 65, 256}) {
    SeminaiveKernels s(bw);
    const double mismatch = sine_mismatch(s);
    double largest[2] = {0.0, 0.0};
    int largest_m[2] = {0, 0};
    for (int m = 0; m < bw; ++m) {
      const std::vector<double> coeffs = rng.vector(sz(bw - m));
      const std::vector<double> back = analyse(s, m, synthesise(s, m, coeffs));
      // Each direction rounds about once per degree and per table entry. Odd
      // orders also carry the sine mismatch at every sample; by orthonormality
      // its effect on a coefficient is at most mismatch * |coeffs|_2.
      ld norm = 0.0L;
      for (double c : coeffs) norm += ld(c) * ld(c);
      const double tol =
          eps_times(16.0 * bw + 16) + (m % 2 == 1 ? 2.0 * mismatch * double(std::sqrt(norm)) : 0.0);
      const Worst w = worst_difference(back, coeffs, coeffs.size());
      EXPECT_LE(w.err, tol) << "SemiNaiveReduced(InvSemiNaiveReduced(c)) bw=" << bw << " m=" << m
                            << " worst at degree " << m + int(w.index);
      if (!(w.err <= largest[m % 2])) {
        largest[m % 2] = w.err;
        largest_m[m % 2] = m;
      }
    }
    std::ostringstream note;
    note << "bw " << bw << ": largest round-trip error " << largest[0] << " (even order "
         << largest_m[0] << "), " << largest[1] << " (odd order " << largest_m[1] << ")";
    std::cout << "[ round trip ] " << note.str() << "\n";
    ::testing::Test::RecordProperty("seminaive_round_trip_bw" + std::to_string(bw), note.str());
  }
}

// ---- what the kernels read ----------------------------------------------------------------

TEST(SeminaiveKernels, ReadOnlyTheirHalfOfWeightsAndSinesOnlyForOddOrders) {
  Random rng(61);
  for (int bw : {1, 2, 5, 8, 17}) {
    SeminaiveKernels s(bw);
    for (int m = 0; m < bw; ++m) {
      const std::vector<double> data = rng.vector(sz(2 * bw)), coeffs = rng.vector(sz(bw - m));
      const std::vector<double> a = analyse(s, m, data), y = synthesise(s, m, coeffs);

      // Poison the half of weights that order m must not read.
      const std::vector<double> w0 = s.weights().snapshot();
      for (int j = 0; j < 2 * bw; ++j) s.weights()[sz(m % 2 == 0 ? 2 * bw + j : j)] = std::nan("");
      const std::vector<double> a2 = analyse(s, m, data);
      s.weights().assign(w0);
      EXPECT_EQ(first_bit_difference(a.data(), a2.data(), a.size()), a.size())
          << "SemiNaiveReduced(bw=" << bw << ", m=" << m << ") read the other half of weights";

      if (m % 2 == 0) {
        const std::vector<double> s0 = s.sin_values().snapshot();
        s.sin_values().fill_nan();
        const std::vector<double> y2 = synthesise(s, m, coeffs);
        s.sin_values().assign(s0);
        EXPECT_EQ(first_bit_difference(y.data(), y2.data(), y.size()), y.size())
            << "InvSemiNaiveReduced(bw=" << bw << ", m=" << m
            << ") read sin_values for an even order";
      }
    }
  }
}

TEST(SeminaiveKernels, ScratchContentsChangeNoBit) {
  Random rng(71);
  for (int bw : {1, 2, 3, 4, 7, 16, 33}) {
    SeminaiveKernels s(bw);
    for (int m = 0; m < bw; ++m) {
      const std::vector<double> data = rng.vector(sz(2 * bw)), coeffs = rng.vector(sz(bw - m));
      s.fwd_scratch().fill(0.0);
      s.inv_scratch().fill(0.0);
      const std::vector<double> a = analyse(s, m, data), y = synthesise(s, m, coeffs);
      for (std::uint64_t seed : {1u, 2u}) {
        if (seed == 1) {
          s.fwd_scratch().fill_nan();
          s.inv_scratch().fill_nan();
        } else {
          s.fwd_scratch().fill_garbage(seed * 100 + sz(m));
          s.inv_scratch().fill_garbage(seed * 100 + sz(m) + 1);
        }
        const std::vector<double> a2 = analyse(s, m, data);
        if (seed == 2) s.inv_scratch().fill_garbage(seed * 300 + sz(m));
        const std::vector<double> y2 = synthesise(s, m, coeffs);
        EXPECT_EQ(first_bit_difference(a.data(), a2.data(), a.size()), a.size())
            << "SemiNaiveReduced(bw=" << bw << ", m=" << m << ") depends on scratch contents";
        EXPECT_EQ(first_bit_difference(y.data(), y2.data(), y.size()), y.size())
            << "InvSemiNaiveReduced(bw=" << bw << ", m=" << m << ") depends on scratch contents";
      }
    }
  }
}

}  // namespace
