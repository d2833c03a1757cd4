// Molecular grids on one process: the walk's neighbour lists and point
// order, adaptive constructions on a fitted and on an orbital-basis density,
// the weights of the fine and coarse grids, and integrals of known densities:
// sum_A exp(-|r - R_A|^2) integrates to natom pi^(3/2), a promolecule of
// normalised Gaussians to its electron count, on water and benzene, also
// after a rigid rotation of the molecule; the orbital-basis sizes against
// their definition evaluated point by point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "dft/xc/functional_names.hpp"
#include "dft/xc/point_evaluator.hpp"
#include "dft/grids/basis_values.hpp"
#include "dft/grids/cell_weights.hpp"
#include "dft/grids/density_kernels.hpp"
#include "dft/grids/fitted_grid.hpp"
#include "dft/grids/grid_parameters.hpp"
#include "dft/grids/grid_support.hpp"
#include "dft/grids/grid_walk.hpp"
#include "dft/grids/lebedev.hpp"
#include "dft/grids/orbital_grid.hpp"
#include "dft/grids/partition.hpp"
#include "dft/grids/placement.hpp"
#include "dft/grids/radial.hpp"
#include "molecule/molecule_basis/basis_queries.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

FunctionalDescriptor functional_grid_build(const char* name) {
  bool known = false;
  const FunctionalDescriptor f = test::named_functional(name, &known);
  EXPECT_TRUE(known) << name;
  return f;
}

class GridBuild : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 30, 0);
    char path[] = "";
    disk_open(path, -256);
  }
  void TearDown() override { disk_close(); }

  void load(const std::vector<test::Atom>& atoms, double fine = 1e-8, double coarse = 1e-5, int type = -1,
            int nadd = 0) {
    // A second molecule gets a fresh store: its records have other sizes.
    if (loaded_) {
      disk_close();
      char path[] = "";
      disk_open(path, -256);
    }
    loaded_ = true;
    test::write_molecule("Molecule", atoms);
    test::write_bases();
    test::write_default_grid(atoms, fine, coarse, type, nadd);
    mol_ = rdmol(1, "Molecule");
    basis_ = rdbas(1, "Basis", mol_);
    fit_ = rdbas(1, "Basis2", mol_);
    grid_ = rdgrid(1, rec::kGridRecord);
    atd_ = test::promolecule(fit_, mol_);
    electrons_ = 0;
    for (const auto& a : atoms) electrons_ += a.z;
  }
  // sum over points of w f(r) for the two test densities: the Gaussians on
  // every atom and the promolecule.
  void integrate(const std::vector<double>& W, const std::vector<double>& X, double* gauss, double* promol) {
    *gauss = *promol = 0.0;
    std::vector<double> values(fit_->nbf);
    std::vector<int32_t> index(fit_->nbf), list(mol_->natom + 1);
    std::vector<int32_t> offs(mol_->natom + 1);
    for (int a = 0; a < mol_->natom; ++a) list[a] = a;
    list[mol_->natom] = -1;
    bfsiz(fit_, 1e-18);
    for (size_t k = 0; k < W.size(); ++k) {
      const double* P = X.data() + 3 * k;
      double g = 0.0;
      for (int a = 0; a < mol_->natom; ++a) {
        const double* R = mol_->xyz + 3 * a;
        g += std::exp(-((P[0] - R[0]) * (P[0] - R[0]) + (P[1] - R[1]) * (P[1] - R[1]) + (P[2] - R[2]) * (P[2] - R[2])));
      }
      const int n = bfval0(fit_, P, list.data(), values.data(), index.data(), offs.data());
      double rho = 0.0;
      for (int f = 0; f < n; ++f) rho += atd_[index[f]] * values[f];
      *gauss += W[k] * g;
      *promol += W[k] * rho;
    }
  }
  void check_counts(const GridBlock* g) {
    int64_t total[2] = {0, 0};
    for (int i = 0; i < g->natom; ++i) {
      int64_t t[2] = {0, 0};
      for (int j = 0; j < g->nr[i]; ++j)
        for (int e = 0; e < 2; ++e) {
          const int n = g->shell[i][2 * j + e];
          bool level = false;
          for (int l = 0; l < g->nlevel; ++l) level = level || n == g->npoint[l];
          EXPECT_TRUE(level) << "atom " << i << " shell " << j << ": " << n;
          t[e] += n;
        }
      EXPECT_EQ(g->natpt[2 * i], t[0]);
      EXPECT_EQ(g->natpt[2 * i + 1], t[1]);
      total[0] += t[0];
      total[1] += t[1];
    }
    EXPECT_EQ(g->ngrid[0], total[0]);
    EXPECT_EQ(g->ngrid[1], total[1]);
  }
  MoleculeBlock* mol_;
  BasisBlock* basis_;
  BasisBlock* fit_;
  GridBlock* grid_;
  std::vector<double> atd_;
  int electrons_ = 0;
  bool loaded_ = false;
};

