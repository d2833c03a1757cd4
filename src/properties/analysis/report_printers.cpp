// Fit-function populations and the grid shape. The population of fit
// function j is its coefficient times its integral over space.
// Tests: tests/properties/analysis/report_printers_test.cpp.
#include "properties/analysis/report_printers.hpp"

#include <cstdio>

#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "properties/analysis/records.hpp"
#include "dft/grids/grid_record.hpp"
#include "integrals/one_electron/basis_vectors.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"

namespace qv {

// Prints two tables on the master, while every other process returns at once. One reads the fit
// basis, its function integrals and three coefficient records, and turns them into populations per
// s function and per atom. The other walks the integration grid centre by centre. Both take their
// working blocks from the arena and hand back the molecule block, the first one taken, at the end.
void prfit() {
  if (!master) return;
  MoleculeBlock* mol = rdmol(0, rec::kMolecule);
  BasisBlock* fit = rdbas(0, props::kBasis2, mol);
  const int n = fit->nbf;
  double* s = arena_alloc<double>(4 * int64_t{n} + 1);
  double* da = s + n;
  double* db = da + n;
  double* at = db + n;
  S0bN(fit, s);
  disk_read(props::kFitDa, 0, da, 8 * int64_t{n});
  disk_read(props::kFitDb, 0, db, 8 * int64_t{n});
  disk_read(rec::kAtomicD, 0, at, 8 * int64_t{n});
  std::puts(
      " density expansion coefficients\n L=0 components:\n at.    alpha     beta      total     spin    deform. ");
  double* sums = arena_alloc<double>(3 * int64_t{fit->natom} + 1);
  for (int a = 0; a < fit->natom; ++a) {
    double A = 0.0, B = 0.0, T = 0.0;
    const int first = fit->fatom[a];
    const AtomicBasisBlock* block = fit->atoms[a];
    // An atom's s functions must be the first ones from fatom, since only nsl[0] functions are
    // visited. An lmax below zero gives no rows and zero sums.
    const int ns = block->lmax >= 0 ? block->nsl[0] : 0;
    for (int j = first; j < first + ns; ++j) {
      const double x = da[j] * s[j], y = db[j] * s[j];
      std::printf("%4d%10.5lf%10.5lf%10.5lf%10.5lf%10.5lf\n", a + 1, x, y, x + y, x - y,
                  (da[j] + db[j] - at[j]) * s[j]);
      A += x;
      B += y;
      T += at[j] * s[j];
    }
    // The sums are kept because the totals table is printed only after all the function rows.
    sums[3 * a] = A;
    sums[3 * a + 1] = B;
    sums[3 * a + 2] = T;
  }
  std::puts(" totals:");
  double SA = 0.0, SB = 0.0;
  for (int a = 0; a < fit->natom; ++a) {
    const double A = sums[3 * a], B = sums[3 * a + 1];
    std::printf("%4d%10.5lf%10.5lf%10.5lf%10.5lf%10.5lf\n", a + 1, A, B, A + B, A - B, A + B - sums[3 * a + 2]);
    SA += A;
    SB += B;
  }
  std::printf("    %10.5lf%10.5lf%10.5lf\n\n", SA, SB, SA + SB);
  arena_free(mol);
}

void prgrid() {
  if (!master) return;
  MoleculeBlock* mol = rdmol(0, rec::kMolecule);
  GridBlock* grid = rdgrid(0, rec::kGridRecord);
  for (int i = 0; i < grid->natom; ++i) {
    // The centre index also selects the nuclear charge, so grid centres must follow the order of
    // the atoms.
    std::printf("\ngrid> center %2d, atom %2d:\n", i + 1, mol->z[i]);
    // Shell data come in pairs, and the even entry is printed.
    for (int j = 0; j < grid->nr[i]; ++j) std::printf("grid> %3d: %4d\n", j + 1, grid->shell[i][2 * j]);
  }
  std::printf("\n");
  arena_free(mol);
}

}  // namespace qv
