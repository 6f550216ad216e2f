/*
 * sphtrans: discrete spherical-harmonic transforms of band-limited functions
 * on the 2bw x 2bw equiangular grid, by the seminaive algorithm on FFTW 3.
 * A static library: link -lsphtrans -lfftw3 -lm (pkg-config sphtrans, or
 * CMake find_package(sphtrans) and the target sphtrans::sphtrans).
 *
 * Every function is plain C with an unmangled name. None checks its arguments
 * or reports a status: bandwidths, orders and array sizes are the caller's
 * contract. The caller owns every buffer; the only allocations are the
 * row-pointer arrays that the all-orders table builders return (release them
 * with free) and the FFTW plans and weights that the convolution functions
 * make and release within one call.
 *
 * Bandwidths: 1 <= bw <= SPHTRANS_MAX_BW (1817, defined below with its
 * reason); orders 0 <= m < bw, degrees m <= l < bw.
 *
 * Conventions. Lengths and offsets count doubles. A grid is (2bw)^2 doubles
 * per part: ring j (colatitude (2j+1)pi/(4bw)) at j*2bw, longitude k (pi k/bw)
 * at +k. Coefficients are bw^2 doubles per part in order_packed order
 * (tesserindex). Complex data are two arrays, real and imaginary parts. No
 * function writes an array that it reads as input or any array but its
 * outputs and scratch[0, size); what scratch holds on entry changes nothing,
 * and on return it holds nothing to rely on. Arrays must not overlap unless
 * stated.
 *
 * Basis. f(l, m), 0 <= l < bw, |m| <= l, is the coefficient of the
 * spherical harmonic
 *     Y(l, m)(theta, phi) = P(l, |m|)(cos theta) e^(i m phi) / sqrt(2 pi),
 *                           times (-1)^m when m < 0,
 * orthonormal on the sphere: the integral of Y(l, m) conj Y(l', m') over
 * sin theta dtheta dphi is 1 when (l, m) = (l', m'), else 0. P(l, m) is
 * the associated Legendre function normalised so that the integral of its
 * square over [-1, 1] is 1, with the phase (-1)^m inside it:
 * P(1, 1)(x) = -sqrt(3/4) sqrt(1 - x^2), P(0, 0) = 1/sqrt(2). The forward
 * transforms compute f(l, m) by quadrature, the inverse transforms sum
 * f(l, m) Y(l, m) at the grid points. A real function has
 * f(l, -m) = (-1)^m conj f(l, m).
 *
 * Plans. The caller makes every plan passed by address (dct_plan, fft_plan)
 * with FFTW_ESTIMATE, which reads and writes no array, and destroys it after
 * the last call. The library runs it with fftw_execute_r2r or
 * fftw_execute_split_dft on the arrays named at each function; FFTW allows
 * that only where they have the planning arrays' fftw_alignment_of and, for
 * split plans, the same distances im - re. Plan on exactly those arrays, as
 * the sphtrans_plan_* helpers at the end of this file do. Functions that plan
 * for themselves (CosPmlTableGen, the table builders, the _fly transforms,
 * the convolutions) must not run concurrently with other FFTW planning.
 *
 * Output bits are reproducible for one platform, math library (sin, cos, pow)
 * and FFTW build, with FFTW_ESTIMATE plans and no imported wisdom.
 */
#ifndef SPHTRANS_H
#define SPHTRANS_H

#include <stddef.h>

#include <fftw3.h>

/*
 * Valid bandwidths: 1 <= bw <= SPHTRANS_MAX_BW. The Legendre recurrence
 * starts from P(m, m) = c sin^m(theta), which underflows near the poles
 * while the recurrence grows it back to O(1): beyond the limit the orders
 * around bw / e lose digits fast (ten times the error every 13 steps of
 * bw), and from bw = 2045 the factor c overflows and every order m >= 2044
 * is NaN. The library checks nothing; the programs and the MATLAB plug-ins
 * refuse a larger bw.
 */
