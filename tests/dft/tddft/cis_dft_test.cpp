// CIS-DFT on frozen orbitals of the grid fixtures' water (fixed pseudo-random
// orbitals, orbital energies rising with the orbital number, PBE): the
// amplitude gradient against central differences of the state energy along
// a change orthogonal to the amplitudes (whose derivative is twice the
// gradient's product with it); the driver's first energies (those of its
// start vectors) and its end at the iteration limit.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <vector>

#include "dft/ks_scf/fitted_equations.hpp"
#include "dft/tddft/cis_dft.hpp"
#include "dft/tddft/configuration_fixture.hpp"
#include "runtime/record_store.hpp"

namespace qv {
namespace {

constexpr ConfigurationRecords kRecords{"Molecule", "Basis", "Basis2", "Grid", "c.H0", "c.metric", "c.W"};
constexpr int kOccupied = 3;

class CisDft : public testing::Test {
 protected:
  void SetUp() override {
    test::ConfigurationSizes z = test::write_configuration_records(kRecords, -0.5, 0.2);
    N_ = z.nbf;
    dfeqn_factor(z.metric.data(), z.nfit, 0);
    put(kRecords.metric, z.metric);
    std::vector<double> C(int64_t{N_} * N_), e(N_);
    for (int i = 0; i < N_; ++i) {
      e[i] = -1.0 + 0.15 * i;
      for (int m = 0; m < N_; ++m) C[int64_t{i} * N_ + m] = 0.3 * std::cos(1.1 * i * m + 0.4 * i + 0.2 * m) / (1 + 0.2 * i);
    }
    put("c.Ca", C);
    put("c.ea", e);
  }
  void TearDown() override { disk_close(); }
  static void put(const char* name, const std::vector<double>& v) { test::put_record(name, v); }
  // The state energy 2 E(mixed) - E(triplet) of one amplitude vector; its
  // gradient into g (dfcisFnn) when asked.
  double state_energy(const std::vector<double>& amp, std::vector<double>* grad = nullptr) {
    const int nb = 3;
    const int64_t t = packed_size(N_), L = static_cast<int64_t>(amp.size());
    put("c.T", amp);
    if (!disk_inquire("c.D")) disk_alloc("c.D", 8 * nb * t);
    if (!disk_inquire("c.F")) disk_alloc("c.F", 8 * nb * t);
    if (!disk_inquire("c.G")) disk_alloc("c.G", 8 * L);
    dfcisDnn("c.D", "c.Ca", "c.T", N_, kOccupied, 1);
    const double p[12] = {1, 1, 1, 1, 0, 0, 1, 0, 1, 1, 1, 0};
    const double q[2] = {2.0, -1.0}, enuc = 0.0;
    double E, eh[2], ej[2], ex[2], ec[2], g;
    testing::internal::CaptureStdout();
    FroDFa(kRecords, "c.F", "c.D", &E, p, q, &enuc, eh, ej, ex, ec, test::named_functional("PBE"), nb, 2, 1, 1e-14, 0,
           0.0);
    testing::internal::GetCapturedStdout();
    if (grad != nullptr) {
      dfcisFnn("c.F", "c.Ca", "c.T", "c.G", &g, N_, kOccupied, 1);
      grad->resize(L);
      disk_read("c.G", 0, grad->data(), 8 * L);
    }
    return E;
  }
  int N_ = 0;
};

TEST_F(CisDft, AmplitudeGradientAgainstDifferences) {
  const int64_t L = int64_t{kOccupied} * (N_ - kOccupied);
  std::vector<double> amp(L), change(L);
  for (int64_t k = 0; k < L; ++k) {
    amp[k] = std::sin(0.9 * k + 0.3);
    change[k] = std::cos(1.7 * k);
  }
  auto normalise = [](std::vector<double>& x) {
    double s = 0;
    for (double v : x) s += v * v;
    for (double& v : x) v /= std::sqrt(s);
  };
  normalise(amp);
  double along = 0;
  for (int64_t k = 0; k < L; ++k) along += change[k] * amp[k];
  for (int64_t k = 0; k < L; ++k) change[k] -= along * amp[k];
  std::vector<double> G;
  state_energy(amp, &G);
  const double h = 1e-5;
  std::vector<double> plus = amp, minus = amp;
  for (int64_t k = 0; k < L; ++k) {
    plus[k] += h * change[k];
    minus[k] -= h * change[k];
  }
  const double fd = (state_energy(plus) - state_energy(minus)) / (2 * h);
  double analytic = 0;
  for (int64_t k = 0; k < L; ++k) analytic += 2.0 * G[k] * change[k];
  EXPECT_NEAR(analytic, fd, 1e-8 * (1.0 + std::fabs(fd)));
  // The gradient holds no part along the amplitudes.
  double parallel = 0;
  for (int64_t k = 0; k < L; ++k) parallel += G[k] * amp[k];
  EXPECT_NEAR(parallel, 0.0, 1e-12);
}

TEST_F(CisDft, FirstIterationIsTheStartVectorsEnergy) {
  // Two iterations of two states: the first energies are those of the unit
  // start vectors at the smallest differences (last occupied to first
  // virtual, then the next), and a run that ends at its limit (the Newton
  // route's, from the state left open) says so and gives no result.
  const int v = N_ - kOccupied;
  const int64_t L = int64_t{kOccupied} * v;
  std::vector<double> first(L, 0.0);
  first[int64_t{kOccupied - 1} * v] = 1.0;
  const double expected = state_energy(first);
  // The run in a child process, whose end at the limit ends that process.
  int fd[2];
  ASSERT_EQ(pipe(fd), 0);
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fd[0]);
    dup2(fd[1], 1);
    double E[2] = {0, 0};
    EDFCIS(kRecords, "c.Ca", "c.ea", test::named_functional("PBE"), 0.0, -1.0, E, 1e-14, 2, kOccupied, N_, 2, 1e-7);
    std::fflush(stdout);
    _exit(0);
  }
  close(fd[1]);
  std::string out;
  char buffer[4096];
  for (ssize_t k; (k = read(fd[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(k));
  close(fd[0]);
  int w = 0;
  waitpid(pid, &w, 0);
  const int status = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
  const size_t at = out.find(" Iteration  0:");
  ASSERT_NE(at, std::string::npos) << out;
  const double printed = std::strtod(out.c_str() + out.find(" E =", at) + 4, nullptr);
  EXPECT_NEAR(printed, expected, 1e-7);
  EXPECT_NE(out.find(" Iteration  1:"), std::string::npos);
  EXPECT_EQ(out.find(" Iteration  2:"), std::string::npos);
  EXPECT_NE(out.find(" state  1: no convergence!"), std::string::npos);
  // The state left open at the limit is probed: here its curvature is
  // negative, and the Newton route goes on from it to its own limit.
  EXPECT_NE(out.find(" DFCIS states not converged in 2 Newton steps: no energy is given as a result"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find(" state  2: E ="), std::string::npos);
  EXPECT_EQ(status, 1);
}

}  // namespace
}  // namespace qv
