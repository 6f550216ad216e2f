// What the two MATLAB plug-ins share: their two exported entries, the checks
// of the call that come before any input is read, the valid bandwidth range,
// and the taking of the blocks.
// Each plug-in includes this into its one source unit.
#ifndef SPHTRANS_GATEWAY_HPP
#define SPHTRANS_GATEWAY_HPP

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "mex.h"
#include "sphtrans.h"

// The host looks the version up by name; no header declares it.
extern "C" __attribute__((visibility("default"))) const char *mexVersion(void);
extern "C" __attribute__((visibility("default"))) void mexFunction(int nlhs, mxArray *plhs[],
                                                                   int nrhs,
                                                                   const mxArray *prhs[]);

extern "C" const char *mexVersion(void) { return "MATLAB R14 native"; }

namespace {

// The library's valid range, 1 <= bw <= SPHTRANS_MAX_BW; the empty input
// (bw = 0) has a message of its own. Raises the error and returns false when
// refused.
bool bandwidth_usable(std::uint64_t bw) {
  if (bw > std::uint64_t(SPHTRANS_MAX_BW)) {
    char message[128];
    std::snprintf(message, sizeof message,
                  "Bandwidth %llu is too large: results are accurate only up to bandwidth %d.",
                  static_cast<unsigned long long>(bw), SPHTRANS_MAX_BW);
    mexErrMsgTxt(message);
    return false;
  }
  if (bw == 0) {
    mexErrMsgTxt("Input must not be empty!");
    return false;
  }
  return true;
}

// Within the range the transform's int indexing of its scratch is exact.
static_assert(10ll * SPHTRANS_MAX_BW * SPHTRANS_MAX_BW + 24ll * SPHTRANS_MAX_BW <= INT32_MAX);

// The counts of outputs and inputs, then the input's class. On a bad call
// the error is raised (mexErrMsgTxt does not return) and false marks it.
bool call_is_valid(int nlhs, int nrhs, const mxArray *prhs[]) {
  if (nlhs > 1) {
    mexErrMsgTxt("Too many output arguments.");
    return false;
  }
  if (nrhs < 1) {
    mexErrMsgTxt("Not enough input arguments.");
    return false;
  }
  if (nrhs > 1) {
    mexErrMsgTxt("Too many input arguments.");
    return false;
  }
  // Anything but full doubles (sparse, single, integers, logical, char, cell,
  // struct) would be misread as doubles by mxGetPr.
  if (!mxIsDouble(prhs[0]) || mxIsSparse(prhs[0])) {
    mexErrMsgTxt("Input must be a full double array!");
    return false;
  }
  return true;
}

// The blocks of one call. The input's parts are MATLAB's and never written;
// the imaginary part is made (zero-filled) when the input has none.
struct CallBlocks {
  double *in_re = nullptr, *in_im = nullptr, *out_re = nullptr, *out_im = nullptr;
  double *scratch = nullptr, *weights = nullptr;
  int made_im = 0;
  mxArray *output = nullptr;

  void release() {
    if (made_im) mxFree(in_im);
    mxFree(scratch);
    mxFree(weights);
  }
};

// Takes, in this order, the input's parts (making the imaginary one of
// (2bw)^2 doubles when absent), the complex output array of out_rows x
// out_cols, scratch of 10bw^2 + 24bw doubles and weights of 4bw. When any
// block is missing it frees its own and raises the error; false marks that.
bool take_blocks(const mxArray *input, mwSize out_rows, mwSize out_cols, int bw,
                 CallBlocks *b) {
  const std::size_t n = 2 * std::size_t(bw), bw2 = std::size_t(bw) * std::size_t(bw);
  b->in_re = mxGetPr(input);
  b->in_im = mxGetPi(input);
  b->made_im = b->in_im == nullptr ? 1 : 0;
  if (b->made_im) b->in_im = static_cast<double *>(mxCalloc(n * n, sizeof(double)));

  b->output = mxCreateDoubleMatrix(out_rows, out_cols, mxCOMPLEX);
  b->out_re = mxGetPr(b->output);
  b->out_im = mxGetPi(b->output);

  b->scratch = static_cast<double *>(mxMalloc((10 * bw2 + 24 * std::size_t(bw)) * sizeof(double)));
  b->weights = static_cast<double *>(mxMalloc(4 * std::size_t(bw) * sizeof(double)));

  if (b->in_re == nullptr || b->in_im == nullptr || b->out_re == nullptr ||
      b->out_im == nullptr || b->scratch == nullptr || b->weights == nullptr) {
    b->release();
    mexErrMsgTxt("Error in allocating memory");
    return false;
  }
  return true;
}

}  // namespace

#endif  // SPHTRANS_GATEWAY_HPP
