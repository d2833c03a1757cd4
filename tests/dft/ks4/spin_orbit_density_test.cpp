// The density path of VDF4so on the records of a scalar-relativistic
// Kohn-Sham SCF ("four"=1) of helium (PBE, the large/small even-tempered
// sets of four_ks.lib, run as the program runs it). That model gives large
// and small components one coefficient set, so its converged density D
// enters the spin-orbit step as D0 = D1 = D (both spins) with no spin-
// dependent part, and the large plus small potential blocks must be that
// SCF's own Kohn-Sham matrix less its kinetic part: Fa - H + V4 (V4 the
// combined nuclear attraction). The SCF fits its density, solves the
// exchange-correlation vector and adds the fitted density with code of its
// own; an unhalved spin density (2a into the functional), a lost 2a or the
// metric not applied is 1e-2 and more off; the match is 1e-10 (the last
// build of the SCF used the density it leaves). Spherical s functions on one centre have no spin-orbit
// blocks: W^z, W^x, W^y vanish. The scalar four-component build HDFs4a on
// the same density in both components and its one-electron set-up are
// held to the same SCF's records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "control/drivers.hpp"
#include "geometry/energy/energy.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "control/theory_words.hpp"
#include "dft/grids/grid_record.hpp"
#include "dft/xc/functional_names.hpp"
#include "dft/ks4/ks4.hpp"
#include "dft/ks4/records.hpp"
#include "dft/ks4/scalar_four_scf.hpp"
#include "integrals/one_electron/four_component_matrices.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "support/deck_file.hpp"

