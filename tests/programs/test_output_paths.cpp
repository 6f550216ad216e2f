// The programs under hostile use: every kind of output path (private device
// nodes, FIFOs, links, their own standard output, a folder that takes no new
// file), lost standard output, signals while the output is written, and the
// two causes of a non-finite convolution. Device nodes are made privately in
// a temporary folder, never taken from the machine's /dev.
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "harness.hpp"

namespace {

using harness::kGlobefilter;
using harness::kTablesynth;
using harness::Options;
using harness::read_file;
using harness::Result;
using harness::run;
using harness::TempDir;
using harness::type_of;
using harness::write_file;

const std::string kGlobefilterFaults = GLOBEFILTER_FAULTS;

const std::string kTablesynthProgress =
    "Generating seminaive_naive tables...\nGenerating trans_seminaive_naive tables...\n"
    "about to write out samples\nfinished writing samples\n";
const std::string kGlobefilterProgress =
    "Reading signal file...\nReading filter file...\n"
    "Calling Conv2Sphere_semi_fly()\nWriting output file...\n";

std::string without_timing(const std::string &err) {
  return std::regex_replace(err, std::regex("^inv time \t = [^\n]*\n"), "");
}

// One program with inputs for bandwidth 2 in `dir`: its arguments for an
// output path, the progress lines before and after the output is written,
// and the output of a plain run into a new regular file.
struct Program {
  std::string name, path;
  std::vector<std::string> inputs;
  std::string before_writing, after_writing;

  Program(const std::string &program, const TempDir &dir) : path(program) {
    if (program == kTablesynth) {
      name = "tablesynth";
      write_file(dir.file("coeffs"), "0.5 0 0.25 0 0 0.75 -0.375 0\n");
      inputs = {dir.file("coeffs")};
      before_writing = kTablesynthProgress.substr(0, kTablesynthProgress.rfind("finished"));
      after_writing = "finished writing samples\n";
    } else {
      name = "globefilter";
      write_file(dir.file("grid"), "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n");
      inputs = {dir.file("grid"), dir.file("grid")};
      before_writing = kGlobefilterProgress;
    }
  }
  std::vector<std::string> args(const std::string &output) const {
    std::vector<std::string> a = inputs;
    a.push_back(output);
    a.push_back("2");
    return a;
  }
  std::string progress() const { return before_writing + after_writing; }
  // What a run into a fresh regular file writes.
  std::string expected_output() const {
    TempDir scratch;
    const Result r = run(path, args(scratch.file("out")));
    EXPECT_EQ(r.status, 0) << name << ": " << r.err;
    return read_file(scratch.file("out"));
  }
};

const std::string kPrograms[] = {kTablesynth, kGlobefilter};

// ---- output paths ----

TEST(OutputPaths, PrivateNullAndFullDevicesAreWrittenThrough) {
  for (const std::string &program : kPrograms) {
    TempDir dir;
    const Program p(program, dir);
    if (!harness::make_device(dir.file("null"), 3) || !harness::make_device(dir.file("full"), 7))
      GTEST_SKIP();
    const Result null = run(p.path, p.args(dir.file("null")));
    EXPECT_EQ(null.status, 0) << p.name << ": " << null.err;
    EXPECT_EQ(null.out, p.progress());
    const Result full = run(p.path, p.args(dir.file("full")));
    EXPECT_EQ(full.status, 1) << p.name;
    EXPECT_EQ(without_timing(full.err), p.name + ": output file '" + dir.file("full") +
                                            "': cannot write it: No space left on device\n");
    EXPECT_EQ(full.out, p.before_writing);
    EXPECT_EQ(type_of(dir.file("null")), mode_t(S_IFCHR)) << p.name;
    EXPECT_EQ(type_of(dir.file("full")), mode_t(S_IFCHR)) << p.name;
    EXPECT_EQ(dir.entries().size(), 3u) << p.name;  // the input, full, null
  }
}

TEST(OutputPaths, LinkKeepsPointingAtTheTargetThatGetsTheResult) {
  for (const std::string &program : kPrograms) {
    TempDir dir;
    const Program p(program, dir);
    const std::string expected = p.expected_output();
    std::filesystem::create_directory(dir.file("data"));
    write_file(dir.file("data/real.txt"), "old contents\n");
    std::filesystem::create_symlink("data/real.txt", dir.file("out.txt"));
    const Result r = run(p.path, p.args(dir.file("out.txt")));
    EXPECT_EQ(r.status, 0) << p.name << ": " << r.err;
    EXPECT_EQ(type_of(dir.file("out.txt")), mode_t(S_IFLNK)) << p.name;
    EXPECT_TRUE(read_file(dir.file("data/real.txt")) == expected) << p.name;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.file("data")),
                            std::filesystem::directory_iterator()),
              1)
        << p.name;
  }
}

