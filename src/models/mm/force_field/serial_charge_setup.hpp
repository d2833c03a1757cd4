// Starting charges of the serial energy: fixed (formal plus "qa" q) or from
// electronegativity-like uq and hardness-like vq per atom, corrected by the
// "yb" rows of its partners, with the closed-form equalised charges.
#pragma once

#include "models/mm/force_field/molecule_setup.hpp"

namespace qv {

// q = formal charge + "qa" q, cq = "qa" cq (both 0 without a "qa" row); set.
void mm_Q0a(double* q, double* cq, const int32_t* atom_type, const int32_t* formal_charge, const MmData* block, int N);
// cq, uq, vq = the "qa" columns of each atom's type; set.
void mm_cq(double* cq, double* uq, double* vq, const int32_t* atom_type, const MmData* block, int N);
// uq += u F, vq += v F per bonded and near partner ("yb" row keyed from the
// atom's side; F the peaked bond factor, 1 for k = 0).
void mm_yqb(double* uq, double* vq, const MmSystem& s);
// Minimum of sum uq q + vq q^2/2 with sum q = Q: q_i = (mu - uq_i)/vq_i.
void mm_qu(double* qe, const double* uq, const double* vq, int N, int Q);

}  // namespace qv
