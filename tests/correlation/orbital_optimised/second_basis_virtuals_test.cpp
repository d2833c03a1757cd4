// The virtuals ordered by a second basis (sn_Cnv) on a model with a unit
// metric: a second basis spanning the occupied orbitals and L chosen virtual
// directions gives L rotated virtuals of weight one (c^T Snm Smm^-1 Snm^T c)
// and the others of weight zero, whatever the second basis's own overlap;
// the rotated virtuals stay orthonormal and span the virtual space, and
// each set is canonical: its Fock block diagonal with the eigenvalues in
// ascending order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "correlation/orbital_optimised/sn_eccdmp2.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using I = int64_t;
using Vec = std::vector<double>;

struct Case {
  int n, nocc, l;
  uint64_t seed;
};

void PrintTo(const Case& k, std::ostream* os) { *os << "N" << k.n << " occ" << k.nocc << " L" << k.l; }

class SecondBasisVirtuals : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 22, 0);
    memm(&free_at_start, 0, 'm');
  }
  void TearDown() override {
    uint64_t now = 0;
    memm(&now, 0, 'm');
    EXPECT_EQ(now, free_at_start) << "arena blocks left behind";
  }
  uint64_t free_at_start = 0;
};

double dot(const double* a, const double* b, I n) {
  double s = 0.0;
  for (I x = 0; x < n; ++x) s += a[x] * b[x];
  return s;
}

// n orthonormal rows of length n from random vectors (Gram-Schmidt).
Vec orthonormal(I n, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Vec C(n * n);
  for (double& x : C) x = u(rng);
  for (I k = 0; k < n; ++k) {
    double* c = C.data() + k * n;
    for (I j = 0; j < k; ++j) {
      const double p = dot(C.data() + j * n, c, n);
      for (I x = 0; x < n; ++x) c[x] -= p * C[j * n + x];
    }
    const double r = std::sqrt(dot(c, c, n));
    for (I x = 0; x < n; ++x) c[x] /= r;
  }
  return C;
}

TEST_P(SecondBasisVirtuals, InnerVirtualsAreTheSpannedOnes) {
  const Case k = GetParam();
  const I n = k.n, nocc = k.nocc, nv = n - nocc, m = nocc + k.l;
  std::mt19937_64 rng(k.seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const Vec C = orthonormal(n, rng);
  // Second-basis functions: mixtures A of the occupied orbitals and of L
  // combinations of the virtual ones, so their overlaps are Snm = G^T A and
  // Smm = A^T A with G the functions in the AO basis (unit metric).
  const Vec mix = orthonormal(nv, rng);  // rows: virtual combinations
  Vec G(m * n, 0.0);                    // function f at f n
  for (I f = 0; f < m; ++f) {
    for (I j = 0; j < m; ++j) {
      const double a = u(rng) + (j == f ? 2.0 : 0.0);
      const double* dir = nullptr;
      Vec tmp(n, 0.0);
      if (j < nocc) {
        dir = C.data() + j * n;
      } else {
        for (I b = 0; b < nv; ++b)
          for (I x = 0; x < n; ++x) tmp[x] += mix[(j - nocc) * nv + b] * C[(nocc + b) * n + x];
        dir = tmp.data();
      }
      for (I x = 0; x < n; ++x) G[f * n + x] += a * dir[x];
    }
  }
  Vec Snm(n * m), Smm(m * m);
  for (I p = 0; p < n; ++p)
    for (I q = 0; q < m; ++q) Snm[p + n * q] = G[q * n + p];
  for (I p = 0; p < m; ++p)
    for (I q = 0; q < m; ++q) Smm[p * m + q] = dot(G.data() + p * n, G.data() + q * n, n);
  Vec F(n * n);
  for (I p = 0; p < n; ++p)
    for (I q = 0; q <= p; ++q) F[p * n + q] = F[q * n + p] = u(rng) + (p == q ? 0.5 * p : 0.0);
  Vec Cv(nv * n), e(nv);
  sn_Cnv(Cv.data(), e.data(), C.data(), F.data(), Snm.data(), Smm.data(), int(n), int(m), int(nocc));
  // Orthonormal, orthogonal to the occupied orbitals, weight 1 then 0.
  for (I a = 0; a < nv; ++a) {
    const double* ca = Cv.data() + a * n;
    for (I b = 0; b <= a; ++b) EXPECT_NEAR(dot(ca, Cv.data() + b * n, n), a == b ? 1.0 : 0.0, 1e-12);
    for (I i = 0; i < nocc; ++i) EXPECT_NEAR(dot(ca, C.data() + i * n, n), 0.0, 1e-12);
    double w = 0.0;  // squared norm of the projection onto span(G)
    for (I b = 0; b < k.l; ++b) {
      Vec dir(n, 0.0);
      for (I c = 0; c < nv; ++c)
        for (I x = 0; x < n; ++x) dir[x] += mix[b * nv + c] * C[(nocc + c) * n + x];
      const double p = dot(ca, dir.data(), n);
      w += p * p;
    }
    EXPECT_NEAR(w, a < k.l ? 1.0 : 0.0, 1e-10) << "virtual " << a;
  }
  // Each set canonical: Fock block diagonal, eigenvalues ascending.
  const I first[2] = {0, k.l}, last[2] = {k.l, nv};
  for (int set = 0; set < 2; ++set)
    for (I a = first[set]; a < last[set]; ++a) {
      Vec fa(n, 0.0);
      for (I p = 0; p < n; ++p) fa[p] = dot(F.data() + p * n, Cv.data() + a * n, n);
      for (I b = first[set]; b < last[set]; ++b)
        EXPECT_NEAR(dot(Cv.data() + b * n, fa.data(), n), a == b ? e[a] : 0.0, 1e-10);
      if (a > first[set]) {
        EXPECT_LE(e[a - 1], e[a] + 1e-12);
      }
    }
}

// Rows: a split with inner and outer virtuals, no inner one, no outer one.
INSTANTIATE_TEST_SUITE_P(Cases, SecondBasisVirtuals,
                         ::testing::Values(Case{10, 3, 4, 11}, Case{8, 4, 0, 12}, Case{7, 2, 5, 13}));

}  // namespace
}  // namespace qv
