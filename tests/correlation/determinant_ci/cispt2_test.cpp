// Multi-state CIS+PT2 against the explicit CI: CIS energies from the explicit
// Hamiltonian over the singles, E2 = sum S_X^2 / (E1 - D_X) over the explicit
// determinants of levels 2 and 3, the residual norms zero; a state count
// outside 1 .. D is refused.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "correlation/determinant_ci/cispt2.hpp"
#include "correlation/determinant_ci/explicit_ci.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

using Vec = std::vector<double>;

class CisPt2 : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 24, 0);
    char path[] = "";
    disk_open(path, -64);
  }
  void TearDown() override { disk_close(); }
};

TEST_F(CisPt2, SecondOrderEnergiesOfTheExplicitCi) {
  const int cases[][3] = {{3, 2, 6}, {2, 2, 5}, {3, 0, 6}};
  for (const auto& c : cases) {
    const int Na = c[0], Nb = c[1], n = c[2];
    Vec h, V;
    test::model_integrals(n, 31u + n, &h, &V);
    disk_write("h", 0, h.data(), 8 * static_cast<int64_t>(h.size()));
    disk_write("V", 0, V.data(), 8 * static_cast<int64_t>(V.size()));
    // The layout runs by level, with the reference at index 0, the singles at 1 .. D and the
    // doubles and triples from 1 + D on. Level 3 is enough because a two-electron operator raises
    // a single by at most two levels.
    const test::ExplicitCi x = test::make_space(Na, Nb, n, 3);
    const int64_t N = static_cast<int64_t>(x.bits.size());
    const Vec H = test::hamiltonian(x, h, V);
    const double Eref = H[0], Ec = 0.3;
    // Each electron can move to any empty orbital of its own spin: 3 alpha and 2 beta in 6
    // orbitals give 3 * 3 + 2 * 4 = 17.
    const int64_t D = int64_t{Na} * (n - Na) + int64_t{Nb} * (n - Nb);
    const int ns = 3;
    Vec packed(D * (D + 1) / 2), vec(D * D), E1(D);
    // Taking Eref off the diagonal makes the eigenvalues excitation energies, so Eref has to be
    // added back in the final comparison.
    for (int64_t i = 0; i < D; ++i)
      for (int64_t j = 0; j <= i; ++j) packed[i * (i + 1) / 2 + j] = H[(1 + i) * N + 1 + j] - (i == j ? Eref : 0.0);
    diagm(packed.data(), vec.data(), E1.data(), static_cast<int>(D));
    // Fock diagonals of the reference, for the orbital-energy differences.
    Vec ea(n), eb(n);
    for (int p = 0; p < n; ++p) {
      ea[p] = eb[p] = h[test::pk(p, p)];
      // An occupied orbital of the same spin gives Coulomb minus exchange, one of the other spin
      // Coulomb alone, so ea and eb differ when Na != Nb.
      for (int m = 0; m < Na; ++m) {
        ea[p] += V[test::vk(p, p, m, m)] - V[test::vk(p, m, p, m)];
        eb[p] += V[test::vk(p, p, m, m)];
      }
      for (int m = 0; m < Nb; ++m) {
        ea[p] += V[test::vk(p, p, m, m)];
        eb[p] += V[test::vk(p, p, m, m)] - V[test::vk(p, m, p, m)];
      }
    }
    // Orbital energies of the filled virtuals minus those of the emptied occupied orbitals, zero
    // for the reference. With Na = 3, moving alpha 2 to 3 gives ea[3] - ea[2].
    auto dorb = [&](uint64_t bits) {
      double d = 0;
      for (int p = 0; p < n; ++p) {
        const bool a = bits >> p & 1, b = bits >> (n + p) & 1;
        if (p < Na && !a) d -= ea[p];
        if (p >= Na && a) d += ea[p];
        if (p < Nb && !b) d -= eb[p];
        if (p >= Nb && b) d += eb[p];
      }
      return d;
    };
    Vec energies(ns), residuals(2 * ns);
    ci::cispt2("h", "V", &Ec, Na, Nb, n, ns, energies.data(), residuals.data());
    if (master)
      for (int s = 0; s < ns; ++s) {
        double E2 = 0;
        // Starting at 1 + D leaves out the reference and the singles, which the CIS step has
        // already treated.
        for (int64_t X = 1 + D; X < N; ++X) {
          double S = 0;
          for (int64_t J = 0; J < D; ++J) S += H[X * N + 1 + J] * vec[s * D + J];
          // Both terms of the denominator are measured from the reference, so Eref does not enter.
          // S is squared, so the arbitrary sign of an eigenvector drops out.
          E2 += S * S / (E1[s] - dorb(x.bits[X]));
        }
        EXPECT_NEAR(energies[s], Ec + Eref + E1[s] + E2, 1e-11) << Na << Nb << n << " state " << s;
        EXPECT_LT(residuals[2 * s], 1e-12);
        EXPECT_LT(residuals[2 * s + 1], 1e-12);
      }
    // The next case writes the same record names at another length: V has 231 elements for n = 6
    // and 120 for n = 5.
    disk_free("V");
    disk_free("h");
  }
}

TEST_F(CisPt2, StateCountOutsideTheSingles) {
  if (Nproc > 1) GTEST_SKIP() << "a stop ends the whole process group";
  Vec h, V;
  test::model_integrals(3, 1u, &h, &V);
  disk_write("h", 0, h.data(), 8 * static_cast<int64_t>(h.size()));
  disk_write("V", 0, V.data(), 8 * static_cast<int64_t>(V.size()));
  const double Ec = 0;
  // One electron of each spin in 3 orbitals gives 1 * 2 + 1 * 2 = 4 singles, so 5 is the first
  // count too large.
  QV_EXPECT_STOP(ECISPT2M("h", "V", &Ec, 1, 1, 3, 5, nullptr), "CISPT2: 5 states asked for, with 4 single replacements");
  QV_EXPECT_STOP(ECISPT2M("h", "V", &Ec, 1, 1, 3, 0, nullptr), "CISPT2: 0 states asked for");
}

}  // namespace
}  // namespace qv
