// Shared fixture of the spherical-transform tests: guarded buffers placed at a
// chosen byte offset from a 16-byte boundary, plans made on the very arrays a
// transform runs them on, and long-double references (normalised Legendre
// functions by their own recurrence, Fejer weights by the cosine formula, direct
// synthesis and quadrature) that share no code or constant with the library.
#ifndef SPHTRANS_TESTS_TRANSFORM_FIXTURE_HPP
#define SPHTRANS_TESTS_TRANSFORM_FIXTURE_HPP

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fftw3.h>

#include "regions.hpp"
#include "sphtrans.h"
#include "testutil.hpp"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define TFX_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define TFX_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define TFX_POISON(p, n) ((void)(p), (void)(n))
#define TFX_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace tfx {

using sphtrans_detail::ForwardFlyRegions;
using sphtrans_detail::ForwardMemoRegions;
using sphtrans_detail::InverseRegions;
using sphtrans_detail::ZonalRegions;

using sphtrans_test::bits_of;
using sphtrans_test::double_of;

// Signalling-NaN patterns that no arithmetic produces: one behind and before
// every buffer, one in the scratch regions a transform must leave alone.
constexpr std::uint64_t kGuardBits = 0x7FF4DEADBEEFCAFEull;
constexpr std::uint64_t kSentinelBits = 0x7FF40000C0FFEE01ull;
constexpr std::size_t kGuard = 32;  // doubles on each side; even keeps the offset

inline std::size_t sq(int bw) {
  return std::size_t(bw) * std::size_t(bw);
}
inline std::size_t grid_size(int bw) {
  return 4 * sq(bw);
}

// ---------------------------------------------------------------------------
// Guarded buffer: n doubles starting `offset` bytes past a 64-byte boundary
// (0 or 8 in these tests), framed by guard doubles. Under AddressSanitizer the
// guards and every sealed region are poisoned, so a read there aborts too.
class Buffer {
 public:
  explicit Buffer(std::size_t n, std::size_t offset = 0) : n_(n) {
    raw_ = static_cast<unsigned char *>(std::malloc((n + 2 * kGuard) * sizeof(double) + 128));
    if (raw_ == nullptr) throw std::bad_alloc();
    auto base = reinterpret_cast<std::uintptr_t>(raw_);
    base = (base + 63) & ~std::uintptr_t(63);
    lead_ = reinterpret_cast<double *>(base + offset);
    data_ = lead_ + kGuard;
    for (std::size_t i = 0; i < kGuard; ++i) {
      lead_[i] = double_of(kGuardBits);
      data_[n_ + i] = double_of(kGuardBits);
    }
    TFX_POISON(lead_, kGuard * sizeof(double));
    TFX_POISON(data_ + n_, kGuard * sizeof(double));
  }
  ~Buffer() {
    TFX_UNPOISON(lead_, (n_ + 2 * kGuard) * sizeof(double));
    std::free(raw_);
  }
  Buffer(const Buffer &) = delete;
  Buffer &operator=(const Buffer &) = delete;

  double *data() { return data_; }
  const double *data() const { return data_; }
  std::size_t size() const { return n_; }
  double &operator[](std::size_t i) { return data_[i]; }
  double operator[](std::size_t i) const { return data_[i]; }

  void fill(double v) {
    for (std::size_t i = 0; i < n_; ++i) data_[i] = v;
  }
  void copy_from(const double *src) { std::memcpy(data_, src, n_ * sizeof(double)); }
  std::vector<double> copy() const { return std::vector<double>(data_, data_ + n_); }
  bool same_bits(const std::vector<double> &v) const {
    return v.size() == n_ && std::memcmp(v.data(), data_, n_ * sizeof(double)) == 0;
  }

