// The single-process repulsion streams of the QM model as a walk over their
// packed blocks, shared by the J, K, r^-6 and Z contractions. For i = 0 ..
// N-1: the two-centre blocks of every pair (j, i), j < i, then the
// one-centre blocks of atom i; within them the fixed block order of each
// stream. A label names the functions of one atom in one shell set (set 0:
// off[i] .., set 1: off[N + i] ..).
#pragma once

#include <cstdint>

#include "models/qm/blocks/tensor_layouts.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv::qmf {

enum class Layout { kIIII, kIIJJ, kIJJJ, kIJIJ, kIJKL };
enum class Stream { kTerm0, kTerm1, kCross };

struct Label {
  int atom, set, first, n;
  bool operator==(const Label& o) const { return atom == o.atom && set == o.set; }
};

struct Block {
  Label x, y, z, w;   // (xy|zw)
  Layout layout;
  int N1, N3, LD;     // layout counts (iijj: N1; ijjj: N1, N3 as N2; ijij: N1; ijkl: N1, N3, LD)
  int64_t length;     // doubles of the packed block
  double omega;       // density-product weight
  bool inert;         // walked over by the J and K updates ((ij|ij) of term 0)
  bool one_centre;    // a block of one atom
  int number;         // 1-based place within its pair or atom
};

inline Label label(const int32_t* off, int N, int atom, int set) {
  const int first = set == 0 ? off[atom] : off[N + atom];
  const int last = set == 0 ? off[atom + 1] : off[N + atom + 1];
  return {atom, set, first, last - first};
}

inline Block make(Label x, Label y, Label z, Label w, Layout layout, double omega, bool one_centre, int number) {
  Block b{x, y, z, w, layout, 0, 0, 0, 0, omega, false, one_centre, number};
  switch (layout) {
    case Layout::kIIII:
      b.length = packed_size(packed_size(x.n));
      break;
    case Layout::kIIJJ:
      b.N1 = x.n;
      b.length = packed_size(x.n) * packed_size(z.n);
      break;
    case Layout::kIJJJ:
      b.N1 = x.n;
      b.N3 = y.n;
      b.length = int64_t{x.n} * y.n * packed_size(z.n);
      break;
    case Layout::kIJIJ:
      b.N1 = x.n;
      b.length = packed_size(int64_t{x.n} * y.n);
      break;
    case Layout::kIJKL:
      b.N1 = x.n;
      b.N3 = z.n;
      b.LD = x.n * y.n;
      b.length = int64_t{x.n} * y.n * z.n * w.n;
      break;
  }
  return b;
}

// Dense block (x fastest) from the packed block at T (dir 1) or into it (dir 0).
inline void unpack(const Block& b, double* T, double* B, int dir) {
  const int w1 = b.x.n, w2 = b.y.n, w3 = b.z.n, w4 = b.w.n;
  switch (b.layout) {
    case Layout::kIIII:
      return qm_moviiii(T, B, 0, 0, 0, 0, w1, w2, w3, w4, dir);
    case Layout::kIIJJ:
      return qm_moviijj(T, B, b.N1, 1, 0, 0, 0, 0, w1, w2, w3, w4, dir);
    case Layout::kIJJJ:
      return qm_movijjj(T, B, b.N1, b.N3, 1, 0, 0, 0, 0, w1, w2, w3, w4, dir);
    case Layout::kIJIJ:
      return qm_movijij(T, B, b.N1, 1, 0, 0, 0, 0, w1, w2, w3, w4, dir);
    case Layout::kIJKL:
      return qm_movijkl(T, B, b.N1, b.N3, b.LD, 1, 0, 0, 0, 0, w1, w2, w3, w4, dir);
  }
}

// The (x, y) slabs of a block: slab(c, d) holds the x.n * y.n values (x
// fastest) of (xy|cd), c over z and d over w.
struct Slabs {
  const double* base;
  const int64_t* at;  // z.n * w.n offsets, c fastest
  int nz;
  const double* operator()(int c, int d) const { return base + at[c + int64_t{nz} * d]; }
};

// Slabs of a dense block B (x fastest); at: z.n * w.n offsets.
inline Slabs dense_slabs(const Block& b, const double* B, int64_t* at) {
  const int64_t xy = int64_t{b.x.n} * b.y.n;
  for (int d = 0; d < b.w.n; ++d)
    for (int c = 0; c < b.z.n; ++c) at[c + b.z.n * d] = xy * (c + int64_t{b.z.n} * d);
  return {B, at, b.z.n};
}

