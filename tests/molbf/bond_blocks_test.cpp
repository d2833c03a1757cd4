// The bond-frame blocks of two atoms along x (atom 1: s and p; atom 2: s):
// the s-s element is unchanged, the p component along the bond (the
// first, z, of the bond frame) is the x component, and the natural
// values "si:" are the frame-independent eigenvalues of P P^T.
#include "molbf/bond_blocks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "molbf/dense_reference.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {
namespace {

using namespace qv_test;

// The numbers of the line after title (first occurrence).
std::vector<double> row_after(const std::string& out, const std::string& title) {
  const size_t at = out.find(title + "\n");
  std::vector<double> v;
  if (at == std::string::npos) return v;
  std::istringstream in(out.substr(at + title.size() + 1));
  std::string line;
  std::getline(in, line);
  std::istringstream nums(line);
  double x;
  while (nums >> x) v.push_back(x);
  return v;
}

TEST(BondBlocks, FrameOfABondAlongX) {
  // Functions: atom 1 s, p (z, x, y order), atom 2 s: 5 in all.
  const int32_t c0[2] = {1, 1}, c1[1] = {1};
  const int32_t* counts[2] = {c0, c1};
  const int32_t L[2] = {1, 0};
  const double xyz[6] = {0.0, 0.0, 0.0, 2.0, 0.0, 0.0};
  std::mt19937 g(54);
  std::vector<double> M[4];
  for (auto& m : M) {
    Matrix A = random_matrix(5, 5, g);
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < i; ++j) A[i + 5 * j] = A[j + 5 * i];
    m = pack(A, 5);
  }
  testing::internal::CaptureStdout();
  mbf_bondm(M[0].data(), M[1].data(), M[2].data(), M[3].data(), counts, L, xyz, 2, 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(" bond  2  1: L=0,1 N=1,4"), std::string::npos) << out;
  // Da's block: row atom 2's s (function 4), columns atom 1's s, p.
  const std::vector<double> da = row_after(out, " Da:");
  ASSERT_EQ(da.size(), 4u) << out;
  EXPECT_NEAR(da[0], M[0][packed_index(4, 0)], 1e-8);
  EXPECT_NEAR(da[1], M[0][packed_index(4, 2)], 1e-8);  // along the bond: x (position 1 of z, x, y)
  // si: the one eigenvalue of P P^T, the squared norm of the P row.
  double norm = 0.0;
  for (int q = 0; q < 4; ++q) {
    const double p = M[0][packed_index(4, q)] + M[1][packed_index(4, q)];
    norm += p * p;
  }
  const std::vector<double> si = row_after(out, "si:");
  ASSERT_EQ(si.size(), 1u);
  EXPECT_NEAR(si[0], norm, 1e-6 * std::max(1.0, norm));
}

}  // namespace
}  // namespace qv
