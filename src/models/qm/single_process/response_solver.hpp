// The linear response of the QM model's single-process SCF: the orbital
// Hessian A over the rotation space (orbital-energy or Fock-block part plus
// the projected response Fock pair of the response densities), never stored,
// and the preconditioned conjugate-gradient solve A X = -B for any number of
// right-hand sides. Units are the caller's; the solve is linear in B.
#pragma once

#include <cstdint>

#include "models/qm/single_process/rotation_space.hpp"

namespace qv {

// The tensor stores a response Fock pair contracts, with its options.
// kst null reads jst; zst null forms no spin term; kmode 0 no exchange-type
// terms, 1 exchange-type and r^-6 exchange-type, other values exchange-type only.
struct VoStores {
  const double* jst = nullptr;
  const double* kst = nullptr;
  const double* r6st = nullptr;  // packed n x n r^-6 pair values
  const double* zst = nullptr;
  const int32_t* off = nullptr;  // atom offsets, natm + 1 entries
  int natm = 0, tflags = 0, kmode = 0;
  double kfac = 0.0;
};

// Response Fock pair (dF, dFs) of the density pair (dP, dDs), overwritten.
void qm_vo_fock_pair(double* dF, double* dFs, const double* dP, const double* dDs, const VoStores& t,
                     const VoSpace& s);

// The pair (F, Fs) in the orbital basis, full n x n per set (column-major):
// unrestricted C_a'(F + Fs)C_a then C_b'(F - Fs)C_b; restricted C'FC then
// C'FsC (Fs may be null: zeros). Fmo holds 2 n n doubles.
void qm_vo_fock_mo(double* Fmo, const double* F, const double* Fs, const double* C, const VoSpace& s);

// Adds to q the Fock-block terms of the rotation p with the pair held fixed
// (Fmo from qm_vo_fock_mo). Restricted: mode > 0 the change of the
// projection when the orbitals turn by p, mode < 0 its companion, mode 0 the
// mean; with eorb given, orbital energies stand for the diagonal blocks of
// the canonical terms. Unrestricted: F_vv p - p F_oo per spin (mode unused),
// or (e_a - e_i) p with eorb.
void qm_vo_fock_terms(double* q, const double* p, const double* Fmo, const double* eorb, const VoSpace& s, int mode);

// q = A p: Fock-block (or orbital-energy, eorb non-null) terms in mode 0
// plus the projection of the response Fock pair of p.
void qm_vo_hessian_product(double* q, const double* p, const double* C, const double* Fmo, const double* eorb,
                           const VoStores& t, const VoSpace& s);

// Solves A X_k = -B_k, k < K, over the rotation space s with the response
// Fock pair of the stores t, by conjugate gradients preconditioned with
// the orbital-energy differences, from zero, each to p.r <= convthr^2 or
// maxit products. nocanon < 0 uses the Fock blocks of (Fmo, Fspin); the
// restricted form always reads them. iprint != 0 prints "." per product, "*"
// at convergence. notconv (may be null) is set to 1 when a solve stopped at
// maxit products.
void qm_XHF_1p(double* X, const double* B, const double* Cmo, const double* eorb, const double* Fmo,
               const double* Fspin, double convthr, const VoStores& t, const VoSpace& s, int K, int nocanon,
               int maxit, int iprint, int* notconv = nullptr);

}  // namespace qv
