// Inner work of the Coulomb kernels.
//
// side_values gathers the needed corner of the cube once into a dense matrix
// G[ts][t] = sgn R[Kx t + Kx ts] (the parity sign folded in, exact) and
// forms every row as sum_ts E(ts) G[ts] with the sum taken in increasing ts:
// the same sum, term for term, as Wmul on the sign-flipped array, without
// flipping the caller's array. A single row takes the same sums straight
// from the cube (no matrix written); rows of large degrees go through Wmul
// on a flipped copy. The row and dot loops work on four
// doubles at a time (vector extensions; AVX-512 and AVX2 clones where the
// processor has them, with the same operations in the same order, so all
// give the same bits). No fused multiply-add.
//
// Tests: tests/integrals/shell_pairs/coulomb_quartet_test.cpp (every kernel
// built on these against an independent Obara-Saika evaluation),
// tests/integrals/shell_pairs/coulomb_work_test.cpp (the gathered rows and
// the continued listed sums, bit for bit, against term-by-term sums).
#include "integrals/shell_pairs/coulomb_work.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstring>

#include "integrals/auxiliary/angular_index.hpp"
#include "integrals/auxiliary/attenuated.hpp"
#include "integrals/auxiliary/boys.hpp"
#include "integrals/auxiliary/hermite_coulomb.hpp"
#include "integrals/auxiliary/hermite_packed.hpp"
#include "numlib/numerics/vector.hpp"
#include "numlib/numerics/vector_lanes.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

// The helpers below pass 32-byte vectors by value. A call between code built
// for the AVX2 clone and code built without AVX would disagree on where such
// a vector travels, so they are always inlined (unoptimised builds too) and
// no such call exists.
#pragma GCC diagnostic ignored "-Wpsabi"

[[gnu::always_inline]] inline v4 load(const double* p) {
  v4 r;
  std::memcpy(&r, p, sizeof r);
  return r;
}
[[gnu::always_inline]] inline void store(double* p, v4 v) { std::memcpy(p, &v, sizeof v); }
[[gnu::always_inline]] inline v4 splat(double x) { return v4{x, x, x, x}; }
[[gnu::always_inline]] inline double hsum(v4 v) { return (v[0] + v[1]) + (v[2] + v[3]); }
// {hsum(a), hsum(b), hsum(c), hsum(d)}, each sum in the same order as hsum.
[[gnu::always_inline]] inline v4 hsum4(v4 a, v4 b, v4 c, v4 d) {
  const v4 ab = __builtin_shufflevector(a, b, 0, 4, 2, 6) + __builtin_shufflevector(a, b, 1, 5, 3, 7);
  const v4 cd = __builtin_shufflevector(c, d, 0, 4, 2, 6) + __builtin_shufflevector(c, d, 1, 5, 3, 7);
  return __builtin_shufflevector(ab, cd, 0, 1, 4, 5) + __builtin_shufflevector(ab, cd, 2, 3, 6, 7);
}

// Largest gathered matrix (doubles); above it the rows go through Wmul.
constexpr int64_t kGatherLimit = int64_t{1} << 17;

std::array<double, kPackedMaxSize> make_parity() {
  std::array<double, kPackedMaxSize> s{};
  for (int l = 0; l <= kPackedMaxDegree; ++l)
    for (int i = cartoff(l); i < cartoff(l + 1); ++i) s[i] = l % 2 == 0 ? 1.0 : -1.0;
  return s;
}

const double* parity_signs() {
  static const std::array<double, kPackedMaxSize> table = make_parity();
  return table.data();
}

// Both tables fetched once at start-up: the row kernels run for every
// primitive quartet, where the guarded fetch cost as much as a short row.
const int32_t* const kOffsets = cube_offsets();
const double* const kSigns = parity_signs();

bool gathers(int n, int Ls, int Ld) { return n >= 2 && int64_t{h3(Ls)} * hermite_ld(Ld) <= kGatherLimit; }

