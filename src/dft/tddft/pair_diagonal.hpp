// The diagonal of the squared TDDFT matrix, Omega(p, p) = d_p^2 + d_p K(p, p)
// for every pair p = (i, a) of the excitation vectors (alpha block, then the
// beta block unless closed): the fitted Coulomb part of K from the fits of
// the pair densities and the exchange-correlation kernel at the fitted
// ground state on the pair densities phi_i phi_a, in one walk over the grid.
// The lowest-roots guard judges on it (the orbital-energy differences differ
// from it by the coupling, which the start vectors alone need not show).
// Collective; the result on the master.
#pragma once

#include "dft/tddft/tddft_vectors.hpp"
#include "dft/tddft/xc_response.hpp"
#include "dft/xc/functional_names.hpp"

namespace qv {

// omega[p] = Omega(p, p) (hartree^2) for the pairs of the L whose difference
// lies below top (hartree), d_p^2 for the others. cut, shift, invert: the
// fit's screening, its metric solver's shift and mode (as FD1DFa);
// atomic_d: the free-atom densities of the grid's partition.
void tddft_pair_diagonal(const XcResponseRecords& r, const TdOrbitals& o, const FunctionalDescriptor& functional,
                         const char* atomic_d, double cut, double shift, int invert, int closed, int N, int Na, int Nb,
                         double top, double* omega);

}  // namespace qv