#define SPHTRANS_MAX_BW 1817

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Legendre core: recurrence, sample points, direct evaluation ---- */

/* P(l, m): normalised associated Legendre function, unit square integral over
 * [-1, 1], sign (-1)^m. P(l+1, m) = L2_an(m, l) x P(l, m) + L2_cn(m, l)
 * P(l-1, m) for 0 <= m <= l; L2_cn is +0.0 at l = 0, -0.0 at l = m >= 1. */
double L2_an(int m, int l);
double L2_cn(int m, int l);
/* 1 / L2_cn(m, l) and L2_an(m, l - 1), each by a formula of its own (the last
 * bits may differ); 0 <= m < l. */
double L2_cn_inv(int m, int l);
double L2_ancn(int m, int l);

/* result[i] = data1[i] + data2[i], scalar * data[i], data1[i] * data2[i] for
 * i < n; result may be an input array. */
void vec_add(double *data1, double *data2, double *result, int n);
void vec_mul(double scalar, double *data, double *result, int n);
void vec_pt_mul(double *data1, double *data2, double *result, int n);

/* result[n]: the angles (2i+1) pi / (2n) with pi = 3.14159265358979
 * (0x1.921fb54442d11p+1), or their cosines. n = 2bw gives the grid
 * colatitudes; n <= 0 writes nothing. */
void ArcCosEvalPts(int n, double *result);
void EvalPts(int n, double *result);
/* result[j] = P(m, m)(cos theta[j]), j < n; m = 0 gives sqrt(0.5) (the tables
 * use 0.707106781186547 instead). */
void Pmm_L2(int m, double *theta, int n, double *result);
/* result[2bw]: entry j = sum over k < bw-m of coeffs[k] P(m+k, m)(cos
 * theta_j), coeffs[bw-m]; theta[2bw] = ArcCosEvalPts(2bw), the grid
 * colatitudes, read for m > 0 only. scratch 14bw. */
void P_eval(int m, double *coeffs, double *theta, double *result,
            double *scratch, int bw);

/* ---- quadrature weights and processor time ---- */

/* weights[4bw]: Fejer's first rule at the 2bw grid colatitudes (sum 2), then
 * the same weights times sin theta_j. Every forward transform takes them. */
void makeweights(int bw, double *weights);
/* Processor time in seconds of the process and its waited-for children since
 * the first call (which returns 0); the library's only state. */
double csecond(void);

/* ---- cosine-series tables of one order ---- */

/* cospml_table of order m: rows of degrees l = m .. bw-1, row l at
 * NewTableOffset(m, l) with RowSize(m, l) entries (0 for l < m), entry i of
 * cosine index (l - m)%2 + 2i; TableSize(m, bw) doubles in all. The
 * trans_cospml_table holds the same numbers by cosine index k, row k with
 * Transpose_RowSize(k, m, bw) entries, k < bw (k < bw-1 for odd m). */
int TableSize(int m, int bw);
int RowSize(int m, int l);
int NewTableOffset(int m, int l);
int Transpose_RowSize(int k, int m, int bw);
/* result[TableSize(m, bw)]: the cospml_table of order m. scratch 9bw. Makes,
 * runs and destroys its own length-bw FFTW_REDFT10 plan on scratch. */
void CosPmlTableGen(int bw, int m, double *result, double *scratch);
/* result[TableSize(m, bw)]: the trans_cospml_table of the cospml_table of the
 * same bw and m. No scratch. */
void Transpose_CosPmlTableGen(int bw, int m, double *cospml_table,
                              double *result);

/* ---- seminaive Legendre transforms of one order ---- */

/* Analysis: result[bw-m], entry l-m = sum_j w_j data[j] P(l, m)(cos theta_j)
 * for data[2bw] at the grid colatitudes; reads weights[0, 2bw) for even m,
 * weights[2bw, 4bw) for odd m. scratch 4bw. dct_plan: FFTW_REDFT10 of length
 * 2bw, run from scratch to scratch + 2bw:
 * sphtrans_plan_dct(bw, scratch, scratch + 2 * bw, FFTW_REDFT10, 0). */
