// Partner lists and groups of strong couplings. A function's partners are
// the functions of other atoms whose strength is within frac of its
// strongest (and at least floor in size); groups follow the lists in their
// listed direction only.
// Tests: tests/models/qm/orbital_models/coupling_groups_test.cpp.
#include "models/qm/orbital_models/coupling_groups.hpp"

#include <cmath>
#include <cstdio>
#include <vector>

#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/rotations.hpp"
#include "numlib/numerics/sorting.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {
namespace {

double strength(const double* A, int j, int k, int flag) {
  const double a = A[packed_index(j, k)];
  return flag ? -de2(a, 0.5 * (A[packed_index(j, j)] - A[packed_index(k, k)])) : -std::fabs(a);
}

// Start of each group's m x m eigenvector block in Cg. For goff = {0, 2, 5} the starts are 0, 4
// and 13; the 64-bit product keeps large groups from overflowing.
std::vector<int64_t> group_starts(const int32_t* goff, int ng) {
  std::vector<int64_t> s(ng + 1, 0);
  for (int g = 0; g < ng; ++g) s[g + 1] = s[g] + int64_t{goff[g + 1] - goff[g]} * (goff[g + 1] - goff[g]);
  return s;
}

}  // namespace

// List, offsets_out and order may each be null. A call without list still returns the number of
// partners, which tells the caller how much room list needs. Partners of j then stand at
// offsets_out[j] up to offsets_out[j + 1], strongest first.
int qm_t_ijF(const double* A, int32_t* list, int32_t* offsets_out, int32_t* order, const int32_t* offsets, int flag,
             double frac, double floor, int natoms) {
  const int n = offsets[natoms];
  std::vector<double> v(n), best(n, 0.0);
  std::vector<int32_t> idx(n), tmp(n);
  int h = 0;
  for (int a = 0; a < natoms; ++a)
    for (int j = offsets[a]; j < offsets[a + 1]; ++j) {
      // Functions of the same atom get strength 0, which sorts them behind every real coupling.
      for (int k = 0; k < n; ++k) v[k] = k >= offsets[a] && k < offsets[a + 1] ? 0.0 : strength(A, j, k, flag);
      ivsort(v.data(), idx.data(), tmp.data(), n);
      const double vs = n > 0 ? v[idx[0]] : 0.0;
      // With a strongest value of -0.4, frac = 0.5 and floor = 0.1 the cut is 0.2: a partner at
      // -0.25 stays, one at -0.15 does not.
      const double cut = std::fmax(frac * std::fabs(vs), floor);
      const int d = offsets[a + 1] - offsets[a];
      int K = 0;
      while (K < n - d && std::fabs(v[idx[K]]) >= cut) ++K;
      // Functions without partners get 0 and so come last in order.
      best[j] = K > 0 ? -std::fabs(vs) : 0.0;
      if (offsets_out) offsets_out[j] = h;
      if (list)
        for (int t = 0; t < K; ++t) list[h + t] = idx[t];
      h += K;
    }
  if (offsets_out) offsets_out[n] = h;
  if (order) ivsort(best.data(), order, tmp.data(), n);
  return h;
}

// Numbers are printed from 1. Without flag the signed matrix element is shown, not the strength.
void qm_t_ijF_print(const double* A, const int32_t* list, const int32_t* off, const int32_t* order, int flag, int n) {
  for (int t = 0; t < n; ++t) {
    const int b = order[t];
    std::printf("%3d : %8.4lf :", b + 1, A[packed_index(b, b)]);
    for (int p = off[b]; p < off[b + 1]; ++p) {
      const int v = list[p];
      std::printf(" %3d %7.4lf", v + 1, flag ? strength(A, b, v, 1) : A[packed_index(b, v)]);
    }
    std::printf("\n");
  }
  std::fflush(stdout);
}

