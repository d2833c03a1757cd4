// The two-body valence model of the tasks DF1_N4 (full = 0: the reference
// energy and the one-body matrix) and DF2_N4, DF2_E_N4 (full = 1: also the
// pair kernels R, V, Z and the model SCF, whose orbitals go to Ca, Cb):
// the "$energy", "$mbf" and "$e2r6" groups behind "mbf>". Reads the input
// group "bf" (key read: empty, "-" for the deck, or a file of "$at_c"
// blocks). Collective; the master reads and writes records and prints.
// Returns (on the master) the reference energy E0 of the model, the
// Kohn-Sham energy at the density of the orbitals it was built from.
#pragma once

#include "dft/xc/functional_names.hpp"

namespace qv {

double dfn4_E2B(const char* molecule, const char* basis, const char* ecp, const char* grid, const char* Fo,
                const char* RJo, const char* RKo, const char* Rxo, const char* Rzo, const char* R6o, const char* S,
                const char* H, const char* T, const char* Sxyz, const char* Ca, const char* Cb, const char* Da,
                const char* DJ, const char* FJ, const char* FKa, const char* Fa, const char* Dax, const char* Dbx,
                const char* Fax, const char* Fbx, const char* QNN, const char* Kll, const char* W, const char* W1,
                const FunctionalDescriptor* functional, int Na, int Nb, int full);

}  // namespace qv
