// The orbital-Hessian product and the response solve. The product is the
// derivative of the orbital gradient g(C) = proj(F(C), Fs(C)) when the
// orbitals turn by C (1 + e K): central differences of g with the Fock pair
// F = H + L(P), Fs = Hs + Ls(Ds) of random repulsion streams, r^-6 and Z
// values (the unrestricted product at non-canonical orbitals, the restricted
// Fock-block terms of the rotation mode). The restricted product of the
// solver (the mean mode) is symmetric; the solve gives A X = -B.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "models/qm/fock/qm_streams.hpp"
#include "models/qm/single_process/response_solver.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using Vec = std::vector<double>;

void arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{64} << 20, 0);
  made = true;
}

// Random orthonormal orbitals (Gram-Schmidt), n x n.
Vec orbitals(std::mt19937& g, int n) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Vec C(n * n);
  for (double& x : C) x = u(g);
  for (int k = 0; k < n; ++k) {
    for (int j = 0; j < k; ++j) {
      double d = 0.0;
      for (int i = 0; i < n; ++i) d += C[i + n * k] * C[i + n * j];
      for (int i = 0; i < n; ++i) C[i + n * k] -= d * C[i + n * j];
    }
    double r = 0.0;
    for (int i = 0; i < n; ++i) r += C[i + n * k] * C[i + n * k];
    for (int i = 0; i < n; ++i) C[i + n * k] /= std::sqrt(r);
  }
  return C;
}

// The stores of a small three-atom molecule, scaled by f.
struct Stores {
  test::Molecule3 m{7};
  Vec J, K, R6, Z;
  VoStores t;
  Stores(double f, int kmode, bool z) {
    std::mt19937 g(3);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    J = m.stream(qmf::Stream::kTerm0, 0);
    test::Molecule3 m2(9);
    K = m2.stream(qmf::Stream::kTerm0, 0);
    for (double& x : J) x *= f;
    for (double& x : K) x *= f;
    R6.resize(m.n * (m.n + 1) / 2);
    for (double& x : R6) x = f * u(g);
    int64_t nz = 0;
    for (int i = 0; i < m.N; ++i) {
      const int64_t e = int64_t{m.off[i + 1] - m.off[i]} * (m.off[i + 1] - m.off[i] + 1) / 2;
      nz += e * (e + 1) / 2;
    }
    Z.resize(nz + 1);
    for (double& x : Z) x = f * u(g);
    t.jst = J.data(), t.kst = K.data(), t.r6st = R6.data(), t.zst = z ? Z.data() : nullptr;
    t.off = m.off, t.natm = m.N, t.tflags = 0, t.kmode = kmode, t.kfac = 0.7;
  }
};

// Generators K(u, l) = p(l, u) = -K(l, u) of a rotation vector per set.
std::vector<Vec> generators(const Vec& p, const VoSpace& s) {
  const int n = s.n;
  std::vector<Vec> K(s.rhf ? 1 : 2, Vec(n * n, 0.0));
  auto put = [&](Vec& k, int l0, int nl, int u0, int nu, const double* b) {
    for (int i = 0; i < nl; ++i)
      for (int a = 0; a < nu; ++a) {
        k[(u0 + a) + n * (l0 + i)] += b[i * nu + a];
        k[(l0 + i) + n * (u0 + a)] -= b[i * nu + a];
      }
  };
  if (s.rhf) {
    put(K[0], 0, s.nc, s.nc, s.ns, p.data());
    put(K[0], 0, s.nc, s.nc + s.ns, s.nv, p.data() + s.nc * s.ns);
    put(K[0], s.nc, s.ns, s.nc + s.ns, s.nv, p.data() + s.nc * (s.ns + s.nv));
  } else {
    put(K[0], 0, s.na, s.na, n - s.na, p.data());
    put(K[1], 0, s.nb, s.nb, n - s.nb, p.data() + s.na * (n - s.na));
  }
  return K;
}

