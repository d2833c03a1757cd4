// Multipole vectors of the DM model taken order block by order block, and
// the scatter of pair contributions into coordinate-derivative matrices.
//
// A run of orders lo..hi of one atom: order l holds 2l+1 doubles, the
// blocks back to back from order lo. Coordinate-derivative matrices are
// row-major with 3n rows (3a + c for coordinate c of atom a) and ld columns.
#pragma once

namespace qv {

void dm_lmul(double* v, const double* w, int lo, int hi);                  // block l of v *= w[l-lo]
void dm_lmuln(double* v, const double* w, int lo, int hi, int m);          // the same on m stacked runs
void dm_ladd(double* y, const double* x, const double* w, int lo, int hi, double s);  // y_l += s w[l-lo] x_l
void dm_ldot(double* out, const double* a, const double* b, int lo, int hi);          // out[l-lo] = a_l . b_l
void dm_ldot1(double* out, const double* a, const double* b, int lo, int hi);         // out[l-lo] += a_l . b_l
// b holds m runs: out[k K + l - lo] = a_l . (run k of b)_l, K = hi - lo + 1.
void dm_ldotn(double* out, const double* a, const double* b, int lo, int hi, int m);
// a, b hold m runs: out[p K + l - lo] += (run j of a)_l . (run i of b)_l, p = i(i+1)/2 + j.
void dm_ldotnn(double* out, const double* a, const double* b, int lo, int hi, int m);
// X[3a + c][col] += s v[c].
void dm_addu0x(double* X, const double* v, int ld, int col, int a, double s);
// Column ci of X += s column cj of Y (both 3n x n).
void dm_addu0n(double* X, const double* Y, int n, int ci, int cj, double s);
// X[3a + c][off + m] += s B[c len + m].
void dm_addumx(double* X, const double* B, int ld, int len, int off, int a, double s);
// X[k][off + m] += Y[k][col] v[m] for the 3n rows k (Y is 3n x n).
void dm_addumn(double* X, const double* v, const double* Y, int ld, int len, int off, int col, int n);

}  // namespace qv
