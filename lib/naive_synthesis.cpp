// Naive Legendre transforms of one order: direct sums against the sampled
// table. Analysis weights the data with the plain quadrature weights (the
// table already holds the whole function, sin^m included) and forms each
// coefficient with the four-partial-sum dot product over all 2bw samples.
// Synthesis adds degree rows in ascending order, skipping zero coefficients.
#include <cstddef>

#include "dot4.hpp"
#include "sphtrans.h"
#include "streams.hpp"

namespace sphtrans_detail {

void naive_analysis(int bw, int m, const double *pml_table, const double *weights,
                    const AnalysisStream *streams, int count) {
  const int n = 2 * bw;
  for (int s = 0; s < count; ++s)
    for (int j = 0; j < n; ++j) streams[s].work[j] = streams[s].data[j] * weights[j];
  const double *y[kMaxStreams];
  for (int s = 0; s < count; ++s) y[s] = streams[s].work;
  PartialSums sums[kMaxStreams];
  for (int i = 0; i < bw - m; ++i) {
    partial_sums4_rows(pml_table + std::size_t(n) * i, y, count, n, sums);
    for (int s = 0; s < count; ++s) {
      const double c = sums[s].total();
      streams[s].out[i] = streams[s].negate ? -c : c;
    }
  }
}

void naive_synthesis(int bw, int m, const double *pml_table, const SynthesisStream *streams,
                     int count) {
  const int n = 2 * bw;
  for (int s = 0; s < count; ++s)
    for (int j = 0; j < n; ++j) streams[s].out[j] = 0.0;
  for (int i = 0; i < bw - m; ++i) {
    const double *row = pml_table + std::size_t(n) * i;
    for (int s = 0; s < count; ++s) {
      const double c = streams[s].coeffs[i];
      if (c == 0.0) continue;  // both zeros skip; NaN does not
      double *out = streams[s].out;
      for (int j = 0; j < n; ++j) out[j] = c * row[j] + out[j];
    }
  }
  for (int s = 0; s < count; ++s)
    if (streams[s].negate)
      for (int j = 0; j < n; ++j) streams[s].out[j] = -streams[s].out[j];
}

}  // namespace sphtrans_detail

extern "C" {

void Naive_AnalysisX(double *data, int bw, int m, double *weights, double *result,
                     double *pml_table, double *scratch) {
  for (int i = 0; i < bw - m; ++i) result[i] = 0.0;
  const sphtrans_detail::AnalysisStream stream{data, scratch, result, false};
  sphtrans_detail::naive_analysis(bw, m, pml_table, weights, &stream, 1);
}

void Naive_SynthesizeX(double *coeffs, int bw, int m, double *result, double *pml_table) {
  const sphtrans_detail::SynthesisStream stream{coeffs, result, result, result, false};
  sphtrans_detail::naive_synthesis(bw, m, pml_table, &stream, 1);
}

}  // extern "C"
