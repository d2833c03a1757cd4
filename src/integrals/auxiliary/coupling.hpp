// Coupling constants of the real solid harmonics S_lm (angular_index.hpp):
// sphere averages of triple products and two-centre interaction constants
// along the z axis, copied from compiled-in tables (gen/coupling_tables.*).
#pragma once

namespace qv {

// out[p1 + n1 p2 + n1 n2 p3] = average over the unit sphere of
// S_l1m1 S_l2m2 S_l3m3 (harmonic positions p1, p2, p3; n1 = 2 l1 + 1,
// n2 = 2 l2 + 1), so S_l1m1 S_l2m2 = sum over l3, m3 of that value times
// r^(l1+l2-l3) S_l3m3. Degrees 0..9 in any order; zero where l1 + l2 + l3 is
// odd or the triangle rule fails.
void C0LLL(double* out, int l1, int l2, int l3);

// out[k] = R(l1, l2, k), k = 0..min(l1, l2), the interaction constant of two
// harmonics with |m| = k on two centres on the z axis at unit distance:
// (-1)^(l1+k) (2l1-1)!! (2l2-1)!! sqrt((2l1+1)(2l2+1)) (l1+l2)!
//   / sqrt((l1+k)! (l1-k)! (l2+k)! (l2-k)!).
// Degrees 0..6; writes nothing when a degree is negative. Returns out.
double* R0MLL(double* out, int l1, int l2);

}  // namespace qv