  // Fills [begin, end) with the sentinel and poisons it.
  void seal(std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) data_[i] = double_of(kSentinelBits);
    TFX_POISON(data_ + begin, (end - begin) * sizeof(double));
    sealed_.push_back({begin, end});
  }

  // Empty when the guards and sealed regions hold their patterns; otherwise
  // names the first index (relative to the data start) that changed.
  std::string damage() {
    TFX_UNPOISON(lead_, kGuard * sizeof(double));
    TFX_UNPOISON(data_ + n_, kGuard * sizeof(double));
    std::string what;
    for (std::size_t i = 0; i < kGuard && what.empty(); ++i)
      if (bits_of(lead_[i]) != kGuardBits)
        what = "guard before the buffer, index -" + std::to_string(kGuard - i);
    for (std::size_t i = 0; i < kGuard && what.empty(); ++i)
      if (bits_of(data_[n_ + i]) != kGuardBits)
        what = "guard behind the buffer, index " + std::to_string(n_ + i);
    for (auto [b, e] : sealed_) {
      TFX_UNPOISON(data_ + b, (e - b) * sizeof(double));
      for (std::size_t i = b; i < e && what.empty(); ++i)
        if (bits_of(data_[i]) != kSentinelBits)
          what = "sealed region [" + std::to_string(b) + ", " + std::to_string(e) + ") at index " +
                 std::to_string(i);
      TFX_POISON(data_ + b, (e - b) * sizeof(double));
    }
    TFX_POISON(lead_, kGuard * sizeof(double));
    TFX_POISON(data_ + n_, kGuard * sizeof(double));
    return what;
  }

 private:
  unsigned char *raw_ = nullptr;
  double *lead_ = nullptr;
  double *data_ = nullptr;
  std::size_t n_;
  std::vector<std::pair<std::size_t, std::size_t>> sealed_;
};

// A complex grid or coefficient set as two guarded buffers.
struct Pair {
  Buffer re, im;
  Pair(std::size_t n, std::size_t offset = 0) : re(n, offset), im(n, offset) {}
  void fill(double v) {
    re.fill(v);
    im.fill(v);
  }
};
struct Grid : Pair {
  explicit Grid(int bw, std::size_t offset = 0) : Pair(grid_size(bw), offset) {}
};
struct Coeffs : Pair {
  explicit Coeffs(int bw, std::size_t offset = 0) : Pair(sq(bw), offset) {}
};

// ---------------------------------------------------------------------------
// Deterministic random numbers (splitmix64), the same on every platform.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : s_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double uniform() { return double(next() >> 11) * 0x1p-52 - 1.0; }  // [-1, 1)

 private:
  std::uint64_t s_;
};

// ---------------------------------------------------------------------------
// Documented scratch sizes, in doubles.
namespace scratch_size {
inline std::size_t fst_fly(int bw, int fno) {
  return 10 * sq(bw) + std::size_t(fno >= bw ? 14 : 21) * bw;
}
inline std::size_t fst_memo(int bw) {
  return 8 * sq(bw) + 7 * std::size_t(bw);
}
inline std::size_t inv_fly(int bw, int fno) {
  return 10 * sq(bw) + std::size_t(fno >= bw ? 17 : 24) * bw;
}
inline std::size_t inv_memo(int bw) {
  return 8 * sq(bw) + 10 * std::size_t(bw);
}
inline std::size_t fzt_fly(int bw) {
  return 2 * sq(bw) + 13 * std::size_t(bw);
}
inline std::size_t fzt_memo(int bw) {
  return 8 * std::size_t(bw);
}
inline std::size_t conv_fly(int bw) {
  return 14 * sq(bw) + 19 * std::size_t(bw);
}
inline std::size_t conv_memo(int bw) {
  return 2 * std::size_t(Ylm_TableSize(bw)) + 12 * sq(bw) + 12 * std::size_t(bw);
}
}  // namespace scratch_size

// ---------------------------------------------------------------------------
// FFTW plans owned by the test, and their printed form: two plans that print
// alike run the same codelets in the same order, hence give the same bits.
struct Plan {
  fftw_plan p = nullptr;
  explicit Plan(fftw_plan q) : p(q) {}
  ~Plan() {
    if (p != nullptr) fftw_destroy_plan(p);
  }
  Plan(const Plan &) = delete;
  Plan &operator=(const Plan &) = delete;
  std::string describe() const {
    if (p == nullptr) return "(no plan)";
    char *s = fftw_sprint_plan(p);
    std::string out(s);
    std::free(s);
    return out;
  }
};

