// Tests of the Legendre tables of all orders: the block sizes against explicit
// sums, the row pointers against offsets summed here, every order's table bit
// for bit equal to the one-order builder's, the sampled tables of the
// transposed set regenerated rather than copied, and no write past the block.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "sphtrans.h"
#include "testutil.hpp"

namespace {

using namespace sphtrans_test;

// Doubles in the cosine-series table of order m, counted from the row rule:
// degree l keeps the indices k <= l - m%2 of the parity of l - m%2.
int cos_table_doubles(int m, int bw) {
  int n = 0;
  for (int l = m; l < bw; ++l)
    for (int k = 0; k <= l - m % 2; ++k) n += (k - (l - m)) % 2 == 0 ? 1 : 0;
  return n;
}

int naive_table_doubles(int m, int bw) { return 2 * bw * (bw - m); }

// off(m) for m = 0 .. bw: seminaive sizes below first_naive_order, sampled sizes from it on.
std::vector<int> offsets(int bw, int first_naive_order) {
  std::vector<int> off{0};
  for (int m = 0; m < bw; ++m)
    off.push_back(off.back() +
                  (m < first_naive_order ? cos_table_doubles(m, bw) : naive_table_doubles(m, bw)));
  return off;
}

std::vector<double> one_order_cos(int bw, int m) {
  std::vector<double> t(sz(TableSize(m, bw))), scratch(sz(9 * bw));
  CosPmlTableGen(bw, m, t.data(), scratch.data());
  return t;
}

std::vector<double> one_order_trans(int bw, int m) {
  std::vector<double> t = one_order_cos(bw, m), tt(t.size());
  Transpose_CosPmlTableGen(bw, m, t.data(), tt.data());
  return tt;
}

std::vector<double> one_order_pml(int bw, int m) {
  std::vector<double> t(sz(naive_table_doubles(m, bw))), scratch(sz(16 * bw));
  PmlTableGen(bw, m, t.data(), scratch.data());
  return t;
}

// Owns a pointer array returned by a builder.
struct Rows {
  double **rows;
  explicit Rows(double **r) : rows(r) {}
  ~Rows() { std::free(rows); }
  Rows(const Rows &) = delete;
  Rows &operator=(const Rows &) = delete;
};

// Checks entries 0 .. bw-1 of a pointer array against the offsets and each
// order's table against its one-order twin; `expected(m)` gives the twin.
template <class Twin>
void expect_tables(const char *builder, double **rows, double *block, int bw,
                   const std::vector<int> &off, int first_naive_order, Twin expected) {
  for (int m = 0; m < bw; ++m) {
    ASSERT_EQ(rows[m], block + off[sz(m)])
        << builder << "(bw=" << bw << ", first_naive_order=" << first_naive_order << ") entry " << m
        << " is at offset " << rows[m] - block;
    const std::vector<double> want = expected(m);
    ASSERT_EQ(sz(off[sz(m + 1)] - off[sz(m)]), want.size());
    const std::size_t at = first_bit_difference(rows[m], want.data(), want.size());
    ASSERT_EQ(at, want.size()) << builder << "(bw=" << bw
                               << ", first_naive_order=" << first_naive_order << ") order " << m
                               << " differs from the one-order table at " << at;
  }
}

// ---- sizes -------------------------------------------------------------------

TEST(AllOrderSizes, WorkedValues) {
  EXPECT_EQ(Ylm_TableSize(1), 1);
  EXPECT_EQ(Ylm_TableSize(4), 16);
  EXPECT_EQ(Ylm_TableSize(5), 29);
  EXPECT_EQ(Reduced_YlmTableSize(4, 2), 10);
  EXPECT_EQ(Reduced_Naive_TableSize(4, 2), 24);
  EXPECT_EQ(Reduced_Naive_TableSize(4, 0), 80);
  EXPECT_EQ(Reduced_YlmTableSize(4, 0), 0);
  EXPECT_EQ(Reduced_Naive_TableSize(4, 4), 0);
  EXPECT_EQ(offsets(4, 4), (std::vector<int>{0, 6, 10, 14, 16}));
  EXPECT_EQ(offsets(5, 5), (std::vector<int>{0, 9, 15, 22, 26, 29}));
  EXPECT_EQ(offsets(4, 2), (std::vector<int>{0, 6, 10, 26, 34}));
}

TEST(AllOrderSizes, ClosedFormsEqualExplicitSums) {
  for (int bw = 1; bw <= 64; ++bw) {
    int all = 0;
    for (int m = 0; m < bw; ++m) all += cos_table_doubles(m, bw);
    ASSERT_EQ(Ylm_TableSize(bw), all) << "Ylm_TableSize(" << bw << ")";
    ASSERT_EQ(Reduced_YlmTableSize(bw, bw), all)
        << "Reduced_YlmTableSize(" << bw << ", " << bw << ")";
    for (int f = 0; f <= bw; ++f) {
      int cos_part = 0, naive_part = 0;
      for (int m = 0; m < f; ++m) cos_part += cos_table_doubles(m, bw);
      for (int m = f; m < bw; ++m) naive_part += naive_table_doubles(m, bw);
      ASSERT_EQ(Reduced_YlmTableSize(bw, f), cos_part)
          << "Reduced_YlmTableSize(" << bw << ", " << f << ")";
      ASSERT_EQ(Reduced_Naive_TableSize(bw, f), naive_part)
          << "Reduced_Naive_TableSize(" << bw << ", " << f << ")";
      ASSERT_EQ(naive_part, bw * (bw - f) * (bw - f + 1))
          << "bw n (n+1) at bw " << bw << ", first_naive_order " << f;
    }
  }
}

// ---- all orders seminaive ------------------------------------------------------

TEST(YlmPmlTable, EveryOrderAtItsOffsetAndEqualToTheOneOrderTables) {
  for (int bw : {1, 2, 3, 4, 5, 8, 9, 16, 17, 33, 64}) {
    const std::vector<int> off = offsets(bw, bw);
    const std::size_t size = sz(Ylm_TableSize(bw));
    GuardedBuffer space(size), trans_space(size), scratch(sz(9 * bw));
    scratch.fill_garbage(sz(bw));
    Rows rows(Ylm_Pml_Table(bw, space.data(), scratch.data()));
    ASSERT_NE(rows.rows, nullptr);
    expect_tables("Ylm_Pml_Table", rows.rows, space.data(), bw, off, bw,
                  [&](int m) { return one_order_cos(bw, m); });
    EXPECT_TRUE(space.guards_intact() && scratch.guards_intact())
        << "Ylm_Pml_Table(" << bw << ") " << space.guard_damage() << scratch.guard_damage();

    const std::vector<double> before = space.snapshot();
    Rows trans(Transpose_Ylm_Pml_Table(rows.rows, bw, trans_space.data()));
    ASSERT_NE(trans.rows, nullptr);
    expect_tables("Transpose_Ylm_Pml_Table", trans.rows, trans_space.data(), bw, off, bw,
                  [&](int m) { return one_order_trans(bw, m); });
    EXPECT_TRUE(space.unchanged_since(before))
        << "Transpose_Ylm_Pml_Table(" << bw << ") wrote tablespace";
    EXPECT_TRUE(trans_space.guards_intact())
        << "Transpose_Ylm_Pml_Table(" << bw << ") " << trans_space.guard_damage();
  }
}

// ---- mixed seminaive and naive ---------------------------------------------------

// Builds both mixed sets for (bw, first_naive_order) and checks everything:
// offsets, the extra entry, the tables, the guards, and that the transposed
// set regenerates its sampled tables (the naive part of tablespace is
// poisoned before the transposing builder runs) and leaves scratch alone when
// no order is naive.
void check_mixed(int bw, int f) {
  const std::vector<int> off = offsets(bw, f);
  const std::size_t size = sz(Reduced_YlmTableSize(bw, f) + Reduced_Naive_TableSize(bw, f));
  ASSERT_EQ(size, sz(off.back()));
  GuardedBuffer space(size), trans_space(size), scratch(sz(f == bw ? 9 * bw : 16 * bw));
  scratch.fill_garbage(sz(bw * 1000 + f));
  Rows rows(SemiNaive_Naive_Pml_Table(bw, f, space.data(), scratch.data()));
  ASSERT_NE(rows.rows, nullptr);
  auto untransposed = [&](int m) { return m < f ? one_order_cos(bw, m) : one_order_pml(bw, m); };
  expect_tables("SemiNaive_Naive_Pml_Table", rows.rows, space.data(), bw, off, f, untransposed);
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_TRUE(space.guards_intact() && scratch.guards_intact())
      << "SemiNaive_Naive_Pml_Table(" << bw << ", " << f << ") " << space.guard_damage()
      << scratch.guard_damage();
  // The extra entry: the end of the cosine-series part (entry bw when f = bw).
  ASSERT_EQ(rows.rows[f], space.data() + off[sz(f)])
      << "SemiNaive_Naive_Pml_Table(" << bw << ", " << f << ") entry " << f;
  const std::vector<double> built = space.snapshot();

  for (std::size_t i = sz(off[sz(f)]); i < size; ++i) space[i] = std::nan("");
  const std::vector<double> poisoned = space.snapshot();
  scratch.fill_garbage(sz(bw * 1000 + f + 1));
  const std::vector<double> scratch_before = scratch.snapshot();
  Rows trans(
      Transpose_SemiNaive_Naive_Pml_Table(rows.rows, bw, f, trans_space.data(), scratch.data()));
  ASSERT_NE(trans.rows, nullptr);
  auto transposed = [&](int m) { return m < f ? one_order_trans(bw, m) : one_order_pml(bw, m); };
  expect_tables("Transpose_SemiNaive_Naive_Pml_Table", trans.rows, trans_space.data(), bw, off, f,
                transposed);
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_EQ(trans.rows[f], trans_space.data() + off[sz(f)])
      << "Transpose_SemiNaive_Naive_Pml_Table(" << bw << ", " << f << ") entry " << f;
  EXPECT_TRUE(trans_space.guards_intact() && scratch.guards_intact())
      << "Transpose_SemiNaive_Naive_Pml_Table(" << bw << ", " << f << ") "
      << trans_space.guard_damage() << scratch.guard_damage();
  EXPECT_TRUE(space.unchanged_since(poisoned))
      << "Transpose_SemiNaive_Naive_Pml_Table(" << bw << ", " << f << ") wrote tablespace";
  if (f == bw) {
    EXPECT_TRUE(scratch.unchanged_since(scratch_before))
        << "Transpose_SemiNaive_Naive_Pml_Table(" << bw << ", " << bw << ") touched scratch";
  }
  if (f == 0) {
    // Every order sampled: the two blocks hold the same numbers.
    EXPECT_TRUE(same_bits(trans_space.data(), built.data(), size))
        << "Transpose_SemiNaive_Naive_Pml_Table(" << bw << ", 0) differs from tablespace";
  }
}

TEST(SemiNaiveNaivePmlTable, EveryFirstNaiveOrder) {
  for (int bw : {1, 2, 3, 4, 5, 8, 9, 16, 17})
    for (int f = 0; f <= bw; ++f) {
      SCOPED_TRACE("bw " + std::to_string(bw) + ", first_naive_order " + std::to_string(f));
      check_mixed(bw, f);
    }
  for (int f : {0, 1, 31, 32, 63, 64}) {
    SCOPED_TRACE("bw 64, first_naive_order " + std::to_string(f));
    check_mixed(64, f);
  }
}

}  // namespace