TEST_F(GridBuild, NeighbourLists) {
  load(test::water());
  bfsiz(fit_, 1e-10);
  int32_t list[4], pos = -1;
  // A sphere enclosing the other nuclei lists them whatever their extent.
  std::vector<double> none(3, 0.0);
  EXPECT_EQ(grid_nadj(list, &pos, mol_->xyz, none.data(), 1, 3, 3.5), 3);
  EXPECT_EQ(pos, 1);
  EXPECT_EQ(list[3], -1);
  EXPECT_EQ(grid_nadj(list, &pos, mol_->xyz, none.data(), 1, 3, 0.5), 1);
  EXPECT_EQ(list[0], 1);
  EXPECT_EQ(pos, 0);
  EXPECT_EQ(grid_nadj(list, &pos, mol_->xyz, fit_->r2max, 2, 3, 0.5), 3);
  EXPECT_EQ(grid_nadj(list, &pos, mol_->xyz, fit_->r2max, 0, 0, 0.5), 0);
  EXPECT_EQ(list[0], -1);
  const double far[3] = {100.0, 0.0, 0.0};
  EXPECT_EQ(grid_nadj1(list, nullptr, mol_->xyz, far, fit_->r2max, -1, 3), 0);
  EXPECT_EQ(list[0], -1);
  EXPECT_EQ(grid_nadj1(list, &pos, mol_->xyz, far, fit_->r2max, 2, 3), 1);
  EXPECT_EQ(pos, 0);
  const double at_o[3] = {0.0, 0.1, 0.2};
  EXPECT_EQ(grid_nadj1(list, nullptr, mol_->xyz, at_o, fit_->r2max, -1, 3), 3);
}

// The default radial rules (56 and 64 shells, scale 5) integrate these
// densities only to about 5e-6 on water, whatever the spheres (the same error
// with 1202 and with 3890 points on every shell, 3e-10 with twice the shells),
// and the construction chooses spheres only. The integral checks therefore
// add 64 shells to every atom and allow each shell the construction's
// accuracy.
TEST_F(GridBuild, FittedConstructionWeightsAndIntegrals) {
  for (const auto& atoms : {test::water(), test::benzene()}) {
    load(atoms, 1e-8, 1e-5, -1, 64);
    for (int i = 0; i < grid_->natom; ++i) EXPECT_EQ(grid_->nr[i], 64 + (atoms[i].z == 1 ? 56 : 64));
    gridKa(mol_, fit_, grid_, atd_.data(), atd_.data(), atd_.data(), functional_grid_build("S"), 1, 1);
    check_counts(grid_);
    for (int s = 0; s < grid_->nshell; ++s) EXPECT_LE(grid_->shell[0][2 * s + 1], grid_->shell[0][2 * s]);
    int top = 0;
    for (int s = 0; s < grid_->nshell; ++s) top = std::max(top, grid_->shell[0][2 * s]);
    EXPECT_EQ(nsphere(grid_->maxdeg[0]), top);
    // Fine grid with coordinates; gridX gives the same points.
    std::vector<double> W(grid_->ngrid[0]), X(3 * grid_->ngrid[0]), Y(3 * grid_->ngrid[0]);
    gridWa(mol_, fit_, grid_, W.data(), X.data(), atd_.data(), 1);
    gridX(Y.data(), mol_, grid_, 1);
    EXPECT_EQ(X, Y);
    // Point 0 of the grid: atom 0, shell 0, at the radius of that shell.
    double r, wr;
    radq(&r, &wr, grid_->nr[0], 0, grid_->rscale[0]);
    EXPECT_NEAR(std::hypot(X[0] - mol_->xyz[0], X[1] - mol_->xyz[1], X[2] - mol_->xyz[2]), r, 1e-15);
    const double gauss_exact = mol_->natom * std::pow(test::kPi, 1.5);
    for (int e = 0; e < 2; ++e) {
      const double tolerance = grid_->nshell * grid_->accuracy[e];
      std::vector<double> We(grid_->ngrid[e]), Xe(3 * grid_->ngrid[e]);
      gridWa(mol_, fit_, grid_, We.data(), Xe.data(), atd_.data(), 1 - e);
      double gauss, promol;
      integrate(We, Xe, &gauss, &promol);
      EXPECT_NEAR(gauss, gauss_exact, tolerance) << atoms.size() << " atoms, grid " << e;
      EXPECT_NEAR(promol, electrons_, tolerance) << atoms.size() << " atoms, grid " << e;
    }
    arena_free(mol_);
  }
}

