// legendrebench m bw loops: accuracy and speed of the seminaive Legendre
// transform pair of one order. Random coefficients in [-1, 1) are synthesised
// and analysed again `loops` times; the report gives the mean and sample
// standard deviation of the per-run largest absolute and relative errors and
// the mean processor time of each transform. Operands outside the domain, and
// allocation or planning failures, end with one line on standard error.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <fftw3.h>

#include "cli.hpp"
#include "sphtrans.h"

namespace {

constexpr const char *kProgram = "legendrebench";
constexpr char kUsage[] = "Usage: legendrebench m bw loops\n";

// The valid bandwidths keep every size within int, and so makeweights'
// products (2i + 1) * (2j + 1) < 8bw^2; TableSize (0, bw) is the largest table.
constexpr bool sizes_fit(std::int64_t b) {
  return sphtrans_cli::fits_int(sphtrans_cli::table_size(0, b)) && sphtrans_cli::fits_int(9 * b) &&
         sphtrans_cli::fits_int((4 * b - 1) * (2 * b - 1));
}
static_assert(sizes_fit(SPHTRANS_MAX_BW));

// The operands m, bw, loops in argv order; the first bad one is reported.
std::string parse_operands(char **argv, int *m, int *bw, int *loops) {
  std::string problem = sphtrans_cli::parse_int_operand("m", argv[1], m);
  if (problem.empty()) problem = sphtrans_cli::parse_int_operand("bw", argv[2], bw);
  if (problem.empty()) problem = sphtrans_cli::parse_int_operand("loops", argv[3], loops);
  if (problem.empty()) problem = sphtrans_cli::parse_bandwidth(argv[2], bw);
  if (!problem.empty()) return problem;
  if (*m < 0 || *m >= *bw)
    return "m must lie in 0 .. bw-1 = 0 .. " + std::to_string(*bw - 1) + ", got " +
           std::to_string(*m);
  if (*loops < 1) return "loops must be at least 1, got " + std::to_string(*loops);
  if (!sphtrans_cli::fits_memory(*loops))
    return "loops = " + std::to_string(*loops) + " is too large for this address space";
  return {};
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 4) {
    std::fwrite(kUsage, 1, sizeof kUsage - 1, stdout);
    return 0;
  }
  int m = 0, bw = 0, loops = 0;
  if (std::string problem = parse_operands(argv, &m, &bw, &loops); !problem.empty())
    return sphtrans_cli::fail(kProgram, problem);

  const std::size_t n = std::size_t(bw), count = std::size_t(bw - m);
  // The eleven arrays, allocated in this order and freed in the reverse one.
  enum {
    kSamples,
    kCoeffs,
    kResult,
    kTable,
    kTransTable,
    kTheta,
    kSinValues,
    kRelerr,
    kAbserr,
    kScratch,
    kWeights,
    kArrays
  };
  const char *const names[kArrays] = {
      "samples", "coeffs", "result",  "cospml_table", "trans_cospml_table", "theta", "sin_values",
      "relerr",  "abserr", "scratch", "weights"};
  const std::size_t sizes[kArrays] = {2 * n,
                                      count,
                                      count,
                                      std::size_t(TableSize(m, bw)),
                                      std::size_t(TableSize(m, bw)),
                                      2 * n,
                                      2 * n,
                                      std::size_t(loops),
                                      std::size_t(loops),
                                      9 * n,
                                      4 * n};
  double *array[kArrays] = {};
  auto release = [&array](int upto) {
    for (int i = upto - 1; i >= 0; --i) std::free(array[i]);
  };
  // Out of memory, the message is printed without taking any.
  sphtrans_cli::FftwReserve reserve;
  if (!reserve.take()) {
    std::fprintf(stderr, "%s: cannot allocate the reserve for FFTW (%zu bytes): %s\n", kProgram,
                 sphtrans_cli::FftwReserve::kBytes, std::strerror(errno));
    return 1;
  }
  for (int i = 0; i < kArrays; ++i) {
    array[i] = sphtrans_cli::alloc_doubles(sizes[i]);
    if (array[i] == nullptr) {
      const int err = errno;
      release(i);
      reserve.release();
      std::fprintf(stderr, "%s: cannot allocate %s (%zu doubles): %s\n", kProgram, names[i],
                   sizes[i], std::strerror(err));
      return 1;
    }
  }
  reserve.release();  // FFTW plans from here on
  double *samples = array[kSamples], *coeffs = array[kCoeffs], *result = array[kResult];
  double *cospml_table = array[kTable], *trans_cospml_table = array[kTransTable];
  double *theta = array[kTheta], *sin_values = array[kSinValues];
  double *relerr = array[kRelerr], *abserr = array[kAbserr];
  double *scratch = array[kScratch], *weights = array[kWeights];

