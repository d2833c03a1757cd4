// The occupied-virtual rotation space of the QM model's single-process SCF
// and its responses. A rotation vector is built of blocks between a lower
// (occupied side) and an upper orbital set, |L| rows of |U| values, (i, a)
// at i |U| + a: unrestricted p_vo alpha then p_vo beta; restricted
// open-shell p_sc (closed to open), p_vc (closed to virtual), p_vs (open to
// virtual). Orbitals are stored one after another, n coefficients each,
// occupied first (restricted: closed, open, virtual; unrestricted: the alpha
// set, then the beta set). Packed matrices are lower triangles row by row.
#pragma once

#include <cstdint>

namespace qv {

struct VoSpace {
  int n = 0, na = 0, nb = 0;
  bool rhf = true;
  int nc = 0, ns = 0, nv = 0;  // restricted: closed, open, virtual
  int64_t nrot = 0;
};
VoSpace qm_vo_space(int n, int nalpha, int nbeta, int rhf);

// Response density pair of the rotation p: dP (total) and dDs (spin), the
// first-order change of the densities when the orbitals C are rotated by p.
// Both packed, overwritten.
void qm_vo_density(double* dP, double* dDs, const double* p, const double* C, const VoSpace& s);

// Adds to q the projection of the pair (G, Gs) onto the rotation space:
// half the derivative of tr(G P) + tr(Gs Ds) with respect to the rotation.
// Gs may be null (no spin part).
void qm_vo_project(double* q, const double* G, const double* Gs, const double* C, const VoSpace& s);

}  // namespace qv
