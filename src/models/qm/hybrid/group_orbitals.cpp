// Group-level bookkeeping of the hybrid orbitals. Occupation by energy over
// all groups at once (an index sort), then per group the run of occupied
// flags at its start; since each group's eigenvalues come out ascending, an
// occupied flag after a virtual one means orbitals of equal energy split
// in another order, which the callers refuse.
//
// Tests: tests/models/qm/hybrid/group_orbitals_test.cpp (eigenpairs,
// occupations and counts, the split of unmixed groups, localisation keeping
// the group densities, assignments and the orbital order).
#include "models/qm/hybrid/group_orbitals.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "models/qm/rotations/block_localisation.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/sorting.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

constexpr int kLocalisationSweeps = 128;

// The first offset above h ends the atom that holds it, so atoms without functions are passed
// over: with offsets 0, 4, 4, 9 and h = 4 the search stops at the 9 and gives atom 2. h must lie
// in 0 ... atomOffsets[N] - 1.
int atom_of(int h, const int32_t* atomOffsets, int N) {
  return static_cast<int>(std::upper_bound(atomOffsets, atomOffsets + N + 1, h) - atomOffsets) - 1;
}

}  // namespace

void qm_eCm(double* const* C, double* const* e, const double* const* Hp, const int32_t* offsets, const int32_t* owner,
            int G) {
  for (int g = 0; g < G; ++g) {
    const int m = offsets[g + 1] - offsets[g];
    // A block of another process is zeroed rather than left alone, so that summing C and e over
    // the processes gives the owner's values.
    if (owner[g] != Iproc) {
      std::fill_n(C[g], int64_t{m} * m, 0.0);
      std::fill_n(e[g], m, 0.0);
      continue;
    }
    if (m == 0) continue;
    // The diagonalisation gets a writable copy, which leaves the packed Hp of the caller
    // unchanged.
    std::vector<double> A(Hp[g], Hp[g] + packed_size(m));
    jacdiag(A.data(), C[g], e[g], m, 0);
  }
}

void qm_oem(int32_t* flags, OrbitalEnergySummary* summary, const double* e, int o, int n) {
  std::vector<int32_t> idx(n), tmp(n);
  ivsort(e, idx.data(), tmp.data(), n);
  // idx runs through the energies in ascending order and the flag is written back at the original
  // position: e = -0.5, 0.1, -0.3 with o = 2 gives idx 0, 2, 1 and flags 1, 0, 1, with Eo = -0.8
  // and eo = -0.3.
  for (int p = 0; p < n; ++p) flags[idx[p]] = p < o ? 1 : 0;
  if (!summary) return;
  *summary = {};
  for (int p = 0; p < n; ++p) (p < o ? summary->Eo : summary->Ev) += e[idx[p]];
  // Without occupied (or virtual) orbitals the infinite edge keeps ev - eo meaningful: the gap
  // comes out infinite instead of reading outside idx.
  summary->eo = o > 0 ? e[idx[o - 1]] : -HUGE_VAL;
  summary->ev = o < n ? e[idx[o]] : HUGE_VAL;
}

int qm_nom(int32_t* counts, const int32_t* flags, const int32_t* offsets, int G) {
  for (int g = 0; g < G; ++g) {
    int p = offsets[g];
    while (p < offsets[g + 1] && flags[p] == 1) ++p;
    // Flags 1 1 0 give a count of 2, while 1 0 1 stops here with -1. The counts of the groups
    // before g are then already written, the rest are not, so counts is usable only after a return
    // of 0.
    for (int q = p; q < offsets[g + 1]; ++q)
      if (flags[q] == 1) return -1;
    counts[g] = p - offsets[g];
  }
  return 0;
}

void qm_novm(int32_t* ooff, int32_t* voff, const int32_t* offsets, const int32_t* counts, int G) {
  ooff[0] = voff[0] = 0;
  for (int g = 0; g < G; ++g) {
    ooff[g + 1] = ooff[g] + counts[g];
    voff[g + 1] = voff[g] + (offsets[g + 1] - offsets[g] - counts[g]);
  }
}

// counts refers to the old groups and is not rewritten, so the caller has to count again for the
// new ones. The new ends gather in a separate list because the loop still reads the old offsets;
// they are copied over only after the last group.
int qm_no0rm(int32_t* members, int32_t* offsets, const int32_t* counts, const int32_t* atomOffsets, int N, int G) {
  std::vector<int32_t> ends{0};
  for (int g = 0; g < G; ++g) {
    const int lo = offsets[g], m = offsets[g + 1] - lo, o = counts[g];
    std::vector<int32_t> atom(m);
    for (int k = 0; k < m; ++k) atom[k] = atom_of(members[lo + k], atomOffsets, N);
    const bool one_atom = std::all_of(atom.begin(), atom.end(), [&](int32_t a) { return a == atom[0]; });
    // A group with both occupied and virtual orbitals must stay whole, since its orbitals may mix
    // several atoms. An empty group also passes through here and keeps its entry in the offsets.
    if (m <= 1 || (o > 0 && o < m) || one_atom) {
      ends.push_back(lo + m);
      continue;
    }
    std::vector<int32_t> idx(m), tmp(m), moved(m);
    iisort(atom.data(), idx.data(), tmp.data(), m);
    for (int k = 0; k < m; ++k) moved[k] = members[lo + idx[k]];
    for (int k = 0; k < m;) {
      int r = k;
      while (r < m && atom[idx[r]] == atom[idx[k]]) ++r;
      // Within one atom the members are put in ascending order, whatever order the group had.
      // Members 5, 1, 4, 0 on atoms with offsets 0, 3, 6 become 0, 1 and 4, 5, two groups of two.
      std::sort(moved.begin() + k, moved.begin() + r);
      ends.push_back(lo + r);
      k = r;
    }
    std::copy(moved.begin(), moved.end(), members + lo);
  }
  std::copy(ends.begin(), ends.end(), offsets);
  return static_cast<int>(ends.size()) - 1;
}

