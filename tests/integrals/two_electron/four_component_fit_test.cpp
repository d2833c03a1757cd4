// Scalar four-component fit vectors and Coulomb matrices, one table of
// reductions and identities: zero small sets give VabbNN and VbbaNN; kinds
// 2 with D^S = D^L equal kinds 1, and kinds 5 with zero spin-dependent
// densities equal kinds 2; the kinds-2 matrices summed equal kinds 1, which
// adds (twice gives twice); the adjoint identity c . v(D) = tr D J(c) with
// the small sets in; kinds 5 with the spin-dependent terms keeps the first
// two of kinds 2; other kinds stop with one line. The derivative drivers
// (gradient, Hessian, derivative vectors, derivative matrices) against
// central differences and against each other. The spin-dependent forms:
// c . v(P) = Re tr(P J(c)) with j-dependent sets; two sets at once equal
// two calls; on a spin-free basis a density lifted to spinors by the pair
// transform gives twice the scalar vectors, and the matrix keeps trace 2 tr
// J4 and norm 2 |J4|^2 + 2 sum |S_k/4|^2 (S_k the spin-dependent terms of
// V4bbaNN kinds 5); the gradient against central differences.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "integrals/auxiliary/spinor_transforms.hpp"
#include "integrals/two_electron/fit_coulomb_matrices.hpp"
#include "integrals/two_electron/fit_vectors.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "support/atomic_support.hpp"
#include "support/stop_expect.hpp"
#include "two_electron_fixture.hpp"

