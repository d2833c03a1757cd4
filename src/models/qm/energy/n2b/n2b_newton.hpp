// The Newton step of the hybrid-orbital SCF: x minimising g.x + x'Ax/2 over
// the angles of the hybrid transforms and the virtual-occupied rotations of
// the clusters, by conjugate directions preconditioned with the
// zeroth-order solver qm_n1_X0m. A is applied, never formed: one product
// is one response build of the two-electron terms.
#pragma once

#include "models/qm/energy/n2b/n2b_scf.hpp"

namespace qv {

// Ad = A d at the SCF point the arguments hold (cluster orbitals
// semi-canonical, F = c.H its Fock matrix, GY its hybrid gradient matrix);
// d on every process, Ad complete on the master. Timers "J_x", "J6_x",
// "K_x", "K6_x" accumulate (qm_n2b_X reports them with "X0" and "X").
void qm_n2b_Ax(double* Ad, const double* d, const QmN2bClusters& c, const QmN2bStore& GY, const QmN2bSetup& s,
               const QmN2bFixed& f, const QmN2bModel& m);

// x (every process) from g (read on the master), the redundant angles (two
// hybrids of one atom in one cluster) kept out of the residual and the
// step: at most limit directions,
// each step bounded by bound on its largest element, curvature below
// floor |d|^2 guarded, tol the residual threshold (master), inner the
// preconditioner's limit. Returns 0 when the residual fell below tol, 1
// when a bound or a curvature ended the solve (x the steps accepted), -1
// when limit directions ran out first.
int qm_n2b_X(double* x, const double* g, const QmN2bClusters& c, const QmN2bStore& GY, const QmN2bSetup& s,
             const QmN2bFixed& f, const QmN2bModel& m, double bound, double floor, double tol, int inner, int limit);

}  // namespace qv
