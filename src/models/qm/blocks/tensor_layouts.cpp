// Packed tensor layouts and block scatter. Each routine walks the block in
// its own order (last index slowest) and resolves the packed index of every
// element; a folded index pair visited twice is written twice with the same
// value by producers, whose blocks are symmetric in it.
// Tests: tests/models/qm/blocks/tensor_layouts_test.cpp.
#include "models/qm/blocks/tensor_layouts.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace qv {

namespace {

// dir 0 stores the block into the tensor; any other value reads the tensor back into the block.
inline void move(double* T, int64_t t, double* B, int64_t b, int dir) {
  if (dir == 0)
    T[t] = B[b];
  else
    B[b] = T[t];
}

template <class Index>
void walk4(double* T, double* B, int o1, int o2, int o3, int o4, int w1, int w2, int w3, int w4, int dir,
           Index index) {
  if (w1 <= 0 || w2 <= 0 || w3 <= 0 || w4 <= 0) return;
  // b counts block elements in loop order, a fastest, while index receives absolute function
  // numbers with the offsets included.
  int64_t b = 0;
  for (int d = o4; d < o4 + w4; ++d)
    for (int c = o3; c < o3 + w3; ++c)
      for (int bb = o2; bb < o2 + w2; ++bb)
        for (int a = o1; a < o1 + w1; ++a) move(T, index(a, bb, c, d), B, b++, dir);
}

// The pair places of one block side, on the stack for the usual sizes.
struct Places {
  // 256 places cover a pair of shells of 15 functions (225); 17 by 17 (289) goes to the vector.
  int64_t small[256];
  std::vector<int64_t> big;
  int64_t* p;
  explicit Places(size_t n) : p(small) {
    if (n > 256) {
      big.resize(n);
      p = big.data();
    }
  }
  // p may point into the object's own small array, so a copied pointer would still refer to the
  // source object.
  Places(const Places&) = delete;
  Places& operator=(const Places&) = delete;
};

}  // namespace

int qm_triple(int x, int y, int z) {
  int v[3] = {x, y, z};
  std::sort(v, v + 3);
  const int X = v[2], Y = v[1], Z = v[0];
  // Sorting makes the place independent of the argument order: (2, 0, 1) gives 4 + 1 + 0 = 5. The
  // product is formed in int, which limits the largest index to 1289 with 32-bit integers.
  return X * (X + 1) * (X + 2) / 6 + Y * (Y + 1) / 2 + Z;
}

void qm_moviiii(double* T, double* B, int o1, int o2, int o3, int o4, int w1, int w2, int w3, int w4, int dir) {
  if (w1 <= 0 || w2 <= 0 || w3 <= 0 || w4 <= 0) return;
  const int64_t nab = int64_t{w1} * w2;
  Places ab(static_cast<size_t>(nab));
  // The (a, b) places do not depend on c and d, so they are found once and reused for each (c, d),
  // in the block's own order.
  for (int b = 0; b < w2; ++b)
    for (int a = 0; a < w1; ++a) ab.p[a + int64_t{w1} * b] = qm_pair(o1 + a, o2 + b);
  int64_t e = 0;
  for (int d = o4; d < o4 + w4; ++d)
    for (int c = o3; c < o3 + w3; ++c) {
      const int64_t cd = qm_pair(c, d);
      for (int64_t k = 0; k < nab; ++k) move(T, packed_index(ab.p[k], cd), B, e++, dir);
    }
}

void qm_moviijj(double* T, double* B, int N, int s, int o1, int o2, int o3, int o4, int w1, int w2, int w3, int w4,
                int dir) {
  if (w1 <= 0 || w2 <= 0 || w3 <= 0 || w4 <= 0) return;
  const int64_t h = int64_t{N} * (N + 1) / 2;
  // The pairs (a, b) and (c, d) are not folded into each other, so the tensor is a full h x h
  // square. For N = 4, h = 10, and pair places 3 and 2 land at 3 + 20 = 23 for s >= 0 and at 30 +
  // 2 = 32 for s < 0.
  const int64_t sab = s >= 0 ? 1 : h, scd = s >= 0 ? h : 1;
  // The (a, b) pair places of one (c, d), found once.
  const int64_t nab = int64_t{w1} * w2;
  Places ab(static_cast<size_t>(nab));
  for (int b = 0; b < w2; ++b)
    for (int a = 0; a < w1; ++a) ab.p[a + int64_t{w1} * b] = sab * qm_pair(o1 + a, o2 + b);
  int64_t e = 0;
  for (int d = o4; d < o4 + w4; ++d)
    for (int c = o3; c < o3 + w3; ++c) {
      const int64_t base = scd * qm_pair(c, d);
      if (dir == 0)
        for (int64_t k = 0; k < nab; ++k) T[base + ab.p[k]] = B[e++];
      else
        for (int64_t k = 0; k < nab; ++k) B[e++] = T[base + ab.p[k]];
    }
}

