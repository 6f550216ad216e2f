// The transforms of the two gateways with the library called directly, for the
// Octave tests to compare with: reads the real then the imaginary parts of
// one input (raw doubles), runs FST_semi_fly or InvFST_semi_fly with plans
// made on their arrays of execution, and writes the output parts the same way.
//   gateway_direct analysis|synthesis bw real_data input_file output_file
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fftw3.h>

#include "regions.hpp"
#include "sphtrans.h"

namespace {

// The vectors' sizes set how much is read, so the caller must size both before the call. A file
// too short for the two parts fails, while bytes beyond them are ignored.
bool read_parts(const char *path, std::vector<double> &re, std::vector<double> &im) {
  std::FILE *f = std::fopen(path, "rb");
  if (f == nullptr) return false;
  const bool ok = std::fread(re.data(), sizeof(double), re.size(), f) == re.size() &&
                  std::fread(im.data(), sizeof(double), im.size(), f) == im.size();
  std::fclose(f);
  return ok;
}

bool write_parts(const char *path, const std::vector<double> &re, const std::vector<double> &im) {
  std::FILE *f = std::fopen(path, "wb");
  if (f == nullptr) return false;
  bool ok = std::fwrite(re.data(), sizeof(double), re.size(), f) == re.size() &&
            std::fwrite(im.data(), sizeof(double), im.size(), f) == im.size();
  // fclose stands first so that the stream is closed even after a failed write. Its result counts
  // because buffered data may reach the disk only here.
  ok = std::fclose(f) == 0 && ok;
  return ok;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 6 ||
      (std::strcmp(argv[1], "analysis") != 0 && std::strcmp(argv[1], "synthesis") != 0)) {
    std::fprintf(stderr, "usage: gateway_direct analysis|synthesis bw real_data in out\n");
    return 2;
  }
  const bool analysis = std::strcmp(argv[1], "analysis") == 0;
  const int bw = std::atoi(argv[2]);
  const int real_data = std::atoi(argv[3]);
  // Text without digits reads as 0 through atoi and so is refused here, before any size is
  // computed from bw.
  if (bw < 1 || bw > 1024) {
    std::fprintf(stderr, "gateway_direct: bandwidth %s out of range\n", argv[2]);
    return 2;
  }
  // A grid has (2 bw)^2 samples and a spectrum bw^2 coefficients: bw = 8 gives 256 and 64.
  // Analysis goes from the first size to the second, synthesis the other way.
  const std::size_t grid = 4 * sphtrans_detail::sq(bw), coeffs = sphtrans_detail::sq(bw);
  std::vector<double> in_re(analysis ? grid : coeffs), in_im(in_re.size());
  std::vector<double> out_re(analysis ? coeffs : grid), out_im(out_re.size());
  std::vector<double> scratch(10 * sphtrans_detail::sq(bw) + 24 * std::size_t(bw));
  std::vector<double> weights(4 * std::size_t(bw));
  if (!read_parts(argv[4], in_re, in_im)) {
    std::fprintf(stderr, "gateway_direct: cannot read %s\n", argv[4]);
    return 1;
  }

  using namespace sphtrans_detail;
  // The plans below keep raw pointers into scratch and the data vectors, so none of these may be
  // resized until the plans are destroyed.
  double *s = scratch.data();
  if (analysis) {
    fftw_plan dct = plan_dct(bw, s + ForwardFlyRegions::kernel(bw),
                             s + ForwardFlyRegions::kernel(bw) + 2 * bw, FFTW_REDFT10);
    fftw_plan fft =
        plan_forward_dft(bw, in_re.data(), in_im.data(), s, s + ForwardFlyRegions::rows_im(bw));
    makeweights(bw, weights.data());
    FST_semi_fly(in_re.data(), in_im.data(), out_re.data(), out_im.data(), bw, s, real_data, bw,
                 &dct, &fft, weights.data());
    fftw_destroy_plan(fft);
    fftw_destroy_plan(dct);
  } else {
    // Synthesis runs its Fourier step last, from the rows in scratch straight into the output
    // vectors, whereas the analysis plan starts from the input vectors.
    fftw_plan dct = plan_dct(bw, s + InverseRegions::kernel_fly(bw),
                             s + InverseRegions::synth_re(bw), FFTW_REDFT01);
    fftw_plan fft =
        plan_inverse_dft(bw, s, s + InverseRegions::rows_im(bw), out_re.data(), out_im.data());
    InvFST_semi_fly(in_re.data(), in_im.data(), out_re.data(), out_im.data(), bw, s, real_data, bw,
                    &dct, &fft);
    fftw_destroy_plan(fft);
    fftw_destroy_plan(dct);
  }

  // Exit status 1 stands for a file that cannot be read or written, 2 for bad operands.
  if (!write_parts(argv[5], out_re, out_im)) {
    std::fprintf(stderr, "gateway_direct: cannot write %s\n", argv[5]);
    return 1;
  }
  return 0;
}
