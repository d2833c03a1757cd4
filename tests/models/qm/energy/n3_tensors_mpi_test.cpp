// The stored QM_N3 tensors over 1, 2 and 3 processes: every block of a
// process's k share equals the block of the same atom pair built here over
// all pairs on one process, the on-site set-0 blocks with the three-centre
// terms over the g list (which change them).
#include "models/qm/energy/n3/n3_tensors.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "models/qm/energy/n2/n2_setup.hpp"
#include "models/qm/energy/n3/n3_setup.hpp"
#include "models/qm/energy/pairs/pair_shares.hpp"
#include "models/qm/energy_terms/random_set.hpp"
#include "models/qm/fock/tensor_stores_n.hpp"
#include "models/qm/sparse/sparse_layout.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

class QmN3TensorsMpi : public test::RandomSet {};

// Block e of the list runs from table[e] to table[e + 1], all in one allocation. qm_bnn runs
// twice: with a null table it gives the total size, then it fills in the pointers. The extra last
// entry marks the end, so the last block's length also comes from a pointer difference. An empty
// total still allocates one double.
double** blocks(const int32_t* A, const int32_t* B, const QmN2Pattern& l, int n) {
  double** table = arena_alloc<double*>(int64_t{l.count()} + 1);
  const int size = qm_bnn(nullptr, A, B, l.cols.data(), l.rows.data(), n);
  table[0] = arena_alloc<double>(size > 0 ? size : 1);
  qm_bnn(table, A, B, l.cols.data(), l.rows.data(), n);
  table[l.count()] = table[0] + size;
  return table;
}

// Position of pair (i, j) in the list, which is also its index in the block tables; -1 when the
// list lacks it.
int entry(const QmN2Pattern& l, int i, int j) {
  for (int e = l.rows[i]; e < l.rows[i + 1]; ++e)
    if (l.cols[e] == j) return e;
  return -1;
}

TEST_F(QmN3TensorsMpi, ShareBlocksEqualThoseOverAllPairs) {
  char* qd = make("m 1 K 0 fo 0", true);  // every "r0" 3 bohr
  const int n = 9;
  std::vector<int32_t> Z(n);
  std::vector<double> xyz;
  for (int a = 0; a < n; ++a) {
    Z[a] = a % 3 == 0 ? 8 : a % 3 == 1 ? 1 : 6;
    xyz.insert(xyz.end(), {2.8 * a, 0.8 * std::sin(1.1 * a), 0.5 * std::cos(0.7 * a)});
  }
  QmN3Setup s;
  const bool quiet = master && !std::getenv("QV_SHOW");
  if (quiet) testing::internal::CaptureStdout();
  qm_n3_setup(&s, xyz.data(), Z.data(), qd, n, 0, 1, 1);
  if (quiet) testing::internal::GetCapturedStdout();
  // Without set-1 functions the R1 comparison below would have nothing to compare.
  ASSERT_GT(s.N1, 0);
  const int32_t *o0 = s.off0.data(), *o1 = s.off1.data();
  // The lower triangle with its diagonal: row i holds columns 0 to i, so n = 9 gives 45 pairs.
  QmN2Pattern all;
  all.rows.assign(n + 1, 0);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j <= i; ++j) all.cols.push_back(j);
    all.rows[i + 1] = static_cast<int32_t>(all.cols.size());
  }
  // The g list holds both orders of a pair and the diagonal once, so a complete one would have 2 *
  // 45 - 9 = 81 entries.
  ASSERT_LT(s.g.count(), 2 * all.count() - n);  // some pairs lie beyond the g list

  QmN3Tensors t;
  qm_n3_tensors(&t, xyz.data(), Z.data(), qd, s);
  double** A0 = blocks(o0, nullptr, all, n);
  double** A1 = blocks(o0, o1, all, n);
  double** B0 = blocks(o0, nullptr, all, n);  // on-site blocks without the g list
  SparseBlockMatrix* A6 = qm_n2_matrix(all, o0, n);
  const int32_t *ac = all.cols.data(), *ar = all.rows.data();
  // Only this call gets the g list; A0 and B0 otherwise have the same input, so they differ by the
  // three-centre terms alone.
  qm_Rn(A0, xyz.data(), Z.data(), qd, ac, ar, s.g.cols.data(), s.g.rows.data(), 0, n, 1);
  qm_Rn(A1, xyz.data(), Z.data(), qd, ac, ar, nullptr, nullptr, 1, n, 1);
  qm_Rn(B0, xyz.data(), Z.data(), qd, ac, ar, nullptr, nullptr, 0, n, 1);
  qm_R6n(A6->table, xyz.data(), Z.data(), qd, ac, ar, n, 1);

  // Largest change those terms make in any on-site block. Were it negligible, the R0 comparison
  // could not tell whether the share included them.
  double three = 0.0;
  for (int i = 0; i < n; ++i) {
    const int a = entry(all, i, i);
    for (double* p = A0[a]; p < A0[a + 1]; ++p) three = std::fmax(three, std::fabs(*p - B0[a][p - A0[a]]));
  }
  EXPECT_GT(three, 1e-6);

  int far = 0;
  for (int i = 0; i < n; ++i)
    for (int e = s.k.rows[i]; e < s.k.rows[i + 1]; ++e) {
      const int j = s.k.cols[e], a = entry(all, i, j);
      ASSERT_GE(a, 0);
      // Counts share pairs outside the g list, to show that the stored tensors reach beyond it.
      far += entry(s.g, i, j) < 0;
      for (double** const* T : {&t.R0, &t.R1}) {
        double** M = *T;
        double** R = T == &t.R0 ? A0 : A1;
        ASSERT_EQ(M[e + 1] - M[e], R[a + 1] - R[a]) << i << " " << j;
        // Exact equality, no tolerance: a block must not depend on which process built it or on
        // the other pairs in its list.
        for (int64_t q = 0; q < M[e + 1] - M[e]; ++q) EXPECT_EQ(M[e][q], R[a][q]) << i << " " << j << " " << q;
      }
      const int64_t size = int64_t{o0[i + 1] - o0[i]} * (o0[j + 1] - o0[j]);
      for (int64_t q = 0; q < size; ++q) EXPECT_EQ(t.R6->table[e][q], A6->table[a][q]) << i << " " << j;
    }
  // One process's share may hold no far pair, so only the sum over all processes is tested, on the
  // master.
  int far_all = far;
  mpi_message(&far_all, 1, kMsgInt32, 0, '+');
  if (master) {
    EXPECT_GT(far_all, 0);
  }
  arena_free(t.R0);
  arena_free(qd);
}

}  // namespace
}  // namespace qv
