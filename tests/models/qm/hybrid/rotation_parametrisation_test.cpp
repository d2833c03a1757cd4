// The per-atom rotation parametrisation on three blocks (1, 2 and 4
// orbitals) with an energy E = sum W.C + sum C^4 / 4 of the blocks: every
// form gives C0 at zero angles, the exact and second-order forms stay
// orthonormal; block changes, angle gradients and their changes equal
// five-point differences (first derivatives) and second differences
// (curvatures); the second-order curvature is tr(W' C0 X^2); the masks
// count both ways; the distributed forms clear what the process does not
// own; angles come back from the blocks they build.
#include "models/qm/hybrid/rotation_parametrisation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "runtime/arena.hpp"

namespace qv {
namespace {

using Vec = std::vector<double>;
// Block i holds orbitals kOff[i] to kOff[i + 1] - 1. A block of m orbitals has m (m - 1) / 2
// angles, one for each pair, so sizes 1, 2 and 4 give 0 + 1 + 6 = 7 = kNt. The orbitals also
// number 7, but the two counts change differently when kOff changes.
const std::vector<int32_t> kOff{0, 1, 3, 7};
constexpr int kN = 3, kNt = 7;

// SetUp runs again for each test; the static flag keeps memm to one call in the process.
void rotation_arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{16} << 20, 0);
  made = true;
}

// Blocks with a pointer table.
struct Store {
  // b owns the blocks, stored by columns, and p holds the raw pointers passed to the library
  // through w() and r().
  std::vector<Vec> b;
  std::vector<double*> p;
  Store() : b(kN), p(kN) {
    for (int i = 0; i < kN; ++i) {
      const int m = kOff[i + 1] - kOff[i];
      b[i].assign(m * m, 0.0);
      p[i] = b[i].data();
    }
  }
  // The copy needs pointers into its own blocks; copied pointers would still refer to the source.
  Store(const Store& o) : b(o.b), p(kN) {
    for (int i = 0; i < kN; ++i) p[i] = b[i].data();
  }
  // The pointers are taken again because assigning b may replace the storage of the blocks. C0 =
  // orthonormal(g) and L.W = E.W rely on this before they call r().
  Store& operator=(const Store& o) {
    b = o.b;
    for (int i = 0; i < kN; ++i) p[i] = b[i].data();
    return *this;
  }
  double* const* w() { return p.data(); }
  const double* const* r() const { return const_cast<double* const*>(p.data()); }
};

Vec random(std::mt19937& g, int len, double s) {
  std::uniform_real_distribution<double> u(-s, s);
  Vec x(len);
  for (double& y : x) y = u(g);
  return x;
}

// Orthonormal blocks (Gram-Schmidt of random columns).
Store orthonormal(std::mt19937& g) {
  Store s;
  for (int i = 0; i < kN; ++i) {
    const int m = kOff[i + 1] - kOff[i];
    Vec& c = s.b[i];
    c = random(g, m * m, 1.0);
    for (int k = 0; k < m; ++k) {
      for (int j = 0; j < k; ++j) {
        double d = 0.0;
        for (int e = 0; e < m; ++e) d += c[e + k * m] * c[e + j * m];
        for (int e = 0; e < m; ++e) c[e + k * m] -= d * c[e + j * m];
      }
      double r = 0.0;
      for (int e = 0; e < m; ++e) r += c[e + k * m] * c[e + k * m];
      for (int e = 0; e < m; ++e) c[e + k * m] /= std::sqrt(r);
    }
  }
  return s;
}

// E is a sum over single elements, so its derivatives are elementwise too: G = W + C^3, and the
// change of G along Cx is 3 C^2 Cx, where the linear W drops out. With W = 0.5 and c = 2, E = 1 +
// 4 = 5 and G = 0.5 + 8 = 8.5.
struct Energy {
  Store W;
  double operator()(const Store& C) const {
    double E = 0.0;
    for (int i = 0; i < kN; ++i)
      for (size_t e = 0; e < C.b[i].size(); ++e) {
        const double c = C.b[i][e];
        E += W.b[i][e] * c + 0.25 * c * c * c * c;
      }
    return E;
  }
  Store G(const Store& C) const {
    // The copy only supplies the block sizes; each element is overwritten below.
    Store g(C);
    for (int i = 0; i < kN; ++i)
      for (size_t e = 0; e < C.b[i].size(); ++e) g.b[i][e] = W.b[i][e] + std::pow(C.b[i][e], 3);
    return g;
  }
  Store Gx(const Store& C, const Store& Cx) const {
    Store g(C);
    for (int i = 0; i < kN; ++i)
      for (size_t e = 0; e < C.b[i].size(); ++e) g.b[i][e] = 3.0 * C.b[i][e] * C.b[i][e] * Cx.b[i][e];
    return g;
  }
};

