// The second QM_N3 driver (model kind 4 of the fixture set) on 1, 2 and 3
// processes: the nuclear gradient of the corrected energy equals central
// differences of the energy along one direction (closed shell, unrestricted
// and restricted open doublets), the gradient sums to zero, the correction
// is present, and a translation changes nothing.
#include "models/qm/energy/n3/n3b_driver.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/parameters/parameter_block.hpp"
#include "models/qm/parameters/parameter_text.hpp"
#include "models/qm/parameters/records.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

class QmN3bMpi : public ::testing::Test {
 protected:
  char* qd = nullptr;
  qm_rec::QmControl ctrl{};
  void SetUp() override {
    uint64_t room = 0;
    memm(&room, 0, 'm');
    if (room < (uint64_t{64} << 20)) memm(nullptr, uint64_t{256} << 20, 0);
    FILE* f = std::fopen(QV_EXAMPLES_DIR "/qm_fixture.qm", "r");
    ASSERT_NE(f, nullptr);
    testing::internal::CaptureStdout();
    qm_input(&qd, f, "qmdata", 0);
    testing::internal::GetCapturedStdout();
    std::fclose(f);
    qmp::seti(qd, qmp::kModelKind, 4);
    ctrl.convergence[0] = 1e-10;
    ctrl.iterations[0] = 200;
  }
  void TearDown() override { arena_free(qd); }

  struct Result {
    double E = 0.0;
    std::vector<double> G, M;
  };
  Result run(const std::vector<double>& xyz, const std::vector<int32_t>& Z, int charge, int mult, int restricted,
             std::string* out = nullptr, const double* F = nullptr) {
    const int n = static_cast<int>(Z.size()), N = qm_num0(Z.data(), qd, n);
    std::vector<double> C(2 * static_cast<size_t>(N) * N, 0.0), e(2 * static_cast<size_t>(N), 0.0);
    Result r;
    r.G.assign(3 * n, 0.0), r.M.assign(3, 0.0);
    const double field[3] = {F ? F[0] : 0.0, F ? F[1] : 0.0, F ? F[2] : 0.0};
    const bool quiet = !std::getenv("QV_SHOW");
    if (quiet) testing::internal::CaptureStdout();
    qm_n3_energy2(&r.E, r.G.data(), r.M.data(), C.data(), e.data(), xyz.data(), field, Z.data(), qd, ctrl, n, charge,
                  mult, restricted, 0);
    if (quiet) {
      const std::string text = testing::internal::GetCapturedStdout();
      if (out) *out = text;
    }
    return r;
  }
};

const std::vector<int32_t> kZ = {8, 1, 1};
const std::vector<double> kXyz = {0.05, -0.02, 0.22, 0.0, 1.43, -0.89, 0.1, -1.38, -0.93};

TEST_F(QmN3bMpi, GradientEqualsCentralDifferences) {
  struct Case {
    const char* what;
    int charge, mult, restricted;
  };
  const Case cases[] = {{"closed shell", 0, 1, 1},
                        {"unrestricted doublet", 1, 2, 0},
                        {"restricted open doublet", 1, 2, 1}};
  for (const Case& c : cases) {
    std::string out;
    const Result r = run(kXyz, kZ, c.charge, c.mult, c.restricted, &out);
    // Every process takes part in every evaluation; the master checks.
    // Along one unit direction that moves every coordinate by its own
    // weight (no two alike): two evaluations in place of two a coordinate.
    const double h = 1e-4;
    std::vector<double> d(9), p = kXyz, m = kXyz;
    double norm = 0.0, dG = 0.0;
    for (int q = 0; q < 9; ++q) {
      d[q] = (q % 2 ? -1.0 : 1.0) * (1.0 + 0.07 * q);
      norm += d[q] * d[q];
    }
    for (int q = 0; q < 9; ++q) {
      d[q] /= std::sqrt(norm);
      p[q] += h * d[q], m[q] -= h * d[q];
      dG += d[q] * r.G[q];
    }
    const double ep = run(p, kZ, c.charge, c.mult, c.restricted).E;
    const double fd = (ep - run(m, kZ, c.charge, c.mult, c.restricted).E) / (2 * h);
    if (!master) continue;
    EXPECT_NE(out.find("      dE="), std::string::npos) << c.what;
    EXPECT_NE(out.find("converged!"), std::string::npos) << c.what;
    double sum[3] = {};
    for (int a = 0; a < 3; ++a)
      for (int x = 0; x < 3; ++x) sum[x] += r.G[3 * a + x];
    for (double s : sum) EXPECT_NEAR(s, 0.0, 1e-8) << c.what;
    EXPECT_NEAR(dG, fd, 1e-6) << c.what;
  }
}

// The dipole equals central differences of the energy in the field (the
// energy holds the term mu . F, so mu = dE/dF), closed shell and doublet.
TEST_F(QmN3bMpi, DipoleEqualsFieldDifferences) {
  struct Form {
    int charge, mult, restricted;
  };
  for (const Form f : {Form{0, 1, 1}, Form{1, 2, 0}, Form{1, 2, 1}}) {
    const int open = f.charge, mult = f.mult, restricted = f.restricted;
    const Result r = run(kXyz, kZ, open, mult, restricted);
    const double h = 1e-4;
    double d[3];
    for (int x = 0; x < 3; ++x) {
      double F[3] = {0.0, 0.0, 0.0};
      F[x] = h;
      const double ep = run(kXyz, kZ, open, mult, restricted, nullptr, F).E;
      F[x] = -h;
      d[x] = (ep - run(kXyz, kZ, open, mult, restricted, nullptr, F).E) / (2 * h);
    }
    if (!master) continue;
    for (int x = 0; x < 3; ++x)
      EXPECT_NEAR(r.M[x], d[x], 1e-6) << "multiplicity " << mult << " restricted " << restricted << " component " << x;
  }
}

// A translation of the molecule leaves the corrected energy and the
// gradient (the fixture set is not invariant under rotations: theory QM on
// one process changes its energy too).
TEST_F(QmN3bMpi, TranslationInvariance) {
  std::vector<double> moved = kXyz;
  for (int at = 0; at < 3; ++at)
    for (int r = 0; r < 3; ++r) moved[3 * at + r] += 0.3 * (r + 1);
  const Result r0 = run(kXyz, kZ, 1, 2, 0), r1 = run(moved, kZ, 1, 2, 0);
  if (!master) return;
  EXPECT_NEAR(r1.E, r0.E, 1e-9);
  for (int q = 0; q < 9; ++q) EXPECT_NEAR(r1.G[q], r0.G[q], 1e-7);
}

}  // namespace
}  // namespace qv

