// The MM0 charge-transfer matrix A = sum over pairs of s (e_i - e_j)(e_i -
// e_j)^T with the pair shifts of the reference charges, electronegativities
// and hardnesses, and their coordinate derivatives.
#pragma once
#include <cstdint>

namespace qv {

// Pair kernel of atoms j (first) and i: values t, du_j, du_i, dh_j, dh_i, s
// into v[6]; with level >= 1 their gradients in x_j into g[6][3], with
// level 2 their packed Hessian blocks into h[6][6]. bk null: no oriented
// transfer. pair_j, pair_i null: no shifts on that side.
void mm_sij(double* v, double (*g)[3], double (*h)[6], const double* bk, const double* xj, const double* xi,
            const double* row_j, const double* row_i, const double* pair_row, const double* pair_j,
            const double* pair_i, int nv, int orientation, int j, int i, int level);
// The pair loop. Mode 0 (no G, H, dQ, dU): A (cleared) and the shifts added
// to Q, U, Hd. Modes 1, 2: G, H of w_Q.Q + w_u.u + w_h.h + sum M A (A the
// weights M; Q, U, Hd the weights, U holding na vectors, Q nh), dQ and dU
// (3n x n), DA (na matrices of d(A v)/dx) and DH (nh matrices of
// d(h v)/dx).
void mm0_A00(double* G, double* H, double* A, double* Q, double* U, double* Hd, double* DA, double* dQ, double* dU,
             double* DH, const double* x, const int32_t* types, const int32_t* partners, const int32_t* kinds,
             const double* bk, const unsigned char* block, int width, int n, int nh, int na);

}  // namespace qv
