// The second-order occupied-virtual correction against central differences:
// the non-canonical kernel's D1, D2 and coefficient gradient are the
// derivatives of its energy along random changes of F, G and C, and its
// change kernel is the derivative of those outputs; the canonical kernel
// and the spin assemblies agree with the non-canonical kernel at orbitals
// that diagonalise G, and the energy is the closed form sum -F_ai^2 / d.
#include "models/qm/single_process/second_order_vo.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "numlib/numerics/jacobi.hpp"
#include "runtime/arena.hpp"

namespace qv::second_order_vo_test {
namespace {

using Vec = std::vector<double>;
// All matrices here are kN x kN. Symmetric ones are stored packed by rows of the lower triangle,
// element (i, j) with i >= j at i(i + 1)/2 + j, which gives kP = 21 numbers for kN = 6.
constexpr int kN = 6;
constexpr int kP = kN * (kN + 1) / 2;
constexpr int kNN = kN * kN;

// The static flag lets each test call this first, so a test also runs alone, while memm is called
// once per process.
void arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{16} << 20, 0);
  made = true;
}

// Uniform numbers in [-s, s). The generator is passed by reference, so successive calls continue
// one sequence: adding or reordering calls in a test changes all data drawn after them.
Vec random(std::mt19937& g, int len, double s) {
  std::uniform_real_distribution<double> r(-s, s);
  Vec x(len);
  for (double& y : x) y = r(g);
  return x;
}

// Off-diagonal elements count twice because the packed form holds one of each equal pair. D1 and
// D2 must therefore hold plain matrix elements, not doubled ones, for this trace to be a
// directional derivative.
double trp(const Vec& A, const Vec& B) {  // tr(A B), both packed over kN
  double s = 0.0;
  // The inner loop leaves k on the diagonal element and the outer ++k steps past it: for i = 1, k
  // is 1 at (1,0), then 2 at (1,1), and row 2 starts at 3.
  for (int i = 0, k = 0; i < kN; ++i, ++k) {
    for (int j = 0; j < i; ++j, ++k) s += 2.0 * A[k] * B[k];
    s += A[k] * B[k];
  }
  return s;
}

double dotv(const Vec& a, const Vec& b) {
  double s = 0.0;
  for (size_t i = 0; i < a.size(); ++i) s += a[i] * b[i];
  return s;
}

// G with well separated eigenvalues, and its eigenvectors (ascending).
void canonical_set(std::mt19937& g, Vec& G, Vec& C, Vec& e) {
  // The diagonal runs -1.00, -0.55, -0.10, 0.35, 0.80, 1.25. Steps of 0.45 against noise of at
  // most 0.1 keep the levels apart, so the denominators e[a] - e[i] stay well away from zero.
  G = random(g, kP, 0.1);
  for (int i = 0; i < kN; ++i) G[i * (i + 1) / 2 + i] += -1.0 + 0.45 * i;
  // The diagonaliser gets a copy to work on, as the caller needs G itself next to its
  // eigenvectors. Orbital k is the run of kN numbers starting at C[k * kN].
  Vec A(G);
  C.assign(kNN, 0.0), e.assign(kN, 0.0);
  jacdiag(A.data(), C.data(), e.data(), kN, 0);
}

// Every member starts at zero, so a fresh Out gives the same result whether a kernel sets its
// outputs or adds to them.
struct Out {
  double E2 = 0.0;
  Vec D1 = Vec(kP), D2 = Vec(kP), W = Vec(kNN);
};

// One spin with the first o orbitals occupied and the rest virtual. No orbital energies are
// passed: the result depends on F, G and C alone, which is what allows G and C to be varied
// independently.
Out nonc(const Vec& F, const Vec& G, const Vec& C, int o) {
  Out r;
  qm_E2vo1B_1p(&r.E2, r.D1.data(), r.D2.data(), r.W.data(), F.data(), G.data(), C.data(), o, kN);
  return r;
}

