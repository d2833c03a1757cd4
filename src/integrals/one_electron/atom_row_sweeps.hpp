// The work division of the potential drivers: sweeps of atom rows, process
// p taking rows e = p, p + Nproc, ...; a row e pairs with every atom i <= e.
// Internal to the one-electron integrals.
#pragma once
#include <cstdint>

namespace qv {

struct BasisBlock;

namespace sweeps {

// Matrix form. For each own row e, row(strips, e) fills ncomp strips of
// nf_e x off[e+1] doubles (row-major, columns over the functions of atoms
// 0..e; cleared before the call). Each sweep the other processes send
// their strips and the master places them into the ncomp packed matrices of
// out (code 0, or antisymmetric when anti), adding when add is set.
template <class Row>
void matrices(double* out, const BasisBlock* basis, int ncomp, bool anti, bool add, Row row);

// Contracted form. Each sweep the master hands every process the density
// strips of its row (ndens packed matrices, symmetric or antisymmetric) and
// row(strips, e) contracts them; nothing is gathered here.
template <class Row>
void densities(const double* dens, const BasisBlock* basis, int ndens, bool anti, Row row);

}  // namespace sweeps
}  // namespace qv

#include "integrals/one_electron/atom_row_sweeps_impl.hpp"