void qm_locCm(double* const* C, const int32_t* offsets, const int32_t* counts, const int32_t* owner, int G,
              double threshold) {
  for (int g = 0; g < G; ++g) {
    const int m = offsets[g + 1] - offsets[g], o = counts[g];
    if (owner[g] != Iproc) {
      std::fill_n(C[g], int64_t{m} * m, 0.0);
      continue;
    }
    // The columns of a block are its vectors (m components each).
    loc4(C[g], nullptr, nullptr, m, o, kLocalisationSweeps, threshold);
    // The virtual columns start after o columns of m components and are treated apart from the
    // occupied ones; a rotation across the two sets would change the group density.
    loc4(C[g] + int64_t{o} * m, nullptr, nullptr, m, m - o, kLocalisationSweeps, threshold);
  }
}

void qm_icnm(const double* Cg, int32_t* assign, int m) {
  const int mm = m * m;
  std::vector<double> key(mm);
  std::vector<int32_t> idx(mm), tmp(mm);
  // The sort is ascending, so the negative square brings the largest weight first. Entry e stands
  // for row e % m and column e / m, which is how idx is taken apart below.
  for (int e = 0; e < mm; ++e) key[e] = -Cg[e] * Cg[e];
  ivsort(key.data(), idx.data(), tmp.data(), mm);
  std::vector<char> row(m, 0), col(m, 0);
  for (int p = 0, done = 0; p < mm && done < m; ++p) {
    const int r = idx[p] % m, k = idx[p] / m;
    if (row[r] || col[k]) continue;
    assign[k] = r, row[r] = col[k] = 1, ++done;
  }
}

void qm_iCnm(const double* const* C, int32_t* assign, const int32_t* offsets, const int32_t* owner, int G) {
  for (int g = 0; g < G; ++g) {
    const int lo = offsets[g], m = offsets[g + 1] - lo;
    if (owner[g] != Iproc) {
      std::fill_n(assign + lo, m, 0);
      continue;
    }
    qm_icnm(C[g], assign + lo, m);
    // The rows inside a block become positions in the whole member list, while other processes
    // hold zeros for this range, ready for a sum.
    for (int k = 0; k < m; ++k) assign[lo + k] += lo;
  }
}

void qm_krcm(int32_t* key, const int32_t* assign, const int32_t* members, const int32_t* atomOffsets, int N) {
  const int n = atomOffsets[N];
  // Every position of assign is read, so the shares left by qm_iCnm have to be summed over the
  // processes before this call.
  for (int p = 0; p < n; ++p) key[p] = atom_of(members[assign[p]], atomOffsets, N);
}

int qm_orcm(int32_t* occList, int32_t* virtList, const int32_t* key, const int32_t* flags, int n) {
  std::vector<int32_t> idx(n), tmp(n);
  iisort(key, idx.data(), tmp.data(), n);
  int no = 0, nv = 0;
  for (int p = 0; p < n; ++p) {
    if (flags[idx[p]] == 1)
      occList[no++] = idx[p];
    else
      virtList[nv++] = idx[p];
  }
  return no;
}

void qm_eCm_print(const double* const* C, const double* const* e, const int32_t* offsets, const int32_t* counts,
                  int G) {
  for (int g = 0; g < G; ++g) {
    const int m = offsets[g + 1] - offsets[g];
    std::printf(" m = %3d:\n", g + 1);
    // Without counts the whole block is printed under the occupied headings and no virtual part
    // follows.
    const int o = counts ? counts[g] : m;
    std::printf("eo:\n");
    prmat(e[g], 1, o, 6);
    std::printf("Co:\n");
    prmat(C[g], m, o, 6);
    if (counts && o < m) {
      std::printf("ev:\n");
      prmat(e[g] + o, 1, m - o, 6);
      std::printf("Cv:\n");
      prmat(C[g] + int64_t{o} * m, m, m - o, 6);
    }
  }
}

void qm_Bn_print(const double* const* blocks, const int32_t* offsets, const int32_t* pairs, int G) {
  for (int g = 0; g < G; ++g) {
    const int lo = offsets[g], m = offsets[g + 1] - lo;
    std::printf(" k = %3d:\n", g + 1);
    for (int p = lo; p < lo + m; ++p) std::printf("%4d%6d", pairs[2 * p] + 1, pairs[2 * p + 1] + 1);
    std::printf("\n");
    prmat(blocks[g], m, m, 6);
  }
}

}  // namespace qv
