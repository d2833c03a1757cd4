// Exchange-correlation terms of the DFT_N4 model on the molecular grid, for
// orbital-basis densities in packed records. Collective; the master alone
// reads and writes records and prints. closed = 1: the alpha density
// stands for each spin and only the alpha records are used.
#pragma once

#include "dft/xc/functional_names.hpp"
#include "dft/grids/xc_batches.hpp"

namespace qv {

// Fa (Fb) = the exchange-correlation matrices of the densities, replacing
// the records; energies[3] = exchange, (semi)local correlation, local term
// of the VV correlation model (hartree). build != 0: the grid is first made
// adaptively from these densities and rewritten (with weights1 named, both
// point sets). new_weights != 0: the point weights are computed (and stored
// under the weights records that are named), else read from weights.
// kept: the grid's basis values kept between calls (gridFbb).
void dfn4_FXC(const char* Fa, const char* Fb, const char* Da, const char* Db, const char* molecule,
              const char* basis, const char* grid, const char* weights, const char* weights1,
              const FunctionalDescriptor* functional, double* energies, int closed, int build, int new_weights,
              XcKept* kept = nullptr);
// Fax (Fbx) += the exchange-correlation kernel about Da (Db) applied to the
// nvec first-order densities of Dax (Dbx), packed matrices one after
// another, on the fine point set with its stored weights. closed: one
// perturbation for both spins, only the alpha records.
void dfn4_F1XC(const char* Fax, const char* Fbx, const char* Dax, const char* Dbx, const char* Da, const char* Db,
               const char* molecule, const char* basis, const char* grid, const char* weights,
               const FunctionalDescriptor* functional, int nvec, int closed);
// gradient += dE_xc/dR (hartree/bohr), the derivatives of the point weights
// included; turn != 0: and the turn of the spheres (gridEbbx; 0 for checks
// that difference on one kept grid).
void dfn4_ExXC(const char* gradient, const char* Da, const char* Db, const char* molecule, const char* basis,
               const char* grid, const FunctionalDescriptor* functional, int closed, int turn);

// hessian (leading 3A(3A+1)/2 doubles, packed) += d2E_xc/dR dR at fixed
// density, the point weights' derivatives included; turn != 0: and the
// second derivative through the turn of the spheres (gridEbbxy; 0 for checks
// that difference on one kept grid).
void dfn4_ExyXC(const char* hessian, const char* Da, const char* Db, const char* molecule, const char* basis,
                const char* grid, const FunctionalDescriptor* functional, int closed, int turn);
// Fax (Fbx) first 3A packed matrices += the nuclear derivatives of each
// spin's exchange-correlation matrix at fixed density; turn as dfn4_ExyXC.
void dfn4_FxXC(const char* Fax, const char* Fbx, const char* Da, const char* Db, const char* molecule,
               const char* basis, const char* grid, const FunctionalDescriptor* functional, int closed, int turn);

}  // namespace qv
