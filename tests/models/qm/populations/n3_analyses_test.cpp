// The QM_N3 analyses on densities built here from orthonormal orbitals:
// the shell populations sum to the electron count and the charges to the
// reference count less it, the spin to Na - Nb, and a turn inside one shell
// of one atom changes no printed character; bond indices are the Frobenius
// squares of the pair blocks, their split by |m| about the bond sums to them,
// an s-p element along the bond is sigma and across it s-pi, and the
// threshold keeps 0.0625 but not 0.0624.
#include "models/qm/populations/n3_analyses.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/arena.hpp"

namespace qv {
namespace {

int64_t packed(int64_t k, int64_t l) { return k >= l ? k * (k + 1) / 2 + l : l * (l + 1) / 2 + k; }

// N orthonormal orbitals of N (orbital k at k N) by Gram-Schmidt on random vectors.
std::vector<double> orbitals(int N, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> C(static_cast<size_t>(N) * N);
  for (double& c : C) c = u(gen);
  for (int k = 0; k < N; ++k) {
    double* c = &C[static_cast<size_t>(k) * N];
    for (int j = 0; j < k; ++j) {
      const double* d = &C[static_cast<size_t>(j) * N];
      double s = 0.0;
      for (int f = 0; f < N; ++f) s += c[f] * d[f];
      for (int f = 0; f < N; ++f) c[f] -= s * d[f];
    }
    double s = 0.0;
    for (int f = 0; f < N; ++f) s += c[f] * c[f];
    for (int f = 0; f < N; ++f) c[f] /= std::sqrt(s);
  }
  return C;
}

// Packed occ * sum of c c^T over the first no orbitals.
std::vector<double> density(const std::vector<double>& C, int N, int no, double occ) {
  std::vector<double> P(static_cast<size_t>(N) * (N + 1) / 2, 0.0);
  for (int k = 0; k < no; ++k)
    for (int a = 0; a < N; ++a)
      for (int b = 0; b <= a; ++b) P[packed(a, b)] += occ * C[k * N + a] * C[k * N + b];
  return P;
}

std::vector<std::vector<double>> numbers_after_colon(const std::string& out) {
  std::vector<std::vector<double>> rows;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    const size_t c = line.find(':');
    if (c == std::string::npos || line.find("atom") != std::string::npos) continue;
    std::istringstream w(line.substr(c + 1));
    std::vector<double> v;
    for (double x; w >> x;) v.push_back(x);
    rows.push_back(v);
  }
  return rows;
}

std::string pop(const std::vector<double>& P, const double* S, const std::vector<double>& p0,
                const std::vector<int32_t>& off, const std::vector<int32_t>& z) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(qm_n3_pop(P.data(), S, p0.data(), off.data(), z.data(), static_cast<int>(z.size())), 0);
  return testing::internal::GetCapturedStdout();
}

const std::vector<int32_t> kOff = {0, 9, 13, 14, 15};  // d, p, s, s atoms
const std::vector<int32_t> kZ = {26, 8, 1, 1};
constexpr int kN = 15;

TEST(QmN3Analyses, PopulationsSumToTheElectrons) {
  const std::vector<double> C = orbitals(kN, 3);
  const int no = 6;
  const std::vector<double> P = density(C, kN, no, 2.0);
  std::vector<double> p0(kN);
  for (int f = 0; f < kN; ++f) p0[f] = 0.25 + 0.05 * f;
  double ref = 0.0;
  for (double x : p0) ref += x;
  const auto rows = numbers_after_colon(pop(P, nullptr, p0, kOff, kZ));
  ASSERT_EQ(rows.size(), 4u);
  const int shells[4] = {3, 2, 1, 1};
  double charges = 0.0, electrons = 0.0;
  for (int a = 0; a < 4; ++a) {
    ASSERT_EQ(rows[a].size(), 1u + shells[a]) << a;
    double pa = 0.0;
    for (int f = kOff[a]; f < kOff[a + 1]; ++f) pa += p0[f];
    double q = 0.0;
    for (int l = 0; l < shells[a]; ++l) q += rows[a][1 + l];
    EXPECT_NEAR(rows[a][0], pa - q, 3e-5) << a;
    charges += rows[a][0], electrons += q;
  }
  EXPECT_NEAR(electrons, 2.0 * no, 5e-5);
  EXPECT_NEAR(charges, ref - 2.0 * no, 5e-6);
}

// A turn of the p shell of atom 0 (functions 1..3) by an orthogonal 3 x 3
// leaves every shell population: the printed text is the same.
TEST(QmN3Analyses, PopulationsIgnoreTurnsInsideAShell) {
  std::vector<double> C = orbitals(kN, 5);
  const std::vector<double> p0(kN, 0.5);
  const std::string before = pop(density(C, kN, 5, 2.0), nullptr, p0, kOff, kZ);
  const double a = 0.7, b = -0.4, ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
  const double R[9] = {ca, sa, 0, -sa * cb, ca * cb, sb, sa * sb, -ca * sb, cb};
  for (int k = 0; k < kN; ++k) {
    double* c = &C[static_cast<size_t>(k) * kN + 1];
    const double x[3] = {c[0], c[1], c[2]};
    for (int r = 0; r < 3; ++r) c[r] = R[3 * r] * x[0] + R[3 * r + 1] * x[1] + R[3 * r + 2] * x[2];
  }
  EXPECT_EQ(pop(density(C, kN, 5, 2.0), nullptr, p0, kOff, kZ), before);
}

