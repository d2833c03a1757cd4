// Localisation on atoms: the converged rotation is a stationary point of the
// field functional under the program's own plane rotations (central
// differences of F of U^T X U along every pair angle), two atoms reach
// F = 0, and the trivial cases converge at once with U = 1.
#include "molbf/atom_localisation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "molbf/dense_reference.hpp"
#include "numlib/numerics/rotation_diag.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using namespace qv_test;

// Dipoles of the orbitals U: U^T X_c U for c = x, y, z, packed.
std::vector<double> turned(const std::vector<double>& X, const std::vector<double>& U, int n) {
  const int np = n * (n + 1) / 2;
  std::vector<double> out;
  for (int c = 0; c < 3; ++c) {
    const Matrix T = tmul(U, mul(unpack(X.data() + np * c, n), U, n, n, n), n, n, n);
    const std::vector<double> p = pack(T, n);
    out.insert(out.end(), p.begin(), p.end());
  }
  return out;
}

double field(const std::vector<double>& X, const double* R, const int32_t* nper, int natoms) {
  int n = 0;
  for (int a = 0; a < natoms; ++a) n += nper[a];
  std::vector<double> G(3 * n * (n + 1) / 2);
  double F = 0.0;
  mbf_floc(&F, G.data(), X.data(), R, nper, natoms);
  return F;
}

TEST(AtomLocalisation, ConvergedRotationIsStationaryAndLowersF) {
  memm(nullptr, uint64_t{1} << 22, 0);
  const int natoms = 3;
  const int32_t nper[natoms] = {2, 1, 2};
  const int n = 5;
  const double R[9] = {0.0, 0.0, 0.0, 1.8, 0.2, -0.1, -0.4, 1.5, 0.9};
  // Orbitals localised on their atoms (dipole near the nucleus, small
  // transition dipoles), then mixed by a random rotation.
  std::mt19937 g(8);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const int atom[n] = {0, 0, 1, 2, 2};
  Matrix Xd[3];
  std::vector<double> X;
  for (int c = 0; c < 3; ++c) {
    Xd[c].assign(n * n, 0.0);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j) {
        const double x = i == j ? R[3 * atom[i] + c] + 0.1 * u(g) : (atom[i] == atom[j] ? 0.1 * u(g) : 0.0);
        Xd[c][i + n * j] = Xd[c][j + n * i] = x;
      }
  }
  Matrix A = random_matrix(n, n, g), V;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) A[i + n * j] = 0.3 * (A[i + n * j] - A[j + n * i]);
  // Q = exp-like orthogonal matrix from the eigenvectors of a symmetric one.
  Matrix Sym(n * n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) Sym[i + n * j] = std::fabs(A[i + n * j]) + (i == j ? i : 0.0);
  std::vector<double> w;
  jacobi_eigen(Sym, n, w, V);
  for (int c = 0; c < 3; ++c) {
    const std::vector<double> p = pack(tmul(V, mul(Xd[c], V, n, n, n), n, n, n), n);
    X.insert(X.end(), p.begin(), p.end());
  }
  const double F0 = field(X, R, nper, natoms);
  std::vector<double> U(n * n);
  ASSERT_EQ(mbf_loc(U.data(), X.data(), R, nper, natoms, 64, 2.3283064365386963e-10, 64), 0);
  const std::vector<double> Xu = turned(X, U, n);
  const double F1 = field(Xu, R, nper, natoms);
  EXPECT_LT(F1, F0);
  // U orthogonal.
  const Matrix UtU = tmul(U, U, n, n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) EXPECT_NEAR(UtU[i + n * j], i == j ? 1.0 : 0.0, 1e-12);
  // Stationary under every pair rotation between atoms.
  const double h = 1e-4;
  for (int k = 0; k < n * (n - 1) / 2; ++k) {
    double Fs[2];
    for (int s = 0; s < 2; ++s) {
      std::vector<double> angles(n * (n - 1) / 2, 0.0), Uk = U;
      angles[k] = s == 0 ? h : -h;
      rotate(Uk.data(), Uk.data(), angles.data(), n, n, n);
      Fs[s] = field(turned(X, Uk, n), R, nper, natoms);
    }
    EXPECT_NEAR((Fs[0] - Fs[1]) / (2 * h), 0.0, 1e-7) << k;
  }
}

TEST(AtomLocalisation, TwoAtomsReachZeroAndTrivialCasesStopAtOnce) {
  memm(nullptr, uint64_t{1} << 22, 0);
  // Two atoms on z, one orbital each, mixed by 0.3 rad: the bond dipole
  // diag(0, 2) turned has a transition element the rotation removes.
  const double R[6] = {0, 0, 0, 0, 0, 2};
  const int32_t nper[2] = {1, 1};
  const double c = std::cos(0.3), s = std::sin(0.3);
  std::vector<double> X(9, 0.0);
  // z: Q^T diag(0, 2) Q, Q = [[c, -s], [s, c]].
  X[6 + 0] = 2 * s * s, X[6 + 1] = 2 * s * c, X[6 + 2] = 2 * c * c;
  EXPECT_NEAR(field(X, R, nper, 2), 0.5 * std::pow(std::sin(0.6) / 2, 2), 1e-15);
  std::vector<double> U(4);
  ASSERT_EQ(mbf_loc(U.data(), X.data(), R, nper, 2, 64, 2.3283064365386963e-10, 64), 0);
  EXPECT_LT(field(turned(X, U, 2), R, nper, 2), 1e-18);
  // All orbitals on one atom, and orbitals already localised: U = 1 at once.
  const int32_t one[1] = {2};
  ASSERT_EQ(mbf_loc(U.data(), X.data(), R, one, 1, 1, 1e-12, 64), 0);
  EXPECT_EQ(U, (std::vector<double>{1, 0, 0, 1}));
  std::vector<double> Xl(9, 0.0);
  Xl[6 + 2] = 2.0;
  ASSERT_EQ(mbf_loc(U.data(), Xl.data(), R, nper, 2, 1, 1e-12, 64), 0);
  EXPECT_EQ(U, (std::vector<double>{1, 0, 0, 1}));
  // One outer iteration cannot turn 0.3 rad (at most 1/32): not converged.
  EXPECT_EQ(mbf_loc(U.data(), X.data(), R, nper, 2, 1, 1e-12, 64), -1);
  EXPECT_LE(std::fabs(std::asin(U[1])), 0.03125 + 1e-15);
}

}  // namespace
}  // namespace qv