// The plan the one-order table builder makes for itself (length bw, from
// scratch + 5bw to scratch + 8bw): printed to tell whether two transforms with
// tables on the fly build their tables with the same arithmetic.
inline std::string table_plan_name(int bw, double *builder_scratch) {
  Plan p(
      fftw_plan_r2r_1d(bw, builder_scratch + 5 * bw, builder_scratch + 8 * bw, FFTW_REDFT10, FFTW_ESTIMATE));
  return p.describe();
}

struct PlanNames {
  std::string dct, fft, table;  // table: the builder's plan (fly variants only)
  bool operator==(const PlanNames &o) const { return dct == o.dct && fft == o.fft && table == o.table; }
};

// ---------------------------------------------------------------------------
// The four transforms with caller plans made on the arrays of execution.
inline PlanNames run_fst_fly(int bw, double *sre, double *sim, double *cre, double *cim, double *scratch,
                             int real_data, int fno, double *weights) {
  using sphtrans_detail::plan_dct;
  using sphtrans_detail::plan_forward_dft;
  double *kernel = scratch + ForwardFlyRegions::kernel(bw);
  Plan fft(plan_forward_dft(bw, sre, sim, scratch, scratch + ForwardFlyRegions::rows_im(bw)));
  Plan dct(plan_dct(bw, kernel, kernel + 2 * bw, FFTW_REDFT10));
  PlanNames names{dct.describe(), fft.describe(), table_plan_name(bw, kernel)};
  FST_semi_fly(sre, sim, cre, cim, bw, scratch, real_data, fno, &dct.p, &fft.p, weights);
  return names;
}

inline PlanNames run_fst_memo(int bw, double *sre, double *sim, double *cre, double *cim, double **table,
                              double *scratch, int real_data, int fno, double *weights) {
  using sphtrans_detail::plan_dct;
  using sphtrans_detail::plan_forward_dft;
  double *kernel = scratch + ForwardMemoRegions::kernel(bw);
  Plan fft(plan_forward_dft(bw, sre, sim, scratch, scratch + ForwardMemoRegions::rows_im(bw)));
  Plan dct(plan_dct(bw, kernel, kernel + 2 * bw, FFTW_REDFT10));
  PlanNames names{dct.describe(), fft.describe(), ""};
  FST_semi_memo(sre, sim, cre, cim, bw, table, scratch, real_data, fno, &dct.p, &fft.p, weights);
  return names;
}

inline PlanNames run_inv_fly(int bw, double *cre, double *cim, double *sre, double *sim, double *scratch,
                             int real_data, int fno) {
  using sphtrans_detail::plan_dct;
  using sphtrans_detail::plan_inverse_dft;
  double *kernel = scratch + InverseRegions::kernel_fly(bw);
  Plan fft(plan_inverse_dft(bw, scratch, scratch + InverseRegions::rows_im(bw), sre, sim));
  Plan dct(plan_dct(bw, kernel, scratch + InverseRegions::synth_re(bw), FFTW_REDFT01));
  PlanNames names{dct.describe(), fft.describe(), table_plan_name(bw, kernel)};
  InvFST_semi_fly(cre, cim, sre, sim, bw, scratch, real_data, fno, &dct.p, &fft.p);
  return names;
}

inline PlanNames run_inv_memo(int bw, double *cre, double *cim, double *sre, double *sim, double **trans,
                              double *scratch, int real_data, int fno) {
  using sphtrans_detail::plan_dct;
  using sphtrans_detail::plan_inverse_dft;
  double *kernel = scratch + InverseRegions::kernel_memo(bw);
  Plan fft(plan_inverse_dft(bw, scratch, scratch + InverseRegions::rows_im(bw), sre, sim));
  Plan dct(plan_dct(bw, kernel, scratch + InverseRegions::synth_re(bw), FFTW_REDFT01));
  PlanNames names{dct.describe(), fft.describe(), ""};
  InvFST_semi_memo(cre, cim, sre, sim, bw, trans, scratch, real_data, fno, &dct.p, &fft.p);
  return names;
}

