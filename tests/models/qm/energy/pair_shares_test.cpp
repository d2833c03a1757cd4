// Pair shares of the distributed drivers: the worked division of four
// atoms, every pair once over 1 to 8 processes (near pairs to the process
// named, or to none), cross pairs split evenly between two owners; block
// sizes of pair and owned one-centre lists; atom radii and their refusal.
#include "models/qm/energy/pairs/pair_shares.hpp"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <utility>
#include <vector>

#include "models/qm/energy/n3/n3_setup.hpp"
#include "models/qm/energy_terms/random_set.hpp"
#include "runtime/process.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

using ivec = std::vector<int32_t>;
using Pairs = std::set<std::pair<int, int>>;

// Runs qm_kvrrp in both of its forms, first with a null column array to get the total and then
// with storage of that size, and returns the pairs (i, j) of process p. A null near_cols,
// near_proc or near_rows is passed on as null.
Pairs share(const ivec& owner, const ivec* near_cols, const ivec* near_proc, const ivec* near_rows, int m, int p) {
  const int n = static_cast<int>(owner.size());
  // Filled with -1 while rows2 starts at 0, so a row start that neither call writes makes the
  // comparison of the two arrays fail.
  ivec rows(n + 1, -1);
  const int total = qm_kvrrp(nullptr, rows.data(), owner.data(), near_cols ? near_cols->data() : nullptr,
                             near_proc ? near_proc->data() : nullptr, near_rows ? near_rows->data() : nullptr, n, m, p);
  EXPECT_EQ(rows[n], total);
  // At least one element, because an empty vector may return a null data() and that would select
  // the counting form again.
  ivec cols(total > 0 ? total : 1);
  ivec rows2(n + 1);
  qm_kvrrp(cols.data(), rows2.data(), owner.data(), near_cols ? near_cols->data() : nullptr,
           near_proc ? near_proc->data() : nullptr, near_rows ? near_rows->data() : nullptr, n, m, p);
  EXPECT_EQ(rows, rows2);
  Pairs out;
  for (int i = 0; i < n; ++i)
    for (int k = rows2[i]; k < rows2[i + 1]; ++k) {
      // Columns stay in the lower triangle and rise strictly within a row. The second check
      // matters because the set below would silently swallow a repeated pair.
      EXPECT_LE(cols[k], i);
      if (k > rows2[i]) {
        EXPECT_LT(cols[k - 1], cols[k]);
      }
      out.insert({i, cols[k]});
    }
  return out;
}

TEST(QmPairShares, FourAtomsOfTwoProcesses) {
  const ivec owner = {0, 0, 1, 1};
  // The ten pairs split five and five. Of the four cross pairs, process 0 takes (2,1) and (3,1),
  // process 1 takes (2,0) and (3,0).
  EXPECT_EQ(share(owner, nullptr, nullptr, nullptr, 2, 0), (Pairs{{0, 0}, {1, 0}, {1, 1}, {2, 1}, {3, 1}}));
  EXPECT_EQ(share(owner, nullptr, nullptr, nullptr, 2, 1), (Pairs{{2, 0}, {2, 2}, {3, 0}, {3, 2}, {3, 3}}));
  EXPECT_EQ(share(ivec(4, 0), nullptr, nullptr, nullptr, 1, 0).size(), 10u);
}

TEST(QmPairShares, EveryPairOnceOverAllProcesses) {
  const int n = 13;
  std::mt19937 g(5);
  for (int m = 1; m <= 8; ++m) {
    ivec owner(n);
    // Owners are drawn at random, so processes may own unequal numbers of atoms, or none when m is
    // large.
    for (int a = 0; a < n; ++a) owner[a] = static_cast<int>(g() % m);
    // A near list with the diagonal, each near pair named for a process.
    ivec near_cols, near_proc, near_rows = {0};
    // The condition reduces to i and j being equal modulo 5, so the list is symmetric: (5,0) gives
    // 35 and (0,5) gives 15, both divisible by 5.
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j)
        if (j == i || (i * 7 + j * 3) % 5 == 0) {
          near_cols.push_back(j);
          near_proc.push_back(static_cast<int>((i + j) % m));
        }
      near_rows.push_back(static_cast<int32_t>(near_cols.size()));
    }
    // Only the lower half of the list is kept, to match the i >= j pairs that share returns.
    Pairs near;
    for (int i = 0; i < n; ++i)
      for (int e = near_rows[i]; e < near_rows[i + 1]; ++e)
        if (near_cols[e] <= i) near.insert({i, near_cols[e]});
    std::vector<int> times(n * n, 0), times_far(n * n, 0);
    std::vector<std::vector<int>> cross(m, std::vector<int>(m, 0));
    for (int p = 0; p < m; ++p) {
      for (auto [i, j] : share(owner, nullptr, nullptr, nullptr, m, p)) {
        ++times[i * n + j];
        // Row p, column q counts the pairs between atoms of p and q that p took; the index picks
        // the owner that is not p.
        if (owner[i] != owner[j]) ++cross[p][owner[i] == p ? owner[j] : owner[i]];
      }
      // Without near_proc a near pair belongs to no process, so these counts must end at 0 for
      // near pairs and 1 for the others.
      for (auto [i, j] : share(owner, &near_cols, nullptr, &near_rows, m, p)) {
        EXPECT_EQ(near.count({i, j}), 0u);
        ++times_far[i * n + j];
      }
      for (auto [i, j] : share(owner, &near_cols, &near_proc, &near_rows, m, p))
        if (near.count({i, j})) {
          EXPECT_EQ((i + j) % m, p);
        }
    }
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j) {
        EXPECT_EQ(times[i * n + j], 1) << m << " " << i << "," << j;
        EXPECT_EQ(times_far[i * n + j], near.count({i, j}) ? 0 : 1);
      }
    // An odd number of cross pairs cannot halve, so a difference of one is allowed: five pairs may
    // go three and two.
    for (int p = 0; p < m; ++p)
      for (int q = 0; q < m; ++q) EXPECT_LE(std::abs(cross[p][q] - cross[q][p]), 1) << m << " " << p << q;
  }
}

