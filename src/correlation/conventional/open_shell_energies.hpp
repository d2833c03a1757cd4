// Restricted open-shell second-order energies over the (mu nu|la i) slices
// of the correlated occupied orbitals (doubly occupied first, then singly
// occupied), in seven classes, with the open-shell shifts R_s: an electron
// leaving singly occupied s counts e_s + R_s, one entering it e_s - R_s.
#pragma once

namespace qv {

// The seven classes, in hartree, in the order they are printed:
// i -> a, ij -> ab, it -> sb, it -> ab, ij -> sb, ij -> st, st -> ab.
inline constexpr int kOpenShellClasses = 7;

// One slice Z (unchanged), correlated orbital g (column nc + g; doubly
// occupied for g < nd): adds the classes it owns to sums[0..6]. C: N x N
// orbitals, e: N orbital energies, R: N shifts (entry nc + nd + s for the
// singly occupied s, the rest unused). nd doubly, ns singly occupied.
void E2rNNN(double* sums, const double* Z, const double* C, const double* e, const double* R, int g, int nc, int nd,
            int ns, int N);

// All local slices of `slices` (RnnnoI of the na correlated occupied
// orbitals): result[0] E2, result[1..7] the classes, on the master. The
// orbitals, orbital energies and the shift vector (N doubles) are read by
// the master from their records. Collective.
void E2rNNNoI(const char* slices, const char* coefficients, const char* energies, const char* shifts, double* result,
              int nc, int na, int nd, int N);

}  // namespace qv
