// Angular conventions shared by every integral and basis-function routine.
//
// Cartesian components of degree l: the monomials x^a y^b z^c, a + b + c = l,
// sorted by pattern (exponents in decreasing order p >= q >= r, patterns in
// decreasing lexicographic order), within a pattern p to x, y, z in turn,
// then q to the first, then the second remaining coordinate; repeats
// skipped. Degree 2: xx, yy, zz, xy, xz, yz.
//
// Real solid harmonics of degree l in the order m = 0, +1, -1, ..., +l, -l:
//   S_lm = N_lm P_lk(z, r^2) A_m(x, y),  k = |m|,
//   A_m = Re (x + iy)^k (m >= 0), Im (x + iy)^k (m < 0),
//   P_lk = sum_j (-1)^j 2^-l binom(l, j) binom(2l-2j, l) (l-2j)!/(l-2j-k)! r^2j z^(l-2j-k),
//   N_lm = sqrt((2l+1) (2 - delta_m0) (l-k)!/(l+k)!),
// i.e. sqrt(4 pi) r^l times the unit-normalised real spherical harmonic,
// without the Condon-Shortley sign.
//
// Stacks of degree blocks 0..L: Cartesian block l at cartoff(l), harmonic
// block l at harmoff(l); sizes cartoff(L+1) and harmoff(L+1).
#pragma once
#include <cstdint>

namespace qv {

constexpr int kCartMaxDegree = 22;  // tables of cartlist, cartpos and cartpos_table
constexpr int kCartSide = kCartMaxDegree + 1;
constexpr int kHarmMaxDegree = 9;  // solid_cl and solid_dl

constexpr int ncart(int l) { return (l + 1) * (l + 2) / 2; }
constexpr int nharm(int l) { return 2 * l + 1; }
constexpr int cartoff(int l) { return l * (l + 1) * (l + 2) / 6; }
constexpr int harmoff(int l) { return l * l; }
// Position of m within its degree: 0, 2m - 1 (m > 0), -2m (m < 0).
constexpr int harmpos(int m) { return m > 0 ? 2 * m - 1 : -2 * m; }
// The m at position j of a degree: 0, (j + 1)/2 (j odd), -j/2 (j even).
constexpr int harmm(int j) { return (j & 1) ? (j + 1) / 2 : -j / 2; }

// Exponent triples of degree l, 0 <= l <= 22: component k has
// x^a y^b z^c with (a, b, c) = (list[3k], list[3k+1], list[3k+2]).
const int8_t* cartlist(int l);

// Position of x^a y^b z^c within its degree, a + b + c <= 22.
int cartpos(int a, int b, int c);

// Stacked positions: element t + 23 u + 529 v holds cartoff(t+u+v) +
// cartpos(t, u, v) for t + u + v <= 22 and -1 elsewhere (12167 entries).
const int32_t* cartpos_table();

// Transform matrix C_l, 0 <= l <= 9: nharm(l) x ncart(l), element (row of m, column of
// (a, b, c)) = coefficient of x^a y^b z^c in S_lm, at row + nharm(l) col.
void solid_cl(int l, double* C);
// Its pseudo-inverse D_l = (C_l C_l^T)^-1 C_l, same shape and storage.
void solid_dl(int l, double* D);

}  // namespace qv
