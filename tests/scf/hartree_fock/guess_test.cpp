// The guess pieces: atomic functions put into molecular orbitals by range
// (core, valence ordered s, p; the rest), el_move's runs of equal energies
// and its refusals, basCnc; the model densities of the screened-nuclei
// guess (neutral atoms, ascending exponents, ECP core electrons removed);
// the screened-nuclei orbitals (orthonormal in S, ascending energies, the
// order lists applied) and, for the H atom, the orbital energy
// <T + V + J_model> with J_model from the reference integrals, and in a
// field the same guess where no levels are degenerate; the
// four-component guesses stop naming what they lack, and the kinds without a
// four-component form are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "hf_fixture.hpp"
#include "integrals/one_electron/one_electron.hpp"
#include "molecule/molecule_basis/ecp_input.hpp"
#include "runtime/records.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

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
  // The atomic calculations set the components of one p orbital 1e-13 |e|
  // apart: still one shell, kept in component order.
  const double offsets[4] = {-0.5 * (1.0 + 2e-13), -1.0, -1.0 * (1.0 - 1e-13), -1.0 * (1.0 - 2e-13)};
  el_move(V, w, U, offsets, 2, 1);
  EXPECT_EQ(w[0], offsets[0]);
  for (int m = 0; m < 3; ++m) EXPECT_EQ(w[1 + m], offsets[1 + m]);
}

// The water STO-3G atomic sets above, with the basis header's minimal-set
// counts that the atomic calculations would set.
void fake_minimal_header(BasisBlock* b) {
  fake_atomic_sets(b);
  b->nmin = 7;
  const int32_t first[4] = {0, 5, 6, 7};
  for (int A = 0; A < 4; ++A) b->fmin[A] = first[A];
}

TEST_F(HfRecords, AtomicFunctionMatrixInThreeBlocks) {
  load(water());
  fake_atomic_sets(b_);
  wrbas("Basis", b_);
  int Mc = -1, Mv = -1;
  basCnf("Molecule", "Basis", "Cnf", &Mc, &Mv);
  EXPECT_EQ(Mc, 1);  // O 1s
  EXPECT_EQ(Mv, 6);  // O 2s 2p, H 1s, H 1s
  const auto C = record("Cnf", 49);
  // Unit functions at rows: core 0; valence s (stored last, row 4), p 1-3, H 5, 6.
  const int row[7] = {0, 4, 1, 2, 3, 5, 6};
  for (int k = 0; k < 7; ++k)
    for (int p = 0; p < 7; ++p) EXPECT_EQ(C[k * 7 + p], p == row[k] ? 1.0 : 0.0) << k << " " << p;

  std::vector<double> S(npk(), 0.0);
  SbbNN(S.data(), b_, 1e-15);
  disk_write("S", 0, S.data(), 8 * npk());
  orthCnf("Cnf", "S", 7, 0, Mc);
  orthCnf("Cnf", "S", 7, Mc, Mv);
  orthCnf("Cnf", "S", 7, Mc + Mv, 7 - Mc - Mv);  // empty block: nothing happens
  const auto X = record("Cnf", 49);
  for (int i = 0; i < 7; ++i)
    for (int j = 0; j < 7; ++j) EXPECT_NEAR(sandwich(S, &X[i * 7], &X[j * 7], 7), i == j ? 1.0 : 0.0, 1e-12);
  // The core block alone is only normalised; the valence block is the
  // symmetric (Loewdin) orthonormalisation of the valence functions with the
  // core projected out, so its overlaps with them are a symmetric matrix.
  EXPECT_NEAR(X[0], 1.0 / std::sqrt(S[0]), 1e-14);
  std::vector<double> P(C.begin() + 7, C.end());
  for (int k = 0; k < 6; ++k) {
    const double q = sandwich(S, &X[0], &P[k * 7], 7);
    for (int p = 0; p < 7; ++p) P[k * 7 + p] -= q * X[p];
  }
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < i; ++j)
      EXPECT_NEAR(sandwich(S, &X[(1 + i) * 7], &P[j * 7], 7), sandwich(S, &X[(1 + j) * 7], &P[i * 7], 7), 1e-12);
}

