// The primitive-pair record of every pair list, its Hermite lengths and the
// limits of the pair kernels.
#pragma once
#include <cstdint>

namespace qv {

// Limits of the pair kernels: shell angular momentum (19 x 19 harmonic
// blocks), Hermite degree of a pair (one-dimensional powers and the monomial
// tables), Hermite vector length h3(22), Boys order (the HermiteCube).
constexpr int kPairMaxL = 9;
constexpr int kPairMaxDegree = 22;
constexpr int kPairMaxHermite = 2300;
constexpr int kPairMaxBoys = 40;

// h3(L) = (L+1)(L+2)(L+3)/6: Hermite terms (t, u, v) with t + u + v <= L.
constexpr int h3(int L) { return (L + 1) * (L + 2) * (L + 3) / 6; }

// What a record's prefactor holds; the kinds never mix in one list, and a
// kernel that reads prefactors states which kinds it takes.
enum PairPrefactor : int32_t {
  // 2 pi^(5/2) exp(-ab R^2/p) / p^(3/2), no coefficient: ijbbset and the
  // two-centre set-up builders.
  kPrefactorBare = 0,
  // Bare K times |cA cB| Q after the Hermite step of a shell-pair or
  // explicit-set list (array carries sign(cA cB)/Q).
  kPrefactorShellPair = 1,
  // Bare K times cA cB Q after the Hermite step of a class list or a fit
  // pair list (cA, cB: coefficient maxima; array carries 1/(cA cB Q)).
  kPrefactorClass = 2,
  // One-centre lists: 2 pi^(5/2) / a^(3/2).
  kPrefactorOneCentre = 3,
  // Fit primitives of one atom: 1 (their arrays hold a^(-3/2)).
  kPrefactorFitPrimitive = 4,
};

// One primitive Gaussian pair (or one primitive of a one-centre list).
struct PrimitivePair {
  double p;            // exponent sum a + b (one-centre: a), bohr^-2
  double prefactor;    // see kind
  double centre[3];    // product centre (a A + b B)/p, bohr
  double density_max;  // largest |density| value of the last transform (1 at set-up)
  int32_t L;           // Hermite degree of the arrays
  int32_t prim_a;      // primitive of the first atom
  int32_t prim_b;      // primitive of the second atom (-1 in one-centre lists)
  int32_t kind;        // PairPrefactor
  double* density;     // first Hermite array
  double* potential;   // second Hermite array (the first one when a list has one)
};
static_assert(sizeof(PrimitivePair) == 80);

}  // namespace qv
