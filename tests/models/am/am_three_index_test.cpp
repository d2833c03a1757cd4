// The three-index kernels and SCF of the AM model: each kernel against its
// element formula summed directly, the Coulomb and exchange builds against
// the energy their weight kernels give, the SCF of one atom in an
// orthonormal basis (where the three-index form holds every element) against
// the four-index SCF, and its derivatives against central differences.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "am_scf_model.hpp"
#include "models/am/scf/am_four_index_scf.hpp"
#include "models/am/scf/am_three_index_contractions.hpp"
#include "models/am/scf/am_three_index_scf.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"

namespace qv::am_three_index_test {
namespace {

using test::kE0;
using test::Model;
using test::rnd;
using Vec = std::vector<double>;

class AmThreeIndex : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static bool made = false;
    if (!made) memm(nullptr, uint64_t{16} << 20, 0);
    made = true;
  }
};

// Row of each packed pair in V3 (-1: not a one-atom pair) and the pairs of
// the rows.
struct Rows {
  std::vector<int> row_of;
  std::vector<int> a, b;
  Rows(const int* offs, int natom) {
    const int n = offs[natom];
    row_of.assign(packed_size(n), -1);
    for (int A = 0; A < natom; ++A)
      for (int i = offs[A]; i < offs[A + 1]; ++i)
        for (int j = offs[A]; j <= i; ++j) {
          row_of[packed_index(i, j)] = int(a.size());
          a.push_back(i);
          b.push_back(j);
        }
  }
  int size() const { return int(a.size()); }
};

double mult(int64_t P, int n) {
  for (int i = 0; i < n; ++i)
    if (packed_index(i, i) == P) return 1.0;
  return 2.0;
}

struct Layout {
  int natom;
  std::vector<int> offs;
};

// n = 1, one atom of three, two atoms of two and three functions.
const Layout kLayouts[] = {{1, {0, 1}}, {1, {0, 3}}, {2, {0, 2, 5}}};

TEST_F(AmThreeIndex, KernelsMatchTheirElementFormulas) {
  for (const Layout& L : kLayouts) {
    const int* offs = L.offs.data();
    const int n = offs[L.natom];
    const int64_t nh = packed_size(n);
    const Rows rows(offs, L.natom);
    SCOPED_TRACE(testing::Message() << "n " << n << " atoms " << L.natom);
    ASSERT_EQ(am_npair3(offs, L.natom), rows.size());
    uint64_t st = 17 + n;
    Vec V3(rows.size() * nh), D(nh), D2(nh), Df(n * n);
    for (auto& x : V3) x = rnd(st);
    for (auto& x : D) x = rnd(st);
    for (auto& x : D2) x = rnd(st);
    for (auto& x : Df) x = rnd(st);
    auto v = [&](int R, int64_t P) { return V3[R * nh + P]; };

    Vec F(nh), F2(nh);
    am_FJn3_1p(F.data(), F2.data(), D.data(), D2.data(), V3.data(), offs, L.natom);
    for (int64_t P = 0; P < nh; ++P) {
      double f2 = 0.0, f = 0.0;
      for (int R = 0; R < rows.size(); ++R) {
        const int64_t Rp = packed_index(rows.a[R], rows.b[R]);
        f2 += mult(Rp, n) * v(R, P) * D[Rp];
      }
      const int R = rows.row_of[P];
      if (R >= 0) {
        for (int64_t Q = 0; Q < nh; ++Q) f += mult(Q, n) * v(R, Q) * D2[Q];
        for (int Qr = 0; Qr < rows.size(); ++Qr) {
          const int64_t Q = packed_index(rows.a[Qr], rows.b[Qr]);
          f -= 0.5 * mult(Q, n) * (v(R, Q) + v(Qr, P)) * D[Q];
        }
      }
      EXPECT_NEAR(F2[P], f2, 1e-12) << "F2 " << P;
      EXPECT_NEAR(F[P], f, 1e-12) << "F " << P;
    }
    if (n == 1) {
      EXPECT_NEAR(F2[0], V3[0] * D[0], 1e-15);
      EXPECT_NEAR(F[0], V3[0] * D2[0] - V3[0] * D[0], 1e-15);
    }

    // The weights: G3 planted first, DJ overwrites it, DK adds to it.
    Vec G3(V3.size(), 7.0);
    am_DJn3_1p(D.data(), D2.data(), G3.data(), offs, L.natom);
    Vec GJ = G3;
    am_DKn3_1p(D.data(), Df.data(), G3.data(), offs, L.natom);
    for (int R = 0; R < rows.size(); ++R) {
      const int a = rows.a[R], b = rows.b[R];
      const int64_t Rp = packed_index(a, b);
      for (int c = 0; c < n; ++c)
        for (int d = 0; d <= c; ++d) {
          const int64_t P = packed_index(c, d);
          const bool one = rows.row_of[P] >= 0;
          const double gj = D[Rp] * D2[P] - (one ? 0.5 * D[Rp] * D[P] : 0.0);
          double gk = -0.5 * (Df[a * n + c] * Df[b * n + d] + Df[a * n + d] * Df[b * n + c]);
          if (one)
            gk += 0.25 * (D[packed_index(a, d)] * D[packed_index(b, c)] + D[packed_index(a, c)] * D[packed_index(b, d)]);
          EXPECT_NEAR(GJ[R * nh + P], gj, 1e-13);
          EXPECT_NEAR(G3[R * nh + P] - GJ[R * nh + P], gk, 1e-13);
        }
    }
  }
}

