// Index records of the sparse local quantities (sparse_records.hpp).
// Tests: tests/scf/local/sparse_transforms_test.cpp (every record is written
// by one kernel and read back by the next).
#include "scf/local/sparse_records.hpp"

#include <cmath>
#include <cstring>

#include "integrals/two_electron/fit_integral_records.hpp"
#include "numlib/numerics/index_arrays.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv::sparse {

namespace fr = fit_records;

namespace {

// Words appended to or taken from one flat int32 array in record order.
struct Words {
  std::vector<int32_t> w;
  size_t at = 0;
  void put(int32_t v) { w.push_back(v); }
  // Takes the first n entries only, so a vector holding spare slots past n still gives the record
  // its exact length; v must hold at least n.
  void put(const std::vector<int32_t>& v, size_t n) { w.insert(w.end(), v.begin(), v.begin() + n); }
  // Unlike the counted put, this writes the whole vector. An offset table must therefore have
  // exactly the length the reader expects, or every field after it shifts.
  void put64(const std::vector<int64_t>& v) {
    for (int64_t x : v) {
      int32_t two[2];
      std::memcpy(two, &x, 8);
      w.push_back(two[0]);
      w.push_back(two[1]);
    }
  }
  // Nothing in the record marks where a field begins: the gets must run in the order of the puts,
  // over words already loaded.
  int32_t get() { return w[at++]; }
  std::vector<int32_t> get(size_t n) {
    std::vector<int32_t> v(w.begin() + at, w.begin() + at + n);
    at += n;
    return v;
  }
  std::vector<int64_t> get64(size_t n) {
    std::vector<int64_t> v(n);
    if (n > 0) std::memcpy(v.data(), w.data() + at, 8 * n);
    at += 2 * n;
    return v;
  }
};

// Loads only the first head words, enough to learn the counts. The read position stays at 0, so
// the header is taken with get before read_more fetches the rest.
Words read_all(const char* name, int64_t head) {
  Words r;
  r.w.resize(head);
  disk_read(name, 0, r.w.data(), 4 * head);
  return r;
}

// Reads the rest of a record whose total word count the header gives.
void read_more(const char* name, Words& r, int64_t total) {
  // total counts the header words too. The resize keeps those already read and the position in
  // them, so only the tail is fetched.
  const int64_t have = static_cast<int64_t>(r.w.size());
  r.w.resize(total);
  if (total > have) disk_read(name, 4 * have, r.w.data() + have, 4 * (total - have));
}

void write_all(const char* name, const Words& r) {
  const int64_t bytes = 4 * static_cast<int64_t>(r.w.size());
  disk_alloc(name, bytes);
  disk_write(name, 0, r.w.data(), bytes);
}

}  // namespace

IntegralIndex read_integral_index(const char* name) {
  int32_t counts[2];
  disk_read(name, 0, counts, 8);
  const int ns = counts[0], nfs = counts[1];
  // The position of the first shell block depends on both counts, hence the separate 8-byte read
  // before this one, which starts again at word 0.
  std::vector<int32_t> head(fr::shell_blocks_at(ns, nfs));
  disk_read(name, 0, head.data(), 4 * static_cast<int64_t>(head.size()));
  IntegralIndex g;
  g.nA = ns;
  g.nM = nfs;
  g.nB = head[fr::owned_count_at(ns, nfs)];
  g.off.assign(head.begin() + fr::orbital_table_at(), head.begin() + fr::orbital_table_at() + ns + 1);
  g.moff.assign(head.begin() + fr::fit_table_at(ns), head.begin() + fr::fit_table_at(ns) + nfs + 1);
  // Sized by nA rather than nB, the slot count a half-transformed record stores for blk; entries
  // past nB stay 0.
  g.blk.assign(ns, 0);
  for (int b = 0; b < g.nB; ++b) g.blk[b] = head[fr::owned_at(ns, nfs) + b];
  const int64_t sw = fr::shell_block_words(ns, nfs);
  std::vector<int32_t> blocks(g.nB * sw);
  if (g.nB > 0) disk_read(name, 4 * fr::shell_blocks_at(ns, nfs), blocks.data(), 4 * g.nB * sw);
  g.acount.resize(g.nB);
  g.mcount.resize(g.nB);
  // Rows keep a fixed stride and are zero past their counts: with nA = 5, the row of block 2
  // starts at entry 10 however few partners blocks 0 and 1 have.
  g.arows.assign(int64_t{g.nB} * ns, 0);
  g.mrows.assign(int64_t{g.nB} * nfs, 0);
  for (int b = 0; b < g.nB; ++b) {
    const int32_t* s = blocks.data() + b * sw;
    g.acount[b] = s[fr::orbital_count_at()];
    g.mcount[b] = s[fr::fit_count_at(ns)];
    std::memcpy(g.arows.data() + int64_t{b} * ns, s + fr::orbital_list_at(), 4 * g.acount[b]);
    std::memcpy(g.mrows.data() + int64_t{b} * nfs, s + fr::fit_list_at(ns), 4 * g.mcount[b]);
  }
  return g;
}

