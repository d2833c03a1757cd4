// The one-electron matrices of a Hartree-Fock run as records (intSTV):
// overlap, moments, kinetic energy, core Hamiltonian with the external field,
// London derivatives, the atom and shell offset tables and the nuclear
// repulsion. The kernels compute on the master or share rows and sum onto
// the master; only the master writes.
// Tests: tests/scf/hartree_fock/integral_drivers_test.cpp.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "integrals/one_electron/one_electron.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/ecp_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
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

// The per-atom entries of the record on every process (arena), or null when
// no atom carries a potential or kinetic-correction terms. The kind (first
// word) > 0 marks potentials, < 0 the kinetic-correction operator.
EcpEntry* read_ecp(const char* ecp, int natom) {
  if (natom <= 0) return nullptr;
  EcpEntry* entries = arena_alloc<EcpEntry>(natom);
  const int64_t bytes = static_cast<int64_t>(sizeof(EcpEntry)) * natom;
  if (master) disk_read(ecp, 0, entries, bytes);
  mpi_message(entries, bytes, kMsgChar, 0, 'b');
  const bool kinetic = entries[0].kind < 0;
  bool any = false;
  for (int a = 0; a < natom; ++a) any = any || (kinetic ? entries[a].nlocal > 0 : entries[a].ncore > 0);
  if (any) return entries;
  arena_free(entries);
  return nullptr;
}

}  // namespace

void intSTV(double cut, const char* molecule, const char* ecp, const char* basis, const char* S, const char* H,
            const char* T, const char* moments, const char* london_S, const char* london_H, const char* atom_offsets,
            const char* shell_offsets, double* enn, const double* field, double* nuclear, int four) {
  if (master) std::printf("\n S,T,V Integrals:");
  MoleculeBlock* m = rdmol(1, molecule);
  BasisBlock* b = rdbas(1, basis, m);
  // A four-component Hamiltonian takes no core potentials.
  const EcpEntry* potentials = ecp != nullptr && four == 0 ? read_ecp(ecp, m->natom) : nullptr;
  // A kinetic-correction record belongs with the kinetic energy.
  const bool kinetic = potentials != nullptr && potentials[0].kind < 0;
  const int n = b->nbf;
  const int64_t np = packed_size(n);
  const double big_field = field ? std::max({std::fabs(field[0]), std::fabs(field[1]), std::fabs(field[2])}) : 0.0;

  if (master) {
    if (atom_offsets != nullptr) disk_write(atom_offsets, 0, b->fatom, 4 * (int64_t{m->natom} + 1));
    if (shell_offsets != nullptr) disk_write(shell_offsets, 0, b->fshell, 4 * (int64_t{b->nshell} + 1));
    if (enn != nullptr) {
      *enn = Enn(nullptr, nullptr, m->xyz, m->charge, m->natom);
      if (field != nullptr) {
        ptquad(nuclear, m->xyz, m->charge, m->natom);
        *enn += dot(nuclear, field, 3);
      }
    }
  }
  timer(kTimer, '0');

  double* work = arena_alloc<double>(9 * np + 1);
  if (S != nullptr) {
    if (four != 0)
      S4bbNN(work, b, 1, cut);
    else
      SbbNN(work, b, cut);
    if (master) hf::put(S, 0, work, np);
  }
  if (moments != nullptr) {
    if (master) disk_alloc(moments, 8 * 9 * np);
    if (four != 0) {
      // The second moments of the four-component metric are not formed.
      S4bbrNN(work, b, 1, cut);
      clear(work + 3 * np, 6 * np, 0.0);
    } else {
      SbbrNN(work, b, cut);
      SbbrrNN(b, work + 3 * np, cut);
    }
    if (master) hf::put(moments, 0, work, 9 * np);
  }
  if (H != nullptr) {
    if (four != 0)
      T4bbNN(work, b, 1, cut);
    else
      TbbNN(work, b, cut);
    if (kinetic) TubbNN(work, b, potentials, cut);
    if (master && T != nullptr) hf::put(T, 0, work, np);
    if (four != 0)
      V4bbqNN(work, b, m, 1, cut);
    else
      VbbqNN(work, b, m, cut);
    if (potentials != nullptr && !kinetic) {
      ECPNN(work, b, potentials, 0);
      ECLNN(work, b, potentials);
    }
    timer(kTimer, 'r');
    if (master) hf::put(H, 0, work, np);
    if (big_field > 0.0) {
      double* dipole = work + np;
      if (moments != nullptr) {
        if (master) hf::get(moments, 0, dipole, 3 * np);
      } else if (four != 0) {
        S4bbrNN(dipole, b, 1, cut);
      } else {
        SbbrNN(dipole, b, cut);
      }
      if (master) {
        for (int c = 0; c < 3; ++c) add(work, dipole + c * np, np, -field[c]);
        hf::put(H, 0, work, np);
      }
    }
  }
  if (london_S != nullptr && four == 0) {
    SbbhNN(work, b, cut);
    if (master) hf::put(london_S, 0, work, 3 * np);
    TbbhNN(work, b, cut);
    VbbqhNN(work, b, m, cut);
    if (master) hf::put(london_H, 0, work, 3 * np);
  }
  arena_free(m);
}

}  // namespace qv
