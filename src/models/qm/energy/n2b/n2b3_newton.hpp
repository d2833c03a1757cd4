// The step of the hybrid-orbital SCF with shell set 1 at second order:
// the minimum of q(x) = g.x + x.A.x / 2 over the hybrid angles and the
// virtual-occupied rotations of the clusters, A the orbital Hessian of the
// SCF energy at the current point, applied to a direction by a full
// first-order pass through the energy (term-1 contractions and the change
// of the second-order fold included). Preconditioned conjugate directions,
// the zeroth-order (atom- and cluster-local) solve as preconditioner, with
// a bound on the largest step element and a floor under the curvature.
#pragma once

#include "models/qm/energy/n2b/n2b3_scf.hpp"

namespace qv {

// x (Nt, complete on every process) from g (read on the master). sigma:
// step bound; kappa: curvature floor; tau: residual threshold (master);
// screen: the screening threshold of the second-order change; count: the
// iteration limit of the preconditioner; m: the limit of directions.
// Returns 1 when the residual fell below tau, 0 when the step ended at the
// bound or on small curvature, -1 when m directions did not reach tau.
int qm_n2b3_X(double* x, const double* g, QmN2b3Work& w, double sigma, double kappa, double tau, double screen,
              int count, int m);

// A d (on the master; d read on the master) at the current point, A half
// the energy's Hessian like g half its gradient: the product the step
// uses, for tests. Collective.
void qm_n2b3_Ad(double* Ad, const double* d, QmN2b3Work& w, double screen);

}  // namespace qv
