// Third-order Fock-block terms of the restricted open-shell rotation space
// (layout: rotation_space.hpp).
#pragma once

namespace qv {

// out_j += terms bilinear in X_j and Y and linear in the orbital blocks of
// (F, Fs), j < K; Fs null counts as zero. Nothing is done unrestricted
// (rhf 0) or with nalpha = nbeta. mode < 1 the symmetric set of terms,
// >= 1 the one-sided set.
void qm_Fxxx_1p(double* out, const double* X, const double* Y, const double* F, const double* Fs, const double* Cmo,
                int nalpha, int nbeta, int nfun, int K, int rhf, int mode);

}  // namespace qv
