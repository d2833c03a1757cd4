// The MM energy task driver. Every process reads the molecule and the
// broadcast parameter block (header first, then nd bytes, its pointers
// rebuilt after each read); the serial path computes on the master, whose
// records the other processes never read.
#include "models/mm/force_field/energy_driver.hpp"

#include <vector>

#include "control/runtime/arena.hpp"
#include "control/runtime/message.hpp"
#include "control/runtime/process.hpp"
#include "control/runtime/record_store.hpp"
#include "control/runtime/records.hpp"
#include "models/mm/force_field/parameter_block.hpp"
#include "models/mm/force_field/records.hpp"
#include "models/mm/force_field/serial_energy.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"

namespace qv {

namespace {

// The parameter block of the record on every process (a collective).
MmData* read_block(const char* record) {
  auto* b = static_cast<MmData*>(memm(nullptr, kMmHeaderBytes, 1));
  if (master) disk_read(record, 0, b, kMmHeaderBytes);
  mpi_message(b, kMmHeaderBytes, kMsgChar, 0, 'b');
  const int32_t nd = b->nd;
  b = mm_pmem(b);
  if (b->nd != nd) stopf(" mm: record '%s' holds a block of %d bytes, its counts give %d\n", record, nd, b->nd);
  if (master) disk_read(record, 0, b, nd);
  mpi_message(b, nd, kMsgChar, 0, 'b');
  return mm_pmem(b);
}

}  // namespace

void MMEnergy(int level, int mode) {
  if (mode != 0 && mode != 1) stopf(" MMEnergy: mode %d, only 0 (MM_1) or 1 (MM)\n", mode);
  if (mode == 1 && level > 1) stopf(" MM: no Hessian on the distributed path; use MM_1\n");
  MoleculeBlock* m = rdmol(1, rec::kMolecule);
  MmData* b = read_block(mm_rec::kParameters);
  const int N = m->natom;
  if (mode == 1) not_available("theory MM (the distributed energy)");
  if (level >= 2) not_available("the MM_1 Hessian");
  if (level < 0) not_available("the MM_1 finite-difference check");
  if (master) {
    double field[3] = {};
    if (disk_inquire(rec::kField)) disk_read(rec::kField, 0, field, sizeof field);
    const bool any = field[0] != 0 || field[1] != 0 || field[2] != 0;
    double E = 0, dipole[3];
    double* g = arena_alloc<double>(3 * int64_t{N});
    MmResults out;
    out.energy = &E;
    out.dipole = dipole;
    out.gradient = g;
    mm_energy_1p(out, any ? field : nullptr, m, b, m->fragcharge[0], level <= 0 ? 1 : 0);
    disk_write(rec::kEnergy, 0, &E, sizeof E);
    disk_write(rec::kDipole, 0, dipole, sizeof dipole);
    disk_write(rec::kGradient, 0, g, 3 * int64_t{N} * sizeof(double));
    disk_write(rec::kHessian, 0, nullptr, 0);
    disk_write(rec::kDipoleX, 0, nullptr, 0);
    arena_free(g);
  }
  arena_free(m);
}

}  // namespace qv
