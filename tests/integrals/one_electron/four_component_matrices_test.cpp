// Scalar four-component one-electron matrices on water (geometry A, the
// library's cc-pVDZ with its d shells), one table of reductions:
//   small sets zero:        S4 = S, T4 = 0, V4 = V;
//   small = large / c:      T4 = T exactly (kinetic balance of each
//                           primitive), S4 = S + T / (2 c^2), c T^LS = T
//                           in both triangles;
//   separate parts:         S4 flag 2 summed = flag 1, V4 count 2 summed =
//                           count 1, the dipoles' parts summed = flag 1 and
//                           their large part = SbbrNN;
// V4bbqNN adds for count 1 (twice gives twice), count 5 keeps the two
// matrices of count 2 and adds spin-dependent ones, which vanish for s
// functions on one atom; any other count stops with one line. The gradient drivers against central
// differences of the traces, with their translational sums; the Hessian
// drivers against differences of the gradients, the derivative matrices
// against the gradients, the mixed-basis metric against the packed one and
// the dipole derivatives against differences of the dipole traces; one atom
// gives zeros and delta_ck tr D S4. The density potentials and point-
// charge matrices with the small-component term. The spinor metric and
// kinetic matrices against the scalar ones through the unitary spinor
// transform, the Hermitian packed layout against the kernel blocks; the
// spinor attraction against V4 and its spin-dependent parts by norms. The
// spinor gradients (metric, kinetic, attraction) against central
// differences of Re tr(P O) for a complex Hermitian P with j-dependent
// sets, summing to zero; the orbital metric against C^T S44 C in full.
#include "integrals/one_electron/four_component_matrices.hpp"

#include "integrals/one_electron/four_component_derivatives.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "integrals/one_electron/one_electron.hpp"
#include "integrals/shell_pairs/four_component_spinor_one_electron.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "one_electron_fixture.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

class FourComponentMatrices : public OneElectron {
 protected:
  // Small sets: f times the large ones (f = 0 removes them).
  void small_sets(double f) {
    for (int a = 0; a < b_->natom; ++a) {
      AtomicBasisBlock* x = b_->atoms[a];
      for (int64_t k = 0; k < int64_t{x->np} * x->ns; ++k) x->c2[k] = f * x->c1[k];
    }
  }
  std::vector<double> packed(int count = 1) const { return std::vector<double>(count * npk()); }
  static double largest(const std::vector<double>& v) {
    double m = 0.0;
    for (double x : v) m = std::max(m, std::fabs(x));
    return m;
  }
};

constexpr double kFourThr = 1e-15;
constexpr double kFourC = 137.0359895;

TEST_F(FourComponentMatrices, Reductions) {
  load(water_a("cc-pVDZ"));
  b_->c = kFourC;
  std::vector<double> S = packed(), T = packed(), V = packed(), Sr = packed(3);
  SbbNN(S.data(), b_, kFourThr);
  TbbNN(T.data(), b_, kFourThr);
  VbbqNN(V.data(), b_, m_, kFourThr);
  SbbrNN(Sr.data(), b_, kFourThr);

  // Small sets zero.
  small_sets(0.0);
  std::vector<double> S4 = packed(), T4 = packed(), V4 = packed();
  S4bbNN(S4.data(), b_, 1, kFourThr);
  T4bbNN(T4.data(), b_, 1, kFourThr);
  V4bbqNN(V4.data(), b_, m_, 1, kFourThr);
  for (int64_t k = 0; k < npk(); ++k) {
    EXPECT_NEAR(S4[k], S[k], 1e-15);
    EXPECT_EQ(T4[k], 0.0);
    EXPECT_NEAR(V4[k], V[k], 1e-12 * (1.0 + std::fabs(V[k])));
  }

  // Kinetic balance of each primitive.
  small_sets(1.0 / kFourC);
  S4bbNN(S4.data(), b_, 1, kFourThr);
  T4bbNN(T4.data(), b_, 1, kFourThr);
  for (int64_t k = 0; k < npk(); ++k) {
    EXPECT_NEAR(T4[k], T[k], 1e-12 * (1.0 + std::fabs(T[k])));
    EXPECT_NEAR(S4[k], S[k] + T[k] / (2.0 * kFourC * kFourC), 1e-15);
  }
  std::vector<double> full(int64_t{n_} * n_, -1.0);
  T4bbNN(full.data(), b_, 2, kFourThr);
  for (int i = 0; i < n_; ++i)
    for (int j = 0; j < n_; ++j)
      EXPECT_NEAR(full[i + int64_t{n_} * j], at(T, i, j), 1e-12 * (1.0 + std::fabs(at(T, i, j)))) << i << " " << j;

  // Separate parts summed.
  std::vector<double> S2 = packed(2), V2 = packed(2), V1 = packed(), Sr1 = packed(3), Sr2 = packed(6);
  S4bbNN(S2.data(), b_, 2, kFourThr);
  V4bbqNN(V1.data(), b_, m_, 1, kFourThr);
  V4bbqNN(V2.data(), b_, m_, 2, kFourThr);
  S4bbrNN(Sr1.data(), b_, 1, kFourThr);
  S4bbrNN(Sr2.data(), b_, 2, kFourThr);
  for (int64_t k = 0; k < npk(); ++k) {
    EXPECT_EQ(S2[k] + S2[npk() + k], S4[k]);
    EXPECT_NEAR(V2[k] + V2[npk() + k], V1[k], 1e-13 * (1.0 + std::fabs(V1[k])));
    EXPECT_NEAR(V2[k], V[k], 1e-12 * (1.0 + std::fabs(V[k])));
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(Sr2[c * npk() + k], Sr[c * npk() + k], 1e-14);
      EXPECT_NEAR(Sr2[c * npk() + k] + Sr2[(3 + c) * npk() + k], Sr1[c * npk() + k], 1e-14);
    }
  }
  // The small parts are there and of the size of T / c^2.
  std::vector<double> W(V2.begin() + npk(), V2.end());
  EXPECT_GT(largest(W), 1e-4);
  EXPECT_GT(largest(std::vector<double>(Sr2.begin() + 3 * npk(), Sr2.end())), 1e-6);

  // Count 5: the first two as count 2; the spin-dependent parts are there.
  std::vector<double> V5 = packed(5);
  V4bbqNN(V5.data(), b_, m_, 5, kFourThr);
  for (int64_t k = 0; k < 2 * npk(); ++k) EXPECT_NEAR(V5[k], V2[k], 1e-14 * (1.0 + std::fabs(V2[k])));
  EXPECT_GT(largest(std::vector<double>(V5.begin() + 2 * npk(), V5.end())), 1e-6);

  // Count 1 adds.
  std::vector<double> twice = V1;
  V4bbqNN(twice.data(), b_, m_, 1, kFourThr);
  for (int64_t k = 0; k < npk(); ++k) EXPECT_NEAR(twice[k], 2.0 * V1[k], 1e-13 * (1.0 + std::fabs(V1[k])));
}

