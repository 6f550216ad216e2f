// Cosine-series tables of one order m: for each degree l = m .. bw-1 the
// cosine coefficients of P(l, m)(cos t) (for odd m of P(l, m)(cos t) / sin t),
// computed exactly by a length-bw DCT-II of the node values at the bw
// Chebyshev angles. Only one parity of cosine index occurs per degree, up to
// l - m%2, and only those entries are stored: this halves every dot product
// of the seminaive transforms.
//
// Layout of the cospml_table: rows by degree, row l at NewTableOffset(m, l)
// with RowSize(m, l) entries; entry i has cosine index (l - m)%2 + 2i. Each
// entry is sqrt(bw) * a_k (k >= 1), and 2 * 0.707106781186547 * sqrt(bw) * a_0.
// The trans_cospml_table holds the same numbers by cosine index k, degrees
// ascending, Transpose_RowSize(k, m, bw) entries per row.
#include <cmath>
#include <cstring>

#include "constants.hpp"
#include "recurrence.hpp"
#include "sphtrans.h"

using sphtrans_detail::kP00;

extern "C" {

int TableSize(int m, int bw) {
  const int h = bw / 2;
  if (bw % 2 != 0) return h * (h + 1) + (h + 1) * ((m + 1) % 2) - (m / 2) * (m / 2 + 1);
  const int r = m % 2;
  return (h - r) * (h - r + 1) + h * r - (m / 2) * (m / 2 + 1);
}

int RowSize(int m, int l) {
  if (l < m) return 0;
  return (m & 1) ? (l - 1) / 2 + 1 : l / 2 + 1;
}

int NewTableOffset(int m, int l) {
  int mm = m, ll = l;
  if (m & 1) {
    mm = m - 1;
    ll = l - 1;
  }
  int offset = (ll / 2) * (ll / 2 + 1) - (mm / 2) * (mm / 2 + 1);
  if (ll % 2 != 0) offset += ll / 2 + 1;
  return offset;
}

int Transpose_RowSize(int k, int m, int bw) {
  if (bw % 2 == 0) {
    if (m == 0) return (bw - k) / 2 + k % 2;
    if (m % 2 == 0) return k < m ? (bw - m) / 2 : Transpose_RowSize(k, 0, bw);
    if (m == 1) return (bw - k) / 2;
    return k < m - 1 ? (bw - m + 1) / 2 - k % 2 : Transpose_RowSize(k, 1, bw);
  }
  if (m == 0) return (bw - k) / 2 + (k + 1) % 2;
  if (m % 2 == 0) return k < m ? (bw - m) / 2 + (k + 1) % 2 : Transpose_RowSize(k, 0, bw);
  if (m == 1) return (bw - k) / 2;
  return k < m - 1 ? (bw - m + 1) / 2 : Transpose_RowSize(k, 1, bw);
}

// Scratch: nine regions of bw doubles (see the layout comments below); the
// DCT plan runs out of place from the next-degree region into the last one
// and leaves its input intact, which the degree shift relies on.
void CosPmlTableGen(int bw, int m, double *result, double *scratch) {
  const std::size_t n = std::size_t(bw);
  // The recurrence regions first (for odd m the values are divided by sin t);
  // next is also the DCT input.
  const auto r = sphtrans_detail::RecurrenceArrays::carve(scratch, n);
  double *prev = r.prev, *cur = r.cur, *next = r.next;
  double *t = scratch + 7 * n;  // t_j
  double *Y = scratch + 8 * n;  // DCT output, scaled in place

  fftw_plan plan = fftw_plan_r2r_1d(bw, next, Y, FFTW_REDFT10, FFTW_ESTIMATE);

  ArcCosEvalPts(bw, t);
  sphtrans_detail::recurrence_start(m, r, t, bw);
  if (m % 2 != 0)
    for (int j = 0; j < bw; ++j) cur[j] = cur[j] / std::sin(t[j]);

  const double s = 1.0 / std::sqrt(double(bw));
  auto transform_and_scale = [&] {
    fftw_execute(plan);
    Y[0] = kP00 * Y[0];
    for (int k = 0; k < bw; ++k) Y[k] = s * Y[k];
  };

  // Degree m: indices 0, 2, .., m - m%2.
  std::memcpy(next, cur, sizeof(double) * n);
  transform_and_scale();
  double *out = result;
  for (int k = 0; k <= m - m % 2; k += 2) *out++ = Y[k];

  for (int j = 0; j <= bw - m - 2; ++j) {
    const int l = m + j;
    sphtrans_detail::recurrence_step(m, l, r, bw);
    transform_and_scale();
    // Degree l + 1 keeps the indices of the parity of l + 1 - m, up to l + 1 - m%2.
    const int top = l + 1 - m % 2;
    for (int k = (j % 2 == 0) ? 1 : 0; k <= top; k += 2) *out++ = Y[k];
    std::memcpy(prev, cur, sizeof(double) * n);
    std::memcpy(cur, next, sizeof(double) * n);
  }

  fftw_destroy_plan(plan);
}

void Transpose_CosPmlTableGen(int bw, int m, double *cospml_table, double *result) {
  if (m == bw - 1) {
    std::memcpy(result, cospml_table, sizeof(double) * std::size_t(TableSize(m, bw)));
    return;
  }
  double *out = result;
  const int rows = (m % 2 != 0) ? bw - 1 : bw;
  for (int k = 0; k < rows; ++k) {
    const int count = Transpose_RowSize(k, m, bw);
    int s, d;
    if (k <= m) {
      // Index k in the row of degree m (even k) or m + 1 (odd k).
      s = (k % 2 == 0) ? k / 2 : m / 2 + 1 + k / 2;
      d = (m - m % 2) + k % 2 + 2;
    } else {
      // The last entry of the row of degree L, whose highest index is k.
      const int L = (m % 2 == 0) ? k : k + 1;
      s = NewTableOffset(m, L + 1) - 1;
      d = k + 2;
    }
    // From degree l to l + 2 the same index moves by RowSize(l) + RowSize(l + 1).
    for (int i = 0; i < count; ++i) {
      *out++ = cospml_table[s];
      s += d;
      d += 2;
    }
  }
}

}  // extern "C"
