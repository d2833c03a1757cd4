// Readers of the fitted index records (fit_index.hpp).
#include "relativistic/fit_index.hpp"

#include <algorithm>

#include "integrals/two_electron/fit_integral_records.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/record_store.hpp"

namespace qv::rel4 {

namespace fr = fit_records;

// The table holds the first function of each shell plus one closing entry, so entry ns is the
// total.
int FitIndex::N() const { return head[fr::orbital_table_at() + ns]; }
int FitIndex::M() const { return head[fr::fit_table_at(ns) + nfs]; }

int64_t FitIndex::row_functions() const {
  int64_t n = 0;
  for (const FitRow& r : rows) n += r.count;
  return n;
}

// Entry k is the global spinor of the k-th value block of this process, so callers can pair it
// with a running row counter.
std::vector<int> FitIndex::row_spinors() const {
  std::vector<int> local;
  local.reserve(row_functions());
  for (const FitRow& r : rows)
    for (int a = r.first; a < r.first + r.count; ++a) local.push_back(a);
  return local;
}

FitIndex read_fit_index(const char* name, bool columns) {
  FitIndex x;
  int32_t two[2];
  disk_read(name, 0, two, sizeof two);
  x.ns = two[0], x.nfs = two[1];
  // The shell blocks start where the header ends, so this word count also gives the byte offset of
  // the first block.
  x.head.resize(fr::shell_blocks_at(x.ns, x.nfs));
  disk_read(name, 0, x.head.data(), 4 * int64_t(x.head.size()));
  const int32_t* sf = x.head.data() + fr::orbital_table_at();
  const int32_t* ff = x.head.data() + fr::fit_table_at(x.ns);
  const int m = x.head[fr::owned_count_at(x.ns, x.nfs)];
  // Blocks have a fixed stride whatever their list lengths; the counts inside tell how much of
  // each is filled.
  const int64_t words = columns ? fr::shell_block_words(x.ns, x.nfs) : fr::orbital_shell_words(x.nfs);
  std::vector<int32_t> blk(words);
  int64_t at = 4 * int64_t(x.head.size());
  for (int o = 0; o < m; ++o, at += 4 * words) {
    disk_read(name, at, blk.data(), 4 * words);
    FitRow r;
    const int s = x.head[fr::owned_at(x.ns, x.nfs) + o];
    r.first = sf[s], r.count = sf[s + 1] - sf[s];
    const int32_t* fl = columns ? blk.data() + fr::fit_list_at(x.ns) : blk.data() + 1;
    const int kf = columns ? blk[fr::fit_count_at(x.ns)] : blk[0];
    r.fit_shells.assign(fl, fl + kf);
    // Shells expand to functions in list order, which the value blocks follow: with offsets 0, 1,
    // 4, listed shell 1 gives functions 1, 2, 3.
    for (int t = 0; t < kf; ++t)
      for (int f = ff[fl[t]]; f < ff[fl[t] + 1]; ++f) r.fits.push_back(f);
    if (columns)
      for (int t = 0; t < blk[fr::orbital_count_at()]; ++t) {
        const int c = blk[fr::orbital_list_at() + t];
        for (int b = sf[c]; b < sf[c + 1]; ++b) r.columns.push_back(b);
      }
    x.rows.push_back(std::move(r));
  }
  return x;
}

int fit_batch(int64_t values, int most) {
  uint64_t room = 0;
  memm(&room, 0, 'm');
  // A process without rows passes values = 0, hence the divisor's floor of 1. With room 1000 and
  // values 10, 1000 / 160 gives 6, cut to 4 if most is 4.
  int32_t batch = int32_t(std::clamp<int64_t>(int64_t(room / uint64_t(16 * std::max<int64_t>(values, 1))), 1,
                                              std::max(most, 1)));
  mpi_message(&batch, 1, kMsgInt32, 0, '<');
  mpi_message(&batch, 1, kMsgInt32, 0, 'b');
  return batch;
}

}  // namespace qv::rel4
