// Pseudo-spectral point matrices. At each point the atoms whose extent
// (bfsiz with the caller's threshold) reaches it are listed, their functions
// evaluated (bfval0, ascending numbers), and only those functions enter: the
// packed update stays in the lower triangle because the numbers ascend.
// Tests: tests/dft/grids/pseudo_spectral_test.cpp.
#include "dft/grids/pseudo_spectral.hpp"

#include "dft/grids/basis_values.hpp"
#include "dft/grids/grid_walk.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

// Working space for one point at a time: values[k] belongs to function index[k], and each call of
// at_point overwrites both. The five arrays sit in two allocations, and block keeps the start of
// the first for arena_free.
struct Scratch {
  double* values;
  double* t;
  int32_t* list;
  int32_t* offs;
  int32_t* index;
  void* block;
};

Scratch take(const BasisBlock* basis) {
  Scratch s;
  const int64_t nbf = basis->nbf > 0 ? basis->nbf : 1;
  s.values = arena_alloc<double>(2 * nbf);
  s.block = s.values;
  s.t = s.values + nbf;
  // One block holds list and offs, natom + 1 entries each, then index with nbf. For natom = 2 and
  // nbf = 5, offs starts at 3 and index at 6, 11 entries in all.
  s.list = arena_alloc<int32_t>(2 * (int64_t{basis->natom} + 1) + nbf);
  s.offs = s.list + basis->natom + 1;
  s.index = s.offs + basis->natom + 1;
  return s;
}

// Returns the number n of functions listed at P; only the first n entries of values and index then
// count.
int at_point(Scratch& s, const BasisBlock* basis, const double* P) {
  grid_nadj1(s.list, nullptr, basis->xyz, P, basis->r2max, -1, basis->natom);
  return bfval0(basis, P, s.list, s.values, s.index, s.offs);
}

}  // namespace

void grid_Fnn(double* F, const double* points, const double* v, BasisBlock* basis, int count, double threshold) {
  bfsiz(basis, threshold);
  Scratch s = take(basis);
  for (int i = 0; i < count; ++i) {
    const int n = at_point(s, basis, points + 3 * int64_t{i});
    for (int k = 0; k < n; ++k) {
      const int64_t f = s.index[k];
      // The count k + 1 includes the diagonal, so each pair enters once. With index = {2, 5}, k =
      // 1 starts at 15 and updates elements 17 and 20.
      addi(F + packed_size(f), s.values, s.index, k + 1, s.values[k] * v[i]);
    }
  }
  arena_free(s.block);
}

void grid_Drn(double* X, const double* D, const double* points, BasisBlock* basis, int count, double threshold) {
  bfsiz(basis, threshold);
  Scratch s = take(basis);
  const int64_t nbf = basis->nbf;
  for (int i = 0; i < count; ++i) {
    const int n = at_point(s, basis, points + 3 * int64_t{i});
    clear(s.t, nbf, 0.0);
    // Reads the contiguous column mu of D where the sum asks for row mu, so D has to be symmetric.
    for (int k = 0; k < n; ++k) add(s.t, D + nbf * s.index[k], nbf, s.values[k]);
    // Written even when n is 0, so a point no function reaches gets a zero row.
    for (int64_t nu = 0; nu < nbf; ++nu) X[i + int64_t{count} * nu] = s.t[nu];
  }
  arena_free(s.block);
}

void grid_Frn(double* F, const double* Q, const double* points, const double* w, BasisBlock* basis, int count,
              double threshold) {
  bfsiz(basis, threshold);
  Scratch s = take(basis);
  const int64_t nbf = basis->nbf;
  for (int i = 0; i < count; ++i) {
    const int n = at_point(s, basis, points + 3 * int64_t{i});
    // Row i of Q is strided by count; gathering it once lets every update below run over
    // contiguous memory.
    for (int64_t nu = 0; nu < nbf; ++nu) s.t[nu] = Q[i + int64_t{count} * nu];
    for (int k = 0; k < n; ++k) add(F + nbf * s.index[k], s.t, nbf, s.values[k] * w[i]);
  }
  arena_free(s.block);
}

void gridfn(double* out, const double* points, const BasisBlock* basis, int count) {
  const int64_t nbf = basis->nbf;
  double* values = arena_alloc<double>(nbf > 0 ? nbf : 1);
  int32_t* list = arena_alloc<int32_t>(nbf + 2 * int64_t{basis->natom} + 2);
  int32_t* offs = list + basis->natom + 1;
  int32_t* index = offs + basis->natom + 1;
  // Every atom is listed, with -1 closing the list, so no distance screening by atom happens here.
  for (int a = 0; a < basis->natom; ++a) list[a] = a;
  list[basis->natom] = -1;
  for (int i = 0; i < count; ++i) {
    const int n = bfval0(basis, points + 3 * int64_t{i}, list, values, index, offs);
    double* row = out + nbf * i;
    // bfval0 returns a compact list, so functions it leaves out keep this zero.
    clear(row, nbf, 0.0);
    for (int k = 0; k < n; ++k) row[index[k]] = values[k];
  }
  arena_free(values);
}

}  // namespace qv
