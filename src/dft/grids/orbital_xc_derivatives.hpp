// Nuclear derivatives of the exchange-correlation energy of orbital-basis
// density matrices on the fine grid, with the derivatives of the partition
// recomputed at every point (no stored weights). Collective: on the master
// the results are added to the arrays given, elsewhere they start from zero
// (other processes may pass null); restricted != 0: Da is each spin's density.
#pragma once

#include "dft/xc/functional_names.hpp"
#include "dft/grids/grid_record.hpp"
#include "molecule/molecule_basis/basis_input.hpp"

namespace qv {

// gradient (3 natom) += dE_xc/dR; turn != 0: with the change through the
// axes of the spheres, which turn with the molecule on a grid built at this
// structure (grid_axes_gradient, grid_turns).
void gridEbbx(double* gradient, const double* Da, const double* Db, BasisBlock* basis, const GridBlock* grid,
              FunctionalDescriptor functional, int restricted, int turn);
// Fxa, Fxb (3 natom packed matrices, coordinate K at K h) += dF/dR_K; turn
// != 0: with the change through the turn of the spheres.
void gridFbbx(double* Fxa, double* Fxb, const double* Da, const double* Db, BasisBlock* basis, const GridBlock* grid,
              FunctionalDescriptor functional, int restricted, int turn);
// hessian (packed lower triangle over 3 natom coordinates) += d2E_xc/dR dR;
// turn != 0: with the second derivative through the turn of the spheres
// (xc_turn_hessian).
void gridEbbxy(double* hessian, const double* Da, const double* Db, BasisBlock* basis, const GridBlock* grid,
               FunctionalDescriptor functional, int restricted, int turn);

}  // namespace qv
