// The one-centre energy Eda of the DDb1 state, in two layers: the inner one
// differentiates E_da over x, y and R with the block variables free; the
// outer one puts the projected blocks t in place of y and carries each
// derivative through t. The coordinate Hessian of the outer layer adds the
// cross terms once by halving the y-curvature term inside S = E_Ry + E_yy
// t_R / 2. Tested by tests/models/dm/ddb1_projected_blocks_test.cpp against
// central differences.
#include "models/dm/density_optimisation/dm_efddb1.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "models/dm/density_optimisation/dm_fd0b1.hpp"
#include "models/dm/density_optimisation/dm_fddb1.hpp"
#include "models/dm/density_optimisation/dm_ffddb1.hpp"
#include "models/dm/density_optimisation/dm_tcddb1.hpp"
#include "models/dm/electronic/dm_b1.hpp"
#include "models/dm/electronic/dm_num.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

// Evaluates the one-centre energy and its derivatives over the variables x, the block variables y
// and the positions R. Inner builds the blocks B and e = dE/dB once per call; the free-y routines
// then pull e or its changes back through the block map and add the curvature of that map. Outer
// projects the blocks t from x, c and R and collects dE/dy there. The projected routines call the
// free-y ones at y = t and pass the y derivatives on through t.
constexpr int kForward = 2, kAdjoint = 34;  // Y Y - 2 Y; adjoints in the matrix convention

// One number for a one-orbital atom and a packed block of ten for a four-orbital one: two
// four-orbital atoms and one other give 3 + 18 = 21.
int size(const int32_t* o, int n) { return n + 9 * dm_n1(o, n); }

// The blocks B of (x, y), e = dE_da/dB, and zero charges (the block part
// reads one per atom, unused without trace fixing), from the arena.
struct Inner {
  double *B, *e, *zero;
  Inner(double* E, const double* x, const double* y, const double* R, const double* cw, const int32_t* o, int n) {
    const int N = size(o, n);
    // B owns the whole allocation; e and zero point into it and end with it.
    B = arena_alloc<double>(2 * N + n + 1);
    e = B + N;
    zero = e + N;
    // Clears e and zero in one call, as they are adjacent. B is not cleared, so dm_fDDb1 has to go
    // first and the y part follows it.
    std::memset(e, 0, sizeof(double) * (N + n));
    dm_fDDb1(B, x, R, o, n);
    dm_fD0b1(B, y, zero, o, n, kForward);
    dm_eda(E, e, B, cw, o, n);
  }
  ~Inner() { arena_free(B); }
  // A copy would free the same arena block twice.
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
    // t must be complete before dm_efDDb1 takes it as y; that call also adds the explicit x
    // gradient to G when G is given.
    dm_tcDDb1(t, x, c, R, nullptr, o, 0, n);
    // dm_efDDb1 adds into its y gradient, so et has to start from zero.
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
  // No energy is requested; the constructor is run for e. The y part of B does not involve R, so
  // only the x part contributes to the gradient.
  const Inner a(nullptr, x, y, R, cw, o, n);
  dm_fDDb1g(P, a.e, x, R, o, n);
}