// Terms t .. t + 3 of row ts of the matrix gather makes (zero past Hd):
// four terms loaded one by one, signed as one vector (exact products). The
// parity is a template argument: these loads are the inner loop of the
// gathers, which must not test it per vector.
// A whole vector (t + 4 <= Hd) of the row at base = cube + Kx[ts], whose
// source sign is f.
template <Parity P>
[[gnu::always_inline]] inline v4 whole_entries(const double* base, const int32_t* Kx, const double* sg, double f, int t) {
  const v4 x = {base[Kx[t]], base[Kx[t + 1]], base[Kx[t + 2]], base[Kx[t + 3]]};
  return P == Parity::kDestination ? load(sg + t) * x : P == Parity::kSource ? splat(f) * x : x;
}

template <Parity P>
[[gnu::always_inline]] inline v4 matrix_entries(const double* cube, const int32_t* Kx, const double* sg, int ts, int t,
                                                int Hd) {
  const double* base = cube + Kx[ts];
  const double f = P == Parity::kSource ? sg[ts] : 1.0;
  if (t + 4 <= Hd) return whole_entries<P>(base, Kx, sg, f, t);
  // The part vector is put together in registers: lanes written one by one
  // through memory and read back as a vector stall the load.
  auto entry = [&](int j) {
    const double c = base[Kx[t + j]];
    return P == Parity::kDestination ? sg[t + j] * c : P == Parity::kSource ? f * c : c;
  };
  switch (Hd - t) {
    case 1:
      return v4{entry(0), 0.0, 0.0, 0.0};
    case 2:
      return v4{entry(0), entry(1), 0.0, 0.0};
    case 3:
      return v4{entry(0), entry(1), entry(2), 0.0};
    default:
      return splat(0.0);
  }
}

// G[ts ld + t] = sgn R[Kx t + Kx ts], t < Hd, zero to ld (a multiple of 4):
// the whole vectors of a row first, then its one part vector, then zeros.
template <Parity P>
[[gnu::always_inline]] inline void gather_as(double* G, const double* cube, int Hs, int Hd, int ld) {
  const int32_t* Kx = kOffsets;
  const double* sg = kSigns;
  const int whole = Hd & ~3;
  for (int ts = 0; ts < Hs; ++ts) {
    double* g = G + int64_t{ts} * ld;
    const double* base = cube + Kx[ts];
    const double f = P == Parity::kSource ? sg[ts] : 1.0;
    int t = 0;
    for (; t < whole; t += 4) store(g + t, whole_entries<P>(base, Kx, sg, f, t));
    if (t < Hd) {
      store(g + t, matrix_entries<P>(cube, Kx, sg, ts, t, Hd));
      t += 4;
    }
    for (; t < ld; t += 4) store(g + t, splat(0.0));
  }
}

// run.template operator()<P>() with the parity as a template argument, for
// the kernels whose inner loops must not test it (inlined into their clones).
template <class Run>
[[gnu::always_inline]] inline void by_parity(Parity parity, Run&& run) {
  switch (parity) {
    case Parity::kSource:
      run.template operator()<Parity::kSource>();
      return;
    case Parity::kDestination:
      run.template operator()<Parity::kDestination>();
      return;
    default:
      run.template operator()<Parity::kNone>();
      return;
  }
}

QV_LANE_CLONES void gather(double* G, const double* cube, int Hs, int Hd, int ld, Parity parity) {
  by_parity(parity, [&]<Parity P>() __attribute__((always_inline)) { gather_as<P>(G, cube, Hs, Hd, ld); });
}

