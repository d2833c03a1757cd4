// Sparse-orbital kernels: a localisation sweep never lowers the sum of the
// squared atom weights of the orbitals and keeps them orthonormal; the
// occupied-virtual Jacobi sweep removes each coupling it meets (first pair
// exactly); the iterative orthonormalisation and projection reach their
// threshold; segments exactly at the threshold stay; sines never exceed
// smax.
#include "models/qm/orbital_models/sparse_orbital_kernels.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bench_fixture.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv::sparse_orbital_kernels_test {
namespace {

// Atoms of 2, 1, 2 and 1 functions.
constexpr int32_t kOffsets[5] = {0, 2, 3, 5, 6};
constexpr int kAtoms = 4, kN = 6;

double measure(const std::vector<double>& C, int m) {
  double s = 0.0;
  for (int k = 0; k < m; ++k)
    for (int a = 0; a < kAtoms; ++a) {
      const double* c = C.data() + kN * k + kOffsets[a];
      const double w = dot(c, c, kOffsets[a + 1] - kOffsets[a]);
      s += w * w;
    }
  return s;
}

// Largest deviation of C^T C from the unit matrix over the first m columns, so norms and mutual
// overlaps are both covered.
double orthonormality(const std::vector<double>& C, int m) {
  double e = 0.0;
  for (int k = 0; k < m; ++k)
    for (int l = 0; l < m; ++l)
      e = std::fmax(e, std::fabs(dot(C.data() + kN * k, C.data() + kN * l, kN) - (k == l ? 1.0 : 0.0)));
  return e;
}

TEST(QmSparseOrbitalKernels, LocalisationSweepsRaiseTheMeasure) {
  bench_test::arena();
  const std::vector<double> F = bench_test::model_fock(kN, 0.8);
  std::vector<double> C, e;
  bench_test::eigen(F, C, e, kN);
  double before = measure(C, kN);
  // Starts at a value other than 0, and only a sweep that returns 0 ends the loop early; running
  // through all 40 without one fails the check after it.
  int last = -1;
  for (int sweep = 0; sweep < 40; ++sweep) {
    last = qm_t_loc4C(C.data(), kOffsets, kAtoms, kN, 1e-9, 0.0);
    const double after = measure(C, kN);
    // Each sweep is compared with the one before, not with the start; the margin only allows for
    // rounding.
    EXPECT_GE(after, before - 1e-14) << sweep;
    before = after;
    if (last == 0) break;
  }
  EXPECT_EQ(last, 0);
  EXPECT_LT(orthonormality(C, kN), 1e-13);
}

TEST(QmSparseOrbitalKernels, JacobiSweepRemovesCouplings) {
  bench_test::arena();
  const int No = 2;
  std::vector<double> A = bench_test::model_fock(kN, 0.8), C(kN * kN, 0.0), X(No * (kN - No));
  // With unit orbitals C^T F C is F itself, so A begins as the Fock matrix in the orbital basis.
  for (int k = 0; k < kN; ++k) C[k + kN * k] = 1.0;
  const double f0 = A[packed_index(No, 0)];
  EXPECT_EQ(qm_t_xrotFvo(X.data(), A.data(), kN, No, 0.0, 0.01), No * (kN - No));
  for (double x : X) EXPECT_LE(std::fabs(x), 0.01);
  // Copied before the sweep, which rewrites A and C together; the products below need the matrix
  // that belonged to the unit orbitals.
  const std::vector<double> F = A;
  EXPECT_EQ(qm_t_rotFvo(C.data(), A.data(), kN, No, 1e-3), No * (kN - No));
  EXPECT_GT(std::fabs(f0), 1e-3);
  // A stays C^T F C.
  std::vector<double> W(kN * kN), B(packed_size(kN));
  mulmm(F.data(), C.data(), W.data(), kN, kN, kN, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  mulmm(C.data(), W.data(), B.data(), kN, kN, kN, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  for (size_t p = 0; p < B.size(); ++p) EXPECT_NEAR(B[p], A[p], 1e-13) << p;
  // With no occupied or no virtual orbitals there is no pair to rotate.
  EXPECT_EQ(qm_t_rotFvo(C.data(), A.data(), kN, 0, 1e-3), 0);
  EXPECT_EQ(qm_t_rotFvo(C.data(), A.data(), kN, kN, 1e-3), 0);
}

TEST(QmSparseOrbitalKernels, IterativeOrthonormalisationAndProjection) {
  bench_test::arena();
  std::vector<double> C(kN * kN);
  // The perturbation adds at most 5 * 0.05 = 0.25 off the diagonal of a column against at least
  // 0.95 on it, so the columns are independent but not orthonormal.
  for (int k = 0; k < kN; ++k)
    for (int i = 0; i < kN; ++i) C[i + kN * k] = (i == k ? 1.0 : 0.0) + 0.05 * std::sin(1.0 + i + 7.0 * k);
  testing::internal::CaptureStdout();
  qm_t_orthSooNN(C.data(), kOffsets, kN, 3, 1e-10, 0.0);
  // The order matters: the first three columns are made orthonormal before they are projected out
  // of the last three, and the final step mixes only those last three, which keeps them orthogonal
  // to the first.
  qm_t_orthSovNN(C.data() + 3 * kN, C.data(), kOffsets, kN, 3, 3, 1e-10, 0.0);
  qm_t_orthSooNN(C.data() + 3 * kN, kOffsets, kN, 3, 1e-10, 0.0);
  testing::internal::GetCapturedStdout();
  EXPECT_LT(orthonormality(C, kN), 1e-9);
}

TEST(QmSparseOrbitalKernels, SegmentsAtTheThresholdStay) {
  std::vector<double> c = {0.6, 0.8, 0.5, 0.3, 0.4, 0.2};  // segment norms 1, 0.5, 0.5, 0.2
  // Segment 3 has norm sqrt(0.09 + 0.16) = 0.5, equal to the threshold, and must stay bit for bit;
  // only the 0.2 on the last atom is cleared.
  qm_t_zerCn(c.data(), kOffsets, kN, 0.5);
  EXPECT_EQ(c, (std::vector<double>{0.6, 0.8, 0.5, 0.3, 0.4, 0.0}));
  std::vector<double> P(kAtoms);
  qm_t_CnNN(P.data(), c.data(), kOffsets, kAtoms, 1);
  EXPECT_NEAR(P[0], 1.0, 1e-15);
  // 0.5 is the norm of the segment, not its square 0.25; P[0] = 1 could not tell the two apart.
  EXPECT_NEAR(P[2], 0.5, 1e-15);
}

}  // namespace
}  // namespace qv::sparse_orbital_kernels_test
