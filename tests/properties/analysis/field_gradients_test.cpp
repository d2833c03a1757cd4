// Densities at the nuclei from the Laplacian of the potential against the
// density evaluated at the same points, for a random density over water in
// cc-pVDZ, with and without the nuclei (which add nothing to the Laplacian),
// and for the spin density; a spherical atom has a zero tensor.
#include "properties/analysis/field_gradients.hpp"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "properties/analysis/density_points.hpp"
#include "property_fixture.hpp"

namespace qv {
namespace {

// The densities printed after the heading, one per atom.
std::vector<double> densities(const std::string& out, int atoms) {
  std::istringstream in(out.substr(out.find("at the Nuclei:\n") + 15));
  std::vector<double> d(atoms);
  for (int a = 0; a < atoms; ++a) {
    int k;
    std::string symbol;
    in >> k >> symbol >> d[a];
  }
  return d;
}

TEST_F(PropertyRecords, DensityAtTheNuclei) {
  BasisBlock* b = load({{8, 0.0, -0.143225816552, 0.0, "cc-pVDZ"},
                        {1, 1.638036840407, 1.136548822547, 0.0, "cc-pVDZ"},
                        {1, -1.638036840407, 1.136548822547, 0.0, "cc-pVDZ"}});
  const int n = b->nbf;
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(0.0, 0.4);
  std::vector<double> Da(n * (n + 1) / 2), Db(Da.size()), sum(Da.size()), spin(Da.size());
  for (size_t k = 0; k < Da.size(); ++k) {
    Da[k] = u(rng);
    Db[k] = 0.5 * u(rng);
    sum[k] = Da[k] + Db[k];
    spin[k] = Da[k] - Db[k];
  }
  disk_write("Da", 0, Da.data(), 8 * int64_t(Da.size()));
  disk_write("Db", 0, Db.data(), 8 * int64_t(Db.size()));
  struct Case {
    int mode;
    const std::vector<double>* D;
    const char* heading;
  };
  for (const Case& c : {Case{1, &sum, "Total"}, Case{0, &sum, "Total"}, Case{-1, &spin, "Spin"}}) {
    testing::internal::CaptureStdout();
    EFG("Molecule", "Basis", "Da", "Db", c.mode, 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(std::string(" ") + c.heading + " Density at the Nuclei:"), std::string::npos) << out;
    const auto d = densities(out, 3);
    for (int a = 0; a < 3; ++a) {
      double rho, g[3];
      densfunc(&rho, g, nullptr, m_->xyz + 3 * a, b, c.D->data(), 0.0);
      EXPECT_NEAR(d[a], rho, 6e-7) << c.mode << " " << a;
    }
  }
}

TEST_F(PropertyRecords, SphericalAtomHasNoFieldGradient) {
  BasisBlock* b = load({{10, 0.0, 0.0, 0.0, "STO-3G"}});
  const int n = b->nbf;
  std::vector<double> D(n * (n + 1) / 2, 0.0);
  for (int p = 0; p < n; ++p) D[p * (p + 1) / 2 + p] = 1.0;
  disk_write("Da", 0, D.data(), 8 * int64_t(D.size()));
  testing::internal::CaptureStdout();
  EFG("Molecule", "Basis", "Da", "Da", 1, 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("eigenvalues:   0.000000   0.000000   0.000000\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("-0.000001"), std::string::npos) << out;
}

}  // namespace
}  // namespace qv
