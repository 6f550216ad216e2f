// One algorithm for both variants of every spherical transform. The
// transforms with stored tables and with tables on the fly differ only in
// where the Legendre table of an order comes from (a table source below) and
// in how scratch is carved; everything else, down to the order of the
// operations, is this file. Each variant's unit instantiates it once.
//
// Order rows: rows_re at scratch[0], rows_im at scratch[4bw^2]; row r (2bw
// doubles, one per colatitude) holds order r for r < bw, nothing for r = bw,
// and order r - 2bw for r > bw, so a negative order's row is odd exactly when
// its order is.
#ifndef SPHTRANS_SPHERICAL_HPP
#define SPHTRANS_SPHERICAL_HPP

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "constants.hpp"
#include "cospmls.hpp"
#include "faults.hpp"
#include "regions.hpp"
#include "sphtrans.h"
#include "streams.hpp"

namespace sphtrans_detail {

// ---- table sources ----

// Builds each order's table into the table region just before use; the
// cosine tables of one call share one DCT plan and one set of node values.
struct FlyTables {
  int bw;
  double *table;   // table region
  double *kernel;  // scratch of the builders
  CosTableBuilder cos;
  FlyTables(int bw_, double *table_, double *kernel_)
      : bw(bw_), table(table_), kernel(kernel_), cos(bw_, kernel_) {}

  double *analysis(int a, bool seminaive) {
    if (seminaive) {
      cos.build(a, table);
    } else {
      PmlTableGen(bw, a, table, kernel);
      cos.forget_nodes();
    }
    return table;
  }
  void release() { cos.release(); }

