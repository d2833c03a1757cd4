// Closed-shell Hartree-Fock re-solved on the full AO arrays by rotations of
// the occupied into the virtual orbitals (the method word "HF" of the
// restricted AO-basis bench).
#pragma once

namespace qv {

// From the N orbitals of the orbital record (orthonormalised in S first),
// Nd doubly occupied: each iteration makes the occupied and the virtual
// orbitals canonical and takes the diagonal Newton step
// T[i][a] = Fvo[i][a] / (Foo[i][i] - Fvv[a][a]) until |Fvo| < 1e-9. Writes
// the canonical orbitals, one half of their Fock eigenvalues to the energy
// record and the energy (hartree, nuclear repulsion enn included) to *E.
// Records S, H (N^2) and V (N^4) in the bench layouts. At 64 iterations
// without convergence the run ends with one line and no result.
void rn_EHF(const char* S, const char* H, const char* V, const char* orbitals, const char* energies, double* E,
            double enn, int N, int Nd);

}  // namespace qv
