// Record arithmetic, orbital-energy weights and smeared occupations.
//
// The smearing step theta falls from 1 to 0 over [-1, 1] as the degree-7
// polynomial whose first three derivatives vanish at both ends, so the
// occupations and their first derivatives are smooth in the Fermi level.
// The Fermi level is found by bisection on the electron count until no
// representable midpoint is left.
// Tests: tests/scf/kernels/record_arithmetic_test.cpp.
#include "scf/kernels/record_arithmetic.hpp"

#include <cmath>
#include <cstdint>

#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "scf/kernels/record_io.hpp"

namespace qv {

namespace {

// Row-packed position i(i + 1)/2 + j, valid only for j <= i: (2, 1) lands at 3 + 1 = 4.
int64_t tri(int64_t i, int64_t j) { return packed_size(i) + j; }

}  // namespace

void add_Xn(const char* target, const char* X, const char* Y, int64_t offset_target, int64_t offset_X,
            int64_t offset_Y, double alpha, double beta, int64_t n) {
  if (n <= 0) return;
  double* a = arena_alloc<double>(2 * n);
  double* b = a + n;
  // Zeros first, because the beta term adds onto a even when the alpha term was skipped; with both
  // factors zero the target range is written as zeros.
  for (int64_t k = 0; k < n; ++k) a[k] = 0.0;
  if (alpha != 0.0) {
    hf::get(X, offset_X, b, n);
    for (int64_t k = 0; k < n; ++k) a[k] = alpha * b[k];
  }
  if (beta != 0.0) {
    hf::get(Y, offset_Y, b, n);
    for (int64_t k = 0; k < n; ++k) a[k] += beta * b[k];
  }
  // Written only after both reads, which is what lets target name X or Y, even with overlapping
  // ranges.
  hf::put(target, offset_target, a, n);
  arena_free(a);
}

void dot_Xn(const char* X, const char* Y, double* result, int64_t offset_X, int64_t offset_Y, int64_t n) {
  *result = 0.0;
  if (n <= 0) return;
  double* a = arena_alloc<double>(2 * n);
  double* b = a + n;
  hf::get(X, offset_X, a, n);
  hf::get(Y, offset_Y, b, n);
  double s = 0.0;
  for (int64_t k = 0; k < n; ++k) s += a[k] * b[k];
  *result = s;
  arena_free(a);
}

void max_Xn(const char* X, double* result, int64_t offset, int64_t n) {
  *result = 0.0;
  if (n <= 0) return;
  double* a = arena_alloc<double>(n);
  hf::get(X, offset, a, n);
  double m = 0.0;
  for (int64_t k = 0; k < n; ++k) m = std::fabs(a[k]) > m ? std::fabs(a[k]) : m;
  *result = m;
  arena_free(a);
}

// Indices run over the full orbital range, for e as well as for the matrices. A diagonal element
// gets x * 2 e_i, since e_i enters twice.
void addeoo(double* A, const double* B, const double* e, int start, int count, double x) {
  for (int i = start; i < start + count; ++i)
    for (int j = start; j <= i; ++j) A[tri(i, j)] += x * (e[i] + e[j]) * B[tri(i, j)];
}

// Only the column energy e_j enters. The rows must not start above the last column of the block,
// since tri places (i, j) only for j <= i.
void addeov(double* A, const double* B, const double* e, int start, int count, int first, double x, int rows) {
  for (int i = first; i < first + rows; ++i)
    for (int j = start; j < start + count; ++j) A[tri(i, j)] += x * e[j] * B[tri(i, j)];
}

// Merges no lists, one per occupied orbital, each walking up the virtuals through next[o]. The
// result is ascending only if ev is. With eo = {-2, -1} and ev = {1, 3} the pairs come out as (0,
// 1), (0, 0), (1, 1), (1, 0), for the gaps 2, 3, 4, 5.
void sort_ievo(int32_t* pairs, const double* eo, const double* ev, int no, int nv) {
  if (no <= 0 || nv <= 0) return;
  int32_t* next = arena_alloc<int32_t>(no);
  for (int o = 0; o < no; ++o) next[o] = 0;
  const int64_t total = int64_t{no} * nv;
  for (int64_t k = 0; k < total; ++k) {
    int best = -1;
    double low = 0.0;
    for (int o = 0; o < no; ++o) {
      if (next[o] >= nv) continue;
      const double d = ev[next[o]] - eo[o];
      if (best < 0 || d < low) {
        best = o;
        low = d;
      }
    }
    // best is set here: fewer than no * nv pairs are out, so some occupied orbital still has a
    // virtual left.
    pairs[2 * k] = next[best];
    pairs[2 * k + 1] = best;
    ++next[best];
  }
  arena_free(next);
}

void scfSCeCS(const char* F, const char* S, const char* orbitals, const char* energies, int n) {
  const int64_t nn = int64_t{n} * n, P = packed_size(n);
  double* s = hf::master_block(P + 3 * nn + n);
  double* c = s != nullptr ? s + P : nullptr;
  double* y = c != nullptr ? c + nn : nullptr;
  double* z = y != nullptr ? y + nn : nullptr;
  double* e = z != nullptr ? z + nn : nullptr;
  if (s != nullptr) {
    hf::get(S, 0, s, P);
    hf::get(orbitals, 0, c, nn);
    hf::get(energies, 0, e, n);
  }
  // Every process makes both products, with null operands off the master; only the master fills
  // and reads the blocks.
  multiply(s, c, y, n, n, n, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  if (s != nullptr)
    for (int64_t j = 0; j < n; ++j)
      for (int64_t i = 0; i < n; ++i) z[i + n * j] = y[i + n * j] * e[j];
  // With y = S C and z = y diag(e), z y^T is the whole product because S is symmetric. The overlap
  // in s is no longer needed, so its space takes the result.
  multiply(z, y, s, n, n, n, 1.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
  if (s != nullptr) hf::put(F, 0, s, P);
  hf::drop(s);
}

}  // namespace qv