// A FIFO as the output path, and /proc/self/fd/1 (as /dev/stdout of a
// pipeline) with standard output a FIFO: the reader gets the whole result,
// after the progress lines printed before it when it shares their stream.
TEST(OutputPaths, FifosAreWrittenThroughToTheirReader) {
  for (const std::string &program : kPrograms) {
    for (bool own_stdout : {false, true}) {
      TempDir dir;
      const Program p(program, dir);
      const std::string expected = p.expected_output();
      const int reader = harness::make_fifo_reader(dir.file("fifo"));
      ASSERT_GE(reader, 0);
      harness::Drain drain(reader);
      Options options;
      if (own_stdout) options.stdout_path = dir.file("fifo");
      const Result r =
          run(p.path, p.args(own_stdout ? "/proc/self/fd/1" : dir.file("fifo")), options);
      EXPECT_EQ(r.status, 0) << p.name << ": " << r.err;
      EXPECT_TRUE(drain.finish() ==
                  (own_stdout ? p.before_writing + expected + p.after_writing : expected))
          << p.name << (own_stdout ? ", own standard output" : ", FIFO");
      EXPECT_EQ(type_of(dir.file("fifo")), mode_t(S_IFIFO)) << p.name;
    }
  }
}

// The program's own standard output or error, a regular file that already
// holds lines, named as the output through a private link to /proc/self/fd/N
// (what /dev/stdout and /dev/fd/N are) or by the file's own name: the file
// keeps its lines and is continued in the order of the run, as with ">>";
// with ">" the progress lines come first.
TEST(OutputPaths, OwnStandardOutputOrErrorIsContinued) {
  struct Case {
    const char *name;
    int fd;
    bool append, by_name;
  };
  const Case cases[] = {
      {"stdout >>, link to /proc/self/fd/1", 1, true, false},
      {"stdout >>, the file's own name", 1, true, true},
      {"stdout >, link to /proc/self/fd/1", 1, false, false},
      {"stderr >>, link to /proc/self/fd/2", 2, true, false},
      {"stderr >>, the file's own name", 2, true, true},
  };
  for (const std::string &program : kPrograms) {
    for (const Case &c : cases) {
      TempDir dir;
      const Program p(program, dir);
      const std::string expected = p.expected_output();
      const std::string earlier = "earlier line 1\nearlier line 2\n";
      const std::string log = dir.file("run.log");
      write_file(log, earlier);
      std::filesystem::create_symlink("/proc/self/fd/" + std::to_string(c.fd), dir.file("own"));
      struct stat before;
      ASSERT_EQ(stat(log.c_str(), &before), 0);
      const std::vector<std::string> entries = dir.entries();
      Options options;
      (c.fd == 1 ? options.stdout_path : options.stderr_path) = log;
      options.append = c.append;

      const Result r = run(p.path, p.args(c.by_name ? log : dir.file("own")), options);
      EXPECT_EQ(r.status, 0) << p.name << ", " << c.name << ": " << r.err;
      const std::string text = read_file(log);
      if (c.fd == 1) {
        EXPECT_TRUE(text ==
                    (c.append ? earlier : "") + p.before_writing + expected + p.after_writing)
            << p.name << ", " << c.name << ":\n"
            << text;
        EXPECT_EQ(without_timing(r.err), "") << p.name << ", " << c.name;
      } else {
        // Standard error holds tablesynth's timing line before the result.
        EXPECT_EQ(text.substr(0, earlier.size()), earlier) << p.name << ", " << c.name;
        const std::string rest = text.substr(std::min(earlier.size(), text.size()));
        EXPECT_EQ(rest.rfind("inv time \t = ", 0) == 0, p.name == "tablesynth") << c.name;
        EXPECT_TRUE(without_timing(rest) == expected) << p.name << ", " << c.name << ":\n" << text;
        EXPECT_EQ(r.out, p.progress()) << p.name << ", " << c.name;
      }
      struct stat after;
      ASSERT_EQ(stat(log.c_str(), &after), 0);
      EXPECT_EQ(after.st_ino, before.st_ino) << p.name << ", " << c.name;
      EXPECT_EQ(dir.entries(), entries) << p.name << ", " << c.name;
    }
  }
}

