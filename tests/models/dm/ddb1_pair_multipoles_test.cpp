// The DDb1 pair multipole kernel: closed forms (v along and across the
// bond, the trace potential as the tensor's trace, the exchange of the
// atoms), and every derivative form against central differences of the one
// it differentiates, also through the check routine.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "models/dm/drivers/dm_cmb1.hpp"
#include "models/dm/drivers/dm_qddb11.hpp"
#include "models/dm/drivers/dm_qmb.hpp"
#include "models/dm/drivers/dm_qmddb1.hpp"
#include "models/dm/electronic/dm_num.hpp"
#include "models/dm/dm_fixture.hpp"

namespace qv {
namespace {

// With this step the truncation error of a central difference is of order 1e-10 and the rounding
// error of order 1e-11 for values near 1, so the tolerance leaves room for both.
constexpr double kH = 1e-5, kTol = 1e-8;

// One input for the kernel: the vector v and a direction dv for it, the two atom positions, and
// the weights u0, u5 and u7 that turn tau, q2 and q3 into one scalar. v and dv are in the order z,
// x, y, while the positions are in x, y, z. The numbers have no symmetry, so exchanged components
// do not cancel out.
struct Pair {
  double v[3] = {0.4, -0.7, 0.3}, dv[3] = {0.2, 0.5, -0.6};
  double rA[3] = {0.3, -0.2, 1.1}, rB[3] = {-1.2, 0.9, -0.4};
  double u0 = 0.35, u5[5] = {0.2, -0.4, 0.3, 0.5, -0.1}, u7[7] = {0.1, 0.3, -0.2, 0.4, -0.5, 0.25, 0.15};
};

// E = u0 tau + u5 . q2 + u7 . q3 and the v-gradient at p.
double contraction(const Pair& p) {
  double tau, q2[5], q3[7];
  dm_qddb11(&tau, q2, q3, p.v, p.rA, p.rB);
  double E = p.u0 * tau;
  for (int r = 0; r < 5; ++r) E += p.u5[r] * q2[r];
  for (int m = 0; m < 7; ++m) E += p.u7[m] * q3[m];
  return E;
}
// Packs the kernel's output into one vector so that differ can treat it as a whole: tau at 0, q2
// at 1 to 5 and q3 at 6 to 12.
std::vector<double> values(const Pair& p) {
  std::vector<double> out(13);
  dm_qddb11(&out[0], &out[1], &out[6], p.v, p.rA, p.rB);
  return out;
}
// Gradient of the contraction over v, with the positions held fixed.
std::vector<double> vgrad(const Pair& p) {
  std::vector<double> g(3, 0.0);
  dm_uddb11(&p.u0, p.u5, p.u7, g.data(), p.v, p.rA, p.rB);
  return g;
}
// Gradient of the contraction over the position of the first atom, the one that differ shifts.
std::vector<double> rgrad(const Pair& p) {
  std::vector<double> g(3, 0.0);
  dm_qddb11g(g.data(), &p.u0, p.u5, p.u7, p.v, p.rA, p.rB);
  return g;
}

// Central difference along v + t dv (which = 0) or rA_k (1).
std::vector<double> differ(const std::function<std::vector<double>(const Pair&)>& f, const Pair& p, int which, int k) {
  Pair a = p, b = p;
  if (which == 0)
    for (int c = 0; c < 3; ++c) a.v[c] += kH * p.dv[c], b.v[c] -= kH * p.dv[c];
  else
    a.rA[k] += kH, b.rA[k] -= kH;
  std::vector<double> x = f(a), y = f(b);
  for (size_t c = 0; c < x.size(); ++c) x[c] = (x[c] - y[c]) / (2 * kH);
  return x;
}

TEST(DmDDb1PairMultipoles, ClosedForms) {
  const Pair p;
  const double d[3] = {p.rA[0] - p.rB[0], p.rA[1] - p.rB[1], p.rA[2] - p.rB[2]};
  const double r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  const double u[3] = {d[0] / r, d[1] / r, d[2] / r};
  // Along the bond (v in the order z, x, y): tau = 2 a^2, q2 that of a^2 (I - u u^T).
  const double a = 0.8, along[3] = {a * u[2], a * u[0], a * u[1]};
  double tau, q2[5], q3[7];
  dm_qddb11(&tau, q2, q3, along, p.rA, p.rB);
  EXPECT_NEAR(tau, 2 * a * a, 1e-14);
  // Maps an index in the z, x, y order of v to its place in the x, y, z order of u. T6 is thus
  // filled as a lower triangle in the order of v before dm_d211 reduces its six elements to five.
  const int cart[3] = {2, 0, 1};
  double T6[6], ref[5];
  for (int i = 0, k = 0; i < 3; ++i)
    for (int j = 0; j <= i; ++j, ++k) T6[k] = a * a * ((i == j ? 1 : 0) - u[cart[i]] * u[cart[j]]);
  dm_d211(ref, T6);
  for (int k = 0; k < 5; ++k) EXPECT_NEAR(q2[k], ref[k], 1e-14) << k;
  // Across the bond: tau = |v|^2.
  const double w[3] = {0.5, 0.3, 0.2};
  // w is in z, x, y order; c is the same vector in x, y, z order, (0.3, 0.2, 0.5), so that s is
  // its true projection on the bond. Taking s u off w, back in z, x, y order, leaves the part
  // across the bond.
  const double c[3] = {w[1], w[2], w[0]};
  const double s = c[0] * u[0] + c[1] * u[1] + c[2] * u[2];
  const double perp[3] = {w[0] - s * u[2], w[1] - s * u[0], w[2] - s * u[1]};
  dm_qddb11(&tau, q2, q3, perp, p.rA, p.rB);
  EXPECT_NEAR(tau, perp[0] * perp[0] + perp[1] * perp[1] + perp[2] * perp[2], 1e-14);
  // Exchanging the atoms: tau and q2 stay, q3 changes sign; scaling by 2 gives 4 times.
  double tb, qb[5], ob[7], ts, qs[5], os[7];
  // Recomputed at p.v, because the calls above left the values for the vector across the bond in
  // tau, q2 and q3.
  dm_qddb11(&tau, q2, q3, p.v, p.rA, p.rB);
  dm_qddb11(&tb, qb, ob, p.v, p.rB, p.rA);
  const double v2[3] = {2 * p.v[0], 2 * p.v[1], 2 * p.v[2]};
  dm_qddb11(&ts, qs, os, v2, p.rA, p.rB);
  EXPECT_NEAR(tb, tau, 1e-14);
  EXPECT_NEAR(ts, 4 * tau, 1e-13);
  for (int k = 0; k < 5; ++k) EXPECT_NEAR(qb[k], q2[k], 1e-14) << k;
  for (int k = 0; k < 7; ++k) EXPECT_NEAR(ob[k], -q3[k], 1e-14) << k;
  for (int k = 0; k < 7; ++k) EXPECT_NEAR(os[k], 4 * q3[k], 1e-13) << k;
  // The v-gradient of the quadratic contraction: g . v = 2 (u0 tau + u5 . q2).
  double g[3] = {0, 0, 0}, t2, q22[5];
  // The contraction is of second degree in v, so Euler's theorem ties the gradient to the value
  // without a difference step. That permits the tight tolerance below.
  dm_u2ddb11(&p.u0, p.u5, g, p.v, p.rA, p.rB);
  dm_q2ddb11(&t2, q22, p.v, p.rA, p.rB);
  double E2 = p.u0 * t2;
  for (int k = 0; k < 5; ++k) E2 += p.u5[k] * q22[k];
  EXPECT_NEAR(g[0] * p.v[0] + g[1] * p.v[1] + g[2] * p.v[2], 2 * E2, 1e-13);
}

TEST(DmDDb1PairMultipoles, DerivativeForms) {
  const Pair p;
  // Along dv.
  double dt, dq2[5], dq3[7];
  // Gives the derivatives of tau, q2 and q3 along dv in one call; they are compared with the
  // slices of the packed difference that start at 0, 1 and 6.
  dm_qdxb11(&dt, dq2, dq3, p.v, p.dv, p.rA, p.rB);
  const std::vector<double> dval = differ(values, p, 0, 0);
  EXPECT_NEAR(dt, dval[0], kTol);
  for (int k = 0; k < 5; ++k) EXPECT_NEAR(dq2[k], dval[1 + k], kTol) << k;
  for (int k = 0; k < 7; ++k) EXPECT_NEAR(dq3[k], dval[6 + k], kTol) << k;
  // The v-gradient, and its derivative along dv.
  const std::vector<double> g = vgrad(p);
  for (int c = 0; c < 3; ++c) {
    Pair a = p, b = p;
    a.v[c] += kH, b.v[c] -= kH;
    EXPECT_NEAR(g[c], (contraction(a) - contraction(b)) / (2 * kH), kTol) << c;
  }
  double gd[3] = {0, 0, 0};
  // The gradient is linear in v, so its derivative along dv does not depend on v, and a null
  // pointer can stand in the place of v.
  dm_udxb11(&p.u0, p.u5, p.u7, gd, nullptr, p.dv, p.rA, p.rB);
  const std::vector<double> dg = differ(vgrad, p, 0, 0);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(gd[c], dg[c], kTol) << c;
  // Coordinate forms.
  double Dt[3], Dq2[15], Dq3[21], Y9[9] = {0}, h6[6] = {0};
  dm_qddb11x(Dt, Dq2, Dq3, p.v, p.rA, p.rB);
  dm_uddb11x(&p.u0, p.u5, p.u7, Y9, p.v, p.rA, p.rB);
  dm_qddb11h(h6, &p.u0, p.u5, p.u7, p.v, p.rA, p.rB);
  const std::vector<double> G = rgrad(p);
  for (int k = 0; k < 3; ++k) {
    const std::vector<double> dv = differ(values, p, 1, k);
    EXPECT_NEAR(Dt[k], dv[0], kTol) << k;
    for (int r = 0; r < 5; ++r) EXPECT_NEAR(Dq2[5 * k + r], dv[1 + r], kTol) << k << " " << r;
    for (int m = 0; m < 7; ++m) EXPECT_NEAR(Dq3[7 * k + m], dv[6 + m], kTol) << k << " " << m;
    const std::vector<double> dy = differ(vgrad, p, 1, k);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(Y9[3 * k + c], dy[c], kTol) << k << " " << c;
    // differ expects a function that returns a vector, so the scalar is wrapped in one of length
    // 1.
    const double dE = differ([](const Pair& a) { return std::vector<double>{contraction(a)}; }, p, 1, k)[0];
    EXPECT_NEAR(G[k], dE, kTol) << k;
    const std::vector<double> dG = differ(rgrad, p, 1, k);
    for (int l = 0; l < 3; ++l) {
      // Looks up the symmetric element in the lower triangle: k = 1, l = 2 reads h6[2 * 3 / 2 + 1]
      // = h6[4]. Running over both orders of k and l compares each off-diagonal element with two
      // separate differences.
      const double h = k >= l ? h6[k * (k + 1) / 2 + l] : h6[l * (l + 1) / 2 + k];
      EXPECT_NEAR(h, dG[l], kTol) << k << " " << l;
    }
  }
  // The check routine.
  Pair q = p;
  testing::internal::CaptureStdout();
  dm_qddb11g_test(&q.u0, q.u5, q.u7, q.v, q.rA, q.rB);
  const std::string out = testing::internal::GetCapturedStdout();
  int count = 0;
  for (size_t at = out.find(" ("); at != std::string::npos; at = out.find(" (", at + 1), ++count)
    EXPECT_LT(std::fabs(std::strtod(out.c_str() + at + 2, nullptr)), 1e-7);
  // Without the count, a routine that printed nothing would pass the loop above.
  EXPECT_EQ(count, 3);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(q.rA[k], p.rA[k]);
}

// The pair part of the multipoles of a molecule of the dd1 test set (C, O,
// H, C: 11 pairs C-O, C-C, O-C and mixed ones with the hydrogen).
TEST(DmDDb1PairMultipoles, PairPartOfTheMultipoles) {
  test::dm_arena();
  DmData* P = test::dm_dd1_fixture_block();
  ASSERT_NE(P, nullptr);
  const int n = 4;
  const int32_t Z[n] = {6, 8, 1, 6};
  const double R[3 * n] = {0.1, -0.2, 0.3, 2.6, 0.4, -0.2, -0.7, 1.9, 0.4, -0.9, -1.6, 1.8};
  int32_t el[n], oc[n], L[n], nm;
  // Setup runs in order: dm_num gives el, from which dm_Lo fills oc and dm_L fills L and the total
  // number of multipole components nm. The array sizes below follow from these.
  ASSERT_EQ(dm_num(el, nullptr, nullptr, Z, P, n), 0);
  dm_Lo(oc, nullptr, el, P, n);
  dm_L(L, &nm, nullptr, el, P, n);
  const int n1 = dm_n1(oc, n), nt = dm_nt(n, n1, 0);
  ASSERT_EQ(n1, 3);
  ASSERT_GT(nm, 0);
  std::vector<double> X(nt), Xd(nt), U(nm);
  // X is the point, Xd a direction in the variables, and U below a set of weights over the
  // multipoles. They are deliberately uneven, so that terms do not cancel by chance.
  for (int k = 0; k < nt; ++k) X[k] = 0.3 + 0.4 * std::sin(1.7 * k + 0.3), Xd[k] = std::cos(1.1 * k + 0.2);
  for (int k = 0; k < nm; ++k) U[k] = std::sin(0.9 * k + 0.5);
  // The pair multipoles as a function of the variables alone, at the fixed geometry R.
  auto Q = [&](const std::vector<double>& x) {
    std::vector<double> q(nm, 0.0);
    dm_qmb(q.data(), x.data(), R, oc, L, el, P, n);
    return q;
  };
  // The gradient of U . Q over the variables, at the same geometry.
  auto G = [&](const std::vector<double>& x) {
    std::vector<double> g(nt, 0.0);
    dm_umb(U.data(), g.data(), x.data(), R, oc, L, el, P, n);
    return g;
  };
  // Central difference of f at X along Xd. Like the analytic forms it is compared with, it is not
  // divided by the length of Xd.
  auto along = [&](const std::function<std::vector<double>(const std::vector<double>&)>& f) {
    std::vector<double> a = X, b = X;
    for (int k = 0; k < nt; ++k) a[k] += kH * Xd[k], b[k] -= kH * Xd[k];
    std::vector<double> fa = f(a), fb = f(b);
    for (size_t k = 0; k < fa.size(); ++k) fa[k] = (fa[k] - fb[k]) / (2 * kH);
    return fa;
  };
  // Coordinate forms against differences over each coordinate.
  {
    const int n3 = 3 * n;
    std::vector<double> Rv(R, R + 3 * n), Qx(size_t(n3) * nm, 0.0), Gc(n3, 0.0), Hc(size_t(n3) * (n3 + 1) / 2, 0.0),
        Mx(size_t(n3) * nt, 0.0);
    // Qr, Gr and Ur hold X fixed and vary the geometry instead: the multipoles, the coordinate
    // gradient of U . Q, and its gradient over the variables.
    auto Qr = [&](const std::vector<double>& r) {
      std::vector<double> q(nm, 0.0);
      dm_qmb(q.data(), X.data(), r.data(), oc, L, el, P, n);
      return q;
    };
    auto Gr = [&](const std::vector<double>& r) {
      std::vector<double> g(n3, 0.0);
      dm_embx(g.data(), U.data(), X.data(), r.data(), oc, L, el, P, n);
      return g;
    };
    auto Ur = [&](const std::vector<double>& r) {
      std::vector<double> g(nt, 0.0);
      dm_umb(U.data(), g.data(), X.data(), r.data(), oc, L, el, P, n);
      return g;
    };
    // Qx has one row of nm multipoles per coordinate and Mx one row of nt variables; Hc is a
    // packed triangle of 12 * 13 / 2 = 78 elements.
    dm_qmbx(Qx.data(), X.data(), R, oc, L, el, P, n);
    dm_embx(Gc.data(), U.data(), X.data(), R, oc, L, el, P, n);
    dm_embxx(Hc.data(), U.data(), X.data(), R, oc, L, el, P, n);
    dm_umbx(U.data(), Mx.data(), X.data(), R, oc, L, el, P, nt, n);
    for (int c = 0; c < n3; ++c) {
      std::vector<double> a = Rv, b = Rv;
      a[c] += kH, b[c] -= kH;
      // One pair of shifted geometries serves the three comparisons: qa and qb for Qx, ga and gb
      // for Hc, ua and ub for Mx.
      const std::vector<double> qa = Qr(a), qb = Qr(b), ga = Gr(a), gb = Gr(b), ua = Ur(a), ub = Ur(b);
      double ug = 0;
      for (int k = 0; k < nm; ++k) {
        const double d = (qa[k] - qb[k]) / (2 * kH);
        EXPECT_NEAR(Qx[size_t(c) * nm + k], d, kTol) << c << " " << k;
        // Sums the analytic rows, not the differences, so Gc can be held to 1e-13 below: both
        // sides are then free of step error.
        ug += U[k] * Qx[size_t(c) * nm + k];
      }
      EXPECT_NEAR(Gc[c], ug, 1e-13) << c;
      for (int r = 0; r < n3; ++r) {
        const double h = c >= r ? Hc[size_t(c) * (c + 1) / 2 + r] : Hc[size_t(r) * (r + 1) / 2 + c];
        EXPECT_NEAR(h, (ga[r] - gb[r]) / (2 * kH), 1e-7) << c << " " << r;
      }
      for (int k = 0; k < nt; ++k) EXPECT_NEAR(Mx[size_t(c) * nt + k], (ua[k] - ub[k]) / (2 * kH), kTol) << c << " " << k;
    }
    // The multipole Hessian and mixed block must hold something sizeable; two blocks of zeros
    // would also agree with each other.
    double hmax = 0, mmax = 0;
    for (double v : Hc) hmax = std::fmax(hmax, std::fabs(v));
    for (double v : Mx) mmax = std::fmax(mmax, std::fabs(v));
    EXPECT_GT(hmax, 1e-3);
    EXPECT_GT(mmax, 1e-3);
    testing::internal::CaptureStdout();
    dm_qmb_test(U.data(), X.data(), Rv.data(), oc, L, el, P, n);
    const std::string out = testing::internal::GetCapturedStdout();
    int count = 0;
    for (size_t at = out.find("max="); at != std::string::npos; at = out.find("max=", at + 1), ++count)
      EXPECT_LT(std::strtod(out.c_str() + at + 4, nullptr), 1e-5);
    EXPECT_EQ(count, n3);
  }
  std::vector<double> Qd(nm, 0.0), Gd(nt, 0.0), Gd2(nt, 0.0);
  // Qd is J Xd, where J is the derivative of the multipoles over the variables, while G gives J^T
  // U. The two are checked against differences and then against each other.
  dm_qmxb(Qd.data(), X.data(), Xd.data(), R, oc, L, el, P, n);
  const std::vector<double> dQ = along(Q), g = G(X);
  double qmax = 0;
  for (int k = 0; k < nm; ++k) {
    EXPECT_NEAR(Qd[k], dQ[k], kTol) << k;
    qmax = std::fmax(qmax, std::fabs(Qd[k]));
  }
  EXPECT_GT(qmax, 1e-3);
  // The transpose: U . Qd = Xd . g, and g is the gradient of U . Q.
  double lhs = 0, rhs = 0;
  for (int k = 0; k < nm; ++k) lhs += U[k] * Qd[k];
  for (int k = 0; k < nt; ++k) rhs += Xd[k] * g[k];
  // U . (J Xd) equals (J^T U) . Xd exactly, so the tolerance covers rounding alone and scales with
  // the size of the sum.
  EXPECT_NEAR(lhs, rhs, 1e-13 * (1 + std::fabs(lhs)));
  // The first n1 variables are the angles; they do not enter the pair part, so their gradient must
  // be exactly zero and the differences start at n1.
  for (int k = 0; k < n1; ++k) EXPECT_EQ(g[k], 0.0);
  for (int k = n1; k < nt; ++k) {
    std::vector<double> a = X, b = X;
    a[k] += kH, b[k] -= kH;
    const std::vector<double> qa = Q(a), qb = Q(b);
    double d = 0;
    for (int c = 0; c < nm; ++c) d += U[c] * (qa[c] - qb[c]) / (2 * kH);
    EXPECT_NEAR(g[k], d, kTol) << k;
  }
  // The derivative of the gradient, the same at any X.
  dm_umxb(U.data(), Gd.data(), X.data(), Xd.data(), R, oc, L, el, P, n);
  const std::vector<double> dG = along(G);
  for (int k = 0; k < nt; ++k) EXPECT_NEAR(Gd[k], dG[k], kTol) << k;
  const std::vector<double> X2(nt, 0.7);
  dm_umxb(U.data(), Gd2.data(), X2.data(), Xd.data(), R, oc, L, el, P, n);
  for (int k = 0; k < nt; ++k) EXPECT_NEAR(Gd2[k], Gd[k], 1e-15) << k;
  arena_free(P);
}

// The atomic multipoles of the DDb1 state: every form against central
// differences of the multipoles and of the contraction U . mu.
TEST(DmDDb1PairMultipoles, AtomicMultipolesOfTheState) {
  test::dm_arena();
  DmData* P = test::dm_dd1_fixture_block();
  ASSERT_NE(P, nullptr);
  const int n = 4, n3 = 12;
  const int32_t Z[n] = {6, 8, 1, 6};
  const double R0[3 * n] = {0.1, -0.2, 0.3, 2.6, 0.4, -0.2, -0.7, 1.9, 0.4, -0.9, -1.6, 1.8};
  int32_t el[n], oc[n], L[n], M;
  ASSERT_EQ(dm_num(el, nullptr, nullptr, Z, P, n), 0);
  dm_Lo(oc, nullptr, el, P, n);
  dm_L(L, &M, nullptr, el, P, n);
  // The state vector is longer than the nt angles and pair variables: n and 9 n1 further elements
  // follow. x and V are left at zero there, while the gradients still have the full length m.
  const int n1 = dm_n1(oc, n), nt = dm_nt(n, n1, 0), m = nt + n + 9 * n1;
  // c is a second, separate input with one value per atom, and Pc a direction for it, used
  // together with V at the end.
  std::vector<double> x(m, 0.0), V(m, 0.0), U(M), c = {4.1, 5.9, 0.95, 3.8}, Pc = {0.3, -0.2, 0.5, 0.1};
  for (int k = 0; k < nt; ++k) x[k] = 0.3 + 0.3 * std::sin(1.7 * k + 0.3), V[k] = std::cos(1.1 * k + 0.2);
  for (int k = 0; k < M; ++k) U[k] = std::sin(0.9 * k + 0.5);
  // The multipoles mu and the three gradients of the one scalar U . mu: G over the state vector,
  // phi over c and Pg over the coordinates.
  struct Out {
    std::vector<double> mu, G, phi, Pg;
  };
  // Computes the multipoles and gradients at one point. The gradient arrays are made anew and zero
  // in each call, so nothing carries over between shifted points.
  auto eval = [&](const std::vector<double>& xv, const std::vector<double>& cv, const std::vector<double>& R) {
    Out o{std::vector<double>(M), std::vector<double>(m, 0.0), std::vector<double>(n, 0.0), std::vector<double>(n3, 0.0)};
    dm_qmDDb1(o.mu.data(), xv.data(), cv.data(), R.data(), oc, L, el, P, n);
    dm_umDDb1(U.data(), o.G.data(), xv.data(), o.phi.data(), cv.data(), R.data(), oc, L, el, P, n);
    dm_qmDDb1g(o.Pg.data(), U.data(), xv.data(), cv.data(), R.data(), oc, L, el, P, n);
    return o;
  };
  // Brings the multipoles down to the scalar whose differences check G, phi and Pg.
  auto Umu = [&](const Out& o) {
    double s = 0;
    for (int k = 0; k < M; ++k) s += U[k] * o.mu[k];
    return s;
  };
  const std::vector<double> R(R0, R0 + 3 * n);
  const Out o0 = eval(x, c, R);
  // Variable and charge gradients.
  for (int i = 0; i < nt + n; ++i) {
    std::vector<double> xp = x, xm = x, cp = c, cm = c;
    if (i < nt)
      xp[i] += kH, xm[i] -= kH;
    else
      cp[i - nt] += kH, cm[i - nt] -= kH;
    // The sum scales with the values in c, which reach 5.9, so the tolerance grows with the
    // derivative.
    const double d = (Umu(eval(xp, cp, R)) - Umu(eval(xm, cm, R))) / (2 * kH);
    EXPECT_NEAR(i < nt ? o0.G[i] : o0.phi[i - nt], d, 1e-7 * (1 + std::fabs(d))) << i;
  }
  // Coordinate forms.
  std::vector<double> muX(size_t(n3) * M, 0.0), H(size_t(n3) * (n3 + 1) / 2, 0.0), X(size_t(n3) * m, 0.0),
      Y(size_t(n3) * n, 0.0);
  // muX, X and Y have one row per coordinate, of M multipoles, m state elements and n atoms; H is
  // the packed lower triangle over the 12 coordinates.
  dm_qmDDb1x(muX.data(), x.data(), c.data(), R.data(), oc, L, el, P, n);
  dm_qmDDb1h(H.data(), U.data(), x.data(), c.data(), R.data(), oc, L, el, P, n);
  dm_umDDb1x(U.data(), X.data(), x.data(), Y.data(), c.data(), R.data(), oc, L, el, P, m, n);
  for (int q = 0; q < n3; ++q) {
    std::vector<double> a = R, b = R;
    a[q] += kH, b[q] -= kH;
    // Both evaluations return the multipoles and the gradients, so the two shifted geometries are
    // enough to check the five coordinate forms of this loop.
    const Out oa = eval(x, c, a), ob = eval(x, c, b);
    EXPECT_NEAR(o0.Pg[q], (Umu(oa) - Umu(ob)) / (2 * kH), 1e-7) << q;
    for (int k = 0; k < M; ++k) EXPECT_NEAR(muX[size_t(q) * M + k], (oa.mu[k] - ob.mu[k]) / (2 * kH), 1e-7) << q;
    for (int k = 0; k < m; ++k) EXPECT_NEAR(X[size_t(q) * m + k], (oa.G[k] - ob.G[k]) / (2 * kH), 1e-7) << q << " " << k;
    for (int k = 0; k < n; ++k) EXPECT_NEAR(Y[size_t(q) * n + k], (oa.phi[k] - ob.phi[k]) / (2 * kH), 1e-7) << q;
    for (int r = 0; r < n3; ++r) {
      const double h = q >= r ? H[size_t(q) * (q + 1) / 2 + r] : H[size_t(r) * (r + 1) / 2 + q];
      EXPECT_NEAR(h, (oa.Pg[r] - ob.Pg[r]) / (2 * kH), 1e-7) << q << " " << r;
    }
  }
  // Along (V, Pc): the multipoles, and half the gradients added to 1.
  std::vector<double> xp = x, xm = x, cp = c, cm = c;
  // The state vector and c move together, so the differences contain both contributions, as the
  // analytic forms do when given V and Pc in one call.
  for (int k = 0; k < m; ++k) xp[k] += kH * V[k], xm[k] -= kH * V[k];
  for (int k = 0; k < n; ++k) cp[k] += kH * Pc[k], cm[k] -= kH * Pc[k];
  const Out op = eval(xp, cp, R), om = eval(xm, cm, R);
  // Zr and Yk start at 1, not 0, so the checks below fail if the routine overwrites them instead
  // of adding. muZ starts at zero and takes the full derivative, without the factor of one half.
  std::vector<double> muZ(M, 0.0), Zr(m, 1.0), Yk(n, 1.0);
  dm_qmxDDb1(muZ.data(), V.data(), x.data(), Pc.data(), c.data(), R.data(), oc, L, el, P, m, n, 1);
  dm_umxDDb1(U.data(), Zr.data(), V.data(), x.data(), Yk.data(), Pc.data(), c.data(), R.data(), oc, L, el, P, m, n, 1);
  double zmax = 0;
  for (int k = 0; k < M; ++k) EXPECT_NEAR(muZ[k], (op.mu[k] - om.mu[k]) / (2 * kH), 1e-7) << k;
  for (int k = 0; k < m; ++k) {
    EXPECT_NEAR(Zr[k], 1 + 0.5 * (op.G[k] - om.G[k]) / (2 * kH), 1e-7) << k;
    zmax = std::fmax(zmax, std::fabs(Zr[k] - 1));
  }
  for (int k = 0; k < n; ++k) EXPECT_NEAR(Yk[k], 1 + 0.5 * (op.phi[k] - om.phi[k]) / (2 * kH), 1e-7) << k;
  // Makes sure that something was really added: had Zr stayed at 1 and the differences been zero,
  // the comparisons above would have passed.
  EXPECT_GT(zmax, 1e-3);
  arena_free(P);
}

}  // namespace
}  // namespace qv
