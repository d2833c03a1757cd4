// The density of a DDb1 state: with empty diagonal blocks the diagonal
// blocks of D D are the one-centre blocks of the state (in both layouts),
// each pair's value is the squared norm of its block, and the one-centre
// blocks go on the diagonal when asked for.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "dm_fixture.hpp"
#include "models/dm/density_optimisation/dm_fddb1.hpp"
#include "models/dm/density_optimisation/dm_fddba1.hpp"
#include "models/dm/drivers/dm_db1.hpp"
#include "models/dm/electronic/dm_num.hpp"

namespace qv {
namespace {

int64_t at(int64_t r, int64_t c) { return r >= c ? r * (r + 1) / 2 + c : c * (c + 1) / 2 + r; }

// Atoms (4, 1, 4, 1, 4): every pair kind; 14 orbitals.
struct Mol {
  static constexpr int n = 5, n1 = 3, B = 32, norb = 14;
  int32_t o[n] = {1, 0, 1, 0, 1};
  int first[n] = {0, 4, 5, 9, 10}, off[n] = {0, 10, 11, 21, 22};
  double R[3 * n] = {0.1, -0.2, 0.3, 1.4, 0.5, -0.6, -0.7, 1.1, 0.9, 0.4, -1.3, -0.8, 2.1, 0.3, 1.2};
  std::vector<double> x;
  Mol() {
    const int nt = dm_nt(n, n1, 0);
    for (int k = 0; k < nt; ++k) x.push_back(0.4 + 0.5 * std::sin(1.3 * k + 0.2));
  }
  // The per-pair-angle layout: each pair takes its atoms' angles.
  std::vector<double> per_pair() const {
    const int ang[n] = {0, -1, 1, -1, 2};
    std::vector<double> v;
    for (int i = 1, h = n1; i < n; ++i)
      for (int j = 0; j < i; ++j) {
        v.push_back(x[h]);
        if (o[i] && o[j]) {
          v.insert(v.end(), {x[ang[j]], x[ang[i]], x[h + 1], x[h + 2], x[h + 3]});
          h += 4;
        } else {
          if (o[i] || o[j]) v.push_back(x[ang[o[i] ? i : j]]);
          h += 1;
        }
      }
    return v;
  }
};

TEST(DmDDb1Density, SquareOfTheDensityGivesTheBlocks) {
  test::dm_arena();
  const Mol m;
  const std::vector<double> xp = m.per_pair();
  std::vector<double> Bk(Mol::B);
  dm_fDDb1(Bk.data(), m.x.data(), m.R, m.o, m.n);
  for (int form : {0, 1}) {
    std::vector<double> D(Mol::norb * (Mol::norb + 1) / 2, -1.0), Bf(Mol::B);
    const std::vector<double>& t = form ? xp : m.x;
    dm_Db1(D.data(), t.data(), nullptr, m.R, m.o, m.n, form, 0);
    (form ? dm_fDDba1 : dm_fDDb1)(Bf.data(), t.data(), m.R, m.o, m.n);
    for (int a = 0; a < m.n; ++a) {
      const int size = m.o[a] ? 4 : 1;
      for (int r = 0, k = 0; r < size; ++r)
        for (int c = 0; c <= r; ++c, ++k) {
          const int64_t pr = m.first[a] + r, pc = m.first[a] + c;
          EXPECT_EQ(D[at(pr, pc)], 0.0);
          double s = 0;
          for (int64_t q = 0; q < Mol::norb; ++q) s += D[at(pr, q)] * D[at(q, pc)];
          EXPECT_NEAR(s, Bf[m.off[a] + k], 1e-13) << form << " atom " << a << " " << k;
          EXPECT_NEAR(Bf[m.off[a] + k], Bk[m.off[a] + k], 1e-13) << form << " atom " << a << " " << k;
        }
    }
    // Pair values: the squared norm of each pair block.
    std::vector<double> b(10);
    dm_ob1(b.data(), t.data(), m.R, m.o, m.n, form);
    for (int i = 1, k = 0; i < m.n; ++i)
      for (int j = 0; j < i; ++j, ++k) {
        double s = 0;
        for (int r = 0; r < (m.o[i] ? 4 : 1); ++r)
          for (int c = 0; c < (m.o[j] ? 4 : 1); ++c) s += std::pow(D[at(m.first[i] + r, m.first[j] + c)], 2);
        EXPECT_NEAR(b[k], s, 1e-13) << form << " pair " << i << "," << j;
      }
    // With the blocks on the diagonal.
    std::vector<double> y(Mol::B);
    for (int k = 0; k < Mol::B; ++k) y[k] = 0.1 * k;
    dm_Db1(D.data(), t.data(), y.data(), m.R, m.o, m.n, form, 1);
    EXPECT_EQ(D[at(m.first[2] + 3, m.first[2] + 1)], y[m.off[2] + 7]);
    EXPECT_EQ(D[at(m.first[3], m.first[3])], y[m.off[3]]);
  }
  // Two one-orbital atoms with a negative amplitude.
  const int32_t o2[2] = {0, 0};
  const double R2[6] = {0, 0, 0, 1.4, 0, 0}, t2 = -0.3;
  double D2[3], b2;
  dm_Db1(D2, &t2, nullptr, R2, o2, 2, 0, 0);
  EXPECT_EQ(D2[0], 0.0);
  EXPECT_EQ(D2[1], 0.3);
  EXPECT_EQ(D2[2], 0.0);
  dm_ob1(&b2, &t2, R2, o2, 2, 0);
  EXPECT_NEAR(b2, 0.09, 1e-17);
  // The check routine prints the density, its square and the blocks.
  std::vector<double> tb = m.x, w(m.n, 4.0);
  tb.resize(m.x.size() + Mol::B, 0.0);
  testing::internal::CaptureStdout();
  dm_Db1_test(w.data(), tb.data(), m.R, m.o, Mol::norb, m.n, 0, 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("D:"), std::string::npos);
  EXPECT_NE(out.find("DD:"), std::string::npos);
}

}  // namespace
}  // namespace qv
