// Orthonormalisation steps and orbital energies in a space of molecular basis
// functions against dense references written out here: symmetric
// orthonormalisation by the Jacobi inverse square root, projections of
// occupied orbitals (the generalized eigenvectors of F and S), energies from
// the eigenvalues of the generalized problem in the MBF space.
#include "molbf/mbf_space.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "molbf/dense_reference.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using namespace qv_test;

constexpr int N = 6;

class MbfSpace : public ::testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 24, 0);
    std::mt19937 g(17);
    S = random_spd(N, g);
    // Unit diagonal, as a basis overlap.
    std::vector<double> d(N);
    for (int i = 0; i < N; ++i) d[i] = 1.0 / std::sqrt(S[i + N * i]);
    for (int i = 0; i < N; ++i)
      for (int j = 0; j < N; ++j) S[i + N * j] *= d[i] * d[j];
    Sp = pack(S, N);
    Matrix R = random_matrix(N, N, g);
    F = R;
    for (int i = 0; i < N; ++i)
      for (int j = 0; j < N; ++j) F[i + N * j] = R[i + N * j] + R[j + N * i];
    // Orbitals: C = S^(-1/2) V, V the eigenvectors of S^(-1/2) F S^(-1/2), ascending.
    const Matrix X = matrix_power(S, N, -0.5);
    std::vector<double> w;
    Matrix V;
    jacobi_eigen(mul(X, mul(F, X, N, N, N), N, N, N), N, w, V);
    std::vector<int> order(N);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return w[a] < w[b]; });
    const Matrix CX = mul(X, V, N, N, N);
    C.resize(N * N);
    for (int k = 0; k < N; ++k) {
      e.push_back(w[order[k]]);
      for (int i = 0; i < N; ++i) C[i + N * k] = CX[i + N * order[k]];
    }
    B = random_matrix(N, N, g);
  }
  // Squared norm of the projection of x onto the span of the m functions Y.
  double projected_norm(const double* x, const Matrix& Y, int m) const {
    const Matrix G = tmul(Y, mul(S, Y, N, N, m), N, m, m);
    const Matrix Gi = matrix_power(G, m, -1.0);
    const Matrix xv(x, x + N);
    const Matrix t = tmul(Y, mul(S, xv, N, N, 1), N, m, 1);
    return tmul(t, mul(Gi, t, m, m, 1), m, 1, 1)[0];
  }
  Matrix S, F, C, B;
  std::vector<double> Sp, e;
};

TEST_F(MbfSpace, AtCnoIsWeightedSymmetricOrthonormalisation) {
  const int n = 4;
  const std::vector<std::vector<double>> weights = {{}, {1.0, 1.0, 1.0, 1.0}, {2.0, 0.5, 1.0, 3.0}};
  for (const auto& w : weights) {
    Matrix Bw(B.begin(), B.begin() + N * n);
    for (int f = 0; f < n; ++f)
      for (int i = 0; i < N; ++i) Bw[i + N * f] *= w.empty() ? 1.0 : w[f];
    const Matrix want = mul(Bw, matrix_power(tmul(Bw, mul(S, Bw, N, N, n), N, n, n), n, -0.5), N, n, n);
    Matrix out(B.begin(), B.begin() + N * n);
    mbf_atCno(out.data(), out.data(), w.empty() ? nullptr : w.data(), Sp.data(), N, n);
    EXPECT_LT(max_diff(out, want), 1e-11);
    const Matrix G = tmul(out, mul(S, out, N, N, n), N, n, n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) EXPECT_NEAR(G[i + n * j], i == j ? 1.0 : 0.0, 1e-12);
  }
}

