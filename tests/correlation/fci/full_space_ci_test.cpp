// The full-CI engines against an explicit CI over bit patterns
// (explicit_ci.hpp, which shares nothing with the library but the storage
// order of a vector): the packed Hamiltonian, its diagonal and H c equal
// the patterns' Hamiltonian; densities equal the patterns' densities and
// give back the energy; <S^2> of eigenvectors is S(S+1); the explicit and
// iterative drivers find the patterns' eigenvalues, the level layout the
// same operator in its own order and signs; the first-order densities equal
// central differences of the densities under a scaled integral change. Run
// alone and under mpiexec with 2 and 3 processes (the master checks).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "correlation/determinant_ci/determinant_ci.hpp"
#include "correlation/determinant_ci/explicit_ci.hpp"
#include "correlation/fci/fci.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

using Vec = std::vector<double>;

struct Space {
  int Na, Nb, n;
};
// Both spins, unequal spins, one spin empty, a full spin, one electron each.
const Space kSpaces[] = {{2, 2, 4}, {3, 1, 5}, {0, 2, 4}, {3, 3, 3}, {2, 3, 5}, {1, 1, 3}, {3, 2, 5}, {2, 0, 4}};

class FullSpaceCi : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 27, 0);
    char path[] = "";
    disk_open(path, -256);
  }
  void TearDown() override { disk_close(); }
  static Vec get(const char* name, int64_t offset, int64_t n) {
    Vec v(n);
    if (master) disk_read(name, 8 * offset, v.data(), 8 * n);
    return v;
  }
  static void put(const char* name, const Vec& v) {
    if (!master) return;
    disk_alloc(name, 8 * static_cast<int64_t>(v.size()));
    disk_write(name, 0, v.data(), 8 * static_cast<int64_t>(v.size()));
  }
  static void make(const char* name, int64_t n) {
    if (master) disk_alloc(name, 8 * std::max<int64_t>(n, 1));
  }
  // The degenerate model of the spin tests (h diagonal, only (pp|qq) in V):
  // h and V put, the result records made; h, V and the lowest singlets by
  // occupation, those of s singly occupied orbitals numbering C(s, s/2) -
  // C(s, s/2 - 1), each at its occupation's diagonal element plus core.
  struct DegenerateModel {
    Vec h, V, singlets;
  };
  static DegenerateModel degenerate_model(const test::ExplicitCi& x, int n, double core) {
    const int64_t NE = static_cast<int64_t>(x.bits.size()), M = packed_size(n), MM = packed_size(M);
    Vec h(M, 0.0), V(MM, 0.0);
    for (int p = 0; p < n; ++p) {
      h[packed_index(p, p)] = -2.0 + 0.8 * p + 0.013 * p * p;
      for (int q = 0; q <= p; ++q) V[packed_index(packed_index(p, p), packed_index(q, q))] = 0.45 + 0.021 * (p + 2 * q);
    }
    put("h", h);
    put("V", V);
    for (const char* r : {"D1", "D2", "E", "C"}) make(r, r[0] == 'D' ? (r[1] == '1' ? M : MM) : NE * NE);
    const Vec H = test::hamiltonian(x, h, V);
    std::map<std::pair<uint64_t, uint64_t>, double> occupations;
    for (size_t I = 0; I < x.bits.size(); ++I) {
      const uint64_t a = x.bits[I] & ((uint64_t{1} << n) - 1), b = x.bits[I] >> n;
      occupations[{a & b, a ^ b}] = H[I * NE + I];
    }
    Vec singlets;
    for (const auto& [key, e] : occupations) {
      const int s = __builtin_popcountll(key.second);
      for (int64_t k = 0; k < ncomb(s, s / 2) - (s < 2 ? 0 : ncomb(s, s / 2 - 1)); ++k) singlets.push_back(e + core);
    }
    std::sort(singlets.begin(), singlets.end());
    return {h, V, singlets};
  }
};

// Energy of packed densities: sum w h D1 + sum w w w (pq|rs) D2.
double energy(const Vec& h, const Vec& V, const Vec& D1, const Vec& D2, int n) {
  double e = 0;
  for (int p = 0; p < n; ++p)
    for (int q = 0; q <= p; ++q) {
      const int64_t P = packed_index(p, q);
      e += (p == q ? 1 : 2) * h[P] * D1[P];
      for (int r = 0; r < n; ++r)
        for (int s = 0; s <= r; ++s) {
          const int64_t R = packed_index(r, s);
          if (R > P) continue;
          e += (p == q ? 1 : 2) * (r == s ? 1 : 2) * (P == R ? 1 : 2) * V[packed_index(P, R)] * D2[packed_index(P, R)];
        }
    }
  return e;
}

// Explicit eigenpairs (ascending) of a row-major matrix.
void eigen(const Vec& H, int64_t N, Vec* e, Vec* C) {
  Vec A(N * (N + 1) / 2);
  for (int64_t i = 0; i < N; ++i)
    for (int64_t j = 0; j <= i; ++j) A[packed_index(i, j)] = H[i * N + j];
  e->assign(N, 0);
  C->assign(N * N, 0);
  diagm(A.data(), C->data(), e->data(), static_cast<int>(N));
}