// The two-electron energy is linear in V3: the half trace of a density with
// its Fock part equals the weights summed against V3 (with the pairs'
// multiplicities). X is any symmetric matrix standing for S^-1/2.
TEST_F(AmThreeIndex, FockBuildsMatchTheWeightKernels) {
  for (const Layout& L : kLayouts) {
    const int* offs = L.offs.data();
    const int n = offs[L.natom];
    const int64_t nh = packed_size(n);
    const Rows rows(offs, L.natom);
    SCOPED_TRACE(testing::Message() << "n " << n << " atoms " << L.natom);
    uint64_t st = 5 + n;
    Vec V3(rows.size() * nh), D(nh), X(nh);
    for (auto& x : V3) x = rnd(st);
    for (auto& x : D) x = rnd(st);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j) X[packed_index(i, j)] = (i == j ? 1.0 : 0.0) + 0.3 * rnd(st);
    auto full = [&](const Vec& A, int i, int j) { return A[packed_index(i, j)]; };
    // XD (column-major, (i, j) at i + n j), P = X D X packed.
    Vec XD(n * n, 0.0), P(nh, 0.0);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        for (int k = 0; k < n; ++k) XD[i + n * j] += full(X, i, k) * full(D, k, j);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j)
        for (int k = 0; k < n; ++k) P[packed_index(i, j)] += XD[i + n * k] * full(X, k, j);
    auto weighted = [&](const Vec& G) {
      double s = 0.0;
      for (int R = 0; R < rows.size(); ++R)
        for (int64_t Q = 0; Q < nh; ++Q)
          s += mult(packed_index(rows.a[R], rows.b[R]), n) * mult(Q, n) * V3[R * nh + Q] * G[R * nh + Q];
      return s;
    };
    auto half_trace = [&](const Vec& F) {
      double s = 0.0;
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) s += 0.5 * full(D, i, j) * F[packed_index(i, j)];
      return s;
    };
    // Coulomb: Jt = J + X T X.
    Vec J(nh), T(nh), G(V3.size());
    am_FJn3_1p(J.data(), T.data(), D.data(), P.data(), V3.data(), offs, L.natom);
    Vec Jt = J;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j)
        for (int k = 0; k < n; ++k)
          for (int l = 0; l < n; ++l) Jt[packed_index(i, j)] += full(X, i, k) * full(T, k, l) * full(X, l, j);
    am_DJn3_1p(D.data(), P.data(), G.data(), offs, L.natom);
    EXPECT_NEAR(half_trace(Jt), weighted(G), 1e-11);
    // Exchange: Kt = K + (X U + U^T X)/2.
    Vec K(nh), U(n * n);
    am_FKn3_1p(K.data(), U.data(), D.data(), XD.data(), V3.data(), offs, L.natom);
    Vec Kt = K;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j)
        for (int k = 0; k < n; ++k)
          Kt[packed_index(i, j)] += 0.5 * (full(X, i, k) * U[k + n * j] + U[k + n * i] * full(X, k, j));
    std::fill(G.begin(), G.end(), 0.0);
    am_DKn3_1p(D.data(), XD.data(), G.data(), offs, L.natom);
    EXPECT_NEAR(half_trace(Kt), weighted(G), 1e-11);
  }
}