const double kH = 1e-3;
// Five-point first derivative at 0. For f(s) = s it gives (16 h - 4 h) / (12 h) = 1, and for s^3
// it gives 16 h^3 - 16 h^3 = 0, so the error is of order h^4.
double d1(const std::function<double(double)>& f) {
  return (8.0 * (f(kH) - f(-kH)) - (f(2 * kH) - f(-2 * kH))) / (12.0 * kH);
}

Vec along(const Vec& t, const Vec& x, double s) {
  Vec u(t);
  for (int k = 0; k < kNt; ++k) u[k] += s * x[k];
  return u;
}

class QmHybridRotations : public testing::Test {
 protected:
  void SetUp() override {
    rotation_arena();
    C0 = orthonormal(g);
    E.W = Store();
    for (int i = 0; i < kN; ++i) E.W.b[i] = random(g, static_cast<int>(E.W.b[i].size()), 1.0);
    // The draws run left to right from one generator; changing their order or number changes the
    // data of every test. t is the point at which derivatives are taken, x and y are directions.
    t = random(g, kNt, 0.8), x = random(g, kNt, 1.0), y = random(g, kNt, 1.0);
  }
  std::mt19937 g{21};
  Store C0;
  Energy E;
  Vec t, x, y;
  // Null for both the change and its direction asks for the blocks alone. The difference checks
  // call this again at each shifted set of angles.
  Store exact(const Vec& a) const {
    Store C;
    qm_Ctaa_1p(C.w(), nullptr, C0.r(), a.data(), nullptr, kOff.data(), kN);
    return C;
  }
  Store third(const Vec& a) const {
    Store C;
    qm_Ct3aa_1p(C.w(), C0.r(), a.data(), kOff.data(), kN);
    return C;
  }
};

TEST_F(QmHybridRotations, FormsAtZeroAndOrthonormality) {
  const Vec zero(kNt, 0.0);
  Store A, B, C;
  qm_Ctaa_1p(A.w(), nullptr, C0.r(), zero.data(), nullptr, kOff.data(), kN);
  qm_Ct2aa_1p(B.w(), C0.r(), zero.data(), kOff.data(), kN);
  qm_Ct3aa_1p(C.w(), C0.r(), zero.data(), kOff.data(), kN);
  for (int i = 0; i < kN; ++i)
    for (size_t e = 0; e < C0.b[i].size(); ++e) {
      EXPECT_NEAR(A.b[i][e], C0.b[i][e], 1e-15);
      EXPECT_NEAR(B.b[i][e], C0.b[i][e], 1e-14);
      EXPECT_NEAR(C.b[i][e], C0.b[i][e], 1e-15);
    }
  qm_Ctaa_1p(A.w(), nullptr, C0.r(), t.data(), nullptr, kOff.data(), kN);
  qm_Ct2aa_1p(B.w(), C0.r(), t.data(), kOff.data(), kN);
  // Only the exact and second-order forms are tested for orthonormal columns; the third-order
  // result C is left out.
  for (const Store* S : {&A, &B})
    for (int i = 0; i < kN; ++i) {
      const int m = kOff[i + 1] - kOff[i];
      for (int a = 0; a < m; ++a)
        for (int b = 0; b < m; ++b) {
          double s = 0.0;
          for (int e = 0; e < m; ++e) s += S->b[i][e + a * m] * S->b[i][e + b * m];
          EXPECT_NEAR(s, a == b ? 1.0 : 0.0, 1e-13);
        }
    }
  // The output may be the input store.
  Store D(C0);
  qm_Ctaa_1p(D.w(), nullptr, D.r(), t.data(), nullptr, kOff.data(), kN);
  for (int i = 0; i < kN; ++i)
    for (size_t e = 0; e < D.b[i].size(); ++e) EXPECT_NEAR(D.b[i][e], A.b[i][e], 1e-15);
}

