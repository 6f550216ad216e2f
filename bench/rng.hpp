// splitmix64, uniform in [-1, 1): fixed seeds give the same data on every
// platform, so the benchmark programs measure and hash the same inputs.
#ifndef SPHTRANS_BENCH_RNG_HPP
#define SPHTRANS_BENCH_RNG_HPP

#include <cstdint>

namespace sphtrans_bench {

struct Rng {
  std::uint64_t s;
  double uniform() {
    std::uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return double((z ^ (z >> 31)) >> 11) * 0x1p-52 - 1.0;
  }
};

}  // namespace sphtrans_bench

#endif  // SPHTRANS_BENCH_RNG_HPP
