// The four-component Kohn-Sham step with spin-orbit coupling in the basis of
// n real scalar functions (large component directly, small component by
// kinetic balance). Record layouts: records.hpp. Every routine is called by
// every process (integrals, grid and eigensolvers are collective); records
// are read and written on the master.
#pragma once

namespace qv {

// "test.S", "test.T" and the five potential blocks of the V record (nuclear
// attraction plus the Coulomb-type matrices of the fitted Coulomb and
// exchange-correlation coefficients). Without a density record (null) the
// coefficients are the fit record's; with one they come from its density
// through the metric record, the functional and the grid. The molecule and
// basis names are accepted and not used ("Molecule", "Basis", "Basis2").
void VDF4so(const char* V, const char* T, const char* S, const char* D, const char* metric, const char* fit,
            double cut, const char* molecule, const char* basis, const char* fitbasis, const char* grid,
            const char* weights);
// Two-step diagonalisation: the real large/small problem of dimension 2n
// without spin-orbit coupling, then the complex spin-orbit problem of
// dimension 4n in the basis of its solutions; prints "e:" and writes the
// spinors (AO coefficients) and their energies. c needed on the master.
void diagF4nn(const char* V, const char* T, const char* S, const char* C, const char* e, int n, double c);
// H (packed complex Hermitian, order 2m) = eps (x) 1 - i (sigma_x (x) Zx +
// sigma_y (x) Zy + sigma_z (x) Zz) from the m energies and three packed
// antisymmetric m x m matrices; orbital k with spin alpha is index k, beta m + k.
void setF4so(double* H, const double* eps, const double* Zz, const double* Zx, const double* Zy, int m);
// The five density blocks of the first nocc spinors of the C record.
void occD4nn(const char* D, const char* C, int nocc, int n);

}  // namespace qv