// The zonal transforms run only the DCT, on their kernel region.
inline PlanNames run_fzt_fly(int bw, double *sre, double *sim, double *zre, double *zim, double *scratch,
                             int real_data, double *weights) {
  double *kernel = scratch + ZonalRegions::kernel_fly(bw);
  Plan dct(sphtrans_detail::plan_dct(bw, kernel, kernel + 2 * bw, FFTW_REDFT10));
  PlanNames names{dct.describe(), "", table_plan_name(bw, kernel)};
  FZT_semi_fly(sre, sim, zre, zim, bw, scratch, real_data, &dct.p, weights);
  return names;
}

inline PlanNames run_fzt_memo(int bw, double *sre, double *sim, double *zre, double *zim,
                              double *cospml_table, double *scratch, int real_data, double *weights) {
  double *kernel = scratch + ZonalRegions::kernel_memo(bw);
  Plan dct(sphtrans_detail::plan_dct(bw, kernel, kernel + 2 * bw, FFTW_REDFT10));
  PlanNames names{dct.describe(), "", ""};
  FZT_semi_memo(sre, sim, zre, zim, bw, cospml_table, scratch, real_data, &dct.p, weights);
  return names;
}

// ---------------------------------------------------------------------------
// Stored tables of all orders for one bw and first_naive_order, built with the
// builder's scratch `offset` bytes off a 16-byte boundary.
struct MemoTables {
  int bw, fno;
  Buffer space, transspace, builder_scratch;
  double **table = nullptr;
  double **trans = nullptr;
  MemoTables(int bw_, int fno_, std::size_t offset)
      : bw(bw_),
        fno(fno_),
        space(std::size_t(Reduced_YlmTableSize(bw_, fno_)) + std::size_t(Reduced_Naive_TableSize(bw_, fno_))),
        transspace(space.size()),
        builder_scratch(std::size_t(fno_ >= bw_ ? 9 : 16) * bw_, offset) {
    table = SemiNaive_Naive_Pml_Table(bw, fno, space.data(), builder_scratch.data());
    trans = Transpose_SemiNaive_Naive_Pml_Table(table, bw, fno, transspace.data(), builder_scratch.data());
  }
  ~MemoTables() {
    std::free(table);
    std::free(trans);
  }
};

enum class Variant { fly, memo };
inline const char *forward_name(Variant v) {
  return v == Variant::fly ? "FST_semi_fly" : "FST_semi_memo";
}
inline const char *inverse_name(Variant v) {
  return v == Variant::fly ? "InvFST_semi_fly" : "InvFST_semi_memo";
}

// Runs the transforms the way every test wants them run: scratch of exactly
// the documented size at the chosen offset, prefilled with NaN (its contents
// must not matter), the forward gap sealed, guards checked after the call.
class Harness {
 public:
  Harness(int bw, int fno, std::size_t scratch_offset = 0)
      : bw_(bw), fno_(fno), offset_(scratch_offset), w_(4 * std::size_t(bw)) {
    makeweights(bw, w_.data());
  }
  int bw() const { return bw_; }
  int fno() const { return fno_; }
  double *weights() { return w_.data(); }

  // The stored tables whose cosine tables are built at the alignment at which
  // the fly variant of that direction builds its own, so that the two
  // variants see identical tables.
  MemoTables &forward_tables() { return tables_at((offset_ + 8 * ForwardFlyRegions::kernel(bw_)) % 16); }
  MemoTables &inverse_tables() { return tables_at((offset_ + 8 * InverseRegions::kernel_fly(bw_)) % 16); }

  PlanNames forward(Variant v, double *sre, double *sim, double *cre, double *cim, int real_data) {
    const bool fly = v == Variant::fly;
    double **table = fly ? nullptr : forward_tables().table;
    Buffer s(fly ? scratch_size::fst_fly(bw_, fno_) : scratch_size::fst_memo(bw_), offset_);
    s.fill(std::nan(""));
    const std::size_t gap = 8 * sq(bw_) + bw_;
    s.seal(gap, gap + std::size_t(fly ? 4 : 2) * bw_);
    PlanNames names =
        fly ? run_fst_fly(bw_, sre, sim, cre, cim, s.data(), real_data, fno_, w_.data())
            : run_fst_memo(bw_, sre, sim, cre, cim, table, s.data(), real_data, fno_, w_.data());
    std::string d = s.damage();
    if (!d.empty())
      ADD_FAILURE() << forward_name(v) << "(bw=" << bw_ << ", real_data=" << real_data
                    << ", first_naive_order=" << fno_ << ") wrote its scratch out of bounds: " << d;
    return names;
  }