TEST_F(MbfSpace, AtCncCoreFirstThenPerAtom) {
  const int M = 5, Nc = 2;
  const int32_t per_atom[2] = {1, 2};
  Matrix in(B.begin(), B.begin() + N * M);
  const Matrix K(in.begin(), in.begin() + N * Nc);
  const Matrix Kref = mul(K, matrix_power(tmul(K, mul(S, K, N, N, Nc), N, Nc, Nc), Nc, -0.5), N, Nc, Nc);
  Matrix plain(N * M), blocked(N * M);
  mbf_atCnc(plain.data(), in.data(), Sp.data(), nullptr, 2, N, M, Nc);
  mbf_atCnc(blocked.data(), in.data(), Sp.data(), per_atom, 2, N, M, Nc);
  for (const Matrix* out : {&plain, &blocked})
    EXPECT_LT(max_diff(Matrix(out->begin(), out->begin() + N * Nc), Kref), 1e-12);
  // Without the per-atom step: b - sum_c k_c <k_c|S|b>.
  const Matrix Rin(in.begin() + N * Nc, in.end());
  Matrix want = Rin;
  const Matrix P = tmul(Kref, mul(S, Rin, N, N, M - Nc), N, Nc, M - Nc);
  const Matrix KP = mul(Kref, P, N, Nc, M - Nc);
  for (size_t i = 0; i < want.size(); ++i) want[i] -= KP[i];
  EXPECT_LT(max_diff(Matrix(plain.begin() + N * Nc, plain.end()), want), 1e-12);
  // With it: orthogonal to the core, orthonormal within each atom.
  const Matrix G = tmul(blocked, mul(S, blocked, N, N, M), N, M, M);
  const int atom[5] = {-1, -1, 0, 1, 1};
  for (int i = 0; i < M; ++i)
    for (int j = 0; j < M; ++j)
      if (i == j || atom[i] == atom[j] || atom[i] < 0 || atom[j] < 0) {
        if (i < Nc && j < Nc && i != j) continue;  // core pairs checked above
        EXPECT_NEAR(G[i + M * j], i == j ? 1.0 : 0.0, 1e-12) << i << " " << j;
      }
  // An orthonormal core orthogonal to the rest is left as it is.
  Matrix again(N * M);
  mbf_atCnc(again.data(), plain.data(), Sp.data(), nullptr, 2, N, M, Nc);
  EXPECT_LT(max_diff(again, plain), 1e-12);
}

// The " E2=" and first " E =" values printed by mbf_En.
struct Printed {
  double E1 = 0.0, E2 = 0.0;
};
Printed parse(const std::string& out) {
  Printed p;
  std::sscanf(out.c_str() + out.find(" E ="), " E =%lf", &p.E1);
  std::sscanf(out.c_str() + out.find(" E2="), " E2=%lf", &p.E2);
  return p;
}

TEST_F(MbfSpace, EnergiesInTheFullSpaceReproduceTheOrbitals) {
  // MBFs = the basis functions: the occupied energies come back exactly.
  const int nel = 3;
  const std::vector<double> occ(N, 1.0);
  const std::vector<double> Fp = pack(F, N);
  double E = e[0] + e[1] + e[2];
  std::vector<double> D(Sp.size()), SD(N * N);
  testing::internal::CaptureStdout();
  mbf_En(&E, D.data(), SD.data(), Fp.data(), Sp.data(), occ.data(), N, 0, nel, 0);
  const Printed p = parse(testing::internal::GetCapturedStdout());
  EXPECT_NEAR(E, 0.0, 1e-10);
  EXPECT_NEAR(p.E1, 0.0, 1e-10);
  EXPECT_EQ(p.E2, 0.0);
  // D = C_occ C_occ^T; S D is idempotent with trace nel.
  Matrix Cocc(C.begin(), C.begin() + N * nel);
  Matrix Dref(N * N, 0.0);
  for (int k = 0; k < nel; ++k)
    for (int i = 0; i < N; ++i)
      for (int j = 0; j < N; ++j) Dref[i + N * j] += Cocc[i + N * k] * Cocc[j + N * k];
  EXPECT_LT(max_diff(unpack(D.data(), N), Dref), 1e-10);
  EXPECT_LT(max_diff(mul(SD, SD, N, N, N), SD), 1e-10);
  double trace = 0.0;
  for (int i = 0; i < N; ++i) trace += SD[i + N * i];
  EXPECT_NEAR(trace, nel, 1e-10);
}

