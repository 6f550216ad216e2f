// Helpers shared by every unit test: bit patterns of doubles, buffers fenced by
// guard values, fixed-seed random data, worst-error searches and the one-order
// seminaive kernels set up with their plans.
// The library checks nothing and reports nothing, so a test must see every
// write itself: a guarded buffer shows a write past either end, a garbage fill
// shows a read of stale memory, and a bit comparison shows a changed rounding.
#ifndef SPHTRANS_TESTUTIL_HPP
#define SPHTRANS_TESTUTIL_HPP

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include "regions.hpp"
#include "sphtrans.h"

namespace sphtrans_test {

// An int count or index as a size_t (the library counts in int, containers in
// size_t); also sidesteps the vexing parse of vector<double> v(std::size_t(n)).
inline std::size_t sz(long long n) { return static_cast<std::size_t>(n); }
// Doubles in one part of a coefficient set (bw^2) and of a sample grid.
inline std::size_t sq(int bw) { return sz(bw) * sz(bw); }
inline std::size_t grid_size(int bw) { return 4 * sq(bw); }

// ---- bit patterns ----------------------------------------------------------

inline std::uint64_t bits_of(double x) {
  std::uint64_t u;
  std::memcpy(&u, &x, sizeof u);
  return u;
}

inline double double_of(std::uint64_t u) {
  double x;
  std::memcpy(&x, &u, sizeof x);
  return x;
}

// "0x3FE6A09E667F3BC8 (0.70710678118654701)" for failure messages.
inline std::string hex(double x) {
  char text[64];
  std::snprintf(text, sizeof text, "0x%016llX (%.17g)", static_cast<unsigned long long>(bits_of(x)),
                x);
  return text;
}

inline bool is_positive_zero(double x) { return bits_of(x) == 0; }
inline bool is_negative_zero(double x) { return bits_of(x) == 0x8000000000000000ULL; }

// Index of the first element whose bits differ, or n when all agree. memcmp
// alone says only "different"; the index makes the failure message useful.
inline std::size_t first_bit_difference(const double *a, const double *b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (bits_of(a[i]) != bits_of(b[i])) return i;
  return n;
}

inline bool same_bits(const double *a, const double *b, std::size_t n) {
  return n == 0 || std::memcmp(a, b, n * sizeof(double)) == 0;
}

// Tolerances are written as multiples of the double epsilon.
constexpr double eps_times(double k) { return k * DBL_EPSILON; }

// ---- fixed-seed data -------------------------------------------------------

// splitmix64: a few integer operations, so the same numbers on every platform
// and standard library. uniform(lo, hi) is lo + (hi - lo) u with u on the
// 2^-53 grid of [0, 1).
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t raw() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  double uniform(double lo = -1.0, double hi = 1.0) {
    const double u = static_cast<double>(raw() >> 11) * 0x1.0p-53;
    return lo + (hi - lo) * u;
  }
  std::vector<double> vector(std::size_t n, double lo = -1.0, double hi = 1.0) {
    std::vector<double> v(n);
    for (double &x : v) x = uniform(lo, hi);
    return v;
  }

 private:
  std::uint64_t state_;
};

// ---- guarded buffers -------------------------------------------------------

// Signalling-NaN patterns that no arithmetic produces: the guards around every
// buffer, and the sentinel of the regions inside one that a call must leave
// alone (seal).
inline constexpr std::uint64_t kGuardBits = 0x7FF4DEADBEEFCAFEULL;
inline constexpr std::uint64_t kSentinelBits = 0x7FF40000C0FFEE01ULL;

// n doubles starting offset_bytes (0 or 8 in these tests) past a 64-byte
// boundary: 0 gives FFTW's full SIMD alignment, 8 an odd double. kGuardCount
// guard doubles frame them; the elements start out as guards too, so a test
// fills what it means to pass in. Under AddressSanitizer the guards and every
// sealed region are poisoned, so a read there aborts as well.
class GuardedBuffer {
 public:
  static constexpr std::size_t kGuardCount = 32;  // even, so the offset is kept

