// Three-body terms of the BM model.
//   Ec: per centre i and unordered ends j > k, B(w_j) B(w_k) F_k(so_i)
//       F_a(theta - theta0(z)), theta the angle j-i-k smoothed by c0 and
//       z = sa_i + (1 - exp(-s8_i)) (ac[3] F(so_i) - so_i + oa[4]).
//   Ecs: Cu(so_i) U(w_j) U(w_k) and Cv(so_i) V(w_j, so_j) V(w_k, so_k).
//   Ey: per centre c, bonded i and third j (ordered), B(w_ic) Q(cos j-c-i) Y(|R_j - R_c|).
// Energy forms add their sensitivities, x forms the explicit gradient, xx
// forms the explicit Hessian and the mixed matrices.
#pragma once
#include <cstdint>

#include "models/bm/bm_data.hpp"

namespace qv {

void bm_Ec(double* E, double* gs8, double* gsa, double* gso, double* gs, const double* s8, const double* sa,
           const double* so, const double* s, const double* R, const int32_t* el, const BmData* B, int n);
void bm_Ecx(double* g, const double* s8, const double* sa, const double* so, const double* s, const double* R,
            const int32_t* el, const BmData* B, int n);
void bm_Ecxx(double* H, double* hs8, double* hsa, double* hso, double* hs, const double* s8, const double* sa,
             const double* so, const double* s, const double* ds8, const double* dsa, const double* dso,
             const double* ds, const double* R, const int32_t* el, const BmData* B, int n);

void bm_Ecs(double* E1, double* E2, double* gso, double* gs, const double* so, const double* s, const double* R,
            const int32_t* el, const BmData* B, int n);
void bm_Ecsx(double* g, const double* so, const double* s, const double* R, const int32_t* el, const BmData* B, int n);
void bm_Ecsxx(double* H, double* hso, double* hs, const double* so, const double* s, const double* dso,
              const double* ds, const double* R, const int32_t* el, const BmData* B, int n);

void bm_Ey(double* E, double* gs, const double* s, const double* R, const int32_t* el, const BmData* B, int n);
void bm_Eyx(double* g, const double* s, const double* R, const int32_t* el, const BmData* B, int n);
void bm_Eyxx(double* H, double* hs, const double* s, const double* ds, const double* R, const int32_t* el,
             const BmData* B, int n);

// Reference angle theta0(z) = pi + b (exp(-a G(z)) - 1): out[0..order].
void bm_fcs(double* out, int order, double z, double b, double rate, double p);

}  // namespace qv
