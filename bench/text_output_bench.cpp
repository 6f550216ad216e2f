// Timing of the programs' text output, never a pass/fail: "%.15f\n" lines
// written per second by fprintf, one call per pair of lines through
// OutputTextFile::print as the programs wrote them before, and by
// write_value_pairs (std::to_chars into blocks), both into a temporary file
// and committed (fsync included); the formatting alone, into memory; and
// tablesynth end to end with the share of its run spent writing.
//
//   text_output_bench [--reps N] [--values N] [--old-tablesynth PATH] [bw ...]
//
// tablesynth is run as a child on random coefficients (its standard output
// and error into files); its samples are read back from its output file and
// written again in this process by both writers, which gives the time of its
// writing phase on values of the same digits ("same bytes" compares the two
// writers there). The share is that time over
// the run's median wall time. With --old-tablesynth, another build of it
// (e.g. one that still writes by fprintf) is run on the same input beside it.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli.hpp"
#include "rng.hpp"

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> t) {
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

// Median wall time of `reps` runs, in seconds.
double median_s(int reps, const std::function<void()> &work) {
  std::vector<double> t;
  for (int r = 0; r < reps; ++r) {
    const auto start = std::chrono::steady_clock::now();
    work();
    t.push_back(seconds_since(start));
  }
  return median(t);
}

void check(const std::string &problem) {
  if (!problem.empty()) throw std::runtime_error(problem);
}

// The pairs as the programs wrote them before: one fprintf per index.
std::string write_pairs_by_fprintf(const char *path, const double *first, const double *second,
                                   std::size_t count) {
  sphtrans_cli::OutputTextFile file;
  std::string problem = file.create("output file", path);
  for (std::size_t i = 0; i < count && problem.empty(); ++i)
    if (!file.print("%.15f\n%.15f\n", first[i], second[i])) break;
  return problem.empty() ? file.commit() : problem;
}

std::string read_all(const std::string &path) {
  std::string text;
  FILE *f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) throw std::runtime_error("cannot read " + path);
  char block[1 << 16];
  std::size_t n;
  while ((n = std::fread(block, 1, sizeof block, f)) > 0) text.append(block, n);
  std::fclose(f);
  return text;
}

struct Timing {
  double old_s, new_s;
  bool same;
};

// Both writers on the same pairs, alternating, into `path`.
Timing time_writers(const std::string &path, const std::vector<double> &first,
                    const std::vector<double> &second, int reps) {
  const std::size_t n = first.size();
  std::vector<double> old_t, new_t;
  for (int r = 0; r < reps; ++r) {
    auto start = std::chrono::steady_clock::now();
    check(write_pairs_by_fprintf(path.c_str(), first.data(), second.data(), n));
    old_t.push_back(seconds_since(start));
    start = std::chrono::steady_clock::now();
    check(sphtrans_cli::write_value_pairs("output file", path.c_str(), first.data(), second.data(),
                                          n));
    new_t.push_back(seconds_since(start));
  }
  const std::string by_blocks = read_all(path);
  check(write_pairs_by_fprintf(path.c_str(), first.data(), second.data(), n));
  return {median(old_t), median(new_t), read_all(path) == by_blocks};
}

void bench_writers(const std::string &dir, std::size_t values, int reps) {
  sphtrans_bench::Rng rng{1};
  std::vector<double> first(values / 2), second(values / 2);
  for (std::size_t i = 0; i < values / 2; ++i) {
    first[i] = rng.uniform();
    second[i] = rng.uniform();
  }
  const std::size_t n = 2 * first.size();
  const Timing t = time_writers(dir + "/values.txt", first, second, reps);
  std::printf("%zu values in [-1, 1) as \"%%.15f\\n\" lines into a file, median of %d:\n", n, reps);
  std::printf("  fprintf per pair       %8.1f ms  %6.2f M values/s\n", 1e3 * t.old_s,
              double(n) / t.old_s * 1e-6);
  std::printf("  to_chars in blocks     %8.1f ms  %6.2f M values/s  (%.2fx, same bytes: %s)\n",
              1e3 * t.new_s, double(n) / t.new_s * 1e-6, t.old_s / t.new_s, t.same ? "yes" : "NO");

  // The formatting alone, into memory.
  char line[400];
  std::size_t bytes = 0;
  const double printf_s = median_s(reps, [&]() {
    for (std::size_t i = 0; i < first.size(); ++i)
      bytes += std::size_t(std::snprintf(line, sizeof line, "%.15f", first[i]));
  });
  const double to_chars_s = median_s(reps, [&]() {
    for (std::size_t i = 0; i < first.size(); ++i)
      bytes +=
          std::size_t(sphtrans_cli::format_fixed(line, line + sizeof line, first[i], 15) - line);
  });
  std::printf(
      "  formatting alone: snprintf %.1f ns/value, format_fixed %.1f ns/value (%zu bytes)\n",
      1e9 * printf_s / double(first.size()), 1e9 * to_chars_s / double(first.size()), bytes);
}

