// One step of the Legendre recurrence over an array of n points, shared by
// every table builder and P_eval so that all of them round alike:
// next_j = (L2_an(m, l) * (cur_j * x_j)) + (L2_cn(m, l) * prev_j), formed by
// four vector operations whose intermediate arrays the callers lay out.
#ifndef SPHTRANS_RECURRENCE_HPP
#define SPHTRANS_RECURRENCE_HPP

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
};

inline void recurrence_step(int m, int l, const RecurrenceArrays &r, int n) {
  vec_mul(L2_cn(m, l), r.prev, r.cn_prev, n);
  vec_pt_mul(r.cur, r.x, r.cur_x, n);
  vec_mul(L2_an(m, l), r.cur_x, r.an_cur_x, n);
  vec_add(r.an_cur_x, r.cn_prev, r.next, n);
}

}  // namespace sphtrans_detail

#endif  // SPHTRANS_RECURRENCE_HPP
