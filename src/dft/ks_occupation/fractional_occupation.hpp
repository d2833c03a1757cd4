// The fractional-occupation Kohn-Sham SCF of closed shells ("$scf ttype" not
// 0): smeared (ttype > 0) or fixed (ttype < 0) occupations, fitted Coulomb
// and grid exchange-correlation, DIIS on the Fock matrix in the start
// orbitals. Collective; records written on the master.
#pragma once

#include "dft/xc/functional_names.hpp"
#include "runtime/records.hpp"

namespace qv {

// energy[0] (hartree); *occupied the number of occupied orbitals; counts
// (3) the core, valence and virtual counts of the atom-blocked functions of
// ttype -4 (else 0). Leaves "Ca", "ea", "oa", "Da", "Fa" of the last
// diagonalisation (ttype -4: the functions, the diagonal of the Fock
// matrix in them) and "Dipole", the moment of the last density. The field
// (the master's copy) adds field.mu to the energy. Returns the SCF time.
double EfoDF(const char* ecp, const rec::ScfSettings& scf, const FunctionalDescriptor& functional, double* energy,
             int* occupied, int* counts, int iterations, int grid_adapt, const double* field);
// Refusals, EfoDF, "ESCF", "Energy", "No" and, for a negative level other
// than -8 and -9, the molecular-basis-function block (df_Energy calls it for
// a non-zero ttype).
void FractionalOccupation(const rec::ScfSettings& scf, const FunctionalDescriptor& functional, const double* field,
                          int hamiltonian, int level, int grid_adapt);

}  // namespace qv
