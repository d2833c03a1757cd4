// The IM energy of one molecule on one process: the fragments' constant
// energies, the template terms and the site-site pair terms of all instance
// pairs, with the dipole, the C6 sum and the potential of the site charges.
// Atomic units over the coordinates of the molecule record; no nuclear
// derivatives.
#pragma once
#include <cstdint>

#include "models/mm/im/im_data.hpp"
#include "models/mm/im/im_instances.hpp"

namespace qv {

// Energy; dipole (3) and c6 (the sum of the sites' d) when not null; the
// potential at the P points (3 each) when P > 0. x, z, names: the n atoms
// of the molecule (names 32 bytes each, "fragment:type#k"). Stops with one
// line when the names do not make complete instances or two instances have
// coincident sites.
void im_energy_1p(double* energy, double* dipole, double* c6, double* potential, const double* points,
                  const double* x, const int32_t* z, const char* names, const ImData* b, int n, int P);

// Adds the pair terms of all instance pairs (none for K <= 1).
void im_Ez(double* energy, const ImPose* poses, const int32_t* frag, const ImData* b, int K);

// Adds the pair terms of instances A and B of fragments fa and fb with the
// pair block G of the two; flag -1 when fa's index is below fb's, 1 above, 0
// for one fragment type.
void im_Ezij(double* energy, const ImPose* pa, const ImPose* pb, const ImFragment* fa, const ImFragment* fb,
             const double* G, int flag);

// Pair functions of two points at level 0, 1 or 2: f[0] the value, f[1..3]
// the gradient over point 1, f[4..9] its packed Hessian (xx, yx, yy, zx, zy,
// zz). im_v0 (1 - exp(-a r)) / r, im_v6 f6(a r) / r^6 with f6(x) = 1 -
// exp(-x) sum_{k<=6} x^k/k!, im_va exp(-a r).
void im_v0(double* f, const double* x1, const double* x2, int level, double alpha);
void im_v6(double* f, const double* x1, const double* x2, int level, double alpha);
void im_va(double* f, const double* x1, const double* x2, int level, double alpha);

// Dipole of the site charges at their absolute positions.
void im_u1r(double* dipole, const ImPose* poses, const int32_t* frag, const ImData* b, int K);
// Potential of the site charges at P points (values cleared first).
void im_un(double* potential, const double* points, const ImPose* poses, const int32_t* frag, const ImData* b, int K,
           int P);
// Sum of the instances' e; sum of d over all sites of all instances.
void im_E0(double* energy, const int32_t* frag, const ImData* b, int K);
void im_c6(double* c6, const int32_t* frag, const ImData* b, int K);

}  // namespace qv
