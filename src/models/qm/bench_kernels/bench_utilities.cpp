// Bench utilities of the QM model's test benches. The pair weight falls
// smoothly from 1 at r = d0 - d1 to 0 at r = d0 through the switch of
// f01exp; with d1 = 0 it is a step at d0. Tests:
// tests/models/qm/bench_kernels/bench_utilities_test.cpp.
#include "models/qm/bench_kernels/bench_utilities.hpp"

#include <cmath>

#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/switching.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

// Visits every element of block (i, j), j <= i, of a packed N x N matrix.
template <class Visit>
void block_elements(const int32_t* offsets, int i, int j, Visit visit) {
  // The bound l <= k matters in diagonal blocks only, where it keeps to the stored triangle. With
  // offsets 0, 1, 3, block (1, 1) visits (1, 1), (2, 1) and (2, 2) at positions 2, 4 and 5.
  for (int k = offsets[i]; k < offsets[i + 1]; ++k)
    for (int l = offsets[j]; l < offsets[j + 1] && l <= k; ++l) visit(packed_size(k) + l);
}

}  // namespace

int32_t qm_n3_O1(double* W, const double* xyz, const int32_t* offsets, int natoms, double d0, double d1) {
  int32_t count = 0;
  for (int i = 0; i < natoms; ++i)
    for (int j = 0; j <= i; ++j) {
      const double dx = xyz[3 * i] - xyz[3 * j], dy = xyz[3 * i + 1] - xyz[3 * j + 1],
                   dz = xyz[3 * i + 2] - xyz[3 * j + 2];
      // t is measured from the start of the ramp, so the switch runs over 0 < t < d1. With d0 = 5
      // and d1 = 2, r = 3 gives t = 0 and weight 1, r = 4 gives t = 1 and a switch argument of 0,
      // and r = 5 gives t = 2 and weight 0.
      const double t = std::sqrt(dx * dx + dy * dy + dz * dz) - d0 + d1;
      double w = 0;
      // Testing t <= 0 first keeps d1 = 0 away from the division by d1: a positive t then fails t
      // < d1 too.
      if (t <= 0) {
        w = 1, ++count;
      } else if (t < d1) {
        double s;
        f01exp(&s, 0, 2 * t / d1 - 1);
        w = (1 - s) * 0.5, ++count;
      }
      if (!offsets)
        W[packed_size(i) + j] = w;
      else
        block_elements(offsets, i, j, [&](int64_t p) { W[p] = w; });
    }
  return count;
}

void qm_n3_sO(double* A, const double* Wp, const int32_t* offsets, int keepdiag, int natoms) {
  for (int i = 0; i < natoms; ++i)
    for (int j = 0; j <= i; ++j) {
      const double x = (j == i && keepdiag == 0) ? 0.0 : Wp[packed_size(i) + j];
      block_elements(offsets, i, j, [&](int64_t p) { A[p] *= x; });
    }
}

int32_t qm_n3_kDtest(int32_t** list, const double* v, int above, int n, double t) {
  int32_t count = 0;
  auto on_side = [&](double x) { return above ? x > t : x <= t; };
  // Counting and filling use the same predicate, so the block allocated between them has exactly
  // the needed length. A value equal to t belongs to the lower side.
  for (int j = 0; j < n; ++j) count += on_side(v[j]);
  *list = arena_alloc<int32_t>(count);
  for (int j = 0, k = 0; j < n; ++j)
    if (on_side(v[j])) (*list)[k++] = j;
  return count;
}

int32_t qm_n3_ijDtest(int32_t* list, int32_t* offset, const int32_t* offsets, const double* A, int natoms, double t) {
  auto significant = [&](int i, int j) {
    bool s = false;
    block_elements(offsets, i, j, [&](int64_t p) { s = s || std::fabs(A[p]) > t; });
    return s;
  };
  // In the counting call offset first holds each atom's number of neighbours, then the start of
  // its list. An off-diagonal pair counts for both atoms, a diagonal block once.
  if (!list) {
    for (int a = 0; a <= natoms; ++a) offset[a] = 0;
    for (int i = 0; i < natoms; ++i)
      for (int j = 0; j <= i; ++j)
        if (significant(i, j)) {
          ++offset[j];
          if (j != i) ++offset[i];
        }
    int32_t sum = 0;
    for (int a = 0; a < natoms; ++a) {
      const int32_t c = offset[a];
      offset[a] = sum;
      sum += c;
    }
    offset[natoms] = sum;
    return sum;
  }
  // The starts serve as write cursors. Atom i gets its partners j <= i in its own row and larger
  // ones from later rows, which keeps each list ascending.
  for (int i = 0; i < natoms; ++i)
    for (int j = 0; j <= i; ++j)
      if (significant(i, j)) {
        list[offset[i]++] = j;
        if (j != i) list[offset[j]++] = i;
      }
  // Each cursor now stands at the start of the next atom's list, so moving the entries up by one
  // restores the starts. For two atoms with all blocks significant, 0, 2, 4 becomes 2, 4, 4 while
  // filling and 0, 2, 4 again here.
  for (int a = natoms; a > 0; --a) offset[a] = offset[a - 1];
  offset[0] = 0;
  return offset[natoms];
}

void qm_pop(double* P, const double* C, const int32_t* offsets, int natoms, int M) {
  // Returns before offsets[natoms] is read when there is nothing to do.
  if (natoms < 1 || M < 1) return;
  const int N = offsets[natoms];
  for (int m = 0; m < M; ++m)
    for (int a = 0; a < natoms; ++a) {
      double s = 0;
      for (int mu = offsets[a]; mu < offsets[a + 1]; ++mu) s += C[int64_t{m} * N + mu] * C[int64_t{m} * N + mu];
      P[int64_t{m} * natoms + a] = s;
    }
}

}  // namespace qv
