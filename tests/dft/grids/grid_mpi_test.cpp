// Grids inside a real process group (1, 2 and 3 processes): every process
// leaves a construction with the same Grid; weights summed from the
// processes' shares equal a serial evaluation on the master to the last bit;
// the atomic partitions and the sGrid weights likewise; and the run with one
// process leaves its results in a file that the runs with more processes
// must reproduce (sizes exactly, sums to 1e-13 relative). Collective calls
// are unconditional and checks use EXPECT, so a failure on one process never
// leaves the others waiting.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/message.hpp"
#include "dft/xc/functional_names.hpp"
#include "dft/grids/basis_values.hpp"
#include "dft/grids/cell_weights.hpp"
#include "dft/grids/density_analysis.hpp"
#include "dft/grids/fitted_grid.hpp"
#include "dft/grids/grid_parameters.hpp"
#include "dft/grids/grid_support.hpp"
#include "dft/grids/grid_walk.hpp"
#include "dft/grids/orbital_grid.hpp"
#include "dft/grids/partition.hpp"
#include "dft/grids/placement.hpp"
#include "dft/grids/radial.hpp"
#include "dft/grids/sgrid.hpp"
#include "dft/grids/sgrid_points.hpp"
#include "molecule/molecule_basis/basis_queries.hpp"

namespace qv::grid_mpi_test {
namespace {

class GridMpi : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 29, 0);
    char path[] = "";
    disk_open(path, -128);
    test::write_molecule("Molecule", test::water());
    test::write_bases();
    test::write_default_grid(test::water());
    mol_ = rdmol(1, "Molecule");
    fit_ = rdbas(1, "Basis2", mol_);
    basis_ = rdbas(1, "Basis", mol_);
    grid_ = rdgrid(1, rec::kGridRecord);
    atd_ = test::promolecule(fit_, mol_);
  }
  void TearDown() override { disk_close(); }

  // The master's copy of n values, for comparison on every process.
  template <class T>
  std::vector<T> masters(const T* v, int64_t n, int type) {
    std::vector<T> m(v, v + n);
    mpi_message(m.data(), n, type, 0, 'b');
    return m;
  }

  MoleculeBlock* mol_;
  BasisBlock* fit_;
  BasisBlock* basis_;
  GridBlock* grid_;
  std::vector<double> atd_;
};

FunctionalDescriptor slater() {
  FunctionalDescriptor f{};
  f.zero[0] = 7.62939453125e-06;
  f.rho_floor = kRhoFloor;
  xcname(&f, "S");
  return f;
}

// Serial weights of the fine grid with the analytic partition on the fit basis.
std::vector<double> serial_weights(const MoleculeBlock* mol, BasisBlock* fit, const GridBlock* g) {
  bfsiz(fit, g->cutoff[0]);
  std::vector<double> widths(g->natom), W;
  double power;
  amin_bn(widths.data(), fit);
  grid_cr(widths.data(), widths.data(), &power, g->natom, g->accuracy[0]);
  std::vector<double> pts(3 * 5810), wts(5810);
  std::vector<int32_t> list(g->natom + 1);
  for (int i = 0; i < g->natom; ++i)
    for (int j = 0; j < g->nr[i]; ++j) {
      double r, wr;
      radq(&r, &wr, g->nr[i], j, g->rscale[i]);
      int32_t pos;
      const int nl = grid_nadj(list.data(), &pos, mol->xyz, fit->r2max, i, g->natom, r);
      const int n = g->shell[i][2 * j];
      angq(pts.data(), wts.data(), mol->xyz + 3 * i, g->axes + 9 * i, n, r, r * r * wr);
      for (int k = 0; k < n; ++k) {
        double w = wts[k];
        apfe(&w, nullptr, nullptr, widths.data(), pts.data() + 3 * k, mol->xyz, power, list.data(), pos, nl, 0);
        W.push_back(w);
      }
    }
  return W;
}

// What the run with one process leaves for the others.
struct Results {
  std::vector<int64_t> sizes;
  std::vector<double> sums;
};

std::string results_file() { return std::string(QV_GRID_MPI_RESULTS); }

