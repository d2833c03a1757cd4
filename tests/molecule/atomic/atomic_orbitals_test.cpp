// Atomic diagonalisation, density fit and the stored orbitals: eigenvalues
// against an independent generalized eigen-solver (Cholesky reduction and the
// Householder solver) and against the hydrogen-like closed forms
// (Schroedinger -Z^2 / (2 n^2); Dirac c^2 / sqrt(1 + (Z/c)^2 / (n - |kappa| +
// sqrt(kappa^2 - (Z/c)^2))^2) - c^2), orthonormality, exact fits of s
// densities checked by a Simpson quadrature, the layout, order and counts of
// the stored matrix worked by hand, and the round trip through atCnl.
#include "molecule/atomic/atomic_orbitals.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "runtime/arena.hpp"
#include "molecule/molecule_basis/atomic_matrices.hpp"
#include "molecule/molecule_basis/atomic_radial.hpp"
#include "molecule/atomic/atomic_two_electron.hpp"
#include "molecule/molecule_basis/elements.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "support/stop_expect.hpp"
#include "support/test_numbers.hpp"

namespace qv {
namespace {

using qv_test::kPi;
using qv_test::kC;

// One single-primitive shell per exponent; small = ratio of the small to the
// large coefficient (kinetic balance: 1 / c), used for both spinor blocks.
std::vector<StagedShell> even_tempered(const std::vector<int>& count, double a0, double beta, double small = 0.0) {
  std::vector<StagedShell> out;
  for (int l = 0; l < static_cast<int>(count.size()); ++l)
    for (int k = 0; k < count[static_cast<size_t>(l)]; ++k) {
      StagedShell s;
      std::memset(&s, 0, sizeof s);
      s.l = l;
      s.n = 1;
      s.exponent[0] = a0 * std::pow(beta, k);
      s.c[0][0] = s.c[2][0] = 1.0;
      s.c[1][0] = s.c[3][0] = small;
      out.push_back(s);
    }
  return out;
}

// Vectors per l (or per spinor block): sizes given, pointers beside.
struct Vecs {
  std::vector<std::vector<double>> v;
  std::vector<double*> p;
  Vecs(int nb, const std::function<int64_t(int)>& size, double fill = 0.0) {
    for (int k = 0; k < nb; ++k) v.emplace_back(static_cast<size_t>(size(k)), fill);
    for (auto& x : v) p.push_back(x.data());
  }
};
int spinor_l(int k) { return (k + 1) / 2; }
Vecs per_l(const AtomicBasisBlock* b, int power, double fill = 0.0) {  // n^power per l
  return Vecs(
      b->lmax + 1, [b, power](int l) { return power == 1 ? b->nsl[l] : int64_t{b->nsl[l]} * b->nsl[l]; }, fill);
}
Vecs per_spinor(const AtomicBasisBlock* b, int power) {
  return Vecs(2 * b->lmax + 1, [b, power](int k) {
    const int64_t n = b->nsl[spinor_l(k)];
    return power == 1 ? n : n * n;
  });
}
Vecs packed_per_l(const AtomicBasisBlock* b) {
  return Vecs(b->lmax + 1, [b](int l) { return int64_t{b->nsl[l]} * (b->nsl[l] + 1) / 2; });
}
double at(const double* P, int i, int j) { return i >= j ? P[i * (i + 1) / 2 + j] : P[j * (j + 1) / 2 + i]; }

// Eigenvalues of H c = S c e (packed, order n) by the Cholesky factor L of S
// and the Householder solver applied to L^-1 H L^-T.
std::vector<double> generalized_eigenvalues(const double* S, const double* H, int n) {
  std::vector<double> L(static_cast<size_t>(n) * n, 0.0);  // row-major lower
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      double s = at(S, i, j);
      for (int k = 0; k < j; ++k) s -= L[i * n + k] * L[j * n + k];
      L[i * n + j] = i == j ? std::sqrt(s) : s / L[j * n + j];
    }
  // Y = L^-1 H (column by column of H), then A = L^-1 Y^T.
  std::vector<double> Y(static_cast<size_t>(n) * n), A(static_cast<size_t>(n) * n);
  auto lsolve = [&](const std::function<double(int)>& rhs, double* out, int stride) {
    for (int i = 0; i < n; ++i) {
      double s = rhs(i);
      for (int k = 0; k < i; ++k) s -= L[i * n + k] * out[k * stride];
      out[i * stride] = s / L[i * n + i];
    }
  };
  for (int j = 0; j < n; ++j) lsolve([&](int i) { return at(H, i, j); }, Y.data() + j, n);  // Y[i n + j]
  for (int j = 0; j < n; ++j) lsolve([&](int i) { return Y[j * n + i]; }, A.data() + j, n);
  std::vector<double> P(static_cast<size_t>(n) * (n + 1) / 2), V(static_cast<size_t>(n) * n), w(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) P[i * (i + 1) / 2 + j] = 0.5 * (A[i * n + j] + A[j * n + i]);
  diagm(P.data(), V.data(), w.data(), n);
  return w;
}

double dirac_energy(int n, int kappa, double Z, double c) {
  const double g = std::sqrt(kappa * kappa - Z * Z / (c * c));
  const double d = n - std::abs(kappa) + g;
  return c * c / std::sqrt(1.0 + Z * Z / (c * c * d * d)) - c * c;
}

uint64_t free_space() {
  uint64_t left = 0;
  memm(&left, 0, 'm');
  return left;
}

class AtomicOrbitalsTest : public testing::Test {
 protected:
  void SetUp() override { memm(nullptr, uint64_t{1} << 27, 0); }
  AtomicBasisBlock* block(const std::vector<StagedShell>& shells, int mode = 0, int metric = 0) {
    AtomicBasisBlock* b = atbset(shells.data(), static_cast<int>(shells.size()), mode);
    atbnorm(b, metric);
    return b;
  }
  // Orthonormality C^T S C = 1 within tol and the residual H c - e S c per l
  // within 10 tol of the largest row of its terms. The Jacobi solver stops at an
  // off-diagonal rms of 1e-14 times the diagonal rms, which the tightest
  // functions make large: tol absorbs that and the condition of S.
  static void check_solution(const AtomicBasisBlock* b, Vecs& C, Vecs& e, Vecs& S, Vecs& H, double tol) {
    for (int l = 0; l <= b->lmax; ++l) {
      const int n = b->nsl[l];
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
          double s = 0.0;
          for (int p = 0; p < n; ++p)
            for (int q = 0; q < n; ++q) s += C.v[l][i * n + p] * at(S.p[l], p, q) * C.v[l][j * n + q];
          EXPECT_NEAR(s, i == j ? 1.0 : 0.0, tol) << "l=" << l << " " << i << "," << j;
        }
      for (int k = 0; k < n; ++k) {
        double rmax = 0.0, size = 0.0;
        for (int p = 0; p < n; ++p) {
          double r = 0.0, row = 0.0;
          for (int q = 0; q < n; ++q) {
            const double h = at(H.p[l], p, q) * C.v[l][k * n + q], s = e.v[l][k] * at(S.p[l], p, q) * C.v[l][k * n + q];
            r += h - s;
            row += std::fabs(h) + std::fabs(s);
          }
          rmax = std::max(rmax, std::fabs(r));
          size = std::max(size, row);
        }
        EXPECT_LE(rmax, 10.0 * tol * size) << "l=" << l << " k=" << k;
      }
    }
  }
};

