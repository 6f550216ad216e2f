// Timing of the spherical transforms, never a pass/fail: the four transforms
// (with libsharp beside them when it is available), the building of the stored
// tables, and the two convolutions. Each figure is the median wall time over
// repetitions, with the accuracy of the same work printed beside it.
//
//   sphtrans_bench [transforms|tables|conv|all] [--reps N] [--small-pages] [bw ...]
//
// Stored tables lie on huge pages (madvise), as tablesynth has them, unless
// --small-pages is given.
//
// Plans are made once per bw on the arrays they run on, and stored tables are
// built once, as the library's callers do; only the transform calls are timed.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include <fftw3.h>

#include "rng.hpp"
#include "sphtrans.h"

#ifdef SPHTRANS_HAVE_LIBSHARP
#include <omp.h>

#include <libsharp/sharp.h>
#include <libsharp/sharp_almhelpers.h>
#include <libsharp/sharp_geomhelpers.h>
#endif

namespace {

using Vec = std::vector<double>;

std::size_t sq(int bw) { return std::size_t(bw) * std::size_t(bw); }

std::size_t grid_n(int bw) { return 4 * sq(bw); }

using sphtrans_bench::Rng;

// Random coefficients; with `real`, the symmetry of a real function.
void random_coeffs(int bw, std::uint64_t seed, Vec &re, Vec &im, bool real) {
  Rng rng{seed};
  re.resize(sq(bw));
  im.resize(sq(bw));
  for (std::size_t i = 0; i < sq(bw); ++i) {
    re[i] = rng.uniform();
    im[i] = rng.uniform();
  }
  if (!real) return;
  for (int l = 0; l < bw; ++l) im[std::size_t(tesserindex(0, l, bw))] = 0.0;
  for (int m = 1; m < bw; ++m)
    for (int l = m; l < bw; ++l) {
      const double s = (m % 2) ? -1.0 : 1.0;
      re[std::size_t(tesserindex(-m, l, bw))] = s * re[std::size_t(tesserindex(m, l, bw))];
      im[std::size_t(tesserindex(-m, l, bw))] = -s * im[std::size_t(tesserindex(m, l, bw))];
    }
}

double max_diff(const Vec &a, const Vec &b) {
  double d = 0;
  for (std::size_t i = 0; i < a.size(); ++i) d = std::max(d, std::fabs(a[i] - b[i]));
  return d;
}

// Median wall time of `reps` runs, in milliseconds.
double median_ms(int reps, const std::function<void()> &work) {
  std::vector<double> t;
  for (int r = 0; r < reps; ++r) {
    const auto a = std::chrono::steady_clock::now();
    work();
    const auto b = std::chrono::steady_clock::now();
    t.push_back(std::chrono::duration<double, std::milli>(b - a).count());
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

struct PlanGuard {
  fftw_plan p;
  explicit PlanGuard(fftw_plan q) : p(q) {}
  ~PlanGuard() { fftw_destroy_plan(p); }
  PlanGuard(const PlanGuard &) = delete;
  PlanGuard &operator=(const PlanGuard &) = delete;
};

// A block of stored tables, which the transforms read end to end: on huge
// pages where the kernel grants them (fewer TLB misses), as tablesynth has it.
struct TableBlock {
  double *p;
  TableBlock(std::size_t count, bool huge) {
    const std::size_t align = std::size_t(2) << 20;
    const std::size_t bytes = std::max(align, (count * sizeof(double) + align - 1) / align * align);
    p = static_cast<double *>(std::aligned_alloc(align, bytes));
    if (p == nullptr) {
      std::fprintf(stderr, "out of memory for %zu doubles\n", count);
      std::exit(1);
    }
    if (huge) madvise(p, bytes, MADV_HUGEPAGE);
  }
  ~TableBlock() { std::free(p); }
  TableBlock(const TableBlock &) = delete;
  TableBlock &operator=(const TableBlock &) = delete;
};

// ---------------------------------------------------------------------------
// libsharp on the same work: its Fejer-1 grid of 2bw rings by 2bw longitudes
// (the same colatitudes, longitudes and ring-major layout), lmax = mmax = bw-1,
// one thread. It transforms real maps only; complex data are two real maps.
#ifdef SPHTRANS_HAVE_LIBSHARP
struct Sharp {
  int bw;
  sharp_geom_info *geom = nullptr;
  sharp_alm_info *alm = nullptr;
  std::vector<std::complex<double>> a;
  explicit Sharp(int bw_) : bw(bw_) {
    sharp_make_fejer1_geom_info(2 * bw, 2 * bw, 0.0, 1, 2 * bw, &geom);
    sharp_make_triangular_alm_info(bw - 1, bw - 1, 1, &alm);
    a.resize(std::size_t(sharp_alm_count(alm)));
  }
  ~Sharp() {
    sharp_destroy_alm_info(alm);
    sharp_destroy_geom_info(geom);
  }
  Sharp(const Sharp &) = delete;
  Sharp &operator=(const Sharp &) = delete;
  void map2alm(double *map) {
    void *ap = a.data(), *mp = map;
    sharp_execute(SHARP_MAP2ALM, 0, &ap, &mp, geom, alm, SHARP_DP, nullptr, nullptr);
  }
  void alm2map(double *map) {
    void *ap = a.data(), *mp = map;
    sharp_execute(SHARP_ALM2MAP, 0, &ap, &mp, geom, alm, SHARP_DP, nullptr, nullptr);
  }
  // Largest difference between its a_lm (m >= 0) and ours for a real map.
  double differs_from(const Vec &re, const Vec &im) const {
    double d = 0;
    for (int m = 0; m < bw; ++m)
      for (int l = m; l < bw; ++l) {
        const std::complex<double> s = a[std::size_t(sharp_alm_index(alm, l, m))];
        const std::size_t i = std::size_t(tesserindex(m, l, bw));
        d = std::max({d, std::fabs(s.real() - re[i]), std::fabs(s.imag() - im[i])});
      }
    return d;
  }
};
#endif

// ---------------------------------------------------------------------------
// (a) The four transforms at each bw, real and complex data, and the stages
// they spend their time in: the caller's ring DFT and the one-order DCTs
// (each timed alone, on the arrays and plans of the transform), the rest of
// the stored-table transform (dot products, weighting, scaling, copies), and
// the building of the tables on the fly (the on-the-fly time less the
// stored-table time, the two doing the same work otherwise) and, within it,
// the DCTs that one build of every order's table needs.
void bench_transforms(const std::vector<int> &bws, int reps, bool huge) {
  std::printf(
      "(a) spherical transforms: median of %d runs, wall time in ms; memo = FST_semi_memo / "
      "InvFST_semi_memo,\n    fly = FST_semi_fly / InvFST_semi_fly; stages: DFT (the caller's ring "
      "DFT), "
      "DCTs (the one-order DCTs),\n    rest = memo - DFT - DCTs (dot products, weighting, "
      "scaling), tables = "
      "fly - memo (building the tables),\n    of which tDCTs, the bw(bw+1)/2 DCTs of length bw "
      "that the tables "
      "of all orders need;\n    rt-err is the largest |FST(InvFST(f)) - f| over random "
      "coefficients in [-1, 1); stored tables on %s pages\n",
      reps, huge ? "huge" : "small");
#ifdef SPHTRANS_HAVE_LIBSHARP
  omp_set_num_threads(1);
  std::printf(
      "    libsharp: one thread; complex data as two real maps; ratios = ours / libsharp\n");
#else
  std::printf("    libsharp: not available in this build\n");
#endif
  std::printf("%5s %-8s %-8s %8s %8s %8s %9s %9s %9s %9s %9s %10s %9s %9s\n", "bw", "data", "dir",
              "DFT", "DCTs", "rest", "memo", "tDCTs", "tables", "fly", "rt-err", "libsharp",
              "memo/sh", "fly/sh");
  for (int bw : bws) {
    Vec weights(4 * std::size_t(bw));
    makeweights(bw, weights.data());
    // Stored tables as the callers build them, every order seminaive.
    const std::size_t block =
        std::size_t(Reduced_YlmTableSize(bw, bw)) + std::size_t(Reduced_Naive_TableSize(bw, bw));
    TableBlock space(block, huge), transspace(block, huge);
    Vec builder(9 * std::size_t(bw));
    double **table = SemiNaive_Naive_Pml_Table(bw, bw, space.p, builder.data());
    double **trans =
        Transpose_SemiNaive_Naive_Pml_Table(table, bw, bw, transspace.p, builder.data());

    Vec s_fwd_fly(10 * sq(bw) + 14 * std::size_t(bw)), s_fwd_memo(8 * sq(bw) + 7 * std::size_t(bw));
    Vec s_inv_fly(10 * sq(bw) + 17 * std::size_t(bw)),
        s_inv_memo(8 * sq(bw) + 10 * std::size_t(bw));
    Vec sre(grid_n(bw)), sim(grid_n(bw)), cre(sq(bw)), cim(sq(bw));
    // Every plan on the arrays it runs on.
    double *kf = s_fwd_fly.data() + sphtrans_fst_fly_kernel(bw),
           *km = s_fwd_memo.data() + sphtrans_fst_memo_kernel(bw);
    double *ikm = s_inv_memo.data() + sphtrans_inv_memo_kernel(bw),
           *synth = s_inv_memo.data() + sphtrans_synth_re(bw);
    PlanGuard fft_fly(sphtrans_plan_forward_dft(bw, sre.data(), sim.data(), s_fwd_fly.data(),
                                                s_fwd_fly.data() + sphtrans_rows_im(bw)));
    PlanGuard fft_memo(sphtrans_plan_forward_dft(bw, sre.data(), sim.data(), s_fwd_memo.data(),
                                                 s_fwd_memo.data() + sphtrans_rows_im(bw)));
    PlanGuard dct_fly(sphtrans_plan_dct(bw, kf, kf + 2 * bw, FFTW_REDFT10, 0)),
        dct_memo(sphtrans_plan_dct(bw, km, km + 2 * bw, FFTW_REDFT10, 0));
    PlanGuard ifft_fly(sphtrans_plan_inverse_dft(
        bw, s_inv_fly.data(), s_inv_fly.data() + sphtrans_rows_im(bw), sre.data(), sim.data()));
    PlanGuard ifft_memo(sphtrans_plan_inverse_dft(
        bw, s_inv_memo.data(), s_inv_memo.data() + sphtrans_rows_im(bw), sre.data(), sim.data()));
    PlanGuard idct_fly(sphtrans_plan_dct(bw, s_inv_fly.data() + sphtrans_inv_fly_kernel(bw),
                                         s_inv_fly.data() + sphtrans_synth_re(bw), FFTW_REDFT01,
                                         0));
    PlanGuard idct_memo(sphtrans_plan_dct(bw, ikm, synth, FFTW_REDFT01, 0));

    for (int real : {1, 0}) {
      Vec in_re, in_im;
      random_coeffs(bw, 0xBE9C0000u + unsigned(bw) + 7u * unsigned(real), in_re, in_im, real != 0);
      const char *data = real ? "real" : "complex";
      double t_fwd[2], t_inv[2], err = 0;  // [memo]
      for (int memo : {1, 0}) {
        auto inverse = [&] {
          if (memo)
            InvFST_semi_memo(in_re.data(), in_im.data(), sre.data(), sim.data(), bw, trans,
                             s_inv_memo.data(), real, bw, &idct_memo.p, &ifft_memo.p);
          else
            InvFST_semi_fly(in_re.data(), in_im.data(), sre.data(), sim.data(), bw,
                            s_inv_fly.data(), real, bw, &idct_fly.p, &ifft_fly.p);
        };
        auto forward = [&] {
          if (memo)
            FST_semi_memo(sre.data(), sim.data(), cre.data(), cim.data(), bw, table,
                          s_fwd_memo.data(), real, bw, &dct_memo.p, &fft_memo.p, weights.data());
          else
            FST_semi_fly(sre.data(), sim.data(), cre.data(), cim.data(), bw, s_fwd_fly.data(), real,
                         bw, &dct_fly.p, &fft_fly.p, weights.data());
        };
        t_inv[memo] = median_ms(reps, inverse);
        t_fwd[memo] = median_ms(reps, forward);
        err = std::max({err, max_diff(cre, in_re), max_diff(cim, in_im)});
      }

      double sh_inv = NAN, sh_fwd = NAN;
#ifdef SPHTRANS_HAVE_LIBSHARP
      {
        Sharp sh(bw);
        Vec map_re = sre, map_im = sim, out(grid_n(bw));
        const int maps = real ? 1 : 2;  // the real part, and for complex data the imaginary part
        sh.map2alm(map_re.data());
        if (real)
          std::printf("      libsharp a_lm vs our coefficients at bw %d: largest difference %.2e\n",
                      bw, sh.differs_from(in_re, in_im));
        sh_fwd = median_ms(reps, [&] {
          sh.map2alm(map_re.data());
          if (maps == 2) sh.map2alm(map_im.data());
        });
        sh.map2alm(map_re.data());
        sh_inv = median_ms(reps, [&] {
          sh.alm2map(out.data());
          if (maps == 2) sh.alm2map(out.data());
        });
      }
#endif

      // The stages alone, on copies of the grid (the inverse DFT overwrites
      // its output) and on the stored-table transforms' scratch and plans.
      Vec g_re = sre, g_im = sim;
      double *rows = s_fwd_memo.data(), *irows = s_inv_memo.data();
      const int dcts = real ? 2 * bw : 4 * bw - 2;  // two per order, and per negative order
      const double dft_fwd = median_ms(reps, [&] {
        fftw_execute_split_dft(fft_memo.p, g_re.data(), g_im.data(), rows, rows + 4 * sq(bw));
      });
      const double dft_inv = median_ms(reps, [&] {
        fftw_execute_split_dft(ifft_memo.p, irows + 4 * sq(bw), irows, g_im.data(), g_re.data());
      });
      const double dct_fwd = median_ms(reps, [&] {
        for (int i = 0; i < dcts; ++i) fftw_execute_r2r(dct_memo.p, km, km + 2 * bw);
      });
      const double dct_inv = median_ms(reps, [&] {
        for (int i = 0; i < dcts; ++i) fftw_execute_r2r(idct_memo.p, ikm, synth);
      });
      // The DCTs of length bw that the tables need, one per order and degree,
      // on the plan the table builder makes (in its scratch, 5bw -> 8bw).
      Vec tb(9 * std::size_t(bw));
      PlanGuard tdct(fftw_plan_r2r_1d(bw, tb.data() + 5 * bw, tb.data() + 8 * bw, FFTW_REDFT10,
                                      FFTW_ESTIMATE));
      const double table_dcts = median_ms(reps, [&] {
        for (int i = 0; i < bw * (bw + 1) / 2; ++i) fftw_execute(tdct.p);
      });

      auto row = [&](const char *dir, double dft, double dct, double memo, double fly,
                     double sharp) {
        std::printf(
            "%5d %-8s %-8s %8.2f %8.2f %8.2f %9.2f %9.2f %9.2f %9.2f %9.2e %10.2f %9.2f %9.2f\n",
            bw, data, dir, dft, dct, memo - dft - dct, memo, table_dcts, fly - memo, fly, err,
            sharp, memo / sharp, fly / sharp);
      };
      row("forward", dft_fwd, dct_fwd, t_fwd[1], t_fwd[0], sh_fwd);
      row("inverse", dft_inv, dct_inv, t_inv[1], t_inv[0], sh_inv);
    }
    std::free(table);
    std::free(trans);
  }
}

// ---------------------------------------------------------------------------
// (b) Building the stored tables, every order seminaive.
// Resident memory now, in KiB (Linux); -1 where /proc is not there.
long resident_kb() {
  std::FILE *f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return -1;
  long size = 0, resident = -1;
  if (std::fscanf(f, "%ld %ld", &size, &resident) != 2) resident = -1;
  std::fclose(f);
  return resident < 0 ? -1 : resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void bench_tables(const std::vector<int> &bws, int reps, bool huge) {
  std::printf(
      "(b) SemiNaive_Naive_Pml_Table + Transpose_SemiNaive_Naive_Pml_Table, first_naive_order = "
      "bw: median "
      "of %d "
      "runs\n",
      reps);
  std::printf("%5s %12s %14s %16s %16s\n", "bw", "build[ms]", "blocks[MiB]", "pointers[bytes]",
              "resident+[MiB]");
  for (int bw : bws) {
    const long rss0 = resident_kb();
    const std::size_t block =
        std::size_t(Reduced_YlmTableSize(bw, bw)) + std::size_t(Reduced_Naive_TableSize(bw, bw));
    TableBlock space(block, huge), transspace(block, huge);
    Vec builder(9 * std::size_t(bw));
    double checksum = 0;
    const double t = median_ms(reps, [&] {
      double **table = SemiNaive_Naive_Pml_Table(bw, bw, space.p, builder.data());
      double **trans =
          Transpose_SemiNaive_Naive_Pml_Table(table, bw, bw, transspace.p, builder.data());
      checksum += trans[bw - 1][0];
      std::free(table);
      std::free(trans);
    });
    const long rss1 = resident_kb();
    std::printf("%5d %12.2f %14.1f %16zu %16.1f\n", bw, t,
                2.0 * double(block) * 8 / (1024.0 * 1024.0),
                2 * std::size_t(bw + 1) * sizeof(double *), double(rss1 - rss0) / 1024.0);
    if (!std::isfinite(checksum)) std::printf("      (table entry not finite)\n");
  }
}

// ---------------------------------------------------------------------------
// (c) The convolutions, with the scratch each documents (the fly variant with
// what the filter program passes). Beside the time: the largest difference
// from the signal when the filter is the identity, sqrt((2l+1)/(4 pi)).
void bench_conv(const std::vector<int> &bws, int reps, bool huge) {
  std::printf(
      "(c) convolution with a zonal filter: median of %d runs, wall time in ms; id-err is the "
      "largest "
      "deviation "
      "from the signal under the identity filter, relative to the signal's largest sample\n",
      reps);
  std::printf("%5s %-22s %10s %10s\n", "bw", "function", "time[ms]", "id-err");
  for (int bw : bws) {
    Vec c_re, c_im, zero_re(sq(bw), 0.0), zero_im(sq(bw), 0.0);
    random_coeffs(bw, 0xC0A50000u + unsigned(bw), c_re, c_im, true);
    for (int l = 0; l < bw; ++l)
      zero_re[std::size_t(l)] = std::sqrt((2.0 * l + 1) / (4.0 * 3.141592653589793));
    // Synthesise the signal and the identity filter with the library itself.
    Vec sig_re(grid_n(bw)), sig_im(grid_n(bw)), fil_re(grid_n(bw)), fil_im(grid_n(bw));
    {
      Vec s(10 * sq(bw) + 17 * std::size_t(bw));
      PlanGuard ifft(sphtrans_plan_inverse_dft(bw, s.data(), s.data() + sphtrans_rows_im(bw),
                                               sig_re.data(), sig_im.data()));
      PlanGuard idct(sphtrans_plan_dct(bw, s.data() + sphtrans_inv_fly_kernel(bw),
                                       s.data() + sphtrans_synth_re(bw), FFTW_REDFT01, 0));
      InvFST_semi_fly(c_re.data(), c_im.data(), sig_re.data(), sig_im.data(), bw, s.data(), 1, bw,
                      &idct.p, &ifft.p);
      PlanGuard ifft2(sphtrans_plan_inverse_dft(bw, s.data(), s.data() + sphtrans_rows_im(bw),
                                                fil_re.data(), fil_im.data()));
      InvFST_semi_fly(zero_re.data(), zero_im.data(), fil_re.data(), fil_im.data(), bw, s.data(), 1,
                      bw, &idct.p, &ifft2.p);
    }
    std::fill(sig_im.begin(), sig_im.end(), 0.0);
    std::fill(fil_im.begin(), fil_im.end(), 0.0);
    Vec out_re(grid_n(bw)), out_im(grid_n(bw));
    for (int memo : {0, 1}) {
      const std::size_t t_size = std::size_t(Ylm_TableSize(bw));
      // The stored-table variant builds its tables at the head of its scratch.
      TableBlock scratch(memo ? 2 * t_size + 12 * sq(bw) + 12 * std::size_t(bw)
                              : 14 * sq(bw) + 26 * std::size_t(bw),
                         huge && memo);
      auto conv = memo ? Conv2Sphere_semi_memo : Conv2Sphere_semi_fly;
      const double t = median_ms(reps, [&] {
        conv(sig_re.data(), sig_im.data(), fil_re.data(), fil_im.data(), out_re.data(),
             out_im.data(), bw, scratch.p);
      });
      double peak = 0;
      for (double x : sig_re) peak = std::max(peak, std::fabs(x));
      std::printf("%5d %-22s %10.3f %10.2e\n", bw,
                  memo ? "Conv2Sphere_semi_memo" : "Conv2Sphere_semi_fly", t,
                  max_diff(out_re, sig_re) / peak);
    }
  }
}

}  // namespace

int main(int argc, char **argv) {
  std::string what = "all";
  int reps = 0;
  bool huge = true;
  std::vector<int> bws;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "transforms" || a == "tables" || a == "conv" || a == "all") {
      what = a;
    } else if (a == "--small-pages") {
      huge = false;
    } else if (a == "--reps" && i + 1 < argc) {
      reps = std::atoi(argv[++i]);
    } else if (!a.empty() && a.find_first_not_of("0123456789") == std::string::npos &&
               std::atoi(a.c_str()) >= 1 && a.size() < 6) {
      bws.push_back(std::atoi(a.c_str()));
    } else {
      std::fprintf(stderr,
                   "usage: %s [transforms|tables|conv|all] [--reps N] [--small-pages] [bw ...]\n",
                   argv[0]);
      return 2;
    }
  }
  if (reps < 1) reps = 7;
  auto sizes = [&](std::vector<int> d) { return bws.empty() ? d : bws; };
  if (what == "transforms" || what == "all")
    bench_transforms(sizes({32, 64, 128, 256, 512}), reps, huge);
  if (what == "tables" || what == "all")
    bench_tables(sizes({256, 512}), std::max(1, reps / 2), huge);
  if (what == "conv" || what == "all") bench_conv(sizes({64, 128, 256}), reps, huge);
  return 0;
}
