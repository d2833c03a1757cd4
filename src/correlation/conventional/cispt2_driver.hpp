// CISPT2 on stored integrals: the core Fock matrix and the complete integral
// list over the M = N - Nc orbitals after the frozen core, handed to the
// multi-state CIS with its second-order correction (ECISPT2M), which prints
// the states. enuc: the constant energy (master); na, nb: electrons outside
// the core; S states. energy (master): the state-energy block, energy[k]
// := state k's total energy for k = 1 .. S; energy[0] is left as it is.
// Collective.
// Test: tests/decks/correlation/cispt2_*.
#pragma once

namespace qv {

void ECISPT2(const char* H, const char* ints, const char* C, const double* enuc, double* energy, int Nc, int na, int nb,
             int N, int S);

}  // namespace qv
