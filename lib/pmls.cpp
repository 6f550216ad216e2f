// Sampled Legendre tables and the Legendre tables of all orders.
//
// A pml_table of order m holds P(l, m)(cos theta_j), l = m .. bw-1, at the 2bw
// grid colatitudes: bw - m rows of 2bw doubles, by the same recurrence step as
// the cosine tables and P_eval (so its rows equal P_eval's degree values).
//
// The all-orders builders lay the tables of orders 0 .. bw-1 back to back in
// one caller block: cosine-series tables below first_naive_order, sampled
// tables from it on, and return a malloc'd array of row pointers into it.
// A pointer array that cannot be had is reported by returning NULL, before
// anything is written. The cosine tables of one call share one DCT plan.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "constants.hpp"
#include "cospmls.hpp"
#include "faults.hpp"
#include "recurrence.hpp"
#include "sphtrans.h"

namespace {

double **pointer_array(int entries) {
  if (sphtrans_detail::acquisition_fails()) return nullptr;
  return static_cast<double **>(std::malloc(sizeof(double *) * std::size_t(entries)));
}

// Offsets of a mixed block; entry first_naive_order is written too (it is
// entry bw, the block end, when every order is seminaive).
double **mixed_pointer_array(int bw, int first_naive_order, double *block) {
  double **table = pointer_array(bw + 1);
  if (table == nullptr) return nullptr;
  table[0] = block;
  for (int m = 1; m <= first_naive_order; ++m) table[m] = table[m - 1] + TableSize(m - 1, bw);
  for (int m = first_naive_order + 1; m < bw; ++m)
    table[m] = table[m - 1] + 2 * bw * (bw - (m - 1));
  return table;
}

}  // namespace

extern "C" {

void PmlTableGen(int bw, int m, double *result, double *scratch) {
  const int n = 2 * bw;
  const std::size_t bytes = sizeof(double) * std::size_t(n);
  // Eight regions of 2bw doubles: the recurrence's seven, then the sines.
  const auto r = sphtrans_detail::RecurrenceArrays::carve(scratch, std::size_t(n));
  double *prev = r.prev, *cur = r.cur, *next = r.next;
  double *sin_theta = scratch + 7 * n;

  EvalPts(n, r.x);
  ArcCosEvalPts(n, sin_theta);
  for (int j = 0; j < n; ++j) sin_theta[j] = std::sin(sin_theta[j]);
  sphtrans_detail::recurrence_start(m, sin_theta, n, prev, cur);
  std::memcpy(result, cur, bytes);

  for (int j = 0; j <= bw - m - 2; ++j) {
    const int l = m + j;
    sphtrans_detail::recurrence_step(m, l, r, n);
    std::memcpy(result + std::size_t(n) * std::size_t(j + 1), next, bytes);
    std::memcpy(prev, cur, bytes);
    std::memcpy(cur, next, bytes);
  }
}

int Reduced_Naive_TableSize(int bw, int first_naive_order) {
  if (first_naive_order >= bw) return 0;
  int sum = 0;
  for (int k = bw - first_naive_order; k >= 1; --k) sum += 2 * bw * k;
  return sum;
}

int Reduced_YlmTableSize(int bw, int first_naive_order) {
  if (first_naive_order <= 0) return 0;
  int sum = 0;
  for (int m = 0; m < first_naive_order; ++m) sum += TableSize(m, bw);
  return sum;
}

int Ylm_TableSize(int bw) {
  int sum = 0;
  for (int m = 0; m < bw; ++m) sum += TableSize(m, bw);
  return sum;
}

double **Ylm_Pml_Table(int bw, double *tablespace, double *scratch) {
  double **table = pointer_array(bw);
  if (table == nullptr) return nullptr;
  table[0] = tablespace;
  for (int m = 1; m < bw; ++m) table[m] = table[m - 1] + TableSize(m - 1, bw);
  sphtrans_detail::CosTableBuilder cos(bw, scratch);
  for (int m = 0; m < bw; ++m) cos.build(m, table[m]);
  cos.release();
  return table;
}

double **Transpose_Ylm_Pml_Table(double **seminaive_naive_table, int bw, double *transtablespace) {
  double **trans = pointer_array(bw);
  if (trans == nullptr) return nullptr;
  trans[0] = transtablespace;
  for (int m = 0; m < bw; ++m) {
    Transpose_CosPmlTableGen(bw, m, seminaive_naive_table[m], trans[m]);
    if (m != bw - 1) trans[m + 1] = trans[m] + TableSize(m, bw);
  }
  return trans;
}

double **SemiNaive_Naive_Pml_Table(int bw, int first_naive_order, double *tablespace,
                                   double *scratch) {
  double **table = mixed_pointer_array(bw, first_naive_order, tablespace);
  if (table == nullptr) return nullptr;
  sphtrans_detail::CosTableBuilder cos(bw, scratch);
  for (int m = 0; m < first_naive_order; ++m) cos.build(m, table[m]);
  cos.release();
  for (int m = first_naive_order; m < bw; ++m) PmlTableGen(bw, m, table[m], scratch);
  return table;
}

double **Transpose_SemiNaive_Naive_Pml_Table(double **seminaive_naive_table, int bw,
                                             int first_naive_order, double *transtablespace,
                                             double *scratch) {
  double **trans = mixed_pointer_array(bw, first_naive_order, transtablespace);
  if (trans == nullptr) return nullptr;
  for (int m = 0; m < first_naive_order; ++m)
    Transpose_CosPmlTableGen(bw, m, seminaive_naive_table[m], trans[m]);
  // Sampled tables are generated again, never copied from the other block.
  for (int m = first_naive_order; m < bw; ++m) PmlTableGen(bw, m, trans[m], scratch);
  return trans;
}

}  // extern "C"
