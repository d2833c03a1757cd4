// The atomic block function with the s-p mixing angle phi of a four-orbital
// atom: F(v, phi) = Tr((D^2 + W)^2) + (b/2)(1 - cos(phi - phi0)), D = E v +
// c E00, W = Q0 + s(phi) Q1 with the class weights s = ((1 + cos)/2, sin/2,
// (1 - cos)/2) (dm_m4s); with its derivatives in x = (v, phi) and in the
// summed blocks Q = (Q0, Q1) (20 doubles), and at a solution (G = 0) the
// derivatives of (D, phi) with respect to Q. cs = (cos phi, sin phi); the
// reference g = b (cos phi0, sin phi0). H is packed 10x10 (55), Y 20 columns
// of 10, blocks packed 4x4 (dm_m4444.hpp).
#pragma once

namespace qv {

// F, G (10) and H (55) at x; a null G returns after F, a null H after G.
void dm_fdda11(double* F, double* G, double* H, const double* x, const double* Q, double c, double phi0, double b);
// Along u: F' = G.u, G' = H u (either may be null).
void dm_fzdda11(double* Fu, double* Gu, const double* u, const double* x, const double* Q, double c, double phi0,
                double b);
// The derivative of G along a change dQ (20) of the summed blocks.
void dm_f1dda11(double* out, const double* x, const double* Q, const double* dQ, double c);
// H at the block D (trace included) and the angle cs.
void dm_Hdda11(double* H, const double* D, const double* Q, const double* cs, const double* g);
// The inverse of H with its eigenvalues taken by absolute value; a zero or
// non-finite eigenvalue stops the run naming the atom (atom >= 0).
void dm_Adda11(double* A, const double* D, const double* Q, const double* cs, const double* g, int atom = -1);
// Y (200): column j the derivative of G with respect to element j of Q.
void dm_Ydda11(double* Y, const double* D, const double* Q, const double* cs);
// dphi (20) and dD (200, 20 blocks): the derivatives of the solution with
// respect to the elements of Q; mode < 0 in the transposed convention (block
// j element k times w_k / w_j, dphi_j / w_j, w the trace weights).
void dm_Xdda11(double* dphi, double* dD, const double* D, const double* Q, const double* cs, const double* g, int mode,
               int atom = -1);
// The two gradient blocks (20) of y . G over Q0 and Q1 (trace convention).
void dm_zYdda11(double* z, const double* y, const double* D, const double* Q, const double* cs);
// For L = Tr(U D) + uphi phi at the solution: its gradient blocks over Q0
// and Q1 (trace convention).
void dm_zdda11(double* z, const double* U, const double* uphi, const double* D, const double* Q, const double* cs,
               const double* g, int atom = -1);

// Second-order pieces at the block D and the angle cs, along y (10) in x:
// the derivative of H along y (55).
void dm_zHdda11(double* Hy, const double* y, const double* D, const double* Q, const double* cs, const double* g);
// The derivative of Y along y (200, in the layout of Y).
void dm_zVdda11(double* V, const double* y, const double* D, const double* Q, const double* cs);
// Adds y_phi times the second derivatives of G_phi over Q (packed 20x20).
void dm_zWdda11(double* ZZ, const double* y, const double* cs);
// The derivative of H u along a change dQ (20) of the summed blocks, at x.
void dm_fz1dda11(double* out, const double* u, const double* x, const double* Q, const double* dQ, double c);
// ZZ (210, packed 20x20): the second derivatives of L = Tr(U D) + uphi phi
// at the solution over the 20 elements of Q (an off-diagonal element moving
// both mirror entries).
void dm_zzdda11(double* ZZ, const double* U, const double* uphi, const double* D, const double* Q, const double* cs,
                const double* g, int atom = -1);

}  // namespace qv
