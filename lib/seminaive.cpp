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
#include "streams.hpp"

namespace sphtrans_detail {

// Per stream: weight the data, one DCT-II in the kernel region, scale the
// cosine values that the dot products use (Y[0] by the literal first) and
// keep them split by parity in work, evens [0, E) then odds [E, bw), so
// that every degree's products Y[t + 2i] * row[i] run at unit stride.
void semi_naive_analysis(int bw, int m, const double *cospml_table, const double *weights,
                         fftw_plan *dct_plan, double *kernel, const AnalysisStream *streams,
                         int count) {
  const int n2 = 2 * bw, evens = (bw + 1) / 2;
  const double *w = (m % 2 == 0) ? weights : weights + n2;
  const double f = 1.0 / std::sqrt(double(4 * bw));
  double *Y = kernel + n2;
  for (int s = 0; s < count; ++s) {
    const AnalysisStream &st = streams[s];
    for (int j = 0; j < n2; ++j) kernel[j] = st.data[j] * w[j];
    fftw_execute_r2r(*dct_plan, kernel, Y);
    st.work[0] = f * (kP00 * Y[0]);
    for (int i = 1; i < evens; ++i) st.work[i] = f * Y[2 * i];
    for (int i = 0; i < bw / 2; ++i) st.work[evens + i] = f * Y[2 * i + 1];
  }

  const double *y[kMaxStreams];
  PartialSums sums[kMaxStreams];
  for (int j = 0; j < bw - m; ++j) {
    const int l = m + j, n = l / 2;
    const double *row = cospml_table + NewTableOffset(m, l);
    for (int s = 0; s < count; ++s) y[s] = streams[s].work + (j % 2 == 0 ? 0 : evens);
    partial_sums4_rows(row, y, count, n, sums);
    // Start count from l/2, not the row length; the (n+1)-th entry, when the
    // row has one, is added to s0 last.
    const bool last = !(j % 2 != 0 && m % 2 != 0);
    for (int s = 0; s < count; ++s) {
      if (last) sums[s].s0 = sums[s].s0 + row[n] * y[s][n];
      const double c = sums[s].total();
      streams[s].out[j] = streams[s].negate ? -c : c;
    }
  }
}

// Per stream the coefficients split by parity go to work[bw, 2bw) and the
// cosine sums to work[0, bw); then, stream by stream, the sums are scaled
// into the kernel region (its upper half zero) and transformed.
void inv_semi_naive_synthesis(int bw, int m, const double *trans_cospml_table,
                              const double *sin_values, fftw_plan *dct_plan, double *kernel,
                              const SynthesisStream *streams, int count) {
  const int n2 = 2 * bw, count_c = bw - m, evens = (count_c + 1) / 2;
  for (int s = 0; s < count; ++s) {
    double *c_par = streams[s].work + bw;
    for (int i = 0; i < count_c; ++i) c_par[(i % 2) * evens + i / 2] = streams[s].coeffs[i];
  }

  const double *y[kMaxStreams];
  PartialSums sums[kMaxStreams];
  const double *row = trans_cospml_table;
  for (int k = 0; k < bw; ++k) {
    if (m % 2 != 0 && k == bw - 1) {  // odd orders have no cosine index bw-1
      for (int s = 0; s < count; ++s) streams[s].work[bw - 1] = 0.0;
      break;
    }
    const int n = Transpose_RowSize(k, m, bw);
    // Position l - m of the lowest degree that has cosine index k.
    const int first = (k <= m) ? k % 2 : k - m + m % 2;
    for (int s = 0; s < count; ++s) y[s] = streams[s].work + bw + (first % 2) * evens + first / 2;
    partial_sums4_rows(row, y, count, n, sums);
    for (int s = 0; s < count; ++s) streams[s].work[k] = sums[s].total();
    row += n;
  }

  const double g = 0.5 / std::sqrt(double(bw));
  for (int s = 0; s < count; ++s) {
    const SynthesisStream &st = streams[s];
    kernel[0] = st.work[0] / std::sqrt(double(n2));
    for (int k = 1; k < bw; ++k) kernel[k] = g * st.work[k];
    for (int k = bw; k < n2; ++k) kernel[k] = 0.0;
    fftw_execute_r2r(*dct_plan, kernel, st.dct_out);
    for (int j = 0; j < n2; ++j) {
      const double v = (m % 2 != 0) ? st.dct_out[j] * sin_values[j] : st.dct_out[j];
      st.out[j] = st.negate ? -v : v;
    }
  }
}

}  // namespace sphtrans_detail

extern "C" {

void SemiNaiveReduced(double *data, int bw, int m, double *result, double *scratch,
                      double *cospml_table, double *weights, fftw_plan *dct_plan) {
  for (int j = 0; j < bw - m; ++j) result[j] = 0.0;
  const sphtrans_detail::AnalysisStream stream{data, scratch, result, false};
  sphtrans_detail::semi_naive_analysis(bw, m, cospml_table, weights, dct_plan, scratch, &stream, 1);
}

void InvSemiNaiveReduced(double *coeffs, int bw, int m, double *result, double *trans_cospml_table,
                         double *sin_values, double *scratch, fftw_plan *dct_plan) {
  const sphtrans_detail::SynthesisStream stream{coeffs, result, result, result, false};
  sphtrans_detail::inv_semi_naive_synthesis(bw, m, trans_cospml_table, sin_values, dct_plan,
                                            scratch, &stream, 1);
}

}  // extern "C"
