// The distributed MM0 pair terms: each process visits its own atoms (i mod
// Nproc) and the pairs j < i of their bond and neighbour rows, adding into
// full-length arrays the caller sums over the processes. No messages. The
// bond rows (compressed, n + 1 offsets) list both atoms of each bond of
// non-zero order with that order as kind; the neighbour rows hold the atoms
// within the mean r0 without the atom itself and its bond partners.
#pragma once
#include <cstdint>

namespace qv {

// Whether atom i is this process's (i mod Nproc = Iproc).
bool mm0_mine(int i);

// The two-body energy over the lists (hartree; gradient hartree/bohr added
// when g is given): a bond pair whose row has keb = 1 is the bond potential,
// every other listed pair -cq_i cq_j V_scr + F, no dispersion, no Hessian.
// x is handed through and not read.
void mm_n1_E0r2(double* E, double* g, const double* xyz, const int32_t* types, const int32_t* bond_atom,
                const int32_t* bond_kind, double x, const int32_t* bond_start, const int32_t* near_atom,
                const int32_t* near_start, const unsigned char* block, int n);
// The two-centre charge transfer over the lists: with g null adds the
// charges to Q; with g given adds the gradient of sum_a s_a Q_a, the
// weights s in the first argument.
void mm_n1_Q0r2(double* Q, double* g, const double* xyz, const int32_t* types, const int32_t* bond_atom,
                const int32_t* bond_kind, const int32_t* bond_start, const int32_t* near_atom,
                const int32_t* near_start, const unsigned char* block, int n);

}  // namespace qv
