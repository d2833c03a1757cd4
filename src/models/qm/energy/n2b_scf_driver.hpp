// The hybrid-orbital SCF of the QM model on all processes (theory word
// QM_N2B): set-up and fixed terms, hybrid transforms and clusters, the SCF
// and its corrections.
#pragma once

#include <cstdint>

namespace qv {

// E (master): the energy (hartree) of the closed-shell molecule, the SCF's
// with the second-order and the shell-set-1 corrections; G and
// M (master, 3 natoms and 3 values) are left as given (a line says that the
// dipole is not computed). field read on the
// master. Collective. Refused before any work: a multiplicity other than 1,
// an "iterations" value below 1 and an "option" of 3 or more in $scf (its
// second-order method is not built yet); an SCF at its limit gives no
// result (one line, status 1).
void qm_n2b_energy(double* E, double* G, double* M, const double* field, const double* xyz, const int32_t* Z,
                   const char* qmdata, const char* qmctrl, int natoms, int charge, int mult);

}  // namespace qv
