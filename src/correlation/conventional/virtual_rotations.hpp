// Rotations of the optimised virtual space v (orbitals no .. no+nv-1 of the
// orbital record, the occupied ones, core included, before it) against the
// rest u of the virtual orbitals (no+nv .. N-1). Rotation vectors are nu x nv
// matrices X(w, a) at w + nu a; X turns a into cos x c_a + sin x c_w and w
// into cos x c_w - sin x c_a, to first order C_v += C_u X, C_u -= C_v X^T.
// D is the packed density over all orbitals (D_vv its v block), F the packed
// Fock matrix over the basis functions, Y and Y1 N x N records with orbital
// columns (only those of v are read). Collective; records read and written
// on the master only.
//   ociCnv   C_v and C_u each turned to the eigenvectors of its own block of F (ascending;
//            reorder != 0 keeps every new orbital at the place of the old one it resembles
//            most), their energies into e at the orbitals' positions
//   ociAuv   A(w, a) = 1/4 / ((e_w - e_a + m) D_aa), m = max(0, 1/4 - (e_first(u) - e_last(v)));
//            D_aa = 0 is taken as 1 (no preconditioning rather than a zero denominator)
//   ociGuv   G = C_u^T (Y_v + 2 F C_v D_vv), *gnorm = |G| on the master
//   ociX1uv  C1_v = C_u X1[k], C1_u = -C_v X1[k]^T, into the v and u columns of C1
//   ociG1uv  S1[k] = C_u^T (Y1_v + 2 F C1_v D_vv) + C1_u^T (Y_v + 2 F C_v D_vv)
//   ociXuv   the nu nv plane rotations of X applied to C_u, C_v (w fastest)
// Test: tests/correlation/conventional/virtual_rotations_test.cpp.
#pragma once

namespace qv {

void ociCnv(const char* C, const char* e, const char* F, int no, int nv, int n, int reorder);
void ociAuv(const char* A, const char* e, const char* D, int no, int nv, int n);
void ociGuv(const char* G, const char* Y, const char* C, const char* D, const char* F, double* gnorm, int no, int nv,
            int n);
void ociX1uv(const char* X1, const char* C1, const char* C, int k, int no, int nv, int n);
void ociG1uv(const char* S1, const char* Y, const char* Y1, const char* C, const char* C1, const char* D,
             const char* F, int k, int no, int nv, int n);
void ociXuv(const char* X, const char* C, int no, int nv, int n);

}  // namespace qv
