// Fitted two-centre blocks. References: the s-s block is the radial value
// in any direction; central differences of the value blocks in Ra; the block
// of the pair turned rigidly by Q is D_la(Q) B D_lb(Q)^T with the harmonic
// rotations of Q; the neighbour block of one atom is symmetric; the records
// read per call are exactly the counts of the layout.
#include "models/am/integrals/am_fitted_blocks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "integrals/auxiliary/harmonic_rotation.hpp"
#include "models/am/am_elements.hpp"
#include "models/am/integrals/am_radial.hpp"
#include "models/am/integrals/am_reference.hpp"
#include "runtime/arena.hpp"

namespace qv::test {
namespace {

// The suite shares one call of memm, which gtest makes before the first test rather than before
// each one; 64 << 20 is 67108864.
class AmFittedBlocks : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { memm(nullptr, uint64_t{64} << 20, 0); }
};

// count random records (three terms, exponent 0.7..1.5), then records of
// NaN that no call may read.
std::vector<unsigned char> fits(int count, std::mt19937& g) {
  // Each call takes fresh draws from the caller's generator, so its fits depend on the calls made
  // before it with the same g.
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<unsigned char> b(144 * (count + 20));
  // The 20 tail records keep a valid term count and exponent and carry NaN only in the
  // coefficients. A block that reads one turns NaN, and a NaN difference fails EXPECT_NEAR and
  // ASSERT_NEAR alike. The tail still draws one exponent per record, so changing 20 also shifts
  // the random numbers of later calls.
  for (int k = 0; k < count + 20; ++k) {
    AmPairFit f{};
    f.n = 3;
    f.a = 1.1 + 0.4 * u(g);
    for (int i = 0; i < 3; ++i) f.c[i] = k < count ? u(g) : std::numeric_limits<double>::quiet_NaN();
    am_store_pair_fit(b.data() + 144 * k, f);
  }
  return b;
}

// Sums min(a, b) + 1 over the shell pairs, one record for each |m| that both degrees have. For la
// = lb = 1 in mode 1 the pairs (0,0), (1,0), (0,1), (1,1) give 1 + 1 + 1 + 2 = 5. Mode 0 runs a
// only up to b, which drops (1,0) and leaves 4; it ignores la, so callers pass la equal to lb.
int records(int la, int lb, int mode) {
  int n = 0;
  for (int b = 0; b <= lb; ++b)
    for (int a = 0; a <= (mode != 0 ? la : b); ++a) n += std::min(a, b) + 1;
  return n;
}

struct Case {
  int la, lb, mode;
};
// Gives 32 cases for degrees 0 to 3: 16 in mode 1, the 12 with unequal degrees again in mode -1,
// and 4 in mode 0, which is used with equal degrees only.
std::vector<Case> cases() {
  std::vector<Case> c;
  for (int la = 0; la <= 3; ++la)
    for (int lb = 0; lb <= 3; ++lb) {
      c.push_back({la, lb, 1});
      if (la != lb) c.push_back({la, lb, -1});
    }
  for (int l = 0; l <= 3; ++l) c.push_back({l, l, 0});
  return c;
}

// The counts worked out by hand come first because the other tests size their tables with
// records(); a count too large would hide a read past the layout, one too small would put NaN into
// a correct block.
TEST_F(AmFittedBlocks, RecordCountsAndTheSsBlock) {
  EXPECT_EQ(records(0, 0, 1), 1);
  EXPECT_EQ(records(1, 1, 1), 5);
  EXPECT_EQ(records(2, 2, 1), 14);
  EXPECT_EQ(records(1, 1, 0), 4);
  EXPECT_EQ(records(2, 2, 0), 10);
  std::mt19937 g(1);
  const std::vector<unsigned char> f = fits(1, g);
  double want, out;
  am_ufij(&want, nullptr, am_pair_fit(f.data()), std::sqrt(3.0));
  // All three vectors have length sqrt(3), so one radial value serves for each. EXPECT_DOUBLE_EQ
  // allows 4 units in the last place, which absorbs the rounding of the distance.
  const double dirs[3][3] = {{1, 1, 1}, {-1, 1, -1}, {0, -std::sqrt(3.0), 0}}, Rb[3] = {0, 0, 0};
  for (const auto& Ra : dirs) {
    am_pFij(&out, Ra, Rb, f.data(), 0, 0, 1, 0);
    EXPECT_DOUBLE_EQ(out, want);
  }
}

TEST_F(AmFittedBlocks, DerivativesAreDifferenceQuotients) {
  std::mt19937 g(5);
  // With a central difference the truncation error goes as h squared, about 1e-10, and the
  // rounding error as 1e-16 / h, about 1e-11; both stay well under the 1e-8 tolerance.
  const double Ra[3] = {0.4, -0.9, 1.3}, Rb[3] = {-0.2, 0.5, -0.6}, h = 1e-5;
  for (const Case& c : cases()) {
    const std::vector<unsigned char> f = fits(records(c.la, c.lb, c.mode), g);
    const int size = (c.la + 1) * (c.la + 1) * (c.lb + 1) * (c.lb + 1);
    std::vector<double> d(3 * size), p(size), m(size);
    // With the last argument 1 the output is three blocks of size entries, the derivatives by x, y
    // and z of Ra in turn, so d needs 3 * size and entry i of axis k is d[size * k + i].
    am_pFij(d.data(), Ra, Rb, f.data(), c.la, c.lb, c.mode, 1);
    for (int k = 0; k < 3; ++k) {
      double R[3] = {Ra[0], Ra[1], Ra[2]};
      R[k] += h;
      am_pFij(p.data(), R, Rb, f.data(), c.la, c.lb, c.mode, 0);
      // R[k] already holds the +h step, so taking off 2 * h lands on the -h point.
      R[k] -= 2 * h;
      am_pFij(m.data(), R, Rb, f.data(), c.la, c.lb, c.mode, 0);
      for (int i = 0; i < size; ++i)
        ASSERT_NEAR(d[size * k + i], (p[i] - m[i]) / (2 * h), 1e-8)
            << c.la << "," << c.lb << " mode " << c.mode << " k " << k << " entry " << i;
      // By Rb: the negatives.
      double S[3] = {Rb[0], Rb[1], Rb[2]};
      // The block depends on the centres only through Ra - Rb, so moving Rb must give the opposite
      // sign; no separate derivative by Rb is returned.
      S[k] += h;
      am_pFij(p.data(), Ra, S, f.data(), c.la, c.lb, c.mode, 0);
      S[k] -= 2 * h;
      am_pFij(m.data(), Ra, S, f.data(), c.la, c.lb, c.mode, 0);
      for (int i = 0; i < size; ++i) ASSERT_NEAR(-d[size * k + i], (p[i] - m[i]) / (2 * h), 1e-8);
    }
  }
}

// The harmonic rotations of degrees 0..3 of the proper rotation Q.
std::vector<std::vector<double>> harmonic(const double* Q) {
  std::vector<std::vector<double>> D(4);
  double* ptr[4];
  // rotCll writes through ptr, so each matrix gets its full size of (2l+1) squared, that is 1, 9,
  // 25 and 49, before its address is taken, and is not resized afterwards.
  for (int l = 0; l <= 3; ++l) D[l].assign((2 * l + 1) * (2 * l + 1), 0.0), ptr[l] = D[l].data();
  rotCll(ptr, Q, 3, 0);
  return D;
}

TEST_F(AmFittedBlocks, RigidRotationOfThePair) {
  std::mt19937 g(8);
  // Q: rotation by 1.1 rad about the unit vector n.
  const double n[3] = {0.48, -0.6, 0.64}, c = std::cos(1.1), s = std::sin(1.1);
  double Q[9];
  // Rodrigues' formula, stored by rows: this loop sets the symmetric part, and the line after it
  // adds sin times the cross-product matrix of n. The axis must have unit length (0.2304 + 0.36 +
  // 0.4096 = 1), otherwise Q is no rotation.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) Q[3 * i + j] = (i == j ? c : 0.0) + (1 - c) * n[i] * n[j];
  Q[1] -= s * n[2], Q[2] += s * n[1], Q[3] += s * n[2], Q[5] -= s * n[0], Q[6] -= s * n[1], Q[7] += s * n[0];
  const auto D = harmonic(Q);
  const double Ra[3] = {0.4, -0.9, 1.3}, Rb[3] = {-0.2, 0.5, -0.6};
  double QRa[3] = {}, QRb[3] = {};
  // Both centres turn about the origin, so their distance and with it the radial values stay the
  // same; only the angular part of the block changes.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) QRa[i] += Q[3 * i + j] * Ra[j], QRb[i] += Q[3 * i + j] * Rb[j];
  for (const Case& cs : cases()) {
    const std::vector<unsigned char> f = fits(records(cs.la, cs.lb, cs.mode), g);
    const int na = (cs.la + 1) * (cs.la + 1), nb = (cs.lb + 1) * (cs.lb + 1);
    std::vector<double> B(na * nb), Bq(na * nb);
    am_pFij(B.data(), Ra, Rb, f.data(), cs.la, cs.lb, cs.mode, 0);
    am_pFij(Bq.data(), QRa, QRb, f.data(), cs.la, cs.lb, cs.mode, 0);
    // Block-diagonal D over the shell sets.
    const auto Dset = [&](int L) {
      // Degree l starts at index l * l, and entries between different degrees stay zero. Storage
      // is by columns: for L = 1, row p = 0 and column q = 2 of degree 1 go from D[1][6] to M[1 +
      // 4 * 3] = M[13].
      const int N = (L + 1) * (L + 1);
      std::vector<double> M(N * N, 0.0);
      for (int l = 0; l <= L; ++l)
        for (int p = 0; p <= 2 * l; ++p)
          for (int q = 0; q <= 2 * l; ++q) M[l * l + p + N * (l * l + q)] = D[l][p + (2 * l + 1) * q];
      return M;
    };
    const std::vector<double> Da = Dset(cs.la), Db = Dset(cs.lb);
    for (int Q2 = 0; Q2 < nb; ++Q2)
      for (int P = 0; P < na; ++P) {
        double want = 0.0;
        // One entry of Da * B * Db^T, with B stored by columns as P + na * Q2.
        for (int p = 0; p < na; ++p)
          for (int q = 0; q < nb; ++q) want += Da[P + na * p] * B[p + na * q] * Db[Q2 + nb * q];
        EXPECT_NEAR(Bq[P + na * Q2], want, 1e-13) << cs.la << "," << cs.lb << " mode " << cs.mode;
      }
    // In mode 0 both sides carry the same shell set, so B is square and can be compared with its
    // own transpose.
    if (cs.mode == 0) {
      for (int Q2 = 0; Q2 < nb; ++Q2)
        for (int P = 0; P < na; ++P) EXPECT_NEAR(B[P + na * Q2], B[Q2 + na * P], 1e-15);
    }
  }
}

TEST_F(AmFittedBlocks, OneCentreDiagonalAndTheCheck) {
  const double v[2] = {0.7, -0.2};
  // The 9.0 fill shows that the zeros are written by the call and are not left over. Only the s-s
  // entry is nonzero, and v[1] does not appear in the result.
  std::vector<double> out(4, 9.0);
  am_pFii(out.data(), v, 1, 0);
  EXPECT_EQ(out, (std::vector<double>{0.7, 0, 0, 0}));
  std::mt19937 g(2);
  const std::vector<unsigned char> f = fits(records(1, 0, 1), g);
  const double Ra[3] = {0.1, 0.2, 1.0}, Rb[3] = {0, 0, 0};
  // Only the labels of the printed check are tested here; the numbers under them are compared in
  // the derivative test.
  testing::internal::CaptureStdout();
  am_pFij_test(Ra, Rb, f.data(), 1, 0, 1);
  const std::string out_text = testing::internal::GetCapturedStdout();
  for (const char* key : {"Fx:\n", "Fx':\n", "Fy:\n", "Fy':\n", "Fz:\n", "Fz':\n"})
    EXPECT_NE(out_text.find(key), std::string::npos) << key;
}

// count random triple records (2 x 2 x 2 terms), then records of NaN.
std::vector<unsigned char> triple_fits(int count, std::mt19937& g) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<unsigned char> b(5872 * (count + 5));
  // The tail works as in fits(): NaN coefficients behind valid term counts and exponents, here two
  // draws for each record.
  for (int k = 0; k < count + 5; ++k) {
    AmTripleFit f{};
    f.n[0] = f.n[1] = f.n[2] = 2;
    f.a[0] = 0.4 + 0.1 * u(g);
    f.a[1] = 0.6 + 0.1 * u(g);
    for (int i = 0; i < 8; ++i) f.c[i] = k < count ? u(g) : std::numeric_limits<double>::quiet_NaN();
    am_store_triple_fit(b.data() + 5872 * k, f);
  }
  return b;
}

