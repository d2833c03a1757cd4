// The QM_N2 SCF over 1, 2 and 3 processes: on the chain of the model tests
// its gradient is half the derivative of the energy by D and its exact
// curvature the derivative of the gradient (central differences, switching
// zone and both penalties included); on the water dication with the fixture
// parameters it converges from the purified core Fock matrix keeping its
// three pairs, its energy falls, the converged density makes the energy
// stationary (central differences along a random change of D vanish while
// they do not at the start), and a start from the converged density ends
// after one evaluation; on the water trimer either penalty reaches a
// minimum of its own; on water and a water dimer, whose SCF converges first
// to a saddle, it ends at theory QM's minimum, its lowest curvature
// non-negative.
#include "models/qm/energy/n2/n2_scf.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "models/qm/energy/n2/n2_purification.hpp"
#include "models/qm/parameters/parameter_text.hpp"
#include "models/qm/sparse/cross_pattern.hpp"
#include "n2_model.hpp"
#include "numlib/numerics/jacobi.hpp"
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
  // The lowest curvature of the energy (its second derivative along a unit
  // change of D) at the last evaluation of st, and its vector y: Lanczos
  // with full reorthogonalisation in the trace inner product over qm_n2_HX,
  // the slow route beside the SCF's own check.
  double lowest_curvature(dvec* y, const QmN2State& st, double b) {
    const int K = 60;
    const int32_t* off = s.off0.data();
    auto dot = [&](SparseBlockMatrix* A, SparseBlockMatrix* B) {
      double v = 0;
      mi_trmm1(&v, A->table, B->table, off, off, A->col_list, A->row_start, s.n);
      return v;
    };
    std::vector<SparseBlockMatrix*> V;
    const dvec start = random_on(s.d, 23, 1.0);
    V.push_back(lay(s.d_lower, &start));
    SparseBlockMatrix* HV = lay(s.d_lower, nullptr);
    const double v0 = std::sqrt(dot(V[0], V[0]));
    for (int32_t x = 0; x < V[0]->count; ++x) V[0]->table[0][x] /= v0;
    std::vector<double> T(K * K, 0.0);
    int m = 0;
    for (int k = 0; k < K; ++k) {
      qm_n2_HX(HV, V[k], st, t, s, xyz.data(), b);
      for (int j = 0; j <= k; ++j) T[j * K + k] = T[k * K + j] = dot(V[j], HV);
      for (int pass = 0; pass < 2; ++pass)
        for (int j = 0; j <= k; ++j) {
          const double h = dot(V[j], HV);
          for (int32_t x = 0; x < HV->count; ++x) HV->table[0][x] -= h * V[j]->table[0][x];
        }
      m = k + 1;
      const double norm = std::sqrt(dot(HV, HV));
      if (norm < 1e-10) break;
      V.push_back(lay(s.d_lower, nullptr));
      for (int32_t x = 0; x < HV->count; ++x) V[k + 1]->table[0][x] = HV->table[0][x] / norm;
    }
    std::vector<double> Tp(m * (m + 1) / 2), U(m * m), ev(m);
    for (int i = 0, p = 0; i < m; ++i)
      for (int j = 0; j <= i; ++j, ++p) Tp[p] = T[i * K + j];
    jacdiag(Tp.data(), U.data(), ev.data(), m, 0);
    const int low = static_cast<int>(std::min_element(ev.begin(), ev.end()) - ev.begin());
    SparseBlockMatrix* Y = lay(s.d_lower, nullptr);
    for (int k = 0; k < m; ++k)
      for (int32_t x = 0; x < Y->count; ++x) Y->table[0][x] += U[low * m + k] * V[k]->table[0][x];
    *y = gather(Y);
    // The energy changes by 2 tr(G dD): its curvature along y is 2 tr(y H y).
    return 2 * ev[low];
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

// The water trimer with the fixture parameters, from the purified core Fock
// matrix: before the truncated model solve the SCF stalled (penalty 10, G
// held near 1e-4) or wandered (penalty 6). Each penalty reaches a physical
// minimum of its own: the count of each spin and idempotency held, the
// lowest curvature of the exact second derivative (Lanczos over qm_n2_HX)
// positive and equal to the second difference of energies along its
// vector.
TEST_F(QmN2ScfMpi, WaterTrimerReachesAMinimumAtEitherPenalty) {
  FILE* f = std::fopen(QV_EXAMPLES_DIR "/qm_fixture.qm", "r");
  ASSERT_NE(f, nullptr);
  testing::internal::CaptureStdout();
  qm_input(&qd, f, "qmdata", 0);
  testing::internal::GetCapturedStdout();
  std::fclose(f);
  Z = {8, 1, 1, 8, 1, 1, 8, 1, 1};
  xyz = {3.8,     0.0,    0.22,  3.3774,  1.3661, -0.89,  4.2078,  -1.3184, -0.95,
         -1.9,    3.2909, 0.42,  -2.8718, 2.2419, -0.69,  -0.9622, 4.3033,  -0.75,
         -1.9,    -3.2909, 0.62, -0.5056, -3.608, -0.49,  -3.2456, -2.9849, -0.55};
  build(0, 25.0, 1.0, 4, 0, false);
  make_terms();
  const double b = 1.0;
  for (const double a : {6.0, 10.0}) {
    SparseBlockMatrix* D = lay(s.d_lower, nullptr);
    SparseBlockMatrix* P2 = lay(s.dd_lower, nullptr);
    SparseBlockMatrix* W = lay(s.d_lower, nullptr);
    if (master) testing::internal::CaptureStdout();
    qm_n2_D0(D, F0, P2, W, s, a, s.Na, 24);
    QmN2State st;
    qm_n2_scf(&st, D, t, s, xyz.data(), a, b, 1e-8, 100, 24);
    const std::string out = master ? testing::internal::GetCapturedStdout() : std::string();
    EXPECT_EQ(st.converged, 1) << a << (master ? out.substr(out.size() > 3000 ? out.size() - 3000 : 0) : "");
    EXPECT_NEAR(st.ne, s.Na, 1e-9) << a;
    EXPECT_LT(st.Q, 1e-9) << a;
    dvec y;
    const double lowest = lowest_curvature(&y, st, b);
    const dvec Dc = gather(D);
    const double E = st.E;
    arena_free(D);
    const double h = 1e-3;
    dvec p = Dc, q = Dc;
    for (size_t x = 0; x < Dc.size(); ++x) p[x] += h * y[x], q[x] -= h * y[x];
    const double second = (energy(p, a, b) + energy(q, a, b) - 2 * energy(Dc, a, b)) / (h * h);
    EXPECT_GT(lowest, 1e-2) << a;
    EXPECT_NEAR(second, lowest, 1e-3 * std::fabs(lowest) + 1e-5) << a;
    EXPECT_NEAR(energy(Dc, a, b), E, 1e-12) << a;
  }
}

// Water and a water dimer (two mirror-symmetric waters on their axis) on
// the set that holds only the terms theories QM and QM_N2 share, from the
// purified core Fock matrix: the SCF converges first to a mirror-symmetric
// saddle, E = 5.7283146917746 and 11.4585789556, where the energy falls
// along a change of D; it leaves it and ends at theory QM's minimum
// (theory QM on the same structures: 5.5810004272923, 8.5765206828412), a
// physical density whose lowest curvature (Lanczos over qm_n2_HX, and the
// second difference of energies along its vector) is not negative.
TEST_F(QmN2ScfMpi, SaddleIsLeftForTheMinimum) {
  struct Case {
    const char* name;
    std::vector<int32_t> Z;
    std::vector<double> xyz;
    double a, saddle, minimum;  // minimum: theory QM's, independent SCF
  };
  const std::vector<double> water = {0.0, 0.0, 0.22, 0.0, 1.43, -0.89, 0.0, -1.43, -0.89};
  std::vector<double> dimer = water;
  dimer.insert(dimer.end(), {0.0, 0.0, 5.9, 0.0, 1.43, 6.9, 0.0, -1.43, 6.9});
  const Case cases[] = {
      {"water", {8, 1, 1}, water, 3.9, 5.7283146917746, 5.5810004272923},
      {"water dimer", {8, 1, 1, 8, 1, 1}, dimer, 6.0, 11.4585789556, 8.5765206828412},
  };
  FILE* f = std::fopen(QV_DECKS_DIR "/qm_n2_water.qm", "r");
  ASSERT_NE(f, nullptr);
  testing::internal::CaptureStdout();
  qm_input(&qd, f, "qmdata", 0);
  testing::internal::GetCapturedStdout();
  std::fclose(f);
  const double b = 1.0;
  for (const Case& c : cases) {
    Z = c.Z;
    xyz = c.xyz;
    build(0, 25.0, 1.0, 4, 0, false);
    make_terms();
    SparseBlockMatrix* D = lay(s.d_lower, nullptr);
    SparseBlockMatrix* P2 = lay(s.dd_lower, nullptr);
    SparseBlockMatrix* W = lay(s.d_lower, nullptr);
    if (master) testing::internal::CaptureStdout();
    qm_n2_D0(D, F0, P2, W, s, c.a, s.Na, 24);
    QmN2State st;
    qm_n2_scf(&st, D, t, s, xyz.data(), c.a, b, 1e-10, 200, 24);
    const std::string out = master ? testing::internal::GetCapturedStdout() : std::string();
    ASSERT_EQ(st.converged, 1) << c.name << (master ? out.substr(out.size() > 3000 ? out.size() - 3000 : 0) : "");
    EXPECT_GE(st.restarts, 1) << c.name;
    EXPECT_NE(out.find(" QM_N2 SCF: converged to a saddle point"), master ? std::string::npos : 1) << c.name;
    EXPECT_NEAR(st.E, c.minimum, 1e-9) << c.name;
    EXPECT_LT(st.E, c.saddle - 0.1) << c.name;
    EXPECT_NEAR(st.ne, s.Na, 1e-9) << c.name;
    EXPECT_LT(st.Q, 1e-9) << c.name;
    dvec y;
    const double lowest = lowest_curvature(&y, st, b);
    const dvec Dc = gather(D);
    arena_free(D);
    const double h = 1e-3;
    dvec p = Dc, q = Dc;
    for (size_t x = 0; x < Dc.size(); ++x) p[x] += h * y[x], q[x] -= h * y[x];
    const double second = (energy(p, c.a, b) + energy(q, c.a, b) - 2 * energy(Dc, c.a, b)) / (h * h);
    EXPECT_GE(lowest, -1e-6) << c.name;
    EXPECT_GE(second, -1e-5) << c.name;
    EXPECT_NEAR(second, lowest, 1e-3 * std::fabs(lowest) + 1e-5) << c.name;
  }
}

}  // namespace
}  // namespace qv
