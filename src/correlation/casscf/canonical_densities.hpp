// Canonical orbitals of CASSCF block by block and the back-transformation of
// active densities to the basis functions. Collective calls; the master
// reads and writes the records.
#pragma once

namespace qv {

// F_MO = C^T F C; mode 0: the virtual block made canonical, inactive and
// active orbitals kept; mode -1: every block made canonical (with U = 1 the
// active groups [0, nb), [nb, na), [na, no) kept apart). Writes the orbitals
// and the N orbital energies (ascending within each block made canonical).
// The density record is not read.
void mcCne(const char* F, const char* C, const char* ea, const char* density, int N, int nc, int no, int na, int nb,
           int U, int mode);
// D_AO = C_A D C_A^T (packed), D packed over the active orbitals.
void casDnn(const char* out, const char* D, const char* C, int N, int nc, int no);
// Energy-weighted density: P = -C_o^T G (+ G0^T C1_o with first-order
// orbitals), S = -C_V^T G, R = C_o P + 2 C_V S, W = R C_o^T + C_o R^T (packed);
// n = nc + no columns of G. G0 and C1 may be null together.
void casWnn(const char* W, const char* G, const char* C, const char* G0, const char* C1, int N, int n);
// For each active pair t >= u: block tu of out (packed N x N) = b (block) +
// w (T R^T + R T^T), T = L_A P~, P~_vw = P[(tu), (vw)], w = a (t > u), a/2 (t = u);
// L, R the left and right orbital records (active columns at nc). Master only.
void mcPnnoo(const char* out, const char* P, const char* L, const char* R, int N, int nc, double a, double b, int no);

}  // namespace qv
