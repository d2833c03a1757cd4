// The one-centre energy Eda of the DDb1 state, in two layers: the inner one
// differentiates E_da over x, y and R with the block variables free; the
// outer one puts the projected blocks t in place of y and carries each
// derivative through t. The coordinate Hessian of the outer layer adds the
// cross terms once by halving the y-curvature term inside S = E_Ry + E_yy
// t_R / 2. Tested by tests/models/dm/ddb1_projected_blocks_test.cpp against
// central differences.
#include "models/dm/density_optimisation/dm_efddb1.hpp"

#include <cstring>

#include "control/runtime/arena.hpp"
#include "models/dm/density_optimisation/dm_fd0b1.hpp"
#include "models/dm/density_optimisation/dm_fddb1.hpp"
#include "models/dm/density_optimisation/dm_ffddb1.hpp"
#include "models/dm/density_optimisation/dm_tcddb1.hpp"
#include "models/dm/electronic/dm_b1.hpp"
#include "models/dm/electronic/dm_num.hpp"

namespace qv {

namespace {

constexpr int kForward = 2, kAdjoint = 34;  // Y Y - 2 Y; adjoints in the matrix convention

int size(const int32_t* o, int n) { return n + 9 * dm_n1(o, n); }

// The blocks B of (x, y), e = dE_da/dB, and zero charges (the block part
// reads one per atom, unused without trace fixing), from the arena.
struct Inner {
  double *B, *e, *zero;
  Inner(double* E, const double* x, const double* y, const double* R, const double* cw, const int32_t* o, int n) {
    const int N = size(o, n);
    B = arena_alloc<double>(2 * N + n + 1);
    e = B + N;
    zero = e + N;
    std::memset(e, 0, sizeof(double) * (N + n));
    dm_fDDb1(B, x, R, o, n);
    dm_fD0b1(B, y, zero, o, n, kForward);
    dm_eda(E, e, B, cw, o, n);
  }
  ~Inner() { arena_free(B); }
  Inner(const Inner&) = delete;
  Inner& operator=(const Inner&) = delete;
};

// The projected blocks t and e_t = dE_da/dy at y = t.
struct Outer {
  double *t, *et;
  Outer(double* E, double* G, const double* x, const double* c, const double* R, const double* cw, const int32_t* o,
        int n) {
    const int N = size(o, n);
    t = arena_alloc<double>(2 * N + 1);
    et = t + N;
    dm_tcDDb1(t, x, c, R, nullptr, o, 0, n);
    std::memset(et, 0, sizeof(double) * N);
    dm_efDDb1(E, G, x, et, t, R, cw, o, n);
  }
  ~Outer() { arena_free(t); }
  Outer(const Outer&) = delete;
  Outer& operator=(const Outer&) = delete;
};

}  // namespace

void dm_efDDb1(double* E, double* G, const double* x, double* Gy, const double* y, const double* R, const double* cw,
               const int32_t* o, int n) {
  const Inner a(E, x, y, R, cw, o, n);
  if (G) dm_gDDb1(a.e, G, x, R, o, n);
  dm_gD0b1(a.e, Gy, y, a.zero, o, n, kAdjoint);
}

void dm_efDDb1g(double* P, const double* x, const double* y, const double* R, const double* cw, const int32_t* o,
                int n) {
  const Inner a(nullptr, x, y, R, cw, o, n);
  dm_fDDb1g(P, a.e, x, R, o, n);
}

void dm_efDDb1h(double* H, const double* x, const double* y, const double* R, const double* cw, const int32_t* o,
                int n) {
  const int N = size(o, n), n3 = 3 * n;
  const Inner a(nullptr, x, y, R, cw, o, n);
  double* Dx = arena_alloc<double>(2 * int64_t{n3} * N + 1);
  double* S = Dx + int64_t{n3} * N;
  dm_fDDb1x(Dx, x, R, o, n);
  std::memset(S, 0, sizeof(double) * n3 * N);
  dm_edaxx(S, Dx, cw, o, n, n3);
  dm_wD0(S, o, n, n3);
  for (int r = 0; r < n3; ++r)
    for (int c = 0; c <= r; ++c) {
      double s = 0;
      for (int e = 0; e < N; ++e) s += Dx[int64_t{r} * N + e] * S[int64_t{c} * N + e];
      H[int64_t{r} * (r + 1) / 2 + c] += s;
    }
  dm_fDDb1h(H, a.e, x, R, o, n);
  arena_free(Dx);
}

void dm_efDDb1x(double* X, const double* x, double* Yy, const double* y, const double* R, const double* cw,
                const int32_t* o, int n) {
  const int N = size(o, n), n3 = 3 * n, m = dm_nt(n, dm_n1(o, n), 0) + N;
  const Inner a(nullptr, x, y, R, cw, o, n);
  double* Dx = arena_alloc<double>(2 * int64_t{n3} * N + 1);
  double* S = Dx + int64_t{n3} * N;
  dm_fDDb1x(Dx, x, R, o, n);
  std::memset(S, 0, sizeof(double) * n3 * N);
  dm_edaxx(S, Dx, cw, o, n, n3);
  if (X) {
    dm_gDDb1x(a.e, X, x, R, o, m, n);
    for (int k = 0; k < n3; ++k) dm_gDDb1(S + int64_t{k} * N, X + int64_t{k} * m, x, R, o, n);
  }
  for (int k = 0; k < n3; ++k) dm_gD0b1(S + int64_t{k} * N, Yy + int64_t{k} * N, y, a.zero, o, n, kAdjoint);
  arena_free(Dx);
}

void dm_efxDDb1(double* Z, const double* V, const double* x, double* Zy, const double* Vy, const double* y,
                const double* R, const double* cw, const int32_t* o, int n, int k) {
  const int N = size(o, n), m = dm_nt(n, dm_n1(o, n), 0) + N;
  const Inner a(nullptr, x, y, R, cw, o, n);
  if (k <= 0) return;
  double* dB = arena_alloc<double>(2 * int64_t{k} * N + 1);
  double* S = dB + int64_t{k} * N;
  std::memset(dB, 0, sizeof(double) * 2 * k * N);
  for (int r = 0; r < k; ++r) {
    double* d = dB + int64_t{r} * N;
    if (V) dm_fxDDb1(d, x, V + int64_t{r} * m, R, o, n);
    dm_fxD0b1(d, y, Vy + int64_t{r} * N, a.zero, o, n, kForward);
  }
  dm_edaxx(S, dB, cw, o, n, k);
  for (int r = 0; r < k; ++r) {
    const double* s = S + int64_t{r} * N;
    if (Z) {
      dm_gDDb1(s, Z + int64_t{r} * m, x, R, o, n);
      if (V) dm_yDDb1(a.e, Z + int64_t{r} * m, x, V + int64_t{r} * m, R, o, n);
    }
    dm_gD0b1(s, Zy + int64_t{r} * N, y, a.zero, o, n, kAdjoint);
    dm_yD0b1(a.e, Zy + int64_t{r} * N, Vy + int64_t{r} * N, a.zero, o, n, kAdjoint);
  }
  arena_free(dB);
}

void dm_ef0DDb1(double* E, double* G, const double* x, double* phi, const double* c, const double* R,
                const double* cw, const int32_t* o, int n) {
  const Outer b(E, G, x, c, R, cw, o, n);
  dm_ucDDb1(G, x, phi, b.et, b.t, R, o, n);
}

void dm_ef0DDb1g(double* P, const double* x, const double* c, const double* R, const double* cw, const int32_t* o,
                 int n) {
  const Outer b(nullptr, nullptr, x, c, R, cw, o, n);
  dm_efDDb1g(P, x, b.t, R, cw, o, n);
  dm_tcDDb1g(P, b.et, b.t, x, R, o, n);
}

void dm_ef0DDb1h(double* H, const double* x, const double* c, const double* R, const double* cw, const int32_t* o,
                 int n) {
  const int N = size(o, n), n3 = 3 * n;
  const Outer b(nullptr, nullptr, x, c, R, cw, o, n);
  double* Tx = arena_alloc<double>(2 * int64_t{n3} * N + 1);
  double* S = Tx + int64_t{n3} * N;
  dm_tcDDb1x(Tx, x, b.t, R, o, n);
  std::memset(S, 0, sizeof(double) * n3 * N);
  dm_efDDb1x(nullptr, x, S, b.t, R, cw, o, n);
  for (int64_t e = 0; e < int64_t{n3} * N; ++e) Tx[e] *= 0.5;
  dm_efxDDb1(nullptr, nullptr, x, S, Tx, b.t, R, cw, o, n, n3);
  for (int64_t e = 0; e < int64_t{n3} * N; ++e) Tx[e] *= 2;
  dm_wD0(S, o, n, n3);
  for (int r = 0; r < n3; ++r)
    for (int c = 0; c <= r; ++c) {
      double s = 0;
      for (int e = 0; e < N; ++e)
        s += Tx[int64_t{r} * N + e] * S[int64_t{c} * N + e] + S[int64_t{r} * N + e] * Tx[int64_t{c} * N + e];
      H[int64_t{r} * (r + 1) / 2 + c] += s;
    }
  dm_efDDb1h(H, x, b.t, R, cw, o, n);
  dm_tcDDb1h(H, b.et, b.t, x, R, o, n);
  arena_free(Tx);
}

void dm_ef0DDb1x(double* X, const double* x, double* Y, const double* c, const double* R, const double* cw,
                 const int32_t* o, int m, int n) {
  const int N = size(o, n), n3 = 3 * n;
  const Outer b(nullptr, nullptr, x, c, R, cw, o, n);
  double* Tx = arena_alloc<double>(2 * int64_t{n3} * N + 1);
  double* S = Tx + int64_t{n3} * N;
  dm_tcDDb1x(Tx, x, b.t, R, o, n);
  std::memset(S, 0, sizeof(double) * n3 * N);
  dm_efDDb1x(X, x, S, b.t, R, cw, o, n);
  dm_efxDDb1(X, nullptr, x, S, Tx, b.t, R, cw, o, n, n3);
  dm_ucDDb1x(X, x, Y, b.et, b.t, R, o, m, n);
  for (int k = 0; k < n3; ++k)
    dm_ucDDb1(X + int64_t{k} * m, x, Y ? Y + int64_t{k} * n : nullptr, S + int64_t{k} * N, b.t, R, o, n);
  arena_free(Tx);
}

void dm_efx0DDb1(double* Z, const double* V, const double* x, double* Yk, const double* Pc, const double* c,
                 const double* R, const double* cw, const int32_t* o, int m, int n, int k) {
  const int N = size(o, n);
  const Outer b(nullptr, nullptr, x, c, R, cw, o, n);
  double* Tv = arena_alloc<double>(2 * int64_t{k} * N + 1);
  double* S = Tv + int64_t{k} * N;
  std::memset(Tv, 0, sizeof(double) * 2 * k * N);
  dm_tcxDDb1(Tv, V, x, b.t, Pc, R, o, n, k);
  for (int64_t e = 0; e < int64_t{k} * m; ++e) Z[e] *= 2;
  if (Yk)
    for (int64_t e = 0; e < int64_t{k} * n; ++e) Yk[e] *= 2;
  dm_efxDDb1(Z, V, x, S, Tv, b.t, R, cw, o, n, k);
  dm_ucxDDb1(Z, V, x, Yk, Pc, b.et, b.t, R, o, m, n, k);
  for (int r = 0; r < k; ++r)
    dm_ucDDb1(Z + int64_t{r} * m, x, Yk ? Yk + int64_t{r} * n : nullptr, S + int64_t{r} * N, b.t, R, o, n);
  for (int64_t e = 0; e < int64_t{k} * m; ++e) Z[e] *= 0.5;
  if (Yk)
    for (int64_t e = 0; e < int64_t{k} * n; ++e) Yk[e] *= 0.5;
  arena_free(Tv);
}

}  // namespace qv
