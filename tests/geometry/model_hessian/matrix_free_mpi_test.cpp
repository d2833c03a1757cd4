// The distributed builders on 1, 2 and 3 processes: the cell-sorted list
// over all processes equals the one-process list, the matrix-free products
// equal the explicit H0 times X plus the shift, and the solve reaches the
// model step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "geometry/model_hessian/explicit_model_hessian.hpp"
#include "geometry/model_hessian/matrix_free_model_hessian.hpp"
#include "geometry/model_hessian/neighbour_lists.hpp"
#include "../coordinates/test_molecules.hpp"

namespace qv::matrix_free_mpi_test {
namespace {

// Tests the builders that share their work among processes against their one-process or explicit
// counterparts. A count pass and a fill pass give the neighbour list, the matrix-free product is
// held against the packed H0 times the same vectors, and the solver's answer is put back into its
// linear equation. The builder calls are collective, so all processes must make them in the same
// order; an early return for the others may stand only after the last such call.
class Distributed : public ::testing::Test {
 protected:
  void SetUp() override { memm(nullptr, 64u << 20, 0); }
};

// Two caffeine molecules, the second shifted, for a structure with a few hundred terms.
testmol::Molecule pair_of_caffeines() {
  testmol::Molecule m = testmol::caffeine();
  const testmol::Molecule b = testmol::caffeine();
  // The loop reads from the separate copy b, because m grows inside it.
  for (int a = 0; a < b.natom(); ++a) {
    m.z.push_back(b.z[a]);
    for (int c = 0; c < 3; ++c) m.xyz.push_back(b.xyz[3 * a + c] + (c == 2 ? 6.5 : 1.0));
  }
  return m;
}

TEST_F(Distributed, CellListOverAllProcessesEqualsTheSerialOne) {
  const testmol::Molecule m = pair_of_caffeines();
  const int n = m.natom();
  std::vector<double> radii(n);
  for (int a = 0; a < n; ++a) radii[a] = 1.0 + 0.1 * (a % 7);
  for (int self : {0, 1}) {
    std::vector<int32_t> o1(n + 1), op(n + 1);
    const int t1 = Krr_n1(nullptr, o1.data(), m.xyz.data(), radii.data(), n, self);
    // A null list asks for the count and the offsets, and the second call fills the list. The
    // extra element keeps data() non-null when the count is 0, which would otherwise ask for
    // another count.
    std::vector<int32_t> c1(t1 + 1);
    Krr_n1(c1.data(), o1.data(), m.xyz.data(), radii.data(), n, self);
    const int tp = Krr_n1p(nullptr, op.data(), m.xyz.data(), radii.data(), n, self);
    EXPECT_EQ(tp, t1);
    std::vector<int32_t> cp(tp + 1);
    Krr_n1p(cp.data(), op.data(), m.xyz.data(), radii.data(), n, self);
    EXPECT_EQ(op, o1);
    // Whole lists are compared, so the neighbours must come in the same order and not merely form
    // the same set. This holds on every process, not just the master.
    EXPECT_EQ(std::vector<int32_t>(cp.begin(), cp.begin() + tp), std::vector<int32_t>(c1.begin(), c1.begin() + t1));
  }
}

TEST_F(Distributed, ProductsEqualTheExplicitModel) {
  const testmol::Molecule m = pair_of_caffeines();
  const int n = m.natom(), nc = m.ncart(), nv = 2;
  const double shift = 0.0009765625;
  std::vector<double> H(static_cast<size_t>(nc) * (nc + 1) / 2), X(nc * nv), Y(nc * nv, 0.0);
  mm_H0_n2(H.data(), m.xyz.data(), m.z.data(), n);
  for (int k = 0; k < nc * nv; ++k) X[k] = std::sin(0.37 * k + 0.1);
  mm_H0x_n1(Y.data(), X.data(), m.xyz.data(), m.z.data(), n, nv, shift);
  // The product is checked on the master alone; the other processes may leave only now that the
  // collective call is done.
  if (!master) return;
  double scale = 0;
  for (double v : H) scale = std::fmax(scale, std::fabs(v));
  for (int v = 0; v < nv; ++v)
    for (int p = 0; p < nc; ++p) {
      double want = shift * X[v * nc + p];
      // Vectors lie one after another, nc numbers each, and H is a packed lower triangle, so a
      // column beyond p is read from its mirrored place.
      for (int q = 0; q < nc; ++q) want += H[p >= q ? p * (p + 1) / 2 + q : q * (q + 1) / 2 + p] * X[v * nc + q];
      EXPECT_NEAR(Y[v * nc + p], want, 1e-12 * scale) << v << " " << p;
    }
}

TEST_F(Distributed, ZeroVectorsAndIsolatedAtoms) {
  // Isolated atoms: H0 = 0, so Y = shift X.
  const testmol::Molecule m = testmol::from_angstrom({6, 8}, {0, 0, 0, 0, 0, 30});
  std::vector<double> X = {1, 2, 3, 4, 5, 6}, Y(6, 0.0);
  mm_H0x_n1(Y.data(), X.data(), m.xyz.data(), m.z.data(), 2, 1, 0.5);
  if (master) {
    for (int k = 0; k < 6; ++k) EXPECT_EQ(Y[k], 0.5 * X[k]);
  }
  std::vector<double> zero(6, 0.0);
  // Y still holds 0.5 to 3.0 on the master from the product before, so zeros here also show that
  // the result replaces old contents.
  mm_H0x_n1(Y.data(), zero.data(), m.xyz.data(), m.z.data(), 2, 1, 0.5);
  if (master) {
    for (double v : Y) EXPECT_EQ(v, 0.0);
  }
}

TEST_F(Distributed, SolveGivesTheModelStep) {
  const testmol::Molecule m = testmol::caffeine();
  const int n = m.natom(), nc = m.ncart();
  const double shift = 0.0009765625;
  // y starts at 9.0 so that neither a leftover value nor an unintended starting guess can pass as
  // a solution.
  std::vector<double> g(nc), y(nc, 9.0), H(static_cast<size_t>(nc) * (nc + 1) / 2);
  for (int k = 0; k < nc; ++k) g[k] = 0.01 * std::cos(0.9 * k);
  // Every call is collective: all processes make them, the master checks.
  testing::internal::CaptureStdout();
  mm_H0y_n1(y.data(), g.data(), m.xyz.data(), m.z.data(), n, 256, shift, 1e-10);
  const std::string out = testing::internal::GetCapturedStdout();
  std::vector<double> zero(nc, 0.0), y0(nc, 9.0), y1(nc, 9.0);
  // GoogleTest allows one stdout capture at a time, so each must be collected before the next
  // begins.
  testing::internal::CaptureStdout();
  mm_H0y_n1(y0.data(), zero.data(), m.xyz.data(), m.z.data(), n, 256, shift, 1e-10);
  const std::string out0 = testing::internal::GetCapturedStdout();
  testing::internal::CaptureStdout();
  mm_H0y_n1(y1.data(), g.data(), m.xyz.data(), m.z.data(), n, 0, shift, 1e-10);
  const std::string out1 = testing::internal::GetCapturedStdout();
  if (!master) return;
  EXPECT_EQ(out.rfind("i=", 0), 0u) << out;
  EXPECT_NE(out.find("+ g="), std::string::npos) << out;
  mm_H0_n2(H.data(), m.xyz.data(), m.z.data(), n);
  for (int p = 0; p < nc; ++p) {
    // The step solves (H0 + shift) y = -g, so g + shift y + H0 y must vanish. H0 alone is
    // singular, as translations cost nothing; the positive shift makes the system solvable for any
    // g.
    double r = g[p] + shift * y[p];
    for (int q = 0; q < nc; ++q) r += H[p >= q ? p * (p + 1) / 2 + q : q * (q + 1) / 2 + p] * y[q];
    EXPECT_NEAR(r, 0.0, 1e-8) << p;
  }
  // g = 0: converged at once with y = 0; no pass at all without iterations.
  EXPECT_EQ(out0, "i=   0+ g=0.000000000000 d=0.000000000000\n");
  for (double v : y0) EXPECT_EQ(v, 0.0);
  EXPECT_EQ(out1, "");
  // With an iteration limit of 0 the 9.0 filling must still be replaced by zeros, although nothing
  // is printed.
  for (double v : y1) EXPECT_EQ(v, 0.0);
}

}  // namespace
}  // namespace qv::matrix_free_mpi_test