int64_t HalfIndex::U(int b) const { return count_ni(moff.data(), mlist.data() + int64_t{b} * nM, mcount[b]); }

// Size in doubles of the value record: a block with 3 orbitals, 10 fit functions and 2 basis
// functions adds 30 * 2 = 60.
int64_t HalfIndex::doubles() const {
  int64_t s = 0;
  for (int b = 0; b < nB; ++b) s += slice(b) * nf(b);
  return s;
}

HalfIndex read_half_index(const char* name) {
  Words r = read_all(name, 4);
  HalfIndex h;
  h.no = r.get();
  h.nA = r.get();
  h.nM = r.get();
  h.nB = r.get();
  // The sum of the field lengths below plus the 4 header words; a new field must be added here
  // too. For no = 2, nA = 3, nM = 4, nB = 1 it is 4 + 6 + 8 + 6 = 24.
  read_more(name, r, int64_t{h.nM} + 2 * h.nA + int64_t{h.nB} * (h.nM + h.no + 2) + 6);
  h.off = r.get(h.nA + 1);
  h.moff = r.get(h.nM + 1);
  h.blk = r.get(h.nA);
  h.ocount = r.get(h.nB);
  h.mcount = r.get(h.nB);
  h.olist = r.get(int64_t{h.nB} * h.no);
  h.mlist = r.get(int64_t{h.nB} * h.nM);
  return h;
}

void write_half_index(const char* name, const HalfIndex& h) {
  Words r;
  r.put(h.no);
  r.put(h.nA);
  r.put(h.nM);
  r.put(h.nB);
  r.put(h.off, h.nA + 1);
  r.put(h.moff, h.nM + 1);
  // All nA slots are written, so blk must be that long even when fewer blocks are held.
  r.put(h.blk, h.nA);
  r.put(h.ocount, h.nB);
  r.put(h.mcount, h.nB);
  r.put(h.olist, int64_t{h.nB} * h.no);
  r.put(h.mlist, int64_t{h.nB} * h.nM);
  write_all(name, r);
}

int64_t SortedIndex::T(int k) const { return count_ni(off.data(), alist.data() + int64_t{k} * nA, acount[k]); }
int64_t SortedIndex::U(int k) const { return count_ni(moff.data(), mlist.data() + int64_t{k} * nM, mcount[k]); }

