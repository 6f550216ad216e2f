/* An outside user of the installed package: plans made through sphtrans.h on
 * the arrays where the transforms run them, a synthesis and an analysis with
 * tables on the fly at bw 4, and the round trip's largest error. Built as C
 * with pkg-config and as C++ with find_package. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <sphtrans.h>

int main(void) {
  const int bw = 4;
  const size_t grid = 4 * (size_t)bw * (size_t)bw, count = (size_t)bw * (size_t)bw;
  /* samples re, im; coefficients re, im and back re, im; weights; the scratch
   * of InvFST_semi_fly, 10bw^2 + 17bw, and of FST_semi_fly, 10bw^2 + 14bw */
  const size_t inv_size = 10 * count + 17 * (size_t)bw, fwd_size = 10 * count + 14 * (size_t)bw;
  double *block = (double *)malloc(sizeof(double) *
                                   (2 * grid + 4 * count + 4 * (size_t)bw + inv_size + fwd_size));
  double *sre, *sim, *cre, *cim, *bre, *bim, *weights, *inv, *fwd, err = 0;
  fftw_plan inv_dct, inv_fft, fwd_dct, fwd_fft;
  size_t i;
  if (block == NULL) return 1;
  sre = block;
  sim = sre + grid;
  cre = sim + grid;
  cim = cre + count;
  bre = cim + count;
  bim = bre + count;
  weights = bim + count;
  inv = weights + 4 * bw;
  fwd = inv + inv_size;

  for (i = 0; i < count; ++i) {
    cre[i] = sin(0.7 * (double)i + 0.1);
    cim[i] = cos(1.3 * (double)i);
  }
  makeweights(bw, weights);

  inv_dct = sphtrans_plan_dct(bw, inv + sphtrans_inv_fly_kernel(bw), inv + sphtrans_synth_re(bw),
                              FFTW_REDFT01, 0);
  inv_fft = sphtrans_plan_inverse_dft(bw, inv, inv + sphtrans_rows_im(bw), sre, sim);
  fwd_dct = sphtrans_plan_dct(bw, fwd + sphtrans_fst_fly_kernel(bw),
                              fwd + sphtrans_fst_fly_kernel(bw) + 2 * bw, FFTW_REDFT10, 0);
  fwd_fft = sphtrans_plan_forward_dft(bw, sre, sim, fwd, fwd + sphtrans_rows_im(bw));
  if (!inv_dct || !inv_fft || !fwd_dct || !fwd_fft) return 1;

  InvFST_semi_fly(cre, cim, sre, sim, bw, inv, 0, bw, &inv_dct, &inv_fft);
  FST_semi_fly(sre, sim, bre, bim, bw, fwd, 0, bw, &fwd_dct, &fwd_fft, weights);
  for (i = 0; i < count; ++i) {
    err = fmax(err, fabs(bre[i] - cre[i]));
    err = fmax(err, fabs(bim[i] - cim[i]));
  }

  fftw_destroy_plan(fwd_fft);
  fftw_destroy_plan(fwd_dct);
  fftw_destroy_plan(inv_fft);
  fftw_destroy_plan(inv_dct);
  free(block);
  printf("sphtrans round trip at bw %d: largest error %.3g\n", bw, err);
  return err < 1e-13 ? 0 : 1;
}
