// The second-order correction of the cluster orbitals of the hybrid-orbital
// SCF on all processes: the occupied and virtual cluster orbitals over the
// basis (Co, Cv), their Fock blocks Fvo = Co' F Cv, Foo, Fvv, the amplitudes
// of X Fvv - Foo X = -Fvo (qm_n1_Xvo) and E2 = X . Fvo, without the spin
// factor. Its derivatives: W = dE2/dF in the trace sense (dE2 = tr(W dF)
// for a symmetric dF) and half the gradients of E2 by the hybrid transforms
// and by the cluster orbitals (the driver doubles them). Collective.
#pragma once

#include <cstdint>

#include "models/qm/sparse/sparse_layout.hpp"

namespace qv {

// F: symmetric by half over the set-0 functions (offsets), divided over
// the domains; W: the same pattern, overwritten when gY is not null. Y: the
// per-atom transforms (one hybrid per column); C: per cluster its orbitals
// by columns over the members. gY (per atom n_i x n_i, null: no
// derivatives) and gC (per cluster n_c x n_c) overwritten, complete on
// every process. E2: the total on the master, this process's share on the
// others. Products: blocks not above drop left out of built patterns, block
// products not above screen skipped. Stops with one line when the flags do
// not give No occupied orbitals; returns the solver's status
// (kXvoConverged when the amplitudes converged), which the caller judges.
int qm_n1_E2nC(double* E2, SparseBlockMatrix* W, SparseBlockMatrix* F, double* const* gY, double* const* gC,
               const double* const* Y, double dmin, double conv, double drop, double screen, const double* const* C,
               const int32_t* offsets, const int32_t* members, const int32_t* clusterOffsets,
               const int32_t* clusterAtoms, const int32_t* clusterAtomOffsets, const int32_t* clusterOwner,
               const int32_t* atomOwner, const int32_t* domain, const int32_t* domainOwner, const int32_t* flags,
               int No, int Nc, int natoms, int nd, int limit, int print);

// The printed central-difference check (step 2^-16) of qm_n1_E2nC on the
// master: 2 E2, the total E + 2 E2 and 2 tr(F W); then 2 gC, 2 gY and W
// (each stored element of F, the diagonal blocks kept symmetric) against
// the differences of E2, each list closed by its largest deviation. W
// receives the checked derivative (off the diagonal blocks doubled).
// Collective.
void qm_n1_E2nC_test(double E, SparseBlockMatrix* W, SparseBlockMatrix* F, const double* const* Y, double dmin,
                     double conv, double drop, double screen, const double* const* C, const int32_t* offsets,
                     const int32_t* members, const int32_t* clusterOffsets, const int32_t* clusterAtoms,
                     const int32_t* clusterAtomOffsets, const int32_t* clusterOwner, const int32_t* atomOwner,
                     const int32_t* domain, const int32_t* domainOwner, const int32_t* flags, int No, int Nc,
                     int natoms, int nd);

}  // namespace qv
