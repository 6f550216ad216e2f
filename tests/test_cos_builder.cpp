// The cosine-table builder of the transforms on the fly shares one DCT plan
// and the node values between the orders of a call, while the one-order
// kernels and PmlTableGen use the same scratch between its builds. Every
// table it builds must be, bit for bit, the one CosPmlTableGen builds.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cospmls.hpp"
#include "sphtrans.h"

namespace {

bool same_bits(const std::vector<double> &a, const std::vector<double> &b, std::size_t n) {
  return std::memcmp(a.data(), b.data(), n * sizeof(double)) == 0;
}

// What the transforms do to the builder's scratch between builds: the
// kernels write its first 4bw doubles, a sampled table all 16bw.
enum class Between { nothing, kernels, sampled_table };

void check(int bw, Between between) {
  const std::size_t b = std::size_t(bw);
  std::vector<double> scratch(16 * b), own(16 * b), table(2 * b * b), want(2 * b * b);
  sphtrans_detail::CosTableBuilder builder(bw, scratch.data());
  for (int m = 0; m < bw; ++m) {
    builder.build(m, table.data());
    CosPmlTableGen(bw, m, want.data(), own.data());
    ASSERT_TRUE(same_bits(table, want, std::size_t(TableSize(m, bw))))
        << "CosTableBuilder(" << bw << ").build(" << m << ") differs from CosPmlTableGen";
    if (between == Between::kernels) {
      for (std::size_t i = 0; i < 4 * b; ++i) scratch[i] = -1.0e300;
    } else if (between == Between::sampled_table && m % 3 == 1) {
      PmlTableGen(bw, m, table.data(), scratch.data());
      builder.forget_nodes();
    }
  }
  builder.release();
}

TEST(CosTableBuilder, EveryOrderAsCosPmlTableGenBuildsIt) {
  for (int bw : {1, 2, 3, 4, 5, 7, 8, 9, 16, 17, 63, 64, 65})
    for (Between between : {Between::nothing, Between::kernels, Between::sampled_table})
      check(bw, between);
}

}  // namespace
