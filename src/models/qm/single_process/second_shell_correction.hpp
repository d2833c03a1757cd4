// The second-order energy of single excitations from the occupied first-set
// orbitals into the second shell set, after the SCF of the first set:
// E2 = -sum |F_ai|^2 / (e_a - e_i) over the Fock matrix of the converged
// density rebuilt over both sets (N = n + m functions, first set first),
// the virtual orbitals those of its second-set block alone; closed orbitals
// count for both spins, open ones with F + Fs. Energies in hartree.
#pragma once

#include <cstdint>

#include "models/qm/single_process/qm_energy_1p.hpp"

namespace qv {

// Model kind 15: the SCF of the first set under the whole-model Hamiltonian,
// then E2 added; the energy only (the caller refuses derivatives and a
// field). off: combined atom offsets; n, m the functions of the two sets.
void qm_scf_e2_1p(const Qm1pCall& c, const int32_t* off, int n, int m, int nalpha, int nbeta, const Qm1pLimits& lim);

// E: E2 is added. Gc (n x n, layout of C; null: no derivatives) receives
// dE2/dC with the Fock relaxation through the density; D2, D2s (packed over
// N) the second-order densities, D2 = dE2/dF0. C: the first-set orbitals
// (closed, open, virtual); F0 the one-electron matrix over both sets;
// jst, zst, r3st (null: none) the whole-model stores; pop0 (n); counter
// (may be null) gains 2 when a virtual level lies at or below an occupied
// one. print nonzero prints the frontier levels and the parts.
void qm_E2HF_1p(double* E, double* Gc, double* D2, double* D2s, const double* C, const double* F0, const double* jst,
                const double* zst, const double* r3st, const double* pop0, const int32_t* AtomOffsets, int* counter,
                int nalpha, int nbeta, int n, int m, int natm, int tflags, int print);
// Prints Gc and D2 beside central differences (step 1e-4) of the energy.
void qm_E2HF_test_1p(const double* C, const double* F0, const double* jst, const double* zst, const double* r3st,
                     const double* pop0, const int32_t* AtomOffsets, int nalpha, int nbeta, int n, int m, int natm,
                     int tflags);

}  // namespace qv
