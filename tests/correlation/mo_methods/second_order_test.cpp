// The bench's second-order energies against independent references: the
// closed form with diagonal denominators, the exact solution in the Fock
// eigenbases (rci_T2n) for non-canonical blocks, central finite differences
// of the energy for every density element, the stationarity of the
// Hylleraas functional, and the spin-orbital and unrestricted forms of the
// same closed shell.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"
#include "correlation/amplitude_terms/doubles_solvers.hpp"
#include "correlation/amplitude_terms/scalar_products.hpp"
#include "correlation/mo_methods/hcis.hpp"
#include "correlation/mo_methods/rci_checks.hpp"
#include "correlation/mo_methods/second_order.hpp"
#include "correlation/mo_methods/mo_blocks.hpp"

namespace qv::second_order_test {

namespace {

using qv_test::MoModel;

class SecondOrder : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 26, 0);
    char path[] = "";
    disk_open(path, -64);
  }
  void TearDown() override { disk_close(); }

  void put(const char* name, const std::vector<double>& x) {
    if (!disk_inquire(name)) disk_alloc(name, 8 * static_cast<int64_t>(x.size()));
    disk_write(name, 0, x.data(), 8 * static_cast<int64_t>(x.size()));
  }
  std::vector<double> get(const char* name, size_t n) {
    std::vector<double> x(n);
    disk_read(name, 0, x.data(), 8 * static_cast<int64_t>(n));
    return x;
  }
  // r_E2 on the given blocks, its printed line swallowed.
  double e2(const std::vector<double>& Foo, const std::vector<double>& Fvv, const std::vector<double>& R, int No,
            int Nv) {
    put("Foo", Foo);
    put("Fvv", Fvv);
    put("R", R);
    for (const char* d : {"Doo", "Dvv", "P"})
      if (!disk_inquire(d)) disk_alloc(d, 8 * int64_t{std::max(No, Nv)} * std::max(No, Nv) * No * Nv);
    double e = 0.0;
    testing::internal::CaptureStdout();
    r_E2("Foo", "Fvv", "R", "Doo", "Dvv", "P", &e, No, Nv);
    testing::internal::GetCapturedStdout();
    return e;
  }
};

double printed(const std::string& out) {
  const size_t at = out.find("E2=");
  return at == std::string::npos ? NAN : std::stod(out.substr(at + 3));
}

TEST_F(SecondOrder, CanonicalEnergyIsTheClosedForm) {
  const MoModel m(3, 4, true, 7);
  const int No = m.No, Nv = m.Nv;
  double ref = 0.0;
  for (int i = 0; i < No; ++i)
    for (int j = 0; j < No; ++j)
      for (int a = 0; a < Nv; ++a)
        for (int b = 0; b < Nv; ++b) {
          const double r = m.I(No + a, No + b, i, j), x = m.I(No + b, No + a, i, j);
          ref += (2 * r - x) * r / (m.Foo[i * (No + 1)] + m.Foo[j * (No + 1)] - m.Fvv[a * (Nv + 1)] - m.Fvv[b * (Nv + 1)]);
        }
  EXPECT_NEAR(e2(m.Foo, m.Fvv, m.Rvvoo(), No, Nv), ref, 1e-13);
}

TEST_F(SecondOrder, NonCanonicalEnergyIsTheEigenbasisSolution) {
  const MoModel m(3, 4, false, 11);
  const int No = m.No, Nv = m.Nv;
  const std::vector<double> R = m.Rvvoo();
  std::vector<double> T(R.size(), 0.0);
  rci_T2n(T.data(), R.data(), m.Foo.data(), m.Fvv.data(), No, Nv);
  double ref = 0.0;
  rci_S2(R.data(), T.data(), &ref, No, Nv);
  EXPECT_NEAR(e2(m.Foo, m.Fvv, R, No, Nv), ref, 1e-11);
}

