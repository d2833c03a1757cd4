// The QM_N3 driver over 1, 2 and 3 processes on the set that theories QM
// and QM_N2 share (H and O of the fixture set, kind 3, no set 2) and
// on a random set with a third shell set: the printed
// gradient against central differences of converged energies (step 1e-4
// bohr) along a displacement that moves every atom, its sum over the atoms,
// a rigid translation, the tensors recomputed in every build
// against the stored ones, the closed, restricted-open and unrestricted
// forms, the dipole against central differences in the field, and a
// second call from the converged orbitals (given) ending in two passes.
#include "models/qm/energy/n3/n3_driver.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/energy_terms/random_set.hpp"
#include "models/qm/parameters/parameter_text.hpp"
#include "models/qm/parameters/records.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

using dvec = std::vector<double>;

struct Result {
  double E = 0.0;
  dvec G;
  double mu[3] = {};
  std::string out;
};

class QmN3DriverMpi : public test::RandomSet {
 protected:
  qm_rec::QmControl ctrl{};
  char* fixture = nullptr;
  std::vector<int32_t> Z{8, 1, 1};
  dvec xyz{0.0, 0.0, 0.22, 0.0, 1.43, -0.89, 0.0, -1.43, -0.89};
  int charge = 0, mult = 1, restricted = 1;
  dvec field = dvec(3, 0.0);

  void SetUp() override {
    RandomSet::SetUp();
    FILE* f = std::fopen(QV_DECKS_DIR "/qm_n2_water.qm", "r");
    ASSERT_NE(f, nullptr);
    testing::internal::CaptureStdout();
    qm_input(&fixture, f, "qmdata", 0);
    testing::internal::GetCapturedStdout();
    std::fclose(f);
    ctrl.convergence[0] = 1e-11, ctrl.convergence[1] = 1e-6;
    ctrl.iterations[0] = 200, ctrl.iterations[1] = 24;
    ctrl.direct = 0, ctrl.restricted = -1, ctrl.print = 1;
  }
  void set_direct(int32_t d) { ctrl.direct = d; }

  // One evaluation; the results broadcast. C: start orbitals (given) or
  // null, and the final ones when given a buffer.
  Result run(const char* qd, const dvec& at, dvec* C = nullptr) {
    const int n = static_cast<int>(Z.size());
    const int N = qm_num0(Z.data(), qd, n);
    const int sets = restricted ? 1 : 2;
    Result r;
    r.G.assign(3 * n, 0.0);
    dvec own(sets * N * N, 0.0), e(sets * N, 0.0);
    const int given = C && !C->empty() ? 1 : 0;
    if (given) own = *C;
    const bool quiet = master && !std::getenv("QV_SHOW");
    if (quiet) testing::internal::CaptureStdout();
    qm_n3_energy(&r.E, r.G.data(), r.mu, own.data(), e.data(), at.data(), field.data(), Z.data(), nullptr, qd, ctrl,
                 n, charge, mult, restricted, given);
    if (quiet) r.out = testing::internal::GetCapturedStdout();
    mpi_message(&r.E, 1, kMsgDouble, 0, 'b');
    mpi_message(r.G.data(), 3 * n, kMsgDouble, 0, 'b');
    mpi_message(r.mu, 3, kMsgDouble, 0, 'b');
    if (C) *C = own;
    return r;
  }

  // What the master printed holds text (shown output is not kept: true).
  static bool printed(const Result& r, const char* text) {
    return !master || std::getenv("QV_SHOW") || r.out.find(text) != std::string::npos;
  }

