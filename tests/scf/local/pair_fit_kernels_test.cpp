// The pair-fit kernels against dense sums over the coefficients read back
// from the block record by its documented layout: fitted densities and
// Coulomb-type matrices, the half transform with its two contractions, the
// plain and robust exchange (the robust one with the unscreened three-index
// integrals of the two-electron tests), on water with every atom pair and
// with one pair left out. Identity: for one atom the unconstrained pair fit
// is the global fit, so le_CmnnDnn gives V^-1 (m|D).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "integrals/two_electron/pair_fit.hpp"
#include "integrals/two_electron/pair_fit_records.hpp"
#include "scf/local/pair_fit_blocks.hpp"
#include "scf/local/pair_fit_hf.hpp"
#include "scf/ri/fit_coulomb.hpp"
#include "scf/ri/fitted_exchange.hpp"  // riRmon
#include "scf/ri/fitted_fixture.hpp"

namespace qv {
namespace {

namespace pr = pair_fit_records;

// Partner tables of the three atoms: every pair, and the H-H pair left out.
const std::vector<int32_t> kAllPairs = {0, 1, 2, 0, 1, 2, 0, 1, 2};
const std::vector<int32_t> kNoHH = {0, 1, 2, 0, 1, -1, 0, 2, -1};

class PairFit : public FittedRecords, public testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    FittedRecords::SetUp();
    const int64_t e = m_ * (m_ + 1) / 2;
    testing::internal::CaptureStdout();
    riVmm("VMM", nullptr, nullptr, "Molecule", "Basis2", 2, 0.0, 0);
    testing::internal::GetCapturedStdout();
    V_ = unpack(read_doubles("VMM", 2 * e, e), m_);
    partners_ = GetParam() == 0 ? kAllPairs : kNoHH;
    const std::vector<int32_t> owner = {0, 0, 0};
    CfffI("Cmnn", "ICmnn", b_.basis, b_.fit, owner.data(), partners_.data(), 1e-10, 1e-10, kFitChargePotentials, 0);
    Cd_ = dense_coefficients("Cmnn");
  }
  // Cd[(mu n + nu) m + f] of the stored pairs (both orders), zero elsewhere.
  std::vector<double> dense_coefficients(const char* blocks) const {
    std::vector<double> Cd(n_ * n_ * m_, 0.0);
    const BasisBlock* B = b_.basis;
    const BasisBlock* F = b_.fit;
    int64_t at = 0;
    for (int a = 0; a < 3; ++a)
      for (int p = 0; p < 3 && partners_[a * 3 + p] >= 0; ++p) {
        const int b = partners_[a * 3 + p];
        const int na = B->fatom[a + 1] - B->fatom[a], nb = B->fatom[b + 1] - B->fatom[b];
        const int fa = F->fatom[a + 1] - F->fatom[a], fb = F->fatom[b + 1] - F->fatom[b];
        const int64_t u = int64_t{na} * nb;
        const std::vector<double> blk = read_doubles(blocks, at, u * (fb + (a != b ? fa : 0)));
        for (int mu = 0; mu < na; ++mu)
          for (int nu = 0; nu < nb; ++nu) {
            const int64_t q = int64_t{mu} * nb + nu, row = ((B->fatom[a] + mu) * n_ + B->fatom[b] + nu) * m_;
            for (int f = 0; f < fb; ++f) Cd[row + F->fatom[b] + f] = blk[q * fb + f];
            if (a != b)
              for (int f = 0; f < fa; ++f) Cd[row + F->fatom[a] + f] = blk[u * fb + q * fa + f];
          }
        at += pr::pair_values(nb, na, fb, fa, a == b);
      }
    return Cd;
  }
  double c(int64_t f, int64_t mu, int64_t nu) const { return Cd_[(mu * n_ + nu) * m_ + f]; }
  // Dense pair-fitted Q(f|mu k) for orbital k of "C", as [f][mu].
  std::vector<double> dense_Q(int k) const {
    std::vector<double> Q(m_ * n_, 0.0);
    for (int64_t mu = 0; mu < n_; ++mu)
      for (int64_t nu = 0; nu < n_; ++nu)
        for (int64_t f = 0; f < m_; ++f) Q[f * n_ + mu] += c(f, mu, nu) * C_[k * n_ + nu];
    return Q;
  }
  std::vector<double> V_, Cd_;
  std::vector<int32_t> partners_;
};

double worst_packed(const std::vector<double>& p, const std::vector<double>& full, int64_t n) {
  double d = 0.0;
  for (int64_t i = 0; i < n; ++i)
    for (int64_t j = 0; j <= i; ++j) d = std::max(d, std::fabs(p[packed(i, j)] - full[i * n + j]));
  return d;
}

