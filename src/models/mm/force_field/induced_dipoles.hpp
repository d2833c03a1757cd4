// Induced dipoles in one step, p = -A(q) f, with a charge-dependent
// isotropic polarisability per polarisable atom ("pa" L1 > 0).
#pragma once
#include <cstdint>

#include "models/mm/force_field/parameter_block.hpp"

namespace qv {

// a(q) I (and its first, second charge derivatives) per polarisable atom,
// 6 packed doubles each (set); a0 = "pa" h/3, x = 1 - q/cq: nh 0 a0, 1 a0 x,
// other a0 x^b.
void mm_h1(double* A, double* A1, double* A2, const double* q, const int32_t* atom_type, const int32_t* pol,
           const MmData* block, int N);
// The law for one charge: out = a, da/dq, d2a/dq2.
void mm_fhq(double* out, int nh, double q, double a0, double cq, double b);
// Products with the block-diagonal tensors, s times added to Z (see the
// modes in induced_dipoles.cpp); c = 3 per polarisable atom.
void mm_h1mul(const double* A, const double* X, const double* Y, double* Z, const int32_t* pol, int N, double s, int m,
              int mode);

}  // namespace qv
