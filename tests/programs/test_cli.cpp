// The programs' shared helper: operand parsing against atoi's reading plus
// its refusals, number reading against fscanf("%lf") itself (the same files
// read, to the same bits, up to the same byte) plus its refusals, the
// fixed-point output formats, and the output file for every kind of path:
// replaced all-or-nothing, followed through links, written through devices,
// FIFOs, descriptors and the process's own standard streams.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli.hpp"
#include "harness.hpp"

namespace {

using harness::TempDir;

// Success is reported as an empty message. The preset 12345 is none of the expected values, so a
// parser that returned success without storing a result would be caught.
TEST(ParseIntOperand, ReadsWhatAtoiReads) {
  struct Case {
    const char *text;
    int value;
  };
  // Reading stops at the first character that cannot continue a decimal integer, and the rest is
  // ignored: "16.5" gives 16 and "1e3" gives 1, not 1000. The last two rows are the ends of the
  // range of int, which must still be accepted.
  const Case cases[] = {
      {"8", 8},
      {"  8", 8},
      {"+8", 8},
      {"-3", -3},
      {"0", 0},
      {"8abc", 8},
      {"16.5", 16},
      {"1e3", 1},
      {"007", 7},
      {"\t42 ", 42},
      {"2147483647", INT_MAX},
      {"-2147483648", INT_MIN},
  };
  for (const Case &c : cases) {
    int value = 12345;
    EXPECT_EQ(sphtrans_cli::parse_int_operand("bw", c.text, &value), "") << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

TEST(ParseIntOperand, RefusesOperandsWithoutDigitsOrOutsideInt) {
  struct Case {
    const char *text;
    const char *message;
  };
  // A sign must be followed directly by a digit, so "+ 4" is refused although "+8" is read.
  // 2147483648 and -2147483649 lie one step outside int, and the 23-digit number is also beyond 64
  // bits, so an overflow in a wider type must be noticed too.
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
    // A refused operand leaves the caller's variable as it was.
    EXPECT_EQ(value, 12345) << c.text;
  }
}

TEST(ParseBandwidth, TakesTheValidRangeAndNamesTheLimitBeyondIt) {
  const std::string limit = std::to_string(SPHTRANS_MAX_BW);
  const std::string above = std::to_string(SPHTRANS_MAX_BW + 1);
  struct Case {
    std::string text, message;
    int value;
  };
  // The limit followed by "x" passes, because text after the digits is ignored here as well. The
  // row just above the limit pins the boundary itself. The zeros in the value column of the
  // refused rows are fillers that are not compared.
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
  struct Case {
    const char *text;
    std::vector<double> expected;
  };
  // The third text holds more than the four numbers asked for. Reading stops after the fourth, so
  // the words behind it cause no error, though a word among the first four would.
  const Case cases[] = {
      {"1 2 3 4", {1, 2, 3, 4}},
      {"1\n2\n3\n4\n", {1, 2, 3, 4}},
      {"\n\n 1 \t2\n\n3\r\n4 5 6 and text that is never read", {1, 2, 3, 4}},
      {"1e3 -2.5E-1 +7 .5", {1000, -0.25, 7, 0.5}},
  };
  TempDir dir;
  for (const Case &c : cases) {
    harness::write_file(dir.file("in"), c.text);
    // The vector's length is the count requested. The preset -99 appears in no expected list, so
    // an element left unwritten shows up in the comparison.
    std::vector<double> got(c.expected.size(), -99.0);
    EXPECT_EQ(sphtrans_cli::read_numbers("grid", dir.file("in").c_str(), got.size(), got.data()),
              "");
    EXPECT_EQ(got, c.expected) << c.text;
  }
}

TEST(ReadNumbers, PairsAlternateStrictlyAcrossLines) {
  TempDir dir;
  // Line breaks carry no meaning for the pairing: 3 stands alone on its line and is paired with
  // the 4 that opens the next. Three pairs use six numbers, so 7 and 8 stay unread.
  harness::write_file(dir.file("in"), "1 2\n3\n4 5\n6 7 8");
  std::vector<double> re(3), im(3);
  EXPECT_EQ(sphtrans_cli::read_number_pairs("coefficient file", dir.file("in").c_str(), 3,
                                            re.data(), im.data()),
            "");
  EXPECT_EQ(re, (std::vector<double>{1, 3, 5}));
  EXPECT_EQ(im, (std::vector<double>{2, 4, 6}));

  const std::string path = dir.file("in");
  // Four pairs need eight numbers and the file has seven. The message counts single numbers, not
  // pairs, and so can report a pair that is only half there.
  harness::write_file(path, "1 2\n3\n4 5\n6 7");
  re.resize(4);
  im.resize(4);
  EXPECT_EQ(
      sphtrans_cli::read_number_pairs("coefficient file", path.c_str(), 4, re.data(), im.data()),
      "coefficient file '" + path + "' holds only 7 numbers, 8 are needed");
}

TEST(ReadNumbers, NamesTheFileAndTheProblem) {
  TempDir dir;
  const std::string path = dir.file("in");
  struct Case {
    const char *text;
    std::string message;
  };
  // Items are numbered from 1. A comma is not white space, so in the last row it sticks to the 3
  // and the token ",3" is refused as a whole. A file with nothing but white space counts as one
  // with 0 numbers.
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
    EXPECT_EQ(sphtrans_cli::read_numbers("signal file", path.c_str(), 3, got), c.message) << c.text;
  }
  const std::string missing = dir.file("missing");
  EXPECT_EQ(sphtrans_cli::read_numbers("signal file", missing.c_str(), 3, got),
            "signal file '" + missing + "': cannot open it: No such file or directory");
  // A folder can be opened for reading on Linux and fails only at the first read, hence "cannot
  // read it" here against "cannot open it" for the missing file.
  EXPECT_EQ(sphtrans_cli::read_numbers("signal file", dir.path().c_str(), 3, got),
            "signal file '" + dir.path() + "': cannot read it: Is a directory");
}

// Comparing bits tells -0.0 from 0.0, which == treats as equal. memcpy reads the representation
// without breaking the aliasing rules.
std::uint64_t bits_of(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

// A case's text as a failure message shows it: C escapes, cut to 60 bytes.
std::string printable(const std::string &text) {
  std::string shown;
  for (std::size_t i = 0; i < text.size() && i < 60; ++i) {
    char hex[8];
    const unsigned char c = static_cast<unsigned char>(text[i]);
    std::snprintf(hex, sizeof hex, "\\x%02x", c);
    shown += c >= 0x20 && c < 0x7f ? std::string(1, char(c)) : std::string(hex);
  }
  return shown;
}

// What `count` calls of fscanf(f, "%lf") make of a file: the values read,
// where the stream is left, and the start of the message the reader must give
// for it (empty when every value read is finite). fscanf's own result and
// errno tell the kinds apart: EOF before a number, 0 for a matching failure,
// ERANGE for an overflow to infinity.
struct Scanned {
  std::vector<double> values;
  long position = -1;
  std::string verdict;
};

Scanned scan_with_fscanf(const std::string &path, std::size_t count) {
  Scanned s;
  FILE *f = std::fopen(path.c_str(), "r");
  if (f == nullptr) return s;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string item = ": item " + std::to_string(i + 1);
    double x;
    errno = 0;
    const int r = std::fscanf(f, "%lf", &x);
    const bool overflow = errno == ERANGE;
    if (r == EOF) {
      s.verdict = " holds only " + std::to_string(i) + " numbers, ";
      break;
    }
    if (r == 0) {
      s.verdict = item + " is not a number: '";
      break;
    }
    s.values.push_back(x);
    if (std::isinf(x) && overflow) {
      s.verdict = item + " is outside the range of double: '";
      break;
    }
    if (!std::isfinite(x)) {
      s.verdict = item + " is not a finite number: '";
      break;
    }
  }
  s.position = std::ftell(f);
  std::fclose(f);
  return s;
}

// The reader's problem with `count` numbers of the file at `path`, behind the
// file's name, after checking it against fscanf: every finite value fscanf
// read is read to the same bits, a refusal has fscanf's reason, and when
// nothing is refused the stream is left at the same byte.
std::string checked_against_fscanf(const std::string &path, std::size_t count,
                                   const std::string &shown) {
  const Scanned expected = scan_with_fscanf(path, count);
  std::vector<double> got(count, -99.0);
  FILE *f = std::fopen(path.c_str(), "r");
  if (f == nullptr) {
    ADD_FAILURE() << "cannot open " << path;
    return {};
  }
  std::string problem = sphtrans_cli::read_numbers_from(f, "grid", path.c_str(), count, got.data());
  const long position = std::ftell(f);
  std::fclose(f);
  const std::string label = "grid '" + path + "'";
  if (problem.compare(0, label.size(), label) == 0) problem.erase(0, label.size());
  if (expected.verdict.empty()) {
    EXPECT_EQ(problem, "") << shown;
    EXPECT_EQ(position, expected.position) << shown;
  } else {
    EXPECT_EQ(problem.substr(0, expected.verdict.size()), expected.verdict) << shown;
  }
  for (std::size_t i = 0; i < expected.values.size(); ++i) {
    if (std::isfinite(expected.values[i])) {
      EXPECT_EQ(bits_of(got[i]), bits_of(expected.values[i])) << shown << " item " << i + 1;
    }
  }
  return problem;
}

// The reader against fscanf itself, file by file, with the exact message for
// what is refused.
TEST(ReadNumbers, ReadsWhatFscanfReadsAndStopsWhereItStops) {
  const std::string x40(40, 'x'), y31(31, 'y'), nines(400, '9');
  struct Case {
    std::string text;
    std::size_t count;
    std::string problem;
  };
  const Case cases[] = {
      // Fortran E fields: a negative number abuts the one before.
      {"-0.12345E+01-0.23456E+01 0.34567E+01-0.45678E+01 0.56789E-01-0.67891E+00\n", 6, ""},
      {" 0.10000E+01-0.20000E-01\n-0.30000E+02 0.40000E+03\n", 4, ""},
      {"1-2", 2, ""},
      {"1+2-3", 3, ""},
      {"1 1-2 3", 4, ""},
      // Signs alone are not numbers.
      {"1 +-1", 2, ": item 2 is not a number: '+-1'"},
      {"-", 1, ": item 1 is not a number: '-'"},
      {"1 - 2", 2, ": item 2 is not a number: '-'"},
      {"0.5 0.5 0.5 + 0.5", 4, ": item 4 is not a number: '+'"},
      // One point per number, an exponent's dangling "e+" is swallowed.
      {"1.5.25", 2, ""},
      {"1e5.5 2E-1.5e1", 4, ""},
      {"1 0.5.5 3", 4, ""},
      {"1e+ 2", 2, ""},
      {"1e+-2", 2, ""},
      {"1 2 3 1e", 4, ""},
      {"999e", 1, ""},
      {"1.e5 .5 -.5e-1 5.", 4, ""},
      {"1 2 . 4", 3, ": item 3 is not a number: '.'"},
      {"-.e1", 1, ": item 1 is not a number: '-.e1'"},
      // Hexadecimal.
      {"0x1p-3", 1, ""},
      {"0X1P-3 -0x.8p1 0x1e5p1 0x1.fffffffffffffp1023 0x1P", 5, ""},
      {"0x.p1", 1, ""},
      {"00x1", 1, ""},
      {"0x 2", 1, ": item 1 is not a number: '0x'"},
      {"1 -0xg1", 2, ": item 2 is not a number: '-0xg1'"},
      {"1 0x1p1024 3", 3, ": item 2 is outside the range of double: '0x1p1024'"},
      // Leading zeros, long digit strings, underflow.
      {"000123 -007.50 +0000 -0", 4, ""},
      {"9007199254740993.000000000000000000001 1." + std::string(800, '3'), 2, ""},
      {"0." + std::string(400, '0') + "5 1" + std::string(308, '0'), 2, ""},
      {"1e-400 -1e-400 4.9406564584124654e-324 2.4703282292062327e-324", 4, ""},
      {"1 " + nines + "e 3", 3,
       ": item 2 is outside the range of double: '" + nines.substr(0, 32) + "'..."},
      {"1e400", 1, ": item 1 is outside the range of double: '1e400'"},
      {"1 -1e400", 2, ": item 2 is outside the range of double: '-1e400'"},
      {"1 2 -1.8e308 4", 4, ": item 3 is outside the range of double: '-1.8e308'"},
      // nan and inf in their spellings; fscanf stops "nan" before "(".
      {"nan(12) 1", 1, ": item 1 is not a finite number: 'nan'"},
      {"1 2 NAN(123) 4", 4, ": item 3 is not a finite number: 'NAN'"},
      {"1 -inf 3", 3, ": item 2 is not a finite number: '-inf'"},
      {"infx", 1, ": item 1 is not a finite number: 'inf'"},
      {"1 2 +Infinity 4", 4, ": item 3 is not a finite number: '+Infinity'"},
      {"-infinity", 1, ": item 1 is not a finite number: '-infinity'"},
      {"infinite", 1, ": item 1 is not a number: 'infinite'"},
      {"1 infin 2", 2, ": item 2 is not a number: 'infin'"},
      {"nax 2", 1, ": item 1 is not a number: 'nax'"},
      {"-na", 1, ": item 1 is not a number: '-na'"},
      // What follows the last number needed is not looked at.
      {"1,5", 1, ""},
      {"1,5", 2, ": item 2 is not a number: ',5'"},
      {"0.25end", 1, ""},
      {"0.25end", 2, ": item 2 is not a number: 'nd'"},
      {"1 2 3 4words", 4, ""},
      {"1 4abc 3", 3, ": item 3 is not a number: 'abc'"},
      {"4 0.25\x1a", 2, ""},
      {"1\r\n2\r\n3 4\r\n\x1a", 4, ""},
      {"1 2   \n\n", 2, ""},
      {std::string("1 2\0 3", 6), 2, ""},
      {std::string("1 2\0 3", 6), 3, ": item 3 is not a number: '\\x00'"},
      {std::string("1 \0 3 4", 7), 2, ": item 2 is not a number: '\\x00'"},
      {"\xef\xbb\xbf"
       "1 2",
       2, ": item 1 is not a number: '\\xef\\xbb\\xbf1'"},
      // Too few numbers.
      {"", 1, " holds only 0 numbers, 1 are needed"},
      {"1 2 \n", 3, " holds only 2 numbers, 3 are needed"},
      {"1-2", 3, " holds only 2 numbers, 3 are needed"},
      // The quoted text: cut to 32 bytes, escaped.
      {"1 \x1b[31mRED 3 4", 2, ": item 2 is not a number: '\\x1b[31mRED'"},
      {"1 2 3 caf\xc3\xa9\x7f", 4, ": item 4 is not a number: 'caf\\xc3\\xa9\\x7f'"},
      {"1 a\\b 3 4", 2, ": item 2 is not a number: 'a\\\\b'"},
      {"1 " + x40 + " 3 4", 2, ": item 2 is not a number: '" + x40.substr(0, 32) + "'..."},
      {"1 " + y31 + "\x01\x02 3 4", 2, ": item 2 is not a number: '" + y31 + "\\x01'..."},
  };
  TempDir dir;
  const std::string path = dir.file("in");
  for (const Case &c : cases) {
    harness::write_file(path, c.text);
    EXPECT_EQ(checked_against_fscanf(path, c.count, printable(c.text)), c.problem)
        << printable(c.text);
  }
}

// Short random texts over the bytes that numbers are made of, and some that
// end them, read as fscanf reads them (fixed seed).
TEST(ReadNumbers, RandomTextsReadAsFscanfReadsThem) {
  const std::string alphabet = "0123456789+-.eEpPxXaAbfFnNiItTyY \n,";
  std::mt19937 random(7);
  TempDir dir;
  const std::string path = dir.file("in");
  for (int t = 0; t < 4000 && !HasFailure(); ++t) {
    std::string text(random() % 14, ' ');
    for (char &c : text) c = alphabet[random() % alphabet.size()];
    harness::write_file(path, text);
    checked_against_fscanf(path, 1 + random() % 3, printable(text));
  }
}

// An item is held whole up to kLongestToken bytes; a longer one is refused as
// soon as the byte beyond is read, so an item of any size costs linear time.
TEST(ReadNumbers, LongItemsUpToTheLimitAndNoFurther) {
  TempDir dir;
  const std::string path = dir.file("in");
  const std::size_t limit = sphtrans_cli::kLongestToken;
  double got[2] = {};
  // 1.000...0001 with as many zeros as fit: exactly 1 once rounded.
  harness::write_file(path, "1." + std::string(limit - 3, '0') + "1 7");
  EXPECT_EQ(sphtrans_cli::read_numbers("grid", path.c_str(), 2, got), "");
  EXPECT_EQ(got[0], 1.0);
  EXPECT_EQ(got[1], 7.0);

  const std::string too_long = "item 1 is longer than " + std::to_string(limit) + " bytes: '";
  harness::write_file(path, "1." + std::string(limit - 2, '0') + "1 7");
  EXPECT_EQ(sphtrans_cli::read_numbers("grid", path.c_str(), 2, got),
            "grid '" + path + "': " + too_long + "1." + std::string(30, '0') + "'...");
  harness::write_file(path, "3 " + std::string(1000000, '9') + " 7");
  EXPECT_EQ(sphtrans_cli::read_numbers("grid", path.c_str(), 3, got),
            "grid '" + path + "': item 2 is longer than " + std::to_string(limit) + " bytes: '" +
                std::string(32, '9') + "'...");
}

// Numbers spaced apart read to the bits of fscanf: exponents and hexadecimal
// forms, rounding at halfway cases, subnormals, underflow to (signed) zero,
// digits far beyond a double's precision.
TEST(ReadNumbers, ValuesAreThoseOfFscanf) {
  // Several tokens sit at rounding limits. 9007199254740993 is 2^53 + 1, halfway between two
  // doubles, and goes to the even one, ...992; the next token adds a tiny fraction and must go to
  // ...994. 2.4703282292062327e-324 is just under half the smallest subnormal and becomes 0.
  // 1.7976931348623158e308 is above the largest double but still rounds down to it, so it must not
  // be refused as out of range.
  const std::string tokens[] = {
      "0",
      "-0",
      "+7",
      "000123",
      "1.",
      ".5e1",
      "-.25",
      "1E5",
      "2.5e-3",
      "1e-400",
      "-1e-400",
      "4.9406564584124654e-324",
      "2.4703282292062327e-324",
      "2.2250738585072011e-308",
      "1.7976931348623157e308",
      "1.7976931348623158e308",
      "9007199254740993",
      "9007199254740993.000000000000000000001",
      "0.1",
      "0.30000000000000004",
      "0x1.fffffffffffffp1023",
      "0X1P-1074",
      "-0x.8p1",
      "123456789012345678901234567890",
      "0." + std::string(400, '0') + "5",
      "1." + std::string(800, '3'),
  };
  // The tokens share one file, one per line, so got[i] belongs to tokens[i].
  std::string text;
  for (const std::string &t : tokens) text += t + "\n";
  TempDir dir;
  harness::write_file(dir.file("in"), text);
  const std::size_t n = std::size(tokens);
  std::vector<double> got(n);
  ASSERT_EQ(sphtrans_cli::read_numbers("grid", dir.file("in").c_str(), n, got.data()), "");
  for (std::size_t i = 0; i < n; ++i) {
    double expected = 0.0;
    // The expected value comes from the C library at run time, not from a table, so both sides
    // meet the same rounding mode and the same library.
    ASSERT_EQ(std::sscanf(tokens[i].c_str(), "%lf", &expected), 1) << tokens[i];
    EXPECT_EQ(bits_of(got[i]), bits_of(expected)) << tokens[i];
  }
}

// The shipped examples, read whole, give the values that fscanf gives.
TEST(ReadNumbers, ShippedExamplesReadAsFscanfReadsThem) {
  struct Example {
    const char *name;
    std::size_t count;
  };
  // The counts are those of whole files: 128 = 2 * 8^2 is a real and an imaginary number for each
  // of 64 coefficients, and 1024 = (2 * 16)^2.
  for (const Example &e : {Example{"coeffs_bw8.txt", 128}, Example{"signal_bw16.txt", 1024},
                           Example{"filter_bw16.txt", 1024}}) {
    const std::string path = std::string(EXAMPLES_DIR) + "/" + e.name;
    std::vector<double> got(e.count), expected(e.count);
    ASSERT_EQ(sphtrans_cli::read_numbers("example", path.c_str(), e.count, got.data()), "");
    FILE *f = std::fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    for (double &x : expected) ASSERT_EQ(std::fscanf(f, "%lf", &x), 1) << e.name;
    double extra;
    // One more read must meet the end of the file. Otherwise the count in the table would cover
    // only part of the example and the comparison would miss the rest.
    EXPECT_EQ(std::fscanf(f, "%lf", &extra), EOF) << e.name << " holds more numbers";
    std::fclose(f);
    for (std::size_t i = 0; i < e.count; ++i)
      ASSERT_EQ(bits_of(got[i]), bits_of(expected[i])) << e.name << " item " << i + 1;
  }
}

TEST(WriteValues, SixteenDigitsFixedPointOnePerLine) {
  struct Case {
    double value;
    const char *line;
  };
  // Half a unit of the sixteenth decimal is 5e-17, so 4e-17 prints as zero and 6e-17 as one unit.
  // The sign survives even when the digits round to zero. Large values keep the fixed-point form
  // and never change to an exponent.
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
    // The same path serves for all rows: the first call creates the file and the later ones
    // replace it, so no text of a previous row may remain.
    EXPECT_EQ(sphtrans_cli::write_values("output file", dir.file("out").c_str(), &c.value, 1), "");
    EXPECT_EQ(harness::read_file(dir.file("out")), c.line) << c.value;
  }
}

