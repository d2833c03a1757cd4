// The distributed MM0 three- and four-centre terms: tuples anchored at this
// process's atoms (i mod Nproc), formed from the bond rows and the neighbour
// rows (a neighbour arm has kind 0), added into full-length arrays the
// caller sums over the processes. Lists as in mm0_n2_pairs.hpp.
#pragma once
#include <cstdint>

namespace qv {

// Three-centre energy (hartree; gradient added when g is given): two bonded
// arms, or a bonded and a neighbour arm, of a vertex with a flagged ec row.
// x is handed through and not read.
void mm_n1_E0r3(double* E, double* g, const double* xyz, const int32_t* types, const int32_t* bond_atom,
                const int32_t* bond_kind, double x, const int32_t* bond_start, const int32_t* near_atom,
                const int32_t* near_start, const unsigned char* block, int n);
// Three-centre charge transfer over two bonded arms with a flagged qc row:
// with g null adds the charges to Q; with g given the gradient of
// sum_a s_a Q_a, the weights s in the first argument. The neighbour rows
// are not read.
void mm_n1_Q0r3(double* Q, double* g, const double* xyz, const int32_t* types, const int32_t* bond_atom,
                const int32_t* bond_kind, const int32_t* bond_start, const int32_t* near_atom,
                const int32_t* near_start, const unsigned char* block, int n);
// Four-centre energy: stars of three bonded arms with a flagged et row and
// chains with at most one non-bonded link with a flagged ez row.
void mm_n1_E0r4(double* E, double* g, const double* xyz, const int32_t* types, const int32_t* bond_atom,
                const int32_t* bond_kind, double x, const int32_t* bond_start, const int32_t* near_atom,
                const int32_t* near_start, const unsigned char* block, int n);

}  // namespace qv
