// The field-derivative two-electron integrals over London orbitals, from the
// per-process block record "VhNNNN" (six planes per block (ij|kl), values
// [i][j][k][l] with l fastest: x, y, z odd under the exchange of the ket
// pair (k, l), then x, y, z odd under the bra pair's) into three dense
// pair-by-pair arrays T_x, T_y, T_z for the magnetic bench.
//
// M = N (N + 1) / 2 function pairs, P(u, w) = u (u + 1) / 2 + w for u >= w.
// T_c is M x M, row after row, element [Q][P] at Q M + P: the row pair Q is
// unordered, the column pair P is the one whose orientation carries the
// sign; the three arrays follow one another (3 M^2 doubles).
#pragma once
#include <cstdint>

namespace qv {

// Collective: every process places the blocks of its record `input`, the
// copies are summed and the master writes them to `output`. scale != 0
// undoes the writer's coincidence factor. Stops before allocating when the
// arena cannot hold the arrays. Each block goes to mRnnnn2 read backwards:
// I, J, K, L = l, k, j, i, so that I is the fastest shell.
void RnnnnhI(const char* output, const char* input, int scale);
// One plane of one block (shells I >= J, K >= L; values with the function
// of I fastest, then J, K, L) times factor stored (not added) into the
// M x M array T. mode >= 0: odd under the bra pair (p, q),
// T[P(r, s)][P(p, q)] = +factor w for q >= p, -factor w for p > q;
// mode < 0: odd under the ket pair, T[P(p, q)][P(r, s)] with the sign of
// s >= r.
void mRnnnn2(double* T, const double* values, const int32_t* first, int I, int J, int K, double factor, int L,
             int64_t M, int mode);

}  // namespace qv
