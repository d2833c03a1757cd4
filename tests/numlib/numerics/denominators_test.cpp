// Orbital-energy denominators: hand-computed small cases, every routine
// against a plain loop over (a, i) or (i, j) with guard slots around the
// written arrays, the in-place division, the degeneracy threshold of divoo
// (equal and NaN energies) and the smallest gap.
#include "numlib/numerics/denominators.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "support/test_numbers.hpp"

namespace {

// Number of guard slots on each side of the payload. A write up to three elements before or after
// the array lands in memory the test owns and shows up as a changed guard.
constexpr int kRowGuards = 3;
// Exactly representable in binary, so an untouched guard compares equal bit for bit.
constexpr double kRowGuard = 14142.5;
using qv_test::kNaN;
constexpr double kInf = std::numeric_limits<double>::infinity();

using qv_test::bits;

// The payload of n values sits between two runs of guards, and indices count from the first
// payload element. Copying duplicates the whole buffer, guards included, so a copy taken before a
// call can serve as the expected result.
struct GuardedRow {
  std::vector<double> v;
  explicit GuardedRow(int n, double seed = 0.0) : v(n + 2 * kRowGuards, kRowGuard) {
    // The start values are nonzero and differ with seed, so adding to an array and overwriting it
    // give different results.
    for (int k = 0; k < n; ++k) (*this)[k] = std::cos(0.91 * k + seed) * (1 + k % 2);
  }
  double* data() { return v.data() + kRowGuards; }
  const double* data() const { return v.data() + kRowGuards; }
  double& operator[](int k) { return v[kRowGuards + k]; }
  double operator[](int k) const { return v[kRowGuards + k]; }
};

// Guards are compared along with the payload. Comparing bits also tells -0.0 from 0.0. In the
// message a negative slot is a leading guard.
void expect_bits(const GuardedRow& got, const GuardedRow& want, const std::string& what) {
  ASSERT_EQ(got.v.size(), want.v.size());
  for (size_t k = 0; k < got.v.size(); ++k)
    EXPECT_EQ(bits(got.v[k]), bits(want.v[k]))
        << what << ", slot " << static_cast<int>(k) - kRowGuards << ": " << got.v[k] << " vs " << want.v[k];
}

// Three occupied and four virtual levels (hartree).
const double kEo[] = {-1.5, -0.75, -0.3};
const double kEv[] = {0.1, 0.4, 0.45, 1.2};
// The two counts differ, so exchanging the occupied and virtual strides would misplace elements.
constexpr int kNo = 3, kNv = 4;

TEST(Addvo, DifferencesByHand) {
  const double eo[] = {-1.0}, ev[] = {0.5, 2.0};
  // Left uninitialised: with null weights the differences overwrite D and nothing is added to it.
  double D[2];
  qv::addvo(D, nullptr, eo, ev, 1, 2);
  EXPECT_EQ(D[0], 1.5);
  EXPECT_EQ(D[1], 3.0);
}

TEST(Addvo, WeightedFormsAgainstLoop) {
  const GuardedRow w(kNo * kNv, 1.0);
  const double x = 0.25;
  GuardedRow D(kNo * kNv, 2.0), E(kNo * kNv, 3.0), F(kNo * kNv, 4.0);
  // The expected arrays start as copies, and the loop reads D and E while they still hold their
  // start values, so it has to run before the calls below.
  GuardedRow wantD = D, wantE = E, wantF = F;
  for (int i = 0; i < kNo; ++i)
    for (int a = 0; a < kNv; ++a) {
      // The virtual index runs fastest: a = 1, i = 2 is slot 9, with difference 0.4 + 0.3 = 0.7.
      const int k = a + kNv * i;
      wantD[k] = D[k] + (kEv[a] - kEo[i]) * w[k];
      wantE[k] = E[k] + (kEv[a] - kEo[i] + x) * w[k];
      wantF[k] = kEv[a] - kEo[i];
    }
  qv::addvo(D.data(), w.data(), kEo, kEv, kNo, kNv);
  qv::addwvo(E.data(), w.data(), kEo, kEv, kNo, kNv, x);
  qv::addvo(F.data(), nullptr, kEo, kEv, kNo, kNv);
  expect_bits(D, wantD, "addvo weighted");
  expect_bits(E, wantE, "addwvo");
  expect_bits(F, wantF, "addvo differences");

  // A zero or negative count must leave the payload as well as the guards unchanged.
  GuardedRow G(4, 5.0);
  const GuardedRow G0 = G;
  qv::addvo(G.data(), nullptr, kEo, kEv, 0, kNv);
  qv::addwvo(G.data(), w.data(), kEo, kEv, kNo, -1, x);
  expect_bits(G, G0, "empty loops");
}

TEST(Divvo, SeparateAndInPlaceAgree) {
  const double x = 0.05;
  const GuardedRow T(kNo * kNv, 1.0);
  GuardedRow D(kNo * kNv), want(kNo * kNv);
  for (int i = 0; i < kNo; ++i)
    for (int a = 0; a < kNv; ++a) want[a + kNv * i] = T[a + kNv * i] / (kEv[a] - kEo[i] + x);
  qv::divvo(D.data(), T.data(), kEo, kEv, kNo, kNv, x);
  expect_bits(D, want, "divvo");
  // Source and destination are the same array here, and the result must still match the separate
  // call to the last bit.
  GuardedRow S = T;
  qv::divvo(S.data(), S.data(), kEo, kEv, kNo, kNv, x);
  expect_bits(S, want, "divvo in place");
  // An unguarded vanishing denominator gives an infinity.
  const double eo[] = {0.5}, ev[] = {0.5};
  double one = 1.0;
  qv::divvo(&one, &one, eo, ev, 1, 1, 0.0);
  EXPECT_EQ(one, kInf);
}

TEST(Addoo, PackedDifferencesWithExactZeroDiagonal) {
  // The infinite level makes e[2] - e[2] NaN, so the diagonal passes only if it is set to zero,
  // not computed as a difference.
  const double e[] = {-2.0, 0.5, kInf, 3.0};
  const int n = 4;
  GuardedRow D(10, 1.0);
  qv::addoo(D.data(), nullptr, e, n);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < i; ++j) EXPECT_EQ(D[i * (i + 1) / 2 + j], e[i] - e[j]) << i << j;
    // i (i + 3) / 2 is the diagonal slot i (i + 1) / 2 + i, for example 5 for i = 2. The bit
    // comparison demands +0.0.
    EXPECT_EQ(bits(D[i * (i + 3) / 2]), bits(0.0)) << i;
  }
  for (int k = 0; k < kRowGuards; ++k) EXPECT_EQ(D.v[k], kRowGuard);

  const double f[] = {-1.0, 0.25, 2.0};
  const GuardedRow w(6, 0.7);
  GuardedRow A(6, 0.2);
  GuardedRow want = A;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j <= i; ++j) want[i * (i + 1) / 2 + j] += (f[i] - f[j]) * w[i * (i + 1) / 2 + j];
  qv::addoo(A.data(), w.data(), f, 3);
  expect_bits(A, want, "addoo weighted");
}

