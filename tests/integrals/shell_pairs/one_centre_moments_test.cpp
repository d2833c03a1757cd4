// Integrals over space and first moments of one atom's functions (Sbri):
// closed forms for s, p and d primitives, and for a contracted atom the
// overlap and moments (Sbbrij) against an s function of exponent 1e-14 and
// coefficient 1 on the same centre: a constant to 1e-14 over the atom (the
// table kernels take positive exponents only).
#include "integrals/shell_pairs/one_centre_moments.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "integrals/shell_pairs/overlap_kinetic.hpp"
#include "molecule/molecule_basis/basis_block.hpp"
#include "molecule/molecule_basis/basis_library.hpp"
#include "runtime/arena.hpp"
#include "support/atomic_support.hpp"

namespace qv {
namespace {

class OneCentreMoments : public testing::Test {
 protected:
  void SetUp() override { memm(nullptr, uint64_t{1} << 24, 0); }
};

// Raw primitives: the integral (pi/a)^(3/2) c for s, the moment
// sqrt3 c (1/(2a)) (pi/a)^(3/2) on the diagonal of p (harmonic order z, x,
// y), nothing for d.
TEST_F(OneCentreMoments, ClosedFormsOfSingleShells) {
  const double a = 0.8, c = 1.7;
  const double g = std::pow(M_PI / a, 1.5);
  std::vector<StagedShell> shells = {staged_shell(0, {a}, {c}), staged_shell(1, {a}, {c}), staged_shell(2, {a}, {c})};
  AtomicBasisBlock* A = atbset(shells.data(), 3, 0);
  ASSERT_EQ(A->nf, 9);
  std::vector<double> out(4 * 9, -1.0);
  Sbri(out.data(), A);
  std::vector<double> want(4 * 9, 0.0);
  want[0] = c * g;
  const double p = std::sqrt(3.0) * c * g / (2.0 * a);
  want[1 * 9 + 2] = p;  // x moment of the x component
  want[2 * 9 + 3] = p;  // y of y
  want[3 * 9 + 1] = p;  // z of z
  for (int k = 0; k < 36; ++k) EXPECT_NEAR(out[k], want[k], 1e-14 * g) << k;
}

TEST_F(OneCentreMoments, AgreeWithOverlapsAgainstAConstant) {
  std::vector<StagedShell> shells = {staged_shell(0, {5.1, 1.2, 0.3}, {0.2, 0.5, 0.4}),
                                     staged_shell(1, {2.0, 0.4}, {0.6, 0.5}), staged_shell(0, {0.3}, {1.0}),
                                     staged_shell(1, {0.9}, {1.3}), staged_shell(3, {0.7}, {1.0})};
  AtomicBasisBlock* A = atbset(shells.data(), 5, 0);
  atbnorm(A, 0);
  std::vector<StagedShell> one = {staged_shell(0, {1e-14}, {1.0})};
  AtomicBasisBlock* K = atbset(one.data(), 1, 0);
  const double R[3] = {0.3, -1.1, 0.7};
  const int n = A->nf;
  std::vector<double> mine(4 * n), ref(4 * n);
  Sbri(mine.data(), A);
  Sbbrij(ref.data(), A, K, R, R, 0.0);
  for (int k = 0; k < 4 * n; ++k) EXPECT_NEAR(mine[k], ref[k], 1e-12) << k;
}

}  // namespace
}  // namespace qv
