// The hybrid-orbital SCF and its corrections over 1, 2 and 3 processes on
// water, against theory QM (model kind 8, one process) on the fixture's
// tables without the terms QM_N2B does not hold (exchange weights, "ha",
// "yb"): with the default clusters (theory QM's orbital groups) the SCF
// energy, the second-order energy between the clusters and, for model
// kind 3 (whose shell-set-1 correction is weighted like kind 8's, neither
// shifted), the total are theory QM's. Its lines: SCF "It = 7: E =
// 9.1499547201", "E2 = -0.0105031504", "Ev = -3.3712921947", "eng> E=
// 5.7681593748966e+00" (tests/decks/model_energies/qm_n2b_kind8.qm, theory
// qm, print=1, convergence=1e-10). The plain correction of the other kinds
// has no weights: with model kind 8 Ev is larger in size.
#include "models/qm/energy/n2b/n2b_corrections.hpp"
#include "models/qm/energy/n2b_test_setup.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "models/qm/fock/multipole_terms_n.hpp"
#include "models/qm/parameters/parameter_records.hpp"
#include "models/qm/parameters/parameter_text.hpp"
#include "models/qm/parameters/qm_parameter_fixture.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

class QmN2bCorrectionsMpi : public test::QmParameters {
 protected:
  // The fixture's tables with the given "m" line, less the "ha" and "yb" rows.
  char* set(const std::string& mline) {
    std::ifstream in(QV_EXAMPLES_DIR "/qm_fixture.qm");
    std::ostringstream text;
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("ha ", 0) == 0 || line.rfind("yb ", 0) == 0) continue;
      text << (line.rfind("m ", 0) == 0 ? mline : line) << '\n';
    }
    const std::string path = write("n2b.qm", text.str());
    FILE* f = std::fopen(path.c_str(), "r");
    char* qd = nullptr;
    testing::internal::CaptureStdout();
    qm_input(&qd, f, "qmdata", 0);
    testing::internal::GetCapturedStdout();
    std::fclose(f);
    return qd;
  }
};

qm_rec::QmControl controls(int32_t option) { return test::n2b_controls(0x1p-20, 0.5, 16, 128, option, 2); }

struct Result {
  double scf = 0.0, E = 0.0, E2 = 0.0, Ev = 0.0;
};

Result run(const char* qd, int32_t option) {
  const std::vector<double> xyz = {0.0, 0.0, 0.22, 0.0, 1.43, -0.89, 0.0, -1.43, -0.89};
  const std::vector<int32_t> Z = {8, 1, 1};
  const int n = 3;
  const qm_rec::QmControl ctrl = controls(option);
  const double none[3] = {0.0, 0.0, 0.0};
  QmN2bSetup s;
  QmN2bFixed f;
  QmN2bClusters c;
  testing::internal::CaptureStdout();
  qm_n2b_setup(&s, "QM_N2B", xyz.data(), Z.data(), qd, ctrl, n, 0, 1);
  qm_n2b_fixed_terms(&f, s, none, xyz.data(), Z.data(), qd);
  qm_n2b_clusters(&c, s, &f, "QM_N2B");
  QmN2bModel m;
  m.xyz = xyz.data(), m.Z = Z.data(), m.qd = qd;
  m.L0.assign(n + 1, 0);
  qm_Ldn(m.L0.data(), Z.data(), qd, 0, n);
  QmN2bStore GY;
  Result r;
  const int status = qm_n2b_scf(&r.scf, &c, &GY, s, f, m, 1e-10, 25);
  r.E = r.scf;
  QmN2bCorrections k;
  qm_n2b_corrections(&r.E, &k, &c, s, f, m, 1e-10);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 0) << out;
  r.E2 = k.E2, r.Ev = k.Ev;
  if (master) {
    EXPECT_NE(out.find(option == 0 ? "Ev=" : "E2="), std::string::npos) << out;
    EXPECT_EQ(out.find("E2=") == std::string::npos, option == 0) << out;
  }
  arena_free(f.H00);
  return r;
}

TEST_F(QmN2bCorrectionsMpi, TheoryQmOnWater) {
  char* qd = set("m 3 K 0 0 0");
  const Result r = run(qd, -1), r0 = run(qd, 0);
  if (master) {
    EXPECT_NEAR(r.scf, 9.1499547201, 2e-10);
    EXPECT_NEAR(r.E2, -0.0105031504, 1e-9);
    EXPECT_NEAR(r.Ev, -3.3712921947, 1e-9);
    EXPECT_NEAR(r.E, 5.7681593748966, 1e-9);
    // Without the second-order energy: the SCF and the same Ev.
    EXPECT_EQ(r0.E2, 0.0);
    EXPECT_NEAR(r0.E, r.scf + r.Ev, 1e-10);
  }
  arena_free(qd);
  // Model kind 8: the same SCF and E2, the unweighted correction larger.
  qd = set("m 8 K 0 0 0");
  const Result p = run(qd, 1);
  if (master) {
    EXPECT_NEAR(p.scf, 9.1499547201, 2e-10);
    EXPECT_NEAR(p.E2, -0.0105031504, 1e-9);
    EXPECT_LT(p.Ev, -3.3712921947 - 1.0);
  }
  arena_free(qd);
}

}  // namespace
}  // namespace qv
