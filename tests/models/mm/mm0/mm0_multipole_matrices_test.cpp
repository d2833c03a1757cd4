// MM0 multipole interaction matrices: the derivative modes against central
// differences of the assembled matrices, the order bound vmm, order-0
// atoms, zero pair rows and the kind-specific rows of bonded neighbours.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "models/mm/mm0/mm0_fixture.hpp"
#include "models/mm/mm0/mm0_multipole_matrices.hpp"

namespace qv {
namespace {

// Test values, not physical: A of order 2, B of order 1, C of order 0.
const char* kMatrixBlock = R"($mm0data
model eq 2 nv 1 vmm 3
type
A
B
C
atom { a0 a1 a2 r0 }
A 1.3 1.6 1.8 6.0
B 1.1 1.4 0 5.0
C 1.0 0 0 4.0
pair { c1 c2 d1 d2 }
A 0 A 0.2 0.1 2.1 0
A 0 B 0.25 -0.12 -1 2.2
B 0 A 0.1 0 1.9 0
A 0 C 0.3 0.2 0 2.4
A 1 B 0 0 0 0
$end
)";

constexpr int kAt = 4, kMc = 8 + 3 + 8;
const double kPos[3 * kAt] = {0, 0, 0, 2.1, 0.3, -0.4, -0.8, 1.9, 0.6, 1.0, -1.5, 1.2};
const int32_t kTy[kAt] = {0, 1, 0, 2}, kLo[kAt] = {2, 1, 2, 0};
constexpr int kK = 3 * kAt;

std::vector<double> series(int n, double a, double b) {
  std::vector<double> v(n);
  for (int k = 0; k < n; ++k) v[k] = a + b * std::sin(1.3 * k + 0.2);
  return v;
}

double dot(const std::vector<double>& a, const std::vector<double>& b) {
  double s = 0;
  for (size_t k = 0; k < a.size(); ++k) s += a[k] * b[k];
  return s;
}

// Checks G (and Hs) of a weighted matrix against central differences of
// the weighted assembled matrix, and the derivative matrix D (rows 3n of
// cols) against central differences of the assembled product.
template <class Assemble, class Derive, class Product>
void check(const unsigned char* b, int size, int cols, Assemble assemble, Derive derive, Product product) {
  const std::vector<double> W = series(size, 0.1, 0.5);
  std::vector<double> G(kK, 0.0), Hs(kK * (kK + 1) / 2, 0.0), D(kK * cols, 0.0);
  derive(G.data(), Hs.data(), D.data(), W, kPos);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(G[c] + G[3 + c] + G[6 + c] + G[9 + c], 0.0, 1e-13);
  const double h = 1e-5;
  for (int x = 0; x < kK; ++x) {
    std::vector<double> Rp(kPos, kPos + kK), Rm(kPos, kPos + kK), Vp(size), Vm(size), Gp(kK, 0.0), Gm(kK, 0.0);
    Rp[x] += h;
    Rm[x] -= h;
    assemble(Vp, Rp.data());
    assemble(Vm, Rm.data());
    EXPECT_NEAR(G[x], (dot(W, Vp) - dot(W, Vm)) / (2 * h), 1e-8) << x;
    derive(Gp.data(), nullptr, nullptr, W, Rp.data());
    derive(Gm.data(), nullptr, nullptr, W, Rm.data());
    for (int y = 0; y <= x; ++y) EXPECT_NEAR(Hs[x * (x + 1) / 2 + y], (Gp[y] - Gm[y]) / (2 * h), 1e-7) << x << " " << y;
    const std::vector<double> Pp = product(Vp), Pm = product(Vm);
    for (int c = 0; c < cols; ++c) EXPECT_NEAR(D[x * cols + c], (Pp[c] - Pm[c]) / (2 * h), 1e-8) << x << " " << c;
  }
  (void)b;
}

TEST(Mm0MultipoleMatrices, MultipoleChargeDerivatives) {
  unsigned char* b = mm0_read(kMatrixBlock);
  const std::vector<double> q = series(kAt, 0.0, 0.4), mu = series(kMc, 0.1, 0.3);
  auto assemble = [&](std::vector<double>& V, const double* R) {
    mm0_Vm0(nullptr, nullptr, nullptr, nullptr, V.data(), nullptr, nullptr, R, kTy, kLo, b, kAt);
  };
  // V^T q through Dq, then V mu through Dmu.
  check(
      b, kAt * kMc, kMc, assemble,
      [&](double* G, double* Hs, double* D, const std::vector<double>& W, const double* R) {
        std::vector<double> w = W;
        mm0_Vm0(G, Hs, D, nullptr, w.data(), mu.data(), q.data(), R, kTy, kLo, b, kAt);
      },
      [&](const std::vector<double>& V) {
        std::vector<double> p(kMc, 0.0);
        for (int j = 0; j < kAt; ++j)
          for (int m = 0; m < kMc; ++m) p[m] += V[j * kMc + m] * q[j];
        return p;
      });
  check(
      b, kAt * kMc, kAt, assemble,
      [&](double* G, double* Hs, double* D, const std::vector<double>& W, const double* R) {
        std::vector<double> w = W, Dq(kK * kMc, 0.0);
        mm0_Vm0(G, Hs, D != nullptr ? Dq.data() : nullptr, D, w.data(), mu.data(), q.data(), R, kTy, kLo, b, kAt);
      },
      [&](const std::vector<double>& V) {
        std::vector<double> p(kAt, 0.0);
        for (int j = 0; j < kAt; ++j)
          for (int m = 0; m < kMc; ++m) p[j] += V[j * kMc + m] * mu[m];
        return p;
      });
  // The atom's own row is zero; the order-0 atom has no columns.
  std::vector<double> V(kAt * kMc, 5.0);
  assemble(V, kPos);
  for (int m = 0; m < 8; ++m) EXPECT_EQ(V[0 * kMc + m], 0.0);
  for (int m = 8; m < 11; ++m) EXPECT_EQ(V[1 * kMc + m], 0.0);
  arena_free(b);
}

TEST(Mm0MultipoleMatrices, MultipoleMultipoleDerivatives) {
  unsigned char* b = mm0_read(kMatrixBlock);
  const std::vector<double> mu = series(kMc, 0.1, 0.3);
  const int P = kMc * (kMc + 1) / 2;
  check(
      b, P, kMc,
      [&](std::vector<double>& V, const double* R) {
        mm0_Vmm(nullptr, nullptr, nullptr, V.data(), nullptr, R, kTy, kLo, b, kAt);
      },
      [&](double* G, double* Hs, double* D, const std::vector<double>& W, const double* R) {
        std::vector<double> w = W;
        mm0_Vmm(G, Hs, D, w.data(), mu.data(), R, kTy, kLo, b, kAt);
      },
      [&](const std::vector<double>& V) {
        std::vector<double> p(kMc, 0.0);
        for (int r = 0; r < kMc; ++r)
          for (int c = 0; c < kMc; ++c) p[r] += V[r >= c ? r * (r + 1) / 2 + c : c * (c + 1) / 2 + r] * mu[c];
        return p;
      });
  // The weights count each off-diagonal entry once (the packed matrix), so
  // the check above weighs V as stored; vmm 2 keeps only the order pairs (1, 1).
  unsigned char* c = mm0_read(std::string(kMatrixBlock).replace(std::string(kMatrixBlock).find("vmm 3"), 5, "vmm 2"));
  std::vector<double> V(P);
  mm0_Vmm(nullptr, nullptr, nullptr, V.data(), nullptr, kPos, kTy, kLo, c, kAt);
  // Atom 2 (orders 1, 2 at 11 .. 18) with atom 0 (0 .. 7): only rows 11..13, columns 0..2.
  for (int r = 11; r < 19; ++r)
    for (int k = 0; k < 8; ++k) {
      const double v = V[r * (r + 1) / 2 + k];
      if (r < 14 && k < 3)
        EXPECT_NE(v, 0.0) << r << " " << k;
      else
        EXPECT_EQ(v, 0.0) << r << " " << k;
    }
  arena_free(c);
  arena_free(b);
}

TEST(Mm0MultipoleMatrices, EnvironmentField) {
  unsigned char* b = mm0_read(kMatrixBlock);
  check(
      b, kMc, kMc,
      [&](std::vector<double>& V, const double* R) {
        mm0_Vmo(nullptr, nullptr, nullptr, V.data(), nullptr, R, kTy, kLo, nullptr, nullptr, b, 0, kAt);
      },
      [&](double* G, double* Hs, double* D, const std::vector<double>& W, const double* R) {
        mm0_Vmo(G, Hs, D, nullptr, W.data(), R, kTy, kLo, nullptr, nullptr, b, 0, kAt);
      },
      [&](const std::vector<double>& V) { return V; });
  // Bonded A-B with code 1 takes its kind-specific row (all zero): the
  // pair's share of atom 0's field goes.
  std::vector<double> v(kMc), w(kMc);
  mm0_Vmo(nullptr, nullptr, nullptr, v.data(), nullptr, kPos, kTy, kLo, nullptr, nullptr, b, 0, kAt);
  const int32_t bonds[kAt] = {1, -1, -1, -1}, kinds[kAt] = {1, 0, 0, 0};
  mm0_Vmo(nullptr, nullptr, nullptr, w.data(), nullptr, kPos, kTy, kLo, bonds, kinds, b, 1, kAt);
  double share[8];
  const double* rows = mm0_atom_rows(b);
  mm0_vmoij(share, kPos, kPos + 3, rows, rows + mm0col::kColumns, mm0_pair_row(b, 0, 1), 2, 0);
  for (int e = 0; e < 8; ++e) EXPECT_NEAR(w[e], v[e] - share[e], 1e-15) << e;
  for (int e = 8; e < kMc; ++e) EXPECT_EQ(w[e], v[e]);
  // The order-1 share of A-C, with c1 != 0 and d1 = 0, takes the type-1 shape;
  // a zero row adds nothing.
  const double zero[22] = {};
  mm0_vmoij(share, kPos, kPos + 9, rows, rows + 2 * mm0col::kColumns, zero, 2, 0);
  for (double s : share) EXPECT_EQ(s, 0.0);
  arena_free(b);
}

}  // namespace
}  // namespace qv