// d/dR of tr(D S4), tr(D T4), tr(D V4) (flag and count 1), of the flag-2
// forms (D^L, D^S; the full P of T4bbNN flag 2) and count 2, against
// central differences (1e-4 bohr) over every coordinate of water.
TEST_F(FourComponentMatrices, GradientsMatchDifferences) {
  load(water_a("6-31G*"));
  b_->c = kFourC;
  small_sets(1.0 / kFourC);
  const int64_t np = npk(), nn = int64_t{n_} * n_;
  std::vector<double> D(2 * np), P(nn);
  for (int64_t k = 0; k < 2 * np; ++k) D[k] = 0.3 * std::cos(0.7 * k) + (k < np ? 0.1 : -0.2);
  for (int64_t k = 0; k < nn; ++k) P[k] = 0.2 * std::sin(1.1 * k);
  auto traces = [&](double* t) {
    std::vector<double> S4(np), S2(2 * np), T4(np), T2(nn), V4(np, 0.0), V2(2 * np);
    S4bbNN(S4.data(), b_, 1, kFourThr);
    S4bbNN(S2.data(), b_, 2, kFourThr);
    T4bbNN(T4.data(), b_, 1, kFourThr);
    T4bbNN(T2.data(), b_, 2, kFourThr);
    V4bbqNN(V4.data(), b_, m_, 1, kFourThr);
    V4bbqNN(V2.data(), b_, m_, 2, kFourThr);
    for (int k = 0; k < 6; ++k) t[k] = 0.0;
    for (int64_t k = 0; k < np; ++k) {
      t[0] += D[k] * S4[k];
      t[1] += D[k] * S2[k] + D[np + k] * S2[np + k];
      t[2] += D[k] * T4[k];
      t[4] += D[k] * V4[k];
      t[5] += D[k] * V2[k] + D[np + k] * V2[np + k];
    }
    for (int64_t k = 0; k < nn; ++k) t[3] += 2.0 * P[k] * T2[k];
  };
  // The drivers sum over both triangles; a packed trace counts each
  // off-diagonal element once: the traces take them twice.
  const std::vector<double> Dpk = D;
  for (int t = 0; t < 2; ++t)
    for (int i = 0; i < n_; ++i)
      for (int j = 0; j < i; ++j) D[t * np + int64_t{i} * (i + 1) / 2 + j] *= 2.0;
  const std::vector<double>& Dsym = Dpk;
  const int n3 = 3 * m_->natom;
  std::vector<std::vector<double>> G(6, std::vector<double>(n3, 0.0));
  S4bbxDNN(G[0].data(), Dsym.data(), b_, 1, kFourThr);
  S4bbxDNN(G[1].data(), Dsym.data(), b_, 2, kFourThr);
  T4bbxDNN(G[2].data(), Dsym.data(), b_, 1, kFourThr);
  T4bbxDNN(G[3].data(), P.data(), b_, 2, kFourThr);
  V4bbqxDNN(G[4].data(), Dsym.data(), b_, m_, 1, kFourThr);
  V4bbqxDNN(G[5].data(), Dsym.data(), b_, m_, 2, kFourThr);
  const double h = 1e-4;
  for (int x = 0; x < n3; ++x) {
    double tp[6], tm[6];
    m_->xyz[x] += h;
    traces(tp);
    m_->xyz[x] -= 2 * h;
    traces(tm);
    m_->xyz[x] += h;
    for (int k = 0; k < 6; ++k) {
      const double fd = (tp[k] - tm[k]) / (2 * h);
      EXPECT_NEAR(G[k][x], fd, 1e-7 * (1.0 + std::fabs(fd))) << "driver " << k << " coordinate " << x;
    }
  }
  for (int k = 0; k < 6; ++k)
    for (int d = 0; d < 3; ++d) {
      double sum = 0.0, size = 0.0;
      for (int a = 0; a < m_->natom; ++a) {
        sum += G[k][3 * a + d];
        size = std::max(size, std::fabs(G[k][3 * a + d]));
      }
      EXPECT_NEAR(sum, 0.0, 1e-11 * (1.0 + size)) << "driver " << k;
      if (d == 1) {
        EXPECT_GT(size, 1e-3);
      }
    }
}

