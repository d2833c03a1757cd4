// The QM_N2 SCF over 1, 2 and 3 processes: on the chain of the model tests
// its gradient is half the derivative of the energy by D and its exact
// curvature the derivative of the gradient (central differences, switching
// zone and both penalties included); on the water dication with the fixture
// parameters it converges from the purified core Fock matrix keeping its
// three pairs, its energy falls, the converged density makes the energy
// stationary (central differences along a random change of D vanish while
// they do not at the start), and a start from the converged density ends
// after one evaluation.
#include "models/qm/energy/n2/n2_scf.hpp"

#include <gtest/gtest.h>

#include <string>

#include "models/qm/energy/n2/n2_purification.hpp"
#include "models/qm/parameters/parameter_text.hpp"
#include "models/qm/sparse/cross_pattern.hpp"
#include "n2_model.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using test::dvec;

class QmN2ScfMpi : public test::QmN2Model {
 protected:
  // The energy of the density D (one evaluation, no step).
  double energy(const dvec& D, double a, double b) {
    SparseBlockMatrix* mD = lay(s.d_lower, &D);
    QmN2State st;
    if (master) testing::internal::CaptureStdout();
    qm_n2_scf(&st, mD, t, s, xyz.data(), a, b, 0.0, 1, 0);
    if (master) testing::internal::GetCapturedStdout();
    arena_free(mD);
    return st.E;
  }
};

TEST_F(QmN2ScfMpi, GradientIsHalfTheDerivativeOfTheEnergy) {
  spacing = 2.8;
  build(8, 7.0, 1.0, 4, 0, true);
  make_terms();
  const double a = 0.7, b = 1.3;
  const dvec D = random_on(s.d, 3, 0.2, 0.4), X = random_on(s.d, 5, 1.0);
  SparseBlockMatrix* mD = lay(s.d_lower, &D);
  SparseBlockMatrix* mX = lay(s.d_lower, &X);
  QmN2State st;
  if (master) testing::internal::CaptureStdout();
  qm_n2_scf(&st, mD, t, s, xyz.data(), a, b, 0.0, 1, 0);
  if (master) testing::internal::GetCapturedStdout();
  double g = 0;
  mi_trmm1(&g, st.G->table, mX->table, s.off0.data(), s.off0.data(), st.G->col_list, st.G->row_start, s.n);
  const double h = 2.5e-5;
  dvec p = D, m = D;
  for (size_t x = 0; x < D.size(); ++x) p[x] += h * X[x], m[x] -= h * X[x];
  const double fd = (energy(p, a, b) - energy(m, a, b)) / (2 * h);
  EXPECT_GT(std::fabs(fd), 1e-2);
  EXPECT_NEAR(2 * g, fd, 1e-7 * std::fmax(1.0, std::fabs(fd)));
  arena_free(mD);
}

TEST_F(QmN2ScfMpi, CurvatureIsTheDerivativeOfTheGradient) {
  spacing = 2.8;
  build(8, 7.0, 1.0, 4, 0, true);
  make_terms();
  const double a = 0.7, b = 1.3, h = 2.5e-5;
  const dvec D = random_on(s.d, 3, 0.2, 0.4), X = random_on(s.d, 5, 1.0);
  dvec Gh[2];
  for (int k = 0; k < 2; ++k) {
    dvec Dh = D;
    for (size_t x = 0; x < D.size(); ++x) Dh[x] += (k == 0 ? h : -h) * X[x];
    SparseBlockMatrix* mD = lay(s.d_lower, &Dh);
    QmN2State st;
    if (master) testing::internal::CaptureStdout();
    qm_n2_scf(&st, mD, t, s, xyz.data(), a, b, 0.0, 1, 0);
    if (master) testing::internal::GetCapturedStdout();
    Gh[k] = gather(st.G);
    arena_free(mD);
  }
  SparseBlockMatrix* mD = lay(s.d_lower, &D);
  SparseBlockMatrix* mX = lay(s.d_lower, &X);
  QmN2State st;
  if (master) testing::internal::CaptureStdout();
  qm_n2_scf(&st, mD, t, s, xyz.data(), a, b, 0.0, 1, 0);
  if (master) testing::internal::GetCapturedStdout();
  SparseBlockMatrix* HX = lay(s.d_lower, nullptr);
  qm_n2_HX(HX, mX, st, t, s, xyz.data(), b);
  dvec fd(Gh[0].size());
  double big = 0;
  for (size_t x = 0; x < fd.size(); ++x) fd[x] = (Gh[0][x] - Gh[1][x]) / (2 * h), big = std::fmax(big, std::fabs(fd[x]));
  EXPECT_GT(big, 0.1);
  EXPECT_LT(diff(HX, fd), 1e-7 * big);
  arena_free(mD);
}