// Runs in a folder where no new file can be made: as nobody in a folder of
// root when running as root (root passes every permission check), else in a
// folder without write permission.
struct LockedFolder {
  TempDir dir;
  Options options;
  std::string why_not;  // why it cannot be had here, or empty
  explicit LockedFolder() {
    if (geteuid() == 0) {
      why_not = harness::run_as("nobody", &options);
      chmod(dir.path().c_str(), 0755);
    }
  }
  bool usable() const { return why_not.empty(); }
  void lock() {
    if (geteuid() != 0) chmod(dir.path().c_str(), 0555);
  }
  ~LockedFolder() { chmod(dir.path().c_str(), 0755); }
  // A file that the program's user may write.
  void give(const std::string &path) {
    if (options.user != 0) chown(path.c_str(), options.user, options.group);
  }
};

TEST(OutputPaths, WritableFileInAFolderThatTakesNoNewFileIsWrittenInPlace) {
  for (const std::string &program : kPrograms) {
    LockedFolder folder;
    if (!folder.usable()) GTEST_SKIP() << folder.why_not;
    const TempDir &dir = folder.dir;
    const Program p(program, dir);
    const std::string expected = p.expected_output();
    write_file(dir.file("out.txt"), std::string(5000, 'x'));  // longer than the result
    folder.give(dir.file("out.txt"));
    write_file(dir.file("locked.txt"), "kept\n");
    chmod(dir.file("locked.txt").c_str(), 0444);
    struct stat before;
    ASSERT_EQ(stat(dir.file("out.txt").c_str(), &before), 0);
    const std::vector<std::string> entries = dir.entries();
    folder.lock();

    const Result r = run(p.path, p.args(dir.file("out.txt")), folder.options);
    EXPECT_EQ(r.status, 0) << p.name << ": " << r.err;
    EXPECT_TRUE(read_file(dir.file("out.txt")) == expected) << p.name;
    struct stat after;
    ASSERT_EQ(stat(dir.file("out.txt").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << p.name;

    const Result locked = run(p.path, p.args(dir.file("locked.txt")), folder.options);
    EXPECT_EQ(locked.status, 1) << p.name;
    EXPECT_EQ(without_timing(locked.err), p.name + ": output file '" + dir.file("locked.txt") +
                                              "': cannot write it: Permission denied\n");
    EXPECT_EQ(read_file(dir.file("locked.txt")), "kept\n");
    const Result fresh = run(p.path, p.args(dir.file("new.txt")), folder.options);
    EXPECT_EQ(fresh.status, 1) << p.name;
    EXPECT_EQ(without_timing(fresh.err), p.name + ": output file '" + dir.file("new.txt") +
                                             "': cannot create it: Permission denied\n");
    EXPECT_EQ(dir.entries(), entries) << p.name;
  }
}

// A sticky folder open to all (as /tmp) lets nobody make its temporary file
// but not rename it over root's files: root's file that nobody may write
// gets the result in place, keeping its inode, mode and owner; one that
// nobody may not write is refused with the rename's reason and kept.
TEST(OutputPaths, FileThatTheStickyFolderKeepsFromRenameIsWrittenInPlace) {
  for (const std::string &program : kPrograms) {
    Options nobody;
    if (std::string why = harness::run_as("nobody", &nobody); !why.empty()) GTEST_SKIP() << why;
    TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    const Program p(program, dir);
    const std::string expected = p.expected_output();
    const std::string shared = dir.file("shared");
    std::filesystem::create_directory(shared);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    const std::string open = shared + "/open.txt", kept = shared + "/kept.txt";
    write_file(open, std::string(5000, 'x'));  // longer than the result
    ASSERT_EQ(chmod(open.c_str(), 0666), 0);
    write_file(kept, "kept\n");
    ASSERT_EQ(chmod(kept.c_str(), 0644), 0);
    struct stat before;
    ASSERT_EQ(stat(open.c_str(), &before), 0);

    const Result r = run(p.path, p.args(open), nobody);
    EXPECT_EQ(r.status, 0) << p.name << ": " << r.err;
    EXPECT_TRUE(read_file(open) == expected) << p.name;
    struct stat after;
    ASSERT_EQ(stat(open.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << p.name;
    EXPECT_EQ(after.st_mode, before.st_mode) << p.name;
    EXPECT_EQ(after.st_uid, 0u) << p.name;
    EXPECT_EQ(after.st_gid, 0u) << p.name;

    const Result refused = run(p.path, p.args(kept), nobody);
    EXPECT_EQ(refused.status, 1) << p.name;
    EXPECT_EQ(without_timing(refused.err),
              p.name + ": output file '" + kept + "': cannot create it: Operation not permitted\n");
    EXPECT_EQ(read_file(kept), "kept\n");
    EXPECT_EQ(harness::TempDir::entries_of(shared),
              (std::vector<std::string>{"kept.txt", "open.txt"}))
        << p.name;
  }
}

// A file with another bind-mounted over it cannot be renamed over (EBUSY):
// the mounted file gets the result in place.
TEST(OutputPaths, MountedFileIsWrittenInPlace) {
  for (const std::string &program : kPrograms) {
    TempDir dir;
    const Program p(program, dir);
    const std::string expected = p.expected_output();
    const std::string source = dir.file("source.txt"), target = dir.file("target.txt");
    write_file(source, std::string(5000, 'x'));
    write_file(target, "under the mount\n");
    if (mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0)
      GTEST_SKIP() << "cannot bind-mount here (" << std::strerror(errno)
                   << "): the mounted file's case skipped";
    const std::vector<std::string> entries = dir.entries();
    const Result r = run(p.path, p.args(target));
    const std::string through_mount = read_file(target);
    const bool unmounted = umount2(target.c_str(), 0) == 0;
    ASSERT_TRUE(unmounted) << std::strerror(errno);
    EXPECT_EQ(r.status, 0) << p.name << ": " << r.err;
    EXPECT_TRUE(through_mount == expected) << p.name;
    EXPECT_TRUE(read_file(source) == expected) << p.name;
    EXPECT_EQ(read_file(target), "under the mount\n") << p.name;
    EXPECT_EQ(dir.entries(), entries) << p.name;
  }
}

// ---- lost standard output ----

// The progress lines cannot be written: one line, status 1, and the output
// file, complete, stays. Standard output is a private full device, and also
// a pipe whose reader has gone.
TEST(StandardOutput, LostProgressLinesFailTheRunAndKeepTheOutput) {
  for (const std::string &program : kPrograms) {
    TempDir dir;
    const Program p(program, dir);
    const std::string expected = p.expected_output();
    struct Case {
      const char *name;
      Options options;
      const char *error;
    };
    std::vector<Case> cases(1);
    cases[0] = {"broken pipe", {}, "Broken pipe"};
    cases[0].options.stdout_broken = true;
    if (harness::make_device(dir.file("full"), 7)) {
      cases.push_back({"full device", {}, "No space left on device"});
      cases.back().options.stdout_path = dir.file("full");
    }
    for (const Case &c : cases) {
      std::filesystem::remove(dir.file("out"));
      const Result r = run(p.path, p.args(dir.file("out")), c.options);
      EXPECT_EQ(r.status, 1) << p.name << ", " << c.name;
      EXPECT_EQ(without_timing(r.err), p.name +
                                           ": cannot write the progress lines to standard "
                                           "output: " +
                                           c.error + "\n")
          << c.name;
      EXPECT_TRUE(read_file(dir.file("out")) == expected) << p.name << ", " << c.name;
    }
  }
}

// ---- signals ----

// A grid file of `count` values.
void write_grid(const std::string &path, std::size_t count) {
  std::string text;
  text.reserve(6 * count);
  for (std::size_t i = 0; i < count; ++i) text += (i % 7 == 0 ? "0.75\n" : "0.5\n");
  write_file(path, text);
}

bool holds_temporary(const TempDir &dir) {
  for (const std::string &name : dir.entries())
    if (name.rfind("sphtrans-", 0) == 0) return true;
  return false;
}

// Starts `program`, waits until its temporary output file exists (it is
// writing then), sends `sig` and returns how the program ended; `caught`
// tells whether the signal was sent while the file was there.
Result signal_while_writing(const std::string &program, const std::vector<std::string> &args,
                            const TempDir &dir, int sig, const Options &options, bool *caught) {
  harness::Child child = harness::start(program, args, options);
  *caught = false;
  for (;;) {
    if (holds_temporary(dir)) {
      *caught = kill(child.pid, sig) == 0;
      break;
    }
    siginfo_t info = {};
    if (waitid(P_PID, id_t(child.pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0)
      break;  // ended first
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return harness::finish(child);
}

// At bw 256 globefilter spends a few tenths of a second writing its 262144
// lines; a signal then removes the temporary file and ends the program by
// that signal, and the previous output stays as it was.
TEST(Signals, InterruptedWritingLeavesNoTemporaryFile) {
  TempDir dir;
  write_grid(dir.file("grid"), 4 * 256 * 256);
  write_file(dir.file("out"), "previous\n");
  const std::vector<std::string> args = {dir.file("grid"), dir.file("grid"), dir.file("out"),
                                         "256"};
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    bool caught = false;
    const Result r = signal_while_writing(kGlobefilter, args, dir, sig, {}, &caught);
    ASSERT_TRUE(caught) << "globefilter ended before it wrote, " << strsignal(sig);
    EXPECT_EQ(r.signal, sig) << "status " << r.status << ": " << r.err;
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"grid", "out"})) << strsignal(sig);
    EXPECT_EQ(read_file(dir.file("out")), "previous\n") << strsignal(sig);
  }

  // tablesynth has the same set-up; at bw 128 it writes 131072 lines.
  std::string coeffs;
  for (int i = 0; i < 2 * 128 * 128; ++i) coeffs += "0.125\n";
  write_file(dir.file("coeffs"), coeffs);
  bool caught = false;
  const Result r = signal_while_writing(kTablesynth, {dir.file("coeffs"), dir.file("out"), "128"},
                                        dir, SIGTERM, {}, &caught);
  ASSERT_TRUE(caught) << "tablesynth ended before it wrote";
  EXPECT_EQ(r.signal, SIGTERM) << "status " << r.status << ": " << r.err;
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"coeffs", "grid", "out"}));
  EXPECT_EQ(read_file(dir.file("out")), "previous\n");
}