// Wall time of one run of `program` with `args`, its output into `log`.
double run_once(const std::string &program, const std::vector<std::string> &args,
                const std::string &log) {
  std::vector<char *> argv = {const_cast<char *>(program.c_str())};
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || dup2(fd, 1) < 0 || dup2(fd, 2) < 0) _exit(126);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const double t = seconds_since(start);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error(program + " failed; see " + log);
  return t;
}

double median_run(const std::string &program, const std::vector<std::string> &args,
                  const std::string &log, int reps) {
  return median_s(reps, [&]() { run_once(program, args, log); });
}

void bench_tablesynth(const std::string &dir, int bw, int reps, const std::string &old_program) {
  const std::size_t coeffs = std::size_t(bw) * std::size_t(bw), samples = 4 * coeffs;
  const std::string in = dir + "/coeffs.txt", out = dir + "/samples.txt", log = dir + "/log.txt";
  {
    sphtrans_bench::Rng rng{std::uint64_t(bw)};
    FILE *f = std::fopen(in.c_str(), "w");
    if (f == nullptr) throw std::runtime_error("cannot write " + in);
    for (std::size_t i = 0; i < coeffs; ++i) {
      const double re = rng.uniform(), im = rng.uniform();
      std::fprintf(f, "%.17g %.17g\n", re, im);
    }
    if (std::fclose(f) != 0) throw std::runtime_error("cannot write " + in);
  }
  const std::vector<std::string> args = {in, out, std::to_string(bw)};
  const double run_s = median_run(TABLESYNTH, args, log, reps);

  std::vector<double> re(samples), im(samples);
  check(sphtrans_cli::read_number_pairs("output file", out.c_str(), samples, re.data(), im.data()));
  const std::string written = read_all(out);
  const Timing t = time_writers(dir + "/again.txt", re, im, reps);

  std::printf("tablesynth bw %d (%zu lines), median of %d:\n", bw, 2 * samples, reps);
  std::printf("  run %8.1f ms; its writing %.1f ms = %.0f%% of the run (same bytes: %s)\n",
              1e3 * run_s, 1e3 * t.new_s, 100 * t.new_s / run_s, t.same ? "yes" : "NO");
  const double old_run_s = run_s - t.new_s + t.old_s;
  std::printf("  by fprintf the writing takes %.1f ms: a run of about %.1f ms, %.0f%% writing\n",
              1e3 * t.old_s, 1e3 * old_run_s, 100 * t.old_s / old_run_s);
  if (!old_program.empty()) {
    const double measured_s = median_run(old_program, args, log, reps);
    const bool old_same = read_all(out) == written;
    std::printf("  %s: run %.1f ms (same output file: %s)\n", old_program.c_str(), 1e3 * measured_s,
                old_same ? "yes" : "NO");
  }
}

}  // namespace

int main(int argc, char **argv) {
  int reps = 5;
  std::size_t values = 2000000;
  std::string old_program;
  std::vector<int> bws;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--reps" && i + 1 < argc) {
      reps = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--values" && i + 1 < argc) {
      values = std::size_t(std::max(2, std::atoi(argv[++i])));
    } else if (a == "--old-tablesynth" && i + 1 < argc) {
      old_program = argv[++i];
    } else if (!a.empty() && a.find_first_not_of("0123456789") == std::string::npos &&
               a.size() < 5 && std::atoi(a.c_str()) >= 1 &&
               std::atoi(a.c_str()) <= SPHTRANS_MAX_BW) {
      bws.push_back(std::atoi(a.c_str()));
    } else {
      std::fprintf(stderr, "usage: %s [--reps N] [--values N] [--old-tablesynth PATH] [bw ...]\n",
                   argv[0]);
      return 2;
    }
  }
  if (bws.empty()) bws = {256, 512};

  std::string dir = (std::filesystem::temp_directory_path() / "sphtrans-bench-XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  int status = 0;
  try {
    bench_writers(dir, values, reps);
    for (int bw : bws) bench_tablesynth(dir, bw, reps, old_program);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "text_output_bench: %s\n", e.what());
    status = 1;
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return status;
}
