// The second-shell-set coupling terms against independent references: v is
// half the derivative of tr(F D) with respect to the coupling vector (central
// differences, the weights' change included), the x members are the
// directional derivatives of F and v along (du, dD), and the atom-diagonal
// form is the plain form on each atom's blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "models/qm/single_process/f11_coupling.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using Vec = std::vector<double>;
// Sizes of the first and second set in the small cases: a packed F or D has 4 * 5 / 2 = 10
// elements, a coupling vector 4 * 3 = 12.
constexpr int kN = 4, kM = 3;

// The static flag limits the memm call to one per process; each test calls this first, so the
// tests can run alone or in any order.
void arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{16} << 20, 0);
  made = true;
}

// Draws advance the shared generator, so reordering the calls changes the data of a test.
Vec random(std::mt19937& g, size_t k, double lo, double hi) {
  std::uniform_real_distribution<double> u(lo, hi);
  Vec v(k);
  for (double& x : v) x = u(g);
  return v;
}

// tr(F D) from packed lower triangles: an off-diagonal element stands for two of the full matrix,
// hence the weight 2.
double trace(const Vec& F, const Vec& D, int n) {
  double t = 0.0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) t += (i == j ? 1.0 : 2.0) * F[i * (i + 1) / 2 + j] * D[i * (i + 1) / 2 + j];
  return t;
}

// A group list covering the first three functions (the fourth keeps its sum).
const int32_t kGroups[] = {2, 1, 0};

struct Form {
  const char* name;
  bool weighted;
};
const Form kForms[] = {{"plain", false}, {"weighted", true}};

// T and Q are kept because the first-order forms take them back as input; the plain form leaves Q
// at zero.
struct Out {
  Vec F, v, T, Q;
};
// The two kernels take g and elev in different orders: the weighted one has g before the groups
// and elev last, the plain one has elev before g.
Out energy(const Form& f, const Vec& D, const Vec& u, const Vec& elev, double g) {
  Out o{Vec(kN * (kN + 1) / 2), Vec(kN * kM), Vec(kN * kM), Vec(kN * kM)};
  if (f.weighted)
    qm_F11w(o.F.data(), o.v.data(), o.T.data(), o.Q.data(), D.data(), u.data(), g, kGroups, elev.data(), kN, kM);
  else
    qm_F11(o.F.data(), o.v.data(), o.T.data(), D.data(), u.data(), elev.data(), g, kN, kM);
  return o;
}

struct Coupling {
  Vec D, dD, u, du, elev;
  double g = 0.1;
  explicit Coupling(unsigned seed) {
    std::mt19937 r(seed);
    D = random(r, kN * (kN + 1) / 2, -1, 1), dD = random(r, D.size(), -1, 1);
    u = random(r, kN * kM, -0.5, 0.5), du = random(r, kN * kM, -1, 1);
    elev = random(r, kN, -1.0, -0.5);
    const Vec e2 = random(r, kM, 0.5, 1.5);
    elev.insert(elev.end(), e2.begin(), e2.end());
  }
};

TEST(QmF11, VectorIsHalfTheDerivativeOfTheFockTrace) {
  arena();
  const Coupling s(3);
  for (const Form& f : kForms) {
    SCOPED_TRACE(f.name);
    const Out o = energy(f, s.D, s.u, s.elev, s.g);
    // One element of u moves at a time while D stays fixed, in F and in the trace alike, so the
    // difference holds only the change of F with u.
    for (int k = 0; k < kN * kM; ++k) {
      const double e = 1e-5;
      Vec up = s.u, um = s.u;
      up[k] += e, um[k] -= e;
      const double d = (trace(energy(f, s.D, up, s.elev, s.g).F, s.D, kN) - trace(energy(f, s.D, um, s.elev, s.g).F, s.D, kN)) / (2 * e);
      EXPECT_NEAR(o.v[k], 0.5 * d, 1e-8) << k;
    }
  }
}

