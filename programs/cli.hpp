// Operand parsing and text-file transfer shared by the command-line programs.
// Operands are read as atoi reads them, but an operand without digits or with
// a value outside int is refused instead of silently becoming 0 or garbage.
// Input files are split into white-space separated tokens, each of which must
// be a whole finite number as strtod reads it. Output files are written
// through a temporary file beside the target and renamed over it only when
// every byte has been written and closed without error.
//
// Each function returns an empty string on success, otherwise one line that
// names the operand or file and the problem, meant to follow "<program>: ".
#ifndef SPHTRANS_CLI_HPP
#define SPHTRANS_CLI_HPP

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace sphtrans_cli {

// atoi's reading (leading white space, an optional sign, decimal digits; what
// follows the digits is ignored), refusing operands without digits and values
// outside int. `name` is the operand's name in the usage line.
std::string parse_int_operand(const char *name, const char *text, int *value);

// The bandwidth operand: parse_int_operand's reading, then 1 <= bw <= max_bw,
// where `sizes` names what overflows beyond max_bw ("sizes", "table sizes").
std::string parse_bandwidth(const char *text, int max_bw, const char *sizes, int *bw);

// Whether `count` doubles fit the library's int sizes and the size type.
constexpr bool fits_int(std::int64_t count) { return count >= 0 && count <= INT_MAX; }
constexpr bool fits_memory(std::int64_t count) {
  return count >= 0 && std::uint64_t(count) <= SIZE_MAX / sizeof(double);
}

// The largest bw in 1 .. 46340 for which `fits` holds, where `fits` holds
// exactly on an initial range ((2bw)^2 overflows int from 23171 on); 0 if it
// fails already at bw = 1.
template <class Fits>
constexpr int largest_bw(Fits fits) {
  int lo = 0, hi = 46340;  // fits(lo) holds (or lo == 0); fits(hi + 1) fails
  while (lo < hi) {
    const int mid = lo + (hi - lo + 1) / 2;
    if (fits(mid)) lo = mid; else hi = mid - 1;
  }
  return lo;
}

// malloc of `count` doubles; nullptr with errno = ENOMEM when the byte count
// does not fit the size type.
double *alloc_doubles(std::size_t count);

// Tokens longer than this many bytes are refused without being read further.
inline constexpr std::size_t kLongestToken = 65536;

// Reads exactly `count` numbers from the text file at `path` into
// dest[0 .. count-1]; `what` names the file in messages ("signal file").
// Anything behind the numbers is not read. A refused token is quoted in the
// message, cut to 32 bytes, with every byte outside printable ASCII escaped.
std::string read_numbers(const char *what, const char *path, std::size_t count, double *dest);

// Reads 2 * `count` numbers that alternate between first[i] and second[i].
std::string read_number_pairs(const char *what, const char *path, std::size_t count,
                              double *first, double *second);

// An output text file written beside its target: create() makes the
// temporary file, commit() flushes, syncs, closes and renames it over the
// target. A file that is not committed is removed by the destructor, so a
// failed run leaves the target as it was.
class AtomicTextFile {
 public:
  AtomicTextFile() = default;
  AtomicTextFile(const AtomicTextFile &) = delete;
  AtomicTextFile &operator=(const AtomicTextFile &) = delete;
  ~AtomicTextFile();

  std::string create(const char *what, const char *path);
  // fprintf to the temporary file; false once a write has failed (the
  // failure is kept and reported by commit()).
  bool print(const char *format, ...) __attribute__((format(printf, 2, 3)));
  std::string commit();

 private:
  std::string failure(const char *action, int err) const;
  void discard();

  std::string what_, path_, temp_;
  FILE *stream_ = nullptr;
  int write_errno_ = 0;
};

// One value per line, "%.16f\n" each.
std::string write_values(const char *what, const char *path, const double *values,
                         std::size_t count);

// Per index the pair "%.15f\n%.15f\n": first[i] on one line, second[i] on the next.
std::string write_value_pairs(const char *what, const char *path, const double *first,
                              const double *second, std::size_t count);

// Prints "<program>: <message>" on standard error and returns exit status 1.
int fail(const char *program, const std::string &message);

}  // namespace sphtrans_cli

#endif  // SPHTRANS_CLI_HPP