// s functions on one atom: grad mu x grad nu is r x r = 0, and the
// spin-dependent matrices vanish.
TEST_F(FourComponentMatrices, SpinOrbitVanishesForSOnOneAtom) {
  load({{2, 0.0, 0.0, 0.0, "STO-3G"}});
  b_->c = kFourC;
  small_sets(1.0 / kFourC);
  std::vector<double> V5 = packed(5);
  V4bbqNN(V5.data(), b_, m_, 5, kFourThr);
  for (int64_t k = 2 * npk(); k < 5 * npk(); ++k) EXPECT_NEAR(V5[k], 0.0, 1e-14);
  EXPECT_GT(std::fabs(V5[npk()]), 1e-6);
}

// Packed trace weights: the drivers sum over both triangles, a packed trace
// of a symmetric pair counts it once; doubling the off-diagonal elements of
// the density makes the two agree.
std::vector<double> both_triangles(std::vector<double> D, int n, int count) {
  const int64_t np = int64_t{n} * (n + 1) / 2;
  for (int t = 0; t < count; ++t)
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < i; ++j) D[t * np + int64_t{i} * (i + 1) / 2 + j] *= 2.0;
  return D;
}

// The second derivatives against central differences of the gradient
// drivers (1e-4 bohr), the derivative matrices contracted with a density
// against the gradient drivers, the mixed basis metric against the packed
// one, and the dipole derivatives against differences of S4bbrNN's traces.
TEST_F(FourComponentMatrices, DerivativeFormsMatchGradientsAndDifferences) {
  load(water_a("6-31G*"));
  b_->c = kFourC;
  small_sets(1.0 / kFourC);
  const int64_t np = npk(), nn = int64_t{n_} * n_;
  const int n3 = 3 * m_->natom;
  std::vector<double> D(2 * np), P(nn);
  for (int64_t k = 0; k < 2 * np; ++k) D[k] = 0.3 * std::cos(0.7 * k) + (k < np ? 0.1 : -0.2);
  for (int64_t k = 0; k < nn; ++k) P[k] = 0.2 * std::sin(1.1 * k);
  // Gradient drivers: S4 flags 1, 2; T4 flags 1, 2 (P); V4 counts 1, 2.
  auto gradients = [&](std::vector<std::vector<double>>& G) {
    G.assign(6, std::vector<double>(n3, 0.0));
    S4bbxDNN(G[0].data(), D.data(), b_, 1, kFourThr);
    S4bbxDNN(G[1].data(), D.data(), b_, 2, kFourThr);
    T4bbxDNN(G[2].data(), D.data(), b_, 1, kFourThr);
    T4bbxDNN(G[3].data(), P.data(), b_, 2, kFourThr);
    V4bbqxDNN(G[4].data(), D.data(), b_, m_, 1, kFourThr);
    V4bbqxDNN(G[5].data(), D.data(), b_, m_, 2, kFourThr);
  };
  const int64_t nh = int64_t{n3} * (n3 + 1) / 2;
  std::vector<std::vector<double>> H(6, std::vector<double>(nh, 0.0));
  S4bbxyDNN(H[0].data(), D.data(), b_, 1, kFourThr);
  S4bbxyDNN(H[1].data(), D.data(), b_, 2, kFourThr);
  T4bbxyDNN(H[2].data(), D.data(), b_, 1, kFourThr);
  T4bbxyDNN(H[3].data(), P.data(), b_, 2, kFourThr);
  V4bbqxyDNN(H[4].data(), D.data(), b_, m_, 1, kFourThr);
  V4bbqxyDNN(H[5].data(), D.data(), b_, m_, 2, kFourThr);
  std::vector<std::vector<double>> G0, Gp, Gm;
  gradients(G0);
  const double h = 1e-4;
  for (int x = 0; x < n3; ++x) {
    m_->xyz[x] += h;
    gradients(Gp);
    m_->xyz[x] -= 2 * h;
    gradients(Gm);
    m_->xyz[x] += h;
    for (int k = 0; k < 6; ++k)
      for (int y = 0; y <= x; ++y) {
        const double fd = (Gp[k][y] - Gm[k][y]) / (2 * h);
        EXPECT_NEAR(H[k][int64_t{x} * (x + 1) / 2 + y], fd, 1e-7 * (1.0 + std::fabs(fd)))
            << "driver " << k << " element " << x << " " << y;
      }
  }
  // Rows of every Hessian sum to zero (translational invariance).
  for (int k = 0; k < 6; ++k)
    for (int x = 0; x < n3; ++x) {
      double sum = 0.0;
      for (int a = 0; a < m_->natom; ++a) {
        const int y = 3 * a + x % 3;
        sum += x >= y ? H[k][int64_t{x} * (x + 1) / 2 + y] : H[k][int64_t{y} * (y + 1) / 2 + x];
      }
      EXPECT_NEAR(sum, 0.0, 1e-10) << "driver " << k << " row " << x;
    }

  // Derivative matrices: sum D dO/dR equals the gradient of flag or count 1;
  // V4bbqxNN adds, a window of one atom gives that atom's matrices.
  const std::vector<double> Dt = both_triangles(std::vector<double>(D.begin(), D.begin() + np), n_, 1);
  std::vector<double> dS(n3 * np), dT(n3 * np), dV(n3 * np, 0.0), dVw(3 * np, 1.0);
  S4bbxNN(dS.data(), b_, 0, m_->natom, kFourThr);
  T4bbxNN(dT.data(), b_, 0, m_->natom, kFourThr);
  V4bbqxNN(dV.data(), b_, m_, 0, m_->natom, kFourThr);
  V4bbqxNN(dVw.data(), b_, m_, 1, 1, kFourThr);
  for (int x = 0; x < n3; ++x) {
    const double s = dot(Dt.data(), dS.data() + x * np, np), t = dot(Dt.data(), dT.data() + x * np, np),
                 v = dot(Dt.data(), dV.data() + x * np, np);
    EXPECT_NEAR(s, G0[0][x], 1e-11 * (1.0 + std::fabs(s)));
    EXPECT_NEAR(t, G0[2][x], 1e-9 * (1.0 + std::fabs(t)));
    EXPECT_NEAR(v, G0[4][x], 1e-10 * (1.0 + std::fabs(v)));
  }
  for (int64_t k = 0; k < 3 * np; ++k) EXPECT_NEAR(dVw[k], 1.0 + dV[3 * np + k], 1e-12);
  for (int d = 0; d < 3; ++d)
    for (int64_t k = 0; k < np; ++k) {
      double s = 0.0, v = 0.0;
      for (int a = 0; a < m_->natom; ++a) {
        s += dS[(3 * a + d) * np + k];
        v += dV[(3 * a + d) * np + k];
      }
      EXPECT_NEAR(s, 0.0, 1e-13);
      EXPECT_NEAR(v, 0.0, 1e-10);
    }
  std::vector<double> none(np, 3.0);
  S4bbxNN(none.data(), b_, 0, 0, kFourThr);
  EXPECT_EQ(none[0], 3.0);

  // The mixed-basis metric of a basis with itself is the packed S4.
  std::vector<double> S4(np), S2(2 * np), Sab(nn), Sab2(2 * nn);
  S4bbNN(S4.data(), b_, 1, kFourThr);
  S4bbNN(S2.data(), b_, 2, kFourThr);
  S4abNN(b_, b_, Sab.data(), 1, kFourThr);
  S4abNN(b_, b_, Sab2.data(), 2, kFourThr);
  for (int i = 0; i < n_; ++i)
    for (int j = 0; j < n_; ++j) {
      const int64_t f = i + int64_t{n_} * j;
      EXPECT_NEAR(Sab[f], at(S4, i, j), 1e-15);
      EXPECT_NEAR(Sab2[f], at(S2, i, j), 1e-15);
      EXPECT_NEAR(Sab2[nn + f], S2[np + (i >= j ? int64_t{i} * (i + 1) / 2 + j : int64_t{j} * (j + 1) / 2 + i)],
                  1e-15);
    }

  // Dipole derivatives: d/dR of sum D <r_c>_S4 by differences of S4bbrNN.
  std::vector<double> dip(3 * n3);
  S4bbxrDNN(dip.data(), D.data(), b_, kFourThr);
  auto moments = [&](double* t) {
    std::vector<double> r(3 * np);
    S4bbrNN(r.data(), b_, 1, kFourThr);
    for (int c = 0; c < 3; ++c) t[c] = dot(Dt.data(), r.data() + c * np, np);
  };
  for (int x = 0; x < n3; ++x) {
    double tp[3], tm[3];
    m_->xyz[x] += h;
    moments(tp);
    m_->xyz[x] -= 2 * h;
    moments(tm);
    m_->xyz[x] += h;
    for (int c = 0; c < 3; ++c) {
      const double fd = (tp[c] - tm[c]) / (2 * h);
      EXPECT_NEAR(dip[c * n3 + x], fd, 1e-8 * (1.0 + std::fabs(fd))) << "component " << c << " coordinate " << x;
    }
  }
}

