// The orbital response of the four-index SCF: for the SCF energy plus a
// correction that depends on the orbitals only (E_c = la tr(P_a A) + lb
// tr(P_b B) in the orthonormal basis), the densities, the tensor derivative
// and the derivative with respect to the basis transformation X must be the
// central differences of E + E_c, each point a fresh SCF in the basis X.
#include "models/am/scf/am_four_index_response.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "am_scf_model.hpp"
#include "models/am/scf/am_four_index_scf.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"

namespace qv::am_four_index_response_test {
namespace {

using test::kE0;
using test::Model;
using test::rnd;
using Vec = std::vector<double>;

class AmDscf : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static bool made = false;
    if (!made) memm(nullptr, uint64_t{16} << 20, 0);
    made = true;
  }
};

struct Correction {
  double la, lb;
  Vec A, B;  // full n x n symmetric
};

struct Solved {
  Vec C, e;
  double E;
};

// SCF in the basis X (full n x n): h and T transformed, unit metric.
Solved scf_in(const Model& m, const Vec& X, int Na, int Nb, const Vec* start) {
  const int n = m.n;
  const int64_t nh = packed_size(n);
  Vec hx(nh, 0.0), Tx(packed_size(nh), 0.0), I(nh, 0.0);
  for (int i = 0; i < n; ++i) I[packed_index(i, i)] = 1.0;
  for (int p = 0; p < n; ++p)
    for (int q = 0; q <= p; ++q)
      for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b) hx[packed_index(p, q)] += X[a + n * p] * X[b + n * q] * m.h[packed_index(a, b)];
  // Quarter transformations over a dense n^4 array.
  const int64_t n2 = int64_t{n} * n, n3 = n2 * n;
  Vec t(n3 * n), u(n3 * n);
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b)
      for (int c = 0; c < n; ++c)
        for (int d = 0; d < n; ++d) t[a + n * b + n2 * c + n3 * d] = m.t(a, b, c, d);
  for (int pass = 0; pass < 4; ++pass) {
    // u(b, c, d, p) = sum_a X(a, p) t(a, b, c, d): rotates the index order.
    for (int64_t bcd = 0; bcd < n3; ++bcd)
      for (int p = 0; p < n; ++p) {
        double s = 0.0;
        for (int a = 0; a < n; ++a) s += X[a + n * p] * t[a + n * bcd];
        u[bcd + n3 * p] = s;
      }
    t.swap(u);
  }
  for (int a = 0; a < n; ++a)
    for (int b = 0; b <= a; ++b)
      for (int c = 0; c < n; ++c)
        for (int d = 0; d <= c; ++d)
          Tx[packed_index(packed_index(a, b), packed_index(c, d))] = t[a + n * b + n2 * c + n3 * d];
  Solved s;
  s.C.assign(n2, 0.0);
  if (start)
    s.C = *start;
  else
    for (int i = 0; i < n; ++i) s.C[i + n * i] = 1.0;
  s.e.assign(n, 0.0);
  s.E = kE0;
  const int offs[2] = {0, n};
  am_EscfN4_1p(I.data(), hx.data(), Tx.data(), nullptr, nullptr, s.C.data(), s.e.data(), &s.E, nullptr, offs, nullptr,
               Na, Nb, n, 1, 0, 400, 0, 0);
  return s;
}

double correction(const Correction& k, const Vec& C, int n, int Na, int Nb) {
  double E = 0.0;
  for (int o = 0; o < Na; ++o)
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        const double cc = C[i + n * o] * C[j + n * o];
        E += k.la * k.A[i + n * j] * cc + (o < Nb ? k.lb * k.B[i + n * j] * cc : 0.0);
      }
  return E;
}

struct Case {
  int Na, Nb;
  double la, lb;
};