TEST_F(AtomicOrbitalsTest, HydrogenEigenvaluesAndOrbitals) {
  AtomicBasisBlock* b = block(even_tempered({29, 19, 19}, 0.004, 2.0));
  Vecs C = per_l(b, 2), e = per_l(b, 1);
  const uint64_t left = free_space();
  atdiag(C.p.data(), e.p.data(), b, nullptr, 1, 0, 0.0, kC);
  // Closed forms -1 / (2 n^2): 1s, 2s, 2p, 3d.
  EXPECT_NEAR(e.v[0][0], -0.5, 1e-8);
  EXPECT_NEAR(e.v[0][1], -0.125, 1e-7);
  EXPECT_NEAR(e.v[1][0], -0.125, 1e-7);
  EXPECT_NEAR(e.v[2][0], -1.0 / 18.0, 1e-7);
  // Every eigenvalue against the independent solver.
  Vecs S = packed_per_l(b), H = packed_per_l(b);
  atSbb(S.p.data(), b);
  atTbb(H.p.data(), b);
  atVbbq(H.p.data(), b, 1.0, 0.0);
  for (int l = 0; l <= 2; ++l) {
    const std::vector<double> ref = generalized_eigenvalues(S.p[l], H.p[l], b->nsl[l]);
    for (int k = 0; k < b->nsl[l]; ++k) {
      EXPECT_NEAR(e.v[l][k], ref[static_cast<size_t>(k)], 1e-9 * (1.0 + std::fabs(ref[static_cast<size_t>(k)])))
          << l << " " << k;
      if (k > 0) {
        EXPECT_GE(e.v[l][k], e.v[l][k - 1]);
      }
    }
  }
  EXPECT_EQ(free_space(), left);  // the work storage is given back
  check_solution(b, C, e, S, H, 1e-8);
  // Sign convention: r phi largest in magnitude where it is positive.
  Vecs val = per_l(b, 1);
  for (int l = 0; l <= 2; ++l)
    for (int k = 0; k < 4; ++k) {
      double best = 0.0;
      for (int i = 0; i <= 50; ++i) {
        const double r = 0.005 * std::pow(2000.0, i / 50.0);
        atbfval0(val.p.data(), b, r);
        double phi = 0.0;
        for (int p = 0; p < b->nsl[l]; ++p) phi += C.v[l][k * b->nsl[l] + p] * val.v[l][p];
        if (std::fabs(r * phi) > std::fabs(best)) best = r * phi;
      }
      EXPECT_GT(best, 0.0) << l << " " << k;
    }
}