// The Hessian at fixed x and y has two parts: dB/dR on both sides of the energy's second
// derivative over B, and e contracted with the second derivative of B over R.
void dm_efDDb1h(double* H, const double* x, const double* y, const double* R, const double* cw, const int32_t* o,
                int n) {
  const int N = size(o, n), n3 = 3 * n;
  const Inner a(nullptr, x, y, R, cw, o, n);
  double* Dx = arena_alloc<double>(2 * int64_t{n3} * N + 1);
  double* S = Dx + int64_t{n3} * N;
  dm_fDDb1x(Dx, x, R, o, n);
  std::memset(S, 0, sizeof(double) * n3 * N);
  dm_edaxx(S, Dx, cw, o, n, n3);
  // The weighting goes on S alone, one factor of the packed products below; on both factors it
  // would count twice.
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
  // m is the row length of x and of its gradients: the dm_nt variables followed by one full set of
  // blocks.
  const int N = size(o, n), n3 = 3 * n, m = dm_nt(n, dm_n1(o, n), 0) + N;
  const Inner a(nullptr, x, y, R, cw, o, n);
  double* Dx = arena_alloc<double>(2 * int64_t{n3} * N + 1);
  double* S = Dx + int64_t{n3} * N;
  dm_fDDb1x(Dx, x, R, o, n);
  std::memset(S, 0, sizeof(double) * n3 * N);
  dm_edaxx(S, Dx, cw, o, n, n3);
  if (X) {
    // X collects two terms: e on the mixed derivative of B over x and R, then the change of e
    // along each coordinate pulled back to x.
    dm_gDDb1x(a.e, X, x, R, o, m, n);
    for (int k = 0; k < n3; ++k) dm_gDDb1(S + int64_t{k} * N, X + int64_t{k} * m, x, R, o, n);
  }
  // B has no mixed term in y and R, so the change of e is the only source here.
  for (int k = 0; k < n3; ++k) dm_gD0b1(S + int64_t{k} * N, Yy + int64_t{k} * N, y, a.zero, o, n, kAdjoint);
  arena_free(Dx);
}

void dm_efxDDb1(double* Z, const double* V, const double* x, double* Zy, const double* Vy, const double* y,
                const double* R, const double* cw, const int32_t* o, int n, int k) {
  const int N = size(o, n), m = dm_nt(n, dm_n1(o, n), 0) + N;
  const Inner a(nullptr, x, y, R, cw, o, n);
  // Returns before the allocation of dB; the destructor of a still frees the inner arrays.
  if (k <= 0) return;
  double* dB = arena_alloc<double>(2 * int64_t{k} * N + 1);
  double* S = dB + int64_t{k} * N;
  std::memset(dB, 0, sizeof(double) * 2 * k * N);
  for (int r = 0; r < k; ++r) {
    double* d = dB + int64_t{r} * N;
    // A null V means that x stays fixed and the direction lies in y alone; Z may still be wanted
    // for the change of the x gradient.
    if (V) dm_fxDDb1(d, x, V + int64_t{r} * m, R, o, n);
    dm_fxD0b1(d, y, Vy + int64_t{r} * N, a.zero, o, n, kForward);
  }
  dm_edaxx(S, dB, cw, o, n, k);
  for (int r = 0; r < k; ++r) {
    const double* s = S + int64_t{r} * N;
    if (Z) {
      dm_gDDb1(s, Z + int64_t{r} * m, x, R, o, n);
      // Curvature of the block map along V at fixed e, absent when x does not move.
      if (V) dm_yDDb1(a.e, Z + int64_t{r} * m, x, V + int64_t{r} * m, R, o, n);
    }
    dm_gD0b1(s, Zy + int64_t{r} * N, y, a.zero, o, n, kAdjoint);
    // The y map is quadratic, so its curvature needs the direction Vy but not y itself.
    dm_yD0b1(a.e, Zy + int64_t{r} * N, Vy + int64_t{r} * N, a.zero, o, n, kAdjoint);
  }
  arena_free(dB);
}

void dm_ef0DDb1(double* E, double* G, const double* x, double* phi, const double* c, const double* R,
                const double* cw, const int32_t* o, int n) {
  const Outer b(E, G, x, c, R, cw, o, n);
  // Outer has already put the explicit part in G; this adds the part through t, and phi takes the
  // derivative over c.
  dm_ucDDb1(G, x, phi, b.et, b.t, R, o, n);
}

