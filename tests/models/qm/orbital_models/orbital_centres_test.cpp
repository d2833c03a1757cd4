// Orbital centres against central differences: the window weight's first
// and second derivatives, the residual's Jacobian and curvature, its
// population derivatives, and the self-consistent centre's first and second
// derivatives by the populations (through the terms p, s, u, V, W); the
// window's ends and the plain centre of one populated atom.
#include "models/qm/orbital_models/orbital_centres.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench_fixture.hpp"

namespace qv {
namespace {

// Checks analytic derivatives in layers, so that a failure points to the lowest level that is off:
// first one atom's window weight, then the residual z built over four atoms, then the centre R at
// which z vanishes. At each level a second derivative is tested by differencing the first
// derivative from the same routine, which the level's own test has compared with differences of
// the value. The tests share only the constants below; each passes its own populations, and those
// calling the solver or the printed checks set up the arena first.
constexpr int kAtoms = 4;
constexpr double kXyz[3 * kAtoms] = {0.0, 0.0, 0.0, 2.1, 0.3, -0.2, 0.4, 1.9, 0.5, -1.2, -0.8, 1.6};
constexpr double kD0 = 4.0, kD1 = 2.5;
// Maps a symmetric index pair to its packed place, j (j + 1) / 2 + i for i <= j: (1, 2) and (2, 1)
// both give 2 * 3 / 2 + 1 = 4.
constexpr int kPair[3][3] = {{0, 1, 3}, {1, 2, 4}, {3, 4, 5}};

TEST(QmOrbitalCentres, WindowWeightDerivativesAndEnds) {
  // The points are sqrt(1.6^2 + 1.2^2 + 0.9^2) = 2.19 apart, between d0 - d1 = 1.5 and d0 = 4, so
  // the weight is on its slope and the derivatives compared are not trivially zero.
  const double a[3] = {0.7, -0.4, 1.1}, b[3] = {-0.9, 0.8, 0.2}, h = 1e-5;
  double w, dw[3], d2w[6];
  qm_oij(&w, dw, d2w, a, b, kD0, kD1);
  EXPECT_GT(w, 0.05);
  EXPECT_LT(w, 0.95);
  for (int i = 0; i < 3; ++i) {
    double ap[3] = {a[0], a[1], a[2]}, am[3] = {a[0], a[1], a[2]}, wp, wm, gp[3], gm[3];
    ap[i] += h;
    am[i] -= h;
    qm_oij(&wp, gp, nullptr, ap, b, kD0, kD1);
    qm_oij(&wm, gm, nullptr, am, b, kD0, kD1);
    EXPECT_NEAR(dw[i], (wp - wm) / (2 * h), 1e-9) << i;
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(d2w[kPair[i][j]], (gp[j] - gm[j]) / (2 * h), 1e-8) << i << j;
  }
  // At d0 exactly: weight 0; within d0 - d1: weight 1; both without slope.
  const double at_d0[3] = {b[0] + kD0, b[1], b[2]}, inside[3] = {b[0] + 1.0, b[1], b[2]};
  // The third point is b itself, at distance zero: a gradient formed by dividing by the distance
  // would give NaN there and fail the comparison with 0.
  for (const double* p : {at_d0, inside, b}) {
    qm_oij(&w, dw, d2w, p, b, kD0, kD1);
    EXPECT_EQ(w, p == at_d0 ? 0.0 : 1.0);
    for (double x : dw) EXPECT_EQ(x, 0.0);
  }
}

TEST(QmOrbitalCentres, ResidualDerivatives) {
  // From this R atom 0 is 0.71 away, on the flat part with weight 1, while atoms 1, 2 and 3 (1.68,
  // 1.52 and 2.45) lie on the slope, so both regimes enter the sums.
  const double q[kAtoms] = {0.9, 0.5, 0.3, 0.2}, R[3] = {0.5, 0.4, 0.3}, h = 1e-5;
  double z[3], J[9], K[18];
  // J holds dz_c/dR_i at c + 3 i; K holds the second derivatives with c running fastest, three
  // values for each of the six packed pairs.
  qm_zron(z, J, K, R, kXyz, q, kD0, kD1, kAtoms);
  for (int i = 0; i < 3; ++i) {
    double Rp[3] = {R[0], R[1], R[2]}, Rm[3] = {R[0], R[1], R[2]}, zp[3], zm[3], Jp[9], Jm[9];
    Rp[i] += h;
    Rm[i] -= h;
    qm_zron(zp, Jp, nullptr, Rp, kXyz, q, kD0, kD1, kAtoms);
    qm_zron(zm, Jm, nullptr, Rm, kXyz, q, kD0, kD1, kAtoms);
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(J[c + 3 * i], (zp[c] - zm[c]) / (2 * h), 1e-8) << c << i;
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(K[3 * kPair[i][j] + c], (Jp[c + 3 * j] - Jm[c + 3 * j]) / (2 * h), 1e-7);
    }
  }
  // Population derivatives.
  std::vector<double> zq(3 * kAtoms), p(3 * kAtoms), s(kAtoms), V(9 * kAtoms);
  qm_z1ron(nullptr, nullptr, nullptr, zq.data(), p.data(), s.data(), kD0, kD1, V.data(), R, kXyz, q, kAtoms);
  for (int A = 0; A < kAtoms; ++A) {
    double qp[kAtoms], qm[kAtoms], zp[3], zm[3], Jp[9], Jm[9];
    std::vector<double> zqp(3 * kAtoms), zqm(3 * kAtoms);
    // Both copies start again from q for each atom, so that only population A is displaced.
    for (int B = 0; B < kAtoms; ++B) qp[B] = qm[B] = q[B];
    qp[A] += h;
    qm[A] -= h;
    qm_zron(zp, Jp, nullptr, R, kXyz, qp, kD0, kD1, kAtoms);
    qm_zron(zm, Jm, nullptr, R, kXyz, qm, kD0, kD1, kAtoms);
    qm_z1ron(nullptr, nullptr, nullptr, zqp.data(), nullptr, nullptr, kD0, kD1, nullptr, R, kXyz, qp, kAtoms);
    qm_z1ron(nullptr, nullptr, nullptr, zqm.data(), nullptr, nullptr, kD0, kD1, nullptr, R, kXyz, qm, kAtoms);
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(zq[3 * A + c], (zp[c] - zm[c]) / (2 * h), 1e-8);
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(V[9 * A + c + 3 * j], (Jp[c + 3 * j] - Jm[c + 3 * j]) / (2 * h), 1e-7);
      // The second derivative by q_A and q_B is not stored as a matrix: it is rebuilt from one
      // scalar s and one vector p per atom, symmetrised over the pair. For A = B the two halves
      // merge into s_A p_A.
      for (int B = 0; B < kAtoms; ++B)
        EXPECT_NEAR(0.5 * (s[A] * p[3 * B + c] + s[B] * p[3 * A + c]), (zqp[3 * B + c] - zqm[3 * B + c]) / (2 * h),
                    1e-7);
    }
  }
}

