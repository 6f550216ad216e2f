/* The public header from C: it compiles as C99, and a C caller links the
 * library (the plain names are unmangled). Every transform runs on plans made
 * with the header's helpers on the regions it names, in scratch of exactly the
 * size it states (so that the sanitizers see any write beyond), at an even
 * and an odd bandwidth, where the kernel regions lie 8 bytes off the
 * allocation's alignment: one-order and spherical round trips, and the zonal
 * transforms against order 0 of the forward transform. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include "sphtrans.h"

static int failures = 0;

/* Largest |got - want| over n values below tol, a NaN counting as infinite. */
static void expect_close(const char *what, int bw, const double *got, const double *want, size_t n,
                         double tol) {
  double worst = 0;
  size_t i;
  for (i = 0; i < n; ++i) {
    const double d = fabs(got[i] - want[i]);
    if (d != d) worst = INFINITY;
    if (d > worst) worst = d;
  }
  if (!(worst < tol)) {
    fprintf(stderr, "%s at bw %d: largest error %g\n", what, bw, worst);
    ++failures;
  }
}

static double *doubles(size_t n) {
  double *p = (double *)malloc(sizeof(double) * n);
  if (p == NULL) {
    fputs("out of memory\n", stderr);
    exit(2);
  }
  return p;
}

/* Synthesis then analysis of order 1, with the kernels' own scratch. */
static void one_order(int bw) {
  const int m = 1, k = bw - m;
  double *weights = doubles(4 * (size_t)bw), *scratch = doubles(9 * (size_t)bw);
  double *table = doubles((size_t)TableSize(m, bw)), *trans = doubles((size_t)TableSize(m, bw));
  double *theta = doubles(2 * (size_t)bw), *sin_values = doubles(2 * (size_t)bw);
  double *coeffs = doubles((size_t)k), *samples = doubles(2 * (size_t)bw),
         *back = doubles((size_t)k);
  fftw_plan analysis, synthesis;
  int j;

  makeweights(bw, weights);
  CosPmlTableGen(bw, m, table, scratch);
  Transpose_CosPmlTableGen(bw, m, table, trans);
  ArcCosEvalPts(2 * bw, theta);
  for (j = 0; j < 2 * bw; ++j) sin_values[j] = sin(theta[j]);
  for (j = 0; j < k; ++j) coeffs[j] = cos(2.0 * j + 0.5);
  synthesis = sphtrans_plan_dct(bw, scratch, samples, FFTW_REDFT01, 0);
  analysis = sphtrans_plan_dct(bw, scratch, scratch + 2 * bw, FFTW_REDFT10, 0);
  InvSemiNaiveReduced(coeffs, bw, m, samples, trans, sin_values, scratch, &synthesis);
  SemiNaiveReduced(samples, bw, m, back, scratch, table, weights, &analysis);
  expect_close("InvSemiNaiveReduced then SemiNaiveReduced", bw, back, coeffs, (size_t)k, 1e-14);
  fftw_destroy_plan(analysis);
  fftw_destroy_plan(synthesis);
  free(back), free(samples), free(coeffs), free(sin_values), free(theta);
  free(trans), free(table), free(scratch), free(weights);
}

/* The arrays of one bandwidth: coefficients c, samples s, coefficients back
 * b, zonal coefficients z, and the stored tables of every order. */
struct Data {
  int bw;
  size_t grid, count;
  double *c_re, *c_im, *s_re, *s_im, *b_re, *b_im, *z_re, *z_im, *weights;
  double *space, *trans_space, **table, **trans;
};

