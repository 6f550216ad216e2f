// synthgate: MATLAB plug-in for the inverse spherical transform. It turns a
// bw^2 x 1 column of order-packed coefficients into the 2bw x 2bw complex
// sample matrix (matrix column c is colatitude ring c-1) with InvFST_semi_fly,
// lending MATLAB's arrays to the transform as they are: it only reads them.
// Every error ends the call through mexErrMsgTxt after the blocks are freed.
#include <cstddef>
#include <cstdint>
#include <limits>

#include <fftw3.h>

#include "gateway.hpp"
#include "sphtrans.h"

namespace {

// Floor of the square root, digit by digit in base 4: exact for every value
// of the unsigned type. The column's length is taken in 32 bits, and in 64
// only beyond them.
template <class Unsigned>
Unsigned isqrt(Unsigned value) {
  constexpr int kDigits = std::numeric_limits<Unsigned>::digits / 2;
  Unsigned root = 0;
  Unsigned remainder = 0;
  for (int i = 0; i < kDigits; ++i) {
    remainder = Unsigned(remainder * 4u + (value >> (2 * kDigits - 2)));
    value = Unsigned(value << 2);
    root = Unsigned(root * 2u);
    const Unsigned trial = Unsigned(2u * root + 1u);
    if (remainder >= trial) {
      remainder = Unsigned(remainder - trial);
      root = Unsigned(root + 1u);
    }
  }
  return root;
}

}  // namespace

// mexErrMsgTxt does not return; each `return` after it only marks that.
extern "C" void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  if (!call_is_valid(nlhs, nrhs, prhs)) return;
  const mxArray *input = prhs[0];
  double *in_im = imaginary_part_first(input);

  const mwSize ndims = mxGetNumberOfDimensions(input);
  const mwSize *dims = mxGetDimensions(input);
  const std::uint64_t rows = std::uint64_t(dims[0]);
  const std::uint64_t root = rows <= UINT32_MAX ? isqrt(std::uint32_t(rows)) : isqrt(rows);
  if (ndims != 2 || dims[1] != 1 || root * root != rows) {
    mexErrMsgTxt("Input must be a bandwidth^2 x 1 column vector!");
    return;
  }
  if (!bandwidth_usable(root)) return;
  const int bw = int(root);
  const std::size_t n = 2 * std::size_t(bw);

  CallBlocks b;
  if (!take_blocks(input, in_im, mwSize(n), mwSize(n), bw, &b)) return;
  double *samples_re = b.out_re, *samples_im = b.out_im, *scratch = b.scratch;

  // Both plans are made on the very arrays the transform runs them on, so
  // FFTW's new-array rules (alignment, split distances) hold by construction:
  // the DCT-III from the kernel region into synth_re (synth_im lies an even
  // number of doubles behind it), the split DFT at the exchanged positions
  // (scratch + 4bw^2, scratch, samples_im, samples_re) of its execution.
  fftw_plan dct_plan = sphtrans_plan_dct(bw, scratch + sphtrans_inv_fly_kernel(bw),
                                         scratch + sphtrans_synth_re(bw), FFTW_REDFT01, 0);
  fftw_plan fft_plan = sphtrans_plan_inverse_dft(bw, scratch, scratch + sphtrans_rows_im(bw),
                                                 samples_re, samples_im);

  InvFST_semi_fly(b.in_re, b.in_im, samples_re, samples_im, bw, scratch, 0, bw, &dct_plan,
                  &fft_plan);

  plhs[0] = b.output;

  fftw_destroy_plan(fft_plan);
  fftw_destroy_plan(dct_plan);
  b.release();
}
