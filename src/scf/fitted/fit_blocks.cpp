// Block reading of the three-index records and the batch-size agreement.
// Tests: tests/scf/fitted/fitted_exchange_test.cpp.
#include "scf/fitted/fit_blocks.hpp"

#include <algorithm>
#include <vector>

#include "control/runtime/arena.hpp"
#include "control/runtime/message.hpp"
#include "control/runtime/process.hpp"
#include "control/runtime/record_store.hpp"
#include "integrals/two_electron/fit_integral_records.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"

namespace qv::fit {

namespace fr = fit_records;

// Reads per-process three-index records from the store and supplies the collective steps that
// combine the pieces. read_header turns the leading words into a Header whose accessors index one
// word vector, and read_half adds the fit lists and byte offsets with which fill_batch later
// fetches just the orbitals of one batch. The pairwise functions exchange shares delimited by
// Nproc + 1 offsets, such as slot_offsets derives from owner_order. Every process must enter a
// collective function with matching sizes, or the messages do not pair up.
const int32_t* Header::first() const { return words.data() + fr::orbital_table_at(); }
const int32_t* Header::fit_first() const { return words.data() + fr::fit_table_at(ns); }
int Header::shell(int b) const { return words[fr::owned_at(ns, nfs) + b]; }
int Header::width(int b) const { return first()[shell(b) + 1] - first()[shell(b)]; }
int64_t Header::header_bytes() const { return 4 * fr::shell_blocks_at(ns, nfs); }
const int32_t* Header::entry(int b) const {
  return words.data() + fr::shell_blocks_at(ns, nfs) + int64_t{b} * fr::shell_block_words(ns, nfs);
}

Header read_header(const char* record, bool entries) {
  Header h;
  int32_t two[2];
  // The first two words fix the length of the head. The block count lies inside the head, so the
  // entries can be sized only after a second read.
  disk_read(record, 0, two, sizeof two);
  h.ns = two[0];
  h.nfs = two[1];
  const int64_t head = fr::shell_blocks_at(h.ns, h.nfs);
  h.words.resize(head);
  disk_read(record, 0, h.words.data(), 4 * head);
  h.nblk = h.words[fr::owned_count_at(h.ns, h.nfs)];
  if (entries) {
    h.words.resize(fr::index_words(h.ns, h.nfs, h.nblk));
    if (h.nblk > 0) disk_read(record, 4 * head, h.words.data() + head, 4 * (int64_t(h.words.size()) - head));
  }
  h.n = h.first()[h.ns];
  h.m = h.fit_first()[h.nfs];
  for (int b = 0; b < h.nblk; ++b) h.L += h.width(b);
  return h;
}

int list_functions(const int32_t* shells, int k, const int32_t* first, std::vector<int32_t>& out) {
  int count = 0;
  // With first = {0, 1, 4, 6} and shells {0, 2} this appends 0, 4, 5 and returns 3. Earlier
  // contents of out stay.
  for (int j = 0; j < k; ++j)
    for (int f = first[shells[j]]; f < first[shells[j] + 1]; ++f, ++count) out.push_back(f);
  return count;
}

HalfRecord read_half(const char* half, int no) {
  HalfRecord r;
  r.h = read_header(half, false);
  r.fits.resize(r.h.nblk);
  r.at.resize(r.h.nblk);
  int64_t pos = r.h.header_bytes();
  std::vector<int32_t> list(r.h.nfs + 1);
  for (int b = 0; b < r.h.nblk; ++b) {
    // The list occupies nfs + 1 words however few shells it names (count first), so with nfs = 3
    // the matrices start 16 bytes further on.
    disk_read(half, pos, list.data(), 4 * (int64_t{r.h.nfs} + 1));
    pos += 4 * (int64_t{r.h.nfs} + 1);
    list_functions(list.data() + 1, list[0], r.h.fit_first(), r.fits[b]);
    r.at[b] = pos;
    const int w = r.h.width(b);
    for (int i = 0; i < w; ++i) r.own.push_back(r.h.first()[r.h.shell(b)] + i);
    pos += 8 * int64_t{w} * no * int64_t(r.fits[b].size());
  }
  return r;
}

void fill_batch(const char* half, const HalfRecord& r, double* buffer, int no, int o0, int cnt) {
  const int64_t m = r.h.m, L = r.h.L;
  std::fill(buffer, buffer + int64_t{cnt} * m * L, 0.0);
  std::vector<double> rows;
  int64_t l = 0;
  for (int b = 0; b < r.h.nblk; ++b) {
    const int64_t u = r.fits[b].size(), w = r.h.width(b);
    rows.resize(std::max<int64_t>(1, cnt * u));
    // l advances even when the block lists no fit functions, so that later blocks still land in
    // their own columns; the skipped columns keep the zeros of the fill.
    for (int64_t i = 0; i < w; ++i, ++l) {
      if (u == 0) continue;
      // On disk the fit index runs fastest, then the orbital, then the own function, so cnt
      // orbitals of one own function are a single contiguous read.
      disk_read(half, r.at[b] + 8 * (i * no + o0) * u, rows.data(), 8 * cnt * u);
      for (int64_t o = 0; o < cnt; ++o) {
        double* col = buffer + (o * L + l) * m;
        for (int64_t f = 0; f < u; ++f) col[r.fits[b][f]] = rows[o * u + f];
      }
    }
  }
}

int batch_size(int64_t per_orbital, int count) {
  int32_t nb = std::max(count, 1);
  if (per_orbital > 0) {
    uint64_t free_bytes = 0;
    memm(&free_bytes, 0, 'm');
    // With 80000 free bytes and 3000 doubles per orbital this gives 10000 / 3000 = 3. A quotient
    // of 0 is raised to 1, so the batch size is never zero.
    const int64_t fit = static_cast<int64_t>(free_bytes / 8) / per_orbital;
    nb = static_cast<int32_t>(std::clamp<int64_t>(fit, 1, std::max(count, 1)));
  }
  mpi_message(&nb, 1, kMsgInt32, 0, '<');
  mpi_message(&nb, 1, kMsgInt32, 0, 'b');
  return nb;
}

void fit_block_sums(double* Y, const double* V, int64_t m, int64_t w, int cnt, double* Z) {
  (void)Z;
  const int64_t block = m * w;
  // Integer division spreads the remainder: 5 blocks over 3 processes start at 0, 1, 3 and end at
  // 5. A share may be empty when cnt < Nproc.
  auto from = [cnt](int q) { return int64_t{q} * cnt / Nproc; };
  for (int q = 0; q < Nproc; ++q) mpi_message(Y + from(q) * block, (from(q + 1) - from(q)) * block, kMsgDouble, q, '+');
  const int64_t mine = from(Iproc + 1) - from(Iproc);
  if (mine > 0 && block > 0) {
    // The process's blocks are consecutive columns: V^-1, unpacked once, goes
    // through them in products of a few hundred columns, so that it is not
    // re-read for every block (the values are those of one product per block).
    std::vector<double> full(m * m);
    submat(const_cast<double*>(V), full.data(), int(m), int(m), kStorePacked, 0, 0, int(m), int(m), 1);
    // For w = 5 a group is 96 blocks, or 480 columns; for w above 480 the quotient is 0 and one
    // block is taken at a time. The test on block above rules out w = 0.
    const int64_t group = std::max<int64_t>(1, 480 / w);
    std::vector<double> out(std::min(group, mine) * block);
    for (int64_t b = from(Iproc); b < from(Iproc + 1); b += group) {
      const int64_t g = std::min(group, from(Iproc + 1) - b);
      mulmm(full.data(), Y + b * block, out.data(), int(m), int(m), int(g * w), 1.0, 0.0, kStoreFull, kStoreFull,
            kStoreFull);
      // The product goes to scratch first because its input is the very part of Y that is
      // overwritten here.
      std::copy(out.begin(), out.begin() + g * block, Y + b * block);
    }
  }
  for (int q = 0; q < Nproc; ++q) mpi_message(Y + from(q) * block, (from(q + 1) - from(q)) * block, kMsgDouble, q, 'b');
}

namespace {

// The partner of process x in round r of the circle schedule over P
// processes (a P-th, absent process makes an odd count even); -1: none.
int round_partner(int x, int r, int P) {
  // For P = 4, round 1 pairs 0 with 2 and 1 with 3. For P = 3 the schedule is the same, but
  // partner 3 does not exist, so process 1 gets -1 and sits the round out.
  const int Q = P + (P & 1);  // even
  int y;
  if (x == Q - 1) {
    y = r;
  } else {
    // The second addition keeps the remainder non-negative when x > 2r. A process that would meet
    // itself takes the last one, Q - 1, instead, which matches the branch above.
    y = ((2 * r - x) % (Q - 1) + (Q - 1)) % (Q - 1);
    if (y == x) y = Q - 1;
  }
  return y < P ? y : -1;
}

// One matched exchange: the lower rank sends first.
void swap_with(int partner, double* out, int64_t nout, double* in, int64_t nin) {
  // The two sides must act in opposite order: if both sent first and a send waited for its
  // receive, neither would go on.
  if (Iproc < partner) {
    mpi_message(out, nout, kMsgDouble, partner, 's');
    mpi_message(in, nin, kMsgDouble, partner, 'r');
  } else {
    mpi_message(in, nin, kMsgDouble, partner, 'r');
    mpi_message(out, nout, kMsgDouble, partner, 's');
  }
}

}  // namespace

void pairwise_reduce(double* Y, const std::vector<int64_t>& at) {
  if (Nproc == 1) return;
  auto size = [&](int q) { return at[q + 1] - at[q]; };
  const int rounds = Nproc + (Nproc & 1) - 1;
  std::vector<double> in(std::max<int64_t>(1, size(Iproc)));
  double* mine = Y + at[Iproc];
  for (int r = 0; r < rounds; ++r) {
    const int p = round_partner(Iproc, r, Nproc);
    if (p < 0) continue;
    // What goes out is the partner's share, never the own one, so the partial sums growing in mine
    // are not passed on and no contribution is counted twice.
    swap_with(p, Y + at[p], size(p), in.data(), size(Iproc));
    for (int64_t t = 0; t < size(Iproc); ++t) mine[t] += in[t];
  }
}

void pairwise_gather(double* Y, const std::vector<int64_t>& at) {
  const int rounds = Nproc + (Nproc & 1) - 1;
  for (int r = 0; r < rounds && Nproc > 1; ++r) {
    const int p = round_partner(Iproc, r, Nproc);
    if (p >= 0) swap_with(p, Y + at[Iproc], at[Iproc + 1] - at[Iproc], Y + at[p], at[p + 1] - at[p]);
  }
}

OwnerOrder owner_order(int k0, int cnt) {
  OwnerOrder o;
  o.start.assign(Nproc + 1, 0);
  for (int q = 0; q < Nproc; ++q) {
    o.start[q] = int(o.orbital.size());
    // Starts at the first k >= k0 with k mod Nproc = q. For k0 = 5, cnt = 4 and three processes
    // the order is 6, 7, 5, 8 with start = 0, 1, 2, 4.
    for (int k = k0 + ((q - k0 % Nproc) + Nproc) % Nproc; k < k0 + cnt; k += Nproc) o.orbital.push_back(k);
  }
  o.start[Nproc] = int(o.orbital.size());
  return o;
}

std::vector<int64_t> slot_offsets(const OwnerOrder& o, int64_t hm) {
  std::vector<int64_t> at(Nproc + 1);
  for (int q = 0; q <= Nproc; ++q) at[q] = o.start[q] * hm;
  return at;
}

void pairwise_block_sums(double* Y, int64_t block, int cnt) {
  std::vector<int64_t> at(Nproc + 1);
  // Dividing before multiplying by block keeps the offsets on block boundaries: cnt = 5, three
  // processes and block = 10 give 0, 10, 30, 50.
  for (int q = 0; q <= Nproc; ++q) at[q] = int64_t{q} * cnt / Nproc * block;
  pairwise_reduce(Y, at);
  pairwise_gather(Y, at);
}

Owners gather_owners(const std::vector<int32_t>& own) {
  Owners o;
  std::vector<int64_t> count(Nproc, 0);
  count[Iproc] = int64_t(own.size());
  // Each process has filled its own entry and left zeros elsewhere, so the sum followed by the
  // broadcast gives everyone the whole table; cols is gathered the same way.
  mpi_message(count.data(), Nproc, kMsgInt64, 0, '+');
  mpi_message(count.data(), Nproc, kMsgInt64, 0, 'b');
  o.at.assign(Nproc + 1, 0);
  for (int q = 0; q < Nproc; ++q) {
    o.at[q + 1] = o.at[q] + count[q];
    o.widest = std::max(o.widest, count[q]);
  }
  o.cols.assign(std::max<int64_t>(1, o.at[Nproc]), 0);
  std::copy(own.begin(), own.end(), o.cols.begin() + o.at[Iproc]);
  mpi_message(o.cols.data(), o.at[Nproc], kMsgInt32, 0, '+');
  mpi_message(o.cols.data(), o.at[Nproc], kMsgInt32, 0, 'b');
  o.cols.resize(o.at[Nproc]);
  return o;
}

}  // namespace qv::fit
