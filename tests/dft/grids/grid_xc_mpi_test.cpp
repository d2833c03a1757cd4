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

#include "control/runtime/message.hpp"
#include "dft/functionals/functional_names.hpp"
#include "dft/grids/grid_support.hpp"
#include "dft/grids/orbital_grid.hpp"
#include "dft/grids/orbital_xc.hpp"
#include "dft/grids/orbital_xc_derivatives.hpp"
#include "dft/grids/weight_derivatives.hpp"

namespace qv {
namespace {

FunctionalDescriptor functional(const char* name) {
  FunctionalDescriptor f{};
  f.zero[0] = 7.62939453125e-06;
  f.rho_floor = kRhoFloor;
  xcname(&f, name);
  return f;
}

std::vector<double> density(int nbf, int orbitals, unsigned seed, double scale) {
  std::vector<double> C(nbf * orbitals);
  uint64_t s = seed;
  for (auto& c : C) {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    c = static_cast<double>(s >> 11) / 9007199254740992.0 - 0.3;
  }
  std::vector<double> D(nbf * (nbf + 1) / 2);
  for (int i = 0, k = 0; i < nbf; ++i)
    for (int j = 0; j <= i; ++j, ++k) {
      double t = 0.0;
      for (int o = 0; o < orbitals; ++o) t += C[i * orbitals + o] * C[j * orbitals + o];
      D[k] = t / scale;
    }
  return D;
}

std::string results_file() { return std::string(QV_GRID_XC_MPI_RESULTS); }

using Results = std::vector<std::vector<double>>;

void write_results(const Results& r) {
  FILE* f = std::fopen(results_file().c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fprintf(f, "%zu\n", r.size());
  for (const auto& a : r) {
    std::fprintf(f, "%zu\n", a.size());
    for (double x : a) std::fprintf(f, "%.17g\n", x);
  }
  std::fclose(f);
}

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
    memm(nullptr, uint64_t{1} << 29, 0);
    char path[] = "";
    disk_open(path, -128);
    test::write_molecule("Molecule", test::water());
    test::write_bases();
    test::write_default_grid(test::water(), 1e-6, 1e-4, -1, 0);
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
  const int nbf = basis_->nbf, h = nbf * (nbf + 1) / 2, N3 = 3 * grid_->natom;
  std::vector<double> Da = density(nbf, 5, 7, 4.0), Db = density(nbf, 4, 31, 5.0);
  std::vector<double> D1 = density(nbf, 3, 11, 40.0);
  D1.resize(2 * h);
  const std::vector<double> Y = density(nbf, 2, 13, 30.0);
  std::copy(Y.begin(), Y.end(), D1.begin() + h);
  testing::internal::CaptureStdout();
  gridKbb(basis_, grid_, mine(Da), mine(Da), 1, 2, functional("S"));
  testing::internal::GetCapturedStdout();
  std::vector<double> W(grid_->ngrid[0]);
  gridWbb(mine(W), nullptr, nullptr, basis_, grid_, 1);
  Results here;
  for (const char* name : {"VWN", "PBE"}) {
    const FunctionalDescriptor f = functional(name);
    for (int restricted : {1, 0}) {
      std::vector<double> e(3), Fa(h), Fb(h);
      gridFbb(mine(e), mine(Fa), mine(Fb), mine(Da), mine(Db), basis_, grid_, mine(W), f, restricted, 1);
      here.push_back(e);
      here.push_back(Fa);
      if (!restricted) here.push_back(Fb);
      std::vector<double> F1a(2 * h, 0.5), F1b(2 * h, 0.25);
      gridF1bb(mine(F1a), mine(F1b), mine(D1), mine(D1), mine(Da), mine(Db), basis_, grid_, mine(W), f, restricted, 2);
      here.push_back(F1a);
      if (!restricted) here.push_back(F1b);
      for (int type : {-1, 4, 0}) {
        grid_->type = type;
        std::vector<double> g(N3, 0.125), Fx(N3 * int64_t{h}, 0.0), H(N3 * (N3 + 1) / 2, 0.0);
        gridEbbx(mine(g), mine(Da), mine(Db), basis_, grid_, f, restricted);
        gridFbbx(mine(Fx), mine(Fx), mine(Da), mine(Db), basis_, grid_, f, 1);
        gridEbbxy(mine(H), mine(Da), mine(Db), basis_, grid_, f, restricted);
        here.push_back(g);
        here.push_back(Fx);
        here.push_back(H);
      }
      grid_->type = -1;
    }
  }
  // Windows: each process takes its own contiguous share of the coarse grid
  // and the sums meet on the master.
  const int64_t npt = grid_->ngrid[1];
  const int64_t first = npt * Iproc / Nproc, count = npt * (Iproc + 1) / Nproc - first;
  for (int type : {-1, 4, 0}) {
    grid_->type = type;
    std::vector<double> e(count), gE(count * N3), grad(N3, 0.0), H(N3 * (N3 + 1) / 2, 0.0);
    for (int64_t t = 0; t < count; ++t) {
      e[t] = std::sin(0.001 * (first + t));
      for (int k = 0; k < N3; ++k) gE[t * N3 + k] = std::cos(0.002 * (first + t) + k);
    }
    gridEWbbx(grad.data(), e.data(), basis_, grid_, 0, first, count);
    gridEWbbxy(H.data(), e.data(), gE.data(), basis_, grid_, 0, first, count);
    mpi_message(grad.data(), N3, kMsgDouble, 0, '+');
    mpi_message(H.data(), H.size(), kMsgDouble, 0, '+');
    here.push_back(grad);
    here.push_back(H);
  }
  grid_->type = -1;
  if (master) {
    if (Nproc == 1) {
      write_results(here);
    } else {
      const Results ref = read_results();
      ASSERT_EQ(ref.size(), here.size()) << "no results of the one-process run in " << results_file();
      for (size_t k = 0; k < ref.size(); ++k) {
        ASSERT_EQ(ref[k].size(), here[k].size()) << k;
        double big = 0.0;
        for (double x : ref[k]) big = std::max(big, std::fabs(x));
        for (size_t i = 0; i < ref[k].size(); ++i) EXPECT_NEAR(here[k][i], ref[k][i], 1e-12 * big) << k << " " << i;
      }
    }
  }
}

}  // namespace
}  // namespace qv
