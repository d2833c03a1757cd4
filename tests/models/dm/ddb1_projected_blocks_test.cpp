// The projected one-centre blocks of the DDb1 variables: every adjoint,
// forward, coordinate and second-order form against central differences of
// the projection B(x, q, R) and of L = sum_k tr(Bb_k B_k).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "dm_fixture.hpp"
#include "models/dm/density_optimisation/dm_efddb1.hpp"
#include "models/dm/density_optimisation/dm_ehddb1.hpp"
#include "models/dm/density_optimisation/dm_tcddb1.hpp"
#include "models/dm/electronic/dm_num.hpp"

namespace qv {
namespace {

// Compares analytic derivatives of the DDb1 routines with central differences on one fixed
// five-atom system. Mol holds the variables, and its Lval, grads and pgrad rebuild the blocks
// through B(), so a step in x, q or R also acts through the blocks. Eda wraps a Mol and adds block
// values y and per-atom parameters cw for a second energy. differ and shift step two copies by kH
// and leave the original alone; near_all then compares the results. The check routines print their
// findings, which largest reads from captured stdout. The truncation error scales as kH^2 = 1e-10,
// well below kTol.
constexpr double kH = 1e-5, kTol = 1e-7;

// Atoms (4, 1, 4, 1, 4): every pair kind.
struct Mol {
  // N counts packed block values: three four-orbital atoms with 10 each and two one-orbital atoms
  // with 1 each give 32. It must change together with o and n1.
  static constexpr int n = 5, n1 = 3, N = 32;
  // A nonzero entry marks a four-orbital atom, zero a one-orbital atom.
  int32_t o[n] = {1, 0, 1, 0, 1};
  // Three coordinates per atom, so coordinate index c belongs to atom c / 3. A plain array member
  // is copied with the struct, which lets the difference helpers move one copy only.
  double R[3 * n] = {0.1, -0.2, 0.3, 2.4, 0.5, -0.6, -0.7, 2.1, 0.9, 0.4, -2.3, -0.8, 2.6, 0.3, 2.2};
  std::vector<double> q = {4.1, 0.9, 3.8, 1.1, 4.0};
  // Members are initialised in declaration order, so nt must stay declared before L, and both
  // before the constructor body that sizes the vectors from them.
  int nt = dm_nt(n, n1, 0), L = nt + N;
  std::vector<double> x, Bb, V, qd;
  Mol() {
    // Pair variables lie between 0.1 and 0.7 and so stay away from zero. The last N entries are
    // the block part and stay zero.
    for (int k = 0; k < L; ++k) x.push_back(k < nt ? 0.4 + 0.3 * std::sin(1.3 * k + 0.2) : 0.0);
    for (int k = 0; k < N; ++k) Bb.push_back(0.5 * std::cos(0.9 * k + 0.1));
    // The direction is zero over the block part too, so a step along V moves pair variables only.
    for (int k = 0; k < L; ++k) V.push_back(k < nt ? std::cos(2.3 * k + 0.7) : 0.0);
    for (int k = 0; k < n; ++k) qd.push_back(std::sin(1.1 * k + 0.4));
  }
  // The blocks go to a vector of their own; the zero block part of x is left as it is.
  std::vector<double> B() const {
    std::vector<double> b(N);
    dm_tcDDb1(b.data(), x.data(), q.data(), R, nullptr, o, 0, n);
    return b;
  }
  // L depends on x, q and R only through the freshly projected blocks, because Bb stays fixed. Its
  // differences therefore test the whole chain through the projection.
  double Lval() const {
    double f;
    const std::vector<double> b = B();
    dm_fdDDb1(&f, Bb.data(), b.data(), o, n);
    return f;
  }
  // dL/dx (nt + N values, the block part untouched) and dL/dq.
  std::vector<double> grads() const {
    // One buffer holds both gradients: dL/dx in slots 0 to L - 1 and dL/dq from slot L. The zero
    // start matters, since a later check expects the block part to still be exactly 0.
    std::vector<double> g(L + n, 0.0);
    const std::vector<double> b = B();
    dm_ucDDb1(g.data(), x.data(), g.data() + L, Bb.data(), b.data(), R, o, n);
    return g;
  }
  // Gradient of L over the 3n coordinates with x, q and Bb held fixed.
  std::vector<double> pgrad() const {
    std::vector<double> p(3 * n, 0.0);
    const std::vector<double> b = B();
    dm_tcDDb1g(p.data(), Bb.data(), b.data(), x.data(), R, o, n);
    return p;
  }
};

using Of = std::function<std::vector<double>(const Mol&)>;

// Central difference along (x + t V, q + t qd) (which = 0), or along R_c (1).
std::vector<double> differ(const Of& f, const Mol& m, int which, int c = 0) {
  // Both copies start from m, so the two steps are symmetric and m itself keeps its values for the
  // next call.
  Mol p = m, s = m;
  if (which == 0) {
    // x and q move in the same step, so the result is the sum of both directional derivatives, as
    // a forward form given V and qd together must return. The argument c is not used here.
    for (int k = 0; k < m.L; ++k) p.x[k] += kH * m.V[k], s.x[k] -= kH * m.V[k];
    for (int k = 0; k < m.n; ++k) p.q[k] += kH * m.qd[k], s.q[k] -= kH * m.qd[k];
  } else {
    p.R[c] += kH, s.R[c] -= kH;
  }
  std::vector<double> a = f(p), b = f(s);
  // Dividing by 2 kH turns the symmetric difference into a derivative; the even-order terms of the
  // step cancel.
  for (size_t k = 0; k < a.size(); ++k) a[k] = (a[k] - b[k]) / (2 * kH);
  return a;
}

// The length comes from b, so a must point to at least b.size() values. The tolerance is absolute
// for small values and relative for large ones: a reference of 9 allows 1e-7 * (1 + 9) = 1e-6.
void near_all(const double* a, const std::vector<double>& b, const char* what, int c) {
  for (size_t k = 0; k < b.size(); ++k)
    EXPECT_NEAR(a[k], b[k], kTol * (1 + std::fabs(b[k]))) << what << " " << c << " " << k;
}

TEST(DmDDb1ProjectedBlocks, AdjointAndForwardForms) {
  test::dm_arena();
  const Mol m;
  const std::vector<double> g = m.grads(), b = m.B();
  // dL/dx_i and dL/dq_k by differences along unit directions.
  for (int i = 0; i < m.nt + m.n; ++i) {
    Mol p = m, s = m;
    if (i < m.nt)
      p.x[i] += kH, s.x[i] -= kH;
    else
      p.q[i - m.nt] += kH, s.q[i - m.nt] -= kH;
    const double d = (p.Lval() - s.Lval()) / (2 * kH);
    EXPECT_NEAR(g[i < m.nt ? i : m.L + i - m.nt], d, kTol * (1 + std::fabs(d))) << i;
  }
  // Exact equality is meant: the adjoint must not write to the block part at all.
  for (int k = m.nt; k < m.L; ++k) EXPECT_EQ(g[k], 0.0) << k;
  // The forward form along (V, qd).
  std::vector<double> Y(Mol::N, 0.0);
  dm_tcxDDb1(Y.data(), m.V.data(), m.x.data(), b.data(), m.qd.data(), m.R, m.o, m.n, 1);
  near_all(Y.data(), differ([](const Mol& a) { return a.B(); }, m, 0), "tcxDDb1", 0);
  // The second-order form: the derivatives of dm_ucDDb1's outputs along it.
  std::vector<double> P(m.L, 0.0), dq(m.n, 0.0);
  dm_ucxDDb1(P.data(), m.V.data(), m.x.data(), dq.data(), m.qd.data(), m.Bb.data(), b.data(), m.R, m.o, m.L, m.n, 1);
  // grads() is differenced as a whole, so dg has the same layout: L values for x, then n for q.
  // The blocks are rebuilt at each displaced point, so their change is included.
  const std::vector<double> dg = differ([](const Mol& a) { return a.grads(); }, m, 0);
  near_all(P.data(), std::vector<double>(dg.begin(), dg.begin() + m.L), "ucxDDb1 x", 0);
  near_all(dq.data(), std::vector<double>(dg.begin() + m.L, dg.end()), "ucxDDb1 q", 0);
}

TEST(DmDDb1ProjectedBlocks, CoordinateForms) {
  test::dm_arena();
  const Mol m;
  const int n3 = 3 * m.n;
  const std::vector<double> b = m.B(), p = m.pgrad();
  // Each coordinate owns one row: N values in Y, L in P and n in dQ. H is a packed lower triangle
  // of 15 * 16 / 2 = 120 values.
  std::vector<double> Y(size_t(n3) * Mol::N), P(size_t(n3) * m.L, 0.0), dQ(size_t(n3) * m.n, 0.0),
      H(size_t(n3) * (n3 + 1) / 2, 0.0);
  dm_tcDDb1x(Y.data(), m.x.data(), b.data(), m.R, m.o, m.n);
  dm_ucDDb1x(P.data(), m.x.data(), dQ.data(), m.Bb.data(), b.data(), m.R, m.o, m.L, m.n);
  dm_tcDDb1h(H.data(), m.Bb.data(), b.data(), m.x.data(), m.R, m.o, m.n);
  for (int c = 0; c < n3; ++c) {
    near_all(&Y[size_t(c) * Mol::N], differ([](const Mol& a) { return a.B(); }, m, 1, c), "tcDDb1x", c);
    const double dL = differ([](const Mol& a) { return std::vector<double>{a.Lval()}; }, m, 1, c)[0];
    EXPECT_NEAR(p[c], dL, kTol * (1 + std::fabs(dL))) << c;
    const std::vector<double> dg = differ([](const Mol& a) { return a.grads(); }, m, 1, c);
    near_all(&P[size_t(c) * m.L], std::vector<double>(dg.begin(), dg.begin() + m.L), "ucDDb1x x", c);
    near_all(&dQ[size_t(c) * m.n], std::vector<double>(dg.begin() + m.L, dg.end()), "ucDDb1x q", c);
    const std::vector<double> dp = differ([](const Mol& a) { return a.pgrad(); }, m, 1, c);
    for (int r = 0; r < n3; ++r) {
      // Only one triangle is stored, so the larger index selects the row. Both (4, 1) and (1, 4)
      // read element 4 * 5 / 2 + 1 = 11, and comparing both orders also tests the symmetry of the
      // differences.
      const double h = c >= r ? H[size_t(c) * (c + 1) / 2 + r] : H[size_t(r) * (r + 1) / 2 + c];
      EXPECT_NEAR(h, dp[r], kTol * (1 + std::fabs(dp[r]))) << c << " " << r;
    }
  }
  // Guards against a vacuous pass: if the whole gradient vanished, the comparisons above would
  // match zero with zero.
  double pn = 0;
  for (double v : p) pn = std::fmax(pn, std::fabs(v));
  EXPECT_GT(pn, 1e-3);
}

// The largest number after each key in out, and the count of keys.
double largest(const std::string& out, const std::string& key, int* count) {
  // Starts at 0 and takes magnitudes, so 0 is also the result when the key does not occur. Callers
  // therefore check the count as well as the bound.
  double w = 0;
  *count = 0;
  // The search resumes one character after the last hit, and the number is parsed directly behind
  // the key.
  for (size_t at = out.find(key); at != std::string::npos; at = out.find(key, at + 1), ++*count)
    w = std::fmax(w, std::fabs(std::strtod(out.c_str() + at + key.size(), nullptr)));
  return w;
}

TEST(DmDDb1ProjectedBlocks, CheckRoutines) {
  test::dm_arena();
  const Mol m;
  const int n3 = 3 * m.n;
  std::vector<double> V(size_t(n3) * m.L, 0.0), qd(size_t(n3) * m.n);
  for (int i = 0; i < n3; ++i) {
    // Only the first nt entries of each row are filled; the rest keep the zeros of the block part.
    for (int k = 0; k < m.nt; ++k) V[size_t(i) * m.L + k] = std::cos(0.7 * i + 1.9 * k);
    for (int k = 0; k < m.n; ++k) qd[size_t(i) * m.n + k] = std::sin(0.3 * i + k);
  }
  int count;
  testing::internal::CaptureStdout();
  dm_ucDDb1_test(m.Bb.data(), m.x.data(), m.q.data(), m.R, m.o, m.n);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_LT(largest(out, " (", &count), 1e-6);
  // One number per pair variable is expected. Without this count, a routine that printed nothing
  // would pass the bound.
  EXPECT_EQ(count, m.nt);
  testing::internal::CaptureStdout();
  dm_ucDDb1x_test(m.Bb.data(), m.x.data(), m.q.data(), m.R, m.o, m.n);
  dm_ucxDDb1_test(m.Bb.data(), m.x.data(), V.data(), m.q.data(), qd.data(), m.R, m.o, m.n);
  dm_tcDDb1g_test(m.Bb.data(), m.x.data(), m.q.data(), m.R, m.o, m.n);
  out = testing::internal::GetCapturedStdout();
  EXPECT_LT(largest(out, "max=", &count), 1e-5);
  // The three routines share one capture, so the counts add up: with n3 = 15 this is 30 + 45 + 30
  // = 105.
  EXPECT_EQ(count, 2 * n3 + 3 * n3 + 2 * n3);
  EXPECT_LT(largest(out, " (", &count), 1e-6);
  EXPECT_EQ(count, n3);
}

TEST(DmDDb1ProjectedBlocks, OneCentreEnergyEha) {
  test::dm_arena();
  const Mol m;
  const int n3 = 3 * m.n;
  const double w[3] = {0.7, -0.4, 0.9};
  // Returns the energy alone at displaced variables. G and phi are fresh zeroed scratch, so the
  // differences cannot disturb the analytic gradients kept outside.
  auto energy = [&](const std::vector<double>& x, const std::vector<double>& c) {
    double E = 0;
    std::vector<double> G(m.L, 0.0), phi(m.n, 0.0);
    dm_ehDDb1(&E, G.data(), x.data(), phi.data(), c.data(), m.R, w, m.o, m.n);
    return E;
  };
  double E = 0;
  std::vector<double> G(m.L, 0.0), phi(m.n, 0.0);
  dm_ehDDb1(&E, G.data(), m.x.data(), phi.data(), m.q.data(), m.R, w, m.o, m.n);
  EXPECT_GT(std::fabs(E), 1e-3);
  // G is checked against pair variables and phi against the entries of q, which are moved one at a
  // time with R and w fixed.
  for (int i = 0; i < m.nt + m.n; ++i) {
    std::vector<double> xp = m.x, xm = m.x, cp = m.q, cm = m.q;
    if (i < m.nt)
      xp[i] += kH, xm[i] -= kH;
    else
      cp[i - m.nt] += kH, cm[i - m.nt] -= kH;
    const double d = (energy(xp, cp) - energy(xm, cm)) / (2 * kH);
    EXPECT_NEAR(i < m.nt ? G[i] : phi[i - m.nt], d, kTol * (1 + std::fabs(d))) << i;
  }
  for (int k = m.nt; k < m.L; ++k) EXPECT_EQ(G[k], 0.0) << k;
  // The coordinate and directional forms through their check routines.
  std::vector<double> V(size_t(2) * m.L, 0.0), Pc(size_t(2) * m.n);
  // Two directions, one per row, matching the count of 2 passed to the directional check routine.
  for (int r = 0; r < 2; ++r) {
    for (int k = 0; k < m.nt; ++k) V[size_t(r) * m.L + k] = std::cos(0.7 * r + 1.9 * k);
    for (int k = 0; k < m.n; ++k) Pc[size_t(r) * m.n + k] = std::sin(0.3 * r + k);
  }
  int count;
  testing::internal::CaptureStdout();
  dm_ehDDb1g_test(m.x.data(), m.q.data(), m.R, w, m.o, m.n);
  dm_ehxDDb1_test(m.x.data(), V.data(), m.q.data(), Pc.data(), m.R, w, m.o, m.n, 2);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_LT(largest(out, "max=", &count), 1e-5);
  // 3 * 15 + 4 = 49 maxima from both routines together.
  EXPECT_EQ(count, 3 * n3 + 4);
  EXPECT_LT(largest(out, " (", &count), 1e-6);
  EXPECT_EQ(count, n3);
  // No four-orbital atom: no energy and nothing added.
  const int32_t o3[3] = {0, 0, 0};
  // Three one-orbital atoms form three pairs with one variable each, hence three entries in x3.
  const double R3[9] = {0, 0, 0, 1.4, 0, 0, 0.3, 1.2, 0}, x3[3] = {0.5, 0.6, 0.7}, q3[3] = {0.9, 1.2, 1.0};
  double E3 = 0, G3[3] = {0, 0, 0}, f3[3] = {0, 0, 0};
  dm_ehDDb1(&E3, G3, x3, f3, q3, R3, w, o3, 3);
  EXPECT_EQ(E3, 0.0);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(G3[k] + f3[k], 0.0) << k;
}

// Eda: the inner layer over (x, y, R) and the outer one over (x, c, R),
// every form against central differences.
struct Eda {
  Mol m;
  std::vector<double> y, Vy, cw;
  Eda() {
    for (int k = 0; k < Mol::N; ++k) y.push_back(0.3 * std::sin(0.8 * k + 0.2));
    for (int k = 0; k < Mol::N; ++k) Vy.push_back(std::cos(1.4 * k + 0.3));
    // Two parameters per atom, stored side by side; atom 2 gets 0.6 and -0.1.
    for (int a = 0; a < m.n; ++a) cw.insert(cw.end(), {0.4 + 0.1 * a, -0.2 + 0.05 * a});
  }
  // Inner: E, G (m.L), Gy (N), P (3n); outer: E0, G0 (m.L), phi (n), P0 (3n).
  std::vector<double> inner() const {
    // The four results are packed end to end, so offsets 1, 1 + L and 1 + L + N recur in the
    // tests. Here y is an independent variable: it is not rebuilt from x, and G is the derivative
    // at fixed y.
    std::vector<double> v(1 + m.L + Mol::N + 3 * m.n, 0.0);
    dm_efDDb1(&v[0], &v[1], m.x.data(), &v[1 + m.L], y.data(), m.R, cw.data(), m.o, m.n);
    dm_efDDb1g(&v[1 + m.L + Mol::N], m.x.data(), y.data(), m.R, cw.data(), m.o, m.n);
    return v;
  }
  std::vector<double> outer() const {
    // Same packing, but with n values for q in place of the N block values, so the coordinate
    // gradient starts at 1 + L + n.
    std::vector<double> v(1 + m.L + m.n + 3 * m.n, 0.0);
    dm_ef0DDb1(&v[0], &v[1], m.x.data(), &v[1 + m.L], m.q.data(), m.R, cw.data(), m.o, m.n);
    dm_ef0DDb1g(&v[1 + m.L + m.n], m.x.data(), m.q.data(), m.R, cw.data(), m.o, m.n);
    return v;
  }
};

// Central difference of f along x + t V (and y + t Vy, c + t qd), or R_c.
template <class F>
std::vector<double> shift(const Eda& e, int which, int c, double sx, double sy, double sq, F&& f) {
  // Copying Eda copies its Mol too, so the steps below leave e unchanged.
  Eda p = e, s = e;
  if (which == 0) {
    // The factors sx, sy and sq switch the parts of the direction on or off; sx = 0 with sy = 1
    // gives the derivative along y alone.
    for (int k = 0; k < e.m.L; ++k) p.m.x[k] += kH * sx * e.m.V[k], s.m.x[k] -= kH * sx * e.m.V[k];
    for (int k = 0; k < Mol::N; ++k) p.y[k] += kH * sy * e.Vy[k], s.y[k] -= kH * sy * e.Vy[k];
    for (int k = 0; k < e.m.n; ++k) p.m.q[k] += kH * sq * e.m.qd[k], s.m.q[k] -= kH * sq * e.m.qd[k];
  } else {
    p.m.R[c] += kH, s.m.R[c] -= kH;
  }
  std::vector<double> a = f(p), b = f(s);
  for (size_t k = 0; k < a.size(); ++k) a[k] = (a[k] - b[k]) / (2 * kH);
  return a;
}

// Copies len values starting at offset at; the range must lie inside v.
std::vector<double> part(const std::vector<double>& v, size_t at, size_t len) {
  return std::vector<double>(v.begin() + at, v.begin() + at + len);
}

TEST(DmDDb1ProjectedBlocks, OneCentreEnergyEdaInnerLayer) {
  test::dm_arena();
  const Eda e;
  const Mol& m = e.m;
  const int n3 = 3 * m.n, L = m.L, N = Mol::N;
  auto in = [](const Eda& a) { return a.inner(); };
  const std::vector<double> v = e.inner();
  // Multiplicity of each value in a packed 4x4 lower triangle: 1 on the diagonal (indices 0, 2, 5,
  // 9), 2 elsewhere, because one stored value stands for two matrix elements.
  static constexpr double kF[10] = {1, 2, 1, 2, 2, 1, 2, 2, 2, 1};
  // G over each pair-part variable, Gy over each block value (trace convention).
  for (int i = 0; i < m.nt + N; ++i) {
    Eda p = e, s = e;
    if (i < m.nt)
      p.m.x[i] += kH, s.m.x[i] -= kH;
    else
      p.y[i - m.nt] += kH, s.y[i - m.nt] -= kH;
    const double d = (p.inner()[0] - s.inner()[0]) / (2 * kH);
    double a = v[1 + i];
    if (i >= m.nt) {
      // The blocks start at 0, 10, 11, 21 and 22, which follows the atom order in Mol::o and must
      // change with it. For j = 12 the atom is 2 and the offset 11, so kF[1] = 2 applies; j = 10
      // is a one-orbital atom with factor 1.
      const int j = i - m.nt, atom_off = j < 10 ? 0 : j < 11 ? 10 : j < 21 ? 11 : j < 22 ? 21 : 22;
      const bool four = m.o[j < 10 ? 0 : j < 11 ? 1 : j < 21 ? 2 : j < 22 ? 3 : 4] != 0;
      a = v[1 + L + j] * (four ? kF[j - atom_off] : 1);
    }
    EXPECT_NEAR(a, d, kTol * (1 + std::fabs(d))) << i;
  }
  std::vector<double> H(size_t(n3) * (n3 + 1) / 2, 0.0), X(size_t(n3) * L, 0.0), Yy(size_t(n3) * N, 0.0);
  dm_efDDb1h(H.data(), m.x.data(), e.y.data(), m.R, e.cw.data(), m.o, m.n);
  dm_efDDb1x(X.data(), m.x.data(), Yy.data(), e.y.data(), m.R, e.cw.data(), m.o, m.n);
  for (int c = 0; c < n3; ++c) {
    const std::vector<double> d = shift(e, 1, c, 0, 0, 0, in);
    EXPECT_NEAR(v[1 + L + N + c], d[0], kTol * (1 + std::fabs(d[0]))) << c;
    near_all(&X[size_t(c) * L], part(d, 1, L), "efDDb1x", c);
    // No kF factor is needed here: both sides are changes of Gy itself and so share its
    // convention.
    near_all(&Yy[size_t(c) * N], part(d, 1 + L, N), "efDDb1x y", c);
    for (int r = 0; r < n3; ++r) {
      const double h = c >= r ? H[size_t(c) * (c + 1) / 2 + r] : H[size_t(r) * (r + 1) / 2 + c];
      EXPECT_NEAR(h, d[1 + L + N + r], kTol * (1 + std::fabs(h))) << c << " " << r;
    }
  }
  // Along a direction in x and y, and in y alone.
  for (const bool withx : {true, false}) {
    std::vector<double> Z(L, 0.0), Zy(N, 0.0);
    // Null pointers for the x output and x direction request the change along y alone; Zy is then
    // the only result to compare.
    dm_efxDDb1(withx ? Z.data() : nullptr, withx ? m.V.data() : nullptr, m.x.data(), Zy.data(), e.Vy.data(),
               e.y.data(), m.R, e.cw.data(), m.o, m.n, 1);
    const std::vector<double> d = shift(e, 0, 0, withx ? 1 : 0, 1, 0, in);
    if (withx) near_all(Z.data(), part(d, 1, L), "efxDDb1", 0);
    near_all(Zy.data(), part(d, 1 + L, N), "efxDDb1 y", withx);
  }
}

TEST(DmDDb1ProjectedBlocks, OneCentreEnergyEdaOuterLayer) {
  test::dm_arena();
  const Eda e;
  const Mol& m = e.m;
  const int n3 = 3 * m.n, L = m.L;
  auto out = [](const Eda& a) { return a.outer(); };
  const std::vector<double> v = e.outer();
  // A vanishing energy would leave the gradient checks below with little to test.
  EXPECT_GT(std::fabs(v[0]), 1e-3);
  for (int i = 0; i < m.nt + m.n; ++i) {
    Eda p = e, s = e;
    if (i < m.nt)
      p.m.x[i] += kH, s.m.x[i] -= kH;
    else
      p.m.q[i - m.nt] += kH, s.m.q[i - m.nt] -= kH;
    const double d = (p.outer()[0] - s.outer()[0]) / (2 * kH);
    // Slot 0 holds the energy, so pair gradients start at 1 and those for q at 1 + L.
    EXPECT_NEAR(v[i < m.nt ? 1 + i : 1 + L + i - m.nt], d, kTol * (1 + std::fabs(d))) << i;
  }
  std::vector<double> H(size_t(n3) * (n3 + 1) / 2, 0.0), X(size_t(n3) * L, 0.0), Y(size_t(n3) * m.n, 0.0);
  dm_ef0DDb1h(H.data(), m.x.data(), m.q.data(), m.R, e.cw.data(), m.o, m.n);
  dm_ef0DDb1x(X.data(), m.x.data(), Y.data(), m.q.data(), m.R, e.cw.data(), m.o, L, m.n);
  for (int c = 0; c < n3; ++c) {
    const std::vector<double> d = shift(e, 1, c, 0, 0, 0, out);
    EXPECT_NEAR(v[1 + L + m.n + c], d[0], kTol * (1 + std::fabs(d[0]))) << c;
    near_all(&X[size_t(c) * L], part(d, 1, L), "ef0DDb1x", c);
    near_all(&Y[size_t(c) * m.n], part(d, 1 + L, m.n), "ef0DDb1x c", c);
    for (int r = 0; r < n3; ++r) {
      const double h = c >= r ? H[size_t(c) * (c + 1) / 2 + r] : H[size_t(r) * (r + 1) / 2 + c];
      EXPECT_NEAR(h, d[1 + L + m.n + r], kTol * (1 + std::fabs(h))) << c << " " << r;
    }
  }
  // Half the change along (V, qd), added to what is there.
  std::vector<double> Z(L, 1.0), Yk(m.n, 1.0);
  dm_efx0DDb1(Z.data(), m.V.data(), m.x.data(), Yk.data(), m.qd.data(), m.q.data(), m.R, e.cw.data(), m.o, L, m.n, 1);
  std::vector<double> d = shift(e, 0, 0, 1, 0, 1, out);
  // A full derivative of 3 must give 1 + 0.5 * 3 = 2.5. In the block part the derivative is 0, so
  // the starting 1 must survive.
  for (double& t : d) t = 1 + 0.5 * t;
  near_all(Z.data(), part(d, 1, L), "efx0DDb1", 0);
  near_all(Yk.data(), part(d, 1 + L, m.n), "efx0DDb1 c", 0);
}

TEST(DmDDb1ProjectedBlocks, OneCentreEnergyEdaCheckRoutines) {
  test::dm_arena();
  const Eda e;
  const Mol& m = e.m;
  const int n3 = 3 * m.n;
  int count;
  testing::internal::CaptureStdout();
  dm_efDDb1g_test(m.x.data(), e.y.data(), m.R, e.cw.data(), m.o, m.n);
  dm_efxDDb1_test(m.x.data(), m.V.data(), e.y.data(), e.Vy.data(), m.R, e.cw.data(), m.o, m.n, 1, 1);
  dm_ef0DDb1g_test(m.x.data(), m.q.data(), m.R, e.cw.data(), m.o, m.n);
  dm_ef0DDb1h_test(m.x.data(), m.q.data(), m.R, e.cw.data(), m.o, m.n);
  dm_efx0DDb1_test(m.x.data(), m.V.data(), m.q.data(), m.qd.data(), m.R, e.cw.data(), m.o, m.n, 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_LT(largest(out, "max=", &count), 1e-5);
  // Five routines write to one capture. With n3 = 15 the terms are 45 + 2 + 45 + 15 + 2 = 109, so
  // a routine that prints too little shows up here.
  EXPECT_EQ(count, 3 * n3 + 2 + 3 * n3 + n3 + 2);
  EXPECT_LT(largest(out, " (", &count), 1e-6);
  EXPECT_EQ(count, 2 * n3);
}

}  // namespace
}  // namespace qv
