// The fit-metric and fitted-Coulomb drivers inside a real process group (ctest runs it with 1,
// 2 and 3 processes; four atoms, so three processes need a second pass of
// VbbxDNN's row sends). References: the Obara-Saika metric times X, the
// gradient of x^T V x through D = x x^T and through X = Y = x, the
// derivative vectors contracted with Y against that gradient, the Hessian
// against central differences of the gradient. Collective calls are
// unconditional; checks on the master. The spin-dependent drivers (three
// atoms and two, so that with three processes one has no atom): c . v(P) =
// Re tr(P J(c)) and the gradient against central differences of c . v(P).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "integrals/two_electron/fit_coulomb_matrices.hpp"
#include "integrals/two_electron/fit_metric.hpp"
#include "integrals/two_electron/fit_nuclear.hpp"
#include "integrals/two_electron/fit_vectors.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "support/atomic_support.hpp"
#include "two_electron_fixture.hpp"

namespace qv {
namespace {

// Inputs are filled on the master, the drivers run on every process, and the results are compared
// on the master. One test works on the bare fit metric with four atoms; the other two build an
// orbital and a fit basis for three atoms and then for two. Derivatives are measured by central
// differences, either on a basis built anew at moved coordinates or by moving the coordinate array
// on which the existing bases were staged. A process may leave a test or a pass only after the
// last driver call in it, because these calls are collective.
class FitMetricMpi : public TwoElectron {
 protected:
  // The fixture owns every coordinate set until the test ends, so the pointer given to
  // staged_basis stays valid when a later call adds another set: growing the outer vector moves
  // the inner vectors but not their heap buffers. With 2l + 1 functions per shell the four atoms
  // carry 9 + 4 + 6 + 2 = 21 functions.
  BasisBlock* at(std::vector<double> xyz) {
    xyz_.push_back(std::move(xyz));
    return staged_basis({{staged_shell(0, {2.1}, {1.0}), staged_shell(1, {0.8}, {1.0}), staged_shell(2, {0.6}, {1.0})},
                         {staged_shell(0, {0.5}, {1.0}), staged_shell(1, {1.3, 0.4}, {0.6, 0.5})},
                         {staged_shell(0, {0.9}, {1.0}), staged_shell(2, {1.0}, {1.0})},
                         {staged_shell(0, {1.4}, {1.0}), staged_shell(0, {0.3}, {1.0})}},
                        xyz_.back().data());
  }
  std::vector<std::vector<double>> xyz_;
};

const std::vector<double> kXyz = {0.1, -0.2, 0.3, 1.9, 0.4, -0.5, -0.6, 1.7, 1.2, 0.8, -1.4, -0.9};

// Deterministic values of mixed sign. Called with 2 N it gives two vectors stored one after the
// other; the phase runs on across the boundary, so the second is not a copy of the first.
std::vector<double> vector_of(int64_t n, double phase) {
  std::vector<double> x(n);
  for (int64_t i = 0; i < n; ++i) x[i] = std::cos(0.9 * i + phase) - 0.1;
  return x;
}

TEST_F(FitMetricMpi, DriversAgreeWithTheReferenceAndEachOther) {
  const BasisBlock* b = at(kXyz);
  const int64_t N = b->nbf, n3 = 12;
  std::vector<double> V(tri(N), 0.0);
  VbbNN(V.data(), b, 0, 0.0);
  // Inputs are needed on the master only.
  std::vector<double> X = master ? vector_of(2 * N, 0.4) : std::vector<double>(2 * N, 0.0);
  std::vector<double> Y = master ? vector_of(2 * N, 1.1) : std::vector<double>(2 * N, 0.0);
  std::vector<double> VX(2 * N, 0.0);
  VbbDN(b, X.data(), VX.data(), 2);
  // x is the first of the two vectors in X. D holds plain products with no factor 2 off the
  // diagonal, so gd can equal gx only if VbbxDNN counts each off-diagonal pair twice.
  std::vector<double> x(X.begin(), X.begin() + N), D(tri(N));
  for (int64_t m = 0; m < N; ++m)
    for (int64_t n = 0; n <= m; ++n) D[tri(m) + n] = x[m] * x[n];
  std::vector<double> gd(n3, 0.0), gx(n3, 0.0), g(n3, 0.0), O(2 * n3 * N, 0.0), H(tri(n3), 0.0);
  VbbxDNN(gd.data(), D.data(), b, 0, 0.0);
  VbbxDDN(gx.data(), x.data(), x.data(), b, 1, 0.0);
  VbbxDDN(g.data(), X.data(), Y.data(), b, 2, 0.0);
  VbbxDN(O.data(), X.data(), b, 2, 0.0);
  VbbxyDDN(H.data(), X.data(), Y.data(), b, 2);
  const double h = 1e-4;
  std::vector<double> fd(n3 * n3);
  // Every process walks all 12 coordinates, since each step makes two collective gradient calls.
  // The row of fd is the gradient component p and the column is the moved coordinate q.
  for (int q = 0; q < n3; ++q) {
    std::vector<double> up = kXyz, down = kXyz;
    up[q] += h;
    down[q] -= h;
    std::vector<double> gp(n3, 0.0), gm(n3, 0.0);
    VbbxDDN(gp.data(), X.data(), Y.data(), at(up), 2, 0.0);
    VbbxDDN(gm.data(), X.data(), Y.data(), at(down), 2, 0.0);
    for (int p = 0; p < n3; ++p) fd[p * n3 + q] = (gp[p] - gm[p]) / (2 * h);
  }
  // The last driver call is behind us, so the other processes can leave here without holding up
  // the master.
  if (!master) return;
  // Full square form of the packed VbbNN result, so the product check below compares VbbDN with
  // VbbNN.
  const std::vector<double> R = [&] {
    std::vector<double> r(N * N);
    for (int64_t m = 0; m < N; ++m)
      for (int64_t n = 0; n < N; ++n) r[m * N + n] = V[m >= n ? tri(m) + n : tri(n) + m];
    return r;
  }();
  for (int c = 0; c < 2; ++c)
    for (int64_t m = 0; m < N; ++m) {
      double want = 0.0;
      for (int64_t n = 0; n < N; ++n) want += R[m * N + n] * X[c * N + n];
      EXPECT_NEAR(VX[c * N + m], want, 1e-12);
    }
  for (int q = 0; q < n3; ++q) {
    EXPECT_NEAR(gd[q], gx[q], 1e-12) << q;
    // O is ordered by vector, then coordinate, then function: with N = 21, the entry for c = 1, q
    // = 2, m = 0 sits at (12 + 2) * 21 = 294.
    double contracted = 0.0;
    for (int c = 0; c < 2; ++c)
      for (int64_t m = 0; m < N; ++m) contracted += Y[c * N + m] * O[(c * n3 + q) * N + m];
    // G_q = sum_c Y_c . (dV/dR_q X_c).
    EXPECT_NEAR(contracted, g[q], 1e-10) << q;
    // H is packed and symmetric while fd is a full square, so each off-diagonal element is tested
    // against two independent differences, one for each order of p and q.
    for (int p = 0; p < n3; ++p) EXPECT_NEAR(H[p >= q ? tri(p) + q : tri(q) + p], fd[p * n3 + q], 1e-6) << p << " " << q;
  }
}

// The fitted-Coulomb drivers on two and three atoms (with three processes
// and two atoms one process owns none): the vectors and matrices against the
// Obara-Saika three-index integrals, the gradient against differences of
// c . v, and the other derivatives through identities: c . dv/dR = G,
// tr(D dJ/dR) = G, the Hessian against differences of G; point nuclei by
// both routes.
TEST_F(FitMetricMpi, FittedCoulombDrivers) {
  for (int natom : {3, 2}) {
    std::vector<TestAtom> atoms = {{8, 0.1, -0.2, 0.3, "STO-3G"}, {1, 1.9, 0.4, -0.5, "STO-3G"}, {6, -0.6, 1.7, 1.2, "STO-3G"}};
    atoms.resize(natom);
    MoleculeBlock* m = test_molecule(atoms);
    std::vector<std::vector<StagedShell>> orbital = {
        {staged_shell(0, {5.0, 1.1}, {0.4, 0.7}), staged_shell(1, {0.9}, {1.0}), staged_shell(2, {0.7}, {1.0})},
        {staged_shell(0, {1.3, 0.4}, {0.6, 0.5})},
        {staged_shell(0, {0.8}, {1.0}), staged_shell(1, {1.2, 0.5}, {0.5, 0.6})}};
    std::vector<std::vector<StagedShell>> fit = {
        {staged_shell(0, {4.0}, {1.0}), staged_shell(1, {1.5}, {1.0}), staged_shell(2, {1.0}, {1.0})},
        {staged_shell(0, {0.9}, {1.0}), staged_shell(1, {0.6}, {1.0})},
        {staged_shell(0, {2.2}, {1.0}), staged_shell(0, {0.5}, {1.0}), staged_shell(3, {0.8}, {1.0})}};
    // Cutting the lists to natom keeps shells and atoms in step. Three atoms give N = 14, Nf = 22
    // and P = 105; two give 10, 13 and 55.
    orbital.resize(natom);
    fit.resize(natom);
    const BasisBlock* b = staged_basis(orbital, m->xyz);
    const BasisBlock* f = staged_basis(fit, m->xyz);
    const int64_t N = b->nbf, Nf = f->nbf, P = tri(N), n3 = 3 * natom;
    // Inputs on the master only.
    std::vector<double> D(P, 0.0), c(Nf, 0.0);
    if (master) {
      for (int64_t k = 0; k < P; ++k) D[k] = std::cos(0.37 * k + 0.2);
      for (int64_t a = 0; a < Nf; ++a) c[a] = std::sin(0.53 * a + 0.7);
    }
    // Both lambdas start from zeroed output and use the bases as they stand, so calling them again
    // after a change of m->xyz gives the values at the moved geometry.
    auto vectors = [&] {
      std::vector<double> v(Nf, 0.0);
      VabbNN(D.data(), v.data(), b, f, 1, 0.0, 0.0);
      return v;
    };
    auto gradient = [&] {
      std::vector<double> g(n3, 0.0);
      VabbxDDNN(g.data(), D.data(), c.data(), b, f, 1, 0.0, 0.0);
      return g;
    };
    const std::vector<double> v = vectors(), g = gradient();
    std::vector<double> J(P, 0.0), O(n3 * Nf, 0.0), H(tri(n3), 0.0), Jx(n3 * P, 0.0), Jh(3 * P, 0.0);
    VbbaNN(J.data(), c.data(), b, f, 1, 0.0, 0.0);
    VabbxDNN(O.data(), D.data(), b, f, 1, 0.0);
    VabbxyDDNN(H.data(), D.data(), c.data(), b, f, 1, 0.0);
    VbbaxNN(Jx.data(), c.data(), b, f, 0, natom, 0.0, 1);
    VbbahNN(Jh.data(), c.data(), b, f, 1, 0.0);
    std::vector<double> cv_fd(n3), hess_fd(n3 * n3);
    const double h = 1e-4;
    for (int q = 0; q < n3; ++q) {
      // Nuclei, orbital and fit centres move together because b and f were staged on m->xyz
      // itself. The steps +h, -2h, +h bring the coordinate back, up to rounding, before the next
      // one is moved and before the point-nuclei calls after the loop.
      m->xyz[q] += h;
      const std::vector<double> vu = vectors(), gu = gradient();
      m->xyz[q] -= 2 * h;
      const std::vector<double> vd = vectors(), gd = gradient();
      m->xyz[q] += h;
      double e = 0.0;
      // D and c stay fixed during the displacement, so the difference of c . v contains only the
      // change of the integrals, which is what VabbxDDNN differentiates.
      for (int64_t a = 0; a < Nf; ++a) e += c[a] * (vu[a] - vd[a]) / (2 * h);
      cv_fd[q] = e;
      for (int p = 0; p < n3; ++p) hess_fd[p * n3 + q] = (gu[p] - gd[p]) / (2 * h);
    }
    std::vector<double> v0(Nf, 0.0), v1(Nf, 0.0), g0(n3, 0.0), g1(n3, 0.0);
    VbqN(m, f, v0.data());
    VbqN_1(m, f, v1.data());
    VbqxDN(m, f, c.data(), g0.data());
    VbqxDN_1(m, f, c.data(), g1.data());
    // This must be continue and not return: the other processes are still needed for the
    // collective calls of the two-atom pass.
    if (!master) continue;
    double cv = 0.0, tr = 0.0;
    for (int64_t a = 0; a < Nf; ++a) cv += c[a] * v[a];
    // D and J are symmetric and packed, so an off-diagonal pair stands for two elements of the
    // trace and counts twice, a diagonal one once.
    for (int64_t mu = 0; mu < N; ++mu)
      for (int64_t nu = 0; nu <= mu; ++nu) tr += (mu == nu ? 1.0 : 2.0) * D[tri(mu) + nu] * J[tri(mu) + nu];
    EXPECT_NEAR(cv, tr, 1e-11 * std::fabs(cv)) << natom;
    for (int q = 0; q < n3; ++q) {
      EXPECT_NEAR(g[q], cv_fd[q], 1e-7) << natom << " " << q;
      double co = 0.0, trx = 0.0;
      // O holds one fit vector of length Nf per coordinate, and Jx below one packed matrix of
      // length P per coordinate; both contractions must give the same gradient component.
      for (int64_t a = 0; a < Nf; ++a) co += c[a] * O[q * Nf + a];
      for (int64_t mu = 0; mu < N; ++mu)
        for (int64_t nu = 0; nu <= mu; ++nu) trx += (mu == nu ? 1.0 : 2.0) * D[tri(mu) + nu] * Jx[q * P + tri(mu) + nu];
      EXPECT_NEAR(co, g[q], 1e-10) << natom << " " << q;
      EXPECT_NEAR(trx, g[q], 1e-10) << natom << " " << q;
      for (int p = 0; p < n3; ++p)
        EXPECT_NEAR(H[p >= q ? tri(p) + q : tri(q) + p], hess_fd[p * n3 + q], 1e-6) << natom << " " << p << " " << q;
      EXPECT_NEAR(g0[q], g1[q], 1e-11) << natom << " " << q;
    }
    for (int64_t a = 0; a < Nf; ++a) EXPECT_NEAR(v0[a], v1[a], 1e-11) << natom << " " << a;
    // The comparison is exact on purpose. Jh started at zero, so the diagonal must be left alone
    // or receive exact zeros; a rounding residue would fail.
    for (int k = 0; k < 3; ++k)
      for (int64_t mu = 0; mu < N; ++mu) EXPECT_EQ(Jh[k * P + tri(mu) + mu], 0.0);
  }
}

TEST_F(FitMetricMpi, SpinorFitDrivers) {
  for (int natom : {3, 2}) {
    std::vector<TestAtom> atoms = {{8, 0.1, -0.2, 0.3, "STO-3G"}, {1, 1.9, 0.4, -0.5, "STO-3G"}, {6, -0.6, 1.7, 1.2, "STO-3G"}};
    atoms.resize(natom);
    MoleculeBlock* m = test_molecule(atoms);
    std::vector<std::vector<StagedShell>> orbital = {
        {staged_shell(0, {5.0, 1.1}, {0.4, 0.7}, 0.3), staged_shell(1, {0.9}, {1.0}, 0.2)},
        {staged_shell(0, {1.3, 0.4}, {0.6, 0.5}, 0.4)},
        {staged_shell(0, {0.8}, {1.0}, 0.3), staged_shell(1, {1.2, 0.5}, {0.5, 0.6}, 0.25)}};
    std::vector<std::vector<StagedShell>> fit = {{staged_shell(0, {4.0}, {1.0}), staged_shell(1, {1.5}, {1.0})},
                                                 {staged_shell(0, {0.9}, {1.0}), staged_shell(1, {0.6}, {1.0})},
                                                 {staged_shell(0, {2.2}, {1.0}), staged_shell(2, {0.8}, {1.0})}};
    orbital.resize(natom);
    fit.resize(natom);
    const BasisBlock* b = staged_basis(orbital, m->xyz);
    const BasisBlock* f = staged_basis(fit, m->xyz);
    const int n2 = 2 * b->nbf, n3 = 3 * natom;
    // Each packed element takes two doubles, real part then imaginary part, over twice as many
    // functions as b has: three atoms give n2 = 18 and pk = 2 * 171 = 342.
    const int64_t Nf = f->nbf, pk = 2 * tri(n2);
    std::vector<double> P(pk, 0.0), c(Nf, 0.0);
    if (master) {
      // P is Hermitian: one triangle with mu <= nu is stored, and the diagonal has no imaginary
      // part. For mu = 0, nu = 1 the index k is 1, so P[2] = cos(0.57) and P[3] = 0.4 sin(0.71).
      for (int nu = 0; nu < n2; ++nu)
        for (int mu = 0; mu <= nu; ++mu) {
          const int64_t k = tri(nu) + mu;
          P[2 * k] = std::cos(0.37 * k + 0.2) + (mu == nu ? 0.3 : 0.0);
          P[2 * k + 1] = mu == nu ? 0.0 : 0.4 * std::sin(0.71 * k);
        }
      for (int64_t a = 0; a < Nf; ++a) c[a] = std::sin(0.53 * a + 0.7);
    }
    // The driver call is collective, so every process must call this equally often. Off the master
    // c is zero and the returned sum is 0, which is why the result counts on the master only.
    auto energy = [&] {
      std::vector<double> v(Nf, 0.0);
      V44abbNN(b, f, P.data(), v.data(), 1, 0.0);
      double e = 0.0;
      for (int64_t a = 0; a < Nf; ++a) e += c[a] * v[a];
      return e;
    };
    const double e = energy();
    std::vector<double> J(pk, 0.0), g(n3, 0.0), fd(n3);
    V44bbaNN(b, f, J.data(), c.data(), 1, 0.0);
    V44abbxDDNN(g.data(), P.data(), c.data(), b, f, 1, 0.0);
    const double h = 1e-4;
    for (int q = 0; q < n3; ++q) {
      m->xyz[q] += h;
      const double ep = energy();
      m->xyz[q] -= 2 * h;
      const double em = energy();
      m->xyz[q] += h;
      fd[q] = (ep - em) / (2 * h);
    }
    if (!master) continue;
    // The same number by two routes: v built from P and contracted with c, or J built from c and
    // traced with P.
    EXPECT_NEAR(e, ctrace(P.data(), J.data(), n2), 1e-11 * std::fabs(e)) << natom;
    // The tolerance is absolute for small slopes and grows with the size of larger ones.
    for (int q = 0; q < n3; ++q) EXPECT_NEAR(g[q], fd[q], 1e-7 * (1.0 + std::fabs(fd[q]))) << natom << " " << q;
  }
}

}  // namespace
}  // namespace qv
