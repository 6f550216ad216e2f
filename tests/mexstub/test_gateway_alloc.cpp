// The gateways' traffic with their host, seen through the MEX stand-in layer:
// an early error allocates nothing; the allocation failure path frees the made
// imaginary part, scratch and weights in that order, makes no plan and ends
// with "Error in allocating memory"; the input's imaginary part is read before
// its sizes; a normal call runs every plan on arrays that FFTW accepts for it,
// destroys its plans and frees its blocks.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <fftw3.h>

#include "mexstub.hpp"
#include "sphtrans.h"

extern "C" {
void synthgate_mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]);
void analysisgate_mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]);
const char *synthgate_mexVersion(void);
const char *analysisgate_mexVersion(void);
}

namespace {

using mexstub::Allocation;
using mexstub::Request;

struct Gateway {
  const char *name;
  void (*entry)(int, mxArray *[], int, const mxArray *[]);
  const char *(*version)();
  bool synthesis;
};

const Gateway kSynth{"synthgate", synthgate_mexFunction, synthgate_mexVersion, true};
const Gateway kAnalysis{"analysisgate", analysisgate_mexFunction, analysisgate_mexVersion, false};

std::vector<mwSize> input_dims(const Gateway &g, mwSize bw) {
  if (g.synthesis) return {bw * bw, 1};
  return {2 * bw, 2 * bw};
}

std::vector<mwSize> output_dims(const Gateway &g, mwSize bw) {
  if (g.synthesis) return {2 * bw, 2 * bw};
  return {bw * bw, 1};
}

// A slot value no gateway would store: shows whether plhs[0] was written.
mxArray *const kUntouched = reinterpret_cast<mxArray *>(std::uintptr_t(0x5EED));

// Runs one call; the message of the error that ended it, or "" when it returned.
std::string call(const Gateway &g, int nlhs, mxArray **plhs, int nrhs, const mxArray **prhs) {
  try {
    g.entry(nlhs, plhs, nrhs, prhs);
  } catch (const mexstub::MexError &e) {
    return e.message;
  }
  return "";
}

TEST(GatewayHost, VersionText) {
  EXPECT_STREQ(kSynth.version(), "MATLAB R14 native");
  EXPECT_STREQ(kAnalysis.version(), "MATLAB R14 native");
}

// ---- errors before any allocation ------------------------------------------

enum class Input { Double, NonDouble, Sparse, Unfilled };

struct EarlyCase {
  const Gateway *gateway;
  int nlhs, nrhs;
  Input input;
  std::vector<mwSize> dims;
  const char *message;
};

TEST(GatewayHost, EarlyErrorsAllocateNothing) {
  const char *kCountOut = "Too many output arguments.";
  const char *kFewIn = "Not enough input arguments.";
  const char *kManyIn = "Too many input arguments.";
  const char *kClass = "Input must be a full double array!";
  const char *kColumn = "Input must be a bandwidth^2 x 1 column vector!";
  const char *kSquare = "Input must be a 2*bandwidth x 2*bandwidth square matrix!";
  const char *kEmpty = "Input must not be empty!";
  auto large = [](std::uint64_t bw) {
    return "Bandwidth " + std::to_string(bw) +
           " is too large: results are accurate only up to bandwidth " +
           std::to_string(SPHTRANS_MAX_BW) + ".";
  };
  const std::string kLargeAbove = large(SPHTRANS_MAX_BW + 1), kLarge65535 = large(65535),
                    kLarge65536 = large(65536), kLarge2to39 = large(std::uint64_t(1) << 39);
  const mwSize kU32 = 4294967295u;  // 2^32 - 1, whose isqrt is 65535
  const mwSize kAbove = SPHTRANS_MAX_BW + 1;
  const EarlyCase cases[] = {
      {&kSynth, 2, 0, Input::Double, {4, 1}, kCountOut},
      {&kSynth, 1, 0, Input::Double, {4, 1}, kFewIn},
      {&kSynth, 0, 2, Input::Double, {4, 1}, kManyIn},
      {&kSynth, 1, 1, Input::NonDouble, {4, 1}, kClass},
      {&kSynth, 1, 1, Input::Sparse, {4, 1}, kClass},
      {&kSynth, 1, 1, Input::Double, {1, 4}, kColumn},
      {&kSynth, 1, 1, Input::Double, {15, 1}, kColumn},
      {&kSynth, 1, 1, Input::Double, {4, 1, 1}, kColumn},
      {&kSynth, 1, 1, Input::Unfilled, {kU32, 1}, kColumn},
      {&kSynth, 1, 1, Input::Unfilled, {kU32 + 2, 1}, kColumn},
      {&kSynth, 1, 1, Input::Unfilled, {65535u * 65535u, 1}, kLarge65535.c_str()},
      {&kSynth, 1, 1, Input::Unfilled, {kU32 + 1, 1}, kLarge65536.c_str()},
      {&kSynth, 1, 1, Input::Unfilled, {kAbove * kAbove, 1}, kLargeAbove.c_str()},
      {&kSynth, 1, 1, Input::Double, {0, 1}, kEmpty},
      {&kAnalysis, 2, 0, Input::Double, {4, 4}, kCountOut},
      {&kAnalysis, 0, 0, Input::Double, {4, 4}, kFewIn},
      {&kAnalysis, 1, 2, Input::Double, {4, 4}, kManyIn},
      {&kAnalysis, 1, 1, Input::NonDouble, {4, 4}, kClass},
      {&kAnalysis, 1, 1, Input::Sparse, {4, 4}, kClass},
      {&kAnalysis, 1, 1, Input::Double, {5, 5}, kSquare},
      {&kAnalysis, 1, 1, Input::Double, {4, 6}, kSquare},
      {&kAnalysis, 1, 1, Input::Double, {4, 4, 2}, kSquare},
      {&kAnalysis, 1, 1, Input::Unfilled, {2 * kAbove, 2 * kAbove}, kLargeAbove.c_str()},
      {&kAnalysis, 1, 1, Input::Unfilled, {mwSize(1) << 40, mwSize(1) << 40}, kLarge2to39.c_str()},
      {&kAnalysis, 1, 1, Input::Double, {0, 0}, kEmpty},
  };
  for (const EarlyCase &c : cases) {
    mexstub::reset();
    const mxArray *args[2] = {nullptr, nullptr};
    for (int i = 0; i < c.nrhs; ++i) {
      switch (c.input) {
        case Input::Double: args[i] = mexstub::make_array(c.dims, false, 7); break;
        case Input::NonDouble: args[i] = mexstub::make_non_double(c.dims); break;
        case Input::Sparse: args[i] = mexstub::make_sparse(c.dims); break;
        case Input::Unfilled: args[i] = mexstub::make_array(c.dims, false, 7, false); break;
      }
    }
    mxArray *plhs[2] = {kUntouched, kUntouched};
    std::string dims;
    for (mwSize d : c.dims) dims += std::to_string(d) + " ";
    SCOPED_TRACE(std::string(c.gateway->name) + " nlhs " + std::to_string(c.nlhs) + " nrhs " +
                 std::to_string(c.nrhs) + " dims " + dims);
    EXPECT_EQ(call(*c.gateway, c.nlhs, plhs, c.nrhs, args), c.message);
    EXPECT_TRUE(mexstub::log().allocations.empty());
    EXPECT_TRUE(mexstub::log().plans.empty());
    EXPECT_EQ(plhs[0], kUntouched);
  }
}

// ---- the allocation failure path --------------------------------------------

// The requests of one call in the order the gateway makes them: the made
// imaginary part, the output's two parts, scratch, weights.
std::vector<Allocation> expected_requests(const Gateway &g, std::size_t bw, bool made_im) {
  std::vector<Allocation> r;
  if (made_im) r.push_back({Request::Calloc, 4 * bw * bw, 8, nullptr});
  const std::size_t out = g.synthesis ? 4 * bw * bw : bw * bw;
  r.push_back({Request::ArrayPart, out, 8, nullptr});
  r.push_back({Request::ArrayPart, out, 8, nullptr});
  r.push_back({Request::Malloc, 80 * bw * bw + 192 * bw, 1, nullptr});
  r.push_back({Request::Malloc, 32 * bw, 1, nullptr});
  return r;
}

void expect_requests(const std::vector<Allocation> &got, const std::vector<Allocation> &want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(int(got[i].kind), int(want[i].kind)) << "request " << i;
    EXPECT_EQ(got[i].count, want[i].count) << "request " << i;
    EXPECT_EQ(got[i].size, want[i].size) << "request " << i;
  }
}