TEST(WriteValuePairs, FifteenDigitsRealLineThenImaginaryLine) {
  // At fifteen decimals 1e-16 is below half a unit and prints as zero, though the sixteen digits
  // of write_values would show it.
  const double re[] = {0.1, 1e-16, 2.0}, im[] = {-0.2, -3.0, 0.0};
  TempDir dir;
  EXPECT_EQ(sphtrans_cli::write_value_pairs("output file", dir.file("out").c_str(), re, im, 3), "");
  EXPECT_EQ(harness::read_file(dir.file("out")),
            "0.100000000000000\n-0.200000000000000\n0.000000000000000\n-3.000000000000000\n"
            "2.000000000000000\n0.000000000000000\n");
}

// The mask can be read only by setting it, so it is 0 for a moment and then put back. Call this
// while no other thread creates files, as they would get their mode without the mask.
mode_t current_umask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

TEST(OutputTextFile, ReplacesOnlyWhenCommitted) {
  TempDir dir;
  const std::string path = dir.file("out.txt");
  harness::write_file(path, "old contents\n");
  {
    // The inner block ends the object's life without a commit. Its destructor must then remove the
    // temporary file and leave the old contents in place.
    sphtrans_cli::OutputTextFile file;
    ASSERT_EQ(file.create("output file", path.c_str()), "");
    EXPECT_TRUE(file.print("%d\n", 1));
    EXPECT_EQ(harness::read_file(path), "old contents\n");  // target untouched while writing
    EXPECT_EQ(dir.entries().size(), 2u);                    // beside it, the temporary
  }
  EXPECT_EQ(harness::read_file(path), "old contents\n");  // dropped without commit
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.txt"});

  sphtrans_cli::OutputTextFile file;
  ASSERT_EQ(file.create("output file", path.c_str()), "");
  EXPECT_TRUE(file.print("%s\n", "new"));
  EXPECT_EQ(file.commit(), "");
  EXPECT_EQ(harness::read_file(path), "new\n");
  // The second object is still alive here, so it is commit() itself, not the destructor, that has
  // to make the temporary name disappear.
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.txt"});
}

