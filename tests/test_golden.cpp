// The library's numerical contract held bit for bit. Two kinds of evidence:
// - golden values (tests/golden/golden_values.hpp), derived by a script from
//   the library's own literals and order of operations, apart from its code,
//   each also checked here to lie within a few units in the last place of the
//   exact value;
// - golden hashes of the output bits of every transform on fixed inputs,
//   recorded below.
// Values that pass through sin, cos, pow or FFTW, and every hash, hold only on
// the platform they were made on; elsewhere these tests say why and skip.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <gnu/libc-version.h>
#endif

#include "golden/golden_values.hpp"
#include "reference.hpp"
#include "transform_fixture.hpp"

namespace {

using sphtrans_ref::ld;
using namespace tfx;

// ---- the platform ------------------------------------------------------------

// FFTW's planner picks its codelets by the SIMD it finds, and the C library's
// sin, cos and pow pick theirs by FMA and AVX2: all of it changes last bits.
std::string cpu_features() {
  // The names are appended in a fixed order, avx, avx2, fma, so that the whole list can be
  // compared as one string with the recorded one: a processor with all three gives "avx avx2 fma".
  // On a machine that is not x86 the string stays empty, which counts as a feature list like the
  // others.
  std::string s;
#if defined(__x86_64__) || defined(__i386__)
  // Fills the data that __builtin_cpu_supports reads. The compiler's runtime also does this before
  // main, so the explicit call matters just for a caller that runs earlier, such as a static
  // initializer.
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx")) s += "avx ";
  if (__builtin_cpu_supports("avx2")) s += "avx2 ";
  if (__builtin_cpu_supports("fma")) s += "fma ";
#endif
  // Drops the blank left after the last name. The test for emptiness is needed because pop_back on
  // an empty string is undefined, and the string is empty where no feature was found.
  if (!s.empty()) s.pop_back();
  return s;
}

// Empty on the platform the golden values and hashes were made on, otherwise
// what differs.
std::string platform_difference() {
  // Four properties are compared as exact strings: machine, C library version, FFTW version and
  // processor features. Each mismatch adds its own clause to the result instead of returning at
  // once, so a skip message names all the differences together. Callers take an empty result to
  // mean that bits may be compared.
  const golden::Platform &p = golden::kDerivedOn;
#if defined(__x86_64__)
  // The machine is fixed when the test is compiled, while the C library version below is asked of
  // the library loaded at run time. A binary carried to another system is therefore judged by the
  // library it really runs with.
  const std::string machine = "x86_64";
#else
  const std::string machine = "not x86_64";
#endif
#if defined(__GLIBC__)
  const std::string libc = gnu_get_libc_version();
#else
  // This text stands in for a version number, so that another C library shows up in the message as
  // a difference instead of needing a case of its own.
  const std::string libc = "other than glibc";
#endif
  // The clauses end in "; " and are joined as they come. The text is meant for a reader; the code
  // asks just whether it is empty.
  std::string why;
  if (machine != p.machine) why += "machine " + machine + " (recorded on " + p.machine + "); ";
  if (libc != p.libc) why += "C library " + libc + " (recorded with " + p.libc + "); ";
  // fftw_version is a plain character array, so it is made a std::string first: the comparison is
  // then one of text and not of addresses.
  if (std::string(fftw_version) != p.fftw)
    why += std::string(fftw_version) + " (recorded with " + p.fftw + "); ";
  // Equality is asked for, not a minimum: a processor with more features than the recorded one
  // counts as different too, since the libraries may then choose other code paths and round
  // differently.
  if (cpu_features() != p.cpu)
    why += "processor features '" + cpu_features() + "' (recorded with '" + p.cpu + "'); ";
  // Empty here means that all four comparisons agreed.
  return why;
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in: inside a
// helper it would leave the helper and the test would go on to compare bits. The do-while makes it
// one statement that takes its semicolon. Checks placed before it in a test have already run, and
// their failures stand even when the rest is skipped.
#define SKIP_OFF_THE_RECORDED_PLATFORM()                                                          \
  do {                                                                                            \
    const std::string why = platform_difference();                                                \
    if (!why.empty()) GTEST_SKIP() << "bits recorded on another platform, not compared: " << why; \
  } while (0)

// Distance from the exact value in units in the last place of `scale` (the
// value itself, or the largest of a row whose small entries carry the
// rounding of the large ones).
double ulps(double got, ld exact, ld scale) {
  // A double has 53 significant bits, so between 2^e and 2^(e+1) neighbours lie 2^(e-52) apart. A
  // scale of 1 gives e = 0 and a unit of 2^-52; a scale of 0.75 gives e = -1 and 2^-53. The
  // exponent ignores the sign, so a negative scale works as well, but a zero scale has no exponent
  // and must not be passed.
  const ld unit = std::ldexp(1.0L, std::ilogb(scale) - 52);
  // The subtraction is done in the reference's type ld, after widening the double. Rounding the
  // exact value to double first would hide errors smaller than one unit, which are part of what is
  // measured.
  return double(std::fabs(ld(got) - exact) / unit);
}

// ---- golden values -----------------------------------------------------------

// Square roots and quotients only: the same bits on every IEEE platform.
TEST(GoldenValues, RecurrenceCoefficients) {
  // Two steps are taken for each entry: the golden number is held against the reference formula
  // within a tolerance, then the library against the golden number bit for bit. A failure of the
  // first points at the golden table, a failure of the second at the library. The running worst
  // error is kept for the report at the end.
  double worst = 0;
  for (const golden::Recurrence &g : golden::kRecurrence) {
    // Six roundings, halved under the root: within 3 units of the exact value.
    const double an_ulps =
        ulps(g.an, sphtrans_ref::recurrence_an(g.m, g.l), sphtrans_ref::recurrence_an(g.m, g.l));
    // The golden value is what is judged here, not yet the library's. EXPECT lets the loop go on,
    // so one bad entry does not hide the others.
    EXPECT_LE(an_ulps, 3.0) << "golden L2_an(" << g.m << ", " << g.l << ") = " << hex(g.an);
    worst = std::max(worst, an_ulps);
    // At l = m the coefficient is expected to be zero, and zero has no unit in the last place to
    // measure by, so that case goes to the direct comparison in the else branch. For l > m the
    // negated reference value serves as the scale; its sign has no effect on the unit.
    if (g.l > g.m) {
      const double cn_ulps =
          ulps(g.cn, sphtrans_ref::recurrence_cn(g.m, g.l), -sphtrans_ref::recurrence_cn(g.m, g.l));
      EXPECT_LE(cn_ulps, 3.0) << "golden L2_cn(" << g.m << ", " << g.l << ") = " << hex(g.cn);
      worst = std::max(worst, cn_ulps);
    } else {
      // EXPECT_EQ on doubles takes 0.0 and -0.0 as equal. The comparison of bits further down then
      // also holds the library to the sign that the golden table has.
      EXPECT_EQ(g.cn, 0.0) << "golden L2_cn(" << g.m << ", " << g.l << ")";
    }
    // Comparing the bit patterns is stricter than comparing the values: it tells 0.0 from -0.0,
    // and it gives a plain answer where a NaN would be unequal even to itself.
    EXPECT_EQ(bits_of(L2_an(g.m, g.l)), bits_of(g.an))
        << "L2_an(" << g.m << ", " << g.l << ") = " << hex(L2_an(g.m, g.l)) << ", golden "
        << hex(g.an);
    EXPECT_EQ(bits_of(L2_cn(g.m, g.l)), bits_of(g.cn))
        << "L2_cn(" << g.m << ", " << g.l << ") = " << hex(L2_cn(g.m, g.l)) << ", golden "
        << hex(g.cn);
  }
  report("golden L2_an, L2_cn: at most " + std::to_string(worst) + " ulp from the exact values");
}

TEST(GoldenValues, WeightsOfBandwidthEight) {
  const int bw = 8;
  // An ASSERT, because the loops below index the golden array up to 4 * bw - 1, that is 31 for bw
  // = 8. With a table of another size they would read past its end or leave entries unchecked.
  ASSERT_EQ(std::size(golden::kWeightsBw8), std::size_t(4 * bw));
  // One reference weight per colatitude, 2 * bw of them. The library's array is twice as long, so
  // each reference weight is used twice in the loop.
  const std::vector<ld> fejer = sphtrans_ref::fejer_weights(bw);
  double worst = 0;
  for (int i = 0; i < 4 * bw; ++i) {
    // The array holds two runs of 2 * bw weights over the same colatitudes. With bw = 8, i = 5
    // gives j = 5 and one sine, and i = 21 gives the same j = 5 with two sines.
    const int j = i % (2 * bw), sines = i < 2 * bw ? 1 : 2;
    const ld a = sphtrans_ref::grid_theta(j, bw);
    // The reference weight already contains one sine, so the first half takes it as it is and the
    // second half multiplies by sin(a) once more.
    const ld exact = fejer[std::size_t(j)] * (sines == 1 ? 1.0L : std::sin(a));
    // Each sine of the weight's own angle takes that angle with its rounding,
    // which near the south pole the sine magnifies by a / sin(a) (31 at the
    // last colatitude); the first half holds one such sine, the second two.
    // A few units more for the sum of bw terms and the products.
    const double allowance = 4.0 + double(sines * a / std::sin(a));
    // Each weight is its own scale, so small weights near the poles are held to their own last
    // place. At the last colatitude, where a / sin(a) is about 31, the allowance is about 4 + 31 =
    // 35 units in the first half and 4 + 62 = 66 in the second; near the north pole, where the
    // ratio is close to 1, it is about 5 and 6.
    const double e = ulps(golden::kWeightsBw8[i], exact, exact);
    EXPECT_LE(e, allowance) << "golden makeweights(8)[" << i
                            << "] = " << hex(golden::kWeightsBw8[i]);
    // The allowance changes from entry to entry, so the worst case is kept as a fraction of it: 1
    // means that the limit was just reached. Raw units from different colatitudes could not be
    // compared with one another.
    worst = std::max(worst, e / allowance);
  }
  report("golden makeweights(8): at most " + std::to_string(worst) +
         " of the allowance 4 + (sines) a / sin(a) ulp from Fejer's weights");

  // Placed after the check of the golden numbers and its report, which do not call makeweights and
  // so can run on any platform. What follows compares the library's own bits, which hold just
  // where they were recorded.
  SKIP_OFF_THE_RECORDED_PLATFORM();
  std::vector<double> w(std::size_t(4 * bw));
  makeweights(bw, w.data());
  for (int i = 0; i < 4 * bw; ++i)
    EXPECT_EQ(bits_of(w[std::size_t(i)]), bits_of(golden::kWeightsBw8[i]))
        << "makeweights(8)[" << i << "] = " << hex(w[std::size_t(i)]) << ", golden "
        << hex(golden::kWeightsBw8[i]);
}

// The golden starting values are first checked against the reference, within an allowance that
// grows with the order, and then the library is compared with them bit for bit. The first half
// does not call Pmm_L2, so it also runs where the second is skipped.
TEST(GoldenValues, StartingFunctionPmm) {
  double worst = 0;
  for (const golden::Pmm &g : golden::kPmm) {
    // The reference gets the cosine and sine of the very double that the library is given,
    // evaluated in the wider type. The rounding of the angle itself is thus common to both sides
    // and does not count as an error. Entry 0 of the column is the one at degree l = m.
    const ld exact =
        sphtrans_ref::legendre_column_xs(g.m, g.m, std::cos(ld(g.theta)), std::sin(ld(g.theta)))[0];
    // The sine's rounding, up to half a unit, is raised to the m-th power;
    // the factor takes about 2m rounded steps, whose errors partly cancel.
    const double allowance = 4.0 + 0.75 * g.m;
    // The allowance is 4 units at m = 0 and 4 + 12 = 16 at m = 16. The value is its own scale, so
    // the measure stays relative even where a high power of the sine makes the value very small.
    const double e = ulps(g.value, exact, std::fabs(exact));
    EXPECT_LE(e, allowance) << "golden Pmm_L2(" << g.m << ") at " << hex(g.theta) << " = "
                            << hex(g.value);
    worst = std::max(worst, e / allowance);
  }
  report("golden Pmm_L2: at most " + std::to_string(worst) + " of the allowance 4 + 3m/4 ulp");

  SKIP_OFF_THE_RECORDED_PLATFORM();
  for (const golden::Pmm &g : golden::kPmm) {
    // The golden entry is const and the function takes its arguments by address, so the angle is
    // copied into a local. The result starts at 0.0: a call that wrote nothing would show as a
    // mismatch wherever the golden value is not zero.
    double theta = g.theta, value = 0.0;
    Pmm_L2(g.m, &theta, 1, &value);
    EXPECT_EQ(bits_of(value), bits_of(g.value))
        << "Pmm_L2(" << g.m << ") at " << hex(g.theta) << " = " << hex(value) << ", golden "
        << hex(g.value);
  }
}

// Ties a golden table to the order m it was made for, so that one loop can treat both. It does not
// own the entries but points at the golden arrays; the size has to be carried along because it is
// lost once an array is passed as a pointer.
struct GoldenTable {
  int m;
  const double *entries;
  std::size_t size;
};

// Each table is judged row by row against exact coefficients, then rebuilt by the library and
// compared by bits. The two orders cover an even and an odd case, m = 0 and m = 3, and m = 0 needs
// a correction of its starting value.
TEST(GoldenValues, CosineTablesOfBandwidthEight) {
  const int bw = 8;
  const GoldenTable tables[] = {{0, golden::kCosTableBw8M0, std::size(golden::kCosTableBw8M0)},
                                {3, golden::kCosTableBw8M3, std::size(golden::kCosTableBw8M3)}};
  for (const GoldenTable &t : tables) {
    // The offsets used below come from the library's layout functions, so the golden table must
    // have the size that the same layout gives. A mismatch ends the test before an index can run
    // past the array.
    ASSERT_EQ(t.size, std::size_t(TableSize(t.m, bw)));
    // The recurrence over the degrees is linear in its starting function, so another starting
    // constant scales the whole table by one factor. For order 0 a single multiplication of every
    // entry therefore brings the reference to the library's literal, and what is left to measure
    // is rounding.
    std::vector<ld> exact = sphtrans_ref::cosine_table(t.m, bw, true);
    // Order 0 starts from the P(0, 0) literal, not from 1/sqrt(2).
    if (t.m == 0)
      for (ld &e : exact) e *= sphtrans_ref::kP00 / std::sqrt(0.5L);
    // Reset for each table, so that each report line speaks of its own order.
    double worst = 0;
    for (int l = t.m; l < bw; ++l) {
      // Row l takes up the entries from a up to but not including b, where b is the start of the
      // next row. For the last row, l = bw - 1, this asks for the offset of degree bw, which has
      // to be the end of the table.
      const std::size_t a = std::size_t(NewTableOffset(t.m, l)),
                        b = std::size_t(NewTableOffset(t.m, l + 1));
      // The largest entry of the row sets the unit for the whole row. Measured by its own size, a
      // coefficient that nearly cancels to zero would seem wildly wrong while its absolute error
      // is no larger than that of its neighbours.
      const ld row_max = max_abs(exact.data() + a, b - a);
      for (std::size_t i = a; i < b; ++i) {
        // Each degree step rounds its two coefficients and four operations;
        // the transform and the scaling a few more.
        const double allowance = 4.0 + 2.0 * (l - t.m);
        // The first row of a table, l = m, is allowed 4 units. Every further degree adds 2: the
        // last row, l = 7, is allowed 4 + 2 * 7 = 18 units for m = 0 and 4 + 2 * 4 = 12 for m = 3.
        const double e = ulps(t.entries[i], exact[i], row_max);
        EXPECT_LE(e, allowance) << "golden CosPmlTableGen(8, " << t.m << ")[" << i
                                << "] = " << hex(t.entries[i]);
        worst = std::max(worst, e / allowance);
      }
    }
    report("golden CosPmlTableGen(8, " + std::to_string(t.m) + "): at most " +
           std::to_string(worst) +
           " of the allowance 4 + 2(l - m) ulp of the row's largest entry from the exact "
           "coefficients at the library's node cosines");
  }

  // The comparison with the reference above has covered the golden tables on any platform; from
  // here on the library builds its own.
  SKIP_OFF_THE_RECORDED_PLATFORM();
  // Working space for the table builder, 9 * bw = 72 doubles. Both builds share it, one after the
  // other, while each table gets a new buffer of exactly its own size.
  GuardedBuffer scratch(std::size_t(9 * bw));
  for (const GoldenTable &t : tables) {
    GuardedBuffer table(t.size);
    CosPmlTableGen(bw, t.m, table.data(), scratch.data());
    for (std::size_t i = 0; i < t.size; ++i)
      EXPECT_EQ(bits_of(table[i]), bits_of(t.entries[i]))
          << "CosPmlTableGen(8, " << t.m << ")[" << i << "] = " << hex(table[i]) << ", golden "
          << hex(t.entries[i]);
  }
}

// ---- golden hashes -------------------------------------------------------------

// FNV-1a over the bytes of both parts.
std::uint64_t hash_of(const Pair &p) {
  // The start value, the multiplier and the order of the walk, all real parts and then all
  // imaginary parts, are built into the recorded hashes. A change to any of them would change the
  // hashes without any change in the transforms, and the whole table would have to be recorded
  // again.
  std::uint64_t h = 1469598103934665603ULL;
  for (const GuardedBuffer *part : {&p.re, &p.im})
    for (std::size_t i = 0; i < part->size(); ++i) {
      const std::uint64_t bits = bits_of((*part)[i]);
      // The bytes are taken from the 64-bit pattern by shifts, lowest first, so the result does
      // not depend on how the machine orders bytes in memory. The product wraps modulo 2^64, which
      // is well defined for an unsigned type. As bits are hashed and not values, 0.0 and -0.0 give
      // different hashes.
      for (int b = 0; b < 64; b += 8) h = (h ^ ((bits >> b) & 0xFF)) * 1099511628211ULL;
    }
  return h;
}

// The first four fields together are the key by which a produced case finds its recorded one; the
// hash is what is compared. The name is a pointer that is not owned, so it has to point at text
// that outlives the entry.
struct Recorded {
  const char *function;
  int bw, real_data, first_naive_order;  // zonal transforms and convolutions: bw
  std::uint64_t hash;
};

// Writes a case in the very form of a line of kRecorded, with indentation and trailing comma, so
// that printed rows can be pasted into the table. The failure for a case without a recorded hash
// uses it too.
std::string row(const Recorded &r) {
  char text[128];
  // The hash is padded to 16 digits, so one with a leading zero keeps its column, as in
  // 0x026b54ce5d22d4b2. The cast is needed because %llx expects unsigned long long, while
  // std::uint64_t is unsigned long on some platforms. The longest name leaves ample room in the
  // 128 characters.
  std::snprintf(text, sizeof text, "    {\"%s\", %d, %d, %d, 0x%016llxULL},", r.function, r.bw,
                r.real_data, r.first_naive_order, static_cast<unsigned long long>(r.hash));
  return text;
}

// The output bits of every transform, both variants, on the fixed inputs of
// hashes_of below. A change of any of these hashes is a change of the
// library's numerical contract. To re-record them, on the platform of
// golden::kDerivedOn and only when the contract is meant to change, run
//   SPHTRANS_GOLDEN_PRINT=1 build/ci/tests/test_golden --gtest_filter='*GoldenHashes*'
// and paste the rows it prints (instead of comparing) here.
const Recorded kRecorded[] = {
    {"InvFST_semi_fly", 1, 0, 0, 0x7de47da4ae404013ULL},
    {"FST_semi_fly", 1, 0, 0, 0x89ae58ebb1756426ULL},
    {"InvFST_semi_memo", 1, 0, 0, 0x7de47da4ae404013ULL},
    {"FST_semi_memo", 1, 0, 0, 0x89ae58ebb1756426ULL},
    {"InvFST_semi_fly", 1, 1, 0, 0x7de47da4ae404013ULL},
    {"FST_semi_fly", 1, 1, 0, 0x89ae58ebb1756426ULL},
    {"InvFST_semi_memo", 1, 1, 0, 0x7de47da4ae404013ULL},
    {"FST_semi_memo", 1, 1, 0, 0x89ae58ebb1756426ULL},
    {"InvFST_semi_fly", 1, 0, 1, 0xfd443a5c509acff3ULL},
    {"FST_semi_fly", 1, 0, 1, 0xee1c7b5378fb7f9aULL},
    {"InvFST_semi_memo", 1, 0, 1, 0xfd443a5c509acff3ULL},
    {"FST_semi_memo", 1, 0, 1, 0xee1c7b5378fb7f9aULL},
    {"InvFST_semi_fly", 1, 1, 1, 0xfd443a5c509acff3ULL},
    {"FST_semi_fly", 1, 1, 1, 0xee1c7b5378fb7f9aULL},
    {"InvFST_semi_memo", 1, 1, 1, 0xfd443a5c509acff3ULL},
    {"FST_semi_memo", 1, 1, 1, 0xee1c7b5378fb7f9aULL},
    {"FZT_semi_fly", 1, 0, 1, 0xee1c7b5378fb7f9aULL},
    {"FZT_semi_memo", 1, 0, 1, 0xee1c7b5378fb7f9aULL},
    {"FZT_semi_fly", 1, 1, 1, 0x653066836887b3c8ULL},
    {"FZT_semi_memo", 1, 1, 1, 0x653066836887b3c8ULL},
    {"Conv2Sphere_semi_fly", 1, 1, 1, 0x571f35d494638fcbULL},
    {"Conv2Sphere_semi_memo", 1, 1, 1, 0x571f35d494638fcbULL},
    {"InvFST_semi_fly", 2, 0, 0, 0x75eb2123bd8de58aULL},
    {"FST_semi_fly", 2, 0, 0, 0x3675a9129209a717ULL},
    {"InvFST_semi_memo", 2, 0, 0, 0x75eb2123bd8de58aULL},
    {"FST_semi_memo", 2, 0, 0, 0x3675a9129209a717ULL},
    {"InvFST_semi_fly", 2, 1, 0, 0x399838df9e69ea0aULL},
    {"FST_semi_fly", 2, 1, 0, 0xbf5ad83e9028a731ULL},
    {"InvFST_semi_memo", 2, 1, 0, 0x399838df9e69ea0aULL},
    {"FST_semi_memo", 2, 1, 0, 0xbf5ad83e9028a731ULL},
    {"InvFST_semi_fly", 2, 0, 1, 0xe71bce2fb1e584efULL},
    {"FST_semi_fly", 2, 0, 1, 0x58c9cd3afc887927ULL},
    {"InvFST_semi_memo", 2, 0, 1, 0xe71bce2fb1e584efULL},
    {"FST_semi_memo", 2, 0, 1, 0x58c9cd3afc887927ULL},
    {"InvFST_semi_fly", 2, 1, 1, 0x56b9189eee947872ULL},
    {"FST_semi_fly", 2, 1, 1, 0x2d8311f61cf45701ULL},
    {"InvFST_semi_memo", 2, 1, 1, 0x56b9189eee947872ULL},
    {"FST_semi_memo", 2, 1, 1, 0x2d8311f61cf45701ULL},
    {"InvFST_semi_fly", 2, 0, 2, 0xba062e4733a6752cULL},
    {"FST_semi_fly", 2, 0, 2, 0x90deb320c55c5485ULL},
    {"InvFST_semi_memo", 2, 0, 2, 0xba062e4733a6752cULL},
    {"FST_semi_memo", 2, 0, 2, 0x90deb320c55c5485ULL},
    {"InvFST_semi_fly", 2, 1, 2, 0x6d031ebae7530070ULL},
    {"FST_semi_fly", 2, 1, 2, 0xc273e6cb006c8271ULL},
    {"InvFST_semi_memo", 2, 1, 2, 0x6d031ebae7530070ULL},
    {"FST_semi_memo", 2, 1, 2, 0xc273e6cb006c8271ULL},
    {"FZT_semi_fly", 2, 0, 2, 0x99c079d125557b91ULL},
    {"FZT_semi_memo", 2, 0, 2, 0x99c079d125557b91ULL},
    {"FZT_semi_fly", 2, 1, 2, 0x97bae4cb2b8a9ea1ULL},
    {"FZT_semi_memo", 2, 1, 2, 0x97bae4cb2b8a9ea1ULL},
    {"Conv2Sphere_semi_fly", 2, 1, 2, 0xb0a0ce119acf846eULL},
    {"Conv2Sphere_semi_memo", 2, 1, 2, 0xb0a0ce119acf846eULL},
    {"InvFST_semi_fly", 3, 0, 0, 0xacb470edc6c6695dULL},
    {"FST_semi_fly", 3, 0, 0, 0x5880e003bddbddceULL},
    {"InvFST_semi_memo", 3, 0, 0, 0xacb470edc6c6695dULL},
    {"FST_semi_memo", 3, 0, 0, 0x5880e003bddbddceULL},
    {"InvFST_semi_fly", 3, 1, 0, 0xa0abf3d2ae73584fULL},
    {"FST_semi_fly", 3, 1, 0, 0x3c12fa526a663965ULL},
    {"InvFST_semi_memo", 3, 1, 0, 0xa0abf3d2ae73584fULL},
    {"FST_semi_memo", 3, 1, 0, 0x3c12fa526a663965ULL},
    {"InvFST_semi_fly", 3, 0, 1, 0xd81916bf586f6931ULL},
    {"FST_semi_fly", 3, 0, 1, 0x3c1ab461d948e677ULL},
    {"InvFST_semi_memo", 3, 0, 1, 0xd81916bf586f6931ULL},
    {"FST_semi_memo", 3, 0, 1, 0x3c1ab461d948e677ULL},
    {"InvFST_semi_fly", 3, 1, 1, 0xc2cc7ce452862510ULL},
    {"FST_semi_fly", 3, 1, 1, 0x813c52ed524a0e98ULL},
    {"InvFST_semi_memo", 3, 1, 1, 0xc2cc7ce452862510ULL},
    {"FST_semi_memo", 3, 1, 1, 0x813c52ed524a0e98ULL},
    {"InvFST_semi_fly", 3, 0, 3, 0x1b9c7c317a062c6bULL},
    {"FST_semi_fly", 3, 0, 3, 0xfacf220548940f51ULL},
    {"InvFST_semi_memo", 3, 0, 3, 0x1b9c7c317a062c6bULL},
    {"FST_semi_memo", 3, 0, 3, 0xfacf220548940f51ULL},
    {"InvFST_semi_fly", 3, 1, 3, 0xde7b2dc0c935d336ULL},
    {"FST_semi_fly", 3, 1, 3, 0x42efb9d09cad9964ULL},
    {"InvFST_semi_memo", 3, 1, 3, 0xde7b2dc0c935d336ULL},
    {"FST_semi_memo", 3, 1, 3, 0x42efb9d09cad9964ULL},
    {"FZT_semi_fly", 3, 0, 3, 0x2606aeea3c4fec38ULL},
    {"FZT_semi_memo", 3, 0, 3, 0x2606aeea3c4fec38ULL},
    {"FZT_semi_fly", 3, 1, 3, 0x35bf3ed159ec90dbULL},
    {"FZT_semi_memo", 3, 1, 3, 0x35bf3ed159ec90dbULL},
    {"Conv2Sphere_semi_fly", 3, 1, 3, 0x8680c333f2cb77f3ULL},
    {"Conv2Sphere_semi_memo", 3, 1, 3, 0x8680c333f2cb77f3ULL},
    {"InvFST_semi_fly", 5, 0, 0, 0xc14cacec3672b945ULL},
    {"FST_semi_fly", 5, 0, 0, 0x10f3fdfe025f2684ULL},
    {"InvFST_semi_memo", 5, 0, 0, 0xc14cacec3672b945ULL},
    {"FST_semi_memo", 5, 0, 0, 0x10f3fdfe025f2684ULL},
    {"InvFST_semi_fly", 5, 1, 0, 0x685f3cc9205b5f46ULL},
    {"FST_semi_fly", 5, 1, 0, 0x68a9c810ced5cd7bULL},
    {"InvFST_semi_memo", 5, 1, 0, 0x685f3cc9205b5f46ULL},
    {"FST_semi_memo", 5, 1, 0, 0x68a9c810ced5cd7bULL},
    {"InvFST_semi_fly", 5, 0, 2, 0x79587d70b24ab972ULL},
    {"FST_semi_fly", 5, 0, 2, 0xae42a59f4b7cfcedULL},
    {"InvFST_semi_memo", 5, 0, 2, 0x79587d70b24ab972ULL},
    {"FST_semi_memo", 5, 0, 2, 0xae42a59f4b7cfcedULL},
    {"InvFST_semi_fly", 5, 1, 2, 0x12514194e3c1aa5aULL},
    {"FST_semi_fly", 5, 1, 2, 0x933f8e570067cd0bULL},
    {"InvFST_semi_memo", 5, 1, 2, 0x12514194e3c1aa5aULL},
    {"FST_semi_memo", 5, 1, 2, 0x933f8e570067cd0bULL},
    {"InvFST_semi_fly", 5, 0, 5, 0x64323c312aae956eULL},
    {"FST_semi_fly", 5, 0, 5, 0xd09815ec4e9a676fULL},
    {"InvFST_semi_memo", 5, 0, 5, 0x64323c312aae956eULL},
    {"FST_semi_memo", 5, 0, 5, 0xd09815ec4e9a676fULL},
    {"InvFST_semi_fly", 5, 1, 5, 0x20994e15af7c80f5ULL},
    {"FST_semi_fly", 5, 1, 5, 0x814f474f67f28afbULL},
    {"InvFST_semi_memo", 5, 1, 5, 0x20994e15af7c80f5ULL},
    {"FST_semi_memo", 5, 1, 5, 0x814f474f67f28afbULL},
    {"FZT_semi_fly", 5, 0, 5, 0x4d0f045220a8a4c0ULL},
    {"FZT_semi_memo", 5, 0, 5, 0x4d0f045220a8a4c0ULL},
    {"FZT_semi_fly", 5, 1, 5, 0x3a4db2567006f7b4ULL},
    {"FZT_semi_memo", 5, 1, 5, 0x3a4db2567006f7b4ULL},
    {"Conv2Sphere_semi_fly", 5, 1, 5, 0x7bd0a6a15ac7edafULL},
    {"Conv2Sphere_semi_memo", 5, 1, 5, 0x7bd0a6a15ac7edafULL},
    {"InvFST_semi_fly", 8, 0, 0, 0x389c52c990c43b68ULL},
    {"FST_semi_fly", 8, 0, 0, 0xba175f02aeb2dac5ULL},
    {"InvFST_semi_memo", 8, 0, 0, 0x389c52c990c43b68ULL},
    {"FST_semi_memo", 8, 0, 0, 0xba175f02aeb2dac5ULL},
    {"InvFST_semi_fly", 8, 1, 0, 0xad376b51dd6f67f5ULL},
    {"FST_semi_fly", 8, 1, 0, 0xa209c45f62aa06dfULL},
    {"InvFST_semi_memo", 8, 1, 0, 0xad376b51dd6f67f5ULL},
    {"FST_semi_memo", 8, 1, 0, 0xa209c45f62aa06dfULL},
    {"InvFST_semi_fly", 8, 0, 4, 0x1bde94f5173fb3c7ULL},
    {"FST_semi_fly", 8, 0, 4, 0xbc953e5e522beacdULL},
    {"InvFST_semi_memo", 8, 0, 4, 0x1bde94f5173fb3c7ULL},
    {"FST_semi_memo", 8, 0, 4, 0xbc953e5e522beacdULL},
    {"InvFST_semi_fly", 8, 1, 4, 0xf8845c3320c0ced4ULL},
    {"FST_semi_fly", 8, 1, 4, 0xfa58c17f9ca24608ULL},
    {"InvFST_semi_memo", 8, 1, 4, 0xf8845c3320c0ced4ULL},
    {"FST_semi_memo", 8, 1, 4, 0xfa58c17f9ca24608ULL},
    {"InvFST_semi_fly", 8, 0, 8, 0x32c5a4c3ab733105ULL},
    {"FST_semi_fly", 8, 0, 8, 0xdb070416906d68fbULL},
    {"InvFST_semi_memo", 8, 0, 8, 0x32c5a4c3ab733105ULL},
    {"FST_semi_memo", 8, 0, 8, 0xdb070416906d68fbULL},
    {"InvFST_semi_fly", 8, 1, 8, 0x8ffe09187314a058ULL},
    {"FST_semi_fly", 8, 1, 8, 0x4ada9fbdbdad37b4ULL},
    {"InvFST_semi_memo", 8, 1, 8, 0x8ffe09187314a058ULL},
    {"FST_semi_memo", 8, 1, 8, 0x4ada9fbdbdad37b4ULL},
    {"FZT_semi_fly", 8, 0, 8, 0xca48e52873699f0bULL},
    {"FZT_semi_memo", 8, 0, 8, 0xca48e52873699f0bULL},
    {"FZT_semi_fly", 8, 1, 8, 0x50644464087b6bc0ULL},
    {"FZT_semi_memo", 8, 1, 8, 0x50644464087b6bc0ULL},
    {"Conv2Sphere_semi_fly", 8, 1, 8, 0xa4df9cf755c333ceULL},
    {"Conv2Sphere_semi_memo", 8, 1, 8, 0xa4df9cf755c333ceULL},
    {"InvFST_semi_fly", 9, 0, 0, 0xaa9c00e105a74208ULL},
    {"FST_semi_fly", 9, 0, 0, 0xa26a7c2a72d6b758ULL},
    {"InvFST_semi_memo", 9, 0, 0, 0xaa9c00e105a74208ULL},
    {"FST_semi_memo", 9, 0, 0, 0xa26a7c2a72d6b758ULL},
    {"InvFST_semi_fly", 9, 1, 0, 0x978e3d94d0ef00a7ULL},
    {"FST_semi_fly", 9, 1, 0, 0x95fee00f558c5a10ULL},
    {"InvFST_semi_memo", 9, 1, 0, 0x978e3d94d0ef00a7ULL},
    {"FST_semi_memo", 9, 1, 0, 0x95fee00f558c5a10ULL},
    {"InvFST_semi_fly", 9, 0, 4, 0xe7431224e03fce8dULL},
    {"FST_semi_fly", 9, 0, 4, 0x08da99e6ee775780ULL},
    {"InvFST_semi_memo", 9, 0, 4, 0xe7431224e03fce8dULL},
    {"FST_semi_memo", 9, 0, 4, 0x08da99e6ee775780ULL},
    {"InvFST_semi_fly", 9, 1, 4, 0x1c03d1dcb692d115ULL},
    {"FST_semi_fly", 9, 1, 4, 0xe2ae57e376dcdee7ULL},
    {"InvFST_semi_memo", 9, 1, 4, 0x1c03d1dcb692d115ULL},
    {"FST_semi_memo", 9, 1, 4, 0xe2ae57e376dcdee7ULL},
    {"InvFST_semi_fly", 9, 0, 9, 0x026b54ce5d22d4b2ULL},
    {"FST_semi_fly", 9, 0, 9, 0x67fdbca8a1115ea6ULL},
    {"InvFST_semi_memo", 9, 0, 9, 0x026b54ce5d22d4b2ULL},
    {"FST_semi_memo", 9, 0, 9, 0x67fdbca8a1115ea6ULL},
    {"InvFST_semi_fly", 9, 1, 9, 0xeea948101c779ac4ULL},
    {"FST_semi_fly", 9, 1, 9, 0xb1f421b079395e0fULL},
    {"InvFST_semi_memo", 9, 1, 9, 0xeea948101c779ac4ULL},
    {"FST_semi_memo", 9, 1, 9, 0xb1f421b079395e0fULL},
    {"FZT_semi_fly", 9, 0, 9, 0x85a1ea161d6f6801ULL},
    {"FZT_semi_memo", 9, 0, 9, 0x85a1ea161d6f6801ULL},
    {"FZT_semi_fly", 9, 1, 9, 0x7d28de37d9f2e159ULL},
    {"FZT_semi_memo", 9, 1, 9, 0x7d28de37d9f2e159ULL},
    {"Conv2Sphere_semi_fly", 9, 1, 9, 0x2fd7f9321ba0d9c8ULL},
    {"Conv2Sphere_semi_memo", 9, 1, 9, 0x2fd7f9321ba0d9c8ULL},
    {"InvFST_semi_fly", 13, 0, 0, 0xd0e315e1ae4248cdULL},
    {"FST_semi_fly", 13, 0, 0, 0xb13e8665b6af77e5ULL},
    {"InvFST_semi_memo", 13, 0, 0, 0xd0e315e1ae4248cdULL},
    {"FST_semi_memo", 13, 0, 0, 0xb13e8665b6af77e5ULL},
    {"InvFST_semi_fly", 13, 1, 0, 0xbf2de768c830d1afULL},
    {"FST_semi_fly", 13, 1, 0, 0x51b75f6ea3266825ULL},
    {"InvFST_semi_memo", 13, 1, 0, 0xbf2de768c830d1afULL},
    {"FST_semi_memo", 13, 1, 0, 0x51b75f6ea3266825ULL},
    {"InvFST_semi_fly", 13, 0, 6, 0x1881f4a87c899facULL},
    {"FST_semi_fly", 13, 0, 6, 0xd11d6c72683a3b82ULL},
    {"InvFST_semi_memo", 13, 0, 6, 0x1881f4a87c899facULL},
    {"FST_semi_memo", 13, 0, 6, 0xd11d6c72683a3b82ULL},
    {"InvFST_semi_fly", 13, 1, 6, 0xbd579b4ddce7f580ULL},
    {"FST_semi_fly", 13, 1, 6, 0x541723bef31f33b0ULL},
    {"InvFST_semi_memo", 13, 1, 6, 0xbd579b4ddce7f580ULL},
    {"FST_semi_memo", 13, 1, 6, 0x541723bef31f33b0ULL},
    {"InvFST_semi_fly", 13, 0, 13, 0xd83ed75e20094a00ULL},
    {"FST_semi_fly", 13, 0, 13, 0xda5ce7ee0e1742ebULL},
    {"InvFST_semi_memo", 13, 0, 13, 0xd83ed75e20094a00ULL},
    {"FST_semi_memo", 13, 0, 13, 0xda5ce7ee0e1742ebULL},
    {"InvFST_semi_fly", 13, 1, 13, 0xd56a70972119f7a6ULL},
    {"FST_semi_fly", 13, 1, 13, 0x6e31ef066bae76acULL},
    {"InvFST_semi_memo", 13, 1, 13, 0xd56a70972119f7a6ULL},
    {"FST_semi_memo", 13, 1, 13, 0x6e31ef066bae76acULL},
    {"FZT_semi_fly", 13, 0, 13, 0x7c9decc9d9bbcedbULL},
    {"FZT_semi_memo", 13, 0, 13, 0x7c9decc9d9bbcedbULL},
    {"FZT_semi_fly", 13, 1, 13, 0x14542dcf8ea5c6bfULL},
    {"FZT_semi_memo", 13, 1, 13, 0x14542dcf8ea5c6bfULL},
    {"Conv2Sphere_semi_fly", 13, 1, 13, 0x6cfd1bea23fadaf8ULL},
    {"Conv2Sphere_semi_memo", 13, 1, 13, 0x6cfd1bea23fadaf8ULL},
    {"InvFST_semi_fly", 16, 0, 0, 0xbfc242934b2258adULL},
    {"FST_semi_fly", 16, 0, 0, 0x0b9d3d0153267f48ULL},
    {"InvFST_semi_memo", 16, 0, 0, 0xbfc242934b2258adULL},
    {"FST_semi_memo", 16, 0, 0, 0x0b9d3d0153267f48ULL},
    {"InvFST_semi_fly", 16, 1, 0, 0xa53ceb5c182e33c3ULL},
    {"FST_semi_fly", 16, 1, 0, 0x038a8389ab57b208ULL},
    {"InvFST_semi_memo", 16, 1, 0, 0xa53ceb5c182e33c3ULL},
    {"FST_semi_memo", 16, 1, 0, 0x038a8389ab57b208ULL},
    {"InvFST_semi_fly", 16, 0, 8, 0x5882b51941224457ULL},
    {"FST_semi_fly", 16, 0, 8, 0x5a41e2e521f884aeULL},
    {"InvFST_semi_memo", 16, 0, 8, 0x5882b51941224457ULL},
    {"FST_semi_memo", 16, 0, 8, 0x5a41e2e521f884aeULL},
    {"InvFST_semi_fly", 16, 1, 8, 0xd7c2583da76f6731ULL},
    {"FST_semi_fly", 16, 1, 8, 0x5148b2d8edc7c596ULL},
    {"InvFST_semi_memo", 16, 1, 8, 0xd7c2583da76f6731ULL},
    {"FST_semi_memo", 16, 1, 8, 0x5148b2d8edc7c596ULL},
    {"InvFST_semi_fly", 16, 0, 16, 0xf86ae45e6369a782ULL},
    {"FST_semi_fly", 16, 0, 16, 0x3b1e3c81335b1bbaULL},
    {"InvFST_semi_memo", 16, 0, 16, 0xf86ae45e6369a782ULL},
    {"FST_semi_memo", 16, 0, 16, 0x3b1e3c81335b1bbaULL},
    {"InvFST_semi_fly", 16, 1, 16, 0x7b68316010d0e996ULL},
    {"FST_semi_fly", 16, 1, 16, 0x6ffbedbe55ec6456ULL},
    {"InvFST_semi_memo", 16, 1, 16, 0x7b68316010d0e996ULL},
    {"FST_semi_memo", 16, 1, 16, 0x6ffbedbe55ec6456ULL},
    {"FZT_semi_fly", 16, 0, 16, 0xfe7d245d32fe971fULL},
    {"FZT_semi_memo", 16, 0, 16, 0xfe7d245d32fe971fULL},
    {"FZT_semi_fly", 16, 1, 16, 0x31ba639bbdc6d516ULL},
    {"FZT_semi_memo", 16, 1, 16, 0x31ba639bbdc6d516ULL},
    {"Conv2Sphere_semi_fly", 16, 1, 16, 0xa49bc9675cb592c5ULL},
    {"Conv2Sphere_semi_memo", 16, 1, 16, 0xa49bc9675cb592c5ULL},
    {"InvFST_semi_fly", 17, 0, 0, 0xffa8eda7c4a8352fULL},
    {"FST_semi_fly", 17, 0, 0, 0x8403e8bb82af644fULL},
    {"InvFST_semi_memo", 17, 0, 0, 0xffa8eda7c4a8352fULL},
    {"FST_semi_memo", 17, 0, 0, 0x8403e8bb82af644fULL},
    {"InvFST_semi_fly", 17, 1, 0, 0xfe4b59a014a8c513ULL},
    {"FST_semi_fly", 17, 1, 0, 0xde0b803feff6f560ULL},
    {"InvFST_semi_memo", 17, 1, 0, 0xfe4b59a014a8c513ULL},
    {"FST_semi_memo", 17, 1, 0, 0xde0b803feff6f560ULL},
    {"InvFST_semi_fly", 17, 0, 8, 0xb143c8e82483f866ULL},
    {"FST_semi_fly", 17, 0, 8, 0xe3d0de968f5cbc0aULL},
    {"InvFST_semi_memo", 17, 0, 8, 0xb143c8e82483f866ULL},
    {"FST_semi_memo", 17, 0, 8, 0xe3d0de968f5cbc0aULL},
    {"InvFST_semi_fly", 17, 1, 8, 0x25a5f2ea04bb9664ULL},
    {"FST_semi_fly", 17, 1, 8, 0x171ef4337f20b77dULL},
    {"InvFST_semi_memo", 17, 1, 8, 0x25a5f2ea04bb9664ULL},
    {"FST_semi_memo", 17, 1, 8, 0x171ef4337f20b77dULL},
    {"InvFST_semi_fly", 17, 0, 17, 0xbbddec5a433e65a5ULL},
    {"FST_semi_fly", 17, 0, 17, 0xf19baa2f4d4e105aULL},
    {"InvFST_semi_memo", 17, 0, 17, 0xbbddec5a433e65a5ULL},
    {"FST_semi_memo", 17, 0, 17, 0xf19baa2f4d4e105aULL},
    {"InvFST_semi_fly", 17, 1, 17, 0x588bbbcbf2946232ULL},
    {"FST_semi_fly", 17, 1, 17, 0x646d4638b360cf6dULL},
    {"InvFST_semi_memo", 17, 1, 17, 0x588bbbcbf2946232ULL},
    {"FST_semi_memo", 17, 1, 17, 0x646d4638b360cf6dULL},
    {"FZT_semi_fly", 17, 0, 17, 0x11a421a9accc9250ULL},
    {"FZT_semi_memo", 17, 0, 17, 0x11a421a9accc9250ULL},
    {"FZT_semi_fly", 17, 1, 17, 0x70e52aea70bb2b25ULL},
    {"FZT_semi_memo", 17, 1, 17, 0x70e52aea70bb2b25ULL},
    {"Conv2Sphere_semi_fly", 17, 1, 17, 0xf6fb37cb1db0e834ULL},
    {"Conv2Sphere_semi_memo", 17, 1, 17, 0xf6fb37cb1db0e834ULL},
    {"InvFST_semi_fly", 21, 0, 0, 0xa65355ebf57b08daULL},
    {"FST_semi_fly", 21, 0, 0, 0xc7208bfbf269a8a7ULL},
    {"InvFST_semi_memo", 21, 0, 0, 0xa65355ebf57b08daULL},
    {"FST_semi_memo", 21, 0, 0, 0xc7208bfbf269a8a7ULL},
    {"InvFST_semi_fly", 21, 1, 0, 0x45913f2ce8a75ff9ULL},
    {"FST_semi_fly", 21, 1, 0, 0xb2f90632d965feabULL},
    {"InvFST_semi_memo", 21, 1, 0, 0x45913f2ce8a75ff9ULL},
    {"FST_semi_memo", 21, 1, 0, 0xb2f90632d965feabULL},
    {"InvFST_semi_fly", 21, 0, 10, 0xf24a75c8a8a7aee0ULL},
    {"FST_semi_fly", 21, 0, 10, 0x76261b4ad5d109d3ULL},
    {"InvFST_semi_memo", 21, 0, 10, 0xf24a75c8a8a7aee0ULL},
    {"FST_semi_memo", 21, 0, 10, 0x76261b4ad5d109d3ULL},
    {"InvFST_semi_fly", 21, 1, 10, 0x311dd77cdab2c63aULL},
    {"FST_semi_fly", 21, 1, 10, 0xe3d42761a5f34213ULL},
    {"InvFST_semi_memo", 21, 1, 10, 0x311dd77cdab2c63aULL},
    {"FST_semi_memo", 21, 1, 10, 0xe3d42761a5f34213ULL},
    {"InvFST_semi_fly", 21, 0, 21, 0xd303b51dd970789cULL},
    {"FST_semi_fly", 21, 0, 21, 0x90390f35e55e7296ULL},
    {"InvFST_semi_memo", 21, 0, 21, 0xd303b51dd970789cULL},
    {"FST_semi_memo", 21, 0, 21, 0x90390f35e55e7296ULL},
    {"InvFST_semi_fly", 21, 1, 21, 0x39064581502fef50ULL},
    {"FST_semi_fly", 21, 1, 21, 0x28fbbbcca8c2bd43ULL},
    {"InvFST_semi_memo", 21, 1, 21, 0x39064581502fef50ULL},
    {"FST_semi_memo", 21, 1, 21, 0x28fbbbcca8c2bd43ULL},
    {"FZT_semi_fly", 21, 0, 21, 0xc0ebc544d2224261ULL},
    {"FZT_semi_memo", 21, 0, 21, 0xc0ebc544d2224261ULL},
    {"FZT_semi_fly", 21, 1, 21, 0x1711b35399452cb1ULL},
    {"FZT_semi_memo", 21, 1, 21, 0x1711b35399452cb1ULL},
    {"Conv2Sphere_semi_fly", 21, 1, 21, 0x3a5a79e15ee04ef4ULL},
    {"Conv2Sphere_semi_memo", 21, 1, 21, 0x3a5a79e15ee04ef4ULL},
    {"InvFST_semi_fly", 31, 0, 0, 0x55000913241e6a0eULL},
    {"FST_semi_fly", 31, 0, 0, 0x587a2e5efca9be23ULL},
    {"InvFST_semi_memo", 31, 0, 0, 0x55000913241e6a0eULL},
    {"FST_semi_memo", 31, 0, 0, 0x587a2e5efca9be23ULL},
    {"InvFST_semi_fly", 31, 1, 0, 0xa766eab8a7a73cc0ULL},
    {"FST_semi_fly", 31, 1, 0, 0x8d6bf957233533c9ULL},
    {"InvFST_semi_memo", 31, 1, 0, 0xa766eab8a7a73cc0ULL},
    {"FST_semi_memo", 31, 1, 0, 0x8d6bf957233533c9ULL},
    {"InvFST_semi_fly", 31, 0, 15, 0x76188618d6f86caeULL},
    {"FST_semi_fly", 31, 0, 15, 0x8514288b6f4d1e1aULL},
    {"InvFST_semi_memo", 31, 0, 15, 0x76188618d6f86caeULL},
    {"FST_semi_memo", 31, 0, 15, 0x8514288b6f4d1e1aULL},
    {"InvFST_semi_fly", 31, 1, 15, 0xd88f624e9d2296a8ULL},
    {"FST_semi_fly", 31, 1, 15, 0x707db255bbb09b53ULL},
    {"InvFST_semi_memo", 31, 1, 15, 0xd88f624e9d2296a8ULL},
    {"FST_semi_memo", 31, 1, 15, 0x707db255bbb09b53ULL},
    {"InvFST_semi_fly", 31, 0, 31, 0x1ba7eb174029b610ULL},
    {"FST_semi_fly", 31, 0, 31, 0x33f90f767590a952ULL},
    {"InvFST_semi_memo", 31, 0, 31, 0x1ba7eb174029b610ULL},
    {"FST_semi_memo", 31, 0, 31, 0x33f90f767590a952ULL},
    {"InvFST_semi_fly", 31, 1, 31, 0xaed3071dc309d7beULL},
    {"FST_semi_fly", 31, 1, 31, 0x46956b2e43be871bULL},
    {"InvFST_semi_memo", 31, 1, 31, 0xaed3071dc309d7beULL},
    {"FST_semi_memo", 31, 1, 31, 0x46956b2e43be871bULL},
    {"FZT_semi_fly", 31, 0, 31, 0xee65dbb15b8b5bb9ULL},
    {"FZT_semi_memo", 31, 0, 31, 0xee65dbb15b8b5bb9ULL},
    {"FZT_semi_fly", 31, 1, 31, 0xa6045b5d00f599edULL},
    {"FZT_semi_memo", 31, 1, 31, 0xa6045b5d00f599edULL},
    {"Conv2Sphere_semi_fly", 31, 1, 31, 0x13f897f2b3963143ULL},
    {"Conv2Sphere_semi_memo", 31, 1, 31, 0x13f897f2b3963143ULL},
    {"InvFST_semi_fly", 32, 0, 0, 0xd8b596a047b48c67ULL},
    {"FST_semi_fly", 32, 0, 0, 0x594b1236b182f696ULL},
    {"InvFST_semi_memo", 32, 0, 0, 0xd8b596a047b48c67ULL},
    {"FST_semi_memo", 32, 0, 0, 0x594b1236b182f696ULL},
    {"InvFST_semi_fly", 32, 1, 0, 0xa99050b7e1c5bec2ULL},
    {"FST_semi_fly", 32, 1, 0, 0x770f5c461eb60ad1ULL},
    {"InvFST_semi_memo", 32, 1, 0, 0xa99050b7e1c5bec2ULL},
    {"FST_semi_memo", 32, 1, 0, 0x770f5c461eb60ad1ULL},
    {"InvFST_semi_fly", 32, 0, 16, 0xa9a12e220241a0f8ULL},
    {"FST_semi_fly", 32, 0, 16, 0x88089512a3c49603ULL},
    {"InvFST_semi_memo", 32, 0, 16, 0xa9a12e220241a0f8ULL},
    {"FST_semi_memo", 32, 0, 16, 0x88089512a3c49603ULL},
    {"InvFST_semi_fly", 32, 1, 16, 0xda0b121c4d56b9d4ULL},
    {"FST_semi_fly", 32, 1, 16, 0x43b716450cccb08bULL},
    {"InvFST_semi_memo", 32, 1, 16, 0xda0b121c4d56b9d4ULL},
    {"FST_semi_memo", 32, 1, 16, 0x43b716450cccb08bULL},
    {"InvFST_semi_fly", 32, 0, 32, 0xdf1e5f08922acf6cULL},
    {"FST_semi_fly", 32, 0, 32, 0x4474ba0777a7c28eULL},
    {"InvFST_semi_memo", 32, 0, 32, 0xdf1e5f08922acf6cULL},
    {"FST_semi_memo", 32, 0, 32, 0x4474ba0777a7c28eULL},
    {"InvFST_semi_fly", 32, 1, 32, 0x029a15426b591ae8ULL},
    {"FST_semi_fly", 32, 1, 32, 0x174bf351ed647bd3ULL},
    {"InvFST_semi_memo", 32, 1, 32, 0x029a15426b591ae8ULL},
    {"FST_semi_memo", 32, 1, 32, 0x174bf351ed647bd3ULL},
    {"FZT_semi_fly", 32, 0, 32, 0x6b7b25b1da40dfcaULL},
    {"FZT_semi_memo", 32, 0, 32, 0x6b7b25b1da40dfcaULL},
    {"FZT_semi_fly", 32, 1, 32, 0x228bc56b70b261d0ULL},
    {"FZT_semi_memo", 32, 1, 32, 0x228bc56b70b261d0ULL},
    {"Conv2Sphere_semi_fly", 32, 1, 32, 0xced88ec10682779eULL},
    {"Conv2Sphere_semi_memo", 32, 1, 32, 0xced88ec10682779eULL},
    {"InvFST_semi_fly", 33, 0, 0, 0xc679b235cd00dd72ULL},
    {"FST_semi_fly", 33, 0, 0, 0xa9c71bb355a207fdULL},
    {"InvFST_semi_memo", 33, 0, 0, 0xc679b235cd00dd72ULL},
    {"FST_semi_memo", 33, 0, 0, 0xa9c71bb355a207fdULL},
    {"InvFST_semi_fly", 33, 1, 0, 0xa451655bcd1a9e3cULL},
    {"FST_semi_fly", 33, 1, 0, 0xc1a6d2f5ebaedb8aULL},
    {"InvFST_semi_memo", 33, 1, 0, 0xa451655bcd1a9e3cULL},
    {"FST_semi_memo", 33, 1, 0, 0xc1a6d2f5ebaedb8aULL},
    {"InvFST_semi_fly", 33, 0, 16, 0x5cc8b70b0af9480bULL},
    {"FST_semi_fly", 33, 0, 16, 0xa5a9fb2ee18e2b9cULL},
    {"InvFST_semi_memo", 33, 0, 16, 0x5cc8b70b0af9480bULL},
    {"FST_semi_memo", 33, 0, 16, 0xa5a9fb2ee18e2b9cULL},
    {"InvFST_semi_fly", 33, 1, 16, 0x30df8050015812e3ULL},
    {"FST_semi_fly", 33, 1, 16, 0xf3287dc30e35e156ULL},
    {"InvFST_semi_memo", 33, 1, 16, 0x30df8050015812e3ULL},
    {"FST_semi_memo", 33, 1, 16, 0xf3287dc30e35e156ULL},
    {"InvFST_semi_fly", 33, 0, 33, 0x2a8e76016244af45ULL},
    {"FST_semi_fly", 33, 0, 33, 0x4c2bc039a4ccd4baULL},
    {"InvFST_semi_memo", 33, 0, 33, 0x2a8e76016244af45ULL},
    {"FST_semi_memo", 33, 0, 33, 0x4c2bc039a4ccd4baULL},
    {"InvFST_semi_fly", 33, 1, 33, 0x537e3d342ed6eb1aULL},
    {"FST_semi_fly", 33, 1, 33, 0x59f8975287c5d632ULL},
    {"InvFST_semi_memo", 33, 1, 33, 0x537e3d342ed6eb1aULL},
    {"FST_semi_memo", 33, 1, 33, 0x59f8975287c5d632ULL},
    {"FZT_semi_fly", 33, 0, 33, 0xb58f208ad5e5ca55ULL},
    {"FZT_semi_memo", 33, 0, 33, 0xb58f208ad5e5ca55ULL},
    {"FZT_semi_fly", 33, 1, 33, 0xddefee9d8d2cdd42ULL},
    {"FZT_semi_memo", 33, 1, 33, 0xddefee9d8d2cdd42ULL},
    {"Conv2Sphere_semi_fly", 33, 1, 33, 0x8669b9b7edcfb07fULL},
    {"Conv2Sphere_semi_memo", 33, 1, 33, 0x8669b9b7edcfb07fULL},
    {"InvFST_semi_fly", 64, 0, 0, 0x681cce59b67c7465ULL},
    {"FST_semi_fly", 64, 0, 0, 0x02da97268f266fd3ULL},
    {"InvFST_semi_memo", 64, 0, 0, 0x681cce59b67c7465ULL},
    {"FST_semi_memo", 64, 0, 0, 0x02da97268f266fd3ULL},
    {"InvFST_semi_fly", 64, 1, 0, 0xaa6ec7997929adc8ULL},
    {"FST_semi_fly", 64, 1, 0, 0xd01679328644b7dfULL},
    {"InvFST_semi_memo", 64, 1, 0, 0xaa6ec7997929adc8ULL},
    {"FST_semi_memo", 64, 1, 0, 0xd01679328644b7dfULL},
    {"InvFST_semi_fly", 64, 0, 32, 0xa09611116184b7f3ULL},
    {"FST_semi_fly", 64, 0, 32, 0xc90f02a60387994bULL},
    {"InvFST_semi_memo", 64, 0, 32, 0xa09611116184b7f3ULL},
    {"FST_semi_memo", 64, 0, 32, 0xc90f02a60387994bULL},
    {"InvFST_semi_fly", 64, 1, 32, 0x4b448530fd36bb3bULL},
    {"FST_semi_fly", 64, 1, 32, 0x1f568bfc70cfcd28ULL},
    {"InvFST_semi_memo", 64, 1, 32, 0x4b448530fd36bb3bULL},
    {"FST_semi_memo", 64, 1, 32, 0x1f568bfc70cfcd28ULL},
    {"InvFST_semi_fly", 64, 0, 64, 0x3cf62aeca369911bULL},
    {"FST_semi_fly", 64, 0, 64, 0x40606c195c144af3ULL},
    {"InvFST_semi_memo", 64, 0, 64, 0x3cf62aeca369911bULL},
    {"FST_semi_memo", 64, 0, 64, 0x40606c195c144af3ULL},
    {"InvFST_semi_fly", 64, 1, 64, 0x0556a02bb6e6a1f6ULL},
    {"FST_semi_fly", 64, 1, 64, 0xb8043c391223ee1cULL},
    {"InvFST_semi_memo", 64, 1, 64, 0x0556a02bb6e6a1f6ULL},
    {"FST_semi_memo", 64, 1, 64, 0xb8043c391223ee1cULL},
    {"FZT_semi_fly", 64, 0, 64, 0x5933c2008d2c16ffULL},
    {"FZT_semi_memo", 64, 0, 64, 0x5933c2008d2c16ffULL},
    {"FZT_semi_fly", 64, 1, 64, 0xafeb4ed28b102b60ULL},
    {"FZT_semi_memo", 64, 1, 64, 0xafeb4ed28b102b60ULL},
    {"Conv2Sphere_semi_fly", 64, 1, 64, 0x8370a9cd8a023352ULL},
    {"Conv2Sphere_semi_memo", 64, 1, 64, 0x8370a9cd8a023352ULL},
};

// Gives the lowest, a middle and the highest value for the first naive order. For bw = 8 that is
// 0, 4, 8; for bw = 1 the half rounds down to 0 and the list 0, 0, 1 shrinks to 0, 1. Without this
// step bandwidth 1 would produce the same cases twice.
std::vector<int> naive_orders(int bw) {
  std::vector<int> v{0, bw / 2, bw};
  // std::unique removes equal neighbours, which is enough here because the three values are in
  // ascending order. It only moves the kept values forward, so erase has to cut off the tail.
  v.erase(std::unique(v.begin(), v.end()), v.end());
  return v;
}

// Every case of one bandwidth. The inputs come from integer arithmetic and
// exact scalings only, so they are the same bits everywhere: random samples and
// coefficients, a real signal (imaginary part zero, as the convolution expects)
// and a filter with a random imaginary part, which it must ignore.
std::vector<Recorded> hashes_of(int bw) {
  // The seed depends on the bandwidth, so each bandwidth has its own inputs and they stay the same
  // whichever tests run before it or are filtered out.
  Random rng(0x601DE000u + unsigned(bw));
  Grid grid(bw), signal(bw), filter(bw);
  Coeffs coeffs(bw);
  // The buffers are filled one after the other from a single stream, so their order in this list
  // decides which numbers each one gets. Moving, adding or removing a buffer changes the inputs of
  // those after it, and with them the recorded hashes.
  for (GuardedBuffer *b :
       {&grid.re, &grid.im, &coeffs.re, &coeffs.im, &signal.re, &filter.re, &filter.im})
    for (double &x : *b) x = rng.uniform();
  // This buffer is left out of the random fill above, so zeroing it draws nothing from the stream.
  signal.im.fill(0.0);

  // The cases are added in the order of the rows in kRecorded, so rows printed for recording can
  // replace a block of the table as they are. The comparison itself looks rows up by key and does
  // not need the order.
  std::vector<Recorded> out;
  const Variant variants[] = {Variant::fly, Variant::memo};
  for (int fno : naive_orders(bw)) {
    // One harness is made per naive order and serves both variants and both settings of real_data,
    // which gives eight hashes: two settings, two variants, an inverse and a forward transform in
    // each.
    Harness h(bw, fno);
    for (int real_data : {0, 1})
      for (Variant v : variants) {
        // New output arrays are made for each call and filled with NaN beforehand. An entry that
        // the transform failed to write keeps its NaN and changes the hash, instead of passing
        // with a value left over from the call before.
        Grid samples(bw);
        samples.fill(std::nan(""));
        // The same random coefficients go in for real_data 0 and 1. They are not made symmetric
        // for the real case, so these rows record which bits come out for a fixed input and say
        // nothing of accuracy.
        h.inverse(v, coeffs.re.data(), coeffs.im.data(), samples.re.data(), samples.im.data(),
                  real_data);
        out.push_back({inverse_name(v), bw, real_data, fno, hash_of(samples)});
        Coeffs c(bw);
        c.fill(std::nan(""));
        // The forward transform takes the random grid and not the samples just computed. A change
        // in the inverse transform thus shows in its own row and does not spread into the forward
        // one.
        h.forward(v, grid.re.data(), grid.im.data(), c.re.data(), c.im.data(), real_data);
        out.push_back({forward_name(v), bw, real_data, fno, hash_of(c)});
      }
  }

  // The zonal transforms; the stored table is built at the alignment at which
  // the fly variant builds its own.
  GuardedBuffer weights(sz(4 * bw)), table(sz(TableSize(0, bw))), builder(sz(9 * bw));
  // The weights and the order 0 table must be ready before the loop below: both zonal variants
  // read the weights, and the memo variant reads the table as well. They are built once and shared
  // by all four calls.
  makeweights(bw, weights.data());
  CosPmlTableGen(bw, 0, table.data(), builder.data());
  for (int real_data : {0, 1})
    for (Variant v : variants) {
      const bool fly = v == Variant::fly;
      // The two variants need different amounts of scratch, so each call gets a buffer of the size
      // stated for its variant.
      GuardedBuffer scratch(fly ? scratch_size::fzt_fly(bw) : scratch_size::fzt_memo(bw));
      // With NaN in the scratch, a transform that used a value there before writing it would carry
      // the NaN into its results and so into the hash.
      scratch.fill_nan();
      // A zonal transform gives one coefficient per degree, bw in all, where the full forward
      // transform fills a whole set of Coeffs.
      Pair z(sz(bw));
      z.fill(std::nan(""));
      // The two calls differ in one argument, the stored table that the memo variant reads. The
      // rows recorded for both variants at bw 8 with real_data 0 hold the same hash, so the two
      // routes agree there to the last bit.
      if (fly)
        run_fzt_fly(bw, grid.re.data(), grid.im.data(), z.re.data(), z.im.data(), scratch.data(),
                    real_data, weights.data());
      else
        run_fzt_memo(bw, grid.re.data(), grid.im.data(), z.re.data(), z.im.data(), table.data(),
                     scratch.data(), real_data, weights.data());
      // There is no naive order to choose here, so bw is entered in that field to complete the
      // key. At bw 1 the zonal and the full transform both give a single coefficient, and their
      // rows for real_data 0 and first_naive_order 1 hold the same hash.
      out.push_back({fly ? "FZT_semi_fly" : "FZT_semi_memo", bw, real_data, bw, hash_of(z)});
    }

  // Both variants convolve the same signal and filter. These functions are called directly with
  // the scratch as their only workspace argument, so its size, its filling and the check of its
  // guards are all handled here.
  for (Variant v : variants) {
    const bool fly = v == Variant::fly;
    GuardedBuffer scratch(fly ? scratch_size::conv_fly(bw) : scratch_size::conv_memo(bw));
    scratch.fill_nan();
    Grid result(bw);
    result.fill(std::nan(""));
    (fly ? Conv2Sphere_semi_fly : Conv2Sphere_semi_memo)(
        signal.re.data(), signal.im.data(), filter.re.data(), filter.im.data(), result.re.data(),
        result.im.data(), bw, scratch.data());
    // An EXPECT and not an ASSERT: a failing ASSERT returns without a value, which does not
    // compile in a function that returns a vector. The hash is still taken and reported after
    // damaged guards.
    EXPECT_TRUE(scratch.guards_intact())
        << "convolution, bw " << bw << ": " << scratch.guard_damage();
    // The signal is real, so these rows carry real_data 1; the order field again holds bw as a
    // filler.
    out.push_back(
        {fly ? "Conv2Sphere_semi_fly" : "Conv2Sphere_semi_memo", bw, 1, bw, hash_of(result)});
  }
  // The number of cases follows from the loops: eight per naive order, four zonal and two
  // convolutions. That makes 2 * 8 + 6 = 22 for bandwidth 1 and 3 * 8 + 6 = 30 for the larger
  // ones.
  return out;
}

// The parameter is the bandwidth. It makes each bandwidth a test of its own, which can be filtered
// and fails separately.
class GoldenHashes : public ::testing::TestWithParam<int> {};

TEST_P(GoldenHashes, OutputBitsAreTheRecordedOnes) {
  const int bw = GetParam();
  // The transforms run before the platform is looked at, so the guard checks inside hashes_of
  // count even where the bits are not compared afterwards.
  const std::vector<Recorded> got = hashes_of(bw);
  // Being set is enough, even to an empty value. The check comes before the platform test, so the
  // rows are printed on any machine, and the return means that nothing is compared in this mode: a
  // pass then says nothing about the recorded hashes.
  if (std::getenv("SPHTRANS_GOLDEN_PRINT") != nullptr) {
    for (const Recorded &r : got) std::printf("%s\n", row(r).c_str());
    return;
  }

  SKIP_OFF_THE_RECORDED_PLATFORM();
  std::size_t recorded = 0;
  for (const Recorded &r : kRecorded) recorded += r.bw == bw ? 1 : 0;
  // The lookup below finds produced cases that have no row. This count covers the other direction,
  // rows left in the table that no case produces any more, which the lookup alone would pass over
  // in silence.
  EXPECT_EQ(recorded, got.size()) << "the table holds another set of cases for bw " << bw;
  for (const Recorded &g : got) {
    const Recorded *want = nullptr;
    // A plain search over the whole table by the four key fields. The name is compared as text,
    // because equal literals need not share an address. The loop does not stop at a match, so if a
    // key were entered twice the later row would be used.
    for (const Recorded &r : kRecorded)
      if (std::string(r.function) == g.function && r.bw == g.bw && r.real_data == g.real_data &&
          r.first_naive_order == g.first_naive_order)
        want = &r;
    // Without a row there is nothing to compare and the pointer must not be followed. The failure
    // is recorded, with the row in pasteable form, and the remaining cases still run.
    if (want == nullptr) {
      ADD_FAILURE() << "no recorded hash for " << row(g);
      continue;
    }
    // Non-fatal, so one run lists every case whose bits changed. Which variants, orders and
    // settings appear together helps to tell where the change came from.
    EXPECT_EQ(g.hash, want->hash) << g.function << "(bw=" << bw << ", real_data=" << g.real_data
                                  << ", first_naive_order=" << g.first_naive_order
                                  << ") gives other output bits than recorded";
  }
}

// A bandwidth added here needs its rows in kRecorded, 30 of them from bandwidth 2 on, or both the
// count and the lookup fail. The list mixes odd and even sizes, and takes powers of two with
// neighbours, such as 31, 32 and 33.
INSTANTIATE_TEST_SUITE_P(Bandwidths, GoldenHashes,
                         ::testing::Values(1, 2, 3, 5, 8, 9, 13, 16, 17, 21, 31, 32, 33, 64),
                         bandwidth_case);

}  // namespace
