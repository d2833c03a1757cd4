// Overlap sums n_i = -s(t_i) + sum_j w_i f_ij (f the pair's bond function of
// its "sb" row, 0 from the pair cut-off on) and, on the serial path, the
// square sums s_i = sum (w_i f_ij)^2, with their backward passes.
#pragma once

#include "models/mm/force_field/molecule_setup.hpp"

namespace qv {

// Distributed form (unit weights, this process's rows i mod Nproc): g null
// clears and fills n (partial sums, the caller sums over the processes); g
// given adds the gradient of sum gn_i n_i (gn complete on every process).
void mm_O(double* n, const double* gn, double* g, const MmSystem& s);
// n_i = -"fa" s of its type (0 without a row).
void mm_Oa(double* n, const int32_t* atom_type, const MmData* block, int N);
// Serial pair terms, added into every output given: n and s; their
// Jacobians dn, ds (3N x N, element k N + i); the gradient g and packed
// Hessian H of sum gn_i n_i + gs_i s_i at fixed multipliers.
void mm_Ob(double* n, double* sq, double* dn, double* ds, double* g, double* H, const double* gn,
           const double* gs, const MmSystem& s);

}  // namespace qv