// Rows i0 <= i < i0 + R of A, terms t0 <= t < t0 + 4 V: sum over ts < Hs of
// src_i[ts] G[ts], the first term a product, the others added in increasing
// ts, what A held added last. R V independent sums are in flight, so that
// short rows are not held up by the latency of one chain of additions.
template <int R, int V>
[[gnu::always_inline]] inline void apply_block(double* A, const double* G, int ld, const double* src, int64_t stride,
                                               int i0, int t0, int Hs, bool accumulate) {
  v4 x[R][V];
  const double* e[R];
#pragma GCC unroll 8
  for (int r = 0; r < R; ++r) e[r] = src + (i0 + r) * stride;
  const double* g = G + t0;
#pragma GCC unroll 8
  for (int r = 0; r < R; ++r) {
    const v4 p = splat(e[r][0]);
#pragma GCC unroll 5
    for (int v = 0; v < V; ++v) x[r][v] = p * load(g + 4 * v);
  }
  for (int ts = 1; ts < Hs; ++ts) {
    g += ld;
    v4 gv[V];
#pragma GCC unroll 5
    for (int v = 0; v < V; ++v) gv[v] = load(g + 4 * v);
#pragma GCC unroll 8
    for (int r = 0; r < R; ++r) {
      const v4 p = splat(e[r][ts]);
#pragma GCC unroll 5
      for (int v = 0; v < V; ++v) x[r][v] = x[r][v] + p * gv[v];
    }
  }
#pragma GCC unroll 8
  for (int r = 0; r < R; ++r) {
    double* a = A + int64_t{i0 + r} * ld + t0;
#pragma GCC unroll 5
    for (int v = 0; v < V; ++v) store(a + 4 * v, accumulate ? load(a + 4 * v) + x[r][v] : x[r][v]);
  }
}

// Rows i0 <= i < n of A, V vectors of terms from t0: R rows at a time, then
// what is left (fewer than R rows) in one block.
template <int R, int V>
[[gnu::always_inline]] inline void apply_row_blocks(double* A, const double* G, int ld, const double* src,
                                                    int64_t stride, int i0, int n, int t0, int Hs, bool accumulate) {
  int i = i0;
  for (; i + R <= n; i += R) apply_block<R, V>(A, G, ld, src, stride, i, t0, Hs, accumulate);
  if constexpr (R > 1)
    if (i < n) apply_row_blocks<R - 1, V>(A, G, ld, src, stride, i, n, t0, Hs, accumulate);
}

// A rows i < n: sum over ts < Hs of src_i[ts] G[ts], ld terms (a multiple of
// 4), in the row slices of by_row_slices.
QV_LANE_CLONES void apply(double* A, const double* G, int ld, const double* src, int64_t stride, int n, int Hs,
                          bool accumulate) {
  by_row_slices(ld, [&]<int R, int V>(int t) __attribute__((always_inline)) {
    apply_row_blocks<R, V>(A, G, ld, src, stride, 0, n, t, Hs, accumulate);
  });
}

// Terms t0 <= t < t0 + 4 V of a single row: the sums of apply_block, the
// matrix entries taken from the cube as they are used (the same products and
// sums, padding terms included, so the bits of gather then apply) and the
// matrix never written: one row does not repay the gather.
template <Parity P, int V>
[[gnu::always_inline]] inline void single_block(double* a, const double* cube, const int32_t* Kx, const double* sg,
                                                const double* e, int t0, int Hs, int Hd, bool accumulate) {
  v4 x[V];
  {
    const v4 p = splat(e[0]);
#pragma GCC unroll 5
    for (int v = 0; v < V; ++v) x[v] = p * matrix_entries<P>(cube, Kx, sg, 0, t0 + 4 * v, Hd);
  }
  for (int ts = 1; ts < Hs; ++ts) {
    const v4 p = splat(e[ts]);
#pragma GCC unroll 5
    for (int v = 0; v < V; ++v) x[v] = x[v] + p * matrix_entries<P>(cube, Kx, sg, ts, t0 + 4 * v, Hd);
  }
#pragma GCC unroll 5
  for (int v = 0; v < V; ++v) store(a + t0 + 4 * v, accumulate ? load(a + t0 + 4 * v) + x[v] : x[v]);
}

// One row of side_values (ld terms, a multiple of four): up to twenty terms
// in one pass over ts, longer rows in slices of sixteen.
template <Parity P>
[[gnu::always_inline]] inline void single_row_as(double* a, const double* cube, const double* e, int Hs, int Hd,
                                                 int ld, bool accumulate) {
  const int32_t* Kx = kOffsets;
  const double* sg = kSigns;
  int t = 0;
  if (ld > 20)
    for (; t + 16 <= ld; t += 16) single_block<P, 4>(a, cube, Kx, sg, e, t, Hs, Hd, accumulate);
  switch ((ld - t) / 4) {
    case 0:
      return;
    case 1:
      single_block<P, 1>(a, cube, Kx, sg, e, t, Hs, Hd, accumulate);
      return;
    case 2:
      single_block<P, 2>(a, cube, Kx, sg, e, t, Hs, Hd, accumulate);
      return;
    case 3:
      single_block<P, 3>(a, cube, Kx, sg, e, t, Hs, Hd, accumulate);
      return;
    case 4:
      single_block<P, 4>(a, cube, Kx, sg, e, t, Hs, Hd, accumulate);
      return;
    default:
      single_block<P, 5>(a, cube, Kx, sg, e, t, Hs, Hd, accumulate);
      return;
  }
}

