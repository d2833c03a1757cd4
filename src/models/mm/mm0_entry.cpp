// Theory words MM0 and MM0_N2 and the task MM0DIMER. Every process reads
// the molecule and its own copy of "mm0data"; MM0 computes on the master
// alone (the others only read and free), MM0_N2 on every process.
#include <cstring>
#include <span>

#include "models/mm/mm.hpp"
#include "models/mm/mm0/mm0.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"

namespace qv {

namespace {

// The caller owns the returned block and gives it back with arena_free, as MM0Energy does after
// the run.
unsigned char* read_parameters() {
  auto* b = static_cast<unsigned char*>(memm(nullptr, mm0b::kBytes, 1));
  disk_read(mm0_rec::kParameters, 0, b, mm0b::kBytes);
  return b;
}

// The master's evaluation through the property request.
void serial(int level, const MoleculeBlock* m, const unsigned char* b) {
  const int N = m->natom;
  const int64_t K = 3 * int64_t{N};
  const bool second = level >= 2;
  // One arena block holds the gradient, then at level 2 and above the packed Hessian and the 9 N
  // dipole derivatives. For N = 2, K is 6: the gradient fills 0 to 5, the Hessian's 21 doubles
  // start at 6 and the 18 derivatives at 27. The single arena_free(g) therefore releases all
  // three.
  double* g = arena_alloc<double>(K + (second ? packed_size(K) + 9 * int64_t{N} : 0));
  double field[3], E = 0, dipole[3] = {};
  disk_read(rec::kField, 0, field, sizeof field);
  Mm0Request q;
  q.energy = &E;
  q.dipole = dipole;
  q.gradient = g;
  if (second) {
    q.hessian = g + K;
    q.dipole_x = g + K + packed_size(K);
  }
  q.field = field;
  q.xyz = m->xyz;
  q.z = m->z;
  q.labels = m->atomtype;
  q.bonds = m->bonds;
  q.bond_orders = m->bondorder;
  q.block = b;
  q.charge = m->fragcharge[0];
  q.width = m->maxbond;
  q.n = N;
  q.print = level == 0 ? 1 : 0;
  mm0_energy_1p(q);
  // A negative level runs the energy test after the normal evaluation, with the same field,
  // molecule and parameters.
  if (level < 0)
    mm0_test_E_1p(field, m->xyz, m->z, m->atomtype, m->bonds, m->bondorder, b, m->fragcharge[0], N, m->maxbond);
  disk_write(rec::kEnergy, 0, &E, sizeof E);
  disk_write(rec::kDipole, 0, dipole, sizeof dipole);
  disk_write(rec::kGradient, 0, g, K * int64_t{sizeof(double)});
  // Below level 2 both second-order records are written with length 0; g then only fills the
  // pointer argument.
  disk_write(rec::kHessian, 0, second ? g + K : g, second ? packed_size(K) * int64_t{sizeof(double)} : 0);
  disk_write(rec::kDipoleX, 0, second ? g + K + packed_size(K) : g, second ? 9 * int64_t{N} * int64_t{sizeof(double)} : 0);
  arena_free(g);
}

// MM0_N2 on every process; it gives no dipole.
void distributed(int level, const MoleculeBlock* m, const unsigned char* b) {
  const int N = m->natom;
  double E = 0;
  double* g = arena_alloc<double>(3 * int64_t{N});
  mm0_n2_energy(&E, g, m->xyz, m->z, m->atomtype, m->bonds, m->bondorder, b, m->maxbond, N, level);
  // Every process takes part in the energy call above, but the master alone stores the results. No
  // second-order record is written here, because max_level = 1 stops higher levels in MM0Energy.
  if (master) {
    const double dipole[3] = {0, 0, 0};
    disk_write(rec::kEnergy, 0, &E, sizeof E);
    disk_write(rec::kDipole, 0, dipole, sizeof dipole);
    disk_write(rec::kGradient, 0, g, 3 * int64_t{N} * int64_t{sizeof(double)});
  }
  arena_free(g);
}

void serial_run(int level, const MoleculeBlock* m, const unsigned char* b) {
  if (master) serial(level, m, b);
}

// Kept apart from serial_run so that MM0Energy applies it on every process, before the master
// starts computing.
void serial_check(int level, const unsigned char* b) { mm0_refuse_level(b, level); }

// The order is fixed: model_rows.cpp takes MM0 as entry 0 and MM0_N2 as entry 1.
constexpr Mm0Variant kVariants[] = {
    {.word = "MM0", .run = serial_run, .check = serial_check},
    {.word = "MM0_N2", .run = distributed, .max_level = 1},
};

}  // namespace

std::span<const Mm0Variant> mm0_variants() { return kVariants; }

void MM0Energy(int level, const Mm0Variant& v) {
  // Tested before anything is read or allocated, with the same level and row on each process.
  if (level > v.max_level)
    stop_together(" %s: level %d asks for a Hessian, which the distributed path has not; use MM0\n", v.word, level);
  MoleculeBlock* m = rdmol(1, rec::kMolecule);
  unsigned char* b = read_parameters();
  if (v.check) v.check(level, b);
  v.run(level, m, b);
  arena_free(b);
  arena_free(m);
}

void MMDimer() {
  MoleculeBlock* m = rdmol(1, rec::kMolecule);
  auto* b = static_cast<unsigned char*>(memm(nullptr, mm0b::kBytes, 1));
  // The fitting task may leave the record on the master alone, so the block is read there and
  // broadcast; every process has to reach the mpi_message call.
  if (master) disk_read(mm0_rec::kParameters, 0, b, mm0b::kBytes);
  mpi_message(b, mm0b::kBytes, kMsgChar, 0, 'b');
  arena_free(b);
  arena_free(m);
}

}  // namespace qv
