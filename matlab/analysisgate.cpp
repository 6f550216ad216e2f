// analysisgate: MATLAB plug-in for the forward spherical transform. It turns a
// 2bw x 2bw sample matrix (matrix column c is colatitude ring c-1) into the
// bw^2 x 1 complex column of order-packed coefficients with FST_semi_fly,
// lending MATLAB's arrays to the transform as they are: it only reads them.
// A real matrix is transformed as real data. Every error ends the call through
// mexErrMsgTxt after the blocks are freed.
#include <cstddef>
#include <cstdint>

#include <fftw3.h>

#include "gateway.hpp"
#include "sphtrans.h"

// mexErrMsgTxt does not return; each `return` after it only marks that.
extern "C" void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  if (!call_is_valid(nlhs, nrhs, prhs)) return;
  const mxArray *input = prhs[0];
  double *in_im = imaginary_part_first(input);

  const mwSize ndims = mxGetNumberOfDimensions(input);
  const mwSize *dims = mxGetDimensions(input);
  if (ndims != 2 || dims[1] != dims[0] || dims[1] % 2 != 0) {
    mexErrMsgTxt("Input must be a 2*bandwidth x 2*bandwidth square matrix!");
    return;
  }
  const std::uint64_t half = std::uint64_t(dims[0]) / 2;
  if (!bandwidth_usable(half)) return;
  const int bw = int(half);
  const std::size_t n = 2 * std::size_t(bw);

  CallBlocks b;
  if (!take_blocks(input, in_im, mwSize(std::size_t(bw) * std::size_t(bw)), 1, bw, &b)) return;
  double *samples_re = b.in_re, *samples_im = b.in_im, *scratch = b.scratch;

  // Both plans are made on the very arrays the transform runs them on, so
  // FFTW's new-array rules hold by construction: the DCT-II on the kernel
  // region and the 2bw doubles behind it (8 bytes off 16-byte alignment for
  // odd bw, so a plan made elsewhere could be invalid there), the split DFT
  // from the samples into the order rows at the head of scratch.
  double *kernel = scratch + sphtrans_fst_fly_kernel(bw);
  fftw_plan dct_plan = sphtrans_plan_dct(bw, kernel, kernel + n, FFTW_REDFT10, 0);
  fftw_plan fft_plan = sphtrans_plan_forward_dft(bw, samples_re, samples_im, scratch,
                                                 scratch + sphtrans_rows_im(bw));

  makeweights(bw, b.weights);

  FST_semi_fly(samples_re, samples_im, b.out_re, b.out_im, bw, scratch, b.made_im, bw, &dct_plan,
               &fft_plan, b.weights);

  plhs[0] = b.output;

  fftw_destroy_plan(fft_plan);
  fftw_destroy_plan(dct_plan);
  b.release();
}
