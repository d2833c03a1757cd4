// B-matrix products against a dense B formed here from the rows, the rigid
// directions, and the transformations against their definitions: rigid
// motions have no internal gradient, B then the back-transformation is the
// identity on internal motions, B^T of the internal gradient gives back a
// Cartesian gradient free of rigid motion.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "geometry/coordinates/b_matrix.hpp"
#include "geometry/coordinates/coordinate_list.hpp"
#include "geometry/coordinates/coordinate_sets.hpp"
#include "runtime/arena.hpp"
#include "test_molecules.hpp"

namespace qv {
namespace {

// Checks the B-matrix routines by rebuilding each result with plain loops. WithSet turns a
// molecule into a coordinate list, then values, B rows, second-derivative rows and weights; its
// dense() expands the rows, and the product tests compare CoordMul and CoordXX with that matrix.
// Hand-written one-stretch lists pin down which slots are read and the curvature formula. The
// later tests go through the solvers, using CoordX6 to strip rigid motion from a vector before
// asking for an exact round trip.
class BMatrix : public ::testing::Test {
 protected:
  // GoogleTest runs this before each test body, so the memm call precedes any coordinate routine.
  void SetUp() override { memm(nullptr, 32u << 20, 0); }
};

// A molecule with its redundant set, values and rows.
struct WithSet {
  testmol::Molecule mol;
  // Five integers per coordinate: the type, then four atom indices from 0. An entry of type 0 ends
  // the list.
  std::vector<int32_t> list;
  int K = 0;
  // Per coordinate, B holds 12 doubles (four atom slots of x, y, z) and B2 holds 78 = 12 * 13 / 2,
  // one triangle of a symmetric 12 x 12 matrix.
  std::vector<double> q, B, B2, w;
  explicit WithSet(testmol::Molecule m) : mol(std::move(m)) {
    const int maxk = 64 * mol.ncart();
    // Room for maxk entries plus one more for the terminator: with 12 Cartesian components maxk is
    // 768 and the list has 3845 integers.
    list.assign(5 * static_cast<size_t>(maxk) + 5, 0);
    // Has to come first: K sizes the arrays below, and CoordVal and CoordW walk the list filled
    // here.
    K = CoordSet(list.data(), mol.xyz.data(), mol.z.data(), mol.natom(), maxk);
    q.resize(K);
    B.resize(12 * static_cast<size_t>(K));
    B2.resize(78 * static_cast<size_t>(K));
    CoordVal(q.data(), B.data(), B2.data(), mol.xyz.data(), list.data());
    w.assign(K, 1.0);
    // Unequal weights by type make a product that drops or misplaces W differ from the dense
    // reference.
    CoordW(list.data(), w.data(), 1.0, 0.5, 0.25);
  }
  // Dense K x ncart B.
  std::vector<double> dense() const {
    const int n = mol.ncart();
    std::vector<double> D(static_cast<size_t>(K) * n, 0.0);
    for (int k = 0; k < K; ++k) {
      const int32_t* e = list.data() + 5 * k;
      // Stopping at CoordAtoms keeps unused atom fields, such as the -1 fillers of a stretch, from
      // becoming column indices.
      for (int s = 0; s < CoordAtoms(e[0]); ++s)
        for (int p = 0; p < 3; ++p) D[static_cast<size_t>(k) * n + 3 * e[s + 1] + p] += B[12 * k + 3 * s + p];
    }
    return D;
  }
};

double maxdiff(const std::vector<double>& a, const std::vector<double>& b) {
  double m = 0;
  // Runs over the length of a, so b must be at least as long; two empty vectors give 0.
  for (size_t k = 0; k < a.size(); ++k) m = std::fmax(m, std::fabs(a[k] - b[k]));
  return m;
}

TEST_F(BMatrix, ProductsMatchTheDenseMatrix) {
  WithSet s(testmol::caffeine());
  const int n = s.mol.ncart();
  const std::vector<double> D = s.dense();
  std::vector<double> x(n), qv(s.K);
  for (int k = 0; k < n; ++k) x[k] = std::sin(0.7 * k + 0.3);
  for (int k = 0; k < s.K; ++k) qv[k] = std::cos(1.3 * k);
  std::vector<double> q(s.K, 0.0), want(s.K, 0.0);
  CoordMul(s.B.data(), x.data(), q.data(), s.list.data(), 0);
  CoordMul(s.B.data(), x.data(), q.data(), s.list.data(), 0);  // accumulates: twice B x
  for (int k = 0; k < s.K; ++k)
    for (int c = 0; c < n; ++c) want[k] += 2 * D[static_cast<size_t>(k) * n + c] * x[c];
  EXPECT_LT(maxdiff(q, want), 1e-12);
  // Starting from 1 instead of 0 shows that the transposed product also adds to its target.
  std::vector<double> y(n, 1.0), ywant(n, 1.0);
  // With a last argument of 1 the roles swap: qv is the input and y receives B^T qv.
  CoordMul(s.B.data(), y.data(), qv.data(), s.list.data(), 1);
  for (int c = 0; c < n; ++c)
    for (int k = 0; k < s.K; ++k) ywant[c] += D[static_cast<size_t>(k) * n + c] * qv[k];
  EXPECT_LT(maxdiff(y, ywant), 1e-12);

  // B^T W B packed and full, against the dense product.
  std::vector<double> P(n * (n + 1) / 2, 0.0), F(static_cast<size_t>(n) * n, 0.0);
  // The last argument selects the storage: 0 packs the lower triangle, element (i, j) at i(i+1)/2
  // + j, so (2, 1) is at 4; 1 fills the whole n x n square.
  CoordXX(P.data(), s.B.data(), s.B.data(), s.w.data(), s.list.data(), n, s.K, 0);
  CoordXX(F.data(), s.B.data(), s.B.data(), s.w.data(), s.list.data(), n, s.K, 1);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      double g = 0;
      for (int k = 0; k < s.K; ++k) g += D[static_cast<size_t>(k) * n + i] * s.w[k] * D[static_cast<size_t>(k) * n + j];
      EXPECT_NEAR(P[i * (i + 1) / 2 + j], g, 1e-12);
      EXPECT_NEAR(F[static_cast<size_t>(n) * i + j], g, 1e-12);
      EXPECT_NEAR(F[static_cast<size_t>(n) * j + i], g, 1e-12);
    }
}

TEST_F(BMatrix, StretchRowReadsItsTwoAtoms) {
  // One stretch between atoms 0 and 2, ended by the type 0 in the sixth integer.
  const int32_t list[10] = {1, 0, 2, -1, -1, 0};
  // The 99s fill the slots a stretch does not use, and atom 1 has large coordinates in x, so
  // reading either would shift the result visibly.
  const double B[12] = {0.6, 0.0, 0.8, -0.6, 0.0, -0.8, 99, 99, 99, 99, 99, 99};
  const double x[9] = {1, 2, 3, 50, 60, 70, 4, 5, 7};
  double q = 0.5;
  CoordMul(B, const_cast<double*>(x), &q, list, 0);
  // 0.5 - 1.8 - 3.2 = -4.5; the initial 0.5 has to survive because the product accumulates.
  EXPECT_DOUBLE_EQ(q, 0.5 + 0.6 * (1 - 4) + 0.8 * (3 - 7));
  double y[9] = {};
  double t = 2.0;
  CoordMul(B, y, &t, list, 1);
  const double want[9] = {1.2, 0, 1.6, 0, 0, 0, -1.2, 0, -1.6};
  // Exact comparison works because each entry is a B element doubled and added to zero.
  for (int k = 0; k < 9; ++k) EXPECT_EQ(y[k], want[k]);
}

TEST_F(BMatrix, SecondDerivativeProductsMatchTheBlocks) {
  WithSet s(testmol::peroxide());
  const int n = s.mol.ncart();
  std::vector<double> x(n);
  for (int k = 0; k < n; ++k) x[k] = std::cos(0.9 * k + 0.1);
  std::vector<double> E(12 * static_cast<size_t>(s.K), 0.0), Hs(static_cast<size_t>(n) * n, 0.0);
  // Contracts each second-derivative block with x, leaving in E rows laid out like B, so CoordMul
  // can apply them below.
  CoordMul3(s.B2.data(), x.data(), E.data(), s.list.data());
  // E^T g for unit g_k is column k of the coordinate's Hessian times x.
  for (int k = 0; k < s.K; ++k) {
    std::vector<double> g(s.K, 0.0), Hk(static_cast<size_t>(n) * n, 0.0), col(n, 0.0), hx(n, 0.0);
    g[k] = 1.0;
    // CoordXXr sums the coordinate Hessians weighted by g, so a unit g isolates that of coordinate
    // k.
    CoordXXr(Hk.data(), s.B2.data(), g.data(), s.list.data(), n, s.K, 1);
    CoordMul(E.data(), col.data(), g.data(), s.list.data(), 1);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) hx[i] += Hk[static_cast<size_t>(n) * j + i] * x[j];
    EXPECT_LT(maxdiff(col, hx), 1e-12) << k;
    // Full storage is symmetric; packed holds its lower triangle.
    std::vector<double> Pk(n * (n + 1) / 2, 0.0);
    CoordXXr(Pk.data(), s.B2.data(), g.data(), s.list.data(), n, s.K, 0);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j) {
        EXPECT_EQ(Hk[static_cast<size_t>(n) * i + j], Hk[static_cast<size_t>(n) * j + i]);
        EXPECT_EQ(Pk[i * (i + 1) / 2 + j], Hk[static_cast<size_t>(n) * i + j]);
      }
  }
}

