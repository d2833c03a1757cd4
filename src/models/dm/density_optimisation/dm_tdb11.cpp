// The DDb1 pair transforms. The pi fit diagonalises M' = P M P - 4 e e^T:
// the shift puts the bond direction first, below the two in-plane
// eigenvalues, as long as those stay above -4; the lower in-plane eigenvector
// carries the second pi amplitude. Tested by
// tests/models/dm/ddb1_pair_transform_test.cpp against closed forms.
#include "models/dm/density_optimisation/dm_tdb11.hpp"

#include <cmath>

#include "models/dm/electronic/dm_ftb1.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// Orbital-order unit bond vector (e_z, e_x, e_y) of R1 - R2.
void bond(double* e, const double* R1, const double* R2) {
  const double d[3] = {R1[2] - R2[2], R1[0] - R2[0], R1[1] - R2[1]};
  const double ir = 1 / std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  for (int a = 0; a < 3; ++a) e[a] = d[a] * ir;
}

// <D, u u^T> = u^T D u of a packed 4x4 block.
double quad(const double* D, const double* u) {
  double s = 0;
  for (int i = 0, k = 0; i < 4; ++i)
    for (int j = 0; j <= i; ++j, ++k) s += (i == j ? 1 : 2) * D[k] * u[i] * u[j];
  return s;
}

}  // namespace

void dm_tdb00(double* h, double D1, double D2, double beta, double omega, double c1, double c2, double p0) {
  dm_frtb0(h, beta * omega - c1 * D1 - c2 * D2, omega, c1 + c2, p0);
}

void dm_tdb01(double* h, double D1, const double* D4, const double* cs, const double* R1, const double* R2,
              double beta, double omega, double c1, double c2, double p0) {
  double e[3];
  bond(e, R1, R2);
  const double u[4] = {cs[0], cs[1] * e[0], cs[1] * e[1], cs[1] * e[2]};
  dm_frtb0(h, beta * omega - c1 * D1 - c2 * quad(D4, u), omega, c1 + c2, p0);
}

void dm_tdb11(double* h, const double* Da, const double* Db, const double* csa, const double* csb, const double* R1,
              double beta0, double beta1, double omega0, double omega1, double omega2, double c1, double c2,
              double p0, const double* R2, double p1, double p2, int pair) {
  double e[3];
  bond(e, R1, R2);
  const double ua[4] = {csa[0], -csa[1] * e[0], -csa[1] * e[1], -csa[1] * e[2]};
  const double ub[4] = {csb[0], csb[1] * e[0], csb[1] * e[1], csb[1] * e[2]};
  dm_frtb0(h, beta0 * omega0 - c1 * quad(Da, ua) - c2 * quad(Db, ub), omega0, c1 + c2, p0);
  // The p-p parts are the packed 3x3 triangle at 2, 4, 5, 7, 8, 9.
  constexpr int kPP[6] = {2, 4, 5, 7, 8, 9};
  double M[9], PM[9], A[6], V[9], lam[3];
  for (int a = 0; a < 3; ++a)
    for (int c = 0; c <= a; ++c) {
      const int k = kPP[a * (a + 1) / 2 + c];
      M[3 * a + c] = M[3 * c + a] = c1 * Da[k] + c2 * Db[k];
    }
  // P M P with P = I - e e^T, then the shift of the bond direction.
  double Me[3], eMe = 0;
  for (int a = 0; a < 3; ++a) {
    Me[a] = M[3 * a] * e[0] + M[3 * a + 1] * e[1] + M[3 * a + 2] * e[2];
    eMe += e[a] * Me[a];
  }
  for (int a = 0; a < 3; ++a)
    for (int c = 0; c < 3; ++c) PM[3 * a + c] = M[3 * a + c] - e[a] * Me[c] - Me[a] * e[c] + (eMe - 4) * e[a] * e[c];
  for (int a = 0, k = 0; a < 3; ++a)
    for (int c = 0; c <= a; ++c, ++k) A[k] = PM[3 * a + c];
  jacdiag(A, V, lam, 3, 0);
  // The bond direction holds -4 exactly; the lower in-plane eigenvalue must
  // lie above it, or lam[0] is no longer the bond's.
  const double low = std::fabs(V[0] * e[0] + V[1] * e[1] + V[2] * e[2]) >= std::sqrt(0.5) ? lam[1] : lam[0];
  if (!(low > -4)) {
    if (pair >= 0) stopf(" pi fit of pair %d: in-plane eigenvalue %g at or below -4\n", pair + 1, low);
    stopf(" pi fit of the pair at (%g,%g,%g), (%g,%g,%g): in-plane eigenvalue %g at or below -4\n", R1[0], R1[1],
          R1[2], R2[0], R2[1], R2[2], low);
  }
  double s1, s2;
  dm_frtb1(&s1, &s2, lam[1], lam[2], beta1, omega1, c1 + c2, omega2, p1, p2);
  const double* x1 = V + 3;
  for (int a = 0; a < 3; ++a) h[1 + a] = s1 * e[a] + s2 * x1[a];
}

}  // namespace qv