  ArcCosEvalPts(2 * bw, theta);
  for (int j = 0; j < 2 * bw; ++j) sin_values[j] = std::sin(theta[j]);

  // Each plan is made on the arrays its kernel runs it on: the analysis from
  // scratch[0, 2bw) into scratch[2bw, 4bw), the synthesis from scratch[0, 2bw)
  // into samples. FFTW_ESTIMATE leaves both untouched.
  fftw_plan analysis_plan =
      fftw_plan_r2r_1d(2 * bw, scratch, scratch + 2 * bw, FFTW_REDFT10, FFTW_ESTIMATE);
  fftw_plan synthesis_plan =
      fftw_plan_r2r_1d(2 * bw, scratch, samples, FFTW_REDFT01, FFTW_ESTIMATE);
  if (analysis_plan == nullptr || synthesis_plan == nullptr) {
    if (synthesis_plan != nullptr) fftw_destroy_plan(synthesis_plan);
    if (analysis_plan != nullptr) fftw_destroy_plan(analysis_plan);
    release(kArrays);
    return sphtrans_cli::fail(
        kProgram, "FFTW could not plan the cosine transforms of length " + std::to_string(2 * bw));
  }

  makeweights(bw, weights);
  CosPmlTableGen(bw, m, cospml_table, scratch);
  Transpose_CosPmlTableGen(bw, m, cospml_table, trans_cospml_table);

  srand48(std::time(nullptr));

  double sum_abserr = 0.0, sum_relerr = 0.0, total_inverse = 0.0, total_forward = 0.0;
  for (int i = 0; i < loops; ++i) {
    for (int j = 0; j < bw - m; ++j) coeffs[j] = 2.0 * (drand48() - 0.5);

    const double t0 = csecond();
    InvSemiNaiveReduced(coeffs, bw, m, samples, trans_cospml_table, sin_values, scratch,
                        &synthesis_plan);
    const double t1 = csecond();
    total_inverse = (t1 - t0) + total_inverse;

    const double t2 = csecond();
    SemiNaiveReduced(samples, bw, m, result, scratch, cospml_table, weights, &analysis_plan);
    const double t3 = csecond();
    total_forward = (t3 - t2) + total_forward;

    relerr[i] = 0.0;
    abserr[i] = 0.0;
    for (int j = 0; j < bw - m; ++j) {
      const double d = std::fabs(coeffs[j] - result[j]);
      const double rel = d / (std::fabs(coeffs[j]) + std::pow(10.0, -50.0));
      if (!(abserr[i] > d)) abserr[i] = d;
      if (!(relerr[i] > rel)) relerr[i] = rel;
    }
    sum_abserr += abserr[i];
    sum_relerr += relerr[i];
  }

  const double L = loops;
  const double avg_abserr = sum_abserr / L, avg_relerr = sum_relerr / L;
  double s_abs = 0.0, s_rel = 0.0;
  for (int i = 0; i < loops; ++i) {
    s_abs += (avg_abserr - abserr[i]) * (avg_abserr - abserr[i]);
    s_rel += (avg_relerr - relerr[i]) * (avg_relerr - relerr[i]);
  }
  // One run has no spread to estimate: the undivided sums (0) are printed.
  const double sd_abs = loops != 1 ? std::sqrt(s_abs / double(loops - 1)) : s_abs;
  const double sd_rel = loops != 1 ? std::sqrt(s_rel / double(loops - 1)) : s_rel;

  std::fprintf(stdout, "bw = %d\tm = %d\n", bw, m);
  std::fprintf(stdout, "loops = %d\n", loops);
  std::fprintf(stdout, "Average r-o error:\t\t %.4e\t", avg_abserr);
  std::fprintf(stdout, "std dev: %.4e\n", sd_abs);
  std::fprintf(stdout, "Average (r-o)/o error:\t\t %.4e\t", avg_relerr);
  std::fprintf(stdout, "std dev: %.4e\n\n", sd_rel);
  std::fprintf(stdout, "average forward time = %.4e\n", total_forward / L);
  std::fprintf(stdout, "average inverse time = %.4e\n", total_inverse / L);

  fftw_destroy_plan(synthesis_plan);
  fftw_destroy_plan(analysis_plan);
  release(kArrays);

  // The report is the program's whole output: losing it is a failure.
  if (std::string problem = sphtrans_cli::flush_standard_output("the report"); !problem.empty())
    return sphtrans_cli::fail(kProgram, problem);
  return 0;
}
