// The distributed MM0 pair terms: each process visits its own atoms (i mod
// Nproc) and the pairs j < i of their bond and neighbour rows, adding into
// full-length arrays the caller sums over the processes. No messages.
#pragma once
#include <cstdint>

namespace qv {

// The lists every distributed MM0 kernel reads: the bond rows (both atoms of
// a bond list each other, with the bond order as kind) and the neighbour
// rows (without the atom itself and its bond partners), compressed rows.
struct Mm0Lists {
  const int32_t* bond_start = nullptr;  // n + 1
  const int32_t* bond_atom = nullptr;
  const int32_t* bond_kind = nullptr;
  const int32_t* near_start = nullptr;  // n + 1
  const int32_t* near_atom = nullptr;
};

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