TEST_F(BMatrix, OneStretchCurvatureIsItsSecondDerivative) {
  const int32_t list[10] = {1, 0, 1, -1, -1, 0};
  const double x[6] = {0.3, -0.2, 0.5, 1.7, 0.4, -0.6};
  double q, B[12], B2[78];
  CoordVal(&q, B, B2, x, list);
  double H[21] = {}, g = 1.0;
  CoordXXr(H, B2, &g, list, 6, 1, 0);
  const double d[3] = {x[0] - x[3], x[1] - x[4], x[2] - x[5]};
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j <= i; ++j) {
      const int p = i % 3, r = j % 3;
      // For q = |d| the second derivative is (I - d d^T / q^2) / q, positive within one atom and
      // negative between the two. Here d = (-1.4, -0.6, 1.1) and q^2 = 3.53, so element (0, 0) is
      // about 0.2367 and element (3, 0) its negative.
      const double hh = ((p == r ? 1.0 : 0.0) - d[p] * d[r] / (q * q)) / q;
      EXPECT_NEAR(H[i * (i + 1) / 2 + j], (i / 3 == j / 3 ? 1 : -1) * hh, 1e-15);
    }
}

TEST_F(BMatrix, RigidDirections) {
  struct Case {
    std::vector<double> xyz;
    // Expected number of independent rigid directions: 3 for a single atom, 5 for a line, where
    // turning about the axis moves nothing, otherwise 6.
    int m;
  } cases[] = {
      {{0.4, -0.2, 1.1}, 3},
      {{0, 0, 0, 0.3, 0.6, 0.9, 0.7, 1.4, 2.1, -1, -2, -3}, 5},  // on one line
      {testmol::water().xyz, 6},
      {testmol::caffeine().xyz, 6},
  };
  for (const Case& c : cases) {
    const int n = static_cast<int>(c.xyz.size());
    // Sized for six rows of n whatever the geometry; only the first m are checked.
    std::vector<double> V(6 * static_cast<size_t>(n));
    int m = 0;
    CoordX6(V.data(), c.xyz.data(), &m, n);
    EXPECT_EQ(m, c.m);
    for (int a = 0; a < m; ++a)
      for (int b = 0; b <= a; ++b) {
        double d = 0;
        for (int k = 0; k < n; ++k) d += V[static_cast<size_t>(a) * n + k] * V[static_cast<size_t>(b) * n + k];
        EXPECT_NEAR(d, a == b ? 1.0 : 0.0, 1e-13);
      }
  }
}