void qm_movijjj(double* T, double* B, int N1, int N2, int s, int o1, int o2, int o3, int o4, int w1, int w2, int w3,
                int w4, int dir) {
  walk4(T, B, o1, o2, o3, o4, w1, w2, w3, w4, dir, [&](int a, int b, int c, int d) {
    const int64_t p = qm_pair(c, d);
    // Only c and d are folded; the sign of s decides whether a or b runs fastest in the tensor.
    return s >= 0 ? a + int64_t{N1} * (b + N2 * p) : b + int64_t{N2} * (a + N1 * p);
  });
}

void qm_movijij(double* T, double* B, int N, int s, int o1, int o2, int o3, int o4, int w1, int w2, int w3, int w4,
                int dir) {
  auto index = [&](int a, int b, int c, int d) {
    // Here the folded pairs are the compound indices (a, b) and (c, d). N is the extent of a and c
    // for s >= 0, but of b and d for s < 0, where the roles are exchanged.
    return int64_t{s >= 0 ? qm_pair(a + N * b, c + N * d) : qm_pair(b + N * a, d + N * c)};
  };
  // The size of s selects the block order and its sign the tensor order; the place of a given (a,
  // b, c, d) is the same in both block orders.
  if (s > -2 && s < 2) return walk4(T, B, o1, o2, o3, o4, w1, w2, w3, w4, dir, index);
  // Block order (a, c, b, d): the two functions of one atom fastest.
  if (w1 <= 0 || w2 <= 0 || w3 <= 0 || w4 <= 0) return;
  int64_t e = 0;
  for (int d = o4; d < o4 + w4; ++d)
    for (int b = o2; b < o2 + w2; ++b)
      for (int c = o3; c < o3 + w3; ++c)
        for (int a = o1; a < o1 + w1; ++a) move(T, index(a, b, c, d), B, e++, dir);
}

void qm_movijkl(double* T, double* B, int N1, int N3, int LD, int s, int o1, int o2, int o3, int o4, int w1, int w2,
                int w3, int w4, int dir) {
  walk4(T, B, o1, o2, o3, o4, w1, w2, w3, w4, dir, [&](int a, int b, int c, int d) {
    const int64_t x = a + int64_t{N1} * b, y = c + int64_t{N3} * d;
    // Nothing is folded here. LD must be at least the number of (a, b) combinations for s >= 0, or
    // of (c, d) for s < 0, or distinct elements would share a place.
    return s >= 0 ? x + LD * y : LD * x + y;
  });
}

void qm_moviiiiii(double* T, double* B, int o1, int o2, int o3, int o4, int o5, int o6, int w1, int w2, int w3,
                  int w4, int w5, int w6, int dir) {
  if (w1 <= 0 || w2 <= 0 || w3 <= 0 || w4 <= 0 || w5 <= 0 || w6 <= 0) return;
  int64_t n = 0;
  for (int f = o6; f < o6 + w6; ++f)
    for (int e = o5; e < o5 + w5; ++e) {
      const int p3 = qm_pair(e, f);
      for (int d = o4; d < o4 + w4; ++d)
        for (int c = o3; c < o3 + w3; ++c) {
          const int p2 = qm_pair(c, d);
          // Since qm_triple sorts the three pair places, blocks with equal pairs reach one place
          // several times and the last write stays; qm_Riiiiii averages such elements with
          // pair_mean6 before calling.
          for (int b = o2; b < o2 + w2; ++b)
            for (int a = o1; a < o1 + w1; ++a) move(T, qm_triple(qm_pair(a, b), p2, p3), B, n++, dir);
        }
    }
}

}  // namespace qv
