// The reference-data reader: the groups it reads and skips, the gradient
// threshold, the potential kinds, the gradient metric of a diatomic against
// its closed form, fixed coordinates, the minimal-basis orbitals and their
// populations, and the refusals.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "param/training_molecule.hpp"
#include "runtime/arena.hpp"
#include "support/stop_expect.hpp"

namespace qv::reference_data_test {
namespace {

// Here too the block points into the vectors, which therefore have to outlive every use of it.
struct Mol {
  std::vector<int32_t> z;
  std::vector<double> xyz;
  MoleculeBlock block{};
  Mol(std::vector<int32_t> Z, std::vector<double> R) : z(std::move(Z)), xyz(std::move(R)) {
    block.natom = static_cast<int32_t>(z.size());
    block.z = z.data();
    block.xyz = xyz.data();
  }
};

class Reference : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The static runs memm once in the process, however often the suite is set up.
    static const bool arena = (memm(nullptr, uint64_t{1} << 22, 0), true);
    (void)arena;
  }
  void SetUp() override {
    // The process number keeps test processes running at the same time out of each other's
    // directory.
    dir = std::filesystem::temp_directory_path() / ("qv_param_ref_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // Each call overwrites the same file. The temporary stream closes at the end of its statement,
  // so the text is on disk before the path is returned.
  std::string file(const std::string& text) {
    const std::string p = (dir / "ref").string();
    std::ofstream(p) << text;
    return p;
  }
  // The electron counts go into the record before the call, as input to the reader. The caller
  // owns t.block and releases it with arena_free once the arrays have been checked.
  TrainingMolecule read(const std::string& text, const Mol& m, const TrainingSetEntry* e = nullptr, double h0 = 0,
                        const char* q = nullptr, const int32_t* ltab = nullptr, int nalpha = 0) {
    const std::string p = file(text);
    TrainingMolecule t{};
    t.nalpha = t.nbeta = nalpha;
    param_inpmol(p.c_str(), &t, &m.block, e, q, ltab, h0, 1);
    return t;
  }
  std::filesystem::path dir;
};

const Mol water({8, 1, 1}, {0, 0, 0, 1.8, 0, 0, 0, 1.8, 0.3});

TEST_F(Reference, EnergyGradientAndPotentials) {
  TrainingMolecule t = read("$energy e=-76.5 g(4)=1e-9 d=0.1 0.2 0.3 $end\n$esp n=2 r=1 2 3 4 5 6 v=0.5 0.25 $end\n",
                            water);
  EXPECT_EQ(t.energy, -76.5);
  // g(4) sets the fourth component, index 3. A value of 1e-9 is dropped to zero here, while 2e-9
  // below is kept.
  EXPECT_EQ(t.gradient[3], 0.0);
  EXPECT_EQ(t.dipole[2], 0.3);
  EXPECT_EQ(t.w, 2);
  EXPECT_EQ(t.kind, 1);
  EXPECT_EQ(t.points[5], 6);
  EXPECT_EQ(t.pv[1], 0.25);
  EXPECT_EQ(t.nbond, 0);
  EXPECT_EQ(t.c, 0);
  arena_free(t.block);
  t = read("$energy e=-1 g(4)=2e-9 $end\n$esp n=1 r=0 0 9 v=1 u=0.5 $end\n$bond o=0 1 0 $end\n"
           "$mdf l=1 -1 0 $end\n$e2r6 e=-4 $end\n",
           water);
  EXPECT_EQ(t.gradient[3], 2e-9);
  // Giving u beside v makes the kind 2; one point has a single matrix element.
  EXPECT_EQ(t.kind, 2);
  EXPECT_EQ(t.pu[0], 0.5);
  // Three atoms have three pairs, so the group gives three bond orders; without it nbond was 0.
  EXPECT_EQ(t.nbond, 3);
  EXPECT_EQ(t.bonds[1], 1);
  // An atom of degree l has (l + 1)^2 multipole values and one of degree -1 has none: 4 + 0 + 1 =
  // 5.
  EXPECT_EQ(t.c, 5);
  EXPECT_EQ(t.l[0], 1);
  EXPECT_EQ(t.l[1], -1);
  EXPECT_EQ(t.e2r6, 2);
  arena_free(t.block);
  // Weights v and u of zero skip the points.
  TrainingSetEntry e = training_defaults();
  e.w[kWe] = 1;
  t = read("$energy e=-1 $end\n$esp n=1 r=0 0 9 v=1 $end\n", water, &e);
  EXPECT_EQ(t.w, 0);
  EXPECT_EQ(t.points, nullptr);
  arena_free(t.block);
  t = read("$steric n=1 e=2.5 r=1 2 3 w=4 v=5 g=6 7 8 $end\n$energy e=-1 $end\n", water);
  EXPECT_EQ(t.kind, -1);
  // The $energy group after $steric does not replace the energy read there.
  EXPECT_EQ(t.energy, 2.5);
  EXPECT_EQ(t.steric[2], 8);
  arena_free(t.block);
}

// A diatomic along z with H = k u u^T, u the stretch: on the one internal
// direction P = u u^T / sqrt(k^2 + h0^2), zero on the rigid motions.
TEST_F(Reference, MetricOfADiatomic) {
  const Mol h2({1, 1}, {0, 0, 0, 0, 0, 1.4});
  const double k = 0.7, h0 = 0.3;
  const double u[6] = {0, 0, -1 / std::sqrt(2.0), 0, 0, 1 / std::sqrt(2.0)};
  // H is the packed lower triangle. The 0.2 on x and y of atom 1 lies wholly in translations and
  // rotations of the molecule, so the projection has to remove it. Six decimals lose nothing, the
  // entries being 0, 0.2 and 0.35 in size.
  std::string h = "$energy e=-1 h=";
  for (int a = 0; a < 6; ++a)
    for (int b = 0; b <= a; ++b) h += " " + std::to_string(k * u[a] * u[b] + (a == b && a < 2 ? 0.2 : 0));
  TrainingMolecule t = read(h + " $end\n", h2, nullptr, h0);
  for (int a = 0; a < 6; ++a)
    for (int b = 0; b <= a; ++b)
      EXPECT_NEAR(t.metric[a * (a + 1) / 2 + b], u[a] * u[b] / std::sqrt(k * k + h0 * h0), 1e-6) << a << " " << b;
  arena_free(t.block);
  // With the bond fixed nothing is left; with h0 = 0 nothing is formed.
  t = read(h + " $end\n$geometry fix=1 1 2 0 0 $end\n", h2, nullptr, h0);
  // The projection leaves rounding errors, hence the tolerance; with h0 = 0 below the zeros are
  // exact.
  for (int a = 0; a < 21; ++a) EXPECT_NEAR(t.metric[a], 0, 1e-12);
  arena_free(t.block);
  t = read(h + " $end\n$geometry fix=1 1 2 0 0 $end\n", h2, nullptr, 0);
  for (int a = 0; a < 21; ++a) EXPECT_EQ(t.metric[a], 0);
  arena_free(t.block);
  // A positive h0 asks for the metric, which cannot be formed without a Hessian.
  QV_EXPECT_STOP(read("$energy e=-1 $end\n", h2, nullptr, h0), "ref: H\\?");
}

TEST_F(Reference, MinimalBasisOrbitalsAndPopulations) {
  const Mol h2({1, 1}, {0, 0, 0, 0, 0, 1.4});
  // Degree 0 for every element gives each H one function, so the basis has two and off[2] is 2.
  std::vector<int32_t> ltab(103, 0);
  // fa = diag(-1, 0): the lower orbital lies on atom 1.
  TrainingMolecule t = read("$mbf n=2 fa=-1 0 0 o=2 0 $end\n", h2, nullptr, 0, "", ltab.data(), 1);
  EXPECT_EQ(t.restricted, 1);
  EXPECT_EQ(t.oeig[0], -1);
  // The sign of an eigenvector is arbitrary, so only the size is compared.
  EXPECT_NEAR(std::fabs(t.orbitals[0]), 1, 1e-14);
  EXPECT_NEAR(t.charges[0], 2, 1e-14);
  EXPECT_NEAR(t.charges[1], 0, 1e-14);
  EXPECT_EQ(t.off[2], 2);
  arena_free(t.block);
  // The order puts the second orbital, on atom 2, first, so the electron pair moves there and the
  // populations swap.
  t = read("$mbf n=2 fa=-1 0 0 order=2 1 $end\n", h2, nullptr, 0, "", ltab.data(), 1);
  EXPECT_NEAR(t.charges[0], 0, 1e-14);
  EXPECT_NEAR(t.charges[1], 2, 1e-14);
  arena_free(t.block);
  // Unrestricted: one alpha and one beta electron on different atoms.
  t = read("$mbf n=2 fa=-1 0 0 fb=0 0 -1 $end\n", h2, nullptr, 0, "", ltab.data(), 1);
  EXPECT_EQ(t.restricted, 0);
  // fb = diag(0, -1) puts the lowest beta orbital on atom 2, and the alpha one stays on atom 1.
  EXPECT_NEAR(t.charges[0], 1, 1e-14);
  EXPECT_NEAR(t.charges[1], 1, 1e-14);
  arena_free(t.block);
}

TEST_F(Reference, Refusals) {
  TrainingMolecule t{};
  // Called directly, because read() would create the file first.
  QV_EXPECT_STOP(param_inpmol((dir / "none").c_str(), &t, &water.block, nullptr, nullptr, nullptr, 0, 1),
                 "reference data '.*none' cannot be opened");
  QV_EXPECT_STOP(read("$energy e=-1 zz=2 $end\n", water), "group \\$energy cannot be read");
  const Mol h2({1, 1}, {0, 0, 0, 0, 0, 1.4});
  std::vector<int32_t> ltab(103, 0);
  // Two functions give two orbitals, so 3 is outside the range an order may name.
  QV_EXPECT_STOP(read("$mbf n=2 fa=-1 0 0 order=3 1 $end\n", h2, nullptr, 0, "", ltab.data(), 1), "order");
}

}  // namespace
}  // namespace qv::reference_data_test
