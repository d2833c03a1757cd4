// The distributed transform optimiser on one process, on the fixture's
// five atoms with every pair stored (both rows): f and the bound against
// the single-process functional, the angle gradient and its change against
// central differences, the optimiser lowering fm + f (never below zero) to
// convergence with orthonormal blocks, and the edges: an atom without
// neighbours keeps the identity, one-function atoms keep [1], the curvature
// kernel's closed form.
#include "models/qm/hybrid/distributed_transforms.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>

#include "distributed_fixture.hpp"
#include "models/qm/hybrid/hybrid_transforms.hpp"
#include "numlib/numerics/random.hpp"
#include "runtime/arena.hpp"

namespace qv::distributed_transforms_test {
namespace {

using namespace test_hybrid;

void arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{16} << 20, 0);
  made = true;
}

// Every pair in both rows, the diagonal too (ignored).
void full_pattern(Ints& cols, Ints& rows) {
  cols.clear(), rows.assign(1, 0);
  for (int i = 0; i < kN; ++i) {
    for (int k = 0; k < kN; ++k) cols.push_back(k);
    rows.push_back(static_cast<int32_t>(cols.size()));
  }
}

struct Case {
  std::mt19937 g{41};
  Vec H = random_symmetric(g, kNf, 0.2);
  Blocks C = random_blocks(g);
  Ints cols, rows, owner = Ints(kN, 0);
  Sparse S;
  Case() {
    full_pattern(cols, rows);
    S = sparse_from(H, cols, rows);
  }
  int nt() const { return 6 + 6; }
};

TEST(QmDistributedTransforms, FunctionalAndBoundEqualTheSingleProcessOnes) {
  arena();
  Case c;
  double f = 0.0, f1 = 0.0, fm = 0.0, fm1 = 0.0, fj = 0.0;
  Blocks G(square_sizes(kOff)), U = G;
  qm_fHaa(&f, G.w(), nullptr, c.C.r(), nullptr, c.S.data.r(), kOff.data(), c.cols.data(), c.rows.data(), c.owner.data(),
          kN);
  qm_f0Haa_1p(&f1, c.C.r(), c.H.data(), kOff.data(), kN);
  EXPECT_NEAR(f, f1, 1e-14);
  qm_c1Haa(&fj, U.w(), c.C.r(), c.S.data.r(), kOff.data(), c.cols.data(), 1e-6, c.rows.data(), c.owner.data(), kN, 8);
  EXPECT_NEAR(fj, f1, 1e-14);
  qm_fmHaa(&fm, c.S.data.r(), kOff.data(), c.cols.data(), c.rows.data(), c.owner.data(), kN);
  qm_fmHaa_1p(&fm1, c.H.data(), kOff.data(), kN);
  EXPECT_NEAR(fm, fm1, 1e-13);
  EXPECT_GE(fm + f, 0.0);
  // The elementwise kernel: f -= x^4, x -> -4 x^3, y -> -12 x^2 y.
  double ff = 1.0, x[2] = {0.5, -2.0}, y[2] = {1.0, 3.0};
  EXPECT_DOUBLE_EQ(qm_f4n(&ff, x, y, 2), 1.0 - 0.0625 - 16.0);
  EXPECT_DOUBLE_EQ(x[0], -0.5);
  EXPECT_DOUBLE_EQ(x[1], 32.0);
  EXPECT_DOUBLE_EQ(y[0], -3.0);
  EXPECT_DOUBLE_EQ(y[1], -144.0);
}

TEST(QmDistributedTransforms, AngleGradientAndCurvatureAgainstDifferences) {
  arena();
  Case c;
  const int nt = c.nt();
  std::uniform_real_distribution<double> u(-0.4, 0.4);
  Vec t(nt), d(nt), g(nt), h(nt), gp(nt), gm(nt);
  for (double& x : t) x = u(c.g);
  for (double& x : d) x = u(c.g);
  double f = 0.0;
  auto eval = [&](const Vec& at, Vec& gr, double* hv, const Vec* dir) {
    double v = 0.0;
    qm_ftHaa(&v, gr.data(), hv, at.data(), dir ? dir->data() : nullptr, c.C.r(), c.S.data.r(), kOff.data(),
             c.cols.data(), c.rows.data(), c.owner.data(), kN);
    return v;
  };
  f = eval(t, g, h.data(), &d);
  (void)f;
  const double step = 1e-4;
  for (int a = 0; a < nt; ++a) {
    Vec tp = t, tm = t;
    tp[a] += step, tm[a] -= step;
    const double fp = eval(tp, gp, nullptr, nullptr), fm = eval(tm, gm, nullptr, nullptr);
    EXPECT_NEAR(g[a], (fp - fm) / (2 * step), 1e-7) << a;
  }
  Vec tp = t, tm = t;
  for (int a = 0; a < nt; ++a) tp[a] += step * d[a], tm[a] -= step * d[a];
  eval(tp, gp, nullptr, nullptr);
  eval(tm, gm, nullptr, nullptr);
  for (int a = 0; a < nt; ++a) EXPECT_NEAR(h[a], (gp[a] - gm[a]) / (2 * step), 1e-7) << a;
}

