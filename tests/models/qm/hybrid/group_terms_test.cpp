// Zeroth-order hybrid terms on two atoms (2 and 3 hybrids) in two groups
// spanning both atoms: group Hamiltonians against c_p' H c_q, the two group
// products adjoint, the block gradient and every first-order change against
// central differences (five-point where the dependence is not quadratic);
// group energies, densities, orbital energies and rotations against their
// definitions.
#include "models/qm/hybrid/group_terms.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "numlib/numerics/jacobi.hpp"
#include "runtime/arena.hpp"

namespace qv::group_terms_test {
namespace {

using Vec = std::vector<double>;
// Offsets: atom i owns hybrids, and equally basis functions, kAtoms[i] up to kAtoms[i + 1] - 1, so
// atom 0 has 0 and 1 and atom 1 has 2, 3 and 4.
const std::vector<int32_t> kAtoms{0, 2, 5};
// Hybrids 0 .. 4 -> (position, group): group 0 = {0, 2, 3}, group 1 = {1, 4}.
const std::vector<int32_t> kMap{0, 0, 0, 1, 1, 0, 2, 0, 1, 1};
// Offsets again: group 0 holds three orbitals and group 1 two. With one occupied orbital in each,
// they have two virtuals and one, so an angle vector has 1 * 2 + 1 * 1 = 3 entries.
const std::vector<int32_t> kGroups{0, 3, 5}, kOcc{1, 1};
constexpr int kNf = 5;

// SetUp calls this before each test, and the static flag makes memm run once per process.
void arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{16} << 20, 0);
  made = true;
}

// Blocks of one matrix: b owns the numbers and p holds the block pointers that the routines take.
// p must point into this object's own b, so a vector in b must not be reallocated after
// construction.
struct Blocks {
  std::vector<Vec> b;
  std::vector<double*> p;
  explicit Blocks(const std::vector<int>& sizes) : b(sizes.size()), p(sizes.size()) {
    for (size_t i = 0; i < sizes.size(); ++i) b[i].assign(sizes[i], 0.0), p[i] = b[i].data();
  }
  // A default copy would leave p pointing into the source, so writes through w() would change the
  // original. The tests copy blocks to perturb them and rely on the source staying as it was.
  Blocks(const Blocks& o) : b(o.b), p(o.b.size()) {
    for (size_t i = 0; i < b.size(); ++i) p[i] = b[i].data();
  }
  double* const* w() { return p.data(); }
  const double* const* r() const { return p.data(); }
  double dot(const Blocks& o) const {
    double s = 0.0;
    for (size_t i = 0; i < b.size(); ++i)
      for (size_t e = 0; e < b[i].size(); ++e) s += b[i][e] * o.b[i][e];
    return s;
  }
};

// Full m x m blocks for atoms of 2 and 3 functions, stored by columns: 4 and 9 elements.
Blocks atom_blocks() { return Blocks({4, 9}); }
// Lower triangles of the groups of 3 and 2, m * (m + 1) / 2 elements: 6 and 3.
Blocks group_packed() { return Blocks({6, 3}); }
Blocks group_full() { return Blocks({9, 4}); }

void fill(std::mt19937& g, Blocks& B, double s) {
  std::uniform_real_distribution<double> u(-s, s);
  for (Vec& v : B.b)
    for (double& x : v) x = u(g);
}

// Element (a, b) of a symmetric matrix stored as its lower triangle by rows. Indices above the
// diagonal are swapped: (1, 3) reads entry 3 * 4 / 2 + 1 = 7.
double Hel(const Vec& H, int a, int b) { return a >= b ? H[a * (a + 1) / 2 + b] : H[b * (b + 1) / 2 + a]; }

// Hybrid h over all basis functions.
Vec embedded(const Blocks& C, int h) {
  // Functions of the other atom keep coefficient zero. Hybrid 3 is column k = 1 of atom 1's block,
  // so its elements 3, 4 and 5 land at basis functions 2, 3 and 4.
  Vec c(kNf, 0.0);
  const int i = h < 2 ? 0 : 1, m = kAtoms[i + 1] - kAtoms[i], k = h - kAtoms[i];
  for (int a = 0; a < m; ++a) c[kAtoms[i] + a] = C.b[i][a + k * m];
  return c;
}

