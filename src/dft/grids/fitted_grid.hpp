// Grid construction and weights on a density fitted in the auxiliary basis.
#pragma once

#include "dft/xc/functional_names.hpp"
#include "dft/grids/grid_record.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"

namespace qv {

// Chooses the fine and coarse sphere size of every shell by integrating the
// exchange-correlation energy of the fitted density (ca, cb; atd: free-atom
// densities for the fitted-atom partition) on levels of increasing degree
// until a shell changes by no more than the accuracy; sets the axes, counts
// and maxdeg of the Grid on every process. With use43 the Slater exchange
// alone is measured. Collective; ca, cb, atd are read on the master.
void gridKa(const MoleculeBlock* molecule, BasisBlock* fitbasis, GridBlock* grid, const double* ca, const double* cb,
            const double* atd, FunctionalDescriptor functional, int closed, int fine);
// Final weights W (and coordinates X, or null) of every point of the fine or
// coarse grid, on the master: quadrature weight times the partition of the
// point's atom. Collective.
void gridWa(const MoleculeBlock* molecule, BasisBlock* fitbasis, const GridBlock* grid, double* W, double* X,
            const double* atd, int fine);

}  // namespace qv
