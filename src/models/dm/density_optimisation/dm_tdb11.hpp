// The DDb1 pair transforms: the pair values that best fit the two reduced
// blocks of a pair's atoms (each atom's block without the pair's own
// contribution). A pair with a one-orbital atom fits its squared amplitude s
// by omega (s - b)^2/2 + c1 (s + X1)^2/2 + c2 (s + X2)^2/2 over s >= 0 (p0 > 0:
// the smooth positive part), X the reduced value the pair meets on each atom;
// a pair of two four-orbital atoms fits its sigma amplitude the same way and
// its pi vector from the in-plane eigenpairs of c1 Da_pp + c2 Db_pp. Blocks
// packed 4x4 over (s, z, x, y); positions (x, y, z); cs = (cos th, sin th).
#pragma once

namespace qv {

// h = the amplitude of two one-orbital atoms.
void dm_tdb00(double* h, double D1, double D2, double beta, double omega, double c1, double c2, double p0);
// h = the amplitude of a one-orbital atom (block D1, at R1) and a
// four-orbital atom (reduced block D4, angle cs, at R2).
void dm_tdb01(double* h, double D1, const double* D4, const double* cs, const double* R1, const double* R2,
              double beta, double omega, double c1, double c2, double p0);
// h[0..3] = (h, w_z, w_x, w_y) of two four-orbital atoms a (at R1) and b
// (at R2). An in-plane eigenvalue at or below -4 stops the run naming the
// pair (its index when pair >= 0, else its positions) and the value.
void dm_tdb11(double* h, const double* Da, const double* Db, const double* csa, const double* csb, const double* R1,
              double beta0, double beta1, double omega0, double omega1, double omega2, double c1, double c2,
              double p0, const double* R2, double p1, double p2, int pair = -1);

}  // namespace qv
