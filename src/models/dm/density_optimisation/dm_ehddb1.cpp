// The one-centre energy Eha of the DDb1 state through the projected blocks.
// Tested by tests/models/dm/ddb1_projected_blocks_test.cpp against central
// differences (also through the check routines here).
#include "models/dm/density_optimisation/dm_ehddb1.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "models/dm/density_optimisation/dm_tcddb1.hpp"
#include "models/dm/electronic/dm_b1.hpp"
#include "models/dm/electronic/dm_num.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

// t and u = dEha/dt from the arena, released on return.
struct Blocks {
  // One allocation serves both arrays: t owns it and u points N values further in, so freeing t
  // releases the two together. Copying is deleted because a second owner would free the same
  // memory again.
  double *t, *u;
  Blocks(double* E, const double* x, const double* c, const double* R, const double* w, const int32_t* o, int n) {
    const int N = n + 9 * dm_n1(o, n);
    t = arena_alloc<double>(2 * N + 1);
    u = t + N;
    dm_tcDDb1(t, x, c, R, nullptr, o, 0, n);
    // u collects dEha/dt by addition and so must start from zero. The energy goes to E in the same
    // call, which means that constructing a Blocks already updates the caller's E.
    std::memset(u, 0, sizeof(double) * N);
    dm_eha(E, u, t, w, o, n);
  }
  ~Blocks() { arena_free(t); }
  Blocks(const Blocks&) = delete;
  Blocks& operator=(const Blocks&) = delete;
};

// label is itself the printf format, so it must hold exactly one conversion for a double, which
// receives the largest absolute difference. Row a follows, then the row a - b.
void rows(const char* label, const double* a, const double* b, int len) {
  double m = 0;
  for (int k = 0; k < len; ++k) m = std::fmax(m, std::fabs(a[k] - b[k]));
  std::printf(label, m);
  prmat(a, 1, len, 0);
  std::vector<double> d(len);
  for (int k = 0; k < len; ++k) d[k] = a[k] - b[k];
  prmat(d.data(), 1, len, 0);
}

}  // namespace

void dm_ehDDb1(double* E, double* G, const double* x, double* phi, const double* c, const double* R, const double* w,
               const int32_t* o, int n) {
  // E is complete once b is built; the next call only carries u back through the projection to x
  // and c, and it needs the blocks t of the same x, c and R.
  const Blocks b(E, x, c, R, w, o, n);
  dm_ucDDb1(G, x, phi, b.u, b.t, R, o, n);
}

void dm_ehDDb1g(double* P, const double* x, const double* c, const double* R, const double* w, const int32_t* o,
                int n) {
  // The null E keeps the energy from being added again when a caller asks for derivatives only.
  const Blocks b(nullptr, x, c, R, w, o, n);
  dm_tcDDb1g(P, b.u, b.t, x, R, o, n);
}

void dm_ehDDb1h(double* H, const double* x, const double* c, const double* R, const double* w, const int32_t* o,
                int n) {
  // Because Eha is linear in t, u does not change with the coordinates. The Hessian is therefore u
  // contracted with the second derivatives of t, with no term from a change of u.
  const Blocks b(nullptr, x, c, R, w, o, n);
  dm_tcDDb1h(H, b.u, b.t, x, R, o, n);
}

void dm_ehDDb1x(double* X, const double* x, double* Y, const double* c, const double* R, const double* w,
                const int32_t* o, int m, int n) {
  const Blocks b(nullptr, x, c, R, w, o, n);
  dm_ucDDb1x(X, x, Y, b.u, b.t, R, o, m, n);
}

void dm_ehxDDb1(double* Z, const double* V, const double* x, double* Yk, const double* Pc, const double* c,
                const double* R, const double* w, const int32_t* o, int m, int n, int k) {
  // const fixes the pointers in b, not the values behind them, so u can still be scaled in place
  // below. It is private to this call, and no other form sees the halved values.
  const Blocks b(nullptr, x, c, R, w, o, n);
  const int N = n + 9 * dm_n1(o, n);
  for (int e = 0; e < N; ++e) b.u[e] *= 0.5;
  // With u halved both outputs are halved; the charge part is doubled back.
  double* Yh = arena_alloc<double>(int64_t{k} * n + 1);
  // The charge part goes to a zeroed scratch array because Yk may already hold other
  // contributions, which doubling in place would double as well.
  std::memset(Yh, 0, sizeof(double) * k * n);
  dm_ucxDDb1(Z, V, x, Yh, Pc, b.u, b.t, R, o, m, n, k);
  // A whole derivative of 3 arrives in Yh as 1.5 and is added to Yk as 3, while Z keeps its half.
  // With a null Yk the charge part is dropped.
  if (Yk)
    for (int64_t e = 0; e < int64_t{k} * n; ++e) Yk[e] += 2 * Yh[e];
  arena_free(Yh);
}