namespace qv::spin_orbit_density_test {
namespace {

// Records of the scalar-relativistic SCF read here.
constexpr char kScfDa[] = "Da";  // alpha density, packed
constexpr char kScfFa[] = "Fa";  // alpha Kohn-Sham matrix, packed
constexpr char kScfH[] = "H";    // one-electron matrix T4 + V4, packed
constexpr char kScfS[] = "S";    // metric S4, packed
constexpr char kScfSo[] = "test.D5";
constexpr char kErrorTest[] = "test.G";

const char* const kDeck =
    "$control task=energy theory=dft basis=four_ks.lib four=1 nucleus=point $end\n"
    "$molecule\n units=b cartesian\n set = even-tempered&even-fit\n 2 0.0 0.0 0.0\n$end\n"
    "$dft functional=pbe $end\n$grid accuracy=1e-9 $end\n$integral invert=0 $end\n"
    "$scf convergence=1e-10 $end\n";

int occurrences(const std::string& text, const char* what) {
  int count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

std::vector<double> read(const char* name, int64_t count) {
  std::vector<double> x(count);
  disk_read(name, 0, x.data(), 8 * count);
  return x;
}

TEST(SpinOrbitDensity, PotentialBlocksOfTheScalarSolutionAreItsKohnShamMatrix) {
  setenv("basis", QV_DECK_DIR, 1);
  test::DeckFile deck("qv_ks4_density");
  register_method_rows();
  set_energy_method(energy_dispatch);
  memm(nullptr, uint64_t{1} << 29, 0);
  char path[] = "";
  disk_open(path, -64);
  ASSERT_TRUE(deck.use(kDeck));
  Input0();
  Input1();
  ASSERT_EQ(Energy(0), 0);

  MoleculeBlock* mol = rdmol(1, ks4::kMolecule);
  BasisBlock* basis = rdbas(1, ks4::kBasis, mol);
  const int n = basis->nbf;
  const int64_t e = packed_size(n);
  const std::vector<double> Da = read(kScfDa, e), Fa = read(kScfFa, e), H = read(kScfH, e);
  std::vector<double> D(5 * e, 0.0);
  for (int64_t k = 0; k < e; ++k) D[k] = D[e + k] = 2.0 * Da[k];
  disk_write(kScfSo, 0, D.data(), 8 * 5 * e);
  VDF4so(ks4::kSoV, ks4::kSoT, ks4::kSoS, kScfSo, ks4::kInvA, ks4::kFitFa, 1e-20, ks4::kMolecule, ks4::kBasis,
         ks4::kFitBasis, ks4::kGrid, ks4::kGridW);
  std::vector<double> V4(e, 0.0);
  V4bbqNN(V4.data(), basis, mol, 1, 1e-20);
  const std::vector<double> V = read(ks4::kSoV, 5 * e);
  double worst = 0.0, largest = 0.0, so = 0.0;
  for (int64_t k = 0; k < e; ++k) {
    const double expect = Fa[k] - H[k] + V4[k];
    worst = std::max(worst, std::abs(V[k] + V[e + k] - expect));
    largest = std::max(largest, std::abs(expect));
  }
  for (int64_t k = 2 * e; k < 5 * e; ++k) so = std::max(so, std::abs(V[k]));
  EXPECT_LT(worst, 1e-10) << "largest element " << largest;
  EXPECT_GT(largest, 0.1);
  EXPECT_LT(so, 1e-12);

  // HDFs4a on the same density in both components: its blocks LL + SS are
  // the SCF's two-electron matrix, the same for both spins, with the same
  // potential fit; its set-up sums to the SCF's metric and one-electron
  // matrix (H_LL + H_SS + H_LS + H_LS^T = T4 + V4, the -2c^2 S_SS shift in
  // H_SS), with the SCF's factorised metric.
  rec::ScfSettings scf{};
  FunctionalDescriptor functional{};
  scf = rec::read_scf_settings();
  disk_read(ks4::kFunctional, 0, &functional, sizeof functional);
  BasisBlock* fit = rdbas(1, ks4::kFitBasis, mol);
  GridBlock* grid = rdgrid(1, ks4::kGrid);
  const int nf = fit->nbf;
  const std::vector<double> fa = read(ks4::kFitFa, nf), invA = read(ks4::kInvA, packed_size(nf));
  const std::vector<double> S = read(kScfS, e), atd = read(ks4::kAtomicD, nf), W = read(ks4::kGridW, grid->ngrid[0]);
  // A fresh store with what the scalar four-component SCF finds before its
  // builds (its density records hold two blocks).
  disk_close();
  disk_open(path, -64);
  wrmol(ks4::kMolecule, mol);
  wrbas(ks4::kBasis, basis);
  wrbas(ks4::kFitBasis, fit);
  wrgrid(ks4::kGrid, grid);
  disk_write(ks4::kGridW, 0, W.data(), 8 * int64_t(W.size()));
  disk_write(ks4::kAtomicD, 0, atd.data(), 8 * int64_t{nf});
  disk_write(ks4::kInvA, 0, invA.data(), 8 * int64_t(invA.size()));
  std::vector<double> D2(2 * e);
  std::copy(Da.begin(), Da.end(), D2.begin());
  std::copy(Da.begin(), Da.end(), D2.begin() + e);
  disk_write(ks4::kDa, 0, D2.data(), 8 * 2 * e);
  disk_write(ks4::kDb, 0, D2.data(), 8 * 2 * e);
  disk_write_int32(ks4::kGridFine, 1);
  HDFs4a(scf, functional, 0, 1);
  const std::vector<double> F4a = read(ks4::kFa, 2 * e), F4b = read(ks4::kFb, 2 * e), fa4 = read(ks4::kFitFa, nf);
  double wF = 0.0, wab = 0.0, wf = 0.0;
  for (int64_t k = 0; k < e; ++k) {
    wF = std::max(wF, std::abs(F4a[k] + F4a[e + k] - (Fa[k] - H[k])));
    wab = std::max(wab, std::abs(F4a[k] - F4b[k]) + std::abs(F4a[e + k] - F4b[e + k]));
  }
  for (int k = 0; k < nf; ++k) wf = std::max(wf, std::abs(fa4[k] - fa[k]));
  EXPECT_LT(wF, 1e-10);
  EXPECT_EQ(wab, 0.0);
  EXPECT_LT(wf, 1e-10);
  EXPECT_EQ(disk_read_int32(ks4::kNevalF), 1);

  HDFs4a(scf, functional, 0, -1);
  const std::vector<double> S4 = read(ks4::kS, 2 * e), H0 = read(ks4::kH0, 2 * e + int64_t{n} * n);
  const std::vector<double> A4 = read(ks4::kInvA, packed_size(nf));
  double wS = 0.0, wH = 0.0, wA = 0.0;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i <= j; ++i) {
      const int64_t k = packed_size(j) + i;
      const double coupling = H0[2 * e + i + int64_t{n} * j] + H0[2 * e + j + int64_t{n} * i];
      wS = std::max(wS, std::abs(S4[k] + S4[e + k] - S[k]));
      wH = std::max(wH, std::abs(H0[k] + H0[e + k] + coupling - H[k]));
    }
  for (int64_t k = 0; k < packed_size(nf); ++k) wA = std::max(wA, std::abs(A4[k] - invA[k]) / (1.0 + std::abs(invA[k])));
  EXPECT_LT(wS, 1e-12);
  EXPECT_LT(wH, 1e-9);
  EXPECT_LT(wA, 1e-12);
  arena_free(grid);
  arena_free(fit);
  arena_free(basis);
  arena_free(mol);
  disk_close();
}

// The scalar four-component SCF at c = 1e4 from the orbitals of the
// scalar-relativistic SCF at the same c, spoilt (see below): both are within 3e-8 of the non-relativistic Hamiltonian in
// these functions (the shift is 1.4e-4 at c = 137 and falls as 1/c^2), so
// the SCF must end at the scalar-relativistic energy to 1e-7 with a small-
// component charge Q1 of order 1/c^2. (At c = 1e7 the 2c^2 of the small
// block leaves the electronic eigenvalues of the 2n problem to rounding.)
TEST(ScalarFourComponentScf, NonRelativisticLimit) {
  setenv("basis", QV_DECK_DIR, 1);
  test::DeckFile deck("qv_ks4_scf");
  register_method_rows();
  set_energy_method(energy_dispatch);
  memm(nullptr, uint64_t{1} << 29, 0);
  char path[] = "";
  disk_open(path, -64);
  ASSERT_TRUE(deck.use(
      "$control task=energy theory=dft basis=four_ks.lib four=1 nucleus=point a137=1e4 $end\n"
      "$molecule\n units=b cartesian\n set = even-tempered&even-fit\n 2 0.0 0.0 0.0\n$end\n"
      "$dft functional=pbe $end\n$grid accuracy=1e-10 $end\n$integral invert=0 $end\n"
      "$scf convergence=1e-6 $end\n"));
  Input0();
  Input1();
  ASSERT_EQ(Energy(0), 0);
  rec::ScfSettings scf{};
  FunctionalDescriptor functional{};
  scf = rec::read_scf_settings();
  disk_read(ks4::kFunctional, 0, &functional, sizeof functional);
  MoleculeBlock* mol = rdmol(1, ks4::kMolecule);
  BasisBlock* basis = rdbas(1, ks4::kBasis, mol);
  BasisBlock* fit = rdbas(1, ks4::kFitBasis, mol);
  GridBlock* grid = rdgrid(1, ks4::kGrid);
  const int n = basis->nbf, nf = fit->nbf;
  const std::vector<double> C = read(ks4::kCa, int64_t{n} * n), atd = read(ks4::kAtomicD, nf);
  const std::vector<double> W = read(ks4::kGridW, grid->ngrid[0]);
  const double c = 1e4;
  double reference = 0.0;
  disk_read(ks4::kEnergy, 0, &reference, sizeof reference);
  disk_close();
  disk_open(path, -64);
  wrmol(ks4::kMolecule, mol);
  wrbas(ks4::kBasis, basis);
  wrbas(ks4::kFitBasis, fit);
  wrgrid(ks4::kGrid, grid);
  disk_write(ks4::kGridW, 0, W.data(), 8 * int64_t(W.size()));
  disk_write(ks4::kAtomicD, 0, atd.data(), 8 * int64_t{nf});
  disk_write(rec::kA137, 0, &c, sizeof c);
  const double gmax = 0.0;  // a converged start: the fine grid from the first pass
  disk_write(ks4::kScfGmax, 0, &gmax, sizeof gmax);
  disk_write_int32(ks4::kGridAdapt, 0);
  std::vector<double> C2(C);
  C2.insert(C2.end(), C.begin(), C.end());
  // A poor start: the occupied orbital mixed with the first virtual one, and
  // only half of the small component (the SCF renormalises the start).
  for (int i = 0; i < n; ++i) {
    C2[i] += 0.3 * C2[n + i];
    C2[int64_t{n} * n + i] = 0.5 * C2[i];
  }
  disk_write(ks4::kCa, 0, C2.data(), 8 * int64_t(C2.size()));
  scf4diis(scf, functional);
  double energy = 0.0, q1 = 0.0;
  disk_read(ks4::kEnergy, 0, &energy, sizeof energy);
  disk_read(ks4::kQ1, 0, &q1, sizeof q1);
  EXPECT_NEAR(energy, reference, 1e-7);
  EXPECT_NEAR(reference, -2.8927954, 1e-6);  // the non-relativistic energy in these functions and fits
  EXPECT_GT(q1, 0.0);
  EXPECT_LT(q1, 1e-7);

  // The spin-orbit iterations from its potential: helium's s functions have
  // no spin-orbit blocks, so the lowest Kramers pair is the scalar SCF's
  // occupied orbital (to its convergence), and the final spinors, being
  // eigenvectors of the final potential, leave a vanishing DIIS error.
  const int n4 = 4 * n;
  double ea = 0.0;
  disk_read(ks4::kEa, 0, &ea, sizeof ea);
  std::vector<unsigned char> bytes(480, 0);
  std::memcpy(bytes.data(), &functional, sizeof functional);
  disk_write(ks4::kFunctional, 0, bytes.data(), int64_t(bytes.size()));
  disk_write_int32(ks4::kNbasis, n);
  disk_write_int32(ks4::kNa, 1);
  disk_write_int32(ks4::kNb, 1);
  testing::internal::CaptureStdout();
  DF4diag();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(occurrences(out, "\nI="), 24);  // a fixed 24 cycles
  EXPECT_EQ(occurrences(out, "r(diis)="), 24);
  EXPECT_EQ(occurrences(out, "\nI=0\n"), 3);  // the slots 0 .. 7 three times over
  const std::vector<double> e = read(ks4::kSoE, n4);
  EXPECT_NEAR(e[0], e[1], 1e-10);
  EXPECT_NEAR(e[0], ea, 1e-5);
  EXPECT_LT(e[0], e[2] - 0.1);
  testing::internal::CaptureStdout();
  diisF4nn(kErrorTest, ks4::kSoV, ks4::kSoT, ks4::kSoS, ks4::kSoC, n, c, 2, 0);
  testing::internal::GetCapturedStdout();
  const std::vector<double> r = read(kErrorTest, 28 * int64_t{n} * n + 8 * packed_size(n));
  double norm = 0.0;
  for (double x : r) norm += x * x;
  EXPECT_LT(std::sqrt(norm), 1e-6);  // the rounding of 2c^2 = 2e8 in the 2n problem
  arena_free(grid);
  arena_free(fit);
  arena_free(basis);
  arena_free(mol);
  disk_close();
}

}  // namespace
}  // namespace qv::spin_orbit_density_test