TEST_F(HfRecords, ValenceShellFaultNamesTheAtom) {
  load(water());
  fake_atomic_sets(b_);
  b_->atoms[0]->eorb[3] = -0.6000000001;  // one p energy differs in the last digits
  std::vector<double> C(49), e(7);
  QV_EXPECT_STOP(guess_Cnf(C.data(), e.data(), b_, 2, 3), "atom 1, valence shell: ");
}

// The four-component sets as spinor matrices: every atom's 2 nf real
// functions of 2 nf coefficients land at rows 2 fatom of the 2N-row complex
// matrix with zero imaginary parts; core range 2 core, the rest beyond 2 count.
TEST_F(HfRecords, FourComponentSetsAsSpinorMatrices) {
  load(water());  // O 5 functions, H 1, H 1: 14 spinors
  std::vector<std::vector<double>> orb(3), eorb(3);
  for (int A = 0; A < 3; ++A) {
    AtomicBasisBlock* a = b_->atoms[A];
    const int n = 2 * a->nf;
    orb[A].resize(n * n);
    eorb[A].resize(n);
    for (int k = 0; k < n * n; ++k) orb[A][k] = 100 * A + k + 1;
    for (int k = 0; k < n; ++k) eorb[A][k] = -10.0 * (3 - A) + k;
    a->orb = orb[A].data();
    a->eorb = eorb[A].data();
    a->ncore = A == 0 ? 1 : 0;
    a->nmin = A == 0 ? 3 : 1;
  }
  const int N = 14;
  std::vector<double> C(2 * N * N, -1.0), e(N, 0.0);
  guess_C4nf(C.data(), e.data(), b_, 0, 1);  // O 1s: two spinors
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(e[k], -30.0 + k);
    for (int p = 0; p < N; ++p) {
      EXPECT_EQ(C[2 * (k * N + p)], p < 10 ? orb[0][k * 10 + p] : 0.0) << k << " " << p;
      EXPECT_EQ(C[2 * (k * N + p) + 1], 0.0);
    }
  }
  guess_C4nf(C.data(), e.data(), b_, 3, 4);  // O beyond its 6 minimal spinors: 4; the H have none
  EXPECT_EQ(e[0], -24.0);
  EXPECT_EQ(e[3], -21.0);
  EXPECT_EQ(C[2 * (3 * N + 9)], orb[0][9 * 10 + 9]);
  EXPECT_EQ(C[2 * (3 * N + 10)], 0.0);
  // The model Hamiltonian over 6 + 2 + 2 minimal spinors: harmonic means times
  // the complex overlap, core apart from valence.
  b_->nmin = 5;
  b_->fmin[0] = 0, b_->fmin[1] = 3, b_->fmin[2] = 4, b_->fmin[3] = 5;
  const int M = 10;
  std::vector<double> S(M * (M + 1), 0.0), H(M * (M + 1), 7.0);
  for (int k = 0, kl = 0; k < M; ++k)
    for (int j = 0; j <= k; ++j, ++kl) S[2 * kl] = 0.5 + j, S[2 * kl + 1] = 0.25 * (k - j);
  const int32_t Z[3] = {8, 1, -1};
  guess_H4oo(H.data(), S.data(), b_, Z, 0);
  const double ev[M] = {-30, -29, -28, -27, -26, -25, -20, -19, 10 + 10, 10 + 9};  // H2 a ghost
  const int cls[M] = {1, 1, 0, 0, 0, 0, 0, 0, -1, -1};
  for (int k = 0, kl = 0; k < M; ++k)
    for (int j = 0; j <= k; ++j, ++kl) {
      const double f = cls[j] == cls[k] ? 2 * ev[j] * ev[k] / (ev[j] + ev[k]) : 0.0;
      EXPECT_NEAR(H[2 * kl], f * S[2 * kl], 1e-12) << j << " " << k;
      EXPECT_NEAR(H[2 * kl + 1], f * S[2 * kl + 1], 1e-12);
    }
}

