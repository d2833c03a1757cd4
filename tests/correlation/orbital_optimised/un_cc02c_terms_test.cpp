// Unrestricted CC02 terms with a core class against independent values on
// random data (a symmetric H, integrals with the eight-fold symmetry,
// different random alpha and beta orbitals over 7 functions: 1 core, 3
// alpha and 2 beta correlated occupied): E0, the Fock blocks and the core
// gradients against the AO Fock matrices F = H + J(Da + Db) - K(Da), the
// Jacobian against central differences over orbitals rotated by rn_rotvo in
// all six rotation blocks with shifted amplitudes, its transpose by
// sum y (J u) = sum (J^T y) u, and the right-hand sides against central
// differences of E0 + E2, the AO densities contracted with H and V against
// the functional, with the mixed-spin doubles multipliers and
// derivatives at a quarter of their natural scale.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "correlation/orbital_optimised/ao_kernels.hpp"
#include "correlation/orbital_optimised/un_cc02c_terms.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using I = int64_t;
using Vec = std::vector<double>;

constexpr int N = 7, Nc = 1, Noa = 3, Nob = 2, Nva = N - Nc - Noa, Nvb = N - Nc - Nob;
// The sizes of the nine arrays of a set: co a, co b, cv a, cv b, ov a, ov b, aa, bb, ab.
constexpr I kSize[9] = {I{Nc} * Noa, I{Nc} * Nob, I{Nc} * Nva, I{Nc} * Nvb, I{Noa} * Nva, I{Nob} * Nvb,
                        I{Noa} * Noa * Nva * Nva, I{Nob} * Nob * Nvb * Nvb, I{Noa} * Nob * Nva * Nvb};

Vec random_vec(I n, std::mt19937_64& rng, double scale = 1.0) {
  std::uniform_real_distribution<double> u(-scale, scale);
  Vec v(n);
  for (double& x : v) x = u(rng);
  return v;
}

// t[i][j][a][b] antisymmetric in i, j and in a, b.
Vec antisymmetric(std::mt19937_64& rng, double scale, I o, I v) {
  const Vec A = random_vec(o * o * v * v, rng, scale);
  auto at = [o, v](I i, I j, I a, I b) { return ((i * o + j) * v + a) * v + b; };
  Vec T(A.size());
  for (I i = 0; i < o; ++i)
    for (I j = 0; j < o; ++j)
      for (I a = 0; a < v; ++a)
        for (I b = 0; b < v; ++b)
          T[at(i, j, a, b)] = A[at(i, j, a, b)] - A[at(j, i, a, b)] - A[at(i, j, b, a)] + A[at(j, i, b, a)];
  return T;
}

// A set of nine arrays; the doubles ones of amplitude symmetry.
using Set = std::vector<Vec>;

Set random_set(std::mt19937_64& rng, double doubles_scale) {
  Set s(9);
  for (int k = 0; k < 6; ++k) s[k] = random_vec(kSize[k], rng);
  s[6] = antisymmetric(rng, doubles_scale, Noa, Nva);
  s[7] = antisymmetric(rng, doubles_scale, Nob, Nvb);
  s[8] = random_vec(kSize[8], rng, doubles_scale);
  return s;
}

Set zero_set() {
  Set s(9);
  for (int k = 0; k < 9; ++k) s[k].assign(kSize[k], 0.0);
  return s;
}

double dot(const Vec& a, const Vec& b) {
  double s = 0.0;
  for (size_t k = 0; k < a.size(); ++k) s += a[k] * b[k];
  return s;
}

double dot(const Set& a, const Set& b) {
  double s = 0.0;
  for (int k = 0; k < 9; ++k) s += dot(a[k], b[k]);
  return s;
}

struct Terms {
  double E0 = 0.0, E2 = 0.0;
  Set g = zero_set();
  Vec F[6] = {Vec(Nc * Nc), Vec(Nc * Nc), Vec(Noa * Noa), Vec(Nob * Nob), Vec(Nva * Nva), Vec(Nvb * Nvb)};
};