void dm_ef0DDb1g(double* P, const double* x, const double* c, const double* R, const double* cw, const int32_t* o,
                 int n) {
  const Outer b(nullptr, nullptr, x, c, R, cw, o, n);
  // Total gradient = the explicit R dependence at fixed t plus et contracted with the change of t;
  // each call adds its part to P.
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
  // Halved only for the next call, which adds E_yy Tx to S. The loop below adds Tx S^T and its
  // transpose, so a full term would count twice. In scalars, t_R = 2, E_Ry = 3, E_yy = 4 give S =
  // 7 and 2 * 2 * 7 = 28 = 12 + 16.
  for (int64_t e = 0; e < int64_t{n3} * N; ++e) Tx[e] *= 0.5;
  dm_efxDDb1(nullptr, nullptr, x, S, Tx, b.t, R, cw, o, n, n3);
  // The products below need the full t_R again.
  for (int64_t e = 0; e < int64_t{n3} * N; ++e) Tx[e] *= 2;
  dm_wD0(S, o, n, n3);
  for (int r = 0; r < n3; ++r)
    for (int c = 0; c <= r; ++c) {
      double s = 0;
      for (int e = 0; e < N; ++e)
        s += Tx[int64_t{r} * N + e] * S[int64_t{c} * N + e] + S[int64_t{r} * N + e] * Tx[int64_t{c} * N + e];
      H[int64_t{r} * (r + 1) / 2 + c] += s;
    }
  // What remains is the curvature at fixed t and, in the next call, et on the second derivative of
  // t.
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
  // Unlike the Hessian, this uses the full Tx: S becomes the total change of dE/dy along each
  // coordinate, and X gains the cross term of x with the moving t.
  dm_efxDDb1(X, nullptr, x, S, Tx, b.t, R, cw, o, n, n3);
  // et on the mixed derivatives of t, over x into X and over c into Y.
  dm_ucDDb1x(X, x, Y, b.et, b.t, R, o, m, n);
  // The change of dE/dy is carried through the projection at fixed t, row by row, as et is in
  // dm_ef0DDb1.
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
  // Tv is the change of the projected blocks when x moves along V and c along Pc together.
  dm_tcxDDb1(Tv, V, x, b.t, Pc, R, o, n, k);
  // Doubling first protects what Z already holds from the halving at the end, so the routine adds
  // half the second-derivative product: Z = 3 and a product of 8 give (6 + 8)/2 = 7 = 3 + 4.
  for (int64_t e = 0; e < int64_t{k} * m; ++e) Z[e] *= 2;
  if (Yk)
    for (int64_t e = 0; e < int64_t{k} * n; ++e) Yk[e] *= 2;
  dm_efxDDb1(Z, V, x, S, Tv, b.t, R, cw, o, n, k);
  // Terms of et with the second derivatives of t along (V, Pc); the loop below then carries the
  // change of et itself.
  dm_ucxDDb1(Z, V, x, Yk, Pc, b.et, b.t, R, o, m, n, k);
  for (int r = 0; r < k; ++r)
    dm_ucDDb1(Z + int64_t{r} * m, x, Yk ? Yk + int64_t{r} * n : nullptr, S + int64_t{r} * N, b.t, R, o, n);
  for (int64_t e = 0; e < int64_t{k} * m; ++e) Z[e] *= 0.5;
  if (Yk)
    for (int64_t e = 0; e < int64_t{k} * n; ++e) Yk[e] *= 0.5;
  arena_free(Tv);
}

namespace {

constexpr double kStep = 0x1p-12;

// Prints label with the largest |a - b|, then a and b as rows.
void rows(const char* label, const double* a, const double* b, int len) {
  double w = 0;
  for (int k = 0; k < len; ++k) w = std::fmax(w, std::fabs(a[k] - b[k]));
  // label is the printf format and must hold exactly one floating-point conversion, for w.
  std::printf(label, w);
  prmat(a, 1, len, 0);
  prmat(b, 1, len, 0);
}

double hess(const std::vector<double>& H, int r, int c) {
  // Only the lower triangle is stored, so the larger index is taken as the row: (1, 2) and (2, 1)
  // both read element 4.
  return H[r >= c ? size_t(r) * (r + 1) / 2 + c : size_t(c) * (c + 1) / 2 + r];
}

// The quotient (a - b) / (2 step).
std::vector<double> quotient(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> d(a.size());
  // 2048 = 1/(2 * 2^-12) is tied to kStep, as are the same factors in the energy checks below.
  for (size_t k = 0; k < a.size(); ++k) d[k] = (a[k] - b[k]) * 2048;
  return d;
}

}  // namespace

