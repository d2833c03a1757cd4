// Multipole terms of the distributed energy, the dipole and potential
// kernels of both energies, and the per-atom charge report.
#pragma once
#include <cstdint>

#include "models/mm/force_field/molecule_setup.hpp"

namespace qv {

// Value pass (g null): M cleared, then the "pb" multipoles of this process's
// multipole atoms with coefficients c_l + ci_l n_i. Backward pass: gn, g
// from VM = dE/dM.
void mm_Qm(double* M, const double* VM, double* g, double* gn, const double* n, const int32_t* L, const MmSystem& s);
// VM += the "vb" field of the partners; g += its gradient at fixed M.
void mm_Um(double* VM, double* g, const double* M, const int32_t* L, const MmSystem& s);
// d += sum q_i r_i.
void mm_q1r(double* d, const double* q, const double* r, int N);
// d += sqrt(3) (x, y, z slots) of every atom's degree-1 moment.
void mm_qm1r(double* d, const double* M, const int32_t* L, int N);
// U[k N + i] = r[3i + k] (set).
void mm_u1r(double* U, const double* r, int N);
// U (3 rows of m) set to the dipole derivatives by the degree-1 slots.
void mm_um1r(double* U, const int32_t* L, int m, int N);
// G[3i + k] += q_i F_k.
void mm_ux1r(double* G, const double* q, const double* F, int N);
// Per atom a 3 x 3 block: q_i added to its diagonal.
void mm_u1rx(double* D, const double* q, int N);
// V[j Na + i] = 1/|ra_i - rb_j| (set).
void mm_u0n(double* V, const double* ra, const double* rb, int Na, int Nb);
// Per point j, the potentials of unit slots of every atom's degrees (set).
void mm_um0n(double* U, const double* ra, const double* rb, const int32_t* L, int N, int Nb);
// The " q:" and " s:" tables (z, e may be null).
void mm_print_ql(const char* label, const int32_t* num, const double* q, const double* M, const double* p,
                 const double* z, const double* e, const double* n, const double* s, const double* T, const double* S,
                 const int32_t* L, const int32_t* pol, const int32_t* Lt, int N, int width);

}  // namespace qv