  explicit GuardedBuffer(std::size_t n, std::size_t offset_bytes = 0) : n_(n) {
    const std::size_t bytes = (n + 2 * kGuardCount) * sizeof(double) + 128;
    raw_ = static_cast<unsigned char *>(std::malloc(bytes));
    if (raw_ == nullptr) throw std::bad_alloc();
    const std::uintptr_t base = (reinterpret_cast<std::uintptr_t>(raw_) + 63) & ~std::uintptr_t(63);
    lead_ = reinterpret_cast<double *>(base + offset_bytes % 64);
    data_ = lead_ + kGuardCount;
    for (std::size_t i = 0; i < n_ + 2 * kGuardCount; ++i) lead_[i] = double_of(kGuardBits);
    poison(lead_, kGuardCount);
    poison(data_ + n_, kGuardCount);
  }
  GuardedBuffer(GuardedBuffer &&other) noexcept
      : raw_(std::exchange(other.raw_, nullptr)),
        lead_(other.lead_),
        data_(other.data_),
        n_(other.n_),
        sealed_(std::move(other.sealed_)) {}
  GuardedBuffer(const GuardedBuffer &) = delete;
  GuardedBuffer &operator=(const GuardedBuffer &) = delete;
  GuardedBuffer &operator=(GuardedBuffer &&) = delete;
  ~GuardedBuffer() {
    if (raw_ == nullptr) return;
    unpoison(lead_, n_ + 2 * kGuardCount);
    std::free(raw_);
  }

  double *data() { return data_; }
  const double *data() const { return data_; }
  std::size_t size() const { return n_; }
  double &operator[](std::size_t i) { return data_[i]; }
  double operator[](std::size_t i) const { return data_[i]; }
  double *begin() { return data_; }
  double *end() { return data_ + n_; }

  void fill(double v) {
    for (std::size_t i = 0; i < n_; ++i) data_[i] = v;
  }
  void fill_nan() { fill(std::nan("")); }
  void fill_random(std::uint64_t seed, double lo = -1.0, double hi = 1.0) {
    Random r(seed);
    for (std::size_t i = 0; i < n_; ++i) data_[i] = r.uniform(lo, hi);
  }
  // Arbitrary bit patterns: NaNs, infinities, subnormals and huge numbers among
  // them, as stale memory may hold.
  void fill_garbage(std::uint64_t seed) {
    Random r(seed);
    for (std::size_t i = 0; i < n_; ++i) data_[i] = double_of(r.raw());
  }
  void assign(const std::vector<double> &v) {
    for (std::size_t i = 0; i < n_ && i < v.size(); ++i) data_[i] = v[i];
  }
  void copy_from(const double *src) { std::memcpy(data_, src, n_ * sizeof(double)); }
  std::vector<double> snapshot() const { return std::vector<double>(data_, data_ + n_); }
  bool unchanged_since(const std::vector<double> &snap) const {
    return snap.size() == n_ && same_bits(data_, snap.data(), n_);
  }

