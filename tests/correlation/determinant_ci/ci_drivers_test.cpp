// The determinant CI against an explicit CI over bit patterns (explicit_ci.hpp):
// sigma vectors equal the explicit (H - E0) c, CI energies its eigenvalues,
// densities its densities (a state, a state average, a symmetric transition
// density), and the matrix-form density kernels the vector forms. The spaces
// cover both spins, one spin empty, truncated and full spaces. Run alone and
// under mpiexec with 2 and 3 processes (the master checks; every process
// takes part in the collective calls).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "correlation/determinant_ci/determinant_ci.hpp"
#include "correlation/determinant_ci/explicit_ci.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

using Vec = std::vector<double>;
using test::ExplicitCi;

struct Space {
  int Na, Nb, n, K;
};
// Spaces: truncated and full, unequal spins, one spin empty, a spin with no virtual orbital.
const Space kSpaces[] = {{2, 2, 4, 2}, {3, 2, 5, 3}, {2, 1, 5, 2}, {3, 3, 6, 6}, {0, 2, 4, 2},
                         {2, 0, 4, 1}, {3, 1, 6, 4}, {1, 2, 5, 3}, {2, 2, 2, 2}, {2, 2, 5, 0}, {4, 4, 8, 2}};

class DeterminantCi : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 26, 0);
    char path[] = "";
    disk_open(path, -256);
  }
  void TearDown() override { disk_close(); }
  static Vec get(const char* name, int64_t offset, int64_t n) {
    Vec v(n);
    disk_read(name, 8 * offset, v.data(), 8 * n);
    return v;
  }
  static void put(const char* name, const Vec& v) {
    disk_alloc(name, 8 * static_cast<int64_t>(v.size()));
    disk_write(name, 0, v.data(), 8 * static_cast<int64_t>(v.size()));
  }
  static void integrals(int n, unsigned seed, Vec* h, Vec* V) {
    test::model_integrals(n, seed, h, V);
    put("h", *h);
    put("V", *V);
  }
};

// Explicit eigenpairs (ascending) of the Ndet x Ndet matrix.
void eigen(const Vec& H, int64_t N, Vec* values, Vec* vectors) {
  Vec packed(N * (N + 1) / 2);
  for (int64_t i = 0; i < N; ++i)
    for (int64_t j = 0; j <= i; ++j) packed[i * (i + 1) / 2 + j] = H[i * N + j];
  values->assign(N, 0.0);
  vectors->assign(N * N, 0.0);
  diagm(packed.data(), vectors->data(), values->data(), static_cast<int>(N));
}

// The stored form of explicit densities: slot averages.
struct Stored {
  Vec da, db, d2;
};
Stored stored(const test::ExplicitDensity& x, int n) {
  const int64_t np = int64_t{n} * (n + 1) / 2;
  Stored s{Vec(np), Vec(np), Vec(np * (np + 1) / 2)};
  for (int p = 0; p < n; ++p)
    for (int q = 0; q <= p; ++q) {
      s.da[test::pk(p, q)] = 0.5 * (x.ga[p * n + q] + x.ga[q * n + p]);
      s.db[test::pk(p, q)] = 0.5 * (x.gb[p * n + q] + x.gb[q * n + p]);
    }
  Vec count(s.d2.size(), 0.0);
  for (int p = 0; p < n; ++p)
    for (int q = 0; q < n; ++q)
      for (int r = 0; r < n; ++r)
        for (int t = 0; t < n; ++t) {
          const int64_t k = test::vk(p, q, r, t);
          s.d2[k] += x.pi[((p * n + q) * n + r) * n + t];
          count[k] += 1;
        }
  for (size_t k = 0; k < s.d2.size(); ++k) s.d2[k] /= count[k];
  return s;
}

