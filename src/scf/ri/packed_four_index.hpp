// Every four-index integral of a small basis in one doubly packed array, from
// the per-process integral block records.
//
// Layout: N basis functions, T = N (N + 1) / 2 function pairs; pair (p, q) is
// P = max (max + 1) / 2 + min; the integral of pairs P, Q is at
// max(P, Q) (max(P, Q) + 1) / 2 + min(P, Q); T (T + 1) / 2 doubles in all,
// counted in 64 bits (T (T + 1) / 2 passes 2^31 from N = 362, 2^32 from
// N = 431).
#pragma once
#include <cstdint>

namespace qv {

// Doubles of the packed array for N functions.
int64_t packed_four_index_size(int64_t N);
// Position of (pq|rs) in the packed array.
int64_t packed_four_index(int64_t p, int64_t q, int64_t r, int64_t s);

// Collective: every process scatters the blocks of its record `input` into a
// private copy of the array, the copies are summed, and the master writes
// them to `output`. restore != 0 multiplies each block by the inverse of the
// writer's coincidence factor, giving the plain integrals. Stops before
// allocating when the arena cannot hold the array.
void RnnnnI(const char* output, const char* input, int restore);
// One block (bra shells i >= j, ket k >= l; values [i][j][k][l], l fastest)
// times factor stored (not added) into the array; first[s] is the first
// function of shell s.
void mRnnnn(double* array, const double* values, const int32_t* first, int i, int j, int k, double factor, int l);

}  // namespace qv
