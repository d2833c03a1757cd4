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

#include "control/runtime/arena.hpp"
#include "models/qm/blocks/tensor_layouts.hpp"
#include "models/qm/fock/block_rules.hpp"
#include "models/qm/fock/stream_blocks.hpp"

namespace qv {

namespace {

using namespace qmf;

// Scratch of the side^4 work block and a second one, released on exit.
struct Work {
  double* a;
  double* b;
  explicit Work(const int32_t* off, int N) {
    const int64_t s = max_count(off, N);
    a = arena_alloc<double>(2 * s * s * s * s + 1);
    b = a + s * s * s * s;
  }
  ~Work() { arena_free(a); }
};

inline double Dv(const double* D, int r, int c) { return D[pk(r, c)]; }

bool empty(const Block& b) { return b.x.n == 0 || b.y.n == 0 || b.z.n == 0 || b.w.n == 0; }

int64_t fj(Stream s, double* F, const double* D, const double* R, const int32_t* off, int N, int option) {
  if (N <= 0) return 0;
  Work w(off, N);
  return walk(s, off, N, option, [&](const Block& b, int64_t at) {
    if (b.inert || empty(b)) return;
    unpack(b, const_cast<double*>(R + at), w.a, 1);
    qm_jblock(F, D, b, w.a, 1.0);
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
    unpack(b, const_cast<double*>(R10 + at), w.a, 1);
    const int nx = b.x.n, ny = b.y.n, nz = b.z.n;
    for (int q = 0; q < ny; ++q)
      for (int p = 0; p < nx; ++p) {
        double s = 0;
        for (int d = 0; d < nz; ++d)
          for (int c = 0; c < nz; ++c) s += w.a[p + nx * (q + ny * (c + nz * d))] * Dv(D, b.z.first + c, b.z.first + d);
        G[mix.at(b.x.atom, b.y.first + q, b.x.first + p)] += s;
      }
  }));
}

int qm_FJ01_1p(double* F, const double* M, const double* R10, const int32_t* off, int N, int mode) {
  if (N <= 0) return 0;
  Work w(off, N);
  const Mixed mix(off, N, mode);
  return static_cast<int>(walk(Stream::kCross, off, N, 0, [&](const Block& b, int64_t at) {
    if (empty(b)) return;
    unpack(b, const_cast<double*>(R10 + at), w.a, 1);
    const int nx = b.x.n, ny = b.y.n, nz = b.z.n;
    for (int d = 0; d < nz; ++d)
      for (int c = d; c < nz; ++c) {
        double s = 0;
        for (int q = 0; q < ny; ++q)
          for (int p = 0; p < nx; ++p)
            s += w.a[p + nx * (q + ny * (c + nz * d))] * M[mix.at(b.x.atom, b.y.first + q, b.x.first + p)];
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

void qm_FJ3_1p(double* F, const double* D, const double* D2, const double* R3, const int32_t* off, int N) {
  if (!R3 || N <= 0) return;
  if (!D2) D2 = D;
  for (int i = 0; i < N; ++i) {
    const int n = off[i + 1] - off[i], o = off[i];
    if (n == 0) continue;
    const int n2 = n * n;
    double* B = arena_alloc<double>(int64_t{n2} * n2 * n2 + n2 * n2);
    double* t = B + int64_t{n2} * n2 * n2;
    qm_moviiiiii(const_cast<double*>(R3), B, 0, 0, 0, 0, 0, 0, n, n, n, n, n, n, 1);
    for (int k = 0; k < n2 * n2; ++k) {
      double s = 0;
      for (int ab = 0; ab < n2; ++ab) s += B[ab + int64_t{n2} * k] * Dv(D, o + ab % n, o + ab / n);
      t[k] = s;
    }
    for (int f = 0; f < n; ++f)
      for (int e = f; e < n; ++e) {
        double s = 0;
        for (int cd = 0; cd < n2; ++cd) s += t[cd + n2 * (e + n * f)] * Dv(D2, o + cd % n, o + cd / n);
        F[pk(o + e, o + f)] += s;
      }
    arena_free(B);
    const int64_t e = tri64(n);
    R3 += e * (e + 1) * (e + 2) / 6;
  }
}

}  // namespace qv
