// The "$imdata" text: values land in the slots worked out by hand (pair
// blocks in both name orders), a print and read round trip, the
// normalisation against its two invariants, and every kind of broken text.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "models/mm/im/im_fixture.hpp"

namespace qv {
namespace {

using namespace im_test;

TEST(ImText, ReadsFixtureIntoItsSlots) {
  auto b = read_text(kWaterIon);
  ASSERT_EQ(b->count, 2);
  const ImFragment& w = b->frag[0];
  EXPECT_STREQ(w.name, "water");
  EXPECT_EQ(w.n, 3);
  EXPECT_EQ(w.m, 3);
  EXPECT_EQ(w.r, 2);
  EXPECT_EQ(w.z[0], 8);
  EXPECT_STREQ(w.type[2], "HW");
  EXPECT_EQ(w.row[0], 0);
  EXPECT_EQ(w.row[2], 1);
  EXPECT_DOUBLE_EQ(w.xa[1][1], 0.7569);
  EXPECT_DOUBLE_EQ(w.c[1], 0.417);
  EXPECT_DOUBLE_EQ(w.b[0], 3.0);
  EXPECT_DOUBLE_EQ(w.e, -76.0);
  EXPECT_DOUBLE_EQ(w.h, 0.5);
  const ImFragment& ion = b->frag[1];
  EXPECT_STREQ(ion.name, "ion");
  EXPECT_EQ(ion.q, 1);
  EXPECT_EQ(ion.r, 1);
  EXPECT_DOUBLE_EQ(ion.a[0], 1.2);
  // Water with itself, packed lower triangle: block 0.
  const double* ww = b->pair[im_pair_index(0, 0)];
  EXPECT_EQ(im_pair_index(0, 0), 0);
  EXPECT_DOUBLE_EQ(ww[0], 0.11);
  EXPECT_DOUBLE_EQ(ww[1], 0.21);
  EXPECT_DOUBLE_EQ(ww[2], 0.22);
  // "& ion water": text rows are water's (the lower index), so storage
  // (row i of ion, row j of water) = i R_water + j holds them in turn.
  EXPECT_EQ(im_pair_index(1, 0), 1);
  const double* wi = b->pair[1];
  EXPECT_DOUBLE_EQ(wi[0], 0.5);
  EXPECT_DOUBLE_EQ(wi[1], 0.7);
  EXPECT_EQ(b->pad, 0);
}

TEST(ImText, PairNamedInEitherOrderFillsOneBlock) {
  // A fragment with R = 2 and one with R = 3; the pair matrix G(i of big, j of small).
  const std::string head =
      "$imdata\n@ s 1 0 0 0 H x 1 0 0 0 2 1 0 0 e 0 h 0 q 0 c 1 0 0 0 2 0 0 0\n"
      "@ t 1 0 0 0 H x 3 0 0 0 e 0 h 0 q 0 c 1 0 0 0 2 0 0 0 3 0 0 0\n";
  // "& s t": rows of t (3), values over rows of s (2).
  auto b1 = read_text(head + "& s t 11 12 21 22 31 32 $end");
  // "& t s": rows of s (2), values over rows of t (3): the transpose.
  auto b2 = read_text(head + "& t s 11 21 31 12 22 32 $end");
  ASSERT_EQ(b1->count, 2);
  ASSERT_EQ(b2->count, 2);
  const double want[6] = {11, 12, 21, 22, 31, 32};  // i R_s + j, i a row of t
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(b1->pair[1][k], want[k]) << k;
    EXPECT_EQ(b2->pair[1][k], want[k]) << k;
  }
  // A fragment with itself and R = 3 reads 1 + 2 + 3 values.
  auto b3 = read_text(head + "& t t 1 2 3 4 5 6 $end");
  ASSERT_EQ(b3->count, 2);
  EXPECT_EQ(b3->pair[im_pair_index(1, 1)][5], 6.0);
}

void expect_same(const ImData& a, const ImData& b, double tol) {
  ASSERT_EQ(a.count, b.count);
  for (int f = 0; f < a.count; ++f) {
    const ImFragment &g = a.frag[f], &h = b.frag[f];
    EXPECT_STREQ(g.name, h.name);
    ASSERT_EQ(g.n, h.n);
    ASSERT_EQ(g.m, h.m);
    ASSERT_EQ(g.r, h.r);
    EXPECT_EQ(g.q, h.q);
    EXPECT_NEAR(g.e, h.e, tol);
    EXPECT_NEAR(g.h, h.h, tol);
    for (int i = 0; i < g.n; ++i) {
      EXPECT_EQ(g.z[i], h.z[i]);
      EXPECT_STREQ(g.type[i], h.type[i]);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(g.xa[i][k], h.xa[i][k], tol);
    }
    for (int s = 0; s < g.m; ++s) {
      EXPECT_EQ(g.row[s], h.row[s]);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(g.xs[s][k], h.xs[s][k], tol);
    }
    for (int i = 0; i < g.r; ++i) {
      EXPECT_NEAR(g.c[i], h.c[i], tol);
      EXPECT_NEAR(g.d[i], h.d[i], tol);
      EXPECT_NEAR(g.a[i], h.a[i], tol);
      EXPECT_NEAR(g.b[i], h.b[i], tol);
    }
  }
  for (int k = 0; k < kImPairs; ++k)
    for (int i = 0; i < kImPairValues; ++i) ASSERT_NEAR(a.pair[k][i], b.pair[k][i], tol) << k << " " << i;
}

TEST(ImText, PrintReadsBackToTheSameBlock) {
  auto b = read_text(kWaterIon);
  im_set(b.get());  // centred coordinates with 10 digits to print
  const std::string text = print_text(b.get(), "$imdata");
  EXPECT_EQ(text.find("& ion ion"), std::string::npos);  // all-zero block left out
  EXPECT_NE(text.find("& water ion"), std::string::npos);
  auto back = read_text(text);
  expect_same(*b, *back, 0.6e-10);
  // The intermediate header is not the section word.
  EXPECT_EQ(read_text(print_text(b.get(), "*imdata"))->count, 0);
}

TEST(ImText, SetCentresAndBalancesCharge) {
  auto b = read_text(kWaterIon);
  b->frag[0].c[0] = -0.9;  // sites now add up to 0.034 - 0.1 off q = 0
  b->frag[1].c[0] = 0.7;   // ion: 0.7 against q = 1
  im_set(b.get());
  for (int f = 0; f < 2; ++f) {
    const ImFragment& g = b->frag[f];
    double q = 0.0, mid[3] = {0, 0, 0};
    for (int s = 0; s < g.m; ++s) q += g.c[g.row[s]];
    for (int i = 0; i < g.n; ++i)
      for (int k = 0; k < 3; ++k) mid[k] += g.xa[i][k];
    EXPECT_NEAR(q, g.q, 1e-15) << f;
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(mid[k], 0.0, 1e-15) << f;
  }
  // Only the last row moves: two H sites share it, each takes half of 0.066.
  EXPECT_DOUBLE_EQ(b->frag[0].c[0], -0.9);
  EXPECT_NEAR(b->frag[0].c[1], 0.45, 1e-15);
  EXPECT_NEAR(b->frag[1].c[0], 1.0, 1e-15);
  // Sites move with the atoms: O stays on its atom, the ion's site on the ion.
  EXPECT_NEAR(b->frag[0].xs[0][2] - b->frag[0].xa[0][2], 0.0, 1e-15);
  EXPECT_NEAR(b->frag[0].xa[0][2], 0.1171 - (0.1171 - 2 * 0.4686) / 3, 1e-15);
  EXPECT_NEAR(b->frag[1].xs[0][0], 0.0, 1e-15);
  // A second call changes nothing.
  ImData once;
  std::memcpy(static_cast<void*>(&once), b.get(), sizeof once);
  im_set(b.get());
  expect_same(once, *b, 1e-15);
}

struct BrokenCase {
  const char* what;
  std::string text;
  int count;
};

std::string atoms(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "1 " + std::to_string(i) + " 0 0 H\n";
  return s;
}

std::string rows(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += " 0 0 0 0";
  return s;
}

const std::string kTail = "x 1 0 0 0 e 0 h 0 q 0 c 0 0 0 0\n";

TEST(ImText, BrokenTextFailsAndLimitsHold) {
  std::string sixteen;
  for (int f = 0; f < 16; ++f) sixteen += "@ f" + std::to_string(f) + " 1 0 0 0 H " + kTail;
  const std::string name31(31, 'n'), name32(32, 'n');
  const BrokenCase cases[] = {
      {"no section", "@ w 1 0 0 0 H " + kTail + "$end", 0},
      {"section word in other case", "$IMDATA @ w 1 0 0 0 H " + kTail + "$End", 1},
      {"16 atoms", "$imdata @ w " + atoms(16) + kTail + "$end", 1},
      {"17 atoms", "$imdata @ w " + atoms(17) + kTail + "$end", -1},
      {"no atom line", "$imdata @ w " + kTail + "$end", -1},
      {"atom line cut short", "$imdata @ w 1 0 0 x 1 0 0 0 e 0 h 0 q 0 c 0 0 0 0 $end", -1},
      {"no x", "$imdata @ w 1 0 0 0 H 1 0 0 0 e 0 h 0 q 0 c 0 0 0 0 $end", -1},
      {"no site", "$imdata @ w 1 0 0 0 H x e 0 h 0 q 0 c 0 0 0 0 $end", -1},
      {"site row 0", "$imdata @ w 1 0 0 0 H x 0 0 0 0 e 0 h 0 q 0 c 0 0 0 0 $end", -1},
      {"site row 65", "$imdata @ w 1 0 0 0 H x 65 0 0 0 e 0 h 0 q 0 c 0 0 0 0 $end", -1},
      {"site row 64", "$imdata @ w 1 0 0 0 H x 64 0 0 0 e 0 h 0 q 0 c" + rows(64) + " $end", 1},
      {"no q", "$imdata @ w 1 0 0 0 H x 1 0 0 0 e 0 h 0 c 0 0 0 0 $end", -1},
      {"short coefficient row", "$imdata @ w 1 0 0 0 H x 2 0 0 0 e 0 h 0 q 0 c 0 0 0 0 1 1 1 $end", -1},
      {"31-character name", "$imdata @ " + name31 + " 1 0 0 0 H " + kTail + "$end", 1},
      {"32-character name", "$imdata @ " + name32 + " 1 0 0 0 H " + kTail + "$end", -1},
      {"32-character type", "$imdata @ w 1 0 0 0 " + name32 + " " + kTail + "$end", -1},
      {"pair before any fragment", "$imdata & w w 1 $end", -1},
      {"pair of unknown name", "$imdata @ w 1 0 0 0 H " + kTail + "& w v 1 $end", -1},
      {"pair value missing", "$imdata @ w 1 0 0 0 H " + kTail + "& w w $end", -1},
      {"stray item", "$imdata @ w 1 0 0 0 H " + kTail + "w $end", -1},
      {"no $end", "$imdata @ w 1 0 0 0 H " + kTail, -1},
      {"16 fragments", "$imdata " + sixteen + "$end", 16},
      {"17 fragments", "$imdata " + sixteen + "@ g 1 0 0 0 H " + kTail + "$end", -1},
  };
  for (const BrokenCase& c : cases) EXPECT_EQ(read_text(c.text)->count, c.count) << c.what;
}

TEST(ImText, SameNameTwiceFindsTheFirst) {
  auto b = read_text("$imdata @ w 1 0 0 0 H " + kTail + "@ w 2 0 0 0 He x 1 0 0 0 2 0 0 0 e 0 h 0 q 0 c 0 0 0 0 " +
                     "0 0 0 0 & w w 5 $end");
  ASSERT_EQ(b->count, 2);
  EXPECT_EQ(b->frag[1].z[0], 2);
  EXPECT_EQ(b->pair[0][0], 5.0);  // R = 1 of the first: one value
}

}  // namespace
}  // namespace qv