TEST_F(QmHybridRotations, BlockChangesAreDifferences) {
  Store C, Cx, Cx0, Cx3, Cxx, Cxx3;
  // One call returns the blocks at t and their change along x; the next ones take the change at
  // zero angles, or along y at t.
  qm_Ctaa_1p(C.w(), Cx.w(), C0.r(), t.data(), x.data(), kOff.data(), kN);
  qm_Cxaa_1p(Cx0.w(), C0.r(), x.data(), kOff.data(), kN);
  qm_Cx3aa_1p(Cx3.w(), C0.r(), y.data(), t.data(), kOff.data(), kN);
  qm_Cxxaa_1p(Cxx.w(), C0.r(), x.data(), y.data(), kOff.data(), kN);
  // With null in place of the angles the change is taken at zero, so it has to agree with Cxx.
  qm_Cxx3aa_1p(Cxx3.w(), C0.r(), x.data(), y.data(), nullptr, kOff.data(), kN);
  const Vec zero(kNt, 0.0);
  for (int i = 0; i < kN; ++i)
    for (size_t e = 0; e < C.b[i].size(); ++e) {
      EXPECT_NEAR(Cx.b[i][e], d1([&](double s) { return exact(along(t, x, s)).b[i][e]; }), 1e-10);
      EXPECT_NEAR(Cx0.b[i][e], d1([&](double s) { return exact(along(zero, x, s)).b[i][e]; }), 1e-10);
      EXPECT_NEAR(Cx3.b[i][e], d1([&](double s) { return third(along(t, y, s)).b[i][e]; }), 1e-10);
      // The mixed second derivative of the exponential form at zero.
      auto mixed = [&](double a, double b) { return third(along(along(zero, x, a), y, b)).b[i][e]; };
      const double h = 1e-3;
      // Four-corner mixed difference: for f = a b it gives 4 h^2 / (4 h^2) = 1, while terms in a
      // or b alone, and a^2 b, cancel.
      const double want = (mixed(h, h) - mixed(h, -h) - mixed(-h, h) + mixed(-h, -h)) / (4 * h * h);
      EXPECT_NEAR(Cxx.b[i][e], want, 1e-6);
      EXPECT_NEAR(Cxx3.b[i][e], Cxx.b[i][e], 1e-15);
    }
  // x = 0: no change.
  qm_Ctaa_1p(C.w(), Cx.w(), C0.r(), t.data(), zero.data(), kOff.data(), kN);
  // Exact zeros are required here, not merely small values.
  for (int i = 0; i < kN; ++i)
    for (double v : Cx.b[i]) EXPECT_EQ(v, 0.0);
  // At zero angles the third-order form has the same first-order change as the exact form.
  qm_Cx3aa_1p(Cx3.w(), C0.r(), x.data(), zero.data(), kOff.data(), kN);
  for (int i = 0; i < kN; ++i)
    for (size_t e = 0; e < Cx3.b[i].size(); ++e) EXPECT_NEAR(Cx3.b[i][e], Cx0.b[i][e], 1e-15);
}