TEST(QmN3Analyses, PopulationLinesOpenAndClosed) {
  // A hydrogen with P = 1, p0 = 1: charge 0 and one shell population 1.
  const std::vector<double> P = {1.0}, S = {1.0}, p0 = {1.0};
  EXPECT_EQ(pop(P, nullptr, p0, {0, 1}, {1}),
            "\n     atom :   charge     0        1        2        3\n"
            "    1   1 :  0.000000   1.00000\n");
  EXPECT_EQ(pop(P, S.data(), p0, {0, 1}, {1}),
            "\n     atom :   charge    spin       0        1        2        3         0        1        2        3\n"
            "    1   1 :  0.000000  1.000000   1.00000" + std::string(27 + 1, ' ') + "  1.00000\n");
  // An unknown block size is named.
  const std::vector<double> P2 = {1.0, 0.0, 1.0};
  EXPECT_NE(pop(P2, nullptr, {1.0, 1.0}, {0, 2}, {3}).find(" n(1)=2?\n"), std::string::npos);

  // Open shell: the spins sum to Na - Nb.
  const std::vector<double> C = orbitals(kN, 9);
  const int na = 5, nb = 3;
  const std::vector<double> Pa = density(C, kN, na, 1.0), Pb = density(C, kN, nb, 1.0);
  std::vector<double> T(Pa.size()), Sp(Pa.size());
  for (size_t k = 0; k < Pa.size(); ++k) T[k] = Pa[k] + Pb[k], Sp[k] = Pa[k] - Pb[k];
  const auto rows = numbers_after_colon(pop(T, Sp.data(), std::vector<double>(kN, 0.5), kOff, kZ));
  ASSERT_EQ(rows.size(), 4u);
  double spin = 0.0;
  const int shells[4] = {3, 2, 1, 1};
  for (int a = 0; a < 4; ++a) {
    ASSERT_EQ(rows[a].size(), 2u + 2 * shells[a]);
    spin += rows[a][1];
    double s = 0.0;
    for (int l = 0; l < shells[a]; ++l) s += rows[a][2 + shells[a] + l];
    EXPECT_NEAR(rows[a][1], s, 3e-5);
  }
  EXPECT_NEAR(spin, na - nb, 5e-6);
}

