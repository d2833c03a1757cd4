// Views of the flat MO blocks the CC02 kernels read and write: first index
// fastest, offsets formed in 64 bits so that blocks of 2^31 elements and more
// (V_vvvv near 216 virtuals) address correctly; the limit is the memory.
#pragma once

#include <cstdint>

namespace qv::cc02 {

using Index = int64_t;

inline Index at2(Index p, Index q, Index np) { return p + np * q; }
inline Index at4(Index p, Index q, Index r, Index s, Index np, Index nq, Index nr) {
  return p + np * (q + nq * (r + nr * s));
}

// Read-only view of a two-index block.
struct In2 {
  const double* a;
  Index n0;
  double operator()(Index p, Index q) const { return a[p + n0 * q]; }
};

// Read-only view of a four-index block.
struct In4 {
  const double* a;
  Index n0, n1, n2;
  double operator()(Index p, Index q, Index r, Index s) const { return a[p + n0 * (q + n1 * (r + n2 * s))]; }
};

// Writable views.
struct Out2 {
  double* a;
  Index n0;
  double& operator()(Index p, Index q) const { return a[p + n0 * q]; }
};

struct Out4 {
  double* a;
  Index n0, n1, n2;
  double& operator()(Index p, Index q, Index r, Index s) const { return a[p + n0 * (q + n1 * (r + n2 * s))]; }
};

}  // namespace qv::cc02