TEST(QmDistributedTransforms, OptimiserLowersTheFunctionalToConvergence) {
  arena();
  Case c;
  Blocks C(square_sizes(kOff));
  frand48(12345);
  testing::internal::CaptureStdout();
  const int status =
      qm_cHaa(C.w(), c.S.data.r(), kOff.data(), c.cols.data(), c.rows.data(), c.owner.data(), 1.0 / 65536.0, kN, 128);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 0) << out;
  // The printed fm + f of every iteration: never negative, never rising
  // by more than rounding.
  std::istringstream in(out);
  std::string line;
  double last = 1e300;
  int its = 0;
  while (std::getline(in, line)) {
    const auto at = line.find(" It =");
    if (at == std::string::npos) continue;
    const double v = std::stod(line.substr(line.find("f =") + 3));
    EXPECT_GE(v, -1e-12);
    EXPECT_LE(v, last + 1e-12) << line;
    last = v, ++its;
  }
  EXPECT_GE(its, 2);
  // Orthonormal blocks, one-function atoms kept at [1] (up to sign: R(t)
  // of no angles is the identity).
  for (int i = 0; i < kN; ++i) {
    const int m = kOff[i + 1] - kOff[i];
    for (int p = 0; p < m; ++p)
      for (int q = 0; q < m; ++q) {
        double s = 0.0;
        for (int r = 0; r < m; ++r) s += C.b[i][r + p * m] * C.b[i][r + q * m];
        EXPECT_NEAR(s, p == q ? 1.0 : 0.0, 1e-12);
      }
    if (m == 1) {
      EXPECT_EQ(C.b[i][0], 1.0);
    }
  }
  // The optimum's f lies below the start's.
  double f0 = 0.0, f1 = 0.0;
  Blocks C0(square_sizes(kOff)), G(square_sizes(kOff));
  qm_c0Haa(C0.w(), c.S.data.r(), kOff.data(), c.cols.data(), c.rows.data(), c.owner.data(), 1.0 / 65536.0, kN, 8);
  qm_f0Haa_1p(&f0, C0.r(), c.H.data(), kOff.data(), kN);
  qm_f0Haa_1p(&f1, C.r(), c.H.data(), kOff.data(), kN);
  EXPECT_LT(f1, f0);
}

TEST(QmDistributedTransforms, EdgesOfTheStartAndTheRotation) {
  arena();
  Case c;
  // Atom 2 without neighbours: identity start, identity rotation, zero angles.
  Ints cols, rows{0};
  for (int i = 0; i < kN; ++i) {
    for (int k = 0; k < kN; ++k)
      if (i != 2 && k != 2) cols.push_back(k);
    rows.push_back(static_cast<int32_t>(cols.size()));
  }
  const Sparse S = sparse_from(c.H, cols, rows);
  Blocks C(square_sizes(kOff)), U = C;
  qm_c0Haa(C.w(), S.data.r(), kOff.data(), cols.data(), rows.data(), c.owner.data(), 1e-6, kN, 8);
  double f = 0.0;
  qm_c1Haa(&f, U.w(), c.C.r(), S.data.r(), kOff.data(), cols.data(), 1e-6, rows.data(), c.owner.data(), kN, 8);
  for (int p = 0; p < 4; ++p)
    for (int q = 0; q < 4; ++q) {
      EXPECT_EQ(C.b[2][p + 4 * q], p == q ? 1.0 : 0.0);
      EXPECT_EQ(U.b[2][p + 4 * q], p == q ? 1.0 : 0.0);
    }
  // Atoms of another process: cleared.
  Ints other(kN, 1);
  qm_c0Haa(C.w(), S.data.r(), kOff.data(), cols.data(), rows.data(), other.data(), 1e-6, kN, 8);
  for (const Vec& b : C.b)
    for (double x : b) EXPECT_EQ(x, 0.0);
  // Already optimal: the start blocks of one atom pair with a diagonal
  // coupling block stop after one line.
  const Ints off{0, 2, 4};
  Vec H2(packed_size(4), 0.0);
  H2[packed_index(2, 0)] = 0.7, H2[packed_index(3, 1)] = 0.3;
  Ints c2{0, 1, 0, 1}, r2{0, 2, 4}, own2{0, 0};
  std::vector<Vec> blocks{{}, {0.7, 0.0, 0.0, 0.3}, {0.7, 0.0, 0.0, 0.3}, {}};
  blocks[0].assign(4, 0.0), blocks[3].assign(4, 0.0);
  std::vector<const double*> ptr{blocks[0].data(), blocks[1].data(), blocks[2].data(), blocks[3].data()};
  Blocks C2(std::vector<int64_t>{4, 4});
  testing::internal::CaptureStdout();
  EXPECT_EQ(qm_cHaa(C2.w(), ptr.data(), off.data(), c2.data(), r2.data(), own2.data(), 1.0 / 65536.0, 2, 16), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  size_t lines = 0;
  for (size_t at = out.find(" It ="); at != std::string::npos; at = out.find(" It =", at + 1)) ++lines;
  EXPECT_EQ(lines, 1u) << out;
}

}  // namespace
}  // namespace qv::distributed_transforms_test
