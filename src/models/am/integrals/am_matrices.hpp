// Reference matrices of the AM model over a molecule (atomic units). coords
// holds 3 doubles per atom, atoms one element block of "am_data" per atom
// (built by am_num), N the atom count; doubled != 0 selects the doubled
// basis (occupied sets, then virtual sets), else the plain basis. Matrices
// are packed lower triangles over the basis (am_basis.hpp).
#pragma once

#include "models/am/integrals/am_reference.hpp"

namespace qv {

// Overlap and kinetic energy (overwritten).
void am_Snn_1p(double* S, const double* coords, const AmEl* atoms, int N, int doubled);
void am_Tnn_1p(double* T, const double* coords, const AmEl* atoms, int N, int doubled);
// Core Hamiltonian from orbital energies over the plain basis (overwritten).
void am_H0nn_1p(double* H, const double* coords, const AmEl* atoms, int N);
// x, y, z about the origin: three packed matrices one after another.
void am_Srnn_1p(double* R, const double* coords, const AmEl* atoms, int N, int doubled);
// Adds the potential of every atom's core to V.
void am_Vnn_1p(double* V, const double* coords, const AmEl* atoms, int N, int doubled);
// Zeroth-order Fock matrix T + sum_k F0ijk(x) (overwritten); the third
// centres are all atoms for one-centre blocks or when allThird != 0, else
// the block's two atoms.
void am_F0nn_1p(double* F, const double* coords, const AmEl* atoms, int allThird, int N, int doubled, double x);
// E = sum E0 + sum_{A<B} Z_A Z_B / R_AB (+ sum Z_A F.R_A with a field).
void am_Uqq_1p(double* E, const double* coords, const double* field, const AmEl* atoms, int N);
// Z_a Z_b / R_ab, or (deriv) its gradient by R_a.
void am_Uqq(double* out, const double* Ra, const double* Rb, AmEl ea, AmEl eb, int deriv);
// E -= sum_{B<A} E_AB + 1/2 sum_A E_AA (reference-density pair energies).
void am_V0qq_1p(double* E, const double* coords, const AmEl* atoms, int N, double x);

}  // namespace qv
