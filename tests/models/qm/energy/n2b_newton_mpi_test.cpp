// The Newton step of the hybrid-orbital SCF over 1, 2 and 3 processes on
// the fixture set (water and formaldehyde): at the converged SCF point
// the product A d against central differences of the gradient (the
// orbitals displaced by +-h d, not re-canonicalised), A symmetric, and the
// solver's x against the solution of the dense equations (A from its
// columns, x_true with the redundant angles zero, g = -A x_true) on
// water; g = 0 ends at once with x = 0, a limit of one direction is
// reported as the limit, none returns x = 0 without a line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "models/qm/energy/n2b/n2b_newton.hpp"
#include "models/qm/energy/n2b_test_setup.hpp"
#include "models/qm/fock/multipole_terms_n.hpp"
#include "models/qm/hybrid/distributed_group_terms.hpp"
#include "models/qm/hybrid/rotation_parametrisation.hpp"
#include "models/qm/parameters/parameter_records.hpp"
#include "models/qm/parameters/parameter_text.hpp"
#include "models/qm/parameters/qm_parameter_fixture.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

using dvec = std::vector<double>;
using ivec = std::vector<int32_t>;

class QmN2bNewtonMpi : public test::QmParameters {};

qm_rec::QmControl controls() { return test::n2b_controls(0x1p-20, 0.5, 16, 256, -1, 2); }

char* fixture() { return test::n2b_fixture(); }

// The same pseudo-random numbers in [-1, 1] on every process.
dvec values(int n, unsigned seed) {
  dvec v(n + 1, 0.0);
  unsigned x = seed;
  for (int k = 0; k < n; ++k) {
    x = x * 1103515245u + 12345u;
    v[k] = static_cast<double>((x >> 8) & 0xffff) / 32768.0 - 1.0;
  }
  return v;
}

double largest(const dvec& v, int n) {
  double m = 0.0;
  for (int k = 0; k < n; ++k) m = std::fmax(m, std::fabs(v[k]));
  return m;
}

