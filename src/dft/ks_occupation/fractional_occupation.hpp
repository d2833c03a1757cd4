// The fractional-occupation Kohn-Sham SCF of closed shells ("$scf ttype" not
// 0): smeared (ttype > 0) or fixed (ttype < 0) occupations, fitted Coulomb
// and grid exchange-correlation, DIIS on the Fock matrix in the start
// orbitals. Collective; records written on the master.
#pragma once

#include "dft/xc/functional_names.hpp"

namespace qv {

// energy[0] (hartree); *occupied the number of occupied orbitals. Leaves
// "Ca", "ea", "oa", "Da", "Fa" of the last diagonalisation. Returns the SCF time.
double EfoDF(const char* ecp, const unsigned char* scf, const FunctionalDescriptor& functional, double* energy,
             int* occupied, int iterations, int grid_adapt);
// Refusals, EfoDF, "ESCF", "Energy" and "No" (the hook df_Energy calls for a
// non-zero ttype).
void FractionalOccupation(const unsigned char* scf, const FunctionalDescriptor& functional, int hamiltonian,
                          int level, int grid_adapt);

}  // namespace qv