// A new file gets the mode fopen(path, "w") gives it; a replaced one keeps
// its permission bits and, where the process may set it, its owner.
TEST(OutputTextFile, NewFilesGetTheModeOfFopenReplacedOnesKeepModeAndOwner) {
  TempDir dir;
  const double v = 0.5;
  struct stat st;
  const std::string fresh = dir.file("new.txt");
  ASSERT_EQ(sphtrans_cli::write_values("output file", fresh.c_str(), &v, 1), "");
  ASSERT_EQ(stat(fresh.c_str(), &st), 0);
  // With the common mask 022, for example, the new file must have mode 0644.
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~current_umask());

  const bool root = geteuid() == 0;
  // Only root may give a file to another user. Any other user takes its own ids, which makes the
  // chown below a change to nothing and the owner checks easy to meet.
  const uid_t owner = root ? 65534 : geteuid();  // nobody
  const gid_t group = root ? 65534 : getegid();
  // 0444 has to stay last. Each round first rewrites the same file in place with write_file, which
  // an ordinary user could no longer do after the read-only round. That the file can still be
  // replaced in that round shows that the target itself is not opened for writing.
  for (mode_t mode : {0640, 0600, 0604, 0444}) {
    const std::string path = dir.file("kept.txt");
    harness::write_file(path, "old\n");
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    ASSERT_EQ(chown(path.c_str(), owner, group), 0);
    ASSERT_EQ(sphtrans_cli::write_values("output file", path.c_str(), &v, 1), "");
    EXPECT_EQ(harness::read_file(path), "0.5000000000000000\n");
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The wider mask 07777 takes in the set-user-ID, set-group-ID and sticky bits, so none of
    // these may appear on the replaced file either.
    EXPECT_EQ(st.st_mode & 07777, mode);
    EXPECT_EQ(st.st_uid, owner);
    EXPECT_EQ(st.st_gid, group);
  }
  if (!root) std::printf("owner kept only as its own owner: not root, cannot give files away\n");
}