// One atom: no pair of two atoms, so zero derivatives, and the dipole
// derivatives are delta_ck sum D S4 (the moment moves with the atom).
TEST_F(FourComponentMatrices, OneAtomDerivatives) {
  load({{10, 0.2, -0.1, 0.3, "6-31G*"}});
  b_->c = kFourC;
  small_sets(1.0 / kFourC);
  const int64_t np = npk();
  std::vector<double> D(np), S4(np), dip(9), H(6, 0.0), dS(3 * np);
  for (int64_t k = 0; k < np; ++k) D[k] = 0.4 * std::cos(0.3 * k);
  S4bbNN(S4.data(), b_, 1, kFourThr);
  const std::vector<double> Dt = both_triangles(D, n_, 1);
  const double trace = dot(Dt.data(), S4.data(), np);
  S4bbxrDNN(dip.data(), D.data(), b_, kFourThr);
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(dip[3 * c + k], c == k ? trace : 0.0, 1e-13);
  S4bbxyDNN(H.data(), D.data(), b_, 1, kFourThr);
  T4bbxyDNN(H.data(), D.data(), b_, 1, kFourThr);
  V4bbqxyDNN(H.data(), D.data(), b_, m_, 1, kFourThr);
  for (double v : H) EXPECT_NEAR(v, 0.0, 1e-11);
  S4bbxNN(dS.data(), b_, 0, 1, kFourThr);
  for (double v : dS) EXPECT_EQ(v, 0.0);
}