void dm_efDDb1g_test(const double* x, const double* y, const double* R, const double* cw, const int32_t* o, int n) {
  const int N = size(o, n), m = dm_nt(n, dm_n1(o, n), 0) + N, n3 = 3 * n;
  std::vector<double> P(n3, 0.0), H(size_t(n3) * (n3 + 1) / 2, 0.0), X(size_t(n3) * m, 0.0), Yy(size_t(n3) * N, 0.0);
  dm_efDDb1g(P.data(), x, y, R, cw, o, n);
  dm_efDDb1h(H.data(), x, y, R, cw, o, n);
  dm_efDDb1x(X.data(), x, Yy.data(), y, R, cw, o, n);
  std::vector<double> Rs(R, R + n3), col(n3);
  for (int i = 0; i < n3; ++i) {
    double E[2] = {0, 0};
    std::vector<double> G[2], Gy[2], Pg[2];
    for (int s = 0; s < 2; ++s) {
      Rs[i] = R[i] + (s ? -kStep : kStep);
      // The energy routines accumulate, so each displaced evaluation starts from zero.
      G[s].assign(m, 0.0), Gy[s].assign(N, 0.0), Pg[s].assign(n3, 0.0);
      dm_efDDb1(&E[s], G[s].data(), x, Gy[s].data(), y, Rs.data(), cw, o, n);
      dm_efDDb1g(Pg[s].data(), x, y, Rs.data(), cw, o, n);
    }
    Rs[i] = R[i];
    std::printf("g(%3d) = %14.10lf (%13.10lf)\n", i + 1, P[i], P[i] - (E[0] - E[1]) * 2048);
    for (int r = 0; r < n3; ++r) col[r] = hess(H, r, i);
    rows("max=%5.0e\n", col.data(), quotient(Pg[0], Pg[1]).data(), n3);
    rows("max=%5.0e\n", &Yy[size_t(i) * N], quotient(Gy[0], Gy[1]).data(), N);
    rows("max=%5.0e\n", &X[size_t(i) * m], quotient(G[0], G[1]).data(), m);
  }
}

void dm_efxDDb1_test(const double* x, const double* V, const double* y, const double* Vy, const double* R,
                     const double* cw, const int32_t* o, int n, int k, int withx) {
  const int N = size(o, n), m = dm_nt(n, dm_n1(o, n), 0) + N;
  std::vector<double> Z(size_t(k) * m, 0.0), Zy(size_t(k) * N, 0.0), xs(m), ys(N);
  // With withx = 0 both x pointers are null and only the y direction is tested; the displaced
  // points below then leave x unchanged.
  dm_efxDDb1(withx ? Z.data() : nullptr, withx ? V : nullptr, x, Zy.data(), Vy, y, R, cw, o, n, k);
  for (int r = 0; r < k; ++r) {
    std::vector<double> G[2], Gy[2];
    for (int s = 0; s < 2; ++s) {
      const double t = s ? -kStep : kStep;
      for (int e = 0; e < m; ++e) xs[e] = x[e] + (withx ? t * V[size_t(r) * m + e] : 0);
      for (int e = 0; e < N; ++e) ys[e] = y[e] + t * Vy[size_t(r) * N + e];
      G[s].assign(m, 0.0), Gy[s].assign(N, 0.0);
      dm_efDDb1(nullptr, G[s].data(), xs.data(), Gy[s].data(), ys.data(), R, cw, o, n);
    }
    std::printf("dx:\n");
    prmat(Vy + size_t(r) * N, 1, N, 0);
    rows("u: max=%5.0e\n", &Zy[size_t(r) * N], quotient(Gy[0], Gy[1]).data(), N);
    if (withx) rows("y: max=%5.0e\n", &Z[size_t(r) * m], quotient(G[0], G[1]).data(), m);
  }
}

