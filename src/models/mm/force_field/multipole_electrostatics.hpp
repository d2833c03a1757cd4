// Multipole electrostatics: permanent moments (degrees 1..L) and induced
// dipoles against the charges and against each other, in the serial form
// (whole matrices with their derivatives) and the distributed form (what
// differs from the bare interaction inside the cut-off, and the self term).
// A set is a degree list; atom i of degree L_i > 0 owns (L_i + 1)^2 - 1
// consecutive slots in atom order.
#pragma once

#include "models/mm/force_field/molecule_setup.hpp"

namespace qv {

// A (m x N, slot s of atom i against charge atom j at j m + s; set when
// given); g, H of q^T A^T M at fixed q, M; Dm (3N x m) += d(A q)/dx; Dq
// (3N x N) += d(A^T M)/dx. mode 0: permanent moments (L), 1: induced (L1).
void mm_Vm0(double* A, double* g, double* H, double* Dm, double* Dq, const double* M, const double* q,
            const int32_t* L, int mode, const MmSystem& s);
// B between the partner set d and the central set r: mode 0 one set (the
// permanent moments), packed symmetric with the self stiffness on its
// diagonal; mode 1 induced (d) against permanent (r), md x mr by columns. g,
// H of the pair energy; Dd (3N x md) += d(B Mr)/dx, Dr (3N x mr) += d(B^T Md)/dx.
void mm_Vmm(double* B, double* g, double* H, double* Dd, double* Dr, const double* Md, const double* Mr,
            const int32_t* Ld, const int32_t* Lr, int mode, const MmSystem& s);
// Distributed charge-multipole corrections: Vm (slots) += q_j T, V[j] +=
// M_i . T, g their gradient.
void mm_Vm01(double* Vm, double* V, double* g, const double* M, const double* q, const int32_t* L, int mode,
             const MmSystem& s);
// Distributed multipole-multipole corrections: Vp += T Mc, Vc += T^T Mp, g;
// mode 0 also the self term diag(v) Mc into Vp.
void mm_Vmm1(double* Vp, double* Vc, double* g, const double* Mp, const double* Mc, const int32_t* Lp,
             const int32_t* Lc, int mode, const MmSystem& s);
// S ((L+1)^2 - 1 square) = diag of v[l - 1] over the slots of degree l.
void mm_vmmi(double* S, const double* v, int L);

}  // namespace qv
