// Critical points of the electron density (print key DENSITY): Newton
// searches from every point of a 0.1 bohr box grid about the molecule.
#pragma once
#include <cstdint>

#include "molecule/molecule_basis/basis_input.hpp"

namespace qv {

// mode 1: the fitted density rec1 + rec2 (coefficients over basis); else the
// packed density matrix rec1. Prints the points with their density and
// Hessian eigenvalues (collective).
void Density(const char* molecule, const char* basis, const char* rec1, const char* rec2, int mode);
// Newton search for a critical point of the fitted density c (densext1) or
// the density of the packed matrix D (densext2) from r (replaced by the last
// point); f and H (packed xx, xy, yy, xz, yz, zz) at that point. 1 when a
// step of at most tol converged; 0 when the density is not positive, a
// curvature vanishes, a step exceeds `step`, the point leaves the sphere of
// radius `step` about its start, or 16 steps do not converge.
int32_t densext1(const BasisBlock* basis, const double* c, double* r, double* f, double* H, double tol, double step);
int32_t densext2(const BasisBlock* basis, const double* D, double* r, double* f, double* H, double tol, double step);

}  // namespace qv
