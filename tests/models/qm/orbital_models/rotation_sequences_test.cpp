// Rotation sequences: the angle gradient of each energy form against central
// differences (step 2^-12, the check's own lines), the orbitals of the angles
// against the rotated Fock matrix (C^T F C equals the forward rotations of F),
// and the pairs inside atom blocks.
#include "models/qm/orbital_models/rotation_sequences.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "bench_fixture.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"

namespace qv::rotation_sequences_test {
namespace {

// Atoms of 2, 1 and 3 functions.
constexpr int32_t kOffsets[4] = {0, 2, 3, 6};
constexpr int kN = 6;

TEST(QmRotationSequences, PairsInsideAtomBlocks) {
  bench_test::arena();
  std::vector<int32_t> pairs(2 * kN * kN);
  ASSERT_EQ(qm_t_ij1(pairs.data(), kOffsets, 3), 4);
  EXPECT_EQ(std::vector<int32_t>(pairs.begin(), pairs.begin() + 8), (std::vector<int32_t>{0, 1, 3, 4, 3, 5, 4, 5}));
}

TEST(QmRotationSequences, GradientsOfTheThreeFormsAgreeWithDifferences) {
  bench_test::arena();
  const std::vector<double> F = bench_test::model_fock(kN, 0.6);
  const std::vector<int32_t> pairs = {0, 1, 3, 4, 1, 2, 0, 5, 2, 4, 3, 5};
  const int K = 6;
  std::vector<double> theta = {0.3, -0.2, 0.15, 0.4, -0.35, 0.1};
  const std::regex line(R"(g\(\s*\d+,\s*\d+\) =\s*(\S+) \(\s*(\S+)\))");
  for (int m : {0, -1, 2}) {
    testing::internal::CaptureStdout();
    qm_t_Etij_test(F.data(), theta.data(), pairs.data(), kOffsets, K, kN, m);
    const std::string out = testing::internal::GetCapturedStdout();
    int lines = 0, moving = 0;
    for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it, ++lines) {
      const double g = std::stod((*it)[1]), d = std::stod((*it)[2]);
      EXPECT_LE(std::fabs(d), 1e-6 * std::fmax(1.0, std::fabs(g))) << m << ": " << it->str();
      if (std::fabs(g) > 1e-4) ++moving;
    }
    EXPECT_EQ(lines, K) << out;
    // Real derivatives, not vanishing ones (the occupied form feels only the
    // angles that reach its two orbitals).
    EXPECT_GE(moving, m > 0 ? 3 : K) << out;
  }
}

TEST(QmRotationSequences, OrbitalsOfTheAnglesRotateF) {
  bench_test::arena();
  const std::vector<double> F = bench_test::model_fock(kN, 0.6);
  const std::vector<int32_t> pairs = {0, 1, 3, 4, 1, 2, 0, 5};
  const std::vector<double> theta = {0.3, -0.2, 0.15, 0.4};
  std::vector<double> C(kN * kN), W(kN * kN), A(packed_size(kN));
  std::vector<int32_t> membership(kN * 3);
  qm_t_Ctij(C.data(), theta.data(), membership.data(), kOffsets, pairs.data(), 4, 3);
  mulmm(F.data(), C.data(), W.data(), kN, kN, kN, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  mulmm(C.data(), W.data(), A.data(), kN, kN, kN, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  // The off-diagonal form of C^T F C against the functional's own value.
  double E = 0.0, off = 0.0;
  std::vector<double> G(4);
  qm_t_Etij(&E, G.data(), theta.data(), F.data(), kOffsets, pairs.data(), 4, kN, 0);
  for (int j = 1; j < kN; ++j)
    for (int i = 0; i < j; ++i) off += 0.5 * A[packed_index(i, j)] * A[packed_index(i, j)];
  EXPECT_NEAR(E, off, 1e-13);
  // Each rotation joins the atom sets of its two orbitals as they are then:
  // (0, 1) atom 0, (3, 4) atom 2, (1, 2) atoms 0 and 1, (0, 5) atoms 0 and 2.
  EXPECT_EQ(membership, (std::vector<int32_t>{1, 0, 1, 1, 1, 0, 1, 1, 0, 0, 0, 1, 0, 0, 1, 1, 0, 1}));
}

}  // namespace
}  // namespace qv::rotation_sequences_test
