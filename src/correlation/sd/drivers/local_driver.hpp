// The local-orbital driver of theories "LMP2_N5" and "LCCD": occupied and
// virtual orbitals localised apart, the integrals in those orbitals, orbital
// and pair domains from the diagonal exchange integrals, then the method.
#pragma once

namespace qv {

// Collective: out <- the orbitals C with the No correlated occupied and the
// Nv virtual ones (after Nc core ones) localised apart by the centroid
// criterion over the dipole integrals Sxyz; their rotations to Uo, Uv when
// named. The core columns stay canonical.
void rsdl_orbitals(const char* out, const char* Uo, const char* Uv, const char* C, const char* Sxyz, int Nc, int No,
                   int Nv, int N);

// Collective. V the AO integrals ("VNNNN"), Sxyz the packed dipole integrals
// (localisation), F the AO Fock matrix ("Fa"), C the canonical orbitals
// ("Ca"); ecut the domain threshold (Eh): virtual a joins the domain of i
// when (ai|ai)^2 / (e_a - e_i) >= ecut; eref[0] the SCF energy, E[0]
// receives the total energy (master, Eh); maxit and conv[1] the iteration
// limit (LMP2_N5; LCCD takes 64) and threshold of the amplitude equations.
// Both words then leave the relaxed AO density in D and the energy-weighted
// density in W (packed; conv[0] and maxit bound the response equations, the
// Boys localisation's response over S included) and the localisation
// weights in Wxyz (three packed matrices; not kept when null); with
// gradient set the AO two-particle density replaces V. natoms, nstates and
// state are taken for the caller's uniformity and not read.
void rsdl_Energy(const char* V, const char* S, const char* Sxyz, const char* F, const char* D, const char* W,
                 double ecut, const char* Wxyz, const char* C, const char* e, const double* eref, double* E,
                 const char* word, int natoms, int Nc, int No, int Nv, int N, int nstates, int state, int gradient,
                 int maxit, const double* conv);

}  // namespace qv