void write_results(const Results& r) {
  FILE* f = std::fopen(results_file().c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fprintf(f, "%zu %zu\n", r.sizes.size(), r.sums.size());
  for (int64_t s : r.sizes) std::fprintf(f, "%lld\n", static_cast<long long>(s));
  for (double s : r.sums) std::fprintf(f, "%.17g\n", s);
  std::fclose(f);
}

Results read_results() {
  Results r;
  FILE* f = std::fopen(results_file().c_str(), "r");
  if (f == nullptr) return r;
  size_t ns = 0, nd = 0;
  if (std::fscanf(f, "%zu %zu", &ns, &nd) == 2) {
    r.sizes.resize(ns);
    r.sums.resize(nd);
    for (auto& s : r.sizes) {
      long long v;
      if (std::fscanf(f, "%lld", &v) == 1) s = v;
    }
    for (auto& s : r.sums)
      if (std::fscanf(f, "%lf", &s) != 1) s = 0.0;
  }
  std::fclose(f);
  return r;
}

TEST_F(GridMpi, ConstructionWeightsAndPartitions) {
  Results here;
  // Every process holds the master's Grid after reading it.
  EXPECT_EQ(masters(grid_->shell[0], 2 * grid_->nshell, kMsgInt32),
            std::vector<int32_t>(grid_->shell[0], grid_->shell[0] + 2 * grid_->nshell));

  // Construction on the fitted density: the same Grid everywhere.
  gridKa(mol_, fit_, grid_, atd_.data(), atd_.data(), atd_.data(), slater(), 1, 1);
  const std::vector<int32_t> sizes(grid_->shell[0], grid_->shell[0] + 2 * grid_->nshell);
  EXPECT_EQ(masters(sizes.data(), sizes.size(), kMsgInt32), sizes);
  EXPECT_EQ(masters(grid_->axes, 9 * grid_->natom, kMsgDouble),
            std::vector<double>(grid_->axes, grid_->axes + 9 * grid_->natom));
  here.sizes.assign(sizes.begin(), sizes.end());
  here.sizes.push_back(grid_->maxdeg[0]);
  here.sizes.push_back(grid_->maxdeg[1]);

  // Weights: the processes' shares summed equal the serial weights exactly.
  const int64_t npt = grid_->ngrid[0];
  std::vector<double> W(npt), X(3 * npt), Y(3 * npt);
  gridWa(mol_, fit_, grid_, W.data(), X.data(), atd_.data(), 1);
  gridX(Y.data(), mol_, grid_, 1);
  if (master) {
    EXPECT_EQ(W, serial_weights(mol_, fit_, grid_));
    EXPECT_EQ(X, Y);
  }
  double wsum = 0.0;
  for (double w : W) wsum += w;
  here.sums.push_back(wsum);

  // Orbital-basis weights with Becke's cells.
  grid_->type = 4;
  std::vector<double> B(npt);
  gridWbb(B.data(), nullptr, nullptr, basis_, grid_, 1);
  if (master) {
    int64_t k = 0;
    for (int i = 0; i < grid_->natom; ++i)
      for (int j = 0; j < grid_->nr[i]; ++j)
        for (int p = 0; p < grid_->shell[i][2 * j]; ++p, ++k) {
          if (k % 97 != 0) continue;
          double b;
          w1polyn(&b, X.data() + 3 * k, mol_->xyz, 4, i, grid_->natom);
          double r, wr;
          radq(&r, &wr, grid_->nr[i], j, grid_->rscale[i]);
          std::vector<double> pts(3 * 5810), wts(5810);
          angq(pts.data(), wts.data(), mol_->xyz + 3 * i, grid_->axes + 9 * i, grid_->shell[i][2 * j], r, r * r * wr);
          EXPECT_EQ(B[k], wts[p] * b);
        }
  }
  grid_->type = -1;
  wrgrid(rec::kGridRecord, grid_);

  // Atomic partitions of a closed-shell density: the printed total is the
  // electron count, every spin zero.
  if (master) {
    std::vector<double> half(atd_);
    for (double& c : half) c *= 0.5;
    disk_write(rec::kAtomicD, 0, atd_.data(), 8 * static_cast<int64_t>(atd_.size()));
    disk_write("da", 0, half.data(), 8 * static_cast<int64_t>(half.size()));
    disk_write("db", 0, half.data(), 8 * static_cast<int64_t>(half.size()));
  }
  testing::internal::CaptureStdout();
  Grid1q(rec::kAtomicD, "da", "db", 1);
  const std::string table = testing::internal::GetCapturedStdout();
  if (master) {
    std::istringstream in(table.substr(table.find("spin") + 5));
    double total = 0.0;
    for (int a = 0; a < 3; ++a) {
      int n;
      std::string symbol;
      double charge, spin;
      in >> n >> symbol >> charge >> spin;
      EXPECT_EQ(n, a + 1);
      EXPECT_EQ(spin, 0.0);
      here.sums.push_back(charge);
      total += charge;
    }
    std::string word;
    double electrons, spin;
    in >> word >> electrons >> spin;
    EXPECT_EQ(word, "total");
    EXPECT_NEAR(electrons, 10.0, 1e-3);  // four decimals printed
    EXPECT_NEAR(total, 0.0, 1e-3);
  }

  // sGrid weights and the sphere test.
  SGrid* sg = master ? sgrid_b(basis_, 1e-6, 1e-10) : nullptr;
  sg = sgrid_s(sg);
  sgrid_KSbb(sg, basis_, 1, 1e-6, 0.5);
  const std::vector<int32_t> nang(sg->nang, sg->nang + sg->nshell);
  EXPECT_EQ(masters(nang.data(), nang.size(), kMsgInt32), nang);
  for (int32_t n : nang) here.sizes.push_back(n);
  std::vector<double> SW(sg->ntotal), SX(3 * sg->ntotal);
  sgridW(SW.data(), SX.data(), mol_->xyz, sg, 1);
  if (master) {
    std::vector<int32_t> owner(sg->nshell, 0);
    std::vector<double> serial(sg->ntotal);
    sgrid_W(serial.data(), nullptr, mol_->xyz, sg, owner.data(), 0);
    EXPECT_EQ(SW, serial);
  }
  double ssum = 0.0;
  for (double w : SW) ssum += w;
  here.sums.push_back(ssum);

  // One process leaves the results; more processes must reproduce them.
  if (master) {
    if (Nproc == 1) {
      write_results(here);
    } else {
      const Results ref = read_results();
      ASSERT_EQ(ref.sizes.size(), here.sizes.size()) << "no results of the one-process run in " << results_file();
      EXPECT_EQ(ref.sizes, here.sizes);
      ASSERT_EQ(ref.sums.size(), here.sums.size());
      for (size_t k = 0; k < ref.sums.size(); ++k)
        EXPECT_NEAR(here.sums[k], ref.sums[k], 1e-13 * std::fabs(ref.sums[k]) + 1e-4 * (k >= 1 && k <= 3)) << k;
    }
  }
}

}  // namespace
}  // namespace qv::grid_mpi_test
