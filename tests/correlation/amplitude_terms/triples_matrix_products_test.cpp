// The product forms of the CCSDT terms against the loops they replace
// (sci_H3T3, sci_H3T22, sci_H3T13, sci_H3T23, sci_H2T3, sci_H2T13, sci_H2T2,
// sci_H2T22, and sci_H1T3 on the leading elements of a doubles array), every element, on
// random antisymmetric amplitudes and the spin-orbital blocks of random
// Hamiltonians; a system
// with two occupied spin orbitals has no distinct triple and only has its
// repeated-index elements zeroed. The kernels that keep the loops' sums and
// write the signed copies by one sweep (sci_T12, sci_H3T1, sci_H3T2, sci_T3
// beside their _spread forms) agree exactly, and a residual whose terms leave
// the copies to one closing sweep equals the one each term sweeps. With the
// spin split (alpha spin orbitals first) every kernel gives on spin-conserving
// amplitudes what it gives over the whole arrays, on unequal alpha and beta
// counts, and a split at the wrong place is seen. The classed product under
// them equals the plain sum over the summed indices of the class its row and
// column share, zero where they share none. (The closed-shell products:
// restricted_triples_products_test.cpp.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "correlation/amplitude_terms/arena_fixture.hpp"
#include "correlation/amplitude_terms/amplitude_layout.hpp"
#include "correlation/amplitude_terms/amplitude_updates.hpp"
#include "correlation/amplitude_terms/doubles_products.hpp"
#include "correlation/amplitude_terms/doubles_terms.hpp"
#include "correlation/amplitude_terms/explicit_products.hpp"
#include "correlation/amplitude_terms/fvo_vooo_vvvo_products.hpp"
#include "correlation/amplitude_terms/signed_scatter.hpp"
#include "correlation/amplitude_terms/singles_triples_products.hpp"
#include "correlation/amplitude_terms/spin_hamiltonian.hpp"
#include "correlation/amplitude_terms/spin_images.hpp"
#include "correlation/amplitude_terms/triples_matrix_products.hpp"
#include "correlation/amplitude_terms/triples_product_steps.hpp"
#include "correlation/amplitude_terms/triples_doubles_terms.hpp"
#include "correlation/amplitude_terms/triples_singles_terms.hpp"
#include "correlation/amplitude_terms/triples_triples_terms.hpp"

