// The Coulomb and exchange builds over the packed unique list against the
// plain sums over the full four-index array, J_ij = sum_kl (ij|kl) D_kl and
// K_ik = sum_jl (ij|kl) D_jl, for random integrals with the eightfold
// symmetry and random symmetric densities (orders 1, 2 and 5).
#include "correlation/in_memory/fock_builds.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "correlation/in_memory/dense_helpers.hpp"
#include "correlation/in_memory/random_integrals.hpp"

namespace qv::fock_builds_test {
namespace {

using Vec = std::vector<double>;

using Case = test::RandomIntegrals;
using test::random_integrals;

Vec random_density(int n, unsigned seed) { return test::random_packed(n, seed); }

// Plain reference: i >= j fills each packed element once, while k and l run over the full square,
// so an off-diagonal density element enters twice, as (k,l) and (l,k). The cast on i makes the
// whole offset 64-bit; for n = 2, (10|01) is at ((1*2+0)*2+0)*2+1 = 9.
Vec coulomb(const Case& c, const Vec& D, double factor) {
  const int n = c.n;
  Vec J(D.size(), 0.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j)
      for (int k = 0; k < n; ++k)
        for (int l = 0; l < n; ++l)
          J[packed_index(i, j)] +=
              factor * c.full[((static_cast<int64_t>(i) * n + j) * n + k) * n + l] * D[packed_index(k, l)];
  return J;
}

// The density joins the second index of each pair, j and l, and the sum is subtracted because the
// builds are expected to return exchange with its minus sign.
Vec minus_exchange(const Case& c, const Vec& D) {
  const int n = c.n;
  Vec K(D.size(), 0.0);
  for (int i = 0; i < n; ++i)
    for (int k = 0; k <= i; ++k)
      for (int j = 0; j < n; ++j)
        for (int l = 0; l < n; ++l)
          K[packed_index(i, k)] -= c.full[((static_cast<int64_t>(i) * n + j) * n + k) * n + l] * D[packed_index(j, l)];
  return K;
}

// A size mismatch returns from this helper before the loop can index past the shorter vector.
void expect_near(const Vec& x, const Vec& y) {
  ASSERT_EQ(x.size(), y.size());
  for (size_t k = 0; k < x.size(); ++k) EXPECT_NEAR(x[k], y[k], 1e-12) << "element " << k;
}

TEST(InMemoryFockBuilds, ClosedShellMatchesFullSums) {
  for (int n : {1, 2, 5}) {
    SCOPED_TRACE(n);
    const Case c = random_integrals(n, 11u + n);
    const Vec D = random_density(n, 7u + n);
    Vec J(D.size()), K(D.size());
    FJKrM(J.data(), K.data(), D.data(), c.list.data(), n);
    // D holds one spin, so Coulomb counts it twice and exchange once.
    expect_near(J, coulomb(c, D, 2.0));
    expect_near(K, minus_exchange(c, D));
  }
}

TEST(InMemoryFockBuilds, OpenShellMatchesFullSums) {
  for (int n : {1, 2, 5}) {
    SCOPED_TRACE(n);
    const Case c = random_integrals(n, 31u + n);
    // Different seeds keep DA and DB apart, so swapped spins would show in KA and KB.
    const Vec DA = random_density(n, 3u + n), DB = random_density(n, 5u + n);
    Vec DT(DA.size());
    // Coulomb acts on the sum of both spins, hence factor 1.0 below; DA = DB = D would give the
    // closed-shell 2.0.
    for (size_t k = 0; k < DT.size(); ++k) DT[k] = DA[k] + DB[k];
    Vec J(DA.size()), KA(DA.size()), KB(DA.size());
    FJKuM(J.data(), KA.data(), KB.data(), DA.data(), DB.data(), c.list.data(), n);
    expect_near(J, coulomb(c, DT, 1.0));
    expect_near(KA, minus_exchange(c, DA));
    expect_near(KB, minus_exchange(c, DB));
  }
}

}  // namespace
}  // namespace qv::fock_builds_test
