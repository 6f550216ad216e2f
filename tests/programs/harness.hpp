// Running a program as a child process and looking at what it leaves behind:
// its exit status, standard output and standard error (captured in files),
// and the files of a private temporary folder. Limits on allocations and on
// file size, another user, ignored signals and a broken standard output are
// set in the child only, to provoke failures; an alarm ends a child that
// hangs. A child run as another user runs a copy of the program from a folder
// that user can reach, since the build tree may lie in a private home. start()
// and finish() let a test act on a child while it runs.
#ifndef SPHTRANS_TESTS_HARNESS_HPP
#define SPHTRANS_TESTS_HARNESS_HPP

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace harness {

#ifdef TABLESYNTH
// The three programs under test, where the build names them.
inline const std::string kLegendrebench = LEGENDREBENCH;
inline const std::string kTablesynth = TABLESYNTH;
inline const std::string kGlobefilter = GLOBEFILTER;
#endif

// AddressSanitizer reserves terabytes of address space, so there the limit on
// allocations is its own option rather than RLIMIT_AS (the programs are built
// with the same sanitizers as the tests).
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "sphtrans-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string &path() const { return path_; }
  std::string file(const std::string &name) const { return path_ + "/" + name; }
  // Names of the entries, sorted.
  std::vector<std::string> entries() const { return entries_of(path_); }
  static std::vector<std::string> entries_of(const std::string &folder) {
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(folder))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string path_;
};

inline std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write_file(const std::string &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path);
}

inline bool exists(const std::string &path) { return std::filesystem::exists(path); }

