// Basis-function classes and occupations (basis_classes.hpp).
// Tests: tests/scf/hartree_fock/valence_space_test.cpp.
#include "scf/hartree_fock/basis_classes.hpp"

#include <cstdint>

#include "molecule/molecule_basis/atomic_radial.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

void basicov(const char* molecule, const char* basis, const char* order, const char* occupations) {
  MoleculeBlock* m = rdmol(1, molecule);
  BasisBlock* b = rdbas(1, basis, m);
  if (master) {
    const int n = b->nbf;
    int32_t* q = arena_alloc<int32_t>(n + 1);
    double* occ = arena_alloc<double>(n + 1);
    // The three classes are written straight into one array, at the offsets where the basis-wide
    // counts say each begins. With ncore = 2 and nmin = 10, core fills slots 0 and 1, valence 2 to
    // 9, and the rest starts at 10, so the counts must agree with the atoms' own.
    bficov(q, q + b->ncore, q + b->nmin, b->atoms, b->natom);
    disk_write(order, 0, q, 4 * int64_t{n});
    bfo1n(occ, b->atoms, b->natom);
    disk_write(occupations, 0, occ, 8 * int64_t{n});
    arena_free(q);
  }
  arena_free(m);
}

}  // namespace qv
