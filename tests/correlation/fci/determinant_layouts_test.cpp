// The two determinant layouts against each other through the Hamiltonian:
// the explicit Hamiltonian over ascending products in the complete layout,
// applied to a level-layout vector carried over by level_to_full, equals the
// carried-over sigma vector of the determinant CI plus E0 times the vector
// (the level layout works relative to the reference energy).
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"
#include "correlation/casscf/casscf.hpp"
#include "correlation/fci/fci.hpp"
#include "correlation/determinant_ci/determinant_ci.hpp"
#include "correlation/determinant_ci/explicit_ci.hpp"

namespace qv::determinant_layouts_test {
namespace {

using Vec = std::vector<double>;

class Layouts : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 24, 0);
    char path[] = "";
    disk_open(path, -64);
  }
  void TearDown() override { disk_close(); }
};

TEST_F(Layouts, HamiltoniansAgreeUnderTheMap) {
  const int cases[][3] = {{2, 2, 4}, {3, 1, 5}, {0, 2, 4}, {3, 3, 3}, {2, 3, 5}};
  for (const auto& c : cases) {
    const int Na = c[0], Nb = c[1], n = c[2], K = Na + Nb;
    const FullDetSpace f = full_det_space(Na, Nb, n);
    EXPECT_EQ(f.NE, int64_t{ncomb(n, Na)} * ncomb(n, Nb));
    const CiBlockTable t = ciNT(Na, Nb, n, K);
    const int64_t NK = t.NK;
    arena_free(t.base);
    ASSERT_EQ(NK, f.NE);
    std::vector<int64_t> index(NK);
    Vec sign(NK);
    level_to_full(index.data(), sign.data(), Na, Nb, n, K);
    std::vector<char> seen(NK, 0);
    for (int64_t i = 0; i < NK; ++i) seen[index[i]] += 1;
    for (int64_t i = 0; i < NK; ++i) EXPECT_EQ(seen[i], 1) << i;  // a permutation
    Vec h, V;
    test::model_integrals(n, 9u + n, &h, &V);
    disk_write("h", 0, h.data(), 8 * static_cast<int64_t>(h.size()));
    disk_write("V", 0, V.data(), 8 * static_cast<int64_t>(V.size()));
    std::mt19937_64 g(2);
    std::uniform_real_distribution<double> u(-1, 1);
    Vec x(NK);
    for (auto& v : x) v = u(g);
    disk_write("c", 0, x.data(), 8 * NK);
    disk_alloc("s", 8 * NK);
    double E0 = 0;
    HCInI("s", "c", "h", "V", &E0, 0, Na, Nb, n, K);
    Vec s(NK);
    disk_read("s", 0, s.data(), 8 * NK);
    const test::ExplicitCi e = test::full_space(Na, Nb, n);
    const Vec H = test::hamiltonian(e, h, V);
    Vec xf(NK), sf(NK);
    for (int64_t i = 0; i < NK; ++i) {
      xf[index[i]] = sign[i] * x[i];
      sf[index[i]] = sign[i] * (s[i] + E0 * x[i]);
    }
    for (int64_t I = 0; I < NK; ++I) {
      double want = 0;
      for (int64_t J = 0; J < NK; ++J) want += H[I * NK + J] * xf[J];
      EXPECT_NEAR(sf[I], want, 1e-12) << Na << Nb << n << " det " << I;
    }
    disk_free("s");
    disk_free("c");
    disk_free("V");
    disk_free("h");
  }
}

}  // namespace
}  // namespace qv::determinant_layouts_test
