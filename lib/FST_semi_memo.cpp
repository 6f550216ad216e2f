// Spherical transforms with stored tables: the caller builds the Legendre
// tables of all orders once (memory of order bw^3) and every transform only
// reads them. The convolution builds them itself, in its scratch, per call.
//
// Forward scratch: order rows [0, 8bw^2), the result region [8bw^2, +bw) and
// a gap of 2bw, both left untouched (coefficients go straight to their
// block), then the kernel region at 8bw^2 + 3bw.
#include <cstdlib>

#include "spherical.hpp"

using namespace sphtrans_detail;

extern "C" {

void FST_semi_memo(double *samples_re, double *samples_im, double *coeffs_re, double *coeffs_im,
                   int bw, double **seminaive_naive_table, double *scratch, int real_data,
                   int first_naive_order, fftw_plan *dct_plan, fftw_plan *fft_plan,
                   double *weights) {
  forward(samples_re, samples_im, coeffs_re, coeffs_im, bw, scratch,
          scratch + ForwardMemoRegions::kernel(bw), StoredTables{seminaive_naive_table}, real_data,
          first_naive_order, dct_plan, fft_plan, weights);
}

void InvFST_semi_memo(double *coeffs_re, double *coeffs_im, double *samples_re, double *samples_im,
                      int bw, double **trans_seminaive_naive_table, double *scratch, int real_data,
                      int first_naive_order, fftw_plan *dct_plan, fftw_plan *fft_plan) {
  inverse(coeffs_re, coeffs_im, samples_re, samples_im, bw, scratch,
          scratch + InverseRegions::kernel_memo(bw), StoredTables{trans_seminaive_naive_table},
          real_data, first_naive_order, dct_plan, fft_plan);
}

void FZT_semi_memo(double *samples_re, double *samples_im, double *zonal_re, double *zonal_im,
                   int bw, double *cospml_table, double *scratch, int real_data,
                   fftw_plan *dct_plan, double *weights) {
  zonal(samples_re, samples_im, zonal_re, zonal_im, bw, scratch,
        scratch + ZonalRegions::kernel_memo(bw), StoredOrder0{cospml_table}, real_data, dct_plan,
        weights);
}

}  // extern "C"

namespace {

// Builds both table sets at the head of the convolution's scratch and owns
// their pointer arrays until release.
struct MemoConvolution {
  double **tables = nullptr, **trans = nullptr;

  static std::size_t table_doubles(int bw) {
    return std::size_t(Reduced_Naive_TableSize(bw, bw)) + std::size_t(Reduced_YlmTableSize(bw, bw));
  }
  static std::size_t forward_kernel(int bw) { return ForwardMemoRegions::kernel(bw); }
  static std::size_t inverse_kernel(int bw) { return InverseRegions::kernel_memo(bw); }
  bool build_tables(int bw, double *tablespace, double *transtablespace, double *scratch) {
    tables = Ylm_Pml_Table(bw, tablespace, scratch);
    if (tables == nullptr) return false;
    trans = Transpose_Ylm_Pml_Table(tables, bw, transtablespace);
    return trans != nullptr;
  }
  void release_tables() {
    std::free(tables);
    std::free(trans);
  }
  void fwd(double *s_re, double *s_im, double *c_re, double *c_im, int bw, double *scratch,
           fftw_plan *dct, fftw_plan *fft, double *weights) {
    FST_semi_memo(s_re, s_im, c_re, c_im, bw, tables, scratch, 1, bw, dct, fft, weights);
  }
  void zon(double *s_re, double *s_im, double *z_re, double *z_im, int bw, double *scratch,
           fftw_plan *dct, double *weights) {
    FZT_semi_memo(s_re, s_im, z_re, z_im, bw, tables[0], scratch, 1, dct, weights);
  }
  void inv(double *c_re, double *c_im, double *s_re, double *s_im, int bw, double *scratch,
           fftw_plan *dct, fftw_plan *fft) {
    InvFST_semi_memo(c_re, c_im, s_re, s_im, bw, trans, scratch, 1, bw, dct, fft);
  }
};

}  // namespace

extern "C" void Conv2Sphere_semi_memo(double *signal_re, double *signal_im, double *filter_re,
                                      double *filter_im, double *result_re, double *result_im,
                                      int bw, double *scratch) {
  convolve<MemoConvolution>(signal_re, signal_im, filter_re, filter_im, result_re, result_im, bw,
                            scratch);
}
