// Theory FREP: the energy of "Molecule" in the pair-repulsion model with its
// gradient (level 1) and packed Hessian (level 2), on the master; the other
// processes return at once, so the result records exist on the master only.
// Tests: tests/decks/properties/prop_isogrid_frep_pair.in (the energy its
// "$molx" group carries).
#include <cstdint>

#include "geometry/dynamics/dynamics.hpp"
#include "geometry/structures/pair_repulsion.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

void frep_en(const char* energy, const char* gradient, const char* hessian, const char* molecule, const char* frep_table,
             int level) {
  if (!master) return;
  MoleculeBlock* mol = rdmol(0, molecule);
  const int64_t n = 3 * int64_t{mol->natom};
  double* G = arena_alloc<double>(level >= 2 ? n + packed_size(n) : n + 1);
  double* H = G + n;
  double table[kFrepTable];
  disk_read(frep_table, 0, table, sizeof table);
  double E = 0.0;
  frep(&E, G, H, mol->xyz, mol->z, mol->frag, table, mol->natom, level);
  disk_write(energy, 0, &E, sizeof E);
  if (level >= 1) disk_write(gradient, 0, G, 8 * n);
  if (level >= 2) disk_write(hessian, 0, H, 8 * packed_size(n));
  arena_free(G);
  arena_free(mol);
}

}  // namespace qv
