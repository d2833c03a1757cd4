// The fourth-order perturbation series on zeroth-order orbitals: occupied
// orbitals canonical for the SCF Fock matrix plus the functional's
// exchange-correlation matrix, virtual ones for the SCF Fock matrix.
#pragma once

namespace qv {

// Collective: 1 when the functional's descriptor (record name) gives the
// zeroth-order orbitals a potential (the parametrised form).
int rpt_functional_potential(const char* functional);
// Collective: after the AO gradient, adds the parametrised potential's term
// that rpt_Energy left (nothing without it).
void rpt_add_gradient(const char* molecule, const char* gradient);

// Collective. Record names: molecule, basis, functional, grid, gridw of the
// exchange-correlation matrix; ints the AO integrals ("VNNNN"); fock ("Fa",
// packed); cmo ("Ca") and orben ("ea"), whose correlated columns and entries
// become the zeroth-order orbitals and energies. eref[0] the SCF energy;
// E[0] receives the total energy (master). v4 != 0: the four-virtual
// integrals, else the ladder through the AO integrals. Energies in Eh.
// "PT4SDQ" is the series without its triples. The series leaves its
// two-particle densities over the integral blocks. With the print key
// PT4DOO PT4SDTQ prints dE/dFoo ("Doo" lines) and adds test_D_PT4SDTQ,
// with PT4YNO test_Y_PT4SDTQ, on its records (then no densities over the
// integrals, which the checks read).
// With gradient set the closing phase follows (with the parametrised
// potential, whose orbital terms rpt_potential_response adds): dens and wdens
// receive the relaxed AO density and energy-weighted density, the integral
// record the AO two-particle density; the response to conv (its residual
// norm) in maxit iterations, orbital pairs closer than eemin uncoupled.
void rpt_Energy(const char* molecule, const char* basis, const char* functional, const char* grid,
                const char* gridw, const char* ints, const char* fock, const char* cmo, const char* orben,
                const char* dens, const char* wdens, const double* eref, double* E, const char* word, unsigned Nc,
                unsigned No, unsigned Nv, unsigned N, int v4, int gradient, double eemin, double conv, int maxit);

// Collective, over the records of a run of rpt_Energy prepared up to its
// zeroth-order energies. Prints "Yno(n,p)=" for the correlated columns p
// and every row n: the central difference (step 1e-4) of the PT4SDTQ
// energy in the coefficient C_np of cmo, the integrals and Fock blocks
// transformed anew, the zeroth-order energies (orben) held; with the
// four-virtual integrals (aoladder 0) first the same derivatives from the
// densities. cmo is restored; the transformed records hold the last
// step's values.
void test_Y_PT4SDTQ(const char* ints, const char* fock, const char* cmo, const char* orben, const double* eref, int N,
                    int Nc, int No, int Nv, int aoladder);

}  // namespace qv