Vec random_vector(int64_t N, unsigned seed) {
  std::mt19937_64 g(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  Vec v(N);
  for (double& x : v) x = u(g);
  return v;
}

TEST_F(FullSpaceCi, HamiltonianDiagonalAndProductEqualThePatterns) {
  for (const Space& s : kSpaces) {
    SCOPED_TRACE(testing::Message() << s.Na << "," << s.Nb << " in " << s.n);
    const test::ExplicitCi e = test::full_space(s.Na, s.Nb, s.n);
    const int64_t N = static_cast<int64_t>(e.bits.size());
    Vec h, V;
    test::model_integrals(s.n, 7 + s.n, &h, &V);
    const Vec Hx = test::hamiltonian(e, h, V);
    Vec H(master ? N * (N + 1) / 2 : 0), d(master ? N : 0), sigma(master ? N : 0, 0.0);
    const Vec c = random_vector(N, 3);
    ciHMM(H.data(), h.data(), V.data(), s.Na, s.Nb, s.n);
    ciEMM(d.data(), h.data(), V.data(), s.Na, s.Nb, s.n);
    ciHMMT(sigma.data(), c.data(), h.data(), V.data(), s.Na, s.Nb, s.n);
    if (!master) continue;
    double dh = 0, dd = 0, ds = 0;
    for (int64_t I = 0; I < N; ++I) {
      double hc = 0;
      for (int64_t J = 0; J < N; ++J) hc += Hx[I * N + J] * c[J];
      ds = std::max(ds, std::fabs(sigma[I] - hc));
      dd = std::max(dd, std::fabs(d[I] - Hx[I * N + I]));
      for (int64_t J = 0; J <= I; ++J) dh = std::max(dh, std::fabs(H[packed_index(I, J)] - Hx[I * N + J]));
    }
    EXPECT_LT(dh, 1e-12);
    EXPECT_LT(dd, 1e-12);
    EXPECT_LT(ds, 1e-12);
  }
}

TEST_F(FullSpaceCi, DensitiesEqualThePatternsAndGiveTheEnergy) {
  for (const Space& s : kSpaces) {
    SCOPED_TRACE(testing::Message() << s.Na << "," << s.Nb << " in " << s.n);
    const test::ExplicitCi e = test::full_space(s.Na, s.Nb, s.n);
    const int64_t N = static_cast<int64_t>(e.bits.size()), n = s.n, M = n * (n + 1) / 2;
    Vec h, V;
    test::model_integrals(s.n, 11 + s.n, &h, &V);
    const Vec x = random_vector(N, 5), y = random_vector(N, 9);
    Vec D1(M), D2(M * (M + 1) / 2), P1(M), P2(M * (M + 1) / 2), C(N * (N + 1) / 2);
    for (int64_t I = 0; I < N; ++I)
      for (int64_t J = 0; J <= I; ++J) C[packed_index(I, J)] = 0.5 * (x[I] * y[J] + y[I] * x[J]);
    ciDMMT(x.data(), y.data(), D1.data(), D2.data(), s.Na, s.Nb, s.n);
    ciDMM(C.data(), P1.data(), P2.data(), s.Na, s.Nb, s.n);
    if (!master) continue;
    const test::ExplicitDensity a = test::densities(e, x, y), b = test::densities(e, y, x);
    double d1 = 0, d2 = 0, m1 = 0, m2 = 0;
    for (int64_t p = 0; p < n; ++p)
      for (int64_t q = 0; q <= p; ++q) {
        const double g = 0.25 * (a.ga[p * n + q] + a.gb[p * n + q] + b.ga[p * n + q] + b.gb[p * n + q] +
                                 a.ga[q * n + p] + a.gb[q * n + p] + b.ga[q * n + p] + b.gb[q * n + p]);
        d1 = std::max(d1, std::fabs(D1[packed_index(p, q)] - g));
        m1 = std::max(m1, std::fabs(P1[packed_index(p, q)] - D1[packed_index(p, q)]));
        for (int64_t r = 0; r < n; ++r)
          for (int64_t t = 0; t <= r; ++t) {
            if (packed_index(r, t) > packed_index(p, q)) continue;
            // pi = Gamma / 2; D2 is half the mean of Gamma over the eight orders, over both (x, y) orders.
            const auto pi = [&](int64_t i, int64_t j, int64_t k, int64_t l) {
              const int64_t at = ((i * n + j) * n + k) * n + l;
              return 0.5 * (a.pi[at] + b.pi[at]);
            };
            const double want = (pi(p, q, r, t) + pi(q, p, r, t) + pi(p, q, t, r) + pi(q, p, t, r) + pi(r, t, p, q) +
                                 pi(t, r, p, q) + pi(r, t, q, p) + pi(t, r, q, p)) /
                                8.0;
            const int64_t at = packed_index(packed_index(p, q), packed_index(r, t));
            d2 = std::max(d2, std::fabs(D2[at] - want));
            m2 = std::max(m2, std::fabs(P2[at] - D2[at]));
          }
      }
    EXPECT_LT(d1, 1e-12);
    EXPECT_LT(d2, 1e-12);
    EXPECT_LT(m1, 1e-13);
    EXPECT_LT(m2, 1e-13);
    const Vec Hx = test::hamiltonian(e, h, V);
    double want = 0;
    for (int64_t I = 0; I < N; ++I)
      for (int64_t J = 0; J < N; ++J) want += x[I] * Hx[I * N + J] * y[J];
    EXPECT_NEAR(energy(h, V, D1, D2, s.n), want, 1e-10);
  }
}

TEST_F(FullSpaceCi, ExplicitRouteOrdersBySpinWithSpinValuesOfSPlusOne) {
  for (const Space& s : kSpaces) {
    SCOPED_TRACE(testing::Message() << s.Na << "," << s.Nb << " in " << s.n);
    const test::ExplicitCi e = test::full_space(s.Na, s.Nb, s.n);
    const int64_t N = static_cast<int64_t>(e.bits.size()), n = s.n, M = n * (n + 1) / 2;
    Vec h, V;
    test::model_integrals(s.n, 13 + s.n, &h, &V);
    put("h", h);
    put("V", V);
    for (const char* r : {"D1", "D2", "E", "C"}) make(r, r[0] == 'D' ? (r[1] == '1' ? M : M * (M + 1) / 2) : N * N);
    const double core = -1.25;
    const int m = static_cast<int>(std::min<int64_t>(N, 2));
    const Vec w = m == 2 ? Vec{0.5, 0.5} : Vec{1.0};
    EFCINN("h", "V", "D1", "D2", "E", "C", &core, w.data(), s.Na, s.Nb, s.n, -1, m, 0, 0, 0);
    const Vec E = get("E", 0, N), C = get("C", 0, N * N), D1 = get("D1", 0, M), D2 = get("D2", 0, M * (M + 1) / 2);
    Vec S2(N, 0.0);
    ciLMMTT(S2.data(), C.data(), s.Na, s.Nb, s.n, static_cast<int>(N));
    if (!master) continue;
    Vec ex, Cx;
    eigen(test::hamiltonian(e, h, V), N, &ex, &Cx);
    Vec sorted = E;
    for (double& x : sorted) x -= core;
    std::sort(sorted.begin(), sorted.end());
    for (int64_t k = 0; k < N; ++k) EXPECT_NEAR(sorted[k], ex[k], 1e-10);
    const double sz = 0.5 * std::abs(s.Na - s.Nb);
    for (int64_t k = 0; k < N; ++k) {
      const double S = 0.5 * (std::sqrt(1 + 4 * S2[k]) - 1);
      EXPECT_NEAR(S, std::round(2 * S) / 2, 1e-6);
      EXPECT_GE(S, sz - 1e-6);
      if (k > 0) {
        EXPECT_GE(S2[k], S2[k - 1] - 1e-5);
        if (std::fabs(S2[k] - S2[k - 1]) < 1e-5) {
          EXPECT_GE(E[k], E[k - 1] - 1e-12);
        }
      }
    }
    double want = 0;
    for (int k = 0; k < m; ++k) want += w[k] * (E[k] - core);
    EXPECT_NEAR(energy(h, V, D1, D2, s.n), want, 1e-10);
    for (const char* r : {"C", "E", "D2", "D1", "V", "h"}) disk_free(r);
  }
}

// Truncated and complete level spaces: cin_HNN + E0 is the patterns'
// Hamiltonian over the level determinants with their phases; cin_DNN of a
// state's matrix (reference share once) is the patterns' density.
TEST_F(FullSpaceCi, LevelLayoutIsThePatternsOperatorWithItsPhases) {
  const int cases[][4] = {{2, 2, 4, 2}, {3, 2, 5, 1}, {0, 2, 4, 2}, {2, 1, 5, 3}, {3, 3, 3, 0}};
  for (const auto& c : cases) {
    const int Na = c[0], Nb = c[1], n = c[2], K = c[3];
    SCOPED_TRACE(testing::Message() << Na << "," << Nb << " in " << n << " to level " << K);
    const test::ExplicitCi e = test::make_space(Na, Nb, n, K);
    const int64_t N = static_cast<int64_t>(e.bits.size()), M = int64_t{n} * (n + 1) / 2;
    Vec h, V;
    test::model_integrals(n, 17 + n, &h, &V);
    Vec H(master ? N * (N + 1) / 2 : 0), D1(M), D2(M * (M + 1) / 2);
    double E0 = 0;
    cin_HNN(H.data(), &E0, h.data(), V.data(), Na, Nb, n, K);
    const Vec Hx = test::hamiltonian(e, h, V);
    const Vec x = random_vector(N, 21);
    double norm = 0;
    for (double t : x) norm += t * t;
    Vec P(N * (N + 1) / 2);
    for (int64_t I = 0; I < N; ++I)
      for (int64_t J = 0; J <= I; ++J) P[packed_index(I, J)] = x[I] * x[J] / norm;
    cin_DNN(P.data(), D1.data(), D2.data(), Na, Nb, n, K, 1);
    if (!master) continue;
    EXPECT_NEAR(E0, Hx[0], 1e-12);
    double dh = 0;
    for (int64_t I = 0; I < N; ++I)
      for (int64_t J = 0; J <= I; ++J)
        dh = std::max(dh, std::fabs(H[packed_index(I, J)] + (I == J ? E0 : 0) - Hx[I * N + J]));
    EXPECT_LT(dh, 1e-12);
    double want = 0;
    for (int64_t I = 0; I < N; ++I)
      for (int64_t J = 0; J < N; ++J) want += x[I] * Hx[I * N + J] * x[J] / norm;
    EXPECT_NEAR(energy(h, V, D1, D2, n), want, 1e-10);
  }
}

// Both explicit layouts at the full level and the iterative route find the
// same lowest states and densities; the level route keeps plain energy order.
TEST_F(FullSpaceCi, RoutesAgreeOnStatesAndDensities) {
  const Space cases[] = {{2, 2, 4}, {3, 2, 5}, {1, 2, 4}};
  for (const Space& s : cases) {
    SCOPED_TRACE(testing::Message() << s.Na << "," << s.Nb << " in " << s.n);
    const int n = s.n, K = std::min(s.Na, n - s.Na) + std::min(s.Nb, n - s.Nb);
    const int64_t NE = int64_t{ncomb(n, s.Na)} * ncomb(n, s.Nb), M = int64_t{n} * (n + 1) / 2, MM = M * (M + 1) / 2;
    Vec h, V;
    test::model_integrals(n, 23 + n, &h, &V);
    put("h", h);
    put("V", V);
    for (const char* r : {"D1", "D2", "E", "C"}) make(r, r[0] == 'D' ? (r[1] == '1' ? M : MM) : NE * NE);
    const double core = 0.5;
    const Vec w{1.0, 0.0};
    Vec e[3], d1[3], d2[3];
    for (int route = 0; route < 3; ++route) {
      if (route < 2)
        EFCINN("h", "V", "D1", "D2", "E", "C", &core, w.data(), s.Na, s.Nb, n, route == 0 ? -1 : K, 1, 0, 0, 0);
      else
        EFCIN("h", "V", "D1", "D2", "E", "C", 1e-9, &core, w.data(), s.Na, s.Nb, n, 2, 0, 0, 0, 0);
      e[route] = get("E", 0, route == 2 ? 2 : NE);
      d1[route] = get("D1", 0, M);
      d2[route] = get("D2", 0, MM);
    }
    if (master) {
      // The level route's lowest state is the lowest of any spin; so is the iterative one's.
      EXPECT_NEAR(e[1][0], e[2][0], 1e-9);
      EXPECT_NEAR(e[2][0], *std::min_element(e[0].begin(), e[0].end()), 1e-9);
      Vec lvl = e[1], all = e[0];
      std::sort(all.begin(), all.end());
      for (int64_t k = 0; k < NE; ++k) EXPECT_NEAR(lvl[k], all[k], 1e-10);
      for (int64_t k = 1; k < NE; ++k) EXPECT_GE(lvl[k], lvl[k - 1]);
      for (int64_t k = 0; k < M; ++k) EXPECT_NEAR(d1[1][k], d1[2][k], 1e-6);
      for (int64_t k = 0; k < MM; ++k) EXPECT_NEAR(d2[1][k], d2[2][k], 1e-6);
      EXPECT_NEAR(energy(h, V, d1[2], d2[2], n) + core, e[2][0], 1e-10);
      for (const char* r : {"C", "E", "D2", "D1", "V", "h"}) disk_free(r);
    }
  }
}

// The first-order densities of E1FCINN (a state, a weighted pair, a
// transition) equal central differences of EFCINN's densities under the
// integrals h + t h1, V + t V1, on both layouts.
TEST_F(FullSpaceCi, FirstOrderDensitiesEqualDifferences) {
  const int Na = 2, Nb = 2, n = 4;
  const int64_t NE = int64_t{ncomb(n, Na)} * ncomb(n, Nb), M = int64_t{n} * (n + 1) / 2, MM = M * (M + 1) / 2;
  Vec h, V, h1, V1;
  test::model_integrals(n, 29, &h, &V);
  test::model_integrals(n, 31, &h1, &V1);
  for (double& t : h1) t *= 0.3;
  for (double& t : V1) t *= 0.3;
  const double core = 0.0, t = 1e-4;
  const Vec w{0.7, 0.3};
  put("h1", h1);
  put("V1", V1);
  make("h", M);
  make("V", MM);
  for (const char* r : {"D1", "D2", "E", "C", "E1", "C1"}) make(r, r[0] == 'D' ? (r[1] == '1' ? M : MM) : NE * NE);
  const auto at = [&](double x) {
    Vec a = h, b = V;
    for (int64_t k = 0; k < M; ++k) a[k] += x * h1[k];
    for (int64_t k = 0; k < MM; ++k) b[k] += x * V1[k];
    if (master) {
      disk_write("h", 0, a.data(), 8 * M);
      disk_write("V", 0, b.data(), 8 * MM);
    }
  };
  for (int K : {-1, 4, 2})
    for (int mode = 0; mode < 3; ++mode) {
      SCOPED_TRACE(testing::Message() << "level " << K << ", mode " << mode);
      const double* wp = mode == 1 ? w.data() : nullptr;
      const int sA = mode == 2 ? 0 : 1, sB = 1;
      Vec plus[2], minus[2];
      for (int side = 0; side < 2; ++side) {
        at(side ? -t : t);
        EFCINN("h", "V", "D1", "D2", "E1", "C1", &core, wp, Na, Nb, n, K, 2, sA, sB, 0);
        (side ? minus : plus)[0] = get("D1", 0, M);
        (side ? minus : plus)[1] = get("D2", 0, MM);
      }
      at(0);
      EFCINN("h", "V", "D1", "D2", "E", "C", &core, wp, Na, Nb, n, K, 2, sA, sB, 0);
      E1FCINN("h1", "V1", "h", "V", "C", "E", "D1", "D2", wp, Na, Nb, n, K, 2, sA, sB);
      const Vec a = get("D1", 0, M), b = get("D2", 0, MM);
      if (!master) continue;
      double d = 0, scale = 0;
      for (int64_t k = 0; k < M; ++k) {
        d = std::max(d, std::fabs(a[k] - (plus[0][k] - minus[0][k]) / (2 * t)));
        scale = std::max(scale, std::fabs(a[k]));
      }
      for (int64_t k = 0; k < MM; ++k) d = std::max(d, std::fabs(b[k] - (plus[1][k] - minus[1][k]) / (2 * t)));
      EXPECT_GT(scale, 1e-3);
      EXPECT_LT(d, 1e-6);
    }
}

// Held roots: with the dense limit lowered, the complete layout keeps only
// its lowest roots (Davidson over ciHMMT) and E1FCINN solves the response equations
// for the rest. Energies, densities and first-order densities equal those
// of the whole spectrum, for one state, a weighted pair (the states of the
// lowest spin) and a transition; the held vectors are eigenvectors with
// <S^2> of the lowest spin and +infinity follows the held energies. The
// same again when the search restarts at the held roots of other integrals
// (h + 0.01 h1, V + 0.01 V1), as a CASSCF iteration restarts at the last.
TEST_F(FullSpaceCi, HeldRootsEqualTheWholeSpectrum) {
  const Space spaces[] = {{3, 3, 6}, {3, 2, 6}, {2, 2, 6}};
  for (const Space& s : spaces) {
    SCOPED_TRACE(testing::Message() << s.Na << "," << s.Nb << " in " << s.n);
    const int Na = s.Na, Nb = s.Nb, n = s.n, m = 2;
    const int64_t NE = int64_t{ncomb(n, Na)} * ncomb(n, Nb), M = packed_size(n), MM = packed_size(M);
    Vec h, V, h1, V1;
    test::model_integrals(n, 41 + Na + Nb, &h, &V);
    test::model_integrals(n, 43, &h1, &V1);
    put("h", h);
    put("V", V);
    put("h1", h1);
    put("V1", V1);
    Vec hn = h, Vn = V;
    for (size_t t = 0; t < h.size(); ++t) hn[t] += 0.01 * h1[t];
    for (size_t t = 0; t < V.size(); ++t) Vn[t] += 0.01 * V1[t];
    put("hn", hn);
    put("Vn", Vn);
    for (const char* r : {"D1", "D2", "E", "C"}) make(r, r[0] == 'D' ? (r[1] == '1' ? M : MM) : NE * NE);
    const double core = -0.75;
    const Vec w{0.6, 0.4};
    for (int mode = 0; mode < 3; ++mode) {
      SCOPED_TRACE(testing::Message() << "mode " << mode);
      const double* wp = mode == 1 ? w.data() : nullptr;
      const int sA = mode == 2 ? 0 : 1, sB = 1;
      Vec out[3][5];
      for (int held = 0; held < 3; ++held) {
        explicit_ci_dense_limit(held ? 0 : -1);
        if (held == 2) EFCINN("hn", "Vn", "D1", "D2", "E", "C", &core, wp, Na, Nb, n, -1, m, sA, sB, 0);
        EFCINN("h", "V", "D1", "D2", "E", "C", &core, wp, Na, Nb, n, -1, m, sA, sB, 0, held == 2 ? 1 : 0);
        out[held][0] = get("E", 0, NE);
        out[held][1] = get("D1", 0, M);
        out[held][2] = get("D2", 0, MM);
        E1FCINN("h1", "V1", "h", "V", "C", "E", "D1", "D2", wp, Na, Nb, n, -1, m, sA, sB);
        out[held][3] = get("D1", 0, M);
        out[held][4] = get("D2", 0, MM);
      }
      explicit_ci_dense_limit(-1);
      if (!master) continue;
      for (int held = 1; held < 3; ++held) {
        SCOPED_TRACE(held == 2 ? "restarted" : "from the diagonal");
        int64_t k = 0;
        while (k < NE && std::isfinite(out[held][0][k])) ++k;
        EXPECT_LT(k, NE / 2 + 1);
        EXPECT_GE(k, m + 4);
        for (int64_t t = k; t < NE; ++t) EXPECT_TRUE(std::isinf(out[held][0][t]));
        for (int i = 0; i < m; ++i) EXPECT_NEAR(out[held][0][i], out[0][0][i], 1e-10);
        for (int q = 1; q < 5; ++q) {
          double d = 0, size = 0;
          for (size_t t = 0; t < out[0][q].size(); ++t) {
            d = std::max(d, std::fabs(out[held][q][t] - out[0][q][t]));
            size = std::max(size, std::fabs(out[0][q][t]));
          }
          EXPECT_GT(size, 1e-3) << "quantity " << q;
          EXPECT_LT(d, q < 3 ? 1e-9 : 1e-7) << "quantity " << q;
        }
      }
    }
    if (master)
      for (const char* r : {"C", "E", "D2", "D1", "Vn", "hn", "V1", "h1", "V", "h"}) disk_free(r);
  }
}

// Integrals with no exchange and no coupling between determinants (h
// diagonal, only (pp|qq) in V): H is diagonal, and every open-shell
// occupation is one level holding each of its spins, so the diagonaliser
// hands back the determinants, mixes of them. Each vector the explicit
// route gives is still a pure spin, in spin order, and the average's states
// are the lowest singlets: those of an occupation with s singly occupied
// orbitals number C(s, s/2) - C(s, s/2 - 1), at the occupation's diagonal
// element of the patterns' Hamiltonian. The whole spectrum and the held
// roots alike.
TEST_F(FullSpaceCi, LevelsOfSeveralSpinsGivePureSpins) {
  const int Na = 2, n = 4, m = 3;
  const int64_t NE = int64_t{ncomb(n, Na)} * ncomb(n, Na), M = packed_size(n), MM = packed_size(M);
  const test::ExplicitCi x = test::full_space(Na, Na, n);
  const double core = 0.5;
  const auto [h, V, singlets] = degenerate_model(x, n, core);
  const Vec w{1.0 / 3, 1.0 / 3, 1.0 / 3};
  // The singlets by occupation, lowest first.
  for (int held = 0; held < 2; ++held) {
    SCOPED_TRACE(held ? "held roots" : "whole spectrum");
    explicit_ci_dense_limit(held ? 0 : -1);
    EFCINN("h", "V", "D1", "D2", "E", "C", &core, w.data(), Na, Na, n, -1, m, 0, 0, 0);
    explicit_ci_dense_limit(-1);
    const Vec E = get("E", 0, NE), C = get("C", 0, NE * NE), D1 = get("D1", 0, M), D2 = get("D2", 0, MM);
    int64_t k = 0;
    if (master)
      while (k < NE && std::isfinite(E[k])) ++k;
    mpi_message(&k, 1, kMsgInt64, 0, 'b');
    Vec S2(k, 0.0);
    ciLMMTT(S2.data(), C.data(), Na, Na, n, static_cast<int>(k));
    if (!master) continue;
    EXPECT_GE(k, m);
    for (int64_t i = 0; i < k; ++i) {
      const double S = std::round(0.5 * (std::sqrt(1 + 4 * S2[i]) - 1));
      EXPECT_NEAR(S2[i], S * (S + 1), 1e-9) << "root " << i;
      if (i > 0) {
        EXPECT_GE(S2[i], S2[i - 1] - 1e-9) << "root " << i;
      }
    }
    double want = 0;
    for (int i = 0; i < m; ++i) {
      EXPECT_NEAR(E[i], singlets[i], 1e-10) << "state " << i;
      EXPECT_NEAR(S2[i], 0.0, 1e-9) << "state " << i;
      want += w[i] * (singlets[i] - core);
    }
    EXPECT_NEAR(energy(h, V, D1, D2, n), want, 1e-10);
  }
  if (master)
    for (const char* r : {"C", "E", "D2", "D1", "V", "h"}) disk_free(r);
}

// The iterative route's several states are those of the deck's spin, the
// lowest first: on the same degenerate model every occupation's singlets
// and triplets share one energy, so the roots the plain iteration finds mix
// the spins, and the states come from its solution with the spin penalty.
// Three weighted states and three guard roots: the weighted ones and the
// one above them are the lowest singlets by occupation count, <S^2> = 0.
TEST_F(FullSpaceCi, SeveralIterativeStatesAreOfTheAskedSpin) {
  const int Na = 2, n = 4, m = 6;
  const int64_t NE = int64_t{ncomb(n, Na)} * ncomb(n, Na), M = packed_size(n), MM = packed_size(M);
  const test::ExplicitCi x = test::full_space(Na, Na, n);
  const double core = 0.5;
  const auto [h, V, singlets] = degenerate_model(x, n, core);
  const Vec w{1.0 / 3, 1.0 / 3, 1.0 / 3, 0.0, 0.0, 0.0};
  EFCIN("h", "V", "D1", "D2", "E", "C", 1e-9, &core, w.data(), Na, Na, n, m, 0, 0, 0, -1);
  const Vec E = get("E", 0, m), C = get("C", 0, m * NE), D1 = get("D1", 0, M), D2 = get("D2", 0, MM);
  Vec S2(m, 0.0);
  ciLMMTT(S2.data(), C.data(), Na, Na, n, m);
  if (master) {
    double want = 0;
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(E[i], singlets[i], 1e-9) << "state " << i;
      EXPECT_NEAR(S2[i], 0.0, 1e-8) << "state " << i;
      if (i < 3) want += w[i] * (singlets[i] - core);
    }
    EXPECT_NEAR(energy(h, V, D1, D2, n), want, 1e-9);
    for (const char* r : {"C", "E", "D2", "D1", "V", "h"}) disk_free(r);
  }
}

