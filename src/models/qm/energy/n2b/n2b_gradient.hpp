// The relaxed gradient of the hybrid-orbital SCF on all processes: the
// relaxation density of the multipliers of the SCF parameters (the angles
// of the per-atom hybrid transforms, then the virtual-occupied rotations
// inside the clusters), the first-order change of the density along them;
// the gradient of the corrections by those parameters with the Fock-like
// derivatives it is made of (the set-1 correction's, the two-electron
// response to the second-order density); the one-electron part of the
// nuclear gradient and of the dipole from the effective density, and its
// two-electron part from the density and the relaxation density.
#pragma once

#include "models/qm/energy/n2b/n2b_clusters.hpp"

namespace qv {

// lambda (nt + nvo, on every process) in the layout of the SCF step. dY
// (per atom n_i x n_i) = Y X(lambda's angles) and dD (per cluster, packed)
// the first-order cluster densities along lambda's rotations, both
// overwritten and complete on every process; Pr (c's density pattern)
// overwritten by Y dD Y' + dY D Y' + Y D dY', D the cluster densities c.D.
// Collective.
void qm_n2b_relaxation(SparseBlockMatrix* Pr, double* const* dY, double* const* dD, const double* lambda,
                       const QmN2bClusters& c, const QmN2bSetup& s);

// g (3 natoms) += the coordinate derivatives of E0 and of the one-electron
// blocks at the densities lent to H00, H02 and H01 (this process's share).
void qm_n2b_one_electron_x(double* g, const SparseBlockMatrix* D00, const SparseBlockMatrix* D02,
                           const SparseBlockMatrix* D01, const QmN2bSetup& s, const double* xyz, const int32_t* Z,
                           const char* qd);

// The one-electron part: Deff (symmetric by half in Heff's pattern) the
// effective density of Heff, Gc (set-0 rows by set-1 columns, stored in
// general form, as in the term-1 pattern; null: none) the
// back-contribution of the set-1 correction, of which H01 takes 4 Gc. The densities lent to the blocks overwrite them:
// H00 <- Deff (on G), H02 <- 2 Deff' H02 diag(f2) with Deff' the blocks of
// Deff between different atoms (Deff's diagonal blocks are zeroed), H01
// <- 4 Gc (on M). g (3 natoms) += this process's share of the derivatives
// of E0 and of the blocks, the pull of the field on every atom's net
// charge included; mu (3) += that of the electronic dipole (the field
// derivative of the blocks' energy). Collective.
void qm_n2b_one_electron_gradient(double* g, double* mu, SparseBlockMatrix* Deff, SparseBlockMatrix* Gc,
                                  QmN2bFixed* f, const QmN2bSetup& s, const double* xyz, const int32_t* Z,
                                  const char* qmdata);

// The gradient of the corrections by the SCF parameters, in the layout and
// the measure of the SCF gradient (nt angles, then nvo rotations): that of
// tr(Fg P) + E2 with Fg (c's Hamiltonian pattern) the corrections' Fock-like
// derivative and, when gY2 is given, the E2 gradients by the transforms
// and by the cluster orbitals (gY2 per atom, gC2 per cluster, complete on
// every process); P = Y D Y' of the cluster densities c.D. gc (nt + nvo)
// on the master, summed; the master prints the largest angle and rotation
// components when print. Collective.
void qm_n2b_correction_gradient(double* gc, SparseBlockMatrix* Fg, const double* const* gY2, const double* const* gC2,
                                const QmN2bClusters& c, const QmN2bSetup& s, int print);

// Fg (c's Hamiltonian pattern) overwritten by the Fock-like derivative of
// the set-1 correction: Fc (the correction matrix, c's density pattern;
// null: none) plus the density derivative of 2 <Gd, V(dP)>, V the
// two-electron part of the set-0 x set-1 coupling (the term-1 Coulomb-like
// blocks of the atoms less, with the term-1 exchange flag of qmdata, the
// term-1 exchange) and Gd its back-contribution, in pair form over c's
// density pattern. Collective.
void qm_n2b_coupling_fock(SparseBlockMatrix* Fg, SparseBlockMatrix* Gd, SparseBlockMatrix* Fc, const QmN2bClusters& c,
                          const QmN2bFixed& f, const QmN2bSetup& s, const double* xyz, const int32_t* Z,
                          const char* qmdata);

// Fg (c's Hamiltonian pattern) += the two-electron Fock-like matrix of the
// density P2 (symmetric by half, any pattern holding c's density pattern's
// blocks): Coulomb, r^-6 Coulomb and exchange of P2 alone, no reference,
// half the derivative of those energies by the density. Timers "J_x",
// "J6_x", "K_x", "K6_x" accumulate. Collective.
void qm_n2b_response_fock(SparseBlockMatrix* Fg, SparseBlockMatrix* P2, const QmN2bClusters& c, const QmN2bFixed& f,
                          const QmN2bSetup& s, const double* xyz, const int32_t* Z, const char* qmdata);

// The two-electron part at the density P and the relaxation density Pr
// (both in c's density pattern, one layout): g (3 natoms) += this
// process's share of the coordinate derivatives of the Coulomb, r^-6 and
// exchange energies of dP = P - diag(Z0)/2 with the first-order terms of
// Pr (the Lagrangian E(dP) + dE/dP . Pr), the r^-6 terms of the reference
// diagonal in E0 and Heff included; with Gh (the set-1 correction's
// back-contribution in pair form over P's pattern; null: none) also that
// of 4 <Gh, V(dP)>, V as for qm_n2b_coupling_fock. P and Pr are given back
// as they came; the term-0 one-centre tensors of f are spent (they hold
// the density products). Collective.
void qm_n2b_two_electron_gradient(double* g, SparseBlockMatrix* P, SparseBlockMatrix* Pr, SparseBlockMatrix* Gh,
                                  QmN2bFixed* f, const QmN2bSetup& s, const double* xyz, const int32_t* Z,
                                  const char* qmdata);

}  // namespace qv
