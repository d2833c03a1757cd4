// One DIIS step of a doubles-only iteration over a ring of vvoo vectors,
// then its Jacobi update.
#pragma once

namespace qv {

// T and G enter slot *s of the rings T2K, G2K (slots vectors each), *L
// counts the filled slots; row *s of the packed DIIS matrix B (master,
// slots (slots + 1) / 2 doubles) is renewed and r (master, slots doubles)
// receives the coefficients; T and G become their extrapolations, *s
// advances, and T -= G / D with the energies eo, ev. Collective.
void sd_ring_step(const char* T, const char* G, const char* T2K, const char* G2K, const char* eo, const char* ev,
                  double* B, double* r, int slots, int* s, int* L, int No, int Nv);

}  // namespace qv
