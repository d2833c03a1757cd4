// Mulliken charges and spin populations of the atoms and Mayer bond orders of
// the atom pairs of an SCF wavefunction (print key BONDS).
#pragma once
#include <cstdint>

namespace qv {

// Collective. The na occupied alpha columns of Ca and the nb occupied beta
// columns of Cb over the overlap S (packed) of "Basis" on "Molecule" (the
// molecule and basis names are not used: those records are read). The master
// prints the charges, spins and the bond orders above 0.05. Returns the
// timer value of "bond order".
double bonds(const char* molecule, const char* basis, const char* S, const char* Ca, const char* Cb, int na, int nb,
             int restricted);
// One spin of the sums on M = S D (n x n, column by column): charges -= the
// gross populations of each atom, spins += them (sign >= 0) or -= (sign < 0),
// bond orders (packed lower triangle of the atoms) += 2 sum over mu of A and
// nu of B of M[nu, mu] M[mu, nu]. offsets: first function per atom (atoms + 1).
void bonds_add(const double* M, double* bond_orders, double* charges, double* spins, const int32_t* offsets, int n,
               int sign, int atoms);
// Charges and spins per atom, then for each atom the partners whose |order|
// is above the threshold, four a line; labels are the element symbol and
// its running count ("C6", "H1").
void bonds_print(const double* bond_orders, const double* charges, const double* spins, const int32_t* z, int atoms,
                 double threshold);

}  // namespace qv
