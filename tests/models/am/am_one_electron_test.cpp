// Reference one-electron matrices of the AM model: the packed layout of the
// plain and doubled bases against the block integrals, the potential of s
// atoms against its closed form, the position matrices under translation,
// the core energies by hand, and the two-centre form of the Fock matrix.
#include "models/am/am_elements.hpp"
#include "models/am/integrals/am_matrices.hpp"
#include "models/am/integrals/am_shells.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv::test {
namespace {

using std::numbers::pi;

// Three atoms: s,p occupied with an s virtual; s occupied, no virtual;
// s occupied with s,p virtual. Plain basis 4 + 1 + 1, doubled + 1 + 0 + 4.
struct Molecule {
  Element a{1, {0.9, 0.6}, {1, 0}, {-0.5, -0.2}, {0.3}};
  Element b{2, {1.3}, {2}, {-0.9}};
  Element c{3, {0.7}, {1}, {-0.3}, {0.4, 0.5}};
  AmEl atoms[3] = {a.el(), b.el(), c.el()};
  double R[9] = {0.1, -0.2, 0.3, -0.4, 0.5, 1.1, 0.7, 0.2, -0.6};
};

TEST_F(AmArena, DoubledOverlapHoldsEveryBlockAtItsPlace) {
  Molecule m;
  const int n = 11;
  std::vector<double> S(packed_size(n));
  am_Snn_1p(S.data(), m.R, m.atoms, 3, 1);
  // Blocks: (atom, set, first function).
  const int blocks[6][3] = {{0, 0, 0}, {1, 0, 4}, {2, 0, 5}, {0, 1, 6}, {1, 1, 7}, {2, 1, 7}};
  double blk[16 * 16];
  for (const auto& kb : blocks)
    for (const auto& bb : blocks) {
      am_Sij(blk, m.R + 3 * bb[0], m.R + 3 * kb[0], m.atoms[bb[0]], m.atoms[kb[0]], bb[1], kb[1], 0);
      const int nb = am::set_size(m.atoms[bb[0]], bb[1]), nk = am::set_size(m.atoms[kb[0]], kb[1]);
      for (int q = 0; q < nk; ++q)
        for (int p = 0; p < nb; ++p) EXPECT_NEAR(S[packed_index(kb[2] + q, bb[2] + p)], blk[p + nb * q], 1e-15);
    }
  // Unit diagonal, and the occupied-virtual overlap of one atom is genuine.
  for (int i = 0; i < n; ++i) EXPECT_NEAR(S[packed_index(i, i)], 1.0, 1e-14) << i;
  EXPECT_GT(std::abs(S[packed_index(6, 0)]), 0.1);
  // The plain basis is the leading block of the doubled one.
  std::vector<double> P(packed_size(6));
  am_Snn_1p(P.data(), m.R, m.atoms, 3, 0);
  for (int i = 0; i < packed_size(6); ++i) EXPECT_EQ(P[i], S[i]);
}

TEST_F(AmArena, PotentialOfSAtomsMatchesClosedFormAndAdds) {
  const double e[3] = {0.8, 1.3, 0.6};
  const int ne[3] = {1, 2, 3};
  const Element a(1, {e[0]}, {ne[0]}), b(2, {e[1]}, {ne[1]}), c(3, {e[2]}, {ne[2]});
  const AmEl atoms[3] = {a.el(), b.el(), c.el()};
  const double R[9] = {0.1, -0.2, 0.3, -0.4, 0.5, 1.1, 0.7, 0.2, -0.6};
  std::vector<double> V(6, 0.0);
  am_Vnn_1p(V.data(), R, atoms, 3, 0);
  for (int q = 0; q < 3; ++q)
    for (int p = 0; p <= q; ++p) {
      double P[3], want = 0.0;
      centre(P, e[p], R + 3 * p, e[q], R + 3 * q);
      for (int k = 0; k < 3; ++k)
        want -= ne[k] * s_overlap(e[p], R + 3 * p, e[q], R + 3 * q) * 2.0 * std::sqrt((e[p] + e[q]) / pi) *
                F0((e[p] + e[q]) * dist2(P, R + 3 * k));
      EXPECT_NEAR(V[packed_index(q, p)], want, 1e-14 * std::max(1.0, std::abs(want))) << p << " " << q;
    }
  std::vector<double> W(V);
  am_Vnn_1p(W.data(), R, atoms, 3, 0);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(W[i], 2.0 * V[i], 1e-14 * std::abs(V[i]));
}

TEST_F(AmArena, PositionMatricesAreMomentsAboutTheOrigin) {
  Molecule m;
  const int n = 11;
  const int64_t np = packed_size(n);
  std::vector<double> X(3 * np), Y(3 * np), S(np);
  // One atom at the origin: the first-moment blocks.
  const double O[3] = {0, 0, 0};
  am_Srnn_1p(X.data(), O, m.atoms, 1, 1);
  double mom[10 * 25];
  am_Sij(mom, O, O, m.atoms[0], m.atoms[0], 0, 0, -1);
  for (int x = 0; x < 3; ++x)
    for (int q = 0; q < 4; ++q)
      for (int p = 0; p <= q; ++p)
        EXPECT_NEAR(X[x * packed_size(5) + packed_index(q, p)], mom[(1 + x) * 16 + p + 4 * q], 1e-15);
  // Moving every atom by t adds t S.
  const double t[3] = {0.3, -1.2, 2.5};
  double Rt[9];
  for (int i = 0; i < 9; ++i) Rt[i] = m.R[i] + t[i % 3];
  am_Srnn_1p(X.data(), m.R, m.atoms, 3, 1);
  am_Srnn_1p(Y.data(), Rt, m.atoms, 3, 1);
  am_Snn_1p(S.data(), m.R, m.atoms, 3, 1);
  double moved = 0.0;
  for (int x = 0; x < 3; ++x)
    for (int64_t i = 0; i < np; ++i) {
      EXPECT_NEAR(Y[x * np + i], X[x * np + i] + t[x] * S[i], 1e-13);
      moved = std::max(moved, std::abs(X[x * np + i]));
    }
  EXPECT_GT(moved, 0.1);
}

TEST_F(AmArena, CoreEnergiesByHand) {
  Element a(3, {0.9}, {3}), b(1, {1.2}, {1});
  amd::set_d(a.b.data(), amd::kE0, -7.25);
  amd::set_d(b.b.data(), amd::kE0, -0.5);
  const AmEl atoms[3] = {a.el(), b.el(), b.el()};
  const double R[9] = {0, 0, 0, 2, 0, 0, 0, 0, 1.5};
  double E = 1.0;
  am_Uqq_1p(&E, R, nullptr, atoms, 0);
  EXPECT_EQ(E, 0.0);
  am_Uqq_1p(&E, R, nullptr, atoms, 3);
  const double want = -7.25 - 1.0 + 3.0 / 2.0 + 3.0 / 1.5 + 1.0 / 2.5;
  EXPECT_NEAR(E, want, 1e-15);
  const double F[3] = {0.01, -0.02, 0.03};
  am_Uqq_1p(&E, R, F, atoms, 3);
  EXPECT_NEAR(E, want + 1.0 * (0.01 * 2) + 1.0 * (0.03 * 1.5), 1e-15);
  double u[3];
  const double Ra[3] = {2.0, 0, 0};
  am_Uqq(u, Ra, R, a.el(), b.el(), 0);
  EXPECT_DOUBLE_EQ(u[0], 1.5);
  am_Uqq(u, Ra, R, a.el(), b.el(), 1);
  EXPECT_DOUBLE_EQ(u[0], -0.75);
  EXPECT_EQ(u[1], 0.0);
  EXPECT_EQ(u[2], 0.0);
}

TEST_F(AmArena, ReferenceDensityPairEnergiesAreSubtracted) {
  Molecule m;
  double E = 2.0, Eab, Eaa, Ebb;
  am_V0qq_1p(&E, m.R, m.atoms, 1, 0.5);
  am_V00(&Eaa, m.R, m.R, m.atoms[0], m.atoms[0], 0, 0.5);
  EXPECT_NEAR(E, 2.0 - Eaa, 1e-15);
  const double copy[3] = {m.R[3], m.R[4], m.R[5]};
  am_V00(&Eab, m.R, copy, m.atoms[0], m.atoms[1], 0, 0.5);
  am_V00(&Ebb, m.R + 3, copy, m.atoms[1], m.atoms[1], 0, 0.5);
  E = 0.0;
  am_V0qq_1p(&E, m.R, m.atoms, 2, 0.5);
  EXPECT_NEAR(E, -(Eab + Eaa + 0.5 * Ebb), 1e-14);
}

TEST_F(AmArena, FockMatrixTakesTwoCentresOffTheDiagonal) {
  Molecule m;
  const int n = 11;
  std::vector<double> F3(packed_size(n)), F2(packed_size(n));
  am_F0nn_1p(F3.data(), m.R, m.atoms, 1, 3, 1, 1.0);
  am_F0nn_1p(F2.data(), m.R, m.atoms, 0, 3, 1, 1.0);
  // A block between atoms 0 and 1 (ket occupied of 1 at 4, bra occupied of
  // 0 at 0..3) differs by the third atom's term; one-centre blocks agree.
  double t[16];
  am_F0ijk(t, m.R, m.R + 3, m.R + 6, m.atoms[0], m.atoms[1], 1.0, m.atoms[2], 0, 0, 0);
  for (int p = 0; p < 4; ++p) EXPECT_NEAR(F3[packed_index(4, p)] - F2[packed_index(4, p)], t[p], 1e-14) << p;
  for (int q = 0; q < 4; ++q)
    for (int p = 0; p <= q; ++p) EXPECT_EQ(F3[packed_index(q, p)], F2[packed_index(q, p)]);
  // T + sum over the three centres, one element by hand.
  double T[16], sum = 0.0;
  am_Tij(T, m.R, m.R + 3, m.atoms[0], m.atoms[1], 0, 0, 0);
  for (int k = 0; k < 3; ++k) {
    am_F0ijk(t, m.R, m.R + 3, m.R + 3 * k, m.atoms[0], m.atoms[1], 1.0, m.atoms[k], 0, 0, 0);
    sum += t[2];
  }
  EXPECT_NEAR(F3[packed_index(4, 2)], T[2] + sum, 1e-14);
  EXPECT_GT(std::abs(t[2]), 1e-3);
}

TEST_F(AmArena, CoreHamiltonianIsOverlapTimesMeanOrbitalEnergy) {
  Molecule m;
  std::vector<double> H(packed_size(6)), S(packed_size(6));
  am_H0nn_1p(H.data(), m.R, m.atoms, 3);
  am_Snn_1p(S.data(), m.R, m.atoms, 3, 0);
  // Orbital energies per plain function: a s, a p x3, b s, c s.
  const double eps[6] = {-0.5, -0.2, -0.2, -0.2, -0.9, -0.3};
  for (int q = 0; q < 6; ++q)
    for (int p = 0; p <= q; ++p)
      EXPECT_NEAR(H[packed_index(q, p)], S[packed_index(q, p)] * 0.5 * (eps[p] + eps[q]), 1e-15) << p << " " << q;
}

}  // namespace
}  // namespace qv::test
