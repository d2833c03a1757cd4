// The task FRAGMENT_GUESS: the atomic-orbital guess over the minimal sets,
// its occupied orbitals localised by their centroids, printed as centres
// beside the atoms (angstrom) with their populations per atom and per
// fragment. Writes no records.
// Tests: the deck fragment_guess (populations summing to one, symmetry).
#include <cstdio>

#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "integrals/one_electron/overlap_matrices.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "molecule/molecule_basis/records.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/factorisation.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "scf/hartree_fock/records.hpp"
#include "scf/kernels/centroid_localisation.hpp"
#include "scf/hartree_fock/guess.hpp"
#include "scf/hartree_fock/hartree_fock.hpp"
#include "scf/kernels/record_io.hpp"

namespace qv {

namespace {

// Diagonalises the minimal-set model Hamiltonian, makes its vectors orthonormal in the overlap and
// projects the three dipole matrices onto the occupied ones. The localisation turns these
// projections into a rotation U and the centres, and U then gives the localised orbitals T. Their
// product with the overlap, W = S T, goes with T to snnpop for the populations. The work matrices
// count on the master, but the multiplications and the diagonalisation are entered by every
// process, so they must stay outside the master-only branches.
constexpr double kCut = 1e-15;
constexpr double kAngstrom = 0.529177249;  // per bohr
constexpr double kLocalise = 1e-10;

using hf::at;

}  // namespace

// With Y = S X this is the overlap-weighted population of orbital s on atom A. For n = 5 and off =
// {0, 2, 5}, orbital 1 gives P[2] from elements 5 and 6 and P[3] from elements 7 to 9.
void snnpop(double* P, const double* X, const double* Y, const int32_t* off, int n, int count, int natoms) {
  if (natoms < 1 || count < 1) return;
  for (int s = 0; s < count; ++s)
    for (int A = 0; A < natoms; ++A)
      P[int64_t{s} * natoms + A] =
          dot(X + int64_t{s} * n + off[A], Y + int64_t{s} * n + off[A], off[A + 1] - off[A]);
}

void frag_guess() {
  MoleculeBlock* m = rdmol(1, rec::kMolecule);
  BasisBlock* b = rdbas(1, basis_rec::kBasis, m);
  int32_t v[3] = {0, 0, 0};  // Na, Nb, closed: only Na is used
  if (master) {
    v[0] = disk_read_int32(hf::kNa);
    v[1] = disk_read_int32(hf::kNb);
    v[2] = disk_read_int32(hf::kClosed);
  }
  mpi_message(v, 3, kMsgInt32, 0, 'b');
  // The minimal sets yield only M orbitals, so Na = 7 with M = 5 leaves na = 5.
  const int M = b->nmin, natom = m->natom;
  const int na = v[0] < M ? v[0] : M;
  const int64_t mp = packed_size(M), MM = int64_t{M} * M, ap = packed_size(na);

  double* Soo = arena_alloc<double>(mp + 3 * mp + 1);
  double* R = Soo + mp;  // dipole matrices over the minimal sets
  if (master) clear(Soo, 4 * mp, 0.0);
  SooNN(b, Soo, kCut);
  SoorNN(b, R, kCut);
  // The size must equal the sum of the pieces cut off below: for M = 5 and na = 3 it is 15 + 75 +
  // 18 + 9 + 9 + 5 = 131.
  double* H = hf::master_block(mp + 3 * MM + 3 * ap + int64_t{na} * na + 3 * int64_t{na} + M);
  double* V = at(H, mp);
  double* W = at(V, MM);
  double* T = at(W, MM);
  double* X = at(T, MM);
  double* U = at(X, 3 * ap);
  double* centres = at(U, int64_t{na} * na);
  double* e = at(centres, 3 * int64_t{na});
  if (master) guess_Hoo(H, Soo, b, m->z, 0);
  diagonalize(H, V, e, M);
  if (M > 0) {
    // The eigenvectors come from a diagonalisation that never saw the overlap, so S V is formed
    // here for orthogonalize to work with.
    multiply(master ? Soo : nullptr, V, W, M, M, M, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
    orthogonalize(V, W, M, M);
  }
  if (na > 0) {
    // X_c = V^T R_c V over the first na columns of V, one packed block of ap elements per
    // Cartesian component.
    for (int c = 0; c < 3; ++c) {
      multiply(master ? R + c * mp : nullptr, V, T, M, M, na, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
      multiply(V, T, at(X, c * ap), na, M, na, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
    }
  }
  if (master && na > 0) local3oo(X, U, centres, na, kLocalise);
  if (master) {
    std::printf(" Atomic Coordinates:\n");
    for (int A = 0; A < natom; ++A)
      std::printf(" %3d %12.8lf %12.8lf %12.8lf\n", m->z[A], m->xyz[3 * A] * kAngstrom, m->xyz[3 * A + 1] * kAngstrom,
                  m->xyz[3 * A + 2] * kAngstrom);
    for (int i = 0; i < na; ++i)
      std::printf(" %3d %12.8lf %12.8lf %12.8lf\n", 0, centres[3 * i] * kAngstrom, centres[3 * i + 1] * kAngstrom,
                  centres[3 * i + 2] * kAngstrom);
    std::printf(" #\n");
  }
  if (na > 0) {
    // The localised orbitals: column l of C holds row l of U over the old ones.
    multiply(V, U, T, M, na, na, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
    // W held S V until now; it becomes S T, so the atom populations of a normalised orbital add up
    // to one.
    multiply(master ? Soo : nullptr, T, W, M, M, na, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  }
  if (master) {
    const int nfrag = m->nfrag > 0 ? m->nfrag : 1;
    double* P = arena_alloc<double>(int64_t{natom} * na + int64_t{nfrag} * na + 1);
    double* Pf = P + int64_t{natom} * na;
    snnpop(P, T, W, b->fmin, M, na, natom);
    std::printf("pop:\n");
    prmat(P, natom, na, 0);
    clear(Pf, int64_t{nfrag} * na, 0.0);
    for (int s = 0; s < na; ++s)
      for (int A = 0; A < natom; ++A) {
        const int f = m->nfrag > 0 ? m->frag[A] : 0;
        // Atoms whose fragment index is out of range are left out, so an orbital's fragment
        // populations can then sum to less than one.
        if (f >= 0 && f < nfrag) Pf[int64_t{s} * nfrag + f] += P[int64_t{s} * natom + A];
      }
    std::printf("pop:\n");
    prmat(Pf, nfrag, na, 0);
    std::fflush(stdout);
    arena_free(P);
  }
  hf::drop(H);
  arena_free(m);
}

}  // namespace qv
