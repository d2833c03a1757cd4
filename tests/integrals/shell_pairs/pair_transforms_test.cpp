// Density and potential transforms of pair lists: a constant potential
// gives the overlap kernel's blocks (all degrees 0..9, value and centre
// derivatives), the two transforms are dual (<D, V(pot)> = sum over records
// of <density(D), pot>, plain and first-derivative forms), a shift acts
// without changing the list, the field form vanishes on one centre, and a
// constant through the gradient form gives twice the kinetic energy (and
// its centre derivatives through the first-derivative form).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "integrals/shell_pairs/density_transforms.hpp"
#include "integrals/shell_pairs/overlap_kinetic.hpp"
#include "integrals/shell_pairs/pair_lists.hpp"
#include "integrals/shell_pairs/potential_transforms.hpp"
#include "molecule/molecule_basis/basis_block.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "support/atomic_support.hpp"

namespace qv {
namespace {

constexpr double kInv2Pi = 0.15915494309189535;

class PairTransforms : public testing::Test {
 protected:
  void SetUp() override { memm(nullptr, uint64_t{1} << 27, 0); }
  AtomicBasisBlock* block(const std::vector<StagedShell>& shells) {
    AtomicBasisBlock* b = atbset(shells.data(), static_cast<int>(shells.size()), 0);
    atbnorm(b, 0);
    return b;
  }
  // Degrees 0..9, one exponent per degree, plus a contracted s shell.
  AtomicBasisBlock* every_degree(double scale) {
    std::vector<StagedShell> s;
    s.push_back(staged_shell(0, {4.0 * scale, 0.6 * scale}, {0.4, 0.7}));
    for (int l = 0; l <= 9; ++l) s.push_back(staged_shell(l, {(0.5 + 0.1 * l) * scale}, {1.0}));
    return block(s);
  }
};

TEST_F(PairTransforms, ConstantPotentialGivesTheOverlap) {
  AtomicBasisBlock* A = every_degree(1.0);
  AtomicBasisBlock* B = every_degree(1.3);
  const double RA[3] = {0.1, 0.2, -0.1}, RB[3] = {0.4, -0.3, 0.5};
  const int64_t nAB = int64_t{A->nf} * B->nf;
  std::vector<double> S(nAB), Sx(3 * nAB), V(nAB), Vx(8 * nAB);
  Sbbij(S.data(), A, B, RA, RB, 0.0);
  Sbbxij(Sx.data(), A, B, RA, RB, 0.0);
  const double c = -0.8;
  PrimitivePair* list;
  int32_t n;
  ijbbset(&list, &n, RA, RB, A, B, 0.0, 1, 2, 0, 0);
  ASSERT_EQ(n, A->np * B->np);
  for (int k = 0; k < n; ++k) {
    list[k].potential[0] = c * list[k].prefactor * kInv2Pi;
    list[k].potential[h3(list[k].L)] = c * list[k].prefactor * kInv2Pi;
  }
  ijVbb(list, nullptr, RA, RB, A, B, V.data(), n, 1);
  ijVbbx(list, RA, RB, A, B, Vx.data(), n, 1, 1);
  for (int64_t k = 0; k < nAB; ++k) {
    const double tol = 1e-11 * (1.0 + std::fabs(S[k]));
    EXPECT_NEAR(V[k], c * S[k], tol);
    EXPECT_NEAR(Vx[6 * nAB + k], c * S[k], tol);
    for (int d = 0; d < 3; ++d) {
      EXPECT_NEAR(Vx[d * nAB + k], c * Sx[d * nAB + k], 1e-10 * (1.0 + std::fabs(Sx[d * nAB + k])));
      EXPECT_NEAR(Vx[(3 + d) * nAB + k], -c * Sx[d * nAB + k], 1e-10 * (1.0 + std::fabs(Sx[d * nAB + k])));
    }
  }
  arena_free(list);
}

// A constant c: the plain block is c S and the gradient block c times
// the integral of grad mu . grad nu, which is 2 T; with the second
// coefficient sets taken as 3 times the first, 9 times that. Degrees 0..9
// on one atom, s to f on the other, two constants as two sets.
TEST_F(PairTransforms, ConstantGradientPotentialGivesTwiceTheKinetic) {
  AtomicBasisBlock* A = every_degree(1.0);
  AtomicBasisBlock* B = block({staged_shell(0, {3.0, 0.5}, {0.5, 0.6}), staged_shell(1, {1.1, 0.5}, {0.6, 0.5}),
                               staged_shell(2, {0.8}, {1.0}), staged_shell(3, {0.7}, {1.0})});
  for (AtomicBasisBlock* x : {A, B})
    for (int64_t k = 0; k < int64_t{x->np} * x->ns; ++k) x->c2[k] = 3.0 * x->c1[k];
  const double RA[3] = {0.1, 0.2, -0.1}, RB[3] = {0.4, -0.3, 0.5};
  const int64_t nAB = int64_t{A->nf} * B->nf;
  std::vector<double> S(nAB), T(nAB), V(4 * nAB), W(nAB);
  Sbbij(S.data(), A, B, RA, RB, 0.0);
  Tbbij(RA, RB, A, B, T.data(), 0.0);
  const double c[2] = {-0.8, 1.7};
  PrimitivePair* list;
  int32_t n;
  ijbbset(&list, &n, RA, RB, A, B, 0.0, 2, 2, 0, 0);
  ASSERT_EQ(n, A->np * B->np);
  for (int small = 0; small <= 1; ++small) {
    ijV4bb(list, c, RA, RB, A, B, V.data(), n, 2, 2, small);
    const double f = small != 0 ? 9.0 : 1.0;
    for (int set = 0; set < 2; ++set)
      for (int64_t k = 0; k < nAB; ++k) {
        EXPECT_NEAR(V[(2 * set) * nAB + k], c[set] * S[k], 1e-11 * (1.0 + std::fabs(S[k])));
        EXPECT_NEAR(V[(2 * set + 1) * nAB + k], f * 2.0 * c[set] * T[k], 1e-10 * (1.0 + std::fabs(f * T[k])));
      }
  }
  // One kind: the plain block alone; the list is left unchanged.
  ijV4bb(list, c, RA, RB, A, B, W.data(), n, 1, 1, 0);
  for (int64_t k = 0; k < nAB; ++k) EXPECT_NEAR(W[k], c[0] * S[k], 1e-11 * (1.0 + std::fabs(S[k])));
  for (int k = 0; k < n; ++k)
    for (int t = 0; t < 2 * h3(list[k].L); ++t) EXPECT_EQ(list[k].potential[t], 0.0);
  arena_free(list);
}

// The first-derivative form with a constant c: by A the plain blocks are
// c dS/dA (overlap derivative kernel) and the gradient blocks 2c dT/dA
// (central differences of the kinetic kernel, step 1e-4 bohr); by B the
// negatives (translations); the second coefficient sets as 3 times the
// first give 9 times the gradient blocks.
TEST_F(PairTransforms, ConstantGradientPotentialDerivatives) {
  AtomicBasisBlock* A = every_degree(1.0);
  AtomicBasisBlock* B = block({staged_shell(0, {3.0, 0.5}, {0.5, 0.6}), staged_shell(1, {1.1, 0.5}, {0.6, 0.5}),
                               staged_shell(2, {0.8}, {1.0}), staged_shell(3, {0.7}, {1.0})});
  for (AtomicBasisBlock* x : {A, B})
    for (int64_t k = 0; k < int64_t{x->np} * x->ns; ++k) x->c2[k] = 3.0 * x->c1[k];
  double RA[3] = {0.1, 0.2, -0.1};
  const double RB[3] = {0.4, -0.3, 0.5};
  const int64_t nAB = int64_t{A->nf} * B->nf;
  std::vector<double> Sx(3 * nAB), dT(3 * nAB), Tp(nAB), Tm(nAB), V(12 * nAB);
  Sbbxij(Sx.data(), A, B, RA, RB, 0.0);
  const double h = 1e-4;
  for (int d = 0; d < 3; ++d) {
    const double x0 = RA[d];
    RA[d] = x0 + h;
    Tbbij(RA, RB, A, B, Tp.data(), 0.0);
    RA[d] = x0 - h;
    Tbbij(RA, RB, A, B, Tm.data(), 0.0);
    RA[d] = x0;
    for (int64_t k = 0; k < nAB; ++k) dT[d * nAB + k] = (Tp[k] - Tm[k]) / (2 * h);
  }
  const double c = -0.8;
  PrimitivePair* list;
  int32_t n;
  ijbbset(&list, &n, RA, RB, A, B, 0.0, 3, 1, 0, 0);
  ASSERT_EQ(n, A->np * B->np);
  for (int k = 0; k < n; ++k) list[k].potential[0] = c * list[k].prefactor * kInv2Pi;
  for (int small = 0; small <= 1; ++small) {
    ijV4bbx(list, RA, RB, A, B, V.data(), n, 1, small);
    const double f = small != 0 ? 9.0 : 1.0;
    for (int d = 0; d < 3; ++d)
      for (int64_t k = 0; k < nAB; ++k) {
        const double s = c * Sx[d * nAB + k], t = f * 2.0 * c * dT[d * nAB + k];
        EXPECT_NEAR(V[(2 * d) * nAB + k], s, 1e-10 * (1.0 + std::fabs(s))) << d << " " << k;
        EXPECT_NEAR(V[(2 * d + 1) * nAB + k], t, 1e-6 * (1.0 + std::fabs(t))) << d << " " << k;
        EXPECT_NEAR(V[(2 * d + 6) * nAB + k], -V[(2 * d) * nAB + k], 1e-10 * (1.0 + std::fabs(s))) << d << " " << k;
        EXPECT_NEAR(V[(2 * d + 7) * nAB + k], -V[(2 * d + 1) * nAB + k], 1e-10 * (1.0 + std::fabs(t))) << d << " " << k;
      }
  }
  arena_free(list);
}

TEST_F(PairTransforms, DensityAndPotentialTransformsAreDual) {
  AtomicBasisBlock* A = block({staged_shell(0, {3.0, 0.5}, {0.5, 0.6}), staged_shell(1, {1.1, 0.5}, {0.6, 0.5}),
                               staged_shell(2, {0.8}, {1.0})});
  AtomicBasisBlock* B = block({staged_shell(0, {2.0}, {1.0}), staged_shell(3, {0.7}, {1.0})});
  const double RA[3] = {0.0, 0.1, 0.2}, RB[3] = {-0.3, 0.6, 1.1};
  const int64_t nAB = int64_t{A->nf} * B->nf;
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> D(2 * nAB);
  for (double& v : D) v = u(rng);
  PrimitivePair* list;
  int32_t n;
  // Value form, two densities.
  ijbbset(&list, &n, RA, RB, A, B, 1e-14, 0, 2, 2, 1);
  for (int k = 0; k < n; ++k)
    for (int t = 0; t < 2 * h3(list[k].L); ++t) list[k].potential[t] = u(rng);
  std::vector<double> V(2 * nAB), charge(2, 0.0);
  ijDbb(list, charge.data(), RA, RB, A, B, D.data(), n, 2);
  ijVbb(list, nullptr, RA, RB, A, B, V.data(), n, 2);
  for (int d = 0; d < 2; ++d) {
    double lhs = dot(D.data() + d * nAB, V.data() + d * nAB, nAB), rhs = 0.0;
    for (int k = 0; k < n; ++k) {
      const int h = h3(list[k].L);
      rhs += dot(list[k].density + d * h, list[k].potential + d * h, h);
    }
    EXPECT_NEAR(lhs, rhs, 1e-11 * (1.0 + std::fabs(lhs)));
  }
  // Each record's screen size is its largest density value, of both sets.
  for (int k = 0; k < n; ++k) {
    double m = 0.0;
    for (int t = 0; t < 2 * h3(list[k].L); ++t) m = std::max(m, std::fabs(list[k].density[t]));
    EXPECT_EQ(list[k].density_max, m);
  }
  arena_free(list);
  // First-derivative form: seven density blocks against one potential.
  ijbbset(&list, &n, RA, RB, A, B, 1e-14, 1, 7, 1, 1);
  for (int k = 0; k < n; ++k)
    for (int t = 0; t < h3(list[k].L); ++t) list[k].potential[t] = u(rng);
  std::vector<double> Vx(6 * nAB), Vv(nAB);
  ijDbbx(list, nullptr, RA, RB, A, B, D.data(), n, 1, 1);
  ijVbbx(list, RA, RB, A, B, Vx.data(), n, 1, 0);
  ijVbb(list, nullptr, RA, RB, A, B, Vv.data(), n, 1);
  for (int q = 0; q <= 6; ++q) {
    const double lhs = dot(D.data(), q == 0 ? Vv.data() : Vx.data() + (q - 1) * nAB, nAB);
    double rhs = 0.0;
    for (int k = 0; k < n; ++k) {
      const int h = h3(list[k].L);
      rhs += dot(list[k].density + q * h, list[k].potential, h);
    }
    EXPECT_NEAR(lhs, rhs, 1e-11 * (1.0 + std::fabs(lhs))) << q;
  }
  arena_free(list);
}

TEST_F(PairTransforms, ShiftLeavesTheListAndFieldVanishesOnOneCentre) {
  AtomicBasisBlock* A = block({staged_shell(1, {1.1, 0.5}, {0.6, 0.5}), staged_shell(2, {0.8}, {1.0})});
  const double RA[3] = {0.0, 0.1, 0.2}, RB[3] = {0.5, 0.6, -0.2};
  const int64_t nAA = int64_t{A->nf} * A->nf;
  std::vector<double> S(nAA), V(nAA), H(3 * nAA);
  Sbbij(S.data(), A, A, RA, RB, 0.0);
  PrimitivePair* list;
  int32_t n;
  ijbbset(&list, &n, RA, RB, A, A, 0.0, 1, 1, 0, 0);
  const double shift = 2.5;
  for (int pass = 0; pass < 2; ++pass) {
    ijVbb(list, &shift, RA, RB, A, A, V.data(), n, 1);
    for (int64_t k = 0; k < nAA; ++k) EXPECT_NEAR(V[k], shift * S[k], 1e-12);
  }
  for (int k = 0; k < n; ++k)
    for (int t = 0; t < h3(list[k].L); ++t) EXPECT_EQ(list[k].potential[t], 0.0);
  arena_free(list);
  ijVbb(nullptr, &shift, RA, RB, A, A, V.data(), 0, 1);  // an empty list still clears
  for (double v : V) EXPECT_EQ(v, 0.0);
  ijbbset(&list, &n, RA, RA, A, A, 0.0, 1, 1, 0, 0);
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int k = 0; k < n; ++k)
    for (int t = 0; t < h3(list[k].L); ++t) list[k].potential[t] = u(rng);
  ijVbbh(list, RA, RA, A, A, H.data(), n, 1);
  for (double v : H) EXPECT_EQ(v, 0.0);
  arena_free(list);
}

TEST_F(PairTransforms, OnePrimitiveDensity) {
  AtomicBasisBlock* A = block({staged_shell(0, {1.0}, {1.0})});
  AtomicBasisBlock* B = block({staged_shell(0, {0.5}, {1.0})});
  const double RA[3] = {0.0, 0.0, 0.0}, RB[3] = {0.0, 0.0, 1.0};
  PrimitivePair* list;
  int32_t n;
  ijbbset(&list, &n, RA, RB, A, B, 0.0, 0, 1, 0, 1);
  for (double d : {0.3, -20.0}) {
    double charge = 0.0;
    ijDbb(list, &charge, RA, RB, A, B, &d, n, 1);
    EXPECT_NEAR(list[0].density[0], A->c1[0] * B->c1[0] * d, 1e-14);
    EXPECT_EQ(list[0].density_max, std::fabs(A->c1[0] * B->c1[0] * d));
    // The charge is d times the overlap of the two functions.
    double S;
    Sbbij(&S, A, B, RA, RB, 0.0);
    EXPECT_NEAR(charge, d * S, 1e-13);
  }
  arena_free(list);
}

}  // namespace
}  // namespace qv