// The scalar four-component screened-nuclei guess (small sets = large / c,
// the kinetic balance of each primitive): orbitals orthonormal in the
// four-component metric S4 = S + T / (2 c^2), not in S, energies ascending.
TEST_F(HfRecords, ScreenedNucleiOrbitalsFourComponent) {
  load(water("6-31G**"));
  constexpr double c = 137.0359895;
  b_->c = c;
  for (int i = 0; i < b_->natom; ++i) {
    AtomicBasisBlock* x = b_->atoms[i];
    for (int64_t k = 0; k < int64_t{x->np} * x->ns; ++k) x->c2[k] = x->c1[k] / c;
  }
  if (master) wrbas("Basis", b_);
  std::vector<double> S4(npk()), S(npk());
  S4bbNN(S4.data(), b_, 1, 1e-15);
  SbbNN(S.data(), b_, 1e-15);
  guess();  // the orders and records; then the four-component form over them
  double a[102];
  for (double& x : a) x = 1.0 / 32.0;
  a[0] = a[7] = a[1] = 1.0 / 3.0;
  guessVnn("Ca", "Cb", "ea", "eb", "guess_na", "guess_nb", "Molecule", "Basis", nullptr, a, 1, 0, 1e-15, nullptr);
  const int n = n_;
  const auto C = record("Ca", int64_t{n} * n), e = record("ea", n);
  auto metric = [&](const std::vector<double>& M, int i, int j) {
    double x = 0.0;
    for (int p = 0; p < n; ++p)
      for (int q = 0; q < n; ++q)
        x += C[i * n + p] * M[p >= q ? p * (p + 1) / 2 + q : q * (q + 1) / 2 + p] * C[j * n + q];
    return x;
  };
  for (int i = 0; i < n; ++i) {
    if (i > 0) {
      EXPECT_LE(e[i - 1], e[i]);
    }
    for (int j = 0; j <= i; ++j) EXPECT_NEAR(metric(S4, i, j), i == j ? 1.0 : 0.0, 1e-10);
  }
  EXPECT_GT(std::fabs(metric(S, 0, 0) - 1.0), 1e-5);  // the oxygen 1s feels the small part
}

// The screened-nuclei, given-valence and input-matrix guesses have no
// four-component form: Guess refuses them, naming the kind, before any work.
TEST_F(HfRecords, GuessKindsWithoutAFourComponentFormStop) {
  load(water());
  rec::ScfSettings scf{};
  scf.nbf = n_;
  scf.hamiltonian = 2;
  rec::write_scf_settings(scf);
  const double a[102] = {};
  disk_write("guess_a", 0, a, sizeof a);
  char text[rec::kNameBytes] = {};
  disk_write(rec::kScfSave, 0, text, sizeof text);
  disk_write(rec::kPrint, 0, text, rec::kWordBytes);
  disk_write_int32("guess.g", -1);
  const struct {
    int32_t kind;
    const char* line;
  } cases[] = {{2, "guess type=NEW: not available with the four-component Hamiltonian \\(four=2\\)"},
               {-2, "guess read<0 \\(group ce\\): not available with the four-component Hamiltonian"},
               {-3, "guess type=F: not available with the four-component Hamiltonian"}};
  for (const auto& c : cases) {
    disk_write_int32("guess.type", c.kind);
    QV_EXPECT_STOP(Guess(), c.line) << c.kind;
  }
}

