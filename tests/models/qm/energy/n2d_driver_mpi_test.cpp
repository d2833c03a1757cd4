// The QM_N2D purification SCF over 1, 2 and 3 processes on the fixture
// parameters (examples/qm_fixture.qm), methane and carbon monoxide (water
// ends in a two-cycle of the fixture's Fock matrices that DIIS does not
// break), with the product threshold "cut" at 1e-12 so that the purified
// density is idempotent well below the SCF threshold: the gradient in a
// field equals central differences of the energy (1e-4 bohr, along one
// direction that moves every atom) and sums to
// zero; the dipole is the field derivative of the energy; a rigid rotation
// leaves the energy and turns the gradient with it; the density left in the
// record has trace No and eigenvalues in [0, 1]; a second evaluation at the
// same geometry starts from the record and converges at its first
// iteration, and after a move the restart reaches the energy of a cold
// start in fewer iterations.
#include "models/qm/energy/n2d/n2d_driver.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/energy/n2/records.hpp"
#include "models/qm/energy/n2b_test_setup.hpp"
#include "models/qm/parameters/parameter_text.hpp"
#include "models/qm/parameters/qm_parameter_fixture.hpp"
#include "models/qm/parameters/records.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv::n2d_driver_mpi_test {
namespace {

using dvec = std::vector<double>;

class QmN2dDriverMpi : public test::QmParameters {
 protected:
  char* qd = nullptr;
  qm_rec::QmControl ctrl{};
  double field[3] = {0.0, 0.0, 0.0};
  std::vector<int32_t> Z;
  dvec xyz;
  struct Run {
    double E;
    dvec G, M;
    int iterations, cold;
  };
  void SetUp() override {
    QmParameters::SetUp();
    qd = test::n2b_fixture();
    ASSERT_NE(qd, nullptr);
    ctrl = test::n2b_controls(1e-12, 0.5, 16, 128, -1, 4);
    ctrl.convergence[0] = 1e-10, ctrl.convergence[1] = 1e-6;
    ctrl.iterations[0] = 40, ctrl.iterations[1] = 0;
    ctrl.nf = 4;
    // Methane with one hydrogen pulled in (no symmetry left but C3).
    Z = {6, 1, 1, 1, 1};
    xyz = {0.0, 0.0, 0.0, 1.19, 1.19, 1.19, -1.19, -1.19, 1.19, -1.19, 1.19, -1.19, 1.19, -1.19, -1.3};
  }
  void carbon_monoxide() {
    Z = {6, 8};
    xyz = {0.0, 0.0, 0.0, 0.1, 0.0, 2.13};
  }
  Run run(int restart, const dvec& X) {
    const int n = static_cast<int>(Z.size());
    Run r{0.0, dvec(3 * n, 0.0), dvec(3, 0.0), 0, 0};
    if (master) testing::internal::CaptureStdout();
    qm_n2d_energy(&r.E, r.G.data(), r.M.data(), field, X.data(), Z.data(), qd, ctrl, qm_n2_rec::kDensity, n, 0, 1,
                  restart);
    const std::string out = master ? testing::internal::GetCapturedStdout() : std::string();
    for (size_t at = 0; (at = out.find(" g = ", at)) != std::string::npos; ++at) ++r.iterations;
    r.cold = out.find("hm = ") != std::string::npos && out.find("it = ") < out.find("EH=") ? 1 : 0;
    mpi_message(&r.E, 1, kMsgDouble, 0, 'b');
    mpi_message(r.G.data(), 3 * n, kMsgDouble, 0, 'b');
    mpi_message(r.M.data(), 3, kMsgDouble, 0, 'b');
    mpi_message(&r.iterations, 1, kMsgInt32, 0, 'b');
    mpi_message(&r.cold, 1, kMsgInt32, 0, 'b');
    return r;
  }
  Run run(int restart) { return run(restart, xyz); }