  // Fills [begin, end) with the sentinel and poisons it.
  void seal(std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) data_[i] = double_of(kSentinelBits);
    poison(data_ + begin, end - begin);
    sealed_.push_back({begin, end});
  }

  // Empty when every guard and sealed double still holds its pattern,
  // otherwise the first one hit ("guard after the end at +0" is the double
  // right behind the last element).
  std::string guard_damage() const {
    unpoison(lead_, kGuardCount);
    unpoison(data_ + n_, kGuardCount);
    std::string damage;
    for (const double *p = data_ - 1; p >= lead_; --p)
      if (bits_of(*p) != kGuardBits) {
        damage += "guard before the start at -" + std::to_string(data_ - p) + " ";
        break;
      }
    for (const double *p = data_ + n_; p < data_ + n_ + kGuardCount; ++p)
      if (bits_of(*p) != kGuardBits) {
        damage += "guard after the end at +" + std::to_string(p - (data_ + n_)) + " ";
        break;
      }
    for (auto [b, e] : sealed_) {
      unpoison(data_ + b, e - b);
      for (std::size_t i = b; i < e; ++i)
        if (bits_of(data_[i]) != kSentinelBits) {
          damage += "sealed region [" + std::to_string(b) + ", " + std::to_string(e) + ") at " +
                    std::to_string(i) + " ";
          break;
        }
      poison(data_ + b, e - b);
    }
    poison(lead_, kGuardCount);
    poison(data_ + n_, kGuardCount);
    return damage;
  }
  bool guards_intact() const { return guard_damage().empty(); }

 private:
  static void poison(const double *p, std::size_t n) {
#if defined(__SANITIZE_ADDRESS__)
    ASAN_POISON_MEMORY_REGION(p, n * sizeof(double));
#else
    (void)p, (void)n;
#endif
  }
  static void unpoison(const double *p, std::size_t n) {
#if defined(__SANITIZE_ADDRESS__)
    ASAN_UNPOISON_MEMORY_REGION(p, n * sizeof(double));
#else
    (void)p, (void)n;
#endif
  }

  unsigned char *raw_;
  double *lead_;
  double *data_;
  std::size_t n_;
  std::vector<std::pair<std::size_t, std::size_t>> sealed_;
};

// ---- error searches --------------------------------------------------------

struct Worst {
  double err = 0.0;       // largest |got - want|; infinite when either is not finite
  std::size_t index = 0;  // where it occurred (the first non-finite value, if any)
  bool finite = true;
};

// Largest absolute difference between a double result and a reference of any
// floating type, formed in long double. A and B index like arrays (pointers,
// vectors, buffers).
template <class A, class B>
Worst worst_difference(const A &got, const B &want, std::size_t n) {
  Worst w;
  for (std::size_t i = 0; i < n; ++i) {
    const long double g = static_cast<long double>(got[i]), r = static_cast<long double>(want[i]);
    if (!std::isfinite(g) || !std::isfinite(r)) {
      if (w.finite) w = {INFINITY, i, false};
      continue;
    }
    const double d = static_cast<double>(std::fabs(g - r));
    if (w.finite && d > w.err) w = {d, i, true};
  }
  return w;
}

// Largest magnitude, the scale of a set's rounding errors.
template <class A>
double max_abs(const A &a, std::size_t n) {
  long double m = 0.0L;
  for (std::size_t i = 0; i < n; ++i) m = std::fmax(m, std::fabs(static_cast<long double>(a[i])));
  return static_cast<double>(m);
}

// Index of the first NaN or infinity, or n when there is none.
template <class A>
std::size_t first_nonfinite(const A &a, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (!std::isfinite(static_cast<double>(a[i]))) return i;
  return n;
}

// ---- the seminaive kernels of one order, ready to run ----------------------

// Everything SemiNaiveReduced and InvSemiNaiveReduced take for one bandwidth:
// weights, sin_values, the tables of every order, and guarded work arrays
// with the two DCT plans made on exactly the arrays the kernels run them on
// (analysis scratch[0, 2bw) -> scratch[2bw, 4bw), synthesis scratch[0, 2bw)
// -> result), as FFTW's new-array execution requires.
class SeminaiveKernels {
 public:
  explicit SeminaiveKernels(int bw)
      : bw_(bw),
        weights_(sz(4 * bw)),
        sin_values_(sz(2 * bw)),
        fwd_scratch_(sz(4 * bw)),
        inv_scratch_(sz(2 * bw)),
        inv_result_(sz(2 * bw)) {
    makeweights(bw, weights_.data());
    std::vector<double> theta(sz(2 * bw));
    ArcCosEvalPts(2 * bw, theta.data());
    for (int j = 0; j < 2 * bw; ++j) sin_values_[sz(j)] = std::sin(theta[sz(j)]);
    fwd_plan_ = sphtrans_detail::plan_dct(bw, fwd_scratch_.data(), fwd_scratch_.data() + 2 * bw,
                                          FFTW_REDFT10);
    inv_plan_ =
        sphtrans_detail::plan_dct(bw, inv_scratch_.data(), inv_result_.data(), FFTW_REDFT01);
    std::vector<double> table_scratch(sz(9 * bw));
    for (int m = 0; m < bw; ++m) {
      std::vector<double> t(sz(TableSize(m, bw))), tt(t.size());
      CosPmlTableGen(bw, m, t.data(), table_scratch.data());
      Transpose_CosPmlTableGen(bw, m, t.data(), tt.data());
      tables_.push_back(t);
      trans_.push_back(tt);
    }
  }
  ~SeminaiveKernels() {
    fftw_destroy_plan(fwd_plan_);
    fftw_destroy_plan(inv_plan_);
  }
  SeminaiveKernels(const SeminaiveKernels &) = delete;
  SeminaiveKernels &operator=(const SeminaiveKernels &) = delete;