// Blocks freed by the failure path and by a normal end alike: the made
// imaginary part (when made), then scratch, then weights, null ones included.
std::vector<void *> expected_frees(const std::vector<Allocation> &got, bool made_im) {
  std::vector<void *> f;
  if (made_im) f.push_back(got.front().ptr);
  f.push_back(got[got.size() - 2].ptr);
  f.push_back(got.back().ptr);
  return f;
}

TEST(GatewayHost, AllocationFailureFreesBlocksAndPlansNothing) {
  const std::size_t bw = 3;
  for (const Gateway *g : {&kSynth, &kAnalysis}) {
    for (bool complex : {false, true}) {
      const std::vector<Allocation> want = expected_requests(*g, bw, !complex);
      for (int k = 1; k <= int(want.size()); ++k) {
        SCOPED_TRACE(std::string(g->name) + (complex ? " complex" : " real") +
                     " input, refused request " + std::to_string(k));
        mexstub::reset(k);
        const mxArray *args[1] = {mexstub::make_array(input_dims(*g, bw), complex, 11)};
        mxArray *plhs[1] = {kUntouched};
        EXPECT_EQ(call(*g, 1, plhs, 1, args), "Error in allocating memory");
        const mexstub::Log &log = mexstub::log();
        expect_requests(log.allocations, want);
        ASSERT_EQ(log.allocations.size(), want.size());
        EXPECT_EQ(log.allocations[std::size_t(k - 1)].ptr, nullptr);
        EXPECT_EQ(log.frees, expected_frees(log.allocations, !complex));
        EXPECT_TRUE(log.plans.empty());
        EXPECT_TRUE(log.executions.empty());
        EXPECT_EQ(plhs[0], kUntouched);
      }
    }
  }
}