// The four-component density potentials: at the nuclei with their charges
// as weights, sum Z_A Phi_A = -tr D V4 (V4bbqNN, point nuclei); the
// point-charge matrix with the nuclei as points is V4; the shared, one-
// process and nuclear forms agree, their first derivatives match central
// differences of the potential, and with zero small sets four = 1 gives
// the four = 0 values.
TEST_F(FourComponentMatrices, DensityPotentialsCarryTheSmallComponent) {
  load(water_a("6-31G*"));
  b_->c = kFourC;
  small_sets(1.0 / kFourC);
  const int64_t np = npk();
  const int na = m_->natom;
  for (int a = 0; a < na; ++a) m_->nucexp[a] = 0.0;
  std::vector<double> D(np);
  for (int64_t k = 0; k < np; ++k) D[k] = 0.3 * std::cos(0.7 * k) + 0.1;
  const std::vector<double> Dt = both_triangles(D, n_, 1);
  std::vector<double> V4(np, 0.0), Vr(np, 0.0), phi(4 * na, 0.0), shared(4 * na, 0.0), one(4 * na, 0.0);
  V4bbqNN(V4.data(), b_, m_, 1, kFourThr);
  VbbrNN(Vr.data(), m_->charge, m_->xyz, b_, na, 1, kFourThr);
  V4bbqlDNN(m_, b_, D.data(), phi.data(), 1);
  VrbbNN(shared.data(), m_->xyz, D.data(), b_, 1, na, 1e-12, 1);
  VrbbNN_1p(one.data(), m_->xyz, D.data(), b_, 1, na, 1e-12, 1);
  double zphi = 0.0;
  for (int a = 0; a < na; ++a) zphi += m_->charge[a] * phi[4 * a];
  const double tr = dot(Dt.data(), V4.data(), np);
  EXPECT_NEAR(zphi, -tr, 1e-10 * std::fabs(tr));
  for (int64_t k = 0; k < np; ++k) EXPECT_NEAR(Vr[k], V4[k], 1e-11 * (1.0 + std::fabs(V4[k])));
  for (int k = 0; k < 4 * na; ++k) {
    EXPECT_NEAR(shared[k], phi[k], 1e-12 * (1.0 + std::fabs(phi[k])));
    EXPECT_NEAR(one[k], phi[k], 1e-12 * (1.0 + std::fabs(phi[k])));
  }
  // Field components by differences of Phi at a point off the nuclei.
  const double h = 1e-4;
  double C[3] = {0.3, -0.4, 0.5}, d[4] = {0, 0, 0, 0};
  VrbbNN_1p(d, C, D.data(), b_, 1, 1, 1e-12, 1);
  for (int x = 0; x < 3; ++x) {
    double p[3] = {C[0], C[1], C[2]}, q[3] = {C[0], C[1], C[2]}, vp = 0.0, vm = 0.0;
    p[x] += h;
    q[x] -= h;
    VrbbNN_1p(&vp, p, D.data(), b_, 0, 1, 1e-12, 1);
    VrbbNN_1p(&vm, q, D.data(), b_, 0, 1, 1e-12, 1);
    EXPECT_NEAR(d[1 + x], (vp - vm) / (2 * h), 1e-7 * (1.0 + std::fabs(d[1 + x])));
  }
  // The small component is there, and goes with the small sets.
  std::vector<double> phi0(4 * na, 0.0), phi4(4 * na, 0.0);
  VbbqlDNN(m_, b_, D.data(), phi0.data(), 1);
  EXPECT_GT(std::fabs(phi[0] - phi0[0]), 1e-6);
  small_sets(0.0);
  V4bbqlDNN(m_, b_, D.data(), phi4.data(), 1);
  for (int k = 0; k < 4 * na; ++k) EXPECT_NEAR(phi4[k], phi0[k], 1e-12 * (1.0 + std::fabs(phi0[k])));
}