namespace qv {
namespace {

class FourComponentFit : public TwoElectron {
 protected:
  void SetUp() override {
    TwoElectron::SetUp();
    m_ = test_molecule({{8, 0.1, -0.2, 0.3, "STO-3G"}, {1, 1.9, 0.4, -0.5, "STO-3G"}, {6, -0.6, 1.7, 1.2, "STO-3G"}});
    b_ = staged_basis(
        {{staged_shell(0, {5.0, 1.1}, {0.4, 0.7}), staged_shell(1, {0.9}, {1.0}), staged_shell(2, {0.7}, {1.0})},
         {staged_shell(0, {1.3, 0.4}, {0.6, 0.5})},
         {staged_shell(0, {0.8}, {1.0}), staged_shell(1, {1.2, 0.5}, {0.5, 0.6})}},
        m_->xyz);
    f_ = staged_basis({{staged_shell(0, {4.0}, {1.0}), staged_shell(1, {1.5}, {1.0}), staged_shell(2, {1.0}, {1.0})},
                       {staged_shell(0, {0.9}, {1.0}), staged_shell(1, {0.6}, {1.0})},
                       {staged_shell(0, {2.2}, {1.0}), staged_shell(0, {0.5}, {1.0}), staged_shell(3, {0.8}, {1.0})}},
                      m_->xyz);
    N_ = b_->nbf;
    Nf_ = f_->nbf;
  }
  void small_sets(double f) {
    for (int a = 0; a < b_->natom; ++a) {
      AtomicBasisBlock* x = b_->atoms[a];
      for (int64_t k = 0; k < int64_t{x->np} * x->ns; ++k) x->c2[k] = f * x->c1[k];
    }
  }
  std::vector<double> density(double phase, int count = 1) const {
    std::vector<double> D(count * tri(N_));
    for (int64_t k = 0; k < count * tri(N_); ++k) D[k] = std::cos(0.37 * k + phase);
    return D;
  }
  std::vector<double> fit_vector(const std::vector<double>& D, int kinds) const {
    std::vector<double> v(Nf_, -3.0);
    V4abbNN(D.data(), v.data(), b_, f_, 1, kinds, 0.0);
    return v;
  }
  BasisBlock* f_ = nullptr;
  int64_t N_ = 0, Nf_ = 0;
};

TEST_F(FourComponentFit, ReductionsAndIdentities) {
  const int64_t np = tri(N_);
  std::vector<double> c(Nf_);
  for (int64_t a = 0; a < Nf_; ++a) c[a] = std::sin(0.53 * a + 0.7);
  const std::vector<double> D = density(0.2);

  // Zero small sets.
  small_sets(0.0);
  std::vector<double> v(Nf_), J(np, 0.0), J4(np, 0.0);
  VabbNN(D.data(), v.data(), b_, f_, 1, 0.0, 0.0);
  VbbaNN(J.data(), c.data(), b_, f_, 1, 0.0, 0.0);
  V4bbaNN(J4.data(), c.data(), b_, f_, 1, 1, 0.0);
  const std::vector<double> v4 = fit_vector(D, 1);
  for (int64_t a = 0; a < Nf_; ++a) EXPECT_NEAR(v4[a], v[a], 1e-12 * (1.0 + std::fabs(v[a])));
  for (int64_t k = 0; k < np; ++k) EXPECT_NEAR(J4[k], J[k], 1e-12 * (1.0 + std::fabs(J[k])));

  // With small sets.
  small_sets(0.3);
  const std::vector<double> v1 = fit_vector(D, 1);
  std::vector<double> D2(2 * np), D5(5 * np, 0.0);
  for (int64_t k = 0; k < np; ++k) D2[k] = D2[np + k] = D5[k] = D5[np + k] = D[k];
  const std::vector<double> v2 = fit_vector(D2, 2), v5 = fit_vector(D5, 5);
  double change = 0.0;
  for (int64_t a = 0; a < Nf_; ++a) {
    EXPECT_NEAR(v2[a], v1[a], 1e-12 * (1.0 + std::fabs(v1[a])));
    EXPECT_NEAR(v5[a], v2[a], 1e-12 * (1.0 + std::fabs(v1[a])));
    change = std::max(change, std::fabs(v1[a] - v[a]));
  }
  EXPECT_GT(change, 1e-3);
  std::vector<double> J1(np, 0.0), J2(2 * np, 7.0);
  V4bbaNN(J1.data(), c.data(), b_, f_, 1, 1, 0.0);
  V4bbaNN(J2.data(), c.data(), b_, f_, 1, 2, 0.0);
  double tr = 0.0, cv = 0.0;
  for (int64_t m = 0; m < N_; ++m)
    for (int64_t n = 0; n <= m; ++n) {
      const int64_t k = tri(m) + n;
      EXPECT_NEAR(J2[k] + J2[np + k], J1[k], 1e-12 * (1.0 + std::fabs(J1[k])));
      tr += (m == n ? 1.0 : 2.0) * D[k] * J1[k];
    }
  for (int64_t a = 0; a < Nf_; ++a) cv += c[a] * v1[a];
  EXPECT_NEAR(cv, tr, 1e-11 * std::fabs(cv));
  std::vector<double> J5(5 * np, 7.0);
  V4bbaNN(J5.data(), c.data(), b_, f_, 1, 5, 0.0);
  double spin = 0.0;
  for (int64_t k = 0; k < 2 * np; ++k) EXPECT_NEAR(J5[k], J2[k], 1e-13 * (1.0 + std::fabs(J2[k])));
  for (int64_t k = 2 * np; k < 5 * np; ++k) spin = std::max(spin, std::fabs(J5[k]));
  EXPECT_GT(spin, 1e-5);
  std::vector<double> twice = J1;
  V4bbaNN(twice.data(), c.data(), b_, f_, 1, 1, 0.0);
  for (int64_t k = 0; k < np; ++k) EXPECT_NEAR(twice[k], 2.0 * J1[k], 1e-12 * (1.0 + std::fabs(J1[k])));
}

// The derivative drivers over the four-component density, with the small
// sets in: the gradient of E = c . v(D) (kinds 1 and 2) against central
// differences of V4abbNN, summing to zero; the Hessian against differences
// of that gradient; the derivative vectors contracted with c, and the
// derivative matrices contracted with D (E = tr D J(c)), give the gradient;
// a window of one atom gives that atom's matrices; other kinds stop.
TEST_F(FourComponentFit, DerivativesMatchDifferences) {
  small_sets(0.3);
  const int64_t np = tri(N_);
  const int n3 = 3 * b_->natom;
  std::vector<double> c(Nf_);
  for (int64_t a = 0; a < Nf_; ++a) c[a] = std::sin(0.53 * a + 0.7);
  const std::vector<double> D = density(0.2), D2 = density(0.5, 2);
  auto energy = [&](const std::vector<double>& dens, int kinds) {
    const std::vector<double> v = fit_vector(dens, kinds);
    double e = 0.0;
    for (int64_t a = 0; a < Nf_; ++a) e += c[a] * v[a];
    return e;
  };
  auto gradient = [&](const std::vector<double>& dens, int kinds) {
    std::vector<double> G(n3, 0.0);
    V4abbxDDNN(G.data(), dens.data(), c.data(), b_, f_, 1, 0.0, kinds);
    return G;
  };
  const std::vector<double> G1 = gradient(D, 1), G2 = gradient(D2, 2);
  std::vector<double> H(tri(n3), 0.0);
  V4abbxyDDNN(H.data(), D.data(), c.data(), b_, f_, 1, 0.0, 1);
  const double h = 1e-4;
  for (int q = 0; q < n3; ++q) {
    double e[2][2];
    std::vector<double> gp, gm;
    for (int t = 0; t < 2; ++t) {
      m_->xyz[q] += t == 0 ? h : -2 * h;
      e[t][0] = energy(D, 1);
      e[t][1] = energy(D2, 2);
      (t == 0 ? gp : gm) = gradient(D, 1);
    }
    m_->xyz[q] += h;
    const double f1 = (e[0][0] - e[1][0]) / (2 * h), f2 = (e[0][1] - e[1][1]) / (2 * h);
    EXPECT_NEAR(G1[q], f1, 1e-7 * (1.0 + std::fabs(f1))) << q;
    EXPECT_NEAR(G2[q], f2, 1e-7 * (1.0 + std::fabs(f2))) << q;
    for (int r = 0; r <= q; ++r) {
      const double fd = (gp[r] - gm[r]) / (2 * h);
      EXPECT_NEAR(H[tri(q) + r], fd, 1e-7 * (1.0 + std::fabs(fd))) << q << " " << r;
    }
  }
  for (int x = 0; x < 3; ++x) {
    double s1 = 0.0, s2 = 0.0;
    for (int a = 0; a < b_->natom; ++a) {
      s1 += G1[3 * a + x];
      s2 += G2[3 * a + x];
    }
    EXPECT_NEAR(s1, 0.0, 1e-10);
    EXPECT_NEAR(s2, 0.0, 1e-10);
  }
  std::vector<double> O(n3 * Nf_, 5.0), Jx(n3 * np, 0.0), Jw(3 * np, 1.0);
  V4abbxDNN(D.data(), O.data(), b_, f_, 1, 1, 0.0);
  V4bbaxNN(Jx.data(), c.data(), b_, f_, 0, b_->natom, 0.0, 1);
  V4bbaxNN(Jw.data(), c.data(), b_, f_, 2, 1, 0.0, 1);
  for (int q = 0; q < n3; ++q) {
    double co = 0.0, dj = 0.0;
    for (int64_t a = 0; a < Nf_; ++a) co += c[a] * O[q * Nf_ + a];
    for (int64_t m = 0; m < N_; ++m)
      for (int64_t k = 0; k <= m; ++k) dj += (m == k ? 1.0 : 2.0) * D[tri(m) + k] * Jx[q * np + tri(m) + k];
    EXPECT_NEAR(co, G1[q], 1e-10 * (1.0 + std::fabs(G1[q]))) << q;
    EXPECT_NEAR(dj, G1[q], 1e-10 * (1.0 + std::fabs(G1[q]))) << q;
  }
  for (int64_t k = 0; k < 3 * np; ++k) EXPECT_NEAR(Jw[k], 1.0 + Jx[6 * np + k], 1e-13);
  QV_EXPECT_STOP(V4abbxDDNN(H.data(), D2.data(), c.data(), b_, f_, 1, 0.0, 5),
                 "V4abbxDDNN: 5 density kinds \\(1 or 2\\)");
  QV_EXPECT_STOP(V4abbxDNN(D2.data(), O.data(), b_, f_, 1, 3, 0.0), "V4abbxDNN: 3 density kinds \\(1 or 2\\)");
  QV_EXPECT_STOP(V4abbxyDDNN(H.data(), D2.data(), c.data(), b_, f_, 1, 0.0, 0),
                 "V4abbxyDDNN: 0 density kinds \\(1 or 2\\)");
}

// Sets 3 and 4: f3, f4 times sets 1 and 2 for l > 0 (s shells repeat them).
void four_j_sets(BasisBlock* b, double f3, double f4) {
  for (int a = 0; a < b->natom; ++a) {
    AtomicBasisBlock* x = b->atoms[a];
    for (int p = 0; p < x->np; ++p)
      for (int sh = 0; sh < x->ns; ++sh) {
        const int64_t k = int64_t{p} * x->ns + sh;
        const bool s = x->lshell[sh] == 0;
        x->c3[k] = s ? x->c1[k] : f3 * x->c1[k];
        x->c4[k] = s ? x->c2[k] : f4 * x->c2[k];
      }
  }
}

TEST_F(FourComponentFit, SpinorVectorsAndMatrices) {
  small_sets(0.3);
  four_j_sets(b_, 1.2, 0.8);
  const int n2 = 2 * static_cast<int>(N_);
  const int64_t pk = 2 * tri(n2);
  std::vector<double> P(2 * pk), c(2 * Nf_);
  for (int s = 0; s < 2; ++s)
    for (int nu = 0; nu < n2; ++nu)
      for (int mu = 0; mu <= nu; ++mu) {
        const int64_t k = tri(nu) + mu;
        P[s * pk + 2 * k] = std::cos(0.37 * k + s) + (mu == nu ? 0.3 : 0.0);
        P[s * pk + 2 * k + 1] = mu == nu ? 0.0 : 0.4 * std::sin(0.71 * k - s);
      }
  for (int64_t a = 0; a < 2 * Nf_; ++a) c[a] = std::sin(0.53 * a + 0.7);
  std::vector<double> v(2 * Nf_, -3.0), J(2 * pk, 0.0), v1(Nf_), J1(pk, 0.0);
  V44abbNN(b_, f_, P.data(), v.data(), 2, 0.0);
  V44bbaNN(b_, f_, J.data(), c.data(), 2, 0.0);
  for (int s = 0; s < 2; ++s) {
    double cv = 0.0;
    for (int64_t a = 0; a < Nf_; ++a) cv += c[s * Nf_ + a] * v[s * Nf_ + a];
    EXPECT_NEAR(cv, ctrace(P.data() + s * pk, J.data() + s * pk, n2), 1e-11 * std::fabs(cv)) << s;
  }
  V44abbNN(b_, f_, P.data() + pk, v1.data(), 1, 0.0);
  V44bbaNN(b_, f_, J1.data(), c.data() + Nf_, 1, 0.0);
  for (int64_t a = 0; a < Nf_; ++a) EXPECT_NEAR(v1[a], v[Nf_ + a], 1e-13 * (1.0 + std::fabs(v1[a])));
  for (int64_t k = 0; k < pk; ++k) EXPECT_NEAR(J1[k], J[pk + k], 1e-13 * (1.0 + std::fabs(J1[k])));

  // Spin-free basis: the lift of a real symmetric density.
  four_j_sets(b_, 1.0, 1.0);
  const int64_t np = tri(N_);
  const std::vector<double> D = density(0.2);
  std::vector<double> full(2 * int64_t{n2} * n2, 0.0), L(pk);
  for (int a = 0; a < b_->natom; ++a)
    for (int bb = 0; bb < b_->natom; ++bb) {
      const AtomicBasisBlock *A = b_->atoms[a], *B = b_->atoms[bb];
      for (int r = 0; r < A->ns; ++r)
        for (int q = 0; q < B->ns; ++q) {
          const int lr = A->lshell[r], lq = B->lshell[q], hr = 2 * lr + 1, hq = 2 * lq + 1;
          const int mu0 = b_->fatom[a] + A->fshell[r], nu0 = b_->fatom[bb] + B->fshell[q];
          std::vector<double> V(hr * hq), X(2 * 4 * hr * hq);
          for (int j = 0; j < hq; ++j)
            for (int i = 0; i < hr; ++i)
              V[i + hr * j] = D[tri(std::max(mu0 + i, nu0 + j)) + std::min(mu0 + i, nu0 + j)];
          Vij_spinor(X.data(), V.data(), nullptr, nullptr, nullptr, lr, lq, 1);
          for (int j = 0; j < 2 * hq; ++j)
            for (int i = 0; i < 2 * hr; ++i)
              for (int z = 0; z < 2; ++z)
                full[2 * ((2 * mu0 + i) + int64_t{n2} * (2 * nu0 + j)) + z] = X[2 * (i + 2 * hr * j) + z];
        }
    }
  csubmat(L.data(), full.data(), n2, n2, kStorePacked, 0, 0, n2, n2, 0);
  std::vector<double> vs(Nf_);
  V44abbNN(b_, f_, L.data(), vs.data(), 1, 0.0);
  const std::vector<double> v4 = fit_vector(D, 1);
  for (int64_t a = 0; a < Nf_; ++a) EXPECT_NEAR(vs[a], 2.0 * v4[a], 1e-11 * (1.0 + std::fabs(v4[a])));
  std::vector<double> J44(pk, 0.0), J4(np, 0.0), J5(5 * np), F(2 * int64_t{n2} * n2);
  V44bbaNN(b_, f_, J44.data(), c.data(), 1, 0.0);
  V4bbaNN(J4.data(), c.data(), b_, f_, 1, 1, 0.0);
  V4bbaNN(J5.data(), c.data(), b_, f_, 1, 5, 0.0);
  csubmat(J44.data(), F.data(), n2, n2, kStorePacked, 0, 0, n2, n2, 1);
  double tr = 0.0, sq = 0.0, tr4 = 0.0, sq4 = 0.0, so = 0.0;
  for (int i = 0; i < n2; ++i) tr += F[2 * (i + int64_t{n2} * i)];
  for (double x : F) sq += x * x;
  for (int64_t i = 0; i < N_; ++i)
    for (int64_t j = 0; j < N_; ++j) {
      const double x = J4[tri(std::max(i, j)) + std::min(i, j)];
      sq4 += x * x;
      if (i == j) tr4 += x;
      for (int k = 2; k < 5; ++k) {
        const double w = J5[k * np + tri(std::max(i, j)) + std::min(i, j)];
        so += w * w;
      }
    }
  EXPECT_NEAR(tr, 2.0 * tr4, 1e-11 * std::fabs(tr4));
  EXPECT_NEAR(sq, 2.0 * sq4 + 2.0 * so, 1e-11 * sq4);
  EXPECT_GT(so, 1e-10);
}

TEST_F(FourComponentFit, SpinorGradientMatchesDifferences) {
  small_sets(0.3);
  four_j_sets(b_, 1.2, 0.8);
  const int n2 = 2 * static_cast<int>(N_);
  const int64_t pk = 2 * tri(n2);
  const int n3 = 3 * b_->natom;
  std::vector<double> P(pk), c(Nf_);
  for (int nu = 0; nu < n2; ++nu)
    for (int mu = 0; mu <= nu; ++mu) {
      const int64_t k = tri(nu) + mu;
      P[2 * k] = std::cos(0.41 * k) + (mu == nu ? 0.3 : 0.0);
      P[2 * k + 1] = mu == nu ? 0.0 : 0.4 * std::sin(0.67 * k);
    }
  for (int64_t a = 0; a < Nf_; ++a) c[a] = std::sin(0.53 * a + 0.7);
  auto energy = [&]() {
    std::vector<double> v(Nf_);
    V44abbNN(b_, f_, P.data(), v.data(), 1, 0.0);
    double e = 0.0;
    for (int64_t a = 0; a < Nf_; ++a) e += c[a] * v[a];
    return e;
  };
  std::vector<double> G(n3, 0.0);
  V44abbxDDNN(G.data(), P.data(), c.data(), b_, f_, 1, 0.0);
  const double h = 1e-4;
  for (int q = 0; q < n3; ++q) {
    m_->xyz[q] += h;
    const double ep = energy();
    m_->xyz[q] -= 2 * h;
    const double em = energy();
    m_->xyz[q] += h;
    const double fd = (ep - em) / (2 * h);
    EXPECT_NEAR(G[q], fd, 1e-7 * (1.0 + std::fabs(fd))) << q;
  }
  for (int x = 0; x < 3; ++x) {
    double s = 0.0, size = 0.0;
    for (int a = 0; a < b_->natom; ++a) s += G[3 * a + x], size = std::max(size, std::fabs(G[3 * a + x]));
    EXPECT_NEAR(s, 0.0, 1e-10);
    EXPECT_GT(size, 1e-3);
  }
}

TEST_F(FourComponentFit, OtherKindsStop) {
  std::vector<double> D = density(0.1, 5), v(5 * Nf_), J(5 * tri(N_));
  QV_EXPECT_STOP(V4abbNN(D.data(), v.data(), b_, f_, 1, 3, 0.0), "V4abbNN: 3 density kinds \\(1, 2 or 5\\)");
  QV_EXPECT_STOP(V4bbaNN(J.data(), v.data(), b_, f_, 1, 4, 0.0), "V4bbaNN: 4 kinds \\(1, 2 or 5\\)");
}

}  // namespace
}  // namespace qv
