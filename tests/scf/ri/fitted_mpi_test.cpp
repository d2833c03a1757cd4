// The fitted exchange and the orbital-pair transform on 1 to 4 processes,
// water and H2 (on 3 and 4 processes some hold no atom and no block, and
// still take part in every sum and in the batch agreement): -K on the
// master and each process's (f | v k) blocks against the dense references,
// and the exchange kernels and the forward transform with so little memory
// that the orbitals go in several batches; the regularised inverses of the
// metric, the same bits on every process count; the occupied ("no") forms
// with the orbitals acted on equal to those summed (each pair (f|io) formed
// once), fewer, and two spins; the column sums of fit vectors (pairwise
// messages in several pieces, processes owning no column) against the sum
// of every process's part multiplied by the metric with plain loops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/tridiagonal.hpp"
#include "scf/ri/fit_blocks.hpp"
#include "scf/ri/fit_metric.hpp"
#include "scf/ri/first_order_exchange.hpp"
#include "scf/ri/fitted_exchange.hpp"
#include "scf/ri/mo_transforms.hpp"
#include "scf/ri/mp2_pair_energies.hpp"
#include "scf/ri/mp2_three_index_response.hpp"
#include "fitted_fixture.hpp"

namespace qv {
namespace {

class FittedMpi : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 28, 0);
    char path[] = "";
    disk_open(path, -64);
  }
  void TearDown() override { disk_close(); }
};

// The exact inverse metric written to "VMM" and returned (packed) on every process.
std::vector<double> shared_inverse_metric(int64_t m) {
  disk_alloc("VMM", 8 * 3 * (m * (m + 1) / 2));
  if (master) testing::internal::CaptureStdout();
  riVmm("VMM", nullptr, nullptr, "Molecule", "Basis2", 0, 0.0, 0);
  riVinv("VMM", "VMM", 0, int(m), 0, 0.0);
  if (master) testing::internal::GetCapturedStdout();
  std::vector<double> Vp(m * (m + 1) / 2);
  if (master) disk_read("VMM", 0, Vp.data(), 8 * int64_t(Vp.size()));
  mpi_message(Vp.data(), int64_t(Vp.size()), kMsgDouble, 0, 'b');
  return Vp;
}

// Largest error of this process's (f | v k) blocks ("OO", v < h) against the dense transform.
double pair_block_error(const std::vector<double>& eri, const std::vector<double>& C, int64_t n, int64_t m, int no,
                        int h) {
  double d = 0.0;
  for (int k = Iproc; k < no; k += Nproc) {
    const std::vector<double> half = dense_half(eri, C, n, m, k);
    const std::vector<double> block = read_doubles("OO", int64_t{k / Nproc} * h * m, h * m);
    for (int v = 0; v < h; ++v)
      for (int64_t f = 0; f < m; ++f) {
        double s = 0.0;
        for (int64_t mu = 0; mu < n; ++mu) s += C[v * n + mu] * half[f * n + mu];
        d = std::max(d, std::fabs(block[v * m + f] - s));
      }
  }
  return d;
}

TEST_F(FittedMpi, ExchangeAndPairBlocksOnEveryProcess) {
  for (const auto& atoms : {jk_water(), jk_hydrogen()}) {
    disk_close();
    char path[] = "";
    disk_open(path, -64);
    const FitBases b = fit_bases(atoms);
    const int64_t n = b.basis->nbf, m = b.fit->nbf;
    const std::vector<double> Vinv = unpack(shared_inverse_metric(m), m);
    run_VfffI(b, 1e-13);
    const std::vector<double> eri = three_index_reference(b.basis, b.fit);
    std::vector<double> C(n * n);
    for (int64_t k = 0; k < n * n; ++k) C[k] = std::sin(0.3 * k + 0.2) / std::sqrt(double(n));
    if (master) disk_write("C", 0, C.data(), 8 * n * n);
    const int no = std::min<int>(3, int(n));
    riRmon("H", "IMNN", "VMNN", "C", 0, no, 1);
    riFKnn_mon("K", "H", "VMM", no, 0);
    if (master) {
      const std::vector<double> K = dense_minus_K(eri, Vinv, C, n, m, 0, no);
      const std::vector<double> Kp = read_doubles("K", 0, n * (n + 1) / 2);
      double d = 0.0;
      for (int64_t i = 0; i < n; ++i)
        for (int64_t j = 0; j <= i; ++j) d = std::max(d, std::fabs(Kp[packed(i, j)] - K[i * n + j]));
      EXPECT_LT(d, 1e-9) << n;
    }
    riRmvo("OO", "H", "C", 0, no, no);
    EXPECT_LT(pair_block_error(eri, C, n, m, no, no), 1e-9) << Iproc;
  }
}

