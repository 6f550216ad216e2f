// tablesynth coeffsFile outputFile bw: synthesis of samples on the 2bw x 2bw
// grid from a text file of order-packed coefficients, with the Legendre tables
// of all orders built once (every order seminaive) and one timed call of
// InvFST_semi_memo. Bad operands and files, and lost standard output, end
// with one line on standard error and status 1; an output file that is
// replaced changes only when completely written.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fftw3.h>
#include <sys/mman.h>
#include <unistd.h>

#include "cli.hpp"
#include "sphtrans.h"

namespace {

constexpr const char *kProgram = "tablesynth";
constexpr char kUsage[] = "Usage: tablesynth coeffsFile outputFile bw\n";

// Ylm_TableSize (bw): the cosine-series tables of all orders.
constexpr std::int64_t all_tables_size(std::int64_t bw) {
  std::int64_t total = 0;
  for (std::int64_t m = 0; m < bw; ++m) total += sphtrans_cli::table_size(m, bw);
  return total;
}

// The library sizes its blocks in int: the valid bandwidths keep them there
// (the tables would overflow from bw = 2344 on).
constexpr bool sizes_fit(std::int64_t b) {
  return sphtrans_cli::fits_int(4 * b * b) && sphtrans_cli::fits_int(8 * b * b + 10 * b) &&
         sphtrans_cli::fits_int(all_tables_size(b));
}
static_assert(sizes_fit(SPHTRANS_MAX_BW));

}  // namespace

int main(int argc, char **argv) {
  if (argc < 4) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  sphtrans_cli::remove_temporary_file_on_signals();
  int bw = 0;
  if (std::string problem = sphtrans_cli::parse_bandwidth(argv[3], &bw); !problem.empty())
    return sphtrans_cli::fail(kProgram, problem);

  const std::size_t n = std::size_t(bw), coeff_count = n * n, sample_count = 4 * n * n;
  const std::size_t table_doubles =
      std::size_t(Reduced_Naive_TableSize(bw, bw)) + std::size_t(Reduced_YlmTableSize(bw, bw));

  // The eight blocks, allocated in this order and freed in the reverse one.
  enum {
    kCoeffsRe,
    kCoeffsIm,
    kSamplesRe,
    kSamplesIm,
    kPlanning,
    kScratch,
    kTables,
    kTransTables,
    kBlocks
  };
  const std::size_t sizes[kBlocks] = {coeff_count,   coeff_count,  sample_count,
                                      sample_count,  4 * n,        8 * n * n + 10 * n,
                                      table_doubles, table_doubles};
  double *block[kBlocks] = {};
  double **seminaive_naive_table = nullptr, **trans_seminaive_naive_table = nullptr;
  fftw_plan dct_plan = nullptr, fft_plan = nullptr;
  sphtrans_cli::FftwReserve reserve;
  auto release = [&]() {
    if (fft_plan != nullptr) fftw_destroy_plan(fft_plan);
    if (dct_plan != nullptr) fftw_destroy_plan(dct_plan);
    std::free(trans_seminaive_naive_table);
    std::free(seminaive_naive_table);
    for (int i = kBlocks - 1; i >= 0; --i) std::free(block[i]);
    reserve.release();
  };
  auto out_of_memory = [&]() {
    release();
    errno = ENOMEM;
    std::perror("Error in allocating memory");
    return 1;
  };

  if (!reserve.take()) return out_of_memory();
  for (int i = 0; i < kBlocks; ++i)
    if ((block[i] = sphtrans_cli::alloc_doubles(sizes[i])) == nullptr) return out_of_memory();
  // The transform reads both table blocks end to end: huge pages spare it TLB
  // misses. Advice the kernel does not take changes nothing.
  for (int i : {kTables, kTransTables}) {
    const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const std::uintptr_t from = (std::uintptr_t(block[i]) + page - 1) / page * page;
    const std::uintptr_t to = std::uintptr_t(block[i] + sizes[i]) / page * page;
    if (to > from) madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
  }
  reserve.release();  // the table builders plan from here on
  double *coeffs_re = block[kCoeffsRe], *coeffs_im = block[kCoeffsIm];
  double *samples_re = block[kSamplesRe], *samples_im = block[kSamplesIm];
  double *scratch = block[kScratch];

  std::fputs("Generating seminaive_naive tables...\n", stdout);
  seminaive_naive_table = SemiNaive_Naive_Pml_Table(bw, bw, block[kTables], scratch);
  if (seminaive_naive_table == nullptr) return out_of_memory();

  std::fputs("Generating trans_seminaive_naive tables...\n", stdout);
  trans_seminaive_naive_table = Transpose_SemiNaive_Naive_Pml_Table(seminaive_naive_table, bw, bw,
                                                                    block[kTransTables], scratch);
  if (trans_seminaive_naive_table == nullptr) return out_of_memory();

  // Both plans are made on the arrays where InvFST_semi_memo runs them, so that
  // alignment and the split-array distances are those of execution: the DCT
  // from the kernel region into synth_re (synth_im lies an even number of
  // doubles further on, so it shares the alignment), the DFT in the exchanged
  // positions (rows_im, rows_re, samples_im, samples_re). The planning block
  // keeps its place in the allocation order; nothing plans on it or reads it.
  dct_plan = sphtrans_plan_dct(bw, scratch + sphtrans_inv_memo_kernel(bw),
                               scratch + sphtrans_synth_re(bw), FFTW_REDFT01, 0);
  fft_plan = sphtrans_plan_inverse_dft(bw, scratch, scratch + sphtrans_rows_im(bw), samples_re,
                                       samples_im);
  if (dct_plan == nullptr || fft_plan == nullptr) {
    release();
    return sphtrans_cli::fail(
        kProgram, "FFTW could not plan the transforms of bandwidth " + std::to_string(bw));
  }

  if (std::string problem = sphtrans_cli::read_number_pairs("coefficient file", argv[1],
                                                            coeff_count, coeffs_re, coeffs_im);
      !problem.empty()) {
    release();
    return sphtrans_cli::fail(kProgram, problem);
  }

  const double t0 = csecond();
  InvFST_semi_memo(coeffs_re, coeffs_im, samples_re, samples_im, bw, trans_seminaive_naive_table,
                   scratch, 0, bw, &dct_plan, &fft_plan);
  const double t1 = csecond();
  std::fprintf(stderr, "inv time \t = %.4e\n", t1 - t0);

  std::fputs("about to write out samples\n", stdout);
  if (std::string problem = sphtrans_cli::write_value_pairs("output file", argv[2], samples_re,
                                                            samples_im, sample_count);
      !problem.empty()) {
    release();
    return sphtrans_cli::fail(kProgram, problem);
  }
  std::fputs("finished writing samples\n", stdout);

  release();
  // The samples are complete and stay; the lost progress lines still fail the run.
  if (std::string problem = sphtrans_cli::flush_standard_output("the progress lines");
      !problem.empty())
    return sphtrans_cli::fail(kProgram, problem);
  return 0;
}
