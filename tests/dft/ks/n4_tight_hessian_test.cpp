// The DFT_N4 second derivatives at tight thresholds: the response Coulomb
// builds, screened on the trial densities at the share of $scf convergence,
// give the field rows (dipole derivatives, polarisability) of the same run
// with no density screen anywhere (the test hook set_dfn4_unscreened) to
// 1e-12 (they agree to 1e-13), and the nuclear block to 1e-10 (8e-12: the
// two SCFs stop at different orbitals within the threshold; on one SCF the
// response builds alone differ by 1e-14). The nearest wrong answer: the
// response screened at the fixed integral cut-off of 1e-10, whose field rows
// were 5e-11 to 1e-10 off. Water bent out of its plane, cc-pVDZ, about 2 s a
// run. (Against independent values at 1e-11: the Hessian meets Richardson-
// extrapolated central differences of the analytic gradients to 2e-9 for HF
// and 4e-8 for B3LYP on a 1e-9 grid, frequencies to 5e-4 cm-1; the
// polarisability meets fourth-order finite-field dipole differences to 2e-7.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "control/drivers.hpp"
#include "control/theory_words.hpp"
#include "dft/ks/n4_energy.hpp"
#include "geometry/energy/energy.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "support/deck_file.hpp"

namespace qv {
namespace {

const char* const kWater =
    " units=b cartesian\n set = cc-pVDZ\n"
    " 8 0.0 -0.143225816552 0.05\n 1 1.638036840407 1.136548822547 0.0\n"
    " 1 -1.638036840407 1.236548822547 -0.1\n";

struct Case {
  const char* what;
  const char* charge;  // lines ahead of the geometry
  const char* functional;
  const char* scf;  // $scf keys
};

// The closed-shell and separate-spin routes of the response builds.
const Case kCases[] = {
    {"water B3LYP 1e-11", "", "b3lyp", "convergence=1e-11,1e-11"},
    {"water cation UKS B3LYP 1e-9", " charge=1\n multiplicity=2\n", "b3lyp", "convergence=1e-9,1e-9 restrict=0"},
};
constexpr int kNuclear = 9 * 10 / 2;  // packed elements of the nuclear block
constexpr int kPacked = 12 * 13 / 2;  // and of the whole, with the field

// The packed (3N+3)-square Hessian of one analytic DFT_N4 run of the case.
std::vector<double> run(const Case& c, bool unscreened) {
  test::DeckFile deck("qv_n4_tight_hessian");
  memm(nullptr, uint64_t{1} << 29, 0);
  char path[] = "";
  disk_open(path, -64);
  const std::string text =
      std::string("$control task=hessian theory=dft_n4 basis=basis.lib derivative=analytic $end\n$molecule\n") +
      c.charge + kWater + "$end\n$dft functional=" + c.functional + " $end\n$grid accuracy=1e-7 $end\n$scf " + c.scf +
      " $end\n";
  EXPECT_TRUE(deck.use(text));
  set_dfn4_unscreened(unscreened);
  Input0();
  Input1();
  const int status = Energy(2);
  set_dfn4_unscreened(false);
  EXPECT_EQ(status, 0);
  std::vector<double> h(kPacked);
  disk_read(rec::kHessian, 0, h.data(), 8 * int64_t(h.size()));
  disk_close();
  return h;
}

TEST(N4TightHessian, ScreenedResponseReachesTheUnscreenedHessian) {
  setenv("basis", QV_DATA_DIR, 1);
  register_method_rows();
  set_energy_method(energy_dispatch);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::vector<double> h = run(c, false), h0 = run(c, true);
    double nuclear = 0.0, field = 0.0;
    for (size_t k = 0; k < h.size(); ++k) {
      double& worst = static_cast<int>(k) < kNuclear ? nuclear : field;
      worst = std::max(worst, std::fabs(h[k] - h0[k]));
    }
    EXPECT_LT(field, 1e-12);
    EXPECT_LT(nuclear, 1e-10);
    EXPECT_GT(h[0], 0.2);
  }
}

}  // namespace
}  // namespace qv
