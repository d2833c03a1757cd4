// State-averaged MCSCF on stored integrals, in place of the SCF: a
// determinant CI of level K over the No active orbitals after Nc doubly
// occupied ones (na, nb active electrons), alternated with quasi-Newton
// rotations of the orbitals (|element| <= 0.25) until the largest gradient
// element is below tau; then natural active orbitals and one final pass. A
// step that raises the energy is taken again half as long, and the steps
// after it are held to the length that held.
// Where the steps stall near a stationary point, and at convergence, the
// lowest orbital-rotation curvature is sought; where it is negative (a
// saddle, which symmetric orbitals reach and only rounding noise would
// leave) one line is printed and the orbitals turn
// along it before the rotations go on. One state of na = nb converged to an
// Ms = 0 triplet runs again from the start orbitals with the CI kept to the
// even spin-flip parity; the lower solution stands, said in one line.
// With a second start C2 (N x N orbitals, then their N energies; from names
// them in the lines: "SCF", "ROHF") the converged optimisation runs once
// more from it, quiet, and its solution
// stands where it is converged and lower, said in one line; else the first
// stands as it was. One excited state alone (weight 1 on a state above the
// lowest) starts from C2 where given, converges the equal-weight average of
// the states up to it and then the state from those orbitals, followed by
// its CI vector: where it becomes another root the run ends in one line.
// With na = nb the states of an average, or the excited one, are the CI's
// roots of the even spin-flip parity (singlets, quintets); where it holds
// fewer even roots than the states it solves for more, up to the whole
// space, which alone holding too few ends the run in one line.
// On return the master's energy[0 .. S-1] holds the state energies of the
// last CI (hartree, with enuc and the core energy); "C" and "e" the final
// orbitals and energies; D, Da, Db, W the densities and the energy-weighted
// density (packed); with gradient != 0 the integral record holds the
// two-particle density for the gradient. The sliced names are those of
// mcscf/records.hpp. Collective. Checks: tests/decks/correlation/mcscf_old_*.
#pragma once

#include <cstdint>

namespace qv {

void EMCSCFI(const char* S, const char* H, const char* ints, const char* C, const char* e, const char* Da, double tau,
             const char* Db, const char* D, const char* W, const char* Rnnno, const char* Rnnoo, const char* Rnono,
             const char* Rnooo, const char* Roooo, const char* Poooo, const double* enuc, double* energy,
             const double* weights, int Nc, int No, int na, int nb, int N, int K, int S_states, int Niter,
             int gradient, const char* C2 = nullptr, const char* from = "SCF");
// The state that the weights (S of them) put alone, weight 1 on it and none
// on the others, where it lies above the lowest; else 0.
int excited_state_alone(const double* weights, int S);
// The roots of the even spin-flip parity that the CI space of na = nb
// electrons in No orbitals to level K holds, which bound the states of an
// average; -1 where the states are not counted so (na != nb, or a space
// past the flip map's layout).
int64_t even_root_count(int na, int nb, int No, int K);

}  // namespace qv
