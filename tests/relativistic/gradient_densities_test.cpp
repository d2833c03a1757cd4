// The gradient densities: the energy-weighted density against -P F P of the
// occupied projector (and its invariance under a rotation among occupied
// spinors), the two-particle density block against its closed form for one
// density, the symmetry in the two densities and the polarisation identity
// that makes it bilinear. The whole gradient is checked against central
// differences of the energy in tests/decks/scf/dirac_gradient_differences.py.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "relativistic/gradient_densities.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"

namespace qv {
namespace {

using cplx = std::complex<double>;

// A fixed, generic complex number of index k and seed s.
cplx entry(int k, int s) { return {std::sin(1.3 * k + 0.7 * s), std::cos(0.9 * k * k - 0.4 * s)}; }

// A generic Hermitian n x n matrix, column-major.
std::vector<cplx> hermitian(int n, int s) {
  std::vector<cplx> h(int64_t{n} * n);
  for (int c = 0; c < n; ++c)
    for (int r = 0; r <= c; ++r) {
      const cplx v = r == c ? cplx(entry(r + n * c, s).real(), 0.0) : entry(r + n * c, s);
      h[r + n * c] = v;
      h[c + n * r] = std::conj(v);
    }
  return h;
}

std::vector<cplx> pack(const std::vector<cplx>& h, int n) {
  std::vector<cplx> p(int64_t{n} * (n + 1) / 2);
  for (int k = 0; k < n; ++k)
    for (int l = 0; l <= k; ++l) p[k * (k + 1) / 2 + l] = h[l + n * k];
  return p;
}

class GradientDensities : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 24, 0);
    char path[] = "";
    disk_open(path, -16);
  }
  void TearDown() override { disk_close(); }
};

TEST_F(GradientDensities, EnergyWeightedDensityIsMinusPFP) {
  const int N = 6, O = 3;
  // Orthonormal occupied columns by Gram-Schmidt of generic vectors.
  std::vector<cplx> C(N * N);
  for (int k = 0; k < N * N; ++k) C[k] = entry(k, 3);
  for (int x = 0; x < N; ++x) {
    for (int y = 0; y < x; ++y) {
      cplx s{};
      for (int p = 0; p < N; ++p) s += std::conj(C[p + N * y]) * C[p + N * x];
      for (int p = 0; p < N; ++p) C[p + N * x] -= s * C[p + N * y];
    }
    double r = 0.0;
    for (int p = 0; p < N; ++p) r += std::norm(C[p + N * x]);
    for (int p = 0; p < N; ++p) C[p + N * x] /= std::sqrt(r);
  }
  const std::vector<cplx> F = hermitian(N, 5);
  std::vector<cplx> P(N * N), PF(N * N), want(N * N);
  for (int q = 0; q < N; ++q)
    for (int p = 0; p < N; ++p)
      for (int x = 0; x < O; ++x) P[p + N * q] += C[p + N * x] * std::conj(C[q + N * x]);
  for (int q = 0; q < N; ++q)
    for (int p = 0; p < N; ++p)
      for (int r = 0; r < N; ++r) PF[p + N * q] += P[p + N * r] * F[r + N * q];
  for (int q = 0; q < N; ++q)
    for (int p = 0; p < N; ++p)
      for (int r = 0; r < N; ++r) want[p + N * q] -= PF[p + N * r] * P[r + N * q];
  // A rotation among the occupied spinors (a 2 x 2 unitary on columns 0, 2)
  // changes C but not W.
  std::vector<cplx> R = C;
  const double t = 0.6;
  const cplx ph = std::polar(1.0, 0.3);
  for (int p = 0; p < N; ++p) {
    R[p] = std::cos(t) * C[p] + std::sin(t) * ph * C[p + 2 * N];
    R[p + 2 * N] = -std::sin(t) * std::conj(ph) * C[p] + std::cos(t) * C[p + 2 * N];
  }
  const std::vector<cplx> f = pack(F, N), w0 = pack(want, N);
  disk_write("F", 0, f.data(), 16 * int64_t(f.size()));
  for (const auto* c : {&C, &R}) {
    disk_write("C", 0, c->data(), 16 * int64_t(c->size()));
    rel4_Wnn("W", "F", "C", N, O);
    std::vector<cplx> w(w0.size());
    disk_read("W", 0, w.data(), 16 * int64_t(w.size()));
    for (size_t k = 0; k < w.size(); ++k) EXPECT_LT(std::abs(w[k] - w0[k]), 1e-13) << k;
  }
}

