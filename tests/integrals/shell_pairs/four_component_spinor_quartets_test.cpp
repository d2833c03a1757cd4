// Two-spinor four-component shell quartets, one table of checks:
//   real table:       V5aiajakal's scalar blocks (0, 1, 5, 6) are
//                     V4aiajakal's four on the scalar lists; exchanging bra
//                     and ket transposes block b + 5k into k + 5b; the spin-
//                     dependent components of s primitives on one centre
//                     vanish;
//   derivatives:      V5aiajakaxlD and V44xLLLLD against extrapolated
//                     central differences of the contracted values, with
//                     zero translational sums;
//   spin-free basis:  the scalar part of V44LLLL (Dnnnn_spinor's [0][0]) is
//                     8 V4LLLL (the round trips of the two pair transforms,
//                     2 and 4);
//   j sets:           each entry of V44LLLL with j-dependent sets equals the
//                     entry of the basis whose sets for every atom are those
//                     of that entry's j (16 patterns);
//   two forms:        per primitive quartet and per j pattern V44LLLL gives
//                     the same values, and V44xLLLLD the same gradient, on
//                     classes of every shape, with sets that depend on j,
//                     that do not, and mixed.
#include "integrals/shell_pairs/four_component_spinor_quartets.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "coulomb_fixture.hpp"
#include "integrals/auxiliary/spinor_transforms.hpp"
#include "integrals/shell_pairs/four_component_quartets.hpp"
#include "integrals/shell_pairs/pair_hermite.hpp"
#include "integrals/shell_pairs/pair_lists.hpp"

