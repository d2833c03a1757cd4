// The atomic-orbital guess (guessCnn): a model Hamiltonian over the atoms'
// minimal sets, whose matrix elements are the harmonic mean of the two
// atomic energies times the overlap (core, valence and ghost functions kept
// apart), diagonalised and expanded into the full basis, then completed by
// the atoms' remaining functions and orthonormalised by Gram-Schmidt so that
// the minimal-set orbitals keep their directions.
// Tests: tests/scf/hartree_fock/guess_test.cpp (model Hamiltonian,
// expansion) and the deck hf_guess_old (the peer's energy).
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "integrals/one_electron/overlap_matrices.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/geometry_print.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "molecule/molecule_basis/records.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/factorisation.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/rotations.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "runtime/timer.hpp"
#include "scf/hartree_fock/atomic_functions.hpp"
#include "scf/hartree_fock/guess.hpp"
#include "scf/hartree_fock/records.hpp"
#include "scf/kernels/population_localisation.hpp"
#include "scf/kernels/record_io.hpp"
#include "scf/kernels/records.hpp"

namespace qv {

namespace {

constexpr double kCut = 1e-12;
constexpr double kShift = 1e-7;     // breaks exact degeneracies of an atom's energies
constexpr double kGhost = 10.0;     // ghost functions sit high above the rest
constexpr int kJacobiLargest = 63;  // larger minimal sets go to the distributed solver
constexpr double kMixAngle = 0.25;  // radian

using hf::at;

}  // namespace

void guess_Hoo(double* H, const double* S, const BasisBlock* basis, const int32_t* Z, int) {
  const int M = basis->nmin;
  double* e = arena_alloc<double>(M + 1);
  int32_t* group = arena_alloc<int32_t>(M + 1);
  for (int A = 0, k = 0; A < basis->natom; ++A) {
    const AtomicBasisBlock* a = basis->atoms[A];
    const int core = std::min(a->ncore, a->nmin);
    for (int j = 0; j < a->nmin; ++j, ++k) {
      e[k] = a->eorb[j] + j * kShift;
      group[k] = j < core ? 1 : 0;
      if (Z[A] < 0) {
        e[k] = std::fabs(e[k]) + kGhost;
        group[k] = -1;
      }
    }
  }
  for (int64_t k = 0, kl = 0; k < M; ++k)
    for (int64_t l = 0; l <= k; ++l, ++kl)
      H[kl] = group[k] == group[l] ? 2.0 * e[k] * e[l] * S[kl] / (e[k] + e[l]) : 0.0;
  arena_free(e);
}

void guess_Cno(double* C, const double* V, const BasisBlock* basis) {
  const int64_t N = basis->nbf, M = basis->nmin;
  clear(C, M * N, 0.0);
  for (int A = 0; A < basis->natom; ++A) {
    const AtomicBasisBlock* a = basis->atoms[A];
    const int nf = a->nf;
    for (int64_t k = 0; k < M; ++k) {
      double* orbital = C + k * N + basis->fatom[A];
      const double* v = V + k * M + basis->fmin[A];
      for (int j = 0; j < a->nmin; ++j) add(orbital, a->orb + int64_t{j} * nf, nf, v[j]);
    }
  }
}

void guessCnn(int print) {
  MoleculeBlock* m = rdmol(1, rec::kMolecule);
  BasisBlock* b = rdbas(1, basis_rec::kBasis, m);
  int32_t v[5] = {0, 0, 0, 0, 0};  // Na, Nb, closed, mix, localise
  if (master) {
    v[0] = disk_read_int32(hf::kNa);
    v[1] = disk_read_int32(hf::kNb);
    v[2] = disk_read_int32(hf::kClosed);
    v[3] = disk_read_int32(hf::kGuessMix);
    v[4] = disk_read_int32(hf::kGuessLoc);
  }
  mpi_message(v, 5, kMsgInt32, 0, 'b');
  const int na = v[0], nb = v[1], closed = v[2], mix = v[3], localise = v[4];
  const int N = b->nbf, M = b->nmin;
  const int64_t NN = int64_t{N} * N, MM = int64_t{M} * M, np = packed_size(N), mp = packed_size(M);

  // The model Hamiltonian over the minimal sets and its orthonormal vectors.
  double* Soo = arena_alloc<double>(mp + 1);
  if (master) clear(Soo, mp, 0.0);
  SooNN(b, Soo, kCut);
  double* Hoo = hf::master_block(mp + 2 * MM + N);
  double* V = at(Hoo, mp);
  double* W = at(V, MM);
  double* e = at(W, MM);
  if (master) guess_Hoo(Hoo, Soo, b, m->z, 0);
  if (b->natom == 1) {
    if (master) {
      clear(V, MM, 0.0);
      for (int64_t k = 0; k < M; ++k) {
        V[k * M + k] = 1.0;
        e[k] = Hoo[packed_size(k) + k];
      }
    }
  } else if (M > kJacobiLargest) {
    diagonalize(Hoo, V, e, M);
  } else if (master) {
    jacdiag(Hoo, V, e, M, 0);
  }
  if (M > 0) {
    multiply(master ? Soo : nullptr, V, W, M, M, M, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
    orthogonalize(V, W, M, M);
  }
  if (master && print != 0) {
    std::printf(" guess vectors in minimal basis:\n");
    prvec(V, e, M, M);
  }

  // Expanded into the basis, completed by the remaining atomic functions.
  double* C = hf::master_block(3 * NN + np);
  double* SC = at(C, NN);
  double* T = at(SC, NN);
  double* S = at(T, NN);
  if (master) {
    guess_Cno(C, V, b);
    guess_Cnf(C + int64_t{M} * N, e + M, b, 3, 4);
    clear(S, np, 0.0);
  }
  SbbNN(S, b, kCut);
  if (master) ordev(C + int64_t{M} * N, e + M, N, N - M, 1);
  timer("Orthogonalize", '0');
  timer("Orthogonalize", '-');
  if (N > 0) {
    multiply(S, C, SC, N, N, N, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
    orthogonalize(C, SC, N, N);
  }
  timer("Orthogonalize", '+');
  timer("Orthogonalize", 'r');

  // Order lists, and the HOMO-LUMO pair turned by opposite angles for the
  // two spins when asked.
  if (master) {
    hf::put(hf::kCa, 0, C, NN);
    hf::put(hf::kEa, 0, e, N);
    int32_t* order = arena_alloc<int32_t>(2 * int64_t{N} + 1);
    const bool turn = mix != 0 && na >= 1 && na < N;
    for (int spin = 1; spin >= 0; --spin) {
      hf::get(hf::kCa, 0, T, NN);
      hf::get(hf::kEa, 0, SC, N);
      disk_read(spin == 0 ? hf::kGuessNa : hf::kGuessNb, 0, order, 4 * int64_t{N});
      ordv(T, order, N, N);
      ordv(SC, order, 1, N);
      if (turn) {
        const double t = spin == 0 ? -kMixAngle : kMixAngle;
        rot2x2(T + int64_t{na - 1} * N, T + int64_t{na} * N, N, std::sin(t), std::cos(t));
      }
      hf::put(spin == 0 ? hf::kCa : hf::kCb, 0, T, NN);
      hf::put(spin == 0 ? hf::kEa : hf::kEb, 0, SC, N);
    }
    arena_free(order);
  }

  // The occupied orbitals localised by their populations when asked.
  if (localise != 0) {
    if (master) clear(S, np, 0.0);
    SbbNN(S, b, kCut);
    const struct {
      const char* record;
      int count;
    } sets[2] = {{hf::kCa, na}, {hf::kCb, closed != 0 ? 0 : nb}};
    for (const auto& set : sets) {
      if (set.count < 1) continue;
      if (master) hf::get(set.record, 0, C, int64_t{N} * set.count);
      multiply(S, C, SC, N, N, set.count, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
      if (master) {
        localize(C, SC, b->fatom, N, set.count, b->natom);
        hf::put(set.record, 0, C, int64_t{N} * set.count);
        if (closed != 0) hf::put(hf::kCb, 0, C, int64_t{N} * set.count);
      }
    }
  }
  hf::drop(C);
  hf::drop(Hoo);
  arena_free(m);
}

}  // namespace qv
