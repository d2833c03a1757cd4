// Kernels over the pair-atomic fit coefficients C(m; mu nu) (records.hpp):
// fitted densities, potentials, Coulomb-type matrices and the half
// transforms with orbitals. Collective unless marked master; every process
// walks its own atoms' blocks, sums go to the master, which writes the
// vector and matrix outputs. The metric V is the plain Coulomb metric (m|n)
// in slot 2 of the metric record. Counts: N orbital-basis and M fit
// functions, K densities or vectors.
#pragma once

namespace qv {

// d_k = sum C(m; mu nu) D_k(mu, nu) over the full matrix, for K packed
// densities; K fit vectors written on the master.
void le_CmnnDnn(const char* index, const char* blocks, const char* density, const char* out, int K);
// Master: v_k = alpha V d_k + beta v_k (beta 0: the old v is not read).
void le_VmmDm(const char* metric, const char* in, const char* out, int M, int K, double alpha, double beta);
// F_k(mu, nu) = sum_m C(m; mu nu) v_k(m), K packed matrices on the master.
void le_CmnnDm(const char* index, const char* blocks, const char* out, const char* vectors, int K);
// X(m | mu k) = sum_nu C(m; mu nu) c(nu, k) for orbitals first .. first +
// no - 1 of the coefficient record, into the atom-blocked record out.
void le_Cmon(const char* out, const char* index, const char* blocks, const char* orbitals, int first, int no);
// P(m; mu nu) = sum_k X(m | mu k) c(nu, k) over the block record's layout,
// written over it (acc 0) or added to it.
void le_Pmon(const char* half, const char* index, const char* blocks, const char* orbitals, int first, int no,
             int acc);
// Y(k, nu) = sum_{m, mu} X(m | mu k) C(m; mu nu), added on the master into
// the no x N orbital-major rows of out from orbital first.
void le_Ymon(const char* half, const char* index, const char* blocks, const char* out, int first, int no);
// out (block layout, created here) = sum_k d_k(m) D_k(mu, nu); K >= 1.
void le_DmDnn(const char* index, const char* out, const char* density, const char* vectors, int K);
// Orbital-distributed slices (slice s of h x M on process s mod Nproc):
// out_s = alpha V X_s + beta out_s for n slices; out created here unless it
// exists (as it must with beta).
void le_VmmPmvo(const char* out, const char* in, const char* metric, int M, int h, int n, double alpha, double beta);
// Slices i < no of no x M (created here): row i = f v, the rest zero; f =
// f_first for i < min(nd, no), f_rest after.
void riDmoo(const char* out, const char* vectors, int no, int nd, int M, double f_rest, double f_first);

}  // namespace qv
