// Hybrid transforms on three atoms (1, 3 and 4 functions) with a random
// symmetric H: the transform and its inverse, the block closed form, the
// first-order change and the gradient against central differences
// (quadratic in the blocks: exact), the bound fm + f >= 0, and the
// optimiser: its printed gap never negative and never rising, convergence,
// one-function atoms kept, a single atom.
#include "models/qm/hybrid/hybrid_transforms.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/arena.hpp"

namespace qv::hybrid_transforms_test {
namespace {

using Vec = std::vector<double>;
// Atom i holds functions kOff[i] to kOff[i + 1] - 1, giving sizes 1, 3 and 4; the last offset, 8,
// must equal kNf.
const std::vector<int32_t> kOff{0, 1, 4, 8};
constexpr int kN = 3, kNf = 8;

void arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{16} << 20, 0);
  made = true;
}

// b owns the m x m blocks, stored by columns (element e of column k at e + k * m); p is the table
// of raw pointers that the transforms take.
struct Blocks {
  std::vector<Vec> b;
  std::vector<double*> p;
  Blocks() : b(kN), p(kN) {
    for (int i = 0; i < kN; ++i) {
      const int m = kOff[i + 1] - kOff[i];
      b[i].assign(m * m, 0.0), p[i] = b[i].data();
    }
  }
  // A memberwise copy would leave p pointing into the source, so the shifted copy X in moved()
  // would hand the unshifted C to the transform.
  Blocks(const Blocks& o) : b(o.b), p(kN) {
    for (int i = 0; i < kN; ++i) p[i] = b[i].data();
  }
  // SetUp assigns C from a temporary, whose blocks are gone after the statement, so p must be
  // taken again from this object's own blocks.
  Blocks& operator=(const Blocks& o) {
    b = o.b;
    for (int i = 0; i < kN; ++i) p[i] = b[i].data();
    return *this;
  }
  double* const* w() { return p.data(); }
  const double* const* r() const { return p.data(); }
};

// The matrix is packed as a lower triangle by rows, so the larger index goes first: (5, 1) and (1,
// 5) both read entry 5 * 6 / 2 + 1 = 16.
double Hel(const Vec& H, int a, int b) { return a >= b ? H[a * (a + 1) / 2 + b] : H[b * (b + 1) / 2 + a]; }

Blocks orthonormal(std::mt19937& g) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Blocks s;
  for (int i = 0; i < kN; ++i) {
    const int m = kOff[i + 1] - kOff[i];
    Vec& c = s.b[i];
    for (double& x : c) x = u(g);
    // Gram-Schmidt: column k loses its part along each earlier column, measured on the already
    // reduced column, and is then scaled to length 1. For m = 1 only the scaling is left, giving 1
    // or -1.
    for (int k = 0; k < m; ++k) {
      for (int j = 0; j < k; ++j) {
        double d = 0.0;
        for (int e = 0; e < m; ++e) d += c[e + k * m] * c[e + j * m];
        for (int e = 0; e < m; ++e) c[e + k * m] -= d * c[e + j * m];
      }
      double r = 0.0;
      for (int e = 0; e < m; ++e) r += c[e + k * m] * c[e + k * m];
      for (int e = 0; e < m; ++e) c[e + k * m] /= std::sqrt(r);
    }
  }
  return s;
}

class QmHybridTransforms : public testing::Test {
 protected:
  void SetUp() override {
    arena();
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    // The packed triangle of 8 functions has 8 * 9 / 2 = 36 entries. H and C come from one seeded
    // generator, so an extra draw here shifts the later numbers.
    H.resize(kNf * (kNf + 1) / 2);
    for (double& x : H) x = u(g);
    C = orthonormal(g);
  }
  std::mt19937 g{41};
  Vec H;
  Blocks C;
};

