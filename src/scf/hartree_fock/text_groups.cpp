// Matrices printed as input groups behind a tag (print_Ann), and a pair of
// density matrices read from an input group (inp_Dnn).
// Tests: tests/scf/hartree_fock/text_groups_test.cpp.
#include "scf/hartree_fock/text_groups.hpp"

#include <climits>
#include <cmath>
#include <cstdio>

#include "molecule/molecule_basis/atomic_matrices.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/namelist.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "scf/kernels/record_io.hpp"

namespace qv {

// Prints matrices and basis data as tagged input groups and reads a pair of density matrices back
// from such a group. print_Ann and inp_Dnn move their matrices through records and share one
// packed layout, the lower triangle by rows with row r starting at packed_size(r); print_nbf works
// from the molecule and basis blocks instead. The functions do not call each other and keep no
// state between calls.
void print_Ann(const char* record, const char* group, const char* key, const char* count_key, const char* tag,
               const char* format, double threshold, int b, int count, int columns) {
  if (count < 0 || b < 0 || columns < 0) return;
  const int64_t rows = int64_t{b} + count;
  const int64_t size = columns > 0 ? rows * columns : packed_size(rows);
  double* A = arena_alloc<double>(size + 1);
  hf::get(record, 0, A, size);
  // The test is strict, so a threshold of 0 changes no value.
  for (int64_t k = 0; k < size; ++k)
    if (std::fabs(A[k]) < threshold) A[k] = 0.0;
  const char* f = format != nullptr ? format : "%+19.12e";
  std::printf("%s$%s\n", tag, group);
  if (count_key != nullptr) std::printf("%s %s=%d\n", tag, count_key, count);
  std::printf("%s %s=\n", tag, key);
  for (int64_t i = 0; i < count; ++i) {
    const int64_t r = b + i;
    std::printf("%s", tag);
    if (columns > 0) {
      for (int64_t j = 0; j < columns; ++j) {
        std::printf(" ");
        std::printf(f, A[r + j * rows]);
      }
    } else {
      // Columns before b are skipped too, which leaves the trailing triangle. With b = 2 and count
      // = 2, row 2 prints A[3 + 2] and row 3 prints A[6 + 2] and A[6 + 3].
      for (int64_t j = b; j <= r; ++j) {
        std::printf(" ");
        std::printf(f, A[packed_size(r) + j]);
      }
    }
    std::printf("\n");
  }
  std::printf("%s$end\n", tag);
  std::fflush(stdout);
  arena_free(A);
}

int inp_Dnn(const char* alpha_record, const char* beta_record, const char* group, const char* alpha_key,
            const char* beta_key, const char* size_key) {
  int32_t n = 0;
  // The first pass is only after n: the matrix keys are accepted at any length but have no
  // destination, because the buffers cannot be sized yet.
  if (namelist(stdin, group,
               {{size_key, kGroupInt, 1, &n}, {alpha_key, kGroupReal, INT_MAX, nullptr},
                {beta_key, kGroupReal, INT_MAX, nullptr}}) != 0)
    stop();
  // Without a size the matrices have no shape.
  if (n < 1) stopf(" group %s: %s = %d, the order of the matrices is missing\n", group, size_key, n);
  const int64_t np = packed_size(n);
  // The reader takes its lengths as int, so the cast below must not overflow: n = 65535 gives
  // 2147450880 elements and passes, n = 65536 gives 2147516416 and stops.
  if (np > INT_MAX) stopf(" group %s: %s = %d is too large\n", group, size_key, n);
  double* Da = arena_alloc<double>(2 * np + 1);
  double* Db = Da + np;
  // A key left out of the group must read as an all-zero matrix, since the return code is decided
  // from the largest magnitudes.
  clear(Da, 2 * np, 0.0);
  if (namelist(stdin, group,
               {{size_key, kGroupInt, 1, &n}, {alpha_key, kGroupReal, static_cast<int>(np), Da},
                {beta_key, kGroupReal, static_cast<int>(np), Db}}) != 0)
    stop();
  double amax = 0.0, bmax = 0.0;
  for (int64_t k = 0; k < np; ++k) {
    amax = std::fmax(amax, std::fabs(Da[k]));
    bmax = std::fmax(bmax, std::fabs(Db[k]));
  }
  // Alpha is tested first, so a group with only beta also returns 0, and beta is still written as
  // read.
  const int code = amax == 0.0 ? 0 : bmax == 0.0 ? 1 : 2;
  if (code == 1) copy(Db, Da, np);
  hf::put(alpha_record, 0, Da, np);
  hf::put(beta_record, 0, Db, np);
  arena_free(Da);
  return code;
}

namespace {

// Highest l of an atom's basis, -1 without functions.
int atom_lmax(const BasisBlock* b, int A) {
  // The -1 makes every loop "l = 0 .. L" empty, so callers never dereference a null atom block.
  const AtomicBasisBlock* a = b->atoms[A];
  return a != nullptr && a->nf > 0 ? a->lmax : -1;
}

}  // namespace

void print_nbf(const char* molecule, const char* basis, const char* group, const char* group2, const char* tag) {
  if (!master) return;
  MoleculeBlock* m = rdmol(0, molecule);
  BasisBlock* b = rdbas(0, basis, m);
  const int natom = b->natom;
  std::printf("\n%s$%s\n%s", tag, group, tag);
  for (int A = 0; A < natom; ++A) std::printf(A == 0 ? "q=%d" : ",%d", m->z[A]);
  std::printf("\n%s", tag);
  for (int A = 0; A < natom; ++A) std::printf(A == 0 ? "L=%d" : ",%d", atom_lmax(b, A));
  std::printf("\n");
  for (int A = 0; A < natom; ++A) {
    std::printf("%s", tag);
    const int L = atom_lmax(b, A);
    // The list runs on over the lines: atoms with 3,2,1 and 2,1 functions print "n=3,2,1," and
    // then "  2,1".
    for (int l = 0; l <= L; ++l) std::printf(l > 0 ? ",%d" : A == 0 ? "n=%d" : "  %d", b->atoms[A]->nsl[l]);
    std::printf(A + 1 < natom ? ",\n" : "\n");
  }
  std::printf("%so=%d,%d\n%s$end\n", tag, m->nalpha, m->nbeta, tag);
  if (group2 != nullptr) {
    std::printf("%s$%s\n%ss=\n", tag, group2, tag);
    for (int A = 0; A < natom; ++A) {
      const int L = atom_lmax(b, A);
      if (L < 0) continue;
      const AtomicBasisBlock* a = b->atoms[A];
      int total = 0;
      for (int l = 0; l <= L; ++l) total += a->nsl[l];
      double** v = arena_alloc<double*>(L + 1);
      double* store = arena_alloc<double>(total + 1);
      // k advances by the count of the current l before l itself moves on: counts 3,2,1 give
      // offsets 0, 3 and 5 in store.
      for (int l = 0, k = 0; l <= L; k += a->nsl[l], ++l) v[l] = store + k;
      atSbr(v, a, 0);
      for (int l = 0; l <= L; ++l) {
        std::printf("%s", tag);
        for (int i = 0; i < a->nsl[l]; ++i) std::printf(" %22.15e", v[l][i]);
        std::printf("\n");
      }
      arena_free(v);
    }
    std::printf("%s$end\n", tag);
  }
  std::fflush(stdout);
  arena_free(m);
}

}  // namespace qv