// Trace of the product of two symmetric packed matrices. An off-diagonal element is stored once
// but occurs twice in the trace, hence the 2; for n = 2 the sum is A0 B0 + 2 A1 B1 + A2 B2. The
// inner loop leaves k on the diagonal entry of row i.
double trp(const Vec& A, const Vec& B, int n) {
  double s = 0.0;
  for (int i = 0, k = 0; i < n; ++i, ++k) {
    for (int j = 0; j < i; ++j, ++k) s += 2.0 * A[k] * B[k];
    s += A[k] * B[k];
  }
  return s;
}

const double kH = 1e-3;
// Derivative at zero by the five-point rule. Its error falls as kH^4, about 1e-12 times the fifth
// derivative, while rounding divided by kH stays near 1e-13, so the bounds of 1e-9 and 1e-10 leave
// room for both.
double d1(const std::function<double(double)>& f) {
  return (8.0 * (f(kH) - f(-kH)) - (f(2 * kH) - f(-2 * kH))) / (12.0 * kH);
}

class QmGroupTerms : public testing::Test {
 protected:
  // Each test gets a new fixture with the same seed, hence the same H and C. Later draws continue
  // from the same generator, so an added or reordered draw changes the numbers that follow it.
  void SetUp() override {
    arena();
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    H.resize(kNf * (kNf + 1) / 2);
    for (double& x : H) x = u(g);
    fill(g, C, 1.0);
  }
  Blocks F_of(const Blocks& Cb) const {
    Blocks F = group_packed();
    qm_HBm_1p(F.w(), H.data(), Cb.r(), kAtoms.data(), kMap.data(), 2);
    return F;
  }
  std::mt19937 g{31};
  Vec H;
  Blocks C = atom_blocks();
};

TEST_F(QmGroupTerms, GroupProducts) {
  const Blocks F = F_of(C);
  // F_g(p, q) = c_p' H c_q.
  const int members[2][3] = {{0, 2, 3}, {1, 4, -1}};
  // m is 3 and then 2, so the -1 that pads the second row of members is not reached.
  for (int grp = 0; grp < 2; ++grp) {
    const int m = kGroups[grp + 1] - kGroups[grp];
    for (int p = 0; p < m; ++p)
      for (int q = 0; q <= p; ++q) {
        const Vec cp = embedded(C, members[grp][p]), cq = embedded(C, members[grp][q]);
        double s = 0.0;
        for (int a = 0; a < kNf; ++a)
          for (int b = 0; b < kNf; ++b) s += cp[a] * Hel(H, a, b) * cq[b];
        EXPECT_NEAR(F.b[grp][p * (p + 1) / 2 + q], s, 1e-14);
      }
  }
  // Adjoint: tr(H P) of P = sum C_g B_g C_g' equals sum tr(B_g F_g).
  Blocks B = group_packed();
  fill(g, B, 1.0);
  Vec P(H.size(), 0.0);
  qm_DBm_1p(P.data(), B.r(), C.r(), kAtoms.data(), kMap.data(), 2);
  EXPECT_NEAR(trp(H, P, kNf), trp(B.b[0], F.b[0], 3) + trp(B.b[1], F.b[1], 2), 1e-13);
  // The gradient of sum tr(D F) and the changes (quadratic in C: central
  // differences are exact).
  Blocks D = group_packed(), G = atom_blocks(), Cx = atom_blocks();
  fill(g, D, 1.0);
  fill(g, Cx, 1.0);
  // G is the derivative with respect to each element of C taken as independent, so its plain dot
  // product with a random direction Cx must be the slope of the energy along Cx.
  qm_HBgm_1p(D.r(), H.data(), G.w(), C.r(), kAtoms.data(), kMap.data(), 2);
  auto moved = [&](double s) {
    Blocks X(C);
    for (size_t i = 0; i < X.b.size(); ++i)
      for (size_t e = 0; e < X.b[i].size(); ++e) X.b[i][e] += s * Cx.b[i][e];
    return X;
  };
  // D is held fixed and F is rebuilt from the moved blocks, so the slope comes from C alone.
  auto energy = [&](double s) {
    const Blocks Fs = F_of(moved(s));
    return trp(D.b[0], Fs.b[0], 3) + trp(D.b[1], Fs.b[1], 2);
  };
  const double h = 1e-3;
  // The step h need not be small for accuracy: for a quadratic the even terms cancel and no cubic
  // term exists. What is left is rounding.
  EXPECT_NEAR(G.dot(Cx), (energy(h) - energy(-h)) / (2 * h), 1e-10);
  Blocks Fx = group_packed();
  qm_HBxm_1p(Fx.w(), H.data(), Cx.r(), C.r(), kAtoms.data(), kMap.data(), 2);
  const Blocks Fp = F_of(moved(h)), Fm = F_of(moved(-h));
  for (int grp = 0; grp < 2; ++grp)
    for (size_t e = 0; e < Fx.b[grp].size(); ++e)
      EXPECT_NEAR(Fx.b[grp][e], (Fp.b[grp][e] - Fm.b[grp][e]) / (2 * h), 1e-10);
  Vec Px(H.size(), 0.0), Pp(H.size(), 0.0), Pm(H.size(), 0.0);
  // B stays fixed while C moves along Cx. P is quadratic in C too, so the two-point difference
  // below is again exact up to rounding.
  qm_DBxm_1p(Px.data(), B.r(), C.r(), Cx.r(), kAtoms.data(), kMap.data(), 2);
  const Blocks Cp = moved(h), Cm = moved(-h);
  qm_DBm_1p(Pp.data(), B.r(), Cp.r(), kAtoms.data(), kMap.data(), 2);
  qm_DBm_1p(Pm.data(), B.r(), Cm.r(), kAtoms.data(), kMap.data(), 2);
  for (size_t e = 0; e < Px.size(); ++e) EXPECT_NEAR(Px[e], (Pp[e] - Pm[e]) / (2 * h), 1e-10);
  // Single-hybrid groups over unit blocks: the diagonal of H.
  const std::vector<int32_t> single{0, 0, 0, 1, 0, 2, 0, 3, 0, 4};
  // Each hybrid forms a group of its own, so F1 has five packed blocks of size 1.
  Blocks I = atom_blocks(), F1({1, 1, 1, 1, 1});
  I.b[0] = {1, 0, 0, 1}, I.b[1] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  qm_HBm_1p(F1.w(), H.data(), I.r(), kAtoms.data(), single.data(), 2);
  // Exact equality is fair here, since products with 0 and 1 and sums with zero do not round.
  for (int h2 = 0; h2 < kNf; ++h2) EXPECT_EQ(F1.b[h2][0], Hel(H, h2, h2));
}

