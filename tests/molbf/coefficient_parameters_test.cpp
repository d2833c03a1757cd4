// Coefficient parameters against a quadratic energy of the blocks,
// E = sum over rows, l and the functions j < m of a_j . c_j + c_j^T Q_j c_j / 2
// (m the functions the energy reads): parameter gradients and the
// symmetrised Hessian (block products plus the curvature term) against
// central differences of E along steps; counts by hand; the kinds of the
// mixing against each other; the l = 0 vector parameters.
#include "molbf/coefficient_parameters.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "molbf/dense_reference.hpp"

namespace qv {
namespace {

// Rows: 0 (s 4 radial, core 1, occupied 1, virtual 1; p 3, occupied 1,
// virtual 1), 1 (s 2, occupied 1, virtual 1), 2 (no functions).
constexpr int kRows = 3;
const int32_t L[kRows] = {1, 0, -1};
const int32_t n0[2] = {4, 3}, n1[1] = {2};
const int32_t c0[2] = {1, 0}, c1[1] = {0};
const int32_t o0[2] = {1, 1}, o1[1] = {1};
const int32_t v0[2] = {1, 1}, v1[1] = {1};
const int32_t* n[kRows] = {n0, n1, nullptr};
const int32_t* c[kRows] = {c0, c1, nullptr};
const int32_t* o[kRows] = {o0, o1, nullptr};
const int32_t* v[kRows] = {v0, v1, nullptr};

// Square blocks per row and l.
struct Blocks {
  std::vector<double> data[kRows][2];
  double* ptr[kRows][2] = {};
  double** row[kRows] = {};
  Blocks() {
    for (int r = 0; r < kRows; ++r) {
      for (int l = 0; l <= L[r]; ++l) {
        data[r][l].assign(static_cast<size_t>(n[r][l]) * n[r][l], 0.0);
        ptr[r][l] = data[r][l].data();
      }
      row[r] = ptr[r];
    }
  }
  Blocks(const Blocks& b) : Blocks() {
    for (int r = 0; r < kRows; ++r)
      for (int l = 0; l <= L[r]; ++l) data[r][l] = b.data[r][l];
  }
  Blocks& operator=(const Blocks&) = delete;
};

struct Energy {
  int mode;
  std::vector<double> a[kRows][2], Q[kRows][2];
  // Functions read by the energy: core and occupied, with the virtual ones
  // in mode 2.
  int m(int r, int l) const { return c[r][l] + o[r][l] + (mode >= 2 ? v[r][l] : 0); }
  Energy(int md, std::mt19937& g) : mode(md) {
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int r = 0; r < 2; ++r)
      for (int l = 0; l <= L[r]; ++l) {
        const int nl = n[r][l];
        a[r][l].resize(static_cast<size_t>(nl) * m(r, l));
        for (double& x : a[r][l]) x = u(g);
        Q[r][l].resize(static_cast<size_t>(nl) * nl * m(r, l));
        for (int j = 0; j < m(r, l); ++j)
          for (int p = 0; p < nl; ++p)
            for (int q = 0; q <= p; ++q) {
              const double x = u(g) + (p == q ? 2.0 : 0.0);
              Q[r][l][(j * nl + p) * nl + q] = Q[r][l][(j * nl + q) * nl + p] = x;
            }
      }
  }
  double value(const Blocks& C) const {
    double E = 0.0;
    for (int r = 0; r < 2; ++r)
      for (int l = 0; l <= L[r]; ++l) {
        const int nl = n[r][l];
        for (int j = 0; j < m(r, l); ++j) {
          const double* cj = C.data[r][l].data() + j * nl;
          for (int p = 0; p < nl; ++p) {
            E += a[r][l][j * nl + p] * cj[p];
            for (int q = 0; q < nl; ++q) E += 0.5 * cj[p] * Q[r][l][(j * nl + p) * nl + q] * cj[q];
          }
        }
      }
    return E;
  }
  // G (blocks) at C; with lin, only the linear change Q dC along dC.
  void gradient(Blocks& G, const Blocks& C, bool lin) const {
    for (int r = 0; r < 2; ++r)
      for (int l = 0; l <= L[r]; ++l) {
        const int nl = n[r][l];
        for (int j = 0; j < m(r, l); ++j)
          for (int p = 0; p < nl; ++p) {
            double t = lin ? 0.0 : a[r][l][j * nl + p];
            for (int q = 0; q < nl; ++q) t += Q[r][l][(j * nl + p) * nl + q] * C.data[r][l][j * nl + q];
            G.data[r][l][j * nl + p] = t;
          }
      }
  }
};

TEST(CoefficientParameters, CountsAndMap) {
  EXPECT_EQ(mbf_nx(nullptr, n, c, o, nullptr, L, kRows, 0), 4 + 2 + 1);
  EXPECT_EQ(mbf_nx(nullptr, n, c, o, nullptr, L, kRows, 1), 4 + 1 + 2 + 1);
  EXPECT_EQ(mbf_nx(nullptr, n, c, o, v, L, kRows, 2), 1 + 1 + 0);
  EXPECT_EQ(mbf_nx(nullptr, n, c, nullptr, nullptr, L, kRows, 0), 0);
  std::vector<int32_t> map(8, -1);
  mbf_nx(map.data(), n, c, o, nullptr, L, kRows, 1);
  EXPECT_EQ(map, (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 0, 1}));
  // No virtual functions anywhere: mode 2 has no parameter.
  const int32_t z0[2] = {0, 0}, z1[1] = {0};
  const int32_t* z[kRows] = {z0, z1, nullptr};
  EXPECT_EQ(mbf_nx(nullptr, n, c, o, z, L, kRows, 2), 0);
}

