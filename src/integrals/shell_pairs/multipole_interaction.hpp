// Coulomb interaction of two one-centre Cartesian expansions at unit
// distance, split by total degree.
//   Czijkl  out[(j nX + i)(L1 + L2 + 1) + n] = sum over t + v = n of
//           (-1)^t sum_{a of degree v, b of degree t} X_i[a] T[a + b] Y_j[b],
//           T the derivatives of 1/r at (0, 0, 1) from the second centre to
//           the first; X: nX expansions of h3(L1) doubles, Y: nY of h3(L2),
//           packed monomial order. A term of degrees v, t at distance R along
//           z scales as R^-(t + v + 1). Cleared first; L1, L2 <= 22,
//           L1 + L2 <= 40.
#pragma once

namespace qv {

void Czijkl(double* out, const double* X, const double* Y, int L1, int L2, int nX, int nY);

}  // namespace qv
