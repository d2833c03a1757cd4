// Closed-shell doubles residuals: G = K + D T (or the Fock terms) + the
// terms of H T linear (CID) and quadratic (CCD) in the doubles, pair
// symmetrised, without the energy term -E T. Collective; the four-virtual
// ladder only when V is named (else the caller adds it in the AO basis).
#pragma once

namespace qv {

// eo, ev orbital energies; W (oo|oo) "ci.Roooo", K "ci.Rvvoo", J "ci.Rvovo",
// V "ci.Rvvvv" or null; T amplitudes, G the residual (overwritten).
void r_HT_CID(const char* eo, const char* ev, const char* W, const char* K, const char* J, const char* V,
              const char* T, const char* G, int No, int Nv);
// noncanonical = 0: e1, e2 are eo, ev; else the Fock blocks Foo, Fvv. Qo, Qv,
// Q4, Q2 scratch (oo, vv, oooo, vvoo), overwritten.
void r_HT_CCD(const char* e1, const char* e2, const char* W, const char* K, const char* J, const char* V,
              const char* T, const char* G, const char* Qo, const char* Qv, const char* Q4, const char* Q2, int No,
              int Nv, int noncanonical);
// The CCD multiplier residual at converged T for multipliers Z: G must hold
// the right-hand side (K) on entry and becomes (1 - <Z|T>) K + Z A(T),
// pair symmetrised; arguments as r_HT_CCD.
void r_TH_CCD(const char* e1, const char* e2, const char* W, const char* K, const char* J, const char* V,
              const char* T, const char* Z, const char* G, const char* Qo, const char* Qv, const char* Q4,
              const char* Q2, int No, int Nv, int noncanonical);

}  // namespace qv