TEST(QmOrbitalCentres, CentreAndItsPopulationDerivatives) {
  bench_test::arena();
  // Not const, because the loop below displaces one entry in place and puts it back before the
  // next atom.
  double q[kAtoms] = {0.9, 0.5, 0.3, 0.2};
  const int n3 = 3 * kAtoms;
  std::vector<double> w(kAtoms), g(n3), hh(6 * kAtoms), r(n3), p(n3), s(kAtoms), u(n3), V(9 * kAtoms), W(9 * kAtoms);
  double R[3];
  testing::internal::CaptureStdout();
  const int status = qm_ron(w.data(), g.data(), hh.data(), r.data(), p.data(), s.data(), kD0, kD1, u.data(), V.data(),
                            W.data(), R, kXyz, q, kAtoms, 1);
  // The capture ends before the ASSERT, which would otherwise leave the test with stdout still
  // redirected.
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(status, 0);
  double z[3];
  // A vanishing residual at the returned R shows that the centre is self-consistent, which the
  // derivative terms presuppose.
  qm_zron(z, nullptr, nullptr, R, kXyz, q, kD0, kD1, kAtoms);
  for (double x : z) EXPECT_LT(std::fabs(x), 1e-10);
  const double h = 1e-5;
  for (int A = 0; A < kAtoms; ++A) {
    // The displaced solves receive copies of the converged centre and 0 as last argument, whereas
    // the first solve was given an unset R and 1.
    double Rp[3] = {R[0], R[1], R[2]}, Rm[3] = {R[0], R[1], R[2]};
    std::vector<double> rp(n3), rm(n3), dummy(kAtoms);
    const double qa = q[A];
    q[A] = qa + h;
    // Besides the moved centre this returns rp, the first derivatives at the displaced
    // populations; their difference gives the second derivatives checked below.
    qm_ron(dummy.data(), nullptr, nullptr, rp.data(), nullptr, nullptr, kD0, kD1, nullptr, nullptr, nullptr, Rp, kXyz,
           q, kAtoms, 0);
    q[A] = qa - h;
    qm_ron(dummy.data(), nullptr, nullptr, rm.data(), nullptr, nullptr, kD0, kD1, nullptr, nullptr, nullptr, Rm, kXyz,
           q, kAtoms, 0);
    q[A] = qa;
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(r[3 * A + c], (Rp[c] - Rm[c]) / (2 * h), 1e-8) << A << c;
    for (int B = 0; B < kAtoms; ++B)
      for (int c = 0; c < 3; ++c) {
        // d2R/dq_A dq_B from the terms, against the difference of r_B.
        double x = 0.5 * (s[A] * p[3 * B + c] + s[B] * p[3 * A + c]);
        // V and W add the part that comes from the centre moving with the populations. The sum
        // runs over the first index of each 3 x 3 block, and the halves keep x unchanged when A
        // and B are exchanged.
        for (int k = 0; k < 3; ++k)
          x += 0.5 * (V[9 * A + k + 3 * c] * u[3 * B + k] + V[9 * B + k + 3 * c] * u[3 * A + k]) +
               0.5 * (W[9 * A + k + 3 * c] * r[3 * B + k] + W[9 * B + k + 3 * c] * r[3 * A + k]);
        EXPECT_NEAR(x, (rp[3 * B + c] - rm[3 * B + c]) / (2 * h), 1e-6) << A << B << c;
      }
  }
}