TEST_F(AmDscf, DerivativesOfCorrectedEnergyMatchDifferences) {
  const Case cases[] = {{3, 2, 0.3, -0.2}, {2, 2, 0.25, 0.1}, {2, 0, -0.3, 0.0}, {3, 2, 0.0, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "Na " << c.Na << " Nb " << c.Nb << " la " << c.la);
    const Model m(21);
    const int n = m.n;
    uint64_t st = 5;
    Vec X(n * n);
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) X[i + n * j] = (i == j ? 1.0 : 0.0) + 0.2 * rnd(st);
    Correction k{c.la, c.lb, Vec(n * n), Vec(n * n)};
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j) {
        k.A[i + n * j] = k.A[j + n * i] = rnd(st);
        k.B[i + n * j] = k.B[j + n * i] = rnd(st);
      }
    const Solved s0 = scf_in(m, X, c.Na, c.Nb, nullptr);
    // Z = dE_c/dC.
    Vec Z(n * n, 0.0);
    for (int o = 0; o < c.Na; ++o)
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
          Z[i + n * o] += 2.0 * (k.la * k.A[i + n * j] + (o < c.Nb ? k.lb * k.B[i + n * j] : 0.0)) * s0.C[j + n * o];
    const int64_t nh = packed_size(n);
    Vec T = m.T, P(nh), Da(nh, 0.0), Db(nh, 0.0), W(n * n, 0.0);
    am_DscfN4_1p(m.h.data(), T.data(), P.data(), X.data(), s0.C.data(), s0.e.data(), Da.data(), Db.data(), W.data(),
                 Z.data(), c.Na, c.Nb, n, 0, 0);

    Vec dh(nh), dT(m.T.size()), dX(n * n);
    for (auto& x : dh) x = rnd(st);
    for (auto& x : dT) x = rnd(st);
    for (auto& x : dX) x = rnd(st);
    double ah = 0, aT = 0, aX = 0;
    for (int a = 0; a < n; ++a)
      for (int b = 0; b < n; ++b) {
        ah += P[packed_index(a, b)] * dh[packed_index(a, b)];
        aX += W[a + n * b] * dX[a + n * b];
        for (int cc = 0; cc < n; ++cc)
          for (int d = 0; d < n; ++d) {
            const int64_t q = packed_index(packed_index(a, b), packed_index(cc, d));
            aT += T[q] * dT[q];
          }
      }
    auto total = [&](const Model& p, const Vec& Xp) {
      const Solved s = scf_in(p, Xp, c.Na, c.Nb, &s0.C);
      return s.E + correction(k, s.C, n, c.Na, c.Nb);
    };
    auto shifted = [](const Vec& v, const Vec& dv, double x) {
      Vec w = v;
      for (size_t i = 0; i < w.size(); ++i) w[i] += x * dv[i];
      return w;
    };
    const double eps = 1e-4;
    Model mp = m, mm = m;
    mp.h = shifted(m.h, dh, eps);
    mm.h = shifted(m.h, dh, -eps);
    EXPECT_NEAR((total(mp, X) - total(mm, X)) / (2 * eps), ah, 1e-7);
    mp = m;
    mm = m;
    // Every element of T moves: a shorter step keeps the third-order error small.
    const double epsT = 2e-5;
    mp.T = shifted(m.T, dT, epsT);
    mm.T = shifted(m.T, dT, -epsT);
    EXPECT_NEAR((total(mp, X) - total(mm, X)) / (2 * epsT), aT, 1e-7);
    EXPECT_NEAR((total(m, shifted(X, dX, eps)) - total(m, shifted(X, dX, -eps))) / (2 * eps), aX, 1e-7);
  }
}

// Equal orbital energies in every pair: each rotation is skipped and
// counted, the solver stops at once and the densities stay finite.
TEST_F(AmDscf, EqualOrbitalEnergiesAreSkippedAndCounted) {
  const Model m(21);
  const int n = m.n, Na = 3, Nb = 2;
  Vec X(n * n, 0.0), e(n, -0.5), Z(n * n, 0.1);
  for (int i = 0; i < n; ++i) X[i + n * i] = 1.0;
  const Solved s0 = scf_in(m, X, Na, Nb, nullptr);
  const int64_t nh = packed_size(n);
  Vec T = m.T, P(nh), Da(nh, 0.0), Db(nh, 0.0), W(n * n, 0.0);
  testing::internal::CaptureStdout();
  am_DscfN4_1p(m.h.data(), T.data(), P.data(), X.data(), s0.C.data(), e.data(), Da.data(), Db.data(), W.data(),
               Z.data(), Na, Nb, n, 0, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " AM response: 11 rotations of equal orbital energies skipped\n");
  double tr = 0.0;
  for (int i = 0; i < n; ++i) tr += P[packed_index(i, i)];
  EXPECT_NEAR(tr, Na + Nb, 1e-12);  // S = 1: the trace counts the electrons
}