TEST_F(QmHybridRotations, AngleGradientsAreDifferences) {
  const Vec zero(kNt, 0.0);
  // Process 0 owns every block, so the distributed qm_Gtaa returns all the angles.
  const std::vector<int32_t> owner(kN, 0);
  // At zero angles, the exact form.
  Vec g0(kNt, 0.0), gt(kNt), g3(kNt);
  qm_Gaa_1p(g0.data(), E.G(C0).r(), C0.r(), kOff.data(), kN);
  // At finite angles, the exact and the third-order form.
  qm_Gtaa(gt.data(), nullptr, E.G(exact(t)).r(), nullptr, C0.r(), t.data(), nullptr, kOff.data(), owner.data(), kN);
  qm_Gt3aa_1p(g3.data(), E.G(third(t)).r(), C0.r(), t.data(), kOff.data(), kN);
  for (int k = 0; k < kNt; ++k) {
    // A unit step in angle k, so the difference of E along u is the k-th component of the
    // gradient.
    Vec u(kNt, 0.0);
    u[k] = 1.0;
    EXPECT_NEAR(g0[k], d1([&](double s) { return E(exact(along(zero, u, s))); }), 1e-9) << k;
    EXPECT_NEAR(gt[k], d1([&](double s) { return E(exact(along(t, u, s))); }), 1e-9) << k;
    EXPECT_NEAR(g3[k], d1([&](double s) { return E(third(along(t, u, s))); }), 1e-9) << k;
  }
  // The change of the exact form's gradient along x: at zero and at t.
  Store Cx;
  qm_Cxaa_1p(Cx.w(), C0.r(), x.data(), kOff.data(), kN);
  // gx starts at 7.0, so a call that added to it instead of setting it would fail the comparison
  // below.
  Vec gx(kNt, 7.0), gtx(kNt), gtt(kNt);
  // Two inputs are needed: the change of G along Cx carries the curvature of E, and G itself
  // multiplies the curvature of the blocks in the angles.
  qm_Gxaa_1p(gx.data(), E.Gx(C0, Cx).r(), E.G(C0).r(), C0.r(), x.data(), kOff.data(), kN);
  Store C, Cxt;
  qm_Ctaa_1p(C.w(), Cxt.w(), C0.r(), t.data(), x.data(), kOff.data(), kN);
  qm_Gtaa(gtt.data(), gtx.data(), E.G(C).r(), E.Gx(C, Cxt).r(), C0.r(), t.data(), x.data(), kOff.data(), owner.data(),
          kN);
  // The analytic gradient is recomputed at shifted angles, with G taken at the shifted blocks;
  // differencing it gives the second derivatives.
  auto grad = [&](const Vec& a, int k) {
    Vec q(kNt);
    qm_Gtaa(q.data(), nullptr, E.G(exact(a)).r(), nullptr, C0.r(), a.data(), nullptr, kOff.data(), owner.data(), kN);
    return q[k];
  };
  for (int k = 0; k < kNt; ++k) {
    EXPECT_NEAR(gx[k], d1([&](double s) { return grad(along(zero, x, s), k); }), 1e-8) << k;
    EXPECT_NEAR(gtx[k], d1([&](double s) { return grad(along(t, x, s), k); }), 1e-8) << k;
  }
}

TEST_F(QmHybridRotations, CurvaturesOfTheExponentialForms) {
  // A linear energy: G = W whatever the blocks, so only the forms curve.
  Energy L;
  // The assignment also gives L.W its own pointer table, so W.r() below reads the blocks of L.
  L.W = E.W;
  const Store& W = L.W;
  const Vec zero(kNt, 0.0);
  Vec g2(kNt, 0.0), g3(kNt, 0.0), gxx(kNt, 0.0), g3y(kNt, 0.0);
  qm_Gx2aa_1p(g2.data(), W.r(), C0.r(), x.data(), kOff.data(), kN);
  qm_Gx3aa_1p(g3.data(), W.r(), C0.r(), x.data(), nullptr, kOff.data(), kN);
  // x . A((X'P + PX')/2) = tr(W' C0 X^2), the second derivative along x.
  double xg = 0.0;
  // x . g2 is the second derivative of the energy along x. The same number comes from contracting
  // W with the second change of the blocks, computed below with x as both directions.
  for (int k = 0; k < kNt; ++k) {
    xg += x[k] * g2[k];
    EXPECT_NEAR(g3[k], g2[k], 1e-15);
  }
  Store C2;
  qm_Cxxaa_1p(C2.w(), C0.r(), x.data(), x.data(), kOff.data(), kN);
  double want = 0.0;
  for (int i = 0; i < kN; ++i)
    for (size_t e = 0; e < W.b[i].size(); ++e) want += W.b[i][e] * C2.b[i][e];
  EXPECT_NEAR(xg, want, 1e-13);
  // The third-order gradient's change along y at t, and its second
  // derivative at zero.
  qm_Gx3aa_1p(g3y.data(), W.r(), C0.r(), y.data(), t.data(), kOff.data(), kN);
  qm_Gxx3aa_1p(gxx.data(), W.r(), C0.r(), x.data(), y.data(), kOff.data(), kN);
  // W goes in unchanged at every set of angles, because a linear energy has a constant G.
  auto grad = [&](const Vec& a, int k) {
    Vec q(kNt);
    qm_Gt3aa_1p(q.data(), W.r(), C0.r(), a.data(), kOff.data(), kN);
    return q[k];
  };
  for (int k = 0; k < kNt; ++k) {
    EXPECT_NEAR(g3y[k], d1([&](double s) { return grad(along(t, y, s), k); }), 1e-9) << k;
    auto mixed = [&](double a, double b) { return grad(along(along(zero, x, a), y, b), k); };
    const double h = 1e-3;
    EXPECT_NEAR(gxx[k], (mixed(h, h) - mixed(h, -h) - mixed(-h, h) + mixed(-h, -h)) / (4 * h * h), 1e-6) << k;
  }
}

