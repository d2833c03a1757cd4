// The self-consistent field of the QM model on one process: direct
// minimisation over occupied-virtual rotations (restricted open-shell or
// unrestricted), each step a restricted Newton step in a small subspace of
// preconditioned residuals. Energy hartree; matrices packed over the first
// set. The energy of a density pair (P, Ds), W = P - diag(pop0):
//   E = E0 + tr(H P) [+ tr(Hs Ds)] + 1/2 tr(J(W) W) + 1/2 tr(Fs(Ds) Ds)
//     + 1/2 (tr(F6 P) + tr(F6s Ds)) + tr(F3(W) W)/6 + Ev,
// Ev the second-order coupling of the first set to the second (coupling
// mode) through u = cpl0 + J10(W) [+ K10(W)].
#pragma once

#include <cstdint>

namespace qv {

// Arguments of qm_EHF_1p; absent arrays are null pointers.
struct QmScfCall {
  double* Etot = nullptr;  // in: the density-independent energy E0; out: the SCF energy
  double* Cmo = nullptr;   // start orbitals, replaced by the final ones (n x n, unrestricted 2 n x n)
  double* eorb = nullptr;  // orbital energies (n, unrestricted 2 n)
  double* Feff = nullptr;  // restricted: C diag(e) C' (may be null)
  double* Fmo = nullptr;   // total Fock matrix F with H
  double* cplv = nullptr;  // coupling vector u (ncpl)
  double* Fspin = nullptr;
  double* cplv_s = nullptr;
  double* Pdens = nullptr;
  double* cplg = nullptr;  // coupling gradient v
  double* Dspin = nullptr;
  double* cplg_s = nullptr;
  double* djst = nullptr;   // density products of the final density; null: none
  double* dkst = nullptr;   // null: djst
  double* d10st = nullptr;
  double* d6st = nullptr;
  const double* Hcore = nullptr;
  const double* cpl0 = nullptr;
  const double* Hspin = nullptr;
  const double* jst = nullptr;
  const double* kst = nullptr;  // null: jst
  const double* r10st = nullptr;
  const double* r6st = nullptr;
  const double* zst = nullptr;
  const double* r3st = nullptr;
  const double* pop0 = nullptr;
  const double* elev = nullptr;
  int* notconv = nullptr;  // 1: the iteration limit; 3: still a saddle after the restarts
  const int32_t* wgrp = nullptr;
  const int32_t* AtomOffsets = nullptr;  // 2 natm + 1
  int nalpha = 0, nbeta = 0, nfun = 0, nfun1 = 0, nterm1 = -1, natm = 0, tflags = 0, kmode = 0, kcpl = 0, rhf = 1,
      cplform = 0, nocanon = 0, nsub = 12, maxit = 25, iprint = 0;
  double shift11 = 0.0, kfac = 0.0, kfac1 = 0.0, wpen = 0.0, convthr = 0x1p-27;
};

// Length of the coupling vectors: n m, or the atom-diagonal blocks when
// cplform < 0.
int64_t qm_ncpl(const int32_t* AtomOffsets, int natm, int n, int m, int cplform);

void qm_EHF_1p(const QmScfCall& a);

// Arguments of qm_ExxHF_1p: the converged SCF (orbitals canonical within
// their spaces) and npert perturbations, each a perturbed pair (Fpert,
// Fpert_s: npert packed matrices) and perturbed coupling vectors (cplpert,
// cplpert_s: npert vectors of ncpl).
struct QmResponseCall {
  double* Hxx = nullptr;  // packed npert x npert, added to
  double* Fpert = nullptr;
  const double* cplpert = nullptr;
  double* Fpert_s = nullptr;
  const double* cplpert_s = nullptr;
  const double* Cmo = nullptr;
  const double* eorb = nullptr;
  const double* Pdens = nullptr;
  const double* Dspin = nullptr;
  const double* Fmo = nullptr;
  const double* cplv = nullptr;
  const double* Fspin = nullptr;
  const double* cplv_s = nullptr;
  const double* jst = nullptr;  // both the Coulomb-type and the exchange-type terms
  const double* r10st = nullptr;
  const double* r6st = nullptr;
  const double* zst = nullptr;
  const double* r3st = nullptr;
  const double* pop0 = nullptr;
  const double* elev = nullptr;
  const int32_t* AtomOffsets = nullptr;
  const int32_t* wgrp = nullptr;
  int* notconv = nullptr;  // set to 1 when a solve stopped at maxcg (may be null)
  int nalpha = 0, nbeta = 0, nfun = 0, nfun1 = 0, nterm1 = -1, natm = 0, npert = 0, tflags = 0, kmode = 0, kcpl = 0,
      rhf = 1, cplform = 0, maxcg = 32, iprint = 0;
  double shift11 = 0.0, kfac = 0.0, kfac1 = 0.0, convthr = 0x1p-20;
};

// Adds the orbital relaxation of the perturbations to Hxx: the direct
// second-order coupling terms of the perturbed coupling vectors (their
// response folded into Fpert, Fpert_s), then U_j' B_k + B_j' U_k with B the
// first-order orbital gradients and A U = -B solved by preconditioned
// conjugate gradients (maxcg < 1: no orbital response).
void qm_ExxHF_1p(const QmResponseCall& r);

}  // namespace qv
