// Identities of the one-electron matrices: per-charge matrices sum to the
// nuclear attraction; a Gaussian nucleus of large exponent tends to the
// point; translation moves the dipole matrices by a S and the London
// matrices by the origin rule; rotation keeps the Frobenius norm of every
// shell block; field and moment matrices have zero diagonals; the London
// kinetic matrix on one centre is -1/2 <mu|L|nu>; the moment operator is
// the mixed centre derivative grad_A x grad_B (finite differences); the
// contracted moment drivers equal traces with the per-centre matrices.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "integrals/one_electron/one_electron.hpp"
#include "one_electron_fixture.hpp"
#include "support/atomic_support.hpp"

namespace qv {
namespace {

constexpr double kThrIdentities = 1e-15;

std::vector<TestAtom> water_c() {
  return {{8, 0.05, -0.02, 0.01, "cc-pVDZ"}, {1, 0.1, 1.45, 1.08, "cc-pVDZ"}, {1, -0.2, -1.38, 1.15, "cc-pVDZ"}};
}

TEST_F(OneElectron, ChargesSumToTheAttraction) {
  load(water_c());
  const int64_t np = npk();
  std::vector<double> V(np, 0.0), M(3 * np), Mg(3 * np), zeta(3, 0.0), big(3, 1e9), mid(3, 2e3);
  VbbqNN(V.data(), b_, m_, kThrIdentities);
  VbbqNNM(M.data(), b_, m_->xyz, m_->charge, zeta.data(), 3, kThrIdentities);
  VbbqNNM(Mg.data(), b_, m_->xyz, m_->charge, big.data(), 3, kThrIdentities);
  double far = 0.0;
  for (int64_t k = 0; k < np; ++k) {
    EXPECT_NEAR(M[k] + M[np + k] + M[2 * np + k], V[k], 1e-12 * (1.0 + std::fabs(V[k])));
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(Mg[c * np + k], M[c * np + k], 1e-5);
  }
  VbbqNNM(Mg.data(), b_, m_->xyz, m_->charge, mid.data(), 3, kThrIdentities);
  for (int64_t k = 0; k < np; ++k) far = std::max(far, std::fabs(Mg[k] - M[k]));
  EXPECT_GT(far, 1e-3);  // a soft nucleus is felt by the oxygen core
}

TEST_F(OneElectron, TranslationRules) {
  load(water_c());
  const int64_t np = npk();
  std::vector<double> S(np), D0(3 * np), D1(3 * np), H0(3 * np), H1(3 * np), K0(3 * np), K1(3 * np), T(np);
  SbbNN(S.data(), b_, kThrIdentities);
  TbbNN(T.data(), b_, kThrIdentities);
  SbbrNN(D0.data(), b_, kThrIdentities);
  SbbhNN(H0.data(), b_, kThrIdentities);
  TbbhNN(K0.data(), b_, kThrIdentities);
  const double t[3] = {0.7, -1.3, 0.4};
  for (int a = 0; a < 3; ++a)
    for (int c = 0; c < 3; ++c) m_->xyz[3 * a + c] += t[c];
  SbbrNN(D1.data(), b_, kThrIdentities);
  SbbhNN(H1.data(), b_, kThrIdentities);
  TbbhNN(K1.data(), b_, kThrIdentities);
  // Atom of each function, for R_mu - R_nu.
  std::vector<int> atom(n_);
  for (int a = 0; a < 3; ++a)
    for (int f = b_->fatom[a]; f < b_->fatom[a + 1]; ++f) atom[f] = a;
  for (int mu = 0; mu < n_; ++mu)
    for (int nu = 0; nu <= mu; ++nu) {
      const int64_t k = int64_t{mu} * (mu + 1) / 2 + nu;
      double R[3];
      for (int c = 0; c < 3; ++c) R[c] = m_->xyz[3 * atom[mu] + c] - m_->xyz[3 * atom[nu] + c];
      const double cross[3] = {R[1] * t[2] - R[2] * t[1], R[2] * t[0] - R[0] * t[2], R[0] * t[1] - R[1] * t[0]};
      for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(D1[c * np + k], D0[c * np + k] + t[c] * S[k], 1e-11);
        EXPECT_NEAR(H1[c * np + k], H0[c * np + k] + 0.5 * cross[c] * S[k], 1e-11);
        EXPECT_NEAR(K1[c * np + k], K0[c * np + k] + 0.5 * cross[c] * T[k], 1e-10);
      }
    }
}

// The London overlap derivative is 1/2 (R_mu - R_nu) x <mu|r|nu>.
TEST_F(OneElectron, LondonOverlapFromDipoles) {
  load(water_c());
  const int64_t np = npk();
  std::vector<double> D(3 * np), H(3 * np);
  SbbrNN(D.data(), b_, kThrIdentities);
  SbbhNN(H.data(), b_, kThrIdentities);
  std::vector<int> atom(n_);
  for (int a = 0; a < 3; ++a)
    for (int f = b_->fatom[a]; f < b_->fatom[a + 1]; ++f) atom[f] = a;
  for (int mu = 0; mu < n_; ++mu)
    for (int nu = 0; nu <= mu; ++nu) {
      const int64_t k = int64_t{mu} * (mu + 1) / 2 + nu;
      double R[3];
      for (int c = 0; c < 3; ++c) R[c] = m_->xyz[3 * atom[mu] + c] - m_->xyz[3 * atom[nu] + c];
      const double r[3] = {D[k], D[np + k], D[2 * np + k]};
      const double ref[3] = {R[1] * r[2] - R[2] * r[1], R[2] * r[0] - R[0] * r[2], R[0] * r[1] - R[1] * r[0]};
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(H[c * np + k], mu == nu ? 0.0 : 0.5 * ref[c], 1e-12);
    }
}

// One normalised p shell: (r x grad)_z p_y = p_x and (r x grad)_x p_y = -p_z,
// so the stored A(p_y, p_x) of the z matrix is 1/2 <p_x|L_z|p_y> = 1/2 and
// A(p_y, p_z) of the x matrix is -1/2 (components p_z, p_x, p_y).
TEST_F(OneElectron, LondonKineticOnOneCentre) {
  double xyz[3] = {0.4, -0.3, 0.2};
  b_ = staged_basis({{staged_shell(1, {1.3, 0.35}, {0.6, 0.5})}}, xyz);
  n_ = 3;
  std::vector<double> K(18);
  TbbhNN(K.data(), b_, 0.0);
  EXPECT_NEAR(K[2 * 6 + 4], 0.5, 1e-13);   // z matrix, (2, 1)
  EXPECT_NEAR(K[0 * 6 + 3], -0.5, 1e-13);  // x matrix, (2, 0)
  EXPECT_NEAR(K[1 * 6 + 1], 0.5, 1e-13);   // y matrix, (1, 0): 1/2 <p_z|L_y|p_x>
  for (int c = 0; c < 3; ++c)
    for (int d : {0, 2, 5}) EXPECT_EQ(K[c * 6 + d], 0.0);
}

TEST_F(OneElectron, RotationKeepsShellBlockNorms) {
  load(water_c());
  const int64_t np = npk();
  auto norms = [&](const std::vector<double>& M) {
    std::vector<double> out;
    for (int s = 0; s < b_->nshell; ++s)
      for (int r = 0; r <= s; ++r) {
        double f = 0.0;
        for (int mu = b_->fshell[s]; mu < b_->fshell[s + 1]; ++mu)
          for (int nu = b_->fshell[r]; nu < b_->fshell[r + 1]; ++nu) f += at(M, mu, nu) * at(M, mu, nu);
        out.push_back(std::sqrt(f));
      }
    return out;
  };
  std::vector<double> S0(np), T0(np), V0(np, 0.0), S1(np), T1(np), V1(np, 0.0);
  SbbNN(S0.data(), b_, kThrIdentities);
  TbbNN(T0.data(), b_, kThrIdentities);
  VbbqNN(V0.data(), b_, m_, kThrIdentities);
  const double a = 0.83, b = -0.41;  // rotations about z then x
  const double Rz[3][3] = {{std::cos(a), -std::sin(a), 0}, {std::sin(a), std::cos(a), 0}, {0, 0, 1}};
  const double Rx[3][3] = {{1, 0, 0}, {0, std::cos(b), -std::sin(b)}, {0, std::sin(b), std::cos(b)}};
  for (int at = 0; at < 3; ++at) {
    double v[3], w[3];
    for (int c = 0; c < 3; ++c) v[c] = m_->xyz[3 * at + c];
    for (int c = 0; c < 3; ++c) w[c] = Rz[c][0] * v[0] + Rz[c][1] * v[1] + Rz[c][2] * v[2];
    for (int c = 0; c < 3; ++c) m_->xyz[3 * at + c] = Rx[c][0] * w[0] + Rx[c][1] * w[1] + Rx[c][2] * w[2];
  }
  SbbNN(S1.data(), b_, kThrIdentities);
  TbbNN(T1.data(), b_, kThrIdentities);
  VbbqNN(V1.data(), b_, m_, kThrIdentities);
  const auto s0 = norms(S0), s1 = norms(S1), t0 = norms(T0), t1 = norms(T1), v0 = norms(V0), v1 = norms(V1);
  for (size_t k = 0; k < s0.size(); ++k) {
    EXPECT_NEAR(s1[k], s0[k], 1e-12) << k;
    EXPECT_NEAR(t1[k], t0[k], 1e-10) << k;
    EXPECT_NEAR(v1[k], v0[k], 1e-10) << k;
  }
}

// Moment operator: the block of atoms (i, e) against the mixed centre
// differences (d/dA_x d/dB_y - d/dA_y d/dB_x) of the potential block of a
// unit charge at C, the charge held fixed (z component; x and y likewise).
TEST_F(OneElectron, MomentOperatorIsTheMixedCentreDerivative) {
  load({{1, 0.0, 0.0, 0.0, "cc-pVDZ"}, {1, 0.3, -0.2, 1.5, "cc-pVDZ"}});
  const int64_t np = npk();
  const double C[3] = {0.9, 0.6, -0.4}, zero = 0.0, one = 1.0;
  std::vector<double> Mm(3 * np);
  VbbqmNNM(Mm.data(), b_, C, &zero, 1, kThrIdentities);
  const double h = 1e-3;
  auto block = [&](int dA, double sA, int dB, double sB) {
    m_->xyz[dA] += sA;
    m_->xyz[3 + dB] += sB;
    std::vector<double> V(np);
    VbbqNNM(V.data(), b_, C, &one, &zero, 1, kThrIdentities);
    m_->xyz[dA] -= sA;
    m_->xyz[3 + dB] -= sB;
    return V;
  };
  auto mixed = [&](int dA, int dB) {
    const auto pp = block(dA, h, dB, h), pm = block(dA, h, dB, -h), mp = block(dA, -h, dB, h),
               mm = block(dA, -h, dB, -h);
    std::vector<double> d(np);
    for (int64_t k = 0; k < np; ++k) d[k] = (pp[k] - pm[k] - mp[k] + mm[k]) / (4 * h * h);
    return d;
  };
  for (int q = 0; q < 3; ++q) {
    const int a = (q + 1) % 3, c = (q + 2) % 3;
    const auto d1 = mixed(a, c), d2 = mixed(c, a);
    const int n0 = b_->fatom[1];
    for (int mu = n0; mu < n_; ++mu)
      for (int nu = 0; nu < n0; ++nu) {
        const int64_t k = int64_t{mu} * (mu + 1) / 2 + nu;
        // Both with the attraction -1/|r - C| of a unit charge.
        EXPECT_NEAR(Mm[q * np + k], d1[k] - d2[k], 2e-5) << q << " " << mu << " " << nu;
      }
  }
  for (int c = 0; c < 3; ++c)
    for (int mu = 0; mu < n_; ++mu) EXPECT_EQ(Mm[c * np + int64_t{mu} * (mu + 1) / 2 + mu], 0.0);
}

TEST_F(OneElectron, ContractedMomentDriversAreTraces) {
  load(water_c());
  const int64_t np = npk();
  const double C[6] = {0.3, 0.2, 0.1, -0.5, 0.9, 1.2}, z[2] = {0.0, 0.0};
  std::vector<double> M(3 * 2 * np), W(9 * 2 * np), P3(3 * np), P(np), out(18, 0.5), outh(18, -0.5);
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (double& v : P3) v = u(rng);
  for (double& v : P) v = u(rng);
  for (int c = 0; c < 3; ++c)
    for (int mu = 0; mu < n_; ++mu) P3[c * np + int64_t{mu} * (mu + 1) / 2 + mu] = 0.0;
  VbbqmNNM(M.data(), b_, C, z, 2, kThrIdentities);
  VbbqmhNNM(W.data(), b_, C, z, 2, kThrIdentities);
  VbbqmNN(P3.data(), out.data(), b_, C, z, 2, kThrIdentities);
  VbbqmhNN(P.data(), outh.data(), b_, C, z, 2, kThrIdentities);
  auto trace = [&](const double* A, const double* B, bool anti) {
    double s = 0.0;
    for (int mu = 0; mu < n_; ++mu)
      for (int nu = 0; nu <= mu; ++nu) {
        const int64_t k = int64_t{mu} * (mu + 1) / 2 + nu;
        s += (mu == nu ? (anti ? 0.0 : 1.0) : 2.0) * A[k] * B[k];
      }
    return s;
  };
  for (int k = 0; k < 2; ++k)
    for (int b = 0; b < 3; ++b)
      for (int m = 0; m < 3; ++m) {
        EXPECT_NEAR(out[9 * k + 3 * b + m], 0.5 + trace(M.data() + (3 * k + m) * np, P3.data() + b * np, true), 1e-11);
        EXPECT_NEAR(outh[9 * k + 3 * b + m], -0.5 + trace(W.data() + (9 * k + 3 * b + m) * np, P.data(), false),
                    1e-11);
      }
}

TEST_F(OneElectron, FieldAndMomentMatricesHaveZeroDiagonals) {
  load(water_c());
  const int64_t np = npk();
  std::vector<double> A(3 * np, 7.0), B(3 * np, 0.0);
  SbbhNN(A.data(), b_, kThrIdentities);
  VbbqhNN(B.data(), b_, m_, kThrIdentities);
  for (int c = 0; c < 3; ++c)
    for (int mu = 0; mu < n_; ++mu) {
      EXPECT_EQ(A[c * np + int64_t{mu} * (mu + 1) / 2 + mu], 0.0);
      EXPECT_EQ(B[c * np + int64_t{mu} * (mu + 1) / 2 + mu], 0.0);
    }
}

}  // namespace
}  // namespace qv
