// The one-electron excitation table: R_K = C_v^T K C_o for the dipole
// matrices K = x, y, z over the basis. Occupied and virtual orbitals are
// orthogonal, so a shift of the origin (K + a S) leaves R unchanged. With a
// scalar four-component Hamiltonian the orbitals are orthonormal in the S4
// metric, so K is the dipole of that metric (both components).
// Tests: tests/decks/prop_dipole_table*.in (the table against one with
// the molecule translated), tests/decks/properties/prop_four_checks.py (the same with
// the four-component metric, and the limit of large c).
#include "properties/analysis/excitation_table.hpp"

#include <cstdint>
#include <cstdio>

#include "integrals/one_electron/four_component_matrices.hpp"
#include "integrals/one_electron/overlap_matrices.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "scf/kernels/record_arithmetic.hpp"

namespace qv {

void scf_evo(const char* molecule, const char* basis, const char* C, const char* e, int no, int four, double eps) {
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* bas = rdbas(1, basis, mol);
  const int n = bas->nbf;
  const int nv = n - no;
  const int64_t np = packed_size(n);
  // Dipole matrices on every process (the master fills them), then on the
  // master the orbitals, energies, S C_o, the three R and the pair list.
  double* K = arena_alloc<double>(3 * np + 1);
  double* c = nullptr;
  double* ev = nullptr;
  double* T = nullptr;
  double* R = nullptr;
  int32_t* pairs = nullptr;
  if (master) {
    c = arena_alloc<double>(int64_t{n} * n + n + int64_t{n} * no + 3 * int64_t{nv} * no + 1);
    ev = c + int64_t{n} * n;
    T = ev + n;
    R = T + int64_t{n} * no;
    disk_read(C, 0, c, 8 * int64_t{n} * n);
    disk_read(e, 0, ev, 8 * int64_t{n});
    pairs = arena_alloc<int32_t>(2 * int64_t{no} * nv + 1);
    sort_ievo(pairs, ev, ev + no, no, nv);
  }
  if (four != 0)
    S4bbrNN(K, bas, 1, eps);
  else
    SbbrNN(K, bas, eps);
  if (no > 0 && nv > 0)
    for (int k = 0; k < 3; ++k) {
      multiply(master ? K + k * np : nullptr, c, T, n, n, no, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
      multiply(master ? c + int64_t{n} * no : nullptr, T, master ? R + int64_t{k} * nv * no : nullptr, nv, n, no, 1.0,
               0.0, kStoreTransposed, kStoreFull, kStoreFull);
    }
  if (master) {
    std::puts("\n one-electron approximation to excitation energies\n and transition dipole moments:");
    std::puts("  io   iv      ev - eo    x            y            z        ");
    const int64_t nvo = int64_t{nv} * no;
    for (int64_t k = 0; k < nvo; ++k) {
      const int v = pairs[2 * k], o = pairs[2 * k + 1];
      const int64_t at = v + int64_t{nv} * o;
      std::printf(" %3d %4d %12.6lf %12.8lf %12.8lf %12.8lf\n", o + 1, no + v + 1, ev[no + v] - ev[o], R[at],
                  R[nvo + at], R[2 * nvo + at]);
    }
    arena_free(c);
  }
  arena_free(mol);
}

}  // namespace qv