  // The gradient against central differences along a fixed displacement,
  // and its sum over the atoms.
  void check_gradient(const char* qd) {
    dvec C0;
    const Result r0 = run(qd, xyz, &C0);
    EXPECT_TRUE(printed(r0, "converged!"));
    std::mt19937 g(5);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    dvec dx(xyz.size());
    for (double& v : dx) v = u(g);
    const double h = 1e-4;
    dvec xp = xyz, xm = xyz;
    for (size_t c = 0; c < xyz.size(); ++c) xp[c] += h * dx[c], xm[c] -= h * dx[c];
    // From the converged orbitals: the differences compare one state.
    dvec Cp = C0, Cm = C0;
    const double fd = (run(qd, xp, &Cp).E - run(qd, xm, &Cm).E) / (2 * h);
    double along = 0.0, sum[3] = {};
    for (size_t c = 0; c < xyz.size(); ++c) along += r0.G[c] * dx[c], sum[c % 3] += r0.G[c];
    EXPECT_GT(std::fabs(fd), 0.05);
    EXPECT_NEAR(along, fd, 1e-6);
    for (double s : sum) EXPECT_NEAR(s, 0.0, 1e-9);
  }
};

TEST_F(QmN3DriverMpi, ClosedShellGradientTranslationAndDirectBuilds) {
  check_gradient(fixture);
  dvec C;
  const Result stored = run(fixture, xyz, &C);
  // A rigid translation from the converged orbitals: the same state, the
  // same energy.
  dvec moved = xyz;
  for (size_t c = 0; c < moved.size(); ++c) moved[c] += c % 3 == 0 ? 0.7 : c % 3 == 1 ? -1.1 : 0.4;
  const Result shifted = run(fixture, moved, &C);
  EXPECT_NEAR(shifted.E, stored.E, 1e-9);
  for (size_t c = 0; c < xyz.size(); ++c) EXPECT_NEAR(shifted.G[c], stored.G[c], 1e-9) << c;
  set_direct(1);
  const Result direct = run(fixture, xyz);
  EXPECT_NEAR(direct.E, stored.E, 1e-10);
  for (size_t c = 0; c < xyz.size(); ++c) EXPECT_NEAR(direct.G[c], stored.G[c], 1e-9) << c;
}

TEST_F(QmN3DriverMpi, SetTwoCorrectionInTheGradient) {
  char* qd = make("m 3 K 0 fo 0", true);
  Z = {8, 1, 6, 1};
  xyz = {0.0, 0.0, 0.0, 1.8, 0.2, 0.1, -0.3, 2.3, 0.4, -2.1, 2.6, -0.5};
  check_gradient(qd);
}

TEST_F(QmN3DriverMpi, OpenShellForms) {
  // The water cation, a doublet: restricted open, then unrestricted. One
  // hydrogen off the mirror image: the symmetric structure is a saddle of
  // the set's values, which the displaced runs would leave.
  charge = 1, mult = 2;
  xyz[8] = -0.95;
  for (int form : {1, 0}) {
    SCOPED_TRACE(form);
    restricted = form;
    ctrl.restricted = form;
    check_gradient(fixture);
  }
  const Result r = run(fixture, xyz);
  EXPECT_TRUE(printed(r, " Spin Squared = "));
}

TEST_F(QmN3DriverMpi, DipoleIsTheFieldDerivative) {
  const dvec F = {0.3, -0.2, 0.5};
  const double h = 1e-4;
  // From the converged orbitals: the differences compare one state.
  dvec C0;
  const Result r0 = run(fixture, xyz, &C0);
  dvec Cp = C0, Cm = C0;
  for (int k = 0; k < 3; ++k) field[k] = h * F[k];
  const double Ep = run(fixture, xyz, &Cp).E;
  for (int k = 0; k < 3; ++k) field[k] = -h * F[k];
  const double Em = run(fixture, xyz, &Cm).E;
  const double along = r0.mu[0] * F[0] + r0.mu[1] * F[1] + r0.mu[2] * F[2];
  EXPECT_GT(std::fabs(along), 0.1);
  EXPECT_NEAR((Ep - Em) / (2 * h), along, 1e-6);
}

TEST_F(QmN3DriverMpi, ConvergedOrbitalsGivenEndInTwoPasses) {
  dvec C;
  const Result first = run(fixture, xyz, &C);
  const Result again = run(fixture, xyz, &C);
  EXPECT_NEAR(again.E, first.E, 1e-10);
  EXPECT_TRUE(printed(again, "it= 1:"));
  if (master && !std::getenv("QV_SHOW")) {
    EXPECT_EQ(again.out.find("it= 2:"), std::string::npos);
  }
}

}  // namespace
}  // namespace qv