QV_LANE_CLONES void single_row(double* a, const double* cube, const double* e, int Hs, int Hd, int ld, Parity parity,
                               bool accumulate) {
  by_parity(parity, [&]<Parity P>() __attribute__((always_inline)) {
    single_row_as<P>(a, cube, e, Hs, Hd, ld, accumulate);
  });
}

// A rows i < n: sum over k in [beg[i], beg[i+1]) of coef[k] G[pos[k]], ld
// terms (a multiple of 4); a row without terms is zero. Continue: the sum
// starts from what A holds (each product added to it in turn), otherwise
// from zero, A's value added last when accumulate is set.
template <bool Continue>
[[gnu::always_inline]] inline void listed_as(double* A, const double* G, int ld, const double* coef, const int32_t* pos,
                                             const int32_t* beg, int n, bool accumulate) {
  for (int i = 0; i < n; ++i) {
    double* a = A + int64_t{i} * ld;
    const int32_t k0 = beg[i], k1 = beg[i + 1];
    int t = 0;
    for (; t + 16 <= ld; t += 16) {
      v4 x0 = splat(0.0), x1 = x0, x2 = x0, x3 = x0;
      if (Continue) {
        x0 = load(a + t);
        x1 = load(a + t + 4);
        x2 = load(a + t + 8);
        x3 = load(a + t + 12);
      }
      for (int32_t k = k0; k < k1; ++k) {
        const double* g = G + int64_t{pos[k]} * ld + t;
        const v4 c = splat(coef[k]);
        x0 = x0 + c * load(g);
        x1 = x1 + c * load(g + 4);
        x2 = x2 + c * load(g + 8);
        x3 = x3 + c * load(g + 12);
      }
      if (!Continue && accumulate) {
        x0 = load(a + t) + x0;
        x1 = load(a + t + 4) + x1;
        x2 = load(a + t + 8) + x2;
        x3 = load(a + t + 12) + x3;
      }
      store(a + t, x0);
      store(a + t + 4, x1);
      store(a + t + 8, x2);
      store(a + t + 12, x3);
    }
    for (; t + 8 <= ld; t += 8) {
      v4 x0 = splat(0.0), x1 = x0;
      if (Continue) {
        x0 = load(a + t);
        x1 = load(a + t + 4);
      }
      for (int32_t k = k0; k < k1; ++k) {
        const double* g = G + int64_t{pos[k]} * ld + t;
        const v4 c = splat(coef[k]);
        x0 = x0 + c * load(g);
        x1 = x1 + c * load(g + 4);
      }
      if (!Continue && accumulate) {
        x0 = load(a + t) + x0;
        x1 = load(a + t + 4) + x1;
      }
      store(a + t, x0);
      store(a + t + 4, x1);
    }
    for (; t < ld; t += 4) {
      v4 x = Continue ? load(a + t) : splat(0.0);
      for (int32_t k = k0; k < k1; ++k) x = x + splat(coef[k]) * load(G + int64_t{pos[k]} * ld + t);
      if (!Continue && accumulate) x = load(a + t) + x;
      store(a + t, x);
    }
  }
}

QV_LANE_CLONES void apply_listed(double* A, const double* G, int ld, const double* coef, const int32_t* pos,
                                 const int32_t* beg, int n, bool accumulate) {
  listed_as<false>(A, G, ld, coef, pos, beg, n, accumulate);
}

QV_LANE_CLONES void continue_listed_rows(double* A, const double* G, int ld, const double* coef, const int32_t* pos,
                                         const int32_t* beg, int n) {
  listed_as<true>(A, G, ld, coef, pos, beg, n, true);
}