  PlanNames inverse(Variant v, double *cre, double *cim, double *sre, double *sim, int real_data) {
    const bool fly = v == Variant::fly;
    double **trans = fly ? nullptr : inverse_tables().trans;
    Buffer s(fly ? scratch_size::inv_fly(bw_, fno_) : scratch_size::inv_memo(bw_), offset_);
    s.fill(std::nan(""));
    PlanNames names = fly ? run_inv_fly(bw_, cre, cim, sre, sim, s.data(), real_data, fno_)
                          : run_inv_memo(bw_, cre, cim, sre, sim, trans, s.data(), real_data, fno_);
    std::string d = s.damage();
    if (!d.empty())
      ADD_FAILURE() << inverse_name(v) << "(bw=" << bw_ << ", real_data=" << real_data
                    << ", first_naive_order=" << fno_ << ") wrote its scratch out of bounds: " << d;
    return names;
  }

 private:
  MemoTables &tables_at(std::size_t builder_offset) {
    auto &slot = tables_[builder_offset];
    if (!slot) slot = std::make_unique<MemoTables>(bw_, fno_, builder_offset);
    return *slot;
  }
  int bw_, fno_;
  std::size_t offset_;
  Buffer w_;
  std::map<std::size_t, std::unique_ptr<MemoTables>> tables_;
};

// ---------------------------------------------------------------------------
// Long-double references.
constexpr long double kPi = 3.141592653589793238462643383279502884L;

inline long double theta_of(int j, int bw) {
  return (2 * j + 1) * kPi / (4 * bw);
}

// P(l, m)(cos theta) for l = m .. bw-1, normalised to unit square integral over
// [-1, 1], with the factor (-1)^m; by the recurrence in l written with its own
// coefficients, started from the closed form of P(m, m).
inline std::vector<long double> legendre_column(int m, int bw, long double theta) {
  std::vector<long double> p(static_cast<std::size_t>(bw - m));
  if (p.empty()) return p;
  const long double x = cosl(theta), s = sinl(theta);
  long double pmm = sqrtl((2 * m + 1) / 2.0L);
  for (int k = 1; k <= m; ++k) pmm *= -sqrtl((2 * k - 1) / (2.0L * k)) * s;
  p[0] = pmm;
  if (bw - m > 1) p[1] = sqrtl(2.0L * m + 3) * x * pmm;
  for (int l = m + 1; l + 1 < bw; ++l) {
    const long double a = sqrtl((2.0L * l + 1) * (2.0L * l + 3) / ((l + 1.0L - m) * (l + 1.0L + m)));
    const long double b =
        sqrtl((2.0L * l + 3) * (l - m) * (l + m) / ((2.0L * l - 1) * (l + 1.0L - m) * (l + 1.0L + m)));
    p[std::size_t(l + 1 - m)] = a * x * p[std::size_t(l - m)] - b * p[std::size_t(l - 1 - m)];
  }
  return p;
}

// Weights of Fejer's first rule at the 2bw grid colatitudes, from the cosine
// series (the library uses a sine series).
inline std::vector<long double> fejer_weights(int bw) {
  const int n = 2 * bw;
  std::vector<long double> w(static_cast<std::size_t>(n));
  for (int j = 0; j < n; ++j) {
    long double s = 0;
    for (int k = 1; k <= n / 2; ++k) s += cosl(2 * k * theta_of(j, bw)) / (4.0L * k * k - 1);
    w[std::size_t(j)] = (2.0L / n) * (1 - 2 * s);
  }
  return w;
}

