// Zonal transform and convolution with a zonal filter. The zonal transform is
// checked against order 0 of the forward transform; the convolution against
// its closed forms (constant filter, identity filter) and against the same
// product formed here in long double from the forward transform, with the
// filter's zonal coefficients known because the filter was synthesised from
// them. Every call runs on scratch of exactly the documented size, framed by
// guards and prefilled with NaN.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "transform_fixture.hpp"

namespace {

using namespace tfx;

// Seven sizes shared by the tests below, except the misaligned one, which has its own list. At bw
// = 1 degree 0 is the sole coefficient, so loops over l and m run once; 17 is odd and not a power
// of two.
const int kBandwidths[] = {1, 2, 3, 4, 8, 17, 32};
const Variant kVariants[] = {Variant::fly, Variant::memo};

const char *zonal_name(Variant v) { return v == Variant::fly ? "FZT_semi_fly" : "FZT_semi_memo"; }
const char *conv_name(Variant v) {
  return v == Variant::fly ? "Conv2Sphere_semi_fly" : "Conv2Sphere_semi_memo";
}

// ---------------------------------------------------------------------------
// Zonal transform runner: exact scratch, NaN prefill, guards, inputs checked
// unchanged. The memo variant gets the order-0 table built at the alignment
// at which the fly variant builds its own (an even offset), so that both see
// the same table.
struct Zonal {
  // Both vectors hold bw values indexed by degree l. They are copies, because the guarded buffers
  // the transform writes to end with the runner.
  std::vector<double> re, im;
  // What the runner returned about its plans; the tests compare the dct entry of the two variants.
  PlanNames plans;
};

// Runs one variant on g and returns its output after the checks on guards, inputs and finiteness
// have been recorded. Those checks are EXPECTs, so a failing run still returns its values and the
// caller goes on to compare them.
Zonal zonal(Variant v, int bw, Grid &g, int real_data) {
  // makeweights fills 4 * bw doubles: 2 * bw quadrature weights, then the same weights times the
  // sine of their angle. For bw = 4 that is 8 + 8.
  GuardedBuffer w(4 * std::size_t(bw));
  makeweights(bw, w.data());
  // The table is built for the fly variant too, although that call is not given it. This keeps the
  // unchanged-input check the same for both variants.
  GuardedBuffer table(std::size_t(TableSize(0, bw))), builder(9 * std::size_t(bw));
  CosPmlTableGen(bw, 0, table.data(), builder.data());
  // The snapshots have to be taken before the transform runs, since they are what the inputs are
  // compared with afterwards.
  const std::vector<double> table_before = table.snapshot(), w_before = w.snapshot();
  const std::vector<double> in_re = g.re.snapshot(), in_im = g.im.snapshot();
  GuardedBuffer scratch(v == Variant::fly ? scratch_size::fzt_fly(bw) : scratch_size::fzt_memo(bw));
  // A scratch element that is read before it is written brings NaN into the arithmetic, which the
  // finiteness check on the output can then see. A zero fill would hide such a read.
  scratch.fill(std::nan(""));
  Pair out(static_cast<std::size_t>(bw));
  out.fill(std::nan(""));
  Zonal z;
  z.plans = v == Variant::fly
                ? run_fzt_fly(bw, g.re.data(), g.im.data(), out.re.data(), out.im.data(),
                              scratch.data(), real_data, w.data())
                : run_fzt_memo(bw, g.re.data(), g.im.data(), out.re.data(), out.im.data(),
                               table.data(), scratch.data(), real_data, w.data());
  const std::string d = scratch.guard_damage();
  EXPECT_TRUE(d.empty()) << zonal_name(v) << "(bw=" << bw << ", real_data=" << real_data
                         << ") wrote out of bounds: " << d;
  EXPECT_TRUE(g.re.unchanged_since(in_re) && g.im.unchanged_since(in_im) &&
              w.unchanged_since(w_before) && table.unchanged_since(table_before))
      << zonal_name(v) << "(bw=" << bw << ", real_data=" << real_data << ") changed an input";
  z.re = out.re.snapshot();
  z.im = out.im.snapshot();
  // first_nonfinite gives the length when it finds nothing, so the minimum over both parts is bw
  // on success and otherwise the lowest bad degree. Output that was never written still holds the
  // NaN prefill and is found here as well.
  const std::size_t bad =
      std::min(first_nonfinite(z.re, std::size_t(bw)), first_nonfinite(z.im, std::size_t(bw)));
  EXPECT_EQ(bad, std::size_t(bw)) << zonal_name(v) << "(bw=" << bw << ", real_data=" << real_data
                                  << ") left degree " << bad << " unwritten or not finite";
  return z;
}

// With real set, the imaginary part is exact zero and draws nothing from rng. The same seed
// therefore yields different real samples for the real and the complex case from the second sample
// on.
void random_grid(Random &rng, Grid &g, bool real) {
  for (std::size_t i = 0; i < g.re.size(); ++i) {
    g.re[i] = rng.uniform();
    g.im[i] = real ? 0.0 : rng.uniform();
  }
}

TEST(Zonal, EqualsOrderZeroOfTheForwardTransform) {
  for (int bw : kBandwidths)
    for (int real_data : {0, 1}) {
      // The step of 100 keeps the seeds of the two real_data cases apart: bw reaches 32, so the
      // added offsets are 1 to 32 and 101 to 132.
      Random rng(0x2090A100u + unsigned(bw) + 100u * unsigned(real_data));
      Grid g(bw);
      random_grid(rng, g, real_data != 0);
      Harness h(bw, bw);
      Coeffs c(bw);
      h.forward(Variant::fly, g.re.data(), g.im.data(), c.re.data(), c.im.data(), real_data);
      // Takes the first bw coefficients as order 0 with degree l at index l, so the comparison
      // depends on tesserindex(0, l, bw) being l.
      const std::vector<double> want_re(c.re.data(), c.re.data() + bw),
          want_im(c.im.data(), c.im.data() + bw);
      // Slot 0 holds the fly result and slot 1 the memo result, kept for the bit comparison after
      // the loop.
      Zonal zs[2];
      for (Variant v : kVariants) {
        const Zonal z = zonal(v, bw, g, real_data);
        const Worst er = worst_difference(z.re, want_re, std::size_t(bw));
        const Worst ei = worst_difference(z.im, want_im, std::size_t(bw));
        EXPECT_LE(std::max(er.err, ei.err), coeff_tol(bw))
            << zonal_name(v) << "(bw=" << bw << ", real_data=" << real_data
            << ") differs from order 0 of FST_semi_fly at degree "
            << (er.err > ei.err ? er.index : ei.index);
        zs[v == Variant::fly ? 0 : 1] = z;
      }
      // Same table, same plan alignment, same arithmetic: the same bits.
      EXPECT_EQ(zs[0].plans.dct, zs[1].plans.dct);
      // No tolerance here: a change in table alignment or in the order of operations in one
      // variant alone can break this while the check against the forward transform still passes.
      EXPECT_TRUE(same_bits(zs[0].re.data(), zs[1].re.data(), std::size_t(bw)) &&
                  same_bits(zs[0].im.data(), zs[1].im.data(), std::size_t(bw)))
          << "FZT_semi_fly and FZT_semi_memo differ in bits at bw=" << bw
          << ", real_data=" << real_data;
    }
}

TEST(Zonal, ConstantGridGivesOnlyDegreeZero) {
  const double c = -2.25;
  for (int bw : kBandwidths)
    for (int real_data : {0, 1})
      for (Variant v : kVariants) {
        Grid g(bw);
        g.re.fill(c);
        g.im.fill(0.0);
        const Zonal z = zonal(v, bw, g, real_data);
        std::vector<double> want(std::size_t(bw), 0.0);
        // The degree 0 harmonic is 1 / sqrt(4 pi), and integrating c times it over the sphere's
        // area 4 pi gives c sqrt(4 pi). For c = -2.25 this is about -7.976; the higher degrees
        // integrate to zero.
        want[0] = double(c * sqrtl(4 * kPi));
        const Worst er = worst_difference(z.re, want, std::size_t(bw));
        // The coefficients grow in proportion to c, so the allowance is scaled by its magnitude,
        // 2.25.
        EXPECT_LE(er.err, coeff_tol(bw) * std::fabs(c))
            << zonal_name(v) << "(bw=" << bw << ", real_data=" << real_data << ") of the constant "
            << c << " is off at degree " << er.index;
        // The imaginary samples are exact zeros, so no rounding can arise and no tolerance is
        // given, even with real_data = 0. The comparison by value accepts -0.0 too.
        for (int l = 0; l < bw; ++l)
          EXPECT_EQ(z.im[std::size_t(l)], 0.0)
              << zonal_name(v) << "(bw=" << bw << ", real_data=" << real_data
              << "): zonal_im at degree " << l;
      }
}

// With real_data set, samples_im is not transformed at all: zonal_im is +0.0
// and zonal_re keeps its bits whatever samples_im holds, NaN included.
TEST(Zonal, RealDataIgnoresImaginarySamples) {
  for (int bw : kBandwidths)
    for (Variant v : kVariants) {
      Random rng(0x1A6E0000u + unsigned(bw));
      Grid g(bw);
      random_grid(rng, g, true);
      // The reference run has imaginary samples of exact zero; the later runs change nothing but
      // g.im.
      const Zonal base = zonal(v, bw, g, 1);
      // Pass 0 puts random numbers in the imaginary samples and pass 1 overwrites them with NaN.
      // Random values reveal a part that is mixed in, while NaN also reveals one that is
      // multiplied by zero, since NaN * 0 is NaN.
      for (int fill = 0; fill < 2; ++fill) {
        for (std::size_t i = 0; i < g.im.size(); ++i)
          g.im[i] = fill == 0 ? rng.uniform() : std::nan("");
        const Zonal z = zonal(v, bw, g, 1);
        EXPECT_TRUE(same_bits(z.re.data(), base.re.data(), std::size_t(bw)))
            << zonal_name(v) << "(bw=" << bw << ", real_data=1): zonal_re depends on samples_im ("
            << (fill ? "NaN" : "random") << ")";
        // Compared as bits, so -0.0 fails here although it equals 0.0 by value.
        for (int l = 0; l < bw; ++l)
          EXPECT_EQ(bits_of(z.im[std::size_t(l)]), bits_of(0.0))
              << zonal_name(v) << "(bw=" << bw << ", real_data=1): zonal_im at degree " << l
              << " with " << (fill ? "NaN" : "random") << " samples_im";
      }
    }
}

// ---------------------------------------------------------------------------
// Convolution runner: exact scratch (at `offset` bytes), NaN prefill, guards,
// inputs checked unchanged.
struct Result {
  // Both parts hold grid_size(bw) samples, copied out before the result buffers are released.
  std::vector<double> re, im;
};

// Convolves signal with filter in the chosen variant. The offsets move the scratch and the result
// off their default alignment; the alignment of the two inputs is set by the caller when it builds
// the grids.
Result convolve(Variant v, int bw, Grid &signal, Grid &filter, std::size_t scratch_offset = 0,
                std::size_t result_offset = 0) {
  // Some callers pass a filter whose imaginary part is NaN. NaN never equals itself, so comparing
  // these snapshots by value would report such a grid as changed.
  const std::vector<double> s_re = signal.re.snapshot(), s_im = signal.im.snapshot(),
                            f_re = filter.re.snapshot(), f_im = filter.im.snapshot();
  GuardedBuffer scratch(
      v == Variant::fly ? scratch_size::conv_fly(bw) : scratch_size::conv_memo(bw), scratch_offset);
  scratch.fill(std::nan(""));
  Pair result(grid_size(bw), result_offset);
  result.fill(std::nan(""));
  (v == Variant::fly ? Conv2Sphere_semi_fly : Conv2Sphere_semi_memo)(
      signal.re.data(), signal.im.data(), filter.re.data(), filter.im.data(), result.re.data(),
      result.im.data(), bw, scratch.data());
  // The guards of the input grids are checked along with those of scratch and result, because a
  // stray write just outside an input would not show in the comparison of its contents.
  for (GuardedBuffer *b :
       {&scratch, &result.re, &result.im, &signal.re, &signal.im, &filter.re, &filter.im}) {
    const std::string d = b->guard_damage();
    EXPECT_TRUE(d.empty()) << conv_name(v) << "(bw=" << bw << ") wrote out of bounds: " << d;
  }
  EXPECT_TRUE(signal.re.unchanged_since(s_re) && signal.im.unchanged_since(s_im) &&
              filter.re.unchanged_since(f_re) && filter.im.unchanged_since(f_im))
      << conv_name(v) << "(bw=" << bw << ") changed an input grid";
  const std::size_t n = grid_size(bw);
  // Here n means that nothing bad was found; a smaller value is the index of the first sample that
  // is still NaN or otherwise not finite, in either part.
  const std::size_t bad = std::min(first_nonfinite(result.re, n), first_nonfinite(result.im, n));
  EXPECT_EQ(bad, n) << conv_name(v) << "(bw=" << bw << ") left " << describe_sample(bad, bw)
                    << " unwritten";
  return {result.re.snapshot(), result.im.snapshot()};
}

// A real band-limited grid from the given coefficients (real-symmetric), with
// its imaginary part set to exact zeros as the convolution expects.
void synthesize_real(int bw, double *cre, double *cim, Grid &g) {
  // The inverse runs with real_data = 1, so the coefficients must have the symmetry of a real
  // function. The imaginary output is then replaced, which leaves no rounding residue in it.
  Harness h(bw, bw);
  h.inverse(Variant::fly, cre, cim, g.re.data(), g.im.data(), 1);
  g.im.fill(0.0);
}

// A filter grid whose only coefficients are the zonal h(l).
void synthesize_zonal(int bw, const std::vector<double> &h, Grid &g) {
  Coeffs c(bw);
  c.fill(0.0);
  // Sets the real part of order 0 and leaves the other orders zero, so the grid does not vary with
  // longitude. For bw = 4 this touches 4 of the 16 coefficients.
  for (int l = 0; l < bw; ++l) c.re[std::size_t(tesserindex(0, l, bw))] = h[std::size_t(l)];
  synthesize_real(bw, c.re.data(), c.im.data(), g);
}

struct Signal {
  Grid grid;
  Coeffs coeffs;  // its forward transform, f(l, m)
  // Draws symmetric random coefficients, synthesises the grid from them and transforms that grid
  // forward again. The drawn values are dropped: coeffs describes the samples as rounded, which
  // are the samples the convolution is given. The grid must be filled before the forward call.
  explicit Signal(int bw, std::uint64_t seed) : grid(bw), coeffs(bw) {
    Random rng(seed);
    Coeffs c(bw);
    random_coeffs(bw, rng, c.re.data(), c.im.data(), true);
    synthesize_real(bw, c.re.data(), c.im.data(), grid);
    Harness h(bw, bw);
    h.forward(Variant::fly, grid.re.data(), grid.im.data(), coeffs.re.data(), coeffs.im.data(), 1);
  }
};

void expect_grid_near(const char *what, Variant v, int bw, const Result &got,
                      const std::vector<double> &want_re, const std::vector<double> &want_im) {
  // The allowance grows with the largest expected real sample but never falls below that for size
  // 1: a largest sample of 12 gives scale 12, one of 0.3 gives scale 1. The imaginary part is held
  // to the same allowance.
  const double scale = std::max(1.0, max_abs(want_re, grid_size(bw)));
  expect_parts_within(std::string(conv_name(v)) + "(bw=" + std::to_string(bw) + ") " + what +
                          " (largest " + std::to_string(scale) + ")",
                      sample_tol(bw, scale), grid_size(bw), bw, describe_sample, got.re, want_re,
                      got.im, want_im);
}

TEST(Convolution, ConstantFilterScalesTheMean) {
  const double c = 0.75;
  for (int bw : kBandwidths) {
    Signal s(bw, 0xC0257000u + unsigned(bw));
    Grid filter(bw);
    filter.re.fill(c);
    filter.im.fill(0.0);
    // The filter's one coefficient is h(0) = c sqrt(4 pi). The product f(0, 0) h(0) sqrt(4 pi)
    // times the harmonic 1 / sqrt(4 pi) leaves c sqrt(4 pi) f(0, 0) at every sample, about 2.659
    // f(0, 0) for c = 0.75.
    const std::vector<double> want(grid_size(bw), double(c * sqrtl(4 * kPi) * s.coeffs.re[0]));
    for (Variant v : kVariants) {
      const Result r = convolve(v, bw, s.grid, filter);
      expect_grid_near("with a constant filter", v, bw, r, want,
                       std::vector<double>(grid_size(bw), 0.0));
    }
  }
}

TEST(Convolution, IdentityFilterReturnsTheSignal) {
  for (int bw : kBandwidths) {
    Signal s(bw, 0x1DE00000u + unsigned(bw));
    std::vector<double> h(static_cast<std::size_t>(bw));
    // Chosen to cancel the factor sqrt(4 pi / (2l + 1)) of the convolution. For l = 1, h is about
    // 0.4886 and the factor about 2.0467, whose product is 1, so f(l, m) passes through unchanged.
    for (int l = 0; l < bw; ++l) h[std::size_t(l)] = double(sqrtl((2 * l + 1) / (4 * kPi)));
    Grid filter(bw);
    synthesize_zonal(bw, h, filter);
    for (Variant v : kVariants) {
      const Result r = convolve(v, bw, s.grid, filter);
      // The samples themselves can serve as the expected result because the signal was synthesised
      // from coefficients below bw, so transforming it forward and back loses nothing but
      // rounding.
      expect_grid_near("with the identity filter", v, bw, r, s.grid.re.snapshot(),
                       std::vector<double>(grid_size(bw), 0.0));
    }
  }
}

// The product formed here: f(l, m) h(l) sqrt(4 pi / (2l + 1)), synthesised
// with real_data set. filter_im, random or NaN, changes no bit; fly and memo
// give the same bits.
TEST(Convolution, MatchesTheProductInCoefficientSpace) {
  for (int bw : kBandwidths) {
    Signal s(bw, 0xF11E0000u + unsigned(bw));
    // A seed of its own keeps the filter's coefficients independent of the signal's.
    Random rng(0xF11E8000u + unsigned(bw));
    std::vector<double> h(static_cast<std::size_t>(bw));
    for (double &x : h) x = rng.uniform();
    Grid filter(bw);
    synthesize_zonal(bw, h, filter);

    Coeffs prod(bw);
    // Visits each order with the degrees l >= |m| that exist for it. For bw = 2 that is (l, m) =
    // (1, -1), (0, 0), (1, 0) and (1, 1), so the four entries of prod are all set.
    for (int m = -(bw - 1); m < bw; ++m)
      for (int l = (m < 0 ? -m : m); l < bw; ++l) {
        const std::size_t i = std::size_t(tesserindex(m, l, bw));
        // The factor depends on l alone, so it is the same for m and -m and keeps the symmetry
        // that the real inverse below relies on. It uses the h the filter was built from, not a
        // transform of the filter grid, so an error in the convolution's own zonal step shows as a
        // difference.
        const long double f = h[std::size_t(l)] * sqrtl(4 * kPi / (2 * l + 1));
        prod.re[i] = double(f * s.coeffs.re[i]);
        prod.im[i] = double(f * s.coeffs.im[i]);
      }
    Grid want(bw);
    Harness hs(bw, bw);
    hs.inverse(Variant::fly, prod.re.data(), prod.im.data(), want.re.data(), want.im.data(), 1);
    const std::vector<double> want_im = want.im.snapshot();

    Result results[2];
    for (Variant v : kVariants) {
      const Result r = convolve(v, bw, s.grid, filter);
      expect_grid_near("against the coefficient-space product", v, bw, r, want.re.snapshot(),
                       want_im);
      for (int fill = 0; fill < 2; ++fill) {
        // A fresh grid with the same real samples as filter, so that a change in the result can
        // come from the imaginary part alone.
        Grid noisy(bw);
        noisy.re.copy_from(filter.re.data());
        for (std::size_t i = 0; i < grid_size(bw); ++i)
          noisy.im[i] = fill == 0 ? rng.uniform() : std::nan("");
        const Result q = convolve(v, bw, s.grid, noisy);
        // Compared with the same variant's run on a zero imaginary part, and in bits, because a
        // small leak could stay within the sample tolerance.
        EXPECT_TRUE(same_bits(q.re.data(), r.re.data(), grid_size(bw)) &&
                    same_bits(q.im.data(), r.im.data(), grid_size(bw)))
            << conv_name(v) << "(bw=" << bw << "): " << (fill ? "a NaN" : "a random")
            << " filter_im changed the result";
      }
      results[v == Variant::fly ? 0 : 1] = r;
    }
    // One algorithm, the same plans and tables at the same alignments: the
    // same bits.
    EXPECT_TRUE(same_bits(results[0].re.data(), results[1].re.data(), grid_size(bw)) &&
                same_bits(results[0].im.data(), results[1].im.data(), grid_size(bw)))
        << "Conv2Sphere_semi_fly and Conv2Sphere_semi_memo differ in bits at bw=" << bw << " from "
        << describe_sample(
               std::min(
                   first_bit_difference(results[0].re.data(), results[1].re.data(), grid_size(bw)),
                   first_bit_difference(results[0].im.data(), results[1].im.data(), grid_size(bw))),
               bw);
  }
}

// The convolution plans for itself and runs the plans in its inner
// transforms: with every grid allocated on its own 8 bytes off a 16-byte
// boundary, and the scratch either way, it must give the aligned result.
TEST(Convolution, SeparateMisalignedGrids) {
  // These sizes are separate from the shared list and mix odd and even bandwidths.
  for (int bw : {19, 20, 21, 24, 33}) {
    Random rng(0x0FF5E700u + unsigned(bw));
    Signal s(bw, 0x0FF5E000u + unsigned(bw));
    std::vector<double> h(static_cast<std::size_t>(bw));
    for (double &x : h) x = rng.uniform();
    Grid filter(bw);
    synthesize_zonal(bw, h, filter);
    // The copies hold the same samples as the aligned grids, so alignment is the one thing that
    // differs between the runs compared below.
    Grid s8(bw, 8), f8(bw, 8);
    s8.re.copy_from(s.grid.re.data());
    s8.im.copy_from(s.grid.im.data());
    f8.re.copy_from(filter.re.data());
    f8.im.copy_from(filter.im.data());
    std::string line = "convolution bw " + std::to_string(bw) + ", grids at 8 bytes:";
    for (Variant v : kVariants) {
      // The reference comes from the same variant with inputs, scratch and result at their default
      // alignment, so a difference between fly and memo cannot enter here.
      const Result ref = convolve(v, bw, s.grid, filter, 0);
      for (std::size_t scratch_offset : {0u, 8u}) {
        // The result grids are moved by 8 bytes too, while the scratch is tried at both offsets.
        const Result r = convolve(v, bw, s8, f8, scratch_offset, 8);
        expect_grid_near("with 8-byte-offset grids", v, bw, r, ref.re, ref.im);
        // Agreement in bits is recorded but not required; the test demands closeness within the
        // sample tolerance, as different alignments may lead to a different order of rounding.
        line += std::string(" ") + conv_name(v) + " scratch+" + std::to_string(scratch_offset) +
                (same_bits(r.re.data(), ref.re.data(), grid_size(bw)) &&
                         same_bits(r.im.data(), ref.im.data(), grid_size(bw))
                     ? " same bits;"
                     : " other bits;");
      }
    }
    report(line);
  }
}

}  // namespace