// V3 rows from the model's four-index tensor: row R holds (R|P).
Vec three_index(const Model& m, const int* offs, int natom) {
  const Rows rows(offs, natom);
  const int64_t nh = packed_size(m.n);
  Vec V3(rows.size() * nh);
  for (int R = 0; R < rows.size(); ++R)
    for (int64_t P = 0; P < nh; ++P)
      V3[R * nh + P] = m.T[packed_index(packed_index(rows.a[R], rows.b[R]), P)];
  return V3;
}

struct Run3 {
  Vec C, e, dS, P, G3;
  double E = kE0;
};

Run3 scf3(const Model& m, const Vec& V3, const int* offs, int natom, int Na, int Nb, const Vec* start = nullptr,
          int maxit = 300, int print = 0) {
  const int n = m.n;
  Run3 r;
  r.C.assign(n * n, 0.0);
  if (start)
    r.C = *start;
  else
    for (int i = 0; i < n; ++i) r.C[i + n * i] = 1.0;
  r.e.assign(n, 0.0);
  r.dS.assign(packed_size(n), 0.0);
  r.P.assign(packed_size(n), 0.0);
  r.G3.assign(V3.size(), 0.0);
  am_EscfN3_1p(m.S.data(), m.h.data(), V3.data(), r.dS.data(), r.P.data(), r.G3.data(), r.C.data(), r.e.data(), &r.E,
               nullptr, offs, Na, Nb, n, natom, maxit, print);
  return r;
}

struct Shell {
  int Na, Nb;
};
const Shell kShells[] = {{2, 2}, {3, 2}, {3, 1}};

// One atom whose functions are orthonormal: every pair lies on the atom, so
// the three-index energy is the whole Hartree-Fock energy.
TEST_F(AmThreeIndex, OneOrthonormalAtomIsTheFourIndexScf) {
  Model m(11);
  for (int i = 0; i < m.n; ++i)
    for (int j = 0; j <= i; ++j) m.S[packed_index(i, j)] = i == j ? 1.0 : 0.0;
  const int offs[2] = {0, m.n};
  const Vec V3 = three_index(m, offs, 1);
  for (const Shell& s : kShells) {
    SCOPED_TRACE(testing::Message() << "Na " << s.Na << " Nb " << s.Nb);
    const Run3 r = scf3(m, V3, offs, 1, s.Na, s.Nb);
    Vec C(m.n * m.n, 0.0), e(m.n), T = m.T, dS(packed_size(m.n)), P(packed_size(m.n));
    for (int i = 0; i < m.n; ++i) C[i + m.n * i] = 1.0;
    double E = kE0;
    am_EscfN4_1p(m.S.data(), m.h.data(), T.data(), dS.data(), P.data(), C.data(), e.data(), &E, nullptr, offs,
                 nullptr, s.Na, s.Nb, m.n, 1, 0, 300, 0, 0);
    EXPECT_NEAR(r.E, E, 1e-10);
    for (int i = 0; i < m.n; ++i) EXPECT_NEAR(r.e[i], e[i], 1e-7) << i;
  }
}

// One pass (the hub's choice for one atom) canonicalises the start, takes
// no step and, far from the minimum, says it has not converged.
TEST_F(AmThreeIndex, ShortRunsCanonicaliseAndReportNonConvergence) {
  const Model m(3);
  const int offs[3] = {0, 3, m.n};
  const Vec V3 = three_index(m, offs, 2);
  testing::internal::CaptureStdout();
  const Run3 one = scf3(m, V3, offs, 2, 2, 2, nullptr, 1, 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(" it=  0: E="), std::string::npos);
  EXPECT_EQ(out.find(" it=  1:"), std::string::npos);
  EXPECT_NE(out.find(" AM SCF not converged"), std::string::npos);
  // The energy of the unit start (its occupied space is unchanged by the
  // canonicalisation) above the converged one.
  const Run3 full = scf3(m, V3, offs, 2, 2, 2);
  EXPECT_GT(one.E, full.E + 1e-4);
  EXPECT_LE(one.e[0], one.e[1]);  // each block's energies ascending
  for (int i = 3; i < m.n; ++i) EXPECT_LE(one.e[i - 1], one.e[i]);
  testing::internal::CaptureStdout();
  scf3(m, V3, offs, 2, 2, 2, nullptr, 300, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout().find("not converged"), std::string::npos);
}

