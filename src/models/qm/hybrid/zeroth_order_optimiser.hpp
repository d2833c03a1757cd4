// Minimisation of the zeroth-order hybrid energy E0 = sum over the orbital
// groups of the occupied eigenvalues of F_g = C_g' H C_g with respect to the
// rotation angles of the per-atom hybrid blocks: re-based Newton steps, each
// from a truncated conjugate-gradient loop with step clipping, the group
// orbitals relaxed to first order in every Hessian product. One orbital set,
// or two (groups2 >= 0) minimising their mean.
#pragma once

#include <cstdint>

#include "models/qm/hybrid/group_layout.hpp"

namespace qv {

// E: the energy of the last evaluation; U1, e1 (U2, e2): the group orbitals
// and energies of each set, written; C: the hybrid blocks, updated in place.
// exact 0: the second-order exponential update, else the exact rotation.
// project: same-group angle pairs removed. Returns 0 when the largest
// angle gradient fell below threshold, -1 when maxouter iterations ran out.
int qm_E0m_opt_1p(double* E, double* const* U1, double* const* U2, double* const* e1, double* const* e2,
                  double* const* C, double maxstep, double threshold, const double* H, const QmGroupLayout& lay,
                  int exact, int maxinner, int maxouter, int project, int print);

// The linear response of the same energy at its minimum: z solves H z = -rhs
// in the joint space of the angles and the group virtual-occupied rotations
// (nt angles, then each set's VoVector), the group rotations eliminated
// through the orbital-energy differences, conjugate gradients on the
// angles (c = max(p.Hp, floor |p|max^2)). Returns 0 when the residual fell
// below threshold, -1 when the solve stopped first (maxiter, or a step
// beyond maxstep): its z is then no solution.
int qm_X0m_1p(double* z, const double* rhs, const double* const* C, const double* const* U1, const double* const* U2,
              const double* const* e1, double maxstep, double floor, double threshold, const double* const* e2,
              const double* H1, const double* H2, const QmGroupLayout& lay, int exact, int maxiter, int project,
              int print);

}  // namespace qv