// By the chain rule the change of the energy is tr(D1 dF) + tr(D2 dG) + sum W dC. Each term is
// tested separately along one random direction, so a failure points to one output.
TEST(QmSecondOrderVo, NonCanonicalDerivativesAreCentralDifferences) {
  arena();
  std::mt19937 g(5);
  for (int o : {1, 2, 4}) {
    Vec G, C, e;
    canonical_set(g, G, C, e);
    Vec F = random(g, kP, 0.3);
    // Off the canonical point: a random change of the orbitals.
    Vec Cr = random(g, kNN, 0.1);
    // The orbitals are now neither orthonormal nor eigenvectors of G, so terms that vanish at the
    // canonical point take part in the test.
    for (int k = 0; k < kNN; ++k) C[k] += Cr[k];
    const Out a = nonc(F, G, C, o);
    const Vec dF = random(g, kP, 1.0), dG = random(g, kP, 1.0), dC = random(g, kNN, 1.0);
    const double h = 1e-3;
    // Moves one argument by s along its direction and leaves the other two at the base point; 0 is
    // F, 1 is G, 2 is C.
    auto at = [&](double s, int which) {
      Vec F1(F), G1(G), C1(C);
      if (which == 0)
        for (int k = 0; k < kP; ++k) F1[k] += s * dF[k];
      if (which == 1)
        for (int k = 0; k < kP; ++k) G1[k] += s * dG[k];
      if (which == 2)
        for (int k = 0; k < kNN; ++k) C1[k] += s * dC[k];
      return nonc(F1, G1, C1, o).E2;
    };
    // Five-point differences (error h^4).
    auto d1 = [&](int which) {
      // The weights cancel the cubic term: for f = x^3 the bracket is 8 * 2h^3 - 16h^3 = 0, and
      // for f = x it is 16h - 4h = 12h, giving 1.
      return (8.0 * (at(h, which) - at(-h, which)) - (at(2 * h, which) - at(-2 * h, which))) / (12.0 * h);
    };
    const double want[3] = {d1(0), d1(1), d1(2)};
    EXPECT_NEAR(trp(a.D1, dF), want[0], 1e-8) << o;
    EXPECT_NEAR(trp(a.D2, dG), want[1], 1e-8) << o;
    EXPECT_NEAR(dotv(a.W, dC), want[2], 1e-8) << o;
    // A derivative near zero would also be matched by a kernel that writes nothing, so the
    // reference itself must be clearly non-zero.
    for (double w : want) EXPECT_GT(std::fabs(w), 1e-3) << o;
  }
}

TEST(QmSecondOrderVo, CanonicalKernelIsTheClosedForm) {
  arena();
  std::mt19937 g(7);
  Vec G, C, e;
  canonical_set(g, G, C, e);
  const Vec F = random(g, kP, 0.3);
  const int o = 2, v = kN - o;
  Out c;
  // The occupied and virtual blocks of W, C and e go in as separate pointers. Placing the virtual
  // block o * kN after the occupied one makes W a single kN x kN array that compares element by
  // element with the non-canonical result.
  qm_E2vo1_1p(&c.E2, c.D1.data(), c.D2.data(), c.W.data(), c.W.data() + o * kN, F.data(), G.data(), C.data(),
              C.data() + o * kN, e.data(), e.data() + o, o, v, kN);
  double E = 0.0;
  for (int i = 0; i < o; ++i)
    for (int a = o; a < kN; ++a) {
      double fai = 0.0;
      for (int mu = 0; mu < kN; ++mu)
        for (int nu = 0; nu < kN; ++nu) {
          // F is read from its lower triangle whichever index is larger: mu = 1, nu = 3 gives 3 *
          // 4 / 2 + 1 = 7.
          const int k = mu >= nu ? mu * (mu + 1) / 2 + nu : nu * (nu + 1) / 2 + mu;
          fai += C[a * kN + mu] * F[k] * C[i * kN + nu];
        }
      // The energies ascend and a lies above i, so the denominator is positive and no pair can
      // raise the energy.
      E -= fai * fai / (e[a] - e[i]);
    }
  EXPECT_NEAR(c.E2, E, 1e-13);
  // At eigenvectors of G the general kernel must reproduce the canonical one, although it is never
  // given the energies e.
  const Out b = nonc(F, G, C, o);
  EXPECT_NEAR(b.E2, E, 1e-12);
  for (int k = 0; k < kP; ++k) {
    EXPECT_NEAR(c.D1[k], b.D1[k], 1e-11);
    EXPECT_NEAR(c.D2[k], b.D2[k], 1e-11);
  }
  for (int k = 0; k < kNN; ++k) EXPECT_NEAR(c.W[k], b.W[k], 1e-11);
  // No occupied or no virtual orbitals: nothing.
  Out z;
  // D1 is filled with ones so that exact zeros afterwards prove the kernel clears its output even
  // with nothing to sum. With o = 0 the occupied block is empty, hence the same pointers serve for
  // both blocks.
  z.D1.assign(kP, 1.0);
  qm_E2vo1_1p(&z.E2, z.D1.data(), z.D2.data(), z.W.data(), z.W.data(), F.data(), G.data(), C.data(), C.data(), e.data(),
              e.data(), 0, kN, kN);
  EXPECT_EQ(z.E2, 0.0);
  for (double x : z.D1) EXPECT_EQ(x, 0.0);
}

