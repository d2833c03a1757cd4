// The sorts of the sparse half transform on 1 to 4 processes (on 4 one
// process holds no atom and no block and still takes part): every element
// of the block-form record found at its place in the local per-orbital
// form, nothing else there; the distributed blocks of the owned orbitals
// against the dense transform of the unscreened integrals (threshold 0);
// each orbital owned once; the round trip Pmon_sort(Pmno_sort(.)) of
// Rmno_sort(Rmon_sort(.)) giving back every process's record bit for bit;
// and the local sort and its reverse with so little memory that they go in
// several windows, equal to the one-window results.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "control/runtime/arena.hpp"
#include "control/runtime/message.hpp"
#include "control/runtime/process.hpp"
#include "scf/local/sparse_sorts.hpp"
#include "scf/local/sparse_transforms.hpp"
#include "scf/ri/fitted_fixture.hpp"

namespace qv {
namespace {

using sparse::HalfIndex;
using sparse::SortedIndex;

// Position of global function f in the compressed space of a list, or -1.
int64_t place(const std::vector<int32_t>& off, const int32_t* list, int n, int f) {
  int64_t w = 0;
  for (int k = 0; k < n; ++k) {
    if (f >= off[list[k]] && f < off[list[k] + 1]) return w + f - off[list[k]];
    w += off[list[k] + 1] - off[list[k]];
  }
  return -1;
}

double sum_squares(const std::vector<double>& v) {
  double s = 0.0;
  for (double x : v) s += x * x;
  return s;
}

double everywhere(double x) {
  mpi_message(&x, 1, kMsgDouble, 0, '+');
  mpi_message(&x, 1, kMsgDouble, 0, 'b');
  return x;
}

struct Case {
  double thr;
  int first, no;
};
const Case kCases[] = {{0.0, 0, 24}, {0.1, 2, 9}};

class SparseSorts : public FittedRecords, public testing::WithParamInterface<Case> {};

TEST_P(SparseSorts, LocalAndDistributedFormsAndTheirReverses) {
  const Case c = GetParam();
  le_RmnnCno("Rman", "Iman", "VMNN", "IMNN", "C", c.first, c.thr, c.no);
  le_Rmon_sort("Rmna", "Imna", "Rman", "Iman");
  le_Rmno_sort("RMNa", "IMNa", "Rmna", "Imna");
  const HalfIndex h = sparse::read_half_index("Iman");
  const SortedIndex s = sparse::read_sorted_index("Imna", false);
  const SortedIndex d = sparse::read_sorted_index("IMNa", true);
  const std::vector<double> R = read_doubles("Rman", 0, h.doubles());
  const std::vector<double> L = read_doubles("Rmna", 0, s.start[c.no]);
  const std::vector<double> D = read_doubles("RMNa", 0, d.start[d.nown]);
  if (Nproc == 4) {
    int empty = h.nB == 0;
    mpi_message(&empty, 1, kMsgInt32, 0, '+');
    mpi_message(&empty, 1, kMsgInt32, 0, 'b');
    EXPECT_GE(empty, 1) << "some process should hold no block";
  }

  // Block form into local form: each element at its place.
  double worst = 0.0;
  int64_t at = 0;
  for (int b = 0; b < h.nB; ++b)
    for (int l = 0; l < h.nf(b); ++l)
      for (int t = 0; t < h.ocount[b]; ++t) {
        const int o = h.olist[b * h.no + t];
        const int64_t row = place(s.off, s.alist.data() + o * s.nA, s.acount[o], h.off[h.blk[b]] + l);
        ASSERT_GE(row, 0);
        int64_t col = 0;
        for (int k = 0; k < h.mcount[b]; ++k) {
          const int fb = h.mlist[b * h.nM + k];
          for (int f = h.moff[fb]; f < h.moff[fb + 1]; ++f, ++col, ++at) {
            const int64_t m = place(s.moff, s.mlist.data() + o * s.nM, s.mcount[o], f);
            ASSERT_GE(m, 0);
            worst = std::max(worst, std::fabs(L[s.start[o] + row * s.U(o) + m] - R[at]));
          }
        }
      }
  EXPECT_EQ(at, int64_t(R.size()));
  EXPECT_EQ(worst, 0.0);
  EXPECT_NEAR(sum_squares(L), sum_squares(R), 1e-13 * sum_squares(R));  // nothing but the slices

  // Every orbital owned once; the distributed form holds what the local forms hold.
  EXPECT_EQ(everywhere(d.nown), double(c.no));
  EXPECT_NEAR(everywhere(sum_squares(D)), everywhere(sum_squares(L)), 1e-12 * everywhere(sum_squares(L)));
  if (Nproc == 1) {
    EXPECT_EQ(D, L);
  }
  if (c.thr == 0.0) {
    // Owned blocks against the dense transform (the integrals screened at 1e-13).
    double dd = 0.0;
    for (int k = 0; k < d.nown; ++k) {
      const int o = d.orb[k];
      const std::vector<double> half = dense_half(eri_, C_, n_, m_, c.first + o);
      int64_t row = 0;
      for (int ka = 0; ka < d.acount[k]; ++ka) {
        const int a = d.alist[k * d.nA + ka];
        for (int nu = d.off[a]; nu < d.off[a + 1]; ++nu, ++row) {
          int64_t col = 0;
          for (int km = 0; km < d.mcount[k]; ++km) {
            const int fb = d.mlist[k * d.nM + km];
            for (int f = d.moff[fb]; f < d.moff[fb + 1]; ++f, ++col)
              dd = std::max(dd, std::fabs(D[d.start[k] + row * d.U(k) + col] - half[f * n_ + nu]));
          }
        }
      }
    }
    EXPECT_LT(dd, 1e-9);
  }

  // The reverses: back to the local form, then to the block form, exactly.
  disk_alloc("Pmna", 8 * s.start[c.no]);
  disk_alloc("Pman", 8 * h.doubles());
  le_Pmno_sort("RMNa", "IMNa", "Pmna", "Imna");
  EXPECT_EQ(read_doubles("Pmna", 0, s.start[c.no]), L);
  le_Pmon_sort("Pmna", "Imna", "Pman", "Iman");
  EXPECT_EQ(read_doubles("Pman", 0, h.doubles()), R);

  // Several windows: leave free only a quarter of the data beside the reserve.
  const int64_t M = m_;
  uint64_t free_bytes = 0;
  memm(&free_bytes, 0, 'm');
  int64_t big = 1;
  for (int o = 0; o < c.no; ++o) big = std::max(big, s.start[o + 1] - s.start[o]);
  const int64_t keep = 8 * (M * c.no + std::max(s.start[c.no] / 4, big) + 128);
  void* hold = memm(nullptr, free_bytes - uint64_t(keep), 1);
  le_Rmon_sort("Rmna2", "Imna2", "Rman", "Iman");
  memm(hold, 0, -1);
  EXPECT_EQ(read_doubles("Rmna2", 0, s.start[c.no]), L);
  int64_t held = 1;
  for (int b = 0; b < h.nB; ++b) held = std::max(held, h.slice(b) * h.nf(b));
  memm(&free_bytes, 0, 'm');
  hold = memm(nullptr, free_bytes - uint64_t(8 * (big + std::max(h.doubles() / 3, held) + 128)), 1);
  disk_alloc("Pman2", 8 * h.doubles());
  le_Pmon_sort("Rmna", "Imna", "Pman2", "Iman");
  memm(hold, 0, -1);
  EXPECT_EQ(read_doubles("Pman2", 0, h.doubles()), R);
}

INSTANTIATE_TEST_SUITE_P(Thresholds, SparseSorts, testing::ValuesIn(kCases));

}  // namespace
}  // namespace qv