// Screened atoms: the matrices composed here, solved independently.
TEST_F(AtomicOrbitalsTest, ScreeningDensityAndCorePotential) {
  AtomicBasisBlock* b = block(even_tempered({14, 8}, 0.02, 3.0), 0);
  double alpha[kMaxScreening], w[kMaxScreening];

  struct Case {
    int Z, kind, ncore;
    double nucleus;
  };
  for (const Case& t : {Case{2, 0, 0, 0.0}, Case{2, 0, 0, 3.0e3}, Case{3, 0, 2, 0.0}, Case{8, 0, 0, 0.0}}) {
    EcpEntry ecp;
    std::memset(&ecp, 0, sizeof ecp);
    ecp.kind = 1, ecp.ncore = t.ncore, ecp.lmax = 1, ecp.nlocal = 1;
    ecp.plocal[0] = 2, ecp.clocal[0] = -0.8, ecp.alocal[0] = 0.7;
    ecp.nsemi[0] = 1, ecp.psemi[0][0] = 2, ecp.csemi[0][0] = 3.0, ecp.asemi[0][0] = 1.3;
    const EcpEntry* pe = t.ncore > 0 ? &ecp : nullptr;
    Vecs C = per_l(b, 2), e = per_l(b, 1);
    atdiag(C.p.data(), e.p.data(), b, pe, t.Z, t.kind, t.nucleus, kC);
    const int nq = atcv(alpha, w, t.Z, t.ncore);
    Vecs S = packed_per_l(b), H = packed_per_l(b);
    atSbb(S.p.data(), b);
    atTbb(H.p.data(), b);
    atVbbq(H.p.data(), b, t.Z - t.ncore, t.nucleus);
    atVbbp(H.p.data(), b, alpha, w, nq);
    atECP(H.p.data(), b, pe);
    for (int l = 0; l <= 1; ++l) {
      const std::vector<double> ref = generalized_eigenvalues(S.p[l], H.p[l], b->nsl[l]);
      for (int k = 0; k < b->nsl[l]; ++k)
        EXPECT_NEAR(e.v[l][k], ref[static_cast<size_t>(k)], 1e-9 * (1.0 + std::fabs(ref[static_cast<size_t>(k)])))
            << "Z=" << t.Z << " l=" << l << " k=" << k;
    }
    check_solution(b, C, e, S, H, 1e-8);
    if (t.Z == 2 && t.nucleus == 0.0) {
      // Between the bare nucleus (-2) and full screening to charge 1 (-0.5).
      EXPECT_GT(e.v[0][0], -2.0);
      EXPECT_LT(e.v[0][0], -0.5);
    }
  }
}

TEST_F(AtomicOrbitalsTest, RepeatedShellStops) {
  // The same s shell twice: a singular overlap, refused before 1/sqrt(0).
  std::vector<StagedShell> s = even_tempered({2, 1}, 0.5, 3.0);
  s.push_back(s[0]);
  AtomicBasisBlock* b = block(s);
  Vecs C = per_l(b, 2), e = per_l(b, 1);
  QV_EXPECT_STOP(atdiag(C.p.data(), e.p.data(), b, nullptr, 1, 0, 0.0, kC),
                 "atdiag: overlap of block 0 is singular \\(eigenvalue .*\\)");
  AtomicBasisBlock* b4 = block(s, 2);
  Vecs C4 = per_spinor(b4, 2), e4 = per_spinor(b4, 1);
  QV_EXPECT_STOP(atdiag4(C4.p.data(), e4.p.data(), b4, 1, 0.0, kC), "atdiag4: overlap of block 0 is singular");
}

// Kinetically balanced bases (small = large / c) with the tightest exponent
// 1e6: with a fixed small-to-large ratio the s energy falls without bound
// once exponents pass about 1e3 c^2, so c stays >= 30 here.
std::vector<StagedShell> balanced(double c) { return even_tempered({29, 19}, 0.004, 2.0, 1.0 / c); }

