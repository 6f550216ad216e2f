// Quadrature weights of the 2bw grid colatitudes: Fejer's first rule on
// x = cos theta, exact for polynomials of degree below 2bw. The second half
// holds the same weights times sin theta_j, which the seminaive analysis of
// odd orders needs because their tables hold P(l, m) / sin theta.
//
// The weight sums run over j in ascending order and use the double nearest pi
// (not the sample-point literal), so the bits are fixed by this order alone.
#include <cmath>

#include "constants.hpp"
#include "sphtrans.h"

extern "C" void makeweights(int bw, double *weights) {
  const double h = sphtrans_detail::kPi / double(4 * bw);
  const double scale = 2.0 / bw;
  for (int i = 0; i < 2 * bw; ++i) {
    const int k = 2 * i + 1;
    double S = 0.0;
    for (int j = 0; j < bw; ++j) {
      const int odd = 2 * j + 1;
      S = S + (1.0 / odd) * std::sin(double(k * odd) * h);
    }
    const double w = (std::sin(double(k) * h) * S) * scale;
    weights[i] = w;
    weights[2 * bw + i] = w * std::sin(double(k) * h);
  }
}
