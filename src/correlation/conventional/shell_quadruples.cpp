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
// FK22I works on panels: the shells fall into consecutive ranges (the
// writer's atoms, as the stream shows them: a range starts at every shell
// that no later entry undercuts as the higher shell of its bra; at most
// kGroupFunctions functions), the batch is kept in range-pair blocks, and
// the stored values of one range quadruple, met one after another in the
// stream, are gathered into a dense block. Each of the eight images is then
// one product of an m x (range pair) panel of the batch by the block,
// permuted (mulmm). The terms are those of mFK22 (values below kSkip left
// out as there), summed in another order.
//
// Tests: tests/correlation/conventional/shell_quadruples_test.cpp (against
// the contractions over the full four-index array, the unit matrix, the
// increment applied twice, a chunk smaller than the stream and m = 0).
#include "correlation/conventional/shell_quadruples.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "correlation/conventional/quadruple_stream.hpp"
#include "correlation/conventional/record_shells.hpp"
#include "integrals/two_electron/integral_block_record.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "numlib/numerics/vector_lanes.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "scf/kernels/block_index.hpp"

namespace qv {

namespace {

// Values below this magnitude add nothing to a Fock build.
constexpr double kSkip = 1e-10;

// Normal order (mu + n nu) to slot t of an m-slot batch and back.
void to_batch(double* B, const double* M, const int32_t* off, const int32_t* tab, int ns, int n, int t, int m) {
  for (int Q = 0; Q < ns; ++Q)
    for (int P = 0; P < ns; ++P) {
      const int nP = off[P + 1] - off[P];
      double* b = B + int64_t{m} * tab[P + ns * Q] + t;
      for (int nu = off[Q]; nu < off[Q + 1]; ++nu)
        for (int mu = off[P]; mu < off[P + 1]; ++mu)
          b[int64_t{m} * ((mu - off[P]) + int64_t{nP} * (nu - off[Q]))] = M[mu + int64_t{n} * nu];
    }
}

void from_batch(double* M, const double* B, const int32_t* off, const int32_t* tab, int ns, int n, int t, int m) {
  for (int Q = 0; Q < ns; ++Q)
    for (int P = 0; P < ns; ++P) {
      const int nP = off[P + 1] - off[P];
      const double* b = B + int64_t{m} * tab[P + ns * Q] + t;
      for (int nu = off[Q]; nu < off[Q + 1]; ++nu)
        for (int mu = off[P]; mu < off[P + 1]; ++mu)
          M[mu + int64_t{n} * nu] = b[int64_t{m} * ((mu - off[P]) + int64_t{nP} * (nu - off[Q]))];
    }
}

// Functions of one shell range at most (a shell larger than this is a range of its own).
constexpr int kGroupFunctions = 16;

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

namespace {

// mFK22 when the eight result blocks are distinct: for each (a, c, d) and
// four slots t the results without b stay in registers over the b loop
// and the operands without b are read once. Every result element gets the
// same additions in the same order as in the plain loop, so the bits agree.
QV_LANE_CLONES void fk22_distinct(const double* v, const double* Xik, const double* Xki, const double* Xjk,
                                  const double* Xkj, const double* Xil, const double* Xli, const double* Xjl,
                                  const double* Xlj, double* Yik, double* Yki, double* Yjk, double* Ykj, double* Yil,
                                  double* Yli, double* Yjl, double* Ylj, int ni, int nj, int nk, int nl, int m) {
  const int64_t M = m, M4 = M - M % 4;
  for (int d = 0; d < nl; ++d)
    for (int c = 0; c < nk; ++c)
      for (int a = 0; a < ni; ++a) {
        const double* vb = v + a + int64_t{ni} * nj * (c + int64_t{nk} * d);
        const int64_t ac = M * (a + ni * c), ca = M * (c + nk * a), ad = M * (a + ni * d), da = M * (d + nl * a);
        for (int64_t t = 0; t < M4; t += 4) {
          v4 yik, yki, yil, yli, xil, xli, xik, xki;
          load(yik, Yik + ac + t);
          load(yki, Yki + ca + t);
          load(yil, Yil + ad + t);
          load(yli, Yli + da + t);
          load(xil, Xil + ad + t);
          load(xli, Xli + da + t);
          load(xik, Xik + ac + t);
          load(xki, Xki + ca + t);
          for (int b = 0; b < nj; ++b) {
            const double x = vb[int64_t{ni} * b];
            if (std::abs(x) < kSkip) continue;
            v4 xs, p, q;
            splat(xs, x);
            const int64_t bc = M * (b + nj * c), cb = M * (c + nk * b), bd = M * (b + nj * d), db = M * (d + nl * b);
            load(p, Xjl + bd + t);
            yik = yik + xs * p;
            load(p, Xlj + db + t);
            yki = yki + xs * p;
            load(q, Yjk + bc + t);
            store(Yjk + bc + t, q + xs * xil);
            load(q, Ykj + cb + t);
            store(Ykj + cb + t, q + xs * xli);
            load(p, Xjk + bc + t);
            yil = yil + xs * p;
            load(p, Xkj + cb + t);
            yli = yli + xs * p;
            load(q, Yjl + bd + t);
            store(Yjl + bd + t, q + xs * xik);
            load(q, Ylj + db + t);
            store(Ylj + db + t, q + xs * xki);
          }
          store(Yik + ac + t, yik);
          store(Yki + ca + t, yki);
          store(Yil + ad + t, yil);
          store(Yli + da + t, yli);
        }
        for (int b = 0; b < nj; ++b) {
          const double x = vb[int64_t{ni} * b];
          if (std::abs(x) < kSkip) continue;
          const int64_t bc = M * (b + nj * c), cb = M * (c + nk * b), bd = M * (b + nj * d), db = M * (d + nl * b);
          for (int64_t t = M4; t < M; ++t) {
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
}

// mFK22 when result blocks coincide (shells shared between bra and ket):
// the plain order, the eight updates of one value four slots at a time
// (a slot meets the updates in the same order as alone).
QV_LANE_CLONES void fk22_coincident(const double* v, const double* Xik, const double* Xki, const double* Xjk,
                                    const double* Xkj, const double* Xil, const double* Xli, const double* Xjl,
                                    const double* Xlj, double* Yik, double* Yki, double* Yjk, double* Ykj,
                                    double* Yil, double* Yli, double* Yjl, double* Ylj, int ni, int nj, int nk, int nl,
                                    int m) {
  const int64_t M = m, M4 = M - M % 4;
  auto update = [](double* y, const double* x, const v4& xs) {
    v4 p, q;
    load(p, x);
    load(q, y);
    store(y, q + xs * p);
  };
  for (int d = 0; d < nl; ++d)
    for (int c = 0; c < nk; ++c)
      for (int b = 0; b < nj; ++b)
        for (int a = 0; a < ni; ++a) {
          const double x = v[a + int64_t{ni} * (b + int64_t{nj} * (c + int64_t{nk} * d))];
          if (std::abs(x) < kSkip) continue;
          const int64_t ac = M * (a + ni * c), ca = M * (c + nk * a), bc = M * (b + nj * c), cb = M * (c + nk * b);
          const int64_t ad = M * (a + ni * d), da = M * (d + nl * a), bd = M * (b + nj * d), db = M * (d + nl * b);
          v4 xs;
          splat(xs, x);
          for (int64_t t = 0; t < M4; t += 4) {
            update(Yik + ac + t, Xjl + bd + t, xs);
            update(Yki + ca + t, Xlj + db + t, xs);
            update(Yjk + bc + t, Xil + ad + t, xs);
            update(Ykj + cb + t, Xli + da + t, xs);
            update(Yil + ad + t, Xjk + bc + t, xs);
            update(Yli + da + t, Xkj + cb + t, xs);
            update(Yjl + bd + t, Xik + ac + t, xs);
            update(Ylj + db + t, Xki + ca + t, xs);
          }
          for (int64_t t = M4; t < M; ++t) {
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

}  // namespace

void mFK22(const double* v, const double* Xik, const double* Xki, const double* Xjk, const double* Xkj,
           const double* Xil, const double* Xli, const double* Xjl, const double* Xlj, double* Yik, double* Yki,
           double* Yjk, double* Ykj, double* Yil, double* Yli, double* Yjl, double* Ylj, int ni, int nj, int nk,
           int nl, int m) {
  if (ni <= 0 || nj <= 0 || nk <= 0 || nl <= 0) return;
  const double* Y[8] = {Yik, Yki, Yjk, Ykj, Yil, Yli, Yjl, Ylj};
  bool distinct = true;
  for (int p = 0; p < 8; ++p)
    for (int q = p + 1; q < 8; ++q) distinct = distinct && Y[p] != Y[q];
  if (distinct) {
    fk22_distinct(v, Xik, Xki, Xjk, Xkj, Xil, Xli, Xjl, Xlj, Yik, Yki, Yjk, Ykj, Yil, Yli, Yjl, Ylj, ni, nj, nk, nl, m);
    return;
  }
  fk22_coincident(v, Xik, Xki, Xjk, Xkj, Xil, Xli, Xjl, Xlj, Yik, Yki, Yjk, Ykj, Yil, Yli, Yjl, Ylj, ni, nj, nk, nl, m);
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

namespace {

// The shell ranges of a stream: range r holds shells first[r] .. first[r +
// 1] - 1; group[shell] its range. Collective-free (each process its own).
int shell_ranges(const char* V, Stream& s, int32_t* first, int32_t* group) {
  const int ns = s.shells.ns;
  // reach[h + 1]: the highest shell seen before an entry whose higher bra
  // shell (that of its second code word) is h; the shells h + 1 .. reach
  // are undercut and start no range.
  int32_t* reach = arena_alloc<int32_t>(int64_t{ns} + 1);
  std::fill(reach, reach + ns + 1, -1);
  int highest = -1;
  walk_quadruples(V, s.shells, s.sizes, s.chunk, s.W, false, [&](double*, int, int, int, int l) {
    if (l < highest) reach[l + 1] = std::max(reach[l + 1], highest);
    highest = std::max(highest, l);
  });
  // A range starts at a shell not undercut whose next shell is: the first
  // atom, met in one pass, has no undercut shell until the second begins.
  int32_t* cut = group;
  for (int sh = 0, covered = -1; sh < ns; ++sh) {
    covered = std::max(covered, reach[sh]);
    cut[sh] = covered >= sh ? 1 : 0;
  }
  int ranges = 0, functions = 0;
  for (int sh = 0; sh < ns; ++sh) {
    const int size = s.sizes[sh];
    const bool starts = cut[sh] == 0 && sh + 1 < ns && cut[sh + 1] == 1;
    if (sh == 0 || starts || functions + size > kGroupFunctions) {
      first[ranges++] = sh;
      functions = 0;
    }
    functions += size;
    group[sh] = ranges - 1;
  }
  first[ranges] = ns;
  arena_free(reach);
  return ranges;
}

// One image of a gathered block: Y(p1, p2) += sum_q X(q1, q2) v, the block
// v(a, b, c, d) permuted into the k x n right operand W.
struct Image {
  int p1, p2, q1, q2;  // which of a, b, c, d
};

constexpr Image kImages[8] = {{0, 2, 1, 3}, {2, 0, 3, 1}, {1, 2, 0, 3}, {2, 1, 3, 0},
                              {0, 3, 1, 2}, {3, 0, 2, 1}, {1, 3, 0, 2}, {3, 1, 2, 0}};

void permuted(const double* v, const int* ext, const Image& g, double* W) {
  const int64_t stride[4] = {1, ext[0], int64_t{ext[0]} * ext[1], int64_t{ext[0]} * ext[1] * ext[2]};
  const int64_t K = int64_t{ext[g.q1]} * ext[g.q2];
  for (int p2 = 0; p2 < ext[g.p2]; ++p2)
    for (int p1 = 0; p1 < ext[g.p1]; ++p1) {
      double* w = W + K * (p1 + int64_t{ext[g.p1]} * p2);
      const double* vp = v + stride[g.p1] * p1 + stride[g.p2] * p2;
      for (int q2 = 0; q2 < ext[g.q2]; ++q2)
        for (int q1 = 0; q1 < ext[g.q1]; ++q1) w[q1 + int64_t{ext[g.q1]} * q2] = vp[stride[g.q1] * q1 + stride[g.q2] * q2];
    }
}

}  // namespace

void FK22I(const char* out, const char* in, const char* V, int* nb, int m) {
  Stream s = open_stream(V);
  const int ns = s.shells.ns;
  const int64_t n = s.shells.starts[ns], nn = n * n;
  // The shell ranges, their function offsets and range-pair block table;
  // a dense block of one range quadruple and its permuted copy.
  int32_t* first = arena_alloc<int32_t>(int64_t{ns} + 1);
  int32_t* group = arena_alloc<int32_t>(ns);
  int32_t* goff = arena_alloc<int32_t>(int64_t{ns} + 1);
  int32_t* gtab = arena_alloc<int32_t>(int64_t{ns} * ns);
  int largest = 1;
  for (int sh = 0; sh < ns; ++sh) largest = std::max(largest, s.sizes[sh]);
  const int64_t G = std::max(kGroupFunctions, largest), G4 = G * G * G * G;
  double* blk = arena_alloc<double>(2 * G4);
  double* W = blk + G4;
  if (nb != nullptr) {
    *nb = static_cast<int>(std::min<int64_t>(free_doubles() / (2 * nn), INT32_MAX));
    arena_free(s.shells.starts);
    return;
  }
  const int ng = shell_ranges(V, s, first, group);
  for (int r = 0; r <= ng; ++r) goff[r] = s.shells.starts[first[r]];
  for (int Q = 0, at = 0; Q < ng; ++Q)
    for (int P = 0; P < ng; ++P) {
      gtab[P + ng * Q] = at;
      at += (goff[P + 1] - goff[P]) * (goff[Q + 1] - goff[Q]);
    }
  const int64_t M = std::max(m, 0);
  double* Y = arena_alloc<double>(std::max<int64_t>(2 * M * nn, 1));
  double* X = Y + M * nn;
  for (int64_t t = 0; t < M; ++t) {
    if (master) disk_read(in, 8 * t * nn, Y, 8 * nn);
    mpi_message(Y, nn, kMsgDouble, 0, 'b');
    to_batch(X, Y, goff, gtab, ng, static_cast<int>(n), static_cast<int>(t), m);
  }
  clear(Y, M * nn, 0.0);
  const int32_t* starts = s.shells.starts;
  int key[4] = {-1, -1, -1, -1}, ext[4] = {0, 0, 0, 0};
  bool filled = false;
  auto flush = [&] {
    if (!filled || M == 0) return;
    for (const Image& g : kImages) {
      permuted(blk, ext, g, W);
      const int K = ext[g.q1] * ext[g.q2], N = ext[g.p1] * ext[g.p2];
      const double* A = X + M * gtab[key[g.q1] + ng * key[g.q2]];
      double* C = Y + M * gtab[key[g.p1] + ng * key[g.p2]];
      mulmm_ld(A, static_cast<int>(M), 1, W, K, 1, C, static_cast<int>(M), static_cast<int>(M), K, N, 1.0, 1.0);
    }
    filled = false;
  };
  walk_quadruples(V, s.shells, s.sizes, s.chunk, s.W, false, [&](double* v, int i, int j, int k, int l) {
    const int sh[4] = {i, j, k, l};

    bool same = true;
    for (int q = 0; q < 4; ++q) same = same && group[sh[q]] == key[q];
    if (!same) {
      flush();
      for (int q = 0; q < 4; ++q) {
        key[q] = group[sh[q]];
        ext[q] = goff[key[q] + 1] - goff[key[q]];
      }
    }
    if (!filled) {
      std::fill(blk, blk + int64_t{ext[0]} * ext[1] * ext[2] * ext[3], 0.0);
      filled = true;
    }
    int o[4];
    for (int q = 0; q < 4; ++q) o[q] = starts[sh[q]] - goff[key[q]];
    const int ni = s.sizes[i], nj = s.sizes[j], nk = s.sizes[k], nl = s.sizes[l];
    for (int d = 0; d < nl; ++d)
      for (int c = 0; c < nk; ++c)
        for (int b = 0; b < nj; ++b)
          for (int a = 0; a < ni; ++a) {
            const double x = v[a + int64_t{ni} * (b + int64_t{nj} * (c + int64_t{nk} * d))];
            blk[(o[0] + a) + int64_t{ext[0]} * ((o[1] + b) + int64_t{ext[1]} * ((o[2] + c) + int64_t{ext[2]} * (o[3] + d)))] =
                std::abs(x) < kSkip ? 0.0 : x;
          }
  });
  flush();
  if (master && M > 0 && disk_inquire(out) == 0) disk_alloc(out, 8 * M * nn);
  for (int64_t t = 0; t < M; ++t) {
    from_batch(X, Y, goff, gtab, ng, static_cast<int>(n), static_cast<int>(t), m);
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
    to_batch(Z, R, s.shells.starts, s.tab, ns, static_cast<int>(n), slot, 2 * m);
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