TEST_F(AtomicOrbitalsTest, ScalarRelativisticForm) {
  // c = 1e5: the non-relativistic energies; otherwise the 1s of the spin-free
  // form is the Dirac 1s (no spin-orbit coupling for s).
  for (double c : {1.0e5, kC, 30.0}) {
    AtomicBasisBlock* b = block(balanced(c), 1);
    Vecs C = per_l(b, 2), e = per_l(b, 1);
    atdiag(C.p.data(), e.p.data(), b, nullptr, 1, 1, 0.0, c);
    EXPECT_NEAR(e.v[0][0], dirac_energy(1, -1, 1.0, c), 5e-7) << c;
    if (c > 1e4) {
      EXPECT_NEAR(e.v[0][0], -0.5, 1e-7);
      EXPECT_NEAR(e.v[1][0], -0.125, 1e-7);
    }
    Vecs S = packed_per_l(b), H = packed_per_l(b);
    atS4bb(S.p.data(), b);
    atT4bb(H.p.data(), b, c);
    atV4bbq(H.p.data(), b, 1.0, 0.0);
    check_solution(b, C, e, S, H, 1e-8);
  }
  // Helium with a Gaussian nucleus: the screening enters through atV4bbp.
  AtomicBasisBlock* b = block(even_tempered({14, 6}, 0.02, 3.0, 1.0 / kC), 1);
  Vecs C = per_l(b, 2), e = per_l(b, 1);
  atdiag(C.p.data(), e.p.data(), b, nullptr, 2, 1, 1.0e8, kC);
  double alpha[kMaxScreening], w[kMaxScreening];
  const int nq = atcv(alpha, w, 2, 0);
  Vecs S = packed_per_l(b), H = packed_per_l(b);
  atS4bb(S.p.data(), b);
  atT4bb(H.p.data(), b, kC);
  atV4bbq(H.p.data(), b, 2.0, 1.0e8);
  atV4bbp(H.p.data(), b, alpha, w, nq);
  for (int l = 0; l <= 1; ++l) {
    const std::vector<double> ref = generalized_eigenvalues(S.p[l], H.p[l], b->nsl[l]);
    for (int k = 0; k < b->nsl[l]; ++k)
      EXPECT_NEAR(e.v[l][k], ref[static_cast<size_t>(k)], 1e-9 * (1.0 + std::fabs(ref[static_cast<size_t>(k)])));
  }
  check_solution(b, C, e, S, H, 1e-8);
}

TEST_F(AtomicOrbitalsTest, DiracHydrogenAgainstClosedForm) {
  // Spinor blocks: 0 s1/2, 1 p1/2 (kappa 1), 2 p3/2 (kappa -2). The tolerances
  // are the basis errors; the relativistic shifts of 1s are 6.7e-6 (c =
  // 137.036) and 1.4e-4 (c = 30), the 2p fine structure 1.7e-6 and 3.5e-5.
  struct Case {
    double c, tol;
  };
  for (const Case& t : {Case{1.0e5, 1e-7}, Case{kC, 1e-7}, Case{30.0, 5e-7}}) {
    AtomicBasisBlock* b = block(balanced(t.c), 2);
    Vecs C = per_spinor(b, 2), e = per_spinor(b, 1);
    atdiag4(C.p.data(), e.p.data(), b, 1, 0.0, t.c);
    EXPECT_NEAR(e.v[0][0], dirac_energy(1, -1, 1.0, t.c), t.tol) << t.c;
    EXPECT_NEAR(e.v[0][1], dirac_energy(2, -1, 1.0, t.c), t.tol) << t.c;
    EXPECT_NEAR(e.v[1][0], dirac_energy(2, 1, 1.0, t.c), t.tol) << t.c;
    EXPECT_NEAR(e.v[2][0], dirac_energy(2, -2, 1.0, t.c), t.tol) << t.c;
    EXPECT_NEAR(e.v[1][0] - e.v[2][0], dirac_energy(2, 1, 1.0, t.c) - dirac_energy(2, -2, 1.0, t.c), 1e-7) << t.c;
    if (t.c > 1e4) {
      EXPECT_NEAR(e.v[0][0], -0.5, 1e-7);
    }
    // Orthonormal in the four-component metric.
    std::vector<double*> sp;
    std::vector<std::vector<double>> sv;
    for (int k = 0; k < 3; ++k)
      sv.emplace_back(static_cast<size_t>(b->nsl[spinor_l(k)] * (b->nsl[spinor_l(k)] + 1) / 2));
    for (auto& v : sv) sp.push_back(v.data());
    atS44bb(sp.data(), b);
    for (int k = 0; k < 3; ++k) {
      const int n = b->nsl[spinor_l(k)];
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
          double x = 0.0;
          for (int p = 0; p < n; ++p)
            for (int q = 0; q < n; ++q) x += C.v[k][i * n + p] * at(sp[k], p, q) * C.v[k][j * n + q];
          EXPECT_NEAR(x, i == j ? 1.0 : 0.0, 1e-8) << k << i << j;
        }
    }
  }
}