namespace qv {
namespace {

// Builds primitive-pair lists for four centres, feeds them to the real and spinor quartet
// routines, and checks the results against each other or against numerical derivatives. In the
// gradient tests fixed sine weights turn the integrals into one scalar energy, whose differences
// are set beside the twelve analytic components. The lists live in the arena and are filled for
// one purpose, chosen by their component count, so value lists and derivative lists are not
// interchangeable. The test that forces one evaluation form changes a shared setting and puts it
// back afterwards.
constexpr Threshold kExact44(0.0);

// One shell of four sets: c1, c2 = small c1, c3 = jl c1, c4 = js c2 (l = 0:
// c3, c4 repeat c1, c2).
StagedShell four_set_shell(int l, const std::vector<double>& exps, const std::vector<double>& c1, double small,
                           double jl, double js) {
  StagedShell s;
  std::memset(&s, 0, sizeof s);
  s.l = l;
  s.n = static_cast<int32_t>(exps.size());
  for (size_t i = 0; i < exps.size(); ++i) {
    s.exponent[i] = exps[i];
    s.c[0][i] = c1[i];
    s.c[1][i] = small * c1[i] * (1.0 + 0.2 * static_cast<double>(i));
    // An s shell has j = 1/2 alone, and groups() counts it as group 1 (sets 3 and 4), so these
    // copies have to hold real coefficients and jl and js must not act on them.
    s.c[2][i] = l == 0 ? s.c[0][i] : jl * s.c[0][i];
    s.c[3][i] = l == 0 ? s.c[1][i] : js * s.c[1][i];
  }
  return s;
}

class SpinorQuartets : public CoulombTest {
 protected:
  static AtomicBasisBlock* four_block(const std::vector<StagedShell>& shells) {
    AtomicBasisBlock* b = atbset(shells.data(), static_cast<int>(shells.size()), 2);
    atbnorm(b, 0);
    return b;
  }
  // comps 2 (prod4LL), 5 (prod44LL) or 35 (prod44xLL).
  static ClassList list(const AtomicBasisBlock* A, const AtomicBasisBlock* B, const double* RA, const double* RB,
                        int la, int lb, int comps) {
    ClassList c;
    // comps decides three things that have to agree: the size passed to setdLL, the argument
    // before it (3 for derivative lists, 2 otherwise) and the prod routine that fills the records.
    // Another value would return a list that no prod routine has filled. The caller has to free
    // the list.
    setdLL(&c.list, &c.n, A, B, RA, RB, 0.0, la, lb, comps == 35 ? 3 : 2, comps);
    if (comps == 2) prod4LL(c.list, A, B, RA, RB, c.n, la, lb);
    if (comps == 5) prod44LL(c.list, A, B, RA, RB, c.n, la, lb);
    if (comps == 35) prod44xLL(c.list, A, B, RA, RB, c.n, la, lb);
    return c;
  }
};

const double kQ44[4][3] = {{0.0, 0.1, 0.2}, {0.9, -0.4, 0.3}, {-0.5, 0.6, -0.8}, {0.4, 1.1, -0.2}};

TEST_F(SpinorQuartets, RealTable) {
  AtomicBasisBlock* X = four_block({four_set_shell(0, {3.0, 0.6}, {0.5, 0.6}, 0.04, 1.0, 1.0),
                                    four_set_shell(1, {1.1, 0.4}, {0.6, 0.5}, 0.03, 1.0, 1.0),
                                    four_set_shell(2, {0.8}, {1.0}, 0.05, 1.0, 1.0)});
  const int l[4] = {1, 2, 0, 1};
  const int nbra = (2 * l[0] + 1) * (2 * l[1] + 1), nket = (2 * l[2] + 1) * (2 * l[3] + 1);
  const int64_t q = int64_t{nbra} * nket;
  const ClassList b5 = list(X, X, kQ44[0], kQ44[1], l[0], l[1], 5), k5 = list(X, X, kQ44[2], kQ44[3], l[2], l[3], 5);
  const ClassList b2 = list(X, X, kQ44[0], kQ44[1], l[0], l[1], 2), k2 = list(X, X, kQ44[2], kQ44[3], l[2], l[3], 2);
  // i and k index the 5- and 2-component lists side by side below, so both have to hold the same
  // primitive pairs in the same order. Unequal lengths stop the test before an index runs past the
  // shorter list.
  ASSERT_EQ(b5.n, b2.n);
  ASSERT_EQ(k5.n, k2.n);
  std::vector<double> T(25 * q), U(25 * q), F(4 * q);
  double* t[25];
  double* u[25];
  for (int i = 0; i < 25; ++i) t[i] = T.data() + i * q, u[i] = U.data() + i * q;
  double so = 0.0;
  for (int i = 0; i < b5.n; ++i)
    for (int k = 0; k < k5.n; ++k) {
      ASSERT_EQ(V5aiajakal(t, b5.list + i, k5.list + k, nbra, nket, kExact44), 0);
      ASSERT_EQ(V4aiajakal(F.data(), F.data() + q, F.data() + 2 * q, F.data() + 3 * q, b2.list + i, k2.list + k,
                           kExact44, nbra, nket),
                0);
      // With slot b + 5 k, components 0 and 1 on both sides give 0, 1, 5 and 6, in the order (b,
      // k) = (0,0), (1,0), (0,1), (1,1) of F's four blocks. Slots with b or k from 2 to 4 have no
      // counterpart in F.
      const int scalar[4] = {0, 1, 5, 6};
      for (int f = 0; f < 4; ++f)
        for (int64_t e = 0; e < q; ++e)
          EXPECT_NEAR(t[scalar[f]][e], F[f * q + e], 1e-12 * (1.0 + std::fabs(F[f * q + e])));
      ASSERT_EQ(V5aiajakal(u, k5.list + k, b5.list + i, nket, nbra, kExact44), 0);
      for (int kappa = 0; kappa < 5; ++kappa)
        for (int beta = 0; beta < 5; ++beta)
          for (int kk = 0; kk < nket; ++kk)
            for (int j = 0; j < nbra; ++j) {
              // Exchange moves both the block and the element. With nbra = 15 and nket = 3, t[7]
              // (beta 2, kappa 1) at j = 4, kk = 2 is entry 34, and it has to reappear in u[11] at
              // entry 14.
              const double v = t[beta + 5 * kappa][j + nbra * kk];
              EXPECT_NEAR(u[kappa + 5 * beta][kk + nket * j], v, 1e-12 * (1.0 + std::fabs(v)));
              if (beta >= 2 || kappa >= 2) so = std::max(so, std::fabs(v));
            }
    }
  // Two arrays of zeros would satisfy the transposition check, so the spin-dependent slots are
  // required to hold something to compare.
  EXPECT_GT(so, 1e-4);
  // s primitives on one centre: grad a x grad b = 0.
  const ClassList s5 = list(X, X, kQ44[0], kQ44[0], 0, 0, 5);
  for (int i = 0; i < s5.n; ++i)
    for (int k = 0; k < k5.n; ++k) {
      ASSERT_EQ(V5aiajakal(t, s5.list + i, k5.list + k, 1, nket, kExact44), 0);
      // Only the bra is a one-centre s pair, so beta starts at 2 while kappa runs over all five
      // components: a vanishing bra factor clears the slot whatever the ket holds. nbra is 1 here,
      // so each block uses just its first nket entries.
      for (int kappa = 0; kappa < 5; ++kappa)
        for (int beta = 2; beta < 5; ++beta)
          for (int kk = 0; kk < nket; ++kk) EXPECT_NEAR(t[beta + 5 * kappa][kk], 0.0, 1e-14);
    }
  // b5 is the oldest of the five lists. Freeing it gives back the others, which were built after
  // it, so its place as the first one built matters.
  arena_free(b5.list);
}

// Central differences at h and h/2, extrapolated: error of order h^4.
template <class Energy>
double extrapolated(Energy energy, double (*R)[3], int c, int d, double h) {
  auto central = [&](double s) {
    // The lambda passed as energy reads R by reference, so the shift is made in place: +s, then -2
    // s to reach the other side, then +s to bring the centre back, to rounding, before the next
    // coordinate is tried.
    R[c][d] += s;
    const double ep = energy();
    R[c][d] -= 2 * s;
    const double em = energy();
    R[c][d] += s;
    return (ep - em) / (2 * s);
  };
  return (4.0 * central(0.5 * h) - central(h)) / 3.0;
}

TEST_F(SpinorQuartets, RealGradientMatchesDifferences) {
  AtomicBasisBlock* X =
      four_block({four_set_shell(0, {1.3}, {1.0}, 0.2, 1.0, 1.0), four_set_shell(1, {0.9}, {1.0}, 0.3, 1.0, 1.0),
                  four_set_shell(2, {0.7}, {1.0}, 0.1, 1.0, 1.0)});
  const int l[4] = {1, 0, 2, 1};
  const int nbra = (2 * l[0] + 1) * (2 * l[1] + 1), nket = (2 * l[2] + 1) * (2 * l[3] + 1);
  const int64_t q = int64_t{nbra} * nket;
  double R[4][3];
  std::memcpy(R, kQ44, sizeof R);
  std::vector<double> D(25 * q), T(25 * q);
  for (int64_t i = 0; i < 25 * q; ++i) D[i] = std::sin(0.7 * i + 0.3);
  const double* d[25];
  double* t[25];
  for (int i = 0; i < 25; ++i) d[i] = D.data() + i * q, t[i] = T.data() + i * q;
  auto energy = [&]() {
    const ClassList b = list(X, X, R[0], R[1], l[0], l[1], 5), k = list(X, X, R[2], R[3], l[2], l[3], 5);
    double e = 0.0;
    for (int i = 0; i < b.n; ++i)
      for (int j = 0; j < k.n; ++j) {
        // T is used again for each primitive quartet and its product added to e straight away, so
        // the sum is right only while V5aiajakal overwrites its blocks rather than adding to them.
        V5aiajakal(t, b.list + i, k.list + j, nbra, nket, kExact44);
        e += dot(D.data(), T.data(), 25 * q);
      }
    arena_free(b.list);
    return e;
  };
  // The gradient routine runs once per primitive quartet and g collects the sum, so g has to start
  // at zero, which the empty braces ensure.
  QuartetGradient g{};
  {
    const ClassList b = list(X, X, R[0], R[1], l[0], l[1], 35), k = list(X, X, R[2], R[3], l[2], l[3], 35);
    for (int i = 0; i < b.n; ++i)
      for (int j = 0; j < k.n; ++j) EXPECT_EQ(V5aiajakaxlD(&g, d, b.list + i, k.list + j, nbra, nket, kExact44), 0);
    arena_free(b.list);
  }
  for (int c = 0; c < 4; ++c)
    for (int x = 0; x < 3; ++x) {
      const double fd = extrapolated(energy, R, c, x, 2e-3);
      EXPECT_NEAR(g.v[3 * c + x], fd, 1e-9 * (1.0 + std::fabs(fd))) << "centre " << c << " axis " << x;
    }
  // Moving all four centres together leaves the energy unchanged, so the four derivatives along an
  // axis cancel. No difference step enters here, which allows a much tighter bound than 1e-9.
  for (int x = 0; x < 3; ++x) EXPECT_NEAR(g.v[x] + g.v[3 + x] + g.v[6 + x] + g.v[9 + x], 0.0, 1e-11);
}

// Spinor row e of bra part kb, ket pair kk: the j group (0 for j = l - 1/2)
// of each of the four spinors of an element of one contracted block.
void groups(int64_t x, int la, int lb, int lc, int ld, int j[4]) {
  // Unpacks x = e + 2 nsA (kb + nsB (kc + nsC kd)). Each A spinor takes two values of e, hence the
  // limit 4 la where the other centres use 2 l: of 4 l + 2 spinors the first 2 l have j = l - 1/2.
  // For l = 1, 2, 0, 1 and x = 500, e = 8, kb = 1, kc = 0 and kd = 2, so j = {1, 0, 1, 1}. With l
  // = 0 the limit is 0 and the group is 1.
  const int nsA = 4 * la + 2, nsB = 4 * lb + 2, nsC = 4 * lc + 2;
  const int64_t e = x % (2 * nsA), kb = (x / (2 * nsA)) % nsB, kk = x / (2 * int64_t{nsA} * nsB);
  const int64_t kc = kk % nsC, kd = kk / nsC;
  j[0] = e < 4 * la ? 0 : 1;
  j[1] = kb < 2 * lb ? 0 : 1;
  j[2] = kc < 2 * lc ? 0 : 1;
  j[3] = kd < 2 * ld ? 0 : 1;
}

TEST_F(SpinorQuartets, SpinFreeScalarPartAndJSets) {
  const std::vector<StagedShell> xs = {four_set_shell(0, {5.0, 1.2}, {0.2, 0.5}, 0.05, 1.3, 0.6),
                                       four_set_shell(1, {1.2, 0.35}, {0.6, 0.5}, 0.03, 1.3, 0.6),
                                       four_set_shell(1, {1.2, 0.35}, {-0.3, 0.8}, 0.04, 0.8, 1.4)};
  const std::vector<StagedShell> ys = {four_set_shell(0, {2.0, 0.5}, {0.7, 0.4}, -0.04, 1.1, 0.9),
                                       four_set_shell(2, {0.6, 1.7}, {0.7, 0.3}, 0.02, 0.7, 1.2)};
  // Blocks whose sets 1, 2 and 3, 4 are both those of group jg (0: 1, 2; 1:
  // 3, 4), set after the normalisation of the j-dependent block.
  auto uniform = [&](const std::vector<StagedShell>& s, int jg) {
    AtomicBasisBlock* b = four_block(s);
    for (int64_t k = 0; k < int64_t{b->np} * b->ns; ++k) {
      // Copying sets that are already normalised keeps the coefficients exactly those of the
      // j-dependent block. Running atbnorm again after the copy could rescale them and spoil the
      // 1e-12 agreement.
      if (jg == 0) b->c3[k] = b->c1[k], b->c4[k] = b->c2[k];
      if (jg == 1) b->c1[k] = b->c3[k], b->c2[k] = b->c4[k];
    }
    return b;
  };
  AtomicBasisBlock* X = four_block(xs);
  AtomicBasisBlock* Y = four_block(ys);
  AtomicBasisBlock* XU[2] = {uniform(xs, 0), uniform(xs, 1)};
  AtomicBasisBlock* YU[2] = {uniform(ys, 0), uniform(ys, 1)};
  const int l[4] = {1, 2, 0, 1};
  const int nA = nshell(X, l[0]), nB = nshell(Y, l[1]), nC = nshell(Y, l[2]), nD = nshell(X, l[3]);
  const int64_t g2 = 2 * spinor_quartet_size(l[0], l[1], l[2], l[3]);
  const int64_t size = int64_t{nA} * nB * nC * nD * g2;
  auto spinor = [&](const AtomicBasisBlock* a, const AtomicBasisBlock* b, const AtomicBasisBlock* c,
                    const AtomicBasisBlock* d) {
    std::vector<double> out(size);
    const ClassList bra = list(a, b, kQ44[0], kQ44[1], l[0], l[1], 5),
                    ket = list(c, d, kQ44[2], kQ44[3], l[2], l[3], 5);
    V44LLLL(out.data(), bra.list, ket.list, a, b, c, kExact44, d, bra.n, ket.n, l[0], l[1], l[2], l[3]);
    arena_free(bra.list);
    return out;
  };
  // The spin-free basis: the scalar-scalar part is 8 V4LLLL.
  {
    const std::vector<double> S = spinor(XU[0], YU[0], YU[0], XU[0]);
    const int nbra = (2 * l[0] + 1) * (2 * l[1] + 1), nket = (2 * l[2] + 1) * (2 * l[3] + 1);
    const int64_t q = int64_t{nbra} * nket;
    std::vector<double> v4(int64_t{nA} * nB * nC * nD * q), back(16 * q);
    const ClassList bra = list(XU[0], YU[0], kQ44[0], kQ44[1], l[0], l[1], 2);
    const ClassList ket = list(YU[0], XU[0], kQ44[2], kQ44[3], l[2], l[3], 2);
    V4LLLL(v4.data(), bra.list, ket.list, XU[0], YU[0], YU[0], kExact44, XU[0], bra.n, ket.n, l[0], l[1], l[2], l[3]);
    arena_free(bra.list);
    double so = 0.0;
    for (int64_t blk = 0; blk < int64_t{nA} * nB * nC * nD; ++blk) {
      double* V[4][4];
      for (int k = 0; k < 4; ++k)
        for (int b = 0; b < 4; ++b) V[k][b] = back.data() + (b + 4 * k) * q;
      Dnnnn_spinor(S.data() + blk * g2, V, l[0], l[1], l[2], l[3]);
      for (int64_t e = 0; e < q; ++e)
        EXPECT_NEAR(back[e], 8.0 * v4[blk * q + e], 1e-11 * (1.0 + std::fabs(v4[blk * q + e])));
      for (int64_t e = q; e < 16 * q; ++e) so = std::max(so, std::fabs(back[e]));
    }
    EXPECT_GT(so, 1e-6);  // the spin-dependent parts take part
  }
  // j-dependent sets: each entry from the basis of its own j groups.
  const std::vector<double> full = spinor(X, Y, Y, X);
  int checked = 0;
  for (int pattern = 0; pattern < 16; ++pattern) {
    // Bit 0 is the first centre and bit 3 the fourth: pattern 13 gives {1, 0, 1, 1}. The third
    // centre is an s shell, which groups() puts in group 1, so the eight patterns with bit 2 clear
    // match no entry.
    const int jg[4] = {pattern & 1, (pattern >> 1) & 1, (pattern >> 2) & 1, (pattern >> 3) & 1};
    const std::vector<double> part = spinor(XU[jg[0]], YU[jg[1]], YU[jg[2]], XU[jg[3]]);
    for (int64_t i = 0; i < size; ++i) {
      int j[4];
      // i % g2 drops the shell block and the halving drops the choice of real or imaginary part,
      // since both parts of an entry share their j groups.
      groups((i % g2) / 2, l[0], l[1], l[2], l[3], j);
      if (j[0] != jg[0] || j[1] != jg[1] || j[2] != jg[2] || j[3] != jg[3]) continue;
      EXPECT_NEAR(full[i], part[i], 1e-12 * (1.0 + std::fabs(part[i]))) << pattern;
      ++checked;
    }
  }
  EXPECT_EQ(checked, size);
}

TEST_F(SpinorQuartets, GradientMatchesDifferences) {
  AtomicBasisBlock* X = four_block({four_set_shell(0, {3.0, 0.6}, {0.5, 0.6}, 0.3, 1.0, 1.0),
                                    four_set_shell(1, {1.1, 0.4}, {0.6, 0.5}, 0.4, 1.2, 0.8),
                                    four_set_shell(2, {0.8}, {1.0}, 0.2, 0.9, 1.3)});
  const int l[4] = {1, 0, 2, 1};
  double R[4][3];
  std::memcpy(R, kQ44, sizeof R);
  const int nA = nshell(X, l[0]), nB = nshell(X, l[1]), nC = nshell(X, l[2]), nD = nshell(X, l[3]);
  const int64_t size = int64_t{nA} * nB * nC * nD * 2 * spinor_quartet_size(l[0], l[1], l[2], l[3]);
  std::vector<double> D(size), out(size);
  for (int64_t i = 0; i < size; ++i) D[i] = std::sin(1.3 * i + 0.4);
  auto energy = [&]() {
    const ClassList bra = list(X, X, R[0], R[1], l[0], l[1], 5), ket = list(X, X, R[2], R[3], l[2], l[3], 5);
    // out is shared by all calls and not cleared between them, so the energy is right only if
    // V44LLLL sets its output instead of adding to it.
    V44LLLL(out.data(), bra.list, ket.list, X, X, X, kExact44, X, bra.n, ket.n, l[0], l[1], l[2], l[3]);
    arena_free(bra.list);
    return dot(D.data(), out.data(), size);
  };
  QuartetGradient g{};
  {
    const ClassList bra = list(X, X, R[0], R[1], l[0], l[1], 35), ket = list(X, X, R[2], R[3], l[2], l[3], 35);
    // Here the threshold stands between the second and third blocks, whereas V44LLLL takes it
    // between the third and fourth. D has the layout of V44LLLL's output, as the dot product in
    // energy requires.
    V44xLLLLD(D.data(), &g, bra.list, ket.list, X, X, kExact44, X, X, bra.n, ket.n, l[0], l[1], l[2], l[3]);
    arena_free(bra.list);
  }
  double largest = 0.0;
  for (int c = 0; c < 4; ++c)
    for (int x = 0; x < 3; ++x) {
      const double fd = extrapolated(energy, R, c, x, 2e-3);
      EXPECT_NEAR(g.v[3 * c + x], fd, 1e-9 * (1.0 + std::fabs(fd))) << "centre " << c << " axis " << x;
      largest = std::max(largest, std::fabs(fd));
    }
  EXPECT_GT(largest, 1e-2);
  for (int x = 0; x < 3; ++x) EXPECT_NEAR(g.v[x] + g.v[3 + x] + g.v[6 + x] + g.v[9 + x], 0.0, 1e-10);
}

TEST_F(SpinorQuartets, BothFormsAgree) {
  AtomicBasisBlock* X = four_block({four_set_shell(0, {5.0, 1.2, 0.4}, {0.2, 0.5, 0.3}, 0.05, 1.3, 0.6),
                                    four_set_shell(1, {1.2, 0.35}, {0.6, 0.5}, 0.03, 1.3, 0.6),
                                    four_set_shell(1, {1.2, 0.35}, {-0.3, 0.8}, 0.04, 0.8, 1.4)});
  AtomicBasisBlock* Y = four_block({four_set_shell(0, {2.0, 0.5}, {0.7, 0.4}, -0.04, 1.1, 0.9),
                                    four_set_shell(2, {0.6, 1.7}, {0.7, 0.3}, 0.02, 0.7, 1.2)});
  // The same shells with sets independent of j (one j group per centre).
  AtomicBasisBlock* XF = four_block({four_set_shell(0, {5.0, 1.2, 0.4}, {0.2, 0.5, 0.3}, 0.05, 1.0, 1.0),
                                     four_set_shell(1, {1.2, 0.35}, {0.6, 0.5}, 0.03, 1.0, 1.0),
                                     four_set_shell(1, {1.2, 0.35}, {-0.3, 0.8}, 0.04, 1.0, 1.0)});
  AtomicBasisBlock* YF = four_block({four_set_shell(0, {2.0, 0.5}, {0.7, 0.4}, -0.04, 1.0, 1.0),
                                     four_set_shell(2, {0.6, 1.7}, {0.7, 0.3}, 0.02, 1.0, 1.0)});
  struct Case {
    const AtomicBasisBlock* b[4];
    int l[4];
  };
  // X and XF hold s and p shells, Y and YF s and d shells, so each l has to be one that its block
  // contains; otherwise there would be nothing to compare.
  const Case cases[] = {
      {{X, X, Y, Y}, {0, 0, 0, 0}},    {{X, Y, Y, X}, {1, 2, 0, 1}},   {{X, X, X, X}, {1, 1, 1, 1}},
      {{Y, X, Y, X}, {2, 0, 2, 1}},    {{Y, Y, Y, Y}, {2, 2, 2, 2}},   {{XF, XF, XF, XF}, {1, 1, 1, 1}},
      {{YF, X, YF, XF}, {2, 1, 2, 1}}, {{X, YF, YF, X}, {1, 2, 2, 1}}, {{YF, YF, YF, YF}, {2, 2, 2, 2}}};
  for (const Case& c : cases) {
    const int* l = c.l;
    const int64_t size = int64_t{nshell(c.b[0], l[0])} * nshell(c.b[1], l[1]) * nshell(c.b[2], l[2]) *
                         nshell(c.b[3], l[3]) * 2 * spinor_quartet_size(l[0], l[1], l[2], l[3]);
    const ClassList bra = list(c.b[0], c.b[1], kQ44[0], kQ44[1], l[0], l[1], 5),
                    ket = list(c.b[2], c.b[3], kQ44[2], kQ44[3], l[2], l[3], 5);
    std::vector<double> one(size), two(size);
    // The path stays in force until it is set again, and V44xLLLLD follows it too. It is put back
    // to kByClass after each pair of runs, ahead of the checks, so that later tests do not inherit
    // a forced form.
    set_V44LLLL_path(V44Path::kPrimitives);
    V44LLLL(one.data(), bra.list, ket.list, c.b[0], c.b[1], c.b[2], kExact44, c.b[3], bra.n, ket.n, l[0], l[1], l[2],
            l[3]);
    set_V44LLLL_path(V44Path::kPatterns);
    V44LLLL(two.data(), bra.list, ket.list, c.b[0], c.b[1], c.b[2], kExact44, c.b[3], bra.n, ket.n, l[0], l[1], l[2],
            l[3]);
    set_V44LLLL_path(V44Path::kByClass);
    // Freed before the gradient part, because the continue below would otherwise skip the release.
    arena_free(bra.list);
    double big = 0.0, worst = 0.0;
    for (int64_t i = 0; i < size; ++i) {
      big = std::max(big, std::fabs(one[i]));
      worst = std::max(worst, std::fabs(one[i] - two[i]));
    }
    EXPECT_GT(big, 1e-3) << l[0] << l[1] << l[2] << l[3];
    // The bound scales with the largest entry, not with each one: entries near zero can arise by
    // cancellation, where the two forms need not share any digits.
    EXPECT_LT(worst, 1e-13 * big) << l[0] << l[1] << l[2] << l[3];

    // The gradient of a density of that layout, by both forms (the (dd|dd)
    // classes left out for time: every other shape, j-free, j-dependent and
    // mixed, is there).
    if (l[0] + l[1] + l[2] + l[3] > 6) continue;
    std::vector<double> D(size);
    for (int64_t i = 0; i < size; ++i) D[i] = std::sin(0.7 * i + 0.2);
    const ClassList xbra = list(c.b[0], c.b[1], kQ44[0], kQ44[1], l[0], l[1], 35),
                    xket = list(c.b[2], c.b[3], kQ44[2], kQ44[3], l[2], l[3], 35);
    QuartetGradient g1{}, g2{};
    // Forced again, since the comparison of values ended by restoring kByClass. Both gradients
    // start from zero and read the same lists and density, so the form is the sole difference
    // between them.
    set_V44LLLL_path(V44Path::kPrimitives);
    V44xLLLLD(D.data(), &g1, xbra.list, xket.list, c.b[0], c.b[1], kExact44, c.b[2], c.b[3], xbra.n, xket.n, l[0],
              l[1], l[2], l[3]);
    set_V44LLLL_path(V44Path::kPatterns);
    V44xLLLLD(D.data(), &g2, xbra.list, xket.list, c.b[0], c.b[1], kExact44, c.b[2], c.b[3], xbra.n, xket.n, l[0],
              l[1], l[2], l[3]);
    set_V44LLLL_path(V44Path::kByClass);
    arena_free(xbra.list);
    double gbig = 0.0;
    for (int x = 0; x < 12; ++x) gbig = std::max(gbig, std::fabs(g1.v[x]));
    EXPECT_GT(gbig, 1e-3) << l[0] << l[1] << l[2] << l[3];
    for (int x = 0; x < 12; ++x) EXPECT_NEAR(g2.v[x], g1.v[x], 1e-12 * gbig) << l[0] << l[1] << l[2] << l[3] << x;
  }
}

}  // namespace
}  // namespace qv