// Arena bytes the call takes at its peak.
template <class Run>
uint64_t peak_bytes(Run run) {
  uint64_t base = 0, top = 0;
  memm(&base, 0, 'v');
  run();
  memm(&top, 0, 'u');
  return top - base;
}

// The call once with the whole arena, then with room for about 60 % of what
// it took: the batch of orbitals must shrink (lower peak) and the result
// stay. True when the second peak is below the first.
template <class Run>
bool runs_in_smaller_batches(Run run) {
  const uint64_t whole = peak_bytes(run);
  uint64_t room = 0;
  memm(&room, 0, 'm');
  void* filler = memm(nullptr, room - whole * 3 / 5, 1);
  const uint64_t squeezed = peak_bytes(run);
  arena_free(filler);
  return squeezed < whole;
}

TEST_F(FittedMpi, ExchangeInSeveralBatchesOfOrbitals) {
  const FitBases b = fit_bases(jk_water());
  const int64_t n = b.basis->nbf, m = b.fit->nbf;
  const std::vector<double> Vp = shared_inverse_metric(m);
  run_VfffI(b, 1e-13);
  // Every orbital, so that a batch boundary falls inside the range whatever the process count.
  const int no = int(n), a = 5;
  std::vector<double> C(n * n);
  for (int64_t k = 0; k < n * n; ++k) C[k] = std::sin(0.7 * k + 0.1) / std::sqrt(double(n));
  if (master) disk_write("C", 0, C.data(), 8 * n * n);
  riRmon("H", "IMNN", "VMNN", "C", 0, no, 1);
  EXPECT_TRUE(runs_in_smaller_batches([&] { riFKnn_mon("K", "H", "VMM", no, 0); }));
  EXPECT_TRUE(runs_in_smaller_batches([&] { riFKno_mon("Fno", "C", "H", "VMM", a, no, 0); }));
  EXPECT_TRUE(runs_in_smaller_batches([&] { riF1Kno_mon("F1", "C", "H", "H", "VMM", no); }));
  EXPECT_TRUE(runs_in_smaller_batches([&] { riF1Kno_fix("Kept", "C", "H", "VMM", no); }));
  EXPECT_TRUE(runs_in_smaller_batches([&] { riF1Kno_fixed("F1k", "C", "Kept", "H", no); }));
  // The exchange gradient density: the same sums however the orbitals are batched.
  std::vector<double> A(n * (n + 1) / 2), B(n * (n + 1) / 2), zero(m * (m + 1) / 2, 0.0);
  for (size_t k = 0; k < A.size(); ++k) {
    A[k] = std::cos(0.3 * double(k));
    B[k] = std::sin(0.5 * double(k) + 1.0);
  }
  if (master) {
    disk_write("A", 0, A.data(), 8 * int64_t(A.size()));
    disk_write("B", 0, B.data(), 8 * int64_t(B.size()));
  }
  std::vector<double> P[2];
  int pass = 0;
  EXPECT_TRUE(runs_in_smaller_batches([&] {
    if (master) disk_write("P", 0, zero.data(), 8 * int64_t(zero.size()));
    riPKmon("A", "B", "XK", "H", "P", "VMM", no, 0);
    if (master) P[pass++] = read_doubles("P", 0, int64_t(zero.size()));
  }));
  // Each owner's (f | v k) blocks, v < a, against the dense transform.
  EXPECT_TRUE(runs_in_smaller_batches([&] { riRmvo("OO", "H", "C", 0, no, a); }));
  // The closed-shell pair kernel over those blocks (the no orbitals k as the
  // occupied ones, the a orbitals v as the virtual ones): the same energies
  // and two-index record however the orbitals j are batched.
  std::vector<double> e(no + a), E[2], G[2];
  for (int k = 0; k < no + a; ++k) e[k] = k < no ? -2.0 + 0.05 * k : 0.5 + 0.1 * k;
  if (master) {
    disk_write("e", 0, e.data(), 8 * int64_t(e.size()));
    disk_write("p", 0, e.data(), 8 * int64_t(e.size()));
  }
  int run = 0;
  EXPECT_TRUE(runs_in_smaller_batches([&] {
    E[run].assign(2, 0.0);
    riE2mvoc("OO", "F2", "C2", "VMM", "PMM", "e", "p", &E[run][0], &E[run][1], 0, no, a, int(m));
    if (master) G[run] = read_doubles("PMM", 0, m * (m + 1) / 2);
    ++run;
  }));
  const std::vector<double> eri = three_index_reference(b.basis, b.fit);
  EXPECT_LT(pair_block_error(eri, C, n, m, no, a), 1e-9) << Iproc;
  if (!master) return;
  const std::vector<double> K = dense_minus_K(eri, unpack(Vp, m), C, n, m, 0, no);
  const std::vector<double> Kp = read_doubles("K", 0, n * (n + 1) / 2);
  const std::vector<double> Fno = read_doubles("Fno", 0, a * n), F1 = read_doubles("F1", 0, no * n);
  const std::vector<double> F1k = read_doubles("F1k", 0, no * n);
  double dK = 0.0, dF = 0.0, d1 = 0.0, d1k = 0.0;
  for (int64_t i = 0; i < n; ++i)
    for (int64_t j = 0; j <= i; ++j) dK = std::max(dK, std::fabs(Kp[packed(i, j)] - K[i * n + j]));
  // -(K C)(nu, i); the two-quantity form with both quantities equal is twice it.
  for (int64_t i = 0; i < no; ++i)
    for (int64_t nu = 0; nu < n; ++nu) {
      double s = 0.0;
      for (int64_t mu = 0; mu < n; ++mu) s += K[nu * n + mu] * C[i * n + mu];
      if (i < a) dF = std::max(dF, std::fabs(Fno[i * n + nu] - s));
      d1 = std::max(d1, std::fabs(F1[i * n + nu] - 2.0 * s));
      d1k = std::max(d1k, std::fabs(F1k[i * n + nu] - 2.0 * s));
    }
  EXPECT_LT(dK, 1e-9);
  EXPECT_LT(dF, 1e-9);
  EXPECT_LT(d1, 1e-9);
  EXPECT_LT(d1k, 1e-9);
  EXPECT_NEAR(E[1][0], E[0][0], 1e-12 * std::fabs(E[0][0]));
  EXPECT_NEAR(E[1][1], E[0][1], 1e-12 * std::fabs(E[0][1]));
  double dG = 0.0, bigG = 0.0;
  for (size_t k = 0; k < G[0].size(); ++k) {
    dG = std::max(dG, std::fabs(G[0][k] - G[1][k]));
    bigG = std::max(bigG, std::fabs(G[0][k]));
  }
  EXPECT_LT(dG, 1e-12 * bigG) << bigG;
  double dP = 0.0, big = 0.0;
  for (size_t k = 0; k < zero.size(); ++k) {
    dP = std::max(dP, std::fabs(P[0][k] - P[1][k]));
    big = std::max(big, std::fabs(P[0][k]));
  }
  EXPECT_LT(dP, 1e-12 * big) << big;
}