// The change kernel takes the perturbations Fx, Gx and Cx together and returns the first-order
// change of D1, D2 and W at the point F, G, C.
TEST(QmSecondOrderVo, ChangesAreCentralDifferencesOfTheOutputs) {
  arena();
  std::mt19937 g(11);
  for (int o : {1, 3}) {
    Vec G, C, e;
    canonical_set(g, G, C, e);
    const Vec F = random(g, kP, 0.3);
    Vec Cr = random(g, kNN, 0.1);
    for (int k = 0; k < kNN; ++k) C[k] += Cr[k];
    const Vec Fx = random(g, kP, 1.0), Gx = random(g, kP, 1.0), Cx = random(g, kNN, 1.0);
    Vec D1x(kP), D2x(kP), Wx(kNN);
    qm_E2vo1xB_1p(D1x.data(), D2x.data(), Wx.data(), Fx.data(), Gx.data(), Cx.data(), F.data(), G.data(), C.data(), o,
                  kN);
    const double h = 1e-3;
    // All three inputs move with the same s, since the change kernel returns the sum of their
    // effects in one call. The whole Out is kept because every element is differenced.
    auto at = [&](double s) {
      Vec F1(F), G1(G), C1(C);
      for (int k = 0; k < kP; ++k) F1[k] += s * Fx[k], G1[k] += s * Gx[k];
      for (int k = 0; k < kNN; ++k) C1[k] += s * Cx[k];
      return nonc(F1, G1, C1, o);
    };
    // Five-point differences (error h^4).
    const Out p = at(h), m = at(-h), p2 = at(2 * h), m2 = at(-2 * h);
    // The five-point formula for one element k; the arguments are the outputs at h, -h, 2h and
    // -2h, in that order.
    auto d1 = [&](const Vec& a, const Vec& b, const Vec& a2, const Vec& b2, int k) {
      return (8.0 * (a[k] - b[k]) - (a2[k] - b2[k])) / (12.0 * h);
    };
    double big = 0.0;
    for (int k = 0; k < kP; ++k) {
      EXPECT_NEAR(D1x[k], d1(p.D1, m.D1, p2.D1, m2.D1, k), 1e-8) << o << " D1 " << k;
      EXPECT_NEAR(D2x[k], d1(p.D2, m.D2, p2.D2, m2.D2, k), 1e-8) << o << " D2 " << k;
      big = std::max(big, std::fabs(D2x[k]));
    }
    for (int k = 0; k < kNN; ++k) EXPECT_NEAR(Wx[k], d1(p.W, m.W, p2.W, m2.W, k), 1e-8) << o << " W " << k;
    EXPECT_GT(big, 1e-3);
  }
}