// The fitted-atom partition (type >= 0) converges slowly with the sphere
// size (on benzene 1e-5 with 1202 points on every shell, 3e-7 with 3890), so
// its weights are checked on spheres of 3890 points (water); its construction
// is held to the invariants of the shell list.
TEST_F(GridBuild, FittedAtomPartition) {
  for (const auto& atoms : {test::benzene(), test::water()}) {
    load(atoms, 1e-8, 1e-5, 0, 64);
    gridKa(mol_, fit_, grid_, atd_.data(), atd_.data(), atd_.data(), functional_grid_build("S"), 1, 1);
    check_counts(grid_);
    for (int s = 0; s < grid_->nshell; ++s) EXPECT_LE(grid_->shell[0][2 * s + 1], grid_->shell[0][2 * s]);
    if (atoms.size() > 3) {
      arena_free(mol_);
      continue;
    }
    const int n = 3890;
    for (int s = 0; s < grid_->nshell; ++s) grid_->shell[0][2 * s] = n;
    grid_->ngrid[0] = n * grid_->nshell;
    for (int i = 0; i < grid_->natom; ++i) grid_->natpt[2 * i] = n * grid_->nr[i];
    std::vector<double> W(grid_->ngrid[0]), X(3 * grid_->ngrid[0]);
    gridWa(mol_, fit_, grid_, W.data(), X.data(), atd_.data(), 1);
    double gauss, promol;
    integrate(W, X, &gauss, &promol);
    EXPECT_NEAR(gauss, mol_->natom * std::pow(test::kPi, 1.5), 1e-6) << atoms.size() << " atoms";
    EXPECT_NEAR(promol, electrons_, 1e-6) << atoms.size() << " atoms";
    arena_free(mol_);
  }
}

TEST_F(GridBuild, OrbitalConstructionAndPartitions) {
  load(test::water(), 1e-8, 1e-5, -1, 64);  // radial shells added as above
  // rho = sum over the s functions of D_mm phi_m^2: a diagonal matrix.
  const int nbf = basis_->nbf;
  std::vector<double> D(nbf * (nbf + 1) / 2, 0.0);
  for (int a = 0; a < basis_->natom; ++a) {
    const AtomicBasisBlock* b = basis_->atoms[a];
    for (int s = 0; s < b->ns; ++s)
      if (b->lshell[s] == 0) {
        const int f = basis_->fatom[a] + b->fshell[s];
        D[f * (f + 1) / 2 + f] = 0.5 * (s + 1);
      }
  }
  testing::internal::CaptureStdout();
  gridKbb(basis_, grid_, D.data(), D.data(), 1, 2, functional_grid_build("S"));
  const std::string text = testing::internal::GetCapturedStdout();
  EXPECT_NE(text.find(" ns =   26: nr ="), std::string::npos) << text;
  check_counts(grid_);
  for (int s = 0; s < grid_->nshell; ++s) EXPECT_LE(grid_->shell[0][2 * s + 1], grid_->shell[0][2 * s]);
  // Restricted and unrestricted with equal matrices choose the same sizes.
  std::vector<int32_t> sizes(grid_->shell[0], grid_->shell[0] + 2 * grid_->nshell);
  testing::internal::CaptureStdout();
  gridKbb(basis_, grid_, D.data(), D.data(), 0, 1, functional_grid_build("S"));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(std::vector<int32_t>(grid_->shell[0], grid_->shell[0] + 2 * grid_->nshell), sizes);
  // Weights for the analytic partition and for Becke's cells of order 4, each
  // on the grid built with that partition.
  for (int type : {-1, 4}) {
    grid_->type = type;
    testing::internal::CaptureStdout();
    gridKbb(basis_, grid_, D.data(), D.data(), 1, 2, functional_grid_build("S"));
    testing::internal::GetCapturedStdout();
    std::vector<double> W(grid_->ngrid[0]), X(3 * grid_->ngrid[0]);
    std::vector<int32_t> owner(grid_->ngrid[0]);
    gridWbb(W.data(), X.data(), owner.data(), basis_, grid_, 1);
    EXPECT_EQ(owner.front(), 0);
    EXPECT_EQ(owner.back(), 2);
    double gauss, promol;
    integrate(W, X, &gauss, &promol);
    EXPECT_NEAR(gauss, 3 * std::pow(test::kPi, 1.5), grid_->nshell * grid_->accuracy[0]) << type;
    EXPECT_NEAR(promol, 10.0, grid_->nshell * grid_->accuracy[0]) << type;
    // With Becke's cells every weight is the quadrature weight times w1polyn.
    if (type == 4) {
      std::vector<double> Q(3 * 1202), q(1202);
      double r, wr;
      radq(&r, &wr, grid_->nr[0], 10, grid_->rscale[0]);
      int64_t base = 0;
      for (int j = 0; j < 10; ++j) base += grid_->shell[0][2 * j];
      const int n = grid_->shell[0][20];
      angq(Q.data(), q.data(), mol_->xyz, grid_->axes, n, r, r * r * wr);
      for (int k = 0; k < n; k += 37) {
        double b;
        w1polyn(&b, Q.data() + 3 * k, mol_->xyz, 4, 0, 3);
        EXPECT_NEAR(W[base + k], q[k] * b, 1e-15 * q[k]);
      }
    }
  }
}

