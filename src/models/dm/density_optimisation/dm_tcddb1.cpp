// The projected one-centre blocks of the DDb1 variables. Tested by
// tests/models/dm/ddb1_optimisers_test.cpp against the block functions
// applied atom by atom and against central differences of the projection.
#include "models/dm/density_optimisation/dm_tcddb1.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "models/dm/density_optimisation/dm_fddb1.hpp"
#include "models/dm/density_optimisation/dm_ffddb1.hpp"
#include "models/dm/electronic/dm_num.hpp"
#include "models/dm/electronic/dm_qwdd11.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "runtime/arena.hpp"

namespace qv {

// Turns the DDb1 variables into one-centre blocks with prescribed charges q, and differentiates
// that projection. dm_fDDb1 first builds raw blocks D from x and R, then dm_qwDDb1 projects them
// atom by atom to B. First derivatives of L = sum tr(Bb B) run backwards: dm_uqDDb1 carries Bb to
// an adjoint G on D, and G is then carried to x or R. Directional and second derivatives push
// changes of D forward through dm_qxDDb1 or dm_uqxDDb1. The blocks lie one after another, 10
// packed elements for an atom with nonzero o[k] and 1 otherwise, so every loop advances off by
// that amount.
double dm_qwDDb1(double* B, const double* T, const double* q, const double* wa, const int32_t* o, int n, double w) {
  for (int k = 0, off = 0; k < n; off += o[k] ? 10 : 1, ++k) {
    const double c = w != 0 ? 2 * w / wa[k] : 0;
    if (o[k]) {
      dm_qwdd11(B + off, T + off, q[k] - 4, c, 0);
      for (int e : {0, 2, 5, 9}) B[off + e] += 1;
    } else {
      dm_qwdd00(B + off, T + off, q[k] - 1, c, k);
      B[off] += 1;
    }
  }
  return 0;
}

// Builds the raw blocks in a temporary and projects them into B, which holds n + 9 n1 values. With
// w = 0 the weights wa are not read, so wa may then be null. The return value is 0 in every case.
double dm_tcDDb1(double* B, const double* x, const double* q, const double* R, const double* wa, const int32_t* o,
                 double w, int n) {
  const int N = n + 9 * dm_n1(o, n);
  double* D = arena_alloc<double>(N + 1);
  dm_fDDb1(D, x, R, o, n);
  dm_qwDDb1(B, D, q, wa, o, n, w);
  arena_free(D);
  return 0;
}

// Trace of the product of two symmetric packed blocks, summed over atoms. Off-diagonal elements
// are stored once but occur twice in the trace, hence the factors 2 in kF. For a leading part (1,
// 2, 3) of both D and E, the matrix [[1, 2], [2, 3]], the sum is 1 + 2 * 4 + 9 = 18.
void dm_fdDDb1(double* f, const double* D, const double* E, const int32_t* o, int n) {
  static constexpr double kF[10] = {1, 2, 1, 2, 2, 1, 2, 2, 2, 1};
  double s = 0;
  for (int k = 0, off = 0; k < n; off += o[k] ? 10 : 1, ++k)
    if (o[k])
      for (int e = 0; e < 10; ++e) s += kF[e] * D[off + e] * E[off + e];
    else
      s += D[off] * E[off];
  *f = s;
}

namespace {

// Total length of the block array: with n = 3 atoms of which one has four orbitals, 3 + 9 = 12.
int size(const int32_t* o, int n) { return n + 9 * dm_n1(o, n); }

// M = B_k - I of a four-orbital block.
void shifted(double* M, const double* B) {
  // Undoes the unit diagonal that dm_qwDDb1 adds, because the derivative kernels take B - I. The
  // indices 0, 2, 5 and 9 are the diagonal of a packed 4 x 4 lower triangle.
  for (int e = 0; e < 10; ++e) M[e] = B[e];
  for (int e : {0, 2, 5, 9}) M[e] -= 1;
}

// The blocks of x and their adjoint block G = dL/dD from the arena.
struct Adjoint {
  // G is the second half of the allocation that starts at D, so the destructor frees D alone.
  // Copying is deleted because two owners would free it twice.
  double *D, *G;
  // Rebuilds D from x and R, so B must be the projection for the same x and R. G has to be cleared
  // first, since dm_uqDDb1 adds to it. dq may be null when the charge derivative is not wanted.
  Adjoint(const double* x, const double* Bb, const double* B, const double* R, const int32_t* o, int n, double* dq) {
    const int N = size(o, n);
    D = arena_alloc<double>(2 * N + 1);
    G = D + N;
    dm_fDDb1(D, x, R, o, n);
    std::memset(G, 0, sizeof(double) * N);
    dm_uqDDb1(dq, G, D, Bb, B, o, n);
  }
  ~Adjoint() { arena_free(D); }
  Adjoint(const Adjoint&) = delete;
  Adjoint& operator=(const Adjoint&) = delete;
};

}  // namespace

// Reverse step of the projection: takes Bb, the derivative of L over B, and adds the derivative
// over D to G and, if dq is given, the one over the charges to dq.
void dm_uqDDb1(double* dq, double* G, const double* D, const double* Bb, const double* B, const int32_t* o, int n) {
  for (int k = 0, off = 0; k < n; off += o[k] ? 10 : 1, ++k) {
    // A one-orbital block follows its charge directly, so Bb goes straight to dq and G gets
    // nothing.
    if (!o[k]) {
      if (dq) dq[k] += Bb[off];
      continue;
    }
    double M[10], z[11];
    shifted(M, B + off);
    // z[0..9] is the part on the block and z[10] the part on the charge, which enters dq with a
    // factor 2.
    dm_zdd11(z, Bb + off, M, D + off, k);
    for (int e = 0; e < 10; ++e) G[off + e] += z[e];
    if (dq) dq[k] += 2 * z[10];
  }
}

// Gradient of L over x: the adjoint object carries Bb back to D, and dm_gDDb1 carries G on to the
// variables. dq is added to, so the caller clears it, as Probe::at does.
void dm_ucDDb1(double* g, const double* x, double* dq, const double* Bb, const double* B, const double* R,
               const int32_t* o, int n) {
  const Adjoint a(x, Bb, B, R, o, n, dq);
  dm_gDDb1(a.G, g, x, R, o, n);
}

// Forward derivative of the projection for m directions at once. Row i of V is a change of the raw
// blocks, row i of qd a change of the charges (null for fixed charges), and the change of B is
// added to row i of Y.
void dm_qxDDb1(double* Y, const double* qd, const double* V, const double* D, const double* B, const int32_t* o, int n,
               int m) {
  const int N = size(o, n);
  for (int k = 0, off = 0; k < n; off += o[k] ? 10 : 1, ++k) {
    if (!o[k]) {
      for (int i = 0; qd && i < m; ++i) Y[int64_t{i} * N + off] += qd[int64_t{i} * n + k];
      continue;
    }
    // X has eleven rows of ten: row j < 10 is the response of the block to element j of D, row 10
    // (from index 100) the response to the charge.
    double M[10], X[110];
    shifted(M, B + off);
    dm_Xdd11(X, M, D + off, k);
    for (int i = 0; i < m; ++i) {
      const double* v = V + int64_t{i} * N + off;
      double* y = Y + int64_t{i} * N + off;
      const double c = qd ? qd[int64_t{i} * n + k] : 0;
      for (int e = 0; e < 10; ++e) {
        double s = X[100 + e] * c;
        for (int j = 0; j < 10; ++j) s += X[10 * j + e] * v[j];
        y[e] += s;
      }
    }
  }
}

// Change of the projected blocks along m directions of x: dm_fxDDb1 turns each row of V, L long,
// into a change of D, and dm_qxDDb1 passes it through the projection. Y is added to and must be
// cleared by the caller.
void dm_tcxDDb1(double* Y, const double* V, const double* x, const double* B, const double* qd, const double* R,
                const int32_t* o, int n, int m) {
  const int N = size(o, n), L = dm_nt(n, dm_n1(o, n), 0) + N;
  double* D = arena_alloc<double>(int64_t{m + 1} * N + 1);
  double* DV = D + N;
  dm_fDDb1(D, x, R, o, n);
  for (int i = 0; i < m; ++i) dm_fxDDb1(DV + int64_t{i} * N, x, V + int64_t{i} * L, R, o, n);
  dm_qxDDb1(Y, qd, DV, D, B, o, n, m);
  arena_free(D);
}

// Derivative of the projected blocks along the 3n coordinates, one row of N per coordinate. The
// charges are held fixed, hence the null qd. Unlike dm_tcxDDb1 it clears Y itself.
void dm_tcDDb1x(double* Y, const double* x, const double* B, const double* R, const int32_t* o, int n) {
  const int N = size(o, n);
  double* D = arena_alloc<double>(int64_t{3 * n + 1} * N + 1);
  double* DR = D + N;
  dm_fDDb1(D, x, R, o, n);
  dm_fDDb1x(DR, x, R, o, n);
  std::memset(Y, 0, sizeof(double) * 3 * n * N);
  dm_qxDDb1(Y, nullptr, DR, D, B, o, n, 3 * n);
  arena_free(D);
}

// Coordinate gradient of L at fixed x and q: the same adjoint G as in dm_ucDDb1, contracted with
// the coordinate dependence of D instead of its dependence on x.
void dm_tcDDb1g(double* p, const double* Bb, const double* B, const double* x, const double* R, const int32_t* o,
                int n) {
  const Adjoint a(x, Bb, B, R, o, n, nullptr);
  dm_fDDb1g(p, a.G, x, R, o, n);
}

// Derivative of dm_uqDDb1 with Bb held fixed: for changes V of D and qd of the charges it adds the
// change of G to Y and that of dq to dq. Either charge array may be null.
void dm_uqxDDb1(double* dq, double* Y, const double* qd, const double* V, const double* D, const double* Bb,
                const double* B, const int32_t* o, int n, int m) {
  const int N = size(o, n);
  for (int k = 0, off = 0; k < n; off += o[k] ? 10 : 1, ++k) {
    // The adjoint of a one-orbital block depends on neither D nor q, so its derivative is zero.
    if (!o[k]) continue;
    double M[10], ZZ[66];
    shifted(M, B + off);
    dm_zzdd11(ZZ, Bb + off, M, D + off, k);
    for (int i = 0; i < m; ++i) {
      double in[11], h[11];
      for (int e = 0; e < 10; ++e) in[e] = V[int64_t{i} * N + off + e];
      in[10] = qd ? qd[int64_t{i} * n + k] : 0;
      for (int r = 0; r < 11; ++r) {
        double s = 0;
        // ZZ is an 11 x 11 symmetric matrix in 66 packed elements, with the charge as last index.
        // Swapping r and c reaches the upper half: r = 2, c = 5 reads element 15 + 2 = 17.
        for (int c = 0; c < 11; ++c) s += ZZ[r >= c ? r * (r + 1) / 2 + c : c * (c + 1) / 2 + r] * in[c];
        h[r] = 0.25 * s;
      }
      for (int e : {0, 2, 5, 9}) h[e] *= 2;
      for (int e = 0; e < 10; ++e) Y[int64_t{i} * N + off + e] += h[e];
      // The factor 2 matches the one on z[10] in dm_uqDDb1.
      if (dq) dq[int64_t{i} * n + k] += 2 * h[10];
    }
  }
}

// Coordinate Hessian of L as a packed lower triangle, in two parts: the fixed adjoint G with the
// second derivatives of D, and the first derivatives DR with the change Y of G that they cause.
void dm_tcDDb1h(double* P, const double* Bb, const double* B, const double* x, const double* R, const int32_t* o,
                int n) {
  const int N = size(o, n), n3 = 3 * n;
  const Adjoint a(x, Bb, B, R, o, n, nullptr);
  double* DR = arena_alloc<double>(2 * int64_t{n3} * N + 1);
  double* Y = DR + int64_t{n3} * N;
  dm_fDDb1x(DR, x, R, o, n);
  std::memset(Y, 0, sizeof(double) * n3 * N);
  dm_uqxDDb1(nullptr, Y, nullptr, DR, a.D, Bb, B, o, n, n3);
  // Has to come before the product loop, which sums over packed elements without weights of its
  // own.
  dm_wD0(Y, o, n, n3);
  dm_fDDb1h(P, a.G, x, R, o, n);
  for (int r = 0; r < n3; ++r)
    for (int c = 0; c <= r; ++c) {
      double s = 0;
      for (int e = 0; e < N; ++e) s += DR[int64_t{r} * N + e] * Y[int64_t{c} * N + e];
      P[int64_t{r} * (r + 1) / 2 + c] += s;
    }
  arena_free(DR);
}

// Derivatives of the outputs of dm_ucDDb1 along each coordinate: row k of P for g, row k of dQ for
// dq. dm_gDDb1x covers the explicit coordinate dependence at fixed G, and dm_gDDb1 then adds the
// part from the change of G.
void dm_ucDDb1x(double* P, const double* x, double* dQ, const double* Bb, const double* B, const double* R,
                const int32_t* o, int L, int n) {
  const int N = size(o, n), n3 = 3 * n;
  const Adjoint a(x, Bb, B, R, o, n, nullptr);
  double* DR = arena_alloc<double>(2 * int64_t{n3} * N + 1);
  double* Y = DR + int64_t{n3} * N;
  dm_fDDb1x(DR, x, R, o, n);
  std::memset(Y, 0, sizeof(double) * n3 * N);
  dm_uqxDDb1(dQ, Y, nullptr, DR, a.D, Bb, B, o, n, n3);
  dm_gDDb1x(a.G, P, x, R, o, L, n);
  for (int k = 0; k < n3; ++k) dm_gDDb1(Y + int64_t{k} * N, P + int64_t{k} * L, x, R, o, n);
  arena_free(DR);
}

// Change of g and dq along m directions of x and the charges. For each direction dm_gDDb1 carries
// the change of G back to x, and dm_yDDb1 adds the part where G is fixed and the map from x to D
// changes. L is the row length of both P and V.
void dm_ucxDDb1(double* P, const double* V, const double* x, double* dq, const double* qd, const double* Bb,
                const double* B, const double* R, const int32_t* o, int L, int n, int m) {
  const int N = size(o, n);
  const Adjoint a(x, Bb, B, R, o, n, nullptr);
  double* DV = arena_alloc<double>(2 * int64_t{m} * N + 1);
  double* Y = DV + int64_t{m} * N;
  for (int i = 0; i < m; ++i) dm_fxDDb1(DV + int64_t{i} * N, x, V + int64_t{i} * L, R, o, n);
  std::memset(Y, 0, sizeof(double) * m * N);
  dm_uqxDDb1(dq, Y, qd, DV, a.D, Bb, B, o, n, m);
  for (int i = 0; i < m; ++i) {
    dm_gDDb1(Y + int64_t{i} * N, P + int64_t{i} * L, x, R, o, n);
    dm_yDDb1(a.G, P + int64_t{i} * L, x, V + int64_t{i} * L, R, o, n);
  }
  arena_free(DV);
}

namespace {

// The projection and L = sum tr(Bb B) at (x, q, R), with the adjoint
// outputs of dm_ucDDb1 (g over L = nt + N values, dq over n).
struct Probe {
  const double* Bb;
  const int32_t* o;
  int n, N, L;
  std::vector<double> B, g, dq;
  double value = 0;
  Probe(const double* Bb_, const int32_t* o_, int n_) : Bb(Bb_), o(o_), n(n_) {
    N = size(o, n);
    L = dm_nt(n, dm_n1(o, n), 0) + N;
  }
  void at(const double* x, const double* q, const double* R) {
    // The outputs are cleared on each call because the derivative routines add to theirs. B is
    // projected first, as both the value and the gradient need it; the null wa goes with w = 0.
    B.assign(N, 0.0);
    g.assign(L, 0.0);
    dq.assign(n, 0.0);
    dm_tcDDb1(B.data(), x, q, R, nullptr, o, 0, n);
    dm_fdDDb1(&value, Bb, B.data(), o, n);
    dm_ucDDb1(g.data(), x, dq.data(), Bb, B.data(), R, o, n);
  }
};

// Prints label, the largest |a - b|, then the rows a and b.
void rows(const char* label, int i, const double* a, const double* b, int len) {
  double w = 0;
  for (int k = 0; k < len; ++k) w = std::fmax(w, std::fabs(a[k] - b[k]));
  // label is the format string itself, so it must take an int and then a double.
  std::printf(label, i, w);
  prmat(a, 1, len, 0);
  prmat(b, 1, len, 0);
}

}  // namespace

void dm_ucDDb1_test(const double* Bb, const double* x, const double* q, const double* R, const int32_t* o, int n) {
  Probe p(Bb, o, n), s(Bb, o, n);
  const int nt = dm_nt(n, dm_n1(o, n), 0);
  std::vector<double> xs(x, x + p.L);
  p.at(x, q, R);
  // The gradient is copied because p is reused for the displaced points. Just the nt angles and
  // pair values are displaced, and the bracket shows analytic minus numerical.
  const std::vector<double> g = p.g;
  for (int i = 0; i < nt; ++i) {
    xs[i] = x[i] + 0x1p-16;
    p.at(xs.data(), q, R);
    xs[i] = x[i] - 0x1p-16;
    s.at(xs.data(), q, R);
    xs[i] = x[i];
    std::printf("y(%3d) = %13.10lf (%13.10lf)\n", i + 1, g[i], g[i] - (p.value - s.value) * 0x1p15);
  }
}

void dm_ucDDb1x_test(const double* Bb, const double* x, const double* q, const double* R, const int32_t* o, int n) {
  Probe p(Bb, o, n), s(Bb, o, n);
  const int n3 = 3 * n;
  std::vector<double> P(size_t(n3) * p.L, 0.0), dQ(size_t(n3) * n, 0.0), Rs(R, R + n3), num(p.L + n);
  p.at(x, q, R);
  // Evaluated before the loop, while p.B still belongs to the undisplaced coordinates.
  dm_ucDDb1x(P.data(), x, dQ.data(), Bb, p.B.data(), R, o, p.L, n);
  for (int c = 0; c < n3; ++c) {
    Rs[c] = R[c] + 0x1p-12;
    p.at(x, q, Rs.data());
    Rs[c] = R[c] - 0x1p-12;
    s.at(x, q, Rs.data());
    Rs[c] = R[c];
    // The step is 2^-12, so 1/(2h) = 2048.
    for (int k = 0; k < p.L; ++k) num[k] = (p.g[k] - s.g[k]) * 2048;
    for (int k = 0; k < n; ++k) num[p.L + k] = (p.dq[k] - s.dq[k]) * 2048;
    rows("gx(%2d): max=%5.0e\n", c + 1, &P[size_t(c) * p.L], num.data(), p.L);
    rows("vx(%2d): max=%5.0e\n", c + 1, &dQ[size_t(c) * n], num.data() + p.L, n);
  }
}

void dm_ucxDDb1_test(const double* Bb, const double* x, const double* V, const double* q, const double* qd,
                     const double* R, const int32_t* o, int n) {
  Probe p(Bb, o, n), s(Bb, o, n);
  const int n3 = 3 * n, N = p.N, L = p.L;
  std::vector<double> Y(size_t(n3) * N, 0.0), P(size_t(n3) * L, 0.0), dq(size_t(n3) * n, 0.0);
  std::vector<double> xs(L), qs(n), num(N + L + n);
  p.at(x, q, R);
  dm_tcxDDb1(Y.data(), V, x, p.B.data(), qd, R, o, n, n3);
  dm_ucxDDb1(P.data(), V, x, dq.data(), qd, Bb, p.B.data(), R, o, L, n, n3);
  for (int i = 0; i < n3; ++i) {
    for (int sign : {1, -1}) {
      // Variables and charges move together, so the differences match analytic rows computed with
      // both V and qd. num then holds the changes of B, g and dq one after another.
      for (int k = 0; k < L; ++k) xs[k] = x[k] + sign * 0x1p-12 * V[size_t(i) * L + k];
      for (int k = 0; k < n; ++k) qs[k] = q[k] + sign * 0x1p-12 * qd[size_t(i) * n + k];
      (sign > 0 ? p : s).at(xs.data(), qs.data(), R);
    }
    for (int k = 0; k < N; ++k) num[k] = (p.B[k] - s.B[k]) * 2048;
    for (int k = 0; k < L; ++k) num[N + k] = (p.g[k] - s.g[k]) * 2048;
    for (int k = 0; k < n; ++k) num[N + L + k] = (p.dq[k] - s.dq[k]) * 2048;
    rows("dx(%2d): max=%5.0e\n", i + 1, &Y[size_t(i) * N], num.data(), N);
    rows("gx(%2d): max=%5.0e\n", i + 1, &P[size_t(i) * L], num.data() + N, L);
    rows("vx(%2d): max=%5.0e\n", i + 1, &dq[size_t(i) * n], num.data() + N + L, n);
  }
}

void dm_tcDDb1g_test(const double* Bb, const double* x, const double* q, const double* R, const int32_t* o, int n) {
  Probe p(Bb, o, n), s(Bb, o, n);
  const int n3 = 3 * n, N = p.N;
  std::vector<double> G(n3, 0.0), H(size_t(n3) * (n3 + 1) / 2, 0.0), Y(size_t(n3) * N), Rs(R, R + n3);
  std::vector<double> gp(n3), gm(n3), col(n3), num(n3), dB(N);
  p.at(x, q, R);
  dm_tcDDb1g(G.data(), Bb, p.B.data(), x, R, o, n);
  dm_tcDDb1h(H.data(), Bb, p.B.data(), x, R, o, n);
  dm_tcDDb1x(Y.data(), x, p.B.data(), R, o, n);
  for (int c = 0; c < n3; ++c) {
    Rs[c] = R[c] + 0x1p-12;
    p.at(x, q, Rs.data());
    gp.assign(n3, 0.0);
    // The displaced gradient takes the B projected at the same displaced coordinates; the B of the
    // starting point would leave out the response of the projection.
    dm_tcDDb1g(gp.data(), Bb, p.B.data(), x, Rs.data(), o, n);
    Rs[c] = R[c] - 0x1p-12;
    s.at(x, q, Rs.data());
    gm.assign(n3, 0.0);
    dm_tcDDb1g(gm.data(), Bb, s.B.data(), x, Rs.data(), o, n);
    Rs[c] = R[c];
    std::printf("g(%2d) = %13.10lf (%13.10lf)\n", c + 1, G[c], G[c] - (p.value - s.value) * 0.5 * 4096);
    for (int r = 0; r < n3; ++r) {
      // Reads column c of the symmetric Hessian from its packed lower triangle, swapping the
      // indices above the diagonal.
      col[r] = H[r >= c ? size_t(r) * (r + 1) / 2 + c : size_t(c) * (c + 1) / 2 + r];
      num[r] = (gp[r] - gm[r]) * 2048;
    }
    double w = 0;
    for (int r = 0; r < n3; ++r) w = std::fmax(w, std::fabs(col[r] - num[r]));
    std::printf("max=%5.0e\n", w);
    prmat(col.data(), 1, n3, 0);
    prmat(num.data(), 1, n3, 0);
    for (int k = 0; k < N; ++k) dB[k] = (p.B[k] - s.B[k]) * 2048;
    w = 0;
    for (int k = 0; k < N; ++k) w = std::fmax(w, std::fabs(Y[size_t(c) * N + k] - dB[k]));
    std::printf("dx: max=%5.0e\n", w);
    prmat(&Y[size_t(c) * N], 1, N, 0);
    prmat(dB.data(), 1, N, 0);
  }
}

}  // namespace qv
