// Pair terms of the BM model that depend on the coordinates alone: E0 (the
// reference energies and a switched soft-core Morse pair energy) and V (the
// charge-equilibration matrix J and the electronegativities chi).
#pragma once
#include <cstdint>

#include "models/bm/bm_data.hpp"

namespace qv {

// Switch S(r/rc) = 1 - 35t^4 + 84t^5 - 70t^6 + 20t^7 (0 from rc on) and its
// r-derivatives, out[0..order].
void bm_we0(double* out, int order, double r, double rc);
// Soft-core Morse F = D (X^2 - 2X), X = exp(h/2 (1 - Rs/Re)), Rs = (r^p + r0^p)^(1/p).
void bm_fe0(double* out, int order, double r, double D, double h, double Re, double r0, double p);
// One E0 pair: out[0] = S F; out[1..3] = d/dR_i; out[4..9] its 3x3 block.
void bm_fe0ij(double* out, const double* Ri, const double* Rj, const double* ub, const double* uaA, const double* uaB,
              int order);

void bm_E0(double* E, const double* R, const int32_t* el, const BmData* B, int n);
void bm_E0x(double* g, const double* R, const int32_t* el, const BmData* B, int n);
void bm_E0xx(double* H, const double* R, const int32_t* el, const BmData* B, int n);

// f(r) = (a^3 + r^3)^(-1/3) and its derivatives.
void bm_fv(double* out, int order, double r, double a);
// v = S f of a pair, its gradient by the first point and its 3x3 block.
void bm_vij(double* out, const double* Rfirst, const double* Rsecond, const double* uaFirst, const double* uaSecond,
            int order);
// J (packed lower triangle over atoms) and chi.
void bm_V(double* J, double* chi, const double* R, const int32_t* el, const BmData* B, int n);
// Gradient of the charge energy at fixed charges.
void bm_Vx(double* g, const double* q, const double* R, const int32_t* el, const BmData* B, int n);
// Its explicit Hessian and dJq (3n x n: d(J q)_k/dR_mc at fixed q).
void bm_Vxx(double* H, double* dJq, const double* q, const double* R, const int32_t* el, const BmData* B, int n);

}  // namespace qv
