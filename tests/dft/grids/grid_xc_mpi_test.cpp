// Exchange-correlation drivers inside a real process group (1, 2 and 3
// processes): inputs are given on the master only (the others pass null),
// results are complete on the master, and the run with one process leaves
// them in a file that the runs with more processes must reproduce to 1e-12
// relative to the largest entry of each result. Collective calls are
// unconditional and checks use EXPECT, so a failure on one process never
// leaves the others waiting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/message.hpp"
#include "dft/xc/functional_names.hpp"
#include "dft/grids/fitted_grid.hpp"
#include "dft/grids/c6_fitted.hpp"
#include "dft/grids/fitted_xc.hpp"
#include "dft/grids/orbital_xc_terms.hpp"
#include "dft/grids/fitted_xc_derivatives.hpp"
#include "dft/grids/grid_support.hpp"
#include "dft/grids/orbital_grid.hpp"
#include "dft/grids/orbital_xc.hpp"
#include "dft/grids/orbital_xc_derivatives.hpp"
#include "dft/grids/weight_derivatives.hpp"

namespace qv::grid_xc_mpi_test {
namespace {

FunctionalDescriptor functional(const char* name) { return test::named_functional(name); }

// The path is a macro fixed at build time, so the run that writes the results and the runs that
// read them back meet at one place.
std::string results_file() { return std::string(QV_GRID_XC_MPI_RESULTS); }

using Results = std::vector<std::vector<double>>;

// The text holds the number of arrays, then for each array its length and its values, one number
// per line. read_results relies on exactly this order. A failed ASSERT here returns from this
// function only; the test body goes on.
void write_results(const Results& r) {
  FILE* f = std::fopen(results_file().c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fprintf(f, "%zu\n", r.size());
  for (const auto& a : r) {
    std::fprintf(f, "%zu\n", a.size());
    // Seventeen significant digits bring a double back bit for bit, so the file adds nothing to
    // the 1e-12 comparison.
    for (double x : a) std::fprintf(f, "%.17g\n", x);
  }
  std::fclose(f);
}

// Returns an empty list when the file cannot be opened or holds no count. A file cut short gives
// zeros for the rest of the current array and leaves the later arrays empty, which the size checks
// of the caller then report.
Results read_results() {
  Results r;
  FILE* f = std::fopen(results_file().c_str(), "r");
  if (f == nullptr) return r;
  size_t n = 0;
  if (std::fscanf(f, "%zu", &n) == 1) {
    r.resize(n);
    for (auto& a : r) {
      size_t m = 0;
      if (std::fscanf(f, "%zu", &m) != 1) break;
      a.resize(m);
      for (auto& x : a)
        if (std::fscanf(f, "%lf", &x) != 1) x = 0.0;
    }
  }
  std::fclose(f);
  return r;
}

class GridXcMpi : public testing::Test {
 protected:
  void SetUp() override {
    // The order matters: arena and record store come first, then the records are written, and only
    // then are they read back into the blocks the tests use.
    memm(nullptr, uint64_t{1} << 29, 0);
    char path[] = "";
    disk_open(path, -128);
    test::write_molecule("Molecule", test::water());
    test::write_bases();
    // The process counts agree on any grid: a coarse one, 40 radial shells
    // fewer on every atom, keeps it quick.
    test::write_default_grid(test::water(), 1e-5, 1e-4, -1, -40);
    mol_ = rdmol(1, "Molecule");
    basis_ = rdbas(1, "Basis", mol_);
    grid_ = rdgrid(1, rec::kGridRecord);
  }
  void TearDown() override { disk_close(); }
  MoleculeBlock* mol_;
  BasisBlock* basis_;
  GridBlock* grid_;
};

// The master's array, or null elsewhere.
template <class T>
T* mine(std::vector<T>& v) {
  return master ? v.data() : nullptr;
}

TEST_F(GridXcMpi, DriversAgreeOnEveryProcessCount) {
  // h is the length of a packed triangle of an nbf by nbf symmetric matrix, and N3 counts three
  // coordinates per atom. With three atoms N3 is 9, and a packed matrix of second derivatives has
  // 9 * 10 / 2 = 45 entries.
  const int nbf = basis_->nbf, h = nbf * (nbf + 1) / 2, N3 = 3 * grid_->natom;
  std::vector<double> Da = test::density_matrix(nbf, 5, 7, 4.0), Db = test::density_matrix(nbf, 4, 31, 5.0);
  std::vector<double> D1 = test::density_matrix(nbf, 3, 11, 40.0);
  // D1 carries two packed matrices end to end, the first in 0 to h - 1 and the second in h to 2h -
  // 1. The first-order drivers below get it together with the count 2.
  D1.resize(2 * h);
  const std::vector<double> Y = test::density_matrix(nbf, 2, 13, 30.0);
  std::copy(Y.begin(), Y.end(), D1.begin() + h);
  testing::internal::CaptureStdout();
  gridKbb(basis_, grid_, mine(Da), mine(Da), 1, 2, functional("S"));
  testing::internal::GetCapturedStdout();
  // The weight array is sized from ngrid[0] after the gridK call, an order kept in each block of
  // this file. gridWbb then fills it on the master, and the drivers that take weights receive it
  // from there.
  std::vector<double> W(grid_->ngrid[0]);
  gridWbb(mine(W), nullptr, nullptr, basis_, grid_, 1);
  // Results are compared by position, so the pushes must come in the same order for any number of
  // processes. The other processes push their untouched arrays too, but only the master's list is
  // used.
  Results here;
  for (const char* name : {"VWN", "PBE"}) {
    const FunctionalDescriptor f = functional(name);
    for (int restricted : {1, 0}) {
      std::vector<double> e(3), Fa(h), Fb(h);
      gridFbb(mine(e), mine(Fa), mine(Fb), mine(Da), mine(Db), basis_, grid_, mine(W), f, restricted, 1);
      here.push_back(e);
      here.push_back(Fa);
      if (!restricted) here.push_back(Fb);
      // The nonzero start values are part of the test. Were a start value of 0.5 summed once per
      // process, three processes would give 1.5, which an array starting at zero could not show.
      std::vector<double> F1a(2 * h, 0.5), F1b(2 * h, 0.25);
      gridF1bb(mine(F1a), mine(F1b), mine(D1), mine(D1), mine(Da), mine(Db), basis_, grid_, mine(W), f, restricted, 2);
      here.push_back(F1a);
      if (!restricted) here.push_back(F1b);
      // The points are divided alike for every functional and partition:
      // the partitions' weight derivatives with one functional suffice.
      const bool partitions = std::string(name) == "PBE";
      // VWN therefore runs with type -1 only, and PBE with -1, 4 and 0.
      for (int type : {-1, 4, 0}) {
        if (type != -1 && !partitions) continue;
        grid_->type = type;
        std::vector<double> g(N3, 0.125), H(N3 * (N3 + 1) / 2, 0.0);
        // The derivative drivers take no weight array, so changing grid_->type in this loop does
        // not call for a new W.
        gridEbbx(mine(g), mine(Da), mine(Db), basis_, grid_, f, restricted, 1);
        gridEbbxy(mine(H), mine(Da), mine(Db), basis_, grid_, f, restricted, 1);
        here.push_back(g);
        here.push_back(H);
        // The derivative matrices are asked in the closed-shell form only.
        if (restricted) {
          // The factor is widened to 64 bits before the product, which counts one packed matrix
          // for each of the N3 coordinates.
          std::vector<double> Fx(N3 * int64_t{h}, 0.0);
          gridFbbx(mine(Fx), mine(Fx), mine(Da), mine(Db), basis_, grid_, f, 1, 1);
          here.push_back(Fx);
        }
      }
      // The type lives in the shared grid block. It goes back to -1 because the next pass calls
      // gridFbb and gridF1bb with the W made once before the loops.
      grid_->type = -1;
    }
  }
  // Windows: each process takes its own contiguous share of the coarse grid
  // and the sums meet on the master.
  const int64_t npt = grid_->ngrid[1];
  // Taking both ends from the same formula leaves no gap and no overlap. With 10 points and 3
  // processes the windows start at 0, 3 and 6 and hold 3, 3 and 4 points.
  const int64_t first = npt * Iproc / Nproc, count = npt * (Iproc + 1) / Nproc - first;
  for (int type : {-1, 4, 0}) {
    grid_->type = type;
    std::vector<double> e(count), gE(count * N3), grad(N3, 0.0), H(N3 * (N3 + 1) / 2, 0.0);
    for (int64_t t = 0; t < count; ++t) {
      // The inputs depend on the global index first + t, not on t, so the windows together form
      // the same input however the grid is divided. gE stores N3 consecutive values for each
      // point.
      e[t] = std::sin(0.001 * (first + t));
      for (int k = 0; k < N3; ++k) gE[t * N3 + k] = std::cos(0.002 * (first + t) + k);
    }
    // Here each process passes its own arrays, not null, because each one works on its own window
    // and holds a partial sum.
    gridEWbbx(grad.data(), nullptr, e.data(), basis_, grid_, 0, first, count);
    gridEWbbxy(H.data(), e.data(), gE.data(), basis_, grid_, 0, first, count);
    // Without these sums the master would record its own window only, and the result would change
    // with the number of processes.
    mpi_message(grad.data(), N3, kMsgDouble, 0, '+');
    mpi_message(H.data(), H.size(), kMsgDouble, 0, '+');
    here.push_back(grad);
    here.push_back(H);
  }
  grid_->type = -1;
  // Fitted densities: construction, weights and every driver.
  BasisBlock* fit = rdbas(1, "Basis2", mol_);
  const int nfit = fit->nbf;
  std::vector<double> atd = test::promolecule(fit, mol_), ca = atd, cb = atd;
  for (int k = 0; k < nfit; ++k) {
    // The factors stay within 0.47 to 0.53 for ca and 0.48 to 0.52 for cb, so the two spins differ
    // but each remains near half of atd.
    ca[k] *= 0.5 + 0.03 * std::sin(k + 1.0);
    cb[k] *= 0.5 - 0.02 * std::cos(k + 2.0);
  }
  std::vector<double> x1(2 * nfit), z(nfit, 0.0);
  // The second vector reuses the coefficients through k % nfit while the sine runs on, so the two
  // perturbations are different.
  for (int k = 0; k < 2 * nfit; ++k) x1[k] = 0.1 * atd[k % nfit] * std::sin(1.7 * k);
  for (int type : {-1, 0}) {
    // Unlike the derivative loops above, the drivers here take weights, so gridKa and gridWa run
    // again for each type.
    grid_->type = type;
    testing::internal::CaptureStdout();
    gridKa(mol_, fit, grid_, mine(ca), mine(cb), mine(atd), functional("S"), 0, 1);
    testing::internal::GetCapturedStdout();
    std::vector<double> Wf(grid_->ngrid[0]);
    gridWa(mol_, fit, grid_, mine(Wf), nullptr, mine(atd), 1);
    const FunctionalDescriptor f = functional("PBE");
    for (int closed : {0, 1}) {
      std::vector<double> va(nfit), vb(nfit), ee(3), A(2 * nfit), B(2 * nfit), U(2 * nfit), V(2 * nfit);
      gridVa(mol_, fit, grid_, mine(Wf), mine(ca), mine(cb), mine(va), mine(vb), mine(ee), f, 1, closed, 1);
      gridV1a(mol_, fit, grid_, mine(Wf), mine(ca), mine(cb), mine(x1), mine(x1), mine(A), mine(B), f, 1, 2, closed, 1);
      gridU1a(mol_, fit, grid_, mine(Wf), mine(ca), mine(cb), mine(x1), mine(x1), mine(U), mine(V), f, 1, 2, closed, 1);
      for (auto* r : {&va, &vb, &ee, &A, &B, &U, &V}) here.push_back(*r);
      double e0 = 0.0, e2 = 0.0;
      // The two energies are plain doubles, so the null for the other processes is chosen by hand.
      // va was copied into the list before this call and is recorded again after it.
      gridVD2a(mol_, fit, grid_, mine(Wf), mine(x1), mine(x1), mine(ca), mine(va), mine(vb), master ? &e0 : nullptr,
               master ? &e2 : nullptr, functional("PBE_2"), closed, 1);
      here.push_back({e0, e2});
      here.push_back(va);
      std::vector<double> g(3 * grid_->natom, 0.25), h(3 * grid_->natom, 0.0);
      gridEax(mol_, fit, grid_, mine(ca), mine(cb), mine(atd), mine(g), f, 1, closed, 1);
      gridED2ax(mol_, fit, grid_, mine(x1), mine(x1), mine(ca), mine(h), functional("PBE_2"), closed, 1);
      here.push_back(g);
      here.push_back(h);
      const int N3 = 3 * grid_->natom;
      std::vector<double> vax(N3 * nfit), vbx(N3 * nfit), H(N3 * (N3 + 1) / 2, 0.0), g2(N3, 0.0);
      gridVax(mol_, fit, grid_, mine(ca), mine(cb), mine(atd), mine(vax), mine(vbx), f, 1, closed, 1);
      gridEaxy(mol_, fit, grid_, mine(ca), mine(cb), mine(atd), mine(H), f, 1, closed, 1);
      gridE2ax(mol_, fit, grid_, mine(ca), mine(cb), mine(x1), mine(x1), mine(x1), mine(x1), mine(atd), mine(g2), f, 1,
               closed, 1);
      here.push_back(vax);
      if (!closed) here.push_back(vbx);
      here.push_back(H);
      here.push_back(g2);
    }
    for (int block : {-1, 1, 0}) {
      // With a last argument of 0, block 0 gets a full square and the other two a packed triangle:
      // for nfit = 4, 16 entries against 10.
      std::vector<double> K(block == 0 ? nfit * nfit : nfit * (nfit + 1) / 2);
      gridV2a(mol_, fit, grid_, mine(ca), mine(cb), mine(atd), mine(K), f, block, 0);
      here.push_back(K);
    }
  }
  grid_->type = -1;
  // C6 dispersion of the fitted density (analytic partition).
  {
    testing::internal::CaptureStdout();
    gridKa(mol_, fit, grid_, mine(ca), mine(cb), mine(atd), functional("S"), 0, 1);
    testing::internal::GetCapturedStdout();
    std::vector<double> Wf(grid_->ngrid[0]), d6(4 * nfit), u6(4 * nfit), v(nfit), G(3 * grid_->natom, 0.5),
        out(4 * grid_->ngrid[1]);
    gridWa(mol_, fit, grid_, mine(Wf), nullptr, mine(atd), 1);
    // u6 is a made-up input and not the output of gridD6a, so a deviation in d6 does not carry
    // over into v and G.
    for (int k = 0; k < 4 * nfit; ++k) u6[k] = 0.1 * std::sin(1.3 * k);
    FunctionalDescriptor f = functional("LPBEVV2A4");
    gridD6a(mol_, fit, grid_, mine(Wf), mine(d6), mine(atd), f);
    gridV6a(mol_, fit, grid_, mine(Wf), mine(u6), mine(atd), mine(v), f);
    gridEx6a(mol_, fit, grid_, mine(u6), mine(atd), mine(G), f, 1);
    // This output has four values per grid point and is compared entry by entry, so the order of
    // the points on the master counts, not just their sum.
    gridDra(mol_, fit, grid_, mine(out), mine(atd), 0);
    for (auto* r : {&d6, &v, &G, &out}) here.push_back(*r);
  }
  // Expansion terms and the parametrised potential in the orbital basis.
  {
    testing::internal::CaptureStdout();
    // gridKa has run on the same grid block since the first orbital part, so gridKbb and gridWbb
    // are run again before the orbital drivers.
    gridKbb(basis_, grid_, mine(Da), mine(Da), 1, 2, functional("S"));
    testing::internal::GetCapturedStdout();
    std::vector<double> W(grid_->ngrid[0]);
    gridWbb(mine(W), nullptr, nullptr, basis_, grid_, 1);
    std::vector<double> Fa(h), Fb(h), ex(2), K1(2 * h), K1b(2 * h), K2(2 * h), K2b(2 * h);
    const FunctionalDescriptor f = functional("PBE");
    gridU0bb(mol_, basis_, grid_, mine(W), mine(Da), mine(Db), mine(Fa), mine(Fb), master ? &ex[0] : nullptr,
             master ? &ex[1] : nullptr, f, 0, 1);
    gridU1bb(mol_, basis_, grid_, mine(W), mine(Da), mine(Db), mine(D1), mine(D1), mine(K1), mine(K1b), f, 2, 0, 1);
    gridU2bb(mol_, basis_, grid_, mine(W), mine(Da), mine(Db), mine(D1), mine(D1), mine(K2), mine(K2b), f, 2, 0, 1);
    for (auto* r : {&Fa, &Fb, &ex, &K1, &K1b, &K2, &K2b}) here.push_back(*r);
    FunctionalDescriptor p{};
    p.zero[0] = 7.62939453125e-06;
    p.rho_floor = kRhoFloor;
    p.n[0] = 2;
    p.n[1] = 3;
    p.n[2] = 1;
    xcname(&p, "VT2");
    // nvgga is read only after xcname. It bounds the parameters, set to 0.3, 0.4, 0.5 and so on,
    // and gives dp one entry per parameter.
    for (int k = 0; k < p.nvgga; ++k) p.p[k] = 0.3 + 0.1 * k;
    std::vector<double> Va(h), Vb(h), dp(p.nvgga);
    gridV0bb(mol_, basis_, grid_, mine(W), mine(Da), mine(Db), mine(Va), mine(Vb), p, 0, 1);
    gridV0bb_g(mol_, basis_, grid_, mine(W), mine(Da), mine(Db), mine(D1), mine(D1), mine(dp), p, 0, 1);
    for (auto* r : {&Va, &Vb, &dp}) here.push_back(*r);
  }
  // All drivers have been called by now, so an ASSERT that ends the test on the master leaves no
  // process waiting in them.
  if (master) {
    if (Nproc == 1) {
      write_results(here);
    } else {
      const Results ref = read_results();
      ASSERT_EQ(ref.size(), here.size()) << "no results of the one-process run in " << results_file();
      for (size_t k = 0; k < ref.size(); ++k) {
        ASSERT_EQ(ref[k].size(), here[k].size()) << k;
        // The tolerance follows the largest entry: 50 allows 5e-11 for the whole array, small
        // entries included. An array of zeros must be matched exactly.
        double big = 0.0;
        for (double x : ref[k]) big = std::max(big, std::fabs(x));
        for (size_t i = 0; i < ref[k].size(); ++i) EXPECT_NEAR(here[k][i], ref[k][i], 1e-12 * big) << k << " " << i;
      }
    }
  }
}

// Fewer fit functions than processes: the kernel matrix gathers the columns
// of the processes that own some and the master holds every column, equal to
// the first-order potentials of unit vectors.
TEST(GridXcMpiSmall, KernelColumnsWhenAProcessOwnsNone) {
  memm(nullptr, uint64_t{1} << 28, 0);
  char path[] = "";
  disk_open(path, -64);
  const std::vector<test::Atom> atom = {{1, 0.0, 0.0, 0.0}};
  test::write_molecule("Molecule", atom);
  test::write_bases();
  test::write_default_grid(atom, 1e-6, 1e-4, -1, 0);
  MoleculeBlock* mol = rdmol(1, "Molecule");
  BasisBlock* fit = rdbas(1, "Basis2", mol);
  GridBlock* grid = rdgrid(1, rec::kGridRecord);
  const int nfit = fit->nbf;
  // With two functions and three processes at least one process owns no column. The array sizes
  // below are written out for this count.
  ASSERT_EQ(nfit, 2);
  std::vector<double> c = test::promolecule(fit, mol);
  for (double& x : c) x *= 0.5;
  testing::internal::CaptureStdout();
  gridKa(mol, fit, grid, mine(c), mine(c), mine(c), functional("S"), 1, 1);
  testing::internal::GetCapturedStdout();
  // K starts at -1 so that a column left unfilled shows up. E holds the unit vectors (1, 0) and
  // (0, 1) one after the other.
  std::vector<double> W(grid->ngrid[0]), K(3, -1.0), E = {1.0, 0.0, 0.0, 1.0}, V(4), Vb(4);
  gridWa(mol, fit, grid, mine(W), nullptr, mine(c), 1);
  const FunctionalDescriptor f = functional("PBE");
  gridV2a(mol, fit, grid, mine(c), mine(c), mine(c), mine(K), f, 0, 1);
  gridV1a(mol, fit, grid, mine(W), mine(c), mine(c), mine(E), mine(E), mine(V), mine(Vb), f, 1, 2, 1, 1);
  if (master) {
    // V[0] and V[1] answer the first unit vector, V[2] and V[3] the second. The packed K holds
    // elements 00, 10 and 11, so K[1] is compared with V[2], and V[1] must equal V[2] by symmetry.
    EXPECT_NEAR(K[0], V[0], 1e-12 * std::fabs(V[0]));
    EXPECT_NEAR(K[1], V[2], 1e-12 * std::fabs(V[0]));
    EXPECT_NEAR(K[2], V[3], 1e-12 * std::fabs(V[0]));
    EXPECT_NEAR(V[1], V[2], 1e-12 * std::fabs(V[0]));
  }
  disk_close();
}

}  // namespace
}  // namespace qv::grid_xc_mpi_test
