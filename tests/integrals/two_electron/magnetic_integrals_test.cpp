// Field derivatives of the four-index integrals over London orbitals: every
// stored block against the Obara-Saika reference, 1/2 ((B - A) x r) times the
// pair carrying the phase (A the pair's lower shell's centre, B the higher),
// scaled by the coincidence factor; every quartet above tau stored once, none
// at or below it; the header and count arrays; the estimates record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "integrals/one_electron/overlap_matrices.hpp"
#include "two_electron_fixture.hpp"

namespace qv {
namespace {

class MagneticIntegrals : public TwoElectron {};

TEST_F(MagneticIntegrals, EveryBlockAboveTauAgainstTheReference) {
  load(water_b());
  const int S = b_->nshell;
  const double tau = 1e-9;
  std::vector<int64_t> blocks(2, -7), values(2, -7);
  VffffhI("VhNNNN", "QNN", b_, values.data(), blocks.data(), tau);

  std::map<std::tuple<int, int, int, int>, std::vector<double>> got;
  block_record::BlockReader r = block_record::block_reader_open("VhNNNN", b_, 6);
  EXPECT_EQ(r.largest, 6 * 81);  // p shells: 6 (2 Lmax + 1)^4
  block_record::BlockEntry e;
  const double* v = nullptr;
  int64_t nvalues = 0;
  while (block_record::block_reader_next(r, e, &v)) {
    EXPECT_TRUE(got.emplace(std::make_tuple(e.i, e.j, e.k, e.l), std::vector<double>(v, v + e.size)).second);
    nvalues += e.size;
  }
  const int64_t header_blocks = r.blocks, header_values = r.values;
  block_record::block_reader_close(r);
  EXPECT_EQ(header_blocks, static_cast<int64_t>(got.size()));
  EXPECT_EQ(header_values, nvalues);
  EXPECT_EQ(blocks[0], header_blocks);
  EXPECT_EQ(blocks[1], header_blocks);
  EXPECT_EQ(values[0], header_values);
  EXPECT_EQ(values[1], header_values);

  int64_t expected = 0, zero = 0;
  for (int i = 0; i < S; ++i)
    for (int j = 0; j <= i; ++j)
      for (int k = 0; k <= i; ++k)
        for (int l = 0; l <= k; ++l) {
          if (tri(k) + l > tri(i) + j) continue;
          std::vector<double> want = reference_magnetic_block(b_, i, j, k, l);
          double m = 0.0;
          for (double x : want) m = std::max(m, std::fabs(x));
          const auto it = got.find({i, j, k, l});
          if (m == 0.0) ++zero;
          if (m > 2 * tau) {
            ++expected;
            ASSERT_NE(it, got.end()) << i << j << k << l;
          } else if (m < 0.5 * tau) {
            EXPECT_EQ(it, got.end()) << i << j << k << l;
          }
          if (it == got.end()) continue;
          const double f = block_record::coincidence_factor(i, j, k, l);
          ASSERT_EQ(it->second.size(), want.size());
          for (size_t x = 0; x < want.size(); ++x) EXPECT_NEAR(it->second[x], f * want[x], 1e-11) << i << j << k << l << x;
        }
  // Quartets of one centre carry no phase (zero blocks, never stored).
  EXPECT_GT(zero, 0);
  EXPECT_GT(expected, 20);
  EXPECT_EQ(static_cast<int64_t>(got.size()), expected);

  // The estimates record holds what QbbNN gives.
  std::vector<double> Q(tri(S)), stored(tri(S));
  QbbNN(b_, Q.data(), tau);
  disk_read("QNN", 0, stored.data(), 8 * tri(S));
  EXPECT_EQ(stored, Q);
}

TEST_F(MagneticIntegrals, NoEstimatesRecordWithoutAName) {
  load(water_b());
  std::vector<int64_t> blocks(2), values(2);
  VffffhI("VhNNNN", nullptr, b_, values.data(), blocks.data(), 1e-10);
  EXPECT_EQ(disk_inquire("QNN"), 0);
  EXPECT_GT(blocks[1], 0);
  block_record::BlockReader r = block_record::block_reader_open("VhNNNN", b_, 6);
  EXPECT_EQ(r.blocks, blocks[1]);
  block_record::block_reader_close(r);
}

// The field derivative a pair carries comes from the same London phase as
// the overlap's, whose derivative is 1/2 <p|((R_p - R_q) x r)|q> (SbbhNN):
// with the other pair one-centre (no phase of its own) and far away, the
// potential it makes is constant over the near pair, so the stored
// derivative over the stored integral tends to Sh_pq / S_pq (to about the
// near pair's size over the distance). Twice the phase gives twice the
// ratio.
TEST_F(MagneticIntegrals, PairDerivativeIsThatOfTheOverlapsLondonPhase) {
  load({{1, 0.3, 0.4, -0.2, "STO-3G"}, {1, 0.9, -0.6, 1.1, "STO-3G"}, {1, 0.0, 0.0, 20000.0, "STO-3G"}});
  ASSERT_EQ(n_, 3);
  const double tau = 1e-14;
  std::vector<int64_t> blocks(2, 0), values(2, 0);
  VffffhI("VhNNNN", nullptr, b_, values.data(), blocks.data(), tau);
  // (22|10): the far one-centre pair first, the near pair carrying the phase.
  std::vector<double> got;
  block_record::BlockReader r = block_record::block_reader_open("VhNNNN", b_, 6);
  block_record::BlockEntry e;
  const double* v = nullptr;
  while (block_record::block_reader_next(r, e, &v))
    if (e.i == 2 && e.j == 2 && e.k == 1 && e.l == 0) got.assign(v, v + e.size);
  block_record::block_reader_close(r);
  ASSERT_EQ(got.size(), 6u);
  const double f = block_record::coincidence_factor(2, 2, 1, 0);
  const std::vector<double> V = reference_eri(b_);
  const double plain = V[((2 * 3 + 2) * 3 + 1) * 3 + 0];
  std::vector<double> S(6), Sh(18);
  SbbNN(S.data(), b_, 0.0);
  SbbhNN(Sh.data(), b_, 0.0);
  const int64_t pq = 1 * 2 / 2 + 0;  // packed (1, 0)
  for (int c = 0; c < 3; ++c) {
    const double want = Sh[c * 6 + pq] / S[pq];
    EXPECT_GT(std::fabs(want), 0.05) << c;
    EXPECT_NEAR(got[c] / (f * plain), want, 2e-3 * std::fabs(want)) << c;
    EXPECT_EQ(got[3 + c], 0.0) << c;  // the one-centre pair has no phase
  }
}

}  // namespace
}  // namespace qv
