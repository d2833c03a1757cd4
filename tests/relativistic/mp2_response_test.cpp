// The small kernels of the MP2 relaxed density: the divided differences and
// their threshold, the orbital-energy terms of the energy-weighted density
// and their empty ranges, the vo arithmetic (beta = 0 ignores the old
// output, a zero coefficient's slot is not read, inner products conjugate
// their first vector) and the vo block of a packed matrix. The densities as
// a whole are checked by the MP2 gradient against central differences
// (tests/decks/scf/dirac_gradient_differences.py).
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "relativistic/mp2_response.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"

namespace qv::mp2_response_test {
namespace {

using cplx = std::complex<double>;

cplx entry(int k, int s) { return {std::sin(1.3 * k + 0.7 * s), std::cos(0.9 * k * k - 0.4 * s)}; }

class Mp2Response : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 24, 0);
    char path[] = "";
    disk_open(path, -16);
  }
  void TearDown() override { disk_close(); }
  static void put(const char* name, const std::vector<cplx>& v) {
    disk_write(name, 0, v.data(), 16 * static_cast<int64_t>(v.size()));
  }
  static std::vector<cplx> get(const char* name, int64_t n, int64_t at = 0) {
    std::vector<cplx> v(n);
    disk_read(name, 16 * at, v.data(), 16 * n);
    return v;
  }
};

TEST_F(Mp2Response, DividedDifferencesAndTheirThreshold) {
  const int n = 3;
  std::vector<cplx> Y(n * n);
  for (int k = 0; k < n * n; ++k) Y[k] = entry(k, 1);
  const double d[n] = {0.25, -0.5, 0.75};
  const struct {
    double gap;  // e_2 - e_1
    bool divided;
  } cases[] = {{1e-10, false}, {-1e-10, false}, {3e-10, true}, {0.5, true}};
  for (const auto& c : cases) {
    const double e[n] = {-1.0, 0.0, c.gap};  // e_2 - e_1 exactly the gap
    std::vector<cplx> full(n * n), packed(n * (n + 1) / 2);
    rel4_diveoo(full.data(), Y.data(), d, e, n, 1, 1e-10);
    rel4_diveoo(packed.data(), Y.data(), d, e, n, 0, 1e-10);
    const cplx want12 = c.divided ? (Y[1 + n * 2] - std::conj(Y[2 + n * 1])) / (2.0 * c.gap) : cplx{};
    EXPECT_LT(std::abs(full[1 + n * 2] - want12), 1e-14 * (1.0 + std::abs(want12))) << c.gap;
    EXPECT_EQ(packed[3 + 1], full[1 + n * 2]);
    // The full matrix is Hermitian and holds d on its real diagonal.
    for (int x = 0; x < n; ++x) {
      EXPECT_EQ(full[x + n * x], cplx(d[x], 0.0));
      for (int y = 0; y < n; ++y) EXPECT_LT(std::abs(full[x + n * y] - std::conj(full[y + n * x])), 1e-14);
    }
  }
}

TEST_F(Mp2Response, OrbitalEnergyTermsAndEmptyRanges) {
  const int n = 4;
  const double e[n] = {-2.0, -0.5, 0.4, 1.1};
  std::vector<cplx> D(10), W0(10);
  for (int k = 0; k < 10; ++k) D[k] = entry(k, 2), W0[k] = entry(k, 3);
  auto slot = [](int x, int y) { return x * (x + 1) / 2 + y; };
  for (const int start : {0, 4}) {  // no occupied spinor; no virtual spinor
    std::vector<cplx> W = W0;
    rel4_addeov(W.data(), D.data(), e, start, n);
    EXPECT_EQ(W, W0) << start;
  }
  std::vector<cplx> W = W0;
  rel4_addeov(W.data(), D.data(), e, 2, n);
  rel4_addeoo(W.data(), D.data(), e, 0, 2);
  for (int x = 0; x < n; ++x)
    for (int y = 0; y <= x; ++y) {
      cplx want = W0[slot(x, y)];
      if (x < 2) want -= 0.5 * (e[x] + e[y]) * D[slot(x, y)];
      if (x >= 2 && y < 2) want -= e[y] * D[slot(x, y)];
      EXPECT_LT(std::abs(W[slot(x, y)] - want), 1e-15) << x << " " << y;
    }
}

TEST_F(Mp2Response, VoArithmetic) {
  const int O = 2, V = 3, K = O * V;
  std::vector<cplx> a(2 * K), b(K);
  for (int k = 0; k < 2 * K; ++k) a[k] = entry(k, 4);
  for (int k = 0; k < K; ++k) b[k] = entry(k, 5);
  put("x", a);
  put("y", b);
  const double e[O + V] = {-1.5, -0.4, 0.3, 0.9, 2.0};
  disk_write("e", 0, e, sizeof e);
  disk_write("ev", 0, e + O, 8 * V);
  // beta = 0: the old output (here not finite) is not used.
  std::vector<cplx> junk(K, cplx(NAN, NAN));
  put("out", junk);
  rel4_evo("out", "y", "e", "ev", O, V, 2.0, 0.0, -1);
  std::vector<cplx> got = get("out", K);
  for (int i = 0; i < O; ++i)
    for (int c = 0; c < V; ++c) EXPECT_LT(std::abs(got[c + V * i] - 2.0 * b[c + V * i] / (e[O + c] - e[i])), 1e-14);
  // beta = 1, mode +1 adds the orbital-energy term to what is stored.
  rel4_evo("out", "y", "e", "ev", O, V, 1.0, 1.0, 1);
  const std::vector<cplx> twice = get("out", K);
  for (int i = 0; i < O; ++i)
    for (int c = 0; c < V; ++c) {
      const double g = e[O + c] - e[i];
      EXPECT_LT(std::abs(twice[c + V * i] - got[c + V * i] - g * b[c + V * i]), 1e-14);
    }
  // A zero coefficient's slot is not read: "y" has one slot only.
  const double coef[2] = {-0.5, 0.0};
  rel4_add_vo("out", "y", coef, 0, 0, 2, 1.0, O, V);
  const std::vector<cplx> sum = get("out", K);
  for (int k = 0; k < K; ++k) EXPECT_LT(std::abs(sum[k] - twice[k] + 0.5 * b[k]), 1e-14);
  // Inner products conjugate their first vector: <x[1] | y>.
  cplx r[1];
  rel4_dot_vo("x", "y", r, 1, 0, 1, O, V);
  cplx want{};
  for (int k = 0; k < K; ++k) want += std::conj(a[K + k]) * b[k];
  EXPECT_LT(std::abs(r[0] - want), 1e-14);
}

TEST_F(Mp2Response, VoBlockOfThePackedMatrix) {
  const int N = 4, O = 1, V = 3;
  std::vector<cplx> D(10, cplx(7.0, 0.0)), x(V * O);
  for (int k = 0; k < V * O; ++k) x[k] = entry(k, 6);
  put("Doo", D);
  put("vo", x);
  rel4_Dvo("Doo", "vo", N, O);
  const std::vector<cplx> got = get("Doo", 10);
  // Element (row O + a, column i) = x(a, i); the packed slot holds its
  // Hermitian partner (row i, column O + a). Everything else unchanged.
  for (int k = 0; k < N; ++k)
    for (int l = 0; l <= k; ++l) {
      const cplx want = (l < O && k >= O) ? std::conj(x[(k - O) + V * l]) : cplx(7.0, 0.0);
      EXPECT_EQ(got[k * (k + 1) / 2 + l], want) << k << " " << l;
    }
}

}  // namespace
}  // namespace qv::mp2_response_test