TEST(QmF11, FirstOrderFormsAreDirectionalDerivatives) {
  arena();
  const Coupling s(5);
  for (const Form& f : kForms)
    for (const bool withD : {true, false}) {
      SCOPED_TRACE(f.name);
      // The undisplaced run comes first because its T and Q are inputs of the first-order forms.
      const Out o = energy(f, s.D, s.u, s.elev, s.g);
      Vec dF(o.F.size()), dv(o.v.size());
      // A null dD stands for an unchanged density; the differences below then leave D where it is.
      const double* dD = withD ? s.dD.data() : nullptr;
      if (f.weighted)
        qm_F11wx(dF.data(), dv.data(), o.T.data(), o.Q.data(), s.D.data(), dD, s.g, s.u.data(), s.du.data(), kGroups,
                 s.elev.data(), kN, kM);
      else
        qm_F11x(dF.data(), dv.data(), o.T.data(), s.D.data(), dD, s.u.data(), s.g, s.du.data(), s.elev.data(), kN, kM);
      const double e = 1e-5;
      Vec up = s.u, um = s.u, Dp = s.D, Dm = s.D;
      for (size_t k = 0; k < up.size(); ++k) up[k] += e * s.du[k], um[k] -= e * s.du[k];
      if (withD)
        for (size_t k = 0; k < Dp.size(); ++k) Dp[k] += e * s.dD[k], Dm[k] -= e * s.dD[k];
      const Out p = energy(f, Dp, up, s.elev, s.g), m = energy(f, Dm, um, s.elev, s.g);
      for (size_t k = 0; k < dF.size(); ++k) EXPECT_NEAR(dF[k], (p.F[k] - m.F[k]) / (2 * e), 1e-8) << k;
      for (size_t k = 0; k < dv.size(); ++k) EXPECT_NEAR(dv[k], (p.v[k] - m.v[k]) / (2 * e), 1e-8) << k;
    }
}

TEST(QmF11, AtomDiagonalFormIsThePlainFormPerAtom) {
  arena();
  std::mt19937 r(9);
  // Two atoms: first-set 2 and 3 functions, second-set 2 and 1.
  const int natm = 2, n = 5;
  const int32_t off[] = {0, 2, 5, 5, 7, 8};
  const Vec D = random(r, n * (n + 1) / 2, -1, 1), dD = random(r, D.size(), -1, 1);
  const Vec u = random(r, 2 * 2 + 3 * 1, -0.5, 0.5), du = random(r, u.size(), -1, 1);
  Vec elev = random(r, n, -1, -0.5);
  const Vec e2 = random(r, 3, 0.5, 1.5);
  elev.insert(elev.end(), e2.begin(), e2.end());
  // F and dF start from this value so that elements the kernels leave alone can be recognised at
  // the end.
  const double g = 0.05, sentinel = 7.0;
  Vec F(D.size(), sentinel), dF(D.size(), sentinel), v(u.size()), T(u.size()), dv(u.size());
  qm_F11a(F.data(), v.data(), T.data(), D.data(), u.data(), elev.data(), g, off, natm);
  // Takes the T that the call above has just filled.
  qm_F11ax(dF.data(), dv.data(), T.data(), D.data(), dD.data(), u.data(), g, du.data(), elev.data(), off, natm);
  int64_t at = 0;
  for (int a = 0; a < natm; ++a) {
    const int na = off[a + 1] - off[a], ma = off[natm + a + 1] - off[natm + a];
    Vec Da, dDa, ea;
    for (int i = 0; i < na; ++i)
      for (int j = 0; j <= i; ++j) {
        // An atom's functions are contiguous, so its packed triangle is cut out by shifting both
        // indices. For the second atom, which starts at 2, i = 1, j = 0 gives I = 3, J = 2:
        // element 8 of the whole, element 1 of the block.
        const int I = off[a] + i, J = off[a] + j;
        Da.push_back(D[I * (I + 1) / 2 + J]), dDa.push_back(dD[I * (I + 1) / 2 + J]);
      }
    for (int i = 0; i < na; ++i) ea.push_back(elev[off[a] + i]);
    for (int j = 0; j < ma; ++j) ea.push_back(elev[off[natm + a] + j]);
    Vec Fa(Da.size()), va(na * ma), Ta(na * ma), dFa(Da.size()), dva(na * ma);
    qm_F11(Fa.data(), va.data(), Ta.data(), Da.data(), u.data() + at, ea.data(), g, na, ma);
    qm_F11x(dFa.data(), dva.data(), Ta.data(), Da.data(), dDa.data(), u.data() + at, g, du.data() + at, ea.data(), na,
            ma);
    for (int k = 0; k < na * ma; ++k) {
      EXPECT_NEAR(v[at + k], va[k], 1e-14);
      EXPECT_NEAR(T[at + k], Ta[k], 1e-14);
      EXPECT_NEAR(dv[at + k], dva[k], 1e-14);
    }
    for (int i = 0; i < na; ++i)
      for (int j = 0; j <= i; ++j) {
        const int I = off[a] + i, J = off[a] + j;
        EXPECT_NEAR(F[I * (I + 1) / 2 + J], Fa[i * (i + 1) / 2 + j], 1e-14);
        EXPECT_NEAR(dF[I * (I + 1) / 2 + J], dFa[i * (i + 1) / 2 + j], 1e-14);
      }
    at += na * ma;
  }
  for (int I = 2; I < n; ++I)
    for (int J = 0; J < 2; ++J) {  // the block between the atoms is never written
      EXPECT_EQ(F[I * (I + 1) / 2 + J], sentinel);
      EXPECT_EQ(dF[I * (I + 1) / 2 + J], sentinel);
    }
}

