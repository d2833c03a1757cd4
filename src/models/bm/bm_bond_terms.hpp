// Bond terms of the BM model: Eb = sum over pairs of sigma(w^0) - eb[1] w^1
// - eb[2] w^2 (sigma(x) = -eb[0] x exp(eb[3] (x^eb[4] - 1))), and the
// correction Ebs = sum of G(w) (U_j + U_i)/(1 + L) on the full weight and the
// two atoms' so. Energy forms add their sensitivities; the x forms the
// explicit gradient, the xx forms the explicit Hessian and mixed parts.
#pragma once
#include <cstdint>

#include "models/bm/bm_data.hpp"

namespace qv {

// f of Eb: out[0] f, out[1..3] df/dx1..3, out[4] d2f/dx1^2.
void bm_febij(double* out, const double* eb, int order, double x1, double x2, double x3);
// g of Ebs over (w, so_j, so_i): value, gradient, packed lower triangle.
void bm_febsij(double* out, const double* eb, const int32_t* nj, const int32_t* ni, int order, double w, double soj,
               double soi);

void bm_Eb(double* E, double* gs, const double* s, const double* R, const int32_t* el, const BmData* B, int n);
void bm_Ebx(double* g, const double* s, const double* R, const int32_t* el, const BmData* B, int n);
void bm_Ebxx(double* H, double* hs, const double* s, const double* ds, const double* R, const int32_t* el,
             const BmData* B, int n);
void bm_Ebs(double* E, double* gso, double* gs, const double* so, const double* s, const double* R, const int32_t* el,
            const BmData* B, int n);
void bm_Ebsx(double* g, const double* so, const double* s, const double* R, const int32_t* el, const BmData* B, int n);
void bm_Ebsxx(double* H, double* hso, double* hs, const double* so, const double* s, const double* dso,
              const double* ds, const double* R, const int32_t* el, const BmData* B, int n);

}  // namespace qv
