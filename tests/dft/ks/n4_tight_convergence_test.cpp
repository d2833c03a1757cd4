// DFT_N4 at tight thresholds: the SCF with its screened builds (the change
// builds screened on the change, the whole ones on the density, both at the
// share of $scf convergence) converges and ends at the energy of the same SCF
// with every build from the whole density and no density screen (the test
// hook set_dfn4_unscreened), to 1e-11 Eh (they agree to 3e-13). The nearest
// wrong answer: a run that stalls at its limit and stops the program with its
// message, as each row but ketene's did with the builds screened at the fixed
// integral cut-off of 1e-10.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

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
    " 8  0.0 -0.143225816552 0.0\n 1  1.638036840407 1.136548822547 0.0\n"
    " 1 -1.638036840407 1.136548822547 0.0\n";
const char* const kFormicAcid =
    " cartesian\n set = def2-SVP\n"
    " 6 -0.1320 0.4027 0.0\n 8 1.0722 0.2236 0.0\n 8 -1.0070 -0.6055 0.0\n"
    " 1 -0.5974 1.4160 0.0\n 1 -0.5006 -1.4364 0.0\n";
const char* const kKetene =
    " cartesian\n set = def2-SVP\n"
    " 6 0.0 0.0 0.0\n 6 0.0 0.0 1.314\n 8 0.0 0.0 2.475\n 1 0.0 0.943 -0.555\n 1 0.0 -0.943 -0.555\n";

struct Case {
  const char* what;
  const char* charge;  // lines ahead of the geometry
  const char* atoms;
  const char* functional;
  const char* scf;  // $scf keys
  const char* grid;
};

// The routes: closed-shell exchange with J from its quartets (B3LYP, PBE1),
// the Coulomb engine alone (PBE), separate spins (both engines).
const Case kCases[] = {
    {"water B3LYP 1e-11", "", kWater, "b3lyp", "convergence=1e-11", ""},
    {"water cation UKS B3LYP 1e-11", " charge=1\n multiplicity=2\n", kWater, "b3lyp", "convergence=1e-11 restrict=0",
     ""},
    {"formic acid B3LYP 1e-9", "", kFormicAcid, "b3lyp", "convergence=1e-9", ""},
    {"formic acid PBE 1e-11", "", kFormicAcid, "pbe", "convergence=1e-11", "$grid accuracy=1e-6 $end\n"},
    {"ketene PBE1 1e-8", "", kKetene, "pbe1", "convergence=1e-8", "$grid accuracy=1e-6 $end\n"},
};

// The energy of one DFT_N4 run of the case.
double run(const Case& c, bool unscreened) {
  test::DeckFile deck("qv_n4_tight");
  memm(nullptr, uint64_t{1} << 29, 0);
  char path[] = "";
  disk_open(path, -64);
  const std::string text = std::string("$control task=energy theory=dft_n4 basis=basis.lib $end\n$molecule\n") +
                           c.charge + c.atoms + "$end\n$dft functional=" + c.functional + " $end\n" + c.grid + "$scf " +
                           c.scf + " $end\n";
  EXPECT_TRUE(deck.use(text));
  set_dfn4_unscreened(unscreened);
  Input0();
  Input1();
  const int status = Energy(0);
  set_dfn4_unscreened(false);
  EXPECT_EQ(status, 0);
  double e = 0.0;
  disk_read(rec::kEnergy, 0, &e, sizeof e);
  disk_close();
  return e;
}

TEST(N4TightConvergence, ScreenedBuildsReachTheUnscreenedEnergy) {
  setenv("basis", QV_DATA_DIR, 1);
  register_method_rows();
  set_energy_method(energy_dispatch);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const double e = run(c, false);
    const double e0 = run(c, true);
    EXPECT_LT(std::fabs(e - e0), 1e-11) << e << " against " << e0;
    EXPECT_LT(e, -70.0);
  }
}

}  // namespace
}  // namespace qv