// The term equals (a+1)(b+1) + a*b, the entries allowed by mirror symmetry in the plane of the
// three centres: even with even plus odd with odd. For a = b = 1 that is 4 + 1 = 5 of the 9
// entries.
int triple_records(int La, int Lb) {
  int n = 0;
  for (int b = 0; b <= Lb; ++b)
    for (int a = 0; a <= La; ++a) n += (a + 1) + b * (2 * a + 1);
  return n;
}

TEST_F(AmFittedBlocks, ThreeCentreSsBlockAndCounts) {
  EXPECT_EQ(triple_records(2, 2), 45);
  EXPECT_EQ(triple_records(1, 0), 3);
  std::mt19937 g(4);
  const std::vector<unsigned char> f = triple_fits(1, g);
  const double Ra[3] = {0.3, 0.1, 0.9}, Rb[3] = {-0.5, 0.2, -0.4}, Rc[3] = {1.1, -0.8, 0.2};
  const auto dist = [](const double* p, const double* q) {
    return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) + (p[2] - q[2]) * (p[2] - q[2]));
  };
  const double r = dist(Ra, Rb), rac = dist(Ra, Rc), rbc = dist(Rb, Rc);
  AmTripleFit fit;
  am_triple_fit(&fit, f.data());
  double want, out;
  // The two reduced coordinates follow from the triangle inequality: the first lies in -1..1 and
  // changes sign when the roles of Ra and Rb swap, the second is never negative. Here they are
  // about 0.384 and 0.922. The argument order must match the one am_pFijk uses.
  am_ufijk(&want, nullptr, nullptr, nullptr, fit, (rbc - rac) / r, (rac + rbc - r) / 2, r);
  am_pFijk(&out, Ra, Rb, Rc, f.data(), 0, 0, 0);
  EXPECT_DOUBLE_EQ(out, want);
}