// Orderings each slot stands for (its weight in the energy).
double energy_of(const Vec& h, const Vec& V, const Vec& D, const Vec& D2, int n) {
  double e = 0;
  for (int p = 0; p < n; ++p)
    for (int q = 0; q < n; ++q) e += h[test::pk(p, q)] * D[test::pk(p, q)];
  for (int p = 0; p < n; ++p)
    for (int q = 0; q < n; ++q)
      for (int r = 0; r < n; ++r)
        for (int t = 0; t < n; ++t) e += V[test::vk(p, q, r, t)] * D2[test::vk(p, q, r, t)];
  return e;
}

TEST_F(DeterminantCi, SigmaEqualsExplicitHamiltonian) {
  for (const Space& sp : kSpaces) {
    Vec h, V;
    integrals(sp.n, 7u + sp.n * 3 + sp.K, &h, &V);
    const ExplicitCi x = test::make_space(sp.Na, sp.Nb, sp.n, sp.K);
    const int64_t N = static_cast<int64_t>(x.bits.size());
    const Vec H = test::hamiltonian(x, h, V);
    std::mt19937_64 g(11);
    std::uniform_real_distribution<double> u(-1, 1);
    Vec c(2 * N);
    for (auto& v : c) v = u(g);
    put("c", c);
    disk_alloc("s", 16 * N);
    double E0 = 0;
    HCInI("s", "c", "h", "V", &E0, 1, sp.Na, sp.Nb, sp.n, sp.K);
    if (master) {
      EXPECT_NEAR(E0, H[0], 1e-12) << sp.Na << sp.Nb << sp.n << sp.K;
      const Vec s = get("s", N, N);
      for (int64_t I = 0; I < N; ++I) {
        double want = -E0 * c[N + I];
        for (int64_t J = 0; J < N; ++J) want += H[I * N + J] * c[N + J];
        EXPECT_NEAR(s[I], want, 1e-12) << "space " << sp.Na << sp.Nb << sp.n << sp.K << " det " << I;
      }
    }
    disk_free("s");
    disk_free("c");
    disk_free("V");
    disk_free("h");
  }
}

TEST_F(DeterminantCi, EnergiesAndDensitiesOfTheLowestStates) {
  for (const Space& sp : kSpaces) {
    const ExplicitCi x = test::make_space(sp.Na, sp.Nb, sp.n, sp.K);
    const int64_t N = static_cast<int64_t>(x.bits.size());
    const int ns = N >= 2 ? 2 : 1;
    Vec h, V;
    integrals(sp.n, 5u + sp.n + 2 * sp.K, &h, &V);
    const int64_t np = int64_t{sp.n} * (sp.n + 1) / 2, nV = np * (np + 1) / 2;
    disk_alloc("c", 8 * ns * N);
    disk_alloc("e", 8 * ns);
    disk_alloc("da", 8 * np);
    disk_alloc("db", 8 * np);
    disk_alloc("d", 8 * np);
    disk_alloc("d2", 8 * nV);
    const double core = -0.75;
    ECInI("h", "V", "da", "db", "d", "d2", 1e-9, "c", "e", &core, nullptr, sp.Na, sp.Nb, sp.n, sp.K, ns, 0, 0, 0, 0);
    Vec values, vectors;
    const Vec H = test::hamiltonian(x, h, V);
    eigen(H, N, &values, &vectors);
    if (master) {
      const Vec e = get("e", 0, ns);
      for (int s = 0; s < ns; ++s) EXPECT_NEAR(e[s], values[s] + core, 1e-9) << sp.Na << sp.Nb << sp.n << sp.K;
      const Vec c = get("c", 0, N);
      const Stored want = stored(test::densities(x, c, c), sp.n);
      const Vec da = get("da", 0, np), db = get("db", 0, np), d = get("d", 0, np), d2 = get("d2", 0, nV);
      double ta = 0, tb = 0;
      for (int p = 0; p < sp.n; ++p) {
        ta += da[test::pk(p, p)];
        tb += db[test::pk(p, p)];
      }
      EXPECT_NEAR(ta, sp.Na, 1e-10);
      EXPECT_NEAR(tb, sp.Nb, 1e-10);
      for (int64_t k = 0; k < np; ++k) {
        EXPECT_NEAR(da[k], want.da[k], 1e-10);
        EXPECT_NEAR(db[k], want.db[k], 1e-10);
        EXPECT_DOUBLE_EQ(d[k], da[k] + db[k]);
      }
      for (int64_t k = 0; k < nV; ++k) EXPECT_NEAR(d2[k], want.d2[k], 1e-10) << k;
      EXPECT_NEAR(energy_of(h, V, d, d2, sp.n) + core, e[0], 1e-10);
    }
    for (const char* r : {"d2", "d", "db", "da", "e", "c"}) disk_free(r);
    disk_free("V");
    disk_free("h");
  }
}

