// The orbital-energy diagonal of the doubles equations applied to sliced
// doubles records (doubles_records.hpp layout), and the doubles part of the
// one-particle density. Delta(a, b, j; i) = e_a + e_b - e_j - e_i, each
// energy of its orbital's spin, from the energy records ("ea", "eb")
// elements nc onward (occupied, then virtual). mode -1 divides by Delta,
// any other mode multiplies:
//   first-order amplitudes  alpha 0, beta -1, mode -1, X = T, Y = R: T = -R / Delta
//   diagonal of a residual  alpha 1, beta 1, mode 1, X = G, Y = T: G += Delta T
//   update step             alpha 1, beta -1, mode -1, X = T, Y = G: T -= G / Delta
// Denominators are not tested: an aufbau reference has Delta > 0.
#pragma once

namespace qv {

// Closed shell: X <- alpha X + (beta Y) / Delta or (beta Y) Delta.
void Tvvooc(const char* X, const char* Y, const char* eps, int nc, int no, int nv, double alpha, double beta, int mode);
// The group of outer spin s (eps_o the energies of the other spin, eps_s of
// spin s); a missing X record is created first.
void Tvvoou(const char* Xss, const char* Xos, const char* Yss, const char* Yos, const char* eps_o, const char* eps_s,
            double alpha, double beta, int nc, int no_o, int no_s, int nv_o, int nv_s, int mode);
// The three-record form pp, qq, pq (beta outer).
void TvvoouI(const char* Xpp, const char* Xqq, const char* Xpq, const char* Ypp, const char* Yqq, const char* Ypq,
             double alpha, double beta, const char* eps_a, const char* eps_b, int nc, int noa, int nob, int nva, int nvb,
             int mode);
// Doubles density of closed-shell amplitudes T with partner S into record D
// (master): a packed MO triangle of order nc + no + nv, with
//   D_oo(j, k) = -1/2 sum_iab [S~(a,b,j;i) T(a,b,k;i) + T(a,b,j;i) S~(a,b,k;i)]
//   D_vv(a, c) = +1/2 sum_ibj [S~(a,b,j;i) T(c,b,j;i) + T(a,b,j;i) S~(c,b,j;i)]
// S~ = 2S - S^T per sub-matrix; core rows and the occupied-virtual block 0.
void DTvvooc(const char* S, const char* T, const char* D, int nc, int no, int nv);

}  // namespace qv
