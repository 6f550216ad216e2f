// The programs at the edges of what they accept: a bandwidth beyond the valid
// range is refused at once.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.hpp"
#include "sphtrans.h"

namespace {

using harness::Options;
using harness::Result;
using harness::TempDir;
using harness::run;

const std::string kLegendrebench = LEGENDREBENCH;
const std::string kTablesynth = TABLESYNTH;
const std::string kGlobefilter = GLOBEFILTER;

// ---- the valid bandwidth range ----

TEST(Limits, EveryProgramRefusesABandwidthBeyondTheValidRangeAtOnce) {
  TempDir dir;
  const std::string limit = std::to_string(SPHTRANS_MAX_BW);
  // A cap far below what the blocks of these bandwidths need: the refusal
  // comes before any of them, and before any file is opened.
  Options capped;
  capped.memory = 64 << 20;
  for (const std::string &bw : {std::to_string(SPHTRANS_MAX_BW + 1), std::string("2045"),
                               std::string("16384")}) {
    const std::string message = "bw = " + bw +
                                " is too large: results are accurate only up to bw = " + limit;
    struct Case { std::string program; std::vector<std::string> args; };
    const Case cases[] = {
        {kLegendrebench, {"0", bw, "1"}},
        {kTablesynth, {dir.file("none"), dir.file("out"), bw}},
        {kGlobefilter, {dir.file("none"), dir.file("none"), dir.file("out"), bw}},
    };
    for (const Case &c : cases) {
      const Result r = run(c.program, c.args, capped);
      const std::string name = c.program.substr(c.program.rfind('/') + 1);
      EXPECT_EQ(r.status, 1) << name << " bw " << bw;
      EXPECT_EQ(r.err, name + ": " + message + "\n");
      EXPECT_EQ(r.out, "");
    }
  }
  EXPECT_TRUE(dir.entries().empty());
}

// The largest valid bandwidth itself is taken: legendrebench runs its one
// order there (the top one, a table of one degree).
TEST(Limits, TheLargestValidBandwidthIsAccepted) {
  const std::string limit = std::to_string(SPHTRANS_MAX_BW);
  const Result r = run(kLegendrebench, {std::to_string(SPHTRANS_MAX_BW - 1), limit, "1"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.rfind("bw = " + limit + "\tm = ", 0), 0u) << r.out;
}

}  // namespace
