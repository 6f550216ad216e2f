// How far the library's Legendre recurrence keeps its accuracy as bw grows.
// The reference runs the same three-term recurrence in long double, its
// coefficients from their closed forms, with a binary exponent carried
// beside every value: the start P(m, m) = c sin^m(theta) falls to 2^-20000
// near the poles at bw = 1800, below even long double's range, while in
// double it underflows and the recurrence later grows the lost digits back
// to O(1). Errors are measured at the library's own points, the double cosines
// and sines of the grid colatitudes, so that only the arithmetic differs.
#ifndef SPHTRANS_TESTS_LEGENDRE_RANGE_HPP
#define SPHTRANS_TESTS_LEGENDRE_RANGE_HPP

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <vector>

#include "sphtrans.h"

namespace legendre_range {

using ld = long double;

// value * 2^exponent, with |value| in [0.5, 1) or value = 0.
struct Scaled {
  ld value;
  long exponent;
};

inline Scaled times(Scaled a, Scaled b) {
  int shift = 0;
  const ld v = std::frexp(a.value * b.value, &shift);
  return {v, a.exponent + b.exponent + shift};
}

// s^m for s > 0, by repeated squaring.
inline Scaled power(double s, int m) {
  int shift = 0;
  const ld f = std::frexp(ld(s), &shift);
  Scaled result{0.5L, 1}, base{f, shift};
  for (int k = m; k > 0; k >>= 1) {
    if (k & 1) result = times(result, base);
    base = times(base, base);
  }
  return result;
}

// |P(m, m)| at a point of sine s > 0: c s^m with
// c^2 = (2m+1)/2 * prod (2i-1)/(2i), i = 1 .. m.
inline Scaled start_magnitude(int m, double s) {
  ld c2 = (2.0L * m + 1) / 2;
  for (int i = 1; i <= m; ++i) c2 *= (2.0L * i - 1) / (2.0L * i);
  int shift = 0;
  const ld c = std::frexp(std::sqrt(c2), &shift);
  return times({c, shift}, power(s, m));
}

// The values of one order at a set of points, degree after degree: value(i)
// is P(l, m) at point i as a long double (0 where it lies below long
// double's range), scaled(i) the same without that limit.
class Walk {
 public:
  ld value(std::size_t i) const { return cur_[i] * scale_[i]; }
  Scaled scaled(std::size_t i) const {
    int shift = 0;
    const ld v = std::frexp(cur_[i], &shift);
    return {v, exponent_[i] + shift};
  }

  // P(l, m) for l = m .. top at the points (x[i], s[i]) = (cos, sin) of their
  // angles: calls degree(l, walk) once per degree.
  template <class Degree>
  static void run(int m, int top, const std::vector<double> &x, const std::vector<double> &s,
                  Degree degree) {
    const std::size_t count = x.size();
    Walk w;
    w.prev_.assign(count, 0.0L);
    w.cur_.resize(count);
    w.scale_.resize(count);
    w.exponent_.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
      const Scaled p = start_magnitude(m, s[i]);
      w.cur_[i] = m % 2 != 0 ? -p.value : p.value;
      w.set_exponent(i, p.exponent);
    }
    for (int l = m; l <= top; ++l) {
      if (l > m) w.step(m, l - 1, x);
      degree(l, w);
    }
  }

 private:
  void set_exponent(std::size_t i, long e) {
    exponent_[i] = e;
    scale_[i] = e < -16000 ? 0.0L : std::ldexp(1.0L, int(e));
  }

  // P(q + 1) = an x P(q) + cn P(q - 1), the coefficients from their closed forms.
  void step(int m, int q, const std::vector<double> &x) {
    const ld l = q, mm = m;
    const ld an = std::sqrt((2 * l + 3) * (2 * l + 1) / ((l - mm + 1) * (l + mm + 1)));
    const ld cn = q == 0 ? 0.0L
                         : -std::sqrt((2 * l + 3) * (l - mm) * (l + mm) /
                                      ((2 * l - 1) * (l - mm + 1) * (l + mm + 1)));
    for (std::size_t i = 0; i < x.size(); ++i) {
      const ld next = an * x[i] * cur_[i] + cn * prev_[i];
      prev_[i] = cur_[i];
      cur_[i] = next;
      // Values and their exponent move together, far inside long double's range.
      if (std::fabs(next) > 0x1p2048L) {
        cur_[i] = std::ldexp(cur_[i], -2048);
        prev_[i] = std::ldexp(prev_[i], -2048);
        set_exponent(i, exponent_[i] + 2048);
      }
    }
  }