  // The transposed cosine table sits TableSize(a, bw) doubles behind its source.
  double *synthesis(int a, bool seminaive) {
    if (!seminaive) return analysis(a, false);
    double *trans = table + TableSize(a, bw);
    cos.build(a, table);
    Transpose_CosPmlTableGen(bw, a, table, trans);
    return trans;
  }
};

// Reads the caller's tables of all orders.
struct StoredTables {
  double **tables;
  double *analysis(int a, bool) const { return tables[a]; }
  double *synthesis(int a, bool) const { return tables[a]; }
};

// The caller's table of order 0, for the zonal transform.
struct StoredOrder0 {
  double *table;
  double *analysis(int, bool) const { return table; }
};

inline void copy_row(const double *from, double *to, int n, bool negate) {
  if (negate)
    for (int i = 0; i < n; ++i) to[i] = -from[i];
  else
    std::memcpy(to, from, sizeof(double) * std::size_t(n));
}

// The order rows that the table of order a serves, as f(row, block start,
// negate): row a with the block of order a and, for complex data, row
// 2bw - a with the block of order -a, negated when that row is odd (the
// factor (-1)^a of a negative order's harmonic).
template <class F>
void rows_of_order(int bw, int a, int real_data, F &&f) {
  f(a, tesserindex(a, a, bw), false);
  if (real_data == 0 && a > 0) {
    const int r = 2 * bw - a;
    f(r, tesserindex(-a, a, bw), r % 2 != 0);
  }
}

// ---- forward transform ----

template <class Tables>
void forward(double *samples_re, double *samples_im, double *coeffs_re, double *coeffs_im, int bw,
             double *scratch, double *kernel, Tables &&tables, int real_data, int first_naive_order,
             fftw_plan *dct_plan, fftw_plan *fft_plan, double *weights) {
  const int n = 2 * bw;
  double *rows_re = scratch;
  double *rows_im = scratch + 4 * sq(bw);
  const double q = 1.0 / double(n);

  fftw_execute_split_dft(*fft_plan, samples_re, samples_im, rows_re, rows_im);

  const double factor = q * kSqrt2Pi;
  const std::size_t cells = 4 * sq(bw);
  for (std::size_t i = 0; i < cells; ++i) {
    rows_re[i] = factor * rows_re[i];
    rows_im[i] = factor * rows_im[i];
  }

  // One step per order a, for every row its table serves; each row is a
  // stream of its own, and its coefficients go straight to their block.
  for (int a = 0; a < bw; ++a) {
    const bool seminaive = a < first_naive_order;
    const double *table = tables.analysis(a, seminaive);
    AnalysisStream streams[4];
    int count = 0;
    rows_of_order(bw, a, real_data, [&](int r, int at, bool negate) {
      double *row_re = rows_re + std::size_t(n) * r, *row_im = rows_im + std::size_t(n) * r;
      streams[count++] = {row_re, row_re, coeffs_re + at, negate};
      streams[count++] = {row_im, row_im, coeffs_im + at, negate};
    });
    if (seminaive)
      semi_naive_analysis(bw, a, table, weights, dct_plan, kernel, streams, count);
    else
      naive_analysis(bw, a, table, weights, streams, count);
  }
  if (real_data == 0) return;

  // Real data: f(l, -m) = (-1)^m conj f(l, m), exact copies and negations.
  double s = 1.0;
  for (int m = 1; m < bw; ++m) {
    s = -s;
    const int from = tesserindex(m, m, bw), to = tesserindex(-m, m, bw);
    for (int i = 0; i < bw - m; ++i) {
      coeffs_re[to + i] = s * coeffs_re[from + i];
      coeffs_im[to + i] = (-s) * coeffs_im[from + i];
    }
  }
}

// ---- inverse transform ----

template <class Tables>
void inverse(double *coeffs_re, double *coeffs_im, double *samples_re, double *samples_im, int bw,
             double *scratch, double *kernel, Tables &&tables, int real_data, int first_naive_order,
             fftw_plan *dct_plan, fftw_plan *fft_plan) {
  const int n = 2 * bw;
  double *rows_re = scratch;
  double *rows_im = scratch + InverseRegions::rows_im(bw);
  double *synth_re = scratch + InverseRegions::synth_re(bw);
  double *synth_im = scratch + InverseRegions::synth_im(bw);
  double *sin_values = scratch + InverseRegions::sin_values(bw);
  double *theta = scratch + InverseRegions::theta(bw);

  ArcCosEvalPts(n, theta);
  for (int j = 0; j < n; ++j) sin_values[j] = std::sin(theta[j]);

  // One step per order a, for every block its table serves; each block is a
  // stream of its own, synthesised straight into its row.
  for (int a = 0; a < bw; ++a) {
    const bool seminaive = a < first_naive_order;
    const double *table = tables.synthesis(a, seminaive);
    SynthesisStream streams[4];
    int count = 0;
    rows_of_order(bw, a, real_data, [&](int r, int at, bool negate) {
      double *row_re = rows_re + std::size_t(n) * r, *row_im = rows_im + std::size_t(n) * r;
      streams[count++] = {coeffs_re + at, row_re, synth_re, row_re, negate};
      streams[count++] = {coeffs_im + at, row_im, synth_im, row_im, negate};
    });
    if (seminaive)
      inv_semi_naive_synthesis(bw, a, table, sin_values, dct_plan, kernel, streams, count);
    else
      naive_synthesis(bw, a, table, streams, count);
  }

  for (int j = 0; j < n; ++j) rows_re[std::size_t(n) * bw + j] = 0.0;
  for (int j = 0; j < n; ++j) rows_im[std::size_t(n) * bw + j] = 0.0;

  // Real data: row 2bw - r conjugated.
  if (real_data != 0)
    for (int r = bw + 1; r < n; ++r) {
      copy_row(rows_re + std::size_t(n) * (n - r), rows_re + std::size_t(n) * r, n, false);
      copy_row(rows_im + std::size_t(n) * (n - r), rows_im + std::size_t(n) * r, n, true);
    }

  const std::size_t cells = 4 * sq(bw);
  for (std::size_t i = 0; i < cells; ++i) {
    rows_re[i] = kInvSqrt2Pi * rows_re[i];
    rows_im[i] = kInvSqrt2Pi * rows_im[i];
  }

  // The forward-signed plan on (rows_im + i rows_re), stored with the parts
  // exchanged, is the backward DFT of (rows_re + i rows_im).
  fftw_execute_split_dft(*fft_plan, rows_im, rows_re, samples_im, samples_re);
}

// ---- zonal transform ----

// The order-0 Fourier value of each ring is its plain sum; then one order-0
// analysis per part with the table of order 0 from the table source.
template <class Tables>
void zonal(double *samples_re, double *samples_im, double *zonal_re, double *zonal_im, int bw,
           double *scratch, double *kernel, Tables &&tables, int real_data, fftw_plan *dct_plan,
           double *weights) {
  const int n = 2 * bw;
  double *avg_re = scratch;
  double *avg_im = scratch + ZonalRegions::avg_im(bw);
  const double factor = (1.0 / double(n)) * kSqrt2Pi;

  for (int i = 0; i < n; ++i) {
    const double *ring_re = samples_re + std::size_t(n) * i;
    const double *ring_im = samples_im + std::size_t(n) * i;
    double sum_re = 0.0, sum_im = 0.0;
    for (int k = 0; k < n; ++k) sum_re = sum_re + ring_re[k];
    for (int k = 0; k < n; ++k) sum_im = sum_im + ring_im[k];
    avg_re[i] = sum_re * factor;
    avg_im[i] = sum_im * factor;
  }

  double *cospml_table = tables.analysis(0, true);
  SemiNaiveReduced(avg_re, bw, 0, zonal_re, kernel, cospml_table, weights, dct_plan);
  if (real_data != 0) {
    for (int l = 0; l < bw; ++l) zonal_im[l] = 0.0;
  } else {
    SemiNaiveReduced(avg_im, bw, 0, zonal_im, kernel, cospml_table, weights, dct_plan);
  }
}

// ---- convolution with a zonal filter ----

inline void fill_nan(double *a, std::size_t count) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (std::size_t i = 0; i < count; ++i) a[i] = nan;
}

