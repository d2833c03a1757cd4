// Coupled cluster in the virtual space a second basis spans, MP2 over all
// virtual orbitals, on the spin-orbital AO-basis bench (words "SN_CCD&MP2",
// "SN_CCSD&MP2"). The orbitals stay those of the SCF; only amplitudes are
// solved, and the results are printed lines.
#pragma once

namespace qv {

// Cv (Nv rows of N, orbital-major) <- the virtual rows of C (after the Nocc
// occupied ones) rotated so that the L = M - Nocc whose weight in the second
// basis (c^T Snm Smm^-1 Snm^T c) is largest come first; each of the two sets
// then made the eigenvectors of its Fock block, eigenvalues into e (Nv).
// Snm (p, q) at p + N q, Smm full M x M. Stops with one line on a second
// basis whose overlap is singular.
void sn_Cnv(double* Cv, double* e, const double* C, const double* F, const double* Snm, const double* Smm, int N,
            int M, int Nocc);

// Records of the spin-orbital bench with the second basis (N, M spin-orbital
// functions, Nc core spin orbitals left uncorrelated, No correlated occupied
// ones): S (unused), H, V, the spin orbitals, Snm, Smm. E is not touched.
// The MP2 doubles over all virtuals, then the same doubles with the CCD
// (CCSD: with singles in the inner space) terms of the inner virtuals added.
// Needs Nc + No <= M <= N; an iteration limit reached stops with one line.
void sn_ECCDMP2(const char* S, const char* H, const char* V, const char* orbitals, const char* Snm, const char* Smm,
                double enn, double* E, int N, int M, int Nc, int No);
void sn_ECCSDMP2(const char* S, const char* H, const char* V, const char* orbitals, const char* Snm, const char* Smm,
                 double enn, double* E, int N, int M, int Nc, int No);

}  // namespace qv
