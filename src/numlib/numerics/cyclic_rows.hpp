// Cyclic distribution of matrix rows over the processes: row i lives on
// process i mod Nproc. Blocks come from the arena; the caller releases them
// with memm(block, 0, -1).
#pragma once

namespace qv {

// Packed symmetric A of order n (read on the master only) -> this process's
// rows Iproc, Iproc + Nproc, ... one after another; collective. A process
// owning no row gets an empty block.
double* colm(const double* A, int n);
// Inverse of colm: every row of the local blocks L back into A on the master;
// collective. L is not released.
void colmr(double* A, const double* L, int n);
// Local part of y = A_k x (A_k the leading k x k block): y[0 .. k-1] is
// cleared, then the own rows i < k add their contributions. Summing y over
// the processes gives A_k x.
void colmv(const double* L, const double* x, double* y, int k);
// Local rank-2 update of the own rows i < k: A(i, j) += (w_i u_j + u_i w_j) / 2, j <= i.
void colvm(double* L, const double* u, const double* w, int k);
// Full r x c V (code 1, read on the master only) -> this process's rows as an
// rp x c block of code 1, rp = (Nproc - 1 - Iproc + r) / Nproc; collective.
double* rowm(const double* V, int r, int c);
// Inverse of rowm: the blocks W back into V on the master; collective.
void rowmr(double* V, const double* W, int r, int c);

}  // namespace qv
