/*
 * sphtrans: discrete spherical-harmonic transforms of band-limited functions
 * on the 2bw x 2bw equiangular grid, by the seminaive algorithm on FFTW 3.
 *
 * Every function is plain C with an unmangled name. None checks its arguments
 * or reports a status: bandwidths, orders and array sizes are the caller's
 * contract (0 <= m < bw throughout). The caller owns every buffer; the only
 * allocations are the row-pointer arrays that the all-orders table builders
 * return (release them with free) and the FFTW plans and weights that the
 * convolution functions make and release within one call.
 */
#ifndef SPHTRANS_H
#define SPHTRANS_H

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

double L2_an(int m, int l);
double L2_cn(int m, int l);
double L2_cn_inv(int m, int l);
double L2_ancn(int m, int l);

void vec_add(double *data1, double *data2, double *result, int n);
void vec_mul(double scalar, double *data, double *result, int n);
void vec_pt_mul(double *data1, double *data2, double *result, int n);

void ArcCosEvalPts(int n, double *result);
void EvalPts(int n, double *result);
void Pmm_L2(int m, double *theta, int n, double *result);
void P_eval(int m, double *coeffs, double *theta, double *result,
            double *scratch, int bw);

/* ---- quadrature weights and processor time ---- */

void makeweights(int bw, double *weights);
double csecond(void);

/* ---- cosine-series tables of one order ---- */

int TableSize(int m, int bw);
int RowSize(int m, int l);
int NewTableOffset(int m, int l);
int Transpose_RowSize(int k, int m, int bw);
void CosPmlTableGen(int bw, int m, double *result, double *scratch);
void Transpose_CosPmlTableGen(int bw, int m, double *cospml_table,
                              double *result);

/* ---- seminaive Legendre transforms of one order ---- */

void SemiNaiveReduced(double *data, int bw, int m, double *result,
                      double *scratch, double *cospml_table, double *weights,
                      fftw_plan *dct_plan);
void InvSemiNaiveReduced(double *coeffs, int bw, int m, double *result,
                         double *trans_cospml_table, double *sin_values,
                         double *scratch, fftw_plan *dct_plan);

/* ---- sampled tables and naive Legendre transforms of one order ---- */

void PmlTableGen(int bw, int m, double *result, double *scratch);
void Naive_AnalysisX(double *data, int bw, int m, double *weights,
                     double *result, double *pml_table, double *scratch);
void Naive_SynthesizeX(double *coeffs, int bw, int m, double *result,
                       double *pml_table);

/* ---- Legendre tables of all orders ---- */

int Reduced_Naive_TableSize(int bw, int first_naive_order);
int Reduced_YlmTableSize(int bw, int first_naive_order);
int Ylm_TableSize(int bw);
double **Ylm_Pml_Table(int bw, double *tablespace, double *scratch);
double **Transpose_Ylm_Pml_Table(double **seminaive_naive_table, int bw,
                                 double *transtablespace);
double **SemiNaive_Naive_Pml_Table(int bw, int first_naive_order,
                                   double *tablespace, double *scratch);
double **Transpose_SemiNaive_Naive_Pml_Table(double **seminaive_naive_table,
                                             int bw, int first_naive_order,
                                             double *transtablespace,
                                             double *scratch);

/* ---- coefficient layout and coefficient-space product ---- */

int tesserindex(int m, int l, int bw);
void TransMult(double *sig_re, double *sig_im, double *filt_re,
               double *filt_im, double *prod_re, double *prod_im, int bw);

/* ---- forward and inverse spherical transforms ---- */

void FST_semi_fly(double *samples_re, double *samples_im, double *coeffs_re,
                  double *coeffs_im, int bw, double *scratch, int real_data,
                  int first_naive_order, fftw_plan *dct_plan,
                  fftw_plan *fft_plan, double *weights);
void FST_semi_memo(double *samples_re, double *samples_im, double *coeffs_re,
                   double *coeffs_im, int bw, double **seminaive_naive_table,
                   double *scratch, int real_data, int first_naive_order,
                   fftw_plan *dct_plan, fftw_plan *fft_plan, double *weights);
void InvFST_semi_fly(double *coeffs_re, double *coeffs_im, double *samples_re,
                     double *samples_im, int bw, double *scratch,
                     int real_data, int first_naive_order,
                     fftw_plan *dct_plan, fftw_plan *fft_plan);
void InvFST_semi_memo(double *coeffs_re, double *coeffs_im,
                      double *samples_re, double *samples_im, int bw,
                      double **trans_seminaive_naive_table, double *scratch,
                      int real_data, int first_naive_order,
                      fftw_plan *dct_plan, fftw_plan *fft_plan);

/* ---- zonal transform and convolution with a zonal filter ---- */

void FZT_semi_fly(double *samples_re, double *samples_im, double *zonal_re,
                  double *zonal_im, int bw, double *scratch, int real_data,
                  fftw_plan *dct_plan, double *weights);
void FZT_semi_memo(double *samples_re, double *samples_im, double *zonal_re,
                   double *zonal_im, int bw, double *cospml_table,
                   double *scratch, int real_data, fftw_plan *dct_plan,
                   double *weights);
void Conv2Sphere_semi_fly(double *signal_re, double *signal_im,
                          double *filter_re, double *filter_im,
                          double *result_re, double *result_im, int bw,
                          double *scratch);
void Conv2Sphere_semi_memo(double *signal_re, double *signal_im,
                           double *filter_re, double *filter_im,
                           double *result_re, double *result_im, int bw,
                           double *scratch);

#ifdef __cplusplus
}
#endif

#endif /* SPHTRANS_H */
