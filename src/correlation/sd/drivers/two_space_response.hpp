// The response of the virtual space split by a second basis: the energy
// gradient with respect to the split orbitals turned into that with respect
// to the canonical ones.
#pragma once

namespace qv {

// Collective (master works, memory only). gin: dE/dCno (N x N, a column of
// N per orbital) of Cno ("ci.Cno", the nocc occupied columns of C, then the
// nv = N - nocc virtuals split by projCnv, the first ninner inner); gout
// (may be gin) <- dE/dC of the canonical orbitals C at fixed projection
// overlaps Sfp (N x f) and Spp (packed f x f); S the packed AO overlap.
// Unless Wfp is null: Wfp (N x f as Sfp) and Wpp (packed f) <- the weights
// of the energy's derivative at fixed C, dE = sum Wfp.dSfp + sum Wpp.dSpp
// (Wpp's off-diagonal elements count twice), also with nearly dependent
// functions of the second basis dropped.
void projC1nv(const char* gin, const char* gout, const char* C, const char* Cno, const char* S, const char* Sfp,
              const char* Spp, const char* Wfp, const char* Wpp, int nocc, int ninner, int N, int f);

}  // namespace qv
