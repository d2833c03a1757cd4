// Products of basis matrices with the molecular basis functions against the
// dense N x M contraction matrix built here from its definition (block
// diagonal by atom and l, coefficients repeated over the components, MBF
// order core / occupied / virtual). Gradients are checked along random
// directions of the coefficients: every product is linear in each operand,
// so the directional derivative is the product with the direction itself.
//
// Molecule: four atoms on rows {0, 1, 0, 2}: two O-like atoms sharing row 0
// (s 3, p 2 radial functions; core 1 s; occupied 1 s, 1 p; virtual 1 s,
// 1 p), an H-like row 1 (s 2; occupied 1, virtual 1) and a row without
// functions (L = -1).
#include "molbf/fock_products.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "molbf/dense_reference.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"

namespace qv::fock_products_test {
namespace {

using qv_test::Matrix;

constexpr int kAtoms = 4;
const int32_t kRows[kAtoms] = {0, 1, 0, 2};
const int32_t L[3] = {1, 0, -1};
const int32_t n0[2] = {3, 2}, n1[1] = {2};
const int32_t c0s[2] = {1, 0}, c1s[1] = {0};
const int32_t o0[2] = {1, 1}, o1[1] = {1};
const int32_t v0[2] = {1, 1}, v1[1] = {1};
const int32_t* n[3] = {n0, n1, nullptr};
const int32_t* c[3] = {c0s, c1s, nullptr};
const int32_t* o[3] = {o0, o1, nullptr};
const int32_t* v[3] = {v0, v1, nullptr};

// Per row and l square blocks, random.
struct Blocks {
  std::vector<double> data[3][2];
  double* ptr[3][2] = {};
  double** row[3] = {};
  explicit Blocks(std::mt19937& g) {
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int r = 0; r < 2; ++r) {
      for (int l = 0; l <= L[r]; ++l) {
        data[r][l].resize(static_cast<size_t>(n[r][l]) * n[r][l]);
        for (double& x : data[r][l]) x = u(g);
        ptr[r][l] = data[r][l].data();
      }
      row[r] = ptr[r];
    }
  }
  void clear() {
    for (auto& r : data)
      for (auto& b : r)
        for (double& x : b) x = 0.0;
  }
  double dot(const Blocks& other) const {
    double sum = 0.0;
    for (int r = 0; r < 2; ++r)
      for (int l = 0; l <= L[r]; ++l)
        for (size_t i = 0; i < data[r][l].size(); ++i) sum += data[r][l][i] * other.data[r][l][i];
    return sum;
  }
};

// Per row l = 0 vectors.
struct Vectors {
  std::vector<double> data[3];
  double* ptr[3] = {};
  explicit Vectors(std::mt19937& g) {
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int r = 0; r < 2; ++r) {
      data[r].resize(static_cast<size_t>(n[r][0]));
      for (double& x : data[r]) x = u(g);
      ptr[r] = data[r].data();
    }
  }
  double dot(const Vectors& other) const {
    double sum = 0.0;
    for (int r = 0; r < 2; ++r)
      for (size_t i = 0; i < data[r].size(); ++i) sum += data[r][i] * other.data[r][i];
    return sum;
  }
};

MbfProductSets sets(bool with_v) {
  MbfProductSets s;
  s.rows = kRows, s.L = L, s.n = n, s.c = c, s.o = o, s.v = with_v ? v : nullptr, s.natoms = kAtoms;
  return s;
}

// Basis size; MBF counts of the three groups.
constexpr int N = 2 * (3 + 3 * 2) + 2;  // 20
constexpr int Nc = 2 * 1;               // 2
constexpr int No = 2 * (1 + 3) + 1;     // 9
constexpr int Nv = 2 * (1 + 3) + 1;     // 9
constexpr int M = Nc + No + Nv;         // 20

// The dense contraction (N x M, by columns; M = Nc + No without virtuals).
Matrix dense_C(const Blocks& C, bool with_v) {
  const int m = with_v ? M : Nc + No;
  Matrix D(static_cast<size_t>(N) * m, 0.0);
  int ao = 0, next[3] = {0, Nc, Nc + No};
  for (int a = 0; a < kAtoms; ++a) {
    const int r = kRows[a];
    for (int l = 0; l <= L[r]; ++l) {
      const int g = 2 * l + 1, groups[3] = {c[r][l], o[r][l], with_v ? v[r][l] : 0};
      int j = 0;
      for (int k = 0; k < 3; ++k)
        for (int f = 0; f < groups[k]; ++f, ++j)
          for (int mu = 0; mu < g; ++mu) {
            const int col = next[k]++;
            for (int i = 0; i < n[r][l]; ++i)
              D[ao + i * g + mu + static_cast<size_t>(N) * col] = C.data[r][l][j * n[r][l] + i];
          }
      ao += g * n[r][l];
    }
  }
  return D;
}

