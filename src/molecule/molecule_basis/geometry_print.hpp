// Geometry in the report: Cartesian coordinates with formula and bonded
// distances, the molecule written back as an input group behind a prefix
// (Cartesian or Z-matrix form, so that it can be cut out and read again),
// and sets of vectors in blocks of five columns.
#pragma once
#include <cstdint>
#include <cstdio>

namespace qv {

struct MoleculeBlock;

// n atoms (z, xyz in bohr) in angstrom on standard output; full != 0 and
// n > 1 add the formula and the table of bonded distances.
void prcoord(const int32_t* z, const double* xyz, int n, int full);
// The block as a molecule input group, each line behind prefix; cartesian
// != 0 forces the Cartesian form, 0 takes the Z-matrix form when the block
// carries one. Lengths in angstrom, or bohr when the block asks for it.
void przmat(FILE* stream, const MoleculeBlock* block, const char* prefix, int cartesian);
// Bond list of one atom ("  k=2,3(2)", 1-based) from k slots per atom, and a line end.
void prn_conn_1(FILE* stream, const int32_t* bonds, const int32_t* orders, int k, int atom);
// n vectors of m components (vector j at V + j m) in blocks of five columns;
// e null or one value per vector.
void prvec(const double* V, const double* e, int m, int n);

}  // namespace qv