TEST_F(HfRecords, ModelHamiltonianOverTheMinimalSets) {
  load(water());
  fake_minimal_header(b_);
  std::vector<double> S(28), H(28);
  for (int k = 0; k < 28; ++k) S[k] = 0.01 * (k + 1);
  int32_t Z[3] = {8, 1, -1};  // the second hydrogen a ghost centre
  guess_Hoo(H.data(), S.data(), b_, Z, 0);
  // Energies with the 1e-7 shifts by position in the atom; class 1 core,
  // 0 valence, -1 ghost (|e| + 10).
  const double e[7] = {-20.0, -0.6 + 1e-7, -0.6 + 2e-7, -0.6 + 3e-7, -1.2 + 4e-7, -0.5, 10.5};
  const int cls[7] = {1, 0, 0, 0, 0, 0, -1};
  for (int k = 0, kl = 0; k < 7; ++k)
    for (int l = 0; l <= k; ++l, ++kl) {
      const double want = cls[k] == cls[l] ? 2.0 * e[k] * e[l] / (e[k] + e[l]) * S[kl] : 0.0;
      EXPECT_NEAR(H[kl], want, 1e-14) << k << " " << l;
    }
  // Diagonal: e_k S_kk exactly by the harmonic mean.
  EXPECT_NEAR(H[0], -20.0 * S[0], 1e-14);

  // Expansion: orbital k = sum_j V[j, k] (atomic function j); the fake
  // functions are unit vectors, so orbital k's rows hold column k of V.
  std::vector<double> V(49), Cn(49, 7.0);
  for (int k = 0; k < 49; ++k) V[k] = 0.1 * k - 2.0;
  guess_Cno(Cn.data(), V.data(), b_);
  for (int k = 0; k < 7; ++k)
    for (int j = 0; j < 7; ++j) EXPECT_EQ(Cn[k * 7 + j], V[k * 7 + j]) << k << " " << j;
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

// The core electrons an ECP removes leave as one Gaussian charge with the
// charge and mean square radius of the model atom's innermost electrons,
// found here by radial quadrature of the neutral model density: never a
// point (whose -n/r well swallowed mercury's valence), and outside the core
// sphere the potential of a point charge to 0.3%.
TEST_F(HfRecords, CoreElectronsLeaveAsTheModelCore) {
  load(water());
  double a[102];
  for (int z = 0; z < 102; ++z) a[z] = 1.0 / 32.0;
  struct Core {
    int z, core;
  };
  const Core cases[] = {{19, 10}, {47, 28}, {55, 46}, {80, 60}};
  const int oxygen = m_->z[0];
  for (const auto& c : cases) {
    m_->z[0] = c.z;
    std::vector<EcpEntry> ecp(3);
    std::memset(ecp.data(), 0, sizeof(EcpEntry) * 3);
    ecp[0].ncore = c.core;
    GuessBasis* neutral = b2guess(m_, nullptr, a);
    GuessBasis* g = b2guess(m_, ecp.data(), a);
    double electrons = 0.0, beta = 0.0;
    int negative = 0;
    for (int k = g->first[0]; k < g->first[1]; ++k) {
      electrons += g->electrons[k];
      EXPECT_GT(g->exponent[k], 0.0) << c.z;
      if (g->electrons[k] < 0.0) {
        ++negative;
        beta = g->exponent[k];
        EXPECT_EQ(g->electrons[k], -c.core);
      }
    }
    EXPECT_EQ(negative, 1) << c.z;
    EXPECT_NEAR(electrons, c.z - c.core, 1e-12) << c.z;
    // Radial quadrature of the neutral model density: N(r) and its r^2 moment.
    auto rho = [&](double r) {
      double d = 0.0;
      for (int k = neutral->first[0]; k < neutral->first[1]; ++k) {
        const double x = neutral->exponent[k];
        d += neutral->electrons[k] * std::pow(x / std::numbers::pi, 1.5) * std::exp(-x * r * r);
      }
      return d;
    };
    const double h = 1e-5;
    double q = 0.0, m2 = 0.0, r = 0.0;
    while (q < c.core) {
      const double mid = r + 0.5 * h, w = 4.0 * std::numbers::pi * mid * mid * rho(mid) * h;
      if (q + w >= c.core) {  // the last partial step, linearly
        const double f = (c.core - q) / w;
        m2 += f * w * mid * mid;
        r += f * h;
        q = c.core;
        break;
      }
      q += w;
      m2 += w * mid * mid;
      r += h;
    }
    EXPECT_NEAR(beta, 1.5 * c.core / m2, 1e-6 * beta) << c.z;
    EXPECT_GT(std::erf(std::sqrt(beta) * r), 0.997) << c.z << " core radius " << r;
    arena_free(g);
    arena_free(neutral);
  }
  m_->z[0] = oxygen;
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
  guessVnn("Ca", "Cb", "ea", "eb", "guess_na", "guess_nb", "Molecule", "Basis", nullptr, a, 0, 0, 1e-15, nullptr);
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

// An external field only turns the members of degenerate sets (the decks
// hf_field_cation_* show the Pi pair of HF+ then converges at once): the
// guess of water, whose levels are all apart, is the field-free one to the
// bit, so a grid built from its density is the same in every field.
TEST_F(HfRecords, ScreenedNucleiGuessInAFieldKeepsSeparateLevels) {
  load(water());
  const double F[3] = {2e-3, -1e-3, 5e-4};
  const int n = n_;
  guess();
  const auto C0 = record("Ca", int64_t{n} * n), e0 = record("ea", n);
  guess(F);
  const auto C1 = record("Ca", int64_t{n} * n), e1 = record("ea", n);
  for (int i = 0; i < n; ++i) EXPECT_EQ(e1[i], e0[i]) << i;
  for (int64_t k = 0; k < int64_t{n} * n; ++k) EXPECT_EQ(C1[k], C0[k]) << k;
}

}  // namespace
}  // namespace qv
