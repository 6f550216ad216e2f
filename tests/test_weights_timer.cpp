// Tests of the quadrature weights and of the processor timer. The weights are
// checked against Fejer's closed form (a different formula from the library's
// sine sums) and by what a quadrature rule must do: integrate every polynomial
// of degree below 2bw exactly. The timer is checked against times() itself.
#include <gtest/gtest.h>

#include <sys/times.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "reference.hpp"
#include "sphtrans.h"
#include "testutil.hpp"

namespace {

using sphtrans_ref::ld;
using namespace sphtrans_test;

const int kBandwidths[] = {1,  2,  3,  4,  5,  7,  8,   9,   15,  16, 17,
                           31, 32, 33, 63, 64, 65, 127, 128, 255, 256};

std::vector<double> weights_of(int bw) {
  GuardedBuffer w(sz(4 * bw));
  makeweights(bw, w.data());
  EXPECT_TRUE(w.guards_intact()) << "makeweights(" << bw << ") " << w.guard_damage();
  return w.snapshot();
}

TEST(MakeWeights, SmallBandwidthValues) {
  // bw = 1: 2 sin^2(pi/4) and 2 sin^2(3pi/4), then those times sin(pi/4).
  const std::vector<double> w1 = weights_of(1);
  const double want1[] = {1.0, 1.0, std::sqrt(0.5), std::sqrt(0.5)};
  for (int i = 0; i < 4; ++i)
    EXPECT_NEAR(w1[sz(i)], want1[i], eps_times(4)) << "makeweights(1)[" << i << "]";

  const std::vector<double> w2 = weights_of(2);
  const double want2[] = {0.264297739604, 0.735702260396, 0.735702260396, 0.264297739604,
                          0.101142366158, 0.679700260402, 0.679700260402, 0.101142366158};
  for (int i = 0; i < 8; ++i)
    EXPECT_NEAR(w2[sz(i)], want2[i], 1e-12) << "makeweights(2)[" << i << "]";
}

// Rounding allowance of weight i relative to its size. The sum inside a
// weight adds bw sines whose arguments reach 2bw pi, each carrying the rounding
// of its argument; and near the south pole the angle (2i+1) pi/(4bw) is close
// to pi, so its own rounding is magnified by angle / sin(angle) in the sine.
// The second half holds that sine twice.
double weight_tol(int bw, int i, int sines) {
  const ld a = sphtrans_ref::grid_theta(i, bw);
  return eps_times(2.0 * (bw + sines * double(a / std::sin(a))));
}

TEST(MakeWeights, AgreeWithFejerClosedForm) {
  for (int bw : kBandwidths) {
    const std::vector<double> w = weights_of(bw);
    const std::vector<ld> ref = sphtrans_ref::fejer_weights(bw);
    Worst first, second;  // error in units of the allowance
    for (int i = 0; i < 2 * bw; ++i) {
      const ld s = std::sin(sphtrans_ref::grid_theta(i, bw));
      const double e1 =
          double(std::fabs(ld(w[sz(i)]) - ref[sz(i)]) / ref[sz(i)]) / weight_tol(bw, i, 1);
      const double e2 =
          double(std::fabs(ld(w[sz(2 * bw + i)]) - ref[sz(i)] * s) / (ref[sz(i)] * s)) /
          weight_tol(bw, i, 2);
      if (e1 > first.err) first = {e1, sz(i)};
      if (e2 > second.err) second = {e2, sz(i)};
    }
    EXPECT_LE(first.err, 1.0) << "makeweights(" << bw << ") weight " << first.index;
    EXPECT_LE(second.err, 1.0) << "makeweights(" << bw << ") weight times sine " << second.index;
  }
}

TEST(MakeWeights, PositiveSymmetricAndSumToTwo) {
  for (int bw : kBandwidths) {
    const std::vector<double> w = weights_of(bw);
    const int n = 2 * bw;
    ld sum = 0.0L;
    for (int i = 0; i < n; ++i) {
      const double a = w[sz(i)], b = w[sz(n - 1 - i)];
      sum += a;
      EXPECT_GT(a, 0.0) << "makeweights(" << bw << ")[" << i << "]";
      EXPECT_GT(w[sz(n + i)], 0.0) << "makeweights(" << bw << ")[" << n + i << "]";
      EXPECT_LE(w[sz(n + i)], a) << "makeweights(" << bw << ") second half above the first at "
                                 << i;
      EXPECT_LE(std::fabs(a - b), (weight_tol(bw, i, 1) + weight_tol(bw, n - 1 - i, 1)) * a)
          << "makeweights(" << bw << ") asymmetric at " << i;
    }
    // The errors of the single weights cancel in the sum.
    EXPECT_LE(std::fabs(sum - 2.0L), eps_times(8)) << "makeweights(" << bw << ") sum";
  }
}

TEST(MakeWeights, IntegrateMonomialsBelowDegreeTwoBw) {
  for (int bw : kBandwidths) {
    if (bw > 128) continue;  // 2bw^2 powers each; the smaller sizes cover the rule
    const std::vector<double> w = weights_of(bw);
    for (int d = 0; d < 2 * bw; ++d) {
      ld q = 0.0L, scale = 0.0L;
      for (int i = 0; i < 2 * bw; ++i) {
        const ld term = ld(w[sz(i)]) * std::pow(std::cos(sphtrans_ref::grid_theta(i, bw)), ld(d));
        q += term;
        scale += std::fabs(term);
      }
      const ld exact = d % 2 == 0 ? 2.0L / ld(d + 1) : 0.0L;
      EXPECT_LE(std::fabs(q - exact), eps_times(4.0 + 0.5 * bw) * scale)
          << "makeweights(" << bw << ") integrating x^" << d;
    }
  }
  // One degree higher the rule is no longer exact: for bw = 4 it misses the
  // integral of x^8 by about 2.5e-4.
  const std::vector<double> w = weights_of(4);
  ld q = 0.0L;
  for (int i = 0; i < 8; ++i)
    q += ld(w[sz(i)]) * std::pow(std::cos(sphtrans_ref::grid_theta(i, 4)), 8.0L);
  const double miss = double(std::fabs(q - 2.0L / 9.0L));
  EXPECT_GT(miss, 2.0e-4) << "makeweights(4) on x^8";
  EXPECT_LT(miss, 3.0e-4) << "makeweights(4) on x^8";
}

TEST(MakeWeights, NonPositiveBandwidthWritesNothing) {
  for (int bw : {0, -1, -5}) {
    GuardedBuffer w(8);
    makeweights(bw, w.data());
    for (std::size_t i = 0; i < 8; ++i)
      EXPECT_EQ(bits_of(w[i]), kGuardBits) << "makeweights(" << bw << ")[" << i << "]";
  }
}

// ---- csecond ---------------------------------------------------------------

long long tick_sum(const struct tms &t) {
  return (long long)t.tms_utime + (long long)t.tms_stime + (long long)t.tms_cutime +
         (long long)t.tms_cstime;
}

// Spends processor time until this process has used at least `ticks` ticks.
void burn_ticks(long long ticks) {
  struct tms t;
  times(&t);
  const long long start = (long long)t.tms_utime + (long long)t.tms_stime;
  volatile double x = 1.0;
  for (;;) {
    for (int i = 0; i < 100000; ++i) x = std::sin(x) + 1.0;
    times(&t);
    if ((long long)t.tms_utime + (long long)t.tms_stime - start >= ticks) return;
  }
}

bool whole_ticks(double seconds, double rate) {
  const double ticks = seconds * rate;
  return std::fabs(ticks - std::nearbyint(ticks)) < 1e-6;
}

TEST(CSecond, FirstCallIsTheOrigin) {
  // A fresh process, so that this really is the first call of csecond.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    burn_ticks(3);  // time used before the first call does not count
    const double rate = double(sysconf(_SC_CLK_TCK));
    const double first = csecond();
    const bool ok = first >= 0.0 && first <= 1.0 / rate && whole_ticks(first, rate);
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the first csecond() in a process is not 0 (or one tick)";
}

TEST(CSecond, CountsProcessAndWaitedChildrenInWholeTicks) {
  const double rate = double(sysconf(_SC_CLK_TCK));
  double previous = csecond();
  EXPECT_TRUE(whole_ticks(previous, rate)) << "csecond() = " << previous;
  for (int i = 0; i < 3; ++i) {
    burn_ticks(1);
    const double now = csecond();
    EXPECT_GE(now, previous) << "csecond() went backwards";
    EXPECT_GT(now, previous) << "csecond() did not advance over a tick of work";
    EXPECT_TRUE(whole_ticks(now, rate)) << "csecond() = " << now;
    previous = now;
  }

  // The time of a child that has been waited for is counted as well.
  const double before = csecond();
  struct tms t0, t1;
  times(&t0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    burn_ticks(5);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  times(&t1);
  const double after = csecond();
  const long long child_ticks =
      ((long long)t1.tms_cutime + t1.tms_cstime) - ((long long)t0.tms_cutime + t0.tms_cstime);
  ASSERT_GE(child_ticks, 5);
  const double elapsed_ticks = (after - before) * rate;
  const long long observed = tick_sum(t1) - tick_sum(t0);
  EXPECT_GE(elapsed_ticks, double(observed) - 1e-6) << "csecond() misses time that times() counts";
  EXPECT_LE(elapsed_ticks, double(observed) + 2.0) << "csecond() counts more than times()";
}

}  // namespace
