// Atomic function matrices (atomic_functions.hpp).
// Tests: tests/scf/hartree_fock/atomic_functions_test.cpp.
#include "scf/hartree_fock/atomic_functions.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "scf/kernels/record_io.hpp"
#include "scf/kernels/records.hpp"

namespace qv {

namespace {

// Sizes the start array of el_move, one slot for each l from 0 to 9, so a larger L has to stop
// before that array is filled.
constexpr int kMaxValenceL = 9;
// The atomic calculations set the 2l + 1 components of one orbital apart by
// 1e-13 |e| each so that a sort keeps them in order; within a shell the
// steps are that small, between shells they are orders larger.
constexpr double kComponentStep = 1e-12;

}  // namespace

// The valence shell is cut from the top of the minimal set, so functions between the core and b[2]
// count as inner ones. With ncore = 1, nmin = 9, lval = 1 and nf = 20 the cuts are 0, 1, 9 - 4 =
// 5, 9 and 20. Without a minimal set, or with a negative lval, the valence range is empty: b[2] =
// b[3].
void function_ranges(const AtomicBasisBlock* a, int b[5]) {
  const int valence = a->nmin > 0 && a->lval >= 0 ? (a->lval + 1) * (a->lval + 1) : 0;
  b[0] = 0;
  b[1] = a->ncore;
  b[2] = a->nmin - valence;
  b[3] = a->nmin;
  b[4] = a->nf;
}

// Run length alone decides the l of a shell. With L = 1 and energies -0.5 three times, then -0.3,
// the runs of 3 and 1 give start[1] = 0 and start[0] = 3, so V takes column 3 first and columns 0
// to 2 after it.
void el_move(double* V, double* w, const double* U, const double* u, int n, int L, int atom) {
  if (L < 0) return;
  // Which atom's set is at fault is the one thing the user can act on.
  char who[32] = "";
  if (atom > 0) std::snprintf(who, sizeof who, " atom %d,", atom);
  if (L > kMaxValenceL) stopf("\n%s valence shell of l = %d: at most %d\n", who, L, kMaxValenceL);
  int start[kMaxValenceL + 1];
  std::fill(start, start + L + 1, -1);
  const int total = (L + 1) * (L + 1);
  for (int i = 0; i < total;) {
    // Neighbours are compared rather than the ends of the run, because the small offsets add up
    // across a shell.
    int j = i + 1;
    while (j < total && std::fabs(u[j] - u[j - 1]) <= kComponentStep * std::fabs(u[i])) ++j;
    const int length = j - i;
    if (length % 2 == 0)
      stopf("\n%s valence shell: %d functions of equal energy %.10f from function %d\n", who, length, u[i], i + 1);
    // A run too long for L is passed over, and a repeated length overwrites the earlier start.
    // Both show up below as a missing l, since the lengths 1, 3, .. 2L + 1 already add up to (L +
    // 1)^2 and leave no room for an extra run.
    if ((length - 1) / 2 <= L) start[(length - 1) / 2] = i;
    i = j;
  }
  for (int l = 0; l <= L; ++l) {
    if (start[l] < 0) stopf("\n%s valence shell: no l = %d functions among its %d\n", who, l, total);
    for (int m = 0; m < 2 * l + 1; ++m) {
      // The shells below l fill 1 + 3 + .. = l^2 columns, so the d functions, for example, start
      // at column 4.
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
    function_ranges(a, b);
    const int r = b[to] - b[from];
    if (r <= 0) continue;
    const int nf = a->nf;
    // One allocation holds the r orbitals and, behind them, their r energies.
    double* V = arena_alloc<double>(int64_t{r} * nf + r);
    double* w = V + int64_t{r} * nf;
    // A non-empty valence range has (lval + 1)^2 functions, exactly the number of columns el_move
    // writes. The other ranges keep the order of the atomic set.
    if (from == 2 && to == 3) {
      el_move(V, w, a->orb + int64_t{b[2]} * nf, a->eorb + b[2], nf, a->lval, A + 1);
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
    // A negative core count adds nothing, just as guess_Cnf skips an atom whose range is not
    // positive, so K equals the number of columns it fills.
    for (int A = 0; A < b->natom; ++A) K += std::max(b->atoms[A]->ncore, 0);
    double* C = arena_alloc<double>(K * b->nbf + 1);
    guess_Cnf(C, nullptr, b, 0, 1);
    disk_write(output, 0, C, 8 * K * b->nbf);
    disk_write_int32(hf::kCcoreK, static_cast<int32_t>(K));
    arena_free(C);
  }
  arena_free(m);
}

void basCnf(const char* molecule, const char* basis, const char* output, int* Mc, int* Mv) {
  MoleculeBlock* m = rdmol(1, molecule);
  BasisBlock* b = rdbas(1, basis, m);
  int inner = 0, valence = 0;
  for (int A = 0; A < b->natom; ++A) {
    int r[5];
    function_ranges(b->atoms[A], r);
    // Every process adds up the counts itself, so Mc and Mv need no broadcast.
    inner += r[2];
    valence += r[3] - r[2];
  }
  *Mc = inner;
  *Mv = valence;
  if (master) {
    const int64_t N = b->nbf;
    double* C = arena_alloc<double>(N * N + 1);
    clear(C, N * N, 0.0);
    // The ranges meet at b2 and b3, so no atomic function is placed twice.
    guess_Cnf(C, nullptr, b, 0, 2);
    guess_Cnf(C + int64_t{inner} * N, nullptr, b, 2, 3);
    guess_Cnf(C + int64_t{inner + valence} * N, nullptr, b, 3, 4);
    disk_write(output, 0, C, 8 * N * N);
    arena_free(C);
  }
  arena_free(m);
}

void orthCnf(const char* C, const char* S, int n, int e, int f) {
  const int h = e + f;
  if (h < 1 || f < 1) return;
  const int64_t np = packed_size(n), fp = packed_size(f);
  double* Sp = hf::master_block(np + int64_t{n} * h + int64_t{n} * std::max(e, f) + int64_t{e} * f + 2 * fp +
                                int64_t{f} * f + f + int64_t{n} * f);
  using hf::at;
  double* Cm = at(Sp, np);
  double* block = at(Cm, int64_t{n} * e);
  // SC serves twice, for S times the first e orbitals and then for S times the block, hence its
  // max(e, f) columns.
  double* SC = at(Cm, int64_t{n} * h);
  double* Q = at(SC, int64_t{n} * std::max(e, f));
  double* M = at(Q, int64_t{e} * f);
  double* half = at(M, fp);
  double* U = at(half, fp);
  double* s = at(U, int64_t{f} * f);
  double* T = at(s, f);
  if (master) {
    hf::get(S, 0, Sp, np);
    hf::get(C, 0, Cm, int64_t{n} * h);
  }
  if (e >= 1) {
    // The earlier orbitals are orthonormal: project them out of the block.
    multiply(Sp, Cm, SC, n, n, e, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
    // Q holds the overlaps of the earlier orbitals with the block; subtracting Cm Q removes just
    // these.
    multiply(SC, block, Q, e, n, f, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
    multiply(Cm, Q, block, n, e, f, -1.0, 1.0, kStoreFull, kStoreFull, kStoreFull);
  }
  // The projection has changed the block, so S times the block is formed anew before its overlap
  // matrix M.
  multiply(Sp, block, SC, n, n, f, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  multiply(block, SC, M, f, n, f, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  diagonalize(M, U, s, f);
  // Each column of U appears twice in U U^T, so a factor s^(-1/4) yields M^(-1/2): an eigenvalue
  // of 16 scales its column by 0.5 and enters with 0.25. A zero eigenvalue would give an infinite
  // factor, so the projected block must be linearly independent.
  if (master)
    for (int k = 0; k < f; ++k) scale(U + int64_t{k} * f, f, std::pow(std::fabs(s[k]), -0.25));
  multiply(U, U, half, f, f, f, 1.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
  // The product goes to T because block is still being read as a factor.
  multiply(block, half, T, n, f, f, 1.0, 0.0, kStoreFull, kStorePacked, kStoreFull);
  if (master) {
    copy(block, T, int64_t{n} * f);
    hf::put(C, 0, Cm, int64_t{n} * h);
  }
  hf::drop(Sp);
}

}  // namespace qv
