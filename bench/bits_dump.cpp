// Prints one FNV-1a hash of the output bits of every library function per
// case: the four spherical transforms (both real_data, first_naive_order 0,
// bw/2 and bw, stored and fly), both zonal transforms, both convolutions, the
// one-order table builders and kernels, and the all-orders builders. Each
// transform also reports whether it wrote its untouched gap, past the end of
// its scratch, or into an input. Built against two library builds on one
// machine, the two outputs must be identical; any line that differs names
// the function and the case. Uses the public header only.
//
//   bits_dump [--quick] [bw ...]     (default: the full list; --quick: a subset)
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fftw3.h>

#include "rng.hpp"
#include "sphtrans.h"

namespace {

// Runs each library function at one bw on seeded random data and prints one line with a hash of
// its output. main calls one_order and then spherical for each size, and both hold their arrays in
// Block, whose known fill pattern shows later which doubles were written. The order inside a case
// is fixed: fill the inputs and hash them, build the plans on the very arrays the call will use,
// make the call, then hash the results and compare inputs and pattern. Tables are built first and
// shared by the stored-table calls that follow.
std::size_t sq(int bw) { return std::size_t(bw) * std::size_t(bw); }

// Hashes raw bytes, so results that compare equal but differ in bits, such as 0.0 and -0.0, give
// different hashes. Passing an earlier result as h chains arrays into one value: fnv(re, n,
// fnv(im, n)) covers im first, then re, and a comparison must use the same order on both sides.
std::uint64_t fnv(const double *p, std::size_t count, std::uint64_t h = 1469598103934665603ull) {
  const unsigned char *b = reinterpret_cast<const unsigned char *>(p);
  for (std::size_t i = 0; i < count * sizeof(double); ++i) h = (h ^ b[i]) * 1099511628211ull;
  return h;
}

using sphtrans_bench::Rng;

// A 64-byte aligned block with a poisoned tail of kGuard doubles behind its
// contracted size.
constexpr std::size_t kGuard = 64;
const std::uint64_t kPoisonBits = 0x7ff4dead5eed5eedull;  // a signalling NaN pattern

// Owns its memory and gives it back in the destructor. size is the count the caller asked for; the
// kGuard doubles behind it belong to the block but must never be written by the function under
// test.
struct Block {
  std::size_t size;
  double *p;
  explicit Block(std::size_t n) : size(n) {
    // Rounded up to a multiple of 64 because aligned_alloc wants a size that is a multiple of the
    // alignment. For n = 1 that is 65 * 8 = 520 bytes, rounded to 576; the 7 doubles gained by
    // rounding are neither poisoned nor checked.
    const std::size_t bytes = ((n + kGuard) * sizeof(double) + 63) / 64 * 64;
    p = static_cast<double *>(std::aligned_alloc(64, bytes));
    if (p == nullptr) {
      std::fprintf(stderr, "out of memory\n");
      std::exit(1);
    }
    // The contents are poisoned as well as the tail, so scratch starts with the same bits in every
    // run and a gap inside it can be checked after the call.
    poison(0, n + kGuard);
  }
  ~Block() { std::free(p); }
  // A copy would hold the same p, and both destructors would free it.
  Block(const Block &) = delete;
  Block &operator=(const Block &) = delete;
  void poison(std::size_t from, std::size_t count) {
    // Copied as bytes because moving a signalling NaN through a floating-point register may quiet
    // it and change its bits.
    for (std::size_t i = from; i < from + count; ++i) std::memcpy(p + i, &kPoisonBits, 8);
  }
  bool poisoned(std::size_t from, std::size_t count) const {
    // Compares bits, since a NaN is unequal even to itself under ==. One changed double anywhere
    // in the range makes the result false.
    for (std::size_t i = from; i < from + count; ++i)
      if (std::memcmp(p + i, &kPoisonBits, 8) != 0) return false;
    return true;
  }
  bool tail_intact() const { return poisoned(size, kGuard); }
};

// flags is printed straight after the hash, so a non-empty text must bring its own leading space.
void line(const char *what, int bw, const std::string &args, std::uint64_t h,
          const std::string &flags = "") {
  std::printf("%-36s bw %4d %-16s %016llx%s\n", what, bw, args.c_str(),
              static_cast<unsigned long long>(h), flags.c_str());
}

// Returns an empty string when all three checks hold. Callers pass a literal true for a check they
// do not make, so that flag cannot appear on their lines.
std::string flags_of(bool gap_ok, bool tail_ok, bool input_ok) {
  std::string f;
  if (!gap_ok) f += " GAP-WRITTEN";
  if (!tail_ok) f += " PAST-SCRATCH";
  if (!input_ok) f += " INPUT-CHANGED";
  return f;
}

// Transforms each of the 2bw input rows and stores the result as a column, so the output is
// transposed. With bw = 2, coefficient 3 of row 1 lands at 3 * 4 + 1 = 13. FFTW_ESTIMATE leaves
// the arrays untouched while planning, which keeps the inputs and the poison intact, and it
// chooses without timing anything.
fftw_plan forward_dft(int bw, double *ri, double *ii, double *ro, double *io) {
  fftw_iodim dim{2 * bw, 1, 2 * bw}, loop{2 * bw, 2 * bw, 1};
  return fftw_plan_guru_split_dft(1, &dim, 1, &loop, ri, ii, ro, io, FFTW_ESTIMATE);
}
// Planned in the exchanged positions in which the inverse transforms run it.
fftw_plan inverse_dft(int bw, double *rows_re, double *rows_im, double *s_re, double *s_im) {
  // The strides mirror forward_dft: columns are read and rows are written. A split guru plan has
  // the forward sign, and exchanging the real and imaginary pointers on both sides turns it into
  // the backward transform.
  fftw_iodim dim{2 * bw, 2 * bw, 1}, loop{2 * bw, 1, 2 * bw};
  return fftw_plan_guru_split_dft(1, &dim, 1, &loop, rows_im, rows_re, s_im, s_re, FFTW_ESTIMATE);
}
// Plans one unnormalised transform of length 2bw. The callers use FFTW_REDFT10 for analysis and
// FFTW_REDFT01, its inverse up to a scale factor, for synthesis.
fftw_plan dct(int bw, double *in, double *out, fftw_r2r_kind kind) {
  return fftw_plan_r2r_1d(2 * bw, in, out, kind, FFTW_ESTIMATE);
}

void spherical(int bw) {
  const std::size_t b = std::size_t(bw), grid = 4 * sq(bw), coeffs = sq(bw);
  // The seed depends on bw alone, so a size gets the same inputs whichever other sizes are run.
  // The order of the draws below is part of that: moving one changes all later data and hashes.
  Rng rng{0x5EED0000u + b};
  Block in_re(grid), in_im(grid), c_re(coeffs), c_im(coeffs), weights(4 * b);
  for (std::size_t i = 0; i < grid; ++i) in_re.p[i] = rng.uniform(), in_im.p[i] = rng.uniform();
  for (std::size_t i = 0; i < coeffs; ++i) c_re.p[i] = rng.uniform(), c_im.p[i] = rng.uniform();
  makeweights(bw, weights.p);
  // Taken before any transform runs; later calls rehash the inputs and compare with these to find
  // a write into them.
  const std::uint64_t h_in = fnv(in_re.p, grid, fnv(in_im.p, grid));
  const std::uint64_t h_c = fnv(c_re.p, coeffs, fnv(c_im.p, coeffs));

  // Sized for the 4bw^2 samples of an inverse transform. The forward transforms share these
  // arrays, and only their first bw^2 entries, the coefficients, are hashed.
  Block out_re(grid), out_im(grid);
  // For bw = 1 the list is 0, 0, 1, so the lines for fno 0 appear twice.
  for (int fno : {0, bw / 2, bw}) {
    const bool naive = fno < bw;
    // Tables of all orders for this first_naive_order.
    const std::size_t tsize =
        std::size_t(Reduced_Naive_TableSize(bw, fno)) + std::size_t(Reduced_YlmTableSize(bw, fno));
    Block space(tsize), trans_space(tsize), builder(16 * b);
    double **table = SemiNaive_Naive_Pml_Table(bw, fno, space.p, builder.p);
    double **trans = Transpose_SemiNaive_Naive_Pml_Table(table, bw, fno, trans_space.p, builder.p);
    const std::string fa = "fno " + std::to_string(fno);
    line("SemiNaive_Naive_Pml_Table", bw, fa, fnv(space.p, tsize),
         space.tail_intact() ? "" : " PAST");
    line("Transpose_SemiNaive_Naive_Pml_Table", bw, fa, fnv(trans_space.p, tsize),
         trans_space.tail_intact() ? "" : " PAST");
    // Hash of both finished tables. The stored-table calls must leave them as they are, because
    // one pair serves both values of real.
    const std::uint64_t h_tables = fnv(space.p, tsize, fnv(trans_space.p, tsize));

    for (int real : {0, 1}) {
      const std::string args = fa + " real " + std::to_string(real);
      // Forward, tables on the fly: gap [8bw^2 + bw, +4bw), kernel at 10bw^2 + 5bw.
      {
        // A new Block for each call renews the poison, without which the gap check would see
        // earlier writes. When fno is below bw the contracted scratch is 7bw larger.
        Block s(10 * sq(bw) + (naive ? 21 : 14) * b);
        double *kernel = s.p + 10 * sq(bw) + 5 * b;
        fftw_plan fft = forward_dft(bw, in_re.p, in_im.p, s.p, s.p + 4 * sq(bw));
        fftw_plan d = dct(bw, kernel, kernel + 2 * b, FFTW_REDFT10);
        FST_semi_fly(in_re.p, in_im.p, out_re.p, out_im.p, bw, s.p, real, fno, &d, &fft, weights.p);
        line("FST_semi_fly", bw, args, fnv(out_re.p, coeffs, fnv(out_im.p, coeffs)),
             flags_of(s.poisoned(8 * sq(bw) + b, 4 * b), s.tail_intact(),
                      fnv(in_re.p, grid, fnv(in_im.p, grid)) == h_in));
        fftw_destroy_plan(d);
        fftw_destroy_plan(fft);
      }
      // Forward, stored tables: gap [8bw^2 + bw, +2bw), kernel at 8bw^2 + 3bw.
      {
        // The DCT output ends exactly at the contracted size. With bw = 4 the block has 128 + 28 =
        // 156 doubles, the kernel starts at 140 and the DCT writes 148 to 155, so the next double
        // is already guard.
        Block s(8 * sq(bw) + 7 * b);
        double *kernel = s.p + 8 * sq(bw) + 3 * b;
        fftw_plan fft = forward_dft(bw, in_re.p, in_im.p, s.p, s.p + 4 * sq(bw));
        fftw_plan d = dct(bw, kernel, kernel + 2 * b, FFTW_REDFT10);
        FST_semi_memo(in_re.p, in_im.p, out_re.p, out_im.p, bw, table, s.p, real, fno, &d, &fft,
                      weights.p);
        line("FST_semi_memo", bw, args, fnv(out_re.p, coeffs, fnv(out_im.p, coeffs)),
             flags_of(s.poisoned(8 * sq(bw) + b, 2 * b), s.tail_intact(),
                      fnv(in_re.p, grid, fnv(in_im.p, grid)) == h_in &&
                          fnv(space.p, tsize, fnv(trans_space.p, tsize)) == h_tables));
        fftw_destroy_plan(d);
        fftw_destroy_plan(fft);
      }
      // Inverse, on the fly: DCT from the kernel (10bw^2 + 8bw) into synth_re (8bw^2).
      {
        Block s(10 * sq(bw) + (naive ? 24 : 17) * b);
        fftw_plan fft = inverse_dft(bw, s.p, s.p + 4 * sq(bw), out_re.p, out_im.p);
        fftw_plan d = dct(bw, s.p + 10 * sq(bw) + 8 * b, s.p + 8 * sq(bw), FFTW_REDFT01);
        InvFST_semi_fly(c_re.p, c_im.p, out_re.p, out_im.p, bw, s.p, real, fno, &d, &fft);
        line("InvFST_semi_fly", bw, args, fnv(out_re.p, grid, fnv(out_im.p, grid)),
             flags_of(true, s.tail_intact(), fnv(c_re.p, coeffs, fnv(c_im.p, coeffs)) == h_c));
        fftw_destroy_plan(d);
        fftw_destroy_plan(fft);
      }
      // Inverse, stored tables: kernel at 8bw^2 + 8bw.
      {
        // Here the 2bw doubles of DCT input are the last of the block, from 8bw^2 + 8bw up to
        // 8bw^2 + 10bw.
        Block s(8 * sq(bw) + 10 * b);
        fftw_plan fft = inverse_dft(bw, s.p, s.p + 4 * sq(bw), out_re.p, out_im.p);
        fftw_plan d = dct(bw, s.p + 8 * sq(bw) + 8 * b, s.p + 8 * sq(bw), FFTW_REDFT01);
        InvFST_semi_memo(c_re.p, c_im.p, out_re.p, out_im.p, bw, trans, s.p, real, fno, &d, &fft);
        line("InvFST_semi_memo", bw, args, fnv(out_re.p, grid, fnv(out_im.p, grid)),
             flags_of(true, s.tail_intact(),
                      fnv(c_re.p, coeffs, fnv(c_im.p, coeffs)) == h_c &&
                          fnv(space.p, tsize, fnv(trans_space.p, tsize)) == h_tables));
        fftw_destroy_plan(d);
        fftw_destroy_plan(fft);
      }
      // The zonal calls take no first_naive_order, so one pass over the fno values is enough. The
      // stored variant reads only table[0] from the tables built for this fno.
      if (fno == bw) {
        // Zonal transforms: kernel at 2bw^2 + 4bw (fly) or 4bw (stored).
        Block z_re(b), z_im(b);
        Block sf(2 * sq(bw) + 13 * b), sm(8 * b);
        fftw_plan df = dct(bw, sf.p + 2 * sq(bw) + 4 * b, sf.p + 2 * sq(bw) + 6 * b, FFTW_REDFT10);
        fftw_plan dm = dct(bw, sm.p + 4 * b, sm.p + 6 * b, FFTW_REDFT10);
        FZT_semi_fly(in_re.p, in_im.p, z_re.p, z_im.p, bw, sf.p, real, &df, weights.p);
        line("FZT_semi_fly", bw, "real " + std::to_string(real), fnv(z_re.p, b, fnv(z_im.p, b)),
             flags_of(true, sf.tail_intact(), true));
        FZT_semi_memo(in_re.p, in_im.p, z_re.p, z_im.p, bw, table[0], sm.p, real, &dm, weights.p);
        line("FZT_semi_memo", bw, "real " + std::to_string(real), fnv(z_re.p, b, fnv(z_im.p, b)),
             flags_of(true, sm.tail_intact(), true));
        fftw_destroy_plan(dm);
        fftw_destroy_plan(df);
      }
    }
    // Frees just the pointer arrays that the builders returned; the table entries lie in space and
    // trans_space, which free themselves.
    std::free(trans);
    std::free(table);
  }

  // Convolutions of a real signal with a real filter.
  {
    // zero serves as the imaginary part of both the signal and the filter, and in_re is reused as
    // the signal.
    Block f_re(grid), zero(grid);
    for (std::size_t i = 0; i < grid; ++i) f_re.p[i] = rng.uniform(), zero.p[i] = 0.0;
    Block sf(14 * sq(bw) + 19 * b);
    Conv2Sphere_semi_fly(in_re.p, zero.p, f_re.p, zero.p, out_re.p, out_im.p, bw, sf.p);
    line("Conv2Sphere_semi_fly", bw, "", fnv(out_re.p, grid, fnv(out_im.p, grid)),
         flags_of(true, sf.tail_intact(), true));
    const std::size_t T = std::size_t(Ylm_TableSize(bw));
    // Room for two full tables of T doubles plus working space, since this call is given no
    // prebuilt tables.
    Block sm(2 * T + 12 * sq(bw) + 12 * b);
    Conv2Sphere_semi_memo(in_re.p, zero.p, f_re.p, zero.p, out_re.p, out_im.p, bw, sm.p);
    line("Conv2Sphere_semi_memo", bw, "", fnv(out_re.p, grid, fnv(out_im.p, grid)),
         flags_of(true, sm.tail_intact(), true));
  }
}

// One-order builders and kernels, every order.
void one_order(int bw) {
  // table holds 2bw^2 doubles, the size of the largest sampled table: 2bw samples for each of the
  // bw - m degrees, at m = 0.
  const std::size_t b = std::size_t(bw), n = 2 * b;
  Rng rng{0x0DE40000u + b};
  Block scratch(16 * b), table(2 * b * b), trans(2 * b * b), weights(4 * b), data(n), coeffs(b),
      out(n), theta(n), sin_values(n), k_an(4 * b), k_syn(2 * b);
  makeweights(bw, weights.p);
  ArcCosEvalPts(2 * bw, theta.p);
  for (std::size_t j = 0; j < n; ++j) sin_values.p[j] = std::sin(theta.p[j]);
  for (std::size_t j = 0; j < n; ++j) data.p[j] = rng.uniform();
  for (std::size_t j = 0; j < b; ++j) coeffs.p[j] = rng.uniform();
  line("makeweights", bw, "", fnv(weights.p, 4 * b));
  fftw_plan an = dct(bw, k_an.p, k_an.p + n, FFTW_REDFT10);
  // This plan writes straight into out, so InvSemiNaiveReduced must be given out.p as its result
  // array.
  fftw_plan syn = dct(bw, k_syn.p, out.p, FFTW_REDFT01);
  // Each chain starts from fnv's default value and runs through the orders in turn, so one printed
  // hash covers them all.
  std::uint64_t h_cos = 1469598103934665603ull, h_trans = h_cos, h_semi = h_cos, h_isemi = h_cos,
                h_pml = h_cos, h_naive = h_cos, h_inaive = h_cos, h_peval = h_cos;
  for (int m = 0; m < bw; ++m) {
    const std::size_t ts = std::size_t(TableSize(m, bw));
    // table is used twice per order. The cosine table must be transposed and used by
    // SemiNaiveReduced before PmlTableGen overwrites it with sampled values.
    CosPmlTableGen(bw, m, table.p, scratch.p);
    h_cos = fnv(table.p, ts, h_cos);
    Transpose_CosPmlTableGen(bw, m, table.p, trans.p);
    h_trans = fnv(trans.p, ts, h_trans);
    SemiNaiveReduced(data.p, bw, m, out.p, k_an.p, table.p, weights.p, &an);
    // Order m has bw - m coefficients, for example 3 at bw = 4 and m = 1. The rest of out is left
    // from earlier calls and stays out of the hash.
    h_semi = fnv(out.p, b - std::size_t(m), h_semi);
    InvSemiNaiveReduced(coeffs.p, bw, m, out.p, trans.p, sin_values.p, k_syn.p, &syn);
    h_isemi = fnv(out.p, n, h_isemi);
    // Sampled tables of the large orders only at large bw: their cost is bw^3.
    if (bw <= 128 || m % 17 == 0 || m == bw - 1) {
      PmlTableGen(bw, m, table.p, scratch.p);
      h_pml = fnv(table.p, n * (b - std::size_t(m)), h_pml);
      Naive_AnalysisX(data.p, bw, m, weights.p, out.p, table.p, k_an.p);
      h_naive = fnv(out.p, b - std::size_t(m), h_naive);
      Naive_SynthesizeX(coeffs.p, bw, m, out.p, table.p);
      h_inaive = fnv(out.p, n, h_inaive);
      P_eval(m, coeffs.p, theta.p, out.p, scratch.p, bw);
      h_peval = fnv(out.p, n, h_peval);
    }
  }
  fftw_destroy_plan(syn);
  fftw_destroy_plan(an);
  // The guard is never renewed in the loop, so one check covers every order. scratch is also
  // handed to PmlTableGen and P_eval, and k_an to Naive_AnalysisX, so a flag on these lines may
  // come from those calls.
  line("CosPmlTableGen", bw, "all m", h_cos, scratch.tail_intact() ? "" : " PAST-SCRATCH");
  line("Transpose_CosPmlTableGen", bw, "all m", h_trans);
  line("SemiNaiveReduced", bw, "all m", h_semi, k_an.tail_intact() ? "" : " PAST-SCRATCH");
  line("InvSemiNaiveReduced", bw, "all m", h_isemi, k_syn.tail_intact() ? "" : " PAST-SCRATCH");
  line("PmlTableGen", bw, "", h_pml);
  line("Naive_AnalysisX", bw, "", h_naive);
  line("Naive_SynthesizeX", bw, "", h_inaive);
  line("P_eval", bw, "", h_peval);

  const std::size_t T = std::size_t(Ylm_TableSize(bw));
  Block space(T), trans_space(T);
  double **tables = Ylm_Pml_Table(bw, space.p, scratch.p);
  double **trans_tables = Transpose_Ylm_Pml_Table(tables, bw, trans_space.p);
  line("Ylm_Pml_Table", bw, "", fnv(space.p, T), space.tail_intact() ? "" : " PAST");
  line("Transpose_Ylm_Pml_Table", bw, "", fnv(trans_space.p, T),
       trans_space.tail_intact() ? "" : " PAST");
  std::free(trans_tables);
  std::free(tables);
}

}  // namespace

