// The B C product over the sparse orbital-by-atom layout and its chain
// rule. A member atom of an orbital's group missing from the row's pattern
// means the pattern came from another builder: one line, and the run stops.
//
// Tests: tests/models/qm/hybrid/hybrid_coefficients_test.cpp (patterns, the
// blocks against the dense product, the chain rule against central
// differences).
#include "models/qm/hybrid/hybrid_coefficients.hpp"

#include <algorithm>
#include <vector>

#include "runtime/process.hpp"

namespace qv {

namespace {

// Builds the atom pattern of sparse orbital rows, fills its blocks with B C and carries a gradient
// on those blocks back to B and C. The product and its chain rule share one walk, which takes a
// position to its group by binary search and a hybrid to its atom by a scan, so both visit the
// same terms. The pattern must be built first, from atom lists that cover the groups' members, or
// the walk stops the run. The search passes over empty groups: offsets 0, 3, 3, 7 and p = 3 give
// group 2.
int group_of(int p, const int32_t* groupOffsets, int G) {
  return static_cast<int>(std::upper_bound(groupOffsets, groupOffsets + G + 1, p) - groupOffsets) - 1;
}

// The atom of hybrid h (offsets ascending; h below the last entry).
int atom_of(int h, const int32_t* offsets) {
  // Equal neighbouring offsets are stepped over, so an atom with no functions is not returned:
  // offsets 0, 4, 4, 9 and h = 4 give atom 2.
  int D = 0;
  while (offsets[D + 1] <= h) ++D;
  return D;
}

// The walk over the orbitals t of row rho, their members s and the
// member's entry: f(t, g, c, s, D, local, entry).
template <class F>
void walk(const int32_t* offsets, const int32_t* cols, const int32_t* rows, const int32_t* members,
          const int32_t* groupOffsets, const int32_t* list, int first, int count, int rho, int G, F f) {
  for (int t = 0; t < count; ++t) {
    // c is the orbital's column in its group's square coefficient matrix: with groupOffsets 0, 3,
    // 7, position 5 is column 2 of group 1.
    const int p = list[first + t], g = group_of(p, groupOffsets, G), c = p - groupOffsets[g];
    for (int s = 0; s < groupOffsets[g + 1] - groupOffsets[g]; ++s) {
      const int h = members[groupOffsets[g] + s], D = atom_of(h, offsets);
      int entry = -1;
      // The row is searched by atom number, so its entries may stand in any order.
      for (int e = rows[rho]; e < rows[rho + 1]; ++e)
        if (cols[e] == D) entry = e;
      if (entry < 0)
        stopf(" QM hybrid orbitals: orbital %d of block row %d has no entry for atom %d of its group\n", p + 1, rho + 1,
              D + 1);
      f(t, g, c, s, D, h - offsets[D], entry);
    }
  }
}

}  // namespace

// Takes the union of the atom lists of the row's groups. A first call with null cols gives
// rowOffsets[R], the length cols needs in the second; a row without orbitals gets an empty range.
void qm_kCnm(int32_t* cols, int32_t* rowOffsets, const int32_t* atomLists, const int32_t* atomListOffsets,
             const int32_t* groupOffsets, const int32_t* list, const int32_t* listOffsets, int R, int G) {
  rowOffsets[0] = 0;
  for (int rho = 0; rho < R; ++rho) {
    std::vector<int32_t> atoms;
    for (int k = listOffsets[rho]; k < listOffsets[rho + 1]; ++k) {
      const int g = group_of(list[k], groupOffsets, G);
      atoms.insert(atoms.end(), atomLists + atomListOffsets[g], atomLists + atomListOffsets[g + 1]);
    }
    std::sort(atoms.begin(), atoms.end());
    // Orbitals of one group repeat its list and different groups can share atoms: lists 0, 2 and
    // 2, 3 leave 0, 2, 3, one block per atom. unique needs the sorted order made above.
    atoms.erase(std::unique(atoms.begin(), atoms.end()), atoms.end());
    if (cols) std::copy(atoms.begin(), atoms.end(), cols + rowOffsets[rho]);
    rowOffsets[rho + 1] = rowOffsets[rho] + static_cast<int32_t>(atoms.size());
  }
}

// A row holds one orbital and thus one group, so the group's atom list is copied as it stands,
// without sorting.
void qm_kCnm1(int32_t* cols, int32_t* rowOffsets, const int32_t* atomLists, const int32_t* atomListOffsets,
              const int32_t* groupOffsets, const int32_t* list, int R, int G) {
  rowOffsets[0] = 0;
  for (int rho = 0; rho < R; ++rho) {
    const int g = group_of(list[rho], groupOffsets, G), len = atomListOffsets[g + 1] - atomListOffsets[g];
    if (cols) std::copy_n(atomLists + atomListOffsets[g], len, cols + rowOffsets[rho]);
    rowOffsets[rho + 1] = rowOffsets[rho] + len;
  }
}

namespace {

// Clears the entry blocks of row rho (r x n_D each) when it has orbitals.
void clear_row(double* const* blocks, const int32_t* offsets, const int32_t* cols, const int32_t* rows, int rho,
               int r) {
  if (r == 0) return;
  for (int e = rows[rho]; e < rows[rho + 1]; ++e)
    std::fill_n(blocks[e], r * (offsets[cols[e] + 1] - offsets[cols[e]]), 0.0);
}

// Clears before adding, because several hybrids of a group can sit on one atom and then add to the
// same row of the same block.
void product_row(double* const* blocks, const double* const* B, const double* const* C, const int32_t* offsets,
                 const int32_t* cols, const int32_t* rows, const int32_t* members, const int32_t* groupOffsets,
                 const int32_t* list, int first, int r, int rho, int G) {
  clear_row(blocks, offsets, cols, rows, rho, r);
  walk(offsets, cols, rows, members, groupOffsets, list, first, r, rho, G,
       [&](int t, int g, int c, int s, int D, int local, int e) {
         const int nD = offsets[D + 1] - offsets[D], m = groupOffsets[g + 1] - groupOffsets[g];
         // C_g is stored by columns, so member s of orbital c is at s + c m, while the entry block
         // is stored by rows: with nD = 4, orbital t = 2 starts at element 8.
         const double w = C[g][s + c * m];
         const double* b = B[D] + local * nD;
         double* row = blocks[e] + t * nD;
         for (int a = 0; a < nD; ++a) row[a] += w * b[a];
       });
}

}  // namespace

void qm_bCnm(double* const* blocks, const double* const* B, const double* const* C, const int32_t* offsets,
             const int32_t* cols, const int32_t* rows, const int32_t* members, const int32_t* groupOffsets,
             const int32_t* list, const int32_t* listOffsets, int R, int G) {
  for (int rho = 0; rho < R; ++rho)
    product_row(blocks, B, C, offsets, cols, rows, members, groupOffsets, list, listOffsets[rho],
                listOffsets[rho + 1] - listOffsets[rho], rho, G);
}

// Passing first = rho and a count of 1 keeps t at 0, so a block is a single row of nD values.
void qm_bCnm1(double* const* blocks, const double* const* B, const double* const* C, const int32_t* offsets,
              const int32_t* cols, const int32_t* rows, const int32_t* members, const int32_t* groupOffsets,
              const int32_t* list, int R, int G) {
  for (int rho = 0; rho < R; ++rho)
    product_row(blocks, B, C, offsets, cols, rows, members, groupOffsets, list, rho, 1, rho, G);
}

// Applies the transpose of the product term by term: a term w b added to a row becomes w y for the
// hybrid's column in GB and the dot product of y and b for the coefficient in GC. Nothing is
// cleared here, so the caller sets the starting values.
void qm_bGnm(double* const* GB, double* const* GC, const double* const* B, const double* const* C,
             const double* const* Y, const int32_t* offsets, const int32_t* cols, const int32_t* rows,
             const int32_t* members, const int32_t* groupOffsets, const int32_t* list, const int32_t* listOffsets,
             int R, int G) {
  for (int rho = 0; rho < R; ++rho)
    walk(offsets, cols, rows, members, groupOffsets, list, listOffsets[rho], listOffsets[rho + 1] - listOffsets[rho],
         rho, G, [&](int t, int g, int c, int s, int D, int local, int e) {
           const int nD = offsets[D + 1] - offsets[D], m = groupOffsets[g + 1] - groupOffsets[g];
           const double* y = Y[e] + t * nD;
           const double* b = B[D] + local * nD;
           double* gb = GB[D] + local * nD;
           const double w = C[g][s + c * m];
           double yb = 0.0;
           for (int a = 0; a < nD; ++a) yb += y[a] * b[a], gb[a] += w * y[a];
           GC[g][s + c * m] += yb;
         });
}

}  // namespace qv
