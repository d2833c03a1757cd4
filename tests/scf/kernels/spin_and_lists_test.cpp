// <S^2> of determinants built by hand (identical alpha and beta orbitals:
// 0, one unpaired electron: 0.75, two high-spin: 2) and the printed groups
// of the occupation and orbital-energy lists, empty groups included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scf/hartree_fock/kernel_fixture.hpp"
#include "scf/kernels/spin_and_lists.hpp"

namespace qv {
namespace {

TEST_F(Kernels, SpinSquaredOfSimpleDeterminants) {
  const int n = 3;
  std::vector<double> S(6, 0.0), C(9, 0.0);
  // With S and C both unit matrices, alpha orbital i overlaps beta orbital j by 1 if i == j and by
  // 0 otherwise, so the overlap term just counts the shared orbitals.
  for (int i = 0; i < n; ++i) S[pk(i, i)] = 1.0, C[i * n + i] = 1.0;
  put("S", S);
  put("C", C);
  // No determinant has a negative value, so a call that left s2 unwritten would fail the first
  // check.
  double s2 = -1.0;
  spin2nn("S", "C", "C", &s2, n, 2, 2);
  EXPECT_NEAR(s2, 0.0, 1e-15);
  spin2nn("S", "C", "C", &s2, n, 2, 1);
  EXPECT_NEAR(s2, 0.75, 1e-15);
  // With na = 3 and nb = 1: ((na - nb) / 2)^2 + (na + nb) / 2 less one shared orbital is 1 + 2 - 1
  // = 2.
  spin2nn("S", "C", "C", &s2, n, 3, 1);
  EXPECT_NEAR(s2, 2.0, 1e-15);
  // No beta orbitals, hence no overlap term: 0.25 + 0.5 = 0.75.
  spin2nn("S", "C", "C", &s2, n, 1, 0);
  EXPECT_NEAR(s2, 0.75, 1e-15);
}

TEST_F(Kernels, ListsInGroups) {
  put("on", {2.0, 1.99, 1.5, 0.25, 0.01, 0.0, 0.0});
  testing::internal::CaptureStdout();
  // Orbital numbers run on across the groups, while each sum covers its own group: 1.99 + 1.5 =
  // 3.49.
  print_on("on", 1, 2, 4);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            " nc=   1: sum=  2.00000000\n   1  2.00000000\n"
            " no=   2: sum=  3.49000000\n   2  1.99000000    3  1.50000000\n"
            " nv=   4: sum=  0.26000000\n   4  0.25000000    5  0.01000000    6  0.00000000    7  0.00000000\n");
  testing::internal::CaptureStdout();
  // Six entries in one group show the line break after five.
  print_on("on", 0, 6, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            " nc=   0: sum=  0.00000000\n"
            " no=   6: sum=  5.75000000\n   1  2.00000000    2  1.99000000    3  1.50000000    4  0.25000000    5  "
            "0.01000000\n   6  0.00000000\n"
            " nv=   0: sum=  0.00000000\n");
  testing::internal::CaptureStdout();
  // Energies break after four and carry no sums.
  print_eo("on", 0, 5, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            " nc=   0:\n no=   5:\n   1     2.00000000    2     1.99000000    3     1.50000000    4     0.25000000\n"
            "   5     0.01000000\n nv=   0:\n");
}

}  // namespace
}  // namespace qv
