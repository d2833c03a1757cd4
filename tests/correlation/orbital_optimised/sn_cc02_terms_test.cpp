// Spin-orbital CC02 terms against independent values on random data (a
// symmetric H, integrals with the eight-fold symmetry, random orbitals and
// antisymmetric amplitudes over 6 spin-orbital functions, 3 occupied): the
// AO-Fock form against the MO-block form of the kernel, the Jacobian against
// central differences over orbitals rotated by rn_rotvo and shifted
// amplitudes, its transpose by sum y (J u) = sum (J^T y) u, and the
// right-hand side of the multipliers against central differences of E0 + E2.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "correlation/orbital_optimised/ao_kernels.hpp"
#include "correlation/orbital_optimised/sn_cc02_terms.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using I = int64_t;
using Vec = std::vector<double>;

constexpr int N = 6, No = 3, Nv = N - No;
constexpr I kOv = I{No} * Nv, kDoubles = kOv * kOv;

Vec random_vec(I n, std::mt19937_64& rng, double scale = 1.0) {
  std::uniform_real_distribution<double> u(-scale, scale);
  Vec v(n);
  for (double& x : v) x = u(rng);
  return v;
}

// t[i][j][a][b] antisymmetric in i, j and in a, b.
Vec antisymmetric(std::mt19937_64& rng, double scale) {
  const Vec A = random_vec(kDoubles, rng, scale);
  auto at = [](I i, I j, I a, I b) { return ((i * No + j) * Nv + a) * Nv + b; };
  Vec T(kDoubles);
  for (I i = 0; i < No; ++i)
    for (I j = 0; j < No; ++j)
      for (I a = 0; a < Nv; ++a)
        for (I b = 0; b < Nv; ++b)
          T[at(i, j, a, b)] = A[at(i, j, a, b)] - A[at(j, i, a, b)] - A[at(i, j, b, a)] + A[at(j, i, b, a)];
  return T;
}

double dot(const Vec& a, const Vec& b) {
  double s = 0.0;
  for (size_t k = 0; k < a.size(); ++k) s += a[k] * b[k];
  return s;
}

class SnCc02Terms : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 24, 0);
    memm(&free_at_start, 0, 'm');
    std::mt19937_64 rng(17);
    H = random_vec(I{N} * N, rng);
    for (I p = 0; p < N; ++p)
      for (I q = 0; q < p; ++q) H[q * N + p] = H[p * N + q];
    const Vec R = random_vec(I{N} * N * N * N, rng, 0.3);
    auto at = [](I a, I b, I c, I d) { return ((a * N + b) * N + c) * N + d; };
    V.resize(R.size());
    for (I a = 0; a < N; ++a)
      for (I b = 0; b < N; ++b)
        for (I c = 0; c < N; ++c)
          for (I d = 0; d < N; ++d)
            V[at(a, b, c, d)] = (R[at(a, b, c, d)] + R[at(b, a, c, d)] + R[at(a, b, d, c)] + R[at(b, a, d, c)] +
                                 R[at(c, d, a, b)] + R[at(d, c, a, b)] + R[at(c, d, b, a)] + R[at(d, c, b, a)]) /
                                8;
    C = random_vec(I{N} * N, rng, 0.7);
    T2 = antisymmetric(rng, 0.1);
    x = random_vec(kOv, rng);
    u2 = antisymmetric(rng, 1.0);
  }
  void TearDown() override {
    uint64_t now = 0;
    memm(&now, 0, 'm');
    EXPECT_EQ(now, free_at_start) << "arena blocks left behind";
  }
  // E0 + E2, g_ov and R2 at the orbitals rotated by h x and the amplitudes T2 + h u2.
  void shifted(double h, double* E, Vec& g, Vec& R2) {
    Vec Cs = C, Ts = T2, hx(kOv);
    for (I k = 0; k < kOv; ++k) hx[k] = h * x[k];
    for (I k = 0; k < kDoubles; ++k) Ts[k] += h * u2[k];
    rn_rotvo(Cs.data(), Cs.data() + I{N} * No, hx.data(), N, No, Nv);
    Vec Foo(No * No), Fvv(Nv * Nv);
    double E0 = 0.0, E2 = 0.0;
    g.assign(kOv, 0.0);
    R2.assign(kDoubles, 0.0);
    sn_G_CC02_v(H.data(), V.data(), Cs.data(), Ts.data(), &E0, &E2, g.data(), R2.data(), Foo.data(), Fvv.data(), N,
                No);
    *E = E0 + E2;
  }
  uint64_t free_at_start = 0;
  Vec H, V, C, T2, x, u2;
};

