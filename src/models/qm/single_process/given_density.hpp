// The QM model's energy of a density the caller gives (no iteration): the
// Coulomb-type, exchange-type and r^-6 terms of the first shell set and
// the weighted second-order coupling to the second set, with the Fock pair,
// the coupling gradient and the density products of that density.
// Energies in hartree; packed matrices over the first set.
#pragma once

#include <cstdint>

namespace qv {

// Etot in: the density-independent energy E0; out: the total. Fmo, Fspin
// (packed) the Fock pair, the one-electron matrix included; cplg (n m) the
// coupling gradient v. P, Ds the total and spin densities. djst receives
// the Coulomb- and exchange-type products, d10st the coupling products,
// d6st the r^-6 products (each added to). Hcore, cpl0 the one-electron
// matrix and the constant coupling vector; jst, r10st, r6st the stores;
// pop0 (n), elev (n + m), wgrp the groups of the weighted form. kmode 0
// without exchange-type terms, 1 exchange with r^-6 exchange, other
// exchange only; spinpol nonzero the two-spin path; kfac, kfac1 the
// exchange-type factors (kfac1 0: no exchange-type coupling terms).
void qm_ED_1p(double* Etot, double* Fmo, double* Fspin, const double* P, double* cplg, const double* Ds, double* djst,
              double* d10st, double* d6st, const double* Hcore, const double* cpl0, const double* jst,
              const double* r10st, const double* r6st, const double* pop0, const double* elev,
              const int32_t* AtomOffsets, const int32_t* wgrp, int nfun, int nfun1, int natm, int tflags, int kmode,
              int spinpol, double kfac, double kfac1);

}  // namespace qv
