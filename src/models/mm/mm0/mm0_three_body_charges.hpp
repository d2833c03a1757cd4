// Three-body corrections of the MM0 per-atom charge parameters: the
// electronegativity and hardness shifts (uc, vc) and the charge transfer
// within a tuple (qc), each the angular factor of mm0_fijk shared out over
// the tuple's atoms with weights from its row.
#pragma once
#include <cstdint>

namespace qv {

// u += w U per atom; g, H (weighted by s) += (sum s w) dU; D (3N x N) += w
// dU/dx, or, with A (C rows of N), block j of D += A[j][I] dU/dx in the
// vertex column. section 0 uc, 1 vc (all to the vertex).
void mm0_U0r3(double* g, double* H, const double* s, double* u, double* D, const double* A, const double* xyz,
              const int32_t* types, const int32_t* partners, const int32_t* codes, const unsigned char* block, int W,
              int N, int C, int section);
// q0 += w Q with weights summing to zero (the total charge stays); tuples
// whose bound values K exceed the row's bounds are left out.
void mm0_Q0r3(double* g, double* H, const double* s, double* q0, double* D, const double* xyz, const int32_t* types,
              const int32_t* partners, const int32_t* codes, const double* K, const unsigned char* block, int W, int N);
// The charge-transfer weights of the angle x (in turns).
void mm_w0ijk(double* first, double* second, double* vertex, double x);

}  // namespace qv