void SemiNaiveReduced(double *data, int bw, int m, double *result,
                      double *scratch, double *cospml_table, double *weights,
                      fftw_plan *dct_plan);
/* Synthesis: result[2bw], entry j = sum_l coeffs[l-m] P(l, m)(cos theta_j)
 * for coeffs[bw-m]; sin_values[2bw] = sin of ArcCosEvalPts(2bw), read for
 * odd m only. scratch 2bw. dct_plan: FFTW_REDFT01 of length 2bw, run from
 * scratch to result:
 * sphtrans_plan_dct(bw, scratch, result, FFTW_REDFT01, 0). */
void InvSemiNaiveReduced(double *coeffs, int bw, int m, double *result,
                         double *trans_cospml_table, double *sin_values,
                         double *scratch, fftw_plan *dct_plan);

/* ---- sampled tables and naive Legendre transforms of one order ---- */

/* result[2bw(bw-m)]: the pml_table of order m, row l-m (2bw doubles) =
 * P(l, m) at the grid colatitudes. scratch 16bw. */
void PmlTableGen(int bw, int m, double *result, double *scratch);
/* As SemiNaiveReduced by direct sums over the pml_table; reads
 * weights[0, 2bw) only. scratch 2bw. */
void Naive_AnalysisX(double *data, int bw, int m, double *weights,
                     double *result, double *pml_table, double *scratch);
/* As InvSemiNaiveReduced by direct sums; skips rows of zero coefficients.
 * No scratch. */
void Naive_SynthesizeX(double *coeffs, int bw, int m, double *result,
                       double *pml_table);

/* ---- Legendre tables of all orders ---- */

/* Doubles of the sampled tables of orders first_naive_order .. bw-1, of the
 * cosine tables of orders below it (0 <= first_naive_order <= bw), and of
 * the cosine tables of all orders. A table block (tablespace, and the same
 * for transtablespace) holds Reduced_YlmTableSize + Reduced_Naive_TableSize.
 * They are int: the sums pass INT_MAX above bw = 1289 (every order naive)
 * and bw = 2343 (every order seminaive). */
int Reduced_Naive_TableSize(int bw, int first_naive_order);
int Reduced_YlmTableSize(int bw, int first_naive_order);
int Ylm_TableSize(int bw);
/* Every order seminaive: tablespace[Ylm_TableSize(bw)] receives the
 * cospml_tables of orders 0 .. bw-1 back to back, scratch 9bw; returns the
 * malloc'd array of bw row pointers (free it; the rows stay in tablespace),
 * or NULL, writing nothing, when it cannot be allocated. */
double **Ylm_Pml_Table(int bw, double *tablespace, double *scratch);
/* transtablespace[Ylm_TableSize(bw)] receives the trans_cospml_tables of the
 * tables of Ylm_Pml_Table; returns bw row pointers as above. No scratch. */
double **Transpose_Ylm_Pml_Table(double **seminaive_naive_table, int bw,
                                 double *transtablespace);
/* Orders below first_naive_order get cospml_tables, the others pml_tables;
 * tablespace as sized above; scratch 9bw when first_naive_order = bw, else
 * 16bw. Returns bw + 1 row pointers (entry first_naive_order = end of the
 * cosine tables) as above. */
double **SemiNaive_Naive_Pml_Table(int bw, int first_naive_order,
                                   double *tablespace, double *scratch);
/* Transposed set of the tables of SemiNaive_Naive_Pml_Table (same bw and
 * first_naive_order; pml_tables made again). scratch 16bw, untouched when
 * first_naive_order = bw. Returns bw + 1 row pointers as above. */
