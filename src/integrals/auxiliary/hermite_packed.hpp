// Packed Hermite arrays and their contractions with the HermiteCube.
//
// A packed array of degree up to L holds cartoff(L+1) doubles: degree blocks
// 0..L in increasing degree, block l at cartoff(l), within a block the
// triples (t, u, v) in the order of cartlist(l) (angular_index.hpp).
// Degrees 0..22 (2300 elements at L = 22).
//
// (A|B) = sum_k,i E^A_k (-1)^deg(i) E^B_i R_(k+i), R for the vector from the
// centre of B to the centre of A, in either order:
//   wneg(EB); Wmul(p, W, EB, idx, nA, nB); wneg(EB); wdot[La](p, EA)
//   Wmul(p, W, EA, idx, nB, nA); wneg(p, Lb); wdot[Lb](p, EB)
#pragma once
#include <cassert>
#include <cstdint>

namespace qv {

constexpr int kPackedMaxDegree = 22;
constexpr int kPackedMaxSize = 2300;  // cartoff(23)

// p[i] += sum_k coef[k] W[idx[i] + idx[k]], i < count, the sum over
// k = 0..nterm-1 formed in increasing k and then added. idx: offsets
// t + s u + s^2 v of the packed triples in a cube of stride s (at least
// max(count, nterm) entries); W may be advanced by a triple's offset.
void Wmul(double* p, const double* W, const double* coef, const int32_t* idx, int count, int nterm);

// Flips the sign bit of every element of the odd degree blocks l <= min(L, 21).
void wneg(double* w, int L);

// The offsets t + stride u + stride^2 v of the packed triples of degrees
// 0..L (L <= 22), cartoff(L+1) entries.
void hermite_offsets(int32_t* idx, int L, int stride);

// The stride-41 offset table of all 2300 packed triples, for the HermiteCube.
const int32_t* cube_offsets();

// wdot[L](a, b) = sum over i < cartoff(L+1) of a[i] b[i], L = 0..22; member
// L is wdot_degree<L>, its length fixed at compile time.
template <int L>
double wdot_degree(const double* a, const double* b);
using WdotFn = double (*)(const double* a, const double* b);
struct WdotTable {
  WdotFn fn[kPackedMaxDegree + 1];
  WdotFn operator[](int L) const {
    assert(L >= 0 && L <= kPackedMaxDegree);
    return fn[L];
  }
};
extern const WdotTable wdot;

}  // namespace qv
