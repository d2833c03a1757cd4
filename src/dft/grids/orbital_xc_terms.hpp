// Terms of the Taylor expansion of the exchange-correlation energy about a
// reference density in the orbital basis, with stored weights: energies and
// potential matrices, the kernel applied once and the third derivatives
// applied twice to n density changes; the parametrised model potential's
// matrices and their parameter derivatives. Collective; inputs on the master,
// outputs complete on the master. closed != 0: Da (one spin's density) serves
// both spins and the beta outputs are cleared and left at zero.
#pragma once

#include "dft/xc/functional_names.hpp"
#include "dft/grids/grid_record.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"

namespace qv {

void gridU0bb(const MoleculeBlock* molecule, BasisBlock* basis, const GridBlock* grid, const double* weights,
              const double* Da, const double* Db, double* Fa, double* Fb, double* Ex, double* Ec,
              FunctionalDescriptor functional, int closed, int fine);
void gridU1bb(const MoleculeBlock* molecule, BasisBlock* basis, const GridBlock* grid, const double* weights,
              const double* Da, const double* Db, const double* D1a, const double* D1b, double* F1a, double* F1b,
              FunctionalDescriptor functional, int n, int closed, int fine);
void gridU2bb(const MoleculeBlock* molecule, BasisBlock* basis, const GridBlock* grid, const double* weights,
              const double* Da, const double* Db, const double* D1a, const double* D1b, double* F2a, double* F2b,
              FunctionalDescriptor functional, int n, int closed, int fine);
// Exchange of one spin from x = (rho, rho_x, rho_y, rho_z, tau):
// e = -C rho^(1/3) |grad rho|^2 / tau, C = 2^(1/3) (3/4) (3/pi)^(1/3) / 4;
// out = its five derivatives. 0 (and zeros) for rho < 1e-10 or tau <= 0.
double exT(const double* x, double* out);
// The parametrised potential's matrices F_s = sum w v(u_s; p) phi phi^T.
void gridV0bb(const MoleculeBlock* molecule, BasisBlock* basis, const GridBlock* grid, const double* weights,
              const double* Da, const double* Db, double* Fa, double* Fb, FunctionalDescriptor functional, int closed,
              int fine);
// dp[k] = d/dp_k sum_s tr(X_s F_s(p)) (npar values).
void gridV0bb_g(const MoleculeBlock* molecule, BasisBlock* basis, const GridBlock* grid, const double* weights,
                const double* Da, const double* Db, const double* Xa, const double* Xb, double* dp,
                FunctionalDescriptor functional, int closed, int fine);

}  // namespace qv
