// Second-order Moller-Plesset theory on stored integrals: the driver of the
// theory word "MP2".
#pragma once

namespace qv {

// Transformation, energy by spin (by class for a restricted open shell), relaxed density ("D", "W", "Da"/"Db" in
// basis functions) and, with gradient != 0, the two-particle density written
// over the integral record. E[0]: the SCF energy on entry, the MP2 energy on
// return (master). nc core, noa/nob correlated occupied orbitals, N
// functions; restricted: the SCF's switch. threshold: of the orbital
// response. Collective.
void EMP2I(const char* integrals, const char* Ca, const char* Cb, const char* ea, const char* eb, const char* Fa,
           double threshold, const char* Fb, const char* Da, const char* Db, const char* D, const char* W, double* E,
           int nc, int noa, int nob, int N, int restricted, int gradient);

}  // namespace qv
