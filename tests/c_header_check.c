/* The public header from C: it compiles as C99, and a C caller links the
 * library (the plain names are unmangled). A one-order round trip at bw 4. */
#include <math.h>
#include <stdio.h>

#include "sphtrans.h"

int main(void) {
  enum { BW = 4, M = 1 };
  double weights[4 * BW], scratch[9 * BW], table[16], trans[16], theta[2 * BW],
      sin_values[2 * BW], coeffs[BW - M] = {0.5, -0.25, 1.0}, samples[2 * BW], back[BW - M];
  fftw_plan analysis, synthesis;
  int j, bad = 0;

  makeweights(BW, weights);
  CosPmlTableGen(BW, M, table, scratch);
  Transpose_CosPmlTableGen(BW, M, table, trans);
  ArcCosEvalPts(2 * BW, theta);
  for (j = 0; j < 2 * BW; ++j) sin_values[j] = sin(theta[j]);
  synthesis = fftw_plan_r2r_1d(2 * BW, scratch, samples, FFTW_REDFT01, FFTW_ESTIMATE);
  analysis = fftw_plan_r2r_1d(2 * BW, scratch, scratch + 2 * BW, FFTW_REDFT10, FFTW_ESTIMATE);
  InvSemiNaiveReduced(coeffs, BW, M, samples, trans, sin_values, scratch, &synthesis);
  SemiNaiveReduced(samples, BW, M, back, scratch, table, weights, &analysis);
  for (j = 0; j < BW - M; ++j)
    if (fabs(back[j] - coeffs[j]) > 1e-14) bad = 1;
  if (tesserindex(-1, 3, BW) != 15) bad = 1;
  fftw_destroy_plan(analysis);
  fftw_destroy_plan(synthesis);
  if (bad) fprintf(stderr, "C caller: round trip or layout wrong\n");
  return bad;
}
