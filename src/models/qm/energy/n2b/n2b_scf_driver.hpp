// The hybrid-orbital SCF of the QM model on all processes (theory word
// QM_N2B): set-up and fixed terms, hybrid transforms and clusters, the SCF,
// its corrections, the relaxed gradient and the dipole.
#pragma once

#include <cstdint>

#include "models/qm/parameters/records.hpp"

namespace qv {

// On the master: E the energy (hartree) of the closed-shell molecule, the
// SCF's with the second-order and the shell-set-1 corrections; G (3 natoms,
// Eh/bohr) its gradient; M (3, au) the dipole, core and electronic. field
// read on the master. Collective. Refused before any work: a multiplicity
// other than 1 and an "iterations" value below 1 in $scf; an SCF, a
// second-order solve or a gradient response that does not converge gives
// no result (one line, status 1).
void qm_n2b_energy(double* E, double* G, double* M, const double* field, const double* xyz, const int32_t* Z,
                   const char* qmdata, const qm_rec::QmControl& ctrl, int natoms, int charge, int mult);

}  // namespace qv
