// The programs at the edges of what they accept: a bandwidth beyond the valid
// range is refused at once, and an address-space cap anywhere between what a
// program needs to start and what its run needs gives either the complete
// result or the program's allocation message with status 1, never a signal
// (FFTW aborts when it cannot allocate; the programs keep it from trying).
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.hpp"
#include "sphtrans.h"

namespace {

using harness::kGlobefilter;
using harness::kLegendrebench;
using harness::kTablesynth;
using harness::Options;
using harness::read_file;
using harness::Result;
using harness::run;
using harness::TempDir;
using harness::write_file;

constexpr rlim_t kKiB = 1024;

// `count` numbers of a fixed pseudo-random sequence in [-1, 1), one per line.
std::string numbers(int count, unsigned seed) {
  std::string text;
  unsigned state = seed;
  for (int i = 0; i < count; ++i) {
    state = state * 1103515245u + 12345u;
    char line[32];
    std::snprintf(line, sizeof line, "%.6f\n", double(state >> 8) / double(1u << 23) - 1.0);
    text += line;
  }
  return text;
}

// ---- the valid bandwidth range ----

TEST(Limits, EveryProgramRefusesABandwidthBeyondTheValidRangeAtOnce) {
  TempDir dir;
  const std::string limit = std::to_string(SPHTRANS_MAX_BW);
  // A cap far below what the blocks of these bandwidths need: the refusal
  // comes before any of them, and before any file is opened.
  Options capped;
  capped.memory = 64 << 20;
  for (const std::string &bw :
       {std::to_string(SPHTRANS_MAX_BW + 1), std::string("2045"), std::string("16384")}) {
    const std::string message =
        "bw = " + bw + " is too large: results are accurate only up to bw = " + limit;
    struct Case {
      std::string program;
      std::vector<std::string> args;
    };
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

// ---- address-space sweeps ----

struct Sweep {
  std::string program;
  std::vector<std::string> args;
  std::string output;  // the file the program writes, "" for none
  std::regex failure;  // standard error of a clean failure
  std::regex report;   // standard output of a success, when no file is written
};

// The smallest multiple of `step` in (lo, hi] at which `holds` holds, given
// that it fails at lo and holds at hi.
template <class Holds>
rlim_t lowest(rlim_t lo, rlim_t hi, rlim_t step, Holds holds) {
  while (hi - lo > step) {
    const rlim_t mid = lo + (hi - lo) / step / 2 * step;
    if (holds(mid))
      hi = mid;
    else
      lo = mid;
  }
  return hi;
}

Result capped_run(const std::string &program, const std::vector<std::string> &args, rlim_t cap) {
  Options o;
  o.memory = cap;
  return run(program, args, o);
}

// From the smallest cap at which the program starts at all (its usage line)
// up to the smallest at which the run succeeds, in steps of 32 KiB: every run
// either gives the uncapped run's result or fails cleanly, leaving no file.
void sweep(const Sweep &s, const TempDir &dir) {
  const std::string name = s.program.substr(s.program.rfind('/') + 1);
  const Result free_run = run(s.program, s.args);
  ASSERT_EQ(free_run.status, 0) << name << ": " << free_run.err;
  const std::string expected = s.output.empty() ? "" : read_file(s.output);
  std::remove(s.output.c_str());
  const std::vector<std::string> inputs = dir.entries();

  // Whether the run gave the complete result; removes what it wrote.
  auto succeeded = [&](const Result &r) {
    if (r.status != 0) return false;
    if (s.output.empty()) return std::regex_match(r.out, s.report);
    const bool same = read_file(s.output) == expected;
    std::remove(s.output.c_str());
    return same;
  };
  const rlim_t step = 32 * kKiB, top = rlim_t(256) << 20;
  const rlim_t start =
      lowest(0, top, step, [&](rlim_t cap) { return capped_run(s.program, {}, cap).status == 0; });
  const rlim_t success = lowest(start - step, top, step, [&](rlim_t cap) {
    return succeeded(capped_run(s.program, s.args, cap));
  });

  int failures = 0;
  for (rlim_t cap = start; cap <= success; cap += step) {
    const Result r = capped_run(s.program, s.args, cap);
    const std::string at = name + " capped at " + std::to_string(cap / kKiB) + " KiB";
    ASSERT_EQ(r.signal, 0) << at << ": ended by signal " << r.signal << "\n" << r.err;
    if (succeeded(r)) continue;
    ++failures;
    EXPECT_EQ(r.status, 1) << at;
    EXPECT_TRUE(std::regex_match(r.err, s.failure)) << at << ": " << r.err;
    EXPECT_EQ(dir.entries(), inputs) << at;
  }
  // The sweep crossed the whole stretch in which FFTW's reserve is held.
  EXPECT_GT(failures, 0) << name;
  EXPECT_GT(success - start, rlim_t(3) << 20) << name;
}

class AddressSpace : public ::testing::Test {
 protected:
  void SetUp() override {
    if (harness::kSanitized)
      GTEST_SKIP() << "AddressSanitizer's shadow memory takes terabytes of address space: "
                      "no cap on it is meaningful";
  }
};

const std::regex kAllocationLine("Error in allocating memory: Cannot allocate memory\n");

TEST_F(AddressSpace, TablesynthSucceedsOrReportsTheAllocation) {
  TempDir dir;
  write_file(dir.file("c"), numbers(2 * 32 * 32, 1));
  sweep({kTablesynth,
         {dir.file("c"), dir.file("out"), "32"},
         dir.file("out"),
         kAllocationLine,
         std::regex("")},
        dir);
}

TEST_F(AddressSpace, GlobefilterSucceedsOrReportsTheAllocation) {
  TempDir dir;
  write_file(dir.file("g"), numbers(4 * 32 * 32, 2));
  sweep({kGlobefilter,
         {dir.file("g"), dir.file("g"), dir.file("out"), "32"},
         dir.file("out"),
         kAllocationLine,
         std::regex("")},
        dir);
}

TEST_F(AddressSpace, LegendrebenchSucceedsOrReportsTheAllocation) {
  TempDir dir;
  const std::string e = "[0-9]\\.[0-9]{4}e[-+][0-9]{2}";
  sweep({kLegendrebench,
         {"0", "256", "2"},
         "",
         std::regex("legendrebench: cannot allocate ([a-z_]+ \\([0-9]+ doubles\\)|the reserve "
                    "for FFTW \\([0-9]+ bytes\\)): Cannot allocate memory\n"),
         std::regex("bw = 256\tm = 0\nloops = 2\n(.*" + e + "\n){2}\n(.*" + e + "\n){2}")},
        dir);
}

}  // namespace