// Density of orbitals from single-primitive s shells: the fit basis holding
// every product exponent represents it exactly.
TEST_F(AtomicOrbitalsTest, DensityFitIsExactWhenTheFitBasisHoldsTheDensity) {
  const std::vector<double> a = {0.3, 1.1, 4.0};
  std::vector<StagedShell> orb;
  for (double x : a) orb.push_back(even_tempered({1}, x, 1.0)[0]);
  AtomicBasisBlock* b = block(orb);
  std::vector<StagedShell> fs;
  for (size_t i = 0; i < a.size(); ++i)
    for (size_t j = 0; j <= i; ++j) fs.push_back(even_tempered({1}, a[i] + a[j], 1.0)[0]);
  fs.push_back(even_tempered({0, 1}, 0.9, 1.0)[0]);  // a p shell: skipped
  AtomicBasisBlock* fit = block(fs, 0, 1);
  ASSERT_EQ(fit->nsl[0], 6);

  Vecs C = per_l(b, 2), e = per_l(b, 1);
  atdiag(C.p.data(), e.p.data(), b, nullptr, 2, 0, 0.0, kC);
  struct Case {
    std::vector<double> occ;
    double electrons;
  };
  for (const Case& t : {Case{{2.0, 1.0, 0.0}, 3.0}, Case{{2.0, 0.0, 1.0}, 2.0}, Case{{0.5, 0.25, 0.25}, 1.0}}) {
    std::vector<double> occ = t.occ;
    double* po = occ.data();
    std::vector<double> out(7, -5.0);
    atdens(C.p.data(), &po, out.data(), b, fit, 0);
    EXPECT_EQ(out[6], -5.0);
    // Fitted density and the orbital density at a few radii.
    auto fitted = [&](double r) {
      double s = 0.0;
      for (int u = 0; u < 6; ++u)
        for (int p = 0; p < fit->np; ++p)
          s += out[static_cast<size_t>(u)] * fit->c1[p * fit->ns + u] * std::exp(-fit->exps[p] * r * r);
      return s;
    };
    auto exact = [&](double r) {
      double s = 0.0;
      for (int k = 0; k < 3 && t.occ[static_cast<size_t>(k)] != 0.0; ++k) {
        double phi = 0.0;
        for (int p = 0; p < 3; ++p) phi += C.v[0][k * 3 + p] * b->c1[p * b->ns + p] * std::exp(-b->exps[p] * r * r);
        s += t.occ[static_cast<size_t>(k)] * phi * phi;
      }
      return s;
    };
    for (double r : {0.0, 0.2, 0.7, 1.5, 3.0}) EXPECT_NEAR(fitted(r), exact(r), 1e-9 * (1.0 + exact(r))) << r;
    // Charge: closed form of the Gaussians and a Simpson quadrature.
    double q = 0.0;
    for (int u = 0; u < 6; ++u)
      for (int p = 0; p < fit->np; ++p)
        q += out[static_cast<size_t>(u)] * fit->c1[p * fit->ns + u] * std::pow(kPi / fit->exps[p], 1.5);
    EXPECT_NEAR(q, t.electrons, 1e-9);
    const int m = 20000;
    const double h = 15.0 / m;
    double sum = 0.0;
    for (int i = 1; i <= m; ++i) {
      const double r = i * h;
      sum += (i == m ? 1.0 : i % 2 == 1 ? 4.0 : 2.0) * fitted(r) * r * r;
    }
    EXPECT_NEAR(4.0 * kPi * sum * h / 3.0, t.electrons, 1e-8);
  }
  // Scalar-relativistic kind on a block without small components: the same fit.
  AtomicBasisBlock* b1 = block(orb, 1);
  std::vector<double> occ = {2.0, 1.0, 0.0};
  double* po = occ.data();
  std::vector<double> out0(6), out1(6);
  atdens(C.p.data(), &po, out0.data(), b, fit, 0);
  atdens(C.p.data(), &po, out1.data(), b1, fit, 1);
  for (int u = 0; u < 6; ++u) EXPECT_NEAR(out1[static_cast<size_t>(u)], out0[static_cast<size_t>(u)], 1e-10);
  // A fit block without s functions: an empty fit, nothing written.
  AtomicBasisBlock* ponly = block(even_tempered({0, 2}, 0.5, 2.0), 0, 1);
  std::vector<double> none(2, -5.0);
  atdens(C.p.data(), &po, none.data(), b, ponly, 0);
  atdens4(C.p.data(), &po, none.data(), b, ponly);
  EXPECT_EQ(none, (std::vector<double>(2, -5.0)));
}

TEST_F(AtomicOrbitalsTest, DiracDensityFitTendsToTheNonRelativisticOne) {
  const double c = 1.0e4;
  AtomicBasisBlock* b = block(even_tempered({8, 5}, 0.05, 3.0), 0);
  AtomicBasisBlock* b4 = block(even_tempered({8, 5}, 0.05, 3.0, 1.0 / c), 2);
  AtomicBasisBlock* fit = block(even_tempered({12}, 0.05, 2.5), 0, 1);
  Vecs C = per_l(b, 2), e = per_l(b, 1), C4 = per_spinor(b4, 2), e4 = per_spinor(b4, 1);
  atdiag(C.p.data(), e.p.data(), b, nullptr, 8, 0, 0.0, c);
  atdiag4(C4.p.data(), e4.p.data(), b4, 8, 0.0, c);
  // O: 1s2 2s2 2p4 as occupation per component.
  Vecs occ = per_l(b, 1);
  occ.v[0][0] = occ.v[0][1] = 2.0;
  occ.v[1][0] = 4.0 / 3.0;
  std::vector<double> out(12), out4(12);
  atdens(C.p.data(), occ.p.data(), out.data(), b, fit, 0);
  atdens4(C4.p.data(), occ.p.data(), out4.data(), b4, fit);
  for (int u = 0; u < 12; ++u)
    EXPECT_NEAR(out4[static_cast<size_t>(u)], out[static_cast<size_t>(u)],
                1e-5 * (1.0 + std::fabs(out[static_cast<size_t>(u)])))
        << u;
  // The fitted charge is close to the eight electrons (Coulomb-metric fit of
  // a density with a p part in s functions).
  double q = 0.0;
  for (int u = 0; u < 12; ++u)
    for (int p = 0; p < fit->np; ++p)
      q += out4[static_cast<size_t>(u)] * fit->c1[p * fit->ns + u] * std::pow(kPi / fit->exps[p], 1.5);
  EXPECT_NEAR(q, 8.0, 5e-3);
}