TEST_F(QmHybridRotations, MasksAndDistributedForms) {
  // Groups of the 7 orbitals: 0 | 1 1 | 2 2 3 3 (second int32 of each pair).
  const std::vector<int32_t> map{0, 0, 0, 1, 1, 1, 2, 2, 3, 2, 4, 3, 5, 3};
  Vec a(kNt, 1.0);
  const int same = qm_t0Caa(a.data(), kOff.data(), map.data(), nullptr, kN, 0);
  EXPECT_EQ(same, 3);  // (1, 2) of block 1; (0, 1) and (2, 3) of block 2
  std::vector<int32_t> list(kNt);
  EXPECT_EQ(qm_it0Caa(list.data(), kOff.data(), map.data(), nullptr, kN, 0), 3);
  // Angle 0 is the single pair of block 1. Angles 1 to 6 belong to block 2, with its pair (0, 1)
  // first and (2, 3) last.
  EXPECT_EQ(list[0], 0);
  EXPECT_EQ(list[1], 1);
  EXPECT_EQ(list[2], 6);
  for (int k : {0, 1, 6}) EXPECT_EQ(a[k], 0.0);
  // The last argument 1 counts the other pairs: 7 - 3 = 4.
  EXPECT_EQ(qm_it0Caa(list.data(), kOff.data(), map.data(), map.data(), kN, 1), kNt - same);
  // Block 1 owned by another process: cleared here.
  const std::vector<int32_t> owner{0, 1, 0};
  Store C, Cx, D;
  qm_Ctaa(C.w(), Cx.w(), C0.r(), t.data(), x.data(), kOff.data(), owner.data(), kN);
  qm_Ctaa_1p(D.w(), nullptr, C0.r(), t.data(), nullptr, kOff.data(), kN);
  for (int i = 0; i < kN; ++i)
    for (size_t e = 0; e < C.b[i].size(); ++e) EXPECT_EQ(C.b[i][e], i == 1 ? 0.0 : D.b[i][e]);
  // gg starts at 5.0, so the zero expected for the block of the other process must have been
  // written by the call.
  Vec gg(kNt, 5.0), g1(kNt, 0.0);
  qm_Gaa(gg.data(), E.G(C0).r(), C0.r(), kOff.data(), owner.data(), kN);
  qm_Gaa_1p(g1.data(), E.G(C0).r(), C0.r(), kOff.data(), kN);
  // Block 0 has one orbital and no angle, so angle 0 belongs to block 1, the one not owned here.
  for (int k = 0; k < kNt; ++k) EXPECT_EQ(gg[k], k == 0 ? 0.0 : g1[k]);
  // Angles back from the blocks (small angles come back as they were).
  const Vec s = random(g, kNt, 0.5);
  // With identity blocks as the start, R is the rotation itself, which is what qm_tCaa needs: it
  // is given no reference blocks.
  Store I;
  for (int i = 0; i < kN; ++i) {
    const int m = kOff[i + 1] - kOff[i];
    for (int e = 0; e < m; ++e) I.b[i][e + e * m] = 1.0;
  }
  Store R;
  qm_Ctaa_1p(R.w(), nullptr, I.r(), s.data(), nullptr, kOff.data(), kN);
  Vec back(kNt, 9.0);
  // Every block is owned here, unlike in owner above, so that all seven angles can be compared.
  const std::vector<int32_t> mine(kN, 0);
  qm_tCaa(back.data(), R.r(), kOff.data(), mine.data(), kN);
  for (int k = 0; k < kNt; ++k) EXPECT_NEAR(back[k], s[k], 1e-13);
}

}  // namespace
}  // namespace qv