// The spin penalty's product f (S^2 - s) c (master only) is symmetric, its
// expectation value that of ciLMMTT, and an eigenvector of the explicit
// route's spectrum, of <S^2> = S(S+1), gives (S^2 - S(S+1)) c = 0.
TEST_F(FullSpaceCi, SpinProductIsSymmetricAndTheSpinSquared) {
  for (const Space& s : kSpaces) {
    SCOPED_TRACE(testing::Message() << s.Na << "," << s.Nb << " in " << s.n);
    const int64_t N = int64_t{ncomb(s.n, s.Na)} * ncomb(s.n, s.Nb), n = s.n, M = n * (n + 1) / 2;
    const Vec u = random_vector(N, 31), v = random_vector(N, 37);
    double su = 0.0;
    ciLMMTT(&su, u.data(), s.Na, s.Nb, s.n, 1);
    Vec h, V;
    test::model_integrals(s.n, 43 + s.n, &h, &V);
    put("h", h);
    put("V", V);
    for (const char* r : {"D1", "D2", "E", "C"}) make(r, r[0] == 'D' ? (r[1] == '1' ? M : M * (M + 1) / 2) : N * N);
    const double core = 0.0;
    const Vec w{1.0};
    EFCINN("h", "V", "D1", "D2", "E", "C", &core, w.data(), s.Na, s.Nb, s.n, -1, 1, 0, 0, 0);
    const Vec C = get("C", 0, N * N);
    Vec S2(N, 0.0);
    ciLMMTT(S2.data(), C.data(), s.Na, s.Nb, s.n, static_cast<int>(N));
    if (master) {
      Vec Su(N, 0.0), Sv(N, 0.0);
      ciLMMT(Su.data(), u.data(), 2.0, 0.0, s.Na, s.Nb, s.n);
      ciLMMT(Sv.data(), v.data(), 2.0, 0.0, s.Na, s.Nb, s.n);
      double vSu = 0, uSv = 0, uSu = 0;
      for (int64_t I = 0; I < N; ++I) {
        vSu += v[I] * Su[I];
        uSv += u[I] * Sv[I];
        uSu += u[I] * Su[I];
      }
      EXPECT_NEAR(vSu, uSv, 1e-11);
      EXPECT_NEAR(uSu, 2.0 * su, 1e-11);
      double worst = 0;
      for (int64_t k = 0; k < N; ++k) {
        const double S = 0.5 * std::round(std::sqrt(1 + 4 * S2[k]) - 1);
        Vec y(N, 0.0);
        ciLMMT(y.data(), C.data() + k * N, 1.0, S * (S + 1), s.Na, s.Nb, s.n);
        for (const double t : y) worst = std::max(worst, std::fabs(t));
      }
      EXPECT_LT(worst, 1e-9);
      for (const char* r : {"C", "E", "D2", "D1", "V", "h"}) disk_free(r);
    }
  }
}