TEST_F(BMatrix, RigidMotionsHaveNoInternalGradient) {
  WithSet s(testmol::caffeine());
  const int n = s.mol.ncart();
  std::vector<double> gq(s.K), gx(n);
  // The same vector on every atom is a uniform translation.
  for (int a = 0; a < s.mol.natom(); ++a) gx[3 * a] = 0.2, gx[3 * a + 1] = -0.7, gx[3 * a + 2] = 0.4;
  CoordGr(gq.data(), gx.data(), s.mol.xyz.data(), s.B.data(), s.w.data(), s.list.data(), n, s.K);
  for (double v : gq) EXPECT_NEAR(v, 0.0, 1e-10);
  const double axis[3] = {0.3, -0.5, 0.8};
  for (int a = 0; a < s.mol.natom(); ++a) {
    const double* r = s.mol.xyz.data() + 3 * a;
    // axis x r is the displacement of an infinitesimal rotation about the origin.
    gx[3 * a] = axis[1] * r[2] - axis[2] * r[1];
    gx[3 * a + 1] = axis[2] * r[0] - axis[0] * r[2];
    gx[3 * a + 2] = axis[0] * r[1] - axis[1] * r[0];
  }
  CoordGr(gq.data(), gx.data(), s.mol.xyz.data(), s.B.data(), s.w.data(), s.list.data(), n, s.K);
  for (double v : gq) EXPECT_NEAR(v, 0.0, 1e-10);
}

