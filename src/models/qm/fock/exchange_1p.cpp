// Single-process K contractions. A block (xy|zw) receives the exchange
// updates of the K rule: E1 F(x, z) from D(y, w) for every block; E4
// F(y, z) from D(x, w) when the first pair is mixed; E2 F(y, w) from
// D(x, z) and E3 F(x, w) from D(y, z) when both are; E4 is left out for
// two equal mixed pairs. Where a first-mixed block updates a diagonal Fock
// block, the other order of its mixed pair is missing from the stream and
// the update is symmetrized. Applied to all blocks this adds f sum (mu
// lambda|nu sigma) D(lambda, sigma) over the combinations the streams hold.
// Tests: tests/models/qm/fock/exchange_1p_test.cpp (against the dense sum).
#include "models/qm/fock/exchange_1p.hpp"

#include <vector>

#include "models/qm/fock/block_rules.hpp"
#include "models/qm/fock/stream_blocks.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

using namespace qmf;

// Scratch of the side^4 work block, a 2 side^2 one and the slab offsets,
// released on exit.
struct Work {
  double* a;
  double* t;
  int64_t* at;
  explicit Work(const int32_t* off, int N) {
    const int64_t s = max_count(off, N);
    a = arena_alloc<double>(s * s * s * s + 2 * s * s + 1);
    t = a + s * s * s * s;
    at = arena_alloc<int64_t>(s * s + 1);
  }
  ~Work() { arena_free(a); }
  Work(const Work&) = delete;
  Work& operator=(const Work&) = delete;
};

inline double Dv(const double* D, int r, int c) { return D[pk(r, c)]; }
bool empty(const Block& b) { return b.x.n == 0 || b.y.n == 0 || b.z.n == 0 || b.w.n == 0; }

int64_t fk(Stream s, double* F, const double* D, const double* R, const int32_t* off, int N, int option, double x) {
  if (N <= 0) return 0;
  Work w(off, N);
  return walk(s, off, N, option, [&](const Block& b, int64_t at) {
    if (b.inert || empty(b) || x == 0.0) return;
    qm_kslabs(F, D, b, packed_slabs(b, R + at, w.a, w.at), w.t, -x / 2);
  });
}

// P += k f (D(a,c) D(b,d) + D(a,d) D(b,c)), with D2 the four-term form at k/2.
void k_products(double* P, const Block& b, const double* D, const double* D2, double k) {
  const int nx = b.x.n, ny = b.y.n, nz = b.z.n, nw = b.w.n;
  for (int d = 0; d < nw; ++d)
    for (int c = 0; c < nz; ++c)
      for (int q = 0; q < ny; ++q)
        for (int p = 0; p < nx; ++p) {
          const int a0 = b.x.first + p, b0 = b.y.first + q, c0 = b.z.first + c, d0 = b.w.first + d;
          double v;
          if (D2)
            v = 0.5 * (Dv(D2, a0, c0) * Dv(D, b0, d0) + Dv(D, a0, c0) * Dv(D2, b0, d0) + Dv(D2, a0, d0) * Dv(D, b0, c0) +
                       Dv(D, a0, d0) * Dv(D2, b0, c0));
          else
            v = Dv(D, a0, c0) * Dv(D, b0, d0) + Dv(D, a0, d0) * Dv(D, b0, c0);
          P[p + nx * (q + ny * (c + nz * d))] += k * v;
        }
}

}  // namespace

int qm_FK0_1p(double* F, const double* D, const double* R, const int32_t* off, int N, int option, double x) {
  return static_cast<int>(fk(Stream::kTerm0, F, D, R, off, N, option, x));
}

int qm_FK1_1p(double* F, const double* D, const double* R1, const int32_t* off, int N, double x) {
  return static_cast<int>(fk(Stream::kTerm1, F, D, R1, off, N, 0, x));
}

int qm_FK_1p(double* F, const double* D, const double* R, const int32_t* off, int N, int option, double x, int term1) {
  const int n0 = qm_FK0_1p(F, D, R, off, N, option, x);
  if (term1 <= 0) return n0;
  return qm_FK1_1p(F, D, R + n0, off, N, x);
}

