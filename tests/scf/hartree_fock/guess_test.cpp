// The guess pieces: atomic functions put into molecular orbitals by range
// (core, valence ordered s, p; the rest), el_move's runs of equal energies
// and its refusals, basCnc; the model densities of the screened-nuclei
// guess (neutral atoms, ascending exponents, ECP core electrons removed);
// the screened-nuclei orbitals (orthonormal in S, ascending energies, the
// order lists applied) and, for the H atom, the orbital energy
// <T + V + J_model> with J_model from the reference integrals.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "hf_fixture.hpp"
#include "integrals/one_electron/one_electron.hpp"
#include "molecule/molecule_basis/ecp_input.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

// Atomic-function data of water in STO-3G set by hand: O has one core
// function, a valence shell 2s 2p (count 5, L = 1) stored as p, p, p, s, and
// no functions beyond; each H one valence s function.
void fake_atomic_sets(BasisBlock* b) {
  AtomicBasisBlock* o = b->atoms[0];
  o->ncore = 1;
  o->nmin = 5;
  o->lval = 1;
  const double e[5] = {-20.0, -0.6, -0.6, -0.6, -1.2};
  for (int i = 0; i < 25; ++i) o->orb[i] = (i % 6 == 0) ? 1.0 : 0.0;
  for (int i = 0; i < 5; ++i) o->eorb[i] = e[i];
  for (int a = 1; a < 3; ++a) {
    AtomicBasisBlock* h = b->atoms[a];
    h->ncore = 0;
    h->nmin = 1;
    h->lval = 0;
    h->orb[0] = 1.0;
    h->eorb[0] = -0.5;
  }
}

TEST_F(HfRecords, AtomicFunctionsByRange) {
  load(water());
  fake_atomic_sets(b_);
  std::vector<double> C(7 * 7, -1.0), e(7, 0.0);
  guess_Cnf(C.data(), e.data(), b_, 0, 1);  // core: O 1s
  EXPECT_EQ(e[0], -20.0);
  for (int p = 0; p < 7; ++p) EXPECT_EQ(C[p], p == 0 ? 1.0 : 0.0);
  guess_Cnf(C.data(), e.data(), b_, 2, 3);  // valence: O s then its p, H, H
  const double want[6] = {-1.2, -0.6, -0.6, -0.6, -0.5, -0.5};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(e[k], want[k]) << k;
  EXPECT_EQ(C[0 * 7 + 4], 1.0);  // the s function was stored last
  EXPECT_EQ(C[4 * 7 + 5], 1.0);  // H1 1s at row 5
  EXPECT_EQ(C[5 * 7 + 6], 1.0);
  wrbas("Basis", b_);
  basCnc("Molecule", "Basis", "C_core");
  const auto core = record("C_core", 7);
  for (int p = 0; p < 7; ++p) EXPECT_EQ(core[p], p == 0 ? 1.0 : 0.0);
}

TEST(ElMove, RunsOfEqualEnergies) {
  // L = 2 stored as s, five d, three p.
  const double u[9] = {-1.0, 0.3, 0.3, 0.3, 0.3, 0.3, -0.5, -0.5, -0.5};
  double U[9 * 2], V[9 * 2], w[9];
  for (int k = 0; k < 18; ++k) U[k] = k;
  el_move(V, w, U, u, 2, 2);
  const double want[9] = {-1.0, -0.5, -0.5, -0.5, 0.3, 0.3, 0.3, 0.3, 0.3};
  for (int k = 0; k < 9; ++k) EXPECT_EQ(w[k], want[k]);
  EXPECT_EQ(V[2], U[12]);  // first p function was stored seventh
  EXPECT_EQ(V[8], U[2]);   // first d function was stored second
  const double even[4] = {-1.0, -0.5, -0.5, -0.4};
  QV_EXPECT_STOP(el_move(V, w, U, even, 2, 1), "valence shell: 2 functions of equal energy");
  const double nop[4] = {-1.0, -0.5, -0.4, -0.3};
  QV_EXPECT_STOP(el_move(V, w, U, nop, 2, 1), "valence shell: no l = 1 functions among its 4");
}

