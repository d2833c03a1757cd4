// Whether the CASSCF orbitals broke the symmetry of the structure, and the line that says so.
//
// At a structure of higher symmetry than its state (an average of states whose energy has a cusp
// there) the orbitals fall into one of two or more mirror solutions, each with the same energy and
// with gradients the symmetry maps onto one another: the driver then starts once more so that every
// process count takes the same one, and the user should know that the result is one of them.
// Atoms that an operation of the point group maps onto one another hold equal Mulliken populations
// in a symmetric density, so unequal populations prove the symmetry broken (equal ones do not
// prove it kept: a mirror through every atom is not seen). The group is found as the molecule
// input finds it, on a copy of the structure.
// Tests: tests/decks/correlation/cas_symmetric_average.py.
#include "correlation/casscf/symmetry_report.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "molecule/molecule_basis/basis_block.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "molecule/molecule_basis/orientation.hpp"
#include "molecule/molecule_basis/records.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"

namespace qv {

namespace {

constexpr double kPopulationGap = 1e-5;     // electrons
constexpr double kDefaultTolerance = 1e-3;  // bohr, where the input gave none

// The master's part of cas_broken_symmetry.
bool broken_on_master(const char* S, const char* D, int N, bool print) {
  MoleculeBlock* mol = rdmol(0, rec::kMolecule);
  BasisBlock* b = rdbas(0, basis_rec::kBasis, mol);
  const int natom = mol->natom;
  const int64_t M = packed_size(N);
  std::vector<double> s(M), d(M), q(natom, 0.0), xyz(mol->xyz, mol->xyz + 3 * int64_t{natom});
  disk_read(S, 0, s.data(), 8 * M);
  disk_read(D, 0, d.data(), 8 * M);
  // q_A = sum over mu of A of (D S)_mu,mu.
  for (int A = 0; A < natom; ++A)
    for (int mu = b->fatom[A]; mu < b->fatom[A + 1]; ++mu)
      for (int nu = 0; nu < N; ++nu) q[A] += d[packed_index(mu, nu)] * s[packed_index(mu, nu)];
  MoleculeBlock copy = *mol;  // mol_symm writes its orientation
  std::vector<int32_t> orbit(natom, -1);
  int32_t group[3] = {0, 0, 0}, order = 0;
  char symbol[8] = {};
  double moved = 0.0;
  const double tol = mol->symtol > 0.0 ? mol->symtol : kDefaultTolerance;
  bool broken = false;
  if (natom > 1 && mol_symm(&copy, &moved, orbit.data(), group, &order, symbol, tol, mol->z, xyz.data(), natom) > 0)
    for (int A = 0; A < natom && !broken; ++A)
      for (int B = A + 1; B < natom && !broken; ++B)
        if (orbit[A] == orbit[B] && std::fabs(q[A] - q[B]) > kPopulationGap) {
          broken = true;
          if (print) {
            std::printf(" CASSCF: the orbitals break the symmetry of the structure (%s): atoms %d and %d, equivalent"
                        " in it, hold %.6f and %.6f electrons\n",
                        symbol, A + 1, B + 1, q[A], q[B]);
            std::fflush(stdout);
          }
        }
  arena_free(b);
  arena_free(mol);
  return broken;
}

}  // namespace

bool cas_broken_symmetry(const char* S, const char* D, int N, bool print) {
  int32_t broken = 0;
  if (master) broken = broken_on_master(S, D, N, print) ? 1 : 0;
  mpi_message(&broken, 1, kMsgInt32, 0, 'b');
  return broken != 0;
}

}  // namespace qv