// Each density block is the derivative of E2 by the block of the same
// letters, the Fock elements moved in symmetric pairs and the integrals with
// their pair partner R(b,a,j,i).
TEST_F(SecondOrder, DensitiesAreFiniteDifferencesOfTheEnergy) {
  const MoModel m(2, 3, false, 5);
  const int No = m.No, Nv = m.Nv;
  const std::vector<double> R = m.Rvvoo();
  e2(m.Foo, m.Fvv, R, No, Nv);
  const std::vector<double> Doo = get("Doo", No * No), Dvv = get("Dvv", Nv * Nv), P = get("P", R.size());
  const double h = 1e-4;
  for (int i = 0; i < No; ++i)
    for (int j = 0; j <= i; ++j) {
      std::vector<double> up = m.Foo, dn = m.Foo;
      for (auto* f : {&up, &dn}) {
        const double s = f == &up ? h : -h;
        (*f)[i + No * j] += s;
        if (i != j) (*f)[j + No * i] += s;
      }
      const double fd = (e2(up, m.Fvv, R, No, Nv) - e2(dn, m.Fvv, R, No, Nv)) / (2 * h);
      EXPECT_NEAR(fd, i == j ? Doo[i * (No + 1)] : Doo[i + No * j] + Doo[j + No * i], 1e-8) << "Doo " << i << j;
    }
  for (int a = 0; a < Nv; ++a)
    for (int b = 0; b <= a; ++b) {
      std::vector<double> up = m.Fvv, dn = m.Fvv;
      for (auto* f : {&up, &dn}) {
        const double s = f == &up ? h : -h;
        (*f)[a + Nv * b] += s;
        if (a != b) (*f)[b + Nv * a] += s;
      }
      const double fd = (e2(m.Foo, up, R, No, Nv) - e2(m.Foo, dn, R, No, Nv)) / (2 * h);
      EXPECT_NEAR(fd, a == b ? Dvv[a * (Nv + 1)] : Dvv[a + Nv * b] + Dvv[b + Nv * a], 1e-8) << "Dvv " << a << b;
    }
  auto at = [&](int a, int b, int i, int j) { return a + Nv * (b + Nv * (i + No * j)); };
  for (int j = 0; j < No; ++j)
    for (int i = 0; i < No; ++i)
      for (int b = 0; b < Nv; ++b)
        for (int a = 0; a < Nv; ++a) {
          const int p = at(a, b, i, j), q = at(b, a, j, i);
          std::vector<double> up = R, dn = R;
          up[p] += h;
          dn[p] -= h;
          if (q != p) {
            up[q] += h;
            dn[q] -= h;
          }
          const double fd = (e2(m.Foo, m.Fvv, up, No, Nv) - e2(m.Foo, m.Fvv, dn, No, Nv)) / (2 * h);
          EXPECT_NEAR(fd, q == p ? P[p] : P[p] + P[q], 1e-8) << "Pvvoo " << a << b << i << j;
        }
}

