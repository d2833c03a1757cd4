// The one-electron records against the kernels that compute them: overlap,
// the nine moments, kinetic energy, the core Hamiltonian with the field term
// -F.r, the nuclear repulsion with the nuclear dipole in the field, the
// atom and shell offset tables, a kinetic-correction record joining the
// kinetic energy; the overlaps of two bases with the four-component metric;
// what is not built stops with its name (attraction by atom with a
// four-component Hamiltonian); the four-index driver refuses
// storage 2 and magnetic integrals with a four-component Hamiltonian.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "hf_fixture.hpp"
#include "integrals/one_electron/one_electron.hpp"
#include "molecule/molecule_basis/ecp_input.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

TEST_F(HfRecords, OneElectronRecords) {
  load(water());
  const double F[3] = {0.01, -0.02, 0.005};
  double enn = 0.0, nuclear[9] = {};
  disk_alloc("nn_b", 4 * 8);
  testing::internal::CaptureStdout();
  intSTV(1e-15, "Molecule", nullptr, "Basis", "S", "H", "T", "Sxyz", nullptr, nullptr, "nr_b", "nn_b", &enn, F,
         nuclear, 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("\n S,T,V Integrals:", 0), 0u);
  const int64_t np = npk();
  std::vector<double> S(np), T(np), V(np, 0.0), r(3 * np), rr(6 * np);
  SbbNN(S.data(), b_, 1e-15);
  TbbNN(T.data(), b_, 1e-15);
  VbbqNN(V.data(), b_, m_, 1e-15);
  SbbrNN(r.data(), b_, 1e-15);
  SbbrrNN(b_, rr.data(), 1e-15);
  EXPECT_EQ(record("S", np), S);
  EXPECT_EQ(record("T", np), T);
  const auto H = record("H", np), M = record("Sxyz", 9 * np);
  for (int64_t k = 0; k < np; ++k) {
    EXPECT_NEAR(H[k], T[k] + V[k] - F[0] * r[k] - F[1] * r[np + k] - F[2] * r[2 * np + k], 1e-14);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(M[c * np + k], r[c * np + k]);
    for (int c = 0; c < 6; ++c) EXPECT_EQ(M[(3 + c) * np + k], rr[c * np + k]);
  }
  double mu[3] = {0, 0, 0};
  for (int a = 0; a < 3; ++a)
    for (int c = 0; c < 3; ++c) mu[c] += m_->charge[a] * m_->xyz[3 * a + c];
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(nuclear[c], mu[c], 1e-14);
  EXPECT_NEAR(enn, 8.002367061811 + mu[0] * F[0] + mu[1] * F[1] + mu[2] * F[2], 1e-10);
  int32_t atoms[4], shells[6];
  disk_read("nr_b", 0, atoms, sizeof atoms);
  disk_read("nn_b", 0, shells, sizeof shells);
  EXPECT_EQ(std::vector<int32_t>(atoms, atoms + 4), (std::vector<int32_t>{0, 5, 6, 7}));
  EXPECT_EQ(std::vector<int32_t>(shells, shells + 6), (std::vector<int32_t>{0, 1, 2, 5, 6, 7}));
}

// A kinetic-correction record of a constant c on every atom makes the
// kinetic-energy record (1 + 3c) T and the core Hamiltonian (1 + 3c) T + V.
TEST_F(HfRecords, KineticCorrectionJoinsTheKineticEnergy) {
  load(water());
  std::vector<EcpEntry> e(3);
  std::memset(e.data(), 0, sizeof(EcpEntry) * e.size());
  for (EcpEntry& x : e) x.kind = -2, x.lmax = -1, x.nlocal = 1, x.plocal[0] = 2, x.clocal[0] = 0.25, x.alocal[0] = 0.0;
  disk_write("ECP", 0, e.data(), static_cast<int64_t>(sizeof(EcpEntry)) * 3);
  double enn, F[3] = {0, 0, 0}, nuclear[9];
  testing::internal::CaptureStdout();
  intSTV(1e-15, "Molecule", "ECP", "Basis", "S", "H", "T", nullptr, nullptr, nullptr, nullptr, nullptr, &enn, F,
         nuclear, 0);
  testing::internal::GetCapturedStdout();
  const int64_t np = npk();
  std::vector<double> T(np), V(np, 0.0);
  TbbNN(T.data(), b_, 1e-15);
  VbbqNN(V.data(), b_, m_, 1e-15);
  const auto Tr = record("T", np), H = record("H", np);
  for (int64_t k = 0; k < np; ++k) {
    EXPECT_NEAR(Tr[k], 1.75 * T[k], 1e-13 * (1.0 + std::fabs(T[k]))) << k;
    EXPECT_NEAR(H[k], 1.75 * T[k] + V[k], 1e-13 * (1.0 + std::fabs(T[k]))) << k;
  }
}