  // The density of the records of all processes, dense (N x N).
  dvec density(int& N) {
    const int n = static_cast<int>(Z.size());
    std::vector<int32_t> o0(n + 1), o1(n + 1), o2(n + 1), w(n + 1);
    int N0 = 0, N1 = 0, N2 = 0;
    qm_num(o0.data(), o1.data(), o2.data(), w.data(), &N0, &N1, &N2, Z.data(), qd, n);
    N = N0;
    dvec D(static_cast<size_t>(N) * N, 0.0);
    std::vector<int32_t> rows(n + 1);
    disk_read(qm_n2_rec::kDensity, 0, rows.data(), sizeof(int32_t) * (n + 1));
    std::vector<int32_t> cols(rows[n]);
    disk_read(qm_n2_rec::kDensity, -1, cols.data(), sizeof(int32_t) * rows[n]);
    for (int i = 0; i < n; ++i)
      for (int e = rows[i]; e < rows[i + 1]; ++e) {
        const int k = cols[e], ni = o0[i + 1] - o0[i], nk = o0[k + 1] - o0[k];
        dvec b(static_cast<size_t>(ni) * nk);
        disk_read(qm_n2_rec::kDensity, -1, b.data(), sizeof(double) * b.size());
        for (int r = 0; r < ni; ++r)
          for (int c = 0; c < nk; ++c) {
            D[(o0[i] + r) * N + o0[k] + c] = b[r * nk + c];
            D[(o0[k] + c) * N + o0[i] + r] = b[r * nk + c];
          }
      }
    mpi_message(D.data(), static_cast<int64_t>(D.size()), kMsgDouble, 0, '+');
    mpi_message(D.data(), static_cast<int64_t>(D.size()), kMsgDouble, 0, 'b');
    return D;
  }
};

TEST_F(QmN2dDriverMpi, GradientIsTheCentralDifferenceOfTheEnergyAndSumsToZero) {
  field[0] = 0.02, field[1] = -0.01, field[2] = 0.03;
  const Run r = run(0);
  ASSERT_GT(r.iterations, 1);
  constexpr double h = 1e-4;
  // Along one unit direction that moves every coordinate by its own weight
  // (no two alike, none below a sixth): two displaced SCFs in place of two
  // per coordinate. Each starts from the density the last one left (2h away
  // at most) and converges to its own threshold: the energy is stationary
  // in the density.
  dvec d(xyz.size()), p = xyz, m = xyz;
  double norm = 0.0;
  for (size_t k = 0; k < d.size(); ++k) {
    d[k] = (k % 2 ? -1.0 : 1.0) * (1.0 + 0.07 * static_cast<double>(k));
    norm += d[k] * d[k];
  }
  double dG = 0.0;
  for (size_t k = 0; k < d.size(); ++k) {
    d[k] /= std::sqrt(norm);
    p[k] += h * d[k], m[k] -= h * d[k];
    dG += d[k] * r.G[k];
  }
  EXPECT_NEAR(dG, (run(1, p).E - run(1, m).E) / (2 * h), 1e-6);
  for (int c = 0; c < 3; ++c) {
    double sum = 0.0;
    for (size_t a = 0; a < Z.size(); ++a) sum += r.G[3 * a + c];
    EXPECT_NEAR(sum, 0.0, 1e-9) << "component " << c;
  }
}

TEST_F(QmN2dDriverMpi, TheDipoleIsTheFieldDerivativeOfTheEnergy) {
  const Run r = run(0);
  constexpr double h = 1e-4;
  for (int c = 0; c < 3; ++c) {
    // From the density of the last field, as the displaced structures above.
    field[c] = h;
    const double up = run(1).E;
    field[c] = -h;
    const double down = run(1).E;
    field[c] = 0.0;
    EXPECT_NEAR(r.M[c], (up - down) / (2 * h), 1e-6) << "component " << c;
  }
}

TEST_F(QmN2dDriverMpi, ARotationLeavesTheEnergyAndTurnsTheGradient) {
  const Run r = run(0);
  // 40 degrees about z, then 25 degrees about x.
  const double a = 40 * M_PI / 180, b = 25 * M_PI / 180;
  const double R[9] = {std::cos(a), -std::sin(a), 0.0, std::cos(b) * std::sin(a), std::cos(b) * std::cos(a),
                       -std::sin(b), std::sin(b) * std::sin(a), std::sin(b) * std::cos(a), std::cos(b)};
  dvec X(xyz.size());
  for (size_t at = 0; at < Z.size(); ++at)
    for (int i = 0; i < 3; ++i) {
      X[3 * at + i] = 0.0;
      for (int j = 0; j < 3; ++j) X[3 * at + i] += R[3 * i + j] * xyz[3 * at + j];
    }
  const Run t = run(0, X);
  EXPECT_NEAR(t.E, r.E, 1e-9);
  for (size_t at = 0; at < Z.size(); ++at)
    for (int i = 0; i < 3; ++i) {
      double g = 0.0;
      for (int j = 0; j < 3; ++j) g += R[3 * i + j] * r.G[3 * at + j];
      EXPECT_NEAR(t.G[3 * at + i], g, 1e-8);
    }
}

TEST_F(QmN2dDriverMpi, TheKeptDensityHasTraceNoAndEigenvaluesInZeroOne) {
  carbon_monoxide();
  run(0);
  int N = 0;
  const dvec D = density(N);
  dvec P(static_cast<size_t>(N) * (N + 1) / 2), V(static_cast<size_t>(N) * N), e(N);
  double tr = 0.0;
  for (int r = 0; r < N; ++r) {
    tr += D[r * N + r];
    for (int c = 0; c <= r; ++c) P[r * (r + 1) / 2 + c] = D[r * N + c];
  }
  const int No = (qm_Ne0(Z.data(), qd, static_cast<int>(Z.size()))) / 2;
  EXPECT_NEAR(tr, No, 1e-8);
  jacdiag(P.data(), V.data(), e.data(), N, 0);
  for (int k = 0; k < N; ++k) {
    EXPECT_GT(e[k], -1e-6);
    EXPECT_LT(e[k], 1.0 + 1e-6);
  }
}

TEST_F(QmN2dDriverMpi, TheRecordRestartsTheNextEvaluation) {
  const Run first = run(0), again = run(1);
  EXPECT_EQ(first.cold, 1);
  EXPECT_EQ(again.cold, 0);
  EXPECT_EQ(again.iterations, 1);
  EXPECT_NEAR(again.E, first.E, 1e-10);
  for (int k : {2, 5, 8}) xyz[k] += 0.02;
  xyz[13] -= 0.03;
  const Run moved = run(1), fresh = run(0);
  EXPECT_EQ(moved.cold, 0);
  EXPECT_NEAR(moved.E, fresh.E, 1e-9);
  EXPECT_LT(moved.iterations, fresh.iterations);
}

}  // namespace
}  // namespace qv::n2d_driver_mpi_test