TEST_F(SecondOrder, HylleraasFunctionalIsStationaryAtTheSolution) {
  const MoModel m(3, 3, false, 3);
  const int No = m.No, Nv = m.Nv;
  const std::vector<double> R = m.Rvvoo();
  std::vector<double> T(R.size(), 0.0), X(R.size());
  double f = 1.0;
  rci_E2var(m.Foo.data(), m.Fvv.data(), R.data(), T.data(), &f, No, Nv);
  EXPECT_EQ(f, 0.0);
  rci_T2n(T.data(), R.data(), m.Foo.data(), m.Fvv.data(), No, Nv);
  double e = 0.0;
  rci_S2(R.data(), T.data(), &e, No, Nv);
  rci_E2var(m.Foo.data(), m.Fvv.data(), R.data(), T.data(), &f, No, Nv);
  EXPECT_NEAR(f, e, 1e-12);
  // A pair-symmetric direction: no first-order change, a second-order one.
  auto at = [&](int a, int b, int i, int j) { return a + Nv * (b + Nv * (i + No * j)); };
  for (int j = 0; j < No; ++j)
    for (int i = 0; i < No; ++i)
      for (int b = 0; b < Nv; ++b)
        for (int a = 0; a < Nv; ++a) X[at(a, b, i, j)] = std::sin(1.0 + a + 2 * b + 3 * i + 5 * j) + std::sin(1.0 + b + 2 * a + 3 * j + 5 * i);
  const double eps = 1e-3;
  double fp = 0.0, fm = 0.0;
  std::vector<double> Tp = T, Tm = T;
  for (size_t p = 0; p < T.size(); ++p) {
    Tp[p] += eps * X[p];
    Tm[p] -= eps * X[p];
  }
  rci_E2var(m.Foo.data(), m.Fvv.data(), R.data(), Tp.data(), &fp, No, Nv);
  rci_E2var(m.Foo.data(), m.Fvv.data(), R.data(), Tm.data(), &fm, No, Nv);
  EXPECT_NEAR(fp - fm, 0.0, 1e-12);
  EXPECT_GT(std::abs(fp + fm - 2 * f), 1e-8);
}

// The closed shell in spin orbitals (alpha before beta in each class) and in
// its spin blocks: the same MP2 energy as the restricted form.
TEST_F(SecondOrder, SpinOrbitalAndUnrestrictedFormsAgreeOnAClosedShell) {
  const MoModel m(2, 3, true, 9);
  const int No = m.No, Nv = m.Nv, no = 2 * No, nv = 2 * Nv;
  const double ref = e2(m.Foo, m.Fvv, m.Rvvoo(), No, Nv);
  std::vector<double> Foo(no * no, 0.0), Fvv(nv * nv, 0.0), A(int64_t{no} * no * nv * nv);
  for (int i = 0; i < no; ++i) Foo[i * (no + 1)] = m.Foo[(i % No) * (No + 1)];
  for (int a = 0; a < nv; ++a) Fvv[a * (nv + 1)] = m.Fvv[(a % Nv) * (Nv + 1)];
  for (int j = 0; j < no; ++j)
    for (int i = 0; i < no; ++i)
      for (int b = 0; b < nv; ++b)
        for (int a = 0; a < nv; ++a) {
          const int sa = a / Nv, sb = b / Nv, si = i / No, sj = j / No;
          const int pa = No + a % Nv, pb = No + b % Nv, pi = i % No, pj = j % No;
          double x = 0.0;
          if (sa == si && sb == sj) x += m.I(pa, pb, pi, pj);
          if (sa == sj && sb == si) x -= m.I(pa, pb, pj, pi);
          A[a + nv * (b + nv * (i + int64_t{no} * j))] = x;
        }
  put("sFoo", Foo);
  put("sFvv", Fvv);
  put("sR", A);
  testing::internal::CaptureStdout();
  s_E2("sFoo", "sFvv", "sR", no, nv);
  EXPECT_NEAR(printed(testing::internal::GetCapturedStdout()), ref, 6e-9);

  std::vector<double> Raa(int64_t{No} * No * Nv * Nv), Rab(Raa.size());
  for (int j = 0; j < No; ++j)
    for (int i = 0; i < No; ++i)
      for (int b = 0; b < Nv; ++b)
        for (int a = 0; a < Nv; ++a) {
          const int64_t p = a + Nv * (b + Nv * (i + int64_t{No} * j));
          Rab[p] = m.I(No + a, No + b, i, j);
          Raa[p] = Rab[p] - m.I(No + a, No + b, j, i);
        }
  put("uFoo", m.Foo);
  put("uFvv", m.Fvv);
  put("uRaa", Raa);
  put("uRab", Rab);
  testing::internal::CaptureStdout();
  u_E2("uFoo", "uFoo", "uFvv", "uFvv", "uRaa", "uRaa", "uRab", No, No, Nv, Nv);
  EXPECT_NEAR(printed(testing::internal::GetCapturedStdout()), ref, 6e-9);
}