TEST_F(AmFittedBlocks, ThreeCentreDerivativesAreDifferenceQuotients) {
  std::mt19937 g(6);
  const double Ra[3] = {0.3, 0.1, 0.9}, Rb[3] = {-0.5, 0.2, -0.4}, Rc[3] = {1.1, -0.8, 0.2}, h = 1e-5;
  for (int La = 0; La <= 2; ++La)
    for (int Lb = 0; Lb <= 2; ++Lb) {
      const std::vector<unsigned char> f = triple_fits(triple_records(La, Lb), g);
      const int size = (La + 1) * (La + 1) * (Lb + 1) * (Lb + 1);
      // Six blocks: the derivatives by Ra in x, y, z, then those by Rb.
      std::vector<double> d(6 * size), p(size), m(size);
      am_pFijk(d.data(), Ra, Rb, Rc, f.data(), La, Lb, 1);
      // c / 3 picks the centre and c % 3 the axis. No block exists for Rc, so its value comes from
      // translation invariance: c = 7, the y of Rc, is compared with -d[1] - d[4], counted in
      // blocks.
      for (int c = 0; c < 9; ++c) {
        double R[3][3] = {{Ra[0], Ra[1], Ra[2]}, {Rb[0], Rb[1], Rb[2]}, {Rc[0], Rc[1], Rc[2]}};
        R[c / 3][c % 3] += h;
        am_pFijk(p.data(), R[0], R[1], R[2], f.data(), La, Lb, 0);
        R[c / 3][c % 3] -= 2 * h;
        am_pFijk(m.data(), R[0], R[1], R[2], f.data(), La, Lb, 0);
        for (int i = 0; i < size; ++i) {
          // By Rc: minus the sum of the derivatives by Ra and Rb.
          const double want = c < 6 ? d[size * c + i] : -d[size * (c - 6) + i] - d[size * (c - 3) + i];
          ASSERT_NEAR(want, (p[i] - m[i]) / (2 * h), 1e-8) << La << "," << Lb << " coordinate " << c << " entry " << i;
        }
      }
    }
}

