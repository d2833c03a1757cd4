// Nuclear gradient of the exchange-correlation energy of fitted densities on
// the fine grid, with the partition and its derivatives computed at every
// point. Collective: inputs on the master (others may pass null), the
// contributions added to the master's gradient.
#pragma once

#include "dft/xc/functional_names.hpp"
#include "dft/grids/grid_record.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"

namespace qv {

// grad (nvec sets of 3 natom) += dE_xc/dR of each density set (ca, cb at
// v nfit); atd: partition density of the fitted-atom partition; turn as
// gridE2ax.
void gridEax(const MoleculeBlock* molecule, BasisBlock* fitbasis, const GridBlock* grid, const double* ca,
             const double* cb, const double* atd, double* grad, FunctionalDescriptor functional, int nvec, int closed,
             int turn);
// grad += the gradient of sum w [f(rho0) + V1.du (+ du.V2.du / 2)], the
// functional expanded to the descriptor's order about the reference c0 (each
// spin; also the partition density) for the deviations ca, cb; turn as
// gridE2ax.
void gridED2ax(const MoleculeBlock* molecule, BasisBlock* fitbasis, const GridBlock* grid, const double* ca,
               const double* cb, const double* c0, double* grad, FunctionalDescriptor functional, int closed,
               int turn);

// vax (and vbx when open; nvec sets of 3 natom vectors of nfit, vector
// 3a + d) = d/dR of the potential vectors of gridVa (overwritten); turn != 0:
// with the change through the turn of the spheres (grid_turns).
void gridVax(const MoleculeBlock* molecule, BasisBlock* fitbasis, const GridBlock* grid, const double* ca,
             const double* cb, const double* atd, double* vax, double* vbx, FunctionalDescriptor functional, int nvec,
             int closed, int turn);
// hess (nvec packed Hessians over 3 natom) += the explicit second derivatives
// of sum w f (the coefficients held fixed); turn != 0: with the second
// derivative through the turn of the spheres (xc_turn_hessian).
void gridEaxy(const MoleculeBlock* molecule, BasisBlock* fitbasis, const GridBlock* grid, const double* ca,
              const double* cb, const double* atd, double* hess, FunctionalDescriptor functional, int nvec,
              int closed, int turn);
// grad += the gradient of sum w [f(u) + V1.x + (V2.y).y / 4] for the
// densities u (ca, cb), x (cxa, cxb) and y (cya, cyb); turn != 0: with the
// change through the axes of the spheres, which turn with the molecule on a
// grid built at this structure (grid_axes_gradient).
void gridE2ax(const MoleculeBlock* molecule, BasisBlock* fitbasis, const GridBlock* grid, const double* ca,
              const double* cb, const double* cxa, const double* cxb, const double* cya, const double* cyb,
              const double* atd, double* grad, FunctionalDescriptor functional, int nvec, int closed, int turn);

}  // namespace qv