TEST_F(QmGroupTerms, EnergiesDensitiesAndTheirChanges) {
  Blocks F = group_packed(), Fx = group_packed(), U = group_full(), D = group_packed(), e({3, 2});
  fill(g, F, 0.3);
  fill(g, Fx, 1.0);
  // Entries 0 and 5 of a packed 3 x 3 block are its first and last diagonal elements. With noise
  // of at most 0.3, group 0 has diagonals near -1, 0 and 1 and group 1 near -1 and 0. The occupied
  // level thus stays well apart from the virtual ones, which the density change and the
  // denominators below depend on.
  F.b[0][0] -= 1.0, F.b[0][5] += 1.0, F.b[1][0] -= 1.0;  // gapped groups
  double E = 0.0;
  qm_E0m_1p(&E, D.w(), F.r(), U.w(), e.w(), kGroups.data(), kOcc.data(), 2);
  EXPECT_NEAR(E, trp(D.b[0], F.b[0], 3) + trp(D.b[1], F.b[1], 2), 1e-13);
  // With one occupied orbital per group, the energy is the sum of the two lowest levels.
  EXPECT_NEAR(E, e.b[0][0] + e.b[1][0], 1e-15);
  Blocks D0 = group_packed();
  // The 7 and the 5 are marks: with a null occupation list the energy must be overwritten with
  // zero while the density block keeps its 7.
  D0.b[0][0] = 7.0;
  double E0 = 5.0;
  Blocks U0 = group_full(), e0({3, 2});
  qm_E0m_1p(&E0, D0.w(), F.r(), U0.w(), e0.w(), kGroups.data(), nullptr, 2);
  EXPECT_EQ(E0, 0.0);
  EXPECT_EQ(D0.b[0][0], 7.0);
  // The density change under Fx.
  Blocks Dx = group_packed();
  // Takes the orbitals and levels of the unperturbed F, so the qm_E0m_1p call on F has to come
  // first.
  qm_E0xm_1p(Dx.w(), Fx.r(), U.r(), e.r(), kGroups.data(), kOcc.data(), 2);
  for (int grp = 0; grp < 2; ++grp)
    for (size_t k = 0; k < Dx.b[grp].size(); ++k) {
      // Diagonalises F + s Fx afresh at each step. The density is compared rather than the
      // orbitals because it does not depend on the sign an eigenvector happens to get. It is not
      // quadratic in s, hence the five-point rule.
      const double want = d1([&](double s) {
        Blocks Fs(F), Us = group_full(), Ds = group_packed(), es({3, 2});
        for (int b = 0; b < 2; ++b)
          for (size_t q = 0; q < Fs.b[b].size(); ++q) Fs.b[b][q] += s * Fx.b[b][q];
        qm_E0m_1p(nullptr, Ds.w(), Fs.r(), Us.w(), es.w(), kGroups.data(), kOcc.data(), 2);
        return Ds.b[grp][k];
      });
      EXPECT_NEAR(Dx.b[grp][k], want, 1e-9) << grp << " " << k;
    }
  // Orbital energies: unchanged on canonical orbitals, and so are the orbitals.
  Blocks e2({3, 2}), U2(U), V = group_full();
  // U already diagonalises F within each group, so the levels must come back as they were.
  qm_em_1p(U2.w(), e2.w(), F.r(), nullptr, kGroups.data(), kOcc.data(), 2, 0);
  for (int b = 0; b < 2; ++b)
    for (size_t k = 0; k < e.b[b].size(); ++k) EXPECT_NEAR(e2.b[b][k], e.b[b][k], 1e-13);
  // This time V is passed and the last argument is 1, and the orbitals are compared element by
  // element, so a column with its sign flipped would fail as well.
  qm_em_1p(U2.w(), e2.w(), F.r(), V.w(), kGroups.data(), kOcc.data(), 2, 1);
  for (int b = 0; b < 2; ++b)
    for (size_t k = 0; k < U.b[b].size(); ++k) EXPECT_NEAR(U2.b[b][k], U.b[b][k], 1e-12);
  // Denominators: multiplied in, divided out.
  const int nvo = 1 * 2 + 1 * 1;
  Vec u(nvo), t(nvo, 0.0);
  for (double& x : u) x = std::uniform_real_distribution<double>(-1, 1)(g);
  qm_xem_1p(t.data(), u.data(), e.r(), kGroups.data(), kOcc.data(), 2, 0);
  // Input and output are the same array here, so the call must also work in place. The round trip
  // needs nonzero denominators, which the gap set up above provides.
  qm_xem_1p(t.data(), t.data(), e.r(), kGroups.data(), kOcc.data(), 2, -1);
  for (int k = 0; k < nvo; ++k) EXPECT_NEAR(t[k], u[k], 1e-14);
}

