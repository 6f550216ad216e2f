// Forward and inverse spherical transforms, both variants: single harmonics
// against long-double Legendre functions, the forward quadrature and the
// synthesis against direct long-double sums, round trips up to bw 256, and the
// edge cases of the layout (row bw, real-data mirror, untouched inputs and gaps).
// Every call runs on scratch of exactly the documented size, prefilled with NaN
// and framed by guards (see transform_fixture.hpp).
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "transform_fixture.hpp"

namespace {

using namespace tfx;

// Tolerances, as multiples of DBL_EPSILON (coeff_tol and sample_tol are in
// transform_fixture.hpp). Single harmonics and the forward quadrature at small
// bw are met to a few tens of units.
constexpr double kHarmonicTol = 64 * DBL_EPSILON;
constexpr double kDirectTolPerBw = 16 * DBL_EPSILON;

const Variant kVariants[] = {Variant::fly, Variant::memo};

std::vector<int> naive_orders(int bw) {
  std::vector<int> v{0, bw / 2, bw};
  v.erase(std::unique(v.begin(), v.end()), v.end());
  return v;
}

std::string call(const char *fn, int bw, int real_data, int fno) {
  return std::string(fn) + "(bw=" + std::to_string(bw) +
         ", real_data=" + std::to_string(real_data) + ", first_naive_order=" + std::to_string(fno) +
         ")";
}

// Samples of the harmonic of (l, m) on the grid, (-1)^m included for m < 0.
void sample_harmonic(int bw, int l, int m, Grid &g) {
  const int n = 2 * bw, a = m < 0 ? -m : m;
  const long double sign = (m < 0 && a % 2 == 1) ? -1 : 1;
  for (int j = 0; j < n; ++j) {
    const long double p =
        legendre_column(a, bw - 1, grid_theta(j, bw))[std::size_t(l - a)] * sign / sqrtl(2 * kPi);
    for (int k = 0; k < n; ++k) {
      long double c, s;
      unit_phase(m, k, bw, c, s);
      g.re[std::size_t(j * n + k)] = double(p * c);
      g.im[std::size_t(j * n + k)] = double(p * s);
    }
  }
}

// ---------------------------------------------------------------------------
// Single harmonics, every (l, m) at bw 1 .. 6, both variants, seminaive and naive.

TEST(SingleHarmonic, ForwardGivesOneCoefficient) {
  double worst = 0;
  for (int bw = 1; bw <= 6; ++bw)
    for (int fno : {0, bw})
      for (Variant v : kVariants) {
        Harness h(bw, fno);
        for (int m = -(bw - 1); m < bw; ++m)
          for (int l = (m < 0 ? -m : m); l < bw; ++l) {
            Grid g(bw);
            Coeffs c(bw);
            sample_harmonic(bw, l, m, g);
            c.fill(std::nan(""));
            h.forward(v, g.re.data(), g.im.data(), c.re.data(), c.im.data(), 0);
            std::vector<double> want_re(sq(bw), 0.0), want_im(sq(bw), 0.0);
            want_re[std::size_t(tesserindex(m, l, bw))] = 1.0;
            const std::string what = call(forward_name(v), bw, 0, fno) +
                                     " of the harmonic l=" + std::to_string(l) +
                                     " m=" + std::to_string(m);
            worst = std::max(
                worst, expect_parts_within(what, kHarmonicTol, sq(bw), bw, describe_position, c.re,
                                           want_re, c.im, want_im));
          }
      }
  report("single harmonics, forward, bw 1..6: largest error " +
         std::to_string(worst / DBL_EPSILON) + " eps");
}

TEST(SingleHarmonic, InverseOfUnitCoefficientGivesHarmonic) {
  double worst = 0;
  for (int bw = 1; bw <= 6; ++bw)
    for (int fno : {0, bw})
      for (Variant v : kVariants) {
        Harness h(bw, fno);
        for (int m = -(bw - 1); m < bw; ++m)
          for (int l = (m < 0 ? -m : m); l < bw; ++l) {
            Grid want(bw), got(bw);
            Coeffs c(bw);
            sample_harmonic(bw, l, m, want);
            c.fill(0.0);
            c.re[std::size_t(tesserindex(m, l, bw))] = 1.0;
            got.fill(std::nan(""));
            h.inverse(v, c.re.data(), c.im.data(), got.re.data(), got.im.data(), 0);
            const std::string what = call(inverse_name(v), bw, 0, fno) +
                                     " of the unit coefficient l=" + std::to_string(l) +
                                     " m=" + std::to_string(m);
            worst = std::max(
                worst, expect_parts_within(what, kHarmonicTol, grid_size(bw), bw, describe_sample,
                                           got.re, want.re, got.im, want.im));
          }
      }
  report("single harmonics, inverse, bw 1..6: largest error " +
         std::to_string(worst / DBL_EPSILON) + " eps");
}

// ---------------------------------------------------------------------------
// Direct references on arbitrary data: the forward transform is a quadrature
// on any grid, band-limited or not (aliasing included), and the inverse the
// plain harmonic sum.

TEST(DirectReference, ForwardIsTheQuadratureOfAnyGrid) {
  for (int bw : {1, 2, 3, 4, 5, 8, 16, 17}) {
    Random rng(0x5EED0000u + unsigned(bw));
    Grid g(bw);
    for (std::size_t i = 0; i < grid_size(bw); ++i) {
      g.re[i] = rng.uniform();
      g.im[i] = rng.uniform();
    }
    std::vector<long double> ref_re, ref_im;
    analyze_reference(bw, g.re.data(), g.im.data(), ref_re, ref_im);
    double worst = 0;
    for (int fno : naive_orders(bw)) {
      Harness h(bw, fno);
      for (Variant v : kVariants) {
        Coeffs c(bw);
        c.fill(std::nan(""));
        h.forward(v, g.re.data(), g.im.data(), c.re.data(), c.im.data(), 0);
        worst = std::max(worst, expect_parts_within(
                                    call(forward_name(v), bw, 0, fno) + " against the quadrature",
                                    kDirectTolPerBw * bw, sq(bw), bw, describe_position, c.re,
                                    ref_re, c.im, ref_im));
      }
    }
    report("forward vs long-double quadrature, bw " + std::to_string(bw) + ": largest error " +
           std::to_string(worst / DBL_EPSILON) + " eps");
  }
}

TEST(DirectReference, InverseIsTheHarmonicSum) {
  for (int bw : {1, 2, 3, 4, 5, 8, 16, 17}) {
    for (int real_data : {0, 1}) {
      Random rng(0xD1EC7000u + unsigned(bw) + 100u * unsigned(real_data));
      Coeffs c(bw);
      random_coeffs(bw, rng, c.re.data(), c.im.data(), real_data != 0);
      std::vector<long double> ref_re, ref_im;
      synthesize_reference(bw, c.re.data(), c.im.data(), ref_re, ref_im);
      const double scale = std::max(max_abs(ref_re, grid_size(bw)), max_abs(ref_im, grid_size(bw)));
      double worst = 0;
      for (int fno : naive_orders(bw)) {
        Harness h(bw, fno);
        for (Variant v : kVariants) {
          Grid g(bw);
          g.fill(std::nan(""));
          h.inverse(v, c.re.data(), c.im.data(), g.re.data(), g.im.data(), real_data);
          const std::string what = call(inverse_name(v), bw, real_data, fno) +
                                   " against the direct sum (largest sample " +
                                   std::to_string(scale) + ")";
          worst =
              std::max(worst, expect_parts_within(what, sample_tol(bw, scale), grid_size(bw), bw,
                                                  describe_sample, g.re, ref_re, g.im, ref_im) /
                                  scale);
        }
      }
      report("inverse vs long-double harmonic sum, bw " + std::to_string(bw) +
             (real_data ? " real" : " complex") +
             ": largest error relative to the largest sample " +
             std::to_string(worst / DBL_EPSILON) + " eps");
    }
  }
}

// ---------------------------------------------------------------------------
// Round trips. For each bw: random coefficients (complex, and real-symmetric
// with real_data set on both sides) go through every (variant,
// first_naive_order) pair. Checked: the round-trip error, that all
// first_naive_order values agree to rounding, that memo and fly agree bit for
// bit when they run the same plans on the same tables, that inputs are left
// bitwise unchanged and every output is written.

class RoundTrip : public ::testing::TestWithParam<int> {};

TEST_P(RoundTrip, InverseThenForwardReturnsTheCoefficients) {
  const int bw = GetParam();
  const bool large = bw >= 128;
  std::string not_compared;  // memo against fly, where FFTW chose other plans
  for (int real_data : {0, 1}) {
    Random rng(0x40C0FFEEu + unsigned(bw) + 1000u * unsigned(real_data));
    Coeffs in(bw);
    random_coeffs(bw, rng, in.re.data(), in.im.data(), real_data != 0);
    const std::vector<double> in_re = in.re.snapshot(), in_im = in.im.snapshot();

    // One entry per (first_naive_order, variant): its samples, and the
    // coefficients its forward transform makes of the fly variant's samples
    // (so that memo and fly forward see the same input).
    struct Run {
      Variant v;
      int fno;
      std::vector<double> sre, sim, cre, cim;
      PlanNames inv_plans, fwd_plans;
    };
    std::vector<Run> runs;
    double worst_rt = 0;
    for (int fno : naive_orders(bw)) {
      Harness h(bw, fno);
      std::vector<Variant> variants{Variant::fly};
      // The stored all-naive tables at bw >= 128 take over 100 MB a block.
      if (!(large && fno == 0)) variants.push_back(Variant::memo);
      Grid fly_samples(bw);
      std::vector<double> fly_re, fly_im;
      for (Variant v : variants) {
        Grid own(bw);
        Grid &g = v == Variant::fly ? fly_samples : own;
        g.fill(std::nan(""));
        Run r{v, fno, {}, {}, {}, {}, {}, {}};
        r.inv_plans = h.inverse(v, in.re.data(), in.im.data(), g.re.data(), g.im.data(), real_data);
        EXPECT_TRUE(in.re.unchanged_since(in_re) && in.im.unchanged_since(in_im))
            << call(inverse_name(v), bw, real_data, fno) << " changed its input coefficients";
        const std::size_t bad =
            std::min(first_nonfinite(g.re, grid_size(bw)), first_nonfinite(g.im, grid_size(bw)));
        EXPECT_EQ(bad, grid_size(bw))
            << call(inverse_name(v), bw, real_data, fno) << " left a sample unwritten (NaN) at "
            << describe_sample(bad, bw);
        r.sre = g.re.snapshot();
        r.sim = g.im.snapshot();
        if (v == Variant::fly) {
          fly_re = r.sre;
          fly_im = r.sim;
        }

        Coeffs out(bw);
        out.fill(std::nan(""));
        const std::vector<double> w(h.weights(), h.weights() + 4 * bw);
        r.fwd_plans = h.forward(v, fly_samples.re.data(), fly_samples.im.data(), out.re.data(),
                                out.im.data(), real_data);
        EXPECT_TRUE(fly_samples.re.unchanged_since(fly_re) &&
                    fly_samples.im.unchanged_since(fly_im))
            << call(forward_name(v), bw, real_data, fno) << " changed its input samples";
        EXPECT_EQ(0, std::memcmp(w.data(), h.weights(), w.size() * sizeof(double)))
            << call(forward_name(v), bw, real_data, fno) << " changed its weights";
        worst_rt =
            std::max(worst_rt, expect_parts_within(call(forward_name(v), bw, real_data, fno) +
                                                       " after InvFST_semi_fly",
                                                   coeff_tol(bw), sq(bw), bw, describe_position,
                                                   out.re, in_re, out.im, in_im));
        r.cre = out.re.snapshot();
        r.cim = out.im.snapshot();
        runs.push_back(std::move(r));
      }
    }

    // Every run agrees with the first (fly, first_naive_order 0) to rounding;
    // memo and fly with the same first_naive_order agree bit for bit when
    // their plans print alike (their tables are built at the same alignment).
    double worst_agree = 0, worst_agree_samples = 0;
    const Run &base = runs.front();
    const double scale =
        std::max(max_abs(base.sre, grid_size(bw)), max_abs(base.sim, grid_size(bw)));
    for (const Run &r : runs) {
      const Worst a = worst_difference(r.sre, base.sre, grid_size(bw)),
                  b = worst_difference(r.sim, base.sim, grid_size(bw));
      const Worst c = worst_difference(r.cre, base.cre, sq(bw)),
                  d = worst_difference(r.cim, base.cim, sq(bw));
      EXPECT_LE(std::max(a.err, b.err), sample_tol(bw, scale))
          << call(inverse_name(r.v), bw, real_data, r.fno) << " disagrees with "
          << call(inverse_name(base.v), bw, real_data, base.fno) << " at "
          << describe_sample(a.err > b.err ? a.index : b.index, bw);
      EXPECT_LE(std::max(c.err, d.err), coeff_tol(bw))
          << call(forward_name(r.v), bw, real_data, r.fno) << " disagrees with "
          << call(forward_name(base.v), bw, real_data, base.fno) << " at "
          << describe_position(c.err > d.err ? c.index : d.index, bw);
      worst_agree = std::max({worst_agree, c.err, d.err});
      worst_agree_samples = std::max({worst_agree_samples, a.err / scale, b.err / scale});
    }
    std::string bitwise;
    for (const Run &fly : runs) {
      if (fly.v != Variant::fly) continue;
      for (const Run &memo : runs) {
        if (memo.v != Variant::memo || memo.fno != fly.fno) continue;
        const bool inv_plans =
            fly.inv_plans.dct == memo.inv_plans.dct && fly.inv_plans.fft == memo.inv_plans.fft;
        const bool fwd_plans =
            fly.fwd_plans.dct == memo.fwd_plans.dct && fly.fwd_plans.fft == memo.fwd_plans.fft;
        const bool inv_bits = same_bits(fly.sre.data(), memo.sre.data(), grid_size(bw)) &&
                              same_bits(fly.sim.data(), memo.sim.data(), grid_size(bw));
        const bool fwd_bits = same_bits(fly.cre.data(), memo.cre.data(), sq(bw)) &&
                              same_bits(fly.cim.data(), memo.cim.data(), sq(bw));
        // Other plans may round otherwise: nothing to compare then, and the
        // test says so at its end.
        const std::string which = " real_data=" + std::to_string(real_data) +
                                  " first_naive_order=" + std::to_string(fly.fno);
        if (inv_plans)
          EXPECT_TRUE(inv_bits)
              << "InvFST_semi_memo and InvFST_semi_fly differ in bits with the same plans and "
              << "tables, bw=" << bw << which;
        else
          not_compared += " InvFST" + which + ";";
        if (fwd_plans)
          EXPECT_TRUE(fwd_bits)
              << "FST_semi_memo and FST_semi_fly differ in bits with the same plans and "
              << "tables, bw=" << bw << which;
        else
          not_compared += " FST" + which + ";";
        bitwise += " fno=" + std::to_string(fly.fno) + (inv_bits ? " inv:same" : " inv:DIFFER") +
                   (inv_plans ? "" : "(plans differ)") + (fwd_bits ? " fwd:same" : " fwd:DIFFER") +
                   (fwd_plans ? "" : "(plans differ)") + ";";
      }
    }
    char line[320];
    std::snprintf(line, sizeof line,
                  "round trip bw %d %s: largest error %.3g (%.1f eps); runs agree within %.1f eps "
                  "(coefficients), "
                  "%.1f eps of the largest sample (samples); memo vs fly bits:",
                  bw, real_data ? "real" : "complex", worst_rt, worst_rt / DBL_EPSILON,
                  worst_agree / DBL_EPSILON, worst_agree_samples / DBL_EPSILON);
    report(line + bitwise);

    if (real_data) {
      // The real-data synthesis equals the complex synthesis of the symmetric
      // set, and its imaginary part vanishes (f(l, 0) is real).
      Harness h(bw, bw);
      Grid g(bw);
      h.inverse(Variant::fly, in.re.data(), in.im.data(), g.re.data(), g.im.data(), 0);
      const Run &fly_real = *std::find_if(runs.begin(), runs.end(), [&](const Run &r) {
        return r.v == Variant::fly && r.fno == bw;
      });
      const Worst a = worst_difference(g.re, fly_real.sre, grid_size(bw));
      const Worst b = worst_difference(g.im, fly_real.sim, grid_size(bw));
      const Worst z =
          worst_difference(fly_real.sim, std::vector<double>(grid_size(bw), 0.0), grid_size(bw));
      EXPECT_LE(std::max(a.err, b.err), sample_tol(bw, scale))
          << "InvFST_semi_fly(bw=" << bw
          << ") real_data=1 and real_data=0 disagree on a symmetric set at "
          << describe_sample(a.err > b.err ? a.index : b.index, bw);
      EXPECT_LE(z.err, sample_tol(bw, scale))
          << "InvFST_semi_fly(bw=" << bw << ", real_data=1): imaginary part at "
          << describe_sample(z.index, bw);
    }
  }
  if (!not_compared.empty())
    GTEST_SKIP()
        << "every other check ran, but memo and fly were not compared bit for bit where FFTW chose "
        << "other plans for them:" << not_compared;
}

INSTANTIATE_TEST_SUITE_P(Bandwidths, RoundTrip,
                         ::testing::Values(1, 2, 3, 4, 5, 8, 16, 17, 64, 128, 255, 256),
                         bandwidth_case);

// ---------------------------------------------------------------------------
// Edge cases, at small odd and even bandwidths.

const int kEdgeBandwidths[] = {1, 2, 3, 8, 17};

TEST(Forward, ConstantGridGivesOnlyTheMean) {
  const double c = 1.5;
  for (int bw : kEdgeBandwidths)
    for (int real_data : {0, 1})
      for (Variant v : kVariants) {
        Harness h(bw, bw);
        Grid g(bw);
        g.re.fill(c);
        g.im.fill(0.0);
        Coeffs out(bw);
        out.fill(std::nan(""));
        h.forward(v, g.re.data(), g.im.data(), out.re.data(), out.im.data(), real_data);
        std::vector<double> want(sq(bw), 0.0);
        want[0] = double(c * sqrtl(4 * kPi));
        expect_parts_within(
            call(forward_name(v), bw, real_data, bw) + " of the constant " + std::to_string(c),
            kHarmonicTol * bw, sq(bw), bw, describe_position, out.re, want, out.im,
            std::vector<double>(sq(bw), 0.0));
      }
}

// Every ring alternating along the longitude is pure Fourier index bw, which
// belongs to no order: row bw is never read, so all coefficients vanish.
TEST(Forward, AlternatingLongitudeGivesZero) {
  for (int bw : kEdgeBandwidths)
    for (int fno : naive_orders(bw))
      for (Variant v : kVariants) {
        Random rng(0xA17E0000u + unsigned(bw));
        Harness h(bw, fno);
        Grid g(bw);
        const int n = 2 * bw;
        for (int j = 0; j < n; ++j) {
          const double ar = 1 + rng.uniform(), ai = rng.uniform();
          for (int k = 0; k < n; ++k) {
            g.re[std::size_t(j * n + k)] = (k % 2 ? -ar : ar);
            g.im[std::size_t(j * n + k)] = (k % 2 ? -ai : ai);
          }
        }
        Coeffs out(bw);
        out.fill(std::nan(""));
        h.forward(v, g.re.data(), g.im.data(), out.re.data(), out.im.data(), 0);
        const std::vector<double> zero(sq(bw), 0.0);
        const Worst er = worst_difference(out.re, zero, sq(bw)),
                    ei = worst_difference(out.im, zero, sq(bw));
        EXPECT_TRUE(er.finite && ei.finite && std::max(er.err, ei.err) <= kHarmonicTol * bw)
            << call(forward_name(v), bw, 0, fno)
            << " of an alternating grid: " << std::max(er.err, ei.err) << " at "
            << describe_position(er.err > ei.err ? er.index : ei.index, bw);
      }
}

// The samples carry no longitude frequency bw (row bw zeroed, even though the
// scratch held NaN on entry): the alternating sum of every ring vanishes.
TEST(Inverse, RowBwIsZeroed) {
  for (int bw : kEdgeBandwidths)
    for (int real_data : {0, 1})
      for (Variant v : kVariants) {
        Random rng(0x20B00000u + unsigned(bw));
        Harness h(bw, bw);
        Coeffs c(bw);
        random_coeffs(bw, rng, c.re.data(), c.im.data(), real_data != 0);
        Grid g(bw);
        g.fill(std::nan(""));
        h.inverse(v, c.re.data(), c.im.data(), g.re.data(), g.im.data(), real_data);
        const int n = 2 * bw;
        for (int j = 0; j < n; ++j) {
          double ar = 0, ai = 0, scale = 0;
          for (int k = 0; k < n; ++k) {
            const double sg = k % 2 ? -1.0 : 1.0;
            ar += sg * g.re[std::size_t(j * n + k)];
            ai += sg * g.im[std::size_t(j * n + k)];
            scale +=
                std::fabs(g.re[std::size_t(j * n + k)]) + std::fabs(g.im[std::size_t(j * n + k)]);
          }
          // The bound of a sum of n rounded terms: no room for a nonzero row bw.
          EXPECT_TRUE(std::isfinite(ar) && std::isfinite(ai) &&
                      std::max(std::fabs(ar), std::fabs(ai)) <= n * DBL_EPSILON * (scale + 1))
              << call(inverse_name(v), bw, real_data, bw) << ": ring " << j
              << " has frequency bw content " << ar << " + i " << ai;
        }
      }
}

// With real_data set the negative orders are exact copies or negations of the
// positive ones, even when samples_im is not zero; on a real grid both modes
// agree to rounding.
TEST(Forward, RealDataSymmetryIsExact) {
  for (int bw : kEdgeBandwidths)
    for (Variant v : kVariants) {
      Random rng(0x5E770000u + unsigned(bw));
      Harness h(bw, bw);
      Grid g(bw);
      for (std::size_t i = 0; i < grid_size(bw); ++i) {
        g.re[i] = rng.uniform();
        g.im[i] = rng.uniform();
      }
      Coeffs out(bw);
      out.fill(std::nan(""));
      h.forward(v, g.re.data(), g.im.data(), out.re.data(), out.im.data(), 1);
      for (int m = 1; m < bw; ++m)
        for (int l = m; l < bw; ++l) {
          const double s = m % 2 ? -1.0 : 1.0;
          const std::size_t pos = std::size_t(tesserindex(m, l, bw)),
                            neg = std::size_t(tesserindex(-m, l, bw));
          EXPECT_EQ(bits_of(s * out.re[pos]), bits_of(out.re[neg]))
              << call(forward_name(v), bw, 1, bw) << ": real part at l=" << l << " m=" << -m;
          EXPECT_EQ(bits_of(-s * out.im[pos]), bits_of(out.im[neg]))
              << call(forward_name(v), bw, 1, bw) << ": imaginary part at l=" << l << " m=" << -m;
        }
      // The positive orders are those of the complex transform.
      Coeffs cx(bw);
      h.forward(v, g.re.data(), g.im.data(), cx.re.data(), cx.im.data(), 0);
      const std::size_t half = std::size_t(bw) * std::size_t(bw + 1) / 2;
      EXPECT_TRUE(same_bits(out.re.data(), cx.re.data(), half) &&
                  same_bits(out.im.data(), cx.im.data(), half))
          << call(forward_name(v), bw, 1, bw) << ": positive orders differ from real_data=0";

      g.im.fill(0.0);
      Coeffs a(bw), b(bw);
      h.forward(v, g.re.data(), g.im.data(), a.re.data(), a.im.data(), 0);
      h.forward(v, g.re.data(), g.im.data(), b.re.data(), b.im.data(), 1);
      const Worst er = worst_difference(a.re, b.re, sq(bw)),
                  ei = worst_difference(a.im, b.im, sq(bw));
      EXPECT_LE(std::max(er.err, ei.err), coeff_tol(bw))
          << forward_name(v) << "(bw=" << bw << ") on a real grid: real_data=0 and 1 differ by "
          << std::max(er.err, ei.err) << " at "
          << describe_position(er.err > ei.err ? er.index : ei.index, bw);
    }
}

// real_data set: the negative-order blocks are never read, NaN included.
TEST(Inverse, RealDataIgnoresNegativeBlocks) {
  for (int bw : kEdgeBandwidths)
    for (int fno : naive_orders(bw))
      for (Variant v : kVariants) {
        Random rng(0x1C0E0000u + unsigned(bw));
        Harness h(bw, fno);
        Coeffs c(bw);
        random_coeffs(bw, rng, c.re.data(), c.im.data(), false);
        Grid a(bw), b(bw);
        h.inverse(v, c.re.data(), c.im.data(), a.re.data(), a.im.data(), 1);
        for (std::size_t i = std::size_t(bw) * std::size_t(bw + 1) / 2; i < sq(bw); ++i)
          c.re[i] = c.im[i] = std::nan("");
        h.inverse(v, c.re.data(), c.im.data(), b.re.data(), b.im.data(), 1);
        EXPECT_TRUE(same_bits(a.re.data(), b.re.data(), grid_size(bw)) &&
                    same_bits(a.im.data(), b.im.data(), grid_size(bw)))
            << call(inverse_name(v), bw, 1, fno)
            << ": the negative-order blocks changed the samples";
      }
}

// Tables (both blocks and both pointer arrays) are only read.
TEST(Memo, TablesAreUnchanged) {
  for (int bw : {3, 8, 17})
    for (int fno : naive_orders(bw)) {
      Random rng(0x7AB1E000u + unsigned(bw));
      Harness h(bw, fno);
      MemoTables &tf = h.forward_tables();
      MemoTables &ti = h.inverse_tables();
      const std::vector<double> f_space = tf.space.snapshot(), i_trans = ti.transspace.snapshot();
      const std::vector<double *> f_ptr(tf.table, tf.table + bw), i_ptr(ti.trans, ti.trans + bw);
      Coeffs c(bw), out(bw);
      random_coeffs(bw, rng, c.re.data(), c.im.data(), false);
      Grid g(bw);
      h.inverse(Variant::memo, c.re.data(), c.im.data(), g.re.data(), g.im.data(), 0);
      h.forward(Variant::memo, g.re.data(), g.im.data(), out.re.data(), out.im.data(), 0);
      EXPECT_TRUE(tf.space.unchanged_since(f_space) &&
                  std::equal(f_ptr.begin(), f_ptr.end(), tf.table))
          << call("FST_semi_memo", bw, 0, fno) << " changed its tables";
      EXPECT_TRUE(ti.transspace.unchanged_since(i_trans) &&
                  std::equal(i_ptr.begin(), i_ptr.end(), ti.trans))
          << call("InvFST_semi_memo", bw, 0, fno) << " changed its tables";
    }
}

}  // namespace