// The temporary name is short and of its own, so any name that the file
// system takes can be replaced.
TEST(OutputTextFile, LongestNamesCanBeReplaced) {
  TempDir dir;
  const double v = 2.0;
  // 255 bytes is the longest name that the usual Linux file systems take, so nothing at all can be
  // appended to it. 250 leaves five bytes, too few for a dot and a six-letter random suffix.
  for (std::size_t length : {250, 255}) {
    const std::string path = dir.file(std::string(length, 'n'));
    harness::write_file(path, "old\n");
    EXPECT_EQ(sphtrans_cli::write_values("output file", path.c_str(), &v, 1), "") << length;
    EXPECT_EQ(harness::read_file(path), "2.0000000000000000\n") << length;
  }
  EXPECT_EQ(dir.entries(),
            (std::vector<std::string>{std::string(250, 'n'), std::string(255, 'n')}));
}

// A link is followed to its final target, the temporary file is made in the
// target's folder, and the links stay links. A dangling link gets its target
// created, as fopen(path, "w") would create it.
TEST(OutputTextFile, LinksAreFollowedToTheirFinalTarget) {
  TempDir dir;
  std::filesystem::create_directories(dir.file("data/deep"));
  harness::write_file(dir.file("data/real.txt"), "old\n");
  std::filesystem::create_symlink("data/real.txt", dir.file("out.txt"));
  {
    sphtrans_cli::OutputTextFile file;
    ASSERT_EQ(file.create("output file", dir.file("out.txt").c_str()), "");
    EXPECT_TRUE(file.print("new\n"));
    // Nothing new shows in the link's own folder while writing. A temporary made here could lie on
    // another file system than the target, and rename does not work across file systems.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"data", "out.txt"}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.file("data")),
                            std::filesystem::directory_iterator()),
              3);  // deep, real.txt and the temporary
    EXPECT_EQ(file.commit(), "");
  }
  EXPECT_EQ(harness::type_of(dir.file("out.txt")), mode_t(S_IFLNK));
  EXPECT_EQ(harness::read_file(dir.file("data/real.txt")), "new\n");

  // A chain: an absolute link to a relative one, which is read against its
  // own folder, not the first link's.
  harness::write_file(dir.file("data/deep/end.txt"), "old\n");
  std::filesystem::create_symlink("deep/end.txt", dir.file("data/middle"));
  std::filesystem::create_symlink(dir.file("data/middle"), dir.file("chain"));
  const double v = 3.0;
  // data/middle holds "deep/end.txt", which means data/deep/end.txt when read from its own folder.
  // Read from the folder of the first link it would be deep/end.txt, which does not exist, and the
  // write would fail.
  EXPECT_EQ(sphtrans_cli::write_values("output file", dir.file("chain").c_str(), &v, 1), "");
  EXPECT_EQ(harness::type_of(dir.file("chain")), mode_t(S_IFLNK));
  EXPECT_EQ(harness::type_of(dir.file("data/middle")), mode_t(S_IFLNK));
  EXPECT_EQ(harness::read_file(dir.file("data/deep/end.txt")), "3.0000000000000000\n");

  // Here only the last component is missing: data/deep exists, so new.txt can be created in it.
  std::filesystem::create_symlink("data/deep/new.txt", dir.file("dangling"));
  EXPECT_EQ(sphtrans_cli::write_values("output file", dir.file("dangling").c_str(), &v, 1), "");
  EXPECT_EQ(harness::type_of(dir.file("dangling")), mode_t(S_IFLNK));
  EXPECT_EQ(harness::read_file(dir.file("data/deep/new.txt")), "3.0000000000000000\n");

  // In this link the folder itself is missing. Folders are not created on the way, so the write
  // fails, and the message names the path as the caller gave it, not the link's target.
  std::filesystem::create_symlink("nowhere/x.txt", dir.file("lost"));
  EXPECT_EQ(sphtrans_cli::write_values("output file", dir.file("lost").c_str(), &v, 1),
            "output file '" + dir.file("lost") + "': cannot create it: No such file or directory");
  std::filesystem::create_symlink("data", dir.file("folder"));
  EXPECT_EQ(sphtrans_cli::write_values("output file", dir.file("folder").c_str(), &v, 1),
            "output file '" + dir.file("folder") + "': cannot create it: Is a directory");
  // The two links point at each other, so following them never reaches a file. The walk has to
  // give up with the system's own error for this, ELOOP, and not run for ever.
  std::filesystem::create_symlink("loop2", dir.file("loop1"));
  std::filesystem::create_symlink("loop1", dir.file("loop2"));
  EXPECT_EQ(sphtrans_cli::write_values("output file", dir.file("loop1").c_str(), &v, 1),
            "output file '" + dir.file("loop1") +
                "': cannot create it: Too many levels of symbolic links");

  // The list holds the links and the data folder alone. A temporary left by one of the failed
  // writes would show here, and so would a "nowhere" folder.
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"chain", "dangling", "data", "folder", "loop1",
                                                     "loop2", "lost", "out.txt"}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.file("data/deep")),
                          std::filesystem::directory_iterator()),
            2);  // end.txt, new.txt: no temporary left
}

