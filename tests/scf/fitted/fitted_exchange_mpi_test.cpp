// The occupied ("no") forms of the fitted exchange on 1 to 4 processes
// against the dense exchange: with the orbitals acted on equal to those
// summed (each pair (f|io) formed once), with fewer, and the two-spin twin;
// and the column sums of fit vectors (pairwise messages in several pieces,
// processes that own no column) against the sum of every process's part
// multiplied by the metric with plain loops.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "control/runtime/arena.hpp"
#include "control/runtime/message.hpp"
#include "control/runtime/process.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "scf/fitted/fit_blocks.hpp"
#include "scf/fitted/fit_metric.hpp"
#include "scf/fitted/fitted_exchange.hpp"
#include "fitted_fixture.hpp"

namespace qv {
namespace {

class ExchangeForms : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 28, 0);
    char path[] = "";
    disk_open(path, -64);
  }
  void TearDown() override { disk_close(); }
};

// The exact inverse metric in "VMM", full m x m on every process.
std::vector<double> inverse_metric_everywhere(int64_t m) {
  disk_alloc("VMM", 8 * 3 * (m * (m + 1) / 2));
  if (master) testing::internal::CaptureStdout();
  riVmm("VMM", nullptr, nullptr, "Molecule", "Basis2", 0, 0.0, 0);
  riVinv("VMM", "VMM", 0, int(m), 0, 0.0);
  if (master) testing::internal::GetCapturedStdout();
  std::vector<double> Vp(m * (m + 1) / 2);
  if (master) disk_read("VMM", 0, Vp.data(), 8 * int64_t(Vp.size()));
  mpi_message(Vp.data(), int64_t(Vp.size()), kMsgDouble, 0, 'b');
  return unpack(Vp, m);
}

TEST_F(ExchangeForms, OccupiedFormsMatchTheDenseExchange) {
  const FitBases b = fit_bases(jk_water());
  const int64_t n = b.basis->nbf, m = b.fit->nbf;
  const std::vector<double> Vinv = inverse_metric_everywhere(m);
  run_VfffI(b, 1e-13);
  std::vector<double> C(n * n);
  for (int64_t k = 0; k < n * n; ++k) C[k] = std::sin(0.3 * k + 0.2) / std::sqrt(double(n));
  if (master) disk_write("C", 0, C.data(), 8 * n * n);
  const int no = 5, beta = 2, fewer = 3;
  riRmon("H", "IMNN", "VMNN", "C", 0, no, 1);
  riFKno_mon("G", "C", "H", "VMM", no, no, 0);
  riFKno_mon("G3", "C", "H", "VMM", fewer, no, 0);
  riFKno2_mon("GA", "GB", "C", "H", "VMM", no, beta);
  if (!master) return;
  const std::vector<double> eri = three_index_reference(b.basis, b.fit);
  // Largest |F(i, nu) - (-K C)(nu, i)| over the first a orbitals.
  auto error = [&](const char* record, int a, int summed) {
    const std::vector<double> K = dense_minus_K(eri, Vinv, C, n, m, 0, summed);
    const std::vector<double> F = read_doubles(record, 0, a * n);
    double d = 0.0;
    for (int64_t i = 0; i < a; ++i)
      for (int64_t nu = 0; nu < n; ++nu) {
        double s = 0.0;
        for (int64_t mu = 0; mu < n; ++mu) s += K[nu * n + mu] * C[i * n + mu];
        d = std::max(d, std::fabs(F[i * n + nu] - s));
      }
    return d;
  };
  EXPECT_LT(error("G", no, no), 1e-9);
  EXPECT_LT(error("G3", fewer, no), 1e-9);
  EXPECT_LT(error("GA", no, no), 1e-9);
  EXPECT_LT(error("GB", no, beta), 1e-9);
}

TEST_F(ExchangeForms, ColumnSumsAddEveryPartThenApplyTheMetric) {
  const int64_t m = 131;  // not a multiple of the product's blocks
  std::vector<double> V(m * (m + 1) / 2), full(m * m);
  for (int64_t i = 0; i < m; ++i)
    for (int64_t j = 0; j <= i; ++j) {
      V[packed(i, j)] = std::exp(-0.2 * double(i - j)) * std::cos(0.1 * double(i + j)) + (i == j ? 1.0 : 0.0);
      full[i * m + j] = full[j * m + i] = V[packed(i, j)];
    }
  std::vector<double> panels(fit::metric_panel_doubles(m)), Z(m * 40);
  fit::pack_metric(V.data(), m, panels.data());
  const fit::Metric cut{panels.data(), m, true}, whole{V.data(), m, false};
  // 1 and 3 columns leave processes without any; 600 columns make shares of
  // several message pieces and several products.
  for (const int64_t W : {int64_t{1}, int64_t{3}, int64_t{600}}) {
    std::vector<double> Y(m * W), sum(m * W, 0.0);
    for (int64_t k = 0; k < m * W; ++k) {
      Y[k] = std::sin(0.37 * double(k) + 1.3 * Iproc);
      for (int p = 0; p < Nproc; ++p) sum[k] += std::sin(0.37 * double(k) + 1.3 * p);
    }
    // With the panels and with the packed triangle: the same bits.
    std::vector<double> Y2 = Y;
    fit::fit_column_sums(Y.data(), cut, W, Z.data(), 40);
    fit::fit_column_sums(Y2.data(), whole, W, Z.data(), 7);
    EXPECT_EQ(Y, Y2) << W;
    double d = 0.0;
    for (int64_t c = 0; c < W; ++c)
      for (int64_t i = 0; i < m; ++i) {
        double s = 0.0;
        for (int64_t j = 0; j < m; ++j) s += full[i * m + j] * sum[c * m + j];
        d = std::max(d, std::fabs(Y[c * m + i] - s));
      }
    EXPECT_LT(d, 1e-11 * Nproc) << W;
    // The product with the panels is mulmm's, bit for bit.
    std::vector<double> A(m * W), B(m * W);
    mulmm(V.data(), sum.data(), A.data(), int(m), int(m), int(W), 1.0, 0.0, 0, 1, 1);
    fit::metric_times(cut, sum.data(), B.data(), W);
    EXPECT_EQ(A, B) << W;
  }
}

}  // namespace
}  // namespace qv
