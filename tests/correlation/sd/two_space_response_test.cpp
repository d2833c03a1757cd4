// The weights of the split's overlap derivatives (projC1nv) against central
// differences of E = sum over the inner orbitals k of c_k^T H c_k, the
// orbitals split by projCnv on an orthonormal model basis (S = 1, random C,
// F, H, Sfp), 1e-8 relative. Spp has one zero eigenvalue in the dependent
// case (the direction dropped over the steps of 1e-5 too), where leaving
// out the rotation of the kept eigenvectors towards it moves the Spp
// weights by O(1).
#include "correlation/sd/drivers/two_space_response.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "correlation/sd/local/projected_spaces.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv::two_space_response_test {
namespace {

constexpr int N = 7, kOcc = 2, f = 5;
constexpr int64_t kPacked = int64_t{N} * (N + 1) / 2, kPackedF = int64_t{f} * (f + 1) / 2;

class SplitResponse : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 22, 0);
    char path[] = "";
    disk_open(path, -1);
  }
  void TearDown() override { disk_close(); }
};

// Entries of no low rank (a sine of v would give rank 2).
double wave(int64_t v, double a, double b) {
  const double x = static_cast<double>(v);
  return std::sin(a * x * x + b * x + 0.1);
}

// Orthonormal columns of a by modified Gram-Schmidt (n x n).
std::vector<double> orthonormal(std::vector<double> a, int n) {
  for (int k = 0; k < n; ++k) {
    double* c = &a[int64_t{n} * k];
    for (int j = 0; j < k; ++j) {
      const double* q = &a[int64_t{n} * j];
      double d = 0.0;
      for (int r = 0; r < n; ++r) d += q[r] * c[r];
      for (int r = 0; r < n; ++r) c[r] -= d * q[r];
    }
    double s = 0.0;
    for (int r = 0; r < n; ++r) s += c[r] * c[r];
    for (int r = 0; r < n; ++r) c[r] /= std::sqrt(s);
  }
  return a;
}

std::vector<double> packed_symmetric(int n, double a, double b) {
  std::vector<double> p(int64_t{n} * (n + 1) / 2);
  for (int64_t v = 0; v < static_cast<int64_t>(p.size()); ++v) p[v] = wave(v, a, b);
  return p;
}

struct Model {
  std::vector<double> Sfp, Spp, H;
};

// E and, with weights, Wfp (N x f) and Wpp (packed f).
double energy(const Model& m, std::vector<double>* Wfp, std::vector<double>* Wpp) {
  disk_write("t.Sfp", 0, m.Sfp.data(), 8 * int64_t{N} * f);
  disk_write("t.Spp", 0, m.Spp.data(), 8 * kPackedF);
  const int ni = projCnv("t.Cno", "t.C", "t.F", "t.Sfp", "t.Spp", kOcc, N, f);
  std::vector<double> Cno(N * N), G(N * N, 0.0);
  disk_read("t.Cno", 0, Cno.data(), 8 * N * N);
  double E = 0.0;
  for (int k = kOcc; k < kOcc + ni; ++k)
    for (int p = 0; p < N; ++p)
      for (int q = 0; q < N; ++q) {
        const int hi = std::max(p, q), lo = std::min(p, q);
        const double h = m.H[hi * (hi + 1) / 2 + lo];
        E += Cno[p + N * k] * h * Cno[q + N * k];
        G[p + N * k] += 2.0 * h * Cno[q + N * k];
      }
  if (Wfp != nullptr) {
    disk_write("t.G", 0, G.data(), 8 * N * N);
    projC1nv("t.G", "t.G", "t.C", "t.Cno", "t.S", "t.Sfp", "t.Spp", "t.Wfp", "t.Wpp", kOcc, ni, N, f);
    Wfp->resize(int64_t{N} * f);
    Wpp->resize(kPackedF);
    disk_read("t.Wfp", 0, Wfp->data(), 8 * int64_t{N} * f);
    disk_read("t.Wpp", 0, Wpp->data(), 8 * kPackedF);
  }
  return E;
}

