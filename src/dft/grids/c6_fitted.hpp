// Nonlocal C6 dispersion (model type 4) on a fitted density rho = sum c chi
// over the fit basis: the four point quantities projected on the fit
// functions, the potential vector of given point potentials, the nuclear
// gradient with the partition derivatives, and the density records at every
// grid point. Collective: inputs on the master, outputs complete there.
#pragma once

#include "dft/xc/functional_names.hpp"
#include "dft/grids/grid_record.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"

namespace qv {

// d6 (four vectors of nbf) = sum_p w q_k chi_mu on the fine grid.
void gridD6a(const MoleculeBlock* molecule, BasisBlock* basis, const GridBlock* grid, const double* weights,
             double* d6, const double* c, FunctionalDescriptor functional);
// vout_mu = d/dc_mu sum_p w p.q with p_k = sum u6[k] chi (u6 held fixed).
void gridV6a(const MoleculeBlock* molecule, BasisBlock* basis, const GridBlock* grid, const double* weights,
             const double* u6, const double* c, double* vout, FunctionalDescriptor functional);
// G (3 natom) += d/dR sum_p w p.q, the analytic partition's weights and
// their derivatives computed here (other partitions stop the run); turn != 0
// adds the change through the turn of each atom's sphere axes (grid_turns).
void gridEx6a(const MoleculeBlock* molecule, BasisBlock* basis, const GridBlock* grid, const double* u6,
              const double* c, double* G, FunctionalDescriptor functional, int turn);
// out (4 per point of the grid fine selects): rho and its gradient.
void gridDra(const MoleculeBlock* molecule, BasisBlock* basis, const GridBlock* grid, double* out, const double* c,
             int fine);

}  // namespace qv