/* InvFST then FST, and FZT of the same samples; memo selects the variant. */
static void spherical(struct Data *d, int memo) {
  const int bw = d->bw;
  const size_t b = (size_t)bw, bb = d->count;
  const char *name =
      memo ? "InvFST_semi_memo then FST_semi_memo" : "InvFST_semi_fly then FST_semi_fly";
  double *inv = doubles(memo ? 8 * bb + 10 * b : 10 * bb + 17 * b);
  double *fwd = doubles(memo ? 8 * bb + 7 * b : 10 * bb + 14 * b);
  double *zon = doubles(memo ? 8 * b : 2 * bb + 13 * b);
  double *inv_k = inv + (memo ? sphtrans_inv_memo_kernel(bw) : sphtrans_inv_fly_kernel(bw));
  double *fwd_k = fwd + (memo ? sphtrans_fst_memo_kernel(bw) : sphtrans_fst_fly_kernel(bw));
  double *zon_k = zon + (memo ? sphtrans_fzt_memo_kernel(bw) : sphtrans_fzt_fly_kernel(bw));
  fftw_plan inv_dct = sphtrans_plan_dct(bw, inv_k, inv + sphtrans_synth_re(bw), FFTW_REDFT01, 0);
  fftw_plan inv_fft =
      sphtrans_plan_inverse_dft(bw, inv, inv + sphtrans_rows_im(bw), d->s_re, d->s_im);
  fftw_plan fwd_dct = sphtrans_plan_dct(bw, fwd_k, fwd_k + 2 * bw, FFTW_REDFT10, 0);
  fftw_plan fwd_fft =
      sphtrans_plan_forward_dft(bw, d->s_re, d->s_im, fwd, fwd + sphtrans_rows_im(bw));
  fftw_plan zon_dct = sphtrans_plan_dct(bw, zon_k, zon_k + 2 * bw, FFTW_REDFT10, 0);

  if (memo) {
    InvFST_semi_memo(d->c_re, d->c_im, d->s_re, d->s_im, bw, d->trans, inv, 0, bw, &inv_dct,
                     &inv_fft);
    FST_semi_memo(d->s_re, d->s_im, d->b_re, d->b_im, bw, d->table, fwd, 0, bw, &fwd_dct, &fwd_fft,
                  d->weights);
    FZT_semi_memo(d->s_re, d->s_im, d->z_re, d->z_im, bw, d->table[0], zon, 0, &zon_dct,
                  d->weights);
  } else {
    InvFST_semi_fly(d->c_re, d->c_im, d->s_re, d->s_im, bw, inv, 0, bw, &inv_dct, &inv_fft);
    FST_semi_fly(d->s_re, d->s_im, d->b_re, d->b_im, bw, fwd, 0, bw, &fwd_dct, &fwd_fft,
                 d->weights);
    FZT_semi_fly(d->s_re, d->s_im, d->z_re, d->z_im, bw, zon, 0, &zon_dct, d->weights);
  }
  expect_close(name, bw, d->b_re, d->c_re, bb, 1e-13);
  expect_close(name, bw, d->b_im, d->c_im, bb, 1e-13);
  expect_close(memo ? "FZT_semi_memo" : "FZT_semi_fly", bw, d->z_re, d->b_re, b, 1e-13);
  expect_close(memo ? "FZT_semi_memo" : "FZT_semi_fly", bw, d->z_im, d->b_im, b, 1e-13);

  fftw_destroy_plan(zon_dct);
  fftw_destroy_plan(fwd_fft);
  fftw_destroy_plan(fwd_dct);
  fftw_destroy_plan(inv_fft);
  fftw_destroy_plan(inv_dct);
  free(zon), free(fwd), free(inv);
}

/* One FFTW_UNALIGNED DCT serves the forward and the zonal transform, whose
 * kernel regions differ in alignment at odd bw. */
static void shared_unaligned_dct(struct Data *d) {
  const int bw = d->bw;
  const size_t b = (size_t)bw, bb = d->count;
  double *fwd = doubles(10 * bb + 14 * b), *zon = doubles(2 * bb + 13 * b);
  double *fwd_k = fwd + sphtrans_fst_fly_kernel(bw);
  fftw_plan dct = sphtrans_plan_dct(bw, fwd_k, fwd_k + 2 * bw, FFTW_REDFT10, 1);
  fftw_plan fft = sphtrans_plan_forward_dft(bw, d->s_re, d->s_im, fwd, fwd + sphtrans_rows_im(bw));

  FST_semi_fly(d->s_re, d->s_im, d->b_re, d->b_im, bw, fwd, 0, bw, &dct, &fft, d->weights);
  FZT_semi_fly(d->s_re, d->s_im, d->z_re, d->z_im, bw, zon, 0, &dct, d->weights);
  expect_close("FST_semi_fly on an unaligned DCT", bw, d->b_re, d->c_re, bb, 1e-13);
  expect_close("FZT_semi_fly on the same DCT", bw, d->z_re, d->b_re, b, 1e-13);
  fftw_destroy_plan(fft);
  fftw_destroy_plan(dct);
  free(zon), free(fwd);
}

static void spherical_transforms(int bw) {
  struct Data d;
  size_t i, block;
  double *builder = doubles(9 * (size_t)bw);
  d.bw = bw;
  d.count = (size_t)bw * (size_t)bw;
  d.grid = 4 * d.count;
  d.c_re = doubles(d.count), d.c_im = doubles(d.count), d.b_re = doubles(d.count);
  d.b_im = doubles(d.count), d.s_re = doubles(d.grid), d.s_im = doubles(d.grid);
  d.z_re = doubles((size_t)bw), d.z_im = doubles((size_t)bw), d.weights = doubles(4 * (size_t)bw);
  for (i = 0; i < d.count; ++i) {
    d.c_re[i] = sin(0.7 * (double)i + 0.1);
    d.c_im[i] = cos(1.3 * (double)i);
  }
  makeweights(bw, d.weights);
  block = (size_t)Reduced_YlmTableSize(bw, bw) + (size_t)Reduced_Naive_TableSize(bw, bw);
  d.space = doubles(block), d.trans_space = doubles(block);
  d.table = SemiNaive_Naive_Pml_Table(bw, bw, d.space, builder);
  d.trans = Transpose_SemiNaive_Naive_Pml_Table(d.table, bw, bw, d.trans_space, builder);
  if (d.table == NULL || d.trans == NULL) exit(2);

  spherical(&d, 0);
  spherical(&d, 1);
  shared_unaligned_dct(&d);

  free(d.trans), free(d.table), free(d.trans_space), free(d.space), free(builder);
  free(d.weights), free(d.z_im), free(d.z_re), free(d.s_im), free(d.s_re);
  free(d.b_im), free(d.b_re), free(d.c_im), free(d.c_re);
}

int main(void) {
  int bw;
  for (bw = 4; bw <= 5; ++bw) {
    one_order(bw);
    spherical_transforms(bw);
  }
  if (tesserindex(-1, 3, 4) != 15) {
    fputs("tesserindex(-1, 3, 4) is not 15\n", stderr);
    ++failures;
  }
  return failures == 0 ? 0 : 1;
}
