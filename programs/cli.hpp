// Operand parsing, text-file transfer and the memory reserve for FFTW shared
// by the command-line programs.
// Operands are read as atoi reads them, but an operand without digits or with
// a value outside int is refused instead of silently becoming 0 or garbage.
// Input files are read as fscanf(f, "%lf") reads them, one call per number:
// the same values from the same bytes, stopping at the same place. Refused
// are only the readings that would go wrong without a word: nan and inf in
// any spelling, values beyond the range of double (which fscanf makes
// infinite), an item fscanf cannot read, an item longer than kLongestToken
// bytes, and too few numbers. An output path that names a regular file (or
// nothing yet) is written through a temporary file in the folder of its
// final target and renamed over that target only when every byte has been
// written and closed without error; the program's own standard output or
// error, and any other existing path (device, FIFO, terminal), is written
// straight through.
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

#include <sys/stat.h>

#include "sphtrans.h"

namespace sphtrans_cli {

// atoi's reading (leading white space, an optional sign, decimal digits; what
// follows the digits is ignored), refusing operands without digits and values
// outside int. `name` is the operand's name in the usage line.
std::string parse_int_operand(const char *name, const char *text, int *value);

// The bandwidth operand: parse_int_operand's reading, then the library's
// valid range 1 <= bw <= SPHTRANS_MAX_BW.
std::string parse_bandwidth(const char *text, int *bw);

// Whether `count` doubles fit the library's int sizes and the size type.
constexpr bool fits_int(std::int64_t count) { return count >= 0 && count <= INT_MAX; }
constexpr bool fits_memory(std::int64_t count) {
  return count >= 0 && std::uint64_t(count) <= SIZE_MAX / sizeof(double);
}

// TableSize (m, bw) of the library in 64 bits, for the compile-time checks
// that the valid bandwidths keep every size within int.
constexpr std::int64_t table_size(std::int64_t m, std::int64_t bw) {
  const std::int64_t h = bw / 2, r = m % 2, q = m / 2;
  return bw % 2 != 0 ? h * (h + 1) + (h + 1) * ((m + 1) % 2) - q * (q + 1)
                     : (h - r) * (h - r + 1) + h * r - q * (q + 1);
}

// malloc of `count` doubles; nullptr with errno = ENOMEM when the byte count
// does not fit the size type.
double *alloc_doubles(std::size_t count);

// Items longer than this many bytes are refused without being read further.
inline constexpr std::size_t kLongestToken = 65536;

// FFTW does not return NULL when it cannot allocate: it aborts the process.
// A program takes this reserve before its large blocks and gives it back
// just before FFTW first runs, so that a run short of memory fails on its
// blocks, with its own message, instead of inside FFTW. FFTW's plans and
// executions of one run hold at most 0.75 MiB at bw <= SPHTRANS_MAX_BW
// (measured, most at prime bandwidths); the rest is room for malloc's
// padding, stdio and the stack, and covers the 2 MiB that the convolution
// holds back in its turn in globefilter.
class FftwReserve {
 public:
  static constexpr std::size_t kBytes = std::size_t(3) << 20;

  FftwReserve() = default;
  FftwReserve(const FftwReserve &) = delete;
  FftwReserve &operator=(const FftwReserve &) = delete;
  ~FftwReserve() { release(); }

  bool take();  // false, with errno set, when it cannot be had
  void release();

 private:
  void *block_ = nullptr;
};

// Reads exactly `count` numbers from the text file at `path` into
// dest[0 .. count-1]; `what` names the file in messages ("signal file").
// The byte after the last number is read and pushed back, as fscanf does;
// nothing beyond it is read. A refused item
// is quoted in the message, cut to 32 bytes, with every byte outside
// printable ASCII escaped; one that fscanf cannot read is quoted up to the
// next white space.
std::string read_numbers(const char *what, const char *path, std::size_t count, double *dest);

// read_numbers from a stream already open, which is left where `count` calls
// of fscanf(f, "%lf") leave it; `path` only names it in messages.
std::string read_numbers_from(FILE *f, const char *what, const char *path, std::size_t count,
                              double *dest);

// Reads 2 * `count` numbers that alternate between first[i] and second[i].
std::string read_number_pairs(const char *what, const char *path, std::size_t count, double *first,
                              double *second);

// An output text file. create() decides how the path is written: a regular
// file, or a name that does not exist yet, is written to a temporary file in
// the folder of the final target (symbolic links followed) and renamed over
// it by commit(), keeping the permission bits and, where allowed, the owner
// of the file it replaces; when no file can be made in that folder, or the
// folder refuses the rename (EPERM, EBUSY), an existing writable file is
// written in place. A path that leads to the file open as standard output or
// error is written through a duplicate of that descriptor, after what the
// stream holds. Any other existing path is opened as fopen(path, "w") opens
// it and written straight through. A temporary file that is not committed is
// removed by the destructor, so a failed run leaves a replaced target as it
// was.
class OutputTextFile {
 public:
  OutputTextFile() = default;
  OutputTextFile(const OutputTextFile &) = delete;
  OutputTextFile &operator=(const OutputTextFile &) = delete;
  ~OutputTextFile();

  std::string create(const char *what, const char *path);
  // fprintf to the file; false once a write has failed (the failure is kept
  // and reported by commit()).
  bool print(const char *format, ...) __attribute__((format(printf, 2, 3)));
  // fwrite of `count` bytes, failing and kept as print's failures are.
  bool write(const char *bytes, std::size_t count);
  std::string commit();

 private:
  enum class Way { kReplace, kInPlace, kThrough };
  std::string failure(const char *action, int err) const;
  std::string open_directly(const char *path, int flags, Way way);
  std::string share_stream(int fd);
  std::string replace(const std::string &target, const struct stat *existing);
  std::string copy_into_target(int source, const std::string &refused);
  void discard();

  std::string what_, path_, target_;
  Way way_ = Way::kReplace;
  FILE *stream_ = nullptr;
  bool has_temp_ = false;
  int write_errno_ = 0;
};

// Makes INT, TERM and HUP remove the temporary file of an OutputTextFile
// being written and then end the process by that signal, as if unhandled.
// Signals that are ignored when it is called (nohup, background jobs) stay
// ignored.
void remove_temporary_file_on_signals();

// The bytes of printf("%.*f", precision, value) for precision >= 0, in the
// C locale and the default rounding mode, written from `first` without a
// NUL: every decimal exact, exact ties to even, "-0.000..." for negative
// values that round to zero, "nan" and "inf" with their sign. Returns their
// end, or nullptr when [first, last) cannot hold them; fixed_width(precision)
// bytes always can.
char *format_fixed(char *first, char *last, double value, int precision);
constexpr std::size_t fixed_width(int precision) {
  return 1 + 309 + 1 + std::size_t(precision);  // sign, DBL_MAX's digits, point
}

// One value per line, "%.16f\n" each.
std::string write_values(const char *what, const char *path, const double *values,
                         std::size_t count);

// Per index the pair "%.15f\n%.15f\n": first[i] on one line, second[i] on the next.
std::string write_value_pairs(const char *what, const char *path, const double *first,
                              const double *second, std::size_t count);

// Flushes standard output; `what` names its contents ("the report") in the
// message when something written to it was lost.
std::string flush_standard_output(const char *what);

// Prints "<program>: <message>" on standard error and returns exit status 1.
int fail(const char *program, const std::string &message);

}  // namespace sphtrans_cli

#endif  // SPHTRANS_CLI_HPP