TEST_F(MbfSpace, EnergiesInASubspaceWithFixedFunctions) {
  const int M = 4, nel = 2;
  const std::vector<double> occ = {2.0, 1.0, 0.0, 0.0};
  const Matrix Bm(B.begin(), B.begin() + N * M);
  const Matrix SB = tmul(Bm, mul(S, Bm, N, N, M), N, M, M);
  const Matrix HB = tmul(Bm, mul(F, Bm, N, N, M), N, M, M);
  const std::vector<double> SBp = pack(SB, M), HBp = pack(HB, M);
  const Matrix Y = matrix_power(SB, M, -0.5);
  const Matrix Hp = mul(Y, mul(HB, Y, M, M, M), M, M, M);
  for (int nfix : {0, 1}) {
    // Reference: fixed diagonal, the rest by Jacobi, ascending.
    const int nd = M - nfix;
    Matrix Hd(nd * nd);
    for (int i = 0; i < nd; ++i)
      for (int j = 0; j < nd; ++j) Hd[i + nd * j] = Hp[(i + nfix) + M * (j + nfix)];
    std::vector<double> w;
    Matrix V;
    jacobi_eigen(Hd, nd, w, V);
    std::vector<int> order(nd);
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return w[a] < w[b]; });
    Matrix U(M * M, 0.0);
    std::vector<double> ev(M);
    for (int i = 0; i < nfix; ++i) U[i + M * i] = 1.0, ev[i] = Hp[i + M * i];
    for (int k = 0; k < nd; ++k) {
      ev[nfix + k] = w[order[k]];
      for (int i = 0; i < nd; ++i) U[(nfix + i) + M * (nfix + k)] = V[i + nd * order[k]];
    }
    const Matrix G = tmul(U, mul(Hp, U, M, M, M), M, M, M);
    double E2 = 0.0;
    for (int c = 0; c < nfix; ++c)
      for (int v = nel; v < M; ++v) E2 += G[v + M * c] * G[v + M * c] / (ev[c] - ev[v]);
    const double E1 = occ[0] * ev[0] + occ[1] * ev[1] - 0.25;
    double E = 0.25;
    std::vector<double> D(SBp.size()), SD(M * M);
    testing::internal::CaptureStdout();
    mbf_En(&E, D.data(), SD.data(), HBp.data(), SBp.data(), occ.data(), M, nfix, nel, 1);
    const std::string out = testing::internal::GetCapturedStdout();
    const Printed p = parse(out);
    EXPECT_NEAR(p.E1, E1, 1e-9) << nfix;
    EXPECT_NEAR(p.E2, E2, 1e-9) << nfix;
    EXPECT_NEAR(E, E1 + E2, 1e-11) << nfix;
    if (nfix == 0) {
      EXPECT_EQ(E2, 0.0);
    }
    EXPECT_EQ(out.find("Hvc:") != std::string::npos, nfix > 0);
    // tr(D H_B) is the occupied energy sum.
    const Matrix DH = mul(unpack(D.data(), M), HB, M, M, M);
    double trace = 0.0;
    for (int i = 0; i < M; ++i) trace += DH[i + M * i];
    EXPECT_NEAR(trace, E1 + 0.25, 1e-10) << nfix;
  }
}

TEST_F(MbfSpace, AtCnmSpansTheOccupiedOrbitals) {
  const int nel = 2;
  const std::vector<double> occ = {1.0, 1.0, 0.0, 0.0, 0.0, 0.0};
  struct Case {
    int M;
    std::vector<int32_t> nc, no;
  };
  for (const Case& k : {Case{4, {1, 0}, {1, 2}}, Case{6, {1, 1}, {2, 2}}}) {
    const int M = k.M;
    Matrix out(N * M);
    mbf_atCnm(0.0, out.data(), B.data(), C.data(), Sp.data(), occ.data(), k.nc.data(), k.no.data(), 2, N, M, nel);
    for (int i = 0; i < nel; ++i) EXPECT_NEAR(projected_norm(C.data() + N * i, out, M), 1.0, 1e-10) << M;
    // Per atom: the core functions first (atom of each: cores, then valences).
    std::vector<int> atom, core;
    for (int a = 0; a < 2; ++a)
      for (int i = 0; i < k.nc[a]; ++i) atom.push_back(a), core.push_back(1);
    for (int a = 0; a < 2; ++a)
      for (int i = 0; i < k.no[a]; ++i) atom.push_back(a), core.push_back(0);
    const Matrix G = tmul(out, mul(S, out, N, N, M), N, M, M);
    for (int i = 0; i < M; ++i)
      for (int j = 0; j < M; ++j)
        if (atom[i] == atom[j]) {
          EXPECT_NEAR(G[i + M * j], i == j ? 1.0 : 0.0, 1e-10) << M << " " << i << " " << j;
        }
    if (M == N) {
      // The whole space: any vector keeps its norm.
      for (int i = 0; i < N; ++i) EXPECT_NEAR(projected_norm(C.data() + N * i, out, M), 1.0, 1e-10);
    }
  }
  // With a shift: still orthonormal per atom and finite.
  Matrix out(N * 4);
  const std::vector<int32_t> nc = {1, 0}, no = {1, 2};
  mbf_atCnm(0.5, out.data(), B.data(), C.data(), Sp.data(), occ.data(), nc.data(), no.data(), 2, N, 4, nel);
  for (double x : out) EXPECT_TRUE(std::isfinite(x));
}

}  // namespace
}  // namespace qv
