// The complex SCF kernels on records the tests write: the step bound and
// the first call without update pairs, the preconditioner shift, rotations
// that keep the spinors orthonormal (and leave them alone for a zero step),
// the trace against the full product, and the core order with its stop,
// with a frozen count short of and beyond the atoms' cores.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "relativistic/scf_kernels.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"
#include "support/stop_expect.hpp"

namespace qv::scf_kernels_test {
namespace {

using cplx = std::complex<double>;

class Rel4Kernels : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 24, 0);
    char path[] = "";
    disk_open(path, -16);
  }
  void TearDown() override { disk_close(); }
  static void put(const char* name, const std::vector<cplx>& v) {
    disk_write(name, 0, v.data(), 16 * static_cast<int64_t>(v.size()));
  }
  static std::vector<cplx> get(const char* name, int64_t n) {
    std::vector<cplx> v(n);
    disk_read(name, 0, v.data(), 16 * n);
    return v;
  }
};

TEST_F(Rel4Kernels, StepBoundAndNoPairOnTheFirstCall) {
  const int64_t K = 6;
  const struct {
    double scale, length;  // gradient scale, expected step length
  } cases[] = {{10.0, 0.125}, {1e-3, -1.0}};
  for (const auto& c : cases) {
    std::vector<cplx> g(3 * K);
    for (int k = 0; k < K; ++k) g[k] = c.scale * cplx(std::sin(k + 1.0), std::cos(2.0 * k));
    put("Gvo", g);
    std::vector<double> a(K, 0.5);
    disk_write("Avo", 0, a.data(), 8 * K);
    put("Xvo", std::vector<cplx>(K));
    disk_alloc("Zvo", 32 * K * 4);
    double x = 0.125;
    int m = 0;
    rel4_itAX("Xvo", "Gvo", "Avo", "Zvo", &x, &m, K, 0);
    EXPECT_EQ(m, 0);
    const std::vector<cplx> s = get("Xvo", K);
    double r = 0.0, gw = 0.0;
    for (int k = 0; k < K; ++k) r += std::norm(s[k]), gw += std::norm(0.5 * g[k]);
    const double want = c.length > 0 ? c.length : std::sqrt(gw);
    EXPECT_NEAR(std::sqrt(r), want, 1e-14);
    EXPECT_NEAR(x, want, 1e-14);
    // Along minus the preconditioned gradient.
    EXPECT_NEAR(std::abs(s[1] / g[1] + 0.5 * want / std::sqrt(gw)), 0.0, 1e-12);
    disk_free("Zvo");
  }
}

TEST_F(Rel4Kernels, PreconditionerShift) {
  const std::vector<double> e = {-1.0, -0.2, 0.0, 0.5};  // O = 2: gaps 0.2 .. 1.5
  disk_write("ea", 0, e.data(), 8 * 4);
  for (const double shift : {0.25, 0.1}) {
    rel4_Avo("Avo", "ea", 4, 2, shift);
    std::vector<double> A(4);
    disk_read("Avo", 0, A.data(), 32);
    const double s = std::max(0.0, shift - 0.2);
    EXPECT_NEAR(A[0], 1.0 / (1.0 + s), 1e-15);  // a = 0, i = 0
    EXPECT_NEAR(A[2], 1.0 / (0.2 + s), 1e-15);  // a = 0, i = 1
    EXPECT_NEAR(A[3], 1.0 / (0.7 + s), 1e-15);
  }
}

TEST_F(Rel4Kernels, RotationsKeepSpinorsOrthonormal) {
  const int N = 4, O = 2;
  std::vector<cplx> C(N * N);
  for (int k = 0; k < N; ++k) C[k + N * k] = 1.0;
  put("C", C);
  put("X", std::vector<cplx>(4));
  rel4_Xvo("C", "X", N, O);
  EXPECT_EQ(get("C", N * N), C);  // a zero step changes nothing
  put("X", {cplx(0.3, -0.2), cplx(0.0, 0.0), cplx(-0.1, 0.05), cplx(0.7, 0.4)});
  rel4_Xvo("C", "X", N, O);
  const std::vector<cplx> R = get("C", N * N);
  for (int x = 0; x < N; ++x)
    for (int y = 0; y < N; ++y) {
      cplx s{};
      for (int p = 0; p < N; ++p) s += std::conj(R[p + N * x]) * R[p + N * y];
      EXPECT_NEAR(std::abs(s - cplx(x == y ? 1.0 : 0.0)), 0.0, 1e-14) << x << " " << y;
    }
  // One pair alone: cos and sin of |z| with the phase of z.
  put("C", C);
  put("X", {cplx(0.3, -0.2), 0.0, 0.0, 0.0});
  rel4_Xvo("C", "X", N, O);
  const std::vector<cplx> one = get("C", N * N);
  const double t = std::abs(cplx(0.3, -0.2));
  EXPECT_NEAR(std::abs(one[0] - std::cos(t)), 0.0, 1e-15);
  EXPECT_NEAR(std::abs(one[2] - cplx(0.3, -0.2) / t * std::sin(t)), 0.0, 1e-15);
}