// The spinor metric and kinetic matrices over water: with j-independent
// contractions (sets 3, 4 equal to 1, 2) the spinor transform is unitary per
// shell, so tr S44 = 2 tr S4 and |S44|^2 = 2 |S4|^2 (likewise T44 with T4);
// the Hermitian packed output read back whole gives the kernel's blocks,
// which are not real, in the upper triangle; exchanging the atoms of the
// kernels gives the conjugate transposes (T^LS with T^SL); s shells draw
// only on sets 3 and 4; zero small sets leave T44 zero.
TEST_F(FourComponentMatrices, SpinorMetricAndKinetic) {
  load(water_a("6-31G*"));
  b_->c = kFourC;
  small_sets(1.0 / kFourC);
  auto j_sets = [&](double f3) {
    for (int a = 0; a < b_->natom; ++a) {
      AtomicBasisBlock* x = b_->atoms[a];
      for (int64_t k = 0; k < int64_t{x->np} * x->ns; ++k) {
        x->c3[k] = f3 * x->c1[k];
        x->c4[k] = x->c2[k];
      }
    }
  };
  j_sets(1.0);
  const int n2 = 2 * n_;
  const int64_t np = npk(), np2 = int64_t{n2} * (n2 + 1) / 2, nn2 = int64_t{n2} * n2;
  std::vector<double> S4(np), T4(np), S44(2 * np2), T44(2 * np2), F(2 * nn2), G(2 * nn2);
  S4bbNN(S4.data(), b_, 1, kFourThr);
  T4bbNN(T4.data(), b_, 1, kFourThr);
  S44bbNN(b_, S44.data(), kFourThr);
  T44bbNN(b_, T44.data(), kFourThr);
  csubmat(S44.data(), F.data(), n2, n2, kStorePacked, 0, 0, n2, n2, 1);
  csubmat(T44.data(), G.data(), n2, n2, kStorePacked, 0, 0, n2, n2, 1);
  auto norms = [&](const std::vector<double>& M, double* tr, double* sq) {
    *tr = 0.0;
    *sq = 0.0;
    for (int i = 0; i < n2; ++i) {
      *tr += M[2 * (i + int64_t{n2} * i)];
      EXPECT_NEAR(M[2 * (i + int64_t{n2} * i) + 1], 0.0, 1e-14);
    }
    for (double v : M) *sq += v * v;
  };
  auto real_norms = [&](const std::vector<double>& M, double* tr, double* sq) {
    *tr = 0.0;
    *sq = 0.0;
    for (int i = 0; i < n_; ++i)
      for (int j = 0; j < n_; ++j) {
        *sq += at(M, i, j) * at(M, i, j);
        if (i == j) *tr += at(M, i, i);
      }
  };
  double ts, qs, tt, qt, rs, ps, rt, pt;
  norms(F, &ts, &qs);
  norms(G, &tt, &qt);
  real_norms(S4, &rs, &ps);
  real_norms(T4, &rt, &pt);
  EXPECT_NEAR(ts, 2.0 * rs, 1e-12 * rs);
  EXPECT_NEAR(qs, 2.0 * ps, 1e-12 * ps);
  EXPECT_NEAR(tt, 2.0 * rt, 1e-11 * std::fabs(rt));
  EXPECT_NEAR(qt, 2.0 * pt, 1e-11 * pt);

  // Blocks of the kernels against the packed output, and atom exchange.
  const int j = 0, i = 1, nj = 2 * b_->atoms[j]->nf, ni = 2 * b_->atoms[i]->nf;
  const int64_t nb = 2 * int64_t{nj} * ni;
  std::vector<double> SLL(nb), SSS(nb), RLL(nb), RSS(nb), TLS(nb), TSL(nb), TSS(nb), ULS(nb), USL(nb), USS(nb);
  S44bbij(b_->xyz + 3 * j, b_->xyz + 3 * i, b_->atoms[j], b_->atoms[i], SLL.data(), SSS.data(), kFourThr);
  S44bbij(b_->xyz + 3 * i, b_->xyz + 3 * j, b_->atoms[i], b_->atoms[j], RLL.data(), RSS.data(), kFourThr);
  T44bbij(b_->xyz + 3 * j, b_->xyz + 3 * i, b_->atoms[j], b_->atoms[i], TLS.data(), TSL.data(), kFourThr, TSS.data());
  T44bbij(b_->xyz + 3 * i, b_->xyz + 3 * j, b_->atoms[i], b_->atoms[j], ULS.data(), USL.data(), kFourThr, USS.data());
  double imag = 0.0;
  for (int nu = 0; nu < ni; ++nu)
    for (int mu = 0; mu < nj; ++mu) {
      const int64_t k = 2 * (mu + int64_t{nj} * nu), t = 2 * (nu + int64_t{ni} * mu);
      const int64_t f = 2 * ((2 * b_->fatom[j] + mu) + int64_t{n2} * (2 * b_->fatom[i] + nu));
      EXPECT_NEAR(F[f], SLL[k] + SSS[k], 1e-15);
      EXPECT_NEAR(F[f + 1], SLL[k + 1] + SSS[k + 1], 1e-15);
      imag = std::max(imag, std::fabs(F[f + 1]));
      for (int c = 0; c < 2; ++c) {
        const double sign = c == 0 ? 1.0 : -1.0;
        EXPECT_NEAR(RLL[t + c], sign * SLL[k + c], 1e-15);
        EXPECT_NEAR(RSS[t + c], sign * SSS[k + c], 1e-15);
        EXPECT_NEAR(USL[t + c], sign * TLS[k + c], 1e-13);
        EXPECT_NEAR(USS[t + c], sign * TSS[k + c], 1e-13);
      }
    }
  EXPECT_GT(imag, 1e-3);

  // s shells draw on sets 3 and 4 only: their sets 1 and 2 do not enter.
  for (int a = 0; a < b_->natom; ++a) {
    AtomicBasisBlock* x = b_->atoms[a];
    for (int p = 0; p < x->np; ++p)
      for (int sh = x->fsl[0]; sh < x->fsl[1]; ++sh) x->c2[int64_t{p} * x->ns + sh] *= 3.0;
  }
  std::vector<double> S44s(2 * np2);
  S44bbNN(b_, S44s.data(), kFourThr);
  for (int64_t k = 0; k < 2 * np2; ++k) EXPECT_NEAR(S44s[k], S44[k], 1e-15);
  // j-dependent large sets change the metric; zero small sets leave T44 zero.
  j_sets(1.2);
  S44bbNN(b_, S44s.data(), kFourThr);
  double moved = 0.0;
  for (int64_t k = 0; k < 2 * np2; ++k) moved = std::max(moved, std::fabs(S44s[k] - S44[k]));
  EXPECT_GT(moved, 1e-3);
  small_sets(0.0);
  j_sets(1.0);
  T44bbNN(b_, T44.data(), kFourThr);
  for (double v : T44) EXPECT_EQ(v, 0.0);
}

