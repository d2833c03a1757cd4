// The Dirac-Coulomb MP2 energy over the stored spinor integrals: the pair
// energies from the first-quarter slices, with the amplitudes' populations
// and the Y intermediate of the relaxed density.
#pragma once

namespace qv {

// One active occupied spinor i (0 .. No-1) of its slice R_i(p, q, t) =
// sum_s (pq|ts) C(s, i) (N^3 complex, replaced by the back-transformed
// amplitudes A_i(p, q, t) = sum_jab conj(C(p, b)) C(q, j) conj(C(t, a)) t_ij^ab).
// C: the No active and V virtual columns (N rows), e their energies; adds
// to Y (N x (No + V)) and po (No + V) and sets *pair = sum_j sum_(a >= b)
// |<ab||ij>|^2 / (2 D_ijab). A denominator below 1e-10 in magnitude stops
// with the four indices.
void rel4_E2nnnj(double* slice, const double* C, const double* e, double* Y, double* po, double* pair, int N,
                 int No, int V, int i);
// Every process: the pair energies of the slices it owns; E2 (master), the Y
// record (N x N, zero core columns) and the population record (N doubles).
void rel4_E2nnno(const char* slices, const char* C, const char* e, const char* Y, const char* po, double* E2,
                 int N, int Nc, int No);
// The MP2 energy and the relaxed densities of its gradient: *energy (HF
// on entry) gains E2 on the master; prints " E0 = ", " E2 = ", " E  = " and
// the response iterations; leaves in D the relaxed density, in W the
// energy-weighted density and in the integral record the two-particle
// density. Collective; its own records are freed on return.
void rel4_EMP2(const char* integrals, const char* D, const char* W, const char* C, const char* e, double* energy,
               double threshold, int N, int Nc, int No, int iterations);
}  // namespace qv
