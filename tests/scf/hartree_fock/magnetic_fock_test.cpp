// The magnetic exchange-type matrices from the field-derivative integrals
// over London orbitals (FhJKrI) and the magnetic-response preparation
// (CmagHF): the record walk against a dense contraction of the blocks read
// back independently; a zero density gives zeros and still prints them;
// CmagHF forms the occupied density and leaves only "Fh" in the store.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "hf_fixture.hpp"
#include "support/magnetic_record.hpp"

namespace qv {
namespace {

class MagneticFock : public HfRecords {
 protected:
  // Water in cc-pVDZ, its magnetic integrals, and Fh of the packed density
  // P; the printed text in *out.
  std::vector<double> fh(const std::vector<double>& P, std::string* out = nullptr) {
    if (master) testing::internal::CaptureStdout();
    intVI(1e-13, "Molecule", "Basis", "QNN", nullptr, "VhNNNN", 0, 1, 1);
    if (master) testing::internal::GetCapturedStdout();
    if (master) disk_write("P", 0, P.data(), 8 * npk());
    if (master) testing::internal::CaptureStdout();
    FhJKrI("Fh", "P", "VhNNNN", n_);
    if (master) {
      const std::string s = testing::internal::GetCapturedStdout();
      if (out != nullptr) *out = s;
    }
    return record("Fh", 3 * npk());
  }
  // A smooth symmetric test density over n functions.
  static std::vector<double> density(int n) {
    std::vector<double> P(int64_t{n} * (n + 1) / 2);
    for (int p = 0; p < n; ++p)
      for (int q = 0; q <= p; ++q) P[p * (p + 1) / 2 + q] = std::exp(-0.2 * (p - q)) * (0.3 + 0.01 * (p + q));
    return P;
  }
};

// The record read back block by block with the integral block reader and
// contracted in dense matrices by the combination rule of the six planes
// (x, y, z of the ket pair a, then of the bra pair b): the matrix M gets
// M[l][i] -= (a + b) D[j][k], M[k][j] += (a + b) D[i][l], M[k][i] -= (a - b)
// D[j][l], M[l][j] += (a - b) D[i][k] for every stored value, and the
// result is the lower triangle of M - M^T (zero diagonal).
TEST_F(MagneticFock, ExchangeMatricesAgreeWithADenseContraction) {
  load(water("cc-pVDZ"));
  const std::vector<double> P = density(n_);
  const std::vector<double> got = fh(P);
  if (Nproc != 1) return;
  const int n = n_;
  std::vector<double> M(3 * int64_t{n} * n, 0.0);
  auto d = [&](int p, int q) { return packed(P, p, q); };
  const int64_t blocks =
      qv_test::visit_magnetic_record("VhNNNN", b_, [&](int I, int J, int K, int L, int c, double a, double b) {
        double* m = M.data() + c * int64_t{n} * n;
        m[L * n + I] -= (a + b) * d(J, K);
        m[K * n + J] += (a + b) * d(I, L);
        m[K * n + I] -= (a - b) * d(J, L);
        m[L * n + J] += (a - b) * d(I, K);
      });
  EXPECT_GT(blocks, 100);
  double big = 0.0;
  for (double x : got) big = std::max(big, std::fabs(x));
  EXPECT_GT(big, 1e-2);
  for (int c = 0; c < 3; ++c) {
    const double* m = M.data() + c * int64_t{n} * n;
    for (int p = 0; p < n; ++p)
      for (int q = 0; q <= p; ++q)
        EXPECT_NEAR(got[c * npk() + p * (p + 1) / 2 + q], m[p * n + q] - m[q * n + p], 1e-12 * big)
            << c << " " << p << " " << q;
  }
}

TEST_F(MagneticFock, ZeroDensityGivesZerosAndPrintsThem) {
  load(water("cc-pVDZ"));
  std::string out;
  const std::vector<double> a = fh(std::vector<double>(npk(), 0.0), &out);
  if (!master) return;
  for (double x : a) EXPECT_EQ(x, 0.0);
  const size_t x = out.find("Fx:\n"), y = out.find("Fy:\n"), z = out.find("Fz:\n");
  ASSERT_NE(x, std::string::npos);
  ASSERT_NE(y, std::string::npos);
  ASSERT_NE(z, std::string::npos);
  EXPECT_LT(x, y);
  EXPECT_LT(y, z);
}

// CmagHF forms the density of the first no orbitals (checked against
// C C^T here) and keeps only "Fh"; no = n gives an empty "mag.Y".
TEST_F(MagneticFock, ResponsePreparationLeavesOnlyFh) {
  load(water());
  prepare();
  if (master) testing::internal::CaptureStdout();
  intVI(1e-13, "Molecule", "Basis", "QNN", nullptr, "VhNNNN", 0, 1, 1);
  if (master) testing::internal::GetCapturedStdout();
  if (master) disk_alloc("Fh", 8 * 3 * npk());
  for (int no : {5, n_}) {
    if (master) testing::internal::CaptureStdout();
    CmagHF("VNNNN", "VhNNNN", "Sh", "Hh", "Fh", "Ca", 1e-6, "ea", "D1mag", "F1mag", no, n_, 10);
    std::string out;
    if (master) out = testing::internal::GetCapturedStdout();
    if (!master) continue;
    for (const char* r : {"mag.Y", "D1mag", "F1mag"}) EXPECT_EQ(disk_inquire(r), 0) << r;
    const std::vector<double> got = record("Fh", 3 * npk()), C = record("Ca", int64_t{n_} * n_);
    std::vector<double> P(npk(), 0.0);
    for (int p = 0; p < n_; ++p)
      for (int q = 0; q <= p; ++q)
        for (int i = 0; i < no; ++i) P[p * (p + 1) / 2 + q] += C[i * n_ + p] * C[i * n_ + q];
    disk_write("P", 0, P.data(), 8 * npk());
    testing::internal::CaptureStdout();
    FhJKrI("Fh2", "P", "VhNNNN", n_);
    testing::internal::GetCapturedStdout();
    const std::vector<double> want = record("Fh2", 3 * npk());
    for (int64_t k = 0; k < 3 * npk(); ++k) EXPECT_NEAR(got[k], want[k], 1e-13) << no << " " << k;
    EXPECT_NE(out.find("Fz:\n"), std::string::npos);
    disk_free("Fh2");
    disk_free("P");
  }
}

}  // namespace
}  // namespace qv
