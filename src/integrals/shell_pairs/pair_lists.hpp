// Primitive-pair lists of one or two atoms: records, order, screening and
// Hermite storage. Every list lives in the caller's arena: release it with
// one arena_free of its first block (the record block, or the pointer table
// of setdbbij and setdbk), which also releases what was taken after it.
#pragma once
#include <cstdint>

#include "integrals/shell_pairs/primitive_pair.hpp"

namespace qv {

struct AtomicBasisBlock;

// Pair list of two atoms for the Coulomb-type kernels: B's primitive outer,
// A's inner; a pair is dropped when ab R^2/p > 40 and, when screen != 0, when
// threshold > |cA cB K| (cA, cB the largest |c1| of the primitives, in
// the four-component modes the largest of all their coefficient sets). Degree
// lhigh(a) + lhigh(b) + lextra; (nfirst + nsecond) h3(L) zeroed doubles per
// record, density first, potential after it (one shared array when either
// count is 0). The record after the last holds the end of the Hermite block
// in density. No survivor: list null, count 0, arena as before.
void ijbbset(PrimitivePair** list, int32_t* count, const double* A, const double* B, const AtomicBasisBlock* basA,
             const AtomicBasisBlock* basB, double threshold, int lextra, int nfirst, int nsecond, int screen);

// Shell-pair lists of two atoms: *table gets nA nB + 1 record pointers (list
// i nA + j for shell i of the second block and shell j of the first; entry
// k + 1 ends list k), *counts nA nB counts. Records of a list: the primitive
// pairs with non-zero coefficients in both shells passing the screen;
// c (2lA+1)(2lB+1) h3(lA+lB+e) doubles each. Release with arena_free(*table).
void setdbbij(PrimitivePair*** table, int32_t** counts, const AtomicBasisBlock* first, const AtomicBasisBlock* second,
              const double* A, const double* B, double eps, int e, int c);

// Class lists of two atoms: table and counts of 100 entries, index lB 10 + lA.
// A class holds the pairs whose coefficient maxima over its shells are
// non-zero. table[0] is the record block whenever any class has records
// (release it with arena_free), else null; other empty classes are null.
void setdbbLL(PrimitivePair** table, int32_t* counts, const AtomicBasisBlock* first, const AtomicBasisBlock* second,
              const double* A, const double* B, double eps, int e, int c);

// One class (lA, lB) of two atoms; null and 0 when nothing survives.
void setdLL(PrimitivePair** list, int32_t* count, const AtomicBasisBlock* first, const AtomicBasisBlock* second,
            const double* A, const double* B, double eps, int lA, int lB, int e, int c);

// Two explicit primitive sets with one coefficient per primitive.
void setdccij(PrimitivePair** list, int32_t* count, const double* A, const double* B, const double* expA,
              const double* expB, double eps, const double* coefA, const double* coefB, int nA, int nB, int lA, int lB,
              int e, int c);

// One-centre lists of every l of one atom: table (lmax + 2 pointers, entry
// l + 1 ends list l) and counts (lmax + 1) given by the caller.
void setdbL(PrimitivePair** table, int32_t* counts, const AtomicBasisBlock* block, const double* centre, int c);
// One l of one atom.
void setdL(PrimitivePair** list, int32_t* count, const AtomicBasisBlock* block, const double* centre, int l, int c);
// Per contracted shell of one atom: *table (ns + 1 pointers) and *counts
// (ns) taken here; degree l + e. Release with arena_free(*table).
void setdbk(PrimitivePair*** table, int32_t** counts, const AtomicBasisBlock* block, const double* centre, int e,
            int c);

}  // namespace qv
