// The programs' number output against the C library's own: format_fixed
// byte for byte as snprintf("%.*f") on the values where fixed-point printing
// goes wrong (zeros and subnormals, exact decimal ties, carries, the longest
// integers, non-finite values) and on a million random bit patterns; and the
// files of write_values and write_value_pairs, over many blocks, as the
// "%.16f\n" and "%.15f\n%.15f\n" lines that fprintf writes.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli.hpp"
#include "harness.hpp"

namespace {

using harness::TempDir;

std::string printf_fixed(double value, int precision) {
  char text[400];
  const int n = std::snprintf(text, sizeof text, "%.*f", precision, value);
  return n < 0 || std::size_t(n) >= sizeof text ? "<snprintf failed>" : std::string(text, n);
}

// In a buffer of exactly the width format_fixed promises, so that the
// sanitizers see any byte beyond it.
std::string formatted(double value, int precision) {
  std::vector<char> text(sphtrans_cli::fixed_width(precision));
  char *end = sphtrans_cli::format_fixed(text.data(), text.data() + text.size(), value, precision);
  return end == nullptr ? "<no room>" : std::string(text.data(), end);
}

std::string hex(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%a", value);
  return text;
}

double below(double x) { return std::nextafter(x, -INFINITY); }
double above(double x) { return std::nextafter(x, INFINITY); }

// Positive values and their negatives.
std::vector<double> hard_values() {
  std::vector<double> v = {
      0.0, DBL_TRUE_MIN, 2 * DBL_TRUE_MIN, 0x1p-1060, 0x0.fffffffffffffp-1022, DBL_MIN,
      // half a unit of the 16th and of the 15th decimal and their neighbours
      5e-17, 4.9999999999999996e-17, below(5e-17), above(5e-17), 5e-16, below(5e-16), above(5e-16),
      1e-16, 1e-15, 6e-17, 4e-17,
      // carries through every digit
      below(1.0), below(10.0), below(1e6), 0.99999999999999995, 9.9999999999999995, 0.5, 1.0, 0.1,
      0.2, 0.3, 2.0 / 3, 123456789.125,
      // the integers printf prints all of
      1e15, 0x1p53, above(0x1p53), 1e17, 1e22, 1e23, 0x1p100, 1e300, DBL_MAX, below(DBL_MAX)};
  // m * 2^-k for odd m has exactly k decimals, the last a 5: an exact tie at
  // precision k - 1, which printf rounds to even.
  const std::uint64_t odd[] = {1,
                               3,
                               5,
                               7,
                               9,
                               11,
                               13,
                               15,
                               19,
                               25,
                               1001,
                               12345,
                               999999,
                               1 << 20,
                               3 << 20,
                               0xfffff,
                               (1ull << 53) - 1,
                               (1ull << 52) + 1,
                               0x1234567ull,
                               0x1fffffffffffffull - 2};
  for (int k : {15, 16, 17, 18}) {
    for (std::uint64_t m : odd) {
      const std::uint64_t m_odd = m | 1;
      const double tie = std::ldexp(double(m_odd), -k);
      for (double x : {tie, below(tie), above(tie)}) v.push_back(x);
    }
  }
  const std::size_t positive = v.size();
  for (std::size_t i = 0; i < positive; ++i) v.push_back(-v[i]);
  return v;
}

TEST(FormatFixed, HardValuesAsPrintfAtEveryPrecisionUpToTwenty) {
  for (double x : hard_values())
    for (int precision = 0; precision <= 20; ++precision)
      ASSERT_EQ(formatted(x, precision), printf_fixed(x, precision))
          << "format_fixed(" << hex(x) << ", " << precision << ")";
}

// The writers never get one from the programs, but print them as printf does.
TEST(FormatFixed, NonFiniteValuesAsPrintf) {
  const double values[] = {INFINITY,
                           -INFINITY,
                           std::numeric_limits<double>::quiet_NaN(),
                           -std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::signaling_NaN(),
                           std::bit_cast<double>(std::uint64_t(0x7ff0000000000001)),
                           std::bit_cast<double>(std::uint64_t(0xfff0000000000001)),
                           std::bit_cast<double>(std::uint64_t(0xffffffffffffffff))};
  for (double x : values)
    for (int precision : {0, 15, 16})
      EXPECT_EQ(formatted(x, precision), printf_fixed(x, precision))
          << "format_fixed(" << hex(x) << ", " << precision << ")";
}

TEST(FormatFixed, RefusesARangeTooShortAndWritesNothingBeyondTheNumber) {
  for (double x : {-DBL_MAX, -0.0, 0.5, 1e300}) {
    const std::string expected = printf_fixed(x, 16);
    std::vector<char> text(expected.size() + 1, '#');
    EXPECT_EQ(sphtrans_cli::format_fixed(text.data(), text.data() + expected.size() - 1, x, 16),
              nullptr)
        << hex(x);
    EXPECT_EQ(sphtrans_cli::format_fixed(text.data(), text.data() + expected.size(), x, 16),
              text.data() + expected.size())
        << hex(x);
    EXPECT_EQ(std::string(text.data(), expected.size()), expected);
    EXPECT_EQ(text[expected.size()], '#') << hex(x);
  }
}

// Random bit patterns lie mostly far below the last decimal or far above one
// (hundreds of digits); the second sweep keeps to the binades where the
// decimals carry the value.
TEST(FormatFixed, AMillionRandomDoublesAsPrintf) {
  struct Sweep {
    const char *name;
    int lowest_binade, highest_binade;  // of the exponent field's range
  };
  const Sweep sweeps[] = {{"all exponents", 0, 2046}, {"2^-60 .. 2^60", 1023 - 60, 1023 + 60}};
  std::mt19937_64 random(20261229);
  for (const Sweep &s : sweeps) {
    std::uniform_int_distribution<std::uint64_t> binade(std::uint64_t(s.lowest_binade),
                                                        std::uint64_t(s.highest_binade));
    int failures = 0;
    for (int i = 0; i < 500000 && failures < 5; ++i) {
      const std::uint64_t bits = (random() & 0x800fffffffffffffull) | (binade(random) << 52);
      const double x = std::bit_cast<double>(bits);
      for (int precision : {15, 16}) {
        const std::string got = formatted(x, precision), expected = printf_fixed(x, precision);
        if (got != expected) {
          ++failures;
          ADD_FAILURE() << s.name << ": format_fixed(" << hex(x) << ", " << precision << ") gives "
                        << got << ", printf " << expected;
        }
      }
    }
  }
}

// Long lines (DBL_MAX prints 309 digits) and short ones mixed, so that lines
// of every length meet the ends of the blocks.
std::vector<double> many_values(std::size_t count) {
  const std::vector<double> hard = hard_values();
  std::mt19937_64 random(7);
  std::vector<double> v(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t r = random();
    if (r % 5 == 0)
      v[i] = hard[r / 5 % hard.size()];
    else
      v[i] = std::ldexp(double(std::int64_t(r >> 10)) * 0x1p-53, int(r % 7) - 3);
  }
  return v;
}

TEST(WriteValues, FilesAreThoseOfFprintfOverManyBlocks) {
  TempDir dir;
  for (std::size_t count : {0u, 1u, 5000u, 40000u}) {
    const std::vector<double> v = many_values(count);
    std::string expected;
    for (double x : v) expected += printf_fixed(x, 16) + "\n";
    ASSERT_EQ(sphtrans_cli::write_values("output file", dir.file("out").c_str(), v.data(), count),
              "");
    EXPECT_TRUE(harness::read_file(dir.file("out")) == expected) << count << " values";
  }
}

TEST(WriteValuePairs, FilesAreThoseOfFprintfOverManyBlocks) {
  TempDir dir;
  for (std::size_t count : {0u, 1u, 2500u, 20000u}) {
    const std::vector<double> re = many_values(count), im = many_values(count + 1);
    std::string expected;
    for (std::size_t i = 0; i < count; ++i)
      expected += printf_fixed(re[i], 15) + "\n" + printf_fixed(im[i + 1], 15) + "\n";
    ASSERT_EQ(sphtrans_cli::write_value_pairs("output file", dir.file("out").c_str(), re.data(),
                                              im.data() + 1, count),
              "");
    EXPECT_TRUE(harness::read_file(dir.file("out")) == expected) << count << " pairs";
  }
}

// The first block that cannot be written ends the writing and is the
// message; a replaced file stays as it was.
TEST(WriteValues, AFailedBlockIsReportedAndNothingIsReplaced) {
  TempDir dir;
  const std::vector<double> v = many_values(100000);
  const std::string full = dir.file("full");
  if (harness::make_device(full, 7)) {
    EXPECT_EQ(sphtrans_cli::write_values("output file", full.c_str(), v.data(), v.size()),
              "output file '" + full + "': cannot write it: No space left on device");
    EXPECT_EQ(sphtrans_cli::write_value_pairs("output file", full.c_str(), v.data(), v.data(),
                                              v.size() / 2),
              "output file '" + full + "': cannot write it: No space left on device");
  }

  // Past a file size limit, with SIGXFSZ ignored: EFBIG in the third block.
  const std::string kept = dir.file("kept");
  harness::write_file(kept, "old\n");
  rlimit old_limit;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  const rlimit limit{150000, old_limit.rlim_max};
  struct sigaction ignore = {}, old_action;
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &old_action), 0);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  const std::string problem =
      sphtrans_cli::write_values("output file", kept.c_str(), v.data(), v.size());
  setrlimit(RLIMIT_FSIZE, &old_limit);
  sigaction(SIGXFSZ, &old_action, nullptr);
  EXPECT_EQ(problem, "output file '" + kept + "': cannot write it: File too large");
  EXPECT_EQ(harness::read_file(kept), "old\n");

  // A pipe without a reader: EPIPE, with SIGPIPE ignored as a shell may leave it.
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  const std::string proc = "/proc/self/fd/" + std::to_string(ends[1]);
  ASSERT_EQ(sigaction(SIGPIPE, &ignore, &old_action), 0);
  EXPECT_EQ(sphtrans_cli::write_values("output file", proc.c_str(), v.data(), v.size()),
            "output file '" + proc + "': cannot write it: Broken pipe");
  sigaction(SIGPIPE, &old_action, nullptr);
  close(ends[1]);
  std::vector<std::string> left = {"kept"};  // no temporary file
  if (harness::exists(full)) left.insert(left.begin(), "full");
  EXPECT_EQ(dir.entries(), left);
}

}  // namespace
