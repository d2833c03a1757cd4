// Orbitals whose density stays close to a reference density while they
// minimise a one-determinant energy: F = E + w R, E the Hartree-Fock energy
// (exchange flag X != 0) or a model energy whose two-electron part is a
// fixed scaled Coulomb potential of the reference (X = 0), R the Coulomb
// self-energy of the density difference. Newton steps: a backtracking line
// search along the last step, then conjugate gradients for the next one.
#pragma once
#include <functional>

namespace qv {

// Collective. Reference densities Da, Db; orbitals and energies Ca, Cb, ea,
// eb are rewritten. The it* records are created here and freed in reverse
// order, all but itDa and itDb (created first; the caller frees them).
// L outer passes, M conjugate-gradient passes per Newton step.
void itVcHF(const char* H, const char* V, const char* Da, const char* Db, const char* Ca, const char* Cb, double enuc,
            double w, double threshold, const char* ea, const char* eb, const char* itDa, const char* itDb,
            const char* itFa, const char* itFb, const char* itVa, const char* itVb, const char* itUa,
            const char* itUb, const char* itHa, const char* itHb, const char* itXa, const char* itXb,
            const char* itYa, const char* itYb, const char* itC0a, const char* itC0b, const char* itG,
            const char* itX, const char* itY, int na, int nb, int n, int restricted, int X, int L, int M);


// The solver of itVcHF over any two-electron builder; the fitted twin
// (itVcHFri) runs it too. Record names by role:
struct PotentialRecords {
  const char *Da, *Db, *Ca, *Cb, *ea, *eb;
  const char *itDa, *itDb, *itFa, *itFb, *itVa, *itVb, *itUa, *itUb, *itHa, *itHb, *itXa, *itXb, *itYa, *itYb;
  const char *itC0a, *itC0b, *itG, *itX, *itY;
};
// The two-electron steps, each collective:
// reference - Coulomb matrices of Da (Db) into itUa (itUb);
// current   - of the densities itDa (itDb) of the orbitals, the Coulomb
//             matrices into itVa (itVb) and, when the energy has exchange,
//             -K into itFa (itFb);
// response  - of the first-order densities itXa (itXb), the Coulomb matrices
//             into itVa (itVb) and the exchange part of the Hessian product
//             (or zeros) into itYa (itYb);
// release   - (may be empty) before the solver frees its records.
// Open shells use the b records; closed shells only the a ones.
struct PotentialBuilders {
  std::function<void()> reference, current, response, release;
};
// made: the 14 packed records it* in their order of creation (itC0a, itC0b,
// itG, itX, itY follow); the first `kept` of them stay for the caller, the
// rest are freed in reverse order.
void correlation_potential(const char* H, const PotentialRecords& r, const char* const made[14], int kept,
                           const PotentialBuilders& b, double enuc, double w, double threshold, int na, int nb,
                           int n, int restricted, int X, int L, int M);

}  // namespace qv