int qm_FK10_1p(double* G, const double* D, const double* R10, const int32_t* off, int N, double x) {
  if (N <= 0) return 0;
  Work w(off, N);
  const int T0 = off[N], T1 = off[2 * N] - off[N];
  return static_cast<int>(walk(Stream::kCross, off, N, 0, [&](const Block& b, int64_t at) {
    if (empty(b)) return;
    Label P, Q;
    qm_kcontract(w.t, b, packed_slabs(b, R10 + at, w.a, w.at), D, 1, P, Q);  // t(a, c): a set 1, c set 0
    for (int c = 0; c < Q.n; ++c)
      for (int a = 0; a < P.n; ++a) G[int64_t{Q.first + c} * T1 + (P.first + a - T0)] += -x / 2 * w.t[a + P.n * c];
  }));
}

int qm_FK01_1p(double* F, const double* M, const double* R10, const int32_t* off, int N, double f) {
  if (N <= 0) return 0;
  Work w(off, N);
  const int T0 = off[N], T1 = off[2 * N] - off[N];
  return static_cast<int>(walk(Stream::kCross, off, N, 0, [&](const Block& b, int64_t at) {
    if (empty(b)) return;
    const Slabs S = packed_slabs(b, R10 + at, w.a, w.at);
    const int nx = b.x.n, ny = b.y.n, nz = b.z.n;
    // t(b, c) = sum over d, a (in that order) of (ab|cd) M(d, a).
    double* g = w.t + ny * nz;
    for (int d = 0; d < nz; ++d)
      for (int p = 0; p < nx; ++p) g[p + nx * d] = M[int64_t{b.w.first + d} * T1 + (b.x.first + p - T0)];
    qm_ksum(w.t, b, S, g, 4);
    qm_kadd(F, w.t, b.y, b.z, f, true);
  }));
}

int qm_DK0_1p(const double* D, const double* D2, double* P, const int32_t* off, int N, int option, double x) {
  if (N <= 0) return 0;
  Work w(off, N);
  return static_cast<int>(walk(Stream::kTerm0, off, N, option, [&](const Block& b, int64_t at) {
    if (b.inert || empty(b)) return;
    unpack(b, P + at, w.a, 1);
    k_products(w.a, b, D, D2, b.omega / 2 * (-x / 2));
    unpack(b, P + at, w.a, 0);
  }));
}

int qm_DK1_1p(const double* D, double* P1, const int32_t* off, int N, double x) {
  if (N <= 0) return 0;
  Work w(off, N);
  return static_cast<int>(walk(Stream::kTerm1, off, N, 0, [&](const Block& b, int64_t at) {
    if (b.one_centre || empty(b)) return;
    unpack(b, P1 + at, w.a, 1);
    k_products(w.a, b, D, nullptr, b.omega / 2 * (-x / 2));
    unpack(b, P1 + at, w.a, 0);
  }));
}

void qm_DK_1p(const double* D, double* P, const int32_t* off, int N, int option, int term1, double x) {
  const int n0 = qm_DK0_1p(D, nullptr, P, off, N, option, x);
  if (term1 > 0) qm_DK1_1p(D, P + n0, off, N, x);
}

int qm_DK10_1p(const double* M, const double* D, double* P10, const int32_t* off, int N, double x) {
  if (N <= 0) return 0;
  Work w(off, N);
  const int T0 = off[N], T1 = off[2 * N] - off[N];
  const double f = -x / 2;
  return static_cast<int>(walk(Stream::kCross, off, N, 0, [&](const Block& b, int64_t at) {
    if (b.one_centre || empty(b)) return;
    unpack(b, P10 + at, w.a, 1);
    const int nx = b.x.n, ny = b.y.n, nz = b.z.n;
    for (int d = 0; d < nz; ++d)
      for (int c = 0; c < nz; ++c)
        for (int q = 0; q < ny; ++q)
          for (int p = 0; p < nx; ++p) {
            const int a0 = b.x.first + p - T0, b0 = b.y.first + q, c0 = b.z.first + c, d0 = b.w.first + d;
            w.a[p + nx * (q + ny * (c + nz * d))] +=
                f * (M[int64_t{c0} * T1 + a0] * Dv(D, d0, b0) + M[int64_t{d0} * T1 + a0] * Dv(D, c0, b0));
          }
    unpack(b, P10 + at, w.a, 0);
  }));
}

}  // namespace qv