TEST(QmOrbitalCentres, PrintedChecksAgree) {
  bench_test::arena();
  double q[kAtoms] = {0.9, 0.5, 0.3, 0.2}, R[3] = {0.5, 0.4, 0.3};
  testing::internal::CaptureStdout();
  qm_zron_test(R, kXyz, q, kAtoms, kD0, kD1);
  qm_ron_test(R, kXyz, q, kAtoms, kD0, kD1);
  const std::string out = testing::internal::GetCapturedStdout();
  const size_t at = out.rfind("max=");
  // Must stop the test here: npos + 4 wraps round to 3, and the number would be read from an
  // unrelated place.
  ASSERT_NE(at, std::string::npos) << out;
  EXPECT_LT(std::stod(out.substr(at + 4)), 1e-5) << out.substr(at);  // weight rows, step 1e-8
  EXPECT_NE(out.find("xx: "), std::string::npos);
  EXPECT_NE(out.find("xpp:  4:"), std::string::npos);
}

TEST(QmOrbitalCentres, PlainCentreOfOnePopulatedAtom) {
  const double q[kAtoms] = {0.0, 2.0, 0.0, 0.0};
  std::vector<double> w(kAtoms), r(3 * kAtoms), p(3 * kAtoms), s(kAtoms);
  qm_ro0n(w.data(), nullptr, nullptr, r.data(), p.data(), s.data(), kD0, kD1, kXyz, q, kAtoms);
  EXPECT_EQ(w[1], 1.0);
  for (int B = 0; B < kAtoms; ++B)
    for (int c = 0; c < 3; ++c) {
      // With the whole population Q = 2 on atom 1 the centre is that atom, and dR/dq_B = (x_B - R)
      // / Q. For atom 0 along x this is (0 - 2.1) / 2 = -1.05, and p = -2 r / Q = 1.05; empty
      // atoms thus still have derivatives.
      EXPECT_NEAR(r[3 * B + c], (kXyz[3 * B + c] - kXyz[3 + c]) / 2.0, 1e-15);
      EXPECT_NEAR(p[3 * B + c], -2.0 * r[3 * B + c] / 2.0, 1e-15);
    }
}

}  // namespace
}  // namespace qv