Vec rotated(const Vec& C, const std::vector<Vec>& K, int n, double e) {
  Vec R = C;
  for (size_t set = 0; set < K.size(); ++set)
    for (int k = 0; k < n; ++k)
      for (int i = 0; i < n; ++i) {
        double x = 0.0;
        for (int u = 0; u < n; ++u) x += C[set * n * n + i + n * u] * K[set][u + n * k];
        R[set * n * n + i + n * k] += e * x;
      }
  return R;
}

// Packed densities P, Ds of orbitals C.
void densities(const Vec& C, const VoSpace& s, Vec& P, Vec& Ds) {
  const int n = s.n;
  P.assign(n * (n + 1) / 2, 0.0), Ds.assign(P.size(), 0.0);
  auto add = [&](const double* c, int first, int count, double wp, double ws) {
    for (int k = first; k < first + count; ++k)
      for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j) {
          const double x = c[i + n * k] * c[j + n * k];
          P[i * (i + 1) / 2 + j] += wp * x, Ds[i * (i + 1) / 2 + j] += ws * x;
        }
  };
  if (s.rhf) {
    add(C.data(), 0, s.nc, 2.0, 0.0);
    add(C.data(), s.nc, s.ns, 1.0, 1.0);  // the open shells hold the alpha excess
  } else {
    add(C.data(), 0, s.na, 1.0, 1.0);
    add(C.data() + n * n, 0, s.nb, 1.0, -1.0);
  }
}

struct Case {
  const char* name;
  int na, nb, rhf, kmode;
  bool z;
};

const Case kCases[] = {
    {"unrestricted, every contraction", 5, 3, 0, 1, true},
    {"unrestricted, exchange-type only, no Z", 4, 4, 0, 2, false},
    {"unrestricted, Coulomb-type only", 6, 2, 0, 0, true},
    {"restricted open shell", 5, 3, 1, 1, true},
    {"restricted open shell, exchange-type only", 6, 4, 1, 2, true},
    {"restricted closed shell", 4, 4, 1, 1, false},
};

Vec orbital_sets(std::mt19937& g, const VoSpace& s) {
  Vec C = orbitals(g, s.n);
  if (!s.rhf) {
    const Vec Cb = orbitals(g, s.n);
    C.insert(C.end(), Cb.begin(), Cb.end());
  }
  return C;
}

// The Fock pair H + L(P), Hs + Ls(Ds) and the orbital gradient of C.
struct Model {
  const Stores& st;
  VoSpace s;
  Vec H, Hs;
  void pair(const Vec& C, Vec& F, Vec& Fs) const {
    Vec P, Ds;
    densities(C, s, P, Ds);
    F.resize(H.size()), Fs.resize(H.size());
    qm_vo_fock_pair(F.data(), Fs.data(), P.data(), Ds.data(), st.t, s);
    for (size_t k = 0; k < H.size(); ++k) F[k] += H[k], Fs[k] += Hs[k];
  }
  Vec gradient(const Vec& C) const {
    Vec F, Fs, q(s.nrot, 0.0);
    pair(C, F, Fs);
    qm_vo_project(q.data(), F.data(), Fs.data(), C.data(), s);
    return q;
  }
};

