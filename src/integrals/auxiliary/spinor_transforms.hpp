// Two-spinor transforms: real solid-harmonic blocks (spin components in the
// order scalar, z, x, y) to complex blocks over two-component spinors and
// back. Complex numbers are two doubles; every matrix is stored by columns.
// nh(l) = 2l + 1 harmonics, ns(l) = 2 nh(l) spinors (j = l - 1/2 first);
// degrees 0 to 9. Scratch comes from the arena and is released before return.
#pragma once

namespace qv {

// Shell-pair block cut into j-sub-blocks P (2la x 2lb), Q ((2la+2) x 2lb),
// R (2la x (2lb+2)), S ((2la+2) x (2lb+2)). mode >= 1: overwrite P..S with
// A^H V0 A' + B^H V0 B'; mode <= 0: overwrite V0 (nh(la) x nh(lb)) from them.
void Snn_spinor(double* P, double* Q, double* R, double* S, double* V0, int la, int lb, int mode);
// The z, x, y components: mode >= 1 adds their spinor terms to P..S;
// mode <= 0 overwrites V1, V2, V3 by the back transform of P..S.
void Vnn_spinor(double* P, double* Q, double* R, double* S, double* V1, double* V2, double* V3, int la, int lb,
                int mode);
// count consecutive real blocks (nh(la) nh(lb) each) of V0..V3 to full
// spinor blocks (ns(la) ns(lb) complex each) of X, overwriting; V1 null:
// scalar only. X null: nothing happens.
void Vij_spinor(double* X, const double* V0, const double* V1, const double* V2, const double* V3, int la, int lb,
                int count);
// Back transform of the same layout (overwrites V0..V3, or V0 alone when V1 is null).
void Dij_spinor(const double* X, double* V0, double* V1, double* V2, double* V3, int la, int lb, int count);

// Three-index blocks: V_c real count x hij, X complex count x sij; each row
// transformed over the pair (la, lb). V1 null: scalar only.
void Vnij_spinor(double* X, const double* V0, const double* V1, const double* V2, const double* V3, int la, int lb,
                 int count);
// Second pair of a four-index block: X_c complex count x hkl, Y complex
// (2 count) x skl; row 2n from row n of the X_c, row 2n + 1 from their
// conjugates. X1 null: scalar only.
void Vkl_spinor(double* Y, const double* X0, const double* X1, const double* X2, const double* X3, int lc, int ld,
                int count);
// Back transform of Vkl_spinor: row n of W_c = G_c(row 2n) + conj(G_c(row 2n+1)),
// G_c the complex back formula. W1 null: W0 alone.
void Dkl_spinor(const double* Y, double* W0, double* W1, double* W2, double* W3, int lc, int ld, int count);
// Whole four-index transform: V[k][c] (spin component k of the second pair,
// c of the first) holds hkl real blocks of hij; Y complex (2 sij) x skl.
// V[1][0] null: scalar of the second pair only; V[k][1] null: scalar of the first.
void Vnnnn_spinor(double* Y, const double* const V[4][4], int la, int lb, int lc, int ld);
// Back transform of a four-index spinor block to the 16 real arrays (same null pattern).
void Dnnnn_spinor(const double* Y, double* const V[4][4], int la, int lb, int lc, int ld);

}  // namespace qv