// Under nohup the hang-up stays ignored and the run completes.
TEST(Signals, IgnoredHangUpStaysIgnored) {
  TempDir dir;
  write_grid(dir.file("grid"), 4 * 256 * 256);
  Options nohup;
  nohup.ignored_signals = {SIGHUP};
  bool caught = false;
  const Result r = signal_while_writing(
      kGlobefilter, {dir.file("grid"), dir.file("grid"), dir.file("out"), "256"}, dir, SIGHUP,
      nohup, &caught);
  ASSERT_TRUE(caught) << "globefilter ended before it wrote";
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(harness::lines(read_file(dir.file("out"))).size(), 4u * 256 * 256);
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"grid", "out"}));
}

// ---- non-finite results of globefilter ----

// Overflow gives NaN everywhere as often as infinities (the first two cases
// give NaN everywhere), so the message comes from the size of the input: here
// one grid, or the product of the two, is too large.
TEST(NonFiniteResult, OverflowIsNamedAsSuch) {
  TempDir dir;
  struct Case {
    const char *signal, *filter, *message;
  };
  const Case cases[] = {
      {"1e308", "1", "a signal up to 1e+308 with a filter up to 1"},
      {"1e200", "1e200", "a signal up to 1e+200 with a filter up to 1e+200"},
      {"1", "-1.5e308", "a signal up to 1 with a filter up to 1.5e+308"},
  };
  for (const Case &c : cases) {
    std::string signal, filter;
    for (int i = 0; i < 16; ++i) {
      signal += std::string(i % 3 == 0 ? "-" : "") + c.signal + " ";
      filter += std::string(c.filter) + " ";
    }
    write_file(dir.file("s"), signal);
    write_file(dir.file("f"), filter);
    const Result r = run(kGlobefilter, {dir.file("s"), dir.file("f"), dir.file("o"), "2"});
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_EQ(r.err, std::string("globefilter: the values overflow: the convolution of ") +
                         c.message + " exceeds the range of double\n");
    EXPECT_EQ(r.out,
              "Reading signal file...\nReading filter file...\n"
              "Calling Conv2Sphere_semi_fly()\n");
    EXPECT_FALSE(harness::exists(dir.file("o")));
  }
}

// globefilter on the library with fault injection: the convolution's own
// acquisition of its weights (the first), or of a plan, fails, and it
// returns NaN everywhere.
TEST(NonFiniteResult, ConvolutionThatCannotGetItsResourcesIsNamedAsSuch) {
  TempDir dir;
  write_file(dir.file("g"), "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n");
  for (const char *k : {"1", "2", "5"}) {
    ASSERT_EQ(setenv("SPHTRANS_FAIL_ACQUISITION", k, 1), 0);
    const Result r = run(kGlobefilterFaults, {dir.file("g"), dir.file("g"), dir.file("o"), "2"});
    unsetenv("SPHTRANS_FAIL_ACQUISITION");
    EXPECT_EQ(r.status, 1) << "acquisition " << k;
    EXPECT_EQ(r.err,
              "globefilter: the convolution could not get the memory or FFTW plans it "
              "needs (its result is NaN)\n")
        << "acquisition " << k;
    EXPECT_FALSE(harness::exists(dir.file("o")));
  }
  const Result r = run(kGlobefilterFaults, {dir.file("g"), dir.file("g"), dir.file("o"), "2"});
  EXPECT_EQ(r.status, 0) << r.err;  // no fault armed
}

}  // namespace
