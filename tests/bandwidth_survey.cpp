// bandwidth_survey [-j threads] [--all] first_bw last_bw [step]: every order
// of every bw in the range against the extended-range reference at the grid
// points where its start underflows (with --all at all 2bw points). Prints
// per bw the worst error in units of the tests' bound (1 is the bound) with
// its order, degree and point, and the largest absolute error; with --all
// also the worst at the other points, where low orders near the poles show
// the recurrence's own O(l^2) rounding at every bw. At the end: the largest
// bw up to which every surveyed bw keeps the underflowing points within the
// bound. Slow (near bw 1800 about half a minute per bw on four threads, four
// times that with --all): not run in CI, where test_bandwidth_range samples.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "legendre_range.hpp"

namespace {

using legendre_range::Worst;

// The worst order of one bw, at underflowing starts and elsewhere.
struct Survey {
  Worst underflowing, elsewhere;
  int underflowing_order = -1, elsewhere_order = -1;
};

void keep_worse(const Worst &w, int m, Worst *into, int *order) {
  if (!(w.ratio <= into->ratio)) {
    const double absolute = std::fmax(into->absolute, w.absolute);
    *into = w;
    into->absolute = absolute;
    *order = m;
  } else {
    into->absolute = std::fmax(into->absolute, w.absolute);
  }
}

Survey survey(int bw, int threads, bool all_points) {
  std::atomic<int> next{0};
  std::mutex lock;
  Survey result;
  auto work = [&] {
    // Orders from the top down, the slow low ones last, balance the threads.
    for (int k = next++; k < bw; k = next++) {
      const int m = bw - 1 - k;
      const std::vector<int> points = legendre_range::underflowing_points(bw, m);
      if (!all_points && points.empty()) continue;
      const legendre_range::OrderAccuracy a =
          legendre_range::order_accuracy(bw, m, all_points ? std::vector<int>() : points);
      std::lock_guard<std::mutex> hold(lock);
      keep_worse(a.underflowing, m, &result.underflowing, &result.underflowing_order);
      keep_worse(a.elsewhere, m, &result.elsewhere, &result.elsewhere_order);
    }
  };
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) pool.emplace_back(work);
  for (std::thread &t : pool) t.join();
  return result;
}

void print(const char *where, const Worst &w, int m) {
  std::printf("  %s: worst %.3g of the bound at m %d, l %d, j %d; largest absolute error %.3g\n",
              where, w.ratio, m, w.degree, w.point, w.absolute);
}

}  // namespace

int main(int argc, char **argv) {
  int threads = 4, first = 1;
  bool all_points = false;
  for (; first < argc && argv[first][0] == '-'; ++first) {
    if (std::strcmp(argv[first], "--all") == 0) {
      all_points = true;
    } else if (std::strcmp(argv[first], "-j") == 0 && first + 1 < argc) {
      threads = std::atoi(argv[++first]);
    } else {
      break;
    }
  }
  if (argc - first < 2 || threads < 1) {
    std::fputs("Usage: bandwidth_survey [-j threads] [--all] first_bw last_bw [step]\n", stdout);
    return 0;
  }
  const int from = std::atoi(argv[first]), to = std::atoi(argv[first + 1]);
  const int step = argc - first > 2 ? std::atoi(argv[first + 2]) : 1;
  if (from < 1 || to < from || step < 1) {
    std::fputs("bandwidth_survey: need 1 <= first_bw <= last_bw and step >= 1\n", stderr);
    return 1;
  }
  int kept = 0;  // the largest bw so far with every bw before it within the bound
  bool intact = true;
  for (int bw = from; bw <= to; bw += step) {
    const Survey w = survey(bw, threads, all_points);
    const bool within = w.underflowing.ratio <= 1.0;
    intact = intact && within;
    if (intact) kept = bw;
    std::printf("bw %d%s\n", bw, within ? "" : ": beyond the bound where the start underflows");
    print("where the start underflows", w.underflowing, w.underflowing_order);
    if (all_points) print("elsewhere", w.elsewhere, w.elsewhere_order);
    std::fflush(stdout);
  }
  if (kept > 0)
    std::printf("every order within the bound from bw %d up to bw %d\n", from, kept);
  else
    std::printf("bw %d already exceeds the bound\n", from);
  return 0;
}
