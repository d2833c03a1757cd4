// Orbital moments, polarisabilities and the pair-energy model of the
// localised occupied orbitals. Coefficient records: one column of N per
// orbital; operator records: packed N x N matrices one after another.
#pragma once

namespace qv {

// out[k + K i] <- <i|M_k|i> for the n orbitals from column first and the
// first K operators; prints "xo:" and the K x n values. Collective.
void localXnn(const char* operators, const char* C, const char* out, int first, int n, int N, int K);
// out <- per occupied orbital the six elements xx, xy, yy, xz, yz, zz of
// alpha_i,cd = sum_a mu_c,ai mu_d,ai / (e_a - e_i), then the No mean
// excitation energies b_i; mu_c = C_v^T D_c C_o. Collective; prints.
void polCno(const char* out, const char* eo, const char* e, const char* dipoles, const char* Co, const char* Cv, int N,
            int core, int No);
// Prints, for every pair at least 2 apart, the pair energy beside the
// quantities of an r^-6 model. Master only.
void model_Eoo(const char* Eoo, const char* moments, const char* pol, int n);

}  // namespace qv