QV_LANE_CLONES void dots(double* out, int64_t sa, int64_t sb, const double* A, int na, const double* B, int nb, int ld,
                         bool accumulate) {
  // out[k] = v, or += v.
  auto put = [out, accumulate](int64_t k, double v) { out[k] = accumulate ? out[k] + v : v; };
  int i = 0;
  for (; i + 1 < na; i += 2) {
    const double* a0 = A + int64_t{i} * ld;
    const double* a1 = a0 + ld;
    int j = 0;
    for (; j + 1 < nb; j += 2) {
      const double* b0 = B + int64_t{j} * ld;
      const double* b1 = b0 + ld;
      v4 s00 = splat(0.0), s01 = s00, s10 = s00, s11 = s00;
      for (int t = 0; t < ld; t += 4) {
        const v4 x0 = load(a0 + t), x1 = load(a1 + t), y0 = load(b0 + t), y1 = load(b1 + t);
        s00 = s00 + x0 * y0;
        s01 = s01 + x0 * y1;
        s10 = s10 + x1 * y0;
        s11 = s11 + x1 * y1;
      }
      const v4 r = hsum4(s00, s01, s10, s11);
      put(i * sa + j * sb, r[0]);
      put(i * sa + (j + 1) * sb, r[1]);
      put((i + 1) * sa + j * sb, r[2]);
      put((i + 1) * sa + (j + 1) * sb, r[3]);
    }
    if (j < nb) {
      const double* b0 = B + int64_t{j} * ld;
      v4 s00 = splat(0.0), s10 = s00;
      for (int t = 0; t < ld; t += 4) {
        const v4 y0 = load(b0 + t);
        s00 = s00 + load(a0 + t) * y0;
        s10 = s10 + load(a1 + t) * y0;
      }
      put(i * sa + j * sb, hsum(s00));
      put((i + 1) * sa + j * sb, hsum(s10));
    }
  }
  if (i < na) {
    // The last row (every odd row count, one-row calls too): four rows of B
    // at a time, so that four sums are in flight rather than one.
    const double* a0 = A + int64_t{i} * ld;
    int j = 0;
    for (; j + 3 < nb; j += 4) {
      const double* b0 = B + int64_t{j} * ld;
      const double* b1 = b0 + ld;
      const double* b2 = b1 + ld;
      const double* b3 = b2 + ld;
      v4 s0 = splat(0.0), s1 = s0, s2 = s0, s3 = s0;
      for (int t = 0; t < ld; t += 4) {
        const v4 x = load(a0 + t);
        s0 = s0 + x * load(b0 + t);
        s1 = s1 + x * load(b1 + t);
        s2 = s2 + x * load(b2 + t);
        s3 = s3 + x * load(b3 + t);
      }
      const v4 r = hsum4(s0, s1, s2, s3);
      put(i * sa + j * sb, r[0]);
      put(i * sa + (j + 1) * sb, r[1]);
      put(i * sa + (j + 2) * sb, r[2]);
      put(i * sa + (j + 3) * sb, r[3]);
    }
    for (; j < nb; ++j) {
      const double* b0 = B + int64_t{j} * ld;
      v4 s = splat(0.0);
      for (int t = 0; t < ld; t += 4) s = s + load(a0 + t) * load(b0 + t);
      put(i * sa + j * sb, hsum(s));
    }
  }
}

}  // namespace

CoulombScratch::CoulombScratch(int64_t work_doubles, int max_order) : order(max_order) {
  assert(order >= 0 && order <= kHermiteMaxDegree);
  // Boys values, the cube up to its last element of total degree order (v =
  // order, at 1681 order), then the work area on a 32-byte boundary (the
  // arena hands out 64-byte aligned blocks).
  const int64_t cube_size = int64_t{kCubeStride} * kCubeStride * order + 1;
  const int64_t head = (kBoysOrders + cube_size + 3) & ~int64_t{3};
  block = arena_alloc<double>(head + (work_doubles > 0 ? work_doubles : 0) + 4);
  boys = block;
  cube = block + kBoysOrders;
  work = block + head;
}

CoulombScratch::~CoulombScratch() { arena_free(block); }

