// Random numbers and the inverse error function. References: the 48-bit
// recurrence evaluated here in exact 128-bit integer arithmetic; erf of the
// result (round trip); inverse error function values to 22 digits from
// arbitrary-precision arithmetic (mpmath erfinv at the exact double argument).
#include "numlib/numerics/random.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr uint64_t kA = 44485709377909;
constexpr uint64_t kModulus = uint64_t{1} << 48;

// state <- state a mod 2^48, with the full product held exactly.
uint64_t next_state(uint64_t s) {
  const unsigned __int128 p = static_cast<unsigned __int128>(s) * kA;
  return static_cast<uint64_t>(p % kModulus);
}

double as_uniform(uint64_t s) { return std::ldexp(static_cast<double>(s), -48); }

TEST(Frand48, UnseededSequenceStartsFromStateOne) {
  // A fresh process, nobody has drawn yet: the child starts the program anew
  // instead of forking this one, whose earlier tests may have drawn.
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const double r1 = qv::frand48(0);
        const double r2 = qv::frand48(0);
        const bool ok = r1 == as_uniform(kA) && r2 == as_uniform(next_state(kA));
        std::exit(ok ? 0 : 2);
      },
      ::testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style);
}

TEST(Frand48, GivenValues) {
  const double r1 = qv::frand48(1);
  EXPECT_EQ(r1, 44485709377909.0 / 281474976710656.0);
  EXPECT_NEAR(r1, 0.15804498821804, 1e-14);
  EXPECT_NEAR(qv::frand48(0), 0.82513142586637, 1e-14);
}

TEST(Frand48, AgainstExactRecurrence) {
  const uint32_t seeds[] = {1, 2, 3, 12345, 0x80000000u, 0xFFFFFFFFu, 1u << 20};
  for (uint32_t seed : seeds) {
    uint64_t s = seed;
    for (int k = 0; k < 1000; ++k) {
      s = next_state(s);
      const double r = qv::frand48(k == 0 ? seed : 0);
      ASSERT_EQ(r, as_uniform(s)) << "seed " << seed << " draw " << k;
      ASSERT_GE(r, 0.0);
      ASSERT_LT(r, 1.0);
    }
  }
}

TEST(Frand48, ReseedingRestartsTheSequence) {
  const double a1 = qv::frand48(977);
  const double a2 = qv::frand48(0);
  const double b1 = qv::frand48(977);
  const double b2 = qv::frand48(0);
  EXPECT_EQ(a1, b1);
  EXPECT_EQ(a2, b2);
}

TEST(Frand48, PowerOfTwoSeedsKeepTheirLowBitsZero) {
  for (int k : {1, 5, 16, 31}) {
    const uint32_t seed = 1u << k;
    const double scale = std::ldexp(1.0, 48 - k);  // state / 2^k = r 2^48 / 2^k
    double r = qv::frand48(seed);
    for (int d = 0; d < 200; ++d, r = qv::frand48(0)) {
      const double q = r * scale;
      ASSERT_EQ(q, std::floor(q)) << "seed 2^" << k << " draw " << d;
    }
  }
}

TEST(Erfinv, HighPrecisionValues) {
  struct Case {
    double x, ref;
  };
  const Case cases[] = {
      {0.5, 0.4769362762044698733814},      {0.9, 1.163087153676674162844},
      {0.999, 2.326753765513524493866},     {-0.3, -0.2724627147267543450247},
      {1e-3, 0.0008862271574665521230138},  {0.999999, 3.458910737275498777532},
      {1e-12, 8.862269254527579958241e-13}, {1.0 - 0x1p-30, 4.328028275800946455372},
  };
  for (const Case& c : cases) {
    // Near 1 the argument itself is known only to its last bit: the
    // condition number of erfinv there sets the tolerance.
    const double cond = std::fabs(c.x) * std::sqrt(std::numbers::pi) / 2.0 * std::exp(c.ref * c.ref) / std::fabs(c.ref);
    EXPECT_NEAR(qv::erfinv(c.x), c.ref, 4e-16 * (1.0 + cond) * std::fabs(c.ref)) << "x = " << c.x;
  }
}

TEST(Erfinv, RoundTripThroughErf) {
  std::vector<double> xs = {1e-300, 1e-100,   1e-20,    1e-12,     1e-8,        1e-5,       1e-3,
                            0.01,   0.1,      0.25,     0.5,       0.75,        0.9,        0.99,
                            0.999,  1 - 1e-6, 1 - 1e-9, 1 - 1e-12, 1 - 0x1p-50, 1 - 0x1p-53};
  for (int k = 1; k < 100; ++k) xs.push_back(k / 100.0 + 1e-3 * std::sin(k));
  for (double x : xs) {
    for (double s : {x, -x}) {
      const double y = qv::erfinv(s);
      EXPECT_NEAR(std::erf(y), s, 1e-15 * std::fabs(s)) << "x = " << s;
    }
  }
}

TEST(Erfinv, GivenValuesAndSymmetry) {
  EXPECT_EQ(qv::erfinv(0.0), 0.0);
  EXPECT_NEAR(qv::erfinv1(0.5), 0.47691870, 5e-9);
  EXPECT_EQ(std::erf(qv::erfinv(0.5)), 0.5);
  for (double x : {1e-9, 0.2, 0.6, 0.97, 1 - 1e-10}) {
    EXPECT_EQ(qv::erfinv(-x), -qv::erfinv(x)) << x;
    EXPECT_EQ(qv::erfinv1(-x), -qv::erfinv1(x)) << x;
  }
  // The approximation alone is good to a few parts in a thousand.
  for (double x : {0.1, 0.5, 0.9, 0.999}) EXPECT_NEAR(qv::erfinv1(x), qv::erfinv(x), 5e-3 * qv::erfinv(x));
}

TEST(Erfinv, EndPointsAreNotNumbers) {
  EXPECT_TRUE(std::isnan(qv::erfinv(1.0)));
  EXPECT_TRUE(std::isnan(qv::erfinv(-1.0)));
}

TEST(ErfinvTest, ListsArgumentsUpToOne) {
  testing::internal::CaptureStdout();
  qv::erfinv_test(4, 0.5);
  const std::string out = testing::internal::GetCapturedStdout();
  std::istringstream in(out);
  std::string line;
  int i = 0;
  while (std::getline(in, line)) {
    double g, y, d;
    ASSERT_EQ(std::sscanf(line.c_str(), "x=%lf y=%lf d=%lf", &g, &y, &d), 3) << line;
    EXPECT_NEAR(y, 1.0 - std::exp(-0.5 * i), 1e-15);
    EXPECT_NEAR(std::erf(g), y, 1e-15);
    EXPECT_NEAR(d, 0.0, 1e-15);
    ++i;
  }
  EXPECT_EQ(i, 5);
  // y = -expm1(-0) is -0.
  EXPECT_EQ(out.substr(0, out.find('\n') + 1), "x= 0.000000000000000 y=-0.000000000000000 d=-0.000000000000000\n");
}

TEST(ErfinvTest, StopsWhereTheArgumentReachesOne) {
  // exp(-40) is below half an ulp of 1: the second argument rounds to 1.
  testing::internal::CaptureStdout();
  qv::erfinv_test(5, 40.0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "x= 0.000000000000000 y=-0.000000000000000 d=-0.000000000000000\n");
}

}  // namespace