// x[rb][ra] -> x[ra][rb] over NA strings of each spin.
Vec flipped(const Vec& x, int64_t NA) {
  Vec t(x.size());
  for (int64_t rb = 0; rb < NA; ++rb)
    for (int64_t ra = 0; ra < NA; ++ra) t[ra * NA + rb] = x[rb * NA + ra];
  return t;
}

// The product of a vector of one flip parity (its alpha same-spin part the
// transpose of the beta one, the alpha-beta blocks Ka <= Kb alone) equals
// the whole product, for even and odd parts of a random vector.
TEST_F(FullSpaceCi, FlipParityProductEqualsTheWholeOne) {
  const Space cases[] = {{2, 2, 4}, {1, 1, 3}, {3, 3, 6}, {2, 2, 5}, {3, 3, 3}};
  for (const Space& s : cases) {
    SCOPED_TRACE(testing::Message() << s.Na << "," << s.Nb << " in " << s.n);
    const int64_t NA = ncomb(s.n, s.Na), N = NA * NA;
    Vec h, V;
    test::model_integrals(s.n, 41 + s.n, &h, &V);
    const Vec c = random_vector(N, 5), t = flipped(c, NA);
    for (const int p : {1, -1}) {
      Vec x(N);
      for (int64_t I = 0; I < N; ++I) x[I] = 0.5 * (c[I] + p * t[I]);
      Vec whole(master ? N : 0, 0.0), half(master ? N : 0, 0.0);
      ciHMMT(whole.data(), x.data(), h.data(), V.data(), s.Na, s.Na, s.n);
      ciHMMTp(half.data(), x.data(), h.data(), V.data(), s.Na, s.n, p);
      if (!master) continue;
      double d = 0;
      for (int64_t I = 0; I < N; ++I) d = std::max(d, std::fabs(half[I] - whole[I]));
      EXPECT_LT(d, 1e-12) << "parity " << p;
    }
  }
}

