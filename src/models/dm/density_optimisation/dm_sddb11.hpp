// The trace S(w) = |w|^2 + (w.e)^2 of the pi block of a pair of two
// four-orbital atoms, e = (R1 - R2)/r, with its derivative forms. w and
// directions dw in the order (z, x, y); coordinate forms over R1 in the order
// (x, y, z) (R2 the negative); Hessians packed (xx, yx, yy, zx, zy, zz);
// X[3c + i] the derivative along R1_c of w-component i. The forms named
// "adds" add to their output; the others overwrite.
#pragma once

namespace qv {

void dm_sddb11(double* s, const double* w, const double* R1, const double* R2);    // S(w)
void dm_sddb11x(double* g, const double* w, const double* R1, const double* R2);   // dS/dR1
void dm_sddb11xx(double* H, const double* w, const double* R1, const double* R2);  // d2S/dR1 dR1
// s' = 2 w.dw + 2 (w.e)(dw.e) and its coordinate gradient.
void dm_sdxb11(double* s, const double* w, const double* dw, const double* R1, const double* R2);
void dm_sdxb11x(double* g, const double* w, const double* dw, const double* R1, const double* R2);
// Adds a (2 w + 2 (w.e) e), and a times its coordinate derivative.
void dm_sdgb11(const double* a, double* gw, const double* w, const double* R1, const double* R2);
void dm_sdgb11x(const double* a, double* X, const double* w, const double* R1, const double* R2);
// Adds a ds'/dR1 and a d2s'/dR1 dR1.
void dm_sdgb11g(const double* a, double* g, const double* w, const double* dw, const double* R1, const double* R2);
void dm_sdgb11h(const double* a, double* H, const double* w, const double* dw, const double* R1, const double* R2);
// Adds a (2 dw + 2 (dw.e) e) (the w-Hessian applied to dw), and a times its
// coordinate derivative.
void dm_sdyb11(const double* a, double* gw, const double* dw, const double* R1, const double* R2);
void dm_sdyb11x(const double* a, double* X, const double* dw, const double* R1, const double* R2);
// Hw = a (2 I + 2 e e^T), packed over (z, x, y); the third argument is not read.
void dm_sdhb11(const double* a, double* Hw, const double* unused, const double* R1, const double* R2);
// L = (h^2, 2 h dh, 2 dh^2, S(w), s'(w, dw), 2 S(dw)) along (h, w) + t (dh, dw).
void dm_s2ddb11(double* L, const double* p, const double* dp, const double* R1, const double* R2);

}  // namespace qv
