// The MM0_N2 driver on one process: its gradient equals central differences
// of its energy, with charges that move with the geometry (two- and
// three-centre corrections) as with fixed ones; a type radius below 0.5
// stops with one line naming the atom, its type and the value.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "models/mm/mm0/mm0.hpp"
#include "models/mm/mm0/mm0_fixture.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

// Test values, not physical; q0r of the O-H row (two-centre charge
// transfer) and the qc rows (three-centre) set in by the tests.
std::string water_block(const char* q0r, const char* r0H = "6.0", const char* qc = "") {
  return std::string(R"($mm0data
model eq 2 nv 1
type
@8
@1
atom { e cq q0 uq a0 r0 }
@8 -75 0.5 -0.6 0.25 2.2 7.0
@1 -0.5 0.3 0.3 -0.1 1.9 )") +
         r0H + R"(
bond { ro ar b0 b1 b2 roo aoo rq0 aq0 q0r }
@8 0 @8 5.2 0.6 0.02 0.01 0.003 2.6 0.8 3.0 0.7 0
@8 0 @1 1.8 1.3 0.1 0.03 -0.02 1.8 1.1 1.9 1.1 )" +
         q0r + R"(
@1 0 @1 2.8 1.0 0.02 0 0 2.6 0.9 2.8 0.8 0
ec { h0s h1s h2s h0rrs }
@1 0 @8 0 @1 0.02 0.01 0.03 0.005
)" + qc + R"($end
)";
}

constexpr int kN = 6, kW = 2;
const double kX[3 * kN] = {0.0, -0.143, 0.0, 1.638, 1.137, 0.0,  -1.638, 1.137, 0.0,
                           0.3, -0.2,   5.6, 1.9,   0.9,   6.3, -1.4,   0.95,  5.9};
const int32_t kZ[kN] = {8, 1, 1, 8, 1, 1};
const int32_t kBonds[kN * kW] = {1, 2, 0, -1, 0, -1, 4, 5, 3, -1, 3, -1};
const int32_t kOrders[kN * kW] = {1, 1, 1, 0, 1, 0, 1, 1, 1, 0, 1, 0};

double n2_energy(const unsigned char* b, const double* x, double* g) {
  double E = 0;
  std::vector<double> s(3 * kN);
  mm0_n2_energy(&E, g != nullptr ? g : s.data(), x, kZ, nullptr, kBonds, kOrders, b, kW, kN, 0);
  return E;
}

double largest_difference(const unsigned char* b) {
  std::vector<double> g(3 * kN);
  n2_energy(b, kX, g.data());
  const double h = 1e-5;
  double worst = 0;
  for (int x = 0; x < 3 * kN; ++x) {
    std::vector<double> xp(kX, kX + 3 * kN), xm(kX, kX + 3 * kN);
    xp[x] += h;
    xm[x] -= h;
    worst = std::fmax(worst, std::fabs(g[x] - (n2_energy(b, xp.data(), nullptr) - n2_energy(b, xm.data(), nullptr)) / (2 * h)));
  }
  return worst;
}

// The driver's bond kinds are the bond orders (1 here): the three-centre
// row's arms need O-H rows of kind 1.
constexpr const char* kQc =
    "bond { ro ar b0 b1 b2 roo aoo rq0 aq0 q0r }\n@8 1 @1 1.8 1.3 0.1 0.03 -0.02 1.8 1.1 1.9 1.1 0\n"
    "qc { q0s q1s q2s dqs biqc bkqc bjqc }\n@1 1 @8 1 @1 0.2 -0.1 0.05 0.1 10 10 10\n";

TEST(Mm0N2Energy, GradientIsTheDerivativeOfTheEnergy) {
  // Fixed charges, then charges moved by the two-centre, the three-centre
  // and both corrections: without their response the gradient was 1e-2 off.
  const struct {
    const char* q0r;
    const char* qc;
  } cases[] = {{"0", ""}, {"0.12", ""}, {"0", kQc}, {"0.12", kQc}};
  for (const auto& c : cases) {
    unsigned char* b = mm0_read(water_block(c.q0r, "6.0", c.qc));
    EXPECT_LT(largest_difference(b), 1e-8) << "q0r " << c.q0r << (c.qc[0] != 0 ? " with qc" : "");
    arena_free(b);
  }
}

TEST(Mm0N2Energy, SmallTypeRadiusStops) {
  unsigned char* b = mm0_read(water_block("0", "0.4"));
  QV_EXPECT_STOP(n2_energy(b, kX, nullptr), "MM0_N2: atom 2 of type @1 has r0 0.4, below 0.5");
  arena_free(b);
}

}  // namespace
}  // namespace qv
