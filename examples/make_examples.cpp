// make_examples folder: writes the shipped example inputs of the programs.
//   coeffs_bw8.txt   order-packed coefficients of a real function of bandwidth 8
//                    (tablesynth), one coefficient "re im" per line
//   signal_bw16.txt  samples of a real function of degree below 16, one ring per line
//   filter_bw16.txt  a smoothing zonal filter of unit integral, one ring per line
// Closed forms, no random numbers. The coefficients are short rational
// expressions; the grids are printed with 10 decimals, far coarser than a
// last-bit difference of the math library's sin, cos and exp.
#include <cmath>
#include <cstdio>
#include <string>

#include "cli.hpp"

namespace {

constexpr double kPi = 3.141592653589793;

// Coefficient f(l, m) for m >= 0; f(l, -m) = (-1)^m conj f(l, m) makes the
// function real. Amplitudes fall off as 1/(l + 1).
void coefficient(int l, int m, double *re, double *im) {
  *re = double((3 * l + 5 * m) % 7 - 3) / (4.0 * (l + 1));
  *im = m == 0 ? 0.0 : double((2 * l + 3 * m) % 5 - 2) / (4.0 * (l + 1));
}

std::string write_coefficients(const std::string &path, int bw) {
  sphtrans_cli::OutputTextFile file;
  std::string problem = file.create("example file", path.c_str());
  auto put = [&](int l, int m) {
    double re, im;
    coefficient(l, m < 0 ? -m : m, &re, &im);
    // Negative orders: the conjugate, negated for odd orders (0.0 - x keeps
    // zeros positive).
    if (m < 0 && m % 2 == 0) im = 0.0 - im;
    if (m < 0 && m % 2 != 0) re = 0.0 - re;
    file.print("%.12f %.12f\n", re, im);
  };
  // order_packed: orders 0 .. bw-1, then -(bw-1) .. -1, degrees ascending.
  for (int m = 0; m < bw; ++m)
    for (int l = m; l < bw; ++l) put(l, m);
  for (int m = -(bw - 1); m < 0; ++m)
    for (int l = -m; l < bw; ++l) put(l, m);
  return problem.empty() ? file.commit() : problem;
}

// Peaks ((1 + u.x) / 2)^n around three directions (degree n), and a ripple
// sin^15(theta) cos(15 phi) along the equator that a smoothing filter removes.
// Its integral over the sphere is 4 pi (1/13 - 0.6/9 + 0.8/16).
double signal(double theta, double phi) {
  struct Peak {
    double weight, theta, phi;
    int degree;
  };
  constexpr Peak peaks[] = {{1.0, 0.6, 0.4, 12}, {-0.6, 2.0, 2.5, 8}, {0.8, 1.3, 4.4, 15}};
  const double x = std::sin(theta) * std::cos(phi), y = std::sin(theta) * std::sin(phi),
               z = std::cos(theta);
  double f = 0.25 * std::pow(std::sin(theta), 15) * std::cos(15 * phi);
  for (const Peak &p : peaks) {
    const double ux = std::sin(p.theta) * std::cos(p.phi), uy = std::sin(p.theta) * std::sin(p.phi),
                 uz = std::cos(p.theta);
    f += p.weight * std::pow((1.0 + ux * x + uy * y + uz * z) / 2.0, p.degree);
  }
  return f;
}

// A normalised cap: kappa / (2 pi (1 - e^(-2 kappa))) e^(kappa (cos theta - 1)).
double filter(double theta, double) {
  constexpr double kappa = 12.0;
  return kappa / (2.0 * kPi * (1.0 - std::exp(-2.0 * kappa))) *
         std::exp(kappa * (std::cos(theta) - 1.0));
}

std::string write_grid(const std::string &path, int bw, double (*f)(double, double)) {
  sphtrans_cli::OutputTextFile file;
  std::string problem = file.create("example file", path.c_str());
  for (int j = 0; j < 2 * bw; ++j) {
    const double theta = (2 * j + 1) * kPi / (4 * bw);
    for (int k = 0; k < 2 * bw; ++k)
      file.print(k + 1 < 2 * bw ? "%.10f " : "%.10f\n", f(theta, kPi * k / bw));
  }
  return problem.empty() ? file.commit() : problem;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fputs("Usage: make_examples folder\n", stdout);
    return 0;
  }
  const std::string folder = std::string(argv[1]) + "/";
  for (const std::string &problem : {write_coefficients(folder + "coeffs_bw8.txt", 8),
                                     write_grid(folder + "signal_bw16.txt", 16, signal),
                                     write_grid(folder + "filter_bw16.txt", 16, filter)})
    if (!problem.empty()) return sphtrans_cli::fail("make_examples", problem);
  return 0;
}