// Pairwise sums of blocks: process q contributes (k + 1) (q + 1) at element
// k, so every process must end with (k + 1) P (P + 1) / 2, exactly (small
// integers); from no block to more blocks than processes, some shares empty.
TEST(FittedMpiSums, PairwiseBlockSumsGiveTheSumOnEveryProcess) {
  for (int cnt : {0, 1, 2, 5}) {
    const int64_t block = 7, n = block * cnt;
    std::vector<double> Y(n + 1);
    for (int64_t k = 0; k < n; ++k) Y[k] = double(k + 1) * (Iproc + 1);
    fit::pairwise_block_sums(Y.data(), block, cnt);
    for (int64_t k = 0; k < n; ++k) EXPECT_EQ(Y[k], double(k + 1) * Nproc * (Nproc + 1) / 2) << cnt << " " << k;
  }
}

// What one process makes of the metric V (packed, order m): the tridiagonal
// shifted inverse (method 1: 1/(l + v); 2: one refinement step) or the
// eigenvector pseudo-inverse above v (method < 0), from the serial solvers.
std::vector<double> one_process_inverse(std::vector<double> A, int64_t m, int method, double v) {
  std::vector<double> X(m * m, 0.0), d(m), e(m), P(m * (m + 1) / 2, 0.0);
  if (method < 0) {
    diagm(A.data(), X.data(), d.data(), int(m));
    int64_t kept = 0;
    while (kept < m && d[kept] < v) ++kept;
    for (int64_t k = kept; k < m; ++k)
      for (int64_t i = 0; i < m; ++i) X[k * m + i] *= 1.0 / std::sqrt(std::fabs(d[k]));
    mulmm(X.data() + kept * m, X.data() + kept * m, P.data(), int(m), int(m - kept), int(m), 1.0, 0.0, 1, -1, 0);
    return P;
  }
  reduce3(A.data(), d.data(), e.data(), int(m));
  for (int64_t i = 0; i < m; ++i) X[i * m + i] = 1.0;
  reflect3(A.data(), X.data(), int(m), int(m), -1);
  for (int64_t j = 0; j < m; j += 64) {
    const int cols = int(std::min<int64_t>(64, m - j));
    if (method == 1) {
      solv3(d.data(), e.data(), X.data() + j * m, int(m), cols, v);
    } else {
      solv3a2(d.data(), e.data(), X.data() + j * m, int(m), cols, v);
    }
  }
  reflect3(A.data(), X.data(), int(m), int(m), 1);
  for (int64_t i = 0; i < m; ++i)
    for (int64_t j = 0; j <= i; ++j) P[i * (i + 1) / 2 + j] = X[j * m + i];
  return P;
}