int main(int argc, char **argv) {
  std::vector<int> bws;
  bool quick = false;
  for (int i = 1; i < argc; ++i) {
    // Sizes given by hand replace the default list, and --quick then has no effect. An argument
    // that atoi reads as less than 1, such as 0 or a word, ends the run with status 2.
    if (std::strcmp(argv[i], "--quick") == 0)
      quick = true;
    else if (std::atoi(argv[i]) >= 1)
      bws.push_back(std::atoi(argv[i]));
    else {
      std::fprintf(stderr, "usage: %s [--quick] [bw ...]\n", argv[0]);
      return 2;
    }
  }
  if (bws.empty()) {
    // The quick list is 1 to 40, then 64, 65 and 127; the full list is 1 to 64 and then the nine
    // larger sizes below.
    for (int bw = 1; bw <= (quick ? 40 : 64); ++bw) bws.push_back(bw);
    for (int bw : {64, 65, 127}) {
      if (quick) bws.push_back(bw);
    }
    if (!quick)
      for (int bw : {65, 127, 128, 255, 256, 257, 384, 511, 512}) bws.push_back(bw);
  }
  for (int bw : bws) {
    one_order(bw);
    spherical(bw);
    // Flushed after each size, so the finished lines survive if a later size crashes while output
    // goes to a file.
    std::fflush(stdout);
  }
  // The status is 0 even when lines carry flags; the verdict lies in the printed text.
  return 0;
}