TEST_F(SnCc02Terms, FockFormEqualsMoBlockForm) {
  double E0[2], E2[2];
  Vec g[2], R2[2], Foo[2], Fvv[2];
  for (int f = 0; f < 2; ++f) {
    g[f].assign(kOv, 0.0);
    R2[f].assign(kDoubles, 0.0);
    Foo[f].assign(No * No, 0.0);
    Fvv[f].assign(Nv * Nv, 0.0);
    (f == 0 ? sn_G_CC02 : sn_G_CC02_v)(H.data(), V.data(), C.data(), T2.data(), &E0[f], &E2[f], g[f].data(),
                                       R2[f].data(), Foo[f].data(), Fvv[f].data(), N, No);
  }
  EXPECT_NEAR(E0[0], E0[1], 1e-12);
  EXPECT_NEAR(E2[0], E2[1], 1e-12);
  EXPECT_GT(std::abs(E2[0]), 1e-4);
  const Vec* pairs[4][2] = {{&g[0], &g[1]}, {&R2[0], &R2[1]}, {&Foo[0], &Foo[1]}, {&Fvv[0], &Fvv[1]}};
  for (auto& p : pairs)
    for (size_t k = 0; k < p[0]->size(); ++k) EXPECT_NEAR((*p[0])[k], (*p[1])[k], 1e-12) << k;
}

TEST_F(SnCc02Terms, JacobianAgainstCentralDifferencesAndItsTranspose) {
  Vec out_ov(kOv), out2(kDoubles);
  sn_GX_CC02_v(H.data(), V.data(), C.data(), T2.data(), out_ov.data(), out2.data(), x.data(), u2.data(), N, No, 0);
  const double h = 1e-4;
  double Ep = 0.0, Em = 0.0;
  Vec gp, gm, Rp, Rm;
  shifted(h, &Ep, gp, Rp);
  shifted(-h, &Em, gm, Rm);
  double scale = 0.0;
  for (I k = 0; k < kOv; ++k) {
    EXPECT_NEAR(out_ov[k], (gp[k] - gm[k]) / (2 * h), 1e-6) << "ov " << k;
    scale += std::abs(out_ov[k]);
  }
  for (I k = 0; k < kDoubles; ++k) EXPECT_NEAR(out2[k], (Rp[k] - Rm[k]) / (2 * h), 1e-6) << "doubles " << k;
  EXPECT_GT(scale, 1e-2);
  // sum y (J u) = sum (J^T y) u with random multipliers.
  std::mt19937_64 rng(23);
  const Vec y_ov = random_vec(kOv, rng), y2 = antisymmetric(rng, 1.0);
  Vec t_ov(kOv), t2(kDoubles);
  sn_GX_CC02_v(H.data(), V.data(), C.data(), T2.data(), t_ov.data(), t2.data(), y_ov.data(), y2.data(), N, No, 1);
  const double forward = dot(y_ov, out_ov) + dot(y2, out2), backward = dot(t_ov, x) + dot(t2, u2);
  EXPECT_NEAR(forward, backward, 1e-10 * (1.0 + std::abs(forward)));
}

TEST_F(SnCc02Terms, RightHandSideIsTheEnergyDerivative) {
  Vec b_ov(kOv), b2(kDoubles);
  sn_Y_CC02_v(H.data(), V.data(), C.data(), T2.data(), b_ov.data(), b2.data(), N, No);
  const double h = 1e-4;
  double Ep = 0.0, Em = 0.0;
  Vec g, R2;
  shifted(h, &Ep, g, R2);
  shifted(-h, &Em, g, R2);
  const double slope = dot(b_ov, x) + dot(b2, u2);
  EXPECT_NEAR(slope, (Ep - Em) / (2 * h), 1e-7 * (1.0 + std::abs(slope)));
  EXPECT_GT(std::abs(slope), 1e-2);
}

// L = E0 + E2 + y_ov.g_ov + y2.R2 of sn_G_CC02 equals sum H D + sum V P of
// the AO densities, with and without multipliers.
TEST_F(SnCc02Terms, DensitiesContractToTheFunctional) {
  Vec g(kOv), R2(kDoubles), Foo(No * No), Fvv(Nv * Nv);
  double E0 = 0.0, E2 = 0.0;
  sn_G_CC02(H.data(), V.data(), C.data(), T2.data(), &E0, &E2, g.data(), R2.data(), Foo.data(), Fvv.data(), N, No);
  std::mt19937_64 rng(29);
  const Vec y_ov = random_vec(kOv, rng), y2 = antisymmetric(rng, 1.0);
  const Vec zero_ov(kOv, 0.0), zero2(kDoubles, 0.0);
  Vec D(I{N} * N), P(V.size());
  sn_D_CC02_v(D.data(), P.data(), C.data(), T2.data(), zero_ov.data(), zero2.data(), N, No);
  EXPECT_NEAR(dot(H, D) + dot(V, P), E0 + E2, 1e-11);
  sn_D_CC02_v(D.data(), P.data(), C.data(), T2.data(), y_ov.data(), y2.data(), N, No);
  const double L = E0 + E2 + dot(y_ov, g) + dot(y2, R2);
  EXPECT_NEAR(dot(H, D) + dot(V, P), L, 1e-10 * (1.0 + std::abs(L)));
  EXPECT_GT(std::abs(L - E0 - E2), 1e-2);
}

}  // namespace
}  // namespace qv
