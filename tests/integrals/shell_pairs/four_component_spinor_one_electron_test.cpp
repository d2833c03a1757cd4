// Derivatives of the spin-dependent four-component overlap and kinetic
// blocks: S44bbxij and T44bbxij against extrapolated central differences of
// S44bbij and T44bbij in the first atom's position (j-dependent sets), and
// zero small-component blocks when sets 2 and 4 vanish.
#include "integrals/shell_pairs/four_component_spinor_one_electron.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "molecule/molecule_basis/basis_block.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

// Tests one-electron integrals between two atoms by setting analytic derivatives beside numerical
// ones. The fixture calls memm, then turns staged shells into normalised blocks with atbset and
// atbnorm, afresh for each test. The test packs the five outputs end to end, so that output and
// axis together fix where a derivative block lies. Its last step zeroes coefficients inside the
// fixture's blocks, so comparisons that need small components have to come before it.
StagedShell spinor_one_shell(int l, const std::vector<double>& exps, const std::vector<double>& c1, double small,
                             double jl, double js) {
  StagedShell s;
  std::memset(&s, 0, sizeof s);
  s.l = l;
  s.n = static_cast<int32_t>(exps.size());
  for (size_t i = 0; i < exps.size(); ++i) {
    s.exponent[i] = exps[i];
    s.c[0][i] = c1[i];
    // The factor 1 + 0.3 i keeps the small set from being a plain multiple of the large one: c1 =
    // {0.5, 0.6} with small = 0.3 gives {0.15, 0.234}.
    s.c[1][i] = small * c1[i] * (1.0 + 0.3 * static_cast<double>(i));
    s.c[2][i] = l == 0 ? s.c[0][i] : jl * s.c[0][i];
    s.c[3][i] = l == 0 ? s.c[1][i] : js * s.c[1][i];
  }
  return s;
}

class SpinorOneElectron : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 26, 0);
    const std::vector<StagedShell> a = {spinor_one_shell(0, {3.0, 0.5}, {0.5, 0.6}, 0.3, 1.0, 1.0),
                                        spinor_one_shell(1, {1.1, 0.5}, {0.6, 0.5}, 0.4, 1.3, 0.7),
                                        spinor_one_shell(2, {0.8}, {1.0}, 0.2, 0.9, 1.2)};
    const std::vector<StagedShell> b = {spinor_one_shell(0, {2.0}, {1.0}, -0.2, 1.0, 1.0),
                                        spinor_one_shell(1, {0.7, 2.5}, {0.7, 0.4}, 0.5, 1.1, 0.8)};
    A = atbset(a.data(), static_cast<int>(a.size()), 2);
    atbnorm(A, 0);
    B = atbset(b.data(), static_cast<int>(b.size()), 2);
    atbnorm(B, 0);
  }
  AtomicBasisBlock *A = nullptr, *B = nullptr;
};

const double kOA[3] = {0.1, -0.2, 0.3}, kOB[3] = {-0.6, 0.5, 1.0};

TEST_F(SpinorOneElectron, DerivativesMatchDifferences) {
  const int64_t n = 2 * int64_t{2 * A->nf} * (2 * B->nf);  // doubles of one block
  // The five outputs at RA: S^LL, S^SS, T^LS, T^SL, T^SS.
  auto values = [&](const double* RA) {
    std::vector<double> v(5 * n);
    S44bbij(RA, kOB, A, B, v.data(), v.data() + n, 0.0);
    T44bbij(RA, kOB, A, B, v.data() + 2 * n, v.data() + 3 * n, 0.0, v.data() + 4 * n);
    return v;
  };
  // Three axes for each of five outputs: T^LS along y (o = 2, d = 1) starts at (3 o + d) n = 7 n,
  // inside the array passed at 6 n.
  std::vector<double> x(15 * n);
  S44bbxij(kOA, kOB, A, B, x.data(), x.data() + 3 * n, 0.0);
  T44bbxij(kOA, kOB, A, B, x.data() + 6 * n, x.data() + 9 * n, 0.0, x.data() + 12 * n);
  constexpr double h = 2e-3;
  double largest = 0.0;
  for (int d = 0; d < 3; ++d) {
    auto central = [&](double s) {
      double Rp[3] = {kOA[0], kOA[1], kOA[2]}, Rm[3] = {kOA[0], kOA[1], kOA[2]};
      Rp[d] += s;
      Rm[d] -= s;
      const std::vector<double> p = values(Rp), m = values(Rm);
      std::vector<double> c(5 * n);
      for (int64_t i = 0; i < 5 * n; ++i) c[i] = (p[i] - m[i]) / (2 * s);
      return c;
    };
    const std::vector<double> c1 = central(h), c2 = central(0.5 * h);
    for (int o = 0; o < 5; ++o)
      for (int64_t i = 0; i < n; ++i) {
        // Halving the step quarters the leading error k h^2, so 4 (f + k h^2 / 4) - (f + k h^2)
        // leaves 3 f.
        const double fd = (4.0 * c2[o * n + i] - c1[o * n + i]) / 3.0;
        const double an = x[(3 * o + d) * n + i];
        EXPECT_NEAR(an, fd, 1e-9 * (1.0 + std::fabs(fd))) << "output " << o << " axis " << d;
        largest = std::max(largest, std::fabs(an));
      }
  }
  EXPECT_GT(largest, 1e-2);
  // No small sets: every small-component block and its derivatives vanish.
  for (AtomicBasisBlock* X : {A, B})
    for (int64_t k = 0; k < int64_t{X->np} * X->ns; ++k) X->c2[k] = X->c4[k] = 0.0;
  // x still holds the first results, so the exact zeros expected below also need both routines to
  // overwrite their output. S^LL has no small-component factor and has to stay nonzero.
  S44bbxij(kOA, kOB, A, B, x.data(), x.data() + 3 * n, 0.0);
  T44bbxij(kOA, kOB, A, B, x.data() + 6 * n, x.data() + 9 * n, 0.0, x.data() + 12 * n);
  double large = 0.0;
  for (int64_t i = 0; i < 3 * n; ++i) large = std::max(large, std::fabs(x[i]));
  EXPECT_GT(large, 1e-2);
  for (int64_t i = 3 * n; i < 15 * n; ++i) EXPECT_EQ(x[i], 0.0);
}

}  // namespace
}  // namespace qv