TEST(OutputTextFile, DevicesAreWrittenThroughAndStayDevices) {
  TempDir dir;
  const double v[] = {1.0, -2.0};
  // The || stops at the first failure, so the harness prints its note once. GTEST_SKIP leaves the
  // test body, and nothing below runs without both devices.
  if (!harness::make_device(dir.file("null"), 3) || !harness::make_device(dir.file("full"), 7))
    GTEST_SKIP();
  EXPECT_EQ(sphtrans_cli::write_values("output file", dir.file("null").c_str(), v, 2), "");
  // This device accepts the open and refuses the data. The two lines are only 39 bytes, which a
  // buffered stream may hold until it is flushed, so an error that arrives as late as that must
  // still be reported.
  EXPECT_EQ(sphtrans_cli::write_values("output file", dir.file("full").c_str(), v, 2),
            "output file '" + dir.file("full") + "': cannot write it: No space left on device");
  std::filesystem::create_symlink("null", dir.file("to-null"));
  EXPECT_EQ(sphtrans_cli::write_values("output file", dir.file("to-null").c_str(), v, 2), "");
  EXPECT_EQ(harness::type_of(dir.file("null")), mode_t(S_IFCHR));
  EXPECT_EQ(harness::type_of(dir.file("full")), mode_t(S_IFCHR));
  EXPECT_EQ(harness::type_of(dir.file("to-null")), mode_t(S_IFLNK));
  // Had a device been replaced by renaming a temporary over it, it would now be a regular file.
  // The types above and this list rule out both that and a leftover temporary.
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"full", "null", "to-null"}));
}

