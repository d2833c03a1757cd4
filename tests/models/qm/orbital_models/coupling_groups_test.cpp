// Partner lists and groups: a coupling below the floor gives no partner; a
// function listed by an earlier group joins it; one atom gives groups of one;
// with unit block rotations the orbitals in the unrotated and the rotated
// basis agree, and each group's orbitals diagonalise A on the group.
#include "models/qm/orbital_models/coupling_groups.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bench_fixture.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {
namespace {

TEST(QmCouplingGroups, PartnersGroupsAndOrbitals) {
  bench_test::arena();
  // Four atoms of one function: 0-1 coupled 0.5, 1-2 coupled 0.45 (within a
  // quarter of 1's strongest, so 1 lists 2 and 2 joins the group of 0), 3
  // alone (0.001 to 2, below the floor 2^-6).
  const int32_t offsets[5] = {0, 1, 2, 3, 4};
  const int n = 4;
  std::vector<double> A(packed_size(n), 0.0);
  A[packed_index(0, 0)] = -1.0;
  A[packed_index(1, 1)] = -0.8;
  A[packed_index(2, 2)] = 0.4;
  A[packed_index(3, 3)] = 0.9;
  A[packed_index(0, 1)] = 0.5;
  A[packed_index(1, 2)] = 0.45;
  A[packed_index(2, 3)] = 0.001;
  const int LF = qm_t_ijF(A.data(), nullptr, nullptr, nullptr, offsets, 1, 0.25, 0x1p-6, 4);
  std::vector<int32_t> list(LF), off(n + 1), order(n), members(n), goff(n + 1);
  ASSERT_EQ(qm_t_ijF(A.data(), list.data(), off.data(), order.data(), offsets, 1, 0.25, 0x1p-6, 4), LF);
  EXPECT_EQ(off[4] - off[3], 0);  // function 3 has no partner
  EXPECT_EQ(order[3], 3);         // and sorts last
  const int ng = qm_t_nijF(members.data(), goff.data(), list.data(), off.data(), order.data(), n);
  ASSERT_EQ(ng, 2);
  EXPECT_EQ(goff[1], 3);  // 0, 1, 2 together; 3 alone
  EXPECT_EQ(members[3], 3);
  std::vector<double> Cg(10), e(n), C1(n * n), C2(n * n);
  std::vector<double> R(4, 1.0);
  qm_t_eij(A.data(), Cg.data(), e.data(), members.data(), goff.data(), ng);
  std::vector<int32_t> slots = {0, 1, 2, 3};
  qm_t_BCij(C1.data(), R.data(), Cg.data(), offsets, members.data(), goff.data(), slots.data(), ng);
  qm_t_Cij(C2.data(), Cg.data(), members.data(), goff.data(), slots.data(), ng);
  EXPECT_EQ(C1, C2);
  // Each group orbital is an eigenvector of A on its group: A c = e c there.
  for (int i = 0; i < 3; ++i)
    for (int r : {0, 1, 2}) {
      double Ac = 0.0;
      for (int q : {0, 1, 2}) Ac += A[packed_index(r, q)] * C1[q + n * i];
      EXPECT_NEAR(Ac, e[i] * C1[r + n * i], 1e-12) << i << " " << r;
    }
  EXPECT_NEAR(C1[3 + n * 3], 1.0, 1e-15);
}

TEST(QmCouplingGroups, OneAtomMakesGroupsOfOne) {
  const int32_t offsets[2] = {0, 3};
  const std::vector<double> A = bench_test::model_fock(3, 0.5);
  std::vector<int32_t> list(1), off(4), order(3), members(3), goff(4);
  EXPECT_EQ(qm_t_ijF(A.data(), list.data(), off.data(), order.data(), offsets, 1, 0.25, 0x1p-6, 1), 0);
  EXPECT_EQ(qm_t_nijF(members.data(), goff.data(), list.data(), off.data(), order.data(), 3), 3);
}

}  // namespace
}  // namespace qv
