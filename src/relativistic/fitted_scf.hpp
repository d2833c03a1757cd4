// Dirac-Coulomb Hartree-Fock with density fitting: the SCF of the fitted
// driver and its four Fock-build kernels over the per-process three-index
// records of V44fffI. Those hold at (m, b) of row spinor a (fit index
// fastest) the value int chi_m phi_a^* phi_b, the conjugate of (m|ba) =
// int chi_m phi_b^* phi_a, so the readers conjugate what they read. Packed
// matrices and orbital records as scf_kernels.hpp.
#pragma once

namespace qv {

// rel4_EHF's iteration with J from fitted density coefficients and K from
// the half-transformed integrals and the inverse metric (first triangle of
// the metric record); leaves E on the master, the last D and F, "dm" and
// "vm"; the half-transformed records are freed at the end. Collective.
void rel4_EriHF(const char* S, const char* H, const char* values, const char* index, const char* metric,
                const char* C, const char* e, const char* D, const char* F, const char* d, const char* v,
                const char* R, const char* Rindex, double* E, int N, int O, int M, int iterations, double enn,
                double convergence);
// v_m = Re sum over stored (a, b) of (m|ba) D(a, b), g densities one after
// another; written by the master (g M doubles). Collective.
void rel4_VmnnDnn(const char* index, const char* values, const char* D, const char* v, int g);
// J(b, a) = sum_m (m|ba) d_m, g packed matrices for g coefficient vectors;
// written by the master. Collective.
void rel4_VmnnDm(const char* index, const char* values, const char* J, const char* d, int g);
// R(m; a, i) = sum_b (m|ba) conj(C(b, first + i)), i < n_o, into the new
// index and value records of this process (created when missing). Collective.
void rel4_RmnnCno(const char* new_index, const char* new_values, const char* index, const char* values,
                  const char* C, int first, int n_o);
// -K, K(b, a) = sum_i,m,m' conj(R(m'; b, i)) V^-1(m', m) R(m; a, i), packed,
// written by the master. Collective.
void rel4_RmonAmmRmon(const char* K, const char* Rindex, const char* R, const char* metric, int n_o);

}  // namespace qv