TEST(OutputTextFile, FifosAndDescriptorsAreWrittenThrough) {
  TempDir dir;
  // Each line takes at least 19 bytes, so 5000 lines exceed 95000 bytes against the 65536 that a
  // Linux pipe holds by default. Eighths are exact in binary, so the decimal text has no rounding
  // in it.
  std::vector<double> v(5000);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = double(i) / 8;
  std::string expected;  // more than a pipe holds, so the reader must keep up
  char line[64];
  // The comma expression first fills `line` and then yields it, so that each pass appends the text
  // just formatted.
  for (double x : v) expected += (std::snprintf(line, sizeof line, "%.16f\n", x), line);

  const std::string fifo = dir.file("fifo");
  const int reader = harness::make_fifo_reader(fifo);
  ASSERT_GE(reader, 0);
  // The reading thread must run before the write starts, because write_values is called in this
  // thread and would wait for ever once the pipe was full.
  harness::Drain drain(reader);
  EXPECT_EQ(sphtrans_cli::write_values("output file", fifo.c_str(), v.data(), v.size()), "");
  // Comparing inside EXPECT_TRUE makes a mismatch report a plain false and not print two texts of
  // this size.
  EXPECT_TRUE(drain.finish() == expected);
  EXPECT_EQ(harness::type_of(fifo), mode_t(S_IFIFO));

  // /proc/self/fd/N of a pipe, as /dev/stdout or /dev/fd/N of a pipeline.
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  // Drain needs a read that returns at once when the pipe is empty. Only the read end gets the
  // flag; the write end stays blocking, so a full pipe makes the writer wait and not fail with
  // EAGAIN.
  ASSERT_EQ(fcntl(ends[0], F_SETFL, O_NONBLOCK), 0);
  harness::Drain pipe_drain(ends[0]);
  const std::string proc = "/proc/self/fd/" + std::to_string(ends[1]);
  EXPECT_EQ(sphtrans_cli::write_values("output file", proc.c_str(), v.data(), v.size()), "");
  close(ends[1]);
  // finish() also closes the descriptor that Drain was given, so ends[1] was the only end left for
  // the test to close.
  EXPECT_TRUE(pipe_drain.finish() == expected);

  // A descriptor of a file that no longer has a name is written in place.
  const int anonymous = open(dir.file("gone").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(anonymous, 0);
  ASSERT_EQ(unlink(dir.file("gone").c_str()), 0);
  const std::string gone = "/proc/self/fd/" + std::to_string(anonymous);
  // For an unlinked file the /proc link reads as the former path with " (deleted)" behind it.
  // Following that text as a name would create a stray file and leave the open one empty; the last
  // check of this test would show it.
  EXPECT_EQ(sphtrans_cli::write_values("output file", gone.c_str(), v.data(), 2), "");
  char back[64] = {};
  // Each line has 1 + 1 + 16 + 1 = 19 bytes. pread reads from offset 0 wherever the descriptor
  // stands, and the byte held back from the zeroed buffer ends the string for the next comparison.
  EXPECT_EQ(pread(anonymous, back, sizeof back - 1, 0), ssize_t(2 * 19));
  EXPECT_STREQ(back, "0.0000000000000000\n0.1250000000000000\n");
  close(anonymous);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"fifo"});
}

