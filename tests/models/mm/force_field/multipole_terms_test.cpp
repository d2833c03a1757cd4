// Induced dipoles, the distributed multipole terms against their serial
// counterparts and against differences, the dipole kernels and the report.
#include "models/mm/force_field/multipole_terms.hpp"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "models/mm/force_field/induced_dipoles.hpp"
#include "models/mm/force_field/linear_terms.hpp"
#include "models/mm/force_field/multipole_charges.hpp"
#include "models/mm/force_field/system_fixture.hpp"

namespace qv::multipole_terms_test {
namespace {

// Bonded C and H have one row per direction, with different coefficients and k. The two nh values
// select the two forms of the charge-dependent polarisability: carbon uses b as its exponent,
// while hydrogen with nh 1 is linear and has b at 0.
constexpr const char* kSet = R"($mmdata
ta 6 @C = C 1 @H = H
fa { s r0 } C 4.0 5.0 H 1.0 4.0
qa { cq } C 0.8 H 0.6
pa { h b L L1 nh } C 3.0 2.5 3 1 2 H 1.5 0 1 1 1
pb { c1 c2 c3 c1i c2i c3i a o k }
 C 1 H 0.2 -0.1 0.05 0.03 0.02 -0.01 1.2 2.1 0
 H 1 C 0.3 0 0 0.05 0 0 0 0 1
 C 1 C 0.1 0.05 -0.02 0.02 0.01 0.01 1.1 2.9 0
 C 0 H 0.05 0.02 0.01 0.01 0 0 1.0 3.8 0
vb { c1 c2 c3 a o k } C 1 H 0.3 -0.2 0.1 1.2 2.0 0 H 1 C 0.4 0 0 0 0 1 C 1 C 0.2 0.1 0.05 1.1 2.9 0
$end
)";

// Adds one weight n_ per atom to the system, all between 0.4 and 0.6, so no atom drops out and
// neighbouring atoms differ.
class MultipoleTerms : public test::MmSystemTest {
 protected:
  void SetUp() override {
    MmSystemTest::SetUp();
    build(kSet);
    n_.resize(N_);
    for (int i = 0; i < N_; ++i) n_[i] = 0.5 + 0.1 * std::sin(i + 0.3);
  }
  std::vector<double> n_;
};

TEST_F(MultipoleTerms, DistributedMultipolesAreTheSerialOnesAndTheirGradient) {
  const int m = m_.nL, K = 3 * N_;
  std::vector<double> M(m), Ms(m, 0.0);
  mm_Qm(M.data(), nullptr, nullptr, nullptr, n_.data(), m_.L, m_.system);
  mm_Qmb(Ms.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, n_.data(), nullptr, m_.L, m_.system, m);
  for (int a = 0; a < m; ++a) EXPECT_NEAR(M[a], Ms[a], 1e-15) << a;
  std::vector<double> VM(m), g(K, 0.0), gn(N_, 0.0);
  // With fixed weights VM the multipoles reduce to one number, VM . M(x, n). The backward call
  // returns its derivatives with respect to the coordinates in g and to n in gn.
  for (int a = 0; a < m; ++a) VM[a] = 0.3 * std::cos(0.7 * a);
  mm_Qm(nullptr, VM.data(), g.data(), gn.data(), n_.data(), m_.L, m_.system);
  auto e = [&](const double* x, const double* n) {
    const MmSystem s = at(x);
    std::vector<double> out(m);
    mm_Qm(out.data(), nullptr, nullptr, nullptr, n, m_.L, s);
    double t = 0;
    for (int a = 0; a < m; ++a) t += VM[a] * out[a];
    return t;
  };
  std::vector<double> x(mol_->xyz, mol_->xyz + K);
  const double h = 1e-5;
  for (int k = 0; k < K; ++k) {
    std::vector<double> p = x, q = x;
    p[k] += h;
    q[k] -= h;
    EXPECT_NEAR(g[k], (e(p.data(), n_.data()) - e(q.data(), n_.data())) / (2 * h), 1e-8) << k;
  }
  // Only n moves here and the coordinates stay put, so gn is tested apart from g.
  for (int a = 0; a < N_; ++a) {
    std::vector<double> p = n_, q = n_;
    p[a] += h;
    q[a] -= h;
    EXPECT_NEAR(gn[a], (e(x.data(), p.data()) - e(x.data(), q.data())) / (2 * h), 1e-8) << a;
  }
  // The field term: the same as the serial one.
  std::vector<double> V(m, 0.0), Vs(m, 0.0), gu(K, 0.0), gs(K, 0.0);
  mm_Um(V.data(), gu.data(), M.data(), m_.L, m_.system);
  mm_Umb(Vs.data(), gs.data(), nullptr, nullptr, M.data(), m_.L, m_.system, m);
  for (int a = 0; a < m; ++a) EXPECT_NEAR(V[a], Vs[a], 1e-15);
  for (int k = 0; k < K; ++k) EXPECT_NEAR(gu[k], gs[k], 1e-14);
}

TEST_F(MultipoleTerms, ChargeDependentPolarisability) {
  double f[3], p[3], q[3];
  const double h = 1e-6;
  mm_fhq(f, 2, 0.3, 1.1, 0.8, 2.5);
  mm_fhq(p, 2, 0.3 + h, 1.1, 0.8, 2.5);
  mm_fhq(q, 2, 0.3 - h, 1.1, 0.8, 2.5);
  // The arguments are charge 0.3, prefactor 1.1, limit 0.8 and exponent 2.5: 1 - 0.3 / 0.8 =
  // 0.625, and 1.1 * 0.625^2.5 is about 0.340.
  EXPECT_NEAR(f[0], 1.1 * std::pow(1 - 0.3 / 0.8, 2.5), 1e-15);
  EXPECT_NEAR(f[1], (p[0] - q[0]) / (2 * h), 1e-8);
  // The second derivative is compared with differences of the analytic first one, which avoids the
  // rounding noise of a second difference of values.
  EXPECT_NEAR(f[2], (p[1] - q[1]) / (2 * h), 1e-8);
  // At the limiting charge the linear form gives 1.1 * (1 - 1), exactly zero.
  mm_fhq(f, 1, 0.8, 1.1, 0.8, 0);
  EXPECT_EQ(f[0], 0.0);
  // One polarisable atom with a0 = 1 in f = (1, 0, 0): p = (-1, 0, 0), energy -1/2.
  const double A[6] = {1, 0, 1, 0, 0, 1};
  // One entry per atom: 0 marks an atom that is not polarisable, so atom 1 owns the only tensor. A
  // packs the lower triangle as xx, yx, yy, zx, zy, zz.
  const int32_t pol[2] = {0, 1};
  const double field[3] = {1, 0, 0};
  double dip[3] = {};
  mm_h1mul(A, field, nullptr, dip, pol, 2, -1.0, 1, 1);
  EXPECT_EQ(dip[0], -1.0);
  EXPECT_EQ(dip[1], 0.0);
  EXPECT_EQ(0.5 * (dip[0] * field[0] + dip[1] * field[1] + dip[2] * field[2]), -0.5);
  // The matrix modes: x . (A y) into an atom-indexed column, Y-weighted columns.
  double v[2] = {};
  const double y[3] = {0.5, 2, 0};
  // The scale 2 times field . y = 0.5 gives 1.0, stored under atom 1 rather than under its
  // polarisable index.
  mm_h1mul(A, field, y, v, pol, 2, 2.0, 1, 0);
  EXPECT_EQ(v[1], 1.0);
  EXPECT_EQ(v[0], 0.0);
  double z[6] = {};
  const double w[4] = {0, 3, 0, -1};
  // w holds two columns of two atoms, with 3 and -1 for the polarisable one. Each column yields
  // three components: z[0] = 3 * 0.5 and z[4] = -1 * 2.
  mm_h1mul(A, y, w, z, pol, 2, 1.0, 2, 1);
  EXPECT_EQ(z[0], 1.5);
  EXPECT_EQ(z[4], -2.0);
  // With -1 as the last argument z[0] keeps the 1.5 from the call before: the product, 1 here, is
  // neither added nor stored.
  mm_h1mul(A, field, nullptr, z, pol, 2, 1.0, 1, -1);
  EXPECT_EQ(z[0], 1.5);
  // mm_h1 with the set: C (nh 2) and H (nh 1) at their charges.
  std::vector<double> At(6 * N_), q8(N_, 0.1);
  mm_h1(At.data(), nullptr, nullptr, q8.data(), m_.system.atom_type, m_.L1, block_, N_);
  // The prefactor is a third of h: 3.0 gives 1.0 for carbon, 1.5 gives 0.5 for hydrogen. Each atom
  // has six packed entries, so 6 * 2 + 5 is zz of atom 2.
  EXPECT_NEAR(At[0], 1.0 * std::pow(1 - 0.1 / 0.8, 2.5), 1e-15);
  EXPECT_NEAR(At[6 * 2 + 5], 0.5 * (1 - 0.1 / 0.6), 1e-15);
  EXPECT_EQ(At[1], 0.0);
}

TEST_F(MultipoleTerms, DipoleKernelsAndReport) {
  const int32_t L[2] = {1, 0};
  const double M[3] = {1, 0, 0};
  double d[3] = {};
  mm_qm1r(d, M, L, 2);
  // Dipole slots run z, x, y. A unit in slot 0 therefore lands in d[2], and in U below x goes to
  // slot 1, y to slot 2 and z to slot 0.
  EXPECT_EQ(d[2], std::sqrt(3.0));
  double U[9];
  mm_um1r(U, L, 3, 2);
  EXPECT_EQ(U[1], std::sqrt(3.0));
  EXPECT_EQ(U[3 + 2], std::sqrt(3.0));
  EXPECT_EQ(U[6], std::sqrt(3.0));
  EXPECT_EQ(U[0], 0.0);
  const double r[6] = {1, 2, 3, -1, 0, 2}, q[2] = {0.5, -1};
  double dd[3] = {};
  mm_q1r(dd, q, r, 2);
  // 0.5 * 1 + (-1) * (-1) = 1.5.
  EXPECT_EQ(dd[0], 1.5);
  double V[2];
  mm_u0n(V, r, r + 3, 1, 1);
  EXPECT_NEAR(V[0], 1 / std::sqrt(4 + 4 + 1), 1e-15);
  testing::internal::CaptureStdout();
  // With no atoms the null arrays are not read and just the two headings appear.
  mm_print_ql("", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
              nullptr, nullptr, 0, 32);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " q:\n s:\n");
  char labels[64] = "C4";
  // Labels are 32 characters apart; copying three bytes takes the terminating zero along.
  std::memcpy(labels + 32, "HC", 3);
  const int32_t num[2] = {6, 1}, pol[2] = {0, 1}, Lt[2] = {0, 1};
  const double p[3] = {0.1, 0, 0}, n[2] = {2, 1}, s[2] = {1, 0.5}, T[3] = {0, 0.5, 0}, S[1] = {0.2};
  testing::internal::CaptureStdout();
  mm_print_ql(labels, num, q, M, p, nullptr, nullptr, n, s, T, S, L, pol, Lt, 2, 32);
  // The brackets hold the square of the sum less the sum of squares: 2 * 2 - 1 = 3 and 1 - 0.5 =
  // 0.5 for n and s, 0.25 - 0.2 = 0.05 for T and S. The induced dipole gets a line of its own.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            " q:\n   1   6 C4    0.500000  1.0000  0.0000  0.0000 |1.0000|\n"
            "   2   1 HC   -1.000000\n"
            "                         0.1000  0.0000  0.0000 |0.1000|\n"
            " s:\n   1   6 C4    2.000000 [   3.0000]\n"
            "   2   1 HC    1.000000 [   0.5000]  0.0000  0.5000  0.0000 [  0.05]\n");
}

}  // namespace
}  // namespace qv::multipole_terms_test
