// One-electron derivative drivers. The field enters the energy as
// -F.<r>_electrons + F.(sum Z_A R_A) (intSTV), so its gradient is
// -sum_k F_k tr(D dr_k/dR) + Z_A F; the dipole of the field rows is the
// nuclear minus the electronic moment, d mu_k/dR_A,d = Z_A delta_kd -
// tr(D dr_k/dR_A,d). Kernels share their work and leave sums on the master.
// Core potentials add their derivative terms after the one-electron timer.
// Tests: tests/scf/hartree_fock/one_electron_gradient_test.cpp (central
// differences of the records of intSTV and of their traces).
#include "scf/kernels/one_electron_gradient.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "integrals/one_electron/one_electron.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/ecp_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/timer.hpp"
#include "scf/kernels/record_io.hpp"

namespace qv {

namespace {

// The per-atom potentials on every process (arena), or null when no atom
// carries one. Kind > 0: semi-local and local potentials; kind < 0 the
// kinetic-correction operator.
EcpEntry* read_potentials(const char* ecp, int natom) {
  if (ecp == nullptr || natom <= 0) return nullptr;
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

double* cleared(int64_t count) {
  double* p = arena_alloc<double>(std::max<int64_t>(count, 1));
  clear(p, count, 0.0);
  return p;
}

}  // namespace

void ExSTVm(const MoleculeBlock* mol, const BasisBlock* b, const char* ecp, const double* D, const double* W,
            double* gradient, double cut, const double* field, int repulsion, int attraction) {
  const int natom = mol->natom;
  const int64_t m = 3 * int64_t{natom}, np = packed_size(b->nbf);
  double* g = cleared(2 * m + 9 * m + np);
  const EcpEntry* potentials = read_potentials(ecp, natom);
  double* g0 = g + m;
  double* dip = g0 + m;
  double* P = dip + 9 * m;
  int32_t with_field = 0;
  if (master) {
    if (repulsion != 0) Enn(g, nullptr, mol->xyz, mol->charge, natom);
    copy(g0, g, m);
    with_field = std::max({std::fabs(field[0]), std::fabs(field[1]), std::fabs(field[2])}) > 0.0 ? 1 : 0;
  }
  timer("One-Electron Gradient", '0');
  if (master) copy(P, W, np);
  SbbxDNN(g, P, b, cut);
  if (master) copy(P, D, np);
  TbbxDNN(g, P, b, cut);
  // The kinetic correction belongs with the kinetic energy.
  const bool kinetic = potentials != nullptr && potentials[0].kind < 0;
  if (kinetic) TubbxDNN(g, P, b, potentials, cut);
  if (attraction != 0) VbbqxDNN(g, g0, P, b, mol, cut);
  mpi_message(&with_field, 1, kMsgInt32, 0, 'b');
  if (with_field != 0) {
    SbbxrDNN(dip, P, b, cut);
    if (master)
      for (int k = 0; k < 3; ++k) add(g, dip + k * m, m, -field[k]);
    if (master)
      for (int a = 0; a < natom; ++a)
        for (int k = 0; k < 3; ++k) g[3 * a + k] += mol->charge[a] * field[k];
  }
  timer("One-Electron Gradient", 'r');
  if (potentials != nullptr && !kinetic) {
    timer("ECP Gradient", '0');
    ECPxDNN(g, P, b, potentials);
    ECLxDNN(g, P, b, potentials);
    timer("ECP Gradient", 'r');
  }
  if (master) copy(gradient, g, m);
  arena_free(g);
}

namespace {

// The scalar four-component form of ExSTVm: metric, kinetic and attraction
// derivatives of S4, T4 and V4, the field through the derivatives of the S4
// metric's dipoles; no core potentials (the Hamiltonian takes none).
void ExSTV4m(const MoleculeBlock* mol, const BasisBlock* b, const double* D, const double* W, double* gradient,
             double cut, const double* field, int repulsion, int attraction) {
  const int natom = mol->natom;
  const int64_t m = 3 * int64_t{natom};
  int32_t with_field = 0;
  if (master) with_field = std::max({std::fabs(field[0]), std::fabs(field[1]), std::fabs(field[2])}) > 0.0 ? 1 : 0;
  mpi_message(&with_field, 1, kMsgInt32, 0, 'b');
  double* g = cleared(10 * m);
  double* dip = g + m;
  if (master && repulsion != 0) Enn(g, nullptr, mol->xyz, mol->charge, natom);
  timer("One-Electron Gradient", '0');
  S4bbxDNN(g, W, b, 1, cut);
  T4bbxDNN(g, D, b, 1, cut);
  if (attraction != 0) V4bbqxDNN(g, D, b, mol, 1, cut);
  if (with_field != 0) {
    S4bbxrDNN(dip, D, b, cut);
    if (master)
      for (int k = 0; k < 3; ++k) add(g, dip + k * m, m, -field[k]);
    if (master)
      for (int a = 0; a < natom; ++a)
        for (int k = 0; k < 3; ++k) g[3 * a + k] += mol->charge[a] * field[k];
  }
  timer("One-Electron Gradient", 'r');
  if (master) copy(gradient, g, m);
  arena_free(g);
}

}  // namespace

void ExSTV(const char* molecule, const char* basis, const char* ecp, const char* D, const char* W, const char* gradient,
           double cut, const double* field, int repulsion, int attraction, int four) {
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* b = rdbas(1, basis, mol);
  const int64_t m = 3 * int64_t{mol->natom}, np = packed_size(b->nbf);
  double* g = cleared(m + 2 * np);
  double* dens = g + m;
  double* weights = dens + np;
  if (master) {
    hf::get(D, 0, dens, np);
    hf::get(W, 0, weights, np);
  }
  if (four != 0)
    ExSTV4m(mol, b, dens, weights, g, cut, field, repulsion, attraction);
  else
    ExSTVm(mol, b, ecp, dens, weights, g, cut, field, repulsion, attraction);
  if (master) hf::put(gradient, 0, g, m);
  arena_free(mol);
}

void ExySTV(const char* molecule, const char* basis, const char* ecp, const char* D, const char* W, const char* hessian,
            double cut, int four) {
  timer("One-Electron 2nd Derivatives", '0');
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* b = rdbas(1, basis, mol);
  const int natom = mol->natom;
  const int64_t m = 3 * int64_t{natom}, np = packed_size(b->nbf), nh = (m + 3) * (m + 4) / 2;
  double* H = cleared(nh + 3 * m + np);
  // A four-component Hamiltonian takes no core potentials.
  const EcpEntry* potentials = four == 0 ? read_potentials(ecp, natom) : nullptr;
  const bool kinetic = potentials != nullptr && potentials[0].kind < 0;
  double* dip = H + nh;
  double* P = dip + 3 * m;
  // The first m rows of the (m + 3)-row triangle are the nuclear triangle.
  if (master) {
    Enn(nullptr, H, mol->xyz, mol->charge, natom);
    hf::get(W, 0, P, np);
  }
  if (four != 0) {
    S4bbxyDNN(H, P, b, 1, cut);
    if (master) hf::get(D, 0, P, np);
    T4bbxyDNN(H, P, b, 1, cut);
    V4bbqxyDNN(H, P, b, mol, 1, cut);
  } else {
    SbbxyDNN(H, P, b, cut);
    if (master) hf::get(D, 0, P, np);
    TbbxyDNN(H, P, b, cut);
    if (kinetic) TubbxyDNN(H, P, b, potentials, cut);
    VbbqxyDNN(H, P, b, mol, cut);
  }
  if (potentials != nullptr && !kinetic) {
    // The nuclear rows lead the (m + 3)-row triangle, as in the ECP kernels'.
    timer("ECP 2nd Derivatives", '0');
    ECPxyDNN(H, P, b, potentials);
    ECLxyDNN(H, P, b, potentials);
    timer("ECP 2nd Derivatives", 'r');
  }
  if (four != 0)
    S4bbxrDNN(dip, P, b, cut);
  else
    SbbxrDNN(dip, P, b, cut);
  if (master) {
    scale(dip, 3 * m, -1.0);
    for (int a = 0; a < natom; ++a)
      for (int k = 0; k < 3; ++k) dip[k * m + 3 * a + k] += mol->charge[a];
    for (int k = 0; k < 3; ++k) {
      double* row = H + (m + k) * (m + k + 1) / 2;
      copy(row, dip + k * m, m);
      clear(row + m, k + 1, 0.0);
    }
  }
  timer("One-Electron 2nd Derivatives", 'r');
  if (master) hf::put(hessian, 0, H, nh);
  arena_free(mol);
}

void FxSTV(const char* molecule, const char* basis, const char* ecp, const char* overlap, const char* core, int four,
           double cut, int field) {
  timer("One-Electron 1st Derivatives", '0');
  timer("ECP 1st Derivatives", '0');
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* b = rdbas(1, basis, mol);
  const int natom = mol->natom;
  const int64_t m = 3 * int64_t{natom}, np = packed_size(b->nbf);
  double* work = cleared(m * np);
  const EcpEntry* potentials = four == 0 ? read_potentials(ecp, natom) : nullptr;
  const bool kinetic = potentials != nullptr && potentials[0].kind < 0;
  if (overlap != nullptr) {
    if (four != 0)
      S4bbxNN(work, b, 0, natom, cut);
    else
      SbbxNN(work, b, 0, natom, cut);
    if (master) {
      hf::put(overlap, 0, work, m * np);
      if (field != 0) {
        clear(work, 3 * np, 0.0);
        hf::put(overlap, m * np, work, 3 * np);
      }
    }
  }
  if (core != nullptr) {
    if (four != 0) {
      T4bbxNN(work, b, 0, natom, cut);
      V4bbqxNN(work, b, mol, 0, natom, cut);
    } else {
      TbbxNN(work, b, 0, natom, cut);
      if (kinetic) TubbxNN(work, b, potentials, 0, natom, cut);
      VbbqxNN(work, b, mol, 0, natom, cut);
    }
    if (potentials != nullptr && !kinetic) {
      ECPxNN(work, b, potentials, 0, natom);
      ECLxNN(work, b, potentials, 0, natom);
    }
    if (master) hf::put(core, 0, work, m * np);
    if (field != 0) {
      if (four != 0)
        S4bbrNN(work, b, 1, cut);
      else
        SbbrNN(work, b, cut);
      if (master) {
        scale(work, 3 * np, -1.0);
        hf::put(core, m * np, work, 3 * np);
      }
    }
  }
  timer("One-Electron 1st Derivatives", 'r');
  timer("ECP 1st Derivatives", 'r');
  arena_free(mol);
}

}  // namespace qv
