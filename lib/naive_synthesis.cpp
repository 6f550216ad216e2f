// Naive Legendre transforms of one order: direct sums against the sampled
// table. Analysis weights the data with the plain quadrature weights (the
// table already holds the whole function, sin^m included) and forms each
// coefficient with the four-partial-sum dot product over all 2bw samples.
// Synthesis adds degree rows in ascending order, skipping zero coefficients.
#include <cstddef>

#include "dot4.hpp"
#include "sphtrans.h"

extern "C" {

void Naive_AnalysisX(double *data, int bw, int m, double *weights, double *result,
                     double *pml_table, double *scratch) {
  const int n = 2 * bw;
  for (int i = 0; i < bw - m; ++i) result[i] = 0.0;
  for (int j = 0; j < n; ++j) scratch[j] = data[j] * weights[j];
  for (int i = 0; i < bw - m; ++i)
    result[i] =
        sphtrans_detail::partial_sums4_unit(scratch, pml_table + std::size_t(n) * i, n).total();
}

void Naive_SynthesizeX(double *coeffs, int bw, int m, double *result, double *pml_table) {
  const int n = 2 * bw;
  for (int j = 0; j < n; ++j) result[j] = 0.0;
  for (int i = 0; i < bw - m; ++i) {
    const double c = coeffs[i];
    if (c == 0.0) continue;  // both zeros skip; NaN does not
    const double *row = pml_table + std::size_t(n) * i;
    for (int j = 0; j < n; ++j) result[j] = c * row[j] + result[j];
  }
}

}  // extern "C"