double **Transpose_SemiNaive_Naive_Pml_Table(double **seminaive_naive_table,
                                             int bw, int first_naive_order,
                                             double *transtablespace,
                                             double *scratch);

/* ---- coefficient layout and coefficient-space product ---- */

/* Position of f(l, m), |m| <= l < bw, in order_packed: blocks of orders
 * 0, 1, .., bw-1, then -(bw-1), .., -1, degrees ascending in each. */
int tesserindex(int m, int l, int bw);
/* prod(l, m) = sqrt(4 pi/(2l+1)) filt(l) sig(l, m), complex: sig_re/_im and
 * prod_re/_im bw^2 (order_packed), filt_re/_im bw (by degree). */
void TransMult(double *sig_re, double *sig_im, double *filt_re, double *filt_im,
               double *prod_re, double *prod_im, int bw);

/* ---- forward and inverse spherical transforms ----
 *
 * Orders |m| < first_naive_order are seminaive, the others naive (every
 * caller of this project passes bw). The _fly variants build each order's
 * table in scratch (and so make one length-bw DCT plan per call, as
 * CosPmlTableGen makes its own); the _memo variants read the caller's tables
 * of all orders, built for the same bw and first_naive_order. K denotes
 * scratch + the kernel offset named below. */

/* Forward: samples_re/_im (grids) -> coeffs_re/_im (bw^2, all written).
 * real_data != 0: negative orders set to f(l, -m) = (-1)^m conj f(l, m);
 * samples_im is still read and must hold zeros (its transform enters the
 * non-negative orders). weights[4bw] from makeweights(bw). The
 * samples must not overlap scratch[0, 8bw^2).
 * FST_semi_fly: scratch 10bw^2 + 14bw when first_naive_order >= bw, else
 * 10bw^2 + 21bw; [8bw^2 + bw, 8bw^2 + 5bw) untouched;
 * K: sphtrans_fst_fly_kernel.
 * FST_semi_memo: seminaive_naive_table from SemiNaive_Naive_Pml_Table (or
 * Ylm_Pml_Table when first_naive_order >= bw); scratch 8bw^2 + 7bw;
 * [8bw^2 + bw, 8bw^2 + 3bw) untouched; K: sphtrans_fst_memo_kernel.
 * fft_plan: sphtrans_plan_forward_dft(bw, samples_re, samples_im, scratch,
 * scratch + sphtrans_rows_im(bw)). dct_plan: FFTW_REDFT10 of length 2bw run
 * from K to K + 2bw: sphtrans_plan_dct(bw, K, K + 2 * bw, FFTW_REDFT10, 0). */
void FST_semi_fly(double *samples_re, double *samples_im, double *coeffs_re,
                  double *coeffs_im, int bw, double *scratch, int real_data,
                  int first_naive_order, fftw_plan *dct_plan,
                  fftw_plan *fft_plan, double *weights);
void FST_semi_memo(double *samples_re, double *samples_im, double *coeffs_re,
                   double *coeffs_im, int bw, double **seminaive_naive_table,
                   double *scratch, int real_data, int first_naive_order,
                   fftw_plan *dct_plan, fftw_plan *fft_plan, double *weights);
/* Inverse: coeffs_re/_im (bw^2) -> samples_re/_im (grids, all written).
 * real_data != 0: negative-order blocks unread, taken as (-1)^m conj f(l, m).
 * InvFST_semi_fly: scratch 10bw^2 + 17bw when first_naive_order >= bw, else
 * 10bw^2 + 24bw; K: sphtrans_inv_fly_kernel.
 * InvFST_semi_memo: trans_seminaive_naive_table from
 * Transpose_SemiNaive_Naive_Pml_Table (or Transpose_Ylm_Pml_Table); scratch
 * 8bw^2 + 10bw; K: sphtrans_inv_memo_kernel.
 * fft_plan: sphtrans_plan_inverse_dft(bw, scratch, scratch +
 * sphtrans_rows_im(bw), samples_re, samples_im). dct_plan: FFTW_REDFT01 of
 * length 2bw run from K to S = scratch + sphtrans_synth_re(bw) and S + 2bw:
 * sphtrans_plan_dct(bw, K, S, FFTW_REDFT01, 0). */