class UnCc02cTerms : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 24, 0);
    memm(&free_at_start, 0, 'm');
    std::mt19937_64 rng(47);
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
    Ca = random_vec(I{N} * N, rng, 0.7);
    Cb = random_vec(I{N} * N, rng, 0.7);
    const Set t = random_set(rng, 0.1);
    for (int k = 0; k < 3; ++k) T2[k] = t[6 + k];
    x = random_set(rng, 1.0);
  }
  void TearDown() override {
    uint64_t now = 0;
    memm(&now, 0, 'm');
    EXPECT_EQ(now, free_at_start) << "arena blocks left behind";
  }
  Terms at(const Vec& ca, const Vec& cb, const Vec* t) const {
    Terms r;
    un_G_CC02c_v(H.data(), V.data(), ca.data(), cb.data(), t[0].data(), t[1].data(), t[2].data(), &r.E0, &r.E2,
                 r.g[0].data(), r.g[1].data(), r.g[2].data(), r.g[3].data(), r.g[4].data(), r.g[5].data(),
                 r.g[6].data(), r.g[7].data(), r.g[8].data(), r.F[0].data(), r.F[1].data(), r.F[2].data(),
                 r.F[3].data(), r.F[4].data(), r.F[5].data(), N, Nc, Noa, Nob);
    return r;
  }
  // The terms at the orbitals rotated by h x and the amplitudes T2 + h x2.
  Terms shifted(double h) const {
    Vec ca = Ca, cb = Cb;
    Set s = x;
    for (auto& v : s)
      for (double& e : v) e *= h;
    Vec t[3] = {T2[0], T2[1], T2[2]};
    for (int k = 0; k < 3; ++k)
      for (size_t e = 0; e < t[k].size(); ++e) t[k][e] += s[6 + k][e];
    Vec* C[2] = {&ca, &cb};
    const int No[2] = {Noa, Nob}, Nv[2] = {Nva, Nvb};
    for (int sp = 0; sp < 2; ++sp) {
      double* c = C[sp]->data();
      double* o = c + I{N} * Nc;
      double* v = o + I{N} * No[sp];
      rn_rotvo(c, o, s[0 + sp].data(), N, Nc, No[sp]);
      rn_rotvo(c, v, s[2 + sp].data(), N, Nc, Nv[sp]);
      rn_rotvo(o, v, s[4 + sp].data(), N, No[sp], Nv[sp]);
    }
    return at(ca, cb, t);
  }
  uint64_t free_at_start = 0;
  Vec H, V, Ca, Cb;
  Vec T2[3];
  Set x;
};

TEST_F(UnCc02cTerms, ReferenceEnergyAndCoreGradientsFromTheAoFockMatrices) {
  const Terms t = at(Ca, Cb, T2);
  const I n2 = I{N} * N;
  Vec Da(n2), Db(n2), Dt(n2), Fa = H, Fb = H;
  mulmm(Ca.data(), Ca.data(), Da.data(), N, Nc + Noa, N, 1.0, 0.0, 1, -1, 1);
  mulmm(Cb.data(), Cb.data(), Db.data(), N, Nc + Nob, N, 1.0, 0.0, 1, -1, 1);
  for (I k = 0; k < n2; ++k) Dt[k] = Da[k] + Db[k];
  rnci_FJ(Fa.data(), Dt.data(), V.data(), N, 1.0);
  rnci_FJ(Fb.data(), Dt.data(), V.data(), N, 1.0);
  rnci_FK(Fa.data(), Da.data(), V.data(), N, 1.0);
  rnci_FK(Fb.data(), Db.data(), V.data(), N, 1.0);
  double E0 = 0.0;
  for (I k = 0; k < n2; ++k) E0 += 0.5 * (Da[k] * (H[k] + Fa[k]) + Db[k] * (H[k] + Fb[k]));
  EXPECT_NEAR(t.E0, E0, 1e-11);
  const Vec* F[2] = {&Fa, &Fb};
  const Vec* C[2] = {&Ca, &Cb};
  const int No[2] = {Noa, Nob}, Nv[2] = {Nva, Nvb};
  for (int s = 0; s < 2; ++s) {
    const double* c = C[s]->data();
    const double* o = c + I{N} * Nc;
    const double* v = o + I{N} * No[s];
    Vec co(I{Nc} * No[s]), cv(I{Nc} * Nv[s]), oo(I{No[s]} * No[s]);
    rnci_Fij(co.data(), F[s]->data(), o, c, N, No[s], Nc, 0);
    rnci_Fij(cv.data(), F[s]->data(), v, c, N, Nv[s], Nc, 0);
    rnci_Fij(oo.data(), F[s]->data(), o, o, N, No[s], No[s], 0);
    for (size_t k = 0; k < co.size(); ++k) EXPECT_NEAR(t.g[0 + s][k], co[k], 1e-11) << "g_co " << s;
    for (size_t k = 0; k < cv.size(); ++k) EXPECT_NEAR(t.g[2 + s][k], cv[k], 1e-11) << "g_cv " << s;
    for (size_t k = 0; k < oo.size(); ++k) EXPECT_NEAR(t.F[2 + s][k], oo[k], 1e-11) << "Foo " << s;
  }
  EXPECT_GT(std::abs(t.E2), 1e-4);
}