TEST(CoefficientParameters, KindsOfTheMixing) {
  std::mt19937 g(4);
  std::uniform_real_distribution<double> u(-0.3, 0.3);
  Blocks C;
  for (int r = 0; r < 2; ++r)
    for (int l = 0; l <= L[r]; ++l) {
      // An orthogonal block: the Jacobi vectors of a random symmetric matrix.
      const int nl = n[r][l];
      qv_test::Matrix A = qv_test::random_matrix(nl, nl, g), V;
      for (int i = 0; i < nl; ++i)
        for (int j = 0; j < i; ++j) A[j + nl * i] = A[i + nl * j];
      std::vector<double> w;
      qv_test::jacobi_eigen(A, nl, w, V);
      C.data[r][l] = V;
    }
  const int64_t nx = mbf_nx(nullptr, n, c, o, nullptr, L, kRows, 1);
  std::vector<double> x(nx);
  for (double& t : x) t = u(g);
  Blocks P(C), D(C), S(C), Z(C);
  mbf_clx(x.data(), P.row, C.row, n, c, o, nullptr, L, kRows, 1, kMbfDisplacement);
  mbf_clx(x.data(), D.row, C.row, n, c, o, nullptr, L, kRows, 1, kMbfDirection);
  mbf_clx(x.data(), S.row, S.row, n, c, o, nullptr, L, kRows, 1, kMbfStep);  // in place
  std::vector<double> zero(nx, 0.0);
  mbf_clx(zero.data(), Z.row, Z.row, n, c, o, nullptr, L, kRows, 1, kMbfStep);
  for (int r = 0; r < 2; ++r)
    for (int l = 0; l <= L[r]; ++l) {
      const int nl = n[r][l];
      for (size_t i = 0; i < C.data[r][l].size(); ++i) {
        EXPECT_NEAR(P.data[r][l][i] - C.data[r][l][i], D.data[r][l][i], 1e-15);
        EXPECT_NEAR(Z.data[r][l][i], C.data[r][l][i], 1e-15);
      }
      // A step keeps an orthonormal block orthonormal.
      const qv_test::Matrix StS = qv_test::tmul(S.data[r][l], S.data[r][l], nl, nl, nl);
      for (int i = 0; i < nl; ++i)
        for (int j = 0; j < nl; ++j) EXPECT_NEAR(StS[i + nl * j], i == j ? 1.0 : 0.0, 1e-14);
    }
}

class ParameterDerivatives : public ::testing::TestWithParam<int> {};