void InvFST_semi_fly(double *coeffs_re, double *coeffs_im, double *samples_re,
                     double *samples_im, int bw, double *scratch, int real_data,
                     int first_naive_order, fftw_plan *dct_plan,
                     fftw_plan *fft_plan);
void InvFST_semi_memo(double *coeffs_re, double *coeffs_im, double *samples_re,
                      double *samples_im, int bw,
                      double **trans_seminaive_naive_table, double *scratch,
                      int real_data, int first_naive_order, fftw_plan *dct_plan,
                      fftw_plan *fft_plan);

/* ---- zonal transform and convolution with a zonal filter ---- */

/* Zonal: samples_re/_im (grids) -> zonal_re/_im[bw], entry l = f(l, 0), by
 * ring sums (no DFT). real_data != 0: zonal_im set to 0; samples_im is read
 * even then. weights[4bw] from makeweights(bw).
 * FZT_semi_fly: scratch 2bw^2 + 13bw; K: sphtrans_fzt_fly_kernel.
 * FZT_semi_memo: cospml_table of order 0 (TableSize(0, bw)); scratch 8bw;
 * K: sphtrans_fzt_memo_kernel.
 * dct_plan: FFTW_REDFT10 of length 2bw run from K to K + 2bw:
 * sphtrans_plan_dct(bw, K, K + 2 * bw, FFTW_REDFT10, 0). */
void FZT_semi_fly(double *samples_re, double *samples_im, double *zonal_re,
                  double *zonal_im, int bw, double *scratch, int real_data,
                  fftw_plan *dct_plan, double *weights);
void FZT_semi_memo(double *samples_re, double *samples_im, double *zonal_re,
                   double *zonal_im, int bw, double *cospml_table,
                   double *scratch, int real_data, fftw_plan *dct_plan,
                   double *weights);
/* result_re/_im (grid) = the real signal (grid; signal_im must be zero)
 * convolved with the zonal part of the real filter (grid; filter_im has no
 * effect): with f(l, m) the signal's coefficients and h(l, 0) the filter's
 * zonal ones, the result has the coefficients
 *     result(l, m) = sqrt(4 pi / (2l + 1)) h(l, 0) f(l, m).
 * Makes its own weights and plans. scratch: 14bw^2 + 19bw (fly),
 * 2 Ylm_TableSize(bw) + 12bw^2 + 12bw (memo, which builds all tables in it).
 * When its weights, plans or row pointers cannot be had, every result
 * sample is NaN. */
void Conv2Sphere_semi_fly(double *signal_re, double *signal_im,
                          double *filter_re, double *filter_im,
                          double *result_re, double *result_im, int bw,
                          double *scratch);
void Conv2Sphere_semi_memo(double *signal_re, double *signal_im,
                           double *filter_re, double *filter_im,
                           double *result_re, double *result_im, int bw,
                           double *scratch);

/* ---- planning on the arrays of execution ----
 *
 * Offsets from scratch of the regions where the transforms run the caller's
 * plans: rows_im, the imaginary order rows (rows_re at 0); synth_re, where
 * the inverse DCT writes; and the kernel region K of each transform, where
 * its DCT reads. For odd bw some lie 8 bytes off scratch's alignment, so a
 * plan made elsewhere may not run there. (The cast is spelled for C++ too,
 * whose callers may warn on C casts.) */
