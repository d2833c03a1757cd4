// The second-shell-set coupling part of the QM model for a given density
// pair: the coupling vector, the coupling energy Ev (hartree), its Fock
// part and the coupling gradient, as the SCF's Fock evaluation forms them.
#pragma once

#include <cstdint>

namespace qv {

// Ecpl out: Ev. Facc, Facc_s (packed over the first set): the coupling
// Fock pair is added. P, Ds: the total and spin densities. cplv, cplv_s:
// the coupling vector u and its spin part; cplg, cplg_s: the coupling
// gradient v and its spin part (ncpl each: n m, or the atom-diagonal count
// when cplform < 0). cpl0: the density-independent part of u. cplform < 0
// atom-diagonal, 0 plain, > 0 weighted (groups wgrp); shift11 the level
// shift of the denominators; kcpl, kfac1 the exchange-type coupling terms
// (never in the atom-diagonal form); spinpol nonzero the two-spin path.
void qm_E1HF_1p(double* Ecpl, double* Facc, double* Facc_s, const double* P, const double* Ds, double* cplv,
                double* cplv_s, double* cplg, double* cplg_s, const double* cpl0, const double* r10st,
                const double* pop0, const double* elev, const int32_t* wgrp, const int32_t* AtomOffsets, int nfun,
                int nfun1, int natm, int kcpl, int spinpol, int cplform, double shift11, double kfac1);

}  // namespace qv