TEST_F(QmGroupTerms, RotationsOfGroupOrbitals) {
  Blocks F = group_packed(), U = group_full(), D = group_packed(), e({3, 2});
  fill(g, F, 1.0);
  qm_E0m_1p(nullptr, D.w(), F.r(), U.w(), e.w(), kGroups.data(), kOcc.data(), 2);
  const int nvo = 3;
  Vec u(nvo), w(nvo);
  for (double& x : u) x = std::uniform_real_distribution<double>(-1, 1)(g);
  for (double& x : w) x = std::uniform_real_distribution<double>(-1, 1)(g);
  // Orthonormal but not canonical: the virtual-occupied blocks of F are
  // not zero.
  qm_Ctm_1p(U.w(), w.data(), kGroups.data(), kOcc.data(), 2);
  // Orbitals reached from U by the angles s * a; s = 0 gives U itself, the point where d1 takes
  // its derivative.
  auto turned = [&](const Vec& a, double s) {
    Vec v(a);
    for (double& x : v) x *= s;
    Blocks R = group_full();
    qm_Ct3m_1p(R.w(), U.r(), v.data(), kGroups.data(), kOcc.data(), 2);
    return R;
  };
  // The first-order change U X(u), its density change and the gradient.
  Blocks Ux = group_full(), Dx = group_packed();
  qm_Cxm_1p(Ux.w(), U.r(), u.data(), kGroups.data(), kOcc.data(), 2);
  qm_Dxm_1p(Dx.w(), u.data(), U.r(), kGroups.data(), kOcc.data(), 2);
  Vec gr(nvo, 0.0);
  qm_Gm_1p(gr.data(), F.r(), U.r(), kGroups.data(), kOcc.data(), 2);
  // The density depends on the occupied columns alone, so rotating U by angles that mix occupied
  // and virtual orbitals is what changes it.
  auto density = [&](const Blocks& R) {
    Blocks Dr = group_packed();
    qm_Dm_1p(Dr.w(), R.r(), kGroups.data(), kOcc.data(), 2);
    return Dr;
  };
  for (int b = 0; b < 2; ++b) {
    for (size_t k = 0; k < Ux.b[b].size(); ++k)
      EXPECT_NEAR(Ux.b[b][k], d1([&](double s) { return turned(u, s).b[b][k]; }), 1e-10);
    for (size_t k = 0; k < Dx.b[b].size(); ++k)
      EXPECT_NEAR(Dx.b[b][k], d1([&](double s) { return density(turned(u, s)).b[b][k]; }), 1e-10);
  }
  double ug = 0.0;
  for (int k = 0; k < nvo; ++k) ug += u[k] * gr[k];
  // Guards against an empty check: had U stayed canonical, both sides of the next comparison would
  // be zero and agree whatever the gradient routine did.
  EXPECT_GT(std::fabs(ug), 1e-2);
  // F is fixed and the density follows the rotation, so u . gr must equal the slope of tr(D F)
  // along u.
  EXPECT_NEAR(ug, d1([&](double s) {
                const Blocks Dr = density(turned(u, s));
                return trp(Dr.b[0], F.b[0], 3) + trp(Dr.b[1], F.b[1], 2);
              }),
              1e-9);
  // Second order: U X^2 for u = w; the second-order form stays orthonormal.
  Blocks Uxx = group_full(), Ux2 = group_full(), Xu = group_full();
  qm_Cxxm_1p(Uxx.w(), U.r(), u.data(), u.data(), kGroups.data(), kOcc.data(), 2);
  // Ux is already U X, so applying the first-order routine to it once more builds U X X
  // independently of qm_Cxxm_1p.
  qm_Cxm_1p(Ux2.w(), Ux.r(), u.data(), kGroups.data(), kOcc.data(), 2);  // (U X) X
  for (int b = 0; b < 2; ++b)
    for (size_t k = 0; k < Uxx.b[b].size(); ++k) EXPECT_NEAR(Uxx.b[b][k], Ux2.b[b][k], 1e-14);
  Blocks T(U);
  // Works in place, so it gets a copy; U is still the reference for the checks below. The angles
  // are not small, and the plain series 1 + X + X^2 / 2 would miss orthonormality by X^4 / 4,
  // about 0.016 for a single angle of 0.5.
  qm_Ctm_1p(T.w(), u.data(), kGroups.data(), kOcc.data(), 2);
  for (int b = 0; b < 2; ++b) {
    const int m = kGroups[b + 1] - kGroups[b];
    for (int p = 0; p < m; ++p)
      for (int q = 0; q < m; ++q) {
        double s = 0.0;
        for (int r = 0; r < m; ++r) s += T.b[b][r + p * m] * T.b[b][r + q * m];
        EXPECT_NEAR(s, p == q ? 1.0 : 0.0, 1e-13);
      }
  }
  // The third-order forms: the changes along y at t, and the gradient of
  // a nonlinear E(U) = sum W.U + sum U^4/4 at t.
  Blocks W = group_full();
  fill(g, W, 1.0);
  auto EU = [&](const Blocks& R) {
    double s = 0.0;
    for (int b = 0; b < 2; ++b)
      for (size_t k = 0; k < R.b[b].size(); ++k) s += W.b[b][k] * R.b[b][k] + 0.25 * std::pow(R.b[b][k], 4);
    return s;
  };
  // Derivative of EU by each orbital element, W + U^3. The copy of R supplies the block shapes and
  // its values are then overwritten.
  auto GU = [&](const Blocks& R) {
    Blocks Gr(R);
    for (int b = 0; b < 2; ++b)
      for (size_t k = 0; k < R.b[b].size(); ++k) Gr.b[b][k] = W.b[b][k] + std::pow(R.b[b][k], 3);
    return Gr;
  };
  // Orbitals at the angles a + s * d, always measured from the same reference U. A zero direction
  // gives the point a itself.
  auto at = [&](const Vec& a, const Vec& d, double s) {
    Vec v(a);
    for (int k = 0; k < nvo; ++k) v[k] += s * d[k];
    Blocks R = group_full();
    qm_Ct3m_1p(R.w(), U.r(), v.data(), kGroups.data(), kOcc.data(), 2);
    return R;
  };
  // The angles that turned U earlier serve again as a base point away from zero, where terms that
  // vanish at zero angles also count.
  const Vec& tt = w;
  Blocks Cy = group_full();
  qm_Cx3m_1p(Cy.w(), U.r(), u.data(), tt.data(), kGroups.data(), kOcc.data(), 2);
  for (int b = 0; b < 2; ++b)
    for (size_t k = 0; k < Cy.b[b].size(); ++k)
      EXPECT_NEAR(Cy.b[b][k], d1([&](double s) { return at(tt, u, s).b[b][k]; }), 1e-9);
  Vec g3(nvo), y0(nvo, 0.0), gy(nvo);
  // The orbital gradient is taken at the rotated orbitals, while the orbitals passed beside it are
  // the unrotated U from which the angles are measured.
  qm_Gt3m_1p(g3.data(), GU(at(tt, y0, 0.0)).r(), U.r(), tt.data(), kGroups.data(), kOcc.data(), 2);
  for (int k = 0; k < nvo; ++k) {
    Vec e1(nvo, 0.0);
    e1[k] = 1.0;
    // The unit vector e1 moves one angle at a time, so each component of the gradient is tested
    // separately.
    EXPECT_NEAR(g3[k], d1([&](double s) { return EU(at(tt, e1, s)); }), 1e-9) << k;
  }
  // Its change along u with G fixed (a linear E: Gx = 0).
  const Blocks Z = group_full();
  // Z says that the orbital gradient does not change, so gy holds just the part that comes from
  // the rotation being nonlinear in its angles.
  qm_Gx3m_1p(gy.data(), Z.r(), W.r(), U.r(), u.data(), tt.data(), kGroups.data(), kOcc.data(), 2);
  for (int k = 0; k < nvo; ++k) {
    const double want = d1([&](double s) {
      Vec v(tt), q(nvo);
      for (int j = 0; j < nvo; ++j) v[j] += s * u[j];
      // The same W at each shifted angle matches the zero change passed above.
      qm_Gt3m_1p(q.data(), W.r(), U.r(), v.data(), kGroups.data(), kOcc.data(), 2);
      return q[k];
    });
    EXPECT_NEAR(gy[k], want, 1e-9) << k;
  }
  // The pair form of the angle gradient: y = B_v' A_o - A_v' B_o with A the
  // gradient of E and B the orbitals is the derivative at zero angles.
  Vec y(nvo, 0.0);
  // The gradient is taken at U, and the differences below start from the zero angles y0, not from
  // tt.
  qm_Ym_1p(y.data(), GU(U).r(), U.r(), kGroups.data(), kOcc.data(), 2);
  for (int k = 0; k < nvo; ++k) {
    Vec e1(nvo, 0.0);
    e1[k] = 1.0;
    EXPECT_NEAR(y[k], d1([&](double s) { return EU(at(y0, e1, s)); }), 1e-9) << k;
  }
}

