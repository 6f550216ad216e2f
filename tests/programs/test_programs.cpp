// The three programs run as child processes: usage lines, exact report and
// file formats, values derived by hand for tiny bandwidths, every refused
// operand and file with its one line on standard error and status 1, no
// output file left behind by a failed run, and the shipped examples.
#include <cfloat>
#include <cmath>
#include <numbers>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.hpp"

namespace {

using harness::kGlobefilter;
using harness::kLegendrebench;
using harness::kTablesynth;
using harness::lines;
using harness::Options;
using harness::read_file;
using harness::Result;
using harness::run;
using harness::TempDir;
using harness::write_file;

const std::string kMakeExamples = MAKE_EXAMPLES;
const std::string kExamples = EXAMPLES_DIR;

constexpr rlim_t kOneGiB = rlim_t(1) << 30;
constexpr double kLiteralChain = 64 * DBL_EPSILON;  // relative
constexpr long double kPi = std::numbers::pi_v<long double>;

void expect_refused(const Result &r, const std::string &message, const std::string &out = "") {
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, message + "\n");
  EXPECT_EQ(r.out, out);
}

std::vector<double> numbers_of(const std::string &text) {
  std::vector<double> v;
  for (const std::string &line : lines(text)) v.push_back(std::stod(line));
  return v;
}

// `count` copies of a number, three to a line.
std::string repeated(const std::string &number, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += number + (i % 3 == 2 ? "\n" : " ");
  return text;
}

bool all_lines_match(const std::string &text, const std::regex &re) {
  for (const std::string &line : lines(text))
    if (!std::regex_match(line, re)) return false;
  return true;
}

// A missing operand gives the usage line on standard output, status 0 and no
// file.
TEST(Programs, UsageWhenOperandsAreMissing) {
  struct Case {
    const std::string &program;
    const char *usage;
    bool files;  // the operands name files, placed in the test's folder
    std::vector<std::vector<std::string>> operand_lists;
  };
  const Case cases[] = {
      {kLegendrebench,
       "Usage: legendrebench m bw loops\n",
       false,
       {{}, {"0"}, {"0", "4"}, {"x", "y"}}},
      {kTablesynth,
       "Usage: tablesynth coeffsFile outputFile bw\n",
       true,
       {{}, {"c"}, {"c", "out"}}},
      {kGlobefilter,
       "Usage: globefilter signal_file filter_file output_file bw\n",
       true,
       {{}, {"s"}, {"s", "f", "o"}}},
  };
  for (const Case &c : cases)
    for (const std::vector<std::string> &operands : c.operand_lists) {
      TempDir dir;
      std::vector<std::string> args;
      for (const std::string &o : operands) args.push_back(c.files ? dir.file(o) : o);
      const Result r = run(c.program, args);
      EXPECT_EQ(r.status, 0) << c.usage;
      EXPECT_EQ(r.out, c.usage);
      EXPECT_EQ(r.err, "") << c.usage;
      EXPECT_TRUE(dir.entries().empty()) << c.usage;
    }
}

// ---- legendrebench ----

// The seven report lines with their formats; the averages of the largest
// round-trip errors are those measured for the seminaive pair (about 6e-14 at
// bw = 64, m = 0; 1.5e-15 at bw = 1, where the P(0, 0) literal, 7.4e-16 below
// 1/sqrt(2), enters three times), with room to spare.
TEST(Legendrebench, ReportsSevenLinesAndRoundTripErrors) {
  const std::string e = "([0-9]\\.[0-9]{4}e[-+][0-9]{2})";
  struct Case {
    const char *m, *bw, *loops;
    double max_abs_error;
  };
  const Case cases[] = {
      {"0", "64", "20", 1e-12}, {"32", "64", "20", 1e-12}, {"63", "64", "20", 1e-12},
      {"1", "65", "10", 1e-12}, {"0", "1", "5", 1e-14},    {"5", "17", "3", 1e-13},
  };
  for (const Case &c : cases) {
    const Result r = run(kLegendrebench, {c.m, c.bw, c.loops});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const std::regex report(std::string("bw = ") + c.bw + "\tm = " + c.m + "\nloops = " + c.loops +
                            "\nAverage r-o error:\t\t " + e + "\tstd dev: " + e +
                            "\nAverage \\(r-o\\)/o error:\t\t " + e + "\tstd dev: " + e +
                            "\n\naverage forward time = " + e + "\naverage inverse time = " + e +
                            "\n");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(r.out, match, report)) << r.out;
    EXPECT_LT(std::stod(match[1]), c.max_abs_error) << "m " << c.m << " bw " << c.bw;
    EXPECT_LT(std::stod(match[2]), c.max_abs_error) << "m " << c.m << " bw " << c.bw;
  }
}

