// The Dirac-Coulomb Hartree-Fock SCF with stored integrals: quasi-Newton
// rotations between occupied and virtual spinors, canonical spinors at the
// first and last iteration (all processes; E on the master, hartree). The
// orbital step is shared with the fitted SCF (fitted_scf.hpp).
#pragma once
#include <cstdint>

namespace qv {

void rel4_EHF(const char* S, const char* H, const char* integrals, const char* C, const char* e, const char* D,
              const char* F, double* E, int N, int O, int iterations, double enn, double convergence);

// The bookkeeping of the iteration between begin and end.
struct Rel4Scf {
  int N = 0, O = 0, iterations = 0;
  double convergence = 0.0;
  int32_t final = 0;       // the next iteration is the last (canonicalising) one
  int m = 0;               // update pairs held by the quasi-Newton step
  bool converged = false;  // master
};
// Prints the heading, creates the work records (master) and orthonormalises
// the start spinors. Collective.
Rel4Scf rel4_scf_begin(const char* S, const char* C, int N, int O, int iterations, double convergence);
// One orbital step of iteration it on the full Fock matrix F (E on the
// master): canonical spinors at the first and last iteration, the gradient,
// the " it=" line, and unless this was the last iteration the rotation of C
// and the convergence test. True when the iteration ends. Collective.
bool rel4_scf_step(Rel4Scf& s, const char* F, const char* C, const char* e, double E, int it);
// The not-converged line and the work records freed (master).
void rel4_scf_end(const Rel4Scf& s);

}  // namespace qv
