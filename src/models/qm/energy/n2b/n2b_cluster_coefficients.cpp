// Cluster-orbital coefficients over the basis, built on the hybrid-orbital
// product B C of the orbital layout: the patterns and blocks of that
// product restricted to the block rows this process owns. Rows of other
// processes get no orbitals here, so that the product never looks for
// their (absent) blocks.
//
// Tests: tests/models/qm/energy/n2b_cluster_coefficients_mpi_test.cpp
// (both layouts against the dense sums, on 1, 2 and 3 processes; an atom
// without orbitals, no orbitals at all).
#include "models/qm/energy/n2b/n2b_cluster_coefficients.hpp"

#include <algorithm>
#include <vector>

#include "models/qm/hybrid/hybrid_coefficients.hpp"
#include "models/qm/sparse/pattern_ownership.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// A matrix over the owned rows of the pattern (cols, rows) with blocks
// (row heights ro) x (set-0 functions of the column atom).
SparseBlockMatrix* owned(const std::vector<int32_t>& cols, const std::vector<int32_t>& rows, const int32_t* rowOwner,
                         const int32_t* offsets, const int32_t* ro, int R) {
  std::vector<int32_t> kc(std::max<size_t>(cols.size(), 1)), ks(R + 1);
  mi_km1np(kc.data(), ks.data(), cols.data(), rows.data(), rowOwner, R, Iproc);
  SparseBlockMatrix* M = mi_ma0(R);
  std::copy(ks.begin(), ks.end(), M->row_start);
  M = mi_ma1(M, R);
  std::copy(kc.begin(), kc.begin() + ks[R], M->col_list);
  return mi_ma(M, offsets, ro, R, 0);
}

}  // namespace

void qm_n1_BCn(SparseBlockMatrix** C, const double* const* Y, const double* const* Q, const int32_t* offsets,
               int32_t* orbitalOffsets, const int32_t* members, const int32_t* clusterOffsets,
               const int32_t* clusterAtoms, const int32_t* clusterAtomOffsets, const int32_t* atomOf,
               const int32_t* list, const int32_t* owner, int count, int natoms, int nclusters) {
  std::fill_n(orbitalOffsets, natoms + 1, 0);
  for (int k = 0; k < count; ++k) ++orbitalOffsets[atomOf[list[k]] + 1];
  for (int i = 0; i < natoms; ++i) orbitalOffsets[i + 1] += orbitalOffsets[i];
  std::vector<int32_t> rows(natoms + 1);
  qm_kCnm(nullptr, rows.data(), clusterAtoms, clusterAtomOffsets, clusterOffsets, list, orbitalOffsets, natoms,
          nclusters);
  std::vector<int32_t> cols(std::max(rows[natoms], 1));
  qm_kCnm(cols.data(), rows.data(), clusterAtoms, clusterAtomOffsets, clusterOffsets, list, orbitalOffsets, natoms,
          nclusters);
  SparseBlockMatrix* M = owned(cols, rows, owner, offsets, orbitalOffsets, natoms);
  // Only the owned rows keep their orbitals for the fill.
  std::vector<int32_t> fill(natoms + 1, 0);
  std::vector<int32_t> mine;
  for (int i = 0; i < natoms; ++i) {
    if (owner[i] == Iproc) mine.insert(mine.end(), list + orbitalOffsets[i], list + orbitalOffsets[i + 1]);
    fill[i + 1] = static_cast<int32_t>(mine.size());
  }
  qm_bCnm(M->table, Y, Q, offsets, M->col_list, M->row_start, members, clusterOffsets, mine.data(), fill.data(), natoms,
          nclusters);
  *C = M;
}

void qm_n1_BC1(SparseBlockMatrix** C, const double* const* Y, const double* const* Q, const int32_t* offsets,
               const int32_t* members, const int32_t* clusterOffsets, const int32_t* clusterAtoms,
               const int32_t* clusterAtomOffsets, const int32_t* atomOf, const int32_t* list, const int32_t* owner,
               int count, int nclusters) {
  std::vector<int32_t> rows(count + 1), heights(count + 1), rowOwner(std::max(count, 1));
  for (int k = 0; k <= count; ++k) heights[k] = k;
  for (int k = 0; k < count; ++k) rowOwner[k] = owner[atomOf[list[k]]];
  qm_kCnm1(nullptr, rows.data(), clusterAtoms, clusterAtomOffsets, clusterOffsets, list, count, nclusters);
  std::vector<int32_t> cols(std::max(rows[count], 1));
  qm_kCnm1(cols.data(), rows.data(), clusterAtoms, clusterAtomOffsets, clusterOffsets, list, count, nclusters);
  SparseBlockMatrix* M = owned(cols, rows, rowOwner.data(), offsets, heights.data(), count);
  // The owned rows alone: their entries lie behind one another in M, the
  // other rows having none.
  std::vector<int32_t> ownedRows{0}, ownedList;
  for (int k = 0; k < count; ++k)
    if (rowOwner[k] == Iproc) {
      ownedList.push_back(list[k]);
      ownedRows.push_back(ownedRows.back() + M->row_start[k + 1] - M->row_start[k]);
    }
  qm_bCnm1(M->table, Y, Q, offsets, M->col_list, ownedRows.data(), members, clusterOffsets, ownedList.data(),
           static_cast<int>(ownedList.size()), nclusters);
  *C = M;
}

}  // namespace qv
