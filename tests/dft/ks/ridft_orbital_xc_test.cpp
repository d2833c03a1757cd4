// The orbital-density form of the stored RIDFT solver (EriDFI with a
// non-zero mode: the exchange-correlation of the orbital density on the
// grid, the Coulomb term still fitted), which no input reaches: the deck is
// read, the guess made and the fitted form run as the program does, then
// the orbital form and DFT_N4 on the same grid and records.
//
// Reference: with a functional without exact exchange the orbital form
// differs from DFT_N4 (four-index Coulomb, the same orbital-density grid
// terms) only by the error of the robust Coulomb fit, which is second order
// in the fitted density's error: a few 1e-5 Eh for water in cc-pVDZ with
// cc-pVDZ-JKFIT (bound 6e-5), while the fitted form lies 1e-4 to 4e-4 Eh
// away (the exchange-correlation of the fitted density: 1.6e-4 here), so a
// mode that is not passed on, or a grid term of the fitted density left
// in, fails.
// The three share one grid, so the gaps do not depend on its accuracy
// (3.0e-5 and 1.6e-4 at 1e-7 as at 1e-10): the coarse one keeps the run short.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "control/drivers.hpp"
#include "control/theory_words.hpp"
#include "dft/ks/ridft_energy.hpp"
#include "dft/xc/records.hpp"
#include "geometry/energy/energy.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "support/deck_file.hpp"

namespace qv {
namespace {

double energy_record() {
  double e = 0.0;
  disk_read(rec::kEnergy, 0, &e, sizeof e);
  return e;
}

std::string deck_text(const char* theory) {
  return std::string("$control task=energy theory=") + theory +
         " basis=basis.lib $end\n"
         "$molecule\n units=b cartesian\n set = cc-pVDZ&cc-pVDZ-JKFIT\n"
         " 8  0.0 -0.143225816552 0.0\n 1  1.638036840407 1.136548822547 0.0\n"
         " 1 -1.638036840407 1.136548822547 0.0\n$end\n"
         "$dft functional=pbe $end\n$grid accuracy=1e-7 $end\n$scf convergence=1e-8 $end\n"
         "$integral direct=0 vcut=1e-14 invert=0 $end\n";
}

// A fresh arena and store, the deck read and its energy evaluated.
double run_deck(const test::DeckFile& deck, const char* theory) {
  memm(nullptr, uint64_t{1} << 30, 0);
  char path[] = "";
  disk_open(path, -64);
  EXPECT_TRUE(deck.use(deck_text(theory)));
  Input0();
  Input1();
  EXPECT_EQ(Energy(0), 0);
  return energy_record();
}

TEST(RidftOrbitalXc, DiffersFromTheFourIndexModelByTheCoulombFitAlone) {
  setenv("basis", QV_DATA_DIR, 1);
  test::DeckFile deck("qv_ridft_xc");
  register_method_rows();
  set_energy_method(energy_dispatch);
  const double four_index = run_deck(deck, "dft_n4");
  disk_close();
  const double fitted = run_deck(deck, "ridft");

  const rec::ScfSettings scf = rec::read_scf_settings();
  FunctionalDescriptor functional{};
  disk_read(kFunctionalRecord, 0, &functional, sizeof functional);
  const double field[3] = {0.0, 0.0, 0.0};
  char print[rec::kNameBytes] = {};
  ASSERT_TRUE(ridf_Energy(scf, functional, field, "", print, 0, 0, 0, 0, 0, 1));
  const double orbital = energy_record();

  EXPECT_LT(std::fabs(orbital - four_index), 6e-5) << orbital << " " << four_index;
  EXPECT_GT(std::fabs(fitted - four_index), 1e-4) << fitted << " " << four_index;
  disk_close();
}

}  // namespace
}  // namespace qv
