// globefilter signal_file filter_file output_file bw: convolution of a real
// signal grid with the zonal part of a real filter grid on the sphere, by
// Conv2Sphere_semi_fly (tables on the fly, memory of order bw^2). Bad operands
// and files, a non-finite result and lost standard output end with one line on
// standard error and status 1; an output file that is replaced changes only
// when completely written.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cli.hpp"
#include "sphtrans.h"

namespace {

constexpr const char *kProgram = "globefilter";
constexpr char kUsage[] = "Usage: globefilter signal_file filter_file output_file bw\n";

// The valid bandwidths keep the grids and the scratch of 14bw^2 + 26bw
// doubles within int, and so the products (2i + 1) * (2j + 1) < 8bw^2 of
// the convolution's weights.
constexpr bool sizes_fit(std::int64_t b) {
  return sphtrans_cli::fits_int(4 * b * b) && sphtrans_cli::fits_int(14 * b * b + 26 * b) &&
         sphtrans_cli::fits_int((4 * b - 1) * (2 * b - 1));
}
static_assert(sizes_fit(SPHTRANS_MAX_BW));

bool all_finite(const double *values, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    if (!std::isfinite(values[i])) return false;
  return true;
}

double largest_magnitude(const double *values, std::size_t count) {
  double largest = 0.0;
  for (std::size_t i = 0; i < count; ++i) largest = std::fmax(largest, std::fabs(values[i]));
  return largest;
}

// Why the convolution of two finite grids came back non-finite. Overflow then
// gives NaN everywhere as often as infinities (inf - inf in the transforms),
// so the result does not tell; the inputs do. Every stage of the convolution
// grows its values by a power of bw well below 2^256, so with magnitudes below
// 2^768 in each grid and in their product no value can overflow, and the only
// cause left is the NaN fill of a convolution that could not get its weights
// or plans.
std::string nonfinite_cause(const double *signal, const double *filter, std::size_t count) {
  const double s = largest_magnitude(signal, count), f = largest_magnitude(filter, count);
  int es = 0, ef = 0;
  std::frexp(s, &es);
  std::frexp(f, &ef);
  if (es <= 768 && ef <= 768 && es + ef <= 768)
    return "the convolution could not get the memory or FFTW plans it needs (its result is "
           "NaN)";
  char text[160];
  std::snprintf(text, sizeof text,
                "the values overflow: the convolution of a signal up to %.3g with a filter up "
                "to %.3g exceeds the range of double",
                s, f);
  return text;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc < 5) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  sphtrans_cli::remove_temporary_file_on_signals();
  int bw = 0;
  if (std::string problem = sphtrans_cli::parse_bandwidth(argv[4], &bw); !problem.empty())
    return sphtrans_cli::fail(kProgram, problem);
  const std::size_t n = std::size_t(bw), N = 4 * n * n;

  // The seven blocks, obtained in this order and freed in the reverse one.
  enum { kSignalRe, kSignalIm, kFilterRe, kFilterIm, kResultRe, kResultIm, kScratch, kBlocks };
  const std::size_t sizes[kBlocks] = {N, N, N, N, N, N, 14 * n * n + 26 * n};
  double *block[kBlocks] = {};
  sphtrans_cli::FftwReserve reserve;
  auto release = [&block, &reserve]() {
    for (int i = kBlocks - 1; i >= 0; --i) std::free(block[i]);
    reserve.release();
  };
  bool obtained = reserve.take();
  for (int i = 0; i < kBlocks && obtained; ++i)
    obtained = (block[i] = sphtrans_cli::alloc_doubles(sizes[i])) != nullptr;
  if (!obtained) {
    release();
    errno = ENOMEM;
    std::perror("Error in allocating memory");
    return 1;
  }
  // The reading and the convolution, which plans and holds back its own
  // reserve, take their memory from here on.
  reserve.release();
  double *signal_re = block[kSignalRe], *signal_im = block[kSignalIm];
  double *filter_re = block[kFilterRe], *filter_im = block[kFilterIm];
  double *result_re = block[kResultRe], *result_im = block[kResultIm];

  std::fputs("Reading signal file...\n", stdout);
  std::string problem = sphtrans_cli::read_numbers("signal file", argv[1], N, signal_re);
  if (problem.empty()) {
    std::fputs("Reading filter file...\n", stdout);
    problem = sphtrans_cli::read_numbers("filter file", argv[2], N, filter_re);
  }
  if (!problem.empty()) {
    release();
    return sphtrans_cli::fail(kProgram, problem);
  }
  std::memset(signal_im, 0, N * sizeof(double));
  std::memset(filter_im, 0, N * sizeof(double));

  std::fputs("Calling Conv2Sphere_semi_fly()\n", stdout);
  Conv2Sphere_semi_fly(signal_re, signal_im, filter_re, filter_im, result_re, result_im, bw,
                       block[kScratch]);
  // The grids as read are finite, so a non-finite result is an overflow or
  // the convolution's own failure.
  if (!all_finite(result_re, N)) {
    problem = nonfinite_cause(signal_re, filter_re, N);
    release();
    return sphtrans_cli::fail(kProgram, problem);
  }

  std::fputs("Writing output file...\n", stdout);
  problem = sphtrans_cli::write_values("output file", argv[3], result_re, N);
  release();
  if (!problem.empty()) return sphtrans_cli::fail(kProgram, problem);
  // The result is complete and stays; the lost progress lines still fail the run.
  problem = sphtrans_cli::flush_standard_output("the progress lines");
  if (!problem.empty()) return sphtrans_cli::fail(kProgram, problem);
  return 0;
}