void dm_ehDDb1g_test(const double* x, const double* c, const double* R, const double* w, const int32_t* o, int n) {
  const int n1 = dm_n1(o, n), N = n + 9 * n1, m = dm_nt(n, n1, 0) + N, n3 = 3 * n;
  // H is a packed lower triangle of 3n rows; X and Y are full, with one row per coordinate.
  std::vector<double> P(n3, 0.0), H(size_t(n3) * (n3 + 1) / 2, 0.0), X(size_t(n3) * m, 0.0), Y(size_t(n3) * n, 0.0);
  dm_ehDDb1g(P.data(), x, c, R, w, o, n);
  dm_ehDDb1h(H.data(), x, c, R, w, o, n);
  dm_ehDDb1x(X.data(), x, Y.data(), c, R, w, o, m, n);
  std::vector<double> Rs(R, R + n3), Gp(m), Gm(m), fp(n), fm(n), Pp(n3), Pm(n3), col(n3), num(std::max(m, n3));
  for (int i = 0; i < n3; ++i) {
    double Ep = 0, Em = 0;
    Rs[i] = R[i] + 0x1p-12;
    // The routines add to their outputs, so each displaced evaluation needs freshly zeroed arrays.
    Gp.assign(m, 0.0), fp.assign(n, 0.0), Pp.assign(n3, 0.0);
    dm_ehDDb1(&Ep, Gp.data(), x, fp.data(), c, Rs.data(), w, o, n);
    dm_ehDDb1g(Pp.data(), x, c, Rs.data(), w, o, n);
    Rs[i] = R[i] - 0x1p-12;
    Gm.assign(m, 0.0), fm.assign(n, 0.0), Pm.assign(n3, 0.0);
    dm_ehDDb1(&Em, Gm.data(), x, fm.data(), c, Rs.data(), w, o, n);
    dm_ehDDb1g(Pm.data(), x, c, Rs.data(), w, o, n);
    // Restoring the coordinate keeps the next pass a displacement of one coordinate only.
    Rs[i] = R[i];
    // The factor 2048 is 1 / (2 * 2^-12), the inverse of the distance between the two displaced
    // points.
    std::printf("g(%3d) = %14.10lf (%13.10lf)\n", i + 1, P[i], P[i] - (Ep - Em) * 2048);
    for (int r = 0; r < n3; ++r) {
      // Row i of the full symmetric matrix is read from the packed triangle, larger index first:
      // for i = 1, r = 3 gives element 3 * 4 / 2 + 1 = 7 and r = 0 gives element 1.
      col[r] = H[r >= i ? size_t(r) * (r + 1) / 2 + i : size_t(i) * (i + 1) / 2 + r];
      num[r] = (Pp[r] - Pm[r]) * 2048;
    }
    rows("h: max=%5.0e\n", col.data(), num.data(), n3);
    for (int r = 0; r < n; ++r) num[r] = (fp[r] - fm[r]) * 2048;
    // The row labelled u checks the mixed derivatives with the charges c, the one labelled y those
    // with the variables x.
    rows("u: max=%5.0e\n", &Y[size_t(i) * n], num.data(), n);
    for (int r = 0; r < m; ++r) num[r] = (Gp[r] - Gm[r]) * 2048;
    rows("y: max=%5.0e\n", &X[size_t(i) * m], num.data(), m);
  }
}

void dm_ehxDDb1_test(const double* x, const double* V, const double* c, const double* Pc, const double* R,
                     const double* w, const int32_t* o, int n, int k) {
  const int n1 = dm_n1(o, n), N = n + 9 * n1, m = dm_nt(n, n1, 0) + N;
  std::vector<double> Z(size_t(k) * m, 0.0), Yk(size_t(k) * n, 0.0);
  dm_ehxDDb1(Z.data(), V, x, Yk.data(), Pc, c, R, w, o, m, n, k);
  std::vector<double> xs(m), cs(n), Gp(m), Gm(m), fp(n), fm(n), num(std::max(m, n));
  for (int r = 0; r < k; ++r) {
    for (int sign : {1, -1}) {
      // x and c move together along direction r, so the differences include the coupling between
      // the two.
      for (int e = 0; e < m; ++e) xs[e] = x[e] + sign * 0x1p-12 * V[size_t(r) * m + e];
      for (int e = 0; e < n; ++e) cs[e] = c[e] + sign * 0x1p-12 * Pc[size_t(r) * n + e];
      std::vector<double>& G = sign > 0 ? Gp : Gm;
      std::vector<double>& f = sign > 0 ? fp : fm;
      G.assign(m, 0.0), f.assign(n, 0.0);
      dm_ehDDb1(nullptr, G.data(), xs.data(), f.data(), cs.data(), R, w, o, n);
    }
    for (int e = 0; e < n; ++e) num[e] = (fp[e] - fm[e]) * 2048;
    rows("u: max=%5.0e\n", &Yk[size_t(r) * n], num.data(), n);
    // Z holds half the derivative, hence the extra 0.5 here and none for the charge row above.
    for (int e = 0; e < m; ++e) num[e] = 0.5 * (Gp[e] - Gm[e]) * 2048;
    rows("y: max=%5.0e\n", &Z[size_t(r) * m], num.data(), m);
  }
}

}  // namespace qv
