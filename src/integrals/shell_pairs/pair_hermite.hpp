// Hermite arrays of two-centre pair lists: the product of the two primitive
// solid-harmonic Gaussians of every record expanded about its product centre
// (with the companions of each form, pair_expansion.hpp), normalised by the
// pair's Coulomb self-interaction Q so that the prefactor alone measures the
// pair. Lists must have been built (pair_lists.hpp) with the extra degree e
// and the component count c of the form:
//   plain 0, 1; x 1, 7; xy 2, 28; h 1, 4; 4 2, 2; 4x 3, 14; 44 2, 5; 44x 3, 35.
// After the step (a record of primitives a on the first centre A, b on B):
//   shell-pair and explicit lists: array E0 cA cB/(|cA cB| Q), prefactor
//     K |cA cB| Q (kind kPrefactorShellPair), cA, cB the shell coefficients;
//   class and fit-pair lists: array E0/(cA cB Q), prefactor K cA cB Q (kind
//     kPrefactorClass), cA, cB the largest |coefficient| over the block's
//     shells of the class (sets c1; c1, c2 for the 4 forms; all four for 44).
// The degree of a record may not exceed 20 (the self-interaction needs Boys
// order 2d <= 40) nor shells 9: a larger request stops with a reason.
#pragma once
#include <cstdint>

#include "integrals/shell_pairs/primitive_pair.hpp"

namespace qv {

struct AtomicBasisBlock;

// Shell-pair lists of setdbbij.
void prodbbij(PrimitivePair* const* table, const AtomicBasisBlock* first, const AtomicBasisBlock* second,
              const double* A, const double* B);
void prodbbxij(PrimitivePair* const* table, const AtomicBasisBlock* first, const AtomicBasisBlock* second,
               const double* A, const double* B);
void prodbbhij(PrimitivePair* const* table, const AtomicBasisBlock* first, const AtomicBasisBlock* second,
               const double* A, const double* B);

// One class list of setdLL (count records, shells lA on the first block, lB on the second).
void prodLL(PrimitivePair* list, const AtomicBasisBlock* first, const AtomicBasisBlock* second, const double* A,
            const double* B, int count, int lA, int lB);
void prodxLL(PrimitivePair* list, const AtomicBasisBlock* first, const AtomicBasisBlock* second, const double* A,
             const double* B, int count, int lA, int lB);
void prodxyLL(PrimitivePair* list, const AtomicBasisBlock* first, const AtomicBasisBlock* second, const double* A,
              const double* B, int count, int lA, int lB);
void prod4LL(PrimitivePair* list, const AtomicBasisBlock* first, const AtomicBasisBlock* second, const double* A,
             const double* B, int count, int lA, int lB);
void prod4xLL(PrimitivePair* list, const AtomicBasisBlock* first, const AtomicBasisBlock* second, const double* A,
              const double* B, int count, int lA, int lB);
void prod44LL(PrimitivePair* list, const AtomicBasisBlock* first, const AtomicBasisBlock* second, const double* A,
              const double* B, int count, int lA, int lB);
void prod44xLL(PrimitivePair* list, const AtomicBasisBlock* first, const AtomicBasisBlock* second, const double* A,
               const double* B, int count, int lA, int lB);
// Every class of the 10 x 10 tables of setdbbLL.
void prodbbLL(PrimitivePair* const* table, const int32_t* counts, const AtomicBasisBlock* first,
              const AtomicBasisBlock* second, const double* A, const double* B);
void prodbbxLL(PrimitivePair* const* table, const int32_t* counts, const AtomicBasisBlock* first,
               const AtomicBasisBlock* second, const double* A, const double* B);
void prodbbhLL(PrimitivePair* const* table, const int32_t* counts, const AtomicBasisBlock* first,
               const AtomicBasisBlock* second, const double* A, const double* B);
void prod4bbLL(PrimitivePair* const* table, const int32_t* counts, const AtomicBasisBlock* first,
               const AtomicBasisBlock* second, const double* A, const double* B);
void prod4bbxLL(PrimitivePair* const* table, const int32_t* counts, const AtomicBasisBlock* first,
                const AtomicBasisBlock* second, const double* A, const double* B);

// Explicit primitive sets of setdccij (one coefficient per primitive).
void prodccij(PrimitivePair* list, const double* A, const double* B, const double* expA, const double* expB,
              const double* coefA, const double* coefB, int lA, int lB, int count);
void prodccxij(PrimitivePair* list, const double* A, const double* B, const double* expA, const double* expB,
               const double* coefA, const double* coefB, int lA, int lB, int count);

// Coulomb self-interaction of a Hermite distribution of exponent p: the
// square root of the largest (v|v) over the n vectors of h3(d) doubles of
// array (0 when n < 1). d <= 20.
double qaaij(const double* array, int d, int n, double p);

// Fit-primitive pair list of two atoms of a fit basis, built and filled here:
// second block's primitive outer; a primitive of highest l and lowest 0 has
// (l+1)^2 functions (degrees 0..l), else 2l + 1; degree lmaxA + lmaxB;
// blocks by lB (outer), lA, then the harmonic pairs. cA, cB: the signed
// coefficient of largest magnitude of the primitive. Null and 0 when empty.
void prodbb(PrimitivePair** list, int32_t* count, const double* A, const double* B, const AtomicBasisBlock* first,
            const AtomicBasisBlock* second, double eps);

}  // namespace qv
