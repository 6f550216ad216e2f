// Test-only MEX helper: caps the address space of the Octave process that
// loads it, so that the plug-ins can be called short of memory without
// ending that Octave process.
//   size = aslimit (headroom)  caps it at its present size plus headroom bytes
//   size = aslimit ()          lifts the cap (back to the hard limit)
// size is the present address space in bytes, before the change.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

#include "mex.h"

namespace {

double address_space() {
  std::FILE *f = std::fopen("/proc/self/statm", "r");
  unsigned long pages = 0;
  if (f == nullptr || std::fscanf(f, "%lu", &pages) != 1) pages = 0;
  if (f != nullptr) std::fclose(f);
  return double(pages) * double(sysconf(_SC_PAGESIZE));
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]) {
  (void)nlhs;
  const double size = address_space();
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0) mexErrMsgTxt("getrlimit failed");
  if (nrhs == 0) {
    limit.rlim_cur = limit.rlim_max;
  } else {
    const double headroom = mxGetScalar(prhs[0]);
    if (!(headroom >= 0)) mexErrMsgTxt("aslimit: the headroom must be a number of bytes >= 0");
    limit.rlim_cur = rlim_t(size + headroom);
  }
  if (setrlimit(RLIMIT_AS, &limit) != 0) mexErrMsgTxt("setrlimit failed");
  plhs[0] = mxCreateDoubleScalar(size);
}
