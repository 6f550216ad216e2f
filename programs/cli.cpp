// Operand parsing, number reading and atomic text output for the programs.
// Reading goes through fscanf("%lf") so that the accepted number syntax is
// the C library's; writing goes through a mkstemp file in the target's folder
// so that rename() replaces the target in one step or not at all.
#include "cli.hpp"

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace sphtrans_cli {

namespace {

std::string quoted(const char *text) { return std::string("'") + text + "'"; }

std::string file_label(const char *what, const char *path) {
  return std::string(what) + " " + quoted(path);
}

// Reads `total` numbers, handing number i to store(i, value).
template <class Store>
std::string read_into(const char *what, const char *path, std::size_t total, Store store) {
  FILE *f = std::fopen(path, "r");
  if (f == nullptr) return file_label(what, path) + ": cannot open it: " + std::strerror(errno);
  std::string problem;
  for (std::size_t i = 0; i < total && problem.empty(); ++i) {
    double x;
    errno = 0;
    const int got = std::fscanf(f, "%lf", &x);
    if (got == 1) {
      store(i, x);
    } else if (got == EOF && std::ferror(f)) {
      problem = file_label(what, path) + ": cannot read it: " +
                std::strerror(errno != 0 ? errno : EIO);
    } else if (got == EOF) {
      problem = file_label(what, path) + " holds only " + std::to_string(i) + " numbers, " +
                std::to_string(total) + " are needed";
    } else {
      char token[33] = "";
      if (std::fscanf(f, "%32s", token) != 1) token[0] = '\0';
      problem = file_label(what, path) + ": item " + std::to_string(i + 1) +
                " is not a number: " + quoted(token);
    }
  }
  std::fclose(f);  // opened for reading only: nothing to lose
  return problem;
}

}  // namespace

std::string parse_int_operand(const char *name, const char *text, int *value) {
  const char *p = text;
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  const char *digits = (*p == '+' || *p == '-') ? p + 1 : p;
  if (!std::isdigit(static_cast<unsigned char>(*digits)))
    return std::string(name) + " is not a number: " + quoted(text);
  errno = 0;
  char *end = nullptr;
  const long long v = std::strtoll(p, &end, 10);
  if (errno == ERANGE || v < INT_MIN || v > INT_MAX)
    return std::string(name) + " is outside the range of int: " + quoted(text);
  *value = int(v);
  return {};
}

std::string parse_bandwidth(const char *text, int *bw) {
  if (std::string problem = parse_int_operand("bw", text, bw); !problem.empty()) return problem;
  if (*bw < 1) return "bw must be at least 1, got " + std::to_string(*bw);
  if (*bw > SPHTRANS_MAX_BW)
    return "bw = " + std::to_string(*bw) + " is too large: results are accurate only up to bw = " +
           std::to_string(SPHTRANS_MAX_BW);
  return {};
}

double *alloc_doubles(std::size_t count) {
  if (count > SIZE_MAX / sizeof(double)) {
    errno = ENOMEM;
    return nullptr;
  }
  return static_cast<double *>(std::malloc(count * sizeof(double)));
}

bool FftwReserve::take() {
  release();
  block_ = std::malloc(kBytes);
  return block_ != nullptr;
}

void FftwReserve::release() {
  std::free(block_);
  block_ = nullptr;
}

std::string read_numbers(const char *what, const char *path, std::size_t count, double *dest) {
  return read_into(what, path, count, [dest](std::size_t i, double x) { dest[i] = x; });
}

std::string read_number_pairs(const char *what, const char *path, std::size_t count,
                              double *first, double *second) {
  return read_into(what, path, 2 * count, [first, second](std::size_t i, double x) {
    if (i % 2 == 0)
      first[i / 2] = x;
    else
      second[i / 2] = x;
  });
}

AtomicTextFile::~AtomicTextFile() { discard(); }

std::string AtomicTextFile::failure(const char *action, int err) const {
  return file_label(what_.c_str(), path_.c_str()) + ": " + action + ": " + std::strerror(err);
}

void AtomicTextFile::discard() {
  if (stream_ != nullptr) std::fclose(stream_);
  stream_ = nullptr;
  if (!temp_.empty()) unlink(temp_.c_str());
  temp_.clear();
}

std::string AtomicTextFile::create(const char *what, const char *path) {
  discard();
  what_ = what;
  path_ = path;
  write_errno_ = 0;
  std::vector<char> name(path_.begin(), path_.end());
  for (char c : std::string(".XXXXXX")) name.push_back(c);
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) return failure("cannot create it", errno);
  temp_ = name.data();
  // mkstemp makes the file private; give it the mode fopen(path, "w") would.
  const mode_t mask = umask(0);
  umask(mask);
  if (fchmod(fd, 0666 & ~mask) != 0 || (stream_ = fdopen(fd, "w")) == nullptr) {
    const int err = errno;
    close(fd);
    discard();
    return failure("cannot create it", err);
  }
  return {};
}

bool AtomicTextFile::print(const char *format, ...) {
  if (stream_ == nullptr || write_errno_ != 0) return false;
  va_list args;
  va_start(args, format);
  errno = 0;
  const int n = std::vfprintf(stream_, format, args);
  va_end(args);
  if (n < 0) write_errno_ = errno != 0 ? errno : EIO;
  return n >= 0;
}

std::string AtomicTextFile::commit() {
  if (stream_ == nullptr) return failure("cannot write it", EBADF);
  int err = write_errno_;
  errno = 0;
  if (err == 0 && (std::fflush(stream_) != 0 || std::ferror(stream_)))
    err = errno != 0 ? errno : EIO;
  if (err == 0 && fsync(fileno(stream_)) != 0) err = errno;
  if (err != 0) {
    discard();
    return failure("cannot write it", err);
  }
  FILE *s = stream_;
  stream_ = nullptr;
  if (std::fclose(s) != 0) {
    err = errno;
    discard();
    return failure("cannot close it", err);
  }
  if (std::rename(temp_.c_str(), path_.c_str()) != 0) {
    err = errno;
    discard();
    return failure("cannot create it", err);
  }
  temp_.clear();
  return {};
}

std::string write_values(const char *what, const char *path, const double *values,
                         std::size_t count) {
  AtomicTextFile file;
  std::string problem = file.create(what, path);
  for (std::size_t i = 0; i < count && problem.empty(); ++i)
    if (!file.print("%.16f\n", values[i])) break;
  return problem.empty() ? file.commit() : problem;
}

std::string write_value_pairs(const char *what, const char *path, const double *first,
                              const double *second, std::size_t count) {
  AtomicTextFile file;
  std::string problem = file.create(what, path);
  for (std::size_t i = 0; i < count && problem.empty(); ++i)
    if (!file.print("%.15f\n%.15f\n", first[i], second[i])) break;
  return problem.empty() ? file.commit() : problem;
}

int fail(const char *program, const std::string &message) {
  std::fprintf(stderr, "%s: %s\n", program, message.c_str());
  return 1;
}

}  // namespace sphtrans_cli