// The basis vector of the s-function coefficients c0.
std::vector<double> dense_c0(const Vectors& c0v) {
  std::vector<double> x(N, 0.0);
  int ao = 0;
  for (int a = 0; a < kAtoms; ++a) {
    const int r = kRows[a];
    if (L[r] < 0) continue;
    for (int t = 0; t < n[r][0]; ++t) x[ao + t] = c0v.data[r][t];
    for (int l = 0; l <= L[r]; ++l) ao += (2 * l + 1) * n[r][l];
  }
  return x;
}

Matrix transpose(const Matrix& A, int rows, int cols) {
  Matrix T(A.size());
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) T[j + static_cast<size_t>(cols) * i] = A[i + static_cast<size_t>(rows) * j];
  return T;
}

double frob(const Matrix& A, const Matrix& B) {
  double sum = 0.0;
  for (size_t i = 0; i < A.size(); ++i) sum += A[i] * B[i];
  return sum;
}

std::vector<double> mv(const Matrix& A, const std::vector<double>& x, int rows, int cols) {
  std::vector<double> y(static_cast<size_t>(rows), 0.0);
  for (int j = 0; j < cols; ++j)
    for (int i = 0; i < rows; ++i) y[i] += A[i + static_cast<size_t>(rows) * j] * x[j];
  return y;
}

double vdot(const std::vector<double>& a, const std::vector<double>& b) {
  double sum = 0.0;
  for (size_t i = 0; i < a.size(); ++i) sum += a[i] * b[i];
  return sum;
}

class FockProducts : public ::testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 22, 0);
    F = qv_test::random_matrix(N, N, g);
    for (int i = 0; i < N; ++i)
      for (int j = 0; j < i; ++j) F[j + N * i] = F[i + N * j];
    Fp = qv_test::pack(F, N);
    Dm = qv_test::random_matrix(M, M, g);
    for (int i = 0; i < M; ++i)
      for (int j = 0; j < i; ++j) Dm[j + M * i] = Dm[i + M * j];
    Dp = qv_test::pack(Dm, M);
  }
  std::mt19937 g{29};
  Matrix F, Fp, Dm, Dp;
};

constexpr double kTol = 1e-12;

TEST_F(FockProducts, ExpandedBlockAndItsAdjoint) {
  // <Yll(X), b> = <X, Cll(b)> for random X and b; Cll places b[j n + i] at
  // every component pair (m, m) and nothing elsewhere.
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const int nr = 3, k = 2, l = 2, gl = 5;
  std::vector<double> b(nr * nr), X(static_cast<size_t>(nr * gl) * k * gl), y(nr * nr, 0.0), E(X.size(), 7.0);
  for (double& x : b) x = u(g);
  for (double& x : X) x = u(g);
  mbf_Cll(E.data(), b.data(), nr, k, l);
  int nonzero = 0;
  for (double x : E) nonzero += x != 0.0;
  EXPECT_EQ(nonzero, nr * k * gl);
  EXPECT_EQ(E[(1 * gl + 3) * nr * gl + 2 * gl + 3], b[1 * nr + 2]);
  mbf_Yll(X.data(), y.data(), nr, k, l);
  EXPECT_NEAR(vdot(y, b), frob(X, E), kTol);
}

TEST_F(FockProducts, OneSidedProductsAndGradients) {
  Blocks C(g), dC(g), G(g);
  G.clear();
  const int a = 3;
  const Matrix Fn = qv_test::random_matrix(N, a, g), Dn = qv_test::random_matrix(M, a, g);
  const MbfProductSets s = sets(true);
  const Matrix Cd = dense_C(C, true), dCd = dense_C(dC, true);
  std::vector<double> out(static_cast<size_t>(M) * a);
  mbf_CnoFn(out.data(), Fn.data(), C.row, s, a);
  const Matrix want = qv_test::mul(transpose(Cd, N, M), Fn, M, N, a);
  for (size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], want[i], kTol) << i;
  // d/dC tr(D^T C^T F) along dC is tr(D^T dC^T F).
  mbf_FnDo(Dn.data(), Fn.data(), G.row, C.row, s, a);
  EXPECT_NEAR(G.dot(dC), frob(Dn, qv_test::mul(transpose(dCd, N, M), Fn, M, N, a)), kTol);
}

