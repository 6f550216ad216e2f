// The dot product of the one-order transforms, shared so that the seminaive
// and naive kernels group their sums identically: the first n % 4 products
// go into s0, then groups of four feed s0, s1, s2, s3 in turn, and the result
// is ((s0 + s1) + s2) + s3. The grouping is part of the arithmetic: it fixes
// the last bits, and its four independent sums are what keeps the adds busy.
//
// Several streams often share one table row (real and imaginary part, orders
// m and -m): partial_sums4_rows reads the row once for all of them. Its SIMD
// forms keep the four sums of a stream in the lanes of one AVX2 register, or
// of two SSE2 registers; lane k adds exactly the products that s_k adds in
// the scalar form, in the same order, with the multiply and the add as two
// separate roundings (no FMA: these functions are never compiled for it), so
// every lane rounds as the scalar sum it stands for. AVX2 is chosen at run
// time; the library's own build stays baseline x86-64.
#ifndef SPHTRANS_DOT4_HPP
#define SPHTRANS_DOT4_HPP

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define SPHTRANS_HAVE_AVX2_FORM 1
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

constexpr int kMaxStreams = 4;

// The definition: stream s (s < streams <= kMaxStreams) sums the products
// row[i] * y[s][i], i < n, as partial_sums4 does, into out[s].
inline void partial_sums4_rows_scalar(const double *row, const double *const *y, int streams, int n,
                                      PartialSums *out) {
  for (int s = 0; s < streams; ++s) out[s] = partial_sums4(row, 1, y[s], 1, n);
}

// The start run of each stream, scalar, into s0.
inline double start_run(const double *row, const double *y, int n) {
  double s0 = 0.0;
  for (int i = 0; i < n % 4; ++i) s0 = s0 + row[i] * y[i];
  return s0;
}

#if defined(__SSE2__)
// (s0, s1) and (s2, s3) of each stream in two registers.
template <int S>
inline void partial_sums4_rows_sse2_n(const double *row, const double *const *y, int n,
                                      PartialSums *out) {
  __m128d lo[S], hi[S];
  for (int s = 0; s < S; ++s) {
    lo[s] = _mm_set_pd(0.0, start_run(row, y[s], n));
    hi[s] = _mm_setzero_pd();
  }
  for (int i = n % 4; i < n; i += 4) {
    const __m128d r_lo = _mm_loadu_pd(row + i), r_hi = _mm_loadu_pd(row + i + 2);
    for (int s = 0; s < S; ++s) {
      lo[s] = _mm_add_pd(lo[s], _mm_mul_pd(r_lo, _mm_loadu_pd(y[s] + i)));
      hi[s] = _mm_add_pd(hi[s], _mm_mul_pd(r_hi, _mm_loadu_pd(y[s] + i + 2)));
    }
  }
  for (int s = 0; s < S; ++s) {
    _mm_storel_pd(&out[s].s0, lo[s]);
    _mm_storeh_pd(&out[s].s1, lo[s]);
    _mm_storel_pd(&out[s].s2, hi[s]);
    _mm_storeh_pd(&out[s].s3, hi[s]);
  }
}

inline void partial_sums4_rows_sse2(const double *row, const double *const *y, int streams, int n,
                                    PartialSums *out) {
  switch (streams) {
    case 1: return partial_sums4_rows_sse2_n<1>(row, y, n, out);
    case 2: return partial_sums4_rows_sse2_n<2>(row, y, n, out);
    case 3: return partial_sums4_rows_sse2_n<3>(row, y, n, out);
    default: return partial_sums4_rows_sse2_n<4>(row, y, n, out);
  }
}
#endif

#if defined(SPHTRANS_HAVE_AVX2_FORM)
// (s0, s1, s2, s3) of each stream in one register.
template <int S>
__attribute__((target("avx2"))) inline void partial_sums4_rows_avx2_n(const double *row,
                                                                      const double *const *y, int n,
                                                                      PartialSums *out) {
  __m256d acc[S];
  for (int s = 0; s < S; ++s) acc[s] = _mm256_set_pd(0.0, 0.0, 0.0, start_run(row, y[s], n));
  for (int i = n % 4; i < n; i += 4) {
    const __m256d r = _mm256_loadu_pd(row + i);
    for (int s = 0; s < S; ++s)
      acc[s] = _mm256_add_pd(acc[s], _mm256_mul_pd(r, _mm256_loadu_pd(y[s] + i)));
  }
  for (int s = 0; s < S; ++s) {
    double lanes[4];
    _mm256_storeu_pd(lanes, acc[s]);
    out[s] = {lanes[0], lanes[1], lanes[2], lanes[3]};
  }
}

__attribute__((target("avx2"))) inline void partial_sums4_rows_avx2(const double *row,
                                                                    const double *const *y,
                                                                    int streams, int n,
                                                                    PartialSums *out) {
  switch (streams) {
    case 1: return partial_sums4_rows_avx2_n<1>(row, y, n, out);
    case 2: return partial_sums4_rows_avx2_n<2>(row, y, n, out);
    case 3: return partial_sums4_rows_avx2_n<3>(row, y, n, out);
    default: return partial_sums4_rows_avx2_n<4>(row, y, n, out);
  }
}

inline bool have_avx2() { return __builtin_cpu_supports("avx2"); }
#endif

// The fastest form this processor runs; all give the same bits.
inline void partial_sums4_rows(const double *row, const double *const *y, int streams, int n,
                               PartialSums *out) {
#if defined(SPHTRANS_HAVE_AVX2_FORM)
  if (have_avx2()) return partial_sums4_rows_avx2(row, y, streams, n, out);
#endif
#if defined(__SSE2__)
  partial_sums4_rows_sse2(row, y, streams, n, out);
#else
  partial_sums4_rows_scalar(row, y, streams, n, out);
#endif
}

// One stream at unit strides: the products a[i] * b[i].
inline PartialSums partial_sums4_unit(const double *a, const double *b, int n) {
  PartialSums p;
  partial_sums4_rows(a, &b, 1, n, &p);
  return p;
}

}  // namespace sphtrans_detail

#endif  // SPHTRANS_DOT4_HPP