TEST_F(Rel4Kernels, TraceOfPackedHermitianProduct) {
  const int N = 3;
  std::vector<cplx> A(6), B(6), Af(9), Bf(9);
  for (int k = 0, kl = 0; k < N; ++k)
    for (int l = 0; l <= k; ++l, ++kl) {
      A[kl] = cplx(0.3 * k + l, l == k ? 0 : 0.2 * k - l);
      B[kl] = cplx(std::cos(k + 2.0 * l), l == k ? 0 : std::sin(3.0 * k - l));
      Af[l + N * k] = A[kl], Af[k + N * l] = std::conj(A[kl]);
      Bf[l + N * k] = B[kl], Bf[k + N * l] = std::conj(B[kl]);
    }
  put("A", A);
  put("B", B);
  double v = 0.0;
  rel4_FnnDnn("A", "B", &v, 0, 0, N);
  cplx want{};
  for (int p = 0; p < N; ++p)
    for (int q = 0; q < N; ++q) want += Af[p + N * q] * Bf[q + N * p];
  EXPECT_NEAR(v, want.real(), 1e-14);
}

TEST_F(Rel4Kernels, CoreSpinorsFirstAndTheirCount) {
  const int N = 4, O = 3;
  std::vector<cplx> S(10);
  for (int k = 0; k < N; ++k) S[k * (k + 1) / 2 + k] = 1.0;
  put("S", S);
  std::vector<cplx> C(N * N);
  const int column_of[4] = {2, 0, 1, 3};  // spinor x is basis function column_of[x]
  for (int x = 0; x < N; ++x) C[column_of[x] + N * x] = 1.0;
  put("C", C);
  const std::vector<double> e = {-2.0, -1.0, -0.5, 0.3};
  disk_write("e", 0, e.data(), 32);
  std::vector<cplx> core(N * 1);
  core[0] = 1.0;  // basis function 0: spinor 1 is the core
  put("core", core);
  rel4_Cnc("S", "core", "C", "e", N, 1, 0, O);
  EXPECT_EQ(get("C", N * N), C);  // Nc = 0: untouched
  rel4_Cnc("S", "core", "C", "e", N, 1, 1, O);
  const std::vector<cplx> R = get("C", N * N);
  std::vector<double> r(4);
  disk_read("e", 0, r.data(), 32);
  EXPECT_EQ(R[0], 1.0);  // the core spinor first, the others in their order
  EXPECT_EQ(R[N + 2], 1.0);
  EXPECT_EQ(R[2 * N + 1], 1.0);
  EXPECT_EQ(r[0], -1.0);
  EXPECT_EQ(r[1], -2.0);
  EXPECT_EQ(r[2], -0.5);
  // Two core spinors asked, one found: one line with the counts.
  std::vector<cplx> two(N * 2);
  two[0] = 1.0;
  two[N + 3] = 1.0;  // a function no occupied spinor holds
  put("core2", two);
  QV_EXPECT_STOP(rel4_Cnc("S", "core2", "C", "e", N, 2, 2, O),
                 "core spinors: 1 of the 3 occupied spinors are core-like, the core holds 2");
}

TEST_F(Rel4Kernels, CoreCountShortOfOrBeyondTheAtomsCores) {
  // Two core functions, the first atom's (function 0) above the second's
  // (function 1) in energy, as F before Na in FNa. Short of them, the one
  // frozen spinor is the lower core spinor 2, not spinor 1 nearest the first
  // column; with both, they come first in their order; beyond them, the
  // lowest of the others (spinor 0) follows.
  const int N = 5, O = 4;
  std::vector<cplx> S(15);
  for (int k = 0; k < N; ++k) S[k * (k + 1) / 2 + k] = 1.0;
  put("S", S);
  const int column_of[5] = {2, 0, 1, 3, 4};  // spinor x is basis function column_of[x]
  std::vector<cplx> C(N * N);
  for (int x = 0; x < N; ++x) C[column_of[x] + N * x] = 1.0;
  const std::vector<double> e = {-30.0, -26.0, -40.0, -1.0, 0.2};
  std::vector<cplx> core(N * 2);
  core[0] = 1.0;
  core[N + 1] = 1.0;
  put("core", core);
  const int one[4] = {2, 0, 1, 3}, two[4] = {1, 2, 0, 3}, three[4] = {1, 2, 0, 3};
  for (const int Nc : {1, 2, 3}) {
    put("C", C);
    disk_write("e", 0, e.data(), 40);
    rel4_Cnc("S", "core", "C", "e", N, 2, Nc, O);
    const std::vector<cplx> R = get("C", N * N);
    std::vector<double> r(5);
    disk_read("e", 0, r.data(), 40);
    const int* order = Nc == 1 ? one : Nc == 2 ? two : three;
    for (int x = 0; x < O; ++x) {
      EXPECT_EQ(r[x], e[order[x]]) << Nc;
      EXPECT_EQ(R[column_of[order[x]] + N * x], 1.0) << Nc;
    }
    EXPECT_EQ(r[4], 0.2) << Nc;  // the virtual spinor stays
    EXPECT_EQ(R[4 + N * 4], 1.0) << Nc;
  }
}

}  // namespace
}  // namespace qv::scf_kernels_test
