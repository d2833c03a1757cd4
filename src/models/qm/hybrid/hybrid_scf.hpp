// The hybrid-orbital SCF on one process: the model energy minimised at once
// over the per-atom hybrid rotations and the virtual-occupied rotations
// inside every orbital group, for one orbital set (closed shell) or two
// (groups2 >= 0), by Newton steps from a conjugate-gradient solve of the
// second-derivative equations preconditioned by the zeroth-order response.
// Stores and layouts are those of group_terms.hpp and
// rotation_parametrisation.hpp; vectors are the angles of all atoms, then
// the VoVector of set 1 and of set 2. offsets: the combined offsets of the
// tensor streams (set 0 of all atoms first, read for the hybrid blocks);
// only their term-0 blocks are read, and packed matrices span the set-0
// functions. xopt: 0 no exchange, 1 exchange with its r^-6 part, else
// exchange without it. A start with an occupied orbital above a virtual
// one in a group tries the aufbau occupation once (kept when lower).
#pragma once

#include <cstdint>

#include "models/qm/hybrid/group_layout.hpp"

namespace qv {

// E: on entry the terms already summed, on return the SCF energy of the
// last evaluated point; P, Q: total and spin density; F: total Fock matrix;
// S: its spin exchange part (zero with one set). U, e: canonical group
// orbitals and energies of the last point; C updated. Returns 0 when the
// largest gradient component fell below threshold, -1 when maxscf
// evaluations ran out (or maxscf < 1): the point is then no SCF solution.
int qm_EHFm_1p(double* E, double* const* U1, double* const* U2, double* const* e1, double* const* e2, double* const* C,
               double maxstep, double threshold, double x, double* P, double* Q, double* F, double* S, const double* H,
               const double* R, const double* G6, const double* d0, const QmGroupLayout& lay, int xopt, int option,
               int maxresp, int maxscf, int project, int print);

// L solutions x (L consecutive vectors) of A x = -b, A the SCF energy's
// second derivatives at the point (U, e canonical; F, S of that point).
// A solve ends when every residual component is below threshold, when
// its solution grows beyond maxstep, at a direction of negative curvature
// after the first (a step of maxstep / 8 downhill along it), or at maxiter.
// Returns 0 when every right-hand side converged, -2 when one met a
// negative curvature (the point is a saddle, no solution is a minimum's
// response), else -1.
int qm_XHFm_1p(double* xs, const double* b, const double* const* U1, const double* const* U2, const double* const* e1,
               const double* const* e2, double maxstep, double floor, double threshold, double x,
               const double* const* C, const double* F, const double* S, const double* R, const double* G6,
               const QmGroupLayout& lay, int xopt, int option, int L, int maxiter, int maxpre, int project, int print);

}  // namespace qv
