// The DDb1 updated pair blocks: the contribution a pair would make to its
// atoms' blocks after the pair transform (dm_tdb11.hpp) fitted to their
// reduced blocks, with the smooth radial functions throughout (p0, p1, p2 >
// 0), and its derivative along a change of the reduced blocks at fixed
// angles and positions. Blocks packed 4x4 over (s, z, x, y); positions (x,
// y, z); cs = (cos th, sin th); hybrids and the pi eigen-construction of the
// transforms. Every member overwrites its outputs.
#pragma once

namespace qv {

// Two one-orbital atoms: Q1 = Q2 = s; the derivative along (dD1, dD2).
void dm_ddtb00(double* Q1, double* Q2, double D1, double D2, double beta, double omega, double c1, double c2,
               double p0);
void dm_ddtxb00(double* Q1, double* Q2, double D1, double D2, double dD1, double dD2, double beta, double omega,
                double c1, double c2, double p0);
// A one-orbital atom at R1 and a four-orbital atom at R2: Q1 = s, B = s u u^T.
void dm_ddtb01(double* Q1, double* B, double D1, const double* D4, const double* cs, const double* R1, double beta,
               double omega, double c1, double c2, double p0, const double* R2);
void dm_ddtxb01(double* Q1, double* B, double D1, const double* D4, double dD1, const double* dD4, double beta,
                double omega, double c1, double c2, double p0, const double* cs, const double* R1, const double* R2);
// Two four-orbital atoms a (at R1) and b (at R2): Ba, Bb the pair blocks of
// the fitted sigma amplitude and pi vector. An in-plane eigenvalue at or
// below -4, and in the derivative two equal in-plane eigenvalues, stop the
// run naming the pair (its index when pair >= 0, else its positions).
void dm_ddtb11(double* Ba, double* Bb, const double* Da, const double* Db, const double* csa, const double* csb,
               double beta0, double beta1, double omega0, double omega1, double c1, double c2, double p0, double p1,
               const double* R1, const double* R2, double p2, int pair = -1);
void dm_ddtxb11(double* Ba, double* Bb, const double* Da, const double* Db, const double* dDa, const double* dDb,
                double beta0, double beta1, double omega0, double omega1, double c1, double c2, double p0, double p1,
                const double* csa, const double* csb, const double* R1, const double* R2, double p2, int pair = -1);

// Checks against central differences of dm_ddtb11 (step 2^-16), print
// only: along (dDa, dDb), and along each of the 20 unit directions.
void dm_ddtxb11_test(const double* Da, const double* Db, const double* dDa, const double* dDb, const double* csa,
                     const double* csb, double beta0, double beta1, double omega0, double omega1, double c1,
                     double c2, double p0, double p1, const double* R1, const double* R2, double p2);
void dm_ddtxb11_test2(const double* Da, const double* Db, const double* csa, const double* csb, const double* R1,
                      const double* R2, double beta0, double beta1, double omega0, double omega1, double c1,
                      double c2, double p0, double p1, double p2);

}  // namespace qv