void coulomb_boys(double* F, int n, double R2, double alpha, double s, const CoulombAttenuation* att) {
  assert(n >= 0 && n <= kBoysMaxOrder);
  if (att == nullptr) {
    Fint(F, n, R2, alpha, s);
  } else if (att->w_full != 0.0) {
    F2int(F, n, R2, alpha, att->omega2, s * att->w_full, s * att->w_erf);
  } else {
    Fint(F, n, R2, alpha * att->omega2 / (alpha + att->omega2), s * att->w_erf);
  }
}

void kept_cube(const CoulombScratch& w, const PrimitivePair& bra, const PrimitivePair& ket, int n,
               const CoulombAttenuation* att, const QuartetScale& scale) {
  assert(n <= w.order);
  const double R[3] = {bra.centre[0] - ket.centre[0], bra.centre[1] - ket.centre[1], bra.centre[2] - ket.centre[2]};
  coulomb_boys(w.boys, n, R[0] * R[0] + R[1] * R[1] + R[2] * R[2], scale.alpha, scale.s, att);
  Wint(w.cube, w.boys, R, n);
}

bool quartet_cube(const CoulombScratch& w, const PrimitivePair& bra, const PrimitivePair& ket, int n,
                  const CoulombAttenuation* att, Threshold threshold) {
  QuartetScale scale;
  if (!quartet_kept(bra, ket, threshold, &scale)) return false;
  kept_cube(w, bra, ket, n, att, scale);
  return true;
}

bool record_cube(const CoulombScratch& w, const PrimitivePair& bra, const PrimitivePair& ket, int n,
                 double threshold) {
  assert(n <= w.order);
  const double mu = bra.p * ket.p / (bra.p + ket.p);
  const double s = kInvTwoPi52 * bra.prefactor * ket.prefactor;
  if (threshold > std::fabs(std::sqrt(mu) * s)) return false;
  const double R[3] = {bra.centre[0] - ket.centre[0], bra.centre[1] - ket.centre[1], bra.centre[2] - ket.centre[2]};
  Fint(w.boys, n, R[0] * R[0] + R[1] * R[1] + R[2] * R[2], mu, s);
  Wint(w.cube, w.boys, R, n);
  return true;
}

int64_t side_work(int Ls, int Ld) {
  const int64_t g = int64_t{h3(Ls)} * hermite_ld(Ld);
  // Bounded by the gather limit, so that the work of the largest degrees
  // covers every smaller pair of degrees as well.
  return std::min(g, kGatherLimit) + h3(Ls) + hermite_ld(Ld) + 8;
}

void side_values(double* A, const double* cube, const double* src, int64_t stride, int n, int Ls, int Ld,
                 Parity parity, double* work, bool accumulate) {
  assert(Ls <= kPackedMaxDegree && Ld <= kPackedMaxDegree && Ls + Ld <= kHermiteMaxDegree);
  if (n <= 0) return;
  const int Hs = h3(Ls), Hd = h3(Ld), ld = hermite_ld(Ld);
  if (Hs == 0) {
    if (!accumulate) clear(A, int64_t{n} * ld, 0.0);
    return;
  }
  if (gathers(n, Ls, Ld)) {
    gather(work, cube, Hs, Hd, ld, parity);
    apply(A, work, ld, src, stride, n, Hs, accumulate);
    return;
  }
  if (n == 1) {
    single_row(A, cube, src, Hs, Hd, ld, parity, accumulate);
    return;
  }
  const int32_t* Kx = kOffsets;
  double* flipped = work;
  double* row = work + ((Hs + 3) & ~3);
  for (int i = 0; i < n; ++i) {
    double* a = A + int64_t{i} * ld;
    const double* e = src + i * stride;
    clear(row, ld, 0.0);
    if (parity == Parity::kSource) {
      copy(flipped, e, Hs);
      wneg(flipped, Ls);
      Wmul(row, cube, flipped, Kx, Hd, Hs);
    } else {
      Wmul(row, cube, e, Kx, Hd, Hs);
      if (parity == Parity::kDestination) wneg(row, Ld);
    }
    if (accumulate) {
      add(a, row, ld, 1.0);
    } else {
      copy(a, row, ld);
    }
  }
}