// A four-component Hamiltonian over a basis without small-component sets:
// S is the overlap, T (T4 = c T^LS + c T^SL - c^2 T^SS) zero, H the
// nuclear attraction alone, the moments the plain dipoles and zero second
// moments.
TEST_F(HfRecords, FourComponentMatricesWithoutSmallSets) {
  load(water());
  double enn, F[3] = {0, 0, 0}, nuclear[9];
  testing::internal::CaptureStdout();
  intSTV(1e-15, "Molecule", nullptr, "Basis", "S", "H", "T", "Sxyz", nullptr, nullptr, nullptr, nullptr, &enn, F,
         nuclear, 1);
  testing::internal::GetCapturedStdout();
  const int64_t np = npk();
  std::vector<double> S(np), V(np, 0.0), D(3 * np);
  SbbNN(S.data(), b_, 1e-15);
  VbbqNN(V.data(), b_, m_, 1e-15);
  SbbrNN(D.data(), b_, 1e-15);
  const auto Sr = record("S", np), Tr = record("T", np), H = record("H", np), M = record("Sxyz", 9 * np);
  for (int64_t k = 0; k < np; ++k) {
    EXPECT_NEAR(Sr[k], S[k], 1e-15);
    EXPECT_EQ(Tr[k], 0.0);
    EXPECT_NEAR(H[k], V[k], 1e-12 * (1.0 + std::fabs(V[k])));
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(M[c * np + k], D[c * np + k], 1e-14);
    for (int c = 3; c < 9; ++c) EXPECT_EQ(M[c * np + k], 0.0);
  }
}

TEST_F(HfRecords, WhatIsNotBuiltStopsWithItsName) {
  load(water());
  QV_EXPECT_STOP(intVI(1e-10, "Molecule", "Basis", "QNN", "VNNNN", nullptr, 1, 2, 1),
                 "integral storage 2 is not available with a four-component Hamiltonian");
  QV_EXPECT_STOP(intVI(1e-10, "Molecule", "Basis", "QNN", "VNNNN", "VhNNNN", 0, 2, 1),
                 "magnetic integrals are not available with integral storage 2");
}

// The attraction of each nucleus alone sums to the whole nuclear attraction
// (H - T of intSTV); the two hydrogens' matrices differ.
TEST_F(HfRecords, AttractionByAtomSumsToTheNuclearAttraction) {
  load(water("cc-pVDZ"));
  const int64_t np = npk();
  double enn = 0.0, F[3] = {0, 0, 0}, nuclear[9];
  testing::internal::CaptureStdout();
  intSTV(1e-15, "Molecule", nullptr, "Basis", "S", "H", "T", nullptr, nullptr, nullptr, nullptr, nullptr, &enn, F,
         nuclear, 0);
  intVq(1e-15, "Molecule", "Basis", nullptr, "Vq", 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("\n Vq Integrals:"), std::string::npos);
  const auto H = record("H", np), T = record("T", np), V = record("Vq", 3 * np);
  double big = 0.0;
  for (int64_t k = 0; k < np; ++k) {
    EXPECT_NEAR(V[k] + V[np + k] + V[2 * np + k], H[k] - T[k], 1e-12) << k;
    big = std::max(big, std::fabs(V[np + k] - V[2 * np + k]));
  }
  EXPECT_GT(big, 0.1);  // the two hydrogens differ
  QV_EXPECT_STOP(intVq(1e-15, "Molecule", "Basis", nullptr, "Vq", 1), "four-component");
  const int32_t kind[210 * 4] = {-2};
  disk_write("ECP", 0, kind, sizeof kind);
  QV_EXPECT_STOP(intVq(1e-15, "Molecule", "Basis", "ECP", "Vq", 0), "record 'ECP' holds no core potentials");
}

