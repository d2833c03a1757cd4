// Single-process J contractions. Each packed block is unpacked into one
// work block from the arena and applied by the J rule: for (xy|zw) with
// different pairs, F(xy) += w_zw (xy|zw) D(zw) and F(zw) += w_xy (xy|zw)
// D(xy); for equal pairs the first update alone; a mixed pair weighs 2
// since the block holds one order of it. A plain pair of F is updated on
// its packed lower triangle once. The density products carry the weight
// omega of the block, so that sum P R over the streams is the J energy
// 1/2 D J(D). Tests: tests/models/qm/fock/coulomb_1p_test.cpp (against the
// dense contraction of the tensor the streams were written from).
#include "models/qm/fock/coulomb_1p.hpp"

#include <vector>

#include "models/qm/fock/block_rules.hpp"
#include "models/qm/fock/stream_blocks.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

using namespace qmf;

// Scratch of the side^4 work block, a side^2 one and the slab offsets,
// released on exit.
struct Work {
  double* a;
  double* u;
  int64_t* at;
  explicit Work(const int32_t* off, int N) {
    const int64_t s = max_count(off, N);
    a = arena_alloc<double>(s * s * s * s + s * s + 1);
    u = a + s * s * s * s;
    at = arena_alloc<int64_t>(s * s + 1);
  }
  ~Work() { arena_free(a); }
  Work(const Work&) = delete;
  Work& operator=(const Work&) = delete;
};

inline double Dv(const double* D, int r, int c) { return D[pk(r, c)]; }

bool empty(const Block& b) { return b.x.n == 0 || b.y.n == 0 || b.z.n == 0 || b.w.n == 0; }

int64_t fj(Stream s, double* F, const double* D, const double* R, const int32_t* off, int N, int option) {
  if (N <= 0) return 0;
  Work w(off, N);
  return walk(s, off, N, option, [&](const Block& b, int64_t at) {
    if (b.inert || empty(b)) return;
    qm_jslabs(F, D, b, packed_slabs(b, R + at, w.a, w.at), w.u, 1.0);
  });
}

// Offset of the mixed-matrix element of set-0 function r and set-1
// function a (global numbers) of atom k.
struct Mixed {
  const int32_t* off;
  int N, mode;
  std::vector<int64_t> base;
  Mixed(const int32_t* o, int n, int m) : off(o), N(n), mode(m), base(n + 1, 0) {
    for (int k = 0; k < n; ++k)
      base[k + 1] = base[k] + int64_t{o[k + 1] - o[k]} * (o[n + k + 1] - o[n + k]);
  }
  int64_t at(int k, int r, int a) const {
    const int T1 = off[2 * N] - off[N];
    if (mode >= 0) return int64_t{r} * T1 + (a - off[N]);
    return base[k] + int64_t{r - off[k]} * (off[N + k + 1] - off[N + k]) + (a - off[N + k]);
  }
};

}  // namespace

int qm_FJ0_1p(double* F, const double* D, const double* R, const int32_t* off, int N, int option) {
  return static_cast<int>(fj(Stream::kTerm0, F, D, R, off, N, option));
}

int qm_FJ1_1p(double* F, const double* D, const double* R1, const int32_t* off, int N) {
  return static_cast<int>(fj(Stream::kTerm1, F, D, R1, off, N, 0));
}

int qm_FJ_1p(double* F, const double* D, const double* R, const int32_t* off, int N, int option, int term1) {
  const int n0 = qm_FJ0_1p(F, D, R, off, N, option);
  if (term1 <= 0) return n0;
  return qm_FJ1_1p(F, D, R + n0, off, N);
}

