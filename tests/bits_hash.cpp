// Prints one hash of the output bits of every transform over a range of
// bandwidths, first_naive_order values and both data kinds. Built against the
// library at two optimisation levels, the two hashes must agree: a compiler
// that contracted a*b+c or reordered a sum would change some last bit.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "regions.hpp"
#include "sphtrans.h"

namespace {

std::uint64_t hash = 1469598103934665603ull;

void mix(const std::vector<double> &v) {
  for (double x : v) {
    unsigned char bytes[sizeof x];
    std::memcpy(bytes, &x, sizeof x);
    for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
  }
}

}  // namespace

int main() {
  using namespace sphtrans_detail;
  for (int bw : {1, 2, 3, 5, 8, 17, 32}) {
    const std::size_t n = 4 * sq(bw), c = sq(bw), s = 10 * sq(bw) + 24 * std::size_t(bw);
    for (int fno : {0, bw / 2, bw}) {
      for (int real = 0; real < 2; ++real) {
        std::vector<double> cre(c), cim(c), sre(n), sim(n), fre(c), fim(c), w(4 * bw);
        std::vector<double> si(s), sf(s), conv(14 * sq(bw) + 19 * std::size_t(bw)), rre(n), rim(n);
        for (std::size_t i = 0; i < c; ++i) {
          cre[i] = std::sin(0.37 * double(i) + bw);
          cim[i] = std::cos(0.91 * double(i) - fno);
        }
        makeweights(bw, w.data());
        fftw_plan ifft = plan_inverse_dft(bw, si.data(), si.data() + 4 * sq(bw), sre.data(), sim.data());
        fftw_plan idct = plan_dct(bw, si.data() + InverseRegions::kernel_fly(bw),
                                  si.data() + InverseRegions::synth_re(bw), FFTW_REDFT01);
        fftw_plan ffft = plan_forward_dft(bw, sre.data(), sim.data(), sf.data(), sf.data() + 4 * sq(bw));
        fftw_plan fdct = plan_dct(bw, sf.data() + ForwardFlyRegions::kernel(bw),
                                  sf.data() + ForwardFlyRegions::kernel(bw) + 2 * bw, FFTW_REDFT10);
        InvFST_semi_fly(cre.data(), cim.data(), sre.data(), sim.data(), bw, si.data(), real, fno,
                        &idct, &ifft);
        FST_semi_fly(sre.data(), sim.data(), fre.data(), fim.data(), bw, sf.data(), real, fno, &fdct,
                     &ffft, w.data());
        mix(sre), mix(sim), mix(fre), mix(fim);
        if (fno == bw) {
          Conv2Sphere_semi_fly(sre.data(), sim.data(), sim.data(), sre.data(), rre.data(), rim.data(),
                               bw, conv.data());
          mix(rre), mix(rim);
        }
        fftw_destroy_plan(fdct);
        fftw_destroy_plan(ffft);
        fftw_destroy_plan(idct);
        fftw_destroy_plan(ifft);
      }
    }
  }
  std::printf("%016llx\n", static_cast<unsigned long long>(hash));
  return 0;
}