TEST_F(AmFittedBlocks, ThreeCentreBlockMovesWithTheTriple) {
  std::mt19937 g(12);
  const double n[3] = {-0.36, 0.48, 0.8}, c = std::cos(2.3), s = std::sin(2.3);
  double Q[9];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) Q[3 * i + j] = (i == j ? c : 0.0) + (1 - c) * n[i] * n[j];
  Q[1] -= s * n[2], Q[2] += s * n[1], Q[3] += s * n[2], Q[5] -= s * n[0], Q[6] -= s * n[1], Q[7] += s * n[0];
  const auto D = harmonic(Q);
  const double R[3][3] = {{0.3, 0.1, 0.9}, {-0.5, 0.2, -0.4}, {1.1, -0.8, 0.2}}, shift[3] = {0.7, -1.9, 0.4};
  // QR is summed with += and must start at zero; SR is assigned directly.
  double QR[3][3] = {}, SR[3][3];
  for (int a = 0; a < 3; ++a)
    for (int i = 0; i < 3; ++i) {
      SR[a][i] = R[a][i] + shift[i];
      for (int j = 0; j < 3; ++j) QR[a][i] += Q[3 * i + j] * R[a][j];
    }
  for (int La = 0; La <= 2; ++La)
    for (int Lb = 0; Lb <= 2; ++Lb) {
      const std::vector<unsigned char> f = triple_fits(triple_records(La, Lb), g);
      const int na = (La + 1) * (La + 1), nb = (Lb + 1) * (Lb + 1);
      std::vector<double> B(na * nb), Bq(na * nb), Bs(na * nb);
      am_pFijk(B.data(), R[0], R[1], R[2], f.data(), La, Lb, 0);
      am_pFijk(Bq.data(), QR[0], QR[1], QR[2], f.data(), La, Lb, 0);
      am_pFijk(Bs.data(), SR[0], SR[1], SR[2], f.data(), La, Lb, 0);
      for (int Q2 = 0; Q2 < nb; ++Q2)
        for (int P = 0; P < na; ++P) {
          double want = 0.0;
          // The degree of a function is the integer part of the root of its index: 0 gives 0, 1 to
          // 3 give 1, 4 to 8 give 2. Since rotations do not mix degrees, the sums below stay
          // inside the two shells.
          const int lP = static_cast<int>(std::sqrt(P)), lQ = static_cast<int>(std::sqrt(Q2));
          for (int p = lP * lP; p <= lP * lP + 2 * lP; ++p)
            for (int q = lQ * lQ; q <= lQ * lQ + 2 * lQ; ++q)
              want += D[lP][P - lP * lP + (2 * lP + 1) * (p - lP * lP)] * B[p + na * q] *
                      D[lQ][Q2 - lQ * lQ + (2 * lQ + 1) * (q - lQ * lQ)];
          // The shifted block has to equal the original one without any rotation, up to the
          // rounding of the coordinate differences.
          EXPECT_NEAR(Bq[P + na * Q2], want, 1e-13) << La << "," << Lb;
          EXPECT_NEAR(Bs[P + na * Q2], B[P + na * Q2], 1e-14) << La << "," << Lb;
        }
    }
  // The difference check prints its six blocks.
  const std::vector<unsigned char> f = triple_fits(triple_records(1, 0), g);
  testing::internal::CaptureStdout();
  am_pFijk_test1(R[0], R[1], R[2], f.data(), 1, 0);
  const std::string out = testing::internal::GetCapturedStdout();
  for (const char* key : {"Fxi:\n", "Fyi:\n", "Fzi:\n", "Fxj:\n", "Fyj:\n", "Fzj:\n"})
    EXPECT_NE(out.find(key), std::string::npos) << key;
  // This counts every letter d in the whole output, so any new text containing one changes the
  // result.
  EXPECT_EQ(std::count(out.begin(), out.end(), 'd'), 6);
}

