// The DM typing task: atoms and bonds of a training set compared by their
// minimal-basis density blocks (distances in dm_type_distances.hpp), the
// block extraction and grouping, and the embedding of a distance matrix.
#pragma once
#include <cstdint>

namespace qv {

// One atom of the training set.
struct DmTypeAtom {
  double q;  // population: trace of the atom's diagonal block
  int32_t mol, atom, Z, L;
};
// One atom pair of bond index above the threshold; Za <= Zb.
struct DmTypeBond {
  double W;     // sum of the squared density elements between the atoms
  double v[3];  // r_a - r_b
  int32_t mol, a, b, Za, Zb, La, Lb;
};

// Functions of the n atoms (L[Z] per element, -1 none): returns nf and, with
// off, the n + 1 running offsets.
int dmt_nllq(int32_t* off, const int32_t* z, const int32_t* L, int n);
// The atoms' entries from the packed density D; prints each q.
int dmt_iim(DmTypeAtom* out, const double* D, const int32_t* off, const int32_t* z, const int32_t* L, int n, int mol);
// The pairs whose bond index exceeds the threshold; prints every index, a
// row of the molecule per line.
int dmt_ijm(DmTypeBond* out, const double* D, const double* xyz, const int32_t* off, const int32_t* z, const int32_t* L,
            double threshold, int n, int mol);
// Atom k's diagonal block as a packed triangle.
void dmt_dii1m(double* block, const double* D, const int32_t* off, int k);
// The block D(a, b), row index fastest.
void dmt_dij1m(double* block, const double* D, const int32_t* off, int a, int b);
// Runs of equal Z (atoms) or (Za, Zb) (bonds): the count and, with list, the
// count + 1 boundaries.
int dmt_ndiiq(int32_t* list, const DmTypeAtom* atoms, int count);
int dmt_ndijq(int32_t* list, const DmTypeBond* bonds, int count);
// Orders: atoms by Z then q, bonds by Zb, Za, then W.
int dmt_iicmp(const void* a, const void* b);
int dmt_ijcmp(const void* a, const void* b);
// The double-centred matrix B (packed, order n) of the squared distances S
// (strictly lower triangle, element (i, j), i > j, at i(i-1)/2 + j).
void anndist(double* B, const double* S, int n);
// Coordinates Y (n x k, a point's k values together) of n points with the
// squared distances S by classical scaling; collective, S on the master.
void XdistN3(double* Y, const double* S, int n, int k);

}  // namespace qv