// The spin assemblies at orbitals that diagonalise G, against the
// non-canonical kernel per spin (the unrestricted form, both spins
// occupied + virtual = all orbitals) and the restricted form's Fock
// derivatives and closed-form energy.
TEST(QmSecondOrderVo, SpinAssemblies) {
  arena();
  std::mt19937 g(13);
  Vec G, C, e;
  canonical_set(g, G, C, e);
  const Vec Fc = random(g, kP, 0.3), Fs = random(g, kP, 0.1);
  const int nc = 2, ns = 1;
  Vec Fa(kP), Fb(kP);
  // Fc is the mean of the spin matrices and Fs half their difference. Hence tr(Da dFa) + tr(Db
  // dFb) = tr((Da + Db) dFc) + tr((Da - Db) dFs), which is why D1 is checked against a sum and P1s
  // against a difference.
  for (int k = 0; k < kP; ++k) Fa[k] = Fc[k] + Fs[k], Fb[k] = Fc[k] - Fs[k];
  // Runs the assembly for form 0 (unrestricted) or 1 (restricted). The arrays are cleared here but
  // E2 is not, so r should be a fresh Out.
  auto assembly = [&](const Vec& fc, const Vec& fs, int form, Out& r, Vec& P1s) {
    r.D1.assign(kP, 0.0), r.D2.assign(kP, 0.0), r.W.assign(kNN, 0.0), P1s.assign(kP, 0.0);
    qm_E2vo_1p(&r.E2, r.D1.data(), P1s.data(), r.D2.data(), r.W.data(), fc.data(), fs.data(), G.data(), C.data(),
               e.data(), nc, ns, kN, form);
  };
  // Unrestricted: alpha closed+open -> virtual, beta closed -> open+virtual.
  Out u;
  Vec P1s;
  assembly(Fc, Fs, 0, u, P1s);
  // With nc = 2 and ns = 1, alpha has 3 occupied orbitals and beta 2, both out of the same set C.
  const Out a = nonc(Fa, G, C, nc + ns), b = nonc(Fb, G, C, nc);
  EXPECT_NEAR(u.E2, a.E2 + b.E2, 1e-12);
  for (int k = 0; k < kP; ++k) {
    EXPECT_NEAR(u.D1[k], a.D1[k] + b.D1[k], 1e-11);
    EXPECT_NEAR(P1s[k], a.D1[k] - b.D1[k], 1e-11);
    EXPECT_NEAR(u.D2[k], a.D2[k] + b.D2[k], 1e-11);
  }
  // The assembly's coefficient gradient is the mean of the two spins, whereas the densities above
  // are sums; the factor 0.5 must be kept by callers that combine them.
  for (int k = 0; k < kNN; ++k) EXPECT_NEAR(u.W[k], 0.5 * (a.W[k] + b.W[k]), 1e-11);

  // Restricted: the closed form and the Fock derivatives.
  Out r;
  assembly(Fc, Fs, 1, r, P1s);
  // Returns the whole pair term F_ai^2 / (e_a - e_i), not the matrix element.
  auto fai = [&](const Vec& F, int i, int a2) {
    double s = 0.0;
    for (int mu = 0; mu < kN; ++mu)
      for (int nu = 0; nu < kN; ++nu) {
        const int k = mu >= nu ? mu * (mu + 1) / 2 + nu : nu * (nu + 1) / 2 + mu;
        s += C[a2 * kN + mu] * F[k] * C[i * kN + nu];
      }
    return s * s / (e[a2] - e[i]);
  };
  // Closed to virtual uses Fc for both spins, where the unrestricted form has Fa^2 + Fb^2 = 2 Fc^2
  // + 2 Fs^2. With elements Fc = 0.3 and Fs = 0.1 that is 0.18 here against 0.20 there, so the two
  // forms differ for open shells.
  double E = 0.0;
  for (int i = 0; i < nc; ++i)
    for (int a2 = nc + ns; a2 < kN; ++a2) E -= 2.0 * fai(Fc, i, a2);
  for (int i = nc; i < nc + ns; ++i)
    for (int a2 = nc + ns; a2 < kN; ++a2) E -= fai(Fa, i, a2);
  for (int i = 0; i < nc; ++i)
    for (int a2 = nc; a2 < nc + ns; ++a2) E -= fai(Fb, i, a2);
  EXPECT_NEAR(r.E2, E, 1e-12);
  const Vec dFc = random(g, kP, 1.0), dFs = random(g, kP, 1.0);
  const double h = 1e-4;
  // Orbitals and energies stay fixed, so the energy is quadratic in the step and the central
  // difference has only rounding error.
  auto at = [&](double s) {
    Vec fc(Fc), fs(Fs), q;
    for (int k = 0; k < kP; ++k) fc[k] += s * dFc[k], fs[k] += s * dFs[k];
    Out t;
    assembly(fc, fs, 1, t, q);
    return t.E2;
  };
  EXPECT_NEAR(trp(r.D1, dFc) + trp(P1s, dFs), (at(h) - at(-h)) / (2 * h), 1e-8);

  // Closed shell: both forms agree, the spin density untouched.
  const Vec zero(kP, 0.0);
  Out r0, u0;
  Vec s0, s1;
  // Three closed orbitals, no open one and Fs = 0, so both spins see the same matrix Fc.
  auto closed = [&](int form, Out& t, Vec& q) {
    t.D1.assign(kP, 0.0), t.D2.assign(kP, 0.0), t.W.assign(kNN, 0.0), q.assign(kP, 0.0);
    qm_E2vo_1p(&t.E2, t.D1.data(), q.data(), t.D2.data(), t.W.data(), Fc.data(), zero.data(), G.data(), C.data(),
               e.data(), 3, 0, kN, form);
  };
  closed(1, r0, s0);
  closed(0, u0, s1);
  EXPECT_NEAR(r0.E2, u0.E2, 1e-13);
  for (int k = 0; k < kP; ++k) {
    // Exact equality: the spin density must keep the zeros assigned before the call, not merely
    // come out small.
    EXPECT_EQ(s0[k], 0.0);
    EXPECT_NEAR(r0.D2[k], u0.D2[k], 1e-13);
  }
  for (int k = 0; k < kNN; ++k) EXPECT_NEAR(r0.W[k], u0.W[k], 1e-13);
}