// dE/dH, dE/dS and dE/dV3 (sums over ordered pairs) against central
// differences of the converged energy along random directions; two atoms
// over a non-orthogonal basis.
TEST_F(AmThreeIndex, DerivativesMatchDifferencesOfTheEnergy) {
  const Model m(3);
  const int n = m.n;
  const int offs[3] = {0, 3, n};
  const Vec V3 = three_index(m, offs, 2);
  const Rows rows(offs, 2);
  const int64_t nh = packed_size(n);
  for (const Shell& s : kShells) {
    SCOPED_TRACE(testing::Message() << "Na " << s.Na << " Nb " << s.Nb);
    const Run3 r = scf3(m, V3, offs, 2, s.Na, s.Nb);
    uint64_t st = 99;
    Vec dh(nh), dS(nh), dV(V3.size());
    for (auto& x : dh) x = rnd(st);
    for (auto& x : dS) x = rnd(st);
    for (auto& x : dV) x = rnd(st);
    double ah = 0, aS = 0, aV = 0;
    for (int64_t P = 0; P < nh; ++P) {
      ah += mult(P, n) * r.P[P] * dh[P];
      aS += mult(P, n) * r.dS[P] * dS[P];
    }
    for (int R = 0; R < rows.size(); ++R)
      for (int64_t P = 0; P < nh; ++P)
        aV += mult(packed_index(rows.a[R], rows.b[R]), n) * mult(P, n) * r.G3[R * nh + P] * dV[R * nh + P];
    const double eps = 1e-4;
    auto shifted = [](const Vec& v, const Vec& dv, double x) {
      Vec w = v;
      for (size_t i = 0; i < w.size(); ++i) w[i] += x * dv[i];
      return w;
    };
    auto energy = [&](const Vec& h, const Vec& S, const Vec& V) {
      Model p = m;
      p.h = h;
      p.S = S;
      return scf3(p, V, offs, 2, s.Na, s.Nb, &r.C).E;
    };
    EXPECT_NEAR((energy(shifted(m.h, dh, eps), m.S, V3) - energy(shifted(m.h, dh, -eps), m.S, V3)) / (2 * eps), ah,
                1e-7);
    EXPECT_NEAR((energy(m.h, shifted(m.S, dS, eps), V3) - energy(m.h, shifted(m.S, dS, -eps), V3)) / (2 * eps), aS,
                1e-7);
    EXPECT_NEAR((energy(m.h, m.S, shifted(V3, dV, eps)) - energy(m.h, m.S, shifted(V3, dV, -eps))) / (2 * eps), aV,
                1e-7);
  }
}

// The polarisability of a closed shell against second differences of the
// converged energy in a uniform field (H + F_k R_k): alpha = -d2E/dF_k dF_l;
// an open shell gives zero.
TEST_F(AmThreeIndex, PolarisabilityIsTheSecondFieldDerivative) {
  const Model m(7);
  const int n = m.n;
  const int offs[3] = {0, 2, n};
  const Vec V3 = three_index(m, offs, 2);
  const int64_t nh = packed_size(n);
  uint64_t st = 41;
  Vec R(3 * nh);
  for (auto& x : R) x = 0.5 * rnd(st);
  const Run3 r = scf3(m, V3, offs, 2, 2, 2);
  double alpha[9];
  am_AscfN3_1p(m.S.data(), R.data(), V3.data(), r.C.data(), r.e.data(), alpha, offs, 2, 2, n, 2, 0);
  auto energy = [&](double fk, int k, double fl, int l) {
    Model p = m;
    for (int64_t t = 0; t < nh; ++t) p.h[t] += fk * R[k * nh + t] + fl * R[l * nh + t];
    return scf3(p, V3, offs, 2, 2, 2, &r.C).E;
  };
  const double f = 1e-3;
  for (int k = 0; k < 3; ++k)
    for (int l = 0; l < 3; ++l) {
      const double d2 =
          (energy(f, k, f, l) - energy(f, k, -f, l) - energy(-f, k, f, l) + energy(-f, k, -f, l)) / (4 * f * f);
      EXPECT_NEAR(alpha[k + 3 * l], -d2, 1e-5 * (1.0 + std::fabs(d2))) << k << " " << l;
    }
  const Run3 o = scf3(m, V3, offs, 2, 3, 2);
  double zero[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  am_AscfN3_1p(m.S.data(), R.data(), V3.data(), o.C.data(), o.e.data(), zero, offs, 3, 2, n, 2, 0);
  for (double z : zero) EXPECT_EQ(z, 0.0);
}

}  // namespace
}  // namespace qv::am_three_index_test