// The process's own standard output or error, here a socket (as a service
// manager gives one), which no open() by name reaches: written through that
// descriptor, which stays open.
TEST(OutputTextFile, OwnStandardStreamsAreWrittenThroughEvenWhenSockets) {
  const double v[2] = {0.5, -0.25};
  char expected[64];
  std::snprintf(expected, sizeof expected, "%.16f\n%.16f\n", v[0], v[1]);
  for (int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    std::fflush(fd == STDOUT_FILENO ? stdout : stderr);
    const int saved = dup(fd);
    ASSERT_GE(saved, 0);
    ASSERT_EQ(dup2(ends[0], fd), fd);
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const std::string problem = sphtrans_cli::write_values("output file", path.c_str(), v, 2);
    const bool stays_open = fcntl(fd, F_GETFD) != -1;
    dup2(saved, fd);  // before any report of a failure
    close(saved);
    close(ends[0]);
    EXPECT_EQ(problem, "") << "fd " << fd;
    EXPECT_TRUE(stays_open) << "fd " << fd;
    std::string got;
    char buffer[256];
    for (ssize_t n; (n = read(ends[1], buffer, sizeof buffer)) > 0;)
      got.append(buffer, std::size_t(n));
    close(ends[1]);
    EXPECT_EQ(got, expected) << "fd " << fd;
  }
}

