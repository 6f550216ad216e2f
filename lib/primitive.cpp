// Numerical base of the Legendre core: the coefficients of the L2-normalised
// three-term recurrence in the degree, the sample angles and their cosines,
// the starting function P(m, m), three elementwise vector operations and the
// direct evaluation of one order's Legendre series at the grid colatitudes.
//
// P(l, m) carries the sign (-1)^m and unit L2 norm on [-1, 1]. One step over
// an array of points is always rounded as (an * (P(l)_j * x_j)) + (cn * P(l-1)_j)
// so that every table builder and P_eval agree to the bit.
#include <cmath>
#include <cstring>

#include "constants.hpp"
#include "recurrence.hpp"
#include "sphtrans.h"

using sphtrans_detail::kPi15;

extern "C" {

double L2_an(int m, int l) {
  const double A = 2 * l + 3, B = 2 * l + 1, C = l - m + 1, D = l + m + 1;
  return std::sqrt((A / B) * (C / D)) * (B / C);
}

double L2_cn(int m, int l) {
  if (l == 0) return 0.0;
  const double A = 2 * l + 3, E = 2 * l - 1, C = l - m + 1, D = l + m + 1, F = l - m, G = l + m;
  const double s = std::sqrt(((A / E) * (C / D)) * (F / G));
  return -(s * (G / C));  // -0.0 at l = m: F vanishes
}

double L2_cn_inv(int m, int l) {
  const double dm = m, dl = l;
  const double N = (dl + dm) * (dl + dm + 1.0), D = (dl - dm) * (dl - dm + 1.0);
  const double p = -(((1.0 - 2.0 * dm) / (dl + dm)) + 1.0);
  const double r = ((2.0 * dl - 1.0) / (2.0 * dl + 3.0)) * (N / D);
  return p * std::sqrt(r);
}

double L2_ancn(int m, int l) {
  const double dm = m, dl = l;
  const double q = (4.0 * dm * dm - 1.0) / (dl * dl - dm * dm);
  return std::sqrt(q + 4.0);
}

// The vector operations take the leading n % 4 elements singly, then blocks
// of four; each element is one rounded operation, so the split changes no bit.
void vec_add(double *data1, double *data2, double *result, int n) {
  int i = 0;
  for (; i < n % 4; ++i) result[i] = data1[i] + data2[i];
  for (; i < n; i += 4) {
    result[i] = data1[i] + data2[i];
    result[i + 1] = data1[i + 1] + data2[i + 1];
    result[i + 2] = data1[i + 2] + data2[i + 2];
    result[i + 3] = data1[i + 3] + data2[i + 3];
  }
}

void vec_mul(double scalar, double *data, double *result, int n) {
  int i = 0;
  for (; i < n % 4; ++i) result[i] = scalar * data[i];
  for (; i < n; i += 4) {
    result[i] = scalar * data[i];
    result[i + 1] = scalar * data[i + 1];
    result[i + 2] = scalar * data[i + 2];
    result[i + 3] = scalar * data[i + 3];
  }
}

void vec_pt_mul(double *data1, double *data2, double *result, int n) {
  int i = 0;
  for (; i < n % 4; ++i) result[i] = data1[i] * data2[i];
  for (; i < n; i += 4) {
    result[i] = data1[i] * data2[i];
    result[i + 1] = data1[i + 1] * data2[i + 1];
    result[i + 2] = data1[i + 2] * data2[i + 2];
    result[i + 3] = data1[i + 3] * data2[i + 3];
  }
}

// t_i = ((2i + 1) * pi) / (2n) with the 15-digit pi literal, not M_PI.
void ArcCosEvalPts(int n, double *result) {
  const double denom = 2 * n;
  for (int i = 0; i < n; ++i) {
    const double odd = double(i) + double(i) + 1.0;
    result[i] = (odd * kPi15) / denom;
  }
}

void EvalPts(int n, double *result) {
  const double denom = 2 * n;
  for (int i = 0; i < n; ++i) {
    const double odd = double(i) + double(i) + 1.0;
    result[i] = std::cos((odd * kPi15) / denom);
  }
}

// P(m, m)(cos t) = c_m * sin^m t.
void Pmm_L2(int m, double *theta, int n, double *result) {
  const double c = sphtrans_detail::pmm_factor(m), dm = m;
  for (int j = 0; j < n; ++j) result[j] = std::pow(std::sin(theta[j]), dm) * c;
}

void P_eval(int m, double *coeffs, double *theta, double *result, double *scratch, int bw) {
  const int n = 2 * bw;
  // Seven regions of 2bw doubles.
  const auto r = sphtrans_detail::RecurrenceArrays::carve(scratch, std::size_t(n));
  double *prev = r.prev, *cur = r.cur, *next = r.next;
  EvalPts(n, r.x);
  if (m > 0)  // next holds the sines until the first step
    for (int j = 0; j < n; ++j) next[j] = std::sin(theta[j]);
  sphtrans_detail::recurrence_start(m, next, n, prev, cur);
  for (int j = 0; j < n; ++j) result[j] = coeffs[0] * cur[j];

  for (int l = m; l <= bw - 2; ++l) {
    sphtrans_detail::recurrence_step(m, l, r, n);
    const double c = coeffs[l - m + 1];
    int j = 0;
    for (; j < n % 4; ++j) result[j] = c * next[j] + result[j];
    for (; j < n; j += 4) {
      result[j] = c * next[j] + result[j];
      result[j + 1] = c * next[j + 1] + result[j + 1];
      result[j + 2] = c * next[j + 2] + result[j + 2];
      result[j + 3] = c * next[j + 3] + result[j + 3];
    }
    std::memcpy(prev, cur, sizeof(double) * std::size_t(n));
    std::memcpy(cur, next, sizeof(double) * std::size_t(n));
  }
}

}  // extern "C"