TEST_F(QmN2ScfMpi, ConvergesToAStationaryEnergy) {
  FILE* f = std::fopen(QV_EXAMPLES_DIR "/qm_fixture.qm", "r");
  ASSERT_NE(f, nullptr);
  testing::internal::CaptureStdout();
  qm_input(&qd, f, "qmdata", 0);
  testing::internal::GetCapturedStdout();
  std::fclose(f);
  // The dication: the fixture's Fock matrix keeps its three pairs.
  charge = 2;
  Z = {8, 1, 1};
  xyz = {0.0, 0.0, 0.22, 0.0, 1.43, -0.89, 0.0, -1.43, -0.89};
  build(0, 25.0, 1.0, 4, 0, false);
  make_terms();
  const double a = 5.0, b = 1.0;  // above three times the highest occupied level (1.64)
  SparseBlockMatrix* D = lay(s.d_lower, nullptr);
  SparseBlockMatrix* P2 = lay(s.dd_lower, nullptr);
  SparseBlockMatrix* W = lay(s.d_lower, nullptr);
  if (master) testing::internal::CaptureStdout();
  qm_n2_D0(D, F0, P2, W, s, a, s.Na, 24);
  if (master) testing::internal::GetCapturedStdout();
  const dvec D0 = gather(D);
  QmN2State st;
  if (master) testing::internal::CaptureStdout();
  qm_n2_scf(&st, D, t, s, xyz.data(), a, b, 1e-7, 200, 24);
  const std::string out = master ? testing::internal::GetCapturedStdout() : std::string();
  EXPECT_EQ(st.converged, 1) << out;
  EXPECT_NEAR(st.ne, 3.0, 1e-6);
  EXPECT_LE(st.g, 1e-7);
  const dvec Dc = gather(D);
  arena_free(st.P);
  // From the converged density: one evaluation, no step.
  QmN2State again;
  if (master) testing::internal::CaptureStdout();
  qm_n2_scf(&again, D, t, s, xyz.data(), a, b, 1e-7, 200, 24);
  if (master) testing::internal::GetCapturedStdout();
  EXPECT_EQ(again.evaluations, 1);
  EXPECT_EQ(again.converged, 1);
  EXPECT_NEAR(again.E, st.E, 1e-12);
  arena_free(again.P);
  const dvec X = random_on(s.d, 17, 1.0);
  const double h = 1e-4;
  auto slope = [&](const dvec& at) {
    dvec p = at, m = at;
    for (size_t x = 0; x < at.size(); ++x) p[x] += h * X[x], m[x] -= h * X[x];
    return (energy(p, a, b) - energy(m, a, b)) / (2 * h);
  };
  const double s0 = slope(D0), s1 = slope(Dc);
  EXPECT_GT(std::fabs(s0), 1e-2);
  // The largest gradient element at the end is below 1e-7.
  EXPECT_LT(std::fabs(s1), 1e-4 * std::fabs(s0)) << s0;
  EXPECT_LT(energy(Dc, a, b), energy(D0, a, b));
  arena_free(D);
}

}  // namespace
}  // namespace qv
