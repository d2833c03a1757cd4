// Fock and density kernels over the stored shell quadruples.
//
// FK22I: F(mu, la) = sum (mu nu|la si) X(nu, si); each stored value, times
// its coincidence factor, goes to the eight images of the quadruple so that
// every distinct integral counts once. DK22I adds to each value the
// matching derivative of sum_t sum (pq|rs) B_t(p, r) A_t(q, s) over the
// eight images. Both read the record once per batch; the matrices of a
// batch are interleaved so that one value meets all m of them in one
// contiguous add or dot product.
//
// FK22I keeps its m slots in tiles of kTile (the last tile narrower), each
// tile a whole interleaved batch of its own, and takes the stream in groups
// of entries: every tile meets a group before the next group is read, so
// the strips a group touches stay in cache across its values while each
// slot still sums the values in stream order (the same numbers as one pass
// of m-long adds). Full tiles run a fixed-width kernel built for AVX2 where
// the processor has it, with the same multiplies and adds.
//
// Tests: tests/correlation/conventional/shell_quadruples_test.cpp (against
// the contractions over the full four-index array, the unit matrix, the
// increment applied twice, a chunk smaller than the stream and m = 0).
#include "correlation/conventional/shell_quadruples.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "control/runtime/arena.hpp"
#include "control/runtime/message.hpp"
#include "control/runtime/process.hpp"
#include "control/runtime/record_store.hpp"
#include "correlation/conventional/quadruple_stream.hpp"
#include "correlation/conventional/record_shells.hpp"
#include "integrals/two_electron/integral_block_record.hpp"
#include "numlib/numerics/vector.hpp"
#include "scf/kernels/block_index.hpp"