// K(1,0) = (F(1,0) - F(0,1)) / (2 (e(0) - e(1))) with F = [1 2; 7 4] column by
// column (1, 7, 2, 4) and e = (1, 3): (7 - 2) / (2 (-2)) = -1.25.
TEST(Divoo, RotationFromAntisymmetricPartByHand) {
  const double F[] = {1, 7, 2, 4};
  const double e[] = {1, 3};
  GuardedRow K(3, 9.0);
  qv::divoo(K.data(), F, e, 2, 1e-8);
  EXPECT_EQ(K[0], 0.0);
  EXPECT_EQ(K[1], -1.25);
  EXPECT_EQ(K[2], 0.0);
  for (int k = 0; k < kRowGuards; ++k) EXPECT_EQ(K.v[K.v.size() - 1 - k], kRowGuard);
}

TEST(Divoo, ThresholdSkipsDegenerateAndNaNPairs) {
  const int n = 4;
  // Levels 0 and 1 equal, levels 2 and 3 within the threshold 0.1.
  const double e[] = {0.5, 0.5, 1.0, 1.05};
  // F is not symmetric, so F(i, j) - F(j, i) is nonzero for each pair i != j, and a zero in K
  // comes from the threshold alone.
  std::vector<double> F(n * n);
  for (int k = 0; k < n * n; ++k) F[k] = 0.3 * k - 1.0;
  GuardedRow K(10, 2.0);
  qv::divoo(K.data(), F.data(), e, n, 0.1);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < i; ++j) {
      const double de = e[j] - e[i];
      // The comparison is strict, so a gap equal to the threshold also gives zero. For i = 2, j =
      // 0: de = -0.5 and (-0.4 - 1.4) / (2 (-0.5)) = 1.8.
      const double want = std::fabs(de) > 0.1 ? (F[i + n * j] - F[j + n * i]) / (2 * de) : 0.0;
      EXPECT_EQ(K[i * (i + 1) / 2 + j], want) << i << "," << j;
    }
    EXPECT_EQ(K[i * (i + 3) / 2], 0.0);
  }
  EXPECT_EQ(K[1], 0.0);  // equal levels
  EXPECT_EQ(K[8], 0.0);  // 0.05 apart

  const double same[] = {0.5, 0.5};
  const double G[] = {1, 2, 3, 4};
  double Z[3] = {9, 9, 9};
  // Even with threshold 0 equal levels give zero, since 0 > 0 is false and no division by zero
  // takes place.
  qv::divoo(Z, G, same, 2, 0.0);
  EXPECT_EQ(Z[1], 0.0);
  const double nan_levels[] = {kNaN, 0.5};
  // A comparison with NaN is false, so a NaN level counts as degenerate and does not spread into
  // K.
  qv::divoo(Z, G, nan_levels, 2, 0.0);
  EXPECT_EQ(Z[1], 0.0);

  // A single level has only its diagonal slot, which must be cleared while the guards around it
  // survive.
  GuardedRow one(1, 3.0);
  qv::divoo(one.data(), G, e, 1, 0.0);
  EXPECT_EQ(one[0], 0.0);
  for (size_t k = 0; k < one.v.size(); ++k) {
    if (k != kRowGuards) {
      EXPECT_EQ(one.v[k], kRowGuard);
    }
  }
}

TEST(Devomin, SmallerOfShiftAndGap) {
  // Written as a difference so that it rounds exactly as the subtraction of the levels does.
  EXPECT_EQ(qv::devomin(kEo, kEv, kNo, kNv, 10.0), 0.1 - -0.3);
  EXPECT_EQ(qv::devomin(kEo, kEv, kNo, kNv, 0.2), 0.2);
  const double low[] = {-0.5};
  // The gap is signed: -0.2 is returned, not its magnitude.
  EXPECT_EQ(qv::devomin(kEo, low, kNo, 1, 1.0), -0.5 - -0.3);  // virtual below occupied
  // With no pair to compare, the shift comes back unchanged, even when it is negative.
  EXPECT_EQ(qv::devomin(kEo, kEv, 0, kNv, 7.0), 7.0);
  EXPECT_EQ(qv::devomin(kEo, kEv, kNo, 0, 7.0), 7.0);
  EXPECT_EQ(qv::devomin(kEo, kEv, -1, -1, -3.0), -3.0);
}

}  // namespace