// The blocks are random and not orthonormal, so the routines are held to the matrix products
// themselves and not to results that rely on U'U = 1.
TEST_F(QmGroupTerms, DenseGroupProducts) {
  Blocks B = group_packed(), U = group_full(), Ux = group_full(), M = group_full();
  fill(g, B, 1.0);
  fill(g, U, 1.0);
  fill(g, Ux, 1.0);
  fill(g, M, 1.0);
  // Unpacks a lower triangle into a full matrix stored by columns, the layout prod and the full
  // group blocks share.
  auto full = [](const Vec& q, int m) {
    Vec A(m * m);
    for (int r = 0; r < m; ++r)
      for (int c = 0; c < m; ++c) A[r + c * m] = r >= c ? q[r * (r + 1) / 2 + c] : q[c * (c + 1) / 2 + r];
    return A;
  };
  // Plain triple loop for A B with either factor optionally transposed, as a reference independent
  // of the routines under test.
  auto prod = [](const Vec& A, bool ta, const Vec& Bm, bool tb, int m) {
    Vec C(m * m, 0.0);
    for (int i = 0; i < m; ++i)
      for (int j = 0; j < m; ++j)
        for (int k = 0; k < m; ++k)
          C[i + j * m] += (ta ? A[k + i * m] : A[i + k * m]) * (tb ? Bm[j + k * m] : Bm[k + j * m]);
    return C;
  };
  Blocks Q = group_packed(), Qx = group_packed(), Y = group_full(), Yb = group_full(), Fc = group_full();
  qm_CDm_1p(Q.w(), B.r(), U.r(), kGroups.data(), 2);
  qm_CDxm_1p(Qx.w(), B.r(), Ux.r(), U.r(), kGroups.data(), 2);
  qm_Yem_1p(Y.w(), B.r(), B.r(), M.r(), kGroups.data(), 2);
  qm_YBm_1p(Yb.w(), M.r(), U.r(), kGroups.data(), 2, -1);
  qm_FCm_1p(Fc.w(), B.r(), U.r(), kGroups.data(), kOcc.data(), 2);
  for (int b = 0; b < 2; ++b) {
    const int m = kGroups[b + 1] - kGroups[b];
    const Vec Bf = full(B.b[b], m);
    const Vec want_q = prod(prod(U.b[b], false, Bf, false, m), false, U.b[b], true, m);
    // One half of the change of U B U'. B is symmetric, so the other half is the transpose, which
    // the check adds as a1[c + r * m].
    const Vec a1 = prod(prod(Ux.b[b], false, Bf, false, m), false, U.b[b], true, m);
    const Vec want_y = prod(prod(Bf, false, M.b[b], false, m), false, Bf, false, m);
    const Vec want_yb = prod(M.b[b], false, U.b[b], true, m);
    const Vec fu = prod(Bf, false, U.b[b], false, m);
    for (int r = 0; r < m; ++r)
      for (int c = 0; c <= r; ++c) {
        EXPECT_NEAR(Q.b[b][r * (r + 1) / 2 + c], want_q[r + c * m], 1e-13);
        EXPECT_NEAR(Qx.b[b][r * (r + 1) / 2 + c], a1[r + c * m] + a1[c + r * m], 1e-13);
      }
    for (int k = 0; k < m * m; ++k) {
      EXPECT_NEAR(Y.b[b][k], 2.0 * want_y[k], 1e-13);
      EXPECT_NEAR(Yb.b[b][k], want_yb[k], 1e-13);
      // Columns are stored one after another, so k < kOcc[b] * m selects the occupied ones: in
      // group 0 the first 3 of 9 elements. The remaining columns must be zero.
      EXPECT_NEAR(Fc.b[b][k], k < kOcc[b] * m ? 2.0 * fu[k] : 0.0, 1e-13);
    }
  }
  // A_o B_o' + B_o A_o' is the change of U_o U_o' along A at B = U.
  Blocks Dc = group_packed(), D0 = group_packed(), D1 = group_packed();
  // Ux is the direction and U the point, matching the shifts of U by h * Ux below.
  qm_DCxm_1p(Dc.w(), Ux.r(), U.r(), kGroups.data(), kOcc.data(), 2);
  Blocks Up(U), Um(U);
  const double h = 1e-3;
  for (int b = 0; b < 2; ++b)
    for (size_t k = 0; k < U.b[b].size(); ++k) Up.b[b][k] += h * Ux.b[b][k], Um.b[b][k] -= h * Ux.b[b][k];
  // D0 belongs to U + h Ux and D1 to U - h Ux. The density is quadratic in U, so their difference
  // over 2 h is exact up to rounding.
  qm_Dm_1p(D0.w(), Up.r(), kGroups.data(), kOcc.data(), 2);
  qm_Dm_1p(D1.w(), Um.r(), kGroups.data(), kOcc.data(), 2);
  for (int b = 0; b < 2; ++b)
    for (size_t k = 0; k < Dc.b[b].size(); ++k) EXPECT_NEAR(Dc.b[b][k], (D0.b[b][k] - D1.b[b][k]) / (2 * h), 1e-10);
}

}  // namespace
}  // namespace qv::group_terms_test