void dm_ef0DDb1g_test(const double* x, const double* c, const double* R, const double* cw, const int32_t* o, int n) {
  const int N = size(o, n), m = dm_nt(n, dm_n1(o, n), 0) + N, n3 = 3 * n;
  std::vector<double> P(n3, 0.0), H(size_t(n3) * (n3 + 1) / 2, 0.0), X(size_t(n3) * m, 0.0), Y(size_t(n3) * n, 0.0);
  dm_ef0DDb1g(P.data(), x, c, R, cw, o, n);
  dm_ef0DDb1h(H.data(), x, c, R, cw, o, n);
  dm_ef0DDb1x(X.data(), x, Y.data(), c, R, cw, o, m, n);
  std::vector<double> Rs(R, R + n3), col(n3);
  for (int i = 0; i < n3; ++i) {
    double E[2] = {0, 0};
    std::vector<double> G[2], phi[2], Pg[2];
    for (int s = 0; s < 2; ++s) {
      Rs[i] = R[i] + (s ? -kStep : kStep);
      G[s].assign(m, 0.0), phi[s].assign(n, 0.0), Pg[s].assign(n3, 0.0);
      // c is held while R moves, and t is projected anew at each displaced position, so the
      // quotients are total derivatives.
      dm_ef0DDb1(&E[s], G[s].data(), x, phi[s].data(), c, Rs.data(), cw, o, n);
      dm_ef0DDb1g(Pg[s].data(), x, c, Rs.data(), cw, o, n);
    }
    Rs[i] = R[i];
    std::printf("g(%3d) = %14.10lf (%13.10lf)\n", i + 1, P[i], P[i] - (E[0] - E[1]) * 2048);
    for (int r = 0; r < n3; ++r) col[r] = hess(H, r, i);
    rows("h: max=%5.0e\n", col.data(), quotient(Pg[0], Pg[1]).data(), n3);
    rows("u: max=%5.0e\n", &Y[size_t(i) * n], quotient(phi[0], phi[1]).data(), n);
    rows("y: max=%5.0e\n", &X[size_t(i) * m], quotient(G[0], G[1]).data(), m);
  }
}