// Integrals of orbitals in two irreducible representations (parity 0, 1):
// every element whose four (two) parities do not multiply to the totally
// symmetric one vanishes, so H has no element between determinants of
// different parity and a solver reaches a parity only from a start vector
// that holds it. The diagonal of the odd orbitals is pushed down and their
// exchange up, so that the lowest states alternate between the parities.
void symmetric_integrals(int n, unsigned seed, Vec* h, Vec* V) {
  test::model_integrals(n, seed, h, V);
  auto parity = [](int p) { return (p % 3 == 1) ? 1 : 0; };
  for (int p = 0; p < n; ++p)
    for (int q = 0; q <= p; ++q) {
      if (parity(p) != parity(q)) (*h)[test::pk(p, q)] = 0.0;
      if (p == q && parity(p) == 1) (*h)[test::pk(p, p)] -= 0.5;
      for (int r = 0; r < n; ++r)
        for (int t = 0; t <= r; ++t) {
          if ((parity(p) ^ parity(q) ^ parity(r) ^ parity(t)) != 0) (*V)[test::vk(p, q, r, t)] = 0.0;
          else if (p != q && p == r && q == t && parity(p) != parity(q)) (*V)[test::vk(p, q, r, t)] = 0.15;
        }
    }
}

// The lowest n roots for every n = 1 .. 6, whatever the symmetry of the
// start vectors, against the explicit Hamiltonian's eigenvalues (distinct
// parities among them: a skipped root would put the next one of the other
// parity, at least 1e-4 away, in its place).
TEST_F(DeterminantCi, LowestRootsOfEverySymmetry) {
  const Space spaces[] = {{2, 2, 6, 2}, {3, 2, 6, 3}, {3, 3, 7, 2}, {2, 2, 5, 4}};
  for (const Space& sp : spaces)
    for (int ns = 1; ns <= 6; ++ns) {
      const ExplicitCi x = test::make_space(sp.Na, sp.Nb, sp.n, sp.K);
      const int64_t N = static_cast<int64_t>(x.bits.size());
      Vec h, V;
      symmetric_integrals(sp.n, 40u + sp.n + sp.K, &h, &V);
      put("h", h);
      put("V", V);
      const int64_t np = int64_t{sp.n} * (sp.n + 1) / 2, nV = np * (np + 1) / 2;
      disk_alloc("c", 8 * ns * N);
      disk_alloc("e", 8 * ns);
      for (const char* r : {"da", "db", "d"}) disk_alloc(r, 8 * np);
      disk_alloc("d2", 8 * nV);
      const double core = 0.0;
      ECInI("h", "V", "da", "db", "d", "d2", 1e-9, "c", "e", &core, nullptr, sp.Na, sp.Nb, sp.n, sp.K, ns, 0, 0, 0,
            0);
      Vec values, vectors;
      eigen(test::hamiltonian(x, h, V), N, &values, &vectors);
      if (master) {
        const Vec e = get("e", 0, ns);
        for (int s = 0; s < ns; ++s)
          EXPECT_NEAR(e[s], values[s], 1e-8) << "space " << sp.Na << sp.Nb << sp.n << sp.K << " n " << ns << " root " << s;
      }
      for (const char* r : {"d2", "d", "db", "da", "e", "c", "V", "h"}) disk_free(r);
    }
}

