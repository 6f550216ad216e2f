// The dot product of the one-order transforms, shared so that the seminaive
// and naive kernels group their sums identically: the first n % 4 products
// go into s0, then groups of four feed s0, s1, s2, s3 in turn, and the result
// is ((s0 + s1) + s2) + s3. The grouping is part of the arithmetic: it fixes
// the last bits, and its four independent sums are what keeps the adds busy.
#ifndef SPHTRANS_DOT4_HPP
#define SPHTRANS_DOT4_HPP

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sphtrans_detail {

struct PartialSums {
  double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
  double total() const { return ((s0 + s1) + s2) + s3; }
};

// Products a[i * as] * b[i * bs] for i < n, summed into four partial sums.
inline PartialSums partial_sums4(const double *a, int as, const double *b, int bs, int n) {
  PartialSums p;
  int i = 0;
  for (; i < n % 4; ++i) p.s0 = p.s0 + a[i * as] * b[i * bs];
  for (; i < n; i += 4) {
    p.s0 = p.s0 + a[i * as] * b[i * bs];
    p.s1 = p.s1 + a[(i + 1) * as] * b[(i + 1) * bs];
    p.s2 = p.s2 + a[(i + 2) * as] * b[(i + 2) * bs];
    p.s3 = p.s3 + a[(i + 3) * as] * b[(i + 3) * bs];
  }
  return p;
}

// The same sums for unit strides, with (s0, s1) and (s2, s3) as the lanes of
// two SSE2 registers: multiply and add stay separate operations, so every
// lane rounds exactly as its scalar twin above.
inline PartialSums partial_sums4_unit(const double *a, const double *b, int n) {
#if defined(__SSE2__)
  int i = 0;
  double s0 = 0.0;
  for (; i < n % 4; ++i) s0 = s0 + a[i] * b[i];
  __m128d lo = _mm_set_pd(0.0, s0), hi = _mm_setzero_pd();
  for (; i < n; i += 4) {
    lo = _mm_add_pd(lo, _mm_mul_pd(_mm_loadu_pd(a + i), _mm_loadu_pd(b + i)));
    hi = _mm_add_pd(hi, _mm_mul_pd(_mm_loadu_pd(a + i + 2), _mm_loadu_pd(b + i + 2)));
  }
  PartialSums p;
  _mm_storel_pd(&p.s0, lo);
  _mm_storeh_pd(&p.s1, lo);
  _mm_storel_pd(&p.s2, hi);
  _mm_storeh_pd(&p.s3, hi);
  return p;
#else
  return partial_sums4(a, 1, b, 1, n);
#endif
}

}  // namespace sphtrans_detail

#endif  // SPHTRANS_DOT4_HPP