// The spinor attraction: tr V44 = 2 tr V4 and, the spin-dependent parts
// entering as i sigma . W with W antisymmetric, |V44|^2 = 2 |V4|^2 + 2 sum_k
// |W_k / 4|^2 (count 5's last three matrices); it adds (twice gives twice);
// on one atom with s functions only it is the spinor form of V4 alone.
TEST_F(FourComponentMatrices, SpinorAttraction) {
  for (int alone = 0; alone < 2; ++alone) {
    if (alone == 0)
      load(water_a("6-31G*"));
    else
      load({{2, 0.0, 0.0, 0.0, "6-31G"}});
    b_->c = kFourC;
    small_sets(1.0 / kFourC);
    for (int a = 0; a < b_->natom; ++a) {
      AtomicBasisBlock* x = b_->atoms[a];
      for (int64_t k = 0; k < int64_t{x->np} * x->ns; ++k) {
        x->c3[k] = x->c1[k];
        x->c4[k] = x->c2[k];
      }
    }
    const int n2 = 2 * n_;
    const int64_t np = npk(), np2 = int64_t{n2} * (n2 + 1) / 2, nn2 = int64_t{n2} * n2;
    std::vector<double> V4(np, 0.0), V5(5 * np), V44(2 * np2, 0.0), F(2 * nn2);
    V4bbqNN(V4.data(), b_, m_, 1, kFourThr);
    V4bbqNN(V5.data(), b_, m_, 5, kFourThr);
    V44bbqNN(V44.data(), b_, m_, kFourThr);
    csubmat(V44.data(), F.data(), n2, n2, kStorePacked, 0, 0, n2, n2, 1);
    double tr = 0.0, sq = 0.0, tr4 = 0.0, sq4 = 0.0, so = 0.0;
    for (int i = 0; i < n2; ++i) tr += F[2 * (i + int64_t{n2} * i)];
    for (double v : F) sq += v * v;
    for (int i = 0; i < n_; ++i)
      for (int j = 0; j < n_; ++j) {
        sq4 += at(V4, i, j) * at(V4, i, j);
        if (i == j) tr4 += at(V4, i, i);
        // The antisymmetric parts keep their lower triangle (row >= column).
        for (int c = 2; c < 5; ++c) {
          const double w = i >= j ? V5[c * np + int64_t{i} * (i + 1) / 2 + j] : -V5[c * np + int64_t{j} * (j + 1) / 2 + i];
          so += w * w;
        }
      }
    EXPECT_NEAR(tr, 2.0 * tr4, 1e-11 * std::fabs(tr4)) << alone;
    EXPECT_NEAR(sq, 2.0 * sq4 + 2.0 * so, 1e-11 * sq4) << alone;
    if (alone == 0) {
      EXPECT_GT(so, 1e-8);
    } else {
      EXPECT_LT(so, 1e-26);
    }
    std::vector<double> twice = V44;
    V44bbqNN(twice.data(), b_, m_, kFourThr);
    for (int64_t k = 0; k < 2 * np2; ++k) EXPECT_NEAR(twice[k], 2.0 * V44[k], 1e-12 * (1.0 + std::fabs(V44[k])));
  }
}