// The six pair blocks of rel4_mDJK for shells at the offsets o[0..3] with
// sizes n[0..3], cut from full N x N matrices D1, D2 (interleaved).
struct PairBlocks {
  std::vector<std::vector<cplx>> blocks;
  std::vector<const double*> ptr;
  PairBlocks(const std::vector<cplx>& D1, const std::vector<cplx>& D2, int N, const int* o, const int* n) {
    const int pairs[6][2] = {{0, 1}, {2, 3}, {0, 2}, {1, 2}, {0, 3}, {1, 3}};
    for (const auto& xy : pairs) {
      const int X = xy[0], Y = xy[1];
      std::vector<cplx> b(2 * n[X] * n[Y]);
      for (int c = 0; c < n[Y]; ++c)
        for (int r = 0; r < n[X]; ++r) {
          b[2 * (r + n[X] * c)] = D1[o[X] + r + N * (o[Y] + c)];
          b[2 * (r + n[X] * c) + 1] = D2[o[X] + r + N * (o[Y] + c)];
        }
      blocks.push_back(std::move(b));
    }
    for (const auto& b : blocks) ptr.push_back(reinterpret_cast<const double*>(b.data()));
  }
};

std::vector<cplx> gamma(const std::vector<cplx>& D1, const std::vector<cplx>& D2, int N, const int* o,
                        const int* n) {
  PairBlocks pb(D1, D2, N, o, n);
  std::vector<cplx> g(2 * n[0] * n[1] * n[2] * n[3]);
  rel4_mDJK(reinterpret_cast<double*>(g.data()), pb.ptr.data(), n[0], n[1], n[2], n[3]);
  return g;
}

TEST_F(GradientDensities, PairDensityBlock) {
  const int N = 10;
  const int o[4] = {0, 2, 6, 8}, n[4] = {2, 4, 2, 2};
  const std::vector<cplx> A = hermitian(N, 1), B = hermitian(N, 2);
  std::vector<cplx> S(N * N);
  for (int k = 0; k < N * N; ++k) S[k] = A[k] + B[k];
  const std::vector<cplx> gAA = gamma(A, A, N, o, n), gAB = gamma(A, B, N, o, n), gBA = gamma(B, A, N, o, n),
                          gBB = gamma(B, B, N, o, n), gSS = gamma(S, S, N, o, n);
  auto D = [&](int r, int c) { return A[r + N * c]; };
  int64_t e = 0;
  for (int l = 0; l < n[3]; ++l)
    for (int k = 0; k < n[2]; ++k)
      for (int j = 0; j < n[1]; ++j)
        for (int i = 0; i < n[0]; ++i, e += 2) {
          const int I = o[0] + i, J = o[1] + j, K = o[2] + k, L = o[3] + l;
          // One density: Gamma1 = 2 conj(D_ij D_kl) - 2 D_jk conj(D_il),
          // Gamma2 = 2 D_ij conj(D_kl) - 2 D_ik conj(D_jl).
          const cplx g1 = 2.0 * std::conj(D(I, J) * D(K, L)) - 2.0 * D(J, K) * std::conj(D(I, L));
          const cplx g2 = 2.0 * D(I, J) * std::conj(D(K, L)) - 2.0 * D(I, K) * std::conj(D(J, L));
          EXPECT_LT(std::abs(gAA[e] - g1), 1e-13);
          EXPECT_LT(std::abs(gAA[e + 1] - g2), 1e-13);
          for (int v = 0; v < 2; ++v) {
            EXPECT_LT(std::abs(gAB[e + v] - gBA[e + v]), 1e-13);
            // Polarisation: Gamma(A+B, A+B) = Gamma(A, A) + Gamma(B, B) + 2 Gamma(A, B).
            EXPECT_LT(std::abs(gSS[e + v] - gAA[e + v] - gBB[e + v] - 2.0 * gAB[e + v]), 1e-12);
          }
        }
}

}  // namespace
}  // namespace qv