// Hand-made orbitals: s (3 radial functions), p (2), d (1); F = 3 + 6 + 5.
struct Hand {
  AtomicBasisBlock* b;
  Vecs C, e, occ;
  explicit Hand(AtomicBasisBlock* blk) : b(blk), C(per_l(blk, 2)), e(per_l(blk, 1)), occ(per_l(blk, 1)) {
    for (int l = 0; l <= b->lmax; ++l)
      for (size_t i = 0; i < C.v[l].size(); ++i) C.v[l][i] = 1.0 + 10 * l + 0.1 * static_cast<double>(i);
  }
};

TEST_F(AtomicOrbitalsTest, StoredMatrixLayoutOrderAndCounts) {
  Hand h(block(even_tempered({3, 2, 1}, 0.5, 2.0)));
  AtomicBasisBlock* b = h.b;
  h.e.v[0] = {-10.0, 0.5, 0.3};
  h.e.v[1] = {-0.7, 0.2};
  h.e.v[2] = {0.1};
  h.occ.v[0] = {2.0, 1.0, 0.0};
  h.occ.v[1] = {0.5, 0.0};
  h.occ.v[2] = {0.0};
  const int32_t NC[3] = {1, 0, 0}, NV[3] = {1, 1, 0};
  atCnn(b, h.C.p.data(), h.e.p.data(), h.occ.p.data(), NV, NC);
  EXPECT_EQ(b->ncore, 1);
  EXPECT_EQ(b->nmin, 4);
  for (int l = 0; l < 3; ++l) {
    EXPECT_EQ(b->ncorel[l], NC[l]);
    EXPECT_EQ(b->nminl[l], NV[l]);
  }
  // Expected columns in order: (l, radial orbital k, component m).
  struct Col {
    int l, k, m;
  };
  const std::vector<Col> want = {{0, 0, 0},                                              // core
                                 {1, 0, 0}, {1, 0, 1}, {1, 0, 2},                        // valence
                                 {2, 0, 0}, {2, 0, 1}, {2, 0, 2}, {2, 0, 3}, {2, 0, 4},  // virtual, 0.1
                                 {1, 1, 0}, {1, 1, 1}, {1, 1, 2},                        // 0.2
                                 {0, 2, 0}, {0, 1, 0}};                                  // 0.3, 0.5
  const int F = b->nf;
  ASSERT_EQ(F, 14);
  const int first[3] = {0, 3, 9};
  for (int c = 0; c < F; ++c) {
    const Col& w = want[static_cast<size_t>(c)];
    const int n = b->nsl[w.l], g = 2 * w.l + 1;
    const double ek = h.e.v[w.l][w.k];
    EXPECT_EQ(b->eorb[c], ek + std::fabs(ek) * 1e-13 * w.m) << c;
    EXPECT_EQ(b->occ[c], h.occ.v[w.l][w.k]) << c;
    for (int row = 0; row < F; ++row) {
      double ref = 0.0;
      const int p = (row - first[w.l]) / g;
      if (row >= first[w.l] && p < n && (row - first[w.l]) % g == w.m) ref = h.C.v[w.l][w.k * n + p];
      EXPECT_EQ(b->orb[row + F * c], ref) << "row " << row << " column " << c;
    }
  }
  // Read back: the radial orbitals of each l in the order of their first columns.
  Vecs R = per_l(b, 2, -1.0);
  ASSERT_EQ(atCnl(R.p.data(), b), 0);
  const int order[3][3] = {{0, 2, 1}, {0, 1, -1}, {0, -1, -1}};
  for (int l = 0; l < 3; ++l)
    for (int k = 0; k < b->nsl[l]; ++k)
      for (int p = 0; p < b->nsl[l]; ++p)
        EXPECT_EQ(R.v[l][k * b->nsl[l] + p], h.C.v[l][order[l][k] * b->nsl[l] + p]) << l << k << p;
}

