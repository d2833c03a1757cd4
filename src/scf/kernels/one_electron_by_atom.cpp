// One-electron matrices split by atom (the nuclear attraction and core
// potential of each nucleus alone, the magnetic-moment operators at each
// nucleus) and the overlaps between the orbital basis and a second basis.
// The kernels share atom rows among the processes and sum onto the master,
// which writes the records.
// Tests: tests/scf/hartree_fock/integral_drivers_test.cpp.
#include <cstdio>

#include "integrals/one_electron/one_electron.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/ecp_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"
#include "scf/kernels/integral_drivers.hpp"
#include "scf/kernels/record_io.hpp"

namespace qv {

namespace {
constexpr const char* kTimer = "One-Electron Integrals";
constexpr const char* kEcpTimer = "ECP Integrals";
}  // namespace

// The four-component case stops before anything is read or allocated. After that the order
// matters: the attraction fills work first, and the core potentials are then added to the same
// matrices.
void intVq(double cut, const char* molecule, const char* basis, const char* ecp, const char* out, int four) {
  if (master) std::printf("\n Vq Integrals:");
  if (four != 0) stopf("\n nuclear attraction by atom: not available for the four-component Hamiltonian (four=%d)\n", four);
  MoleculeBlock* m = rdmol(1, molecule);
  BasisBlock* b = rdbas(1, basis, m);
  const int natom = m->natom;
  const int64_t np = packed_size(b->nbf);
  timer(kTimer, '0');
  // Matrix a starts at a * np, so with 7 functions (np = 28) and 3 atoms the last one begins at 56
  // of 84 doubles. The extra element keeps the request above zero.
  double* work = arena_alloc<double>(natom * np + 1);
  VbbqNNM(work, b, m->xyz, m->charge, m->nucexp, natom, cut);
  timer(kTimer, 'r');
  if (ecp != nullptr) {
    timer(kEcpTimer, '0');
    EcpEntry* entries = arena_alloc<EcpEntry>(natom);
    const int64_t bytes = static_cast<int64_t>(sizeof(EcpEntry)) * natom;
    if (master) disk_read(ecp, 0, entries, bytes);
    // Only the master has read the entries. The others need them before the kind test, so that all
    // processes take the same branch, and before the kernels, which share the work.
    mpi_message(entries, bytes, kMsgChar, 0, 'b');
    // The first entry's kind stands for the whole record; zero or a negative value, the latter
    // marking a kinetic correction, ends the run here.
    if (entries[0].kind < 1)
      stopf("\n nuclear attraction by atom: record '%s' holds no core potentials (kind %d)\n", ecp, entries[0].kind);
    ECLNNM(work, b, entries, cut);
    ECPNN(work, b, entries, 1);
    timer(kEcpTimer, 'r');
  }
  if (master) hf::put(out, 0, work, natom * np);
  // m was the first arena block taken, so this one call also ends the use of b, work and entries;
  // the record must be written before it.
  arena_free(m);
}

void intVqh(double cut, const char* molecule, const char* basis, const char* moments, const char* mixed) {
  if (master) std::printf("\n Vqmh Integrals:");
  MoleculeBlock* m = rdmol(1, molecule);
  BasisBlock* b = rdbas(1, basis, m);
  const int natom = m->natom;
  const int64_t np = packed_size(b->nbf);
  timer(kTimer, '0');
  // One buffer serves both products and is sized for the larger: the moments fill 3 * natom
  // matrices, the mixed operators 9 * natom.
  double* work = arena_alloc<double>(9 * natom * np + 1);
  VbbqmNNM(work, b, m->xyz, m->nucexp, natom, cut);
  // The moments must reach their record before the next kernel, which reuses work from its start.
  if (master) hf::put(moments, 0, work, 3 * natom * np);
  VbbqmhNNM(work, b, m->xyz, m->nucexp, natom, cut);
  if (master) hf::put(mixed, 0, work, 9 * natom * np);
  timer(kTimer, 'r');
  arena_free(m);
}

void intSproj(double cut, const char* molecule, const char* basis, const char* basis1, const char* mixed,
              const char* overlap1, int four) {
  MoleculeBlock* m = rdmol(1, molecule);
  BasisBlock* b = rdbas(1, basis, m);
  BasisBlock* b1 = rdbas(1, basis1, m);
  const int64_t n = b->nbf, n1 = b1->nbf;
  timer(kTimer, '0');
  // Both results share this buffer, the rectangular overlap first and the packed one at n * n1.
  // With n = 7 and n1 = 10 that is 70 doubles, then 55 more from offset 70. Either branch below
  // fills this same layout, so the writes do not depend on four.
  double* work = arena_alloc<double>(n * n1 + packed_size(b1->nbf) + 1);
  if (four != 0) {
    S4abNN(b, b1, work, 1, cut);
    S4bbNN(work + n * n1, b1, 1, cut);
  } else {
    SabNN(b, b1, work, cut);
    SbbNN(work + n * n1, b1, cut);
  }
  if (master) {
    hf::put(mixed, 0, work, n * n1);
    hf::put(overlap1, 0, work + n * n1, packed_size(b1->nbf));
  }
  arena_free(m);
}

}  // namespace qv