std::vector<double> test_density(int64_t n) {
  std::vector<double> D(n * (n + 1) / 2);
  for (int64_t i = 0; i < n; ++i)
    for (int64_t j = 0; j <= i; ++j) D[packed(i, j)] = std::cos(0.7 * double(i) + 1.3 * double(j)) / (1.0 + i + j);
  return D;
}

TEST_P(PairFit, FittedDensityAndCoulombMatrixAreTheDenseSums) {
  const std::vector<double> D = test_density(n_);
  disk_write("D", 0, D.data(), 8 * int64_t(D.size()));
  le_CmnnDnn("ICmnn", "Cmnn", "D", "dm", 1);
  const std::vector<double> d = read_doubles("dm", 0, m_);
  double dd = 0.0;
  for (int64_t f = 0; f < m_; ++f) {
    double s = 0.0;
    for (int64_t mu = 0; mu < n_; ++mu)
      for (int64_t nu = 0; nu < n_; ++nu) s += c(f, mu, nu) * D[packed(mu, nu)];
    dd = std::max(dd, std::fabs(s - d[f]));
  }
  EXPECT_LT(dd, 1e-12);
  // J = C V C^T D against the dense product; v = V d by le_VmmDm, then +v again with beta 1.
  le_VmmDm("VMM", "dm", "vm", int(m_), 1, 1.0, 0.0);
  le_VmmDm("VMM", "dm", "vm", int(m_), 1, 1.0, 1.0);
  const std::vector<double> v = read_doubles("vm", 0, m_);
  std::vector<double> J(n_ * n_, 0.0);
  double dv = 0.0;
  for (int64_t f = 0; f < m_; ++f) {
    double s = 0.0;
    for (int64_t g = 0; g < m_; ++g) s += 2.0 * V_[f * m_ + g] * d[g];
    dv = std::max(dv, std::fabs(s - v[f]));
  }
  EXPECT_LT(dv, 1e-10);
  for (int64_t mu = 0; mu < n_; ++mu)
    for (int64_t nu = 0; nu < n_; ++nu)
      for (int64_t f = 0; f < m_; ++f) J[mu * n_ + nu] += c(f, mu, nu) * v[f];
  le_CmnnDm("ICmnn", "Cmnn", "J", "vm", 1);
  EXPECT_LT(worst_packed(read_doubles("J", 0, n_ * (n_ + 1) / 2), J, n_), 1e-10);
}

TEST_P(PairFit, HalfTransformContractionsAndBackTransform) {
  const int no = 5;
  le_Cmon("Q", "ICmnn", "Cmnn", "C", 0, no);
  // Y(k, nu) = sum X(f|mu k) C(f; mu nu), added to what the record holds.
  std::vector<double> Y0(no * n_, 0.5);
  disk_write("Y", 0, Y0.data(), 8 * no * n_);
  le_Ymon("Q", "ICmnn", "Cmnn", "Y", 0, no);
  const std::vector<double> Y = read_doubles("Y", 0, no * n_);
  double dy = 0.0;
  for (int k = 0; k < no; ++k) {
    const std::vector<double> Q = dense_Q(k);
    for (int64_t nu = 0; nu < n_; ++nu) {
      double s = 0.5;
      for (int64_t mu = 0; mu < n_; ++mu)
        for (int64_t f = 0; f < m_; ++f) s += Q[f * n_ + mu] * c(f, mu, nu);
      dy = std::max(dy, std::fabs(s - Y[k * n_ + nu]));
    }
  }
  EXPECT_LT(dy, 1e-10);
  // P(f; mu nu) = sum_k X(f|mu k) C(nu, k) over the stored pairs, twice with
  // the accumulate flag: a copy of the layout from le_DmDnn, then overwritten.
  disk_write("d1", 0, std::vector<double>(m_, 1.0).data(), 8 * m_);
  disk_write("D1", 0, test_density(n_).data(), 8 * (n_ * (n_ + 1) / 2));
  le_DmDnn("ICmnn", "P", "D1", "d1", 1);
  le_Pmon("Q", "ICmnn", "P", "C", 0, no, 0);
  le_Pmon("Q", "ICmnn", "P", "C", 0, no, 1);
  const std::vector<double> P = dense_coefficients("P");
  double dp = 0.0;
  std::vector<std::vector<double>> Qs;
  for (int k = 0; k < no; ++k) Qs.push_back(dense_Q(k));
  for (int64_t mu = 0; mu < n_; ++mu)
    for (int64_t nu = 0; nu < n_; ++nu)
      for (int64_t f = 0; f < m_; ++f) {
        if (c(f, mu, nu) == 0.0) continue;  // not a stored coefficient
        double s = 0.0;
        for (int k = 0; k < no; ++k) s += Qs[k][f * n_ + mu] * C_[k * n_ + nu];
        dp = std::max(dp, std::fabs(2.0 * s - P[(mu * n_ + nu) * m_ + f]));
      }
  EXPECT_LT(dp, 1e-10);
}