// A coupling of exactly the one-particle form d_ij Y0_ab - d_ab X0_ij is
// recovered up to the null direction (X, Y + the same multiple of 1), and
// the printed solution is orthogonal to it: tr X + tr Y = 0.
TEST_F(SecondOrder, HcisRecoversAnExactOneParticleCoupling) {
  const int No = 2, Nv = 3;
  const double X0[2][2] = {{0.3, -0.1}, {-0.1, 0.7}};
  const double Y0[3][3] = {{0.2, 0.05, -0.3}, {0.05, -0.4, 0.1}, {-0.3, 0.1, 0.9}};
  const int64_t g = No * Nv;
  std::vector<double> Rvovo(g * g), Rvvoo(g * g, 0.0);
  // g_ijab = 2 Rvvoo(b,a,j,i) - Rvovo(b,i,a,j) with Rvvoo = 0.
  for (int j = 0; j < No; ++j)
    for (int a = 0; a < Nv; ++a)
      for (int i = 0; i < No; ++i)
        for (int b = 0; b < Nv; ++b)
          Rvovo[b + Nv * (i + No * (a + int64_t{Nv} * j))] =
              -((i == j ? Y0[a][b] : 0.0) - (a == b ? X0[i][j] : 0.0));
  put("Foo", std::vector<double>(No * No, 0.0));
  put("Fvv", std::vector<double>(Nv * Nv, 0.0));
  put("Rvovo", Rvovo);
  put("Rvvoo", Rvvoo);
  testing::internal::CaptureStdout();
  r_HCIS("Foo", "Fvv", "Rvovo", "Rvvoo", No, Nv);
  const std::string out = testing::internal::GetCapturedStdout();
  std::vector<double> v;
  for (const char* cut : {"Foo:", "Fvv:"}) {
    std::string rest = out.substr(out.find(cut) + 4);
    rest = rest.substr(0, rest.find("Fvv:"));
    std::istringstream in(rest);
    double x;
    while (in >> x) v.push_back(x);
  }
  ASSERT_EQ(v.size(), 9u);  // 3 + 6 packed elements
  const double X[2][2] = {{v[0], v[1]}, {v[1], v[2]}};
  const double Y[3][3] = {{v[3], v[4], v[6]}, {v[4], v[5], v[7]}, {v[6], v[7], v[8]}};
  const double c = (X[0][0] - X0[0][0]);
  for (int i = 0; i < No; ++i)
    for (int j = 0; j < No; ++j) EXPECT_NEAR(X[i][j], X0[i][j] + (i == j ? c : 0.0), 2e-8);
  for (int a = 0; a < Nv; ++a)
    for (int b = 0; b < Nv; ++b) EXPECT_NEAR(Y[a][b], Y0[a][b] + (a == b ? c : 0.0), 2e-8);
  EXPECT_NEAR(X[0][0] + X[1][1] + Y[0][0] + Y[1][1] + Y[2][2], 0.0, 5e-8);
}

