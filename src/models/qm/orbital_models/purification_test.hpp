// The D test of the QM bench: a masked density from the Fock matrix by
// canonical purification, then by mode its checks, its diagonal-block
// correction, the local-domain test, the augmented-Lagrangian optimisation
// or the sparsity-constrained orbitals.
#pragma once

#include <cstdint>

namespace qv {

// Collective. F packed over offsets[natoms] functions, xyz bohr; the mask
// keeps the atom pairs within d0 - d1 bohr; p0, p1 unused. Modes: 1 the
// density, D - DD and the natural orbitals; 3 the diagonal-block correction;
// 5 the local domains; 10 and 11 the augmented-Lagrangian check and
// optimisation; 51 the sparsity-constrained orbitals first; others the
// purification alone.
void qm_t_Dtest(const double* F, const double* xyz, const int32_t* offsets, int No, int natoms, int mode, double d0,
                double d1, double p0, double p1);
// Collective canonical purification of D (packed N x N, overwritten) from F
// to trace Ne under the elementwise mask W (null: none), at most 32 passes,
// ending at the first pass whose E + wQ tr((D^2 - D)^2) does not fall; E0 the
// reference energy (0: the energies are printed plain).
void qm_t_D0test(double* D, const double* F, const double* W, int N, int Ne, double E0, double wQ);
// Collective: prints D - D D by atom blocks.
void qm_t_testDD(const double* D, const int32_t* offsets, int natoms);
// Collective: prints the natural orbitals of D and their occupations, the
// first No apart.
void qm_t_testDo(const double* D, const int32_t* offsets, int No, int natoms);
// Master: each diagonal atom block of D replaced by V diag(p) V^T with
// p_j = 1/2 +- sqrt(1/4 - q_j) (q, V the eigenpairs of the other atoms'
// share X^T X of (D^2)_ii), so that (D^2)_ii = D_ii.
void qm_t_Dtest0ii(double* D, const int32_t* offsets, int natoms);

}  // namespace qv