// A root asked for that does not converge gives no result: a threshold no
// double-precision residual reaches ends the run at the iteration limit.
TEST_F(DeterminantCi, UnconvergedAskedRootStops) {
  if (Nproc > 1) GTEST_SKIP() << "a stop ends the whole process group";
  Vec h, V;
  integrals(6, 3u, &h, &V);
  const int64_t np = 21, nV = np * (np + 1) / 2;
  for (const char* r : {"da", "db", "d"}) disk_alloc(r, 8 * np);
  disk_alloc("d2", 8 * nV);
  disk_alloc("c", 8 * 2 * 400);
  disk_alloc("e", 16);
  const double core = 0;
  QV_EXPECT_STOP(ECInI("h", "V", "da", "db", "d", "d2", 1e-30, "c", "e", &core, nullptr, 3, 3, 6, 6, 2, 0, 0, 0, 0),
                 "determinant CI not converged in 128 iterations");
}

TEST_F(DeterminantCi, StateAverageAndTransitionDensity) {
  const Space sp{3, 2, 5, 3};
  const ExplicitCi x = test::make_space(sp.Na, sp.Nb, sp.n, sp.K);
  const int64_t N = static_cast<int64_t>(x.bits.size());
  Vec h, V;
  integrals(sp.n, 21u, &h, &V);
  const int64_t np = int64_t{sp.n} * (sp.n + 1) / 2, nV = np * (np + 1) / 2;
  disk_alloc("c", 16 * N);
  disk_alloc("e", 16);
  disk_alloc("da", 16 * np);
  disk_alloc("db", 16 * np);
  disk_alloc("d", 16 * np);
  disk_alloc("d2", 16 * nV);
  const double core = 0, w[2] = {0.5, 0.5};
  ECInI("h", "V", "da", "db", "d", "d2", 1e-10, "c", "e", &core, w, sp.Na, sp.Nb, sp.n, sp.K, 2, 0, 0, 0, 0);
  // The transition density of states 0 and 1 into slot 1, symmetric in the two.
  DCInI("c", "da", "db", "d", "d2", 1, 1.0, 0.0, 0, 1, sp.Na, sp.Nb, sp.n, sp.K);
  if (!master) return;
  const Vec c0 = get("c", 0, N), c1 = get("c", N, N), e = get("e", 0, 2);
  const Stored s0 = stored(test::densities(x, c0, c0), sp.n), s1 = stored(test::densities(x, c1, c1), sp.n);
  const Vec da = get("da", 0, np), d2 = get("d2", 0, nV), d = get("d", 0, np);
  for (int64_t k = 0; k < np; ++k) EXPECT_NEAR(da[k], 0.5 * (s0.da[k] + s1.da[k]), 1e-10);
  for (int64_t k = 0; k < nV; ++k) EXPECT_NEAR(d2[k], 0.5 * (s0.d2[k] + s1.d2[k]), 1e-10);
  EXPECT_NEAR(energy_of(h, V, d, d2, sp.n), 0.5 * (e[0] + e[1]), 1e-10);
  const Stored t01 = stored(test::densities(x, c0, c1), sp.n), t10 = stored(test::densities(x, c1, c0), sp.n);
  const Vec ta = get("da", np, np), tb = get("db", np, np), t2 = get("d2", nV, nV);
  double trace = 0;
  for (int64_t k = 0; k < np; ++k) {
    EXPECT_NEAR(ta[k], 0.5 * (t01.da[k] + t10.da[k]), 1e-10) << k;
    EXPECT_NEAR(tb[k], 0.5 * (t01.db[k] + t10.db[k]), 1e-10) << k;
  }
  for (int p = 0; p < sp.n; ++p) trace += ta[test::pk(p, p)] + tb[test::pk(p, p)];
  EXPECT_NEAR(trace, 0.0, 1e-10);  // orthogonal states
  for (int64_t k = 0; k < nV; ++k) EXPECT_NEAR(t2[k], 0.5 * (t01.d2[k] + t10.d2[k]), 1e-10) << k;
}