// The orbital-basis construction against its definition, evaluated point by
// point with the point kernels: a shell gets the first level l whose energy
// (sum of w e_xc over the level's sphere, analytic partition) differs from
// level l + 1's by at most the fine accuracy, level 0 counting as energy 0;
// the first printed line carries the largest level-1 energy. Slater exchange
// on a restricted density and PBE on an unrestricted one (gradient kernels).
TEST_F(GridBuild, OrbitalSizesFromTheirDefinition) {
  load(test::water(), 1e-6, 1e-4);  // these densities settle within the 28 spheres at 1e-6
  grid_->use43 = 0;
  const int nbf = basis_->nbf, natom = grid_->natom;
  const std::vector<double> Da = test::density_matrix(nbf, 5, 3, 4.0), Db = test::density_matrix(nbf, 4, 9, 5.0);
  std::vector<double> widths(natom), pts(3 * 5810), wts(5810), values(4 * nbf);
  std::vector<int32_t> list(natom + 1), index(nbf), offs(natom + 1);
  for (const char* name : {"S", "PBE"}) {
    const bool gga = name[0] == 'P';
    const FunctionalDescriptor f = functional_grid_build(name);
    testing::internal::CaptureStdout();
    gridKbb(basis_, grid_, Da.data(), Db.data(), gga ? 0 : 1, 1, f);
    const std::string text = testing::internal::GetCapturedStdout();
    bfsiz(basis_, grid_->cutoff[0]);
    double power;
    amin_bn(widths.data(), basis_);
    grid_cr(widths.data(), widths.data(), &power, natom, grid_->accuracy[0]);
    double first = 0.0;  // the largest level-1 energy
    for (int i = 0; i < natom; ++i)
      for (int j = 0; j < grid_->nr[i]; ++j) {
        double r, wr, previous = 0.0;
        radq(&r, &wr, grid_->nr[i], j, grid_->rscale[i]);
        int32_t pos;
        const int nlist = grid_nadj(list.data(), &pos, basis_->xyz, basis_->r2max, i, natom, r);
        int level = grid_->nlevel - 1;
        for (int l = 1; l < grid_->nlevel; ++l) {
          const int n = grid_->npoint[l];
          angq(pts.data(), wts.data(), basis_->xyz + 3 * i, grid_->axes + 9 * i, n, r, r * r * wr);
          double E = 0.0;
          for (int k = 0; k < n; ++k) {
            const double* P = pts.data() + 3 * k;
            double w = wts[k], ua[4] = {0, 0, 0, 0}, ub[4] = {0, 0, 0, 0}, ex[3], va[4], vb[4];
            apfe(&w, nullptr, nullptr, widths.data(), P, basis_->xyz, power, list.data(), pos, nlist, 0);
            if (gga) {
              const int nv = bfval1(basis_, P, list.data(), values.data(), index.data(), offs.data());
              grid_D1bbNN(ua, Da.data(), values.data(), index.data(), 4, nv);
              grid_D1bbNN(ub, Db.data(), values.data(), index.data(), 4, nv);
            } else {
              const int nv = bfval0(basis_, P, list.data(), values.data(), index.data(), offs.data());
              grid_D0bbNN(ua, Da.data(), values.data(), index.data(), 1, nv);
            }
            GGA(ex, va, vb, nullptr, ua, gga ? ub : ua, &f, 1);
            E += w * (ex[0] + ex[1] + ex[2]);
          }
          if (l == 1) first = std::max(first, std::fabs(E));
          if (std::fabs(E - previous) <= grid_->accuracy[0]) {
            level = l - 1;
            break;
          }
          previous = E;
        }
        EXPECT_EQ(grid_->shell[i][2 * j], grid_->npoint[level]) << name << " atom " << i << " shell " << j;
      }
    char line[64];
    std::snprintf(line, sizeof line, "e = %14.12lf\n", first);
    EXPECT_NE(text.find(line), std::string::npos) << name << ": " << line << text;
  }
}

