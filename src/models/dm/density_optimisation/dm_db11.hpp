// The DDb1 pair factor blocks: X with X X^T and X^T X the pair's
// contributions to its two atoms' one-centre blocks (dm_ddb01, dm_ddb11), the
// off-diagonal block of the density between the two atoms. Orbitals (s, z, x,
// y); positions (x, y, z); the hybrids of the DDb1 pair blocks.
#pragma once

namespace qv {

// X (4) = |h| u, x = (h, th) of a one-orbital atom at R1 and a four-orbital
// atom at R2, u = (cos th, sin th e), e = (R1 - R2)/r.
void dm_db01(double* X, const double* x, const double* R1, const double* R2);
// X (4x4 by rows, rows over atom b at R2, columns over atom a at R1) =
// |h| u_b u_a^T + K, x = (h, th_a, th_b, w_z, w_x, w_y); K the symmetric
// square root of the pi block on the p-p positions.
void dm_db11(double* X, const double* x, const double* R1, const double* R2);

}  // namespace qv