// Variant supplies: table_doubles(bw) (0 on the fly), build_tables(...),
// release_tables(), fwd(...), zon(...), inv(...), and the kernel offsets
// that the analysis and synthesis DCTs run on, relative to the inner scratch.
template <class Variant>
void convolve(double *signal_re, double *signal_im, double *filter_re, double *filter_im,
              double *result_re, double *result_im, int bw, double *scratch) {
  const std::size_t T = Variant::table_doubles(bw), bw2 = sq(bw);
  double *tablespace = scratch, *transtablespace = scratch + T;
  double *sig_re = scratch + 2 * T, *sig_im = sig_re + bw2;
  double *prod_re = sig_re + 2 * bw2, *prod_im = sig_re + 3 * bw2;
  double *filt_re = sig_re + 4 * bw2, *filt_im = filt_re + bw;
  double *rest = filt_re + 2 * std::size_t(bw);

  // FFTW aborts when it cannot allocate. The reserve, held while the weights
  // are taken and given back just before the first plan, is room for the
  // plans, the tables built on the fly and their executions (at most 0.75 MiB
  // at bw <= SPHTRANS_MAX_BW, measured), so that a call short of memory ends
  // in the NaN fill instead.
  constexpr std::size_t kFftwReserveBytes = std::size_t(2) << 20;
  double *weights = acquisition_fails()
                        ? nullptr
                        : static_cast<double *>(std::malloc(sizeof(double) * 4 * std::size_t(bw)));
  void *reserve = acquisition_fails() ? nullptr : std::malloc(kFftwReserveBytes);
  if (weights == nullptr || reserve == nullptr) {
    std::free(reserve);
    std::free(weights);
    fill_nan(result_re, 4 * bw2);
    fill_nan(result_im, 4 * bw2);
    return;
  }
  makeweights(bw, weights);
  std::free(reserve);

  // Each plan is made on the arrays it will run on. The analysis DCT serves
  // both the forward transform's kernel and the zonal transform's, whose
  // alignments differ by 8 bytes at odd bw, so it alone may not use SIMD
  // alignment.
  auto make = [](fftw_plan plan) -> fftw_plan {
    if (plan != nullptr && acquisition_fails()) {
      fftw_destroy_plan(plan);
      return nullptr;
    }
    return plan;
  };
  fftw_plan plans[4] = {};
  double *fwd_kernel = rest + Variant::forward_kernel(bw);
  plans[0] = make(plan_dct(bw, fwd_kernel, fwd_kernel + 2 * bw, FFTW_REDFT10, true));
  if (plans[0])
    plans[1] = make(plan_dct(bw, rest + Variant::inverse_kernel(bw),
                             rest + InverseRegions::synth_re(bw), FFTW_REDFT01));
  if (plans[1]) plans[2] = make(plan_forward_dft(bw, signal_re, signal_im, rest, rest + 4 * bw2));
  if (plans[2]) plans[3] = make(plan_inverse_dft(bw, rest, rest + 4 * bw2, result_re, result_im));

  Variant variant;
  const bool ready =
      plans[3] != nullptr && variant.build_tables(bw, tablespace, transtablespace, rest);
  if (ready) {
    variant.fwd(signal_re, signal_im, sig_re, sig_im, bw, rest, &plans[0], &plans[2], weights);
    variant.zon(filter_re, filter_im, filt_re, filt_im, bw, rest, &plans[0], weights);
    TransMult(sig_re, sig_im, filt_re, filt_im, prod_re, prod_im, bw);
    variant.inv(prod_re, prod_im, result_re, result_im, bw, rest, &plans[1], &plans[3]);
  }

  std::free(weights);
  variant.release_tables();
  for (int i = 3; i >= 0; --i)
    if (plans[i]) fftw_destroy_plan(plans[i]);
  if (!ready) {
    fill_nan(result_re, 4 * bw2);
    fill_nan(result_im, 4 * bw2);
  }
}

}  // namespace sphtrans_detail

#endif  // SPHTRANS_SPHERICAL_HPP
