// The TDDFT vector kernels against closed forms: the elementwise scalings;
// the round trip excitation vector -> transition density -> projection,
// which for orthonormal orbitals and a response matrix equal to the density
// itself gives Omega b = (d^2 + d) b element by element (closed shell and
// both spin blocks, several vectors at an offset); the leading-excitation
// list (order, orbital numbers of both spins, the threshold).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "dft/tddft/tddft_vectors.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"

namespace qv {
namespace {

double wave(double seed, int64_t k) { return std::sin(seed + 0.7 * k + 0.013 * k * k); }

class TddftVectors : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 24, 0);
    char path[] = "";
    disk_open(path, -64);
  }
  void TearDown() override { disk_close(); }
  static void put(const char* name, const std::vector<double>& v) {
    disk_alloc(name, 8 * static_cast<int64_t>(v.size()));
    disk_write(name, 0, v.data(), 8 * static_cast<int64_t>(v.size()));
  }
  static std::vector<double> get(const char* name, int64_t count, int64_t first = 0) {
    std::vector<double> v(count);
    disk_read(name, 8 * first, v.data(), 8 * count);
    return v;
  }
};

// Orthonormal columns (orbital k contiguous) by Gram-Schmidt of generic vectors.
std::vector<double> orthonormal(int n, double seed) {
  std::vector<double> C(int64_t{n} * n);
  for (int k = 0; k < n; ++k) {
    double* c = C.data() + int64_t{k} * n;
    for (int m = 0; m < n; ++m) c[m] = wave(seed + k, m) + (m == k ? 2.0 : 0.0);
    for (int j = 0; j < k; ++j) {
      const double* b = C.data() + int64_t{j} * n;
      double s = 0.0;
      for (int m = 0; m < n; ++m) s += b[m] * c[m];
      for (int m = 0; m < n; ++m) c[m] -= s * b[m];
    }
    double s = 0.0;
    for (int m = 0; m < n; ++m) s += c[m] * c[m];
    for (int m = 0; m < n; ++m) c[m] /= std::sqrt(s);
  }
  return C;
}

std::vector<double> energies(int n, double shift) {
  std::vector<double> e(n);
  for (int k = 0; k < n; ++k) e[k] = -1.0 + shift + 0.37 * k + 0.01 * k * k;
  return e;
}

TEST(TddftScaling, ElementwiseClosedForms) {
  const std::vector<double> eo = {-1.0, -0.5}, ev = {0.25, 1.5, 3.0};
  std::vector<double> x = {1, 2, 3, 4, 5, 6}, y = {0.5, -1, 2, 0, 1, -3};
  const std::vector<double> x0 = x, y0 = y;
  tdxvo(x.data(), eo.data(), ev.data(), 1, 2, 3);
  for (int i = 0; i < 2; ++i)
    for (int a = 0; a < 3; ++a) EXPECT_DOUBLE_EQ(x[i * 3 + a], x0[i * 3 + a] * std::sqrt(ev[a] - eo[i]));
  tdxvo(x.data(), eo.data(), ev.data(), -1, 2, 3);
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(x[k], x0[k], 1e-14);
  tdyvo(y.data(), x0.data(), eo.data(), ev.data(), 2, 3);
  for (int i = 0; i < 2; ++i)
    for (int a = 0; a < 3; ++a) {
      const double d = ev[a] - eo[i];
      EXPECT_NEAR(y[i * 3 + a], d * d * x0[i * 3 + a] + std::sqrt(d) * y0[i * 3 + a], 1e-14);
    }
}

// Y = T: C_v^T T C_o = sqrt(d) x for orthonormal orbitals, so the product
// is (d^2 + d) x.
TEST_F(TddftVectors, RoundTripGivesDiagonalProduct) {
  struct Case {
    int closed, na, nb;
  };
  for (const Case c : {Case{1, 3, 3}, Case{0, 3, 2}}) {
    const int N = 7, first = 1, n = 2;
    const std::vector<double> Ca = orthonormal(N, 0.3), Cb = orthonormal(N, 1.9);
    const std::vector<double> ea = energies(N, 0.0), eb = energies(N, 0.2);
    const int64_t La = int64_t{c.na} * (N - c.na), L = La + (c.closed != 0 ? 0 : int64_t{c.nb} * (N - c.nb));
    std::vector<double> XK((first + n) * L);
    for (int64_t k = 0; k < static_cast<int64_t>(XK.size()); ++k) XK[k] = wave(4.1, k);
    const int64_t p = int64_t{N} * (N + 1) / 2;
    put("Ca", Ca);
    put("Cb", Cb);
    put("ea", ea);
    put("eb", eb);
    put("XK", XK);
    put("YK", std::vector<double>((first + n) * L, 0.0));
    put("Xa", std::vector<double>(n * p, 0.0));
    put("Xb", std::vector<double>(n * p, 0.0));
    const TdOrbitals o{"Ca", "Cb", "ea", "eb"};
    tddfXnn("Xa", "Xb", o, "XK", N, c.na, c.nb, c.closed, first, n);
    tddfYnn("Xa", "Xb", o, "YK", "XK", N, c.na, c.nb, c.closed, first, n);
    const std::vector<double> YK = get("YK", (first + n) * L);
    for (int j = 0; j < n; ++j)
      for (int64_t q = 0; q < L; ++q) {
        const bool beta = q >= La;
        const int no = beta ? c.nb : c.na, nv = N - no;
        const int64_t r = beta ? q - La : q;
        const std::vector<double>& e = beta ? eb : ea;
        const double d = e[no + r % nv] - e[r / nv];
        const double x = XK[(first + j) * L + q];
        EXPECT_NEAR(YK[(first + j) * L + q], (d * d + d) * x, 1e-12) << c.closed << " " << j << " " << q;
      }
    for (int64_t q = 0; q < L; ++q) EXPECT_EQ(YK[q], 0.0);  // vector 0 untouched
    for (const char* r : {"Xb", "Xa", "YK", "XK", "eb", "ea", "Cb", "Ca"}) disk_free(r);
  }
}

TEST_F(TddftVectors, LeadingExcitations) {
  // Na = 2, Nva = 2 (alpha block 4), Nb = 1, Nvb = 3 (beta block 3).
  put("X", {0.1, -0.6, 0.02, 0.05, 0.0, 0.3, -0.7});
  const double E = 0.25;
  testing::internal::CaptureStdout();
  tddfprn("X", &E, 2, 1, 2, 3, 0, 1, 0.05);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "\n state   1: E =  0.25000000\n\n"
            "   1 b ->    4 b : -0.7000000\n"
            "   1 a ->    4 a : -0.6000000\n"
            "   1 b ->    3 b :  0.3000000\n"
            "   1 a ->    3 a :  0.1000000\n"
            "\n");
}

}  // namespace
}  // namespace qv
