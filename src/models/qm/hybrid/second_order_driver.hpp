// The second-order energy of the hybrid-orbital SCF on one process: the
// pair energy (second_order_energy.hpp) of each spin set's Fock matrix
// built from the orbitals, with its second-order densities and the total
// gradient (through the Fock matrices' dependence on the density too) with
// respect to the angles and the VoVectors, in the SCF's layout and scaling
// (one half of dE2/dtheta). Fock ingredients as in hybrid_scf.hpp: H, the
// term-0 tensor streams R, the r^-6 values G6, the reference diagonal d0,
// xopt and the tensor option bits; x the exchange multiplier. nb2 < 0: one
// closed-shell set (set-2 arguments not read). Each returns the number of
// orbital pairs skipped for a zero gap.
#pragma once

#include <cstdint>

#include "models/qm/hybrid/group_layout.hpp"

namespace qv {

// E2; g; Q1 = dE2/dF, Q2 = dE2/dS (zero with one set), at the orbitals
// (U, e canonical within each group's occupied and virtual orbitals).
int qm_E2HFm_1p(double* E2, double* g, double* Q1, double* Q2, const double* const* U1, const double* const* U2,
                double x, const double* const* e1, const double* const* e2, const double* const* C, const double* H,
                const double* R, const double* G6, const double* d0, const QmGroupLayout& lay, int xopt, int option);

// The closed-shell E2 as a function of theta about the reference blocks C0
// and orbitals U0 (third-order exponential updates, orbitals made canonical
// at each point), with its exact gradient g (one half of dE2/dtheta); Q
// (when given) = dE2/dF.
int qm_E2HFm_t2(double* E2, double* g, const double* theta, double* Q, const double* const* U0,
                const double* const* C0, double x, const double* H, const double* R, const double* G6,
                const double* d0, const int32_t* offsets, const int32_t* map, const int32_t* members,
                const int32_t* goff, const int32_t* occ, int xopt, int option, int atoms, int nb);

// The changes along h perturbations (x: h columns dtheta/dlambda_k in the
// layout of g; Fext1, Fext2: h packed changes of F and S at fixed orbitals,
// Fext2 read only with two sets) of the gradient g of qm_E2HFm_1p at the
// same orbitals: gx (h columns, added to) and, when Exx is given, the
// packed h x h sum (1/2)[tr(Qx_k Fext_l) + tr(Fext_k Qx_l)] over the sets'
// second-order density changes (added to).
int qm_E2xxHFm_1p(double* Exx, double* gx, const double* xr, const double* const* U1, const double* const* U2, double x,
                  const double* const* e1, const double* const* e2, const double* const* C, const double* Fext1,
                  const double* Fext2, const double* H, const double* R, const double* G6, const double* d0,
                  const QmGroupLayout& lay, int xopt, int option, int h);

// Printed finite-difference checks (step 2^-16) of the closed-shell
// second-order energy at the canonical orbitals (U, e, C): test1 the
// gradient of qm_E2HFm_t2 at theta = amplitude times random numbers (0 when
// amplitude <= 0) and, at 0, qm_E2xxHFm_1p's gradient changes along every
// parameter; testFx qm_E2xxHFm_1p's Exx and gx for the h changes Fext of
// the one-electron matrix. Each prints its largest deviations ("max=").
void qm_E2HFm_test1(const double* const* U, const double* const* e, const double* const* C, const double* H,
                    const double* R, const double* G6, double x, double amplitude, const double* d0,
                    const int32_t* offsets, const int32_t* map, const int32_t* members, const int32_t* goff,
                    const int32_t* occ, int xopt, int option, int atoms, int nb);
void qm_E2HFm_testFx(const double* const* U, const double* const* e, const double* const* C, const double* Fext,
                     const double* H, const double* R, double x, const double* G6, const double* d0,
                     const int32_t* offsets, const int32_t* map, const int32_t* members, const int32_t* goff,
                     const int32_t* occ, int xopt, int option, int atoms, int nb, int h);

}  // namespace qv
