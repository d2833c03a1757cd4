// Exchange-correlation energy, Kohn-Sham matrices and their first-order
// response for orbital-basis density matrices (packed lower triangles,
// h = nbf (nbf + 1)/2 doubles), integrated with stored point weights (walk
// order). Collective: inputs are read on the master, results are complete on
// the master only (other processes may pass null outputs).
#pragma once
#include <cstdint>

#include "dft/xc/functional_names.hpp"
#include "dft/grids/grid_record.hpp"
#include "dft/grids/xc_batches.hpp"
#include "molecule/molecule_basis/basis_input.hpp"

namespace qv {

// energies[3] = exchange, correlation, nonlocal; Fa, Fb the potential
// matrices dE/dD of each spin (overwritten). restricted != 0: Da is each
// spin's density, only Fa is integrated and Fb (when another array) cleared.
// fine selects the grid, whose weights are given. kept (xc_batches.hpp):
// the basis values kept between calls on the same grid, weights, basis and
// functional level; the sums are the same to the bit with or without.
void gridFbb(double* energies, double* Fa, double* Fb, const double* Da, const double* Db, BasisBlock* basis,
             const GridBlock* grid, const double* weights, FunctionalDescriptor functional, int restricted, int fine,
             XcKept* kept = nullptr);
// Adds to F1a[l], F1b[l] (l < n, at l h) the kernel applied to the n changes
// D1a[l], D1b[l] about Da, Db, on the fine grid (weights of the fine grid).
void gridF1bb(double* F1a, double* F1b, const double* D1a, const double* D1b, const double* Da, const double* Db,
              BasisBlock* basis, const GridBlock* grid, const double* weights, FunctionalDescriptor functional,
              int restricted, int n);

}  // namespace qv