// The largest valid bandwidth passes every check and requests its blocks at
// their full sizes; a host that grants none of the large ones (the stand-in
// refuses every request above 1 MiB) sends it down the failure path, with
// several null blocks and a null input part (the input is not filled).
TEST(GatewayHost, LargestBandwidthReachesTheFailurePath) {
  const std::size_t bw = SPHTRANS_MAX_BW;
  for (const Gateway *g : {&kSynth, &kAnalysis}) {
    SCOPED_TRACE(g->name);
    mexstub::reset(0, std::size_t(1) << 20);
    const mxArray *args[1] = {mexstub::make_array(input_dims(*g, bw), false, 1, false)};
    mxArray *plhs[1] = {kUntouched};
    EXPECT_EQ(call(*g, 1, plhs, 1, args), "Error in allocating memory");
    const mexstub::Log &log = mexstub::log();
    expect_requests(log.allocations, expected_requests(*g, bw, true));
    EXPECT_EQ(log.frees, expected_frees(log.allocations, true));
    EXPECT_NE(log.frees.back(), nullptr);  // weights was granted and is freed
    EXPECT_TRUE(log.plans.empty());
    EXPECT_EQ(plhs[0], kUntouched);
  }
}

// The input's imaginary part is read before its sizes: the host of the
// plug-ins keeps memory per call otherwise when the input is complex.
TEST(GatewayHost, ImaginaryPartIsReadBeforeTheSizes) {
  for (const Gateway *g : {&kSynth, &kAnalysis}) {
    for (bool complex : {false, true}) {
      SCOPED_TRACE(std::string(g->name) + (complex ? " complex" : " real"));
      mexstub::reset();
      const mxArray *input = mexstub::make_array(input_dims(*g, 3), complex, 5);
      const mxArray *args[1] = {input};
      mxArray *plhs[1] = {kUntouched};
      ASSERT_EQ(call(*g, 1, plhs, 1, args), "");
      std::vector<std::string> reads;
      for (const mexstub::Read &r : mexstub::log().reads)
        if (r.array == input) reads.push_back(r.call);
      // Each part is read once, the sizes between them.
      EXPECT_EQ(reads, (std::vector<std::string>{"mxGetPi", "mxGetNumberOfDimensions",
                                                 "mxGetDimensions", "mxGetPr"}));
    }
  }
}

