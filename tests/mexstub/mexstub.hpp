// The test side of the MEX stand-in layer: arrays made by a test, a refused
// k-th allocation request, and logs of every read of an array, of every block
// handed out and freed and of every FFTW plan made, run and destroyed (the
// link wraps FFTW's plan calls).
// mexErrMsgTxt throws MexError, which models "does not return" for a test.
#ifndef SPHTRANS_MEXSTUB_HPP
#define SPHTRANS_MEXSTUB_HPP

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <fftw3.h>

#include "mex.h"

struct MexStubArray {
  std::vector<mwSize> dims;
  std::unique_ptr<double[]> re, im;  // owned parts; null when absent or refused
  bool is_double = true;
  bool sparse = false;
};

namespace mexstub {

struct MexError {
  std::string message;
};

enum class Request { Malloc, Calloc, ArrayPart };

// One allocation request, in the order made; ptr is null when it was refused.
struct Allocation {
  Request kind;
  std::size_t count;  // bytes for Malloc, elements for Calloc and ArrayPart
  std::size_t size;   // element size (1 for Malloc)
  void *ptr;
};

// A plan as made: r2r plans keep (in, out) in (ri, ro).
struct PlanRecord {
  fftw_plan plan;
  bool split;
  int n;
  fftw_r2r_kind kind;
  double *ri, *ii, *ro, *io;
};

// A new-array execution of a plan.
struct Execution {
  fftw_plan plan;
  bool split;
  double *ri, *ii, *ro, *io;
};

// A read of an array through mxGetPr, mxGetPi, mxGetDimensions or
// mxGetNumberOfDimensions, in the order made.
struct Read {
  const mxArray *array;
  std::string call;
};

struct Log {
  std::vector<Read> reads;
  std::vector<Allocation> allocations;
  std::vector<void *> frees;  // in order, null blocks included
  std::vector<PlanRecord> plans;
  std::vector<fftw_plan> destroyed;
  std::vector<Execution> executions;
};

// Requests larger than this are refused as a host out of memory would.
inline constexpr std::size_t kMaxRequestBytes = std::size_t(1) << 30;

// Forgets the logs and every array; the fail_at-th allocation request from now
// on (counted from 1, 0 for none) is refused, and so is every request larger
// than max_request_bytes.
void reset(int fail_at = 0, std::size_t max_request_bytes = kMaxRequestBytes);
const Log &log();

// An array of the given sizes, filled with data from `seed` unless with_data
// is false (sizes beyond any memory: the gateway must refuse them unread).
mxArray *make_array(const std::vector<mwSize> &dims, bool complex, unsigned seed,
                    bool with_data = true);
mxArray *make_non_double(const std::vector<mwSize> &dims);
mxArray *make_sparse(const std::vector<mwSize> &dims);

std::size_t element_count(const mxArray *a);

}  // namespace mexstub

#endif  // SPHTRANS_MEXSTUB_HPP
