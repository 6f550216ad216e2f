// One step of the Legendre recurrence over an array of n points, shared by
// every table builder and P_eval so that all of them round alike:
// next_j = (L2_an(m, l) * (cur_j * x_j)) + (L2_cn(m, l) * prev_j), formed by
// four vector operations whose intermediate arrays the callers lay out.
// The recurrence starts from P(m - 1, m) = 0 and P(m, m) = c_m sin^m t, with
// the P(0, 0) literal in place of c_0.
#ifndef SPHTRANS_RECURRENCE_HPP
#define SPHTRANS_RECURRENCE_HPP

#include <cmath>
#include <cstddef>

#include "constants.hpp"
#include "sphtrans.h"

namespace sphtrans_detail {

struct RecurrenceArrays {
  double *prev;      // P(l - 1, m)
  double *cur;       // P(l, m)
  double *cn_prev;   // L2_cn(m, l) * prev
  double *cur_x;     // cur * x
  double *an_cur_x;  // L2_an(m, l) * cur_x
  double *next;      // P(l + 1, m)
  double *x;         // the cosines of the points

  // Seven consecutive regions of n doubles, in the order above.
  static RecurrenceArrays carve(double *scratch, std::size_t n) {
    return {scratch,         scratch + n,     scratch + 2 * n, scratch + 3 * n,
            scratch + 4 * n, scratch + 5 * n, scratch + 6 * n};
  }
};

// c_m of P(m, m) = c_m sin^m t, m >= 1: c^2 = (2m + 1)/2 * (2m)! / (4^m (m!)^2),
// built as a product of square roots so that no factorial overflows.
inline double pmm_factor(int m) {
  const double dm = m;
  double c = std::sqrt(dm + 0.5);
  for (double i = 0.0; i < dm; i += 1.0) c = std::sqrt((dm - i / 2.0) / (dm - i)) * c;
  if (m != 0) c = c * std::pow(2.0, -0.5 * dm);
  if (m % 2 != 0) c = -c;
  return c;
}

// Degree m - 1 (zero) into prev and degree m into cur at n points, from
// their sines (not read for m = 0).
inline void recurrence_start(int m, const double *sin_t, int n, double *prev, double *cur) {
  for (int j = 0; j < n; ++j) prev[j] = 0.0;
  if (m > 0) {
    const double c = pmm_factor(m), dm = m;
    for (int j = 0; j < n; ++j) cur[j] = std::pow(sin_t[j], dm) * c;
  } else {
    for (int j = 0; j < n; ++j) cur[j] = kP00;
  }
}

inline void recurrence_step(int m, int l, const RecurrenceArrays &r, int n) {
  vec_mul(L2_cn(m, l), r.prev, r.cn_prev, n);
  vec_pt_mul(r.cur, r.x, r.cur_x, n);
  vec_mul(L2_an(m, l), r.cur_x, r.an_cur_x, n);
  vec_add(r.an_cur_x, r.cn_prev, r.next, n);
}

// The same step on two arrays: cur becomes degree l + 1 and prev degree l,
// with each value rounded as above; no intermediate arrays, no copies.
inline void recurrence_step_in_place(int m, int l, double *prev, double *cur, const double *x,
                                     int n) {
  const double an = L2_an(m, l), cn = L2_cn(m, l);
  for (int j = 0; j < n; ++j) {
    const double c = cur[j];
    cur[j] = (an * (c * x[j])) + (cn * prev[j]);
    prev[j] = c;
  }
}

}  // namespace sphtrans_detail

#endif  // SPHTRANS_RECURRENCE_HPP