// With empty fit tables the fitted blocks vanish: each printed largest
// difference is the largest reference entry of its set pair.
TEST_F(AmFittedBlocks, ThreeCentreComparisonWithTheReference) {
  const Element a(1, {1.2}, {1}, {}, {0.4, 0.9}), b(2, {2.1}, {2}, {}, {0.7, 1.1}), c(1, {0.9}, {1});
  const std::vector<unsigned char> triple(amd::kTripleBytes, 0);
  const double Ra[3] = {0.0, 0.0, 0.8}, Rb[3] = {0.1, 0.0, -0.7}, Rc[3] = {1.2, 0.4, 0.3};
  testing::internal::CaptureStdout();
  am_pFijk_test(Ra, Rb, Rc, a.b.data(), b.b.data(), c.b.data(), triple.data());
  const std::string out = testing::internal::GetCapturedStdout();
  // rfind with position 0 can match only at the start, so this tests the prefix of the output.
  EXPECT_EQ(out.rfind("(1,2;1)\nri=", 0), 0u);
  // Set 0 has one s function and set 1 has s and p, 4 functions. The rows must keep the order of
  // names, whose first letter belongs to a and second to b.
  const int sets[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  const char* names[4] = {"oo", "vo", "ov", "vv"};
  for (int k = 0; k < 4; ++k) {
    const int na = sets[k][0] == 0 ? 1 : 4, nb = sets[k][1] == 0 ? 1 : 4;
    std::vector<double> ref(na * nb);
    am_F0ijk(ref.data(), Ra, Rb, Rc, a.b.data(), b.b.data(), 1.0, c.b.data(), sets[k][0], sets[k][1], 0);
    double want = 0;
    for (double v : ref) want = std::max(want, std::abs(v));
    const std::string key = std::string("max(") + names[k] + ")=";
    const size_t at = out.find(key);
    ASSERT_NE(at, std::string::npos) << key;
    // std::stod stops at the first character that is not part of the number, so the 12 characters
    // may run past its end.
    EXPECT_NEAR(std::stod(out.substr(at + key.size(), 12)), want, 1e-10) << key;
    // The label has to be printed a second time; the value behind that one is not compared.
    EXPECT_NE(out.find(key, at + 1), std::string::npos) << "second pass " << key;
  }
}

}  // namespace
}  // namespace qv::test
