// Derivatives of the parametrised model potential's matrices V(D) = sum w
// v(u_D) phi phi^T (gridV0bb, one spin's density D serving both spins) on a
// stored grid: the response to a change of the density, and the nuclear
// derivative at fixed density with the points moving with their atoms.
// Closed shell, the forms VGGA, VGGA#1 and VT2; collective, inputs
// on the master, outputs complete on the master (packed lower triangles).
#pragma once

#include "dft/grids/grid_record.hpp"
#include "dft/xc/functional_names.hpp"
#include "molecule/molecule_basis/basis_input.hpp"

namespace qv {

// adjoint = 0: F1 = d/dt V(D + t P) at t = 0; 1: F1 = the adjoint, with
// tr(X F1) = tr(P dV(D + t X)/dt) for every X.
void gridV0bb_k(BasisBlock* basis, const GridBlock* grid, const double* weights, const double* D, const double* P,
                double* F1, const FunctionalDescriptor& functional, int adjoint);
// gradient (3 natom, atom-major) += d tr(P V(D)) / dR with D and P fixed;
// moving = 0: the stored weights kept; 1: the partition's weights and their
// derivatives at every point (weights not read, may be null).
void gridV0bb_x(BasisBlock* basis, const GridBlock* grid, const double* weights, const double* D, const double* P,
                double* gradient, const FunctionalDescriptor& functional, int moving);

// The same over records (packed, master): F1 from the stored weights;
// gradient (master, 3 natom) += the derivative with the weights moving.
void df_V0nn_k(const char* molecule, const char* basis, const char* functional, const char* grid, const char* weights,
               const char* D, const char* P, const char* F1, int adjoint);
void df_V0nn_x(const char* molecule, const char* basis, const char* functional, const char* grid, const char* D,
               const char* P, double* gradient);

}  // namespace qv