TEST_F(AtomicOrbitalsTest, MoreCoreThanMinimalShellsAndDegenerateComponents) {
  Hand h(block(even_tempered({3, 2, 1}, 0.5, 2.0)));
  AtomicBasisBlock* b = h.b;
  // p: one core shell and no minimal-basis shell; all energies equal within
  // each l so that only the offsets order the components; s: NC beyond n.
  h.e.v[0] = {-2.0, -2.0, -2.0};
  h.e.v[1] = {-1.0, -1.0};
  h.e.v[2] = {-1.0};
  const int32_t NC[3] = {5, 1, 0}, NV[3] = {0, 0, 1};
  atCnn(b, h.C.p.data(), h.e.p.data(), h.occ.p.data(), NV, NC);
  EXPECT_EQ(b->ncore, 3 + 3);  // all s, the first p
  EXPECT_EQ(b->nmin, 6 + 5);   // the d shell
  EXPECT_EQ(b->ncorel[0], 5);
  EXPECT_EQ(b->nminl[1], 0);
  // Core: s0 s1 s2 (ties keep their order), then p0 m = 0, 1, 2.
  const int F = b->nf;
  for (int c = 0; c < 3; ++c) EXPECT_EQ(b->orb[c + F * c], h.C.v[0][4 * c]) << c;
  for (int m = 0; m < 3; ++m) {
    EXPECT_EQ(b->orb[3 + m + F * (3 + m)], h.C.v[1][0]) << m;
    EXPECT_GT(b->eorb[3 + m], -1.0 - 1e-12);
  }
  // Valence: the five d components in component order; virtual: p1.
  for (int m = 0; m < 5; ++m) EXPECT_EQ(b->orb[9 + m + F * (6 + m)], h.C.v[2][0]) << m;
  for (int m = 0; m < 3; ++m) EXPECT_EQ(b->orb[6 + m + F * (11 + m)], h.C.v[1][3]) << m;
  Vecs R = per_l(b, 2);
  EXPECT_EQ(atCnl(R.p.data(), b), 0);
  for (int l = 0; l < 3; ++l) EXPECT_EQ(R.v[l], h.C.v[l]) << l;
}

TEST_F(AtomicOrbitalsTest, ReadBackRefusesMatricesOfOtherShape) {
  Hand h(block(even_tempered({2, 2}, 0.5, 2.0)));
  AtomicBasisBlock* b = h.b;
  h.e.v[0] = {-1.0, 0.5};
  h.e.v[1] = {-0.3, 0.7};
  const int32_t NC[2] = {1, 0}, NV[2] = {2, 1};
  atCnn(b, h.C.p.data(), h.e.p.data(), h.occ.p.data(), NV, NC);
  const std::vector<double> saved(b->orb, b->orb + b->nf * b->nf);
  Vecs R = per_l(b, 2);
  const uint64_t left = free_space();
  ASSERT_EQ(atCnl(R.p.data(), b), 0);
  // One component of a p orbital off by 1e-5 (more than 2^-20).
  const int F = b->nf;
  int col = -1;
  for (int c = 0; c < F && col < 0; ++c)
    if (b->orb[3 + F * c] != 0.0) col = c;  // p function 0, component 1
  ASSERT_GE(col, 0);
  b->orb[3 + F * col] += 1e-5;
  EXPECT_EQ(atCnl(R.p.data(), b), -1);
  // Off by less than 2^-20: accepted.
  b->orb[3 + F * col] -= 1e-5 - 5e-7;
  EXPECT_EQ(atCnl(R.p.data(), b), 0);
  // A column too small to belong to any l: the columns run out.
  std::copy(saved.begin(), saved.end(), b->orb);
  for (int row = 0; row < F; ++row) b->orb[row + F * (F - 1)] *= 0.01;
  EXPECT_EQ(atCnl(R.p.data(), b), -1);
  EXPECT_EQ(free_space(), left);  // released on both exits
}

TEST_F(AtomicOrbitalsTest, SpinorStore) {
  // Dirac block, s (2) and p (2): F = 8, spinor functions 16.
  AtomicBasisBlock* b = block(even_tempered({2, 2}, 0.5, 2.0, 0.01), 2);
  Vecs C = per_spinor(b, 2), e = per_spinor(b, 1), occ = per_l(b, 1);
  for (int k = 0; k < 3; ++k)
    for (size_t i = 0; i < 4; ++i) C.v[k][i] = 1.0 + 10 * k + static_cast<double>(i);
  e.v[0] = {-5.0, 0.4};
  e.v[1] = {-0.6, 0.3};  // p1/2
  e.v[2] = {-0.5, 0.2};  // p3/2
  occ.v[0] = {1.0, 0.0};
  occ.v[1] = {0.5, 0.0};
  const int32_t NC[2] = {1, 0}, NV[2] = {1, 1};
  atC4nn(b, C.p.data(), e.p.data(), occ.p.data(), NV, NC);
  EXPECT_EQ(b->ncore, 1);
  EXPECT_EQ(b->nmin, 4);
  // Columns: core s0 (2); valence p0: 2 of p1/2 then 4 of p3/2; virtual:
  // p3/2 (0.2) x4, p1/2 (0.3) x2, s1 (0.4) x2.
  struct Col {
    int l, sb, k, m;
  };
  const std::vector<Col> want = {{0, 0, 0, 0}, {0, 0, 0, 1}, {1, 1, 0, 0}, {1, 1, 0, 1}, {1, 2, 0, 2}, {1, 2, 0, 3},
                                 {1, 2, 0, 4}, {1, 2, 0, 5}, {1, 2, 1, 2}, {1, 2, 1, 3}, {1, 2, 1, 4}, {1, 2, 1, 5},
                                 {1, 1, 1, 0}, {1, 1, 1, 1}, {0, 0, 1, 0}, {0, 0, 1, 1}};
  const int F2 = 16, first[2] = {0, 4};
  for (int c = 0; c < F2; ++c) {
    const Col& w = want[static_cast<size_t>(c)];
    const int g = 4 * w.l + 2;
    EXPECT_EQ(b->eorb[c], e.v[w.sb][w.k]) << c;
    EXPECT_EQ(b->occ[c], occ.v[w.l][w.k]) << c;
    for (int row = 0; row < F2; ++row) {
      const int rel = row - first[w.l], p = rel / g;
      const double ref = rel >= 0 && p < 2 && rel % g == w.m ? C.v[w.sb][w.k * 2 + p] : 0.0;
      EXPECT_EQ(b->orb[row + F2 * c], ref) << "row " << row << " column " << c;
    }
  }
  // The spinor matrix has no radial form; a plain block refuses spinors.
  Vecs R = per_l(b, 2);
  EXPECT_EQ(atCnl(R.p.data(), b), -1);
  AtomicBasisBlock* plain = block(even_tempered({2, 2}, 0.5, 2.0));
  QV_EXPECT_STOP(atC4nn(plain, C.p.data(), e.p.data(), occ.p.data(), NV, NC),
                 "atC4nn: a block of coefficient mode 0 holds no spinor orbitals");
}