// The assembled changes: the unrestricted form against the non-canonical
// change kernel per spin, the restricted form's Fock part against central
// differences of the assembly; no perturbations write nothing.
TEST(QmSecondOrderVo, AssembledChanges) {
  arena();
  std::mt19937 g(17);
  Vec G, C, e;
  canonical_set(g, G, C, e);
  const Vec Fc = random(g, kP, 0.3), Fs = random(g, kP, 0.1);
  // K perturbations are stored one after another: number k starts at k * kP in the packed arrays
  // and at k * kNN in the coefficient arrays.
  const int nc = 2, ns = 1, K = 2;
  const Vec Fcx = random(g, K * kP, 1.0), Fsx = random(g, K * kP, 1.0), Gx = random(g, K * kP, 1.0),
            Cx = random(g, K * kNN, 1.0);
  Vec P1x(K * kP, 0.0), P1sx(K * kP, 0.0), P2x(K * kP, 0.0), Wx(K * kNN, 0.0);
  // The argument before the form is the number of perturbations. It is 0 here, and P1x must keep
  // its zeros; the same arrays then serve the real call.
  qm_E2vox_1p(P1x.data(), P1sx.data(), P2x.data(), Wx.data(), Fcx.data(), Fsx.data(), Gx.data(), Cx.data(), Fc.data(),
              Fs.data(), G.data(), C.data(), e.data(), nc, ns, kN, 0, 0);
  for (double x : P1x) EXPECT_EQ(x, 0.0);
  qm_E2vox_1p(P1x.data(), P1sx.data(), P2x.data(), Wx.data(), Fcx.data(), Fsx.data(), Gx.data(), Cx.data(), Fc.data(),
              Fs.data(), G.data(), C.data(), e.data(), nc, ns, kN, K, 0);
  for (int k = 0; k < K; ++k) {
    Vec Fa(kP), Fb(kP), Fax(kP), Fbx(kP), g1(Gx.begin() + k * kP, Gx.begin() + (k + 1) * kP),
        c1(Cx.begin() + k * kNN, Cx.begin() + (k + 1) * kNN);
    for (int q = 0; q < kP; ++q) {
      // The changes split into spins exactly as the matrices do, because the split is linear.
      Fa[q] = Fc[q] + Fs[q], Fb[q] = Fc[q] - Fs[q];
      Fax[q] = Fcx[k * kP + q] + Fsx[k * kP + q], Fbx[q] = Fcx[k * kP + q] - Fsx[k * kP + q];
    }
    Vec a1(kP), a2(kP), aw(kNN), b1(kP), b2(kP), bw(kNN);
    // Alpha has nc + ns occupied orbitals and beta nc. Both get the same g1 and c1, as the two
    // spins share one set of orbitals.
    qm_E2vo1xB_1p(a1.data(), a2.data(), aw.data(), Fax.data(), g1.data(), c1.data(), Fa.data(), G.data(), C.data(),
                  nc + ns, kN);
    qm_E2vo1xB_1p(b1.data(), b2.data(), bw.data(), Fbx.data(), g1.data(), c1.data(), Fb.data(), G.data(), C.data(), nc,
                  kN);
    for (int q = 0; q < kP; ++q) {
      EXPECT_NEAR(P1x[k * kP + q], a1[q] + b1[q], 1e-10);
      EXPECT_NEAR(P1sx[k * kP + q], a1[q] - b1[q], 1e-10);
      EXPECT_NEAR(P2x[k * kP + q], a2[q] + b2[q], 1e-10);
    }
    for (int q = 0; q < kNN; ++q) EXPECT_NEAR(Wx[k * kNN + q], 0.5 * (aw[q] + bw[q]), 1e-10);
  }
  // Restricted, Fock changes only: central differences of P1, P1s, P2, W.
  const Vec zP(kP, 0.0), zC(kNN, 0.0);
  Vec r1(kP, 0.0), r1s(kP, 0.0), r2(kP, 0.0), rw(kNN, 0.0);
  // One perturbation, so only the first block of Fcx and Fsx takes part, matching the loop over q
  // < kP in the lambda below. Zero changes of G and C match its fixed orbitals and energies.
  qm_E2vox_1p(r1.data(), r1s.data(), r2.data(), rw.data(), Fcx.data(), Fsx.data(), zP.data(), zC.data(), Fc.data(),
              Fs.data(), G.data(), C.data(), e.data(), nc, ns, kN, 1, 1);
  const double h = 1e-4;
  // Returns the assembly's outputs rather than its energy. At fixed orbitals and energies they are
  // at most quadratic in the Fock matrices, so the central differences below have no truncation
  // error.
  auto at = [&](double s, Vec& p1, Vec& p1s, Vec& p2, Vec& w) {
    Vec fc(Fc), fs(Fs);
    for (int q = 0; q < kP; ++q) fc[q] += s * Fcx[q], fs[q] += s * Fsx[q];
    p1.assign(kP, 0.0), p1s.assign(kP, 0.0), p2.assign(kP, 0.0), w.assign(kNN, 0.0);
    double E = 0.0;
    qm_E2vo_1p(&E, p1.data(), p1s.data(), p2.data(), w.data(), fc.data(), fs.data(), G.data(), C.data(), e.data(), nc,
               ns, kN, 1);
  };
  Vec p1, p1s, p2, pw, m1, m1s, m2, mw;
  at(h, p1, p1s, p2, pw);
  at(-h, m1, m1s, m2, mw);
  for (int q = 0; q < kP; ++q) {
    EXPECT_NEAR(r1[q], (p1[q] - m1[q]) / (2 * h), 1e-7);
    EXPECT_NEAR(r1s[q], (p1s[q] - m1s[q]) / (2 * h), 1e-7);
    EXPECT_NEAR(r2[q], (p2[q] - m2[q]) / (2 * h), 1e-7);
  }
  for (int q = 0; q < kNN; ++q) EXPECT_NEAR(rw[q], (pw[q] - mw[q]) / (2 * h), 1e-7);
}