// The fitted energies carry the rounding of the stored inverse amplified by
// up to 2/v (the largest stored elements), so the matrix must not depend on
// how many processes share the work: on 1 to 4 processes it is the one-
// process result bit for bit (formed across the processes it moved the
// caffeine energy by 3e-6 Eh between 1 and 6).
TEST_F(FittedMpi, RegularisedMetricInverseIsTheSameOnAnyProcessCount) {
  const FitBases b = fit_bases(jk_water());
  const int64_t m = b.fit->nbf, e = m * (m + 1) / 2;
  disk_alloc("VMM", 8 * e);
  disk_alloc("X", 8 * e);
  if (master) testing::internal::CaptureStdout();
  riVmm("VMM", nullptr, nullptr, "Molecule", "Basis2", 0, 0.0, 0);
  if (master) testing::internal::GetCapturedStdout();
  std::vector<double> V(e);
  if (master) disk_read("VMM", 0, V.data(), 8 * e);
  const struct {
    int method;
    double v;
  } cases[] = {{2, 1.52587890625e-05}, {1, 1.52587890625e-05}, {-1, 1e-4}};
  for (const auto& c : cases) {
    if (master) testing::internal::CaptureStdout();
    riVinv("X", "VMM", 0, int(m), c.method, c.v);
    if (!master) continue;
    testing::internal::GetCapturedStdout();
    const std::vector<double> X = read_doubles("X", 0, e), R = one_process_inverse(V, m, c.method, c.v);
    int64_t differ = 0;
    for (int64_t k = 0; k < e; ++k) differ += X[k] != R[k];
    EXPECT_EQ(differ, 0) << "method " << c.method << " on " << Nproc << " processes";
  }
}

TEST_F(FittedMpi, OccupiedFormsMatchTheDenseExchange) {
  const FitBases b = fit_bases(jk_water());
  const int64_t n = b.basis->nbf, m = b.fit->nbf;
  const std::vector<double> Vinv = unpack(shared_inverse_metric(m), m);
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

TEST_F(FittedMpi, ColumnSumsAddEveryPartThenApplyTheMetric) {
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