// Library blocks: oxygen cc-pVTZ (s to f) with its universal fit set.
TEST_F(AtomicOrbitalsTest, LibraryAtomRoundTrip) {
  const std::string lib = std::string(QV_DATA_DIR) + "/basis.lib";
  constexpr int kWidth = 32;
  const int32_t z = 8;
  auto read = [&](const char* group, const char* label, int mode) {
    char labels[kWidth] = {};
    std::strncpy(labels, label, kWidth - 1);
    StagedShell* shells = nullptr;
    int32_t nshells = 0, type = 0;
    inpbset(&shells, &nshells, &z, labels, lib.c_str(), group, kC, &type, nullptr, kWidth, 0, 1, mode);
    return atbset(shells, nshells, mode);
  };
  AtomicBasisBlock* b = read("basis", "cc-pVTZ", 0);
  atbnorm(b, 0);
  AtomicBasisBlock* fit = read("basis2", "def2-universal-jkfit", 0);
  atbnorm(fit, 1);
  ASSERT_EQ(b->lmax, 3);
  Vecs C = per_l(b, 2), e = per_l(b, 1);
  atdiag(C.p.data(), e.p.data(), b, nullptr, 8, 0, 0.0, kC);
  Vecs S = packed_per_l(b), H = packed_per_l(b);
  atSbb(S.p.data(), b);
  atTbb(H.p.data(), b);
  atVbbq(H.p.data(), b, 8.0, 0.0);
  double alpha[kMaxScreening], w[kMaxScreening];
  atVbbp(H.p.data(), b, alpha, w, atcv(alpha, w, 8, 0));
  check_solution(b, C, e, S, H, 1e-8);
  // 1s below 2s below 2p.
  EXPECT_LT(e.v[0][0], e.v[0][1]);
  EXPECT_LT(e.v[0][1], e.v[1][0]);

  Vecs occ = per_l(b, 1);
  occ.v[0][0] = occ.v[0][1] = 2.0;
  occ.v[1][0] = 4.0 / 3.0;
  std::vector<double> out(static_cast<size_t>(fit->nsl[0]));
  atdens(C.p.data(), occ.p.data(), out.data(), b, fit, 0);
  double q = 0.0;
  for (int u = 0; u < fit->nsl[0]; ++u)
    for (int p = 0; p < fit->np; ++p)
      q += out[static_cast<size_t>(u)] * fit->c1[p * fit->ns + fit->fsl[0] + u] * std::pow(kPi / fit->exps[p], 1.5);
  EXPECT_NEAR(q, 8.0, 2e-3);

  const int32_t NC[4] = {1, 0, 0, 0}, NV[4] = {2, 1, 0, 0};
  atCnn(b, C.p.data(), e.p.data(), occ.p.data(), NV, NC);
  EXPECT_EQ(b->ncore, 1);
  EXPECT_EQ(b->nmin, 5);
  // Each range ascending.
  for (int c = 1; c < b->nf; ++c) {
    if (c == b->ncore || c == b->nmin) continue;
    EXPECT_LE(b->eorb[c - 1], b->eorb[c]) << c;
  }
  Vecs R = per_l(b, 2);
  ASSERT_EQ(atCnl(R.p.data(), b), 0);
  // Within each l the energies ascend across the core, valence and virtual
  // ranges here, so the read-back order is the original one.
  for (int l = 0; l <= 3; ++l) EXPECT_EQ(R.v[l], C.v[l]) << l;
}

}  // namespace
}  // namespace qv
