// Operand parsing, number reading and text output for the programs. Numbers
// are scanned byte by byte as glibc's fscanf("%lf") scans them and converted
// by strtod, as fscanf converts them, so that files written for a C reader
// read as it reads them; scanning by hand is what lets an item be capped in
// length and its nan, inf or overflow be refused by name. Output to a regular
// file goes through a mkstemp file in the target's folder so that rename()
// replaces the target in one step or not at all. Values are written by
// std::to_chars, exact as printf's "%f" and several times faster, into blocks
// that go out in one fwrite each.
#include "cli.hpp"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sphtrans_cli {

namespace {

std::string quoted(const char *text) { return std::string("'") + text + "'"; }

std::string file_label(const char *what, const char *path) {
  return std::string(what) + " " + quoted(path);
}

// The token as a message shows it: at most 32 bytes, printable ASCII as it
// is (a backslash doubled), every other byte as \xHH, so that no byte of the
// file reaches the terminal raw.
constexpr std::size_t kShown = 32;
std::string shown_token(const std::string &token) {
  std::string text = "'";
  for (std::size_t i = 0; i < token.size() && i < kShown; ++i) {
    const unsigned char c = static_cast<unsigned char>(token[i]);
    if (c == '\\') {
      text += "\\\\";
    } else if (c >= 0x20 && c < 0x7f) {
      text += char(c);
    } else {
      static const char hex[] = "0123456789abcdef";
      text += "\\x";
      text += hex[c >> 4];
      text += hex[c & 15];
    }
  }
  text += "'";
  if (token.size() > kShown) text += "...";
  return text;
}

// The white space of fscanf and isspace in the C locale.
bool is_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_hex_digit(int c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int lower(int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

enum class Item { kRead, kEnd, kNotNumber, kTooLong };

// After a matching failure: the item's text on to the next white space, as
// much of it as a message shows.
Item not_a_number(FILE *f, std::string &text) {
  for (int c; text.size() <= kShown && (c = getc_unlocked(f)) != EOF && !is_space(c);)
    text.push_back(char(c));
  return Item::kNotNumber;
}

// Takes the letters of `word` in any case from `f`, `c` holding the first
// byte; false, with `c` the byte that differs, when one does not match.
bool take_word(FILE *f, std::string &text, int &c, const char *word) {
  for (;;) {
    if (lower(c) != *word) return false;
    text.push_back(char(c));
    if (*++word == '\0') return true;
    c = getc_unlocked(f);
  }
}

// The characters that fscanf(f, "%lf") takes for its next number, in `text`,
// with the stream left where fscanf leaves it: after white space, an optional
// sign, then "nan", "inf", "infinity" (any case) or a run of the characters a
// decimal or "0x" hexadecimal number may hold, each in its place; the first
// byte that cannot continue the run is pushed back. The run may end in a
// dangling exponent ("1e+") that strtod then leaves unused, and is lost.
// fscanf grows its buffer for as long as the run goes on; here an item is
// refused at its (kLongestToken + 1)th byte, so memory stays bounded.
Item next_item(FILE *f, std::string &text) {
  text.clear();
  int c;
  do c = getc_unlocked(f);
  while (c != EOF && is_space(c));
  if (c == EOF) return Item::kEnd;
  std::size_t prefix = 0;  // sign and "0x": not yet a number
  if (c == '+' || c == '-') {
    text.push_back(char(c));
    prefix = 1;
    if ((c = getc_unlocked(f)) == EOF) return Item::kNotNumber;
  }
  if (lower(c) == 'n' || lower(c) == 'i') {
    const bool nan = lower(c) == 'n';
    bool whole = take_word(f, text, c, nan ? "nan" : "inf");
    // fscanf takes no "(chars)" after "nan"; an 'i' after "inf" commits it
    // to "infinity".
    if (whole && !nan) {
      c = getc_unlocked(f);
      if (lower(c) == 'i')
        whole = take_word(f, text, c, "inity");
      else if (c != EOF)
        ungetc(c, f);
    }
    if (whole) return Item::kRead;
    if (c != EOF) ungetc(c, f);
    return not_a_number(f, text);
  }
  bool hex = false, digit = false, dot = false, exponent = false;
  if (c == '0') {
    text.push_back('0');
    c = getc_unlocked(f);
    if (lower(c) == 'x') {
      text.push_back(char(c));
      prefix += 2;
      hex = true;
      c = getc_unlocked(f);
    } else {
      digit = true;
    }
  }
  const int exponent_char = hex ? 'p' : 'e';
  for (;; c = getc_unlocked(f)) {
    if (is_digit(c) || (hex && !exponent && is_hex_digit(c))) {
      digit = true;
    } else if (digit && !exponent && lower(c) == exponent_char) {
      exponent = dot = true;
    } else if (c == '.' && !dot) {
      dot = true;
    } else if (!((c == '+' || c == '-') && exponent && lower(text.back()) == exponent_char)) {
      if (c != EOF) ungetc(c, f);
      break;
    }
    text.push_back(char(c));
    if (text.size() > kLongestToken) return Item::kTooLong;
  }
  return text.size() == prefix ? not_a_number(f, text) : Item::kRead;
}

// Reads `total` numbers, handing number i to store(i, value).
template <class Store>
std::string read_into(FILE *f, const char *what, const char *path, std::size_t total, Store store) {
  std::string problem, text;
  text.reserve(kLongestToken + 1);
  for (std::size_t i = 0; i < total && problem.empty(); ++i) {
    errno = 0;
    Item got = next_item(f, text);
    if (std::ferror(f))
      return file_label(what, path) +
             ": cannot read it: " + std::strerror(errno != 0 ? errno : EIO);
    double x = 0.0;
    bool out_of_range = false;
    if (got == Item::kRead) {
      char *end = nullptr;
      errno = 0;
      x = std::strtod(text.c_str(), &end);
      out_of_range = errno == ERANGE && std::isinf(x);
      // Nothing but a point and its sign ("-."): fscanf fails on it too.
      if (end == text.c_str()) got = not_a_number(f, text);
    }
    auto item = [&]() { return file_label(what, path) + ": item " + std::to_string(i + 1); };
    if (got == Item::kEnd)
      problem = file_label(what, path) + " holds only " + std::to_string(i) + " numbers, " +
                std::to_string(total) + " are needed";
    else if (got == Item::kTooLong)
      problem = item() + " is longer than " + std::to_string(kLongestToken) +
                " bytes: " + shown_token(text);
    else if (got == Item::kNotNumber)
      problem = item() + " is not a number: " + shown_token(text);
    else if (out_of_range)
      problem = item() + " is outside the range of double: " + shown_token(text);
    else if (!std::isfinite(x))
      problem = item() + " is not a finite number: " + shown_token(text);
    else
      store(i, x);
  }
  return problem;
}

// Opens `path` and reads from it with read_into.
template <class Store>
std::string read_file_into(const char *what, const char *path, std::size_t total, Store store) {
  FILE *f = std::fopen(path, "r");
  if (f == nullptr) return file_label(what, path) + ": cannot open it: " + std::strerror(errno);
  std::string problem = read_into(f, what, path, total, store);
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
    return "bw = " + std::to_string(*bw) +
           " is too large: results are accurate only up to bw = " + std::to_string(SPHTRANS_MAX_BW);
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
  return read_file_into(what, path, count, [dest](std::size_t i, double x) { dest[i] = x; });
}

std::string read_numbers_from(FILE *f, const char *what, const char *path, std::size_t count,
                              double *dest) {
  return read_into(f, what, path, count, [dest](std::size_t i, double x) { dest[i] = x; });
}

std::string read_number_pairs(const char *what, const char *path, std::size_t count, double *first,
                              double *second) {
  return read_file_into(what, path, 2 * count, [first, second](std::size_t i, double x) {
    if (i % 2 == 0)
      first[i / 2] = x;
    else
      second[i / 2] = x;
  });
}

// ---- output files ----

namespace {

// The one temporary file that a signal removes. The path is written only
// while INT, TERM and HUP are blocked, so the handler never sees half of it.
char temp_path[PATH_MAX];
volatile sig_atomic_t temp_registered = 0;

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

class CleanupSignalsBlocked {
 public:
  CleanupSignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kCleanupSignals) sigaddset(&set, sig);
    sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~CleanupSignalsBlocked() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  CleanupSignalsBlocked(const CleanupSignalsBlocked &) = delete;
  CleanupSignalsBlocked &operator=(const CleanupSignalsBlocked &) = delete;

 private:
  sigset_t old_;
};

// Only async-signal-safe calls. The signal stays blocked while the handler
// runs, so the raise() takes effect, with the default action, on return.
void remove_temp_and_reraise(int sig) {
  if (temp_registered) unlink(temp_path);
  signal(sig, SIG_DFL);
  raise(sig);
}

// `path` with each symbolic link of its last component followed, as open()
// follows them, to a name that is not a link (and may not exist). A relative
// link is read against the folder of the link itself.
std::string final_target(const std::string &path, int *err) {
  std::string name = path;
  for (int hops = 0;; ++hops) {
    struct stat st;
    if (lstat(name.c_str(), &st) != 0) {
      if (errno == ENOENT) return name;  // a new file, or a dangling link's target
      *err = errno;
      return {};
    }
    if (!S_ISLNK(st.st_mode)) return name;
    if (hops == 40) {  // the kernel's own limit
      *err = ELOOP;
      return {};
    }
    std::vector<char> link(256);
    ssize_t n;
    while ((n = readlink(name.c_str(), link.data(), link.size())) >= ssize_t(link.size()))
      link.resize(2 * link.size());
    if (n < 0) {
      *err = errno;
      return {};
    }
    const std::string content(link.data(), std::size_t(n));
    const std::size_t slash = name.rfind('/');
    if (content.empty() || content[0] == '/' || slash == std::string::npos)
      name = content;
    else
      name = name.substr(0, slash + 1) + content;
  }
}

// Whether `fd` is open for writing on the file that `st` describes.
bool writes_to(int fd, const struct stat &st) {
  struct stat open_file;
  const int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY && fstat(fd, &open_file) == 0 &&
         open_file.st_dev == st.st_dev && open_file.st_ino == st.st_ino;
}

// Writes the whole of `size` bytes, resuming after short writes.
int write_all(int fd, const char *bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    bytes += n;
    size -= std::size_t(n);
  }
  return 0;
}

std::string folder_of(const std::string &path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

void remove_temporary_file_on_signals() {
  for (int sig : kCleanupSignals) {
    struct sigaction old;
    if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction action = {};
    action.sa_handler = remove_temp_and_reraise;
    sigemptyset(&action.sa_mask);
    for (int other : kCleanupSignals) sigaddset(&action.sa_mask, other);
    sigaction(sig, &action, nullptr);
  }
}

OutputTextFile::~OutputTextFile() { discard(); }

std::string OutputTextFile::failure(const char *action, int err) const {
  return file_label(what_.c_str(), path_.c_str()) + ": " + action + ": " + std::strerror(err);
}

void OutputTextFile::discard() {
  if (stream_ != nullptr) std::fclose(stream_);
  stream_ = nullptr;
  if (has_temp_) {
    CleanupSignalsBlocked blocked;
    unlink(temp_path);
    temp_registered = 0;
    has_temp_ = false;
  }
}

std::string OutputTextFile::open_directly(const char *path, int flags, Way way) {
  const int fd = open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC | flags, 0666);
  if (fd < 0) return failure(way == Way::kInPlace ? "cannot write it" : "cannot open it", errno);
  if ((stream_ = fdopen(fd, "w")) == nullptr) {
    const int err = errno;
    close(fd);
    return failure("cannot open it", err);
  }
  way_ = way;
  return {};
}

std::string OutputTextFile::share_stream(int fd) {
  std::fflush(fd == STDOUT_FILENO ? stdout : stderr);
  const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return failure("cannot open it", errno);
  if ((stream_ = fdopen(copy, "w")) == nullptr) {
    const int err = errno;
    close(copy);
    return failure("cannot open it", err);
  }
  way_ = Way::kThrough;
  return {};
}

std::string OutputTextFile::copy_into_target(int source, const std::string &refused) {
  // O_NONBLOCK: should a FIFO have taken the target's place meanwhile, the
  // open must not wait for its reader.
  const int fd = open(target_.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return refused;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return refused;
  }
  int err = 0;
  char buffer[1 << 16];
  for (off_t at = 0; err == 0;) {
    const ssize_t n = pread(source, buffer, sizeof buffer, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0) err = errno;
      break;
    }
    err = write_all(fd, buffer, std::size_t(n));
    at += n;
  }
  if (err == 0 && fsync(fd) != 0) err = errno;
  if (err != 0) {
    close(fd);
    return failure("cannot write it", err);
  }
  if (close(fd) != 0) return failure("cannot close it", errno);
  return {};
}

std::string OutputTextFile::replace(const std::string &target, const struct stat *existing) {
  const std::string folder = folder_of(target);
  const std::string pattern = folder + (folder.back() == '/' ? "" : "/") + "sphtrans-XXXXXX";
  int fd = -1, err = ENAMETOOLONG;
  if (pattern.size() < sizeof temp_path) {
    CleanupSignalsBlocked blocked;
    std::memcpy(temp_path, pattern.c_str(), pattern.size() + 1);
    fd = mkostemp(temp_path, O_CLOEXEC);
    err = errno;
    if (fd >= 0) temp_registered = 1;
  }
  if (fd < 0) {
    // A folder that takes no new file: an existing file is written in place.
    if (existing != nullptr && (err == EACCES || err == EPERM || err == EROFS))
      return open_directly(path_.c_str(), O_TRUNC, Way::kInPlace);
    return failure("cannot create it", err);
  }
  has_temp_ = true;
  target_ = target;
  way_ = Way::kReplace;
  mode_t mode;
  if (existing != nullptr) {
    // The owner first: a change of owner may clear mode bits.
    if (fchown(fd, existing->st_uid, existing->st_gid) != 0)
      (void)!fchown(fd, uid_t(-1), existing->st_gid);
    mode = existing->st_mode & 0777;
  } else {
    const mode_t mask = umask(0);  // the mode fopen(path, "w") would give
    umask(mask);
    mode = 0666 & ~mask;
  }
  if (fchmod(fd, mode) != 0 || (stream_ = fdopen(fd, "w")) == nullptr) {
    err = errno;
    close(fd);
    discard();
    return failure("cannot create it", err);
  }
  return {};
}

std::string OutputTextFile::create(const char *what, const char *path) {
  discard();
  what_ = what;
  path_ = path;
  write_errno_ = 0;
  if (temp_registered) return failure("cannot create it", EBUSY);  // one at a time
  struct stat st;
  if (stat(path, &st) != 0) {
    if (errno != ENOENT) return failure("cannot create it", errno);
    int err = 0;
    const std::string target = final_target(path_, &err);
    return err != 0 ? failure("cannot create it", err) : replace(target, nullptr);
  }
  // The program's own standard output or error, of whatever kind (a shell's
  // ">> log" behind /dev/stdout): written through that open file, so that
  // nothing already in it is replaced and the result keeps its place among
  // the lines the run prints.
  for (int fd : {STDOUT_FILENO, STDERR_FILENO})
    if (writes_to(fd, st)) return share_stream(fd);
  if (S_ISDIR(st.st_mode)) return failure("cannot create it", EISDIR);
  if (!S_ISREG(st.st_mode)) {
    // A device, FIFO, socket or terminal is the user's own: written through,
    // after what the program has already printed, should it be our stdout.
    std::fflush(stdout);
    return open_directly(path, O_CREAT | O_TRUNC, Way::kThrough);
  }
  int err = 0;
  const std::string target = final_target(path_, &err);
  if (err != 0) return failure("cannot create it", err);
  // A link whose text does not lead back to the file (a /proc link to a
  // deleted or unreachable file) leaves no folder to use: write in place.
  struct stat found;
  if (stat(target.c_str(), &found) != 0 || found.st_dev != st.st_dev || found.st_ino != st.st_ino)
    return open_directly(path, O_TRUNC, Way::kInPlace);
  return replace(target, &st);
}

bool OutputTextFile::print(const char *format, ...) {
  if (stream_ == nullptr || write_errno_ != 0) return false;
  va_list args;
  va_start(args, format);
  errno = 0;
  const int n = std::vfprintf(stream_, format, args);
  va_end(args);
  if (n < 0) write_errno_ = errno != 0 ? errno : EIO;
  return n >= 0;
}

bool OutputTextFile::write(const char *bytes, std::size_t count) {
  if (stream_ == nullptr || write_errno_ != 0) return false;
  errno = 0;
  if (std::fwrite(bytes, 1, count, stream_) == count) return true;
  write_errno_ = errno != 0 ? errno : EIO;
  return false;
}

std::string OutputTextFile::commit() {
  if (stream_ == nullptr) return failure("cannot write it", EBADF);
  int err = write_errno_;
  errno = 0;
  if (err == 0 && (std::fflush(stream_) != 0 || std::ferror(stream_)))
    err = errno != 0 ? errno : EIO;
  // Devices and FIFOs have nothing to sync (fsync fails on them).
  if (err == 0 && way_ != Way::kThrough && fsync(fileno(stream_)) != 0) err = errno;
  if (err != 0) {
    discard();
    return failure("cannot write it", err);
  }
  FILE *s = stream_;
  stream_ = nullptr;
  // Kept open for a copy in place: the temporary file may have taken
  // permission bits that do not let its owner read it again.
  const int kept = way_ == Way::kReplace ? fcntl(fileno(s), F_DUPFD_CLOEXEC, 0) : -1;
  if (std::fclose(s) != 0) {
    err = errno;
    if (kept >= 0) close(kept);
    discard();
    return failure("cannot close it", err);
  }
  if (way_ != Way::kReplace) return {};
  {
    CleanupSignalsBlocked blocked;
    if (std::rename(temp_path, target_.c_str()) == 0) {
      temp_registered = 0;
      has_temp_ = false;
      if (kept >= 0) close(kept);
      return {};
    }
    err = errno;
  }
  // A sticky folder refuses to replace another user's file, and a mount
  // point cannot be replaced, yet the file itself may be writable.
  std::string problem = failure("cannot create it", err);
  if ((err == EPERM || err == EBUSY) && kept >= 0) problem = copy_into_target(kept, problem);
  if (kept >= 0) close(kept);
  discard();
  return problem;
}

char *format_fixed(char *first, char *last, double value, int precision) {
  const std::to_chars_result end =
      std::to_chars(first, last, value, std::chars_format::fixed, precision);
  return end.ec == std::errc() ? end.ptr : nullptr;
}

namespace {

// Writes the lines of indices 0 .. count-1, `lines` writing those of index i
// from p and returning their end, in blocks of up to kBlockBytes: at least
// `longest` bytes are free whenever `lines` is called.
template <class Lines>
std::string write_lines(const char *what, const char *path, std::size_t count, std::size_t longest,
                        Lines lines) {
  constexpr std::size_t kBlockBytes = std::size_t(64) << 10;
  OutputTextFile file;
  if (std::string problem = file.create(what, path); !problem.empty()) return problem;
  char block[kBlockBytes];
  char *p = block;
  bool written = true;
  for (std::size_t i = 0; i < count && written; ++i) {
    p = lines(i, p);
    if (std::size_t(block + kBlockBytes - p) < longest) {
      written = file.write(block, std::size_t(p - block));
      p = block;
    }
  }
  if (written) file.write(block, std::size_t(p - block));
  return file.commit();
}

}  // namespace

std::string write_values(const char *what, const char *path, const double *values,
                         std::size_t count) {
  constexpr std::size_t kLine = fixed_width(16) + 1;
  return write_lines(what, path, count, kLine, [values](std::size_t i, char *p) {
    p = format_fixed(p, p + fixed_width(16), values[i], 16);
    *p = '\n';
    return p + 1;
  });
}

std::string write_value_pairs(const char *what, const char *path, const double *first,
                              const double *second, std::size_t count) {
  constexpr std::size_t kLine = fixed_width(15) + 1;
  return write_lines(what, path, count, 2 * kLine, [first, second](std::size_t i, char *p) {
    p = format_fixed(p, p + fixed_width(15), first[i], 15);
    *p = '\n';
    p = format_fixed(p + 1, p + 1 + fixed_width(15), second[i], 15);
    *p = '\n';
    return p + 1;
  });
}

std::string flush_standard_output(const char *what) {
  errno = 0;
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return {};
  return std::string("cannot write ") + what +
         " to standard output: " + std::strerror(errno != 0 ? errno : EIO);
}

int fail(const char *program, const std::string &message) {
  std::fprintf(stderr, "%s: %s\n", program, message.c_str());
  return 1;
}

}  // namespace sphtrans_cli
