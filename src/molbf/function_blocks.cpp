// Assembly of molecular basis functions from the per-atom blocks and the
// component average of atom blocks of basis matrices.
// Tested in tests/molbf/function_blocks_test.cpp.
#include "molbf/function_blocks.hpp"

#include <vector>

#include "molbf/atomic_sets.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

int at(const int32_t* const* table, int a, int l) { return table != nullptr ? table[a][l] : 0; }

// First basis function of every atom.
std::vector<int64_t> atom_offsets(const int32_t* const* n, const int32_t* L, int natoms) {
  std::vector<int64_t> off(static_cast<size_t>(natoms) + 1, 0);
  for (int a = 0; a < natoms; ++a) off[a + 1] = off[a] + (L[a] >= 0 ? mbf_nf1(n[a], L[a]) : 0);
  return off;
}

}  // namespace

void mbf_addln(double** const* blocks, const double* A, const int32_t* const* n, const int32_t* L, const int32_t* rows,
               int natoms, double x) {
  int64_t off = 0;
  for (int a = 0; a < natoms; ++a) {
    if (L[a] < 0) continue;
    const int r = rows != nullptr ? rows[a] : a;
    for (int l = 0; l <= L[a]; ++l) {
      const int g = 2 * l + 1, nl = n[a][l];
      double* P = blocks[r][l];
      for (int k = 0; k < nl; ++k)
        for (int q = 0; q <= k; ++q) {
          double sum = 0.0;
          for (int c = 0; c < g; ++c) sum += A[packed_index(off + int64_t{k} * g + c, off + int64_t{q} * g + c)];
          P[packed_index(k, q)] += x / g * sum;
        }
      off += int64_t{g} * nl;
    }
  }
}

int64_t mbf_Cno(double* B, double** const* C, const int32_t* const* n, const int32_t* const* first,
                const int32_t* const* extra, const int32_t* const* count, const int32_t* L, const int32_t* list, int m,
                int natoms) {
  const std::vector<int64_t> off = atom_offsets(n, L, natoms);
  const int64_t N = off[natoms];
  int64_t total = 0;
  for (int i = 0; i < m; ++i) {
    const int a = list != nullptr ? list[i] : i;
    for (int l = 0; l <= L[a]; ++l) total += int64_t{2 * l + 1} * at(count, a, l);
  }
  for (int64_t i = 0; i < N * total; ++i) B[i] = 0.0;
  int64_t f = 0;
  for (int i = 0; i < m; ++i) {
    const int a = list != nullptr ? list[i] : i;
    int64_t lo = off[a];  // first function of l on the atom
    for (int l = 0; l <= L[a]; ++l) {
      const int g = 2 * l + 1, nl = n[a][l];
      const int row0 = at(first, a, l) + at(extra, a, l);
      for (int j = 0; j < at(count, a, l); ++j)
        for (int c = 0; c < g; ++c, ++f) {
          double* column = B + N * f;
          for (int k = 0; k < nl; ++k) {
            const double coefficient = C != nullptr ? C[a][l][int64_t{row0 + j} * nl + k] : (k == row0 + j ? 1.0 : 0.0);
            column[lo + int64_t{k} * g + c] = coefficient;
          }
        }
      lo += int64_t{g} * nl;
    }
  }
  return total;
}

int64_t mbf_wo(double* w, double** const* R, const int32_t* const* first, const int32_t* const* count,
               const int32_t* L, const int32_t* list, int m) {
  int64_t f = 0;
  for (int i = 0; i < m; ++i) {
    const int a = list != nullptr ? list[i] : i;
    for (int l = 0; l <= L[a]; ++l)
      for (int j = 0; j < at(count, a, l); ++j)
        for (int c = 0; c < 2 * l + 1; ++c) w[f++] = 1.0 / R[a][l][at(first, a, l) + j];
  }
  return f;
}

int64_t mbf_on(double* occ, const int32_t* const* o, const int32_t* const* e, const int32_t* L, int natoms) {
  int64_t f = 0;
  for (int a = 0; a < natoms; ++a)
    for (int l = 0; l <= L[a]; ++l) {
      if (o[a][l] == 0) continue;
      if (o[a][l] != 1)
        stopf("\n atom %d, l=%d: %d occupied valence functions (the occupations take 0 or 1)\n", a + 1, l, o[a][l]);
      const double q = 0.5 * e[a][l] / (2 * l + 1);
      for (int c = 0; c < 2 * l + 1; ++c) occ[f++] = q;
    }
  return f;
}

int64_t mbf_addln1(double* const* table, const double* P, const int32_t* n, int L, int64_t offset, double x) {
  for (int l = 0; l <= L; ++l) {
    const int g = 2 * l + 1, nl = n[l];
    for (int k = 0; k < nl; ++k)
      for (int r = 0; r <= k; ++r) {
        double sum = 0.0;
        for (int m = 0; m < g; ++m) sum += P[packed_index(offset + int64_t{k} * g + m, offset + int64_t{r} * g + m)];
        table[l][packed_index(k, r)] += x / g * sum;
      }
    offset += int64_t{g} * nl;
  }
  return offset;
}

void mbf_addnl1(double* P, const double* const* table, const int32_t* n, int L, int64_t offset) {
  for (int l = 0; l <= L; ++l) {
    const int g = 2 * l + 1, nl = n[l];
    for (int k = 0; k < nl; ++k)
      for (int r = 0; r <= k; ++r) {
        const double t = table[l][packed_index(k, r)] / g;
        for (int m = 0; m < g; ++m) P[packed_index(offset + int64_t{k} * g + m, offset + int64_t{r} * g + m)] += t;
      }
    offset += int64_t{g} * nl;
  }
}

}  // namespace qv