void dm_ef0DDb1h_test(const double* x, const double* c, const double* R, const double* cw, const int32_t* o, int n) {
  const int N = size(o, n), n3 = 3 * n;
  // C = the explicit parts + S Tx^T + Tx S^T + Tx (E_yy Tx)^T, S = E_Ry.
  std::vector<double> Hp(size_t(n3) * (n3 + 1) / 2, 0.0), Tx(size_t(n3) * N), S(size_t(n3) * N, 0.0),
      U(size_t(n3) * N, 0.0), C(size_t(n3) * n3);
  std::vector<double> t(N), et(N, 0.0);
  dm_tcDDb1(t.data(), x, c, R, nullptr, o, 0, n);
  dm_efDDb1(nullptr, nullptr, x, et.data(), t.data(), R, cw, o, n);
  dm_efDDb1h(Hp.data(), x, t.data(), R, cw, o, n);
  dm_tcDDb1h(Hp.data(), et.data(), t.data(), x, R, o, n);
  dm_tcDDb1x(Tx.data(), x, t.data(), R, o, n);
  dm_efDDb1x(nullptr, x, S.data(), t.data(), R, cw, o, n);
  // U holds E_yy t_R in full, without the halving of dm_ef0DDb1h, so the sum below checks that
  // shortcut independently.
  dm_efxDDb1(nullptr, nullptr, x, U.data(), Tx.data(), t.data(), R, cw, o, n, n3);
  // The weighted copies serve the products for C; S and U stay unweighted because they are later
  // printed against differences of dE/dy.
  std::vector<double> Sw = S, Uw = U;
  dm_wD0(Sw.data(), o, n, n3);
  dm_wD0(Uw.data(), o, n, n3);
  for (int r = 0; r < n3; ++r)
    for (int q = 0; q < n3; ++q) {
      double v = hess(Hp, r, q);
      for (int e = 0; e < N; ++e)
        v += Sw[size_t(r) * N + e] * Tx[size_t(q) * N + e] + Tx[size_t(r) * N + e] * Sw[size_t(q) * N + e] +
             Tx[size_t(r) * N + e] * Uw[size_t(q) * N + e];
      C[size_t(r) * n3 + q] = v;
    }
  std::vector<double> Rs(R, R + n3);
  for (int i = 0; i < n3; ++i) {
    std::vector<double> ts[2], es[2], P[2];
    for (int s = 0; s < 2; ++s) {
      Rs[i] = R[i] + (s ? -kStep : kStep);
      ts[s].assign(N, 0.0), es[s].assign(N, 0.0), P[s].assign(n3, 0.0);
      dm_tcDDb1(ts[s].data(), x, c, Rs.data(), nullptr, o, 0, n);
      dm_efDDb1(nullptr, nullptr, x, es[s].data(), ts[s].data(), Rs.data(), cw, o, n);
      dm_efDDb1g(P[s].data(), x, ts[s].data(), Rs.data(), cw, o, n);
      dm_tcDDb1g(P[s].data(), es[s].data(), ts[s].data(), x, Rs.data(), o, n);
    }
    Rs[i] = R[i];
    std::printf("dx:\n");
    prmat(&Tx[size_t(i) * N], 1, N, 0);
    prmat(quotient(ts[0], ts[1]).data(), 1, N, 0);
    std::printf("ux:\n");
    std::vector<double> Ui(N);
    // Total change of dE/dy along coordinate i: E_Ry at fixed t plus E_yy t_R.
    for (int e = 0; e < N; ++e) Ui[e] = U[size_t(i) * N + e] + S[size_t(i) * N + e];
    prmat(Ui.data(), 1, N, 0);
    prmat(quotient(es[0], es[1]).data(), 1, N, 0);
    const std::vector<double> d = quotient(P[0], P[1]);
    double w = 0;
    for (int q = 0; q < n3; ++q) w = std::fmax(w, std::fabs(C[size_t(i) * n3 + q] - d[q]));
    std::printf(" %3d: max=%5.0e\n", i + 1, w);
    prmat(&C[size_t(i) * n3], 1, n3, 0);
    prmat(d.data(), 1, n3, 0);
  }
}

void dm_efx0DDb1_test(const double* x, const double* V, const double* c, const double* Pc, const double* R,
                      const double* cw, const int32_t* o, int n, int k) {
  const int N = size(o, n), m = dm_nt(n, dm_n1(o, n), 0) + N;
  std::vector<double> Z(size_t(k) * m, 0.0), Yk(size_t(k) * n, 0.0), xs(m), cs(n);
  dm_efx0DDb1(Z.data(), V, x, Yk.data(), Pc, c, R, cw, o, m, n, k);
  for (int r = 0; r < k; ++r) {
    std::vector<double> G[2], phi[2];
    for (int s = 0; s < 2; ++s) {
      const double t = s ? -kStep : kStep;
      // x and c move together, so one quotient covers the pure and the mixed second derivatives.
      for (int e = 0; e < m; ++e) xs[e] = x[e] + t * V[size_t(r) * m + e];
      for (int e = 0; e < n; ++e) cs[e] = c[e] + t * Pc[size_t(r) * n + e];
      G[s].assign(m, 0.0), phi[s].assign(n, 0.0);
      dm_ef0DDb1(nullptr, G[s].data(), xs.data(), phi[s].data(), cs.data(), R, cw, o, n);
    }
    std::vector<double> du = quotient(phi[0], phi[1]), dg = quotient(G[0], G[1]);
    // dm_efx0DDb1 returns half the product when it starts from zeroed outputs, so the quotients
    // are halved to match.
    for (double& v : du) v *= 0.5;
    for (double& v : dg) v *= 0.5;
    rows("u: max=%5.0e\n", &Yk[size_t(r) * n], du.data(), n);
    rows("y: max=%5.0e\n", &Z[size_t(r) * m], dg.data(), m);
  }
}

}  // namespace qv
