// The finite-difference checks of the exchange-correlation derivative
// builders on the grid of a water PBE run: closed shell and separate spins
// report discrepancies at the level of the difference error, print their
// blocks and leave the geometry as it was; an analytic side fed another
// density (planted) reports a large one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "control/drivers.hpp"
#include "control/theory_words.hpp"
#include "dft/grids/grid_record.hpp"
#include "dft/grids/placement.hpp"
#include "dft/grids/records.hpp"
#include "dft/ks/n4_checks.hpp"
#include "dft/ks/n4_exchange_correlation.hpp"
#include "dft/ks/records.hpp"
#include "dft/xc/records.hpp"
#include "geometry/energy/energy.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "scf/kernels/records.hpp"
#include "support/deck_file.hpp"

namespace qv {
namespace {

constexpr char kCheckDa[] = "check_Da";
constexpr char kCheckDb[] = "check_Db";

const char* const kCheckDeck =
    "$control task=energy theory=dft_n4 basis=basis.lib $end\n"
    "$molecule\n units=b cartesian\n set = STO-3G\n"
    " 8  0.0 -0.143225816552 0.05\n 1  1.638036840407 1.136548822547 0.0\n"
    " 1 -1.638036840407 1.236548822547 -0.1\n$end\n"
    "$dft functional=pbe $end\n$grid accuracy=1e-7 $end\n$scf convergence=1e-6 $end\n";

int occurrences(const std::string& text, const std::string& word) {
  int k = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++k;
  return k;
}
double largest_printed(const std::string& text) {
  double m = -1.0;
  for (size_t at = text.find("max="); at != std::string::npos; at = text.find("max=", at + 1))
    m = std::max(m, std::stod(text.substr(at + 4)));
  return m;
}

// The services a run needs: the library, the method rows, memory and the record store.
void start_services() {
  setenv("basis", QV_DATA_DIR, 1);
  register_method_rows();
  set_energy_method(energy_dispatch);
  memm(nullptr, uint64_t{1} << 30, 0);
  char path[] = "";
  disk_open(path, -64);
}

// The checks' two spin densities: the SCF's alpha density, and beside it a
// beta density unlike it (so that the spins' cross terms count).
void write_check_densities(int64_t np) {
  std::vector<double> D(np), Db(np);
  disk_read(hf::kDa, 0, D.data(), 8 * np);
  for (int64_t x = 0; x < np; ++x) Db[x] = 0.8 * D[x] + (x % 3 == 1 ? 0.01 : 0.0);
  disk_alloc(kCheckDa, 8 * np);
  disk_alloc(kCheckDb, 8 * np);
  disk_write(kCheckDa, 0, D.data(), 8 * np);
  disk_write(kCheckDb, 0, Db.data(), 8 * np);
}

TEST(N4XcChecks, SecondDerivativesAndMatrices) {
  test::DeckFile deck("qv_n4_xc_checks");
  start_services();
  ASSERT_TRUE(deck.use(kCheckDeck));
  Input0();
  Input1();
  ASSERT_EQ(Energy(0), 0);
  FunctionalDescriptor functional{};
  disk_read(kFunctionalRecord, 0, &functional, sizeof functional);
  const rec::ScfSettings scf = rec::read_scf_settings();
  const int32_t n = scf.nbf;
  MoleculeBlock* mol = rdmol(1, rec::kMolecule);
  const int n3 = 3 * mol->natom;
  const std::vector<double> start(mol->xyz, mol->xyz + n3);
  arena_free(mol);
  const int64_t np = packed_size(n);
  write_check_densities(np);
  const auto same_geometry = [&] {
    MoleculeBlock* m = rdmol(1, rec::kMolecule);
    for (int c = 0; c < n3; ++c) EXPECT_EQ(m->xyz[c], start[c]) << c;
    arena_free(m);
  };
  for (int closed = 1; closed >= 0; --closed) {
    SCOPED_TRACE(closed != 0 ? "closed" : "open");
    testing::internal::CaptureStdout();
    dfn4_ExyXC_test(kCheckDa, kCheckDb, rec::kMolecule, ks::kBasis, rec::kGridRecord, &functional, closed);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(occurrences(out, "max="), n3);
    EXPECT_LT(largest_printed(out), 1e-6);
    testing::internal::CaptureStdout();
    dfn4_FxXC_test(kCheckDa, kCheckDb, rec::kMolecule, ks::kBasis, rec::kGridRecord, &functional, closed, n);
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(occurrences(out, "max="), n3);
    EXPECT_EQ(occurrences(out, "Fb(1):\n"), closed != 0 ? 0 : 1);
    EXPECT_LT(largest_printed(out), 1e-6);
    same_geometry();
  }
  // Planted: the analytic side takes the beta density for the alpha one.
  testing::internal::CaptureStdout();
  const double bad = n4_second_derivative_check(
      rec::kMolecule,
      [&](const char* h) {
        dfn4_ExyXC(h, kCheckDb, kCheckDb, rec::kMolecule, ks::kBasis, rec::kGridRecord, &functional, 1, 0);
      },
      [&](const char* g) {
        dfn4_ExXC(g, kCheckDa, kCheckDb, rec::kMolecule, ks::kBasis, rec::kGridRecord, &functional, 1, 0);
      });
  testing::internal::GetCapturedStdout();
  EXPECT_GT(bad, 1e-3);
  same_geometry();
  disk_close();
}

// The Hessian and the matrix derivatives with the turn of the spheres
// against differences of gradients and matrices whose every atom's axes are
// rebuilt at the moved structure (the shells kept, so that only the turn
// enters), density held: the atomic-density partition (its own entry put
// back) with separate spins, Becke's cells (all atoms) with the closed shell;
// the analytic partition's repair is the same as in FittedXc's turn test.
// Largest gaps with the turn: Hessian 3e-9 (analytic partition), 1.5e-9
// (Becke's cells), 8e-8 (atomic densities); matrices 4e-10, 4e-10, 2e-8.
// Without it: Hessian 1.4e-3, 1.0e-4, 5.4e-4; matrices 2.5e-5, 2.2e-6,
// 1.7e-5.
class N4XcTurnedSpheres : public testing::TestWithParam<std::tuple<const char*, int>> {};

TEST_P(N4XcTurnedSpheres, HessianAndMatricesAgainstDifferencesOnTurnedAxes) {
  const auto [grid_line, closed] = GetParam();
  test::DeckFile deck("qv_n4_xc_turned");
  start_services();
  std::string text = kCheckDeck;
  const std::string grid = "$grid accuracy=1e-7 $end";
  text.replace(text.find(grid), grid.size(), grid_line);
  ASSERT_TRUE(deck.use(text.c_str()));
  Input0();
  Input1();
  ASSERT_EQ(Energy(0), 0);
  FunctionalDescriptor functional{};
  disk_read(kFunctionalRecord, 0, &functional, sizeof functional);
  const rec::ScfSettings scf = rec::read_scf_settings();
  const int64_t np = packed_size(scf.nbf);
  write_check_densities(np);
  // Each atom's axes those of the structure in the record.
  const auto axes_here = [] {
    MoleculeBlock* m = rdmol(1, rec::kMolecule);
    GridBlock* gr = rdgrid(1, rec::kGridRecord);
    for (int i = 0; i < m->natom; ++i) grid_axes(gr->axes + 9 * i, m->xyz, i, m->natom, 0.0);
    wrgrid(rec::kGridRecord, gr);
    arena_free(gr);
    arena_free(m);
  };
  testing::internal::CaptureStdout();
  const double gap = n4_second_derivative_check(
      rec::kMolecule,
      [&](const char* h) {
        axes_here();
        dfn4_ExyXC(h, kCheckDa, kCheckDb, rec::kMolecule, ks::kBasis, rec::kGridRecord, &functional, closed, 1);
      },
      [&](const char* g) {
        axes_here();
        dfn4_ExXC(g, kCheckDa, kCheckDb, rec::kMolecule, ks::kBasis, rec::kGridRecord, &functional, closed, 1);
      });
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_LT(gap, 3e-7) << out;
  const MatrixCheckNames names{ks::kCheckFax, ks::kCheckFbx, ks::kCheckFa, ks::kCheckFb, "Fa", "Fb"};
  testing::internal::CaptureStdout();
  const double off = n4_matrix_check(
      rec::kMolecule, scf.nbf, closed, 1.0, names,
      [&](const char* a, const char* b) {
        axes_here();
        dfn4_FxXC(a, b, kCheckDa, kCheckDb, rec::kMolecule, ks::kBasis, rec::kGridRecord, &functional, closed, 1);
      },
      [&](const char* a, const char* b) {
        axes_here();
        double energies[3] = {0.0, 0.0, 0.0};
        dfn4_FXC(a, b, kCheckDa, kCheckDb, rec::kMolecule, ks::kBasis, rec::kGridRecord, nullptr, nullptr,
                 &functional, energies, closed, 0, 1);
      });
  out = testing::internal::GetCapturedStdout();
  EXPECT_LT(off, 2e-7) << out;
  disk_close();
}

INSTANTIATE_TEST_SUITE_P(Partitions, N4XcTurnedSpheres,
                         testing::Values(std::make_tuple("$grid accuracy=1e-7 $end", 0),
                                         std::make_tuple("$grid type=b4 accuracy=1e-7 $end", 1)));

}  // namespace
}  // namespace qv
