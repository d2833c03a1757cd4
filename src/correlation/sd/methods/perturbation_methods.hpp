// Closed-shell perturbation series: MP3 over the first-order doubles.
// Energies in Eh; *E the total energy, master only.
#pragma once

namespace qv {

// MP3. W, K, J, V the oooo, vvoo, vovo, vvvv integrals (V null with
// direct != 0: the ladder through the AO basis with Tnn, Gnn, src, C). T the
// first-order and Z the second-order doubles (Z then Z + T / 2, or T itself
// with direct != 0); Doo, Dvv and the two-particle blocks Poooo, Pvvoo,
// Pvovo, Pvvvv (which may be the integral records, read before written).
void r_E_MP3(const char* eo, const char* ev, const char* W, const char* K, const char* J, const char* V, const char* T,
             const char* Z, const char* Doo, const char* Dvv, const char* Poooo, const char* Pvvoo, const char* Pvovo,
             const char* Pvvvv, const char* Tnn, const char* Gnn, const char* src, const char* C, const double* Eref,
             double* E, int N, int Nc, int No, int Nv, int direct);

// The fourth-order series over the same first-order start: MP4D (doubles
// E(4)2), MP4DQ (and quadruples E(4)4), MP4SDQ (and singles E(4)1; L
// "ci.Rvooo", M "ci.Rvvvo", T1 and the singles densities Pvooo, Pvvvo),
// MP4SDTQ (and triples E(4)3, whose densities go to Pvooo, Pvvvo and the
// diagonals Doo, Dvv = "ci.do", "ci.dv"). Qoooo, Qvvoo, Qoo, Qvv scratch; Z
// the combined doubles of the gradient, the densities as for MP3; Znn, Ynn
// the AO pairs of the second-order doubles (direct != 0). One routine per
// member, alike in their arguments.
using Mp4Routine = void(const char* eo, const char* ev, const char* W, const char* L, const char* K, const char* J,
                        const char* M, const char* V, const char* T1, const char* T, const char* Z, const char* Qoooo,
                        const char* Qvvoo, const char* Qoo, const char* Qvv, const char* Doo, const char* Dvv,
                        const char* Poooo, const char* Pvooo, const char* Pvvoo, const char* Pvovo, const char* Pvvvo,
                        const char* Pvvvv, const char* Tnn, const char* Znn, const char* Gnn, const char* Ynn,
                        const char* src, const char* C, const double* Eref, double* E, int N, int Nc, int No, int Nv,
                        int direct);
Mp4Routine r_E_MP4D, r_E_MP4DQ, r_E_MP4SDQ, r_E_MP4SDTQ;

}  // namespace qv