TEST(Legendrebench, OneLoopPrintsZeroDeviations) {
  const Result r = run(kLegendrebench, {"3", "8", "1"});
  ASSERT_EQ(r.status, 0);
  const std::vector<std::string> report = lines(r.out);
  ASSERT_EQ(report.size(), 7u);
  EXPECT_NE(report[2].find("\tstd dev: 0.0000e+00"), std::string::npos) << report[2];
  EXPECT_NE(report[3].find("\tstd dev: 0.0000e+00"), std::string::npos) << report[3];
}

// Operands are read as atoi reads them; operands beyond the third are ignored.
TEST(Legendrebench, ReadsLeadingDigitsAndIgnoresExtraOperands) {
  const Result r = run(kLegendrebench, {"2x", "8.9", "3", "extra"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("bw = 8\tm = 2\nloops = 3\n", 0), 0u) << r.out;
}

TEST(Legendrebench, RefusesOperandsOutsideTheDomain) {
  struct Case {
    std::vector<std::string> args;
    const char *message;
  };
  const Case cases[] = {
      {{"x", "4", "1"}, "m is not a number: 'x'"},
      {{"0", "four", "1"}, "bw is not a number: 'four'"},
      {{"0", "4", ""}, "loops is not a number: ''"},
      {{"0", "0", "1"}, "bw must be at least 1, got 0"},
      {{"0", "-3", "1"}, "bw must be at least 1, got -3"},
      {{"4", "4", "1"}, "m must lie in 0 .. bw-1 = 0 .. 3, got 4"},
      {{"-1", "4", "1"}, "m must lie in 0 .. bw-1 = 0 .. 3, got -1"},
      {{"0", "4", "0"}, "loops must be at least 1, got 0"},
      {{"0", "4", "-2"}, "loops must be at least 1, got -2"},
      {{"0", "2147483648", "1"}, "bw is outside the range of int: '2147483648'"},
  };
  for (const Case &c : cases)
    expect_refused(run(kLegendrebench, c.args), std::string("legendrebench: ") + c.message);
}

TEST(Legendrebench, FailedAllocationEndsWithOneLine) {
  Options limited;
  limited.memory = kOneGiB;
  const Result r = run(kLegendrebench, {"0", "4", "200000000"}, limited);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "legendrebench: cannot allocate relerr (200000000 doubles): Cannot allocate "
            "memory\n");
}

// Standard output is a pipe whose reader has gone, and a private full device
// where this process may make one.
TEST(Legendrebench, LostReportIsAFailure) {
  Options broken;
  broken.stdout_broken = true;
  Result r = run(kLegendrebench, {"0", "8", "2"}, broken);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "legendrebench: cannot write the report to standard output: Broken pipe\n");

  TempDir dir;
  if (!harness::make_device(dir.file("full"), 7)) GTEST_SKIP();
  Options full;
  full.stdout_path = dir.file("full");
  r = run(kLegendrebench, {"0", "8", "2"}, full);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "legendrebench: cannot write the report to standard output: No space left "
            "on device\n");
}

// ---- tablesynth ----

const char kTablesynthProgress[] =
    "Generating seminaive_naive tables...\nGenerating trans_seminaive_naive tables...\n"
    "about to write out samples\nfinished writing samples\n";
const std::regex kTimingLine("inv time \t = [0-9]\\.[0-9]{4}e[-+][0-9]{2}\n");
const std::regex kFixed15("-?[0-9]+\\.[0-9]{15}");