// ---- the normal path -----------------------------------------------------------

bool same_alignment(const double *planned, const double *run) {
  return fftw_alignment_of(const_cast<double *>(planned)) ==
         fftw_alignment_of(const_cast<double *>(run));
}

TEST(GatewayHost, NormalCallRunsValidPlansAndFreesEverything) {
  for (const Gateway *g : {&kSynth, &kAnalysis}) {
    for (bool complex : {false, true}) {
      for (std::size_t bw : {1, 2, 3, 4, 5, 8, 19, 20, 21, 33}) {
        const int nlhs = int(bw % 2);  // nlhs 0 must store the output as well
        SCOPED_TRACE(std::string(g->name) + (complex ? " complex" : " real") + " bw " +
                     std::to_string(bw) + " nlhs " + std::to_string(nlhs));
        mexstub::reset();
        const mxArray *input = mexstub::make_array(input_dims(*g, bw), complex, unsigned(bw));
        const std::size_t count = mexstub::element_count(input);
        const std::vector<double> re0(mxGetPr(input), mxGetPr(input) + count);
        const std::vector<double> im0 =
            complex ? std::vector<double>(mxGetPi(input), mxGetPi(input) + count)
                    : std::vector<double>();
        const mxArray *args[1] = {input};
        mxArray *plhs[1] = {kUntouched};
        ASSERT_EQ(call(*g, nlhs, plhs, 1, args), "");
        const mexstub::Log &log = mexstub::log();

        expect_requests(log.allocations, expected_requests(*g, bw, !complex));
        EXPECT_EQ(log.frees, expected_frees(log.allocations, !complex));
        ASSERT_NE(plhs[0], kUntouched);
        EXPECT_EQ(plhs[0]->dims, output_dims(*g, bw));
        EXPECT_NE(mxGetPi(plhs[0]), nullptr);
        EXPECT_EQ(std::memcmp(re0.data(), mxGetPr(input), count * sizeof(double)), 0);
        if (complex) {
          EXPECT_EQ(std::memcmp(im0.data(), mxGetPi(input), count * sizeof(double)), 0);
        }

        // The gateway's plans come first: the DCT of length 2bw, then the DFT.
        ASSERT_GE(log.plans.size(), 2u);
        const mexstub::PlanRecord &dct = log.plans[0], &dft = log.plans[1];
        EXPECT_FALSE(dct.split);
        EXPECT_EQ(dct.n, int(2 * bw));
        EXPECT_EQ(dct.kind, g->synthesis ? FFTW_REDFT01 : FFTW_REDFT10);
        EXPECT_TRUE(dft.split);
        EXPECT_EQ(dft.n, int(2 * bw));

        // FFTW runs a plan on new arrays only at the planning alignment and,
        // for split arrays, at the planning distances ii - ri and io - ro.
        int dft_runs = 0;
        for (const mexstub::Execution &e : log.executions) {
          const mexstub::PlanRecord *p = e.plan == dct.plan   ? &dct
                                         : e.plan == dft.plan ? &dft
                                                              : nullptr;
          ASSERT_NE(p, nullptr) << "a plan not made by the gateway was run on new arrays";
          ASSERT_EQ(e.split, p->split);
          EXPECT_TRUE(same_alignment(p->ri, e.ri) && same_alignment(p->ro, e.ro))
              << (p->split ? "DFT" : "DCT") << " run off its planning alignment";
          if (p->split) {
            ++dft_runs;
            EXPECT_EQ(e.ii - e.ri, p->ii - p->ri);
            EXPECT_EQ(e.io - e.ro, p->io - p->ro);
            EXPECT_TRUE(same_alignment(p->ii, e.ii) && same_alignment(p->io, e.io));
          }
        }
        EXPECT_EQ(dft_runs, 1);

        // Every plan is destroyed once; the gateway's last: the DFT, then the DCT.
        ASSERT_GE(log.destroyed.size(), 2u);
        EXPECT_EQ(log.destroyed[log.destroyed.size() - 2], dft.plan);
        EXPECT_EQ(log.destroyed.back(), dct.plan);
        EXPECT_EQ(log.destroyed.size(), log.plans.size());
      }
    }
  }
}

}  // namespace