TEST_F(FourComponentMatrices, SpinorGradientsAndOrbitalMetric) {
  load(water_a("6-31G*"));
  b_->c = kFourC;
  small_sets(1.0 / kFourC);
  for (int a = 0; a < b_->natom; ++a) {
    AtomicBasisBlock* x = b_->atoms[a];
    for (int p = 0; p < x->np; ++p)
      for (int sh = 0; sh < x->ns; ++sh) {
        const int64_t k = int64_t{p} * x->ns + sh;
        const bool s = x->lshell[sh] == 0;
        x->c3[k] = s ? x->c1[k] : 1.2 * x->c1[k];
        x->c4[k] = s ? x->c2[k] : 0.8 * x->c2[k];
      }
  }
  const int n2 = 2 * n_;
  const int64_t np2 = int64_t{n2} * (n2 + 1) / 2;
  // A Hermitian packed density: real diagonal.
  std::vector<double> P(2 * np2);
  for (int nu = 0; nu < n2; ++nu)
    for (int mu = 0; mu <= nu; ++mu) {
      const int64_t k = int64_t{nu} * (nu + 1) / 2 + mu;
      P[2 * k] = 0.3 * std::cos(0.7 * k) + (mu == nu ? 0.2 : 0.0);
      P[2 * k + 1] = mu == nu ? 0.0 : 0.2 * std::sin(1.3 * k);
    }
  auto traces = [&](double* t) {
    std::vector<double> S(2 * np2), T(2 * np2), V(2 * np2, 0.0);
    S44bbNN(b_, S.data(), kFourThr);
    T44bbNN(b_, T.data(), kFourThr);
    V44bbqNN(V.data(), b_, m_, kFourThr);
    t[0] = ctrace(P.data(), S.data(), n2);
    t[1] = ctrace(P.data(), T.data(), n2);
    t[2] = ctrace(P.data(), V.data(), n2);
  };
  const int n3 = 3 * m_->natom;
  std::vector<std::vector<double>> G(3, std::vector<double>(n3, 0.0));
  S44bbxDNN(G[0].data(), P.data(), b_, kFourThr);
  T44bbxDNN(G[1].data(), P.data(), b_, kFourThr);
  V44bbqxDNN(G[2].data(), P.data(), b_, m_, kFourThr);
  const double h = 1e-4;
  for (int x = 0; x < n3; ++x) {
    double tp[3], tm[3];
    m_->xyz[x] += h;
    traces(tp);
    m_->xyz[x] -= 2 * h;
    traces(tm);
    m_->xyz[x] += h;
    for (int k = 0; k < 3; ++k) {
      const double fd = (tp[k] - tm[k]) / (2 * h);
      EXPECT_NEAR(G[k][x], fd, 1e-7 * (1.0 + std::fabs(fd))) << "driver " << k << " coordinate " << x;
    }
  }
  for (int k = 0; k < 3; ++k)
    for (int d = 0; d < 3; ++d) {
      double sum = 0.0, size = 0.0;
      for (int a = 0; a < m_->natom; ++a) {
        sum += G[k][3 * a + d];
        size = std::max(size, std::fabs(G[k][3 * a + d]));
      }
      EXPECT_NEAR(sum, 0.0, 1e-11 * (1.0 + size)) << "driver " << k;
      EXPECT_GT(size, 1e-4) << "driver " << k;
    }

  // The orbital metric: atom a keeps nf_a - 1 orbitals (random, real).
  std::vector<int32_t> fmin(b_->natom + 1, 0);
  std::vector<std::vector<double>> orb(b_->natom);
  for (int a = 0; a < b_->natom; ++a) {
    AtomicBasisBlock* x = b_->atoms[a];
    x->nmin = x->nf - 1;
    fmin[a + 1] = fmin[a] + x->nmin;
    orb[a].resize(4 * int64_t{x->nf} * x->nmin);
    for (size_t k = 0; k < orb[a].size(); ++k) orb[a][k] = std::sin(0.37 * k + a);
    x->orb = orb[a].data();
  }
  int32_t* fmin_saved = b_->fmin;
  const int32_t nmin_saved = b_->nmin;
  b_->fmin = fmin.data();
  b_->nmin = fmin[b_->natom];
  const int no2 = 2 * b_->nmin;
  std::vector<double> S(2 * np2), O(int64_t{no2} * (no2 + 1)), F(2 * int64_t{n2} * n2), Q(2 * int64_t{no2} * no2);
  S44bbNN(b_, S.data(), kFourThr);
  S44ooNN(b_, O.data(), kFourThr);
  csubmat(S.data(), F.data(), n2, n2, kStorePacked, 0, 0, n2, n2, 1);
  csubmat(O.data(), Q.data(), no2, no2, kStorePacked, 0, 0, no2, no2, 1);
  // C: the block-diagonal 2N x 2 nmin matrix of the atoms' orbitals.
  std::vector<double> C(int64_t{n2} * no2, 0.0);
  for (int a = 0; a < b_->natom; ++a) {
    const int nf2 = 2 * b_->atoms[a]->nf;
    for (int q = 0; q < 2 * b_->atoms[a]->nmin; ++q)
      for (int mu = 0; mu < nf2; ++mu)
        C[(2 * b_->fatom[a] + mu) + int64_t{n2} * (2 * fmin[a] + q)] = orb[a][mu + int64_t{nf2} * q];
  }
  for (int q = 0; q < no2; ++q)
    for (int p = 0; p < no2; ++p)
      for (int z = 0; z < 2; ++z) {
        double s = 0.0;
        for (int nu = 0; nu < n2; ++nu) {
          const double cq = C[nu + int64_t{n2} * q];
          if (cq == 0.0) continue;
          for (int mu = 0; mu < n2; ++mu) s += C[mu + int64_t{n2} * p] * F[2 * (mu + int64_t{n2} * nu) + z] * cq;
        }
        EXPECT_NEAR(Q[2 * (p + int64_t{no2} * q) + z], s, 1e-12 * (1.0 + std::fabs(s))) << p << " " << q;
      }
  b_->fmin = fmin_saved;
  b_->nmin = nmin_saved;
}

TEST_F(FourComponentMatrices, OtherCountsStop) {
  load(water_a());
  std::vector<double> V(5 * npk());
  for (int count : {0, 3, 4})
    QV_EXPECT_STOP(V4bbqNN(V.data(), b_, m_, count, kFourThr), "V4bbqNN: count [0-9] is not 1, 2 or 5");
  for (int count : {0, 3, 5}) {
    QV_EXPECT_STOP(V4bbqxDNN(V.data(), V.data(), b_, m_, count, kFourThr), "V4bbqxDNN: count [0-9] is not 1 or 2");
    QV_EXPECT_STOP(V4bbqxyDNN(V.data(), V.data(), b_, m_, count, kFourThr), "V4bbqxyDNN: count [0-9] is not 1 or 2");
  }
}

}  // namespace
}  // namespace qv
