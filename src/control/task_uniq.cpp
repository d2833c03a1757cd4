// The task UNIQ: every molecule group of the deck in order, each read through
// the record "Molecule1" (the first into "Molecule", which stays), sorted into
// classes of equal structures by geometry/dynamics. It reads the deck's
// structures like the input stage does, so it lives beside the readers.
// Master only. Tested by the decks tests/decks/geometry/uniq_*.
#include <cstdint>
#include <cstdio>

#include "control/drivers.hpp"
#include "control/records.hpp"
#include "geometry/dynamics/unique_structures.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/namelist.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"

namespace qv {

namespace {

constexpr int kNameBytes = 128;
constexpr int kStarsPerLine = 100;

}  // namespace

void Uniq() {
  if (!master) return;
  if (inpmol(rec::kMolecule, "", "molecule", 1, 1) != 0) stop_no_molecule();
  MoleculeBlock* mol = rdmol(0, rec::kMolecule);
  const int n = mol->natom;
  const int64_t per = 3 * static_cast<int64_t>(n);
  std::printf(" %d atoms\n*", n);
  // The structures in one block on top of the arena, grown in place.
  double* X = arena_alloc<double>(per);
  copy(X, mol->xyz, per);
  int M = 1;
  // Each further group is read on from where the last one ended: asking for
  // the M-th group by number rescans the deck from the top, quadratic in M.
  while (inpmol(control_rec::kMolecule1, "", "molecule", 0, 1) == 0) {
    X = static_cast<double*>(memm(X, 8 * static_cast<uint64_t>(per) * (M + 1), 1));
    MoleculeBlock* next = rdmol(0, control_rec::kMolecule1);
    if (next->natom != n) stopf(" N = %d != %d ?\n", next->natom, n);
    copy(X + per * M, next->xyz, per);
    arena_free(next);
    disk_free(control_rec::kMolecule1);
    if (M % kStarsPerLine == 0) std::printf("\n");
    std::printf("*");
    ++M;
  }
  std::printf("\n %d molecules\n", M);
  double d = 0.01;
  char file[kNameBytes] = "";
  if (namelist(stdin, "uniq",
               {{"distance", kGroupReal, 1, &d, at_least(0.0)}, {"file", kGroupText, kNameBytes, file}}) < 0)
    stop();
  uniq_check_file(file);
  std::printf(" d = %12.10lf\n", d);
  if (file[0] != '\0') std::printf(" file = \"%s\"\n", file);
  int32_t* cls = arena_alloc<int32_t>(2 * static_cast<int64_t>(M));
  int32_t* reps = cls + M;
  const int C = uniq_classify(cls, reps, X, mol->z, n, M, d);
  uniq_report(mol, cls, reps, X, n, M, C, file);
  arena_free(mol);
}

}  // namespace qv
