// Molecular basis functions assembled from the per-atom, per-l blocks, and
// atom blocks of basis matrices averaged into them. Basis order: atom by
// atom, l, radial function, 2l + 1 components innermost; the function order
// of a selection: atoms (in order or as listed), l, radial combination,
// components innermost.
#pragma once
#include <cstdint>

namespace qv {

// For every atom (rows[a] gives the block row of atom a; atoms are rows
// without a map) and l, adds x/(2l+1) sum_m A[(k,m),(k',m)] over the radial
// pairs k >= k' to the packed block of l: the component-averaged diagonal
// block of the packed basis matrix A.
void mbf_addln(double** const* blocks, const double* A, const int32_t* const* n, const int32_t* L, const int32_t* rows,
               int natoms, double x);
// B (N x selected, function after function, cleared first; N the basis of
// all natoms atoms): for every atom (or those of list, m of them) and l the
// count[a][l] combinations from row first[a][l] + extra[a][l] (absent arrays
// count 0) of C's square block, each expanded into its components; C absent:
// unit coefficients. Returns the number of functions written.
int64_t mbf_Cno(double* B, double** const* C, const int32_t* const* n, const int32_t* const* first,
                const int32_t* const* extra, const int32_t* const* count, const int32_t* L, const int32_t* list, int m,
                int natoms);
// w in the order of mbf_Cno: 1 / R[a][l][first + j] for each selected
// function, repeated for its components (R the mean radii). Returns the count.
int64_t mbf_wo(double* w, double** const* R, const int32_t* const* first, const int32_t* const* count,
               const int32_t* L, const int32_t* list, int m);

// occ in the order of the occupied selection (count table o): e[a][l] / (2
// (2l+1)) for each component of an occupied function, the valence electrons
// of l spread evenly over its spin orbitals. An o[a][l] other than 0 or 1
// stops naming the atom (from 1) and l. Returns the count written.
int64_t mbf_on(double* occ, const int32_t* const* o, const int32_t* const* e, const int32_t* L, int natoms);

// One atom's share of mbf_addln: for l = 0 .. L and radial pairs k >= r,
// table[l] (packed) += x/(2l+1) sum_m P[(offset + (l,k,m)), (offset +
// (l,r,m))], P packed; returns offset advanced past the atom's functions.
int64_t mbf_addln1(double* const* table, const double* P, const int32_t* n, int L, int64_t offset, double x);
// Its transpose without the factor: P[(offset + (l,k,m)), (offset +
// (l,r,m))] += table[l](k, r) / (2l+1) for every component m.
void mbf_addnl1(double* P, const double* const* table, const int32_t* n, int L, int64_t offset);

}  // namespace qv