// A pair with a zero denominator must be left out and reported, not turned into an infinite
// energy.
TEST(QmSecondOrderVo, EqualEnergiesAreSkipped) {
  arena();
  std::mt19937 g(19);
  Vec G, C, e;
  canonical_set(g, G, C, e);
  const Vec F = random(g, kP, 0.3);
  Vec ee(e);
  // Only the energies passed in are altered. With two occupied orbitals, pair (1, 2) gets
  // denominator 0 and the other seven pairs keep non-zero ones.
  ee[2] = ee[1];  // the highest occupied level equals the lowest virtual one
  Out c, d;
  // The kernel prints the number of skipped pairs to standard output, so the call has to run
  // inside the capture.
  testing::internal::CaptureStdout();
  qm_E2vo1_1p(&c.E2, c.D1.data(), c.D2.data(), c.W.data(), c.W.data() + 2 * kN, F.data(), G.data(), C.data(),
              C.data() + 2 * kN, ee.data(), ee.data() + 2, 2, kN - 2, kN);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("1 occupied-virtual pairs of equal orbital energies skipped"), std::string::npos) << out;
  EXPECT_TRUE(std::isfinite(c.E2));
  // The energy is that of the other pairs.
  qm_E2vo1_1p(&d.E2, d.D1.data(), d.D2.data(), d.W.data(), d.W.data() + 2 * kN, F.data(), G.data(), C.data(),
              C.data() + 2 * kN, ee.data(), ee.data() + 2, 1, kN - 2, kN);
  Out q;
  // Orbital 1 with virtuals 3 to 5, three pairs. Together with the four above these are all of the
  // eight pairs except (1, 2).
  qm_E2vo1_1p(&q.E2, q.D1.data(), q.D2.data(), q.W.data(), q.W.data() + 2 * kN, F.data(), G.data(), C.data() + kN,
              C.data() + 3 * kN, ee.data() + 1, ee.data() + 3, 1, kN - 3, kN);
  EXPECT_NEAR(c.E2, d.E2 + q.E2, 1e-13);
}

}  // namespace
}  // namespace qv::second_order_vo_test