// Slabs of the packed block at T. The ijjj and ijkl layouts keep each (x, y)
// slab whole and are read where they lie; the others are unpacked into
// dense (side^4 doubles) first.
inline Slabs packed_slabs(const Block& b, const double* T, double* dense, int64_t* at) {
  const int64_t xy = int64_t{b.x.n} * b.y.n;
  if (b.layout == Layout::kIJJJ) {
    for (int d = 0; d < b.w.n; ++d)
      for (int c = 0; c < b.z.n; ++c) at[c + b.z.n * d] = xy * qm_pair(c, d);
    return {T, at, b.z.n};
  }
  if (b.layout == Layout::kIJKL && b.LD == xy) {
    for (int d = 0; d < b.w.n; ++d)
      for (int c = 0; c < b.z.n; ++c) at[c + b.z.n * d] = int64_t{b.LD} * (c + int64_t{b.N3} * d);
    return {T, at, b.z.n};
  }
  unpack(b, const_cast<double*>(T), dense, 1);
  return dense_slabs(b, dense, at);
}

// Calls visit(block, position) for every block of the stream; returns the
// doubles walked.
template <class Visit>
int64_t walk(Stream s, const int32_t* off, int N, int option, Visit&& visit) {
  int64_t at = 0;
  auto go = [&](const Block& b) {
    visit(b, at);
    at += b.length;
  };
  for (int i = 0; i < N; ++i) {
    const Label i0 = label(off, N, i, 0), i1 = label(off, N, i, 1);
    for (int j = 0; j < i; ++j) {
      const Label j0 = label(off, N, j, 0), j1 = label(off, N, j, 1);
      if (s == Stream::kTerm0) {
        go(make(j0, j0, i0, i0, Layout::kIIJJ, 1.0, false, 1));
        if (option & 4) {
          go(make(j0, i0, i0, i0, Layout::kIJJJ, 2.0, false, 2));
          go(make(j0, i0, j0, j0, Layout::kIJJJ, 2.0, false, 3));
        }
        if (option & 8) {
          Block b = make(j0, i0, j0, i0, Layout::kIJIJ, 0.0, false, 4);
          b.inert = true;
          go(b);
        }
      } else if (s == Stream::kTerm1) {
        go(make(j1, j1, i0, i0, Layout::kIIJJ, 1.0, false, 1));
        go(make(i1, i1, j0, j0, Layout::kIIJJ, 1.0, false, 2));
        go(make(j1, j1, i1, i1, Layout::kIIJJ, 1.0, false, 3));
        go(make(j1, j0, i0, i0, Layout::kIJJJ, 2.0, false, 4));
        go(make(i1, i0, j0, j0, Layout::kIJJJ, 2.0, false, 5));
        go(make(j1, j0, i1, i1, Layout::kIJJJ, 2.0, false, 6));
        go(make(i1, i0, j1, j1, Layout::kIJJJ, 2.0, false, 7));
        go(make(j1, j0, i1, i0, Layout::kIJKL, 4.0, false, 8));
      } else {
        go(make(j1, j0, i0, i0, Layout::kIJJJ, 2.0, false, 1));
        go(make(i1, i0, j0, j0, Layout::kIJJJ, 2.0, false, 2));
      }
    }
    if (s == Stream::kTerm0) {
      go(make(i0, i0, i0, i0, Layout::kIIII, 0.5, true, 1));
    } else if (s == Stream::kTerm1) {
      go(make(i1, i1, i0, i0, Layout::kIIJJ, 1.0, true, 1));
      go(make(i1, i1, i1, i1, Layout::kIIII, 0.5, true, 2));
      go(make(i1, i0, i0, i0, Layout::kIJJJ, 2.0, true, 3));
      go(make(i1, i0, i1, i1, Layout::kIJJJ, 2.0, true, 4));
      go(make(i1, i0, i1, i0, Layout::kIJIJ, 2.0, true, 5));
    } else {
      go(make(i1, i0, i0, i0, Layout::kIJJJ, 2.0, true, 1));
    }
  }
  return at;
}

// Packed symmetric element (r, c).
inline int64_t pk(int r, int c) { return packed_index(r, c); }

// The largest function count of one label: the side of the work block.
inline int max_count(const int32_t* off, int N) {
  int m = 0;
  for (int i = 0; i < N; ++i) {
    m = off[i + 1] - off[i] > m ? off[i + 1] - off[i] : m;
    m = off[N + i + 1] - off[N + i] > m ? off[N + i + 1] - off[N + i] : m;
  }
  return m;
}

}  // namespace qv::qmf
