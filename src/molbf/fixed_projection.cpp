// The fixed-function projection check.
//
// The minimal set of model-Hamiltonian functions (core, then occupied
// valence, all atoms) is orthonormalised core first; plane rotations of
// its functions then make the overlap matrix with the core orbitals, and
// with the occupied valence orbitals over the valence functions, lower
// triangular: where the set spans an orbital space exactly the rotated
// overlaps are the unit matrix. A rotation with both elements 0 has no
// angle; it is skipped, so no NaN reaches the prints.
// Tested in tests/molbf/fixed_projection_test.cpp (mbf_rot1) and the deck
// tests/decks/molecule/m0bf_water_sto3g.
#include "molbf/fixed_projection.hpp"

#include <cmath>
#include <cstdio>
#include <vector>

#include "molbf/analysis_blocks.hpp"
#include "molbf/atomic_sets.hpp"
#include "molbf/function_blocks.hpp"
#include "molbf/mbf_space.hpp"
#include "molecule/molecule_basis/basis_block.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/ecp_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

using Block = std::vector<double>;

// O (n x m) = C^T S B over n orbitals from C and m functions B; collective.
void overlaps(double* O, const double* C, const double* S, const double* B, int N, int n, int m) {
  // S is applied to the m functions first, so the second product only contracts over the N basis
  // functions. The extra element keeps the buffer from being empty when m is 0.
  Block SB(static_cast<size_t>(N) * m + 1, 0.0);
  multiply(S, B, SB.data(), N, N, m, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  multiply(C, SB.data(), O, n, N, m, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
}

void print_matrix(const char* title, const double* A, int n, int m) {
  if (!master) return;
  std::printf("%s\n", title);
  prmat(A, n, m, 0);
}

}  // namespace

// Works through the rows in order. For row i, each later column j is turned against column i until
// A(i, j) is 0 and its weight has gathered in A(i, i). Columns past i already hold zeros in the
// rows above, so later turns leave those zeros alone. The input A times T gives the output A. When
// n exceeds m, the rows from m on find no partner column and are only printed.
void mbf_rot1(double* A, double* T, int n, int m) {
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < m; ++j) T[i + int64_t{m} * j] = i == j ? 1.0 : 0.0;
  // With s = aii/r and c = aij/r, row i becomes (r, 0): for 3 and 4, r = 5, s = 0.6, c = 0.8,
  // giving 0.6*3 + 0.8*4 = 5 and 0.6*4 - 0.8*3 = 0.
  auto turn = [](double* M, int rows, int i, int j, double s, double c) {
    double* a = M + int64_t{rows} * i;
    double* b = M + int64_t{rows} * j;
    for (int k = 0; k < rows; ++k) {
      const double x = a[k], y = b[k];
      a[k] = s * x + c * y;
      b[k] = s * y - c * x;
    }
  };
  for (int i = 0; i < n; ++i) {
    for (int j = i + 1; j < m; ++j) {
      // Read afresh for each j, because the previous turn changed A(i, i).
      const double aii = A[i + int64_t{n} * i], aij = A[i + int64_t{n} * j];
      const double r = std::sqrt(aii * aii + aij * aij);
      // Written as a negated comparison so that a NaN length is skipped as well as a zero one.
      if (!(r > 0.0)) continue;
      turn(A, n, i, j, aii / r, aij / r);
      turn(T, m, i, j, aii / r, aij / r);
    }
    // Prints without asking for the master, so callers must make that check themselves.
    std::printf("A(%2d):\n", i + 1);
    prmat(A, n, m, 0);
  }
}