  std::vector<ld> prev_, cur_, scale_;
  std::vector<long> exponent_;
};

// The bound that the library's tests allow the sampled tables, in units of
// DBL_EPSILON times a degree's largest value: about two roundings per degree
// step and per factor of P(m, m).
inline double recurrence_bound(int bw, int m) { return 8.0 * (bw + m) + 16; }

// The largest error over some points and degrees of one order.
struct Worst {
  double ratio = 0;  // in units of the bound
  int degree = -1, point = -1;
  double absolute = 0;  // the largest absolute error (anywhere among them)

  void add(double r, int l, int j, double a) {
    if (!(r <= ratio)) {
      ratio = r;
      degree = l;
      point = j;
    }
    absolute = std::fmax(absolute, a);
  }
};

// The grid points j at which sin^m, which the library forms before scaling
// it to P(m, m), falls below 2^-958, 64 binades above the least normal
// double: only there can the start, or the first steps after it, lose digits.
inline bool start_underflows(int m, double s) { return power(s, m).exponent < DBL_MIN_EXP + 64; }

inline std::vector<int> underflowing_points(int bw, int m) {
  std::vector<double> theta(std::size_t(2 * bw));
  ArcCosEvalPts(2 * bw, theta.data());
  std::vector<int> points;
  for (int j = 0; j < 2 * bw; ++j)
    if (start_underflows(m, std::sin(theta[std::size_t(j)]))) points.push_back(j);
  return points;
}

struct OrderAccuracy {
  Worst underflowing;  // at the points where the start underflows
  Worst elsewhere;     // the recurrence's own rounding, near the poles O(l^2)
};

// PmlTableGen (bw, m) against the reference at the grid points listed (all
// 2bw when none are), each degree's error measured in DBL_EPSILON times that
// degree's largest value over all points, then in units of the bound.
inline OrderAccuracy order_accuracy(int bw, int m, const std::vector<int> &points = {}) {
  const std::size_t n = std::size_t(2 * bw);
  // Kept from call to call: a table near the limit has millions of entries.
  thread_local std::vector<double> table;
  table.resize(n * std::size_t(bw - m));
  std::vector<double> scratch(16 * std::size_t(bw)), theta(n);
  PmlTableGen(bw, m, table.data(), scratch.data());
  ArcCosEvalPts(2 * bw, theta.data());
  std::vector<int> at = points;
  if (at.empty())
    for (int j = 0; j < 2 * bw; ++j) at.push_back(j);
  std::vector<double> x, s;
  std::vector<bool> underflows;
  for (int j : at) {
    x.push_back(std::cos(theta[std::size_t(j)]));
    s.push_back(std::sin(theta[std::size_t(j)]));
    underflows.push_back(start_underflows(m, s.back()));
  }
  OrderAccuracy result;
  Walk::run(m, bw - 1, x, s, [&](int l, const Walk &w) {
    const double *row = table.data() + n * std::size_t(l - m);
    // The library's values are accurate where the row is largest; the
    // reference's count too when only some points are evaluated.
    double row_largest = 0;
    for (std::size_t j = 0; j < n; ++j)
      if (std::fabs(row[j]) > row_largest) row_largest = std::fabs(row[j]);
    ld largest = row_largest;
    for (std::size_t i = 0; i < at.size(); ++i)
      if (std::fabs(w.value(i)) > largest) largest = std::fabs(w.value(i));
    for (std::size_t i = 0; i < at.size(); ++i) {
      const ld error = std::fabs(ld(row[std::size_t(at[i])]) - w.value(i));
      const double ratio = double(error / largest) / DBL_EPSILON / recurrence_bound(bw, m);
      (underflows[i] ? result.underflowing : result.elsewhere).add(ratio, l, at[i], double(error));
    }
  });
  return result;
}

}  // namespace legendre_range

#endif  // SPHTRANS_TESTS_LEGENDRE_RANGE_HPP
