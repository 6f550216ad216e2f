// The one-order Legendre transforms for several streams that share an
// order's table: the real and imaginary part of an order and, for complex
// data, those of the order of opposite sign. Each table row is read once for
// all streams (partial_sums4_rows); every stream's arithmetic is that of the
// one-order function with the same arguments, which is the one-stream case.
#ifndef SPHTRANS_STREAMS_HPP
#define SPHTRANS_STREAMS_HPP

#include <fftw3.h>

namespace sphtrans_detail {

struct AnalysisStream {
  const double *data;  // the 2bw values of the order at the grid colatitudes
  double *work;        // the stream's own: bw doubles (seminaive), 2bw (naive); may be data
  double *out;         // the bw - m coefficients
  bool negate;         // each coefficient stored negated
};

struct SynthesisStream {
  const double *coeffs;  // the bw - m coefficients
  double *work;          // the stream's own 2bw doubles; may be out
  double *dct_out;       // 2bw doubles, where the cosine transform writes (seminaive)
  double *out;           // the 2bw values
  bool negate;           // each value stored negated
};

// The kernel region: 4bw doubles (analysis, the DCT from [0, 2bw) into
// [2bw, 4bw)) or 2bw (synthesis, the DCT input), where the caller's plan runs.
void semi_naive_analysis(int bw, int m, const double *cospml_table, const double *weights,
                         fftw_plan *dct_plan, double *kernel, const AnalysisStream *streams,
                         int count);
void inv_semi_naive_synthesis(int bw, int m, const double *trans_cospml_table,
                              const double *sin_values, fftw_plan *dct_plan, double *kernel,
                              const SynthesisStream *streams, int count);
void naive_analysis(int bw, int m, const double *pml_table, const double *weights,
                    const AnalysisStream *streams, int count);
void naive_synthesis(int bw, int m, const double *pml_table, const SynthesisStream *streams,
                     int count);

}  // namespace sphtrans_detail

#endif  // SPHTRANS_STREAMS_HPP
