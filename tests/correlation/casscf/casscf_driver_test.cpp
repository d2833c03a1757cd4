// CASSCF of water (geometry A) from its RHF orbitals against Psi4's CASSCF
// with three inactive orbitals and four active ones holding four electrons
// (Psi4 1.4, Debian: restricted_docc [3], active [4], C1, puream), and the CI
// in the RHF orbitals (one iteration) against Psi4's CISD with the O 1s frozen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "correlation/casscf/casscf.hpp"
#include "correlation/determinant_ci/determinant_ci.hpp"
#include "hf_fixture.hpp"
#include "integrals/two_electron/two_electron_fixture.hpp"

namespace qv {
namespace {

class Casscf : public HfRecords {
 protected:
  // RHF of water in the set, then ECASSCF; returns the first state's energy.
  double run(const char* set, int nc, int no, int na, int K, int iterations, std::string* out) {
    load(water(set));
    const double enn = prepare();
    scf(enn, 5, 5, 1, 60, 1e-10);
    // The stored integrals as the SCF of the program writes them (the SCF
    // above read the reference's own record).
    write_record("VSTORED", b_, Writer::kShells, 1e-14);
    double e = 0;
    const double w[1] = {1.0};
    if (master && !std::getenv("QV_SHOW")) testing::internal::CaptureStdout();
    ECASSCF("S", "H", "VSTORED", "Ca", "ea", "D", enn, 1e-7, "W", &e, w, static_cast<int>(n_), nc, no, na, na, K, 1, 0,
            0, 1, 0, 0, iterations);
    if (master && !std::getenv("QV_SHOW")) *out = testing::internal::GetCapturedStdout();
    return e;
  }
};

TEST_F(Casscf, WaterAgainstPsi4) {
  const struct {
    const char* set;
    int nc, no, na, K, iterations;
    double energy;
  } cases[] = {{"STO-3G", 3, 4, 2, 4, 32, -74.960883238406},
               {"6-31G", 3, 4, 2, 4, 100, -76.020037266886},
               {"6-31G", 1, 12, 4, 2, 1, -76.094178721796}};
  for (const auto& c : cases) {
    std::string out;
    const double e = run(c.set, c.nc, c.no, c.na, c.K, c.iterations, &out);
    if (!master) continue;
    EXPECT_NEAR(e, c.energy, 1e-8) << c.set << " " << c.no << "\n" << out;
    EXPECT_NE(out.find("CAS-SCF Calculation"), std::string::npos);
    if (c.iterations > 1) {
      EXPECT_NE(out.find(" converged."), std::string::npos) << out;
    }
    disk_close();
    char path[] = "";
    disk_open(path, -256);
  }
}

}  // namespace
}  // namespace qv
