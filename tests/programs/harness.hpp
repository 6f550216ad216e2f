// Running a program as a child process and looking at what it leaves behind:
// its exit status, standard output and standard error (captured in files),
// and the files of a private temporary folder. Limits on allocations and on
// file size are set in the child only, to provoke allocation and write
// failures; an alarm ends a child that hangs.
#ifndef SPHTRANS_TESTS_HARNESS_HPP
#define SPHTRANS_TESTS_HARNESS_HPP

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace harness {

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
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(path_))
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

inline std::vector<std::string> lines(const std::string &text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

struct Options {
  // Bytes; 0 leaves the limit alone. Plain build: the address space;
  // sanitized build: the largest single allocation. Either way one block
  // larger than this cannot be had.
  rlim_t memory = 0;
  rlim_t file_size = 0;      // bytes; 0 leaves the limit alone
  std::string stdout_path;   // standard output goes here instead of being captured
};

struct Result {
  int status = -1;  // exit status, or -1 when the child was killed
  int signal = 0;
  std::string out, err;
};

inline Result run(const std::string &program, const std::vector<std::string> &args,
                  const Options &options = {}) {
  TempDir capture;
  const std::string out_path = options.stdout_path.empty() ? capture.file("stdout")
                                                           : options.stdout_path;
  const std::string err_path = capture.file("stderr");
  std::vector<std::string> words{program};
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
  }

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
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
    alarm(120);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0)
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  Result r;
  if (WIFEXITED(wstatus)) r.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) r.signal = WTERMSIG(wstatus);
  if (options.stdout_path.empty()) r.out = read_file(out_path);
  r.err = read_file(err_path);
  if (!asan_options.empty())  // the sanitizer's own note on each refused block
    r.err = std::regex_replace(r.err, std::regex("==[0-9]+==WARNING: AddressSanitizer failed to "
                                                 "allocate [^\n]*\n"), "");
  return r;
}

}  // namespace harness

#endif  // SPHTRANS_TESTS_HARNESS_HPP
