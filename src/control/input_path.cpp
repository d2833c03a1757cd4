// The chain of structures of the path and saddle tasks: every "molecule"
// group of the deck, in order, as "Molecule:000", "Molecule:001", ...; the
// first also as "Molecule"; all coordinates together in "Path.X0".
#include <cstdio>

#include "runtime/arena.hpp"
#include "control/drivers.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "geometry/drivers/records.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

namespace {

constexpr int kMaxStructures = 1000;  // names "Molecule:000" .. "Molecule:999"

// k is below kMaxStructures; the remainder tells the compiler so.
void structure_name(char* name, int k) {
  std::snprintf(name, 16, "Molecule:%03u", static_cast<unsigned>(k) % kMaxStructures);
}

}  // namespace

void inppath() {
  if (!master) return;
  char name[16];
  int n = 0;
  for (; n < kMaxStructures; ++n) {
    structure_name(name, n);
    std::printf(" %s\n", name);
    if (inpmol(name, "", "molecule", n + 1, 1) != 0) break;
  }
  std::printf("\n %d structures.\n", n);
  if (n == 0) stop_no_molecule();

  int32_t natom[2] = {0, 0};
  disk_read(rec::kNatom, 0, natom, sizeof natom);
  const int64_t per = 3 * static_cast<int64_t>(natom[0]);
  double* x = arena_alloc<double>(per * n);
  int32_t* z = arena_alloc<int32_t>(natom[0]);
  for (int k = 0; k < n; ++k) {
    structure_name(name, k);
    MoleculeBlock* m = rdmol(0, name);
    if (m->natom != natom[0]) stopf("\n N?\n");
    copy(x + per * k, m->xyz, per);
    if (k == 0) {
      wrmol(rec::kMolecule, m);
      for (int i = 0; i < m->natom; ++i) z[i] = m->z[i];
    }
    for (int i = 0; i < m->natom; ++i)
      if (m->z[i] != z[i]) stopf("\n atom # %d: %d %d\n", i + 1, z[i], m->z[i]);
    arena_free(m);
  }
  const int32_t count = n;
  disk_write(path::kN0, 0, &count, sizeof count);
  disk_write(path::kX0, 0, x, 8 * per * n);
  arena_free(x);
}

}  // namespace qv
