// The closed-shell SCF of water in STO-3G over the records of every writer
// (test-only Coulomb and exchange builds, record_scf.hpp). References:
// -74.942079928 at geometry A (published with that geometry: the SCF
// programming project of T. D. Crawford's group, water in STO-3G) and
// -74.9633190526 at geometry B (Psi4 1.3.2, scf_type pk, the STO-3G of
// data/basis.lib); in cc-pVDZ at geometry B -76.0266536619 (Psi4, scf_type
// pk, puream, integral tolerance 1e-14), which brings d shells and
// general contractions in.
#include <gtest/gtest.h>

#include "record_scf.hpp"
#include "two_electron_fixture.hpp"

namespace qv {
namespace {

TEST_F(TwoElectron, WaterEnergyOverTheRecords) {
  const struct {
    std::vector<TestAtom> atoms;
    double energy;
  } cases[] = {{water_a(), -74.942079928}, {water_b(), -74.9633190526}, {water_b("cc-pVDZ"), -76.0266536619}};
  const Writer writers[] = {Writer::kShells, Writer::kShells2, Writer::kClasses, Writer::kGroups};
  for (const auto& c : cases) {
    load(c.atoms);
    for (Writer w : writers) {
      const char* name = w == Writer::kShells ? "V1" : w == Writer::kShells2 ? "V2" : w == Writer::kClasses ? "V3" : "V4";
      write_record(name, b_, w, 1e-10);
      EXPECT_NEAR(test_scf::rhf_energy(name, b_, m_, 5), c.energy, 2e-9) << name;
    }
  }
}

}  // namespace
}  // namespace qv
