// The BM parameter block "bmdata": a 120-byte header, then the sections
// ea, ac, az, ua, oa (per element), ob, eb, ub (per element pair), ec (pair
// times middle element), ey (ordered triples), ez (quadruples) and n (element
// rows), flat, little-endian, so that one read, broadcast and bm_pmem make it
// usable. The header's twelve addresses are valid only in the process that
// ran bm_pmem on this copy.
#pragma once
#include <cstdint>

namespace qv {

struct BmData {
  int32_t* n;    // per element: Z, k1, k2, k3
  double* ea;    // 12 per element
  double* ac;    // 14 per element
  double* az;    // 5 per element
  double* ua;    // 9 per element
  double* oa;    // 10 per element
  double* ob;    // 10 per pair: 9 doubles, then int32 k
  double* eb;    // 12 per pair
  double* ub;    // 3 per pair
  double* ec;    // 7 per (pair of outer elements, middle element)
  double* ey;    // 4 per ordered triple
  double* ez;    // 6 per quadruple: 5 doubles, then int32 present flag
  double c0;     // smoothing width of the bond angle of Ec
  int32_t me;    // first value of the "m" line, carried only
  int32_t K;     // element count
  int32_t size;  // bytes of the block, header included
  int32_t zero;
};
static_assert(sizeof(BmData) == 120, "the block header is 120 bytes");

// Entry sizes in doubles.
constexpr int kBmEa = 12, kBmAc = 14, kBmAz = 5, kBmUa = 9, kBmOa = 10, kBmOb = 10, kBmEb = 12, kBmUb = 3, kBmEc = 7,
              kBmEy = 4, kBmEz = 6, kBmN = 4;

// Packed pair index, symmetric in its elements.
constexpr int bm_pair(int i, int j) {
  const int M = i > j ? i : j, m = i > j ? j : i;
  return M * (M + 1) / 2 + m;
}

// Bytes of the block for K elements (K >= 0).
int64_t bm_size(int64_t K);
// A new zero-filled arena block for K elements, addresses set.
BmData* bm_pset(int K);
// Recomputes the addresses from K; a size that does not fit K stops.
void bm_pmem(BmData* b);
// Element index of the first entry with this atomic number, or -1.
int bm_iq(const BmData* b, int Z);

inline const int32_t* bm_nrow(const BmData* b, int e) { return b->n + kBmN * e; }
inline double* bm_ea(const BmData* b, int e) { return b->ea + kBmEa * e; }
inline double* bm_ac(const BmData* b, int e) { return b->ac + kBmAc * e; }
inline double* bm_az(const BmData* b, int e) { return b->az + kBmAz * e; }
inline double* bm_ua(const BmData* b, int e) { return b->ua + kBmUa * e; }
inline double* bm_oa(const BmData* b, int e) { return b->oa + kBmOa * e; }
inline double* bm_ob(const BmData* b, int i, int j) { return b->ob + kBmOb * bm_pair(i, j); }
inline int32_t& bm_ob_k(const BmData* b, int i, int j) { return *reinterpret_cast<int32_t*>(bm_ob(b, i, j) + 9); }
inline double* bm_eb(const BmData* b, int i, int j) { return b->eb + kBmEb * bm_pair(i, j); }
inline double* bm_ub(const BmData* b, int i, int j) { return b->ub + kBmUb * bm_pair(i, j); }
// Triple (a, b, c) with b the middle element; the outer pair folds.
inline double* bm_ec(const BmData* b, int ea, int eb, int ec) {
  const int np = b->K * (b->K + 1) / 2;
  return b->ec + kBmEc * (bm_pair(ea, ec) + eb * np);
}
// Ordered triple (i1, i2, i3), i2 the middle element.
inline double* bm_ey(const BmData* b, int i1, int i2, int i3) { return b->ey + kBmEy * (i1 + b->K * (i3 + b->K * i2)); }
// Chain (i1, i2, i3, i4): the central pair folds, the outer pair only when
// the central elements are equal.
inline double* bm_ez(const BmData* b, int i1, int i2, int i3, int i4) {
  const int K = b->K;
  const int outer = i2 != i3 ? i1 + K * i4 : bm_pair(i1, i4);
  return b->ez + kBmEz * (outer + K * K * bm_pair(i2, i3));
}
inline int32_t& bm_ez_present(const BmData* b, int i1, int i2, int i3, int i4) {
  return *reinterpret_cast<int32_t*>(bm_ez(b, i1, i2, i3, i4) + 5);
}

}  // namespace qv
