// Where each spherical transform carves its scratch, and how a caller makes the
// FFTW plans that the transform will run there.
//
// The transforms execute caller-made plans with FFTW's new-array functions on
// their own scratch regions. FFTW allows that only when the execution arrays
// have the planning arrays' alignment and, for split arrays, the same
// distances ii - ri and io - ro; a split plan may build those distances in.
// So every caller in this project plans on the very arrays of execution
// (FFTW_ESTIMATE touches no array); the helpers below name those arrays once.
#ifndef SPHTRANS_REGIONS_HPP
#define SPHTRANS_REGIONS_HPP

#include <cstddef>

#include <fftw3.h>

namespace sphtrans_detail {

inline std::size_t sq(int bw) { return std::size_t(bw) * std::size_t(bw); }

// Offsets in doubles from the start of a transform's scratch. The order rows
// (rows_re at 0, rows_im at 4bw^2) head every carving.
struct ForwardFlyRegions {
  static std::size_t rows_im(int bw) { return 4 * sq(bw); }
  static std::size_t result(int bw) { return 8 * sq(bw); }
  static std::size_t table(int bw) { return 8 * sq(bw) + 5 * std::size_t(bw); }
  static std::size_t kernel(int bw) { return 10 * sq(bw) + 5 * std::size_t(bw); }
};

struct ForwardMemoRegions {
  static std::size_t rows_im(int bw) { return 4 * sq(bw); }
  static std::size_t result(int bw) { return 8 * sq(bw); }
  static std::size_t kernel(int bw) { return 8 * sq(bw) + 3 * std::size_t(bw); }
};

struct InverseRegions {
  static std::size_t rows_im(int bw) { return 4 * sq(bw); }
  static std::size_t synth_re(int bw) { return 8 * sq(bw); }
  static std::size_t synth_im(int bw) { return synth_re(bw) + 2 * std::size_t(bw); }
  static std::size_t sin_values(int bw) { return synth_re(bw) + 4 * std::size_t(bw); }
  static std::size_t theta(int bw) { return synth_re(bw) + 6 * std::size_t(bw); }
  static std::size_t table(int bw) { return synth_re(bw) + 8 * std::size_t(bw); }  // fly only
  static std::size_t kernel_memo(int bw) { return table(bw); }
  static std::size_t kernel_fly(int bw) { return 10 * sq(bw) + 8 * std::size_t(bw); }
};

// Zonal transform: avg_re at 0, avg_im at 2bw, then (fly) the order-0 table.
struct ZonalRegions {
  static std::size_t avg_im(int bw) { return 2 * std::size_t(bw); }
  static std::size_t table(int bw) { return 4 * std::size_t(bw); }
  static std::size_t kernel_memo(int bw) { return 4 * std::size_t(bw); }
  static std::size_t kernel_fly(int bw) { return 2 * sq(bw) + 4 * std::size_t(bw); }
};

// The forward split DFT: each ring of the grid into one column of the order
// rows, (n, is, os) = (2bw, 1, 2bw) looped over (2bw, 2bw, 1).
inline fftw_plan plan_forward_dft(int bw, double *samples_re, double *samples_im,
                                  double *rows_re, double *rows_im) {
  fftw_iodim dim{2 * bw, 1, 2 * bw};
  fftw_iodim loop{2 * bw, 2 * bw, 1};
  return fftw_plan_guru_split_dft(1, &dim, 1, &loop, samples_re, samples_im, rows_re,
                                  rows_im, FFTW_ESTIMATE);
}

// The inverse split DFT, the mirrored shape. The transforms run it with real
// and imaginary parts exchanged, (rows_im, rows_re, samples_im, samples_re),
// which turns the forward-signed plan into the backward DFT; it is planned in
// exactly those positions so that the distances FFTW may build in are right.
inline fftw_plan plan_inverse_dft(int bw, double *rows_re, double *rows_im,
                                  double *samples_re, double *samples_im) {
  fftw_iodim dim{2 * bw, 2 * bw, 1};
  fftw_iodim loop{2 * bw, 1, 2 * bw};
  return fftw_plan_guru_split_dft(1, &dim, 1, &loop, rows_im, rows_re, samples_im,
                                  samples_re, FFTW_ESTIMATE);
}

// A DCT of length 2bw planned on its execution arrays (kind FFTW_REDFT10 for
// analysis, FFTW_REDFT01 for synthesis). Pass unaligned = true when one plan
// must run on regions of differing alignment.
inline fftw_plan plan_dct(int bw, double *in, double *out, fftw_r2r_kind kind,
                          bool unaligned = false) {
  return fftw_plan_r2r_1d(2 * bw, in, out, kind,
                          FFTW_ESTIMATE | (unaligned ? FFTW_UNALIGNED : 0u));
}

}  // namespace sphtrans_detail

#endif  // SPHTRANS_REGIONS_HPP