#ifdef __cplusplus
#define SPHTRANS_SIZE(x) static_cast<size_t>(x)
#else
#define SPHTRANS_SIZE(x) ((size_t)(x))
#endif
static inline size_t sphtrans_rows_im(int bw) {
  return 4 * SPHTRANS_SIZE(bw) * SPHTRANS_SIZE(bw);
}
static inline size_t sphtrans_synth_re(int bw) {
  return 8 * SPHTRANS_SIZE(bw) * SPHTRANS_SIZE(bw);
}
static inline size_t sphtrans_fst_fly_kernel(int bw) {
  return 10 * SPHTRANS_SIZE(bw) * SPHTRANS_SIZE(bw) + 5 * SPHTRANS_SIZE(bw);
}
static inline size_t sphtrans_fst_memo_kernel(int bw) {
  return 8 * SPHTRANS_SIZE(bw) * SPHTRANS_SIZE(bw) + 3 * SPHTRANS_SIZE(bw);
}
static inline size_t sphtrans_inv_fly_kernel(int bw) {
  return 10 * SPHTRANS_SIZE(bw) * SPHTRANS_SIZE(bw) + 8 * SPHTRANS_SIZE(bw);
}
static inline size_t sphtrans_inv_memo_kernel(int bw) {
  return 8 * SPHTRANS_SIZE(bw) * SPHTRANS_SIZE(bw) + 8 * SPHTRANS_SIZE(bw);
}
static inline size_t sphtrans_fzt_fly_kernel(int bw) {
  return 2 * SPHTRANS_SIZE(bw) * SPHTRANS_SIZE(bw) + 4 * SPHTRANS_SIZE(bw);
}
static inline size_t sphtrans_fzt_memo_kernel(int bw) {
  return 4 * SPHTRANS_SIZE(bw);
}
#undef SPHTRANS_SIZE

/* The forward split DFT, planned where it runs: each ring of the grid into
 * one column of the order rows, fftw_plan_guru_split_dft with dimension
 * (n, is, os) = (2bw, 1, 2bw) and loop (2bw, 2bw, 1), FFTW_ESTIMATE. */
static inline fftw_plan sphtrans_plan_forward_dft(int bw, double *samples_re,
                                                  double *samples_im,
                                                  double *rows_re,
                                                  double *rows_im) {
  fftw_iodim dim = {2 * bw, 1, 2 * bw};
  fftw_iodim loop = {2 * bw, 2 * bw, 1};
  return fftw_plan_guru_split_dft(1, &dim, 1, &loop, samples_re, samples_im,
                                  rows_re, rows_im, FFTW_ESTIMATE);
}

/* The inverse split DFT, the mirrored shape: dimension (2bw, 2bw, 1), loop
 * (2bw, 1, 2bw), FFTW_ESTIMATE. The transforms run this forward-signed plan
 * with real and imaginary parts exchanged, (rows_im, rows_re, samples_im,
 * samples_re), which gives the backward DFT; it is planned in exactly those
 * positions so that the distances im - re that FFTW may build in hold. */
static inline fftw_plan sphtrans_plan_inverse_dft(int bw, double *rows_re,
                                                  double *rows_im,
                                                  double *samples_re,
                                                  double *samples_im) {
  fftw_iodim dim = {2 * bw, 2 * bw, 1};
  fftw_iodim loop = {2 * bw, 1, 2 * bw};
  return fftw_plan_guru_split_dft(1, &dim, 1, &loop, rows_im, rows_re,
                                  samples_im, samples_re, FFTW_ESTIMATE);
}

/* A DCT of length 2bw, out of place from in to out: FFTW_REDFT10 (analysis)
 * or FFTW_REDFT01 (synthesis), FFTW_ESTIMATE. unaligned != 0 adds
 * FFTW_UNALIGNED, for one plan that must run on regions of differing
 * alignment (the forward and the zonal kernel, say). */
static inline fftw_plan sphtrans_plan_dct(int bw, double *in, double *out,
                                          fftw_r2r_kind kind, int unaligned) {
  return fftw_plan_r2r_1d(2 * bw, in, out, kind,
                          FFTW_ESTIMATE | (unaligned ? FFTW_UNALIGNED : 0u));
}

#ifdef __cplusplus
}
#endif

#endif /* SPHTRANS_H */
