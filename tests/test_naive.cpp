// Tests of the sampled Legendre tables and the naive transforms of one order:
// table rows against closed forms and the long-double reference, bit for bit
// against the degree values of P_eval, orthonormality and round trips under
// the quadrature weights, agreement with the seminaive kernels, and the zero
// and NaN paths of the synthesis.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "reference.hpp"
#include "sphtrans.h"
#include "testutil.hpp"

namespace {

using sphtrans_ref::ld;
using namespace sphtrans_test;

constexpr std::uint64_t kP00Bits = 0x3FE6A09E667F3BC8ULL;  // 0.707106781186547

const int kBandwidths[] = {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64};

// PmlTableGen into a guarded table of exactly 2bw(bw-m) doubles with a
// guarded scratch of exactly 16bw, prefilled as selected (0 zeros, 1 NaN,
// 2 garbage bits).
std::vector<double> pml_table(int bw, int m, int scratch_fill = 0) {
  GuardedBuffer table(sz(2 * bw * (bw - m))), scratch(sz(16 * bw));
  if (scratch_fill == 0) scratch.fill(0.0);
  if (scratch_fill == 1) scratch.fill_nan();
  if (scratch_fill == 2) scratch.fill_garbage(500 + sz(bw * 64 + m));
  PmlTableGen(bw, m, table.data(), scratch.data());
  EXPECT_TRUE(table.guards_intact() && scratch.guards_intact())
      << "PmlTableGen(" << bw << ", " << m << ") " << table.guard_damage()
      << scratch.guard_damage();
  return table.snapshot();
}

std::vector<double> weights_of(int bw) {
  std::vector<double> w(sz(4 * bw));
  makeweights(bw, w.data());
  return w;
}

// Naive_AnalysisX with a NaN-filled guarded result and a guarded scratch of
// 2bw, checking that data, weights and table stay as they were.
std::vector<double> naive_analysis(int bw, int m, std::vector<double> data,
                                   std::vector<double> weights, std::vector<double> table,
                                   int scratch_fill = 0) {
  GuardedBuffer result(sz(bw - m)), scratch(sz(2 * bw));
  result.fill_nan();
  if (scratch_fill == 0) scratch.fill(0.0);
  if (scratch_fill == 1) scratch.fill_garbage(900 + sz(m));
  const auto d0 = data, w0 = weights, t0 = table;
  Naive_AnalysisX(data.data(), bw, m, weights.data(), result.data(), table.data(), scratch.data());
  EXPECT_TRUE(same_bits(data.data(), d0.data(), d0.size()) &&
              same_bits(weights.data(), w0.data(), w0.size()) &&
              same_bits(table.data(), t0.data(), t0.size()))
      << "Naive_AnalysisX(bw=" << bw << ", m=" << m << ") changed an input";
  EXPECT_TRUE(result.guards_intact() && scratch.guards_intact())
      << "Naive_AnalysisX(bw=" << bw << ", m=" << m << ") " << result.guard_damage()
      << scratch.guard_damage();
  return result.snapshot();
}

std::vector<double> naive_synthesis(int bw, int m, std::vector<double> coeffs,
                                    std::vector<double> table) {
  GuardedBuffer result(sz(2 * bw));
  result.fill_nan();
  const auto c0 = coeffs, t0 = table;
  Naive_SynthesizeX(coeffs.data(), bw, m, result.data(), table.data());
  EXPECT_TRUE(same_bits(coeffs.data(), c0.data(), c0.size()) &&
              same_bits(table.data(), t0.data(), t0.size()))
      << "Naive_SynthesizeX(bw=" << bw << ", m=" << m << ") changed an input";
  EXPECT_TRUE(result.guards_intact())
      << "Naive_SynthesizeX(bw=" << bw << ", m=" << m << ") " << result.guard_damage();
  return result.snapshot();
}

// ---- sampled tables ------------------------------------------------------------

TEST(PmlTableGen, WorkedExampleAndClosedForms) {
  const std::vector<double> order0 = pml_table(2, 0), order1 = pml_table(2, 1);
  const double want0[] = {0.707107, 0.707107, 0.707107,  0.707107,
                          1.131517, 0.468690, -0.468690, -1.131517};
  const double want1[] = {-0.331414, -0.800103, -0.800103, -0.331414};
  for (int i = 0; i < 8; ++i)
    EXPECT_NEAR(order0[sz(i)], want0[i], 5e-7) << "PmlTableGen(2, 0)[" << i << "]";
  for (int i = 0; i < 4; ++i)
    EXPECT_NEAR(order1[sz(i)], want1[i], 5e-7) << "PmlTableGen(2, 1)[" << i << "]";

  for (int bw : {1, 2, 3, 8, 17, 64}) {
    std::vector<double> theta(sz(2 * bw));
    ArcCosEvalPts(2 * bw, theta.data());
    const std::vector<double> t0 = pml_table(bw, 0);
    for (int j = 0; j < 2 * bw; ++j)
      EXPECT_EQ(bits_of(t0[sz(j)]), kP00Bits)
          << "PmlTableGen(" << bw << ", 0) degree 0 at j = " << j;
    if (bw < 2) continue;
    const std::vector<double> t1 = pml_table(bw, 1);
    for (int j = 0; j < 2 * bw; ++j) {
      // P(1, 0) = sqrt(3/2) cos t (times the P(0, 0) constant over 1/sqrt 2),
      // P(1, 1) = -sqrt(3/4) sin t.
      const ld t = ld(theta[sz(j)]);
      const ld p10 = std::sqrt(1.5L) * std::cos(t) * sphtrans_ref::kP00 * std::sqrt(2.0L);
      const ld p11 = -std::sqrt(0.75L) * std::sin(t);
      EXPECT_LE(std::fabs(t0[sz(2 * bw + j)] - p10), eps_times(4))
          << "PmlTableGen(" << bw << ", 0) degree 1 at j = " << j;
      EXPECT_LE(std::fabs(t1[sz(j)] - p11), eps_times(4))
          << "PmlTableGen(" << bw << ", 1) degree 1 at j = " << j;
    }
  }
}

TEST(PmlTableGen, AgreesWithReferenceForEveryOrder) {
  for (int bw : kBandwidths) {
    std::vector<double> theta(sz(2 * bw));
    ArcCosEvalPts(2 * bw, theta.data());
    // ref[j][l - m], at the library's rounded cosines and sines of the angles.
    std::vector<std::vector<ld>> ref;
    for (int m = 0; m < bw; ++m) {
      const std::vector<double> table = pml_table(bw, m);
      ref.clear();
      for (int j = 0; j < 2 * bw; ++j)
        ref.push_back(sphtrans_ref::legendre_column_xs(m, bw - 1, std::cos(theta[sz(j)]),
                                                       std::sin(theta[sz(j)])));
      // Measured against the largest value of the row.
      const double tol = eps_times(8.0 * (bw + m) + 16);
      for (int l = m; l < bw; ++l) {
        ld row_max = 0.0L;
        for (int j = 0; j < 2 * bw; ++j)
          row_max = std::fmax(row_max, std::fabs(ref[sz(j)][sz(l - m)]));
        Worst w;
        for (int j = 0; j < 2 * bw; ++j) {
          const double e = double(
              std::fabs(ld(table[sz(2 * bw * (l - m) + j)]) - ref[sz(j)][sz(l - m)]) / row_max);
          if (!(e <= w.err)) w = {e, sz(j)};
        }
        ASSERT_LE(w.err, tol) << "PmlTableGen(" << bw << ", " << m << ") degree " << l
                              << " at j = " << w.index;
      }
    }
  }
}

TEST(PmlTableGen, RowsAreBitForBitTheDegreeValuesOfPEval) {
  // P_eval with the unit vector e_k adds 0 * value for every other degree; a
  // signed zero plus a nonzero value is that value, so its output is exactly
  // the degree values it formed, which are the table's rows.
  for (int bw : {1, 2, 3, 4, 5, 8, 9, 16, 17, 32, 33, 64}) {
    std::vector<double> theta(sz(2 * bw)), result(sz(2 * bw)), scratch(sz(14 * bw));
    ArcCosEvalPts(2 * bw, theta.data());
    for (int m = 0; m < bw; ++m) {
      const std::vector<double> table = pml_table(bw, m);
      for (int k = 0; k < bw - m; ++k) {
        std::vector<double> unit(sz(bw - m), 0.0);
        unit[sz(k)] = 1.0;
        P_eval(m, unit.data(), theta.data(), result.data(), scratch.data(), bw);
        const std::size_t at =
            first_bit_difference(result.data(), table.data() + 2 * bw * k, sz(2 * bw));
        ASSERT_EQ(at, sz(2 * bw)) << "PmlTableGen(" << bw << ", " << m << ") row " << k
                                  << " differs from P_eval(e_" << k << ") at j = " << at;
      }
    }
  }
}

TEST(PmlTableGen, ScratchContentsChangeNoBit) {
  for (int bw : {1, 2, 3, 5, 8, 17})
    for (int m = 0; m < bw; ++m) {
      const std::vector<double> clean = pml_table(bw, m, 0);
      for (int fill : {1, 2}) {
        const std::vector<double> dirty = pml_table(bw, m, fill);
        const std::size_t at = first_bit_difference(clean.data(), dirty.data(), clean.size());
        EXPECT_EQ(at, clean.size())
            << "PmlTableGen(" << bw << ", " << m << ") depends on scratch at " << at;
      }
    }
}

// ---- naive transforms under the quadrature --------------------------------------

TEST(NaiveTransforms, OrthonormalRowsAndRoundTrip) {
  Random rng(81);
  for (int bw : kBandwidths) {
    const std::vector<double> weights = weights_of(bw);
    // About 1e-14 at bw = 64: the recurrence near the poles, where its error
    // grows fastest, meets the smallest weights.
    const double ortho_tol = eps_times(2.0 * bw + 16), trip_tol = eps_times(4.0 * bw + 32);
    double worst_ortho = 0.0, worst_trip = 0.0;
    for (int m = 0; m < bw; ++m) {
      const std::vector<double> table = pml_table(bw, m);
      for (int lp = m; lp < bw; ++lp) {
        const std::vector<double> row(table.begin() + 2 * bw * (lp - m),
                                      table.begin() + 2 * bw * (lp - m + 1));
        const std::vector<double> got = naive_analysis(bw, m, row, weights, table);
        for (int l = m; l < bw; ++l) {
          const double e = std::fabs(got[sz(l - m)] - (l == lp ? 1.0 : 0.0));
          worst_ortho = std::fmax(worst_ortho, e);
          ASSERT_LE(e, ortho_tol) << "Naive_AnalysisX(bw=" << bw << ", m=" << m << ") of degree "
                                  << lp << " gives " << got[sz(l - m)] << " at degree " << l;
        }
      }
      const std::vector<double> coeffs = rng.vector(sz(bw - m));
      const std::vector<double> back =
          naive_analysis(bw, m, naive_synthesis(bw, m, coeffs, table), weights, table);
      const Worst w = worst_difference(back, coeffs, coeffs.size());
      worst_trip = std::fmax(worst_trip, w.err);
      EXPECT_LE(w.err, trip_tol) << "Naive_AnalysisX(Naive_SynthesizeX(c)) bw=" << bw << " m=" << m
                                 << " worst at degree " << m + int(w.index);
    }
    ::testing::Test::RecordProperty("naive_bw" + std::to_string(bw),
                                    "orthonormality " + std::to_string(worst_ortho) +
                                        ", round trip " + std::to_string(worst_trip));
  }
}

TEST(NaiveTransforms, AgreeWithSeminaiveKernels) {
  // The naive transforms sample at the sample-point colatitudes, the cosine
  // transforms of the seminaive ones at the exact-pi colatitudes, 1e-15 apart
  // relative. That shift moves a degree-l series by up to about l * 1e-15 of
  // its size, more than the rounding of either method: so the difference of
  // the two results is compared with the difference of their long-double
  // references, which leaves only rounding.
  Random rng(91);
  for (int bw : kBandwidths) {
    SeminaiveKernels semi(bw);
    const std::vector<double> weights = semi.weights().snapshot();
    std::vector<double> theta(sz(2 * bw));
    ArcCosEvalPts(2 * bw, theta.data());
    std::vector<ld> at_samples(sz(2 * bw)), at_exact(sz(2 * bw));
    for (int j = 0; j < 2 * bw; ++j) {
      at_samples[sz(j)] = ld(theta[sz(j)]);
      at_exact[sz(j)] = sphtrans_ref::grid_theta(j, bw);
    }
    for (int m = 0; m < bw; ++m) {
      const double tol = eps_times(8.0 * (bw + m) + 16);
      const std::vector<double> table = pml_table(bw, m);
      const std::vector<double> data = rng.vector(sz(2 * bw)), coeffs = rng.vector(sz(bw - m));
      std::string problems;
      const std::vector<double> a_semi = semi.analyse(m, data, &problems);
      const std::vector<double> y_semi = semi.synthesise(m, coeffs, &problems);
      ASSERT_TRUE(problems.empty()) << problems;
      const std::vector<double> a_naive = naive_analysis(bw, m, data, weights, table);
      const std::vector<double> y_naive = naive_synthesis(bw, m, coeffs, table);

      std::vector<ld> scale;
      const std::vector<ld> qa =
          sphtrans_ref::quadrature(m, bw, data.data(), weights.data(), at_samples.data(), &scale);
      const std::vector<ld> qe =
          sphtrans_ref::quadrature(m, bw, data.data(), weights.data(), at_exact.data());
      Worst a;
      for (int i = 0; i < bw - m; ++i) {
        const ld e = std::fabs((ld(a_naive[sz(i)]) - ld(a_semi[sz(i)])) - (qa[sz(i)] - qe[sz(i)])) /
                     scale[sz(i)];
        if (!(double(e) <= a.err)) a = {double(e), sz(i)};
      }
      EXPECT_LE(a.err, tol) << "Naive_AnalysisX vs SemiNaiveReduced, bw=" << bw << " m=" << m
                            << " worst at degree " << m + int(a.index);

      ld size = 0.0L;
      std::vector<ld> diff(sz(2 * bw));
      for (int j = 0; j < 2 * bw; ++j) {
        ld sc = 0.0L;
        const ld naive = sphtrans_ref::series(m, bw, coeffs.data(), at_samples[sz(j)], &sc);
        ld seminaive = sphtrans_ref::series(m, bw, coeffs.data(), at_exact[sz(j)]);
        if (m % 2 == 1) seminaive *= ld(semi.sin_values()[sz(j)]) / std::sin(at_exact[sz(j)]);
        diff[sz(j)] = naive - seminaive;
        size = std::fmax(size, sc);
      }
      Worst y;
      for (int j = 0; j < 2 * bw; ++j) {
        const ld e = std::fabs((ld(y_naive[sz(j)]) - ld(y_semi[sz(j)])) - diff[sz(j)]) / size;
        if (!(double(e) <= y.err)) y = {double(e), sz(j)};
      }
      EXPECT_LE(y.err, tol) << "Naive_SynthesizeX vs InvSemiNaiveReduced, bw=" << bw << " m=" << m
                            << " worst at j = " << y.index;
    }
  }
}

TEST(NaiveAnalysis, BandwidthOneAndWhatIsRead) {
  // bw = 1: (data[0] weights[0]) P(0, 0) + (data[1] weights[1]) P(0, 0).
  const std::vector<double> w1 = weights_of(1);
  const double p00 = double_of(kP00Bits);
  const std::vector<double> one = naive_analysis(1, 0, {0.5, -2.0}, w1, pml_table(1, 0));
  EXPECT_NEAR(one[0], (0.5 * w1[0] - 2.0 * w1[1]) * p00, eps_times(8)) << "Naive_AnalysisX(bw=1)";

  // Only the plain weights are read, for odd orders too; scratch contents and
  // an old result change nothing.
  Random rng(95);
  for (int bw : {1, 2, 3, 8, 17}) {
    const std::vector<double> weights = weights_of(bw);
    std::vector<double> half = weights;
    for (int j = 2 * bw; j < 4 * bw; ++j) half[sz(j)] = std::nan("");
    for (int m = 0; m < bw; ++m) {
      const std::vector<double> table = pml_table(bw, m), data = rng.vector(sz(2 * bw));
      const std::vector<double> a = naive_analysis(bw, m, data, weights, table);
      const std::vector<double> b = naive_analysis(bw, m, data, half, table, 1);
      EXPECT_EQ(first_bit_difference(a.data(), b.data(), a.size()), a.size())
          << "Naive_AnalysisX(bw=" << bw << ", m=" << m << ") read weights[2bw..] or its scratch";
    }
  }
}

TEST(NaiveSynthesis, ZeroAndNaNCoefficients) {
  for (int bw : {1, 2, 5, 16}) {
    for (int m : {0, bw - 1, bw / 2}) {
      const std::vector<double> table = pml_table(bw, m);
      const std::size_t n = sz(bw - m);
      // All zero, of either sign: +0.0 everywhere, and no row is read.
      std::vector<double> zeros(n);
      for (std::size_t i = 0; i < n; ++i) zeros[i] = i % 2 ? -0.0 : 0.0;
      const std::vector<double> nan_table(table.size(), std::nan(""));
      for (double v : naive_synthesis(bw, m, zeros, nan_table))
        ASSERT_TRUE(is_positive_zero(v))
            << "Naive_SynthesizeX(bw=" << bw << ", m=" << m << ") of zeros gives " << hex(v);

      // A zero coefficient skips its row: poisoned rows behind zeros change no bit.
      Random rng(sz(bw * 100 + m));
      std::vector<double> sparse = rng.vector(n);
      std::vector<double> poisoned = table;
      for (std::size_t i = 0; i < n; i += 2) {
        sparse[i] = 0.0;
        for (int j = 0; j < 2 * bw; ++j) poisoned[i * sz(2 * bw) + sz(j)] = std::nan("");
      }
      const std::vector<double> clean = naive_synthesis(bw, m, sparse, table);
      const std::vector<double> skipped = naive_synthesis(bw, m, sparse, poisoned);
      EXPECT_EQ(first_bit_difference(clean.data(), skipped.data(), clean.size()), clean.size())
          << "Naive_SynthesizeX(bw=" << bw << ", m=" << m << ") read the row of a zero coefficient";

      // One NaN coefficient makes every output NaN.
      std::vector<double> with_nan = rng.vector(n);
      with_nan[n - 1] = std::nan("");
      for (double v : naive_synthesis(bw, m, with_nan, table))
        EXPECT_TRUE(std::isnan(v))
            << "Naive_SynthesizeX(bw=" << bw << ", m=" << m << ") with a NaN coefficient";
    }
  }
}

}  // namespace
