// CISS: each CIS state X relaxed by the doubles X^S of a second singles
// vector S, E = <X + X^S|H|X + X^S> / <X + X^S|X + X^S> made stationary in
// S; first the second-order estimate of the doubles H X reaches. Energies
// relative to the reference determinant, hartree; printed only.
#pragma once

namespace qv {

// The lowest `count` CIS states of the spin-orbital records (s_ECISD's
// order); count = NE - 1, at most No Nv.
void s_ECISS(const char* const in[9], int No, int Nv, int count);

}  // namespace qv