// bw = 1: the one coefficient f(0, 0) = a + ib gives four equal samples
// (a + ib) P(0, 0) / sqrt(2 pi) with P(0, 0) = 0.707106781186547.
TEST(Tablesynth, BandwidthOneGivesFourEqualSamples) {
  TempDir dir;
  write_file(dir.file("c"), "0.75\n-0.5\n");
  const Result r = run(kTablesynth, {dir.file("c"), dir.file("out"), "1"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kTablesynthProgress);
  EXPECT_TRUE(std::regex_match(r.err, kTimingLine)) << r.err;
  const std::string text = read_file(dir.file("out"));
  EXPECT_TRUE(all_lines_match(text, kFixed15)) << text;
  const std::vector<double> v = numbers_of(text);
  ASSERT_EQ(v.size(), 8u);
  const long double scale = 0.707106781186547L / std::sqrt(2 * kPi);
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(v[2 * i], double(0.75L * scale), 1e-15) << "sample " << i;
    EXPECT_NEAR(v[2 * i + 1], double(-0.5L * scale), 1e-15) << "sample " << i;
  }
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"c", "out"}));
}

// bw = 2 with f(0,0) = 0.5, f(1,0) = 0.25, f(1,1) = 0.75i, f(1,-1) = -0.375,
// written across lines with extra numbers and text behind them. Sample (j, k)
// at theta_j = (2j+1) pi/8, phi_k = k pi/2 is, with P(1,0) = sqrt(3/2) cos,
// P(1,1) = -sqrt(3)/2 sin and the factor (-1)^m of negative orders,
//   [0.5 P00 + 0.25 P10 + 0.75i P11 e^(i phi) + 0.375 P11 e^(-i phi)] / sqrt(2 pi).
TEST(Tablesynth, BandwidthTwoSamplesInGridOrderRealThenImaginary) {
  TempDir dir;
  write_file(dir.file("c"), "0.5 0\n0.25\n\n 0   0 0.75\n-0.375\t0 9 9\nnot read\n");
  const Result r = run(kTablesynth, {dir.file("c"), dir.file("out"), "2"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kTablesynthProgress);
  const std::string text = read_file(dir.file("out"));
  EXPECT_TRUE(all_lines_match(text, kFixed15)) << text;
  const std::vector<double> v = numbers_of(text);
  ASSERT_EQ(v.size(), 32u);
  for (int j = 0; j < 4; ++j) {
    const long double theta = (2 * j + 1) * kPi / 8;
    const long double p00 = 1 / std::sqrt(2.0L), p10 = std::sqrt(1.5L) * std::cos(theta),
                      p11 = -std::sqrt(3.0L) / 2 * std::sin(theta);
    for (int k = 0; k < 4; ++k) {
      const long double phi = k * kPi / 2, c = std::cos(phi), s = std::sin(phi);
      // 0.75i (c + is) = -0.75 s + 0.75i c;  0.375 (c - is)
      const long double re = 0.5L * p00 + 0.25L * p10 + p11 * (-0.75L * s + 0.375L * c);
      const long double im = p11 * (0.75L * c - 0.375L * s);
      const int i = 4 * j + k;
      EXPECT_NEAR(v[2 * i], double(re / std::sqrt(2 * kPi)), 1e-14) << "j " << j << " k " << k;
      EXPECT_NEAR(v[2 * i + 1], double(im / std::sqrt(2 * kPi)), 1e-14) << "j " << j << " k " << k;
    }
  }
}

// Coefficients kept as Fortran E fields, a negative one abutting the field
// before it and a DOS end-of-file byte behind, give the samples of the same
// numbers spaced apart.
TEST(Tablesynth, ReadsAbuttingFortranFieldsAsSpacedNumbers) {
  TempDir dir;
  write_file(dir.file("spaced"), "0.5 0\n0.25 0\n0 0.75\n-0.375 0\n");
  write_file(dir.file("fields"),
             " 0.50000E+00 0.00000E+00 0.25000E+00\n"
             " 0.00000E+00 0.00000E+00 0.75000E+00-0.37500E+00 0.00000E+00\n\x1a");
  const Result spaced = run(kTablesynth, {dir.file("spaced"), dir.file("a"), "2"});
  const Result fields = run(kTablesynth, {dir.file("fields"), dir.file("b"), "2"});
  EXPECT_EQ(spaced.status, 0);
  EXPECT_EQ(fields.status, 0);
  EXPECT_EQ(fields.out, kTablesynthProgress);
  EXPECT_EQ(read_file(dir.file("b")), read_file(dir.file("a")));
}

TEST(Tablesynth, RefusesBadOperandsAndFilesLeavingNoOutput) {
  TempDir dir;
  const std::string good = dir.file("good"), out = dir.file("out");
  write_file(good, "1 0 0 0 0 0 0 0");
  write_file(dir.file("short"), "1 2 3\n4 5 6 7");
  write_file(dir.file("word"), "1 2 x 4 5 6 7 8");
  write_file(dir.file("hex"), "1 2 0x 4 5 6 7 8");
  write_file(dir.file("nan"), "1 2 3 4 5 6 nan 8");
  write_file(dir.file("empty"), "");
  std::filesystem::create_directory(dir.file("folder"));
  const std::string up_to_read =
      "Generating seminaive_naive tables...\n"
      "Generating trans_seminaive_naive tables...\n";
  const std::string up_to_write = up_to_read + "about to write out samples\n";
  struct Case {
    std::vector<std::string> args;
    std::string message, out;
  };
  const Case cases[] = {
      {{good, out, "x"}, "bw is not a number: 'x'", ""},
      {{good, out, "0"}, "bw must be at least 1, got 0", ""},
      {{good, out, "-2"}, "bw must be at least 1, got -2", ""},
      {{good, out, "4294967298"}, "bw is outside the range of int: '4294967298'", ""},
      {{dir.file("none"), out, "2"},
       "coefficient file '" + dir.file("none") + "': cannot open it: No such file or directory",
       up_to_read},
      {{dir.file("folder"), out, "2"},
       "coefficient file '" + dir.file("folder") + "': cannot read it: Is a directory",
       up_to_read},
      {{dir.file("empty"), out, "1"},
       "coefficient file '" + dir.file("empty") + "' holds only 0 numbers, 2 are needed",
       up_to_read},
      {{dir.file("short"), out, "2"},
       "coefficient file '" + dir.file("short") + "' holds only 7 numbers, 8 are needed",
       up_to_read},
      {{dir.file("word"), out, "2"},
       "coefficient file '" + dir.file("word") + "': item 3 is not a number: 'x'",
       up_to_read},
      {{dir.file("hex"), out, "2"},
       "coefficient file '" + dir.file("hex") + "': item 3 is not a number: '0x'",
       up_to_read},
      {{dir.file("nan"), out, "2"},
       "coefficient file '" + dir.file("nan") + "': item 7 is not a finite number: 'nan'",
       up_to_read},
      {{good, dir.file("none/out"), "2"},
       "output file '" + dir.file("none/out") + "': cannot create it: No such file or directory",
       up_to_write},
      {{good, dir.file("folder"), "2"},
       "output file '" + dir.file("folder") + "': cannot create it: Is a directory",
       up_to_write},
  };
  for (const Case &c : cases) {
    const Result r = run(kTablesynth, c.args);
    EXPECT_EQ(r.status, 1);
    // The timing line precedes only the failures of writing.
    std::string err = r.err;
    if (c.out == up_to_write) err = std::regex_replace(err, std::regex("^inv time[^\n]*\n"), "");
    EXPECT_EQ(err, "tablesynth: " + c.message + "\n");
    EXPECT_EQ(r.out, c.out);
  }
  EXPECT_EQ(dir.entries(),
            (std::vector<std::string>{"empty", "folder", "good", "hex", "nan", "short", "word"}));
  EXPECT_TRUE(std::filesystem::is_empty(dir.file("folder")));
}

TEST(Tablesynth, FailedWriteLeavesThePreviousFileAlone) {
  TempDir dir;
  write_file(dir.file("c"), repeated("0.5", 128));
  write_file(dir.file("out"), "previous\n");
  Options limited;
  limited.file_size = 4000;  // the 512 lines need about 9 kB; the message fits
  const Result r = run(kTablesynth, {dir.file("c"), dir.file("out"), "8"}, limited);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("tablesynth: output file '" + dir.file("out") +
                       "': cannot write it: File too large\n"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(read_file(dir.file("out")), "previous\n");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"c", "out"}));
}