// Overlaps of a basis with itself: the mixed matrix is the full overlap
// (column by column), the second one its packed form.
TEST_F(HfRecords, OverlapsOfTwoBases) {
  load(water("cc-pVDZ"));
  const int n = n_;
  const int64_t np = npk();
  testing::internal::CaptureStdout();
  double enn, F[3] = {0, 0, 0}, nuclear[9];
  intSTV(1e-15, "Molecule", nullptr, "Basis", "S", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
         &enn, F, nuclear, 0);
  testing::internal::GetCapturedStdout();
  intSproj(1e-15, "Molecule", "Basis", "Basis", "Sfp", "Spp", 0);
  const auto S = record("S", np), Sfp = record("Sfp", int64_t{n} * n), Spp = record("Spp", np);
  for (int p = 0; p < n; ++p)
    for (int q = 0; q < n; ++q) EXPECT_NEAR(Sfp[q * n + p], packed(S, p, q), 1e-13);
  for (int64_t k = 0; k < np; ++k) EXPECT_NEAR(Spp[k], S[k], 1e-13);
}

// With four != 0 both overlaps are the four-component metric. In the
// scalar-relativistic test set every primitive carries small = large
// coefficient, so the metric is S + T / 2c^2 in closed form (the small part
// is <grad mu . grad nu> / 4c^2 = 2 T / 4c^2), here written from SbbNN and
// TbbNN alone.
TEST_F(HfRecords, OverlapsOfTwoBasesFourComponent) {
  m_ = test_molecule(water("even-tempered"));
  if (master) {
    testing::internal::CaptureStdout();
    int32_t nucleus = -1;
    inpbas(QV_DATA_DIR "/../examples/scalar_relativistic.lib", "basis", "Basis", "Molecule", "Nbasis", nullptr,
           137.0359895, &nucleus, 1, 0, 0, -1);
    testing::internal::GetCapturedStdout();
  }
  b_ = rdbas(1, "Basis", m_);
  n_ = b_->nbf;
  const int n = n_;
  const int64_t np = npk();
  intSproj(1e-15, "Molecule", "Basis", "Basis", "Sfp", "Spp", 1);
  const auto Sfp = record("Sfp", int64_t{n} * n), Spp = record("Spp", np);
  std::vector<double> S(np), T(np);
  SbbNN(S.data(), b_, 1e-15);
  TbbNN(T.data(), b_, 1e-15);
  const double c2 = 137.0359895 * 137.0359895;
  double small = 0.0;
  for (int p = 0; p < n; ++p)
    for (int q = 0; q < n; ++q) {
      const double s4 = packed(S, p, q) + packed(T, p, q) / (2.0 * c2);
      EXPECT_NEAR(Sfp[q * n + p], s4, 1e-13) << p << " " << q;
      EXPECT_NEAR(packed(Spp, p, q), s4, 1e-13) << p << " " << q;
      small = std::max(small, std::fabs(s4 - packed(S, p, q)));
    }
  EXPECT_GT(small, 1e-4);  // the small-component part is seen
}

// The moment operators at the nuclei: 3 and 9 matrices per atom, the
// first antisymmetric (zero diagonals), neither set all zero.
TEST_F(HfRecords, MagneticMomentMatricesByAtom) {
  load(water());
  const int64_t np = npk();
  testing::internal::CaptureStdout();
  intVqh(1e-15, "Molecule", "Basis", "Vqm", "Vqmh");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("\n Vqmh Integrals:"), std::string::npos);
  const auto M = record("Vqm", 9 * np), X = record("Vqmh", 27 * np);
  double bigm = 0.0, bigx = 0.0;
  for (int64_t k = 0; k < 9 * np; ++k) bigm = std::max(bigm, std::fabs(M[k]));
  for (int64_t k = 0; k < 27 * np; ++k) bigx = std::max(bigx, std::fabs(X[k]));
  EXPECT_GT(bigm, 1e-3);
  EXPECT_GT(bigx, 1e-3);
  for (int m = 0; m < 9; ++m)
    for (int p = 0; p < n_; ++p) EXPECT_EQ(M[m * np + p * (p + 1) / 2 + p], 0.0);
}

}  // namespace
}  // namespace qv
