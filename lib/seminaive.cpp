// Seminaive Legendre transforms of one order m. Analysis: weight the 2bw
// order-m values, one DCT-II of length 2bw, then per degree a short dot
// product with that degree's cosine-series row. Synthesis: per cosine index a
// dot product of the coefficients with the transposed table, one DCT-III.
// Only indices of one parity occur per degree, which halves the dot products;
// odd orders work on P / sin theta, so analysis takes the weights times
// sin theta and synthesis multiplies by sin theta at the end.
//
// The kernels run the caller's plan on their own scratch (analysis
// scratch[0, 2bw) -> scratch[2bw, 4bw), synthesis scratch[0, 2bw) -> result);
// the caller plans it where FFTW's new-array rules hold for those arrays.
#include <cmath>

#include "constants.hpp"
#include "dot4.hpp"
#include "sphtrans.h"

using sphtrans_detail::kP00;
using sphtrans_detail::partial_sums4_unit;

extern "C" {

void SemiNaiveReduced(double *data, int bw, int m, double *result, double *scratch,
                      double *cospml_table, double *weights, fftw_plan *dct_plan) {
  const int n2 = 2 * bw;
  for (int j = 0; j < bw - m; ++j) result[j] = 0.0;

  const double *w = (m % 2 == 0) ? weights : weights + n2;
  for (int j = 0; j < n2; ++j) scratch[j] = data[j] * w[j];

  double *Y = scratch + n2;
  fftw_execute_r2r(*dct_plan, scratch, Y);

  Y[0] = kP00 * Y[0];
  const double f = 1.0 / std::sqrt(double(4 * bw));
  for (int k = 0; k < n2; ++k) Y[k] = f * Y[k];

  // Each degree pairs its row with every other cosine value, Y[t + 2i]. The
  // weighted data are spent, so their half of scratch takes Y split by
  // parity (evens, then odds) and the dot products run at unit stride; the
  // products and their sums are the same.
  double *Y_par[2] = {scratch, scratch + bw};
  for (int i = 0; i < bw; ++i) {
    Y_par[0][i] = Y[2 * i];
    Y_par[1][i] = Y[2 * i + 1];
  }

  for (int j = 0; j < bw - m; ++j) {
    const int l = m + j, t = j % 2, n = l / 2;
    const double *row = cospml_table + NewTableOffset(m, l);
    const double *y = Y_par[t];
    // Start count from l/2, not the row length; the (n+1)-th entry, when the
    // row has one, is added to s0 last.
    auto sums = partial_sums4_unit(row, y, n);
    if (!(j % 2 != 0 && m % 2 != 0)) sums.s0 = sums.s0 + row[n] * y[n];
    result[j] = sums.total();
  }
}

void InvSemiNaiveReduced(double *coeffs, int bw, int m, double *result,
                         double *trans_cospml_table, double *sin_values, double *scratch,
                         fftw_plan *dct_plan) {
  const int n2 = 2 * bw;
  for (int j = 0; j < n2; ++j) scratch[j] = 0.0;
  for (int j = 0; j < n2; ++j) result[j] = 0.0;

  // Each cosine index reads every other coefficient, coeffs[s + 2i]. Until
  // the DCT fills it, result holds the coefficients split by parity (evens,
  // then odds), so the dot products run at unit stride on the same products.
  const int count_c = bw - m, evens = (count_c + 1) / 2;
  double *c_par[2] = {result, result + evens};
  for (int i = 0; i < count_c; ++i) c_par[i % 2][i / 2] = coeffs[i];

  const double *row = trans_cospml_table;
  for (int k = 0; k < bw; ++k) {
    if (m % 2 != 0 && k == bw - 1) {  // odd orders have no cosine index bw-1
      scratch[bw - 1] = 0.0;
      break;
    }
    const int count = Transpose_RowSize(k, m, bw);
    // Position l - m of the lowest degree that has cosine index k.
    const int s = (k <= m) ? k % 2 : k - m + m % 2;
    scratch[k] = partial_sums4_unit(c_par[s % 2] + s / 2, row, count).total();
    row += count;
  }

  const double g = 0.5 / std::sqrt(double(bw));
  for (int k = 1; k < n2; ++k) scratch[k] = g * scratch[k];
  scratch[0] = scratch[0] / std::sqrt(double(n2));

  fftw_execute_r2r(*dct_plan, scratch, result);

  if (m % 2 != 0)
    for (int j = 0; j < n2; ++j) result[j] = result[j] * sin_values[j];
}

}  // extern "C"
