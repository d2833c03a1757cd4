// Shell-block order of matrices for two-electron work: the block offset
// table, conversion between record forms and interleaved shell-block
// storage, and per-shell-pair magnitudes.
//
// off[0 .. nsh]: first function of every shell, off[nsh] = n; sz[x] its size.
// Block (x, y) holds the rows of shell y and the columns of shell x, row by
// row: element M[b][a] (a in x, b in y) at (a - off[x]) + sz[x] (b - off[y]).
// table[x + nsh y] is the offset of block (x, y), blocks laid y outer, x
// inner; table[nsh nsh] = n n. With s matrices interleaved (stride s, slot t,
// block multiplier e, size multiplier c) element u of block (x, y) lies at
// t + s (e table[x + nsh y] + c sz[x] sz[y] + u).
// Record kinds: 0 packed symmetric, 2 packed antisymmetric (both: lower
// triangle by rows, (k, l), l <= k, at k(k+1)/2 + l), 1 full row-major n x n.
#pragma once
#include <cstdint>

namespace qv {

// sizes[x] = off[x + 1] - off[x] and the block offset table (nsh nsh + 1
// entries); nsh <= 0 writes table[0] = 0 only.
void nnind(int32_t* table, int32_t* sizes, const int32_t* off, int nsh);
// direction 1: record-form M into slot t of B; direction 0: slot t of B into
// M, for the packed kinds as the lower triangle of B + B^T (kind 0) or
// B - B^T (kind 2), diagonal doubled for kind 0. Another kind does nothing.
void nnmat(double* M, double* B, const int32_t* off, const int32_t* table, int t, int s, int c, int e, int nsh,
           int kind, int direction);
// S[y(y+1)/2 + x] (x <= y) += sum of |elements| of the block of shells (y, x)
// of M: packed symmetric (full == 0, lower triangle with the diagonal for
// x == y) or full row-major (|M[p][q]| + |M[q][p]|).
void nnmax(const double* M, double* S, const int32_t* off, int nsh, int full);

}  // namespace qv
