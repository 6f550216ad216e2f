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
#include "cospmls.hpp"
#include "faults.hpp"
#include "recurrence.hpp"
#include "sphtrans.h"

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

}  // extern "C"

namespace sphtrans_detail {

namespace {

// Scratch of the builders: nine regions of bw doubles, of which these serve.
struct CosRegions {
  double *prev;   // [0, bw): P(l - 1) at the nodes
  double *cur;    // [5bw, 6bw): P(l) (for odd m divided by sin t), the DCT input
  double *x;      // [6bw, 7bw): cos t_j
  double *sin_t;  // [7bw, 8bw): sin t_j
  double *Y;      // [8bw, 9bw): the DCT output
  CosRegions(int bw, double *scratch)
      : prev(scratch),
        cur(scratch + 5 * std::size_t(bw)),
        x(scratch + 6 * std::size_t(bw)),
        sin_t(scratch + 7 * std::size_t(bw)),
        Y(scratch + 8 * std::size_t(bw)) {}
};

// Out of place from the current degree into the last region; the transform
// leaves its input intact, which the next recurrence step reads.
fftw_plan plan_cos_dct(int bw, const CosRegions &r) {
  return fftw_plan_r2r_1d(bw, r.cur, r.Y, FFTW_REDFT10, FFTW_ESTIMATE);
}

void compute_nodes(int bw, const CosRegions &r) {
  EvalPts(bw, r.x);
  ArcCosEvalPts(bw, r.sin_t);
  for (int j = 0; j < bw; ++j) r.sin_t[j] = std::sin(r.sin_t[j]);
}

// The rows of order m, with the nodes in place and a plan from plan_cos_dct.
// Each row is one DCT of the degree's node values; of its outputs only the
// stored ones are scaled, Y[0] by the literal first.
void cos_table(int bw, int m, double *result, const CosRegions &r, fftw_plan plan) {
  recurrence_start(m, r.sin_t, bw, r.prev, r.cur);
  if (m % 2 != 0)
    for (int j = 0; j < bw; ++j) r.cur[j] = r.cur[j] / r.sin_t[j];

  const double s = 1.0 / std::sqrt(double(bw));
  double *out = result;
  // Degree L keeps the indices k = first, first + 2, .., up to L - m%2.
  auto store = [&](int first, int L) {
    fftw_execute(plan);
    int k = first;
    if (k == 0) {
      *out++ = s * (kP00 * r.Y[0]);
      k = 2;
    }
    for (const int top = L - m % 2; k <= top; k += 2) *out++ = s * r.Y[k];
  };

  store(0, m);
  for (int j = 0; j <= bw - m - 2; ++j) {
    const int l = m + j;
    recurrence_step_in_place(m, l, r.prev, r.cur, r.x, bw);
    store((j % 2 == 0) ? 1 : 0, l + 1);
  }
}

}  // namespace

CosTableBuilder::CosTableBuilder(int bw, double *scratch) : bw_(bw), scratch_(scratch) {}

void CosTableBuilder::release() {
  if (plan_ != nullptr) fftw_destroy_plan(plan_);
  plan_ = nullptr;
}

void CosTableBuilder::build(int m, double *result) {
  if (!planned_) {
    plan_ = acquisition_fails() ? nullptr : plan_cos_dct(bw_, CosRegions(bw_, scratch_));
    planned_ = true;
  }
  if (plan_ == nullptr) {
    CosPmlTableGen(bw_, m, result, scratch_);
    return;
  }
  const CosRegions r(bw_, scratch_);
  if (!nodes_ready_) compute_nodes(bw_, r);
  nodes_ready_ = true;
  cos_table(bw_, m, result, r, plan_);
}

}  // namespace sphtrans_detail

extern "C" {

void CosPmlTableGen(int bw, int m, double *result, double *scratch) {
  const sphtrans_detail::CosRegions r(bw, scratch);
  fftw_plan plan = sphtrans_detail::plan_cos_dct(bw, r);
  sphtrans_detail::compute_nodes(bw, r);
  sphtrans_detail::cos_table(bw, m, result, r, plan);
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