TEST(QmF11, VectorHelpersAndEdges) {
  arena();
  Vec x = {1, 3, 5, 7, 9};
  const int32_t none[] = {0}, groups[] = {2, 1, 0};
  // Input and output are the same array here, so the averaging must work in place; a list that
  // starts with its closing zero changes nothing.
  qm_sm(x.data(), x.data(), none);
  EXPECT_EQ(x, (Vec{1, 3, 5, 7, 9}));
  qm_sm(x.data(), x.data(), groups);  // mean of 1 and 3; 5 alone; 7, 9 uncovered
  EXPECT_EQ(x, (Vec{2, 2, 5, 7, 9}));
  Vec w = {1, 3, 0}, dw = {1, 1, 2};
  qm_w1(w.data(), dw.data(), 3);
  // Each w becomes 1 / (1 + w): 1, 3, 0 give 0.5, 0.25, 1. Each dw becomes -2 dw times the new w
  // squared: for the second, -2 * 1 * 0.0625 = -0.125. These values are exact in binary, so plain
  // equality holds.
  EXPECT_EQ(w, (Vec{0.5, 0.25, 1.0}));
  EXPECT_EQ(dw, (Vec{-0.5, -0.125, -4.0}));
  // A count of zero must leave w alone and accept a null dw.
  qm_w1(w.data(), nullptr, 0);
  EXPECT_EQ(w[0], 0.5);
  // F null: T only, v untouched; a zero coupling: all zero, weights 1.
  const Coupling s(1);
  Vec T(kN * kM), v(kN * kM, 3.0);
  qm_F11(nullptr, v.data(), T.data(), s.D.data(), s.u.data(), s.elev.data(), s.g, kN, kM);
  // T[1] pairs first-set function 0 with second-set function 1, as the second-set index runs
  // fastest: u over the level difference plus g.
  EXPECT_NEAR(T[1], s.u[1] / (s.elev[kN + 1] - s.elev[0] + s.g), 1e-15);
  EXPECT_EQ(v[0], 3.0);
  const Vec zero(kN * kM, 0.0);
  Vec F(kN * (kN + 1) / 2, 1.0), Q(kN * kM);
  // F enters as ones and v as threes, so the zeros below also show that the results are
  // overwritten, not added to.
  qm_F11w(F.data(), v.data(), T.data(), Q.data(), s.D.data(), zero.data(), s.g, kGroups, s.elev.data(), kN, kM);
  for (double a : F) EXPECT_EQ(a, 0.0);
  for (double a : v) EXPECT_EQ(a, 0.0);
  for (double a : T) EXPECT_EQ(a, 0.0);
}

}  // namespace
}  // namespace qv
