// Rotation matrices of real solid harmonics of degrees 0..3 with first and
// second derivative blocks: H_l = C_l M_l D_l^T as in shell_rotation.hpp,
// by direct quadratic and cubic forms of R and constant transform tables.
//
// R: nb = 1, 4, 10 blocks of 9 doubles (nd <= 0, 1, >= 2), element (i, j) of
// block b at 9b + 3i + j. H[l]: nb blocks of nharm(l)^2 doubles, element
// (p, m) at p + nharm(l) m.
#pragma once

namespace qv {

constexpr int kRotCllMaxDegree = 3;

// Writes H[0] always and H[1..min(L, 3)] when L >= 1; L above 3 acts as 3.
// Fills its static tables on the first call (one thread per process).
void rotCll(double** H, const double* R, int L, int nd);

// U (30) = C_2, element (p, c) at 6p + c; V (30) = D_2^T, (c, p) at 5c + p.
void rot_u22(double* U, double* V);
// U (70) = C_3, element (p, c) at 10p + c; V (70) = D_3^T, (c, p) at 7c + p.
void rot_u33(double* U, double* V);
// S (36, element (n, q) at 6n + q) += F2(A, B), with F2(R, R) = M_2.
void rot_xx(double* S, const double* A, const double* B);
// S (100, element (n, q) at 10n + q) += F3(A, B, C), with F3(R, R, R) = M_3.
void rot_xxx(double* S, const double* A, const double* B, const double* C);

}  // namespace qv
