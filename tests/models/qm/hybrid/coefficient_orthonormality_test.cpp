// The basis-function coefficients of all group orbitals of the fixture
// molecule (orthonormal hybrid blocks, the eigenvectors of random group
// matrices) are orthonormal in the model's basis, which is orthonormal:
// their Gram matrix over the 11 functions is the identity.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "distributed_fixture.hpp"
#include "models/qm/hybrid/group_terms.hpp"
#include "models/qm/hybrid/hybrid_coefficients.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using namespace test_hybrid;

TEST(QmHybridCoefficients, OrthonormalOverTheBasis) {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{16} << 20, 0), made = true;
  std::mt19937 g(61);
  const Blocks B = random_blocks(g);
  Blocks F(packed_sizes(kGroups)), U(square_sizes(kGroups)), D(packed_sizes(kGroups)),
      e(std::vector<int64_t>{4, 3, 3, 1});
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (Vec& v : F.b)
    for (double& x : v) x = u(g);
  qm_E0m_1p(nullptr, D.w(), F.r(), U.w(), e.w(), kGroups.data(), nullptr, kG);
  // One orbital per row, all of them.
  Ints list(kNf), rows(kNf + 1);
  for (int p = 0; p < kNf; ++p) list[p] = p;
  qm_kCnm1(nullptr, rows.data(), kAtomLists.data(), kAtomListOff.data(), kGroups.data(), list.data(), kNf, kG);
  Ints cols(rows[kNf]);
  qm_kCnm1(cols.data(), rows.data(), kAtomLists.data(), kAtomListOff.data(), kGroups.data(), list.data(), kNf, kG);
  std::vector<int64_t> sizes;
  for (int e2 = 0; e2 < rows[kNf]; ++e2) sizes.push_back(kOff[cols[e2] + 1] - kOff[cols[e2]]);
  Blocks X(sizes);
  qm_bCnm1(X.w(), B.r(), U.r(), kOff.data(), cols.data(), rows.data(), kMembers.data(), kGroups.data(), list.data(),
           kNf, kG);
  std::vector<Vec> c(kNf, Vec(kNf, 0.0));
  for (int r = 0; r < kNf; ++r)
    for (int e2 = rows[r]; e2 < rows[r + 1]; ++e2)
      for (int a = 0; a < kOff[cols[e2] + 1] - kOff[cols[e2]]; ++a) c[r][kOff[cols[e2]] + a] = X.b[e2][a];
  for (int p = 0; p < kNf; ++p)
    for (int q = 0; q < kNf; ++q) {
      double s = 0.0;
      for (int a = 0; a < kNf; ++a) s += c[p][a] * c[q][a];
      EXPECT_NEAR(s, p == q ? 1.0 : 0.0, 1e-13) << p << " " << q;
    }
}

}  // namespace
}  // namespace qv
