// Kernels between the basis-function space and the rotation space of the
// single-process SCF (layouts: rotation_space.hpp): projections of Fock-like
// pairs (Fx), first- and second-order density pairs of rotations (Dx, Dxx),
// the second-order Fock-block and response terms (Fxx, Rxxz, Rxx, Rxzx) and
// the print of a rotation vector. Sets of K items lie one after another
// (K rotation vectors of nrot doubles, K packed matrices); every kernel
// adds to its outputs. rhf 0 the unrestricted form, else restricted open
// shell.
#pragma once

#include <cstdint>

namespace qv {

// out_k += projection of (F_k, Fs_k); Fs null counts as zero.
void qm_Fx_1p(double* out, const double* F, const double* Fs, const double* Cmo, int nalpha, int nbeta, int nfun,
              int K, int rhf);
// dP_k, dDs_k += first-order density pair of X_k; dDs null: dP only.
void qm_Dx_1p(double* dP, double* dDs, const double* X, const double* Cmo, int nalpha, int nbeta, int nfun, int K,
              int rhf);
// dP_k, dDs_k += second-order density pair of (X_k, Y); restricted mode < 1
// the symmetric form (the mixed second derivative under exp rotations),
// mode >= 1 the one-sided form.
void qm_Dxx_1p(double* dP, double* dDs, const double* X, const double* Y, const double* Cmo, int nalpha, int nbeta,
               int nfun, int K, int rhf, int mode);
// "so:", "vo:", "vs:" (restricted) or "voa:", "vob:" blocks of X.
void qm_print_xvo_1p(const double* X, int nalpha, int nbeta, int nfun, int rhf);

// out[k2 K1 + k1] += Fock-block terms of (F_k2, Fs_k2) for X_k1 (restricted
// mode > 0, < 0 or 0 the column of the terms).
void qm_Fxx_1p(double* out, const double* X, const double* F, const double* Fs, const double* Cmo, int nalpha,
               int nbeta, int nfun, int K1, int K2, int rhf, int mode);
// The same with the response Fock pair of the z vector Y_k2 for the pair;
// kst null reads jst, zst may be null; restricted mode < 1 the mode-0
// column, >= 1 the positive one.
void qm_Rxxz_1p(double* out, const double* X, const double* Y, const double* Cmo, const double* jst,
                const double* kst, double kfac, const double* r6st, const double* zst, const int32_t* AtomOffsets,
                int nalpha, int nbeta, int nfun, int natm, int K1, int K2, int tflags, int kmode, int rhf, int mode);
// out_k += projection of the response Fock pair of X_k (jst for both
// contraction kinds).
void qm_Rxx_1p(double* out, const double* X, const double* Cmo, const double* jst, const double* r6st,
               const double* zst, double kfac, const int32_t* AtomOffsets, int nalpha, int nbeta, int nfun, int natm,
               int K, int tflags, int kmode, int rhf);
// out_k += projection of the response Fock pair of the second-order density
// pair of (X_k, Y), mode as qm_Dxx_1p.
void qm_Rxzx_1p(double* out, const double* X, const double* Y, const double* Cmo, const double* jst,
                const double* kst, double kfac, const double* r6st, const double* zst, const int32_t* AtomOffsets,
                int nalpha, int nbeta, int nfun, int natm, int K, int tflags, int kmode, int rhf, int mode);

}  // namespace qv