// rci_xH11: every index of the four-index blocks is carried by the matrix of
// its range, so blocks that are products of two matrices, A(a,i,b,j) =
// K(a,b) M(i,j) and B(a,b,i,j) = K(a,b) M(i,j), become the products of the
// rotated matrices the same call returns; the rotation of the first orbital
// pair by t is (c, s), (-s, c) as plane rotations give it (closed form), and
// zero angles change nothing.
TEST_F(SecondOrder, HcisRotationCarriesEveryIndex) {
  const int m = 2, o = 3;
  const double M0[4] = {0.9, -0.2, 0.4, 0.3};
  const double K0[9] = {0.5, 0.1, -0.7, 0.2, -0.3, 0.6, 0.8, 0.05, 0.15};
  auto blocks = [&](std::vector<double>& A, std::vector<double>& B) {
    A.assign(m * m * o * o, 0.0);
    B.assign(m * m * o * o, 0.0);
    for (int j = 0; j < m; ++j)
      for (int b = 0; b < o; ++b)
        for (int i = 0; i < m; ++i)
          for (int a = 0; a < o; ++a) {
            A[a + o * (i + m * (b + o * j))] = K0[a + o * b] * M0[i + m * j];
            B[a + o * (b + o * (i + m * j))] = K0[a + o * b] * M0[i + m * j];
          }
  };
  for (const bool zero : {true, false}) {
    const double t1[1] = {zero ? 0.0 : 0.37}, t2[3] = {zero ? 0.0 : -0.52, zero ? 0.0 : 1.1, zero ? 0.0 : 0.2};
    std::vector<double> P(M0, M0 + 4), Q(K0, K0 + 9), A, B;
    blocks(A, B);
    rci_xH11(P.data(), Q.data(), A.data(), B.data(), t1, t2, m, o);
    if (zero) {
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(P[k], M0[k], 1e-15);
      for (int k = 0; k < 9; ++k) EXPECT_NEAR(Q[k], K0[k], 1e-15);
    } else {
      // U = [[c, -s], [s, c]] (columns (c, s) and (-s, c)): U^T M U elementwise.
      const double c = std::cos(t1[0]), s = std::sin(t1[0]);
      const double U[4] = {c, s, -s, c};
      for (int r = 0; r < m; ++r)
        for (int q = 0; q < m; ++q) {
          double x = 0.0;
          for (int k = 0; k < m; ++k)
            for (int l = 0; l < m; ++l) x += U[k + m * r] * M0[k + m * l] * U[l + m * q];
          EXPECT_NEAR(P[r + m * q], x, 1e-14);
        }
    }
    for (int j = 0; j < m; ++j)
      for (int b = 0; b < o; ++b)
        for (int i = 0; i < m; ++i)
          for (int a = 0; a < o; ++a) {
            const double x = Q[a + o * b] * P[i + m * j];
            EXPECT_NEAR(A[a + o * (i + m * (b + o * j))], x, 1e-14);
            EXPECT_NEAR(B[a + o * (b + o * (i + m * j))], x, 1e-14);
          }
  }
}

// polyfit1: one term gives the mean; points on a quadratic give its
// coefficients back with more points than terms; as many distinct points as
// terms are fitted exactly (the residuals printed last are zero).
TEST_F(SecondOrder, PolynomialFitMeanAndExactFits) {
  const double x[5] = {-1.0, -0.25, 0.5, 1.5, 2.0};
  double y[5], c[3];
  for (int j = 0; j < 5; ++j) y[j] = 0.7 - 1.3 * x[j] + 0.4 * x[j] * x[j];
  testing::internal::CaptureStdout();
  polyfit1(c, y, x, 5, 1);
  testing::internal::GetCapturedStdout();
  double mean = 0.0;
  for (double v : y) mean += v / 5;
  EXPECT_NEAR(c[0], mean, 1e-13);
  testing::internal::CaptureStdout();
  polyfit1(c, y, x, 5, 3);
  testing::internal::GetCapturedStdout();
  EXPECT_NEAR(c[0], 0.7, 1e-12);
  EXPECT_NEAR(c[1], -1.3, 1e-12);
  EXPECT_NEAR(c[2], 0.4, 1e-12);
  const double z[3] = {0.3, -2.0, 5.0};  // not on a line
  testing::internal::CaptureStdout();
  polyfit1(c, z, x, 3, 3);
  const std::string out = testing::internal::GetCapturedStdout();
  std::istringstream in(out.substr(out.find("r:") + 2));
  double r = 0.0;
  for (int j = 0; j < 3; ++j) {
    ASSERT_TRUE(in >> r);
    EXPECT_NEAR(r, 0.0, 1e-8);
  }
  for (int j = 0; j < 3; ++j) EXPECT_NEAR(c[0] + c[1] * x[j] + c[2] * x[j] * x[j], z[j], 1e-11);
}

}  // namespace

}  // namespace qv::second_order_test
