// Where each spherical transform carves its scratch. The regions on which a
// caller's plans run (rows_im, synth_re, each kernel region) and the plan
// helpers are public, in sphtrans.h; they are used here so that the library
// carves exactly where its callers plan.
//
// The transforms execute caller-made plans with FFTW's new-array functions on
// their own scratch regions. FFTW allows that only when the execution arrays
// have the planning arrays' alignment and, for split arrays, the same
// distances ii - ri and io - ro; a split plan may build those distances in.
// So every caller in this project plans on the very arrays of execution
// (FFTW_ESTIMATE touches no array).
#ifndef SPHTRANS_REGIONS_HPP
#define SPHTRANS_REGIONS_HPP

#include <cstddef>

#include <fftw3.h>

#include "sphtrans.h"

namespace sphtrans_detail {

inline std::size_t sq(int bw) { return std::size_t(bw) * std::size_t(bw); }

// Offsets in doubles from the start of a transform's scratch. The order rows
// (rows_re at 0, rows_im at 4bw^2) head every carving.
struct ForwardFlyRegions {
  static std::size_t rows_im(int bw) { return sphtrans_rows_im(bw); }
  static std::size_t table(int bw) { return 8 * sq(bw) + 5 * std::size_t(bw); }
  static std::size_t kernel(int bw) { return sphtrans_fst_fly_kernel(bw); }
};

struct ForwardMemoRegions {
  static std::size_t rows_im(int bw) { return sphtrans_rows_im(bw); }
  static std::size_t kernel(int bw) { return sphtrans_fst_memo_kernel(bw); }
};

struct InverseRegions {
  static std::size_t rows_im(int bw) { return sphtrans_rows_im(bw); }
  static std::size_t synth_re(int bw) { return sphtrans_synth_re(bw); }
  static std::size_t synth_im(int bw) { return synth_re(bw) + 2 * std::size_t(bw); }
  static std::size_t sin_values(int bw) { return synth_re(bw) + 4 * std::size_t(bw); }
  static std::size_t theta(int bw) { return synth_re(bw) + 6 * std::size_t(bw); }
  static std::size_t table(int bw) { return synth_re(bw) + 8 * std::size_t(bw); }  // fly only
  static std::size_t kernel_memo(int bw) { return sphtrans_inv_memo_kernel(bw); }
  static std::size_t kernel_fly(int bw) { return sphtrans_inv_fly_kernel(bw); }
};

// Zonal transform: avg_re at 0, avg_im at 2bw, then (fly) the order-0 table.
struct ZonalRegions {
  static std::size_t avg_im(int bw) { return 2 * std::size_t(bw); }
  static std::size_t table(int bw) { return 4 * std::size_t(bw); }
  static std::size_t kernel_memo(int bw) { return sphtrans_fzt_memo_kernel(bw); }
  static std::size_t kernel_fly(int bw) { return sphtrans_fzt_fly_kernel(bw); }
};

// The public plan helpers under the names the library's own code uses.
inline fftw_plan plan_forward_dft(int bw, double *samples_re, double *samples_im, double *rows_re,
                                  double *rows_im) {
  return sphtrans_plan_forward_dft(bw, samples_re, samples_im, rows_re, rows_im);
}
inline fftw_plan plan_inverse_dft(int bw, double *rows_re, double *rows_im, double *samples_re,
                                  double *samples_im) {
  return sphtrans_plan_inverse_dft(bw, rows_re, rows_im, samples_re, samples_im);
}
inline fftw_plan plan_dct(int bw, double *in, double *out, fftw_r2r_kind kind,
                          bool unaligned = false) {
  return sphtrans_plan_dct(bw, in, out, kind, unaligned ? 1 : 0);
}

}  // namespace sphtrans_detail

#endif  // SPHTRANS_REGIONS_HPP
