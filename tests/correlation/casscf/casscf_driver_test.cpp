// CASSCF of water (geometry A) from its RHF orbitals against Psi4's CASSCF
// with three inactive orbitals and four active ones holding four electrons
// (Psi4 1.4, Debian: restricted_docc [3], active [4], C1, puream), and the CI
// in the RHF orbitals (one iteration) against Psi4's CISD with the O 1s frozen.
// In STO-3G Psi4 from its RHF orbitals stops at -74.960883238406, a saddle
// point (curvature -0.0257 here), which the run leaves along its way down for
// the minimum Psi4 reaches started turned between orbitals 3 and 5
// (mcscf_rotate [[0,2,4,30]]), 47.8 mEh lower.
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
  } cases[] = {{"STO-3G", 3, 4, 2, 4, 32, -75.008663912660},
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

// The energy-weighted density of a converged CASSCF is the derivative of
// its energy with respect to the overlap matrix (test_ECASSCF, central
// differences): STO-3G water, CAS(4,4) with three inactive orbitals.
TEST_F(Casscf, EnergyWeightedDensityIsTheOverlapDerivative) {
  load(water("STO-3G"));
  const double enn = prepare();
  scf(enn, 5, 5, 1, 60, 1e-10);
  write_record("VSTORED", b_, Writer::kShells, 1e-14);
  double e = 0;
  const double w[1] = {1.0};
  const bool show = std::getenv("QV_SHOW") != nullptr;
  if (master && !show) testing::internal::CaptureStdout();
  test_ECASSCF("S", "H", "VSTORED", "Ca", "ea", "D", enn, 1e-9, "W", &e, w, static_cast<int>(n_), 3, 4, 2, 2, 4, 1,
               0, 0, 1, 0, 64);
  if (!master || show) return;
  const std::string out = testing::internal::GetCapturedStdout();
  const size_t at = out.find("S: max=");
  ASSERT_NE(at, std::string::npos) << out;
  const double largest = std::atof(out.c_str() + at + 7);
  // A wrong block of W (a missing factor 2, the active part left out) is off by 1e-2 or more.
  EXPECT_LT(largest, 1e-6) << out.substr(at);
  // The first run, converged to 1e-9, leaves the symmetric stationary point
  // of the Psi4 case above (-74.960883238406, a saddle without symmetry) for
  // the CASSCF of the OH bonds: Psi4 1.3.2 in C2v, restricted_docc [2,0,0,1],
  // active [2,0,2,0] (its frame), -75.008663912660.
  const size_t first = out.find(" CI State  0: E =");
  ASSERT_NE(first, std::string::npos);
  EXPECT_NEAR(std::atof(out.c_str() + first + 17), -75.008663912660, 1e-9);
}

// The orbital Hessian of a converged CASSCF (explicit CI, CI relaxed) from
// its products is symmetric (test_GvoCASSCF): 6-31G water, CAS(4,4).
TEST_F(Casscf, HessianOfConvergedOrbitalsIsSymmetric) {
  load(water("6-31G"));
  const double enn = prepare();
  scf(enn, 5, 5, 1, 60, 1e-10);
  write_record("VSTORED", b_, Writer::kShells, 1e-14);
  const int N = static_cast<int>(n_), nc = 3, no = 4, na = 2, m = 1;
  double e = 0;
  const double w[1] = {1.0};
  const bool show = std::getenv("QV_SHOW") != nullptr;
  if (master && !show) testing::internal::CaptureStdout();
  ECASSCF("S", "H", "VSTORED", "Ca", "ea", "D", enn, 1e-9, "W", &e, w, N, nc, no, na, na, -1, m, 0, 0, 0, 1, 0, 100);
  const int64_t NE = int64_t{ncomb(no, na)} * ncomb(no, na), M = int64_t{N} * (N + 1) / 2, Y = no * (no + 1) / 2;
  const int64_t NN = int64_t{N} * N, P = Y * (Y + 1) / 2, nx = rotation_length(N, nc, no, 0);
  const struct {
    const char* name;
    int64_t size;
  } recs[] = {{"Hoo", Y},     {"Roooo", P},  {"H1", Y},      {"R1oooo", P},  {"Doo", Y},          {"Poooo", P},
              {"D1", Y},      {"P1", P},     {"TCIx", NE * NE}, {"ECIx", NE}, {"Fnnc", M},        {"Fnno", M},
              {"F1", 2 * M},  {"Fnn1", M},   {"Dnnc", 2 * M}, {"D1nn", 2 * M}, {"Jt", M * Y},     {"Kt", Y * NN},
              {"R", no * Y * N}, {"R1", no * Y * N}, {"C1", NN}, {"G", N * (nc + no)}, {"G1", N * (nc + no)}};
  if (master)
    for (const auto& r : recs) disk_alloc(r.name, 8 * r.size);
  GCASSCF("H", "VSTORED", "Ca", "G", "Hoo", "Roooo", enn, 1e-10, "Doo", "Poooo", "TCIx", "ECIx", "Fnnc", "Fnno", "Dnnc",
          "Jt", "Kt", "R", w, N, nc, no, na, na, -1, m, -1, -1, 0, 1, 0, 0);
  const CasscfTerms t{"Hoo",  "Roooo", "H1", "R1oooo", "Doo",  "Poooo", "D1", "P1", "TCIx", "ECIx",
                      "Fnnc", "Fnno",  "F1", "Fnn1",   "Dnnc", "D1nn",  "Jt", "Kt", "R",    "R1"};
  const double asym = test_GvoCASSCF("VSTORED", "Ca", "C1", "G", "G1", t, w, N, nc, no, na, na, -1, m,
                                     static_cast<int>(nx), 0, 0, 1);
  if (!master) return;
  std::string out;
  if (!show) out = testing::internal::GetCapturedStdout();
  EXPECT_NEAR(e, -76.020037266886, 1e-8);
  EXPECT_LT(asym, 1e-6);
  EXPECT_NE(out.find("H: max="), std::string::npos);
}

}  // namespace
}  // namespace qv
