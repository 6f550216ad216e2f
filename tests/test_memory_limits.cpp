// The convolutions short of address space. FFTW aborts when it cannot
// allocate; the convolutions hold back a reserve for it while they take
// their weights, so that a call under a cap either gives its result or
// leaves both result grids all NaN, and never ends the process. Each call
// runs in a child whose cap lies a given headroom above what it already
// uses, from no headroom up to the first success, in small steps.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "sphtrans.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

using Conv = void (*)(double *, double *, double *, double *, double *, double *, int, double *);

struct Variant {
  const char *name;
  Conv conv;
};

void PrintTo(const Variant &v, std::ostream *os) { *os << v.name; }

std::size_t scratch_doubles(Conv conv, int bw) {
  const std::size_t b = std::size_t(bw);
  if (conv == Conv2Sphere_semi_fly) return 14 * b * b + 26 * b;
  return 2 * std::size_t(Ylm_TableSize(bw)) + 12 * b * b + 12 * b;
}

// The process's address space in bytes (first field of /proc/self/statm).
rlim_t address_space() {
  FILE *f = std::fopen("/proc/self/statm", "r");
  unsigned long pages = 0;
  if (f == nullptr || std::fscanf(f, "%lu", &pages) != 1) pages = 0;
  if (f != nullptr) std::fclose(f);
  return rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE));
}

enum class Outcome { Result, AllNaN, Other, Killed };

// One convolution in a child, capped at `headroom` bytes above the address
// space it holds once its grids and scratch exist (no cap for 0); the two
// result grids come back through `shared`.
Outcome capped_call(const Variant &v, int bw, rlim_t headroom, bool capped, double *shared) {
  const std::size_t n = 4 * std::size_t(bw) * std::size_t(bw);
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<double> signal_re(n), signal_im(n, 0.0), filter_re(n), filter_im(n, 0.0);
    std::vector<double> result_re(n, 0.0), result_im(n, 0.0), scratch(scratch_doubles(v.conv, bw));
    for (std::size_t i = 0; i < n; ++i) {
      signal_re[i] = std::cos(0.37 * double(i)) + 0.25;
      filter_re[i] = 1.0 / (1.0 + double(i % std::size_t(2 * bw)));
    }
    if (capped) {
      const rlim_t cap = address_space() + headroom;
      const rlimit limit{cap, cap};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
    }
    v.conv(signal_re.data(), signal_im.data(), filter_re.data(), filter_im.data(), result_re.data(),
           result_im.data(), bw, scratch.data());
    std::memcpy(shared, result_re.data(), n * sizeof(double));
    std::memcpy(shared + n, result_im.data(), n * sizeof(double));
    _exit(0);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return Outcome::Killed;
  bool all_nan = true;
  for (std::size_t i = 0; i < 2 * n; ++i) all_nan = all_nan && std::isnan(shared[i]);
  return all_nan ? Outcome::AllNaN : Outcome::Result;
}

class ConvolutionUnderACap : public ::testing::TestWithParam<Variant> {
 protected:
  void SetUp() override {
    if (kSanitized)
      GTEST_SKIP() << "AddressSanitizer's shadow memory takes terabytes of address space: "
                      "no cap on it is meaningful";
  }
};

TEST_P(ConvolutionUnderACap, GivesItsResultOrAllNaNAndNeverEndsTheProcess) {
  const Variant v = GetParam();
  for (int bw : {16, 33}) {
    const std::size_t n = 4 * std::size_t(bw) * std::size_t(bw), bytes = 2 * n * sizeof(double);
    void *map = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    double *shared = static_cast<double *>(map);
    ASSERT_EQ(capped_call(v, bw, 0, false, shared), Outcome::Result) << v.name << " uncapped";
    const std::vector<double> expected(shared, shared + 2 * n);

    int nan_fills = 0;
    bool succeeded = false;
    const rlim_t step = 16 << 10;
    for (rlim_t headroom = 0; headroom <= (rlim_t(8) << 20) && !succeeded; headroom += step) {
      const Outcome o = capped_call(v, bw, headroom, true, shared);
      const std::string at = std::string(v.name) + " bw " + std::to_string(bw) + " with " +
                             std::to_string(headroom >> 10) + " KiB of headroom";
      ASSERT_NE(o, Outcome::Killed) << at << ": the process did not end normally";
      if (o == Outcome::AllNaN) {
        ++nan_fills;
        continue;
      }
      ASSERT_EQ(std::memcmp(shared, expected.data(), bytes), 0) << at << ": a different result";
      succeeded = true;
    }
    munmap(map, bytes);
    EXPECT_TRUE(succeeded) << v.name << " bw " << bw;
    // At least the reserve's 2 MiB lies between no headroom and success.
    EXPECT_GE(nan_fills, int((rlim_t(2) << 20) / step)) << v.name << " bw " << bw;
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, ConvolutionUnderACap,
                         ::testing::Values(Variant{"Conv2Sphere_semi_fly", Conv2Sphere_semi_fly},
                                           Variant{"Conv2Sphere_semi_memo", Conv2Sphere_semi_memo}),
                         [](const auto &param_info) { return std::string(param_info.param.name); });

}  // namespace
