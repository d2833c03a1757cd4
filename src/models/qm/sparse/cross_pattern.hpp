// Sums and traces of sparse block matrices whose patterns differ and whose
// blocks lie on different processes. Traces weigh a diagonal entry 1 and
// an off-diagonal one 2, so that for symmetric matrices stored by half they
// give tr(A B). Mirror lookup: an entry (j, c) missing in the other pattern
// is taken from its (c, j), transposed (negated for antisymmetric pairs).
// Square partitions where one offsets array is given.
#pragma once

#include <cstdint>

namespace qv {

// Local: A_ik += x B_ik on the common entries.
void mi_addmm2(double** tA, double** tB, const int32_t* co, const int32_t* ro, const int32_t* clA, const int32_t* clB,
               double x, const int32_t* rsA, const int32_t* rsB, int n);
// Local: out += sum over common entries of w A_ik . B_ik (all_once: w = 1).
void mi_trmm2(double* out, double** tA, double** tB, const int32_t* co, const int32_t* ro, const int32_t* clA,
              const int32_t* clB, const int32_t* rsA, const int32_t* rsB, int n, int all_once);
// Local walk of A's entries with mirror lookup in B: A += x B (reverse 0) or
// B += x A (reverse 1); returns A's entries without either counterpart.
int mi_addmm2sd(double** tA, double** tB, const int32_t* o, const int32_t* clA, const int32_t* clB, const int32_t* rsA,
                double x, const int32_t* rsB, int anti, int n, int reverse);
// Local A += x op(B): direction 0 walks A's entries, 1 walks B's.
int mi_addmm2s(double** tA, double** tB, const int32_t* o, const int32_t* clA, const int32_t* clB, const int32_t* rsA,
               double x, const int32_t* rsB, int anti, int n, int direction);
// Local trace over A's entries with the symmetric mirror lookup.
int mi_trmm2s(double* out, double** tA, double** tB, const int32_t* o, const int32_t* clA, const int32_t* clB,
              const int32_t* rsA, const int32_t* rsB, int n);
// Collective: the weighted trace of A and B of one pattern.
void mi_trmm1(double* out, double** tA, double** tB, const int32_t* co, const int32_t* ro, const int32_t* cl,
              const int32_t* rs, int n);
// Collective: A += x op(B) (op: the copy modes of mi_movmm2) with B's blocks
// fetched from the owners of B's global pattern (gcl, grs, owner per entry).
void mi_addmmj(double** tA, double** tB, const int32_t* co, const int32_t* ro, const int32_t* clA, const int32_t* clB,
               double x, const int32_t* rsA, const int32_t* rsB, const int32_t* gcl, const int32_t* gowner,
               const int32_t* grs, int n, int mode);
// Collective: out = the weighted trace of A and op(B) over every process.
void mi_trmmj(double* out, double** tA, double** tB, const int32_t* co, const int32_t* ro, const int32_t* clA,
              const int32_t* clB, const int32_t* rsA, const int32_t* rsB, const int32_t* gcl, const int32_t* gowner,
              const int32_t* grs, int n, int mode);
// Collective: A += x op(B) with mirror lookup, matched first locally and
// then by exchange of what is left; returns 0.
int mi_addmms(double** tA, double** tB, const int32_t* o, const int32_t* clA, const int32_t* clB, const int32_t* rsA,
              double x, const int32_t* rsB, int anti, int n, int direction);
// Collective: tr(A B) of two symmetric matrices stored by half; returns 0.
int mi_trmms(double* out, double** tA, double** tB, const int32_t* o, const int32_t* clA, const int32_t* clB,
             const int32_t* rsA, const int32_t* rsB, int n);

}  // namespace qv
