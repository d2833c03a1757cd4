// Core-orthogonal localised occupied functions against the dense
// references of the test: orthogonal to the core, orthonormal, the
// symmetric orthonormalisation alone when nothing is localised, and a
// rotation of that set when the atoms localise it. The whole-basis sets of
// water in cc-pVDZ (atomic sets by hand): orthonormal, groups in order, the
// core unchanged in span.
#include "molbf/atom_blocked_sets.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "molbf/dense_reference.hpp"
#include "molecule/molecule_basis/basis_block.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"
#include "support/basis_support.hpp"

namespace qv {
namespace {

using namespace qv_test;

TEST(AtomBlockedSets, OptCnoOrthogonalToCoreOrthonormalAndLocal) {
  memm(nullptr, uint64_t{1} << 22, 0);
  std::mt19937 g(9);
  const int N = 6, nc = 1, no = 3;
  const Matrix S = random_spd(N, g);
  const std::vector<double> Sp = pack(S, N);
  // One core function of unit S-norm.
  Matrix Cc = random_matrix(N, nc, g);
  double norm = 0.0;
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j) norm += Cc[i] * S[i + N * j] * Cc[j];
  for (double& x : Cc) x /= std::sqrt(norm);
  const Matrix C0 = random_matrix(N, no, g);
  // Without core and localisation: C (C^T S C)^(-1/2).
  std::vector<double> Co = C0, X(3 * N * (N + 1) / 2, 0.0);
  testing::internal::CaptureStdout();
  mbf_optCno(Co.data(), nullptr, Sp.data(), X.data(), nullptr, nullptr, 0, N, 0, no);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("Sco:"), std::string::npos);
  EXPECT_NE(out.find("Soo:"), std::string::npos);
  EXPECT_EQ(out.find("Coo:"), std::string::npos);
  const Matrix want = mul(C0, matrix_power(tmul(C0, mul(S, C0, N, N, no), N, no, no), no, -0.5), N, no, no);
  for (int i = 0; i < N * no; ++i) EXPECT_NEAR(Co[i], want[i], 1e-12);
  // With the core and two atoms (functions 1 + 2): orthogonal to the core,
  // orthonormal, and spanning the same space as the core-free functions.
  for (size_t k = 0; k < X.size(); ++k) X[k] = 0.01 * static_cast<double>(k % 7);
  const double R[6] = {0, 0, 0, 0, 0, 1.5};
  const int32_t per[2] = {1, 2};
  std::vector<double> Cl = C0;
  testing::internal::CaptureStdout();
  mbf_optCno(Cl.data(), Cc.data(), Sp.data(), X.data(), R, per, 2, N, nc, no);
  testing::internal::GetCapturedStdout();
  const Matrix SC = mul(S, Cl, N, N, no);
  const Matrix co = tmul(Cc, SC, N, nc, no), oo = tmul(Cl, SC, N, no, no);
  for (int j = 0; j < no; ++j) EXPECT_NEAR(co[j], 0.0, 1e-12);
  for (int i = 0; i < no; ++i)
    for (int j = 0; j < no; ++j) EXPECT_NEAR(oo[i + no * j], i == j ? 1.0 : 0.0, 1e-12);
  // The span: [Cc, C0] and [Cc, Cl] give the same projector onto C0's space.
  Matrix P(N * (nc + no)), Q(N * (nc + no));
  for (int i = 0; i < N; ++i) {
    P[i] = Q[i] = Cc[i];
    for (int j = 0; j < no; ++j) P[i + N * (1 + j)] = C0[i + N * j], Q[i + N * (1 + j)] = Cl[i + N * j];
  }
  auto projector = [&](const Matrix& B) {
    const int m = nc + no;
    const Matrix G = matrix_power(tmul(B, mul(S, B, N, N, m), N, m, m), m, -1.0);
    return mul(B, mul(G, tmul(B, S, N, m, N), m, m, N), N, m, N);
  };
  EXPECT_LT(max_diff(projector(P), projector(Q)), 1e-10);
}

TEST(AtomBlockedSets, WholeBasisOfWaterOrthonormalInGroups) {
  memm(nullptr, uint64_t{1} << 26, 0);
  char path[] = "";
  disk_open(path, -64);
  MoleculeBlock* m = test_molecule({{8, 0.0, -0.143225816552, 0.0, "cc-pVDZ"},
                                    {1, 1.638036840407, 1.136548822547, 0.0, "cc-pVDZ"},
                                    {1, -1.638036840407, 1.136548822547, 0.0, "cc-pVDZ"}});
  testing::internal::CaptureStdout();
  BasisBlock* b = library_basis(m);
  testing::internal::GetCapturedStdout();
  // Atomic sets by hand: O 1s core, 2s and 2p occupied; H 1s occupied.
  // (nminl holds every shell of an l as built.)
  for (int a = 0; a < 3; ++a)
    for (int l = 0; l <= b->atoms[a]->lmax; ++l) b->atoms[a]->nminl[l] = 0, b->atoms[a]->ncorel[l] = 0;
  AtomicBasisBlock* o = b->atoms[0];
  o->nminl[0] = 2, o->ncorel[0] = 1, o->nminl[1] = 1;
  for (int a = 1; a < 3; ++a) b->atoms[a]->nminl[0] = 1;
  wrbas("Basis", b);
  const int N = b->nbf;
  // An overlap and dipoles of the right shape (any positive metric will do).
  std::mt19937 g(2);
  Matrix S = random_spd(N, g);
  std::vector<double> d(N);
  for (int i = 0; i < N; ++i) d[i] = 1.0 / std::sqrt(S[i + N * i]);
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j) S[i + N * j] *= d[i] * d[j];
  const std::vector<double> Sp = pack(S, N);
  std::vector<double> X;
  for (int k = 0; k < 3; ++k) {
    Matrix A = random_matrix(N, N, g);
    for (int i = 0; i < N; ++i)
      for (int j = 0; j < i; ++j) A[j + N * i] = A[i + N * j];
    const std::vector<double> p = pack(A, N);
    X.insert(X.end(), p.begin(), p.end());
  }
  disk_write("S", 0, Sp.data(), 8 * static_cast<int64_t>(Sp.size()));
  disk_write("Sxyz", 0, X.data(), 8 * static_cast<int64_t>(X.size()));
  int nc = -1, no = -1, nv = -1;
  testing::internal::CaptureStdout();
  mbf_atomic("Ca", "S", "Sxyz", "Molecule", "Basis", &nc, &no, &nv);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(nc, 1);
  EXPECT_EQ(no, 1 + 3 + 1 + 1);
  EXPECT_EQ(nv, N - 7);
  EXPECT_NE(out.find("\n BF: Nc=1 No=6 Nv=17\n"), std::string::npos) << out;
  std::vector<double> B(N * N);
  disk_read("Ca", 0, B.data(), 8 * static_cast<int64_t>(B.size()));
  const Matrix O = tmul(B, mul(S, B, N, N, N), N, N, N);
  for (int i = 0; i < N; ++i)
    for (int j = 0; j < N; ++j) EXPECT_NEAR(O[i + N * j], i == j ? 1.0 : 0.0, 1e-10) << i << " " << j;
  // The core function is the O 1s unit function normalised.
  for (int i = 1; i < N; ++i) EXPECT_EQ(B[i], 0.0);
  disk_close();
}

}  // namespace
}  // namespace qv
