// The programs' shared helper: operand parsing against atoi's reading plus
// its refusals, number reading in any layout with its three kinds of failure,
// the fixed-point output formats, and the all-or-nothing output file.
#include <sys/stat.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli.hpp"
#include "harness.hpp"

namespace {

using harness::TempDir;

TEST(ParseIntOperand, ReadsWhatAtoiReads) {
  struct Case { const char *text; int value; };
  const Case cases[] = {
      {"8", 8},          {"  8", 8},     {"+8", 8},   {"-3", -3},  {"0", 0},
      {"8abc", 8},       {"16.5", 16},   {"1e3", 1},  {"007", 7},  {"\t42 ", 42},
      {"2147483647", INT_MAX},           {"-2147483648", INT_MIN},
  };
  for (const Case &c : cases) {
    int value = 12345;
    EXPECT_EQ(sphtrans_cli::parse_int_operand("bw", c.text, &value), "") << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

TEST(ParseIntOperand, RefusesOperandsWithoutDigitsOrOutsideInt) {
  struct Case { const char *text; const char *message; };
  const Case cases[] = {
      {"", "loops is not a number: ''"},
      {"abc", "loops is not a number: 'abc'"},
      {"-", "loops is not a number: '-'"},
      {"+ 4", "loops is not a number: '+ 4'"},
      {"x8", "loops is not a number: 'x8'"},
      {"2147483648", "loops is outside the range of int: '2147483648'"},
      {"-2147483649", "loops is outside the range of int: '-2147483649'"},
      {"99999999999999999999999", "loops is outside the range of int: '99999999999999999999999'"},
  };
  for (const Case &c : cases) {
    int value = 12345;
    EXPECT_EQ(sphtrans_cli::parse_int_operand("loops", c.text, &value), c.message) << c.text;
    EXPECT_EQ(value, 12345) << c.text;
  }
}

TEST(ParseBandwidth, TakesTheValidRangeAndNamesTheLimitBeyondIt) {
  const std::string limit = std::to_string(SPHTRANS_MAX_BW);
  const std::string above = std::to_string(SPHTRANS_MAX_BW + 1);
  struct Case { std::string text, message; int value; };
  const Case cases[] = {
      {"1", "", 1},
      {limit + "x", "", SPHTRANS_MAX_BW},
      {"0", "bw must be at least 1, got 0", 0},
      {above, "bw = " + above + " is too large: results are accurate only up to bw = " + limit, 0},
      {"2045", "bw = 2045 is too large: results are accurate only up to bw = " + limit, 0},
      {"two", "bw is not a number: 'two'", 0},
  };
  for (const Case &c : cases) {
    int bw = -1;
    EXPECT_EQ(sphtrans_cli::parse_bandwidth(c.text.c_str(), &bw), c.message) << c.text;
    if (c.message.empty()) {
      EXPECT_EQ(bw, c.value) << c.text;
    }
  }
}

TEST(ReadNumbers, TakesAnyWhiteSpaceLayoutAndIgnoresWhatFollows) {
  struct Case { const char *text; std::vector<double> expected; };
  const Case cases[] = {
      {"1 2 3 4", {1, 2, 3, 4}},
      {"1\n2\n3\n4\n", {1, 2, 3, 4}},
      {"\n\n 1 \t2\n\n3\r\n4 5 6 and text that is never read", {1, 2, 3, 4}},
      {"1e3 -2.5E-1 +7 .5", {1000, -0.25, 7, 0.5}},
  };
  TempDir dir;
  for (const Case &c : cases) {
    harness::write_file(dir.file("in"), c.text);
    std::vector<double> got(c.expected.size(), -99.0);
    EXPECT_EQ(sphtrans_cli::read_numbers("grid", dir.file("in").c_str(), got.size(), got.data()),
              "");
    EXPECT_EQ(got, c.expected) << c.text;
  }
}

TEST(ReadNumbers, PairsAlternateStrictlyAcrossLines) {
  TempDir dir;
  harness::write_file(dir.file("in"), "1 2\n3\n4 5\n6 7 8");
  std::vector<double> re(3), im(3);
  EXPECT_EQ(sphtrans_cli::read_number_pairs("coefficient file", dir.file("in").c_str(), 3,
                                            re.data(), im.data()),
            "");
  EXPECT_EQ(re, (std::vector<double>{1, 3, 5}));
  EXPECT_EQ(im, (std::vector<double>{2, 4, 6}));

  const std::string path = dir.file("in");
  harness::write_file(path, "1 2\n3\n4 5\n6 7");
  re.resize(4);
  im.resize(4);
  EXPECT_EQ(sphtrans_cli::read_number_pairs("coefficient file", path.c_str(), 4, re.data(),
                                            im.data()),
            "coefficient file '" + path + "' holds only 7 numbers, 8 are needed");
}

TEST(ReadNumbers, NamesTheFileAndTheProblem) {
  TempDir dir;
  const std::string path = dir.file("in");
  struct Case { const char *text; std::string message; };
  const Case cases[] = {
      {"", "signal file '" + path + "' holds only 0 numbers, 3 are needed"},
      {"  \n\n", "signal file '" + path + "' holds only 0 numbers, 3 are needed"},
      {"1 2", "signal file '" + path + "' holds only 2 numbers, 3 are needed"},
      {"1 abc 3", "signal file '" + path + "': item 2 is not a number: 'abc'"},
      {"1 2 ,3", "signal file '" + path + "': item 3 is not a number: ',3'"},
  };
  double got[3];
  for (const Case &c : cases) {
    harness::write_file(path, c.text);
    EXPECT_EQ(sphtrans_cli::read_numbers("signal file", path.c_str(), 3, got), c.message)
        << c.text;
  }
  const std::string missing = dir.file("missing");
  EXPECT_EQ(sphtrans_cli::read_numbers("signal file", missing.c_str(), 3, got),
            "signal file '" + missing + "': cannot open it: No such file or directory");
  EXPECT_EQ(sphtrans_cli::read_numbers("signal file", dir.path().c_str(), 3, got),
            "signal file '" + dir.path() + "': cannot read it: Is a directory");
}

TEST(WriteValues, SixteenDigitsFixedPointOnePerLine) {
  struct Case { double value; const char *line; };
  const Case cases[] = {
      {0.5, "0.5000000000000000\n"},
      {-1.25, "-1.2500000000000000\n"},
      {0.0, "0.0000000000000000\n"},
      {-0.0, "-0.0000000000000000\n"},
      {4e-17, "0.0000000000000000\n"},
      {-4e-17, "-0.0000000000000000\n"},
      {6e-17, "0.0000000000000001\n"},
      {DBL_MIN, "0.0000000000000000\n"},
      {1e20, "100000000000000000000.0000000000000000\n"},
      {-123456789.125, "-123456789.1250000000000000\n"},
  };
  TempDir dir;
  for (const Case &c : cases) {
    EXPECT_EQ(sphtrans_cli::write_values("output file", dir.file("out").c_str(), &c.value, 1), "");
    EXPECT_EQ(harness::read_file(dir.file("out")), c.line) << c.value;
  }
}

TEST(WriteValuePairs, FifteenDigitsRealLineThenImaginaryLine) {
  const double re[] = {0.1, 1e-16, 2.0}, im[] = {-0.2, -3.0, 0.0};
  TempDir dir;
  EXPECT_EQ(sphtrans_cli::write_value_pairs("output file", dir.file("out").c_str(), re, im, 3),
            "");
  EXPECT_EQ(harness::read_file(dir.file("out")),
            "0.100000000000000\n-0.200000000000000\n0.000000000000000\n-3.000000000000000\n"
            "2.000000000000000\n0.000000000000000\n");
}

TEST(AtomicTextFile, AppearsOnlyWhenCommittedWithTheModeOfFopen) {
  TempDir dir;
  const std::string path = dir.file("out.txt");
  harness::write_file(path, "old contents\n");
  {
    sphtrans_cli::AtomicTextFile file;
    ASSERT_EQ(file.create("output file", path.c_str()), "");
    EXPECT_TRUE(file.print("%d\n", 1));
    EXPECT_EQ(harness::read_file(path), "old contents\n");  // target untouched while writing
    EXPECT_EQ(dir.entries().size(), 2u);                     // beside it, the temporary
  }
  EXPECT_EQ(harness::read_file(path), "old contents\n");     // dropped without commit
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.txt"});

  sphtrans_cli::AtomicTextFile file;
  ASSERT_EQ(file.create("output file", path.c_str()), "");
  EXPECT_TRUE(file.print("%s\n", "new"));
  EXPECT_EQ(file.commit(), "");
  EXPECT_EQ(harness::read_file(path), "new\n");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.txt"});
  const mode_t mask = umask(0);
  umask(mask);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST(AtomicTextFile, FailuresNameTheFileAndLeaveNothingBehind) {
  TempDir dir;
  const double v = 1.0;
  const std::string nowhere = dir.file("no/such/folder/out.txt");
  EXPECT_EQ(sphtrans_cli::write_values("output file", nowhere.c_str(), &v, 1),
            "output file '" + nowhere + "': cannot create it: No such file or directory");
  EXPECT_TRUE(dir.entries().empty());

  const std::string folder = dir.file("sub");
  std::filesystem::create_directory(folder);
  EXPECT_EQ(sphtrans_cli::write_values("output file", folder.c_str(), &v, 1),
            "output file '" + folder + "': cannot create it: Is a directory");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"sub"});
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

}  // namespace
