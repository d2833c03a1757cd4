// Reads of a record in place against the copies of disk_read; the batches
// of a half transform with screened and reordered fit lists against a
// plain transform of the same values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "kernel_fixture.hpp"
#include "integrals/two_electron/fit_integral_records.hpp"
#include "scf/ri/fit_blocks.hpp"
#include "scf/ri/fitted_exchange.hpp"

namespace qv {
namespace {

TEST_F(FittedKernel, RecordDoublesInPlaceOrCopied) {
  const std::vector<double> v = waves(0.5, 40);
  put("pad", std::vector<double>(3, 1.0));
  put("r", v);
  std::vector<double> buffer(10, -1.0);
  const double* x = fit::read_doubles("r", 8 * 5, buffer.data(), 10);
  EXPECT_NE(x, buffer.data()) << "a memory store shows the record in place";
  for (int t = 0; t < 10; ++t) EXPECT_EQ(x[t], v[5 + t]);
  EXPECT_EQ(buffer, std::vector<double>(10, -1.0));
  std::vector<double> spare;
  EXPECT_EQ(fit::read_doubles("r", 8 * 5, spare, 10), x);
  EXPECT_TRUE(spare.empty()) << "nothing to copy, nothing held";
  // A record starting off the alignment of a double is copied.
  disk_free("r");
  disk_write("odd", 0, "abc", 3);
  put("r", v);
  const double* y = fit::read_doubles("r", 0, buffer.data(), 10);
  EXPECT_EQ(y, buffer.data());
  for (int t = 0; t < 10; ++t) EXPECT_EQ(y[t], v[t]);
  const double* z = fit::read_doubles("r", 8 * 30, spare, 10);
  ASSERT_GE(spare.size(), 10u);
  EXPECT_EQ(z, spare.data());
  for (int t = 0; t < 10; ++t) EXPECT_EQ(z[t], v[30 + t]);
}

// Three orbital shells (1, 3, 2 functions) and three fit shells (2, 3, 1):
// the first block (shell 2) lists fit shells 2 and 0, out of order, the
// second (shell 0) every fit shell in order, so that both the scattered and
// the whole-row reads are taken.
TEST_F(FittedKernel, HalfTransformBatchesWithScreenedFitLists) {
  namespace fr = fit_records;
  const int ns = 3, nfs = 3, no = 2;
  const std::vector<int32_t> off = {0, 1, 4, 6}, fitoff = {0, 2, 5, 6};
  const int64_t n = 6, m = 6;
  const std::vector<std::vector<int32_t>> orbital_lists = {{0, 2}, {0, 1, 2}}, fit_lists = {{2, 0}, {0, 1, 2}};
  const std::vector<int32_t> shells = {2, 0};
  std::vector<int32_t> index(fr::index_words(ns, nfs, 2), 0);
  index[0] = ns;
  index[1] = nfs;
  for (int s = 0; s <= ns; ++s) index[fr::orbital_table_at() + s] = off[s];
  for (int s = 0; s <= nfs; ++s) index[fr::fit_table_at(ns) + s] = fitoff[s];
  index[fr::owned_count_at(ns, nfs)] = 2;
  for (int b = 0; b < 2; ++b) {
    index[fr::owned_at(ns, nfs) + b] = shells[b];
    int32_t* e = index.data() + fr::shell_blocks_at(ns, nfs) + b * fr::shell_block_words(ns, nfs);
    e[fr::orbital_count_at()] = int32_t(orbital_lists[b].size());
    for (size_t k = 0; k < orbital_lists[b].size(); ++k) e[fr::orbital_list_at() + k] = orbital_lists[b][k];
    e[fr::fit_count_at(ns)] = int32_t(fit_lists[b].size());
    for (size_t k = 0; k < fit_lists[b].size(); ++k) e[fr::fit_list_at(ns) + k] = fit_lists[b][k];
  }
  disk_write("Is", 0, index.data(), 4 * int64_t(index.size()));
  // Values per block and function of its shell: T x U, (mu, f) at mu U + f.
  const std::vector<double> C = waves(0.9, no * n);
  std::vector<double> values, ref(m * 3 * no, 0.0);  // ref[(l no + o) m + f]
  int l = 0;
  for (int b = 0; b < 2; ++b) {
    const std::vector<int> rows = functions(off, orbital_lists[b].data(), int(orbital_lists[b].size()));
    const std::vector<int> cols = functions(fitoff, fit_lists[b].data(), int(fit_lists[b].size()));
    for (int i = off[shells[b]]; i < off[shells[b] + 1]; ++i, ++l)
      for (size_t t = 0; t < rows.size(); ++t)
        for (size_t f = 0; f < cols.size(); ++f) {
          const double v = wave(0.1 * i + 0.3, int64_t(t * 13 + f));
          values.push_back(v);
          for (int o = 0; o < no; ++o) ref[(l * no + o) * m + cols[f]] += v * C[o * n + rows[t]];
        }
  }
  put("Vs", values);
  put("Cs", C);
  riRmon("Hs", "Is", "Vs", "Cs", 0, no, 1);
  const fit::HalfRecord r = fit::read_half("Hs", no);
  EXPECT_EQ(r.own, (std::vector<int32_t>{4, 5, 0}));
  std::vector<double> whole(ref.size(), -1.0), one(m * 3, -1.0), batch(ref.size(), -1.0);
  fit::fill_by_function("Hs", r, whole.data(), no, 0, no);
  for (size_t k = 0; k < ref.size(); ++k) EXPECT_NEAR(whole[k], ref[k], 1e-14) << k;
  // The second orbital alone, and the orbital-major batch: the same values.
  fit::fill_by_function("Hs", r, one.data(), no, 1, 1);
  fit::fill_batch("Hs", r, batch.data(), no, 0, no);
  for (int64_t k = 0; k < 3; ++k)
    for (int64_t f = 0; f < m; ++f) {
      EXPECT_EQ(one[k * m + f], whole[(k * no + 1) * m + f]);
      for (int o = 0; o < no; ++o) EXPECT_EQ(batch[(o * 3 + k) * m + f], whole[(k * no + o) * m + f]);
    }
  // Kept values: those of the record, which is written as riRmon writes it.
  double* held = riRmon_held("Hs2", "Is", "Vs", "Cs", 0, no);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(std::vector<double>(held, held + whole.size()), whole);
  std::vector<double> again(whole.size(), -1.0);
  fit::fill_by_function("Hs2", r, again.data(), no, 0, no);
  EXPECT_EQ(again, whole);
  arena_free(held);
}

}  // namespace
}  // namespace qv
