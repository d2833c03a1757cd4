// Sorted sparse three-index blocks (sparse_sorts.hpp).
//
// The block form holds, per held basis block and function, an orbital x fit
// slice; the local form holds per orbital a (basis function x fit function)
// block over the basis blocks whose held block lists the orbital and the
// union of their fit rows, so every slice element has exactly one place and
// the two forms hold the same numbers. The distributed form gathers each
// orbital's pieces on one owner (divide_np keeps it where most of its data
// is), and its reverse cuts them out there and sends them home, each in one
// exchange per pair of processes rather than messages per orbital (every
// process waiting on the slowest of each orbital); every basis block is
// held by one process, so the pieces never overlap and cutting them out
// again gives back each piece exactly.
// Sizes in doubles are int64 throughout; the weights handed to divide_np
// saturate at the int32 range (they only rank the owners).
// Tests: tests/scf/local/sparse_sorts_mpi_test.cpp (against the block-form
// record element by element; the round trips exact; two windows; 1 to 4
// processes, one owning no atom).
#include "scf/local/sparse_sorts.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

#include "numlib/numerics/index_arrays.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_access.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"
#include "scf/ri/sparse_lists.hpp"

namespace qv {

namespace {

using sparse::HalfIndex;
using sparse::SortedIndex;

constexpr char kTimerRmon[] = "Rmon_sort";
constexpr char kTimerRmno[] = "Rmno_sort";
constexpr char kTimerPmno[] = "Pmno_sort";
constexpr char kTimerPmon[] = "Pmon_sort";

// Functions of list[0 .. n-1] before block x, or -1 when x is not listed.
int64_t width_before(const int32_t* off, const int32_t* list, int n, int x) {
  int64_t w = 0;
  for (int k = 0; k < n && list[k] <= x; ++k) {
    if (list[k] == x) return w;
    w += off[list[k] + 1] - off[list[k]];
  }
  return -1;
}

// move_ni1 that counts the source functions it placed.
int64_t place_row(double* dst, const double* src, const int32_t* moff, const int32_t* dst_fit, const int32_t* src_fit,
                  int n_dst, int n_src) {
  int64_t placed = 0, s_at = 0, d_at = 0;
  int k = 0;
  for (int j = 0; j < n_src; ++j) {
    const int f = src_fit[j];
    const int w = moff[f + 1] - moff[f];
    while (k < n_dst && dst_fit[k] < f) d_at += moff[dst_fit[k] + 1] - moff[dst_fit[k]], ++k;
    if (k < n_dst && dst_fit[k] == f) {
      copy(dst + d_at, src + s_at, w);
      placed += w;
    }
    s_at += w;
  }
  return placed;
}

[[noreturn]] void list_fault(const char* sort, int orbital, int block) {
  std::printf(" %s: orbital %d has no place for basis block %d in its lists\n", sort, orbital, block);
  std::fflush(stdout);
  stop();
}

// Free arena doubles less a reserve and the block's own bookkeeping, within
// 0 .. cap.
int64_t window_doubles(int64_t reserve, int64_t cap) {
  uint64_t free_bytes = 0;
  memm(&free_bytes, 0, 'm');
  const int64_t w = static_cast<int64_t>(free_bytes / 8) - reserve - 64;
  return std::max<int64_t>(0, std::min(w, cap));
}

// The list message of one orbital: basis list padded to nA and its count,
// fit list padded to nM and its count.
std::vector<int32_t> list_message(const SortedIndex& s, int k) {
  std::vector<int32_t> m(s.nA + s.nM + 2, 0);
  for (int j = 0; j < s.acount[k]; ++j) m[j] = s.alist[int64_t{k} * s.nA + j];
  m[s.nA] = s.acount[k];
  for (int j = 0; j < s.mcount[k]; ++j) m[s.nA + 1 + j] = s.mlist[int64_t{k} * s.nM + j];
  m[s.nA + s.nM + 1] = s.mcount[k];
  return m;
}

int64_t message_doubles(const int32_t* m, const SortedIndex& s) {
  return count_ni(s.off.data(), m, m[s.nA]) * count_ni(s.moff.data(), m + s.nA + 1, m[s.nA + s.nM + 1]);
}

int64_t largest_block(const SortedIndex& s) {
  int64_t big = 1;
  for (int k = 0; k < s.nown; ++k) big = std::max(big, s.start[k + 1] - s.start[k]);
  return big;
}

// One exchange with each other process, pairs (p, p xor t) for t = 1, 2,
// ...: every step a matching, the lower process sending first, so the
// blocking messages cannot wait on each other. with(q, lower) runs the
// exchange with q.
template <class Exchange>
void each_pair(const Exchange& with) {
  int span = 1;
  while (span < Nproc) span *= 2;
  for (int t = 1; t < span; ++t) {
    const int q = Iproc ^ t;
    if (q < Nproc) with(q, Iproc < q);
  }
}

// Sends out to q and receives in from q, the lower process first; empty
// messages are not sent (both sides know the counts).
template <class T>
void swap_with(int q, bool lower, T* out, int64_t n_out, T* in, int64_t n_in, int type) {
  const auto send = [&] {
    if (n_out > 0) mpi_message(out, n_out, type, q, 's');
  };
  const auto receive = [&] {
    if (n_in > 0) mpi_message(in, n_in, type, q, 'r');
  };
  if (lower) {
    send();
    receive();
  } else {
    receive();
    send();
  }
}

// The list messages of this process's pieces of the orbitals q owns.
std::vector<int32_t> lists_for(const SortedIndex& s, const std::vector<int32_t>& owner, int q) {
  std::vector<int32_t> lists;
  for (int o = 0; o < s.no; ++o)
    if (owner[o] == q) {
      const std::vector<int32_t> m = list_message(s, o);
      lists.insert(lists.end(), m.begin(), m.end());
    }
  return lists;
}

}  // namespace

void move_ni1(double* dst, const double* src, const int32_t* moff, const int32_t* dst_fit, const int32_t* src_fit,
              int n_dst, int n_src) {
  place_row(dst, src, moff, dst_fit, src_fit, n_dst, n_src);
}

void insert_Rmn(double* dst, const double* src, const int32_t* moff, const int32_t* off, const int32_t* dst_fit,
                const int32_t* dst_basis, const int32_t* src_fit, const int32_t* src_basis, int n_dst_fit,
                int n_dst_basis, int n_src_fit, int n_src_basis) {
  const int64_t Ud = count_ni(moff, dst_fit, n_dst_fit), Us = count_ni(moff, src_fit, n_src_fit);
  int64_t s_row = 0, d_row = 0;
  int k = 0;
  for (int j = 0; j < n_src_basis; ++j) {
    const int a = src_basis[j];
    const int nf = off[a + 1] - off[a];
    while (k < n_dst_basis && dst_basis[k] < a) d_row += off[dst_basis[k] + 1] - off[dst_basis[k]], ++k;
    if (k < n_dst_basis && dst_basis[k] == a)
      for (int l = 0; l < nf; ++l)
        place_row(dst + (d_row + l) * Ud, src + (s_row + l) * Us, moff, dst_fit, src_fit, n_dst_fit, n_src_fit);
    s_row += nf;
  }
}

void insert_Rmo(double* window, const double* slice, const SortedIndex& s, const HalfIndex& h, int b, int nu,
                int first, int last) {
  const int blk = h.blk[b];
  const int64_t Ub = h.U(b);
  const int32_t* bfit = h.mlist.data() + int64_t{b} * h.nM;
  for (int t = 0; t < h.ocount[b]; ++t) {
    const int o = h.olist[int64_t{b} * h.no + t];
    if (o < first || o >= last) continue;
    const int64_t row = width_before(s.off.data(), s.alist.data() + int64_t{o} * s.nA, s.acount[o], blk);
    if (row < 0) list_fault(kTimerRmon, o, blk);
    const int64_t Uo = s.U(o);
    double* dst = window + (s.start[o] - s.start[first]) + (row + nu) * Uo;
    if (place_row(dst, slice + t * Ub, s.moff.data(), s.mlist.data() + int64_t{o} * s.nM, bfit, s.mcount[o],
                  h.mcount[b]) != Ub)
      list_fault(kTimerRmon, o, blk);
  }
}

void insert_Pmn(double* window, const double* block, const SortedIndex& s, const HalfIndex& h, int o, int b0, int b1,
                const int64_t* at) {
  const int32_t* obasis = s.alist.data() + int64_t{o} * s.nA;
  const int32_t* ofit = s.mlist.data() + int64_t{o} * s.nM;
  const int64_t Uo = s.U(o);
  for (int b = b0; b < b1; ++b) {
    const int32_t* orbitals = h.olist.data() + int64_t{b} * h.no;
    const int32_t* hit = std::lower_bound(orbitals, orbitals + h.ocount[b], o);
    if (hit == orbitals + h.ocount[b] || *hit != o) continue;
    const int64_t j = hit - orbitals;
    const int blk = h.blk[b];
    const int64_t row = width_before(s.off.data(), obasis, s.acount[o], blk);
    if (row < 0) list_fault(kTimerPmon, o, blk);
    const int64_t Ub = h.U(b);
    double* base = window + (at[b] - at[b0]);
    for (int l = 0; l < h.nf(b); ++l)
      move_ni1(base + (l * h.ocount[b] + j) * Ub, block + (row + l) * Uo, s.moff.data(),
               h.mlist.data() + int64_t{b} * h.nM, ofit, h.mcount[b], s.mcount[o]);
  }
}

void le_Rmon_sort(const char* out_values, const char* out_index, const char* values, const char* index) {
  timer(kTimerRmon, '-');
  const HalfIndex h = sparse::read_half_index(index);
  SortedIndex s;
  s.no = s.nown = h.no;
  s.nA = h.nA;
  s.nM = h.nM;
  s.off = h.off;
  s.moff = h.moff;
  s.orb.resize(h.no);
  for (int o = 0; o < h.no; ++o) s.orb[o] = o;
  s.alist.assign(int64_t{h.no} * h.nA + 1, 0);
  s.mlist.assign(int64_t{h.no} * h.nM + 1, 0);
  s.acount.assign(h.no + 1, 0);
  s.mcount.assign(h.no + 1, 0);
  if (h.nB > 0 && h.no > 0) {
    index_Rno(s.alist.data(), s.acount.data(), h.olist.data(), h.ocount.data(), h.blk.data(), h.nB, h.nA, h.no);
    index_Rmo(s.mlist.data(), s.mcount.data(), h.mlist.data(), h.mcount.data(), h.olist.data(), h.ocount.data(), h.nM,
              h.no, h.nB);
  }
  s.start.assign(h.no + 1, 0);
  for (int o = 0; o < h.no; ++o) s.start[o + 1] = s.start[o] + s.T(o) * s.U(o);
  sparse::write_sorted_index(out_index, s, false);
  disk_alloc(out_values, 8 * s.start[h.no]);
  const int64_t M = h.moff[h.nM];
  const int64_t W = window_doubles(M * h.no, s.start[h.no]);
  double* window = arena_alloc<double>(W + M * h.no + 1);
  double* slice = window + W;
  for (int first = 0; first < h.no;) {
    int last = first;
    while (last < h.no && s.start[last + 1] - s.start[first] <= W) ++last;
    if (last == first) {
      std::printf(" %s: the memory left holds %lld doubles, orbital %d needs %lld\n", kTimerRmon,
                  static_cast<long long>(W), first, static_cast<long long>(s.start[first + 1] - s.start[first]));
      std::fflush(stdout);
      stop();
    }
    clear(window, s.start[last] - s.start[first], 0.0);
    int64_t at = 0;
    for (int b = 0; b < h.nB; ++b)
      for (int l = 0; l < h.nf(b); ++l, at += h.slice(b)) {
        const void* v = h.slice(b) > 0 ? disk_view(values, 8 * at, 8 * h.slice(b), alignof(double)) : nullptr;
        if (!v) read_doubles(values, at, slice, h.slice(b));
        insert_Rmo(window, v ? static_cast<const double*>(v) : slice, s, h, b, l, first, last);
      }
    write_doubles(out_values, s.start[first], window, s.start[last] - s.start[first]);
    first = last;
  }
  arena_free(window);
  timer(kTimerRmon, '+');
}

void le_Rmno_sort(const char* out_values, const char* out_index, const char* values, const char* index) {
  timer(kTimerRmno, '-');
  const SortedIndex s = sparse::read_sorted_index(index, false);
  const int no = s.no;
  // Owners from the piece sizes.
  std::vector<int32_t> W(int64_t{no} * Nproc + 1, 0), owner(no + 1, 0);
  for (int o = 0; o < no; ++o)
    W[int64_t{Iproc} * no + o] = static_cast<int32_t>(
        std::min<int64_t>(s.start[o + 1] - s.start[o], std::numeric_limits<int32_t>::max()));
  if (no > 0) {
    mpi_message(W.data(), int64_t{no} * Nproc, kMsgInt32, 0, '+');
    if (master) divide_np(W.data(), owner.data(), no, Nproc);
    mpi_message(owner.data(), no, kMsgInt32, 0, 'b');
  }
  // The union lists over the processes.
  SortedIndex u = s;
  if (no > 0) {
    reduce_index(u.alist.data(), u.acount.data(), s.alist.data(), s.acount.data(), s.nA, no);
    reduce_index(u.mlist.data(), u.mcount.data(), s.mlist.data(), s.mcount.data(), s.nM, no);
  }
  SortedIndex d;
  d.no = no;
  d.nA = s.nA;
  d.nM = s.nM;
  d.off = s.off;
  d.moff = s.moff;
  d.start.push_back(0);
  int64_t big = 1;
  for (int o = 0; o < no; ++o) {
    big = std::max(big, u.T(o) * u.U(o));
    if (owner[o] != Iproc) continue;
    d.orb.push_back(o);
    d.acount.push_back(u.acount[o]);
    d.mcount.push_back(u.mcount[o]);
    d.alist.insert(d.alist.end(), u.alist.begin() + int64_t{o} * s.nA, u.alist.begin() + int64_t{o + 1} * s.nA);
    d.mlist.insert(d.mlist.end(), u.mlist.begin() + int64_t{o} * s.nM, u.mlist.begin() + int64_t{o + 1} * s.nM);
    d.start.push_back(d.start.back() + u.T(o) * u.U(o));
  }
  d.nown = static_cast<int>(d.orb.size());
  sparse::write_sorted_index(out_index, d, true);
  disk_alloc(out_values, 8 * d.start.back());
  // Owned blocks start from zeros; each process's pieces are placed into
  // them (they never overlap, so the order of arrival does not matter). They
  // are assembled in the arena when all of them fit, written once at the
  // end; else each piece goes into its block in the record (a read and a
  // write of the whole block per piece).
  std::vector<int> slot(no, -1);
  for (int k = 0; k < d.nown; ++k) slot[d.orb[k]] = k;
  const int64_t owned = d.start.back();
  double* held = window_doubles(0, owned) == owned ? arena_alloc<double>(owned + 1) : nullptr;
  // An orbital whose union lists are this process's own (the unions hold
  // them, so equal counts suffice) has no piece elsewhere: its block is the
  // piece, copied as it stands (on one process, every orbital).
  const auto whole = [&](int o) { return s.acount[o] == u.acount[o] && s.mcount[o] == u.mcount[o]; };
  std::vector<double> block(held ? 1 : big, 0.0);
  if (held)
    clear(held, owned, 0.0);
  else
    for (int k = 0; k < d.nown; ++k)
      if (!whole(d.orb[k])) write_doubles(out_values, d.start[k], block.data(), d.start[k + 1] - d.start[k]);
  const int L = s.nA + s.nM + 2;
  const auto place = [&](int o, const int32_t* m, const double* from) {
    if (message_doubles(m, s) == 0) return;
    const int64_t at = d.start[slot[o]], n = u.T(o) * u.U(o);
    double* to = held ? held + at : block.data();
    if (!held) read_doubles(out_values, at, to, n);
    insert_Rmn(to, from, s.moff.data(), s.off.data(), u.mlist.data() + int64_t{o} * s.nM,
               u.alist.data() + int64_t{o} * s.nA, m + s.nA + 1, m, u.mcount[o], u.acount[o], m[s.nA + s.nM + 1],
               m[s.nA]);
    if (!held) write_doubles(out_values, at, to, n);
  };
  std::vector<double> piece;
  for (int o = 0; o < no; ++o) {
    if (owner[o] != Iproc) continue;
    if (whole(o)) {
      const int64_t at = d.start[slot[o]], n = s.start[o + 1] - s.start[o];
      if (held)
        read_doubles(values, s.start[o], held + at, n);
      else if (n > 0)
        disk_copy(out_values, values, 8 * at, 8 * s.start[o], 8 * n);
      continue;
    }
    piece.resize(std::max<int64_t>(s.start[o + 1] - s.start[o], 1));
    read_doubles(values, s.start[o], piece.data(), s.start[o + 1] - s.start[o]);
    place(o, list_message(s, o).data(), piece.data());
  }
  // What goes from p to q: the lists of p's pieces of every orbital q
  // owns, then the pieces.
  int mine = 0;
  for (int o = 0; o < no; ++o) mine += owner[o] == Iproc ? 1 : 0;
  std::vector<int32_t> lists_in(static_cast<size_t>(std::max(mine * L, 1)));
  std::vector<double> out, in;
  each_pair([&](int q, bool lower) {
    std::vector<int32_t> lists_out = lists_for(s, owner, q);
    out.clear();
    for (int o = 0; o < no; ++o) {
      if (owner[o] != q) continue;
      const int64_t n = s.start[o + 1] - s.start[o], at = static_cast<int64_t>(out.size());
      out.resize(at + n);
      read_doubles(values, s.start[o], out.data() + at, n);
    }
    swap_with(q, lower, lists_out.data(), static_cast<int64_t>(lists_out.size()), lists_in.data(), int64_t{mine} * L,
              kMsgInt32);
    int64_t total = 0;
    for (int k = 0; k < mine; ++k) total += message_doubles(lists_in.data() + int64_t{k} * L, s);
    in.resize(std::max<int64_t>(total, 1));
    swap_with(q, lower, out.data(), static_cast<int64_t>(out.size()), in.data(), total, kMsgDouble);
    int64_t at = 0;
    int k = 0;
    for (int o = 0; o < no; ++o) {
      if (owner[o] != Iproc) continue;
      const int32_t* m = lists_in.data() + int64_t{k} * L;
      place(o, m, in.data() + at);
      at += message_doubles(m, s);
      ++k;
    }
  });
  if (held) {
    write_doubles(out_values, 0, held, owned);
    arena_free(held);
  }
  timer(kTimerRmno, '+');
}

void le_Pmno_sort(const char* values, const char* index, const char* local_values, const char* local_index) {
  timer(kTimerPmno, '-');
  const SortedIndex d = sparse::read_sorted_index(index, true);
  const SortedIndex s = sparse::read_sorted_index(local_index, false);
  const int no = s.no;
  std::vector<int32_t> owner(no + 1, 0);
  for (int k = 0; k < d.nown; ++k) owner[d.orb[k]] = Iproc;
  if (no > 0) {
    mpi_message(owner.data(), no, kMsgInt32, 0, '+');
    mpi_message(owner.data(), no, kMsgInt32, 0, 'b');
  }
  const int L = s.nA + s.nM + 2;
  // The owned blocks where they lie when the store is in memory, else one
  // read per cut.
  const int64_t owned = d.start[d.nown];
  const void* view = owned > 0 ? disk_view(values, 0, 8 * owned, alignof(double)) : nullptr;
  const double* held = static_cast<const double*>(view);
  std::vector<double> block(held ? 1 : largest_block(d));
  // The piece over the lists m cut out of owned block k (the union lists).
  const auto cut = [&](int k, const int32_t* m, double* piece) {
    const double* from = held ? held + d.start[k] : block.data();
    if (!held) read_doubles(values, d.start[k], block.data(), d.start[k + 1] - d.start[k]);
    clear(piece, message_doubles(m, s), 0.0);
    insert_Rmn(piece, from, s.moff.data(), s.off.data(), m + s.nA + 1, m, d.mlist.data() + int64_t{k} * d.nM,
               d.alist.data() + int64_t{k} * d.nA, m[s.nA + s.nM + 1], m[s.nA], d.mcount[k], d.acount[k]);
  };
  std::vector<double> out, in;
  for (int k = 0; k < d.nown; ++k) {
    const int o = d.orb[k];
    const int64_t n = s.start[o + 1] - s.start[o];
    if (s.acount[o] == d.acount[k] && s.mcount[o] == d.mcount[k]) {
      // The whole block is this process's piece (as in le_Rmno_sort).
      if (n > 0) disk_copy(local_values, values, 8 * s.start[o], 8 * d.start[k], 8 * n);
      continue;
    }
    out.resize(std::max<int64_t>(n, 1));
    cut(k, list_message(s, o).data(), out.data());
    write_doubles(local_values, s.start[o], out.data(), n);
  }
  // Each pair of processes exchanges once: the lists of the pieces each
  // holds of the other's orbitals, then those pieces cut out and sent back.
  std::vector<int32_t> lists_in(static_cast<size_t>(std::max(d.nown * L, 1)));
  each_pair([&](int q, bool lower) {
    std::vector<int32_t> lists_out = lists_for(s, owner, q);
    swap_with(q, lower, lists_out.data(), static_cast<int64_t>(lists_out.size()), lists_in.data(),
              int64_t{d.nown} * L, kMsgInt32);
    int64_t n_out = 0, n_in = 0;
    for (int k = 0; k < d.nown; ++k) n_out += message_doubles(lists_in.data() + int64_t{k} * L, s);
    for (int o = 0; o < no; ++o)
      if (owner[o] == q) n_in += s.start[o + 1] - s.start[o];
    out.resize(std::max<int64_t>(n_out, 1));
    in.resize(std::max<int64_t>(n_in, 1));
    int64_t at = 0;
    for (int k = 0; k < d.nown; ++k) {
      const int32_t* m = lists_in.data() + int64_t{k} * L;
      cut(k, m, out.data() + at);
      at += message_doubles(m, s);
    }
    swap_with(q, lower, out.data(), n_out, in.data(), n_in, kMsgDouble);
    at = 0;
    for (int o = 0; o < no; ++o) {
      if (owner[o] != q) continue;
      write_doubles(local_values, s.start[o], in.data() + at, s.start[o + 1] - s.start[o]);
      at += s.start[o + 1] - s.start[o];
    }
  });
  timer(kTimerPmno, '+');
}

void le_Pmon_sort(const char* values, const char* index, const char* block_values, const char* block_index) {
  timer(kTimerPmon, '-');
  const HalfIndex h = sparse::read_half_index(block_index);
  const SortedIndex s = sparse::read_sorted_index(index, false);
  std::vector<int64_t> at(h.nB + 1, 0);
  for (int b = 0; b < h.nB; ++b) at[b + 1] = at[b] + h.slice(b) * h.nf(b);
  const int64_t big = largest_block(s);
  const int64_t W = window_doubles(big, at[h.nB]);
  double* window = arena_alloc<double>(W + big + 1);
  double* block = window + W;
  for (int b0 = 0; b0 < h.nB;) {
    int b1 = b0;
    while (b1 < h.nB && at[b1 + 1] - at[b0] <= W) ++b1;
    if (b1 == b0) {
      std::printf(" %s: the memory left holds %lld doubles, block %d needs %lld\n", kTimerPmon,
                  static_cast<long long>(W), b0, static_cast<long long>(at[b0 + 1] - at[b0]));
      std::fflush(stdout);
      stop();
    }
    clear(window, at[b1] - at[b0], 0.0);
    for (int o = 0; o < s.no; ++o) {
      read_doubles(values, s.start[o], block, s.start[o + 1] - s.start[o]);
      insert_Pmn(window, block, s, h, o, b0, b1, at.data());
    }
    write_doubles(block_values, at[b0], window, at[b1] - at[b0]);
    b0 = b1;
  }
  arena_free(window);
  timer(kTimerPmon, '+');
}

}  // namespace qv
