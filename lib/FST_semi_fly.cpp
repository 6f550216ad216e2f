// Spherical transforms with tables built on the fly: each order's Legendre
// table is made in scratch just before use, so memory stays of order bw^2 at
// the cost of rebuilding tables on every call. Also the coefficient layout
// (tesserindex) and the coefficient-space product with a zonal filter, which
// both variants share.
//
// Forward scratch: order rows [0, 8bw^2), the result region [8bw^2, +bw) and
// a gap of 4bw, both left untouched (coefficients go straight to their
// block), the table region [8bw^2 + 5bw, +2bw^2), then the kernel region.
#include <cmath>

#include "spherical.hpp"

using namespace sphtrans_detail;

extern "C" {

// order_packed: blocks m = 0 .. bw-1, then m = -(bw-1) .. -1, degrees ascending.
int tesserindex(int m, int l, int bw) {
  if (m >= 0) return m * bw - m * (m - 1) / 2 + (l - m);
  return (bw - 1) * (bw + 2) / 2 + (bw - 1 + m) * (bw + m) / 2 + l + m + 1;
}

void TransMult(double *sig_re, double *sig_im, double *filt_re, double *filt_im, double *prod_re,
               double *prod_im, int bw) {
  int p = 0;
  auto block = [&](int m) {
    for (int l = std::abs(m); l < bw; ++l, ++p) {
      const double s_re = sig_re[p], s_im = sig_im[p], h_re = filt_re[l], h_im = filt_im[l];
      prod_re[p] = h_re * s_re - h_im * s_im;
      prod_im[p] = h_re * s_im + h_im * s_re;
      const double c = std::sqrt(k4Pi / double(2 * l + 1));
      prod_re[p] = c * prod_re[p];
      prod_im[p] = c * prod_im[p];
    }
  };
  for (int m = 0; m < bw; ++m) block(m);
  for (int m = -(bw - 1); m < 0; ++m) block(m);
}

void FST_semi_fly(double *samples_re, double *samples_im, double *coeffs_re, double *coeffs_im,
                  int bw, double *scratch, int real_data, int first_naive_order,
                  fftw_plan *dct_plan, fftw_plan *fft_plan, double *weights) {
  FlyTables tables{bw, scratch + ForwardFlyRegions::table(bw),
                   scratch + ForwardFlyRegions::kernel(bw)};
  forward(samples_re, samples_im, coeffs_re, coeffs_im, bw, scratch, tables.kernel, tables,
          real_data, first_naive_order, dct_plan, fft_plan, weights);
  tables.release();
}

void InvFST_semi_fly(double *coeffs_re, double *coeffs_im, double *samples_re, double *samples_im,
                     int bw, double *scratch, int real_data, int first_naive_order,
                     fftw_plan *dct_plan, fftw_plan *fft_plan) {
  FlyTables tables{bw, scratch + InverseRegions::table(bw),
                   scratch + InverseRegions::kernel_fly(bw)};
  inverse(coeffs_re, coeffs_im, samples_re, samples_im, bw, scratch, tables.kernel, tables,
          real_data, first_naive_order, dct_plan, fft_plan);
  tables.release();
}

void FZT_semi_fly(double *samples_re, double *samples_im, double *zonal_re, double *zonal_im,
                  int bw, double *scratch, int real_data, fftw_plan *dct_plan, double *weights) {
  FlyTables tables{bw, scratch + ZonalRegions::table(bw), scratch + ZonalRegions::kernel_fly(bw)};
  zonal(samples_re, samples_im, zonal_re, zonal_im, bw, scratch, tables.kernel, tables, real_data,
        dct_plan, weights);
  tables.release();
}

}  // extern "C"

namespace {

struct FlyConvolution {
  static std::size_t table_doubles(int) { return 0; }
  static std::size_t forward_kernel(int bw) { return ForwardFlyRegions::kernel(bw); }
  static std::size_t inverse_kernel(int bw) { return InverseRegions::kernel_fly(bw); }
  bool build_tables(int, double *, double *, double *) { return true; }
  void release_tables() {}
  void fwd(double *s_re, double *s_im, double *c_re, double *c_im, int bw, double *scratch,
           fftw_plan *dct, fftw_plan *fft, double *weights) {
    FST_semi_fly(s_re, s_im, c_re, c_im, bw, scratch, 1, bw, dct, fft, weights);
  }
  void zon(double *s_re, double *s_im, double *z_re, double *z_im, int bw, double *scratch,
           fftw_plan *dct, double *weights) {
    FZT_semi_fly(s_re, s_im, z_re, z_im, bw, scratch, 1, dct, weights);
  }
  void inv(double *c_re, double *c_im, double *s_re, double *s_im, int bw, double *scratch,
           fftw_plan *dct, fftw_plan *fft) {
    InvFST_semi_fly(c_re, c_im, s_re, s_im, bw, scratch, 1, bw, dct, fft);
  }
};

}  // namespace

extern "C" void Conv2Sphere_semi_fly(double *signal_re, double *signal_im, double *filter_re,
                                     double *filter_im, double *result_re, double *result_im,
                                     int bw, double *scratch) {
  convolve<FlyConvolution>(signal_re, signal_im, filter_re, filter_im, result_re, result_im, bw,
                           scratch);
}