TEST_F(QmHybridTransforms, TransformChangeAndGradient) {
  Vec T(H.size()), back(H.size());
  qm_Haa_1p(T.data(), H.data(), C.r(), kOff.data(), kN, 1);
  // The block (atom 1 rows, atom 2 columns) element (0, 1): c_0' H_12 c_1.
  double want = 0.0;
  // Atom 1 starts at function 1 and atom 2 at function 4, hence the offsets in Hel; the result
  // belongs at row 4 + 1, column 1 + 0.
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 4; ++b) want += C.b[1][a + 0 * 3] * Hel(H, 1 + a, 4 + b) * C.b[2][b + 1 * 4];
  EXPECT_NEAR(T[5 * 6 / 2 + 1], want, 1e-14);  // global (5, 1)
  qm_Haa_1p(back.data(), T.data(), C.r(), kOff.data(), kN, -1);
  for (size_t k = 0; k < H.size(); ++k) EXPECT_NEAR(back[k], H[k], 1e-13);
  Vec same(H);
  qm_Haa_1p(same.data(), same.data(), C.r(), kOff.data(), kN, 1);  // out may be in
  for (size_t k = 0; k < H.size(); ++k) EXPECT_NEAR(same[k], T[k], 1e-15);
  // The change along dC, and the gradient of sum D o (C' H C).
  Blocks dC;
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  // dC is arbitrary, so C + s dC is no longer orthonormal; the formulas are polynomial in the
  // blocks and do not need it to be.
  for (Vec& v : dC.b)
    for (double& x : v) x = u(g);
  auto moved = [&](double s) {
    Blocks X(C);
    for (int i = 0; i < kN; ++i)
      for (size_t e = 0; e < X.b[i].size(); ++e) X.b[i][e] += s * dC.b[i][e];
    Vec out(H.size());
    qm_Haa_1p(out.data(), H.data(), X.r(), kOff.data(), kN, 1);
    return out;
  };
  const double h = 1e-3;
  const Vec p = moved(h), m = moved(-h);
  Vec dT(H.size(), 0.0);
  qm_Haax_1p(dT.data(), H.data(), C.r(), dC.r(), kOff.data(), kN, 1);
  // Along dC an element is a + b s + c s^2; the central difference drops a and c and leaves b, so
  // h need not be tiny and only rounding remains.
  for (size_t k = 0; k < H.size(); ++k) EXPECT_NEAR(dT[k], (p[k] - m[k]) / (2 * h), 1e-11);
  Vec D(H.size());
  for (double& x : D) x = u(g);
  auto full_dot = [&](const Vec& A) {  // sum over the full symmetric matrices
    double s = 0.0;
    // Each off-diagonal pair is visited twice here, so the gradient has to count it twice as well.
    for (int a = 0; a < kNf; ++a)
      for (int b = 0; b < kNf; ++b) s += Hel(D, a, b) * Hel(A, a, b);
    return s;
  };
  Blocks G;
  qm_Hgaa_1p(D.data(), H.data(), G.w(), C.r(), kOff.data(), kN);
  double got = 0.0;
  for (int i = 0; i < kN; ++i)
    for (size_t e = 0; e < G.b[i].size(); ++e) got += G.b[i][e] * dC.b[i][e];
  EXPECT_NEAR(got, (full_dot(p) - full_dot(m)) / (2 * h), 1e-10);
  // Keeps the match above from passing with both sides near zero.
  EXPECT_GT(std::fabs(got), 1e-2);
}

TEST_F(QmHybridTransforms, OptimiserRaisesTheFourthPowers) {
  double fm = 0.0, f = 0.0;
  qm_fmHaa_1p(&fm, H.data(), kOff.data(), kN);
  qm_f0Haa_1p(&f, C.r(), H.data(), kOff.data(), kN);
  EXPECT_GE(fm + f, 0.0);
  EXPECT_GT(fm, 0.0);
  Blocks X;
  testing::internal::CaptureStdout();
  const int rc = qm_cHaa_1p(X.w(), H.data(), kOff.data(), kN, 4, 128, 0x1p-20, 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(rc, 0) << out;
  std::istringstream in(out);
  std::string line;
  double last = 1e300;
  int lines = 0;
  while (std::getline(in, line)) {
    // Both prefixes are six characters long, so substr(6) starts at the number, and stod ignores
    // the text after it.
    if (line.rfind(" f0 = ", 0) != 0 && line.rfind(" f  = ", 0) != 0) continue;
    const double gap = std::stod(line.substr(6));
    EXPECT_GE(gap, -1e-12) << line;
    EXPECT_LE(gap, last + 1e-12) << line;
    last = gap, ++lines;
  }
  EXPECT_GE(lines, 2);
  // The one-function atom keeps [1]; the blocks are orthonormal.
  EXPECT_EQ(X.b[0][0], 1.0);
  for (int i = 1; i < kN; ++i) {
    const int m = kOff[i + 1] - kOff[i];
    for (int a = 0; a < m; ++a)
      for (int b = 0; b < m; ++b) {
        double s = 0.0;
        for (int e = 0; e < m; ++e) s += X.b[i][e + a * m] * X.b[i][e + b * m];
        EXPECT_NEAR(s, a == b ? 1.0 : 0.0, 1e-12);
      }
  }
  // A second optimisation from there: the pass rotates nothing more.
  EXPECT_EQ(qm_c1Haa_1p(X.w(), H.data(), kOff.data(), kN, 4, 0x1p-20), 0);
}

TEST_F(QmHybridTransforms, SingleAtom) {
  const std::vector<int32_t> one{0, 4};
  Vec H1(10);
  for (double& x : H1) x = std::uniform_real_distribution<double>(-1, 1)(g);
  Vec c(16, 0.0);
  double* Cp[1] = {c.data()};
  // Starts at 1.0 so that reading 0 shows the call wrote it.
  double fm = 1.0;
  qm_fmHaa_1p(&fm, H1.data(), one.data(), 1);
  EXPECT_EQ(fm, 0.0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(qm_cHaa_1p(Cp, H1.data(), one.data(), 1, 4, 128, 0x1p-20, 1), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(" f  =   0.000000000000   0 nt =    0"), std::string::npos) << out;
  for (int a = 0; a < 4; ++a) EXPECT_EQ(c[a + a * 4], 1.0);
}

}  // namespace
}  // namespace qv::hybrid_transforms_test