void m0bf_project(const char* S_rec, const char* Ca_rec, const char* Cb_rec, const char* ea_rec, const char* eb_rec,
                  const char* mol_rec, const char* basis_rec, const char* ecp_rec, int Na, int Nb, int restricted) {
  // The molecule has to stay the first arena allocation here, since the release at the end is made
  // through its pointer.
  MoleculeBlock* mol = rdmol(1, mol_rec);
  BasisBlock* basis = rdbas(1, basis_rec, mol);
  const int natoms = mol->natom;
  const AtomicBasisBlock* const* blocks = basis->atoms;
  std::vector<const EcpEntry*> ecp(static_cast<size_t>(natoms), nullptr);
  if (ecp_rec != nullptr) {
    EcpEntry* data = arena_alloc<EcpEntry>(natoms);
    if (master) disk_read(ecp_rec, 0, data, static_cast<int64_t>(sizeof(EcpEntry)) * natoms);
    mpi_message(data, static_cast<int64_t>(sizeof(EcpEntry)) * natoms, kMsgChar, 0, 'b');
    for (int a = 0; a < natoms; ++a) ecp[a] = data + a;
  }
  std::vector<int32_t*> tn(natoms), tc(natoms), to(natoms), tv(natoms);
  MbfAtomSets sets;
  sets.n = tn.data(), sets.c = tc.data(), sets.o = to.data(), sets.v = tv.data();
  mbf_nbas(sets, blocks, natoms);
  const int32_t* L = sets.L;
  const int32_t* const* n = sets.n;
  const int32_t* const* c = sets.c;
  const int32_t* const* o = sets.o;
  std::vector<double**> C(natoms), S0(natoms), H0(natoms), eps(natoms), R(natoms);
  double** pointers = nullptr;
  mbf_clmem(C.data(), &pointers, n, L, natoms, kMbfSquare);
  mbf_clmem(S0.data(), &pointers, n, L, natoms, kMbfPacked);
  mbf_clmem(H0.data(), &pointers, n, L, natoms, kMbfPacked);
  mbf_clmem(eps.data(), &pointers, n, L, natoms, kMbfVector);
  mbf_clmem(R.data(), &pointers, n, L, natoms, kMbfVector);
  int32_t dims[3] = {0, 0, 0};
  if (master) {
    dims[0] = static_cast<int32_t>(basis->nbf);
    dims[1] = static_cast<int32_t>(mbf_nf(nullptr, c, L, nullptr, natoms));
    dims[2] = static_cast<int32_t>(mbf_nf(nullptr, o, L, nullptr, natoms));
    mbf_print_dims("MoBF", dims[1], dims[2], Na, Nb, dims[0], n, c, o, nullptr, mol->z, L, natoms, 1);
    mbf_h0fun(C.data(), eps.data(), S0.data(), H0.data(), mol, basis, ecp.data(), n, L);
    mbf_print_fun(C.data(), eps.data(), R.data(), basis, n, c, o, L);
  }
  // The dimensions are worked out on the master alone; every process needs them to size its
  // matrices and to take the same branches below.
  mpi_message(dims, 3, kMsgInt32, 0, 'b');
  const int N = dims[0], Nc = dims[1], No = dims[2], M = Nc + No;
  // Ensures Nc <= Na <= M, so the counts p and left below cannot go negative. For example Nc = 1,
  // No = 6, Na = 5 gives M = 7, p = 4 and left = 2.
  if (Nc > Na || Na > M)
    stopf(" M0BF: %d core and %d valence functions against %d occupied orbitals: no rotation to measure", Nc, No, Na);
  const int64_t NN = int64_t{N} * N;
  Block S(packed_size(N) + 1, 0.0), Ca(NN + 1, 0.0), B(int64_t{N} * M + 1, 0.0);
  if (master) {
    disk_read(S_rec, 0, S.data(), 8 * packed_size(N));
    disk_read(Ca_rec, 0, Ca.data(), 8 * NN);
    if (restricted == 0) {
      Block Cb(NN + 1);
      disk_read(Cb_rec, 0, Cb.data(), 8 * NN);
    }
    std::printf(" E0 = %14.10lf\n", mbf_scf_E0(ea_rec, eb_rec, N, Na, Nb, restricted));
    // Core functions fill columns 0 to Nc-1 of B and valence functions columns Nc to M-1; every
    // later offset N*Nc relies on this order.
    mbf_Cno(B.data(), C.data(), n, nullptr, nullptr, c, L, nullptr, natoms, natoms);
    mbf_Cno(B.data() + int64_t{N} * Nc, C.data(), n, c, nullptr, o, L, nullptr, natoms, natoms);
  }
  print_matrix("Bnm:", B.data(), N, M);
  mbf_atCnc(B.data(), B.data(), S.data(), nullptr, natoms, N, M, Nc);
  mbf_atCno(B.data() + int64_t{N} * Nc, B.data() + int64_t{N} * Nc, nullptr, S.data(), N, No);
  print_matrix("Bnm:", B.data(), N, M);
  Block T(static_cast<size_t>(M) * M + 1, 0.0), Bt(int64_t{N} * M + 1, 0.0);
  // The core orbitals.
  if (Nc > 0) {
    // All M functions take part in this rotation, so valence functions may mix into the core
    // columns.
    Block Scm(static_cast<size_t>(Nc) * M + 1, 0.0);
    overlaps(Scm.data(), Ca.data(), S.data(), B.data(), N, Nc, M);
    print_matrix("Scm:", Scm.data(), Nc, M);
    if (master) {
      mbf_rot1(Scm.data(), T.data(), Nc, M);
      // The product below writes into B, so its input must be a separate copy.
      Bt = B;
    }
    multiply(Bt.data(), T.data(), B.data(), N, M, M, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
    print_matrix("Bnm:", B.data(), N, M);
    // Scm was overwritten by the rotation; computing it again from the turned B shows the
    // triangular form on the functions themselves.
    overlaps(Scm.data(), Ca.data(), S.data(), B.data(), N, Nc, M);
    print_matrix("Scm:", Scm.data(), Nc, M);
  }
  // The occupied valence orbitals over the valence functions.
  const int p = Na - Nc;
  if (p > 0 && No > 0) {
    Block Som(static_cast<size_t>(p) * M + 1, 0.0), V(static_cast<size_t>(p) * No + 1, 0.0),
        Tv(static_cast<size_t>(No) * No + 1, 0.0), Bv(int64_t{N} * No + 1, 0.0);
    overlaps(Som.data(), Ca.data() + int64_t{N} * Nc, S.data(), B.data(), N, p, M);
    print_matrix("Som:", Som.data(), p, M);
    if (master) {
      // Som is stored by columns of length p, so skipping p*Nc elements drops the core columns.
      // With p = 4, Nc = 1 and M = 7, elements 4 to 27 are copied, which is the 4 x 6 valence
      // part. The core columns of B therefore keep their alignment.
      std::copy(Som.begin() + int64_t{p} * Nc, Som.begin() + int64_t{p} * M, V.begin());
      mbf_rot1(V.data(), Tv.data(), p, No);
      std::copy(B.begin() + int64_t{N} * Nc, B.begin() + int64_t{N} * M, Bv.begin());
    }
    multiply(Bv.data(), Tv.data(), B.data() + int64_t{N} * Nc, N, No, No, 1.0, 0.0, kStoreFull, kStoreFull,
             kStoreFull);
  }
  // The overlaps of all Na occupied orbitals with the final functions, core and valence together.
  Block Sall(static_cast<size_t>(Na) * M + 1, 0.0);
  overlaps(Sall.data(), Ca.data(), S.data(), B.data(), N, Na, M);
  print_matrix("Som:", Sall.data(), Na, M);
  // The remaining functions against the virtual orbitals.
  const int left = M - Na, nv = N - Na;
  if (left > 0 && nv > 0) {
    Block Smv(static_cast<size_t>(left) * nv + 1, 0.0), Tm(static_cast<size_t>(nv) * nv + 1, 0.0);
    overlaps(Smv.data(), B.data() + int64_t{N} * Na, S.data(), Ca.data() + int64_t{N} * Na, N, left, nv);
    print_matrix("Smv:", Smv.data(), left, nv);
    if (master) {
      Block copy(Smv);
      // Here the rows are functions and the columns virtual orbitals, so it is the orbitals that
      // are turned. The result serves only the printout: neither B nor Ca is changed by Tm.
      mbf_rot1(copy.data(), Tm.data(), left, nv);
    }
  }
  if (master) std::fflush(stdout);
  arena_free(mol);  // and everything taken after it
}

}  // namespace qv
