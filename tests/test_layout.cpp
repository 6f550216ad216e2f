// Tests of the order_packed layout and of the coefficient-space product: the
// index function against a walk of the layout written here, and TransMult
// against a direct long-double product, the identity filter, and the
// independence and symmetry that a real filter must keep.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "sphtrans.h"
#include "testutil.hpp"

namespace {

using namespace sphtrans_test;

struct Slot {
  int m, l;
};

// The layout walked by hand: orders 0 .. bw-1, then -(bw-1) .. -1, degrees
// |m| .. bw-1 ascending in each block.
std::vector<Slot> layout(int bw) {
  std::vector<Slot> slots;
  for (int m = 0; m < bw; ++m)
    for (int l = m; l < bw; ++l) slots.push_back({m, l});
  for (int m = -(bw - 1); m < 0; ++m)
    for (int l = -m; l < bw; ++l) slots.push_back({m, l});
  return slots;
}

// ---- tesserindex ---------------------------------------------------------------

TEST(Tesserindex, LayoutOrderGivesEveryPositionInTurn) {
  for (int bw = 1; bw <= 64; ++bw) {
    const std::vector<Slot> slots = layout(bw);
    ASSERT_EQ(slots.size(), sz(bw * bw));
    for (std::size_t i = 0; i < slots.size(); ++i)
      ASSERT_EQ(tesserindex(slots[i].m, slots[i].l, bw), int(i))
          << "tesserindex(" << slots[i].m << ", " << slots[i].l << ", " << bw << ")";
    EXPECT_EQ(tesserindex(0, 0, bw), 0);
    EXPECT_EQ(tesserindex(bw - 1, bw - 1, bw), bw * (bw + 1) / 2 - 1);
    if (bw > 1) {
      EXPECT_EQ(tesserindex(-(bw - 1), bw - 1, bw), bw * (bw + 1) / 2);
      EXPECT_EQ(tesserindex(-1, bw - 1, bw), bw * bw - 1);
    }
  }
}

TEST(Tesserindex, WorkedExamples) {
  const Slot bw3[] = {{0, 0}, {0, 1}, {0, 2}, {1, 1}, {1, 2}, {2, 2}, {-2, 2}, {-1, 1}, {-1, 2}};
  for (int i = 0; i < 9; ++i)
    EXPECT_EQ(tesserindex(bw3[i].m, bw3[i].l, 3), i)
        << "tesserindex(" << bw3[i].m << ", " << bw3[i].l << ", 3)";
  struct Block {
    int m, start;
  };
  const Block bw4[] = {{0, 0}, {1, 4}, {2, 7}, {3, 9}, {-3, 10}, {-2, 11}, {-1, 13}};
  for (const Block &b : bw4)
    EXPECT_EQ(tesserindex(b.m, std::abs(b.m), 4), b.start)
        << "block of order " << b.m << " at bw 4";
  EXPECT_EQ(tesserindex(-1, 2, 4), 14);
  EXPECT_EQ(tesserindex(-1, 3, 4), 15);
}

// ---- TransMult -----------------------------------------------------------------

constexpr double kFourPi = 12.566370614359172;

struct Product {
  std::vector<double> re, im;
};

// TransMult into NaN-filled guarded outputs; the inputs must stay as they were.
Product trans_mult(std::vector<double> sig_re, std::vector<double> sig_im,
                   std::vector<double> filt_re, std::vector<double> filt_im, int bw) {
  GuardedBuffer re(sz(bw * bw)), im(sz(bw * bw));
  re.fill_nan();
  im.fill_nan();
  const auto a = sig_re, b = sig_im, c = filt_re, d = filt_im;
  TransMult(sig_re.data(), sig_im.data(), filt_re.data(), filt_im.data(), re.data(), im.data(), bw);
  EXPECT_TRUE(same_bits(a.data(), sig_re.data(), a.size()) &&
              same_bits(b.data(), sig_im.data(), b.size()) &&
              same_bits(c.data(), filt_re.data(), c.size()) &&
              same_bits(d.data(), filt_im.data(), d.size()))
      << "TransMult(bw=" << bw << ") changed an input";
  EXPECT_TRUE(re.guards_intact() && im.guards_intact())
      << "TransMult(bw=" << bw << ") " << re.guard_damage() << im.guard_damage();
  return {re.snapshot(), im.snapshot()};
}

TEST(TransMult, BandwidthOne) {
  const Product p = trans_mult({3.0}, {-1.0}, {2.0}, {0.0}, 1);
  const double c = std::sqrt(kFourPi);
  // h f = (6, -2) exactly; only the degree factor rounds.
  EXPECT_EQ(bits_of(p.re[0]), bits_of(c * 6.0)) << "TransMult(bw=1) real part " << hex(p.re[0]);
  EXPECT_EQ(bits_of(p.im[0]), bits_of(c * -2.0))
      << "TransMult(bw=1) imaginary part " << hex(p.im[0]);
}

TEST(TransMult, AgreesWithDirectProduct) {
  Random rng(13);
  for (int bw : {1, 2, 3, 4, 5, 8, 16, 17, 64}) {
    const std::size_t n = sz(bw * bw);
    const std::vector<double> sr = rng.vector(n), si = rng.vector(n), fr = rng.vector(sz(bw)),
                              fi = rng.vector(sz(bw));
    const Product p = trans_mult(sr, si, fr, fi, bw);
    const std::vector<Slot> slots = layout(bw);
    for (std::size_t i = 0; i < n; ++i) {
      const int l = slots[i].l;
      const long double c = std::sqrt(4.0L * 3.141592653589793238462643383279502884L / (2 * l + 1));
      const long double h_re = fr[sz(l)], h_im = fi[sz(l)];
      const long double want_re = c * (h_re * sr[i] - h_im * si[i]);
      const long double want_im = c * (h_re * si[i] + h_im * sr[i]);
      const long double size =
          c * (std::fabs(h_re) + std::fabs(h_im)) * (std::fabs(sr[i]) + std::fabs(si[i]));
      // Two products and a sum, then the factor with its own three roundings.
      ASSERT_LE(std::fabs(p.re[i] - want_re), eps_times(4) * size)
          << "TransMult(bw=" << bw << ") real part at " << i << " (m=" << slots[i].m << ", l=" << l
          << ")";
      ASSERT_LE(std::fabs(p.im[i] - want_im), eps_times(4) * size)
          << "TransMult(bw=" << bw << ") imaginary part at " << i << " (m=" << slots[i].m
          << ", l=" << l << ")";
    }
  }
}

TEST(TransMult, IdentityFilterReturnsTheSignal) {
  Random rng(17);
  for (int bw : {1, 2, 7, 32}) {
    const std::size_t n = sz(bw * bw);
    std::vector<double> fr(sz(bw)), fi(sz(bw), 0.0);
    for (int l = 0; l < bw; ++l) fr[sz(l)] = std::sqrt(double(2 * l + 1) / kFourPi);
    const std::vector<double> sr = rng.vector(n), si = rng.vector(n);
    const Product p = trans_mult(sr, si, fr, fi, bw);
    const Worst re = worst_difference(p.re, sr, n), im = worst_difference(p.im, si, n);
    EXPECT_LE(re.err, eps_times(8))
        << "TransMult(bw=" << bw << ") identity filter, real part at " << re.index;
    EXPECT_LE(im.err, eps_times(8))
        << "TransMult(bw=" << bw << ") identity filter, imaginary part at " << im.index;
  }
}

TEST(TransMult, RealFilterKeepsPartsApartAndRealDataSymmetry) {
  Random rng(19);
  for (int bw : {2, 3, 8, 17}) {
    const std::size_t n = sz(bw * bw);
    const std::vector<double> fr = rng.vector(sz(bw)), fi(sz(bw), 0.0);
    // Coefficients of a real function: f(l, -m) = (-1)^m conj f(l, m), and
    // f(l, 0) real.
    std::vector<double> sr(n), si(n);
    for (int m = 0; m < bw; ++m)
      for (int l = m; l < bw; ++l) {
        const std::size_t pos = sz(tesserindex(m, l, bw));
        sr[pos] = rng.uniform();
        si[pos] = m == 0 ? 0.0 : rng.uniform();
        if (m > 0) {
          const std::size_t neg = sz(tesserindex(-m, l, bw));
          sr[neg] = m % 2 ? -sr[pos] : sr[pos];
          si[neg] = m % 2 ? si[pos] : -si[pos];
        }
      }
    const Product p = trans_mult(sr, si, fr, fi, bw);
    for (int m = 1; m < bw; ++m)
      for (int l = m; l < bw; ++l) {
        const std::size_t pos = sz(tesserindex(m, l, bw)), neg = sz(tesserindex(-m, l, bw));
        const double sign = m % 2 ? -1.0 : 1.0;
        // Same filter entry and factor for both orders: equal up to sign (a
        // zero product may differ in the sign of its zero).
        EXPECT_EQ(p.re[neg], sign * p.re[pos])
            << "TransMult(bw=" << bw << ") symmetry, real part, m=" << m << " l=" << l;
        EXPECT_EQ(p.im[neg], -sign * p.im[pos])
            << "TransMult(bw=" << bw << ") symmetry, imaginary part, m=" << m << " l=" << l;
      }

    // With filt_im zero the real product depends on sig_re alone and the
    // imaginary one on sig_im alone.
    const std::vector<double> other_im = rng.vector(n), other_re = rng.vector(n);
    const Product q = trans_mult(sr, other_im, fr, fi, bw),
                  r = trans_mult(other_re, si, fr, fi, bw);
    for (std::size_t i = 0; i < n; ++i) {
      EXPECT_EQ(q.re[i], p.re[i]) << "TransMult(bw=" << bw << ") real part read sig_im at " << i;
      EXPECT_EQ(r.im[i], p.im[i]) << "TransMult(bw=" << bw << ") imaginary part read sig_re at "
                                  << i;
    }
  }
}

}  // namespace