// e^(i m phi_k) with phi_k = pi k / bw, from the exact angle index m k mod 2bw.
inline void unit_phase(int m, int k, int bw, long double &c, long double &s) {
  long long idx = (static_cast<long long>(m) * k) % (2 * bw);
  if (idx < 0) idx += 2 * bw;
  c = cosl(kPi * idx / bw);
  s = sinl(kPi * idx / bw);
}

// Samples of sum f(l, m) s(m) P(l, |m|)(cos theta_j) e^(i m phi_k) / sqrt(2 pi),
// s(m) = (-1)^m for m < 0, over every order and degree (all negative blocks
// read): per ring the Legendre sums of each order, then the longitude sums.
inline void synthesize_reference(int bw, const double *cre, const double *cim,
                                 std::vector<long double> &out_re, std::vector<long double> &out_im) {
  const int n = 2 * bw;
  out_re.assign(grid_size(bw), 0);
  out_im.assign(grid_size(bw), 0);
  const long double norm = 1 / sqrtl(2 * kPi);
  std::vector<long double> gre(static_cast<std::size_t>(n)),
      gim(static_cast<std::size_t>(n));  // by order index m + bw
  for (int j = 0; j < n; ++j) {
    const long double th = theta_of(j, bw);
    for (int m = -(bw - 1); m <= bw - 1; ++m) {
      const int a = m < 0 ? -m : m;
      const auto p = legendre_column(a, bw, th);
      long double sr = 0, si = 0;
      for (int l = a; l < bw; ++l) {
        const std::size_t idx = std::size_t(tesserindex(m, l, bw));
        sr += cre[idx] * p[std::size_t(l - a)];
        si += cim[idx] * p[std::size_t(l - a)];
      }
      const long double sign = (m < 0 && (a % 2) == 1) ? -1 : 1;
      gre[std::size_t(m + bw)] = sign * sr * norm;
      gim[std::size_t(m + bw)] = sign * si * norm;
    }
    for (int k = 0; k < n; ++k) {
      long double vr = 0, vi = 0;
      for (int m = -(bw - 1); m <= bw - 1; ++m) {
        long double c, s;
        unit_phase(m, k, bw, c, s);
        vr += gre[std::size_t(m + bw)] * c - gim[std::size_t(m + bw)] * s;
        vi += gre[std::size_t(m + bw)] * s + gim[std::size_t(m + bw)] * c;
      }
      out_re[std::size_t(j * n + k)] = vr;
      out_im[std::size_t(j * n + k)] = vi;
    }
  }
}

