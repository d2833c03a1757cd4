// The zeroth-order model of the QM model on one process: the energy and
// Fock pair of a density the caller's fixed orbitals give (no iteration),
// with, optionally, the second-order occupied-virtual correction of those
// orbitals and the fold of its density into the Fock pair and the density
// products; and its second-derivative companion. Energies in hartree;
// packed matrices over the n first-set functions.
#pragma once

#include <cstdint>

#include "models/qm/single_process/response_solver.hpp"

namespace qv {

// Etot in/out: E1 + E_2e of (P, Ds) is added; E2out: the correction (0
// without it). Facc, Facc_s: the Fock pair of the density (and of the
// correction density) is added; Fmo, Fspin: the pair of the density, the
// one-electron matrix included. G2vo, W2vo: the correction's derivatives
// with respect to Gorb and (half) the orbitals, added to. Prel, Dsrel: the
// density plus the correction density; P2vo, P2vo_s: the correction
// density pair. djst, d6st: density products, added to. Cmo, eorb: the
// restricted orbital set (closed min(na, nb), open |na - nb|). kmode 0 no
// exchange-type terms, 1 exchange with r^-6 exchange, other exchange only;
// e2mode 0 no correction, > 0 its restricted form, < 0 its unrestricted one.
// t: the stores (jst, r6st; kst and zst unread) over the atoms of t.off.
void qm_E0HF_1p(double* Etot, double* E2out, double* Facc, double* Facc_s, double* Fmo, double* Fspin, double* G2vo,
                double* Prel, double* Dsrel, double* P2vo, double* P2vo_s, const double* Pdens, const double* Dspin,
                double* djst, double* d6st, double* W2vo, const double* Cmo, const double* eorb, const double* Gorb,
                const double* Hcore, const VoStores& t, const double* pop0, int nalpha, int nbeta, int e2mode);

// For npert perturbations (matrices one after another): the Fock response of
// the density changes Ppert, Dspert is added to Fpacc, Fpacc_s and to the
// correction's Fock changes Fpert, Fpert_s (Fpacc also gains the Fpert
// given); with the correction, its second-derivative terms are added to
// Hxx (packed npert x npert) and the orbital-gradient changes to W2vox.
// Gpert, Cpert: the changes of Gorb and of the orbitals.
void qm_E0xxHF_1p(double* Hxx, double* Fpacc, double* Fpacc_s, const double* Ppert, const double* Dspert, double* W2vox,
                  double* Fpert, double* Fpert_s, const double* Gpert, const double* Cpert, const double* Fmo,
                  const double* Fspin, const double* Gorb, const double* Cmo, const double* eorb, const VoStores& t,
                  int nalpha, int nbeta, int npert, int e2mode);

}  // namespace qv