// The record does not say which form it has. The flag must match the one it was written with,
// since nown sits second in the header and shifts everything behind it.
SortedIndex read_sorted_index(const char* name, bool distributed) {
  Words r = read_all(name, distributed ? 4 : 3);
  SortedIndex s;
  s.no = r.get();
  s.nown = distributed ? r.get() : s.no;
  s.nA = r.get();
  s.nM = r.get();
  const int64_t k = s.nown;
  // Each int64 offset takes two words, hence 2 * (k + 1). Local form with no = 2, nA = 3, nM = 4:
  // 3 + 7 + 2 + 6 + 2 * 9 = 36 words.
  read_more(name, r, (distributed ? 4 : 3) + s.nA + s.nM + 2 + 2 * (k + 1) + (distributed ? k : 0) +
                         k * (2 + s.nA + s.nM));
  s.off = r.get(s.nA + 1);
  s.moff = r.get(s.nM + 1);
  s.start = r.get64(k + 1);
  if (distributed) {
    s.orb = r.get(k);
  } else {
    s.orb.resize(k);
    for (int o = 0; o < k; ++o) s.orb[o] = o;
  }
  s.acount = r.get(k);
  s.mcount = r.get(k);
  s.alist = r.get(k * s.nA);
  s.mlist = r.get(k * s.nM);
  return s;
}

void write_sorted_index(const char* name, const SortedIndex& s, bool distributed) {
  Words r;
  const int64_t k = s.nown;
  r.put(s.no);
  if (distributed) r.put(s.nown);
  r.put(s.nA);
  r.put(s.nM);
  r.put(s.off, s.nA + 1);
  r.put(s.moff, s.nM + 1);
  // start must hold exactly nown + 1 entries here, as its length is not passed.
  r.put64(s.start);
  if (distributed) r.put(s.orb, k);
  r.put(s.acount, k);
  r.put(s.mcount, k);
  r.put(s.alist, k * s.nA);
  r.put(s.mlist, k * s.nM);
  write_all(name, r);
}

int64_t OrbitalIndex::U(int k) const { return count_ni(moff.data(), mlist.data() + int64_t{k} * nM, mcount[k]); }

OrbitalIndex read_orbital_index(const char* name) {
  Words r = read_all(name, 4);
  OrbitalIndex s;
  s.no = r.get();
  s.nown = r.get();
  s.n = r.get();
  s.nM = r.get();
  const int64_t k = s.nown;
  // The 3 stands for the orb, vcount and mcount entries of each owned orbital; this form has no
  // basis offset table.
  read_more(name, r, 4 + s.nM + 1 + 2 * (k + 1) + k * (3 + s.n + s.nM));
  s.moff = r.get(s.nM + 1);
  s.start = r.get64(k + 1);
  s.orb = r.get(k);
  s.vcount = r.get(k);
  s.mcount = r.get(k);
  s.vlist = r.get(k * s.n);
  s.mlist = r.get(k * s.nM);
  return s;
}

void write_orbital_index(const char* name, const OrbitalIndex& s) {
  Words r;
  const int64_t k = s.nown;
  r.put(s.no);
  r.put(s.nown);
  r.put(s.n);
  r.put(s.nM);
  r.put(s.moff, s.nM + 1);
  r.put64(s.start);
  r.put(s.orb, k);
  r.put(s.vcount, k);
  r.put(s.mcount, k);
  r.put(s.vlist, k * s.n);
  r.put(s.mlist, k * s.nM);
  write_all(name, r);
}

// Merges two ascending rows, taking an entry found in both once: {1, 4} and {2, 4} give {1, 2, 4}.
// Unsorted rows would break the comparison. D is sized for the sum of the counts first and trimmed
// at the end.
void PairIndex::domain(int i, int j, std::vector<int32_t>& D) const {
  D.resize(dcount[j] + dcount[i] + 1);
  int n = 0;
  const int32_t* a = dlist.data() + int64_t{j} * nv;
  const int32_t* b = dlist.data() + int64_t{i} * nv;
  int x = 0, y = 0;
  while (x < dcount[j] || y < dcount[i]) {
    if (y >= dcount[i] || (x < dcount[j] && a[x] < b[y]))
      D[n++] = a[x++];
    else if (x >= dcount[j] || b[y] < a[x])
      D[n++] = b[y++];
    else
      D[n++] = a[x++], ++y;
  }
  D.resize(n);
}

