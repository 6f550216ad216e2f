// Tests of the cosine-series tables of one order: the size and offset closed
// forms against counts made from the row rule, the table entries against the
// exact cosine coefficients of the long-double reference functions, and the
// transposed table against a regrouping written here from the row rule.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "reference.hpp"
#include "sphtrans.h"
#include "testutil.hpp"

namespace {

using sphtrans_ref::ld;
using namespace sphtrans_test;

// ---- the row rule, written out ----------------------------------------------
// Degree l's row of order m keeps the cosine indices k of the parity of l - m%2
// with k <= l - m%2; the rows of degrees m .. bw-1 lie back to back.

bool has_index(int m, int l, int k) { return k >= 0 && k <= l - m % 2 && (k - (l - m)) % 2 == 0; }

int row_length(int m, int l) {
  int count = 0;
  for (int k = 0; k <= l; ++k) count += has_index(m, l, k) ? 1 : 0;
  return l < m ? 0 : count;
}

std::vector<int> row_starts(int m, int bw) {  // entry l - m: start of degree l; last entry: size
  std::vector<int> starts{0};
  for (int l = m; l < bw; ++l) starts.push_back(starts.back() + row_length(m, l));
  return starts;
}

// The transposed table made by hand: for k = 0, 1, .. the entries of index k
// of every degree that has one, degrees ascending.
std::vector<double> regroup(const std::vector<double> &table, int m, int bw) {
  const std::vector<int> starts = row_starts(m, bw);
  std::vector<double> out;
  for (int k = 0; k < bw; ++k)
    for (int l = m; l < bw; ++l)
      if (has_index(m, l, k)) out.push_back(table[sz(starts[sz(l - m)] + (k - (l - m) % 2) / 2)]);
  return out;
}

struct Tables {
  std::vector<double> table, trans;
};

// Builds both tables of (bw, m) into guarded arrays of exactly TableSize
// doubles with a guarded scratch of exactly 9bw, checking every guard.
Tables build(int bw, int m, int scratch_fill = 0) {
  const int size = TableSize(m, bw);
  GuardedBuffer table(sz(size)), trans(sz(size)), scratch(sz(9 * bw));
  if (scratch_fill == 0) scratch.fill(0.0);
  if (scratch_fill == 1) scratch.fill_nan();
  if (scratch_fill == 2) scratch.fill_garbage(1000 + sz(bw * 64 + m));
  CosPmlTableGen(bw, m, table.data(), scratch.data());
  const std::vector<double> built = table.snapshot();
  Transpose_CosPmlTableGen(bw, m, table.data(), trans.data());
  EXPECT_TRUE(table.unchanged_since(built))
      << "Transpose_CosPmlTableGen(" << bw << ", " << m << ") wrote its input";
  EXPECT_TRUE(table.guards_intact())
      << "CosPmlTableGen(" << bw << ", " << m << ") " << table.guard_damage();
  EXPECT_TRUE(scratch.guards_intact())
      << "CosPmlTableGen(" << bw << ", " << m << ") scratch " << scratch.guard_damage();
  EXPECT_TRUE(trans.guards_intact())
      << "Transpose_CosPmlTableGen(" << bw << ", " << m << ") " << trans.guard_damage();
  return {built, trans.snapshot()};
}

// ---- size functions ----------------------------------------------------------

TEST(CosSizes, WorkedLists) {
  struct Case {
    int bw;
    std::vector<int> sizes;  // TableSize (m, bw), m = 0 .. bw-1
  };
  const Case cases[] = {{1, {1}},
                        {4, {6, 4, 4, 2}},
                        {5, {9, 6, 7, 4, 3}},
                        {7, {16, 12, 14, 10, 10, 6, 4}},
                        {8, {20, 16, 18, 14, 14, 10, 8, 4}}};
  for (const Case &c : cases)
    for (int m = 0; m < c.bw; ++m)
      EXPECT_EQ(TableSize(m, c.bw), c.sizes[sz(m)]) << "TableSize(" << m << ", " << c.bw << ")";

  const int order3[] = {0, 2, 4, 7, 10}, order2[] = {0, 2, 4, 7, 10, 14};
  for (int l = 3; l <= 7; ++l)
    EXPECT_EQ(NewTableOffset(3, l), order3[l - 3]) << "NewTableOffset(3, " << l << ")";
  for (int l = 2; l <= 7; ++l)
    EXPECT_EQ(NewTableOffset(2, l), order2[l - 2]) << "NewTableOffset(2, " << l << ")";

  struct Rows {
    int bw, m;
    std::vector<int> lengths;  // Transpose_RowSize (k, m, bw), k = 0 .. K-1
  };
  const Rows rows[] = {{8, 2, {3, 3, 3, 3, 2, 2, 1, 1}},
                       {8, 3, {3, 2, 3, 2, 2, 1, 1}},
                       {7, 3, {2, 2, 2, 2, 1, 1}},
                       {4, 1, {2, 1, 1}},
                       {5, 2, {2, 1, 2, 1, 1}}};
  for (const Rows &r : rows)
    for (std::size_t k = 0; k < r.lengths.size(); ++k)
      EXPECT_EQ(Transpose_RowSize(int(k), r.m, r.bw), r.lengths[k])
          << "Transpose_RowSize(" << k << ", " << r.m << ", " << r.bw << ")";
}

TEST(CosSizes, ClosedFormsEqualCountsFromTheRowRule) {
  for (int bw = 1; bw <= 65; ++bw)
    for (int m = 0; m < bw; ++m) {
      const std::vector<int> starts = row_starts(m, bw);
      for (int l = m - 3; l < m; ++l)
        EXPECT_EQ(RowSize(m, l), 0) << "RowSize(" << m << ", " << l << ")";
      for (int l = m; l < bw; ++l)
        ASSERT_EQ(RowSize(m, l), row_length(m, l)) << "RowSize(" << m << ", " << l << ")";
      for (int l = m; l <= bw; ++l)
        ASSERT_EQ(NewTableOffset(m, l), starts[sz(l - m)])
            << "NewTableOffset(" << m << ", " << l << ")";
      ASSERT_EQ(TableSize(m, bw), starts.back()) << "TableSize(" << m << ", " << bw << ")";

      const int rows = m % 2 == 0 ? bw : bw - 1;
      int total = 0;
      for (int k = 0; k < rows; ++k) {
        int count = 0;
        for (int l = m; l < bw; ++l) count += has_index(m, l, k) ? 1 : 0;
        ASSERT_EQ(Transpose_RowSize(k, m, bw), count)
            << "Transpose_RowSize(" << k << ", " << m << ", " << bw << ")";
        total += count;
      }
      if (m % 2 == 1) {
        ASSERT_EQ(Transpose_RowSize(bw - 1, m, bw), 0)
            << "Transpose_RowSize(" << bw - 1 << ", " << m << ", " << bw << ")";
      }
      ASSERT_EQ(total, TableSize(m, bw)) << "rows of order " << m << " at bw " << bw;
    }
}

// ---- table values --------------------------------------------------------------

TEST(CosPmlTableGen, WorkedExamplesToSixDecimals) {
  struct Case {
    int bw, m;
    std::vector<double> table;    // by position, six decimals
    std::vector<int> trans_from;  // the table position behind each transposed position
  };
  const Case cases[] = {
      {4, 1, {-2.449490, -3.872983, -3.436932, -4.050463}, {0, 2, 1, 3}},
      {5,
       2,
       {1.530931, -1.082532, 1.432055, -1.432055, 0.994369, 0.937500, -1.640625},
       {0, 4, 2, 1, 5, 3, 6}},
      {4, 0, {2.000000, 2.449490, 1.118034, 2.371708, 1.403122, 2.338536}, {0, 2, 1, 4, 3, 5}},
  };
  for (const Case &c : cases) {
    const Tables t = build(c.bw, c.m);
    ASSERT_EQ(t.table.size(), c.table.size());
    for (std::size_t i = 0; i < c.table.size(); ++i)
      EXPECT_NEAR(t.table[i], c.table[i], 5e-7)
          << "CosPmlTableGen(" << c.bw << ", " << c.m << ") position " << i;
    for (std::size_t i = 0; i < c.trans_from.size(); ++i)
      EXPECT_EQ(bits_of(t.trans[i]), bits_of(t.table[sz(c.trans_from[i])]))
          << "Transpose_CosPmlTableGen(" << c.bw << ", " << c.m << ") position " << i;
  }
}

TEST(CosPmlTableGen, ClosedFormEntries) {
  // The P(0, 0) constant lies 3.5 units below 1/sqrt(2), so these entries sit
  // a few units off their mathematical values: compare with the constant itself.
  const ld p00 = sphtrans_ref::kP00;
  for (int bw : {1, 2, 3, 4, 5, 8, 16, 17, 64, 255, 256}) {
    const ld root = std::sqrt(ld(bw));
    // Order 0, degree 0: the constant P(0, 0) has the single coefficient
    // 2bw * P(0, 0) from the transform, scaled by P(0, 0) / sqrt(bw).
    const ld first = 2.0L * p00 * p00 * root;
    EXPECT_LE(std::fabs(build(bw, 0).table[0] - first), eps_times(4) * first)
        << "CosPmlTableGen(" << bw << ", 0)[0]";
    if (bw >= 2) {
      // Order 1, degree 1: P(1, 1) / sin t = -sqrt(3/4) is constant.
      const ld want = -root * std::sqrt(0.75L) * 2.0L * p00;
      EXPECT_LE(std::fabs(build(bw, 1).table[0] - want), eps_times(4) * -want)
          << "CosPmlTableGen(" << bw << ", 1)[0]";
    }
  }
  const Tables one = build(1, 0);
  ASSERT_EQ(one.table.size(), 1u);
  EXPECT_NEAR(one.table[0], 1.0, eps_times(8)) << "CosPmlTableGen(1, 0)";
  EXPECT_EQ(bits_of(one.trans[0]), bits_of(one.table[0])) << "Transpose_CosPmlTableGen(1, 0)";
}

TEST(CosPmlTableGen, AgreesWithExactCosineCoefficients) {
  for (int bw : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64}) {
    for (int m = 0; m < bw; ++m) {
      const std::vector<double> got = build(bw, m).table;
      const std::vector<ld> want = sphtrans_ref::cosine_table(m, bw);
      ASSERT_EQ(got.size(), want.size()) << "TableSize(" << m << ", " << bw << ")";
      // Measured against the largest entry of the degree's row: the recurrence
      // errors of the node values spread over all cosine indices by the DCT.
      const std::vector<int> starts = row_starts(m, bw);
      const double tol = eps_times(4.0 * (bw + m) + 8);
      double worst = 0.0;
      std::size_t worst_i = 0;
      for (int l = m; l < bw; ++l) {
        const std::size_t a = sz(starts[sz(l - m)]), b = sz(starts[sz(l - m + 1)]);
        const long double row_max = max_abs(want.data() + a, b - a);
        for (std::size_t i = a; i < b; ++i) {
          const double e = double(std::fabs(ld(got[i]) - want[i]) / row_max);
          if (!(e <= worst)) {
            worst = e;
            worst_i = i;
          }
        }
      }
      EXPECT_LE(worst, tol) << "CosPmlTableGen(" << bw << ", " << m << ") worst at position "
                            << worst_i;
    }
  }
}