TEST_F(UnCc02cTerms, JacobianAgainstCentralDifferencesAndItsTranspose) {
  Set J = zero_set();
  un_GX_CC02c_v(H.data(), V.data(), Ca.data(), Cb.data(), T2[0].data(), T2[1].data(), T2[2].data(), J[0].data(),
                J[1].data(), J[2].data(), J[3].data(), J[4].data(), J[5].data(), J[6].data(), J[7].data(), J[8].data(),
                x[0].data(), x[1].data(), x[2].data(), x[3].data(), x[4].data(), x[5].data(), x[6].data(), x[7].data(),
                x[8].data(), N, Nc, Noa, Nob, 0);
  const double h = 1e-4;
  const Terms p = shifted(h), m = shifted(-h);
  for (int k = 0; k < 9; ++k) {
    double scale = 0.0;
    for (I e = 0; e < kSize[k]; ++e) {
      EXPECT_NEAR(J[k][e], (p.g[k][e] - m.g[k][e]) / (2 * h), 1e-6) << "array " << k << " element " << e;
      scale += std::abs(J[k][e]);
    }
    EXPECT_GT(scale, 1e-2) << "array " << k;
  }
  std::mt19937_64 rng(53);
  const Set y = random_set(rng, 1.0);
  Set Jt = zero_set();
  un_GX_CC02c_v(H.data(), V.data(), Ca.data(), Cb.data(), T2[0].data(), T2[1].data(), T2[2].data(), Jt[0].data(),
                Jt[1].data(), Jt[2].data(), Jt[3].data(), Jt[4].data(), Jt[5].data(), Jt[6].data(), Jt[7].data(),
                Jt[8].data(), y[0].data(), y[1].data(), y[2].data(), y[3].data(), y[4].data(), y[5].data(),
                y[6].data(), y[7].data(), y[8].data(), N, Nc, Noa, Nob, 1);
  // The mixed-spin doubles multipliers and derivatives come at a quarter of
  // their natural scale: sum (W y) (J x) = sum (W J^T y) x, W = 4 on them.
  const double forward = dot(y, J) + 3 * dot(y[8], J[8]), backward = dot(Jt, x) + 3 * dot(Jt[8], x[8]);
  EXPECT_NEAR(forward, backward, 1e-10 * (1.0 + std::abs(forward)));
}

TEST_F(UnCc02cTerms, RightHandSidesAreTheEnergyDerivatives) {
  Set b = zero_set();
  un_Y_CC02c_v(H.data(), V.data(), Ca.data(), Cb.data(), T2[0].data(), T2[1].data(), T2[2].data(), b[0].data(),
               b[1].data(), b[2].data(), b[3].data(), b[4].data(), b[5].data(), b[6].data(), b[7].data(), b[8].data(),
               N, Nc, Noa, Nob);
  const double h = 1e-4;
  const Terms p = shifted(h), m = shifted(-h);
  // b2ab is a quarter of dE/dT2ab.
  const double slope = dot(b, x) + 3 * dot(b[8], x[8]);
  EXPECT_NEAR(slope, (p.E0 + p.E2 - m.E0 - m.E2) / (2 * h), 1e-7 * (1.0 + std::abs(slope)));
  for (int k = 0; k < 6; ++k) EXPECT_GT(std::abs(dot(b[k], x[k])), 1e-3) << "array " << k;
}

// L = E0 + E2 + the multipliers times the nine residuals equals
// sum H D + sum V P of the AO densities, with and without multipliers.
TEST_F(UnCc02cTerms, DensitiesContractToTheFunctional) {
  const Terms t = at(Ca, Cb, T2);
  std::mt19937_64 rng(59);
  const Set y = random_set(rng, 1.0), z = zero_set();
  Vec D(I{N} * N), P(V.size());
  auto densities = [&](const Set& w) {
    un_D_CC02c_v(D.data(), P.data(), Ca.data(), Cb.data(), T2[0].data(), T2[1].data(), T2[2].data(), w[0].data(),
                 w[1].data(), w[2].data(), w[3].data(), w[4].data(), w[5].data(), w[6].data(), w[7].data(),
                 w[8].data(), N, Nc, Noa, Nob);
    return dot(H, D) + dot(V, P);
  };
  EXPECT_NEAR(densities(z), t.E0 + t.E2, 1e-11);
  // The mixed-spin doubles multipliers at a quarter of their natural scale.
  const double L = t.E0 + t.E2 + dot(y, t.g) + 3 * dot(y[8], t.g[8]);
  EXPECT_NEAR(densities(y), L, 1e-10 * (1.0 + std::abs(L)));
  EXPECT_GT(std::abs(L - t.E0 - t.E2), 1e-2);
}

}  // namespace
}  // namespace qv
