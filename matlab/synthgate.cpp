// synthgate: MATLAB plug-in for the inverse spherical transform. It turns a
// bw^2 x 1 column of order-packed coefficients into the 2bw x 2bw complex
// sample matrix (matrix column c is colatitude ring c-1) with InvFST_semi_fly,
// lending MATLAB's arrays to the transform as they are: it only reads them.
// Every error ends the call through mexErrMsgTxt after the blocks are freed.
#include <climits>
#include <cstddef>
#include <cstdint>

#include <fftw3.h>

#include "gateway.hpp"
#include "sphtrans.h"

namespace {

// Floor of the square root, digit by digit in base 4: exact for every 32-bit value.
std::uint32_t isqrt(std::uint32_t value) {
  std::uint32_t root = 0;
  std::uint32_t remainder = 0;
  for (int i = 0; i < 16; ++i) {
    remainder = remainder * 4u + (value >> 30);
    value <<= 2;
    root *= 2u;
    const std::uint32_t trial = 2u * root + 1u;
    if (remainder >= trial) {
      remainder -= trial;
      root += 1u;
    }
  }
  return root;
}

}  // namespace

// mexErrMsgTxt does not return; each `return` after it only marks that.
extern "C" void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  if (!call_is_valid(nlhs, nrhs, prhs)) return;
  const mxArray *input = prhs[0];

  const mwSize ndims = mxGetNumberOfDimensions(input);
  const mwSize *dims = mxGetDimensions(input);
  // isqrt counts in 32 bits; a longer column is far beyond every bandwidth
  // that fits, whether or not its length is a square.
  const std::uint64_t rows = std::uint64_t(dims[0]);
  const bool counted = rows <= UINT32_MAX;
  const std::uint32_t root = counted ? isqrt(std::uint32_t(rows)) : 0u;
  if (ndims != 2 || dims[1] != 1 || (counted && std::uint64_t(root) * root != rows)) {
    mexErrMsgTxt("Input must be a bandwidth^2 x 1 column vector!");
    return;
  }
  if (!bandwidth_usable(counted ? root : UINT64_MAX)) return;
  const int bw = int(root);
  const std::size_t n = 2 * std::size_t(bw);

  CallBlocks b;
  if (!take_blocks(input, mwSize(n), mwSize(n), bw, &b)) return;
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
