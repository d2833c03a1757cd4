// The Coulomb energy of fixed MM0 charges on all processes: the bare 1/r
// over every pair in blocks of 128 atoms, and the list corrections that make
// it the model's screened interaction for the bond and neighbour pairs (or
// take it out for bonds whose row has kvb < 0). E (hartree), the gradient
// (3n) and the potential at every atom V (n) are added to; each process adds
// its share, the caller sums them. Lists as in mm0_n2_pairs.hpp.
#pragma once
#include <cstdint>

namespace qv {

// All pairs of Q_a Q_b / r_ab: block pairs (A < B) dealt out in order over
// the processes, the inner pairs of block B to process B mod Nproc.
void mm_n2_V00(double* E, double* g, double* V, const double* Q, const double* xyz, int n);
// The same sum with atom i (its pairs j < i) on process i mod Nproc.
void mm_n2_V00_1(double* E, double* g, double* V, const double* Q, const double* xyz, int n);
// The short-range corrections over the lists, this process's atoms.
void mm_n1_V00b(double* E, double* g, double* V, const double* Q, const double* xyz, const int32_t* types,
                const int32_t* bond_atom, const int32_t* bond_kind, const int32_t* bond_start,
                const int32_t* near_atom, const int32_t* near_start, const unsigned char* block, int n);
// Prints the box-tree Coulomb sum of the charges against the direct sum
// (energies, their difference, the gradient norm and the norm of the
// gradient difference) with its timers; every process, no messages of its own.
void mm_n1_V_test(const double* Q, const double* xyz, int n);

}  // namespace qv