TEST_F(DeterminantCi, MatrixFormsEqualVectorForms) {
  // cin_D*nn given the blocks of c c^T (off-diagonal blocks doubled) against
  // the vector forms given c, pair by pair; a0 twice (both directions).
  const Space sp{3, 2, 6, 4};
  const CiBlockTable t = ciNT(sp.Na, sp.Nb, sp.n, sp.K);
  std::mt19937_64 g(3);
  std::uniform_real_distribution<double> u(-1, 1);
  Vec c(t.NK);
  for (auto& v : c) v = u(g);
  const int64_t np = int64_t{sp.n} * (sp.n + 1) / 2, nV = np * (np + 1) / 2;
  auto block = [&](int ia, int ib) { return c.data() + t.at(ia, ib); };
  struct Pair {
    int da, db;
  };
  const Pair pairs[] = {{0, 0}, {1, -1}, {-1, 0}, {0, -1}, {-2, 0}, {-1, -1}, {0, -2}};
  for (int L = 0; L <= t.K; ++L)
    for (int ib = 0; ib <= L; ++ib) {
      const int ia = L - ib;
      if (!t.size(ia, ib)) continue;
      for (const Pair& p : pairs) {
        const int ja = ia + p.da, jb = ib + p.db;
        if (ja < 0 || jb < 0 || ja + jb > t.K || !t.size(ja, jb)) continue;
        const int64_t R = t.size(ia, ib), U = t.size(ja, jb);
        Vec M(R * U);
        const double f = (p.da == 0 && p.db == 0) ? 1.0 : 2.0;
        for (int64_t I = 0; I < R; ++I)
          for (int64_t J = 0; J < U; ++J) M[I * U + J] = f * block(ia, ib)[I] * block(ja, jb)[J];
        Vec va(np, 0.0), vb(np, 0.0), v2(nV, 0.0), ma(np, 0.0), mb(np, 0.0), m2(nV, 0.0);
        if (p.da == 0 && p.db == 0) {
          cin_D00(block(ia, ib), block(ia, ib), va.data(), vb.data(), v2.data(), sp.Na, sp.Nb, sp.n, ia, ib);
          cin_D00nn(M.data(), ma.data(), mb.data(), m2.data(), sp.Na, sp.Nb, sp.n, ia, ib);
        } else if (p.da == 1) {
          cin_Da0(block(ja, jb), block(ia, ib), v2.data(), sp.Na, sp.Nb, sp.n, ia, ib);
          cin_Db0(block(ia, ib), block(ja, jb), v2.data(), sp.Na, sp.Nb, sp.n, ja, jb);
          cin_Da0nn(M.data(), m2.data(), sp.Na, sp.Nb, sp.n, ia, ib);
        } else if (p.da == -1 && p.db == 0) {
          cin_D1a(block(ja, jb), block(ia, ib), va.data(), v2.data(), sp.Na, sp.Nb, sp.n, ia, ib);
          cin_D1ann(M.data(), ma.data(), m2.data(), sp.Na, sp.Nb, sp.n, ia, ib);
        } else if (p.da == 0 && p.db == -1) {
          cin_D1b(block(ja, jb), block(ia, ib), vb.data(), v2.data(), sp.Na, sp.Nb, sp.n, ia, ib);
          cin_D1bnn(M.data(), mb.data(), m2.data(), sp.Na, sp.Nb, sp.n, ia, ib);
        } else if (p.da == -2) {
          cin_D2aa(block(ja, jb), block(ia, ib), v2.data(), sp.Na, sp.Nb, sp.n, ia, ib);
          cin_D2aann(M.data(), m2.data(), sp.Na, sp.Nb, sp.n, ia, ib);
        } else if (p.db == -2) {
          cin_D2bb(block(ja, jb), block(ia, ib), v2.data(), sp.Na, sp.Nb, sp.n, ia, ib);
          cin_D2bbnn(M.data(), m2.data(), sp.Na, sp.Nb, sp.n, ia, ib);
        } else {
          cin_D2ab(block(ja, jb), block(ia, ib), v2.data(), sp.Na, sp.Nb, sp.n, ia, ib);
          cin_D2abnn(M.data(), m2.data(), sp.Na, sp.Nb, sp.n, ia, ib);
        }
        if (!master) continue;
        for (int64_t k = 0; k < np; ++k) {
          EXPECT_NEAR(va[k], ma[k], 1e-12) << ia << ib << " " << p.da << p.db;
          EXPECT_NEAR(vb[k], mb[k], 1e-12) << ia << ib << " " << p.da << p.db;
        }
        for (int64_t k = 0; k < nV; ++k) EXPECT_NEAR(v2[k], m2[k], 1e-12) << ia << ib << " " << p.da << p.db;
      }
    }
  arena_free(t.base);
}

