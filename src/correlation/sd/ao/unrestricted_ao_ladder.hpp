// The unrestricted particle-particle ladder through the AO basis: the three
// spin blocks of G_abij += sum_cd (ac|bd) T_cdij without the four-virtual
// integrals.
#pragma once

namespace qv {

// I the per-process AO integral record; Ca, Cb the N x N orbitals of each
// spin (core, occupied, virtual columns); the AO pair work records Tnn, Gnn
// (N, N, Ni, Nj per block; overwritten); T, G vvoo blocks aa, bb, ab (G
// added to: aa and bb with the coefficients of their spin, ab with alpha for
// a, c and beta for b, d). Collective.
void u_H22nn(const char* I, const char* Ca, const char* Cb, const char* Taa_nn, const char* Tbb_nn, const char* Tab_nn,
             const char* Gaa_nn, const char* Gbb_nn, const char* Gab_nn, const char* Taa, const char* Tbb,
             const char* Tab, const char* Gaa, const char* Gbb, const char* Gab, int N, int Nc, int Noa, int Nob,
             int Nva, int Nvb);

}  // namespace qv