// One state asked of the iterative route is the lowest root of the whole
// spectrum (the explicit route) when its start reaches only the other flip
// parity: six electrons in six orbitals of the model, its two middle
// orbitals brought together (gap, hartree) with a smaller Coulomb (J) and a
// larger exchange integral (K) between them, so that the open-shell
// determinants lie lowest on the diagonal and their iteration converges to
// an Ms = 0 triplet, 0.15 and 0.07 Eh above the lowest root, a singlet
// (even); the iteration of the other parity finds it. (Singlet CH2, the
// other way round, is a row of the lowest-roots deck table.)
TEST_F(FullSpaceCi, OneStateIsTheLowestOfEitherFlipParity) {
  struct Case {
    double gap, J, K;
  };
  const Case cases[] = {{0.1, 0.2, 0.15}, {0.0, 0.3, 0.2}};
  const int Na = 3, n = 6, a = Na - 1, b = Na;
  const int64_t NA = ncomb(n, Na), NE = NA * NA, M = int64_t{n} * (n + 1) / 2, MM = M * (M + 1) / 2;
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "gap " << k.gap << ", J " << k.J << ", K " << k.K);
    Vec h, V;
    test::model_integrals(n, 35, &h, &V);
    h[packed_index(b, b)] = h[packed_index(a, a)] + k.gap;
    V[packed_index(packed_index(a, a), packed_index(b, b))] = k.J;
    V[packed_index(packed_index(a, b), packed_index(a, b))] = k.K;
    put("h", h);
    put("V", V);
    for (const char* r : {"D1", "D2", "E", "C"}) make(r, r[0] == 'D' ? (r[1] == '1' ? M : MM) : NE * NE);
    const double core = 0.25;
    const Vec w{1.0};
    EFCINN("h", "V", "D1", "D2", "E", "C", &core, w.data(), Na, Na, n, -1, 1, 0, 0, 0);
    const Vec all = get("E", 0, NE);
    EFCIN("h", "V", "D1", "D2", "E", "C", 1e-9, &core, w.data(), Na, Na, n, 1, 0, 0, 0, 0);
    const Vec e = get("E", 0, 1), c = get("C", 0, NE), D1 = get("D1", 0, M), D2 = get("D2", 0, MM);
    if (master) {
      EXPECT_NEAR(e[0], *std::min_element(all.begin(), all.end()), 1e-9);
      // The root is even, and its densities are its own.
      double overlap = 0;
      const Vec t = flipped(c, NA);
      for (int64_t I = 0; I < NE; ++I) overlap += c[I] * t[I];
      EXPECT_NEAR(overlap, 1.0, 1e-8);
      EXPECT_NEAR(energy(h, V, D1, D2, n) + core, e[0], 1e-9);
      for (const char* r : {"C", "E", "D2", "D1", "V", "h"}) disk_free(r);
    }
  }
}