TEST(QmResponseSolver, ProductIsTheDerivativeOfTheGradientUnderRotation) {
  arena();
  std::mt19937 g(21);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Stores st(0.3, c.kmode, c.z);
    const VoSpace s = qm_vo_space(st.m.n, c.na, c.nb, c.rhf);
    Model md{st, s, Vec(s.n * (s.n + 1) / 2), Vec(s.n * (s.n + 1) / 2)};
    for (double& x : md.H) x = u(g);
    for (double& x : md.Hs) x = u(g);
    const Vec C = orbital_sets(g, s);
    Vec p(s.nrot);
    for (double& x : p) x = u(g);
    Vec F, Fs;
    md.pair(C, F, Fs);
    Vec Fmo(2 * s.n * s.n), q(s.nrot);
    qm_vo_fock_mo(Fmo.data(), F.data(), Fs.data(), C.data(), s);
    if (s.rhf) {
      // The rotation mode of the Fock-block terms with the response pair.
      const int np = s.n * (s.n + 1) / 2;
      Vec w(4 * np);
      qm_vo_density(w.data(), w.data() + np, p.data(), C.data(), s);
      qm_vo_fock_pair(w.data() + 2 * np, w.data() + 3 * np, w.data(), w.data() + np, st.t, s);
      std::fill(q.begin(), q.end(), 0.0);
      qm_vo_fock_terms(q.data(), p.data(), Fmo.data(), nullptr, s, 1);
      qm_vo_project(q.data(), w.data() + 2 * np, w.data() + 3 * np, C.data(), s);
    } else {
      qm_vo_hessian_product(q.data(), p.data(), C.data(), Fmo.data(), nullptr, st.t, s);
    }
    const auto K = generators(p, s);
    const double e = 1e-4;
    const Vec gp = md.gradient(rotated(C, K, s.n, e)), gm = md.gradient(rotated(C, K, s.n, -e));
    double scale = 0.0;
    for (double x : q) scale = std::max(scale, std::fabs(x));
    ASSERT_GT(scale, 1.0);
    for (int64_t k = 0; k < s.nrot; ++k) EXPECT_NEAR(q[k], (gp[k] - gm[k]) / (2 * e), 1e-7 * scale) << k;
  }
}

// The two modes of the restricted Fock-block terms average to the solver's,
// and the solver's product is symmetric.
TEST(QmResponseSolver, RestrictedProductIsSymmetric) {
  arena();
  std::mt19937 g(4);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (const Case& c : kCases) {
    if (!c.rhf) continue;
    SCOPED_TRACE(c.name);
    const Stores st(0.3, c.kmode, c.z);
    const VoSpace s = qm_vo_space(st.m.n, c.na, c.nb, c.rhf);
    Vec F(s.n * (s.n + 1) / 2), Fs(F.size());
    for (double& x : F) x = u(g);
    for (double& x : Fs) x = u(g);
    const Vec C = orbital_sets(g, s);
    Vec Fmo(2 * s.n * s.n);
    qm_vo_fock_mo(Fmo.data(), F.data(), Fs.data(), C.data(), s);
    Vec a(s.nrot), b(s.nrot), Aa(s.nrot), Ab(s.nrot), qp(s.nrot, 0.0), qm(s.nrot, 0.0), q0(s.nrot, 0.0);
    for (double& x : a) x = u(g);
    for (double& x : b) x = u(g);
    qm_vo_fock_terms(qp.data(), a.data(), Fmo.data(), nullptr, s, 1);
    qm_vo_fock_terms(qm.data(), a.data(), Fmo.data(), nullptr, s, -1);
    qm_vo_fock_terms(q0.data(), a.data(), Fmo.data(), nullptr, s, 0);
    for (int64_t k = 0; k < s.nrot; ++k) EXPECT_NEAR(q0[k], 0.5 * (qp[k] + qm[k]), 1e-12);
    qm_vo_hessian_product(Aa.data(), a.data(), C.data(), Fmo.data(), nullptr, st.t, s);
    qm_vo_hessian_product(Ab.data(), b.data(), C.data(), Fmo.data(), nullptr, st.t, s);
    double ab = 0.0, ba = 0.0, norm = 0.0;
    for (int64_t k = 0; k < s.nrot; ++k) ab += b[k] * Aa[k], ba += a[k] * Ab[k], norm += std::fabs(b[k] * Aa[k]);
    EXPECT_NEAR(ab, ba, 1e-12 * norm);
  }
}

