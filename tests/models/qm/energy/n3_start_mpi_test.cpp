// The QM_N3 starting orbitals over 1, 2 and 3 processes: the eigenvectors
// of a diagonal core matrix are its unit vectors in ascending order, with
// the printed sums and frontier energies; the mixing turns the named pair
// by the angle in units of pi (the alpha pair, or the beta pair alone);
// a full core matrix gives eigenpairs; given orbitals come back orthonormal,
// the first along its input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "models/qm/energy/n3/n3_start.hpp"
#include "models/qm/parameters/records.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

using dvec = std::vector<double>;

// The eigen-solver lends its work from the arena; made when no other test
// of the program has made it.
void arena() {
  uint64_t room = 0;
  memm(&room, 0, 'm');
  if (room < (uint64_t{1} << 20)) memm(nullptr, uint64_t{16} << 20, 0);
}

qm_rec::QmControl controls(double a0, double a1, std::vector<int32_t> ij, int32_t print) {
  qm_rec::QmControl ctrl{};
  ctrl.amix[0] = a0, ctrl.amix[1] = a1;
  std::memcpy(ctrl.ijmix, ij.data(), sizeof ctrl.ijmix);
  ctrl.print = print;
  return ctrl;
}

// Diagonal d (N = 6) sorted: -1.0 (1), -0.3 (3), 0.1 (5), 0.5 (0), 1.2 (4), 2.0 (2).
const dvec kDiag = {0.5, -1.0, 2.0, -0.3, 1.2, 0.1};
const int kSorted[6] = {1, 3, 5, 0, 4, 2};
const dvec kSortedE = {-1.0, -0.3, 0.1, 0.5, 1.2, 2.0};

dvec diagonal_core() {
  dvec A(21, 0.0);
  for (int i = 0; i < 6; ++i) A[i * (i + 1) / 2 + i] = kDiag[i];
  return A;
}

std::string start(dvec& C, dvec& e, const qm_rec::QmControl& ctrl, int Na, int Nb, int restricted) {
  dvec A = diagonal_core();
  C.assign(restricted ? 36 : 72, 7.0), e.assign(restricted ? 6 : 12, 7.0);
  if (master) testing::internal::CaptureStdout();
  qm_n3_start(C.data(), e.data(), A.data(), ctrl, 6, Na, Nb, restricted, 0);
  return master ? testing::internal::GetCapturedStdout() : std::string();
}

// Column k of set s must be sum of w * unit(index).
void expect_orbital(const dvec& C, int set, int k, std::vector<std::pair<int, double>> parts) {
  dvec want(6, 0.0);
  for (auto [i, w] : parts) want[i] += w;
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(C[set * 36 + k * 6 + i], want[i], 1e-14) << set << " " << k << " " << i;
}

TEST(QmN3StartMpi, CoreEigenvectorsPrintedSumsAndMixing) {
  arena();
  dvec C, e;
  const std::string out = start(C, e, controls(0, 0, {0, 0, 0, 0}, 8), 2, 2, 1);
  if (master) {
    char want[256];
    std::snprintf(want, sizeof want, " E0a = %16.10lf\n E0b = %16.10lf\n ea: %8.5lf %8.5lf\n eb: %8.5lf %8.5lf\n", -1.3,
                  -1.3, -0.3, 0.1, -0.3, 0.1);
    EXPECT_EQ(out, want);
    for (int k = 0; k < 6; ++k) {
      EXPECT_NEAR(e[k], kSortedE[k], 1e-15);
      expect_orbital(C, 0, k, {{kSorted[k], 1.0}});
    }
  }
  // Restricted, amix 1/4 on orbitals Na - 1 = 1 and Na + 1 = 3; nothing printed.
  const double c4 = std::cos(std::numbers::pi / 4), s4 = std::sin(std::numbers::pi / 4);
  EXPECT_EQ(start(C, e, controls(0.25, 0.5, {0, 1, 0, 0}, 0), 2, 2, 1), "");
  if (master) {
    expect_orbital(C, 0, 1, {{kSorted[1], c4}, {kSorted[3], s4}});
    expect_orbital(C, 0, 3, {{kSorted[3], c4}, {kSorted[1], -s4}});
    expect_orbital(C, 0, 2, {{kSorted[2], 1.0}});
  }
  // Unrestricted, beta alone: orbitals Nb - 1 - 1 = 0 and Nb + 0 = 2 by pi/6.
  const double c6 = std::cos(std::numbers::pi / 6), s6 = std::sin(std::numbers::pi / 6);
  start(C, e, controls(0, 1.0 / 6, {0, 0, 1, 0}, 0), 3, 2, 0);
  if (master) {
    for (int k = 0; k < 6; ++k) {
      expect_orbital(C, 0, k, {{kSorted[k], 1.0}});
      EXPECT_EQ(e[6 + k], e[k]);
    }
    expect_orbital(C, 1, 0, {{kSorted[0], c6}, {kSorted[2], s6}});
    expect_orbital(C, 1, 2, {{kSorted[2], c6}, {kSorted[0], -s6}});
    expect_orbital(C, 1, 1, {{kSorted[1], 1.0}});
  }
}

TEST(QmN3StartMpi, FullCoreAndGivenOrbitals) {
  arena();
  const int N = 7;
  std::mt19937 g(17);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  dvec A(N * (N + 1) / 2);
  for (double& a : A) a = u(g);
  const dvec A0 = A;
  dvec C(2 * N * N), e(2 * N);
  const qm_rec::QmControl none = controls(0, 0, {0, 0, 0, 0}, 0);
  qm_n3_start(C.data(), e.data(), A.data(), none, N, 3, 3, 1, 0);
  if (master)
    for (int k = 0; k < N; ++k)
      for (int i = 0; i < N; ++i) {
        double r = -e[k] * C[k * N + i];
        for (int j = 0; j < N; ++j) r += A0[i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i] * C[k * N + j];
        EXPECT_NEAR(r, 0.0, 1e-13) << k << " " << i;
      }
  // Given orbitals, unrestricted: each set orthonormal, the first along its input.
  for (double& c : C) c = u(g);
  const dvec C0 = C;
  qm_n3_start(C.data(), e.data(), nullptr, none, N, 3, 2, 0, 1);
  if (!master) return;
  for (int s = 0; s < 2; ++s) {
    const double* X = C.data() + s * N * N;
    for (int k = 0; k < N; ++k)
      for (int l = 0; l < N; ++l) {
        double d = 0.0;
        for (int i = 0; i < N; ++i) d += X[k * N + i] * X[l * N + i];
        EXPECT_NEAR(d, k == l ? 1.0 : 0.0, 1e-13) << s << " " << k << " " << l;
      }
    double n0 = 0.0;
    for (int i = 0; i < N; ++i) n0 += C0[s * N * N + i] * C0[s * N * N + i];
    for (int i = 0; i < N; ++i) EXPECT_NEAR(X[i], C0[s * N * N + i] / std::sqrt(n0), 1e-13);
  }
}

}  // namespace
}  // namespace qv