TEST_F(GridBuild, AtomicDensityPartition) {
  load(test::water());
  // Give every atom one occupied orbital: its first s function.
  for (int a = 0; a < basis_->natom; ++a) {
    AtomicBasisBlock* b = basis_->atoms[a];
    for (int k = 0; k < b->nf * b->nf; ++k) b->orb[k] = 0.0;
    for (int k = 0; k < b->nf; ++k) b->occ[k] = 0.0;
    b->orb[b->fshell[b->ns > 3 ? 3 : 1]] = 1.0;
    b->occ[0] = a == 0 ? 2.0 : 1.0;
  }
  bfsiz(basis_, 1e-12);
  const double P[3] = {0.2, 0.6, -0.3};
  std::vector<double> values(basis_->nbf);
  std::vector<int32_t> index(basis_->nbf), offs(4);
  const int32_t all[4] = {0, 1, 2, -1};
  bfval0(basis_, P, all, values.data(), index.data(), offs.data());
  double sum = 0.0;
  for (int own = 0; own < 3; ++own) {
    double w = 1.0;
    EXPECT_EQ(grid_wobb(&w, basis_->atoms, values.data(), all, offs.data(), index.data(), basis_->fatom, 1, own, 3), w);
    sum += w;
  }
  EXPECT_NEAR(sum, 1.0, 1e-15);
  // Against the formula: rho_B = n (C phi)^2 for each atom.
  double rho[3];
  for (int a = 0; a < 3; ++a) {
    const AtomicBasisBlock* b = basis_->atoms[a];
    grid_occbb(&rho[a], b->orb, b->occ, values.data() + offs[a], index.data() + offs[a], 1, basis_->fatom[a],
               offs[a + 1] - offs[a], b->nf, b->nf);
  }
  double w = 1.0;
  grid_wobb(&w, basis_->atoms, values.data(), all, offs.data(), index.data(), basis_->fatom, 1, 1, 3);
  const double g[3] = {std::pow(rho[0], 4.0 / 3), std::pow(rho[1], 4.0 / 3), std::pow(rho[2], 4.0 / 3)};
  EXPECT_NEAR(w, g[1] / (g[0] + g[1] + g[2]), 1e-14);
  // No occupied orbitals anywhere: equal shares.
  for (int a = 0; a < 3; ++a)
    for (int k = 0; k < basis_->atoms[a]->nf; ++k) basis_->atoms[a]->occ[k] = 0.0;
  w = 0.9;
  grid_wobb(&w, basis_->atoms, values.data(), all, offs.data(), index.data(), basis_->fatom, 1, 2, 3);
  EXPECT_NEAR(w, 0.3, 1e-15);
  w = 0.9;
  EXPECT_EQ(grid_wobb(&w, basis_->atoms, values.data(), all, offs.data(), index.data(), basis_->fatom, 1, 0, 0), 0.0);
}

// At a fine accuracy of 1e-15 some shells of H2 need spheres of 4334 points;
// the construction and the weights take them. With 64 added shells the
// integrals are held to the radial rule's error (measured 2.8e-8 for the
// Gaussians and 2.5e-9 for the promolecule; the same at 1e-14, where no
// shell goes beyond 3470 points).
TEST_F(GridBuild, LargestSpheres) {
  load({{1, 0.0, 0.0, -0.7}, {1, 0.0, 0.0, 0.7}}, 1e-15, 1e-5, -1, 64);
  gridKa(mol_, fit_, grid_, atd_.data(), atd_.data(), atd_.data(), functional_grid_build("S"), 1, 1);
  check_counts(grid_);
  int top = 0;
  for (int s = 0; s < grid_->nshell; ++s) top = std::max(top, grid_->shell[0][2 * s]);
  EXPECT_GE(top, 4334);
  EXPECT_EQ(nsphere(grid_->maxdeg[0]), top);
  std::vector<double> W(grid_->ngrid[0]), X(3 * grid_->ngrid[0]);
  gridWa(mol_, fit_, grid_, W.data(), X.data(), atd_.data(), 1);
  double gauss, promol;
  integrate(W, X, &gauss, &promol);
  EXPECT_NEAR(gauss, 2 * std::pow(test::kPi, 1.5), 1e-7);
  EXPECT_NEAR(promol, 2.0, 1e-8);
  arena_free(mol_);
}