TEST(Tablesynth, FailedAllocationReportsBeforeAnyFileIsOpened) {
  TempDir dir;
  Options limited;
  limited.memory = kOneGiB;  // the tables of bw = 1500 need about 9 GB
  const Result r = run(kTablesynth, {dir.file("missing"), dir.file("out"), "1500"}, limited);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Error in allocating memory: Cannot allocate memory\n");
  EXPECT_TRUE(dir.entries().empty());
}

// ---- globefilter ----

const char kGlobefilterProgress[] =
    "Reading signal file...\nReading filter file...\n"
    "Calling Conv2Sphere_semi_fly()\nWriting output file...\n";
const std::regex kFixed16("-?[0-9]+\\.[0-9]{16}");

// A constant filter c returns c sqrt(4 pi) f(0, 0) everywhere; for the
// constant signal s, f(0, 0) = s sqrt(4 pi), so every value is 4 pi c s. The
// chain of literals (P(0, 0) 7.4e-16 low, eight times; sqrt(2 pi) one ulp
// low, twice) puts the result about 6e-15 below it.
TEST(Globefilter, ConstantsAtBandwidthOne) {
  TempDir dir;
  write_file(dir.file("s"), "2\n2 2\n\n2 17 -3 words");
  write_file(dir.file("f"), "0.25 0.25 0.25 0.25 0.25");
  const Result r = run(kGlobefilter, {dir.file("s"), dir.file("f"), dir.file("o"), "1", "x"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kGlobefilterProgress);
  EXPECT_EQ(r.err, "");
  const std::string text = read_file(dir.file("o"));
  EXPECT_TRUE(all_lines_match(text, kFixed16)) << text;
  const std::vector<double> v = numbers_of(text);
  ASSERT_EQ(v.size(), 4u);
  for (double x : v) EXPECT_NEAR(x, double(2 * kPi), kLiteralChain * double(2 * kPi));
}

// The shipped signal has the integral 4 pi (1/13 - 0.6/9 + 0.8/16) (its
// values carry 10 decimals); a constant filter 0.5 returns half of it.
TEST(Globefilter, ConstantFilterReturnsTheIntegralOfTheShippedSignal) {
  TempDir dir;
  write_file(dir.file("f"), repeated("0.5", 1024));
  const Result r =
      run(kGlobefilter, {kExamples + "/signal_bw16.txt", dir.file("f"), dir.file("o"), "16"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kGlobefilterProgress);
  const std::vector<double> v = numbers_of(read_file(dir.file("o")));
  ASSERT_EQ(v.size(), 1024u);
  const long double integral = 4 * kPi * (1.0L / 13 - 0.6L / 9 + 0.8L / 16);
  for (std::size_t i = 0; i < v.size(); ++i)
    EXPECT_NEAR(v[i], double(0.5L * integral), 1e-9) << "sample " << i;
}

TEST(Globefilter, RefusesBadOperandsAndFilesLeavingNoOutput) {
  TempDir dir;
  const std::string good = dir.file("good"), out = dir.file("out");
  write_file(good, "1 2 3 4");
  write_file(dir.file("short"), "1 2\n3");
  write_file(dir.file("word"), "1 2 3 four");
  write_file(dir.file("escape"), "1 2 \x1b[31mRED 4");
  write_file(dir.file("huge"), "1 1e400 3 4");
  std::filesystem::create_directory(dir.file("folder"));
  const std::string read_signal = "Reading signal file...\n";
  const std::string read_filter = read_signal + "Reading filter file...\n";
  const std::string all = kGlobefilterProgress;
  struct Case {
    std::vector<std::string> args;
    std::string message, out;
  };
  const Case cases[] = {
      {{good, good, out, "one"}, "bw is not a number: 'one'", ""},
      {{good, good, out, "0"}, "bw must be at least 1, got 0", ""},
      {{good, good, out, "-5"}, "bw must be at least 1, got -5", ""},
      {{good, good, out, "-99999999999"}, "bw is outside the range of int: '-99999999999'", ""},
      {{dir.file("none"), good, out, "1"},
       "signal file '" + dir.file("none") + "': cannot open it: No such file or directory",
       read_signal},
      {{dir.file("short"), good, out, "1"},
       "signal file '" + dir.file("short") + "' holds only 3 numbers, 4 are needed",
       read_signal},
      {{good, dir.file("none"), out, "1"},
       "filter file '" + dir.file("none") + "': cannot open it: No such file or directory",
       read_filter},
      {{good, dir.file("word"), out, "1"},
       "filter file '" + dir.file("word") + "': item 4 is not a number: 'four'",
       read_filter},
      {{dir.file("escape"), good, out, "1"},
       "signal file '" + dir.file("escape") + "': item 3 is not a number: '\\x1b[31mRED'",
       read_signal},
      {{good, dir.file("huge"), out, "1"},
       "filter file '" + dir.file("huge") + "': item 2 is outside the range of double: '1e400'",
       read_filter},
      {{good, dir.file("folder"), out, "1"},
       "filter file '" + dir.file("folder") + "': cannot read it: Is a directory",
       read_filter},
      {{good, good, dir.file("none/out"), "1"},
       "output file '" + dir.file("none/out") + "': cannot create it: No such file or directory",
       all},
      {{good, good, dir.file("folder"), "1"},
       "output file '" + dir.file("folder") + "': cannot create it: Is a directory",
       all},
  };
  for (const Case &c : cases)
    expect_refused(run(kGlobefilter, c.args), "globefilter: " + c.message, c.out);
  EXPECT_EQ(dir.entries(),
            (std::vector<std::string>{"escape", "folder", "good", "huge", "short", "word"}));
  EXPECT_TRUE(std::filesystem::is_empty(dir.file("folder")));
}

TEST(Globefilter, FailedWriteLeavesNoOutput) {
  TempDir dir;
  write_file(dir.file("g"), repeated("1", 256));
  Options limited;
  limited.file_size = 2000;  // 256 lines of at least 19 bytes; the message fits
  const Result r = run(kGlobefilter, {dir.file("g"), dir.file("g"), dir.file("o"), "8"}, limited);
  expect_refused(
      r, "globefilter: output file '" + dir.file("o") + "': cannot write it: File too large",
      kGlobefilterProgress);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"g"});
}