// The orthonormal-basis form: E = E0 + sum_s tr(P_s F0) + 1/2 sum_s
// tr(dP_s G_s(dP)) about the reference Dref, plus the correction. Ptot is
// dE/dF0, -Gsum dE/dDref and T dE/dT, with or without exchange.
TEST_F(AmDscf, OrthonormalFormDerivativesMatchDifferences) {
  struct OCase {
    int Na, Nb, coulomb;
  };
  const OCase cases[] = {{3, 2, 0}, {2, 2, 0}, {3, 2, 1}, {2, 2, 1}};
  for (const OCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "Na " << c.Na << " Nb " << c.Nb << " coulomb " << c.coulomb);
    const Model m(23);
    const int n = m.n;
    const int64_t nh = packed_size(n);
    uint64_t st = 9;
    Vec Dref(nh);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j) Dref[packed_index(i, j)] = (i == j && i < 2 ? 0.9 : 0.0) + 0.05 * rnd(st);
    Correction k{0.3, -0.2, Vec(n * n), Vec(n * n)};
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j) {
        k.A[i + n * j] = k.A[j + n * i] = rnd(st);
        k.B[i + n * j] = k.B[j + n * i] = rnd(st);
      }
    const int offs[2] = {0, n};
    auto run = [&](const Vec& F0, const Vec& D, const Vec& T0, Vec& C, Vec& e) {
      Vec T = T0, Ptot(nh), Gsum(nh);
      double E = kE0;
      am_EscfN4s_1p(T.data(), F0.data(), D.data(), Ptot.data(), Gsum.data(), C.data(), e.data(), &E, nullptr, offs,
                    nullptr, c.Na, c.Nb, n, 1, c.coulomb, 400, 0, 0);
      return E + correction(k, C, n, c.Na, c.Nb);
    };
    Vec C0(n * n, 0.0), e0(n);
    for (int i = 0; i < n; ++i) C0[i + n * i] = 1.0;
    run(m.h, Dref, m.T, C0, e0);
    Vec Z(n * n, 0.0);
    for (int o = 0; o < c.Na; ++o)
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
          Z[i + n * o] += 2.0 * (k.la * k.A[i + n * j] + (o < c.Nb ? k.lb * k.B[i + n * j] : 0.0)) * C0[j + n * o];
    Vec T = m.T, Ptot(nh), Da(nh, 0.0), Db(nh, 0.0), Gsum(nh);
    am_DscfN4s_1p(T.data(), m.h.data(), Dref.data(), Ptot.data(), Da.data(), Db.data(), Gsum.data(), Z.data(),
                  C0.data(), e0.data(), c.Na, c.Nb, n, 0, c.coulomb, 0);

    Vec dF(nh), dD(nh), dT(m.T.size());
    for (auto& x : dF) x = rnd(st);
    for (auto& x : dD) x = rnd(st);
    for (auto& x : dT) x = rnd(st);
    double aF = 0, aD = 0, aT = 0;
    for (int a = 0; a < n; ++a)
      for (int b = 0; b < n; ++b) {
        aF += Ptot[packed_index(a, b)] * dF[packed_index(a, b)];
        aD -= Gsum[packed_index(a, b)] * dD[packed_index(a, b)];
        for (int cc = 0; cc < n; ++cc)
          for (int d = 0; d < n; ++d) {
            const int64_t q = packed_index(packed_index(a, b), packed_index(cc, d));
            aT += T[q] * dT[q];
          }
      }
    auto shifted = [](const Vec& v, const Vec& dv, double x) {
      Vec w = v;
      for (size_t i = 0; i < w.size(); ++i) w[i] += x * dv[i];
      return w;
    };
    auto diff = [&](double eps, int which, const Vec& dv) {
      double E[2];
      for (int sgn = 0; sgn < 2; ++sgn) {
        const double x = sgn == 0 ? eps : -eps;
        Vec C = C0, e(n);
        E[sgn] = run(which == 0 ? shifted(m.h, dv, x) : m.h, which == 1 ? shifted(Dref, dv, x) : Dref,
                     which == 2 ? shifted(m.T, dv, x) : m.T, C, e);
      }
      return (E[0] - E[1]) / (2 * eps);
    };
    // The correction is not stationary in the orbitals: the SCF's own
    // convergence limits short steps, so longer ones with Richardson's
    // extrapolation (error of fourth order).
    auto richardson = [&](double eps, int which, const Vec& dv) {
      return (4.0 * diff(eps / 2, which, dv) - diff(eps, which, dv)) / 3.0;
    };
    EXPECT_NEAR(richardson(4e-4, 0, dF), aF, 1e-7);
    EXPECT_NEAR(richardson(4e-4, 1, dD), aD, 1e-7);
    EXPECT_NEAR(richardson(2e-4, 2, dT), aT, 1e-7);
  }
}

}  // namespace
}  // namespace qv::am_four_index_response_test