// The quadrature that the forward transform computes, on any grid (band-limited
// or not): f(l, m) = s(m) sum_j w_j P(l,|m|)(cos theta_j) sqrt(2 pi)/(2bw)
// sum_k g(j, k) e^(-i m phi_k).
inline void analyze_reference(int bw, const double *sre, const double *sim, std::vector<long double> &out_re,
                              std::vector<long double> &out_im) {
  const int n = 2 * bw;
  out_re.assign(sq(bw), 0);
  out_im.assign(sq(bw), 0);
  const auto w = fejer_weights(bw);
  const long double scale = sqrtl(2 * kPi) / n;
  for (int j = 0; j < n; ++j) {
    const long double th = theta_of(j, bw);
    for (int m = -(bw - 1); m <= bw - 1; ++m) {
      long double fr = 0, fi = 0;
      for (int k = 0; k < n; ++k) {
        long double c, s;
        unit_phase(m, k, bw, c, s);
        const long double gr = sre[j * n + k], gi = sim[j * n + k];
        fr += gr * c + gi * s;
        fi += gi * c - gr * s;
      }
      const int a = m < 0 ? -m : m;
      const long double sign = (m < 0 && (a % 2) == 1) ? -1 : 1;
      const auto p = legendre_column(a, bw, th);
      for (int l = a; l < bw; ++l) {
        const long double f = sign * w[std::size_t(j)] * p[std::size_t(l - a)] * scale;
        out_re[std::size_t(tesserindex(m, l, bw))] += f * fr;
        out_im[std::size_t(tesserindex(m, l, bw))] += f * fi;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Random band-limited coefficients, uniform in [-1, 1). With `real` the set
// has the symmetry of a real function: f(l, 0) real and
// f(l, -m) = (-1)^m conj f(l, m).
inline void random_coeffs(int bw, Rng &rng, double *re, double *im, bool real) {
  for (std::size_t i = 0; i < sq(bw); ++i) {
    re[i] = rng.uniform();
    im[i] = rng.uniform();
  }
  if (!real) return;
  for (int l = 0; l < bw; ++l) im[tesserindex(0, l, bw)] = 0.0;
  for (int m = 1; m < bw; ++m)
    for (int l = m; l < bw; ++l) {
      const double s = (m % 2) ? -1.0 : 1.0;
      re[tesserindex(-m, l, bw)] = s * re[tesserindex(m, l, bw)];
      im[tesserindex(-m, l, bw)] = -s * im[tesserindex(m, l, bw)];
    }
}

// ---------------------------------------------------------------------------
// Comparisons.
struct Worst {
  double err = 0;
  std::size_t index = 0;
  bool finite = true;
};
template <class A, class B>
Worst worst_difference(std::size_t n, const A &a, const B &b) {
  Worst w;
  for (std::size_t i = 0; i < n; ++i) {
    const double d = std::fabs(double(a[i]) - double(b[i]));
    if (!std::isfinite(double(a[i])) || !std::isfinite(double(b[i]))) {
      if (w.finite) w.index = i;
      w.finite = false;
      w.err = INFINITY;
    } else if (w.finite && d > w.err) {
      w.err = d;
      w.index = i;
    }
  }
  return w;
}
// Largest magnitude, the scale of a grid's rounding errors.
template <class A>
double max_abs(std::size_t n, const A &a) {
  double m = 0;
  for (std::size_t i = 0; i < n; ++i) m = std::max(m, std::fabs(double(a[i])));
  return m;
}

// Rounding errors of the transforms grow about like bw^1.5 (measured from bw
// 16 to 256, about 3.4 units times bw^1.5 at 256). The literals P(0,0) =
// 0.707106781186547 and 2.5066282746310002 lie 5 and 1 units below their
// exact values, so a round trip loses up to ~14 units at any bw.
inline double growth(int bw) {
  return bw * std::sqrt(double(bw));
}
constexpr double kLiteralFloor = 32 * DBL_EPSILON;
constexpr double kCoeffTol = 8 * DBL_EPSILON;   // times growth(bw), for coefficients of order 1
constexpr double kSampleTol = 4 * DBL_EPSILON;  // times growth(bw), relative to the largest sample
inline double coeff_tol(int bw) {
  return kLiteralFloor + kCoeffTol * growth(bw);
}
inline double sample_tol(int bw, double scale) {
  return (kLiteralFloor + kSampleTol * growth(bw)) * scale;
}

// Index of the first NaN or infinity, or n when there is none.
template <class A>
std::size_t first_nonfinite(std::size_t n, const A &a) {
  for (std::size_t i = 0; i < n; ++i)
    if (!std::isfinite(double(a[i]))) return i;
  return n;
}
inline bool same_bits(std::size_t n, const double *a, const double *b) {
  return std::memcmp(a, b, n * sizeof(double)) == 0;
}

// Degree and order of a position of the order_packed layout.
inline std::string describe_position(std::size_t pos, int bw) {
  for (int m = -(bw - 1); m < bw; ++m) {
    const int a = m < 0 ? -m : m;
    for (int l = a; l < bw; ++l)
      if (std::size_t(tesserindex(m, l, bw)) == pos)
        return "position " + std::to_string(pos) + " (l=" + std::to_string(l) + ", m=" + std::to_string(m) +
               ")";
  }
  return "position " + std::to_string(pos);
}
inline std::string describe_sample(std::size_t pos, int bw) {
  return "sample " + std::to_string(pos) + " (ring " + std::to_string(pos / std::size_t(2 * bw)) +
         ", longitude " + std::to_string(pos % std::size_t(2 * bw)) + ")";
}

// One line of the test output with a measured figure.
inline void report(const std::string &line) {
  std::printf("[ report   ] %s\n", line.c_str());
}

}  // namespace tfx

#endif  // SPHTRANS_TESTS_TRANSFORM_FIXTURE_HPP
