// The second-shell-set coupling part of the QM model for a given density
// pair: the coupling vector, the coupling energy Ev (hartree), its Fock
// part and the coupling gradient, as the SCF's Fock evaluation forms them.
#pragma once

#include <cstdint>

namespace qv {

// The coupling to the second shell set as its kernels read it: the
// one-centre coupling tensor store, the level energies of the second set,
// the weight groups, the atom offsets (natm + 1), the first-set and
// second-set function counts and the coupling options (below).
struct QmCoupling {
  const double* r10st;
  const double* elev;
  const int32_t* wgrp;
  const int32_t* off;
  int nfun, nfun1, natm;
  int kcpl, spinpol, cplform;
  double shift11, kfac1;
};

// Ecpl out: Ev. Facc, Facc_s (packed over the first set): the coupling
// Fock pair is added. P, Ds: the total and spin densities. cplv, cplv_s:
// the coupling vector u and its spin part; cplg, cplg_s: the coupling
// gradient v and its spin part (ncpl each: n m, or the atom-diagonal count
// when cplform < 0). cpl0: the density-independent part of u. cplform < 0
// atom-diagonal, 0 plain, > 0 weighted (groups wgrp); shift11 the level
// shift of the denominators; kcpl, kfac1 the exchange-type coupling terms
// (never in the atom-diagonal form); spinpol nonzero the two-spin path.
void qm_E1HF_1p(double* Ecpl, double* Facc, double* Facc_s, const double* P, const double* Ds, double* cplv,
                double* cplv_s, double* cplg, double* cplg_s, const double* cpl0, const double* pop0,
                const QmCoupling& q);

// The second-derivative companion for npert perturbations (arrays one
// perturbation after another): from the density changes Ppert, Dspert
// (packed) and the explicit coupling-vector changes cplpert, cplpert_s
// (ncpl each) about the state (P, Ds, u = cplv, us = cplv_s), the coupling
// Fock response is added to Fpacc, Fpacc_s and the coupling part
// u^x_j dv_k + dv_j u^x_k (+ the spin parts) to Hxx (packed npert x npert),
// dv the first-order change of the coupling gradient.
void qm_E1xxHF_1p(double* Hxx, double* Fpacc, double* Fpacc_s, const double* Ppert, const double* Dspert,
                  const double* P, const double* Ds, const double* cplpert, const double* cplpert_s,
                  const double* cplv, const double* cplv_s, int npert, const QmCoupling& q);

}  // namespace qv