TEST_F(HfRecords, ModelDensitiesAreNeutralAtoms) {
  load(water());
  double a[102];
  for (int z = 0; z < 102; ++z) a[z] = 0.1 + 0.001 * z;
  const GuessBasis* g = b2guess(m_, nullptr, a);
  const int Z[3] = {8, 1, 1};
  for (int A = 0; A < 3; ++A) {
    double electrons = 0.0;
    for (int k = g->first[A]; k < g->first[A + 1]; ++k) {
      electrons += g->electrons[k];
      if (k > g->first[A]) {
        EXPECT_LT(g->exponent[k - 1], g->exponent[k]);
      }
    }
    EXPECT_NEAR(electrons, Z[A], 1e-12) << A;
  }
  EXPECT_EQ(g->first[2] - g->first[1], 1);  // hydrogen: only the a(1) term
  EXPECT_EQ(g->exponent[g->first[1]], a[0]);
  // Two core electrons of an ECP come off the oxygen's model density.
  std::vector<EcpEntry> ecp(3);
  std::memset(ecp.data(), 0, sizeof(EcpEntry) * 3);
  ecp[0].ncore = 2;
  const GuessBasis* h = b2guess(m_, ecp.data(), a);
  double electrons = 0.0;
  for (int k = h->first[0]; k < h->first[1]; ++k) electrons += h->electrons[k];
  EXPECT_NEAR(electrons, 6.0, 1e-12);
}

TEST_F(HfRecords, ScreenedNucleiOrbitals) {
  load(water("6-31G**"));
  std::vector<double> nuclear;
  double enn = 0.0, field[3] = {0, 0, 0}, mom[9];
  testing::internal::CaptureStdout();
  intSTV(1e-15, "Molecule", nullptr, "Basis", "S", "H", "T", "Sxyz", nullptr, nullptr, nullptr, nullptr, &enn, field,
         mom, 0);
  testing::internal::GetCapturedStdout();
  guess();
  const int n = n_;
  const auto S = record("S", npk()), C = record("Ca", int64_t{n} * n), e = record("ea", n);
  for (int i = 0; i < n; ++i) {
    if (i > 0) {
      EXPECT_LE(e[i - 1], e[i]);
    }
    for (int j = 0; j < n; ++j) {
      double x = 0.0;
      for (int p = 0; p < n; ++p)
        for (int q = 0; q < n; ++q)
          x += C[i * n + p] * S[p >= q ? p * (p + 1) / 2 + q : q * (q + 1) / 2 + p] * C[j * n + q];
      EXPECT_NEAR(x, i == j ? 1.0 : 0.0, 1e-10);
    }
  }
  // The order lists: alpha takes orbitals 1, 0, 2, ...; beta the plain order.
  std::vector<int32_t> order(2 * n);
  for (int i = 0; i < 2 * n; ++i) order[i] = i;
  std::swap(order[0], order[1]);
  disk_write("guess_na", 0, order.data(), 4 * int64_t{2 * n});
  double a[102];
  for (double& x : a) x = 1.0 / 32.0;
  a[0] = a[7] = 1.0 / 3.0;
  guessVnn("Ca", "Cb", "ea", "eb", "guess_na", "guess_nb", "Molecule", "Basis", nullptr, a, 0, 0, 1e-15);
  const auto Ca = record("Ca", int64_t{n} * n), Cb = record("Cb", int64_t{n} * n), ea = record("ea", n);
  EXPECT_EQ(ea[0], e[1]);
  EXPECT_EQ(ea[1], e[0]);
  for (int p = 0; p < n; ++p) {
    EXPECT_EQ(Ca[p], Cb[n + p]);
    EXPECT_EQ(Ca[n + p], Cb[p]);
  }
}

TEST_F(HfRecords, HydrogenAtomGuessEnergy) {
  load({{1, 0.0, 0.0, 0.0, "STO-3G"}});
  std::vector<double> T(1), V(1, 0.0);
  TbbNN(T.data(), b_, 1e-15);
  VbbqNN(V.data(), b_, m_, 1e-15);
  guess();
  // Model density of H: one electron, exponent 1/3 = the square of the
  // normalised s Gaussian of exponent 1/6.
  std::vector<reference::Function> f = reference::functions(b_);
  f.push_back({{0.0, 0.0, 0.0}, 0, 0, {1.0 / 6.0}, {1.0}});
  reference::normalise(f);
  const double J = reference::eri(f[0], f[0], f[1], f[1]);
  EXPECT_NEAR(record("ea", 1)[0], T[0] + V[0] + J, 1e-12);
}

}  // namespace
}  // namespace qv
