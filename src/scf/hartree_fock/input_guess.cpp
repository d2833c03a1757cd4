// Guesses from what the input gives: Fock and overlap matrices (group
// "fmatrix": generalised eigenvectors, the second spin solved in the first
// spin's orbitals), or valence orbitals over the atoms' minimal valence
// functions (group "ce", as the MINIMAL0 analysis prints them), completed by
// the orthonormalised core and remaining atomic functions.
// Tests: tests/scf/hartree_fock/orbital_guess_test.cpp and the decks
// hf_guess_fmatrix_*, hf_guess_ce*.
#include <cmath>
#include <cstdio>
#include <string_view>

#include "integrals/one_electron/overlap_matrices.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/geometry_print.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "molecule/molecule_basis/records.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/namelist.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "scf/hartree_fock/atomic_functions.hpp"
#include "scf/hartree_fock/guess.hpp"
#include "scf/hartree_fock/records.hpp"
#include "scf/kernels/record_io.hpp"
#include "scf/kernels/records.hpp"

namespace qv {

namespace {

using hf::at;

// Master: reads the one word of group "fmatrix" that is wanted (the others
// are read and dropped); a reader error prints the complaint and stops.
void read_fmatrix(const char* word, void* target, int count, int type, const char* complaint) {
  GroupEntry entries[] = {{"n", kGroupInt, 1, nullptr},
                          {"s", kGroupReal, count, nullptr},
                          {"f", kGroupReal, count, nullptr},
                          {"fa", kGroupReal, count, nullptr},
                          {"fb", kGroupReal, count, nullptr}};
  for (GroupEntry& e : entries)
    if (std::string_view(e.name) == word) {
      e.target = target;
      e.type = type;
    }
  if (namelist(stdin, "fmatrix", entries) != 0) stopf("%s\n", complaint);
}

bool all_zero(const double* a, int64_t n) {
  for (int64_t k = 0; k < n; ++k)
    if (a[k] != 0.0) return false;
  return true;
}

}  // namespace

void guess_F_inp(const char* Ca, const char* Cb, const char* ea, const char* eb, const char* S, const char* na_order,
                 const char* nb_order, int N, int print) {
  const int64_t np = packed_size(N), NN = int64_t{N} * N;
  double* F = hf::master_block(np + np + 3 * NN + 2 * int64_t{N} + np);
  double* Sp = at(F, np);
  double* X = at(Sp, np);
  double* T = at(X, NN);
  double* C = at(T, NN);
  double* e = at(C, NN);
  double* eo = at(e, N);
  double* Fx = at(eo, N);
  int32_t matrices = 1;
  if (master) {
    int32_t n = 0;
    read_fmatrix("n", &n, static_cast<int>(np), kGroupInt, "N,S,F?");
    if (n != N) stopf("N = %d != %d\n", n, N);
    clear(Sp, np, 0.0);
    read_fmatrix("s", Sp, static_cast<int>(np), kGroupReal, "S?");
    if (all_zero(Sp, np)) stopf("S = 0!\n");
    hf::put(S, 0, Sp, np);
    clear(F, np, 0.0);
    read_fmatrix("f", F, static_cast<int>(np), kGroupReal, "F?");
    if (all_zero(F, np)) {
      matrices = 2;
      read_fmatrix("fa", F, static_cast<int>(np), kGroupReal, "F?");
      if (all_zero(F, np)) stopf("F = 0!\n");
    }
  }
  mpi_message(&matrices, 1, kMsgInt32, 0, 'b');
  // Canonical orthonormalisation of the given overlap.
  diagonalize(Sp, X, e, N);
  if (master) {
    std::printf(" s: %7.1e, %7.1e\n", N > 0 ? e[0] : 0.0, N > 0 ? e[N - 1] : 0.0);
    std::fflush(stdout);
    for (int k = 0; k < N; ++k) scale(X + int64_t{k} * N, N, 1.0 / std::sqrt(std::fabs(e[k])));
  }
  int32_t* order = master ? arena_alloc<int32_t>(2 * int64_t{N} + 1) : nullptr;
  for (int spin = 0; spin < matrices; ++spin) {
    if (N > 0) {
      multiply(F, X, T, N, N, N, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
      multiply(X, T, Fx, N, N, N, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
    }
    diagonalize(Fx, T, e, N);
    if (N > 0) multiply(X, T, C, N, N, N, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
    if (master) {
      // The second spin is solved in the first spin's orbitals.
      copy(X, C, NN);
      if (print != 0) {
        std::printf(" Guess:\n");
        prvec(C, e, N, N);
      }
      const bool alpha = spin == 0, beta = spin == 1 || matrices == 1;
      for (int s = 0; s < 2; ++s) {
        if (!(s == 0 ? alpha : beta)) continue;
        copy(T, C, NN);
        copy(eo, e, N);
        disk_read(s == 0 ? na_order : nb_order, 0, order, 4 * int64_t{N});
        ordv(T, order, N, N);
        ordv(eo, order, 1, N);
        hf::put(s == 0 ? Ca : Cb, 0, T, NN);
        hf::put(s == 0 ? ea : eb, 0, eo, N);
      }
      if (spin == 0 && matrices == 2) {
        clear(F, np, 0.0);
        read_fmatrix("fb", F, static_cast<int>(np), kGroupReal, "F?");
        if (all_zero(F, np)) stopf("F = 0!\n");
      }
    }
  }
  if (order != nullptr) arena_free(order);
  hf::drop(F);
}

void guessCnf(const char* out, const char* Cnf, const char* guess, int N, int Mc, int Mv) {
  if (!master) return;
  const int64_t NN = int64_t{N} * N, vv = int64_t{Mv} * Mv;
  double* C = arena_alloc<double>(NN + vv + int64_t{N} * Mv + 1);
  double* G = C + NN;
  double* Q = G + vv;
  hf::get(Cnf, 0, C, NN);
  hf::get(guess, 0, G, vv);
  double* valence = C + int64_t{Mc} * N;
  copy(Q, valence, int64_t{N} * Mv);
  clear(valence, int64_t{N} * Mv, 0.0);
  for (int64_t k = 0; k < Mv; ++k)
    for (int64_t j = 0; j < Mv; ++j) add(valence + k * N, Q + j * N, N, G[k * Mv + j]);
  hf::put(out, 0, C, NN);
  arena_free(C);
}

void guess_given_valence(int N) {
  int Mc = 0, Mv = 0;
  basCnf(rec::kMolecule, basis_rec::kBasis, hf::kCnf, &Mc, &Mv);
  int32_t n = 0;
  if (master) n = disk_read_int32(hf::kGuessCeN);
  mpi_message(&n, 1, kMsgInt32, 0, 'b');
  // The valence orbitals must be over exactly the valence functions of this
  // basis; any other order would be read with the wrong shape.
  if (n != Mv)
    stop_together("\n guess read<0: group ce gives n = %d, the basis has Mv = %d valence functions\n", n, Mv);
  MoleculeBlock* m = rdmol(1, rec::kMolecule);
  BasisBlock* b = rdbas(1, basis_rec::kBasis, m);
  const int64_t np = packed_size(N);
  double* S = arena_alloc<double>(np + 1);
  if (master) clear(S, np, 0.0);
  SbbNN(S, b, 1e-12);
  if (master) hf::put(hf::kS, 0, S, np);
  arena_free(m);
  orthCnf(hf::kCnf, hf::kS, N, 0, Mc);
  orthCnf(hf::kCnf, hf::kS, N, Mc, Mv);
  orthCnf(hf::kCnf, hf::kS, N, Mc + Mv, N - Mc - Mv);
  guessCnf(hf::kCa, hf::kCnf, hf::kGuessCa, N, Mc, Mv);
  guessCnf(hf::kCb, hf::kCnf, hf::kGuessCb, N, Mc, Mv);
  if (master) disk_free(hf::kCnf);
}

}  // namespace qv
