// Neighbour lists: for n atoms with positions xyz (3 doubles each) and radii
// R (one per atom), compressed rows of the atoms j with |r_i - r_j| below
// R_i + R_j. offsets: n + 1 int32, row i at columns[offsets[i] ..
// offsets[i+1]-1], ascending; the list is symmetric. Every builder is called
// twice: with a null column array to size the list (the total is returned),
// then with the column array and the same offsets.
#pragma once
#include <cstdint>

namespace qv {

struct Mm0Data;

// Cell-sorted, collective over all processes (same xyz and radii on each):
// d^2 < (R_i + R_j)^2; withSelf != 0 lists i in its own row. The count call
// leaves this process's start offsets in offsets; the fill call leaves the
// global offsets and the whole list on every process.
int Krr_n1p(int32_t* columns, int32_t* offsets, const double* xyz, const double* radii, int n, int withSelf);
// The same on one process; the count call leaves the row offsets.
int Krr_n1(int32_t* columns, int32_t* offsets, const double* xyz, const double* radii, int n, int withSelf);
// All pairs, one process: d^2 <= (R_i + R_j)^2, i always in its own row. The
// count call leaves the row lengths in offsets[0 .. n-1]; the fill call turns
// them into offsets (offsets[n] = total).
int Krr_n2(int32_t* columns, int32_t* offsets, const double* xyz, const double* radii, int n);

// Cell indices (x, y, z per atom) of cubes of the given edge from the lowest
// coordinates minus edge/2; an edge of 0 puts every atom in cell 0.
void krr_ixyz(int32_t* cells, const double* xyz, int n, double edge);
// The traversal of the sorted order (order: atoms by cell, z, y, x). In a
// count call (columns null) positions[i] counts the entries of row i; in a
// fill call each entry goes to columns[positions[i]++]. Only the atoms at
// sorted positions p with p mod nproc = iproc are tested.
void krr_xyz(int32_t* columns, int32_t* positions, const double* xyz, const double* radii, const int32_t* cells,
             const int32_t* order, int n, int withSelf, int iproc, int nproc);
// Within one run of equal z (xy0) or of equal z and y (x0), and between two
// such runs whose keys differ by one (xy1, x1); half-open ranges of order.
void krr_xy0(int32_t* columns, int32_t* positions, const double* xyz, const double* radii, const int32_t* cells,
             const int32_t* order, int first, int last, int withSelf, int iproc, int nproc);
void krr_xy1(int32_t* columns, int32_t* positions, const double* xyz, const double* radii, const int32_t* cells,
             const int32_t* order, int aFirst, int aLast, int bFirst, int bLast, int iproc, int nproc);
void krr_x0(int32_t* columns, int32_t* positions, const double* xyz, const double* radii, const int32_t* cells,
            const int32_t* order, int first, int last, int withSelf, int iproc, int nproc);
void krr_x1(int32_t* columns, int32_t* positions, const double* xyz, const double* radii, const int32_t* cells,
            const int32_t* order, int aFirst, int aLast, int bFirst, int bLast, int iproc, int nproc);
// The atoms of one cell, and of cell A against cell B.
void krr_0(int32_t* columns, int32_t* positions, const double* xyz, const double* radii, const int32_t* order,
           int first, int last, int withSelf, int iproc, int nproc);
void krr_1(int32_t* columns, int32_t* positions, const double* xyz, const double* radii, const int32_t* order,
           int aFirst, int aLast, int bFirst, int bLast, int iproc, int nproc);

// The MM0 pair table: per atom, width partner slots (-1 empty) and, when
// kinds is given, their bond kinds (0 for a distance partner): the bonded
// partners with a bonded pair term (bonded: bondWidth partners per atom, a
// negative one ends the row; bondKinds their kinds), then every other atom
// within the mean of the two type radii (all of them when that mean is not
// positive). width < 1 only counts. Returns the largest number of partners.
int mm0_Krr(int32_t* list, int32_t* kinds, const int32_t* bonded, const int32_t* bondKinds, const double* xyz,
            const int32_t* types, const Mm0Data* parameters, int width, int bondWidth, int n);

}  // namespace qv
