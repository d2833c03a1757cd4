// The spin-orbital and unrestricted MO-basis blocks of the benches from the
// SCF orbitals of each spin (Ca, Cb: N orbitals of N coefficients, the Nc
// core ones skipped), the packed AO Fock matrices Fa, Fb and the stored AO
// integrals V. One process.
#pragma once

namespace qv {

// Spin orbitals, alpha before beta in each class (No = Noa + Nob,
// Nv = 2 (N - Nc) - No): the Fock blocks and the antisymmetrised <pq||rs>
// of the six classes, into the records the caller allocated.
void sCIInt(const char* Foo, const char* Fvo, const char* Fvv, const char* Roooo, const char* Rvooo,
            const char* Rvvoo, const char* Rvovo, const char* Rvvvo, const char* Rvvvv, const char* Ca, const char* Cb,
            const char* Fa, const char* Fb, const char* V, int N, int Nc, int Noa, int Nob);

// Unrestricted: allocates and fills the six Fock blocks (Fooa, Foob, Fvoa,
// Fvob, Fvva, Fvvb) and, for the classes oooo, vooo, vvoo, vovo, vvvo, vvvv,
// the spin pairs aa, ba, bb, ab (R[4 class + pair] in that order; aa and bb
// antisymmetrised, ab and ba the plain <pq|rs>, positions 1 and 3 of the
// first spin letter).
void uCIInt(const char* const Fock[6], const char* const R[24], const char* Ca, const char* Cb, const char* Fa,
            const char* Fb, const char* V, int N, int Nc, int Noa, int Nob);

}  // namespace qv