// Members doubles as the queue of a breadth-first walk. Because lists are followed one way, order
// matters: if 0 lists 1 but 1 does not list 0, starting at 0 gives the group {0, 1}, while
// starting at 1 gives {1} and {0}. Members needs n entries and goff up to n + 1.
int qm_t_nijF(int32_t* members, int32_t* goff, const int32_t* list, const int32_t* off, const int32_t* order, int n) {
  std::vector<int32_t> label(n, -1);
  int ng = 0, filled = 0;
  for (int t = 0; t < n; ++t) {
    const int f = order[t];
    if (label[f] >= 0) continue;
    label[f] = ng;
    goff[ng] = filled;
    members[filled++] = f;
    // Filled grows inside the loop, so partners of newly added members are visited as well.
    for (int q = goff[ng]; q < filled; ++q) {
      const int m = members[q];
      for (int p = off[m]; p < off[m + 1]; ++p)
        if (label[list[p]] < 0) {
          label[list[p]] = ng;
          members[filled++] = list[p];
        }
    }
    ++ng;
  }
  goff[ng] = filled;
  return ng;
}

// Diagonalises the part of A belonging to each group. Eigenvalue s of e and its column in Cg share
// the slot numbering of members, which the two expansion routines below rely on.
void qm_t_eij(const double* A, double* Cg, double* e, const int32_t* members, const int32_t* goff, int ng) {
  const std::vector<int64_t> at = group_starts(goff, ng);
  for (int g = 0; g < ng; ++g) {
    const int m = goff[g + 1] - goff[g];
    std::vector<double> B(packed_size(m));
    moviim(B.data(), A, members + goff[g], nullptr, m, m);
    jacdiag(B.data(), Cg + at[g], e + goff[g], m, 0);
  }
}

// Expands the group eigenvectors through the atomic blocks R into the full basis. Column i of C
// comes from slot order[i], so order sets the sequence of the result.
void qm_t_BCij(double* C, const double* R, const double* Cg, const int32_t* offsets, const int32_t* members,
               const int32_t* goff, const int32_t* order, int ng) {
  const int n = goff[ng];
  const std::vector<int64_t> at = group_starts(goff, ng);
  std::vector<int32_t> atom(n), group(n);
  std::vector<int64_t> rstart(n);
  for (int a = 0, h = 0; h < n; ++h) {
    while (offsets[a + 1] <= h) ++a;
    atom[h] = a;
  }
  {
    int64_t r = 0;
    // R holds one d x d block per atom, back to back. Atoms with 2 and 3 functions give rstart =
    // 0, 0, 4, 4, 4, and function 3 then finds its column at 4 + 3 * 1 = 7.
    for (int a = 0; offsets[a] < n; ++a) {
      const int d = offsets[a + 1] - offsets[a];
      for (int h = offsets[a]; h < offsets[a + 1]; ++h) rstart[h] = r;
      r += int64_t{d} * d;
    }
  }
  for (int g = 0; g < ng; ++g)
    for (int s = goff[g]; s < goff[g + 1]; ++s) group[s] = g;
  clear(C, int64_t{n} * n, 0.0);
  for (int i = 0; i < n; ++i) {
    const int s = order[i], g = group[s], m = goff[g + 1] - goff[g];
    const double* v = Cg + at[g] + int64_t{m} * (s - goff[g]);
    double* c = C + int64_t{n} * i;
    for (int t = 0; t < m; ++t) {
      const int h = members[goff[g] + t], a = atom[h], d = offsets[a + 1] - offsets[a];
      // Adds rather than assigns, because several members of a group can sit on the same atom and
      // share these rows.
      add(c + offsets[a], R + rstart[h] + int64_t{d} * (h - offsets[a]), d, v[t]);
    }
  }
}

// The same expansion without R, leaving the orbitals in the basis of A. Plain assignment is
// enough, as a member occurs once in its group and the rest of the column stays 0.
void qm_t_Cij(double* C, const double* Cg, const int32_t* members, const int32_t* goff, const int32_t* order, int ng) {
  const int n = goff[ng];
  const std::vector<int64_t> at = group_starts(goff, ng);
  std::vector<int32_t> group(n);
  for (int g = 0; g < ng; ++g)
    for (int s = goff[g]; s < goff[g + 1]; ++s) group[s] = g;
  clear(C, int64_t{n} * n, 0.0);
  for (int i = 0; i < n; ++i) {
    const int s = order[i], g = group[s], m = goff[g + 1] - goff[g];
    const double* v = Cg + at[g] + int64_t{m} * (s - goff[g]);
    for (int t = 0; t < m; ++t) C[int64_t{n} * i + members[goff[g] + t]] = v[t];
  }
}

}  // namespace qv
