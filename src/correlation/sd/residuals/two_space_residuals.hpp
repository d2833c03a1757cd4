// The doubles residual of CCD inside an inner virtual space embedded in MP2
// over a larger one: the large-space records carry u (Nu virtuals), the
// inner space is their first Nv. Collective.
#pragma once

namespace qv {

// Gb <- P[Kb + 2 fu T - 2 T fo] over (No, Nu), its inner block replaced by
// the CCD residual of the inner amplitudes, energy term -E T included (E =
// <T|K>, printed "E(CCD)=" on the master). fo, fu the Fock blocks "ci.Foo",
// "ci.Fuu"; eo, eu their diagonals; Kb, Tb "ci.Ruuoo", "ci.Tuuoo"; W, K, J, V
// the inner "ci.Roooo", "ci.Rvvoo", "ci.Rvovo", "ci.Rvvvv"; T, G inner
// scratch vvoo records (T gets the inner amplitudes); Qo, Qv, Q4, Q2 the
// scratch of r_HT_CCD.
void r_HT_CCD_MP2(const char* fo, const char* fu, const char* eo, const char* eu, const char* Kb, const char* Tb,
                  const char* Gb, const char* W, const char* K, const char* J, const char* V, const char* T,
                  const char* G, const char* Qo, const char* Qv, const char* Q4, const char* Q2, int No, int Nv,
                  int Nu);

}  // namespace qv