int qm_FJ10_1p(double* G, const double* D, const double* R10, const int32_t* off, int N, int mode) {
  if (N <= 0) return 0;
  Work w(off, N);
  const Mixed mix(off, N, mode);
  return static_cast<int>(walk(Stream::kCross, off, N, 0, [&](const Block& b, int64_t at) {
    if (empty(b)) return;
    const Slabs S = packed_slabs(b, R10 + at, w.a, w.at);
    const int nx = b.x.n, ny = b.y.n, nz = b.z.n, nxy = nx * ny;
    for (int k = 0; k < nxy; ++k) w.u[k] = 0;
    for (int d = 0; d < nz; ++d)
      for (int c = 0; c < nz; ++c) {
        const double v = Dv(D, b.z.first + c, b.z.first + d);
        const double* B = S(c, d);
        for (int k = 0; k < nxy; ++k) w.u[k] += B[k] * v;
      }
    for (int q = 0; q < ny; ++q)
      for (int p = 0; p < nx; ++p) G[mix.at(b.x.atom, b.y.first + q, b.x.first + p)] += w.u[p + nx * q];
  }));
}

int qm_FJ01_1p(double* F, const double* M, const double* R10, const int32_t* off, int N, int mode) {
  if (N <= 0) return 0;
  Work w(off, N);
  const Mixed mix(off, N, mode);
  return static_cast<int>(walk(Stream::kCross, off, N, 0, [&](const Block& b, int64_t at) {
    if (empty(b)) return;
    const Slabs S = packed_slabs(b, R10 + at, w.a, w.at);
    const int nx = b.x.n, ny = b.y.n, nz = b.z.n, nxy = nx * ny;
    for (int q = 0; q < ny; ++q)
      for (int p = 0; p < nx; ++p) w.u[p + nx * q] = M[mix.at(b.x.atom, b.y.first + q, b.x.first + p)];
    for (int d = 0; d < nz; ++d)
      for (int c = d; c < nz; ++c) {
        const double* B = S(c, d);
        double s = 0;
        for (int k = 0; k < nxy; ++k) s += B[k] * w.u[k];
        F[pk(b.z.first + c, b.z.first + d)] += 2 * s;
      }
  }));
}

int qm_DJ0_1p(const double* D, const double* D2, double* P, const int32_t* off, int N, int option) {
  if (N <= 0) return 0;
  Work w(off, N);
  return static_cast<int>(walk(Stream::kTerm0, off, N, option, [&](const Block& b, int64_t at) {
    if (b.inert || empty(b)) return;
    unpack(b, P + at, w.a, 1);
    const int nx = b.x.n, ny = b.y.n, nz = b.z.n, nw = b.w.n;
    for (int d = 0; d < nw; ++d)
      for (int c = 0; c < nz; ++c)
        for (int q = 0; q < ny; ++q)
          for (int p = 0; p < nx; ++p) {
            const int a0 = b.x.first + p, b0 = b.y.first + q, c0 = b.z.first + c, d0 = b.w.first + d;
            const double v = D2 ? 0.5 * (Dv(D, a0, b0) * Dv(D2, c0, d0) + Dv(D2, a0, b0) * Dv(D, c0, d0))
                                : Dv(D, a0, b0) * Dv(D, c0, d0);
            w.a[p + nx * (q + ny * (c + nz * d))] += b.omega * v;
          }
    unpack(b, P + at, w.a, 0);
  }));
}

int qm_DJ1_1p(const double* D, double* P1, const int32_t* off, int N) {
  if (N <= 0) return 0;
  Work w(off, N);
  return static_cast<int>(walk(Stream::kTerm1, off, N, 0, [&](const Block& b, int64_t at) {
    if (b.one_centre || empty(b)) return;
    const int nx = b.x.n, ny = b.y.n, nz = b.z.n, nw = b.w.n;
    for (int d = 0; d < nw; ++d)
      for (int c = 0; c < nz; ++c)
        for (int q = 0; q < ny; ++q)
          for (int p = 0; p < nx; ++p)
            w.a[p + nx * (q + ny * (c + nz * d))] =
                b.omega * Dv(D, b.x.first + p, b.y.first + q) * Dv(D, b.z.first + c, b.w.first + d);
    unpack(b, P1 + at, w.a, 0);
  }));
}