TEST_F(GridBuild, RotationLeavesIntegralsAndCountsUnchanged) {
  const double n[3] = {0.36, 0.48, 0.8};
  double R[9];
  test::rotation(R, n, 0.83);
  const double shift[3] = {1.5, -2.0, 0.7};
  std::vector<int32_t> counts[2];
  double integral[2];
  for (int pass = 0; pass < 2; ++pass) {
    load(pass == 0 ? test::benzene() : test::moved(test::benzene(), R, shift));
    gridKa(mol_, fit_, grid_, atd_.data(), atd_.data(), atd_.data(), functional_grid_build("S"), 1, 1);
    counts[pass].assign(grid_->natpt, grid_->natpt + 2 * grid_->natom);
    std::vector<double> W(grid_->ngrid[0]), X(3 * grid_->ngrid[0]);
    gridWa(mol_, fit_, grid_, W.data(), X.data(), atd_.data(), 1);
    double promol;
    integrate(W, X, &integral[pass], &promol);
    arena_free(mol_);
  }
  EXPECT_EQ(counts[0], counts[1]);
  EXPECT_NEAR(integral[0], integral[1], 1e-12);
}

TEST_F(GridBuild, ZeroDensityAndNonlocalCopy) {
  load(test::water());
  std::vector<double> zero(fit_->nbf, 0.0);
  gridKa(mol_, fit_, grid_, zero.data(), zero.data(), atd_.data(), functional_grid_build("S"), 1, 1);
  EXPECT_EQ(grid_->ngrid[0], 26 * grid_->nshell);
  EXPECT_EQ(grid_->ngrid[1], 26 * grid_->nshell);
  EXPECT_EQ(grid_->maxdeg[0], 7);
  EXPECT_EQ(grid_->maxdeg[1], 7);
  // With use43 the functional's own forms, nonlocal part included, are
  // replaced by Slater exchange: the same sizes as for Slater itself.
  gridKa(mol_, fit_, grid_, atd_.data(), atd_.data(), atd_.data(), functional_grid_build("S"), 1, 1);
  const std::vector<int32_t> slater(grid_->shell[0], grid_->shell[0] + 2 * grid_->nshell);
  FunctionalDescriptor vv = functional_grid_build("PBE");
  vv.c6_type = 1;  // a nonlocal (VV) variant the point evaluator would refuse
  gridKa(mol_, fit_, grid_, atd_.data(), atd_.data(), atd_.data(), vv, 1, 1);
  EXPECT_EQ(std::vector<int32_t>(grid_->shell[0], grid_->shell[0] + 2 * grid_->nshell), slater);
  // Without use43 a gradient-corrected functional decides.
  grid_->use43 = 0;
  gridKa(mol_, fit_, grid_, atd_.data(), atd_.data(), atd_.data(), functional_grid_build("B"), 1, 1);
  check_counts(grid_);
}

using GridBuildDeath = GridBuild;

TEST_F(GridBuildDeath, AccuracyOutsideZeroToOne) {
  load(test::water(), 4096.0, 1e-5);
  std::vector<double> W(grid_->ngrid[0]);
  QV_EXPECT_STOP(gridWa(mol_, fit_, grid_, W.data(), nullptr, atd_.data(), 1),
                 "gridWa: grid accuracy 4096 \\(entry 1\\) must lie between 0 and 1");
  QV_EXPECT_STOP(gridKa(mol_, fit_, grid_, atd_.data(), atd_.data(), atd_.data(), functional_grid_build("S"), 1, 1),
                 "gridKa: grid accuracy 4096");
  grid_->accuracy[0] = 1.0;
  QV_EXPECT_STOP(gridWbb(W.data(), nullptr, nullptr, basis_, grid_, 1), "gridWbb: grid accuracy 1 \\(entry 1\\)");
}

}  // namespace
}  // namespace qv