namespace qv {

namespace {

// Values below this magnitude add nothing to a Fock build.
constexpr double kSkip = 1e-10;

// Slots of FK22I's tiles, and the entries of one group of the stream.
constexpr int kTile = 8;
constexpr int64_t kGroupValues = 16384;

// Where slot t of an m-slot batch in tiles of `tile` starts, and its
// stride: tile t / tile holds min(tile, m - first) interleaved slots.
struct Slot {
  int64_t base, stride;
};

Slot slot_of(int64_t t, int64_t m, int64_t tile, int64_t nn) {
  const int64_t first = t - t % tile;
  return {first * nn + t - first, std::min(tile, m - first)};
}

// Normal order (mu + n nu) to slot t of an m-slot batch in tiles of
// `tile` and back (tile >= m: one interleaved batch).
void to_batch(double* B, const double* M, const int32_t* off, const int32_t* tab, int ns, int n, int t, int m,
              int tile) {
  const Slot s = slot_of(t, m, tile, int64_t{n} * n);
  for (int Q = 0; Q < ns; ++Q)
    for (int P = 0; P < ns; ++P) {
      const int nP = off[P + 1] - off[P];
      double* b = B + s.base + s.stride * tab[P + ns * Q];
      for (int nu = off[Q]; nu < off[Q + 1]; ++nu)
        for (int mu = off[P]; mu < off[P + 1]; ++mu)
          b[s.stride * ((mu - off[P]) + int64_t{nP} * (nu - off[Q]))] = M[mu + int64_t{n} * nu];
    }
}

void from_batch(double* M, const double* B, const int32_t* off, const int32_t* tab, int ns, int n, int t, int m,
                int tile) {
  const Slot s = slot_of(t, m, tile, int64_t{n} * n);
  for (int Q = 0; Q < ns; ++Q)
    for (int P = 0; P < ns; ++P) {
      const int nP = off[P + 1] - off[P];
      const double* b = B + s.base + s.stride * tab[P + ns * Q];
      for (int nu = off[Q]; nu < off[Q + 1]; ++nu)
        for (int mu = off[P]; mu < off[P + 1]; ++mu)
          M[mu + int64_t{n} * nu] = b[s.stride * ((mu - off[P]) + int64_t{nP} * (nu - off[Q]))];
    }
}

// mFK22 on one full tile: the same eight adds per value in the same order,
// kTile slots wide.
using Lanes = double __attribute__((vector_size(8 * kTile / 2)));

inline void add_lanes(double* y, double x, const double* z) {
  for (int h = 0; h < 2; ++h) {
    Lanes a, b;
    std::memcpy(&a, y + h * kTile / 2, sizeof a);
    std::memcpy(&b, z + h * kTile / 2, sizeof b);
    a += x * b;
    std::memcpy(y + h * kTile / 2, &a, sizeof a);
  }
}

__attribute__((target_clones("avx2", "default"))) void fk22_tile(
    const double* v, const double* Xik, const double* Xki, const double* Xjk, const double* Xkj, const double* Xil,
    const double* Xli, const double* Xjl, const double* Xlj, double* Yik, double* Yki, double* Yjk, double* Ykj,
    double* Yil, double* Yli, double* Yjl, double* Ylj, int ni, int nj, int nk, int nl) {
  constexpr int64_t M = kTile;
  for (int d = 0; d < nl; ++d)
    for (int c = 0; c < nk; ++c)
      for (int b = 0; b < nj; ++b)
        for (int a = 0; a < ni; ++a) {
          const double x = v[a + int64_t{ni} * (b + int64_t{nj} * (c + int64_t{nk} * d))];
          if (std::abs(x) < kSkip) continue;
          const int64_t ac = M * (a + ni * c), ca = M * (c + nk * a), bc = M * (b + nj * c), cb = M * (c + nk * b);
          const int64_t ad = M * (a + ni * d), da = M * (d + nl * a), bd = M * (b + nj * d), db = M * (d + nl * b);
          add_lanes(Yik + ac, x, Xjl + bd);
          add_lanes(Yki + ca, x, Xlj + db);
          add_lanes(Yjk + bc, x, Xil + ad);
          add_lanes(Ykj + cb, x, Xli + da);
          add_lanes(Yil + ad, x, Xjk + bc);
          add_lanes(Yli + da, x, Xkj + cb);
          add_lanes(Yjl + bd, x, Xik + ac);
          add_lanes(Ylj + db, x, Xki + ca);
        }
}

// What both drivers take first: the header, the shell sizes and the block
// offset table, and the chunk.
struct Stream {
  RecordShells shells;
  int32_t* sizes = nullptr;
  int32_t* tab = nullptr;
  double* chunk = nullptr;
  int64_t W = 0;
};

Stream open_stream(const char* V) {
  Stream s;
  int32_t w[2] = {0, 0};
  disk_read(V, block_record::kLargestAt, w, 8);  // the functions are the last shell offset
  const int ns = w[1];
  if (ns < 1 || ns > block_record::kMaxShells) stopf("\n%d: integral record '%s': bad header\n", Iproc, V);
  int32_t last = 0;
  disk_read(V, block_record::kTableAt + 4 * int64_t{ns}, &last, 4);
  s.shells = read_record_shells(V, last);
  s.W = block_record::chunk_words(s.shells.largest);
  s.chunk = arena_alloc<double>(s.W);
  s.sizes = arena_alloc<int32_t>(ns);
  s.tab = arena_alloc<int32_t>(int64_t{ns} * ns + 1);
  nnind(s.tab, s.sizes, s.shells.starts, ns);
  return s;
}

// The master's figure of free doubles, on every process.
int64_t free_doubles() {
  uint64_t free = 0;
  memm(&free, 0, 'm');
  int64_t d = static_cast<int64_t>(free / 8);
  mpi_message(&d, 1, kMsgInt64, 0, 'b');
  return d;
}

}  // namespace

void mFK22(const double* v, const double* Xik, const double* Xki, const double* Xjk, const double* Xkj,
           const double* Xil, const double* Xli, const double* Xjl, const double* Xlj, double* Yik, double* Yki,
           double* Yjk, double* Ykj, double* Yil, double* Yli, double* Yjl, double* Ylj, int ni, int nj, int nk,
           int nl, int m) {
  if (ni <= 0 || nj <= 0 || nk <= 0 || nl <= 0) return;
  const int64_t M = m;
  for (int d = 0; d < nl; ++d)
    for (int c = 0; c < nk; ++c)
      for (int b = 0; b < nj; ++b)
        for (int a = 0; a < ni; ++a) {
          const double x = v[a + int64_t{ni} * (b + int64_t{nj} * (c + int64_t{nk} * d))];
          if (std::abs(x) < kSkip) continue;
          const int64_t ac = M * (a + ni * c), ca = M * (c + nk * a), bc = M * (b + nj * c), cb = M * (c + nk * b);
          const int64_t ad = M * (a + ni * d), da = M * (d + nl * a), bd = M * (b + nj * d), db = M * (d + nl * b);
          for (int64_t t = 0; t < M; ++t) {
            Yik[ac + t] += x * Xjl[bd + t];
            Yki[ca + t] += x * Xlj[db + t];
            Yjk[bc + t] += x * Xil[ad + t];
            Ykj[cb + t] += x * Xli[da + t];
            Yil[ad + t] += x * Xjk[bc + t];
            Yli[da + t] += x * Xkj[cb + t];
            Yjl[bd + t] += x * Xik[ac + t];
            Ylj[db + t] += x * Xki[ca + t];
          }
        }
}

void mDK22(double* v, const double* Zik, const double* Zki, const double* Zjk, const double* Zkj, const double* Zil,
           const double* Zli, const double* Zjl, const double* Zlj, int ni, int nj, int nk, int nl, int m) {
  if (ni <= 0 || nj <= 0 || nk <= 0 || nl <= 0) return;
  const int64_t M = m, S = 2 * M;
  for (int d = 0; d < nl; ++d)
    for (int c = 0; c < nk; ++c)
      for (int b = 0; b < nj; ++b)
        for (int a = 0; a < ni; ++a) {
          const int64_t ac = S * (a + ni * c), ca = S * (c + nk * a), bc = S * (b + nj * c), cb = S * (c + nk * b);
          const int64_t ad = S * (a + ni * d), da = S * (d + nl * a), bd = S * (b + nj * d), db = S * (d + nl * b);
          // B(p, r) A(q, s) over (mu nu|la si) and its seven images; A in
          // slot t, B in slot m + t.
          double s = 0.0;
          for (int64_t t = 0; t < M; ++t)
            s += Zik[ac + M + t] * Zjl[bd + t] + Zjk[bc + M + t] * Zil[ad + t] + Zil[ad + M + t] * Zjk[bc + t] +
                 Zjl[bd + M + t] * Zik[ac + t] + Zki[ca + M + t] * Zlj[db + t] + Zli[da + M + t] * Zkj[cb + t] +
                 Zkj[cb + M + t] * Zli[da + t] + Zlj[db + M + t] * Zki[ca + t];
          v[a + int64_t{ni} * (b + int64_t{nj} * (c + int64_t{nk} * d))] += s;
        }
}

void FK22I(const char* out, const char* in, const char* V, int* nb, int m) {
  Stream s = open_stream(V);
  const int ns = s.shells.ns;
  const int64_t n = s.shells.starts[ns], nn = n * n;
  // A group of entries: their values and (i, j, k, l, first value).
  const int64_t cap = std::max<int64_t>(kGroupValues, s.shells.largest);
  double* gv = arena_alloc<double>(cap);
  int64_t* ge = arena_alloc<int64_t>(5 * cap);
  if (nb != nullptr) {
    *nb = static_cast<int>(std::min<int64_t>(free_doubles() / (2 * nn), INT32_MAX));
    arena_free(s.shells.starts);
    return;
  }
  const int64_t M = std::max(m, 0);
  double* Y = arena_alloc<double>(std::max<int64_t>(2 * M * nn, 1));
  double* X = Y + M * nn;
  for (int64_t t = 0; t < M; ++t) {
    if (master) disk_read(in, 8 * t * nn, Y, 8 * nn);
    mpi_message(Y, nn, kMsgDouble, 0, 'b');
    to_batch(X, Y, s.shells.starts, s.tab, ns, static_cast<int>(n), static_cast<int>(t), m, kTile);
  }
  clear(Y, M * nn, 0.0);
  const int32_t* tab = s.tab;
  const int32_t* sz = s.sizes;
  int64_t entries = 0, values = 0;
  auto flush = [&] {
    for (int64_t first = 0; first < M; first += kTile) {
      const int64_t w = std::min<int64_t>(kTile, M - first);
      double* Xt = X + first * nn;
      double* Yt = Y + first * nn;
      auto at = [&](double* B, int64_t P, int64_t Q) { return B + w * tab[P + ns * Q]; };
      for (int64_t e = 0; e < entries; ++e) {
        const int64_t* g = ge + 5 * e;
        const int i = static_cast<int>(g[0]), j = static_cast<int>(g[1]), k = static_cast<int>(g[2]),
                  l = static_cast<int>(g[3]);
        const double* v = gv + g[4];
        if (w == kTile)
          fk22_tile(v, at(Xt, i, k), at(Xt, k, i), at(Xt, j, k), at(Xt, k, j), at(Xt, i, l), at(Xt, l, i),
                    at(Xt, j, l), at(Xt, l, j), at(Yt, i, k), at(Yt, k, i), at(Yt, j, k), at(Yt, k, j), at(Yt, i, l),
                    at(Yt, l, i), at(Yt, j, l), at(Yt, l, j), sz[i], sz[j], sz[k], sz[l]);
        else
          mFK22(v, at(Xt, i, k), at(Xt, k, i), at(Xt, j, k), at(Xt, k, j), at(Xt, i, l), at(Xt, l, i), at(Xt, j, l),
                at(Xt, l, j), at(Yt, i, k), at(Yt, k, i), at(Yt, j, k), at(Yt, k, j), at(Yt, i, l), at(Yt, l, i),
                at(Yt, j, l), at(Yt, l, j), sz[i], sz[j], sz[k], sz[l], static_cast<int>(w));
      }
    }
    entries = 0;
    values = 0;
  };
  walk_quadruples(V, s.shells, s.sizes, s.chunk, s.W, false, [&](double* v, int i, int j, int k, int l) {
    const int64_t count = int64_t{sz[i]} * sz[j] * sz[k] * sz[l];
    if (values + count > cap) flush();
    std::copy(v, v + count, gv + values);
    int64_t* g = ge + 5 * entries;
    g[0] = i;
    g[1] = j;
    g[2] = k;
    g[3] = l;
    g[4] = values;
    ++entries;
    values += count;
  });
  flush();
  if (master && M > 0 && disk_inquire(out) == 0) disk_alloc(out, 8 * M * nn);
  for (int64_t t = 0; t < M; ++t) {
    from_batch(X, Y, s.shells.starts, s.tab, ns, static_cast<int>(n), static_cast<int>(t), m, kTile);
    mpi_message(X, nn, kMsgDouble, 0, '+');
    if (master) disk_write(out, 8 * t * nn, X, 8 * nn);
  }
  arena_free(s.shells.starts);
}

void DK22I(const char* in, const char* V, int* nb, int m) {
  Stream s = open_stream(V);
  const int ns = s.shells.ns;
  const int64_t n = s.shells.starts[ns], nn = n * n;
  if (nb != nullptr) {
    const int64_t f = free_doubles();
    *nb = f < nn ? 0 : static_cast<int>(std::min<int64_t>((f - nn) / (2 * nn), INT32_MAX));
    arena_free(s.shells.starts);
    return;
  }
  const int64_t M = std::max(m, 0);
  double* R = arena_alloc<double>(nn + 2 * M * nn);
  double* Z = R + nn;
  for (int64_t t = 0; t < 2 * M; ++t) {
    if (master) disk_read(in, 8 * t * nn, R, 8 * nn);
    mpi_message(R, nn, kMsgDouble, 0, 'b');
    const int slot = static_cast<int>(t % 2 == 0 ? t / 2 : M + t / 2);
    to_batch(Z, R, s.shells.starts, s.tab, ns, static_cast<int>(n), slot, 2 * m, 2 * m);
  }
  const int32_t* tab = s.tab;
  auto at = [&](int P, int Q) { return Z + 2 * M * tab[P + ns * Q]; };
  walk_quadruples(V, s.shells, s.sizes, s.chunk, s.W, true, [&](double* v, int i, int j, int k, int l) {
    mDK22(v, at(i, k), at(k, i), at(j, k), at(k, j), at(i, l), at(l, i), at(j, l), at(l, j), s.sizes[i], s.sizes[j],
          s.sizes[k], s.sizes[l], m);
  });
  arena_free(s.shells.starts);
}

}  // namespace qv