void qm_DJ_1p(const double* D, double* P, const int32_t* off, int N, int option, int term1) {
  const int n0 = qm_DJ0_1p(D, nullptr, P, off, N, option);
  if (term1 > 0) qm_DJ1_1p(D, P + n0, off, N);
}

int qm_DJ10_1p(const double* M, const double* D, double* P10, const int32_t* off, int N, int mode) {
  if (N <= 0) return 0;
  Work w(off, N);
  const Mixed mix(off, N, mode);
  return static_cast<int>(walk(Stream::kCross, off, N, 0, [&](const Block& b, int64_t at) {
    if (b.one_centre || empty(b)) return;
    unpack(b, P10 + at, w.a, 1);
    const int nx = b.x.n, ny = b.y.n, nz = b.z.n;
    for (int d = 0; d < nz; ++d)
      for (int c = 0; c < nz; ++c)
        for (int q = 0; q < ny; ++q)
          for (int p = 0; p < nx; ++p)
            w.a[p + nx * (q + ny * (c + nz * d))] += 2 * M[mix.at(b.x.atom, b.y.first + q, b.x.first + p)] *
                                                      Dv(D, b.z.first + c, b.z.first + d);
    unpack(b, P10 + at, w.a, 0);
  }));
}

// The three-body J term of one-centre blocks, F(ef) += sum_abcd (ab, cd,
// ef) D(ab) D2(cd) over the ordered pairs, read from the packed six-index
// tensor of each atom where it lies: the packed place of (ab, cd, ef) is
// that of the sorted triple of the three pair numbers. The sums run as over
// the dense tensor (ab fastest), so the dense and packed forms agree to the
// bit.
void qm_FJ3_1p(double* F, const double* D, const double* D2, const double* R3, const int32_t* off, int N) {
  if (!R3 || N <= 0) return;
  if (!D2) D2 = D;
  for (int i = 0; i < N; ++i) {
    const int n = off[i + 1] - off[i], o = off[i];
    if (n == 0) continue;
    const int n2 = n * n;
    const int64_t np = packed_size(n);
    // pr: pair number of the ordered pair ab = a + n b; t2, t3 the
    // triangular and tetrahedral numbers of a pair number; d1, d2 the two
    // densities over ab; t the partial sums over ab of one ef.
    int64_t* pr = arena_alloc<int64_t>(n2 + 2 * np);
    int64_t* t2 = pr + n2;
    int64_t* t3 = t2 + np;
    double* d1 = arena_alloc<double>(3 * int64_t{n2});
    double* d2 = d1 + n2;
    double* t = d2 + n2;
    for (int b = 0; b < n; ++b)
      for (int a = 0; a < n; ++a) {
        pr[a + n * b] = pk(a, b);
        d1[a + n * b] = Dv(D, o + a, o + b);
        d2[a + n * b] = Dv(D2, o + a, o + b);
      }
    for (int64_t p = 0; p < np; ++p) {
      t2[p] = p * (p + 1) / 2;
      t3[p] = p * (p + 1) * (p + 2) / 6;
    }
    for (int f = 0; f < n; ++f)
      for (int e = f; e < n; ++e) {
        const int64_t p3 = pk(e, f);
        for (int cd = 0; cd < n2; ++cd) {
          const int64_t p2 = pr[cd];
          const int64_t X = p2 > p3 ? p2 : p3, Y = p2 > p3 ? p3 : p2;
          const int64_t xy = t3[X] + t2[Y], x0 = t3[X];
          double s = 0;
          for (int ab = 0; ab < n2; ++ab) {
            const int64_t p1 = pr[ab];
            const int64_t at = p1 >= X ? t3[p1] + t2[X] + Y : p1 >= Y ? x0 + t2[p1] + Y : xy + p1;
            s += R3[at] * d1[ab];
          }
          t[cd] = s;
        }
        double s = 0;
        for (int cd = 0; cd < n2; ++cd) s += t[cd] * d2[cd];
        F[pk(o + e, o + f)] += s;
      }
    arena_free(pr);
    R3 += np * (np + 1) * (np + 2) / 6;
  }
}

}  // namespace qv