// A threshold no residual can reach fills the subspace (64 vectors for one
// state of 400 determinants): the trial record holds the last corrections
// (no write past its end) and one line says the CI did not converge, ending
// the run. (The stop ends the whole group: one process only.)
TEST_F(FullSpaceCi, FullSubspaceEndsWithOneLine) {
  if (Nproc > 1) GTEST_SKIP() << "the stop at the limit ends the process group";
  const int Na = 3, Nb = 3, n = 6;
  const int64_t NE = int64_t{ncomb(n, Na)} * ncomb(n, Nb), M = int64_t{n} * (n + 1) / 2, MM = M * (M + 1) / 2;
  Vec h, V;
  test::model_integrals(n, 37, &h, &V);
  put("h", h);
  put("V", V);
  for (const char* r : {"D1", "D2", "E", "C"}) make(r, r[0] == 'D' ? (r[1] == '1' ? M : MM) : NE);
  const double core = 0.0;
  QV_EXPECT_STOP(EFCIN("h", "V", "D1", "D2", "E", "C", 1e-30, &core, nullptr, Na, Nb, n, 1, 0, 0, 0, 0),
                 " iterative CI not converged in 64 trial vectors: no energy is given as a result");
  for (const char* r : {"C", "E", "D2", "D1", "V", "h"}) disk_free(r);
}

}  // namespace
}  // namespace qv
