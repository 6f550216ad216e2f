// Independent long-double references for the Legendre core and the transforms,
// sharing no code or constant with the library.
// P(l, m) comes from the unnormalised recurrence with integer coefficients,
// (l-m+1) Q(l+1) = (2l+1) x Q(l) - (l+m) Q(l-1) from Q(m, m) = (-1)^m (2m-1)!! sin^m,
// normalised afterwards by an explicit factorial ratio: a different formula
// from the library's normalised recurrence, in 64-bit-mantissa arithmetic.
// Plain O(bw) evaluation per value, meant for bandwidths up to a few hundred.
#ifndef SPHTRANS_REFERENCE_HPP
#define SPHTRANS_REFERENCE_HPP

#include <cmath>
#include <cstddef>
#include <vector>

#include "sphtrans.h"
#include "testutil.hpp"

namespace sphtrans_ref {

using ld = long double;

using sphtrans_test::grid_size;
using sphtrans_test::sq;
using sphtrans_test::sz;

inline constexpr ld kPi = 3.141592653589793238462643383279502884L;
// The library's sample-point constant, the double written 3.14159265358979
// (exactly 3.141592653589790007...), widened without change.
inline constexpr ld kPiSamples = static_cast<ld>(3.14159265358979);
// The library's value of P(0, 0), the double written 0.707106781186547.
inline constexpr ld kP00 = static_cast<ld>(0.707106781186547);

// Grid colatitude j of bandwidth bw, (2j+1) pi / (4bw), with the exact pi (the
// angles at which FFTW's cosine transforms evaluate) or with the sample-point
// constant (the angles of ArcCosEvalPts (2bw)).
inline ld grid_theta(int j, int bw) { return ld(2 * j + 1) * kPi / ld(4 * bw); }
inline ld grid_theta_samples(int j, int bw) { return ld(2 * j + 1) * kPiSamples / ld(4 * bw); }
// Chebyshev node j of the cosine-series tables, (2j+1) pi / (2bw), sample-point pi.
inline ld cheb_node_samples(int j, int bw) { return ld(2 * j + 1) * kPiSamples / ld(2 * bw); }

// The coefficients of P(l+1, m) = an x P(l, m) + cn P(l-1, m) for the
// L2-normalised functions, from the unnormalised recurrence and the ratio of
// normalising factors, simplified.
inline ld recurrence_an(int m, int l) {
  return std::sqrt(ld(2 * l + 1) * ld(2 * l + 3) / (ld(l + 1 - m) * ld(l + 1 + m)));
}
inline ld recurrence_cn(int m, int l) {
  return -std::sqrt(ld(2 * l + 3) * ld(l - m) * ld(l + m) /
                    (ld(2 * l - 1) * ld(l + 1 - m) * ld(l + 1 + m)));
}

// P(l, m) for l = m .. lmax (entry l - m), L2-normalised on [-1, 1] with the
// sign (-1)^m, at the point x = cos t given together with s = sin t; empty when
// lmax < m. Passing the library's rounded cosines as x separates the rounding
// of the points (which near the poles grows by l^2/2 in P(l, 0)) from the
// rounding of a recurrence.
inline std::vector<ld> legendre_column_xs(int m, int lmax, ld x, ld s) {
  std::vector<ld> out;
  if (lmax < m) return out;
  out.reserve(sz(lmax - m + 1));
  // Q(m, m) = (-1)^m (2m-1)!! s^m and (l-m)!/(l+m)! at l = m, i.e. 1/(2m)!.
  ld q = 1.0L;
  ld ratio = 1.0L;
  for (int i = 1; i <= m; ++i) {
    q *= -ld(2 * i - 1) * s;
    ratio /= ld(2 * i - 1) * ld(2 * i);
  }
  ld q_below = 0.0L;
  for (int l = m; l <= lmax; ++l) {
    out.push_back(q * std::sqrt(ld(2 * l + 1) / 2.0L * ratio));
    const ld q_above = (ld(2 * l + 1) * x * q - ld(l + m) * q_below) / ld(l - m + 1);
    q_below = q;
    q = q_above;
    ratio *= ld(l + 1 - m) / ld(l + 1 + m);
  }
  return out;
}

// The same at the angle t.
inline std::vector<ld> legendre_column(int m, int lmax, ld t) {
  return legendre_column_xs(m, lmax, std::cos(t), std::sin(t));
}

// The Legendre series of order m at x = cos t, s = sin t (or at the angle t):
// sum over k < bw - m of coeffs[k] P(m + k, m)(x). scale, when given, receives sum |coeffs[k] P|,
// the size against which a rounding tolerance is measured.
inline ld series_xs(int m, int bw, const double *coeffs, ld x, ld s, ld *scale = nullptr) {
  const std::vector<ld> p = legendre_column_xs(m, bw - 1, x, s);
  ld sum = 0.0L, abs_sum = 0.0L;
  for (std::size_t k = 0; k < p.size(); ++k) {
    sum += ld(coeffs[k]) * p[k];
    abs_sum += std::fabs(ld(coeffs[k]) * p[k]);
  }
  if (scale) *scale = abs_sum;
  return sum;
}

inline ld series(int m, int bw, const double *coeffs, ld t, ld *scale = nullptr) {
  return series_xs(m, bw, coeffs, std::cos(t), std::sin(t), scale);
}

// Fejer's first rule on the 2bw grid colatitudes (exact pi), from the closed
// form w_i = (2/n) (1 - 2 sum_{k=1}^{n/2} cos(2k a_i) / (4k^2 - 1)), n = 2bw.
inline std::vector<ld> fejer_weights(int bw) {
  const int n = 2 * bw;
  std::vector<ld> w(sz(n));
  for (int i = 0; i < n; ++i) {
    const ld a = grid_theta(i, bw);
    ld s = 0.0L;
    for (int k = 1; k <= n / 2; ++k) s += std::cos(2 * k * a) / ld(4 * k * k - 1);
    w[sz(i)] = 2.0L / ld(n) * (1.0L - 2.0L * s);
  }
  return w;
}

// Quadratures of order-m data against every degree: entry l - m is
// sum_j weights[j] data[j] P(l, m)(cos theta[j]) over the 2bw given angles;
// scale (optional) receives the matching sums of absolute values.
inline std::vector<ld> quadrature(int m, int bw, const double *data, const double *weights,
                                  const ld *theta, std::vector<ld> *scale = nullptr) {
  std::vector<ld> out(sz(bw - m), 0.0L);
  if (scale) scale->assign(sz(bw - m), 0.0L);
  for (int j = 0; j < 2 * bw; ++j) {
    const std::vector<ld> p = legendre_column(m, bw - 1, theta[j]);
    const ld wd = ld(weights[j]) * ld(data[j]);
    for (std::size_t k = 0; k < p.size(); ++k) {
      out[k] += wd * p[k];
      if (scale) (*scale)[k] += std::fabs(wd * p[k]);
    }
  }
  return out;
}

// The cosine-series table of order m laid out by degree (row of degree l holds
// cosine indices (l-m)%2, (l-m)%2 + 2, .. up to l - m%2), each entry the
// unnormalised DCT-II of f_l = P(l, m) (over sin t for odd m) at the bw
// Chebyshev nodes, times 1/sqrt(bw), index 0 also times the P(0, 0) constant.
// The node values are taken at the sample-point angles while the cosine
// kernel uses the exact pi, as the library's builder does with FFTW.
// With rounded_nodes the functions are taken at the double cosines of the
// double node angles, as the library's builder evaluates them: that leaves out
// the rounding of the points, which near the poles grows like l^2 in P(l, m).
inline std::vector<ld> cosine_table(int m, int bw, bool rounded_nodes = false) {
  std::vector<std::vector<ld>> f(sz(bw));  // f[j][l - m]
  for (int j = 0; j < bw; ++j) {
    const ld t = rounded_nodes ? ld((double(2 * j + 1) * 3.14159265358979) / double(2 * bw))
                               : cheb_node_samples(j, bw);
    const ld x = rounded_nodes ? ld(std::cos(double(t))) : std::cos(t);
    f[sz(j)] = legendre_column_xs(m, bw - 1, x, std::sin(t));
    if (m % 2 == 1)
      for (ld &v : f[sz(j)]) v /= std::sin(t);
  }
  std::vector<ld> kernel(sz(bw) * sz(bw));  // cos(pi k (2j+1) / (2bw))
  for (int k = 0; k < bw; ++k)
    for (int j = 0; j < bw; ++j)
      kernel[sz(k * bw + j)] = std::cos(kPi * ld(k) * ld(2 * j + 1) / ld(2 * bw));
  const ld s = 1.0L / std::sqrt(ld(bw));
  std::vector<ld> table;
  for (int l = m; l < bw; ++l)
    for (int k = (l - m) % 2; k <= l - m % 2; k += 2) {
      ld y = 0.0L;
      for (int j = 0; j < bw; ++j) y += f[sz(j)][sz(l - m)] * kernel[sz(k * bw + j)];
      y *= 2.0L * s;
      if (k == 0) y *= kP00;
      table.push_back(y);
    }
  return table;
}

// e^(i m phi_k) with phi_k = pi k / bw, from the exact angle index m k mod 2bw.
inline void unit_phase(int m, int k, int bw, ld &c, ld &s) {
  long long idx = (static_cast<long long>(m) * k) % (2 * bw);
  if (idx < 0) idx += 2 * bw;
  c = std::cos(kPi * ld(idx) / ld(bw));
  s = std::sin(kPi * ld(idx) / ld(bw));
}

// Samples of sum f(l, m) s(m) P(l, |m|)(cos theta_j) e^(i m phi_k) / sqrt(2 pi),
// s(m) = (-1)^m for m < 0, over every order and degree (all negative blocks
// read): per ring the Legendre sums of each order, then the longitude sums.
inline void synthesize_reference(int bw, const double *cre, const double *cim,
                                 std::vector<ld> &out_re, std::vector<ld> &out_im) {
  const int n = 2 * bw;
  out_re.assign(grid_size(bw), 0);
  out_im.assign(grid_size(bw), 0);
  const ld norm = 1 / std::sqrt(2 * kPi);
  std::vector<ld> gre(sz(n)), gim(sz(n));  // by order index m + bw
  for (int j = 0; j < n; ++j) {
    const ld th = grid_theta(j, bw);
    for (int m = -(bw - 1); m <= bw - 1; ++m) {
      const int a = m < 0 ? -m : m;
      const std::vector<ld> p = legendre_column(a, bw - 1, th);
      ld sr = 0, si = 0;
      for (int l = a; l < bw; ++l) {
        const std::size_t idx = sz(tesserindex(m, l, bw));
        sr += cre[idx] * p[sz(l - a)];
        si += cim[idx] * p[sz(l - a)];
      }
      const ld sign = (m < 0 && (a % 2) == 1) ? -1 : 1;
      gre[sz(m + bw)] = sign * sr * norm;
      gim[sz(m + bw)] = sign * si * norm;
    }
    for (int k = 0; k < n; ++k) {
      ld vr = 0, vi = 0;
      for (int m = -(bw - 1); m <= bw - 1; ++m) {
        ld c, s;
        unit_phase(m, k, bw, c, s);
        vr += gre[sz(m + bw)] * c - gim[sz(m + bw)] * s;
        vi += gre[sz(m + bw)] * s + gim[sz(m + bw)] * c;
      }
      out_re[sz(j * n + k)] = vr;
      out_im[sz(j * n + k)] = vi;
    }
  }
}

// The quadrature that the forward transform computes, on any grid (band-limited
// or not): f(l, m) = s(m) sum_j w_j P(l,|m|)(cos theta_j) sqrt(2 pi)/(2bw)
// sum_k g(j, k) e^(-i m phi_k), with Fejer's weights.
inline void analyze_reference(int bw, const double *sre, const double *sim, std::vector<ld> &out_re,
                              std::vector<ld> &out_im) {
  const int n = 2 * bw;
  out_re.assign(sq(bw), 0);
  out_im.assign(sq(bw), 0);
  const std::vector<ld> w = fejer_weights(bw);
  const ld scale = std::sqrt(2 * kPi) / n;
  for (int j = 0; j < n; ++j) {
    const ld th = grid_theta(j, bw);
    for (int m = -(bw - 1); m <= bw - 1; ++m) {
      ld fr = 0, fi = 0;
      for (int k = 0; k < n; ++k) {
        ld c, s;
        unit_phase(m, k, bw, c, s);
        const ld gr = sre[j * n + k], gi = sim[j * n + k];
        fr += gr * c + gi * s;
        fi += gi * c - gr * s;
      }
      const int a = m < 0 ? -m : m;
      const ld sign = (m < 0 && (a % 2) == 1) ? -1 : 1;
      const std::vector<ld> p = legendre_column(a, bw - 1, th);
      for (int l = a; l < bw; ++l) {
        const ld f = sign * w[sz(j)] * p[sz(l - a)] * scale;
        out_re[sz(tesserindex(m, l, bw))] += f * fr;
        out_im[sz(tesserindex(m, l, bw))] += f * fi;
      }
    }
  }
}

}  // namespace sphtrans_ref

#endif  // SPHTRANS_REFERENCE_HPP