bool gather_side(double* G, const double* cube, int n, int Ls, int Ld, Parity parity) {
  assert(Ls <= kPackedMaxDegree && Ld <= kPackedMaxDegree && Ls + Ld <= kHermiteMaxDegree);
  if (n <= 0 || !gathers(n, Ls, Ld)) return false;
  gather(G, cube, h3(Ls), h3(Ld), hermite_ld(Ld), parity);
  return true;
}

void cube_column(double* c, const double* cube, int Ld, Parity parity) {
  assert(Ld <= kPackedMaxDegree);
  gather(c, cube, 1, h3(Ld), hermite_ld(Ld), parity);
}

void flip_parity(double* G, int Ls, int Ld) {
  const int Hs = h3(Ls), Hd = h3(Ld), ld = hermite_ld(Ld);
  const double* sg = kSigns;
  // The padding is left as gathered (zero).
  for (int ts = 0; ts < Hs; ++ts) {
    double* row = G + int64_t{ts} * ld;
    const double f = sg[ts];
    const v4 fv = splat(f);
    int t = 0;
    for (; t + 4 <= Hd; t += 4) store(row + t, load(row + t) * (fv * load(sg + t)));
    for (; t < Hd; ++t) row[t] *= f * sg[t];
  }
}

void apply_side(double* A, const double* G, const double* src, int64_t stride, int n, int Ls, int Ld,
                bool accumulate) {
  if (n <= 0) return;
  apply(A, G, hermite_ld(Ld), src, stride, n, h3(Ls), accumulate);
}

void combine_rows(double* A, const double* G, int ld, const double* src, int64_t stride, int n, int nterm,
                  bool accumulate) {
  assert(ld % 4 == 0);
  if (n <= 0 || ld <= 0) return;
  if (nterm <= 0) {
    if (!accumulate) clear(A, int64_t{n} * ld, 0.0);
    return;
  }
  apply(A, G, ld, src, stride, n, nterm, accumulate);
}

void combine_listed(double* A, const double* G, int ld, const double* coef, const int32_t* pos, const int32_t* beg,
                    int n, bool accumulate) {
  assert(ld % 4 == 0);
  if (n <= 0 || ld <= 0) return;
  apply_listed(A, G, ld, coef, pos, beg, n, accumulate);
}

void continue_listed(double* A, const double* G, int ld, const double* coef, const int32_t* pos, const int32_t* beg,
                     int n) {
  assert(ld % 4 == 0);
  if (n <= 0 || ld <= 0) return;
  continue_listed_rows(A, G, ld, coef, pos, beg, n);
}

void pad_rows(double* P, const double* v, int64_t stride, int n, int L) {
  const int H = h3(L), ld = hermite_ld(L);
  for (int i = 0; i < n; ++i) {
    double* row = P + int64_t{i} * ld;
    copy(row, v + i * stride, H);
    for (int t = H; t < ld; ++t) row[t] = 0.0;
  }
}

void dot_rows(double* out, int64_t sa, int64_t sb, const double* A, int na, const double* B, int nb, int ld,
              bool accumulate) {
  if (na <= 0 || nb <= 0) return;
  dots(out, sa, sb, A, na, B, nb, ld, accumulate);
}

void weigh_rows(double* Y, const double* D, const double* X, int nj, int nk, int ld, int transposed) {
  for (int j = 0; j < nj; ++j) {
    double* y = Y + int64_t{j} * ld;
    clear(y, ld, 0.0);
    for (int k = 0; k < nk; ++k) {
      const double d = transposed != 0 ? D[k + int64_t{nk} * j] : D[j + int64_t{nj} * k];
      if (d == 0.0) continue;
      add(y, X + int64_t{k} * ld, ld, d);
    }
  }
}

void wmul_flipped(double* p, const double* cube, const double* coef, int count, int nterm, double* work) {
  if (nterm <= 0 || count <= 0) return;
  copy(work, coef, nterm);
  const double* sg = kSigns;
  for (int k = 0; k < nterm; ++k) work[k] *= sg[k];
  Wmul(p, cube, work, cube_offsets(), count, nterm);
}

}  // namespace qv