  int bw() const { return bw_; }
  GuardedBuffer &weights() { return weights_; }
  GuardedBuffer &sin_values() { return sin_values_; }
  GuardedBuffer &fwd_scratch() { return fwd_scratch_; }  // SemiNaiveReduced's 4bw
  GuardedBuffer &inv_scratch() { return inv_scratch_; }  // InvSemiNaiveReduced's 2bw
  std::vector<double> &table(int m) { return tables_[sz(m)]; }
  std::vector<double> &trans_table(int m) { return trans_[sz(m)]; }

  // SemiNaiveReduced of order m into a NaN-filled guarded result. Appends to
  // *problems what went wrong beside the values: a changed input, a hit guard.
  std::vector<double> analyse(int m, std::vector<double> data, std::string *problems) {
    GuardedBuffer result(sz(bw_ - m));
    result.fill_nan();
    const std::vector<double> data0 = data, table0 = tables_[sz(m)], weights0 = weights_.snapshot();
    SemiNaiveReduced(data.data(), bw_, m, result.data(), fwd_scratch_.data(), tables_[sz(m)].data(),
                     weights_.data(), &fwd_plan_);
    if (!same_bits(data.data(), data0.data(), data.size())) *problems += "changed data; ";
    if (!same_bits(tables_[sz(m)].data(), table0.data(), table0.size()))
      *problems += "changed the table; ";
    if (!weights_.unchanged_since(weights0)) *problems += "changed weights; ";
    *problems += result.guard_damage() + fwd_scratch_.guard_damage();
    return result.snapshot();
  }

  // InvSemiNaiveReduced of order m into the NaN-filled planning result array,
  // with the same checks.
  std::vector<double> synthesise(int m, std::vector<double> coeffs, std::string *problems) {
    inv_result_.fill_nan();
    const std::vector<double> coeffs0 = coeffs, trans0 = trans_[sz(m)],
                              sin0 = sin_values_.snapshot();
    InvSemiNaiveReduced(coeffs.data(), bw_, m, inv_result_.data(), trans_[sz(m)].data(),
                        sin_values_.data(), inv_scratch_.data(), &inv_plan_);
    if (!same_bits(coeffs.data(), coeffs0.data(), coeffs.size())) *problems += "changed coeffs; ";
    if (!same_bits(trans_[sz(m)].data(), trans0.data(), trans0.size()))
      *problems += "changed the table; ";
    if (!sin_values_.unchanged_since(sin0)) *problems += "changed sin_values; ";
    *problems += inv_result_.guard_damage() + inv_scratch_.guard_damage();
    return inv_result_.snapshot();
  }

 private:
  int bw_;
  GuardedBuffer weights_, sin_values_, fwd_scratch_, inv_scratch_, inv_result_;
  fftw_plan fwd_plan_, inv_plan_;
  std::vector<std::vector<double>> tables_, trans_;
};

}  // namespace sphtrans_test

#endif  // SPHTRANS_TESTUTIL_HPP
