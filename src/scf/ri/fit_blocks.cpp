// Block reading of the three-index records, the batch-size agreement, the
// inverse metric as prepared panels of the matrix product, and the sums of
// fit vectors over the processes by pairwise messages.
// Tests: tests/scf/ri/fitted_exchange_test.cpp, fit_blocks_test.cpp,
// fitted_mpi_test.cpp.
#include "scf/ri/fit_blocks.hpp"

#include <algorithm>
#include <vector>

#include "integrals/two_electron/fit_integral_records.hpp"
#include "numlib/numerics/factorisation.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "scf/ri/metric_factor.hpp"

namespace qv::fit {

namespace fr = fit_records;

// These accessors compute their pointers from words on each call, so a pointer taken before words
// is resized must not be used afterwards.
const int32_t* Header::first() const { return words.data() + fr::orbital_table_at(); }
const int32_t* Header::fit_first() const { return words.data() + fr::fit_table_at(ns); }
int Header::shell(int b) const { return words[fr::owned_at(ns, nfs) + b]; }
int Header::width(int b) const { return first()[shell(b) + 1] - first()[shell(b)]; }
int64_t Header::header_bytes() const { return 4 * fr::shell_blocks_at(ns, nfs); }
// Valid only after read_header with entries set; otherwise words ends where the first entry would
// begin.
const int32_t* Header::entry(int b) const {
  return words.data() + fr::shell_blocks_at(ns, nfs) + int64_t{b} * fr::shell_block_words(ns, nfs);
}

// The offset counts bytes and n counts doubles. The caller must use the returned pointer, because
// buffer stays untouched when the view succeeds.
const double* read_doubles(const char* record, int64_t offset, double* buffer, int64_t n) {
  if (const void* v = disk_view(record, offset, 8 * n, alignof(double))) return static_cast<const double*>(v);
  disk_read(record, offset, buffer, 8 * n);
  return buffer;
}

// The result may point into spare, so the next call with the same spare can overwrite or
// reallocate it.
const double* read_doubles(const char* record, int64_t offset, std::vector<double>& spare, int64_t n) {
  if (const void* v = disk_view(record, offset, 8 * n, alignof(double))) return static_cast<const double*>(v);
  if (int64_t(spare.size()) < n) spare.resize(n);
  disk_read(record, offset, spare.data(), 8 * n);
  return spare.data();
}

Header read_header(const char* record, bool entries) {
  Header h;
  // The first two words size the tables, the tables give the block count, and only then is the
  // length of the entries known.
  int32_t two[2];
  disk_read(record, 0, two, sizeof two);
  h.ns = two[0];
  h.nfs = two[1];
  const int64_t head = fr::shell_blocks_at(h.ns, h.nfs);
  h.words.resize(head);
  disk_read(record, 0, h.words.data(), 4 * head);
  h.nblk = h.words[fr::owned_count_at(h.ns, h.nfs)];
  if (entries) {
    // Growing words keeps the header already read, so the second read fetches just the words
    // behind it.
    h.words.resize(fr::index_words(h.ns, h.nfs, h.nblk));
    if (h.nblk > 0) disk_read(record, 4 * head, h.words.data() + head, 4 * (int64_t(h.words.size()) - head));
  }
  // The tables hold running starts with one extra element, so the last one is the total number of
  // functions.
  h.n = h.first()[h.ns];
  h.m = h.fit_first()[h.nfs];
  for (int b = 0; b < h.nblk; ++b) h.L += h.width(b);
  return h;
}

// With first = {0, 1, 4} and shells = {1, 0} this appends 1, 2, 3, 0 and returns 4: the output
// follows the order of the shells and is not sorted.
int list_functions(const int32_t* shells, int k, const int32_t* first, std::vector<int32_t>& out) {
  int count = 0;
  for (int j = 0; j < k; ++j)
    for (int f = first[shells[j]]; f < first[shells[j] + 1]; ++f, ++count) out.push_back(f);
  return count;
}

HalfRecord read_half(const char* half, int no) {
  HalfRecord r;
  r.h = read_header(half, false);
  r.fits.resize(r.h.nblk);
  r.at.resize(r.h.nblk);
  r.whole.resize(r.h.nblk);
  int64_t pos = r.h.header_bytes();
  std::vector<int32_t> list(r.h.nfs + 1);
  for (int b = 0; b < r.h.nblk; ++b) {
    // Every block's list takes nfs + 1 words however few shells it names: the count first, then
    // the shells. The matrices follow directly.
    disk_read(half, pos, list.data(), 4 * (int64_t{r.h.nfs} + 1));
    pos += 4 * (int64_t{r.h.nfs} + 1);
    list_functions(list.data() + 1, list[0], r.h.fit_first(), r.fits[b]);
    r.at[b] = pos;
    r.whole[b] = lists_every_fit_function(r.fits[b], r.h.m);
    const int w = r.h.width(b);
    for (int i = 0; i < w; ++i) r.own.push_back(r.h.first()[r.h.shell(b)] + i);
    // Steps over the block's values without reading them: w = 3, no = 5 and 10 listed functions
    // give 1200 bytes.
    pos += 8 * int64_t{w} * no * int64_t(r.fits[b].size());
  }
  return r;
}

// The order counts as well as the length: for m = 3, {0, 1, 2} passes and {0, 2, 1} does not,
// since whole rows are copied without looking at the list.
bool lists_every_fit_function(const std::vector<int32_t>& fits, int64_t m) {
  if (int64_t(fits.size()) != m) return false;
  for (int64_t f = 0; f < m; ++f)
    if (fits[f] != f) return false;
  return true;
}

void fill_batch(const char* half, const HalfRecord& r, double* buffer, int no, int o0, int cnt) {
  const int64_t m = r.h.m, L = r.h.L;
  // Clearing is needed only if some block leaves rows out; when all are whole, the copies below
  // overwrite every element.
  if (!std::all_of(r.whole.begin(), r.whole.end(), [](char w) { return w != 0; }))
    std::fill(buffer, buffer + int64_t{cnt} * m * L, 0.0);
  std::vector<double> rows;
  int64_t l = 0;
  for (int b = 0; b < r.h.nblk; ++b) {
    const int64_t u = r.fits[b].size(), w = r.h.width(b);
    for (int64_t i = 0; i < w; ++i, ++l) {
      if (u == 0) continue;
      // The record keeps all orbitals of one function together, so a batch is one contiguous piece
      // per function. With no = 10, u = 4, i = 2 and o0 = 3 it starts 92 doubles into the block.
      const double* x = read_doubles(half, r.at[b] + 8 * (i * no + o0) * u, rows, cnt * u);
      for (int64_t o = 0; o < cnt; ++o) {
        // Here the functions run inside the orbitals, the reverse of the record, so l must keep
        // counting across blocks, including those with empty lists.
        double* col = buffer + (o * L + l) * m;
        if (r.whole[b])
          std::copy_n(x + o * u, u, col);
        else
          for (int64_t f = 0; f < u; ++f) col[r.fits[b][f]] = x[o * u + f];
      }
    }
  }
}

void fill_by_function(const char* half, const HalfRecord& r, double* buffer, int no, int o0, int cnt) {
  const int64_t m = r.h.m;
  std::vector<double> rows;
  double* out = buffer;
  for (int b = 0; b < r.h.nblk; ++b) {
    const int64_t u = r.fits[b].size(), w = r.h.width(b);
    if (r.whole[b]) {
      // With all orbitals in the batch, record and buffer have the same layout for the block. A
      // partial batch has unwanted orbitals between its functions and needs one read for each.
      if (cnt == no) {
        disk_read(half, r.at[b], out, 8 * w * no * m);
      } else {
        for (int64_t i = 0; i < w; ++i)
          disk_read(half, r.at[b] + 8 * (i * no + o0) * m, out + i * cnt * m, 8 * cnt * m);
      }
      out += w * cnt * m;
      continue;
    }
    std::fill(out, out + w * cnt * m, 0.0);
    for (int64_t i = 0; i < w; ++i) {
      if (u > 0) {
        const double* x = read_doubles(half, r.at[b] + 8 * (i * no + o0) * u, rows, cnt * u);
        for (int64_t o = 0; o < cnt; ++o)
          for (int64_t f = 0; f < u; ++f) out[o * m + r.fits[b][f]] = x[o * u + f];
      }
      // Advances for an empty list too, so its columns stay zero and later functions still land in
      // their places.
      out += cnt * m;
    }
  }
}

int batch_size(int64_t per_orbital, int count) {
  int32_t nb = std::max(count, 1);
  if (per_orbital > 0) {
    uint64_t free_bytes = 0;
    memm(&free_bytes, 0, 'm');
    // For example, 8,000,000 free bytes and 300,000 doubles per orbital give 1,000,000 / 300,000 =
    // 3 orbitals.
    const int64_t fit = static_cast<int64_t>(free_bytes / 8) / per_orbital;
    nb = static_cast<int32_t>(std::clamp<int64_t>(fit, 1, std::max(count, 1)));
  }
  // The minimum is formed on the master and then broadcast. Processes with different batch sizes
  // would make different numbers of collective calls.
  mpi_message(&nb, 1, kMsgInt32, 0, '<');
  mpi_message(&nb, 1, kMsgInt32, 0, 'b');
  return nb;
}

int64_t metric_panel_doubles(int64_t m) { return std::max<int64_t>(mulmm_left_doubles(int(m), int(m)), 1); }

void pack_metric(const double* V, int64_t m, double* panels) {
  mulmm_pack_left(V, int(m), int(m), kStorePacked, panels);
}

Metric read_inverse_metric(const char* record, int64_t m) {
  Metric V;
  V.m = m;
  const int64_t packed = std::max<int64_t>(1, packed_size(m));
  // The first element tells a factor from an inverse. It is broadcast so that every process takes
  // the same branch and the collective calls below match.
  double first = 0.0;
  if (master && m > 0) disk_read(record, 0, &first, 8);
  mpi_message(&first, 1, kMsgDouble, 0, 'b');
  if (m > 0 && holds_factor(&first)) {
    V.factor = true;
    V.data = arena_alloc<double>(packed);
    if (master) disk_read(record, 0, V.data, 8 * packed_size(m));
    mpi_message(V.data, packed_size(m), kMsgDouble, 0, 'b');
    flip_pivots(V.data, m);
    return V;
  }
  uint64_t free_bytes = 0;
  memm(&free_bytes, 0, 'm');
  // The triangle and the panels exist side by side while packing, so the test covers both
  // together.
  int32_t room = 8 * (metric_panel_doubles(m) + packed) <= int64_t(free_bytes / 2) ? 1 : 0;
  // The minimum is 1 only if every process has room, so all of them use the same form.
  mpi_message(&room, 1, kMsgInt32, 0, '<');
  mpi_message(&room, 1, kMsgInt32, 0, 'b');
  V.panels = room != 0;
  if (V.panels) V.data = arena_alloc<double>(metric_panel_doubles(m));
  double* T = arena_alloc<double>(packed);
  if (master) disk_read(record, 0, T, 8 * packed_size(m));
  mpi_message(T, packed_size(m), kMsgDouble, 0, 'b');
  if (!V.panels) {
    // The triangle itself becomes the result here, so it must not be freed as it is after packing.
    V.data = T;
    return V;
  }
  pack_metric(T, m, V.data);
  arena_free(T);
  return V;
}

void metric_times(const Metric& V, const double* Y, double* Z, int64_t w) {
  const int n = int(V.m);
  if (V.factor) {
    // The solve takes its output before its input, the opposite of the products below.
    trislv_blocked(V.data, Z, Y, n, int(w));
    return;
  }
  if (!V.panels) {
    mulmm(V.data, Y, Z, n, n, int(w), 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
    return;
  }
  mulmm_packed_left(V.data, Y, Z, n, n, int(w), 1.0, 0.0, kStoreFull, kStoreFull);
}

int exchange_rounds() {
  // The limit is a power of two so that p ^ r reaches every pair. With five processes it is 8:
  // processes 3 and 4 meet only in round 7, which a limit of 5 would miss.
  int r = 1;
  while (r < Nproc) r <<= 1;
  return r;
}

// Both sides must call this in the same round with matching counts, nout here being nin there. A
// zero count still exchanges a message.
void swap_with(int q, const double* out, int64_t nout, double* in, int64_t nin) {
  if (Iproc < q) {
    mpi_message(const_cast<double*>(out), nout, kMsgDouble, q, 's');
    mpi_message(in, nin, kMsgDouble, q, 'r');
  } else {
    mpi_message(in, nin, kMsgDouble, q, 'r');
    mpi_message(const_cast<double*>(out), nout, kMsgDouble, q, 's');
  }
}

// at[q] .. at[q + 1] - 1: the doubles of Y process q owns. Every process
// sends its part of them to q in pieces (pairwise rounds); q adds them in
// the order of the rounds.
void pairwise_reduce(double* Y, const std::vector<int64_t>& at) {
  double* mine = Y + at[Iproc];
  const int64_t own = at[Iproc + 1] - at[Iproc];
  std::vector<double> in(Nproc > 1 ? kSumPiece : 0);
  for (int r = 1; r < exchange_rounds(); ++r) {
    const int q = Iproc ^ r;
    if (q >= Nproc) continue;
    const int64_t theirs = at[q + 1] - at[q];
    // Both partners see the same maximum, so they make the same number of exchanges. With own =
    // 20000 and theirs = 40000 there are three: nout is 16384, 16384, 7232 and nin is 16384, 3616,
    // 0.
    for (int64_t k = 0; k < std::max(own, theirs); k += kSumPiece) {
      const int64_t nout = std::clamp<int64_t>(theirs - k, 0, kSumPiece);
      const int64_t nin = std::clamp<int64_t>(own - k, 0, kSumPiece);
      // The part sent is still this process's original contribution, since the additions change
      // its own share alone.
      swap_with(q, Y + at[q] + k, nout, in.data(), nin);
      for (int64_t j = 0; j < nin; ++j) mine[k + j] += in[j];
    }
  }
}

// Each owner's doubles to every other process.
void pairwise_gather(double* Y, const std::vector<int64_t>& at) {
  for (int r = 1; r < exchange_rounds(); ++r) {
    const int q = Iproc ^ r;
    // Shares do not overlap, so each is received straight into its final place, whole and without
    // scratch.
    if (q < Nproc) swap_with(q, Y + at[Iproc], at[Iproc + 1] - at[Iproc], Y + at[q], at[q + 1] - at[q]);
  }
}

namespace {

// Owned ranges of count units of size doubles: process q owns units q count / Nproc ..
std::vector<int64_t> owned_units(int64_t count, int64_t size) {
  std::vector<int64_t> at(Nproc + 1);
  // Dividing before multiplying by size keeps every boundary on a whole unit. Ten units over four
  // processes start at 0, 2, 5, 7 and end at 10; with fewer units than processes some ranges are
  // empty.
  for (int q = 0; q <= Nproc; ++q) at[q] = int64_t{q} * count / Nproc * size;
  return at;
}

}  // namespace

void fit_column_sums(double* Y, const Metric& V, int64_t W, double* Z, int64_t z) {
  const int64_t m = V.m;
  const std::vector<int64_t> at = owned_units(W, m);
  pairwise_reduce(Y, at);
  // Turns offsets in doubles back into columns. For m = 0 both bounds are zero, so the division by
  // m inside the loop is never reached.
  for (int64_t c = at[Iproc] / std::max<int64_t>(m, 1); c < at[Iproc + 1] / std::max<int64_t>(m, 1); c += z) {
    const int64_t w = std::min(z, at[Iproc + 1] / m - c);
    metric_times(V, Y + c * m, Z, w);
    // The product cannot be formed in place, so it goes through Z and is copied back before the
    // gather sends it.
    std::copy(Z, Z + w * m, Y + c * m);
  }
  pairwise_gather(Y, at);
}

void fit_block_sums(double* Y, const double* V, int64_t m, int64_t w, int cnt, bool factor) {
  const int64_t block = m * w;
  const std::vector<int64_t> at = owned_units(cnt, block);
  pairwise_reduce(Y, at);
  // An empty block size leaves mine at zero, which also keeps w = 0 away from the division below.
  const int64_t first = block > 0 ? at[Iproc] / block : 0, mine = block > 0 ? at[Iproc + 1] / block - first : 0;
  if (mine > 0) {
    // The process's blocks are consecutive columns: V^-1 goes through them in
    // products of a few hundred columns, so that it is not re-read for every
    // block (the values are those of one product per block).
    const int64_t group = std::max<int64_t>(1, 480 / w);
    // With w = 100 a group is 4 blocks, or 400 columns; a block wider than 480 goes alone. The
    // buffer never exceeds the blocks this process owns.
    std::vector<double> out(std::min(group, mine) * block);
    for (int64_t b = first; b < first + mine; b += group) {
      const int64_t g = std::min(group, first + mine - b);
      if (factor)
        trislv_blocked(V, out.data(), Y + b * block, int(m), int(g * w));
      else
        mulmm(V, Y + b * block, out.data(), int(m), int(m), int(g * w), 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
      std::copy(out.begin(), out.begin() + g * block, Y + b * block);
    }
  }
  pairwise_gather(Y, at);
}

OwnerOrder owner_order(int k0, int cnt) {
  OwnerOrder o;
  o.start.assign(Nproc + 1, 0);
  for (int q = 0; q < Nproc; ++q) {
    o.start[q] = int(o.orbital.size());
    // Starts at the first k >= k0 with k mod Nproc = q; adding Nproc keeps the remainder from
    // being negative. For Nproc = 4, k0 = 6, cnt = 5 the slots hold 8, 9, 6, 10, 7 and start is 0,
    // 1, 2, 4, 5.
    for (int k = k0 + ((q - k0 % Nproc) + Nproc) % Nproc; k < k0 + cnt; k += Nproc) o.orbital.push_back(k);
  }
  o.start[Nproc] = int(o.orbital.size());
  return o;
}

// The result has the form that pairwise_reduce and pairwise_gather expect for at.
std::vector<int64_t> slot_offsets(const OwnerOrder& o, int64_t hm) {
  std::vector<int64_t> at(Nproc + 1);
  for (int q = 0; q <= Nproc; ++q) at[q] = o.start[q] * hm;
  return at;
}

void pairwise_block_sums(double* Y, int64_t block, int cnt) {
  const std::vector<int64_t> at = owned_units(cnt, block);
  // One owner sums each block and then distributes it, so all processes end with identical bits.
  pairwise_reduce(Y, at);
  pairwise_gather(Y, at);
}

Owners gather_owners(const std::vector<int32_t>& own) {
  Owners o;
  std::vector<int64_t> count(Nproc, 0);
  // Each process fills in only its own count and leaves zeros elsewhere, so the sum acts as a
  // gather. The function lists below are collected the same way.
  count[Iproc] = int64_t(own.size());
  mpi_message(count.data(), Nproc, kMsgInt64, 0, '+');
  mpi_message(count.data(), Nproc, kMsgInt64, 0, 'b');
  o.at.assign(Nproc + 1, 0);
  for (int q = 0; q < Nproc; ++q) {
    // Counts of 3, 0 and 2 give at = 0, 3, 3, 5 and widest = 3.
    o.at[q + 1] = o.at[q] + count[q];
    o.widest = std::max(o.widest, count[q]);
  }
  // At least one element is kept during the messages even if no process owns a function; the final
  // resize removes it.
  o.cols.assign(std::max<int64_t>(1, o.at[Nproc]), 0);
  std::copy(own.begin(), own.end(), o.cols.begin() + o.at[Iproc]);
  mpi_message(o.cols.data(), o.at[Nproc], kMsgInt32, 0, '+');
  mpi_message(o.cols.data(), o.at[Nproc], kMsgInt32, 0, 'b');
  o.cols.resize(o.at[Nproc]);
  return o;
}

}  // namespace qv::fit
