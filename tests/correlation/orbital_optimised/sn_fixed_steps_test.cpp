// The fixed-count entries of the spin-orbital CC02 drivers: on a weakly
// coupled three-orbital model their plain diagonal steps reach the energy
// the drivers converge to by their refined steps (a wrong step sign or
// rotation order leaves them elsewhere), the gradients fall, and the
// orbital record is left as it was.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "correlation/orbital_optimised/bench_records.hpp"
#include "correlation/orbital_optimised/sn_ecc02.hpp"
#include "correlation/orbital_optimised/sn_ecc02c.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"

namespace qv {
namespace {

using I = int64_t;
using Vec = std::vector<double>;

// Both tests create records under the same four names, so each one opens its own store on a new
// arena and closes it at the end.
class SnFixedSteps : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 24, 0);
    char path[] = "";
    disk_open(path, -64);
  }
  void TearDown() override { disk_close(); }
};

// Sizes and offsets are in bytes, 8 per double; the record is allocated before it is written.
void put(const char* name, const Vec& v) {
  disk_alloc(name, 8 * I(v.size()));
  disk_write(name, 0, v.data(), 8 * I(v.size()));
}

constexpr int kN = 3;

// Orthonormal functions; (pq|rs) = sum_k B_k[pq] B_k[rs], symmetric B_k.
void model(int Nc, int Nocc) {
  // The middle diagonal element is -0.5 with a core, where the second orbital is occupied, and 0.4
  // without, where it is virtual. This keeps occupied levels below virtual ones in both models.
  const double h[kN * kN] = {-1.2, 0.05, 0.03, 0.05, Nc > 0 ? -0.5 : 0.4, 0.02, 0.03, 0.02, 0.7};
  const double B0[kN * kN] = {0.8, 0.05, 0.02, 0.05, 0.6, 0.04, 0.02, 0.04, 0.5};
  const double B1[kN * kN] = {0.1, -0.06, 0.03, -0.06, -0.08, 0.05, 0.03, 0.05, 0.12};
  Vec V(kN * kN * kN * kN);
  for (I pq = 0; pq < kN * kN; ++pq)
    for (I rs = 0; rs < kN * kN; ++rs) V[pq * kN * kN + rs] = B0[pq] * B0[rs] + B1[pq] * B1[rs];
  // Spin doubles each dimension: matrices grow from 9 to 36 elements and the integrals to 36 * 36
  // = 1296.
  const I n2 = 4 * kN * kN;
  Vec S(kN * kN, 0.0), C(kN * kN, 0.0), S2(n2), H2(n2), V2(n2 * n2), C2(n2);
  for (I p = 0; p < kN; ++p) S[p * kN + p] = C[p * kN + p] = 1.0;
  sn_spin_matrix(S.data(), S2.data(), kN, kN);
  sn_spin_matrix(h, H2.data(), kN, kN);
  sn_spin_integrals(V.data(), V2.data(), kN);
  // The same identity orbitals and the same Nocc go in for both spins, so the reference is
  // closed-shell.
  sn_spin_orbitals(C.data(), C.data(), C2.data(), kN, Nc, Nocc, Nocc);
  put("t_S", S2);
  put("t_H", H2);
  put("t_V", V2);
  put("t_C", C2);
}

Vec orbitals() {
  Vec C(4 * kN * kN);
  disk_read("t_C", 0, C.data(), 8 * I(C.size()));
  return C;
}

// The numbers of the lines that begin with the key.
std::vector<Vec> lines(const std::string& out, const std::string& key) {
  std::vector<Vec> rows;
  size_t at = 0;
  while ((at = out.find(key, at)) != std::string::npos) {
    // On a last line without a newline end is npos; substr then runs to the end of the text and
    // the next find ends the loop.
    const size_t end = out.find('\n', at);
    std::string line = out.substr(at, end - at);
    // Blanking the labels leaves numbers separated by spaces, which stod skips. A digit inside a
    // label survives as a number of its own.
    for (char& c : line)
      if (c == ',' || c == ':' || c == '=' || std::isalpha(static_cast<unsigned char>(c))) c = ' ';
    Vec v;
    for (size_t k = 0; k < line.size();) {
      size_t used = 0;
      // Only blanks left makes stod throw, which ends the row.
      try {
        v.push_back(std::stod(line.substr(k), &used));
      } catch (...) {
        break;
      }
      k += used;
    }
    rows.push_back(v);
    at = end;
  }
  return rows;
}

TEST_F(SnFixedSteps, PlainStepsReachTheDriversEnergy) {
  model(0, 1);
  const int N = 2 * kN, No = 2;
  const Vec before = orbitals();
  testing::internal::CaptureStdout();
  sn_ECC02_test("t_S", "t_H", "t_V", "t_C", 0.25, N, No);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(orbitals(), before) << "the test entry writes no record";
  const std::vector<Vec> it = lines(out, "it=");
  ASSERT_EQ(it.size(), 40u);  // 20 iterations, 20 multiplier passes
  EXPECT_EQ(it[19][0], 19.0);
  EXPECT_EQ(it[39][0], 19.0);
  // The gradients must start well away from zero, or their fall by the last step would prove
  // nothing.
  EXPECT_GT(it[0][2] + it[0][3], 1e-3);
  EXPECT_LT(it[19][2] + it[19][3], 1e-10);
  EXPECT_LT(it[39][1] + it[39][2], 1e-10) << "the multipliers solve their equations";
  double E = 0.0;
  testing::internal::CaptureStdout();
  // The driver hands its energy back through E; its output is captured only to keep it out of the
  // test log.
  sn_ECC02("t_S", "t_H", "t_V", "t_C", nullptr, nullptr, 0.25, nullptr, &E, N, No);
  testing::internal::GetCapturedStdout();
  EXPECT_NEAR(it[19][1], E, 1e-9);
  // The 0 of the label E0 is parsed as the first number of the row, so the reference energy is at
  // index 1.
  EXPECT_LT(E, lines(out, "E0=")[0][1] - 1e-4) << "a correlation energy";
}

TEST_F(SnFixedSteps, PlainStepsWithCoreReachTheDriversEnergy) {
  model(1, 1);
  // The model counts spatial orbitals, the drivers spin orbitals: one core and one occupied
  // orbital become Nc = 2 and No = 2 of N = 6.
  const int N = 2 * kN, Nc = 2, No = 2;
  const Vec before = orbitals();
  testing::internal::CaptureStdout();
  sn_ECC02c_test("t_S", "t_H", "t_V", "t_C", 0.25, N, Nc, No);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(orbitals(), before) << "the test entry writes no record";
  const std::vector<Vec> it = lines(out, "it=");
  ASSERT_EQ(it.size(), 20u);
  // Four columns are summed after the energy here, against two in the test without a core.
  EXPECT_GT(it[0][2] + it[0][3] + it[0][4] + it[0][5], 1e-3);
  EXPECT_LT(it[19][2] + it[19][3] + it[19][4] + it[19][5], 1e-10);
  double E = 0.0;
  testing::internal::CaptureStdout();
  sn_ECC02c("t_S", "t_H", "t_V", "t_C", nullptr, nullptr, 0.25, nullptr, &E, N, Nc, No);
  testing::internal::GetCapturedStdout();
  EXPECT_NEAR(it[19][1], E, 1e-9);
}

}  // namespace
}  // namespace qv
