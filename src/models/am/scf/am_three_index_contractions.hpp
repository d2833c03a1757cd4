// Contractions of the AM model's three-index tensor V3 with densities.
// V3 has one row per one-atom pair R = (a, b), a >= b on one atom (atom
// after atom, a rising, b from the atom's first function up to a), and one
// column per pair P of the whole basis in packed order: row R at
// V3 + R * n(n+1)/2. The elements with both pairs on single atoms are seen
// by the row and the column views alike; every kernel takes them off once.
// n is offs[natom]. Packed matrices symmetric; full ones n x n, (a, c) at
// a * n + c.
#pragma once
#include <cstdint>

namespace qv {

// Number of one-atom pairs (the rows of V3).
int64_t am_npair3(const int* offs, int natom);

// F2_P = sum_R m_R V3[R,P] D_R; F_R = sum_P m_P V3[R,P] D2_P
// - 1/2 sum_{one-atom Q} m_Q (V3[R,Q] + V3[Q,R]) D_Q, zero off the one-atom
// positions (m = 2 off the diagonal, 1 on it). Both outputs overwritten.
void am_FJn3_1p(double* F, double* F2, const double* D, const double* D2, const double* V3, const int* offs,
                int natom);
// G3[R,P] = D1_R D2_P, less D1_R D1_P / 2 over the one-atom columns.
void am_DJn3_1p(const double* D1, const double* D2, double* G3, const int* offs, int natom);
// Exchange over the one-atom columns into the packed K (with D) and over
// all columns into the full K2 (with the full D2); both overwritten.
void am_FKn3_1p(double* K, double* K2, const double* D, const double* D2, const double* V3, const int* offs,
                int natom);
// G3[R,P] += -(D2[a,c] D2[b,d] + D2[a,d] D2[b,c]) / 2, and over the one-atom
// columns += (D_ad D_bc + D_ac D_bd) / 4.
void am_DKn3_1p(const double* D, const double* D2, double* G3, const int* offs, int natom);

}  // namespace qv
