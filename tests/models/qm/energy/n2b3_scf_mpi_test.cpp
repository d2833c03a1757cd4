// The SCF of the hybrid-orbital model with shell set 1 at second order, over
// 1, 2 and 3 processes on water with the fixture set
// examples/qm_fixture.qm: the gradient by the angles and rotations equals central
// differences of the energy along the same parameters (the step applied as
// the SCF applies it); the Hessian product is symmetric and d' A d equals
// the second central difference of the energy along d (both are those of
// half the energy: a closed-shell pair counted once); the Newton step
// solves the dense system built column by column from the product; the SCF
// converges below its threshold and lowers the energy of its start.
#include "models/qm/energy/n2b/n2b3_newton.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "models/qm/energy/n2b/n2b3_scf.hpp"
#include "models/qm/energy/n2b/n2b3_setup.hpp"
#include "models/qm/energy/n2b_test_setup.hpp"
#include "models/qm/parameters/parameter_records.hpp"
#include "models/qm/parameters/parameter_text.hpp"
#include "models/qm/parameters/qm_parameter_fixture.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

using ivec = std::vector<int32_t>;
using dvec = std::vector<double>;

class QmN2b3ScfMpi : public test::QmParameters {};

qm_rec::QmControl controls() { return test::n2b_controls(0x1p-40, 0.5, 16, 256, -1, 2); }

double all(double v) {  // the master's value on every process
  mpi_message(&v, 1, kMsgDouble, 0, 'b');
  return v;
}

TEST_F(QmN2b3ScfMpi, GradientHessianProductStepAndConvergence) {
  char* qd = test::n2b_fixture();
  ASSERT_NE(qd, nullptr);
  // Water with one hydrogen off the mirror image.
  const ivec Z = {8, 1, 1};
  const dvec xyz = {0.0, 0.0, 0.22, 0.0, 1.43, -0.89, 0.0, -1.38, -0.95};
  const int n = 3;
  const qm_rec::QmControl ctrl = controls();
  const double none[3] = {0.0, 0.0, 0.0};
  testing::internal::CaptureStdout();
  QmN2b3Start t;
  qm_n2b3_setup(&t, none, xyz.data(), Z.data(), qd, ctrl, n, 0, 1);
  QmN2bClusters c;
  QmN2bClusterRoad road;
  road.H = t.F0, road.split = false, road.t1_word = 8, road.final_pattern = false;
  qm_n2b_clusters(&c, t.s, &t.f, "QM_N2B3", road);
  QmN2b3Work w;
  qm_n2b3_work(&w, t.s, &t.f, &c, xyz.data(), Z.data(), qd, t.shells.data());
  const int nt = t.s.nt, Nt = nt + c.nvo;
  ASSERT_GT(nt, 0);
  ASSERT_GT(c.nvo, 0);

  qm_n2b3_point(w);
  const double E0 = all(w.E);
  dvec g(c.g.begin(), c.g.begin() + Nt);
  mpi_message(g.data(), Nt, kMsgDouble, 0, 'b');
  ASSERT_GT(*std::max_element(g.begin(), g.end()), 1e-3);  // not at a stationary point

  // The dense Hessian from the product, column by column.
  dvec A(static_cast<size_t>(Nt) * Nt), e(Nt + 1, 0.0), Ae(Nt + 1, 0.0);
  for (int k = 0; k < Nt; ++k) {
    std::fill(e.begin(), e.end(), 0.0);
    e[k] = 1.0;
    qm_n2b3_Ad(Ae.data(), e.data(), w, 0.0);
    mpi_message(Ae.data(), Nt, kMsgDouble, 0, 'b');
    for (int q = 0; q < Nt; ++q) A[static_cast<size_t>(q) * Nt + k] = Ae[q];
  }
  double scale = 0.0;
  for (double v : A) scale = std::max(scale, std::fabs(v));
  for (int p = 0; p < Nt; ++p)
    for (int q = 0; q < p; ++q) EXPECT_NEAR(A[p * Nt + q], A[q * Nt + p], 1e-9 * scale) << p << " " << q;

  // The step with a loose bound solves A x = -g to its threshold (the angles
  // of two hybrids of one atom in one cluster are redundant with the
  // rotations away from a stationary point, which bounds how far the
  // zeroth-order preconditioner takes the residual), and lowers q.
  const double tau = 1e-4;
  dvec x(Nt + 1, 0.0);
  EXPECT_EQ(qm_n2b3_X(x.data(), g.data(), w, 100.0, 0x1p-12, tau, 0.0, 32, 2 * Nt), 1);
  double q = 0.0;
  for (int p = 0; p < Nt; ++p) {
    double r = g[p], Ax = 0.0;
    for (int k = 0; k < Nt; ++k) Ax += A[p * Nt + k] * x[k];
    r += Ax;
    q += x[p] * (g[p] + 0.5 * Ax);
    EXPECT_LT(std::fabs(r), tau) << p;
  }
  EXPECT_LT(q, -1e-2);

  // Energies along the parameters from the saved point.
  const std::vector<double> Y0 = c.Y, U0 = c.U;
  auto energy_at = [&](const dvec& step) {
    c.Y = Y0, c.U = U0;
    qm_n2b3_turn(w, step.data());
    qm_n2b3_point(w);
    return all(w.E);
  };
  const double h = 1e-4;
  for (int k = 0; k < Nt; ++k) {
    dvec s(Nt + 1, 0.0);
    s[k] = h;
    const double Ep = energy_at(s);
    s[k] = -h;
    const double Em = energy_at(s);
    EXPECT_NEAR((Ep - Em) / (2 * h), 2 * g[k], 2e-7) << k;
  }
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  dvec d(Nt + 1, 0.0);
  for (int k = 0; k < Nt; ++k) d[k] = u(gen);
  mpi_message(d.data(), Nt, kMsgDouble, 0, 'b');
  double dAd = 0.0;
  for (int p = 0; p < Nt; ++p)
    for (int q = 0; q < Nt; ++q) dAd += d[p] * A[p * Nt + q] * d[q];
  const double h2 = 1e-3;
  dvec s(Nt + 1, 0.0);
  for (int k = 0; k < Nt; ++k) s[k] = h2 * d[k];
  const double Ep = energy_at(s);
  for (int k = 0; k < Nt; ++k) s[k] = -h2 * d[k];
  const double Em = energy_at(s);
  EXPECT_NEAR((Ep - 2 * E0 + Em) / (h2 * h2), 2 * dAd, 1e-5 * (1 + std::fabs(dAd)));

  // The SCF from the start point.
  c.Y = Y0, c.U = U0;
  EXPECT_EQ(qm_n2b3_scf(w, 1e-9, 25), 1);
  const std::string out = testing::internal::GetCapturedStdout();
  if (master) {
    EXPECT_LT(w.E, E0 - 1e-4) << out;
    EXPECT_LT(std::max(w.g1, w.g2), 1e-9) << out;
    for (const char* line : {"EH=", "EJ=", "EK=", "Ev=", " It = ", " time: X "})
      EXPECT_NE(out.find(line), std::string::npos) << line;
  }
  arena_free(t.f.H00);
  arena_free(qd);
}

}  // namespace
}  // namespace qv
