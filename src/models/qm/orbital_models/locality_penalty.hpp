// The per-atom locality penalty of an orbital c: sum over atoms of f(x_A),
// x_A = |c_A|^2, with g(x) = x / sqrt(s + x) and f = (w/z)(1 - exp(-z g))
// (z != 0) or w g (z = 0); for s <= 0 the norm form w |c_A| with a
// soft-threshold rule at zero blocks. Everything adds into E, G, Hd.
#pragma once

#include <cstdint>

namespace qv {

// out = f, f' (order >= 1), f'' (order >= 2) at x.
void qm_fCb(double* out, int order, double x, double w, double z, double s);
// E += sum f(x_A), G_A += 2 f' c_A.
void qm_fCbn(double* E, double* G, const double* c, const int32_t* offsets, int natoms, double w, double z, double s);
// The norm form: E += w |c_A|, its gradient, a zero block's gradient shrunk by w.
void qm_fC0bn(double* E, double* G, const double* c, const int32_t* offsets, int natoms, double w);
// G_A += 2 f' c_A, Hd_A += 2 f' d_A + 4 f'' (c_A . d_A) c_A.
void qm_fxCbn(double* G, double* Hd, const double* c, const double* d, const int32_t* offsets, int natoms, double w,
              double z, double s);
// The norm form of the same (G and Hd hold the other terms first).
void qm_fxC0bn(double* G, double* Hd, const double* c, const double* d, const int32_t* offsets, int natoms, double w);
// Over m orbitals (stride N): the smooth form for s > 0, else the norm form.
void qm_t_fCbnN(double* E, double* G, const double* C, const int32_t* offsets, int natoms, int m, double w, double z,
                double s);
void qm_t_fxCbnN(double* G, double* Hd, const double* C, const double* D, const int32_t* offsets, int natoms, double w,
                 double z, double s, int m);
// Prints f and its derivatives against central differences (2^-16).
void qm_fCb_test(double x, double w, double z, double s);

}  // namespace qv
