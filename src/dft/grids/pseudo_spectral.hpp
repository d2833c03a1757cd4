// Transfers between the orbital basis and an explicit list of points for the
// pseudo-spectral builds; each process handles the points it is given.
#pragma once

#include "molecule/molecule_basis/basis_input.hpp"

namespace qv {

// F (packed lower triangle) += sum_i v_i phi(r_i) phi(r_i)^T.
void grid_Fnn(double* F, const double* points, const double* v, BasisBlock* basis, int count, double threshold);
// Row i of X (count x nbf by columns) := sum_mu phi_mu(r_i) D(mu, .) (D by columns).
void grid_Drn(double* X, const double* D, const double* points, BasisBlock* basis, int count, double threshold);
// Column mu of F (nbf x nbf) += w_i phi_mu(r_i) (row i of Q) for every point i.
void grid_Frn(double* F, const double* Q, const double* points, const double* w, BasisBlock* basis, int count,
              double threshold);
// Row i of out (count x nbf by rows) := all basis values at r_i, 0 where
// negligible; uses the extents the basis already carries.
void gridfn(double* out, const double* points, const BasisBlock* basis, int count);

}  // namespace qv