TEST_F(DeterminantCi, CorrectionVectorsAndVanishingDenominators) {
  // Block (1, 0) of 2 + 1 electrons in 3 orbitals: element i -> a divided by
  // Fa_aa - Fa_ii - E; a zero denominator leaves the element as it is.
  const int n = 3;
  Vec Fa = {-1.0, 0.0, 0.5, 0.0, 0.0, 1.5}, Fb = Fa;  // diagonal -1, 0.5, 1.5
  const Vec x = {1.0, 2.0};                          // holes {0}, {1} with the one particle (orbital 2)
  Vec y(2, 0.0);
  ciTn(y.data(), x.data(), Fa.data(), Fb.data(), 2, 1, 0.5, n, 1, 0);
  if (master) {
    EXPECT_DOUBLE_EQ(y[0], 1.0 / (1.5 + 1.0 - 0.5));  // hole {0}: orbital 0 emptied
    EXPECT_DOUBLE_EQ(y[1], 2.0 / (1.5 - 0.5 - 0.5));  // hole {1}: orbital 1 emptied
  }
  std::fill(y.begin(), y.end(), 0.0);
  ciTn(y.data(), x.data(), Fa.data(), Fb.data(), 2, 1, 1.0, n, 1, 0);
  if (master) {
    EXPECT_DOUBLE_EQ(y[0], 1.0 / 1.5);
    EXPECT_DOUBLE_EQ(y[1], 2.0);
  }
}

TEST_F(DeterminantCi, RefusedInputs) {
  if (Nproc > 1) GTEST_SKIP() << "a stop ends the whole process group";
  Vec h, V;
  integrals(4, 1u, &h, &V);
  const double core = 0;
  // 27 determinants of 2 + 2 electrons in 4 orbitals to level 2.
  QV_EXPECT_STOP(ECInI("h", "V", "da", "db", "d", "d2", 1e-6, "c", "e", &core, nullptr, 2, 2, 4, 2, 28, 0, 0, 0, 0),
                 "determinant CI: 28 states asked for in a space of 27 determinants");
  QV_EXPECT_STOP(ECInI("h", "V", "da", "db", "d", "d2", 0.0, "c", "e", &core, nullptr, 2, 2, 4, 2, 1, 0, 0, 0, 0),
                 "determinant CI: the convergence threshold 0 is not positive");
  QV_EXPECT_STOP(ciNT(8, 8, 48, 16), "give more determinants than 32-bit positions hold");
}

}  // namespace
}  // namespace qv
