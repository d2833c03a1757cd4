// The fitted magnetic-response preparation on water (cc-pVDZ, cc-pVDZ-JKFIT)
// against the four-index field-derivative integrals over London orbitals,
// read back block by block: the fitted first-order Coulomb matrices
// (riFJhmnn) and the first-order exchange (riF1Knn_mon over the half
// transforms riRmon and riRhmon make of the two kinds of three-index
// records that riintV writes) agree
// with the dense four-index contractions within the fit error; CmagHF_ri
// leaves "Fh" alone in the store. riintV's nuclear vector: contracted with
// the fit coefficients of a density it gives that density's nuclear
// attraction within the fit error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "fitted_fixture.hpp"
#include "scf/ri/first_order_exchange.hpp"
#include "scf/ri/fit_coulomb.hpp"
#include "scf/ri/fitted_energy.hpp"
#include "scf/ri/fitted_exchange.hpp"
#include "scf/ri/fitted_magnetic_response.hpp"
#include "scf/kernels/integral_drivers.hpp"
#include "scf/kernels/stored_fock.hpp"
#include "support/magnetic_record.hpp"

namespace qv {
namespace {

constexpr int kOccupied = 5;

class FittedMagnetic : public FittedRecords {
 protected:
  // The field-derivative three-index records ("IhMNN", "VhMNN", from riintV)
  // and four-index record ("VhNNNN"); "P" = the density of the first no
  // orbitals of "C".
  void magnetic(int no = kOccupied) {
    testing::internal::CaptureStdout();
    riintV("Molecule", "Basis", "Basis2", "QNNm", "Kpr", "Krr", 1e-13, 0.0, nullptr, nullptr, nullptr, nullptr,
           nullptr, nullptr, "IhMNN", "VhMNN", 0, 0);
    intVI(1e-13, "Molecule", "Basis", "QNN4", nullptr, "VhNNNN", 0, 1, 1);
    printed_ = testing::internal::GetCapturedStdout();
    density(no);
  }
  void density(int no) {
    P_.assign(npk(), 0.0);
    for (int64_t p = 0; p < n_; ++p)
      for (int64_t q = 0; q <= p; ++q)
        for (int o = 0; o < no; ++o) P_[packed(p, q)] += C_[o * n_ + p] * C_[o * n_ + q];
    disk_write("P", 0, P_.data(), 8 * npk());
  }
  int64_t npk() const { return n_ * (n_ + 1) / 2; }
  // Largest |x| over three packed components.
  static double largest(const std::vector<double>& x) {
    double big = 0.0;
    for (double y : x) big = std::max(big, std::fabs(y));
    return big;
  }
  std::vector<double> P_;
  std::string printed_;
};

// J_c(p, q) = sum_rs (pq|rs)_c D(r, s), the derivative on the pair (p, q):
// a stored quartet adds 2 a D(K, L) to (I, J) and 2 b D(I, J) to (K, L),
// antisymmetric, every permutation of the quartet counted by the halving of
// its coincident shells. The fitted matrices fit D = 2 P (riFJhmnn with both
// densities P); the fit error on these elements is about 1e-4 of the largest.
TEST_F(FittedMagnetic, FirstOrderCoulombMatchesTheFourIndexOne) {
  magnetic();
  riFJhmnn("Fh", "P", "P", "IMNN", "VMNN", "IhMNN", "VhMNN", "VMM");
  const std::vector<double> got = read_doubles("Fh", 0, 3 * npk());
  std::vector<double> J(3 * n_ * n_, 0.0);
  auto D = [&](int p, int q) { return 2.0 * P_[packed(p, q)]; };
  qv_test::visit_magnetic_record("VhNNNN", b_.basis, [&](int I, int J_, int K, int L, int c, double a, double b) {
    double* m = J.data() + c * n_ * n_;
    m[I * n_ + J_] += 2.0 * a * D(K, L);
    m[J_ * n_ + I] -= 2.0 * a * D(K, L);
    m[K * n_ + L] += 2.0 * b * D(I, J_);
    m[L * n_ + K] -= 2.0 * b * D(I, J_);
  });
  const double big = largest(got);
  ASSERT_GT(big, 1e-2);
  double worst = 0.0;
  for (int c = 0; c < 3; ++c)
    for (int64_t p = 0; p < n_; ++p) {
      EXPECT_EQ(got[c * npk() + packed(p, p)], 0.0);
      for (int64_t q = 0; q < p; ++q)
        worst = std::max(worst, std::fabs(got[c * npk() + packed(p, q)] - J[c * n_ * n_ + p * n_ + q]));
    }
  EXPECT_LT(worst, 1e-3 * big) << "largest " << big;
}

// The first-order exchange of the fit (the derivative half transform laid
// out as the plain one), F(nu, mu) = K(nu, mu) - K(mu, nu) with K(nu, mu) =
// sum_o (m|mu o) V^-1 (m'|h nu o), is the antisymmetric matrix the
// four-index builder gives as Fh for the same density P. The yardstick of
// the fit error is that of the plain exchange of P against its four-index
// value (about 5e-3 here, on elements up to 5): the first-order one may
// deviate twice as much.
TEST_F(FittedMagnetic, FirstOrderExchangeMatchesTheFourIndexOne) {
  magnetic();
  riRmon("Vmno", "IMNN", "VMNN", "C", 0, kOccupied, 1);
  riRhmon("Vhmno", "IMNN", "IhMNN", "VhMNN", "C", kOccupied);
  testing::internal::CaptureStdout();
  riF1Knn_mon("F1", "Vmno", "Vhmno", "VMM", kOccupied, 3, -1);
  riFKnn_mon("K3", "Vmno", "VMM", kOccupied, 0);
  FhJKrI("Fh4", "P", "VhNNNN", int(n_));
  intVI(1e-13, "Molecule", "Basis", "QNN5", "VNNNN", nullptr, 0, 1, 1);
  FJKrI("J4", "K4", "P", "VNNNN", int(n_));
  testing::internal::GetCapturedStdout();
  const std::vector<double> fitted = read_doubles("F1", 0, 3 * npk()), exact = read_doubles("Fh4", 0, 3 * npk());
  const std::vector<double> k3 = read_doubles("K3", 0, npk()), k4 = read_doubles("K4", 0, npk());
  double plain = 0.0;
  for (int64_t k = 0; k < npk(); ++k) plain = std::max(plain, std::fabs(k3[k] - k4[k]));
  ASSERT_GT(plain, 0.0);
  ASSERT_LT(plain, 1e-2);
  const double big = largest(exact);
  ASSERT_GT(big, 1e-1);
  double worst = 0.0;
  for (int64_t k = 0; k < 3 * npk(); ++k) worst = std::max(worst, std::fabs(fitted[k] - exact[k]));
  EXPECT_LT(worst, 2.0 * plain) << "largest " << big;
}

// After the call only "Fh" of the response records remains: "mag.Y",
// "D1mag", "F1mag" and the half transforms are gone (also with no = n, where
// "mag.Y" is empty); "Fh" is the fitted first-order Coulomb of the closed
// shell of the first no orbitals (riFJhmnn on that density formed here);
// each exchange component prints once.
TEST_F(FittedMagnetic, PreparationLeavesOnlyFh) {
  magnetic();
  disk_alloc("Fh", 8 * 3 * npk());
  for (int no : {kOccupied, int(n_)}) {
    testing::internal::CaptureStdout();
    CmagHF_ri("IMNN", "VMNN", "IhMNN", "VhMNN", "VMM", "Sh", 1e-6, "Hh", "Fh", "C", "ea", "D1mag", "F1mag", no,
              int(n_), 10);
    const std::string out = testing::internal::GetCapturedStdout();
    for (const char* r : {"mag.Y", "D1mag", "F1mag", "Vmno", "Vhmno"}) EXPECT_EQ(disk_inquire(r), 0) << r;
    int blocks = 0;
    for (size_t at = out.find("FK:\n"); at != std::string::npos; at = out.find("FK:\n", at + 1)) ++blocks;
    EXPECT_EQ(blocks, 3) << no;
    density(no);
    riFJhmnn("Fh2", "P", "P", "IMNN", "VMNN", "IhMNN", "VhMNN", "VMM");
    const std::vector<double> got = read_doubles("Fh", 0, 3 * npk()), want = read_doubles("Fh2", 0, 3 * npk());
    // The two densities differ by rounding, which the inverse metric enlarges.
    const double big = largest(want);
    ASSERT_GT(big, 1e-2);
    double worst = 0.0;
    for (int64_t k = 0; k < 3 * npk(); ++k) worst = std::max(worst, std::fabs(got[k] - want[k]));
    EXPECT_LT(worst, 1e-10 * big) << no;
    disk_free("Fh2");
  }
}

// Plain records and counts: the derivative integrals print their totals
// without a sparsity line; the nuclear vector v contracted with the fitted
// coefficients d of the density 2P is the nuclear attraction tr(2P V),
// V = H - T, within the fit error.
TEST_F(FittedMagnetic, NuclearVectorGivesTheAttractionOfAFittedDensity) {
  magnetic();
  EXPECT_NE(printed_.find("integrals total"), std::string::npos);
  EXPECT_EQ(printed_.find("sparsity="), std::string::npos);
  testing::internal::CaptureStdout();
  riintV("Molecule", "Basis", "Basis2", "QNNv", "Kpr", "Krr", 1e-13, 0.0, nullptr, "vmq", nullptr, nullptr, nullptr,
         nullptr, nullptr, nullptr, 0, 0);
  double enn = 0.0, field[3] = {0.0, 0.0, 0.0}, moments[9] = {};
  intSTV(1e-15, "Molecule", nullptr, "Basis", "S1", "H", "T", "Sxyz", nullptr, nullptr, nullptr, nullptr, &enn, field,
         moments, 0);
  testing::internal::GetCapturedStdout();
  riFJmnn("J", "P", "P", "IMNN", "VMNN", "VMM", "dfit");
  const std::vector<double> v = read_doubles("vmq", 0, m_), d = read_doubles("dfit", 0, m_);
  const std::vector<double> H = read_doubles("H", 0, npk()), T = read_doubles("T", 0, npk());
  double fitted = 0.0, exact = 0.0;
  for (int64_t f = 0; f < m_; ++f) fitted += d[f] * v[f];
  for (int64_t p = 0; p < n_; ++p)
    for (int64_t q = 0; q <= p; ++q) exact += (p == q ? 2.0 : 4.0) * P_[packed(p, q)] * (H[packed(p, q)] - T[packed(p, q)]);
  ASSERT_LT(exact, -1.0);
  EXPECT_NEAR(fitted, exact, 1e-3 * std::fabs(exact));
}

}  // namespace
}  // namespace qv