TEST_F(FockProducts, TwoSidedProductsWithAndWithoutVirtuals) {
  Blocks C(g), C2(g), dC(g), G(g);
  G.clear();
  for (bool with_v : {true, false}) {
    const int m = with_v ? M : Nc + No;
    const MbfProductSets s = sets(with_v);
    const Matrix Cd = dense_C(C, with_v), C2d = dense_C(C2, with_v);
    const Matrix X = qv_test::mul(transpose(Cd, N, m), qv_test::mul(F, Cd, N, N, m), m, N, m);
    const Matrix Y = qv_test::mul(transpose(Cd, N, m), qv_test::mul(F, C2d, N, N, m), m, N, m);
    std::vector<double> out(static_cast<size_t>(packed_size(M)) + 1, 5.0);
    mbf_CnoFnnCno(out.data(), Fp.data(), C.row, nullptr, s);
    for (int i = 0; i < m; ++i)
      for (int j = 0; j <= i; ++j) EXPECT_NEAR(out[packed_index(i, j)], X[i + m * j], kTol) << i << " " << j;
    EXPECT_EQ(out[packed_size(m)], 5.0);  // nothing past the M (M + 1) / 2 results
    mbf_CnoFnnCno(out.data(), Fp.data(), C.row, C2.row, s);
    for (int i = 0; i < m; ++i)
      for (int j = 0; j <= i; ++j)
        EXPECT_NEAR(out[packed_index(i, j)], Y[i + m * j] + Y[j + m * i], kTol) << i << " " << j;
  }
  // d/dC sum_pq D_pq (C^T F C)_pq along dC: D . (dC^T F C + C^T F dC).
  const MbfProductSets s = sets(true);
  const Matrix Cd = dense_C(C, true), dCd = dense_C(dC, true);
  const Matrix Z = qv_test::mul(transpose(dCd, N, M), qv_test::mul(F, Cd, N, N, M), M, N, M);
  const double x = 0.75;
  mbf_FnnCnoDoo(Dp.data(), Fp.data(), G.row, C.row, s, x);
  EXPECT_NEAR(G.dot(dC), x * (frob(Dm, Z) + frob(Dm, transpose(Z, M, M))), 1e-11);
}

TEST_F(FockProducts, ProductsWithTheSVector) {
  Blocks C(g), C2(g), dC(g), G(g);
  G.clear();
  Vectors c0(g), c02(g), dc0(g), g0(g), h0(g);
  for (auto* w : {&g0, &h0})
    for (auto& r : w->data)
      for (double& x : r) x = 0.0;
  const MbfProductSets s = sets(true);
  const Matrix Cd = dense_C(C, true), C2d = dense_C(C2, true), dCd = dense_C(dC, true);
  const std::vector<double> x0 = dense_c0(c0), x02 = dense_c0(c02), dx0 = dense_c0(dc0);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> f(N), d(M);
  for (double& t : f) t = u(g);
  for (double& t : d) t = u(g);

  std::vector<double> basis(N, 3.0);
  mbf_Cn0(basis.data(), c0.ptr, s);
  EXPECT_EQ(basis, x0);
  double value = 0.0;
  mbf_Cn0Fn(&value, f.data(), c0.ptr, s);
  EXPECT_NEAR(value, vdot(x0, f), kTol);
  const double x = -1.25;
  mbf_FnD0(&x, f.data(), g0.ptr, s);
  EXPECT_NEAR(g0.dot(dc0), x * vdot(dx0, f), kTol);

  // C^T F c0 and its two-sided form.
  const Matrix Ct = transpose(Cd, N, M), C2t = transpose(C2d, N, M);
  std::vector<double> out(M);
  mbf_CnoFnnCn0(out.data(), Fp.data(), C.row, nullptr, c0.ptr, nullptr, s);
  const std::vector<double> Fx0 = mv(F, x0, N, N), want = mv(Ct, Fx0, M, N);
  for (int i = 0; i < M; ++i) EXPECT_NEAR(out[i], want[i], kTol) << i;
  mbf_CnoFnnCn0(out.data(), Fp.data(), C.row, C2.row, c0.ptr, c02.ptr, s);
  const std::vector<double> a1 = mv(Ct, mv(F, x02, N, N), M, N), a2 = mv(C2t, Fx0, M, N);
  for (int i = 0; i < M; ++i) EXPECT_NEAR(out[i], a1[i] + a2[i], kTol) << i;

  // Gradients of d^T C^T F c0: along dC and along dc0.
  mbf_FnnCn0Do(d.data(), Fp.data(), c0.ptr, G.row, C.row, s);
  EXPECT_NEAR(G.dot(dC), vdot(d, mv(transpose(dCd, N, M), Fx0, M, N)), kTol);
  mbf_FnnCnoDo(d.data(), Fp.data(), h0.ptr, C.row, s);
  EXPECT_NEAR(h0.dot(dc0), vdot(d, mv(Ct, mv(F, dx0, N, N), M, N)), kTol);

  // c0^T F c0 over the pairs b <= a, and x F c0 into g0.
  mbf_Cn0FnnCn0(&value, Fp.data(), c0.ptr, s);
  EXPECT_NEAR(value, vdot(x0, Fx0), kTol);
  for (auto& r : g0.data)
    for (double& t : r) t = 0.0;
  mbf_FnnCn0D00(&x, Fp.data(), c0.ptr, g0.ptr, s);
  EXPECT_NEAR(g0.dot(dc0), x * vdot(dx0, Fx0), kTol);
}

TEST_F(FockProducts, NoOccupiedCountsTouchNothing) {
  Blocks C(g), G(g);
  G.clear();
  MbfProductSets s = sets(true);
  s.o = nullptr;
  std::vector<double> out(packed_size(M), 4.0);
  mbf_CnoFnnCno(out.data(), Fp.data(), C.row, nullptr, s);
  mbf_FnnCnoDoo(Dp.data(), Fp.data(), G.row, C.row, s, 1.0);
  for (double t : out) EXPECT_EQ(t, 4.0);
  EXPECT_EQ(G.dot(G), 0.0);
}

}  // namespace
}  // namespace qv::fock_products_test
