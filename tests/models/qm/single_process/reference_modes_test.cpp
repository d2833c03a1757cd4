// The reference-density modes of the single-process driver on a random
// parameter set (O, H, C, H): mode -8 gives E0 + sum H0_ii d0_i + (1/2)
// sum_ij d0_i R6_ij d0_j (the r^-6 matrix summed over both triangles) with
// the c6 sum and its Fock-type copy; mode -5 takes the one-electron terms of
// the molecule's size class (one, two, three and more atoms), which differ.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/energy_terms/one_electron_1p.hpp"
#include "models/qm/energy_terms/random_set.hpp"
#include "models/qm/energy_terms/tensor_stores_1p.hpp"
#include "models/qm/energy_terms/zeroth_order_1p.hpp"
#include "models/qm/single_process/qm_energy_1p.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {
namespace {

using Vec = std::vector<double>;

class QmReferenceModes : public test::RandomSet {
 protected:
  // The molecule is the first natm atoms of the shared four-atom geometry, so one set of tables
  // serves every size. The optional outputs stay null unless a test asks for them.
  double run(const char* b, int natm, int pmode, double* c6 = nullptr, double* H = nullptr, int64_t nH = 0) {
    double E = 0.0;
    Qm1pCall q;
    q.Eout = &E, q.xyz = test::kR4, q.Zat = test::kZ4, q.qd = b, q.natm = natm, q.pmode = pmode;
    q.c6out = c6, q.Hcopy = H, q.nHcopy = nH;
    // The multiplicity follows the parity of the electron count: 9 electrons run as a doublet (5
    // alpha, 4 beta), 8 as a singlet.
    q.charge = 0, q.mult = (qm_Ne0(test::kZ4, b, natm) % 2) ? 2 : 1;
    testing::internal::CaptureStdout();
    qm_energy_1p(q);
    testing::internal::GetCapturedStdout();
    return E;
  }
};

TEST_F(QmReferenceModes, ModeEightIsTheReferenceDensityEnergy) {
  char* b = make("m 2 0 0 0", false);
  constexpr int N = 4;
  std::vector<int32_t> off(2 * N + 1);
  // off[N] is the number of first-set functions and off[2 * N] the end of both sets; this mode is
  // checked on the first set alone.
  qm_num(off.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, test::kZ4, b, N);
  const int n = off[N];
  Vec d0(n), H(packed_size(n)), R6(H.size()), c6(n);
  qm_d0(d0.data(), test::kZ4, b, N);
  double want = 0.0;
  qm_E0_1p(&want, test::kR4, test::kZ4, b, N, 0);
  qm_H0n_1p(H.data(), test::kR4, test::kZ4, b, N, 0);
  qm_R6n_1p(R6.data(), test::kR4, test::kZ4, b, N);
  qm_c6n_1p(c6.data(), test::kZ4, b, N);
  double c6want = 0.0, r6 = 0.0;
  for (int i = 0; i < n; ++i) {
    want += H[packed_size(i) + i] * d0[i], c6want += c6[i] * d0[i];
    // Summing both triangles with the factor 1/2 counts each off-diagonal pair once in full and
    // each diagonal element by half.
    for (int j = 0; j < n; ++j) r6 += 0.5 * d0[i] * R6[packed_index(i, j)] * d0[j];
  }
  // Were the r^-6 energy negligible here, the comparison below could pass without it.
  EXPECT_GT(std::fabs(r6), 1e-4);
  double c6got = 0.0;
  Vec Hc(H.size());
  const double got = run(b, N, -8, &c6got, Hc.data(), static_cast<int64_t>(Hc.size()));
  EXPECT_NEAR(got, want + r6, 1e-12 * std::max(1.0, std::fabs(want)));
  EXPECT_NEAR(c6got, c6want, 1e-12);
  // The Fock-type copy holds the derivative by d0_i: the 1/2 of the quadratic term cancels against
  // its two equal halves, leaving the full row sum R6 d0 on the diagonal.
  for (int i = 0; i < n; ++i) {
    double row = 0.0;
    for (int j = 0; j < n; ++j) row += R6[packed_index(i, j)] * d0[j];
    EXPECT_NEAR(Hc[packed_size(i) + i], H[packed_size(i) + i] + row, 1e-12) << i;
  }
  arena_free(b);
}

TEST_F(QmReferenceModes, ModeFiveTakesTheTermsOfTheSizeClass) {
  char* b = make("m 2 0 0 0", false);
  for (int N : {1, 2, 3}) {
    std::vector<int32_t> off(2 * N + 1);
    qm_num(off.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, test::kZ4, b, N);
    const int n = off[N], N1 = off[2 * N];
    Vec d0(N1, 0.0);
    qm_d0(d0.data(), test::kZ4, b, N);
    // Expected energy for term selector t. H spans both sets, but only the first n diagonal
    // elements are weighted by d0.
    auto terms = [&](int t) {
      double E = 0.0;
      Vec H(packed_size(N1), 0.0);
      qm_E0_1p(&E, test::kR4, test::kZ4, b, N, t);
      qm_Hn_1p(H.data(), test::kR4, test::kZ4, b, N, t);
      for (int i = 0; i < n; ++i) E += H[packed_size(i) + i] * d0[i];
      return E;
    };
    const int t = N == 1 ? 0 : N == 2 ? -1 : -2;
    const double got = run(b, N, -5);
    EXPECT_NEAR(got, terms(t), 1e-12) << N;
    // A single atom already uses selector 0, so there is nothing to tell apart; for larger
    // molecules the gap shows that the match above depends on the selector.
    if (N > 1) {
      EXPECT_GT(std::fabs(terms(0) - terms(t)), 1e-6) << N;
    }
  }
  arena_free(b);
}

}  // namespace
}  // namespace qv
