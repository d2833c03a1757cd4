// Undamped electrostatics of all atom pairs in Cartesian form, for the
// distributed energy: spherical moments to Cartesian blocks and back, the
// pair sum through the derivatives of 1/R, the force contraction, and the
// charge-dependent dispersion factors.
//
// A block of degree D holds the (D+1)(D+2)(D+3)/6 components of degrees
// 0 .. D in the order of multipole_tensors.hpp; blocks follow in atom order,
// each sized by the atom's entry of a degree list (offsets from mm_nl).
// Moments Q are in Taylor form (potential at r: sum Q_b d^b/ds^b 1/|r - s|),
// potentials V are plain Cartesian derivatives of the potential at the atom.
// All kernels add into their outputs.
#pragma once
#include <cstdint>

#include "models/mm/force_field/parameter_block.hpp"

namespace qv {

// Between per-atom data Y and the Cartesian blocks X (degree list Lx).
// Ly null: one value per atom, the degree-0 component; Ly given: the
// spherical slots of degrees 1 .. Ly_i ((Ly_i + 1)^2 - 1 per atom, harmonic
// order m = 0, +1, -1, ...). dir >= 0 adds s Y into X, dir < 0 adds s X
// (projected by the transposed map) into Y. Ly_i above Lx_i stops.
void mm_qnl(double* X, double* Y, const int32_t* Lx, const int32_t* Ly, int N, int dir, double s);
// One pair, R = rj - ri, degrees of the V and Q blocks of each atom:
// Vj_a += sum_b T_(a+b) (-1)^|b| Qi_b, Vi_a += (-1)^|a| sum_b T_(a+b) Qj_b,
// T the derivatives of 1/R at R. Lv <= 4, Lq <= 3, Lv + Lq <= 8.
void mm_vnn(double* Vj, double* Vi, const double* Qj, const double* Qi, const double* rj, const double* ri, int Lvj,
            int Lvi, int Lqj, int Lqi);
// Every pair j < i once, on the process owning i (owner[i] == Iproc).
void mm_Vnn2(double* V, const double* Q, const double* coordinates, const int32_t* Lv, const int32_t* Lq,
             const int32_t* owner, int N);
// The sum of mm_Vnn2 for degrees 0 .. 3 in both lists, pairs of equal
// degree classes (mm_kll) taken eight at a time through mm_vnn_8.
void mm_Vnn2_8(double* V, const double* Q, const double* coordinates, const int32_t* Lv, const int32_t* Lq,
               const int32_t* owner, int N);
// Eight pairs (I[k] < G[k]) of one class pair, the degrees lv*, lq* shared
// by every I and every G; ov, oq the block offsets of V and Q.
void mm_vnn_8(double* V, const double* Q, const double* coordinates, const int32_t* ov, const int32_t* oq,
              const int32_t* I, const int32_t* G, int lvI, int lvG, int lqI, int lqG);
// mm_wnnd over eight lanes, tensor T, moments Q and potentials V
// interleaved by lane (element c of lane k at 8 c + k): V_a += sum_b
// T_(a+b) (-1)^deg(b) Q_b (mode >= 0) or (-1)^deg(a) sum_b T_(a+b) Q_b
// (mode < 0), degrees lv, lq <= 3.
void mm_wnnd_8(double* V, const double* T, const double* Q, int lv, int lq, int mode);
// t = (sum_b Q_b V_(b+x), sum_b Q_b V_(b+y), sum_b Q_b V_(b+z)) over the
// components of degrees 0 .. L (L <= 3; V reaches degree L + 1).
void mm_udnx(double* t, const double* V, const double* Q, int L);
// g_i += s mm_udnx(V_i, Q_i, Lq_i) for every atom.
void mm_uqxn(double* g, const double* V, const double* Q, const int32_t* Lv, const int32_t* Lq, int N, double s);
// dir >= 1: w_i = "qa" c6 (q_i - "qa" cq); dir < 1: q_i += "qa" c6 w_i.
// A type without a "qa" row stops with a line naming the atom.
void mm_q6(double* w, double* q, const int32_t* atom_type, const MmData* block, int N, int dir);

}  // namespace qv
