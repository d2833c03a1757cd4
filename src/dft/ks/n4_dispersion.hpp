// Nonlocal C6 dispersion terms of the DFT_N4 model: the double sum over
// pairs of grid points of the total density. Collective; the master alone
// reads and writes records. closed = 1: the total density is twice the
// alpha density and only the alpha records are used. Both builders add to
// what the records hold.
#pragma once

#include "dft/xc/functional_names.hpp"

namespace qv {

// E6 (master) = the dispersion energy on the first point set (weights from
// the weights record); c6, when given, the molecular C6 coefficient (master);
// Fa (and Fb when open) += the dispersion potential matrix.
void dfn4_FC6(const char* Fa, const char* Fb, const char* Da, const char* Db, const char* molecule, const char* basis,
              const char* grid, const char* weights, const FunctionalDescriptor* functional, double* e6, double* c6,
              int closed);
// Fax (and Fbx when open) += the first-order dispersion potential matrices of
// the m first-order densities (matrix k at double k np of each record), about
// the density (Da, Db), on the first point set for a nonzero selector, else
// on the second; weights: the weights record of that set.
void dfn4_F1C6(const char* Fax, const char* Fbx, const char* Dax, const char* Dbx, const char* Da, const char* Db,
               const char* molecule, const char* basis, const char* grid, const char* weights,
               const FunctionalDescriptor* functional, int m, int closed, int selector);
// gradient += dE6/dR at fixed density matrices, the point weights and the
// points moving with their atoms (weights recomputed here); turn != 0 adds
// the change through the turn of each atom's sphere axes (grid_turns), as
// a fresh grid at the moved structure takes them.
void dfn4_ExC6(const char* gradient, const char* Da, const char* Db, const char* molecule, const char* basis,
               const char* grid, const FunctionalDescriptor* functional, int closed, int turn);

}  // namespace qv
