// Kohn-Sham SCF of one free, spherical atom in its own basis block, for the
// initial guess: radial problems per angular momentum with fixed alpha and
// beta counts per radial orbital, exchange-correlation on a radial grid.
#pragma once
#include "dft/xc/functional_names.hpp"
#include "molecule/molecule_basis/basis_block.hpp"
#include "molecule/molecule_basis/ecp_input.hpp"

namespace qv {

// Returns the energy. kind: 0 non-relativistic, 1 scalar-relativistic. ecp,
// fit: may be null. b: nuclear-model exponent (0 point nucleus); c: speed of
// light. Per l (lmax + 1 pointers): na, nb alpha and beta electrons of each
// radial orbital; C orbital coefficients (n_l runs of n_l) and e energies,
// start values in, converged values out. fitc: coefficients of the fit
// block's s functions (with a fit block). fitxc != 0: Coulomb and
// exchange-correlation through the fitted density.
double atomic(int Z, int kind, const EcpEntry* ecp, const FunctionalDescriptor* f, const AtomicBasisBlock* block,
              const AtomicBasisBlock* fit, double b, double c, double* const* na, double* const* nb,
              double* const* C, double* const* e, double* fitc, int fitxc);

}  // namespace qv
