// Arithmetic of the ionised-state vectors: the one-hole part X_i (whole on
// the master) and the two-hole-one-particle part X_aij (Nv No doubles per
// slice, sliced over j).
#pragma once

namespace qv {

// Master only: R = e R + c X / D (mode < 0) or + c D X (mode >= 0), D_i =
// -eo_i; e = 0 does not read R.
void rsd_eo(const char* R, const char* X, const char* eo, int No, int mode, double e, double c);
// The same on the owned slices of voo vectors, D_aij = ev_a - eo_i - eo_j.
void rsd_evoo(const char* R, const char* X, const char* eo, const char* ev, int No, int Nv, double e, double c,
              int mode);
// Master only: out[k] += X[kx + k] . Y[ky] over n doubles, k < K.
void rsd_dot_o(const char* X, const char* Y, double* out, int kx, int ky, int K, int n);
// out[k] += sum_aij X[kx + k]_aij (2 Y_aij - Y_aji)[ky], k < K, summed onto
// the master's out (Y gathered whole on every process). Collective.
void rsd_dot_voo(const char* X, const char* Y, double* out, int kx, int ky, int K, int No, int Nv);

}  // namespace qv