std::string bonds(const std::vector<double>& P, const double* S, const std::vector<double>& xyz,
                  const std::vector<int32_t>& off, const std::vector<int32_t>& z, double threshold) {
  testing::internal::CaptureStdout();
  qm_n3_bond2(P.data(), S, xyz.data(), off.data(), z.data(), static_cast<int>(z.size()), threshold);
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

// An s atom and a p atom: the one element between the s function and
// function k of the second atom, for a bond along z, x or y.
TEST(QmN3Analyses, BondSplitByTheBondAxis) {
  const std::vector<int32_t> off = {0, 1, 5}, z = {1, 7};
  struct Case {
    const char* what;
    int k;
    std::vector<double> xyz;
    const char* split;  // sigma, s-pi, pi
  };
  // Functions: 0 the s atom's; 1 the s, 2 p0, 3 p+1 (x), 4 p-1 (y) of the p atom.
  const std::vector<Case> cases = {
      {"z bond, s", 1, {0, 0, 0, 0, 0, 2.0}, "  0.250000  0.000000  0.000000"},
      {"z bond, p0", 2, {0, 0, 0, 0, 0, 2.0}, "  0.250000  0.000000  0.000000"},
      {"x bond, px", 3, {0, 0, 0, 2.0, 0, 0}, "  0.250000  0.000000  0.000000"},
      {"x bond, p0", 2, {0, 0, 0, 2.0, 0, 0}, "  0.000000  0.250000  0.000000"},
      {"x bond, py", 4, {0, 0, 0, -1.5, 0, 0}, "  0.000000  0.250000  0.000000"},
      {"y bond, py", 4, {0, 0, 0, 0, -1.5, 0}, "  0.250000  0.000000  0.000000"},
  };
  for (const Case& c : cases) {
    std::vector<double> P(15, 0.0);
    P[packed(c.k, 0)] = 0.5;
    EXPECT_EQ(bonds(P, nullptr, c.xyz, off, z, 0.0625), std::string("   1   2   1   7 : 0.250000 :") + c.split + "\n")
        << c.what;
  }
  // The threshold: 0.0625 printed, 0.0624 not; one atom prints nothing.
  std::vector<double> P(15, 0.0);
  P[packed(1, 0)] = 0.25;
  const std::vector<double> xyz = {0, 0, 0, 0, 0, 2.0};
  EXPECT_NE(bonds(P, nullptr, xyz, off, z, 0.0625), "");
  P[packed(1, 0)] = std::sqrt(0.0624);
  EXPECT_EQ(bonds(P, nullptr, xyz, off, z, 0.0625), "");
  EXPECT_EQ(bonds({1.0}, nullptr, {0, 0, 0}, {0, 1}, {1}, 0.0), "");
}

// Built orbitals over a d, a p and two s atoms at general places: every
// pair line's split sums to its index, the index is the block's Frobenius
// square of P plus that of S.
TEST(QmN3Analyses, BondSplitSumsToTheIndex) {
  const std::vector<double> C = orbitals(kN, 11);
  const std::vector<double> Pa = density(C, kN, 6, 1.0), Pb = density(C, kN, 4, 1.0);
  std::vector<double> T(Pa.size()), S(Pa.size());
  for (size_t k = 0; k < Pa.size(); ++k) T[k] = Pa[k] + Pb[k], S[k] = Pa[k] - Pb[k];
  const std::vector<double> xyz = {0.1, -0.3, 0.2, 1.9, 0.4, -0.8, -1.2, 1.7, 0.9, 0.6, -1.4, 2.2};
  const std::string out = bonds(T, S.data(), xyz, kOff, kZ, 0.0);
  std::istringstream in(out);
  std::string line;
  int pairs = 0;
  while (std::getline(in, line)) {
    int j, i, zj, zi;
    double b;
    ASSERT_EQ(std::sscanf(line.c_str(), " %d %d %d %d : %lf :", &j, &i, &zj, &zi, &b), 5) << line;
    --j, --i;
    double want = 0.0;
    for (int f = kOff[j]; f < kOff[j + 1]; ++f)
      for (int g = kOff[i]; g < kOff[i + 1]; ++g) want += T[packed(f, g)] * T[packed(f, g)] + S[packed(f, g)] * S[packed(f, g)];
    EXPECT_NEAR(b, want, 1e-6);
    std::istringstream w(line.substr(line.rfind(':') + 1));
    double sum = 0.0;
    int count = 0;
    for (double x; w >> x; ++count) sum += x;
    const int L = std::max(j == 0 ? 2 : j == 1 ? 1 : 0, i == 0 ? 2 : i == 1 ? 1 : 0);
    EXPECT_EQ(count, (L + 1) * (L + 2) / 2) << line;
    EXPECT_NEAR(sum, want, 1e-5) << line;
    ++pairs;
  }
  EXPECT_EQ(pairs, 6);
}

TEST(QmN3Analyses, OrbitalWeightsPerAtom) {
  const std::vector<double> C = orbitals(kN, 13);
  testing::internal::CaptureStdout();
  qm_n3_Cpop(C.data(), kOff.data(), 4, 2);
  const std::string out = testing::internal::GetCapturedStdout();
  // Each orbital is normalised: its weights over the atoms sum to 1.
  std::istringstream in(out);
  std::string line;
  double sum[2] = {};
  int atoms = 0;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    int a;
    double w0, w1;
    ASSERT_EQ(std::sscanf(line.c_str(), "%d %lf %lf", &a, &w0, &w1), 3);
    EXPECT_EQ(a, ++atoms);
    sum[0] += w0, sum[1] += w1;
  }
  EXPECT_EQ(atoms, 4);
  EXPECT_NEAR(sum[0], 1.0, 2e-5);
  EXPECT_NEAR(sum[1], 1.0, 2e-5);
}

// The s-p block analysis: D with D_00 = a, the s-p_along elements b and the
// along-along element t gives the 2 x 2 d = [[a, b], [b, t]] whose singular
// value of the pair the routine prints is one of d's |eigenvalues|.
TEST(QmN3Analyses, SpBlockAgainstADirection) {
  uint64_t room = 0;
  memm(&room, 0, 'm');
  if (room < (uint64_t{1} << 20)) memm(nullptr, uint64_t{16} << 20, 0);
  // Direction x: the p function along it is index 2 of the block (z, x, y).
  double D[16] = {};
  const double a = 0.9, b = 0.3, t = 0.5;
  D[0] = a, D[2] = b, D[2 * 4] = b, D[2 + 4 * 2] = t, D[1 + 4 * 1] = 0.2, D[3 + 4 * 3] = 0.1;
  const double zdir[3] = {2.0, 0.0, 0.0};
  testing::internal::CaptureStdout();
  const double s = qm_bond11(D, zdir);
  const std::string out = testing::internal::GetCapturedStdout();
  const double tr = a + t, det = a * t - b * b, disc = std::sqrt(tr * tr / 4 - det);
  const double e1 = tr / 2 + disc, e2 = tr / 2 - disc;
  EXPECT_TRUE(std::fabs(std::fabs(s) - std::fabs(e1)) < 1e-12 || std::fabs(std::fabs(s) - std::fabs(e2)) < 1e-12)
      << s;
  EXPECT_NE(out.find("A:  0.800000  0.500000\n"), std::string::npos) << out;
}

}  // namespace
}  // namespace qv