TEST_P(PairFit, PlainAndRobustExchangeAreTheDenseSums) {
  const int no = 5;
  le_Cmon("Q", "ICmnn", "Cmnn", "C", 0, no);
  riRmon("R", "IMNN", "VMNN", "C", 0, no, 1);
  le_FKnn_n3("K", "Q", "VMM", no);
  le2_FKnn_n3("K2", "R", "Q", "VMM", no);
  le_FKnn2_n3("Ka", "Kb", nullptr, "Q", "VMM", no, 2);
  std::vector<double> K(n_ * n_, 0.0), K2(n_ * n_, 0.0), Kb(n_ * n_, 0.0);
  for (int k = 0; k < no; ++k) {
    const std::vector<double> Q = dense_Q(k);
    std::vector<double> R(m_ * n_, 0.0), VQ(m_ * n_, 0.0);
    for (int64_t mu = 0; mu < n_; ++mu)
      for (int64_t nu = 0; nu < n_; ++nu)
        for (int64_t f = 0; f < m_; ++f) R[f * n_ + mu] += eri_[(mu * n_ + nu) * m_ + f] * C_[k * n_ + nu];
    for (int64_t f = 0; f < m_; ++f)
      for (int64_t g = 0; g < m_; ++g)
        for (int64_t mu = 0; mu < n_; ++mu) VQ[f * n_ + mu] += V_[f * m_ + g] * Q[g * n_ + mu];
    for (int64_t mu = 0; mu < n_; ++mu)
      for (int64_t nu = 0; nu < n_; ++nu) {
        double qvq = 0.0, rq = 0.0, qr = 0.0;
        for (int64_t f = 0; f < m_; ++f) {
          qvq += Q[f * n_ + mu] * VQ[f * n_ + nu];
          rq += R[f * n_ + mu] * Q[f * n_ + nu];
          qr += Q[f * n_ + mu] * R[f * n_ + nu];
        }
        K[mu * n_ + nu] -= qvq;
        K2[mu * n_ + nu] -= rq + qr - qvq;
        if (k < 2) Kb[mu * n_ + nu] -= qvq;
      }
  }
  const int64_t e = n_ * (n_ + 1) / 2;
  EXPECT_LT(worst_packed(read_doubles("K", 0, e), K, n_), 1e-10);
  EXPECT_LT(worst_packed(read_doubles("K2", 0, e), K2, n_), 1e-10);
  EXPECT_LT(worst_packed(read_doubles("Ka", 0, e), K, n_), 1e-10);
  EXPECT_LT(worst_packed(read_doubles("Kb", 0, e), Kb, n_), 1e-10);
}

INSTANTIATE_TEST_SUITE_P(Partners, PairFit, testing::Values(0, 1));

// One atom: the unconstrained pair fit of every product is its global fit.
class OneAtom : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 27, 0);
    char path[] = "";
    disk_open(path, -64);
    b_ = fit_bases({{8, 0.0, 0.0, 0.0, "cc-pVDZ&cc-pVDZ-JKFIT"}});
  }
  void TearDown() override { disk_close(); }
  FitBases b_{};
};

TEST_F(OneAtom, UnconstrainedPairFitIsTheGlobalFit) {
  const int64_t n = b_.basis->nbf, m = b_.fit->nbf, e = m * (m + 1) / 2;
  disk_alloc("VMM", 8 * 3 * e);
  testing::internal::CaptureStdout();
  riVmm("VMM", nullptr, nullptr, "Molecule", "Basis2", 0, 0.0, 0);
  riVinv("VMM", "VMM", 0, int(m), 0, 0.0);
  testing::internal::GetCapturedStdout();
  run_VfffI(b_, 1e-13);
  const std::vector<int32_t> owner = {0}, partners = {0};
  CfffI("Cmnn", "ICmnn", b_.basis, b_.fit, owner.data(), partners.data(), 1e-13, 1e-12, kFitFree, 0);
  const std::vector<double> D = test_density(n);
  disk_write("D", 0, D.data(), 8 * int64_t(D.size()));
  le_CmnnDnn("ICmnn", "Cmnn", "D", "dm", 1);
  riVmnnDnn("IMNN", "VMNN", "D", "w", 1);
  riVmmDm("VMM", "w", "w", int(m), 1);
  const std::vector<double> d = read_doubles("dm", 0, m), ref = read_doubles("w", 0, m);
  double dd = 0.0, big = 0.0;
  for (int64_t f = 0; f < m; ++f) {
    dd = std::max(dd, std::fabs(d[f] - ref[f]));
    big = std::max(big, std::fabs(ref[f]));
  }
  EXPECT_GT(big, 1e-2);
  EXPECT_LT(dd, 1e-8 * big);
}

}  // namespace
}  // namespace qv