// ---- transposed table ----------------------------------------------------------

TEST(TransposeCosPmlTableGen, IsThePlainRegroupingForEveryOrder) {
  std::vector<int> bws;
  for (int bw = 1; bw <= 40; ++bw) bws.push_back(bw);
  for (int bw : {63, 64, 65, 128}) bws.push_back(bw);
  for (int bw : bws)
    for (int m = 0; m < bw; ++m) {
      const Tables t = build(bw, m);
      const std::vector<double> want = regroup(t.table, m, bw);
      ASSERT_EQ(want.size(), t.trans.size());
      const std::size_t at = first_bit_difference(t.trans.data(), want.data(), want.size());
      ASSERT_EQ(at, want.size()) << "Transpose_CosPmlTableGen(" << bw << ", " << m << ") position "
                                 << at;
      if (m == bw - 1) {
        ASSERT_TRUE(same_bits(t.trans.data(), t.table.data(), t.table.size()))
            << "Transpose_CosPmlTableGen(" << bw << ", " << m << ") is not a copy";
      }
    }
}

// ---- scratch ---------------------------------------------------------------------

TEST(CosPmlTableGen, ScratchContentsChangeNoBit) {
  for (int bw : {1, 2, 3, 4, 5, 8, 17, 32})
    for (int m = 0; m < bw; ++m) {
      const Tables clean = build(bw, m, 0);
      for (int fill : {1, 2}) {
        const Tables dirty = build(bw, m, fill);
        const std::size_t at =
            first_bit_difference(clean.table.data(), dirty.table.data(), clean.table.size());
        EXPECT_EQ(at, clean.table.size()) << "CosPmlTableGen(" << bw << ", " << m
                                          << ") depends on scratch contents at position " << at;
      }
    }
}

}  // namespace