void check(const dvec& xyz, const ivec& Z, const char* qd, bool solve) {
  const int n = static_cast<int>(Z.size());
  const qm_rec::QmControl ctrl = controls();
  QmN2bSetup s;
  QmN2bFixed f;
  QmN2bClusters c;
  const double none[3] = {0.0, 0.0, 0.0};
  testing::internal::CaptureStdout();
  qm_n2b_setup(&s, "QM_N2B", xyz.data(), Z.data(), qd, ctrl, n, 0, 1);
  qm_n2b_fixed_terms(&f, s, none, xyz.data(), Z.data(), qd);
  qm_n2b_clusters(&c, s, &f, "QM_N2B");
  QmN2bModel m;
  m.xyz = xyz.data(), m.Z = Z.data(), m.qd = qd;
  m.L0.assign(n + 1, 0);
  qm_Ldn(m.L0.data(), Z.data(), qd, 0, n);
  QmN2bStore GY;
  double E = 0.0;
  const int status = qm_n2b_scf(&E, &c, &GY, s, f, m, 1e-11, 40);
  std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(status, 0) << out;
  const int nt = s.nt, len = nt + c.nvo;
  ASSERT_GT(len, 0);
  const int32_t* o0 = s.off0.data();

  // A d against the central differences of the gradient.
  const dvec d = values(len, 7u);
  dvec Ad(len + 1, 0.0);
  testing::internal::CaptureStdout();
  qm_n2b_Ax(Ad.data(), d.data(), c, GY, s, f, m);
  const dvec Y0 = c.Y, U0 = c.U;
  const double h = 1e-4;
  dvec gh[2], step(len + 1, 0.0);
  for (int side = 0; side < 2; ++side) {
    for (int k = 0; k < len; ++k) step[k] = (side == 0 ? h : -h) * d[k];
    c.Y = Y0, c.U = U0;
    qm_Ctaa(c.pY.data(), nullptr, c.pY.data(), step.data(), nullptr, o0, s.process.data(), n);
    mpi_message(c.Y.data(), static_cast<int64_t>(c.Y.size()) - 1, kMsgDouble, 0, '+');
    mpi_message(c.Y.data(), static_cast<int64_t>(c.Y.size()) - 1, kMsgDouble, 0, 'b');
    qm_n1_Cxm(c.pU.data(), step.data() + nt, c.coff.data(), c.nocc.data(), c.cproc.data(), c.Nc);
    if (c.U.size() > 1) {
      mpi_message(c.U.data(), static_cast<int64_t>(c.U.size()) - 1, kMsgDouble, 0, '+');
      mpi_message(c.U.data(), static_cast<int64_t>(c.U.size()) - 1, kMsgDouble, 0, 'b');
    }
    gh[side].assign(len + 1, 0.0);
    qm_n2b_point(gh[side].data(), &c, &GY, s, f, m, 0, 0);
  }
  c.Y = Y0, c.U = U0;
  dvec g0(len + 1, 0.0);
  qm_n2b_point(g0.data(), &c, &GY, s, f, m, 0, 0);
  out = testing::internal::GetCapturedStdout();
  if (master) {
    dvec fd(len, 0.0);
    for (int k = 0; k < len; ++k) fd[k] = (gh[0][k] - gh[1][k]) / (2 * h);
    const double big = largest(fd, len);
    EXPECT_GT(big, 0.05);
    EXPECT_LT(largest(g0, len), 1e-10);
    for (int k = 0; k < len; ++k) EXPECT_NEAR(Ad[k], fd[k], 2e-6 * big) << k << " of " << nt << " + " << c.nvo;
  }

  if (!solve) {
    arena_free(f.H00);
    return;
  }
  // A from its columns: symmetric; the solver against the dense solution.
  std::vector<dvec> A(len, dvec(len + 1, 0.0));
  testing::internal::CaptureStdout();
  for (int k = 0; k < len; ++k) {
    dvec e(len + 1, 0.0);
    e[k] = 1.0;
    qm_n2b_Ax(A[k].data(), e.data(), c, GY, s, f, m);
  }
  ivec redundant(nt + 1, 0);
  const int nred = qm_it0Caa(redundant.data(), o0, c.pairs.data(), nullptr, n, 0);
  dvec xt = values(len, 11u);
  for (int k = 0; k < nred; ++k) xt[redundant[k]] = 0.0;
  for (double& v : xt) v *= 0.05;
  dvec g(len + 1, 0.0), x(len + 1, 0.0);
  if (master)
    for (int k = 0; k < len; ++k)
      for (int q = 0; q < len; ++q) g[q] -= A[k][q] * xt[k];
  const int solved = qm_n2b_X(x.data(), g.data(), c, GY, s, f, m, 128.0, 0.0, 1e-12, 32, 64);
  dvec zero(len + 1, 0.0), x0(len + 1, 1.0), x1(len + 1, 0.0), xm(len + 1, 1.0);
  const int none_needed = qm_n2b_X(x0.data(), zero.data(), c, GY, s, f, m, 0.25, 0x1p-12, 1e-10, 32, 32);
  // One direction is not enough: the limit, which the SCF refuses.
  const int limited = qm_n2b_X(x1.data(), g.data(), c, GY, s, f, m, 128.0, 0.0, 1e-12, 32, 1);
  out = testing::internal::GetCapturedStdout();
  // No direction at all: x = 0 without a line.
  testing::internal::CaptureStdout();
  const int no_limit = qm_n2b_X(xm.data(), g.data(), c, GY, s, f, m, 128.0, 0.0, 1e-12, 32, 0);
  const std::string quiet = testing::internal::GetCapturedStdout();
  EXPECT_EQ(limited, -1) << out;
  EXPECT_GT(largest(x1, len), 0.0);
  EXPECT_EQ(no_limit, 0);
  EXPECT_EQ(largest(xm, len), 0.0);
  EXPECT_EQ(quiet.find(" it ="), std::string::npos) << quiet;
  EXPECT_EQ(solved, 0) << out;
  EXPECT_EQ(none_needed, 0) << out;
  EXPECT_EQ(largest(x0, len), 0.0);
  if (master) {
    double asym = 0.0, scale = 0.0;
    for (int k = 0; k < len; ++k)
      for (int q = 0; q < len; ++q)
        asym = std::fmax(asym, std::fabs(A[k][q] - A[q][k])), scale = std::fmax(scale, std::fabs(A[k][q]));
    EXPECT_LT(asym, 1e-9 * scale);
    EXPECT_NE(out.find(" it =   0: t = 0.00000000, 0.00000000 g = 0.00000000, 0.00000000 +"), std::string::npos)
        << out;
  }
  for (int k = 0; k < len; ++k) EXPECT_NEAR(x[k], xt[k], 1e-8) << k;
  arena_free(f.H00);
}

TEST_F(QmN2bNewtonMpi, ProductAndStepAtTheScfSolution) {
  char* qd = fixture();
  ASSERT_NE(qd, nullptr);
  // Water and formaldehyde (bohr). The fixture's formaldehyde SCF ends on a
  // saddle point (one negative Hessian eigenvalue, -0.20), where the solver
  // rightly stops at the negative curvature: its step is checked on water.
  check({0.0, 0.0, 0.22, 0.0, 1.43, -0.89, 0.0, -1.43, -0.89}, {8, 1, 1}, qd, true);
  check({0.0, 0.0, -1.14, 0.0, 0.0, 1.14, 0.0, 1.77, 2.23, 0.0, -1.77, 2.23}, {8, 6, 1, 1}, qd, false);
  arena_free(qd);
}

}  // namespace
}  // namespace qv