// dx0 free of rigid motion: B dx0 back to Cartesian gives dx0; a gradient free
// of rigid motion comes back as B^T of its internal form.
TEST_F(BMatrix, BackTransformationInvertsB) {
  for (const testmol::Molecule& mol : {testmol::peroxide(), testmol::caffeine()}) {
    WithSet s(mol);
    const int n = s.mol.ncart();
    std::vector<double> dx0(n), V(6 * static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) dx0[k] = 0.01 * std::sin(1.7 * k + 0.2);
    int m = 0;
    CoordX6(V.data(), s.mol.xyz.data(), &m, n);
    for (int r = 0; r < m; ++r) {
      double p = 0;
      for (int k = 0; k < n; ++k) p += V[static_cast<size_t>(r) * n + k] * dx0[k];
      // Removing the directions one after another is enough because the rows of V are orthonormal.
      for (int k = 0; k < n; ++k) dx0[k] -= p * V[static_cast<size_t>(r) * n + k];
    }
    // dq must start at zero, since CoordMul adds to it.
    std::vector<double> dq(s.K, 0.0), dx(n);
    CoordMul(s.B.data(), dx0.data(), dq.data(), s.list.data(), 0);
    CoordXr(dx.data(), dq.data(), s.mol.xyz.data(), s.B.data(), s.w.data(), s.list.data(), n, s.K);
    EXPECT_LT(maxdiff(dx, dx0), 1e-12);

    std::vector<double> gq(s.K), back(n, 0.0);
    // dx0 now serves as a gradient; with its rigid part already removed, B^T can reproduce it
    // completely.
    CoordGr(gq.data(), dx0.data(), s.mol.xyz.data(), s.B.data(), s.w.data(), s.list.data(), n, s.K);
    CoordMul(s.B.data(), back.data(), gq.data(), s.list.data(), 1);
    EXPECT_LT(maxdiff(back, dx0), 1e-12);

    // A zero right-hand side has to give exact zeros and print no solver message.
    std::vector<double> zero(s.K, 0.0);
    testing::internal::CaptureStdout();
    CoordXr(dx.data(), zero.data(), s.mol.xyz.data(), s.B.data(), s.w.data(), s.list.data(), n, s.K);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    for (double v : dx) EXPECT_EQ(v, 0.0);
  }
}

// A set that misses an internal motion leaves the metric singular: the
// solver keeps its iterate and says so.
TEST_F(BMatrix, IncompleteSetWarns) {
  testmol::Molecule mol = testmol::peroxide();
  // Four atoms have 12 - 6 = 6 internal motions and this single stretch covers one, so g has parts
  // the set cannot represent.
  const int32_t list[10] = {1, 0, 1, -1, -1, 0};
  double q, B[12];
  CoordVal(&q, B, nullptr, mol.xyz.data(), list);
  double w = 1.0;
  std::vector<double> g(12), y(12);
  for (int k = 0; k < 12; ++k) g[k] = std::sin(0.5 * k + 1);
  testing::internal::CaptureStdout();
  CoordInv(y.data(), g.data(), mol.xyz.data(), B, &w, list, 12, 1);
  const std::string out = testing::internal::GetCapturedStdout();
  // rfind with position 0 tests for a prefix, leaving the rest of the message free.
  EXPECT_EQ(out.rfind(" coordinv: g=", 0), 0u) << out;
  for (double v : y) EXPECT_TRUE(std::isfinite(v));
}

}  // namespace
}  // namespace qv