// Fock pair with gaps: orbital energies e, small couplings inside the
// occupied and virtual blocks (non-canonical) or none (canonical).
struct Gapped {
  Vec F, Fs, eorb;
};
Gapped gapped(std::mt19937& g, const Vec& C, const VoSpace& s, bool canonical, bool crossed = false) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const int n = s.n, sets = s.rhf ? 1 : 2;
  Gapped r{Vec(n * (n + 1) / 2, 0.0), Vec(n * (n + 1) / 2, 0.0), Vec(sets * n)};
  std::vector<Vec> M(sets, Vec(n * n, 0.0));
  for (int set = 0; set < sets; ++set) {
    const int no = s.rhf ? s.nc + s.ns : set == 0 ? s.na : s.nb;
    for (int i = 0; i < n; ++i) r.eorb[set * n + i] = (i < no ? -2.0 : 1.0) + 0.1 * i;
    if (crossed) r.eorb[set * n + no - 1] = 1.05 + 0.1 * no;  // the highest occupied above the lowest virtual
    for (int i = 0; i < n; ++i) {
      M[set][i + n * i] = r.eorb[set * n + i];
      for (int j = 0; j < i && !canonical; ++j)
        if ((i < no) == (j < no)) M[set][i + n * j] = M[set][j + n * i] = 0.05 * u(g);
    }
  }
  // F(set) = C M C' per set; unrestricted F = (Fa + Fb) / 2, Fs = (Fa - Fb) / 2.
  for (int set = 0; set < sets; ++set)
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j) {
        double x = 0.0;
        for (int a = 0; a < n; ++a)
          for (int b = 0; b < n; ++b) x += C[set * n * n + i + n * a] * M[set][a + n * b] * C[set * n * n + j + n * b];
        if (s.rhf) {
          r.F[i * (i + 1) / 2 + j] = x;
        } else {
          r.F[i * (i + 1) / 2 + j] += 0.5 * x;
          r.Fs[i * (i + 1) / 2 + j] += set == 0 ? 0.5 * x : -0.5 * x;
        }
      }
  if (s.rhf)
    for (double& x : r.Fs) x = 0.02 * u(g);
  return r;
}

TEST(QmResponseSolver, SolveGivesMinusTheInverseProduct) {
  arena();
  std::mt19937 g(8);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (const Case& c : kCases)
    for (const int nocanon : {-1, 0}) {
      SCOPED_TRACE(std::string(c.name) + (nocanon < 0 ? ", non-canonical" : ", canonical"));
      const Stores st(0.002, c.kmode, c.z);
      const VoSpace s = qm_vo_space(st.m.n, c.na, c.nb, c.rhf);
      const Vec C = orbital_sets(g, s);
      const Gapped f = gapped(g, C, s, nocanon >= 0);
      const int K = 2;
      Vec B(K * s.nrot), X(K * s.nrot, 9.0);
      for (double& x : B) x = u(g);
      qm_XHF_1p(X.data(), B.data(), C.data(), f.eorb.data(), f.F.data(), f.Fs.data(), 1e-10,
                {st.t.jst, st.t.kst, st.t.r6st, st.t.zst, st.m.off, st.m.N, 0, c.kmode, st.t.kfac},
                qm_vo_space(s.n, c.na, c.nb, c.rhf), K, nocanon, 60, 0);
      Vec Fmo(2 * s.n * s.n), q(s.nrot);
      qm_vo_fock_mo(Fmo.data(), f.F.data(), f.Fs.data(), C.data(), s);
      for (int k = 0; k < K; ++k) {
        qm_vo_hessian_product(q.data(), X.data() + k * s.nrot, C.data(), Fmo.data(), nullptr, st.t, s);
        for (int64_t m = 0; m < s.nrot; ++m) EXPECT_NEAR(q[m], -B[k * s.nrot + m], 1e-8) << k << " " << m;
      }
    }
}