TEST(Globefilter, FailedAllocationKeepsTheMessage) {
  TempDir dir;
  Options limited;
  limited.memory = kOneGiB / 16;  // each grid of bw = 1500 takes 72 MB
  const Result r =
      run(kGlobefilter, {dir.file("s"), dir.file("f"), dir.file("o"), "1500"}, limited);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Error in allocating memory: Cannot allocate memory\n");
  EXPECT_TRUE(dir.entries().empty());
}

// ---- the shipped examples ----

TEST(Examples, GeneratorReproducesTheShippedFiles) {
  TempDir dir;
  const Result r = run(kMakeExamples, {dir.path()});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char *name : {"coeffs_bw8.txt", "signal_bw16.txt", "filter_bw16.txt"})
    EXPECT_TRUE(read_file(dir.file(name)) == read_file(kExamples + "/" + name)) << name;
  EXPECT_EQ(dir.entries().size(), 3u);
}

// The shipped coefficients are those of a real function, so the samples'
// imaginary parts vanish up to rounding.
TEST(Examples, TablesynthGivesRealSamples) {
  TempDir dir;
  const Result r = run(kTablesynth, {kExamples + "/coeffs_bw8.txt", dir.file("o"), "8"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<double> v = numbers_of(read_file(dir.file("o")));
  ASSERT_EQ(v.size(), 2u * 16 * 16);
  double largest_re = 0, largest_im = 0;
  for (std::size_t i = 0; i < v.size(); i += 2) {
    largest_re = std::max(largest_re, std::fabs(v[i]));
    largest_im = std::max(largest_im, std::fabs(v[i + 1]));
  }
  EXPECT_GT(largest_re, 0.1);
  EXPECT_LT(largest_im, 1e-13);
}

// The shipped filter has unit integral, so the filtered signal keeps the
// integral; the constant filter 1 / (4 pi) turns a grid into its mean.
TEST(Examples, GlobefilterSmoothingKeepsTheMean) {
  TempDir dir;
  const Result r = run(kGlobefilter, {kExamples + "/signal_bw16.txt",
                                      kExamples + "/filter_bw16.txt", dir.file("o"), "16"});
  ASSERT_EQ(r.status, 0) << r.err;
  write_file(dir.file("mean"), repeated("0.0795774715459476678", 1024));
  const Result m = run(kGlobefilter, {dir.file("o"), dir.file("mean"), dir.file("m"), "16"});
  ASSERT_EQ(m.status, 0) << m.err;
  const std::vector<double> v = numbers_of(read_file(dir.file("m")));
  ASSERT_EQ(v.size(), 1024u);
  const long double mean = 1.0L / 13 - 0.6L / 9 + 0.8L / 16;
  EXPECT_NEAR(v[0], double(mean), 1e-9);
  EXPECT_NEAR(v[1023], double(mean), 1e-9);
}

}  // namespace

// ---- bandwidths where FFTW's plan choice depends on alignment ----

namespace {

// At these bandwidths a split-DFT plan made on other arrays than those it runs
// on can go wrong; the programs plan on the arrays of execution. f(1, 1) = 1
// alone gives P(1,1)(cos theta_j) e^(i phi_k) / sqrt(2 pi), P(1,1) = -sqrt(3)/2 sin.
TEST(Programs, SingleHarmonicAndConstantsAtAlignmentSensitiveBandwidths) {
  for (int bw : {19, 20, 21}) {
    TempDir dir;
    const int n = 2 * bw;
    std::string coeffs;
    for (int i = 0; i < bw * bw; ++i) coeffs += (i == bw ? "1 0\n" : "0 0\n");
    write_file(dir.file("c"), coeffs);
    const Result synth = run(kTablesynth, {dir.file("c"), dir.file("out"), std::to_string(bw)});
    ASSERT_EQ(synth.status, 0) << "bw " << bw << ": " << synth.err;
    const std::vector<double> v = numbers_of(read_file(dir.file("out")));
    ASSERT_EQ(v.size(), std::size_t(2 * n * n)) << "bw " << bw;
    for (int j = 0; j < n; ++j) {
      const long double theta = (2 * j + 1) * kPi / (4 * bw);
      for (int k = 0; k < n; ++k) {
        const long double phi = kPi * k / bw,
                          amp = -std::sqrt(3.0L) / 2 * std::sin(theta) / std::sqrt(2 * kPi);
        const std::size_t at = 2 * (std::size_t(n) * j + k);
        ASSERT_NEAR(v[at], double(amp * std::cos(phi)), 1e-13) << "bw " << bw << " j " << j;
        ASSERT_NEAR(v[at + 1], double(amp * std::sin(phi)), 1e-13) << "bw " << bw << " j " << j;
      }
    }

    write_file(dir.file("s"), repeated("2", n * n));
    write_file(dir.file("f"), repeated("0.25", n * n));
    const Result conv =
        run(kGlobefilter, {dir.file("s"), dir.file("f"), dir.file("o"), std::to_string(bw)});
    ASSERT_EQ(conv.status, 0) << "bw " << bw << ": " << conv.err;
    const std::vector<double> g = numbers_of(read_file(dir.file("o")));
    ASSERT_EQ(g.size(), std::size_t(n * n));
    for (double x : g) ASSERT_NEAR(x, double(2 * kPi), 1e-12) << "bw " << bw;
  }
}

}  // namespace
