// The density matrix of the dd1 state over all orbitals (atom by atom, s,
// z, x, y for a four-orbital atom), packed lower triangle: the one-centre
// density blocks on the diagonal and per pair (i, j), j < i, the block B of
// the rows of atom j against the columns of atom i, D(orbital c of i,
// orbital r of j) = B[r][c]. The hybrid of a four-orbital atom with angle
// pair (c, s) towards e is (sqrt|(1 + c)/2|, sqrt|(1 - c)/2| e).
#pragma once
#include <cstdint>

namespace qv {

// D (written, norb(norb+1)/2) of the pair vector d, the density blocks Q,
// the angles, axes and positions.
void dm_D1(double* D, const double* d, const double* Q, const double* ang, const double* axes, const double* xyz,
           const int32_t* codes, int n);
// B (4) = sqrt|h| times the hybrid of the four-orbital atom at R2 towards
// the one-orbital atom at R1.
void dm_d01(double* B, const double* h, const double* cs, const double* R1, const double* R2);
// B (16, column k = orbital k of the second atom) of an 11 pair t = (h, q1,
// q2, q3): sqrt|h| h1 h2^T plus sqrt((q1 q2; q2 q3)) in the frame (a, b).
void dm_d11(double* B, const double* t, const double* cs1, const double* cs2, const double* a, const double* R1,
            const double* R2);
// The pair table (n(n-1)/2, pair (i, j) at i(i-1)/2 + j): h, plus q1 + q3
// for an 11 pair.
void dm_o1(double* b, const double* d, const int32_t* codes, int n);

}  // namespace qv
