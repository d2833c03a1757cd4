// The Dirac-Coulomb Hartree-Fock SCF with stored integrals: quasi-Newton
// rotations between occupied and virtual spinors, canonical spinors at the
// first and last iteration (all processes; E on the master, hartree).
#pragma once

namespace qv {

void rel4_EHF(const char* S, const char* H, const char* integrals, const char* C, const char* e, const char* D,
              const char* F, double* E, int N, int O, int iterations, double enn, double convergence);

}  // namespace qv