TEST(QmPairShares, BlockSizesAndStarts) {
  // Atoms of 4, 1 and 9 set-A functions and 1, 0, 4 set-B functions.
  const ivec A = {0, 4, 5, 14}, B = {0, 1, 1, 5};
  const ivec diag_cols = {0, 1, 2}, diag_rows = {0, 1, 2, 3};
  // Without set B a block is a packed triangle over the packed function pairs of its atom: 4
  // functions give 10 pairs and 10*11/2 = 55 values, 9 give 45 and 1035.
  EXPECT_EQ(qm_bnn(nullptr, A.data(), nullptr, diag_cols.data(), diag_rows.data(), 3), 55 + 1 + 45 * 46 / 2);
  const ivec cols = {0, 0, 1, 2}, rows = {0, 1, 3, 4};
  std::vector<double> store(4000);
  std::vector<double*> P(4);
  // The first start is set by the caller; the later ones are checked as distances from it.
  P[0] = store.data();
  const int total = qm_bnn(P.data(), A.data(), B.data(), cols.data(), rows.data(), 3);
  // (0,0): 10*4*1; (1,0): 1*4*1 + 10*1*0; (1,1): 1*1*0; (2,2): 45*9*4.
  EXPECT_EQ(total, 40 + 4 + 0 + 1620);
  EXPECT_EQ(P[1] - P[0], 40);
  EXPECT_EQ(P[2] - P[0], 44);
  // The block of (1,1) is empty because atom 1 has no set-B functions, so the next block starts at
  // the same place.
  EXPECT_EQ(P[3] - P[0], 44);
  const ivec owner = {1, 0, 1};
  std::vector<double*> Q(3, nullptr);
  Q[0] = store.data();
  // qm_b0nn has no process argument and goes by the global Iproc, here the owner of atoms 0 and 2.
  // Atom 1 adds nothing, so Q[2] equals Q[1].
  Iproc = 1;
  EXPECT_EQ(qm_b0nn(Q.data(), A.data(), nullptr, owner.data(), 3), 55 + 45 * 46 / 2);
  EXPECT_EQ(Q[1] - Q[0], 55);
  EXPECT_EQ(Q[2] - Q[0], 55);
  Iproc = 2;  // owns nothing
  EXPECT_EQ(qm_b0nn(Q.data(), A.data(), B.data(), owner.data(), 3), 0);
  for (double* q : Q) EXPECT_EQ(q, store.data());
  // Iproc outlives this test, so it is left at 0 for those that follow.
  Iproc = 0;
}

class QmRadii : public test::RandomSet {};

TEST_F(QmRadii, RadiiAndTheRefusalOfASmallOne) {
  char* b = make("m 1 0 0 0", false);
  const int32_t Z[3] = {8, 1, 6};
  double R[3] = {-1, -1, -1};
  EXPECT_EQ(qm_r0n(R, Z, b, 3), 0);
  for (double r : R) EXPECT_EQ(r, 3.0);
  qmp::setd(qmp::getp(b, qmp::kind::r0), 8 * qmp::type_of(b, 1), 0.4);
  // The marker shows that the call stops at the first radius it refuses: R[1] receives the 0.4,
  // R[2] is never reached.
  R[2] = -1;
  EXPECT_EQ(qm_r0n(R, Z, b, 3), -1);
  EXPECT_EQ(R[1], 0.4);
  EXPECT_EQ(R[2], -1);
  QV_EXPECT_STOP(qm_r0n_stop("QM_N2", Z, b, 3), "QM_N2: element Z = 1 has radius r0 = 0.4 bohr, below 0.5");
  // The QM_N3 set-up stops there too, before any list.
  const double xyz[9] = {0, 0, 0, 1.8, 0, 0, 0, 2.5, 0};
  QmN3Setup s;
  QV_EXPECT_STOP(qm_n3_setup(&s, xyz, Z, b, 3, 0, 1, 1), "QM_N3: element Z = 1 has radius r0 = 0.4 bohr, below 0.5");
  // Electron counts that do not fit: O, H, C with 6 + 1 + 4 valence electrons in 4 + 1 + 4 orbitals.
  struct Bad {
    int charge, mult;
    const char* line;
  };
  // With 11 valence electrons and room for 18, charge 12 leaves -1 and charge -10 gives 21. Charge
  // -7 fills all 18 places, but multiplicity 3 needs 10 electrons of one spin in 9 orbitals. The
  // hydrogen radius is still 0.4 here, so these messages also show that the electron count is
  // tested before the radii.
  for (const Bad& c : {Bad{0, 0, "QM_N3: 11 electrons \\(charge 0\\) in multiplicity 0 do not fit 9 orbitals"},
                       Bad{12, 1, "QM_N3: -1 electrons \\(charge 12\\)"}, Bad{-10, 1, "QM_N3: 21 electrons"},
                       Bad{-7, 3, "QM_N3: 18 electrons \\(charge -7\\) in multiplicity 3"}})
    QV_EXPECT_STOP(qm_n3_setup(&s, xyz, Z, b, 3, c.charge, c.mult, 1), c.line);
  arena_free(b);
}

}  // namespace
}  // namespace qv
