// Caller plans stay valid wherever the arrays sit: every transform at odd and
// even bw, with scratch and sample arrays 16-byte aligned or 8 bytes off, with
// its plans made on the very arrays it runs them on. Each placement must give
// the results of the all-aligned placement to rounding, and the same bits
// whenever FFTW chose the same plans (their printed forms are equal); where it
// chose others the bit comparison reports a skip. Guards
// frame every buffer; under AddressSanitizer they are poisoned as well.
#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "transform_fixture.hpp"

namespace {

using namespace tfx;

// Placements differ only in the FFTW codelets chosen: rounding-level changes.
constexpr double kPlacementTol = 16 * DBL_EPSILON;  // times bw, relative to the largest output

enum class Kind { fst_fly, fst_memo, inv_fly, inv_memo, fzt_fly, fzt_memo };
const Kind kKinds[] = {Kind::fst_fly,  Kind::fst_memo, Kind::inv_fly,
                       Kind::inv_memo, Kind::fzt_fly,  Kind::fzt_memo};

const char *name(Kind k) {
  switch (k) {
    case Kind::fst_fly: return "FST_semi_fly";
    case Kind::fst_memo: return "FST_semi_memo";
    case Kind::inv_fly: return "InvFST_semi_fly";
    case Kind::inv_memo: return "InvFST_semi_memo";
    case Kind::fzt_fly: return "FZT_semi_fly";
    case Kind::fzt_memo: return "FZT_semi_memo";
  }
  return "?";
}

std::size_t scratch_for(Kind k, int bw) {
  switch (k) {
    case Kind::fst_fly: return scratch_size::fst_fly(bw, bw);
    case Kind::fst_memo: return scratch_size::fst_memo(bw);
    case Kind::inv_fly: return scratch_size::inv_fly(bw, bw);
    case Kind::inv_memo: return scratch_size::inv_memo(bw);
    case Kind::fzt_fly: return scratch_size::fzt_fly(bw);
    case Kind::fzt_memo: return scratch_size::fzt_memo(bw);
  }
  return 0;
}

struct Placement {
  std::size_t scratch, arrays;  // bytes past a 16-byte boundary
};
const Placement kPlacements[] = {{0, 0}, {0, 8}, {8, 0}, {8, 8}};

std::string placement_name(const Placement &p) {
  return "scratch+" + std::to_string(p.scratch) + " arrays+" + std::to_string(p.arrays);
}

// Inputs and tables shared by every placement of one bw; the tables are built
// once, so that only the plans can differ between placements.
struct Inputs {
  int bw;
  std::vector<double> grid_re, grid_im, coeffs_re, coeffs_im;
  GuardedBuffer weights;
  MemoTables tables;
  GuardedBuffer order0_table, order0_scratch;
  explicit Inputs(int bw_)
      : bw(bw_),
        weights(4 * std::size_t(bw_)),
        tables(bw_, bw_, 0),
        order0_table(std::size_t(TableSize(0, bw_))),
        order0_scratch(9 * std::size_t(bw_)) {
    Random rng(0xA11CE000u + unsigned(bw));
    grid_re.resize(grid_size(bw));
    grid_im.resize(grid_size(bw));
    for (std::size_t i = 0; i < grid_size(bw); ++i) {
      grid_re[i] = rng.uniform();
      grid_im[i] = rng.uniform();
    }
    coeffs_re.resize(sq(bw));
    coeffs_im.resize(sq(bw));
    random_coeffs(bw, rng, coeffs_re.data(), coeffs_im.data(), false);
    makeweights(bw, weights.data());
    CosPmlTableGen(bw, 0, order0_table.data(), order0_scratch.data());
  }
};

struct Outcome {
  std::vector<double> re, im;
  PlanNames plans;
};

Outcome run(Kind k, Inputs &s, const Placement &p) {
  const int bw = s.bw;
  const bool forward = k == Kind::fst_fly || k == Kind::fst_memo;
  const bool zonal = k == Kind::fzt_fly || k == Kind::fzt_memo;
  const std::size_t out_n = forward ? sq(bw) : zonal ? std::size_t(bw) : grid_size(bw);
  const std::size_t in_n = (forward || zonal) ? grid_size(bw) : sq(bw);
  Pair in(in_n, p.arrays), out(out_n, p.arrays);
  in.re.copy_from((forward || zonal) ? s.grid_re.data() : s.coeffs_re.data());
  in.im.copy_from((forward || zonal) ? s.grid_im.data() : s.coeffs_im.data());
  out.fill(std::nan(""));
  GuardedBuffer scratch(scratch_for(k, bw), p.scratch);
  scratch.fill(std::nan(""));

  Outcome o;
  double *ir = in.re.data(), *ii = in.im.data(), *orr = out.re.data(), *oi = out.im.data(),
         *sc = scratch.data();
  switch (k) {
    case Kind::fst_fly:
      o.plans = run_fst_fly(bw, ir, ii, orr, oi, sc, 0, bw, s.weights.data());
      break;
    case Kind::fst_memo:
      o.plans = run_fst_memo(bw, ir, ii, orr, oi, s.tables.table, sc, 0, bw, s.weights.data());
      break;
    case Kind::inv_fly: o.plans = run_inv_fly(bw, ir, ii, orr, oi, sc, 0, bw); break;
    case Kind::inv_memo:
      o.plans = run_inv_memo(bw, ir, ii, orr, oi, s.tables.trans, sc, 0, bw);
      break;
    case Kind::fzt_fly: o.plans = run_fzt_fly(bw, ir, ii, orr, oi, sc, 0, s.weights.data()); break;
    case Kind::fzt_memo:
      o.plans = run_fzt_memo(bw, ir, ii, orr, oi, s.order0_table.data(), sc, 0, s.weights.data());
      break;
  }
  for (GuardedBuffer *b : {&in.re, &in.im, &out.re, &out.im, &scratch}) {
    const std::string d = b->guard_damage();
    EXPECT_TRUE(d.empty()) << name(k) << "(bw=" << bw << ", " << placement_name(p)
                           << ") damaged a buffer: " << d;
  }
  o.re = out.re.snapshot();
  o.im = out.im.snapshot();
  return o;
}

bool same_outputs(const Outcome &a, const Outcome &b) {
  return a.re.size() == b.re.size() && same_bits(a.re.data(), b.re.data(), a.re.size()) &&
         same_bits(a.im.data(), b.im.data(), a.im.size());
}

// " dft dct table-builder", as far as the two sets of plans differ.
std::string plan_differences(const PlanNames &a, const PlanNames &b) {
  std::string which;
  if (a.fft != b.fft) which += " dft";
  if (a.dct != b.dct) which += " dct";
  if (a.table != b.table) which += " table-builder";
  return which;
}

// What fftw_alignment_of reports for the arrays each transform runs its
// plans on, in one placement.
std::string alignment_line(int bw, const Placement &p) {
  GuardedBuffer scratch(scratch_size::fst_fly(bw, bw), p.scratch), arrays(16, p.arrays);
  double *s = scratch.data();
  auto a = [](double *q) { return std::to_string(fftw_alignment_of(q)); };
  return "bw " + std::to_string(bw) + ", " + placement_name(p) + ": fftw_alignment_of samples " +
         a(arrays.data()) + ", rows_re " + a(s) + ", rows_im " +
         a(s + ForwardFlyRegions::rows_im(bw)) + ", forward kernel fly " +
         a(s + ForwardFlyRegions::kernel(bw)) + " memo " + a(s + ForwardMemoRegions::kernel(bw)) +
         ", inverse kernel fly " + a(s + InverseRegions::kernel_fly(bw)) + " memo " +
         a(s + InverseRegions::kernel_memo(bw)) + ", synth_re " +
         a(s + InverseRegions::synth_re(bw)) + ", zonal kernel fly " +
         a(s + ZonalRegions::kernel_fly(bw)) + " memo " + a(s + ZonalRegions::kernel_memo(bw));
}

class FftwPlacement : public ::testing::TestWithParam<int> {};

TEST_P(FftwPlacement, EveryPlacementGivesTheAlignedResults) {
  const int bw = GetParam();
  Inputs inputs(bw);
  for (const Placement &p : kPlacements) report(alignment_line(bw, p));
  for (Kind k : kKinds) {
    const Outcome ref = run(k, inputs, kPlacements[0]);
    const std::size_t n = ref.re.size();
    const double scale = std::max(max_abs(ref.re, n), max_abs(ref.im, n));
    ASSERT_EQ(std::min(first_nonfinite(ref.re, n), first_nonfinite(ref.im, n)), n)
        << name(k) << "(bw=" << bw << ") left an output unwritten";
    std::string status = std::string(name(k)) + " bw " + std::to_string(bw) + ":";
    for (const Placement &p : kPlacements) {
      if (&p == &kPlacements[0]) continue;
      const Outcome o = run(k, inputs, p);
      const Worst wr = worst_difference(o.re, ref.re, n), wi = worst_difference(o.im, ref.im, n);
      EXPECT_TRUE(wr.finite && wi.finite && std::max(wr.err, wi.err) <= kPlacementTol * bw * scale)
          << name(k) << "(bw=" << bw << ", " << placement_name(p)
          << ") differs from the aligned placement by " << std::max(wr.err, wi.err)
          << " (largest output " << scale << ") at index "
          << (wr.err > wi.err ? wr.index : wi.index);
      const std::string other_plans = plan_differences(o.plans, ref.plans);
      char buf[160];
      std::snprintf(buf, sizeof buf, " [%s] %s%s, %.1f eps", placement_name(p).c_str(),
                    same_outputs(o, ref) ? "same bits" : "other bits",
                    other_plans.empty() ? "" : (" (other plans:" + other_plans + ")").c_str(),
                    std::max(wr.err, wi.err) / (scale * DBL_EPSILON));
      status += buf;
    }
    report(status);
  }
}

const int kPlacementBandwidths[] = {7, 19, 20, 21, 24, 33};

INSTANTIATE_TEST_SUITE_P(OddAndEven, FftwPlacement, ::testing::ValuesIn(kPlacementBandwidths),
                         bandwidth_case);

// A placement whose plans print like the aligned placement's runs the same
// codelets in the same order: the same bits. Where FFTW chose other plans
// there is nothing to compare, and the test says so.
struct BitsCase {
  int bw;
  Kind kind;
};

void PrintTo(const BitsCase &c, std::ostream *os) { *os << name(c.kind) << ", bw " << c.bw; }

std::vector<BitsCase> bits_cases() {
  std::vector<BitsCase> cases;
  for (int bw : kPlacementBandwidths)
    for (Kind k : kKinds) cases.push_back({bw, k});
  return cases;
}

class FftwPlacementBits : public ::testing::TestWithParam<BitsCase> {};

TEST_P(FftwPlacementBits, SamePlansGiveTheSameBits) {
  const auto [bw, k] = GetParam();
  Inputs inputs(bw);
  const Outcome ref = run(k, inputs, kPlacements[0]);
  std::string not_compared;
  for (const Placement &p : kPlacements) {
    if (&p == &kPlacements[0]) continue;
    const Outcome o = run(k, inputs, p);
    const std::string other_plans = plan_differences(o.plans, ref.plans);
    if (!other_plans.empty()) {
      // Appended piece by piece: GCC 12 sees a false overlap (-Wrestrict) in a chain of +.
      not_compared.append(" ").append(placement_name(p)).append(" (other plans:");
      not_compared.append(other_plans).append(");");
      continue;
    }
    EXPECT_TRUE(same_outputs(o, ref)) << name(k) << "(bw=" << bw << ", " << placement_name(p)
                                      << ") ran the aligned placement's plans but gave other bits";
  }
  if (!not_compared.empty())
    GTEST_SKIP() << name(k) << "(bw=" << bw
                 << ") not compared bit for bit with the aligned placement where "
                 << "FFTW chose other plans:" << not_compared;
}

INSTANTIATE_TEST_SUITE_P(OddAndEven, FftwPlacementBits, ::testing::ValuesIn(bits_cases()),
                         [](const ::testing::TestParamInfo<BitsCase> &param) {
                           return std::string(name(param.param.kind)) + "_bw" +
                                  std::to_string(param.param.bw);
                         });

}  // namespace
