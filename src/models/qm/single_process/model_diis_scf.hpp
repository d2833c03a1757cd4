// The model SCF with DIIS and smeared occupations of the single-process QM
// driver: one set of orbitals with occupations 0..1 (P = 2 sum occ_p c_p
// c_p'), E = E0 + tr(H P) + tr(J W)/2 + tr(J3 W)/6 with W = P - diag(pop0),
// J the Coulomb-type and J3 the three-body contraction of W, Fock matrix F
// = H + J + J3/2; each iteration diagonalises the extrapolated Fock matrix,
// fills the occupations (smeared when the mode is positive) and
// extrapolates by DIIS over the last ndiis (F, F_in - F) pairs.
#pragma once

#include <cstdint>

namespace qv {

// E: in E0, out the energy of the last evaluation; C (n n), e (n): the last
// diagonalisation (C read only when maxit = 0); occ (n): overwritten when
// mode > 0 (frocc with width sigma and (nel - q)/2 electrons), else used;
// W, F (packed) out. Converged when the largest element of F_in - F is at
// most thr, confirmed by one more evaluation; notconv (may be null) 1 when
// not converged. maxit < 0: nothing; 0: one evaluation of the given
// orbitals. print: the iteration lines.
void qm_EaHF_1p(double* E, double* C, double* e, double* occ, double* W, double* F, double sigma, double q, double thr,
                const double* H, const double* jst, const double* r3st, const double* pop0, const int32_t* offsets,
                int* notconv, int nel, int n, int natm, int tflags, int mode, int ndiis, int maxit, int print);

}  // namespace qv