// Recovers w from the block's w * w doubles, so 49 gives 7. For the last partner, j + 1 lands on
// the start of the next orbital's row, or on the closing entry of pairstart.
int64_t PairIndex::width(int k, int j) const {
  const int64_t s = at(k, j + 1) - at(k, j);
  return static_cast<int64_t>(std::llround(std::sqrt(static_cast<double>(s))));
}

int64_t PairIndex::functions(const std::vector<int32_t>& D) const {
  if (form == 0) return static_cast<int64_t>(D.size());
  return count_ni(goff.data(), D.data(), static_cast<int>(D.size()));
}

PairIndex read_pair_index(const char* name) {
  Words r = read_all(name, 4);
  PairIndex x;
  x.no = r.get();
  x.nown = r.get();
  x.nv = r.get();
  x.form = r.get();
  // g is 0 in the orbital form, which stores neither goff nor keep.
  const int64_t k = x.nown, no = x.no, g = x.form != 0 ? x.nv + 1 : 0;
  read_more(name, r, 4 + g + k + no + no * x.nv + 2 * (k * no + 1) + (x.form != 0 ? k * no : 0));
  x.goff = r.get(g);
  x.orb = r.get(k);
  x.dcount = r.get(no);
  x.dlist = r.get(no * x.nv);
  x.pairstart = r.get64(k * no + 1);
  if (x.form != 0) x.keep = r.get(k * no);
  return x;
}

void write_pair_index(const char* name, const PairIndex& x) {
  Words r;
  r.put(x.no);
  r.put(x.nown);
  r.put(x.nv);
  r.put(x.form);
  if (x.form != 0) r.put(x.goff, x.nv + 1);
  r.put(x.orb, x.nown);
  r.put(x.dcount, x.no);
  r.put(x.dlist, int64_t{x.no} * x.nv);
  r.put64(x.pairstart);
  if (x.form != 0) {
    // Pads a copy with zeros, so the record has its full length even when keep is not filled yet,
    // and x stays unchanged.
    std::vector<int32_t> keep = x.keep;
    keep.resize(int64_t{x.nown} * x.no, 0);
    r.put(keep, int64_t{x.nown} * x.no);
  }
  const int64_t bytes = 4 * static_cast<int64_t>(r.w.size());
  // A nonzero answer skips disk_alloc and overwrites from the start. The length depends only on
  // the counts and the form, so rewriting with the same ones fits the same space.
  if (disk_inquire(name) != 0) {
    disk_write(name, 0, r.w.data(), bytes);
    return;
  }
  write_all(name, r);
}

std::vector<double> shared_columns(const char* record, int first, int no, int N) {
  const int64_t n = int64_t{no} * N;
  // At least one element, so data() is usable even for an empty range.
  std::vector<double> C(n > 0 ? n : 1);
  if (master && n > 0) disk_read(record, 8 * int64_t{first} * N, C.data(), 8 * n);
  // Every process must pass the same no and N, as they set the message length and whether there is
  // a broadcast at all.
  if (n > 0) mpi_message(C.data(), n, kMsgDouble, 0, 'b');
  return C;
}

// Row-major C^T is column-major C: C^T (m x n) = op(B)^T op(A)^T.
void product_rm(const double* A, bool tA, const double* B, bool tB, double* C, int n, int k, int m, double alpha,
                double beta) {
  if (n <= 0 || m <= 0) return;
  if (k <= 0) {
    // An empty inner dimension leaves beta * C. For beta 0 zeros are assigned, not multiplied, so
    // NaN or unset contents of C do not survive.
    for (int64_t i = 0; i < int64_t{n} * m; ++i) C[i] = beta == 0.0 ? 0.0 : beta * C[i];
    return;
  }
  // B goes first because the transposed product is formed. A row-major k x m array read by columns
  // is already its m x k transpose with leading dimension m, so an untransposed operand passes 1
  // and a transposed one -1.
  mulmm_ld(B, tB ? k : m, tB ? -1 : 1, A, tA ? n : k, tA ? -1 : 1, C, m, m, k, n, alpha, beta);
}

}  // namespace qv::sparse
