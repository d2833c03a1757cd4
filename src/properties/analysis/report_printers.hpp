// The populations of the s-type fit functions of the fitted density and the
// shape of the integration grid.
#pragma once

namespace qv {

// Master: per atom the alpha, beta, total, spin and deformation (less the
// free atoms' "atomic_d") populations carried by its l = 0 functions of
// "Basis2" with the coefficients "da" and "db", and the atom totals.
void prfit();
// Master (others return): per grid centre the angular points of each radial
// shell of "Grid".
void prgrid();

}  // namespace qv
