// Atomic function matrices (atomic_functions.hpp).
// Tests: tests/scf/hartree_fock/atomic_functions_test.cpp.
#include "scf/hartree_fock/atomic_functions.hpp"

#include <algorithm>

#include "control/runtime/arena.hpp"
#include "control/runtime/process.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/vector.hpp"
#include "scf/hartree_fock/record_io.hpp"

namespace qv {

namespace {

constexpr int kMaxValenceL = 9;

// The five boundaries of an atom's functions.
void boundaries(const AtomicBasisBlock* a, int b[5]) {
  const int valence = a->nmin > 0 && a->lval >= 0 ? (a->lval + 1) * (a->lval + 1) : 0;
  b[0] = 0;
  b[1] = a->ncore;
  b[2] = a->nmin - valence;
  b[3] = a->nmin;
  b[4] = a->nf;
}

}  // namespace

void el_move(double* V, double* w, const double* U, const double* u, int n, int L) {
  if (L < 0) return;
  if (L > kMaxValenceL) stopf("\n valence shell of l = %d: at most %d\n", L, kMaxValenceL);
  int start[kMaxValenceL + 1];
  std::fill(start, start + L + 1, -1);
  const int total = (L + 1) * (L + 1);
  for (int i = 0; i < total;) {
    int j = i + 1;
    while (j < total && u[j] == u[i]) ++j;
    const int length = j - i;
    if (length % 2 == 0)
      stopf("\n valence shell: %d functions of equal energy %.10f from function %d\n", length, u[i], i + 1);
    if ((length - 1) / 2 <= L) start[(length - 1) / 2] = i;
    i = j;
  }
  for (int l = 0; l <= L; ++l) {
    if (start[l] < 0) stopf("\n valence shell: no l = %d functions among its %d\n", l, total);
    for (int m = 0; m < 2 * l + 1; ++m) {
      copy(V + int64_t{l * l + m} * n, U + int64_t{start[l] + m} * n, n);
      w[l * l + m] = u[start[l] + m];
    }
  }
}

void guess_Cnf(double* C, double* e, const BasisBlock* basis, int from, int to) {
  const int64_t N = basis->nbf;
  int64_t g = 0;
  for (int A = 0; A < basis->natom; ++A) {
    const AtomicBasisBlock* a = basis->atoms[A];
    int b[5];
    boundaries(a, b);
    const int r = b[to] - b[from];
    if (r <= 0) continue;
    const int nf = a->nf;
    double* V = arena_alloc<double>(int64_t{r} * nf + r);
    double* w = V + int64_t{r} * nf;
    if (from == 2 && to == 3) {
      el_move(V, w, a->orb + int64_t{b[2]} * nf, a->eorb + b[2], nf, a->lval);
    } else {
      copy(V, a->orb + int64_t{b[from]} * nf, int64_t{r} * nf);
      copy(w, a->eorb + b[from], r);
    }
    for (int k = 0; k < r; ++k) {
      double* orbital = C + (g + k) * N;
      clear(orbital, N, 0.0);
      copy(orbital + basis->fatom[A], V + int64_t{k} * nf, nf);
      if (e != nullptr) e[g + k] = w[k];
    }
    arena_free(V);
    g += r;
  }
}

void basCnc(const char* molecule, const char* basis, const char* output) {
  MoleculeBlock* m = rdmol(1, molecule);
  BasisBlock* b = rdbas(1, basis, m);
  if (master) {
    int64_t K = 0;
    for (int A = 0; A < b->natom; ++A) K += std::max(b->atoms[A]->ncore, 0);
    double* C = arena_alloc<double>(K * b->nbf + 1);
    guess_Cnf(C, nullptr, b, 0, 1);
    disk_write(output, 0, C, 8 * K * b->nbf);
    arena_free(C);
  }
  arena_free(m);
}

}  // namespace qv