namespace qv {
namespace {

using namespace qv::test;

class TriplesMatrixProducts : public ArenaTest<testing::TestWithParam<int>> {};

// Systems: (spatial orbitals, alpha, beta electrons, seed).
struct Case {
  I n, noa, nob;
  unsigned seed;
};
constexpr Case kCases[] = {{6, 3, 2, 9101}, {5, 2, 2, 9111}, {4, 1, 1, 9121}};

// The largest |x - y| and the largest |y|.
std::pair<double, double> deviation(const Vec& x, const Vec& y) {
  double worst = 0, scale = 0;
  for (std::size_t k = 0; k < x.size(); ++k) {
    worst = std::max(worst, std::fabs(x[k] - y[k]));
    scale = std::max(scale, std::fabs(y[k]));
  }
  return {worst, scale};
}

TEST_P(TriplesMatrixProducts, AgreeWithTheLoopsOnEveryElement) {
  const Case c = kCases[GetParam()];
  const SpinSystem s = open_system(c.n, c.noa, c.nob, c.seed);
  const I no = s.no(), nv = s.nv();
  const Vec foo = s.so_fock("oo"), fvv = s.so_fock("vv"), oooo = s.so_block("oooo"), vovo = s.so_block("vovo"),
            vvvv = s.so_block("vvvv"), vvoo = s.so_block("vvoo");
  const Vec t2 = antisymmetric_doubles(no, nv, c.seed + 1), t3 = antisymmetric_triples(no, nv, c.seed + 2);
  // A start with nonzero repeated-index elements: the triples-triples term zeroes them.
  const Vec r0 = random_vec(t3.size(), c.seed + 3);
  for (const bool fock : {true, false}) {
    Vec loops = r0, products = r0;
    sci_H3T3(loops.data(), t3.data(), fock ? foo.data() : nullptr, fock ? fvv.data() : nullptr, oooo.data(),
             vovo.data(), vvvv.data(), int(no), int(nv));
    sci_H3T3_mm(products.data(), t3.data(), fock ? foo.data() : nullptr, fock ? fvv.data() : nullptr, oooo.data(),
                vovo.data(), vvvv.data(), int(no), int(nv));
    const auto [worst, scale] = deviation(products, loops);
    if (no < 3) {
      EXPECT_EQ(scale, 0.0);
      EXPECT_EQ(worst, 0.0);
      continue;
    }
    ASSERT_GT(scale, 1e-1);
    EXPECT_LT(worst, 1e-13 * scale) << "H3T3, Fock " << fock;
  }
  const Vec a3 = antisymmetric_triples(no, nv, c.seed + 4), t1 = random_vec(nv * no, c.seed + 5);
  const Vec fvo = s.so_fock("vo"), vooo = s.so_block("vooo"), vvvo = s.so_block("vvvo");
  const Vec y2 = antisymmetric_doubles(no, nv, c.seed + 7);
  for (const int term : {0, 1, 2}) {
    const bool doubles = term == 0;
    Vec loops = a3, products = a3;
    if (term == 2) {
      sci_H3T22(loops.data(), t2.data(), y2.data(), fvo.data(), vooo.data(), vvvo.data(), 0.3, int(no), int(nv));
      sci_H3T22_mm(products.data(), t2.data(), y2.data(), fvo.data(), vooo.data(), vvvo.data(), 0.3, int(no),
                   int(nv));
    } else if (doubles) {
      sci_H3T23(loops.data(), t2.data(), t3.data(), vvoo.data(), int(no), int(nv));
      sci_H3T23_mm(products.data(), t2.data(), t3.data(), vvoo.data(), int(no), int(nv));
    } else {
      sci_H3T13(loops.data(), t1.data(), t3.data(), fvo.data(), vooo.data(), vvvo.data(), -0.7, int(no), int(nv));
      sci_H3T13_mm(products.data(), t1.data(), t3.data(), fvo.data(), vooo.data(), vvvo.data(), -0.7, int(no),
                   int(nv));
    }
    const auto [worst, scale] = deviation(products, loops);
    EXPECT_EQ(scale > 1e-1, no >= 3);
    EXPECT_LE(worst, 1e-13 * scale) << "term " << term;
  }
  // Into doubles, repeated-index elements zeroed.
  const Vec g0 = random_vec(t2.size(), c.seed + 6);
  for (const bool fock : {true, false}) {
    Vec loops = g0, products = g0;
    sci_H2T2(loops.data(), t2.data(), fock ? foo.data() : nullptr, fock ? fvv.data() : nullptr, oooo.data(),
             vovo.data(), vvvv.data(), int(no), int(nv));
    sci_H2T2_mm(products.data(), t2.data(), fock ? foo.data() : nullptr, fock ? fvv.data() : nullptr, oooo.data(),
                vovo.data(), vvvv.data(), int(no), int(nv));
    const auto [worst, scale] = deviation(products, loops);
    ASSERT_GT(scale, 1e-1);
    EXPECT_LE(worst, 1e-13 * scale) << "H2T2, Fock " << fock;
  }
  for (const bool singles : {false, true}) {
    Vec loops = g0, products = g0;
    if (singles) {
      sci_H2T22(loops.data(), y2.data(), t2.data(), vvoo.data(), -0.6, int(no), int(nv));
      sci_H2T22_mm(products.data(), y2.data(), t2.data(), vvoo.data(), -0.6, int(no), int(nv));
      sci_H2T13(loops.data(), t1.data(), t3.data(), vvoo.data(), 1.7, int(no), int(nv));
      sci_H2T13_mm(products.data(), t1.data(), t3.data(), vvoo.data(), 1.7, int(no), int(nv));
    } else {
      sci_H1T3(loops.data(), t3.data(), vvoo.data(), int(no), int(nv));
      sci_H1T3_mm(products.data(), t3.data(), vvoo.data(), int(no), int(nv));
      sci_H2T3(loops.data(), t3.data(), fvo.data(), vooo.data(), vvvo.data(), int(no), int(nv));
      sci_H2T3_mm(products.data(), t3.data(), fvo.data(), vooo.data(), vvvo.data(), int(no), int(nv));
    }
    const auto [worst, scale] = deviation(products, loops);
    ASSERT_GT(scale, 1e-1);
    EXPECT_LE(worst, 1e-13 * scale) << (singles ? "H2T22 + H2T13" : "H1T3 + H2T3");
  }
}

// The swept kernels sum as the loops, in their order: equal on every element.
TEST_P(TriplesMatrixProducts, SweptCopiesEqualTheScatteredOnes) {
  const Case c = kCases[GetParam()];
  const SpinSystem s = open_system(c.n, c.noa, c.nob, c.seed);
  const I no = s.no(), nv = s.nv();
  const Vec foo = s.so_fock("oo"), fvv = s.so_fock("vv"), fvo = s.so_fock("vo"), vooo = s.so_block("vooo"),
            vvvo = s.so_block("vvvo"), vvoo = s.so_block("vvoo");
  const Vec t1 = random_vec(nv * no, c.seed + 11), t2 = antisymmetric_doubles(no, nv, c.seed + 12);
  const Vec g3 = antisymmetric_triples(no, nv, c.seed + 13), r0 = random_vec(g3.size(), c.seed + 14);
  for (int term = 0; term < 4; ++term) {
    Vec loops = r0, swept = r0;
    switch (term) {
      case 0:
        sci_T12(loops.data(), t1.data(), t2.data(), -0.4, int(no), int(nv));
        sci_T12_spread(swept.data(), t1.data(), t2.data(), -0.4, int(no), int(nv));
        break;
      case 1:
        sci_H3T1(loops.data(), t1.data(), vvoo.data(), int(no), int(nv));
        sci_H3T1_spread(swept.data(), t1.data(), vvoo.data(), int(no), int(nv));
        break;
      case 2:
        sci_H3T2(loops.data(), t2.data(), fvo.data(), vooo.data(), vvvo.data(), int(no), int(nv));
        sci_H3T2_spread(swept.data(), t2.data(), fvo.data(), vooo.data(), vvvo.data(), int(no), int(nv));
        break;
      default:
        sci_T3(loops.data(), g3.data(), foo.data(), fvv.data(), 0.2, int(no), int(nv));
        sci_T3_spread(swept.data(), g3.data(), foo.data(), fvv.data(), 0.2, int(no), int(nv));
    }
    const auto [worst, scale] = deviation(swept, loops);
    EXPECT_EQ(scale > 1e-1, no >= 3) << "term " << term;
    EXPECT_EQ(worst, 0.0) << "term " << term;
  }
}

// A CCSDT triples residual both ways, from a start whose copies are stale (as
// the driver's arrays between iterations): equal on every element.
TEST_P(TriplesMatrixProducts, OneClosingSweepEqualsASweepPerTerm) {
  const Case c = kCases[GetParam()];
  const SpinSystem s = open_system(c.n, c.noa, c.nob, c.seed);
  const I no = s.no(), nv = s.nv();
  const Vec foo = s.so_fock("oo"), fvv = s.so_fock("vv"), fvo = s.so_fock("vo"), oooo = s.so_block("oooo"),
            vovo = s.so_block("vovo"), vvvv = s.so_block("vvvv"), vooo = s.so_block("vooo"),
            vvvo = s.so_block("vvvo"), vvoo = s.so_block("vvoo");
  const Vec t1 = random_vec(nv * no, c.seed + 21), t2 = antisymmetric_doubles(no, nv, c.seed + 22),
            y2 = antisymmetric_doubles(no, nv, c.seed + 23), t3 = antisymmetric_triples(no, nv, c.seed + 24),
            stale = random_vec(t3.size(), c.seed + 25);
  auto residual = [&](Vec& r3, Vec& x3, Copies copies) {
    sci_H3T1_spread(r3.data(), t1.data(), vvoo.data(), int(no), int(nv), copies);
    sci_H3T2_spread(r3.data(), t2.data(), fvo.data(), vooo.data(), vvvo.data(), int(no), int(nv), copies);
    sci_H3T3_mm(r3.data(), t3.data(), foo.data(), fvv.data(), oooo.data(), vovo.data(), vvvv.data(), int(no),
                int(nv), copies);
    sci_H3T22_mm(r3.data(), t2.data(), y2.data(), fvo.data(), vooo.data(), vvvo.data(), 0.5, int(no), int(nv),
                 copies);
    sci_H3T13_mm(r3.data(), t1.data(), t3.data(), fvo.data(), vooo.data(), vvvo.data(), 1.0, int(no), int(nv),
                 copies);
    // X3 = T3/2 + T1 ^ T2 / 3 formed on the canonical elements of a stale array, or copied whole.
    if (copies == Copies::left) {
      sci_T3_canonical(x3.data(), t3.data(), 0.5, int(no), int(nv));
    } else {
      x3 = t3;
      for (double& v : x3) v *= 0.5;
    }
    sci_T12_spread(x3.data(), t1.data(), t2.data(), 1.0 / 3.0, int(no), int(nv));
    sci_H3T23_mm(r3.data(), y2.data(), x3.data(), vvoo.data(), int(no), int(nv), copies);
    if (copies == Copies::left) sci_T3_copies(r3.data(), int(no), int(nv));
  };
  Vec each(t3.size(), 0.0), once = stale, x_each = stale, x_once = stale;
  residual(each, x_each, Copies::written);
  amplitude::for_distinct_triples(nv, no, [&](I a, I b, I c, I i, I j, I k) {
    once[amplitude::at6(a, b, c, i, j, k, nv, nv, nv, no, no)] = 0.0;
  });
  residual(once, x_once, Copies::left);
  const auto [worst, scale] = deviation(once, each);
  EXPECT_EQ(scale > 1e-1, no >= 3);
  EXPECT_EQ(worst, 0.0);
  EXPECT_EQ(deviation(x_once, x_each).first, 0.0);
}

// Zero the elements whose alpha counts do not balance: the amplitudes of a
// spin-conserving state (occupied i beta from noa, virtual a from nva).
void conserve_spin(Vec& x, int rank, I no, I nv, I noa, I nva) {
  const I nvo = rank == 1 ? nv : (rank == 2 ? nv * nv : nv * nv * nv);
  for (I at = 0; at < I(x.size()); ++at) {
    int n = 0;
    I v = at % nvo, o = at / nvo;
    for (int k = 0; k < rank; ++k, v /= nv, o /= no) n += int(v % nv >= nva) - int(o % no >= noa);
    if (n != 0) x[at] = 0.0;
  }
}

TEST_P(TriplesMatrixProducts, SpinBlocksEqualTheWholeArrays) {
  const Case c = kCases[GetParam()];
  const SpinSystem s = open_system(c.n, c.noa, c.nob, c.seed);
  const I no = s.no(), nv = s.nv(), noa = c.noa, nva = s.nva();
  Vec t1 = random_vec(nv * no, c.seed + 31), t2 = antisymmetric_doubles(no, nv, c.seed + 32),
      y2 = antisymmetric_doubles(no, nv, c.seed + 33), t3 = antisymmetric_triples(no, nv, c.seed + 34),
      r3 = antisymmetric_triples(no, nv, c.seed + 35);
  conserve_spin(t1, 1, no, nv, noa, nva);
  conserve_spin(t2, 2, no, nv, noa, nva);
  conserve_spin(y2, 2, no, nv, noa, nva);
  conserve_spin(t3, 3, no, nv, noa, nva);
  conserve_spin(r3, 3, no, nv, noa, nva);
  const Vec g2 = random_vec(t2.size(), c.seed + 36);
  // x: t1, t2, y2, t3; h: foo, fvv, fvo, oooo, vovo, vvvv, vooo, vvvo, vvoo.
  const Vec x[4] = {t1, t2, y2, t3};
  const Vec h[9] = {s.so_fock("oo"),   s.so_fock("vv"),   s.so_fock("vo"),   s.so_block("oooo"), s.so_block("vovo"),
                    s.so_block("vvvv"), s.so_block("vooo"), s.so_block("vvvo"), s.so_block("vvoo")};
  const int o = int(no), v = int(nv);
  // Each kernel from its start, into triples (true) or doubles.
  struct Term {
    const char* name;
    bool triples;
    void (*run)(Vec& r, const Vec* x, const Vec* h, SpinSplit sp, int o, int v);
  };
  const Term terms[] = {
      {"H3T3", true,
       [](Vec& r, const Vec* x, const Vec* h, SpinSplit sp, int o, int v) {
         sci_H3T3_mm(r.data(), x[3].data(), h[0].data(), h[1].data(), h[3].data(), h[4].data(), h[5].data(), o, v,
                     Copies::written, sp);
       }},
      {"H3T22", true,
       [](Vec& r, const Vec* x, const Vec* h, SpinSplit sp, int o, int v) {
         sci_H3T22_mm(r.data(), x[1].data(), x[2].data(), h[2].data(), h[6].data(), h[7].data(), 0.5, o, v,
                      Copies::written, sp);
       }},
      {"H3T13", true,
       [](Vec& r, const Vec* x, const Vec* h, SpinSplit sp, int o, int v) {
         sci_H3T13_mm(r.data(), x[0].data(), x[3].data(), h[2].data(), h[6].data(), h[7].data(), -0.7, o, v,
                      Copies::written, sp);
       }},
      {"H3T23", true,
       [](Vec& r, const Vec* x, const Vec* h, SpinSplit sp, int o, int v) {
         sci_H3T23_mm(r.data(), x[2].data(), x[3].data(), h[8].data(), o, v, Copies::written, sp);
       }},
      {"H3T1 + H3T2 + T12, one sweep", true,
       [](Vec& r, const Vec* x, const Vec* h, SpinSplit sp, int o, int v) {
         sci_H3T1_spread(r.data(), x[0].data(), h[8].data(), o, v, Copies::left, sp);
         sci_H3T2_spread(r.data(), x[1].data(), h[2].data(), h[6].data(), h[7].data(), o, v, Copies::left, sp);
         sci_T12_spread(r.data(), x[0].data(), x[2].data(), 0.3, o, v, Copies::left, sp);
         sci_T3_copies(r.data(), o, v, sp);
       }},
      {"T3 update, canonical copy", true,
       [](Vec& r, const Vec* x, const Vec* h, SpinSplit sp, int o, int v) {
         sci_T3_spread(r.data(), x[3].data(), h[0].data(), h[1].data(), 0.2, o, v, sp);
         sci_T3_canonical(r.data(), x[3].data(), -0.5, o, v, sp);
         sci_T3_copies(r.data(), o, v, sp);
       }},
      {"H2T3 + H1T3", false,
       [](Vec& r, const Vec* x, const Vec* h, SpinSplit sp, int o, int v) {
         sci_H2T3_mm(r.data(), x[3].data(), h[2].data(), h[6].data(), h[7].data(), o, v, sp);
         sci_H1T3_mm(r.data(), x[3].data(), h[8].data(), o, v, sp);
       }},
      {"H2T13", false,
       [](Vec& r, const Vec* x, const Vec* h, SpinSplit sp, int o, int v) {
         sci_H2T13_mm(r.data(), x[0].data(), x[3].data(), h[8].data(), 1.7, o, v, sp);
       }},
      {"H2T2", false,
       [](Vec& r, const Vec* x, const Vec* h, SpinSplit sp, int o, int v) {
         sci_H2T2_mm(r.data(), x[1].data(), h[0].data(), h[1].data(), h[3].data(), h[4].data(), h[5].data(), o, v,
                     sp);
       }},
      {"H2T22", false,
       [](Vec& r, const Vec* x, const Vec* h, SpinSplit sp, int o, int v) {
         sci_H2T22_mm(r.data(), x[2].data(), x[1].data(), h[8].data(), -0.6, o, v, sp);
       }},
  };
  const SpinSplit split{int(noa), int(nva)}, misplaced{int(c.nob), int(s.nvb())};
  for (const Term& t : terms) {
    Vec whole = t.triples ? r3 : g2, blocks = whole, wrong = whole;
    t.run(whole, x, h, SpinSplit{}, o, v);
    t.run(blocks, x, h, split, o, v);
    const auto [worst, scale] = deviation(blocks, whole);
    EXPECT_EQ(scale > 1e-1, no >= 3 || !t.triples) << t.name;
    EXPECT_LE(worst, 1e-13 * scale) << t.name;
    // Unequal counts: the boundaries of the other spin miss nonzero blocks.
    if (no >= 3 && c.noa != c.nob) {
      t.run(wrong, x, h, misplaced, o, v);
      EXPECT_GT(deviation(wrong, whole).first, 1e-3 * scale) << t.name;
    }
  }
}

class ClassedProducts : public ArenaTest<testing::Test> {};

// C(r,p) = sum_q A(r,q) B(q,p) over the q of the class of r and p, zero where
// their classes differ or one has none (-1), against that sum written out;
// both operand layouts, empty classes, and a second product added (beta 1).
TEST_F(ClassedProducts, MeetOnlyWithinOneClass) {
  using triples_mm::Classed;
  struct Shape {
    I n, k, m;
    int codeA, codeB;
    bool empty;  // class 2 of the summed index left empty
  };
  constexpr Shape kShapes[] = {{7, 9, 5, 1, 1, false}, {6, 11, 8, -1, 1, true}, {9, 4, 7, 1, -1, false},
                               {5, 8, 6, -1, -1, true}};
  unsigned seed = 4411;
  for (const Shape& s : kShapes) {
    const Vec A = random_vec(s.n * s.k, ++seed), B = random_vec(s.k * s.m, ++seed),
              A2 = random_vec(s.n * s.k, ++seed), B2 = random_vec(s.k * s.m, ++seed);
    auto cls = [&](I n, bool no_two) {
      std::vector<I> c(n);
      for (I p = 0; p < n; ++p) c[p] = I(p * 7 + 3) % (no_two ? 3 : 4) - 1;  // -1, 0, 1 (and 2)
      return c;
    };
    const std::vector<I> rc = cls(s.n, false), kc = cls(s.k, s.empty), cc = cls(s.m, false);
    auto a = [&](const Vec& X, I i, I q) { return s.codeA == 1 ? X[i + s.n * q] : X[q + s.k * i]; };
    auto b = [&](const Vec& X, I q, I p) { return s.codeB == 1 ? X[q + s.k * p] : X[p + s.m * q]; };
    Vec C(s.n * s.m);
    Classed z = triples_mm::classed_alloc(s.n, s.k, s.m), z2 = triples_mm::classed_alloc(s.n, s.k, s.m);
    for (Classed* y : {&z, &z2}) {
      std::copy(rc.begin(), rc.end(), y->rc);
      std::copy(kc.begin(), kc.end(), y->kc);
      std::copy(cc.begin(), cc.end(), y->cc);
    }
    triples_mm::classed_product(C.data(), z, A.data(), s.codeA == 1 ? s.n : s.k, s.codeA, B.data(),
                                s.codeB == 1 ? s.k : s.m, s.codeB, 0.0, 0.5);
    triples_mm::classed_product(C.data(), z2, A2.data(), s.codeA == 1 ? s.n : s.k, s.codeA, B2.data(),
                                s.codeB == 1 ? s.k : s.m, s.codeB, 1.0);
    for (I i = 0; i < s.n; ++i)
      for (I p = 0; p < s.m; ++p) {
        double want = 0;
        if (rc[i] >= 0 && rc[i] == cc[p])
          for (I q = 0; q < s.k; ++q)
            if (kc[q] == rc[i]) want += 0.5 * a(A, i, q) * b(B, q, p) + a(A2, i, q) * b(B2, q, p);
        EXPECT_NEAR(triples_mm::classed_at(C.data(), z, i, p), want, 1e-13) << s.n << " " << i << " " << p;
        EXPECT_EQ(triples_mm::classed_at(C.data(), z2, i, p), triples_mm::classed_at(C.data(), z, i, p));
      }
    triples_mm::classed_free(z2);
    triples_mm::classed_free(z);
  }
}

INSTANTIATE_TEST_SUITE_P(Systems, TriplesMatrixProducts, testing::Range(0, 3));

}  // namespace
}  // namespace qv
