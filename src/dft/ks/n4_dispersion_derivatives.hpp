// Fixed-density nuclear second derivatives and derivative matrices of the
// nonlocal C6 dispersion energy of the DFT_N4 model. Collective; the master
// alone reads and writes records; closed = 1: the total density is twice the
// alpha density and only the alpha records are used. The point weights and
// their derivatives are recomputed from the molecule record at each call.
// With turn != 0 (read on the master) the points turn with their atoms'
// spheres (grid_axes), as in the gradient dfn4_ExC6; with 0 they keep the
// axes.
#pragma once

#include "dft/xc/functional_names.hpp"

namespace qv {

// hessian (leading 3N(3N+1)/2 doubles, packed; hartree/bohr^2) += d2E6/dRdR
// at fixed density matrices, the points moving with their atoms and, with
// turn != 0, turning with their spheres; the first point set for a nonzero
// selector, else the second.
void dfn4_ExyC6(const char* hessian, const char* Da, const char* Db, const char* molecule, const char* basis,
                const char* grid, const FunctionalDescriptor* functional, int closed, int selector, int turn);
// Fax (and Fbx when open), matrix x (x < 3N, packed at x N(N+1)/2) += the
// derivative of the dispersion potential matrix by nuclear coordinate x at
// fixed density matrices; further matrices of the stacks are untouched.
void dfn4_FxC6(const char* Fax, const char* Fbx, const char* Da, const char* Db, const char* molecule,
               const char* basis, const char* grid, const FunctionalDescriptor* functional, int closed, int selector,
               int turn);

}  // namespace qv