// An occupied level above a virtual one makes an orbital-energy difference
// negative; the preconditioner is shifted to stay positive, so the solve
// either meets A X = -B or says it stopped (never a false convergence on a
// negative p.r).
TEST(QmResponseSolver, CrossedLevelsSolveOrSaySo) {
  arena();
  std::mt19937 g(12);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Stores st(0.002, c.kmode, c.z);
    const VoSpace s = qm_vo_space(st.m.n, c.na, c.nb, c.rhf);
    const Vec C = orbital_sets(g, s);
    const Gapped f = gapped(g, C, s, true, true);
    Vec B(s.nrot), X(s.nrot, 9.0), q(s.nrot), Fmo(2 * s.n * s.n);
    for (double& x : B) x = u(g);
    int notconv = -1;
    qm_XHF_1p(X.data(), B.data(), C.data(), f.eorb.data(), f.F.data(), f.Fs.data(), 1e-10,
              {st.t.jst, st.t.kst, st.t.r6st, st.t.zst, st.m.off, st.m.N, 0, c.kmode, st.t.kfac},
              qm_vo_space(s.n, c.na, c.nb, c.rhf), 1, 0, 60, 0, &notconv);
    ASSERT_EQ(notconv, 0);  // here the shifted solve converges
    qm_vo_fock_mo(Fmo.data(), f.F.data(), f.Fs.data(), C.data(), s);
    qm_vo_hessian_product(q.data(), X.data(), C.data(), Fmo.data(), nullptr, st.t, s);
    for (int64_t m = 0; m < s.nrot; ++m) EXPECT_NEAR(q[m], -B[m], 1e-8) << m;
  }
}

TEST(QmResponseSolver, EdgesOfTheIteration) {
  arena();
  std::mt19937 g(2);
  const Stores st(0.002, 1, true);
  const VoSpace s = qm_vo_space(st.m.n, 5, 3, 0);
  const Vec C = orbital_sets(g, s);
  const Gapped f = gapped(g, C, s, true);
  auto solve = [&](Vec& X, const Vec& B, int K, int maxit) {
    testing::internal::CaptureStdout();
    qm_XHF_1p(X.data(), B.data(), C.data(), f.eorb.data(), f.F.data(), f.Fs.data(), 1e-10,
              {st.t.jst, st.t.kst, st.t.r6st, st.t.zst, st.m.off, st.m.N, 0, 1, 0.7}, qm_vo_space(s.n, 5, 3, 0), K, 0,
              maxit, 1);
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
  };
  Vec B(2 * s.nrot, 1.0), X(2 * s.nrot, 9.0);
  EXPECT_EQ(solve(X, B, 0, 32), "");  // no right-hand side: X untouched
  EXPECT_EQ(X[0], 9.0);
  EXPECT_EQ(solve(X, B, 2, 0), "\n\n");  // no products: zero solutions
  for (double x : X) EXPECT_EQ(x, 0.0);
  std::fill(B.begin(), B.begin() + s.nrot, 0.0);
  const std::string out = solve(X, B, 2, 3);
  EXPECT_EQ(out.substr(0, 2), "*\n");  // a zero right-hand side converges at once
  EXPECT_EQ(out.substr(2), "...\n");   // the limit ends without a further test
  for (int64_t m = 0; m < s.nrot; ++m) EXPECT_EQ(X[m], 0.0);
  int notconv = -1;
  qm_XHF_1p(X.data(), B.data(), C.data(), f.eorb.data(), f.F.data(), f.Fs.data(), 1e-10,
            {st.t.jst, st.t.kst, st.t.r6st, st.t.zst, st.m.off, st.m.N, 0, 1, 0.7}, qm_vo_space(s.n, 5, 3, 0), 2, 0, 3,
            0, &notconv);
  EXPECT_EQ(notconv, 1);  // the second right-hand side stopped at the limit
}

}  // namespace
}  // namespace qv
