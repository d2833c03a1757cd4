// Exchange-correlation energies against a peer program: water/def2-SVP with
// the density matrices and XC energies of psi4 (Debian, its own SCF with
// Slater exchange alone and with PBE; options in the data files), integrated
// here on our own grid (accuracy 1e-8) from the same density matrices. The
// grids differ, so agreement is to the grids' errors: 1e-5 Eh.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "dft/xc/functional_names.hpp"
#include "dft/grids/grid_support.hpp"
#include "dft/grids/orbital_grid.hpp"
#include "dft/grids/orbital_xc.hpp"
#include "support/basis_support.hpp"

namespace qv {
namespace {

struct Peer {
  int nbf = 0;
  double exc = 0.0;
  std::vector<double> D;
};

Peer read_peer(const std::string& path) {
  Peer p;
  FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) return p;
  char line[512];
  for (int k = 0; k < 3; ++k) std::fgets(line, sizeof line, f);  // comment lines
  if (std::fscanf(f, "%d %lf", &p.nbf, &p.exc) == 2) {
    p.D.resize(p.nbf * (p.nbf + 1) / 2);
    for (double& x : p.D)
      if (std::fscanf(f, "%lf", &x) != 1) x = 0.0;
  }
  std::fclose(f);
  return p;
}

TEST(PeerReference, WaterDef2SvpSlaterAndPbe) {
  memm(nullptr, uint64_t{1} << 30, 0);
  char path[] = "";
  disk_open(path, -256);
  MoleculeBlock* mol = test_molecule({{8, 0.0, 0.0, 0.2217, "def2-SVP"},
                                      {1, 0.0, 1.4309, -0.8867, "def2-SVP"},
                                      {1, 0.0, -1.4309, -0.8867, "def2-SVP"}});
  testing::internal::CaptureStdout();
  BasisBlock* basis = library_basis(mol);
  testing::internal::GetCapturedStdout();
  test::write_default_grid(test::water(), 1e-8, 1e-5, -1, 0);
  GridBlock* grid = rdgrid(1, rec::kGridRecord);
  for (const char* name : {"S", "PBE"}) {
    const Peer p = read_peer(std::string(QV_GRID_TEST_DATA) + "/water_def2svp_" + name + ".txt");
    ASSERT_EQ(p.nbf, basis->nbf) << name;
    FunctionalDescriptor f{};
    // No small-density damping: psi4 evaluates the bare functional. (With
    // the input default 2^-17 the damping of the tails moves E_xc by 3.5e-5
    // for S and 6e-5 for PBE here; bare, the two agree to 2e-7.)
    f.zero[0] = 1e-30;
    f.rho_floor = kRhoFloor;
    ASSERT_EQ(xcname(&f, name), 0);
    testing::internal::CaptureStdout();
    gridKbb(basis, grid, p.D.data(), p.D.data(), 1, 2, f);
    testing::internal::GetCapturedStdout();
    std::vector<double> W(grid->ngrid[0]), F(p.D.size());
    gridWbb(W.data(), nullptr, nullptr, basis, grid, 1);
    double e[3];
    gridFbb(e, F.data(), F.data(), p.D.data(), p.D.data(), basis, grid, W.data(), f, 1, 1);
    EXPECT_NEAR(e[0] + e[1] + e[2], p.exc, 1e-5) << name;
  }
  disk_close();
}

}  // namespace
}  // namespace qv