TEST_F(SplitResponse, OverlapWeightsAreTheDifferencesAlsoWithAFunctionDropped) {
  std::vector<double> S(kPacked, 0.0), C(N * N);
  for (int p = 0; p < N; ++p) S[p * (p + 1) / 2 + p] = 1.0;
  for (int64_t v = 0; v < N * N; ++v) C[v] = wave(v, 0.71, 0.3) + (v % (N + 1) == 0 ? 2.0 : 0.0);
  C = orthonormal(C, N);
  disk_write("t.S", 0, S.data(), 8 * kPacked);
  disk_write("t.C", 0, C.data(), 8 * N * N);
  const std::vector<double> F = packed_symmetric(N, 0.37, 1.1);
  disk_write("t.F", 0, F.data(), 8 * kPacked);
  for (const char* r : {"t.Cno", "t.G", "t.Wfp", "t.Wpp"}) disk_alloc(r, 8 * N * N);
  // Spp = Q diag(lambda) Q^T; one lambda zero in the dependent case.
  std::vector<double> Q(f * f);
  for (int64_t v = 0; v < f * f; ++v) Q[v] = wave(v, 1.3, 0.2) + (v % (f + 1) == 0 ? 1.5 : 0.0);
  Q = orthonormal(Q, f);
  // The Spp step has no first-order part along the dropped direction q_0,
  // whose eigenvalue so moves by O(h^2) only.
  std::vector<double> Bpp = packed_symmetric(f, 0.91, 0.4);
  double b00 = 0.0;
  for (int p = 0; p < f; ++p)
    for (int q = 0; q < f; ++q) b00 += Q[p] * Bpp[std::max(p, q) * (std::max(p, q) + 1) / 2 + std::min(p, q)] * Q[q];
  for (int p = 0; p < f; ++p)
    for (int q = 0; q <= p; ++q) Bpp[p * (p + 1) / 2 + q] -= b00 * Q[p] * Q[q];
  struct Case {
    double lambda0;
    int dropped;
  };
  for (const Case c : {Case{0.3, 0}, Case{0.0, 1}}) {
    SCOPED_TRACE(c.dropped);
    const double lambda[f] = {c.lambda0, 0.5, 1.0, 2.0, 3.0};
    Model m{std::vector<double>(int64_t{N} * f), std::vector<double>(kPackedF, 0.0), packed_symmetric(N, 0.53, 0.7)};
    for (int64_t v = 0; v < N * f; ++v) m.Sfp[v] = wave(v, 0.43, 0.9);
    for (int p = 0; p < f; ++p)
      for (int q = 0; q <= p; ++q)
        for (int k = 0; k < f; ++k) m.Spp[p * (p + 1) / 2 + q] += Q[p + f * k] * lambda[k] * Q[q + f * k];
    testing::internal::CaptureStdout();
    std::vector<double> Wfp, Wpp;
    energy(m, &Wfp, &Wpp);
    // Off-diagonal Wpp elements weigh both triangles of the step.
    double dpp = 0.0, dfp = 0.0;
    for (int64_t v = 0; v < kPackedF; ++v) {
      int p = 0;
      while ((p + 1) * (p + 2) / 2 <= v) ++p;
      dpp += Wpp[v] * Bpp[v] * (v == p * (p + 1) / 2 + p ? 1.0 : 2.0);
    }
    for (int64_t v = 0; v < N * f; ++v) dfp += Wfp[v] * wave(v, 0.29, 1.7);
    const double h = 1e-5;
    double e[2][2];
    for (int s = 0; s < 2; ++s) {
      Model a = m, b = m;
      for (int64_t v = 0; v < kPackedF; ++v) a.Spp[v] += (s == 0 ? h : -h) * Bpp[v];
      for (int64_t v = 0; v < N * f; ++v) b.Sfp[v] += (s == 0 ? h : -h) * wave(v, 0.29, 1.7);
      e[0][s] = energy(a, nullptr, nullptr);
      e[1][s] = energy(b, nullptr, nullptr);
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("1 of 5 projection functions") != std::string::npos, c.dropped == 1) << out;
    EXPECT_NEAR(dpp, (e[0][0] - e[0][1]) / (2 * h), 1e-8 * std::max(1.0, std::abs(dpp)));
    EXPECT_NEAR(dfp, (e[1][0] - e[1][1]) / (2 * h), 1e-8 * std::max(1.0, std::abs(dfp)));
  }
}

}  // namespace
}  // namespace qv::two_space_response_test