// A socket cannot be opened as a file: refused as fopen refuses it, and kept.
TEST(OutputTextFile, SocketsAreRefusedAndKept) {
  TempDir dir;
  const std::string path = dir.file("socket");
  const int s = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(s, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  // sun_path is a short fixed array. The strict comparison leaves room for the terminating NUL,
  // which the memcpy below copies too, so an over-long temporary folder stops the test before the
  // copy.
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
  const double v = 1.0;
  // The text is that of ENXIO, which open gives for a socket. It says "cannot open it", as the
  // path exists and there is nothing to create.
  EXPECT_EQ(sphtrans_cli::write_values("output file", path.c_str(), &v, 1),
            "output file '" + path + "': cannot open it: No such device or address");
  EXPECT_EQ(harness::type_of(path), mode_t(S_IFSOCK));
  close(s);
}

TEST(OutputTextFile, FailuresNameTheFileAndLeaveNothingBehind) {
  TempDir dir;
  const double v = 1.0;
  const std::string nowhere = dir.file("no/such/folder/out.txt");
  EXPECT_EQ(sphtrans_cli::write_values("output file", nowhere.c_str(), &v, 1),
            "output file '" + nowhere + "': cannot create it: No such file or directory");
  // Not even the first of the missing folders may have been made.
  EXPECT_TRUE(dir.entries().empty());

  const std::string folder = dir.file("sub");
  std::filesystem::create_directory(folder);
  EXPECT_EQ(sphtrans_cli::write_values("output file", folder.c_str(), &v, 1),
            "output file '" + folder + "': cannot create it: Is a directory");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"sub"});
  // A temporary meant for this path could have ended up beside the folder or inside it; the list
  // above covers the first place and this line the second.
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

}  // namespace