TEST_P(ParameterDerivatives, GradientAndHessianEqualDifferences) {
  const int mode = GetParam();
  const int32_t* const* vv = mode >= 2 ? v : nullptr;
  std::mt19937 g(19 + mode);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Blocks C;
  for (int r = 0; r < 2; ++r)
    for (int l = 0; l <= L[r]; ++l)
      for (double& t : C.data[r][l]) t = u(g);
  const Energy energy(mode, g);
  const int nx = static_cast<int>(mbf_nx(nullptr, n, c, o, vv, L, kRows, mode));
  ASSERT_GT(nx, 0);
  auto E_at = [&](const std::vector<double>& x) {
    Blocks T(C);
    mbf_clx(x.data(), T.row, C.row, n, c, o, vv, L, kRows, mode, kMbfStep);
    return energy.value(T);
  };
  Blocks G;
  energy.gradient(G, C, false);
  std::vector<double> grad(nx, 0.0);
  mbf_clg(grad.data(), G.row, C.row, n, c, o, vv, L, kRows, mode);
  const double h = 1e-5;
  for (int k = 0; k < nx; ++k) {
    std::vector<double> xp(nx, 0.0), xm(nx, 0.0);
    xp[k] = h, xm[k] = -h;
    EXPECT_NEAR(grad[k], (E_at(xp) - E_at(xm)) / (2 * h), 1e-8) << k;
  }
  if (mode >= 2) return;  // the curvature term serves modes 0 and 1
  // Hessian columns: the block change of G along dC_l, packed, plus the
  // curvature term; symmetrised.
  std::vector<double> H(nx * nx, 0.0);
  for (int l = 0; l < nx; ++l) {
    std::vector<double> e(nx, 0.0);
    e[l] = 1.0;
    Blocks dC(C), dG;
    mbf_clx(e.data(), dC.row, C.row, n, c, o, vv, L, kRows, mode, kMbfDirection);
    energy.gradient(dG, dC, true);
    std::vector<double> col(nx, 0.0);
    mbf_clg(col.data(), dG.row, C.row, n, c, o, vv, L, kRows, mode);
    mbf_cly(col.data(), e.data(), G.row, C.row, n, c, o, vv, L, kRows, mode);
    for (int k = 0; k < nx; ++k) H[k + nx * l] = col[k];
  }
  const double s = 1e-3;
  for (int k = 0; k < nx; ++k)
    for (int l = 0; l <= k; ++l) {
      double sum = 0.0;
      for (int a = -1; a <= 1; a += 2)
        for (int b = -1; b <= 1; b += 2) {
          std::vector<double> x(nx, 0.0);
          x[k] += a * s, x[l] += b * s;
          sum += a * b * E_at(x);
        }
      EXPECT_NEAR(0.5 * (H[k + nx * l] + H[l + nx * k]), sum / (4 * s * s), 2e-5) << k << " " << l;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, ParameterDerivatives, ::testing::Values(0, 1, 2));

TEST(CoefficientParameters, LZeroVectors) {
  // Row 0 takes part (b = 4), row 1 is switched off, row 2 has no functions.
  const int32_t on[kRows] = {1, 0, 1};
  EXPECT_EQ(mbf_n0x(nullptr, n, L, on, kRows), 3);
  const int32_t all[kRows] = {1, 1, 1};
  std::vector<int32_t> map(4);
  EXPECT_EQ(mbf_n0x(map.data(), n, L, all, kRows), 4);
  EXPECT_EQ(map, (std::vector<int32_t>{0, 0, 0, 1}));
  // b = 1 takes no parameter.
  const int32_t n1b[1] = {1};
  const int32_t* nb[kRows] = {n0, n1b, nullptr};
  EXPECT_EQ(mbf_n0x(nullptr, nb, L, all, kRows), 3);
  std::mt19937 g(2);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> C0a(16), C0b(4, 0.0), out(16, 7.0), out1(4, 7.0);
  for (double& t : C0a) t = u(g);
  double* in[kRows] = {C0a.data(), C0b.data(), nullptr};
  double* o2[kRows] = {out.data(), out1.data(), nullptr};
  const double x[3] = {0.5, -1.0, 2.0};
  // First-order change: out column 0 = sum_k x_k column k, the rest cleared.
  mbf_c0x(x, o2, in, n, L, on, kRows, -1);
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(out[i], 0.5 * C0a[4 + i] - C0a[8 + i] + 2.0 * C0a[12 + i], 1e-15);
    for (int k = 1; k < 4; ++k) EXPECT_EQ(out[4 * k + i], 0.0);
  }
  EXPECT_EQ(out1, std::vector<double>(4, 7.0));  // switched off: untouched
  // The adjoint: g . x = G0 . (change of c0).
  std::vector<double> G0(4);
  for (double& t : G0) t = u(g);
  double* Gt[kRows] = {G0.data(), nullptr, nullptr};
  std::vector<double> gx(3, 0.0);
  mbf_c0g(gx.data(), Gt, in, n, L, on, kRows);
  double lhs = 0.0, rhs = 0.0;
  for (int k = 0; k < 3; ++k) lhs += gx[k] * x[k];
  for (int i = 0; i < 4; ++i) rhs += G0[i] * out[i];
  EXPECT_NEAR(lhs, rhs, 1e-14);
  // A step in place moves c0 by the same change.
  std::vector<double> before = C0a;
  mbf_c0x(x, in, in, n, L, on, kRows, 0);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(C0a[i], before[i] + out[i], 1e-15);
}

}  // namespace
}  // namespace qv