// The file type bits (S_IFLNK, S_IFCHR, ...) of `path` itself; 0 if absent.
inline mode_t type_of(const std::string &path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

inline std::vector<std::string> lines(const std::string &text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

// A private character device of the memory driver (minor 3 null, 7 full) at
// `path`, so that no test needs the machine's own /dev; false, with a note,
// where this process may not make device nodes.
inline bool make_device(const std::string &path, unsigned minor) {
  if (mknod(path.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0) return true;
  std::printf("cannot make device nodes here (%s): device cases skipped\n", std::strerror(errno));
  return false;
}

// The first folder on the way from the root to `path` that a process of
// `user` and `group`, without supplementary groups, may not search (mode
// bits only); empty when there is none.
inline std::string closed_folder(const std::string &path, uid_t user, gid_t group) {
  std::vector<std::filesystem::path> folders;
  for (std::filesystem::path p = std::filesystem::weakly_canonical(path);; p = p.parent_path()) {
    folders.push_back(p);
    if (p == p.root_path()) break;
  }
  for (auto f = folders.rbegin(); f != folders.rend(); ++f) {
    struct stat st;
    if (stat(f->c_str(), &st) != 0) return f->string();
    const mode_t bit = st.st_uid == user ? S_IXUSR : st.st_gid == group ? S_IXGRP : S_IXOTH;
    if ((st.st_mode & bit) == 0) return f->string();
  }
  return {};
}

struct Options {
  // Bytes; 0 leaves the limit alone. Plain build: the address space;
  // sanitized build: the largest single allocation. Either way one block
  // larger than this cannot be had.
  rlim_t memory = 0;
  rlim_t file_size = 0;        // bytes; 0 leaves the limit alone
  std::string stdout_path;     // standard output goes here instead of being captured
  std::string stderr_path;     // standard error likewise
  bool append = false;         // those two are opened as ">>" opens them, on existing files
  bool stdout_broken = false;  // standard output is a pipe without reader, SIGPIPE ignored
  uid_t user = 0;              // run as this user and group (the parent must be root); 0: as is
  gid_t group = 0;
  std::vector<int> ignored_signals;  // ignored in the child, as nohup does
};

// Sets `options` to run the child as the user `name`. Empty on success,
// otherwise the one line that tells why it cannot be done here.
inline std::string run_as(const char *name, Options *options) {
  if (geteuid() != 0) return "not running as root: no run as another user";
  const passwd *user = getpwnam(name);
  if (user == nullptr) return std::string("no user '") + name + "' to run as";
  const std::string temp = std::filesystem::temp_directory_path().string();
  if (std::string closed = closed_folder(temp, user->pw_uid, user->pw_gid); !closed.empty())
    return std::string("user '") + name + "' cannot reach the temporary folder " + temp + " (" +
           closed + " is closed to it)";
  options->user = user->pw_uid;
  options->group = user->pw_gid;
  return {};
}

struct Result {
  int status = -1;  // exit status, or -1 when the child was killed
  int signal = 0;
  std::string out, err;
};

// A started child and the files that capture its output.
struct Child {
  pid_t pid = -1;
  std::unique_ptr<TempDir> capture;
  std::unique_ptr<TempDir> reachable;  // the copy of the program run as another user
  std::string out_path, err_path;
  bool capture_out = true, capture_err = true, asan_limited = false;
};

inline Child start(const std::string &program, const std::vector<std::string> &args,
                   const Options &options = {}) {
  Child child;
  child.capture = std::make_unique<TempDir>();
  child.capture_out = options.stdout_path.empty() && !options.stdout_broken;
  child.capture_err = options.stderr_path.empty();
  child.out_path =
      options.stdout_path.empty() ? child.capture->file("stdout") : options.stdout_path;
  child.err_path = child.capture_err ? child.capture->file("stderr") : options.stderr_path;
  std::string executable = program;
  if (options.user != 0) {
    // The build tree may lie in a folder of mode 0700 (a home); the program
    // links the library statically, so a copy runs anywhere.
    child.reachable = std::make_unique<TempDir>();
    executable = child.reachable->file(std::filesystem::path(program).filename().string());
    std::filesystem::copy_file(program, executable);
    if (chmod(child.reachable->path().c_str(), 0755) != 0 || chmod(executable.c_str(), 0755) != 0)
      throw std::runtime_error("cannot open " + executable + " to other users");
  }
  std::vector<std::string> words{executable};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char *> argv;
  for (std::string &w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  std::string asan_options;
  if (kSanitized && options.memory != 0) {
    const char *given = std::getenv("ASAN_OPTIONS");
    asan_options = std::string(given != nullptr ? given : "") +
                   ":allocator_may_return_null=1:max_allocation_size_mb=" +
                   std::to_string(options.memory >> 20);
    child.asan_limited = true;
  }

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // A redirected stream is opened as ">>" opens it when asked, else as ">".
    auto open_stream = [&options](const std::string &path, bool captured) {
      return open(path.c_str(),
                  O_WRONLY | (!captured && options.append ? O_APPEND : O_CREAT | O_TRUNC), 0644);
    };
    int out = -1;
    if (options.stdout_broken) {
      int ends[2];
      if (pipe(ends) != 0) _exit(126);
      close(ends[0]);
      out = ends[1];
      signal(SIGPIPE, SIG_IGN);  // a write then fails with EPIPE
    } else {
      out = open_stream(child.out_path, child.capture_out);
    }
    const int err = open_stream(child.err_path, child.capture_err);
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
    if (!asan_options.empty()) {
      if (setenv("ASAN_OPTIONS", asan_options.c_str(), 1) != 0) _exit(126);
    } else if (options.memory != 0) {
      const rlimit limit{options.memory, options.memory};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
    }
    if (options.file_size != 0) {
      signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
      const rlimit limit{options.file_size, options.file_size};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    for (int sig : options.ignored_signals) signal(sig, SIG_IGN);
    if (options.user != 0 &&
        (setgroups(0, nullptr) != 0 || setgid(options.group) != 0 || setuid(options.user) != 0))
      _exit(126);
    alarm(120);
    execv(executable.c_str(), argv.data());
    _exit(127);
  }
  child.pid = pid;
  return child;
}

inline Result finish(Child &child) {
  int wstatus = 0;
  while (waitpid(child.pid, &wstatus, 0) < 0)
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  Result r;
  if (WIFEXITED(wstatus)) r.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) r.signal = WTERMSIG(wstatus);
  if (child.capture_out) r.out = read_file(child.out_path);
  if (child.capture_err) r.err = read_file(child.err_path);
  if (child.asan_limited)  // the sanitizer's own note on each refused block
    r.err = std::regex_replace(r.err,
                               std::regex("==[0-9]+==WARNING: AddressSanitizer failed to "
                                          "allocate [^\n]*\n"),
                               "");
  return r;
}

// A FIFO made at `path` with its read end open, non-blocking, so that a
// writer's open does not wait; the descriptor, or -1.
inline int make_fifo_reader(const std::string &path) {
  if (mkfifo(path.c_str(), 0600) != 0) return -1;
  return open(path.c_str(), O_RDONLY | O_NONBLOCK);
}

// Collects, in a thread, everything that arrives at the non-blocking read end
// `fd` of a pipe or FIFO; finish() returns it once the writer is done and the
// pipe is drained (a writer that never came gives the empty string).
class Drain {
 public:
  explicit Drain(int fd) : fd_(fd), thread_([this] { run(); }) {}
  std::string finish() {
    done_ = true;
    thread_.join();
    close(fd_);
    return text_;
  }

 private:
  void run() {
    char buffer[4096];
    for (;;) {
      const bool last = done_;
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n > 0) {
        text_.append(buffer, std::size_t(n));
      } else if (last && (n == 0 || errno == EAGAIN)) {
        return;
      } else {
        usleep(1000);
      }
    }
  }
  int fd_;
  std::atomic<bool> done_{false};
  std::string text_;
  std::thread thread_;
};

inline Result run(const std::string &program, const std::vector<std::string> &args,
                  const Options &options = {}) {
  Child child = start(program, args, options);
  return finish(child);
}

}  // namespace harness

#endif  // SPHTRANS_TESTS_HARNESS_HPP
