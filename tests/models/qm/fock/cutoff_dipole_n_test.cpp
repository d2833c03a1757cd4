// The cut-off switch and penalty against central differences of their
// energies, with the edges (no shell, beyond the cut-off, the middle of the
// shell, half weight on the diagonal); the field term as the adjoint of
// the dipole (sum dH . D = E . mu), the pattern and per-atom forms alike,
// the -N R part of the dipole of one atom, and the position terms.
#include "models/qm/fock/cutoff_dipole_n.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "models/qm/energy_terms/random_set.hpp"

namespace qv::cutoff_dipole_n_test {
namespace {

using test::kR4;
using test::kZ4;
using ivec = std::vector<int32_t>;
using dvec = std::vector<double>;

constexpr int kN = 4;
const ivec kOff = {0, 4, 5, 9, 10};  // O and C with s and p, the two H with s
const double kRadius[kN] = {1.4, 1.4, 1.4, 1.4};
constexpr double kD = 1.5, kW = 0.8;

struct Blocks {
  ivec cols, rs{0};
  dvec data;
  std::vector<double*> t;
  explicit Blocks(double phase) {
    for (int i = 0; i < kN; ++i) {
      for (int k = 0; k <= i; ++k) cols.push_back(k);
      rs.push_back(static_cast<int32_t>(cols.size()));
    }
    std::vector<size_t> at;
    for (int i = 0; i < kN; ++i)
      for (int j = rs[i]; j < rs[i + 1]; ++j) {
        at.push_back(data.size());
        data.resize(data.size() + (kOff[i + 1] - kOff[i]) * (kOff[cols[j] + 1] - kOff[cols[j]]));
      }
    for (size_t q = 0; q < data.size(); ++q) data[q] = std::sin(phase + 0.41 * q);
    for (size_t o : at) t.push_back(data.data() + o);
  }
  std::vector<const double*> c() const { return {t.begin(), t.end()}; }
};

TEST(QmCutOff, PenaltyAndSwitchAgainstDifferences) {
  const Blocks Bk(0.3), Yk(1.2);
  auto Bc = Bk.c();
  auto penalty = [&](const double* X) {
    Blocks F(0.0);
    double e;
    qm_On(F.t.data(), Bc.data(), &e, X, kRadius, kOff.data(), kD, kW, F.cols.data(), F.rs.data(), kN, 0);
    return e;
  };
  // The switch: w 2 s sum X Y with the blocks s X, s Y.
  auto switched = [&](const double* X, Blocks& A, Blocks& B) {
    A = Bk;
    B = Yk;
    A.t.clear();
    B.t.clear();
    for (double* p : Bk.t) {
      A.t.push_back(A.data.data() + (p - Bk.t[0]));
      B.t.push_back(B.data.data() + (p - Bk.t[0]));
    }
    qm_On(A.t.data(), nullptr, nullptr, X, kRadius, kOff.data(), kD, kW, A.cols.data(), A.rs.data(), kN, 1);
    qm_On(B.t.data(), nullptr, nullptr, X, kRadius, kOff.data(), kD, kW, B.cols.data(), B.rs.data(), kN, 1);
    double e = 0;
    for (size_t q = 0; q < A.data.size(); ++q) {
      const double s = Bk.data[q] != 0 ? A.data[q] / Bk.data[q] : 0.0;
      e += 2 * kW * s * Bk.data[q] * Yk.data[q];
    }
    return e;
  };
  dvec gp(3 * kN, 0.0), gs(3 * kN, 0.0);
  qm_Oxn(gp.data(), Bc.data(), Bc.data(), kR4, kRadius, kOff.data(), kD, kW, Bk.cols.data(), Bk.rs.data(), kN, 0);
  Blocks A(0.0), B(0.0);
  switched(kR4, A, B);
  auto Ac = A.c(), Bs = B.c();
  qm_Oxn(gs.data(), Ac.data(), Bs.data(), kR4, kRadius, kOff.data(), kD, kW, A.cols.data(), A.rs.data(), kN, 1);
  double norm = 0;
  for (int q = 0; q < 3 * kN; ++q) {
    double xp[3 * kN], xm[3 * kN];
    for (int r = 0; r < 3 * kN; ++r) xp[r] = xm[r] = kR4[r];
    xp[q] += 1e-5;
    xm[q] -= 1e-5;
    const double dp = (penalty(xp) - penalty(xm)) / 2e-5;
    Blocks a(0.0), b(0.0);
    const double ds = (switched(xp, a, b) - switched(xm, a, b)) / 2e-5;
    EXPECT_NEAR(gp[q], dp, 1e-6 * std::max(1.0, std::fabs(dp))) << q;
    EXPECT_NEAR(gs[q], ds, 1e-6 * std::max(1.0, std::fabs(ds))) << q;
    norm += std::fabs(gp[q]) + std::fabs(gs[q]);
  }
  EXPECT_GT(norm, 1e-3);
}

TEST(QmCutOff, Edges) {
  // Two atoms: at the inner edge, mid-shell, at the cut-off.
  const ivec off = {0, 1, 2}, cols = {0, 0, 1}, rs = {0, 1, 3};
  const double R[2] = {1.0, 1.0};
  for (const auto& [r, s] : {std::pair{0.5, 1.0}, std::pair{1.25, 0.5}, std::pair{2.0, 0.0}, std::pair{2.5, 0.0}}) {
    const double X[6] = {0, 0, 0, r, 0, 0};
    dvec data = {2.0, 3.0, 5.0}, Bd = {1.0, 2.0, 4.0};
    std::vector<double*> t = {&data[0], &data[1], &data[2]};
    qm_On(t.data(), nullptr, nullptr, X, R, off.data(), 1.5, kW, cols.data(), rs.data(), 2, 1);
    EXPECT_NEAR(data[1], 3.0 * s, 1e-14) << r;  // the pair
    // Diagonal entries (t = -0.5) are untouched.
    const std::vector<const double*> bt = {&Bd[0], &Bd[1], &Bd[2]};
    dvec zero = {0, 0, 0};
    std::vector<double*> zt = {&zero[0], &zero[1], &zero[2]};
    double e;
    qm_On(zt.data(), bt.data(), &e, X, R, off.data(), 1.5, kW, cols.data(), rs.data(), 2, 0);
    EXPECT_NEAR(zero[1], kW * (1 - s) * 2.0, 1e-14) << r;
    EXPECT_NEAR(e, kW * (1 - s) * 4.0, 1e-13) << r;
  }
  {  // A shell of width 4 puts the diagonal entries at its middle (p = 1/2, half weight).
    const double X[6] = {0, 0, 0, 10.0, 0, 0};
    dvec zero = {0, 0, 0}, Bd = {1.0, 2.0, 4.0};
    std::vector<double*> zt = {&zero[0], &zero[1], &zero[2]};
    const std::vector<const double*> bt = {&Bd[0], &Bd[1], &Bd[2]};
    double e;
    qm_On(zt.data(), bt.data(), &e, X, R, off.data(), 4.0, kW, cols.data(), rs.data(), 2, 0);
    EXPECT_NEAR(zero[0], 0.5 * kW, 1e-14);
    EXPECT_NEAR(e, 0.5 * kW * 0.5 * (1.0 + 16.0) + kW * 4.0, 1e-13);
  }
  // No shell: nothing changes, nothing added.
  const double X[6] = {0, 0, 0, 1.9, 0, 0};
  dvec data = {2.0, 3.0, 5.0}, g(6, 0.0);
  std::vector<double*> t = {&data[0], &data[1], &data[2]};
  std::vector<const double*> tc(t.begin(), t.end());
  double e = 7;
  qm_On(t.data(), tc.data(), &e, X, R, off.data(), 0.0, kW, cols.data(), rs.data(), 2, 0);
  qm_Oxn(g.data(), tc.data(), tc.data(), X, R, off.data(), 0.0, kW, cols.data(), rs.data(), 2, 0);
  EXPECT_EQ(data, (dvec{2.0, 3.0, 5.0}));
  EXPECT_EQ(e, 0.0);
  for (double v : g) EXPECT_EQ(v, 0.0);
}

using QmFieldDipole = test::RandomSet;

TEST_F(QmFieldDipole, FieldIsTheAdjointOfTheDipole) {
  char* b = make("m 1 0 0 0", false);
  ivec cols, rs{0};
  for (int i = 0; i < kN; ++i) {
    for (int k = 0; k <= i; ++k) cols.push_back(k);
    rs.push_back(static_cast<int32_t>(cols.size()));
  }
  for (int term : {0, 1}) {
    // Diagonal blocks n0 x (n0 or m1) per atom, in both forms.
    std::vector<dvec> H(kN), D(kN);
    std::vector<double*> Hp, Dp;
    for (int a = 0; a < kN; ++a) {
      const int t = qmp::type_of(b, kZ4[a]), L0 = qmp::lset(b, t, 0), L1 = qmp::lset(b, t, 1);
      const int size = (L0 + 1) * (L0 + 1) * (term == 0 ? (L0 + 1) * (L0 + 1) : (L1 + 1) * (L1 + 1));
      H[a].assign(size, 0.0);
      D[a].resize(size);
      for (int q = 0; q < size; ++q) D[a][q] = std::cos(0.5 + 0.7 * q + a);
      Hp.push_back(H[a].data());
      Dp.push_back(D[a].data());
    }
    double E[3] = {0.02, -0.03, 0.05}, mu[3] = {0, 0, 0}, mu0[3] = {0, 0, 0};
    qm_Hrn0(Hp.data(), E, kR4, kZ4, b, term, kN, 0);
    qm_Hrn0(Dp.data(), mu0, kR4, kZ4, b, term, kN, 1);
    // The pattern form over the diagonal entries.
    std::vector<double*> tab(cols.size(), nullptr);
    for (int i = 0; i < kN; ++i) tab[rs[i + 1] - 1] = Dp[i];
    EXPECT_EQ(qm_Hrn(tab.data(), mu, kR4, kZ4, b, cols.data(), rs.data(), term, kN, 1), kN);
    double dh = 0, emu = 0;
    for (int a = 0; a < kN; ++a)
      for (size_t q = 0; q < H[a].size(); ++q) dh += H[a][q] * D[a][q];
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(mu[c], mu0[c], 1e-14);
      emu += E[c] * mu[c];
    }
    EXPECT_GT(std::fabs(emu), 1e-4);
    EXPECT_NEAR(dh, emu, 1e-14);
  }
  // One hydrogen (s only) with N electrons: the dipole is -N R.
  const double R1[3] = {0.3, -1.2, 2.0};
  const int32_t Z1[1] = {1};
  dvec D1 = {1.7};
  std::vector<double*> d1 = {D1.data()};
  double mu[3] = {0, 0, 0};
  qm_Hrn0(d1.data(), mu, R1, Z1, b, 0, 1, 1);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(mu[c], -1.7 * R1[c], 1e-14);
  // Position terms: -N E into the gradient, -N on the 3 x 3 diagonal.
  std::vector<const double*> dc = {D1.data()};
  const double E[3] = {0.1, 0.2, -0.3};
  double g[3] = {0, 0, 0}, blk[9] = {0};
  qm_HrxDn0(g, dc.data(), E, Z1, b, 1);
  qm_HrxDn0(blk, dc.data(), nullptr, Z1, b, 1);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(g[c], -1.7 * E[c], 1e-15);
  for (int q = 0; q < 9; ++q) EXPECT_EQ(blk[q], q % 4 == 0 ? -1.7 : 0.0);
  arena_free(b);
}

}  // namespace
}  // namespace qv::cutoff_dipole_n_test
