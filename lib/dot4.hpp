// The dot product of the one-order transforms, shared so that the seminaive
// and naive kernels group their sums identically: the first n % 4 products
// go into s0, then groups of four feed s0, s1, s2, s3 in turn, and the result
// is ((s0 + s1) + s2) + s3. The grouping is part of the arithmetic: it fixes
// the last bits, and its four independent sums are what keeps the adds busy.
#ifndef SPHTRANS_DOT4_HPP
#define SPHTRANS_DOT4_HPP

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

}  // namespace sphtrans_detail

#endif  // SPHTRANS_DOT4_HPP
