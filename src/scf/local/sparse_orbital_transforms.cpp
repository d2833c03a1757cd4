// Sparse transforms of the per-orbital blocks (sparse_orbital_transforms.hpp).
//
// The matrix of a transform (coefficients or T) is broadcast from the
// master and held once per process, packed per basis block by a pattern;
// one block's dense sub-matrix is gathered at a time and multiplies the
// block in one product. The forward transforms take the pattern from the
// threshold; the contractions and le_PmvoCnv from the blocks themselves
// (each basis block lists what some block over it lists), so nothing a
// forward transform kept is dropped on the way back. An orbital-listed or
// group-blocked record and its AO-blocked source hold the same blocks in
// the same order, with the same fit lists, and are read in step.
// Tests: tests/scf/local/sparse_sorts_mpi_test.cpp (against dense sums and
// the adjoint identities, on 1 to 4 processes).
#include "scf/local/sparse_orbital_transforms.hpp"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "numlib/numerics/diagnostic_prints.hpp"
#include "numlib/numerics/index_arrays.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_access.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"
#include "scf/local/sparse_records.hpp"
#include "scf/ri/sparse_blocks.hpp"
#include "scf/ri/sparse_lists.hpp"

namespace qv {

namespace {

using sparse::OrbitalIndex;
using sparse::SortedIndex;

// Each transform walks the blocks this process owns and handles them one at a time: it reads a
// block, gathers or scatters the matching part of a matrix held in Packed, and does one dense
// product. The forward transforms build a new index and value record from a thresholded matrix,
// the contractions sum block products into a matrix that the master writes, and the back
// transforms overwrite the blocks of an existing record. All of them broadcast or reduce over the
// processes, so every process has to make the call, even one that owns no blocks.
constexpr char kTimerCnv[] = "RmnoCnv";
constexpr char kTimerYnv[] = "RmnoYnv";
constexpr char kTimerPmvo[] = "PmvoCnv";
// Shared by le_RmnoCnn, le_RmnoYnn and le_Pmvo, so the timer name does not tell these three apart.
constexpr char kTimerCnn[] = "RmnoCnn";

// A matrix packed per basis block by a pattern of columns (orbitals, or
// groups of a partition with offsets goff), stride S.
struct Packed {
  // dense holds whole columns of N values, column k at k N; store holds the packed copy. The
  // entries of ptr point into store, so resizing store or copying the struct leaves them pointing
  // at the old buffer.
  std::vector<double> dense, store;
  std::vector<double*> ptr;
  std::vector<int32_t> list, count;
  int S = 0;
};

// Needs dense, S, list and count filled beforehand. Only ptr[0] is set here; sparse_Cno lays out
// the later block pointers from the pattern. The last argument 1 packs dense into store, while 0,
// used in le_RmnoYnv, expands store back into a full matrix. store gets the size of dense, which
// is enough even when the pattern drops nothing.
void pack_orbitals(Packed& p, const int32_t* off, int nA) {
  p.store.assign(p.dense.size(), 0.0);
  p.ptr.assign(nA + 1, nullptr);
  p.ptr[0] = p.store.data();
  if (nA > 0) sparse_Cno(p.dense.data(), p.ptr.data(), off, p.list.data(), p.count.data(), nA, p.S, 1);
}

// The counterpart of pack_orbitals for columns taken in groups: list names groups, and goff turns
// each one into its range of columns.
void pack_groups(Packed& p, const int32_t* off, const int32_t* goff, int nA) {
  p.store.assign(p.dense.size(), 0.0);
  p.ptr.assign(nA + 1, nullptr);
  p.ptr[0] = p.store.data();
  if (nA > 0) sparse_Cnn(p.dense.data(), p.ptr.data(), off, goff, p.list.data(), p.count.data(), nA, p.S, 1);
}

// Basis block a lists every column some block with a in its basis list
// lists (stride S, per block rows of cols with counts ccount).
void pattern_of_blocks(Packed& p, const SortedIndex& s, const int32_t* cols, const int32_t* ccount, int S) {
  // For example, if one block has basis blocks 0 and 2 with columns 1 and 3, and another has basis
  // block 2 with column 4, then basis block 0 gets columns 1, 3 and basis block 2 gets 1, 3, 4.
  // Every pair that a later gather or scatter touches therefore has a place in the packed store.
  p.S = S;
  p.list.assign(int64_t{s.nA} * S + 1, 0);
  p.count.assign(s.nA + 1, 0);
  if (s.nown > 0)
    index_AikBjk(p.list.data(), p.count.data(), cols, ccount, s.alist.data(), s.acount.data(), S, s.nA, s.nown);
}

// Both at and n count doubles, and the factor 8 turns them into bytes. The buffer grows but never
// shrinks, so after a smaller block its tail still holds old values; callers must go by n and not
// by buf.size().
void read_at(const char* record, int64_t at, std::vector<double>& buf, int64_t n) {
  if (static_cast<int64_t>(buf.size()) < n + 1) buf.resize(n + 1);
  if (n > 0) disk_read(record, 8 * at, buf.data(), 8 * n);
}

// The N x N transform on every process; column k at k N.
std::vector<double> shared_square(const char* record, int N) { return sparse::shared_columns(record, 0, N, N); }

}  // namespace

double le_RmnoCnv(const char* out_values, const char* out_index, const char* values, const char* index,
                  const char* coefficients, int first, double thr, int n) {
  timer(kTimerCnv, '-');
  const SortedIndex s = sparse::read_sorted_index(index, true);
  Packed p;
  p.S = n;
  p.dense = sparse::shared_columns(coefficients, first, n, s.off[s.nA]);
  p.list.assign(int64_t{s.nA} * n + 1, 0);
  p.count.assign(s.nA + 1, 0);
  index_Cno(p.dense.data(), s.off.data(), p.list.data(), p.count.data(), s.nA, n, thr);
  pack_orbitals(p, s.off.data(), s.nA);
  // The new index keeps the orbitals and fit lists of the source in the same order and replaces
  // only the basis-block lists by orbital lists. That is what lets the contraction and the back
  // transform pair block k of one record with block k of the other.
  OrbitalIndex o;
  o.no = s.no;
  o.nown = s.nown;
  o.n = n;
  o.nM = s.nM;
  o.moff = s.moff;
  o.orb = s.orb;
  o.mcount = s.mcount;
  o.mlist = s.mlist;
  o.vcount.assign(s.nown + 1, 0);
  o.vlist.assign(int64_t{s.nown} * n + 1, 0);
  // A block lists the union of the orbitals kept on its basis blocks. With orbitals 1, 3 kept on
  // one basis block and 3, 5 on another, it lists 1, 3, 5.
  if (s.nown > 0)
    index_AikBkj(o.vlist.data(), o.vcount.data(), p.list.data(), p.count.data(), s.alist.data(), s.acount.data(), n,
                 s.nA, s.nown);
  // Offsets count doubles: a block of 40 fit functions and 3 orbitals takes 120, so the next one
  // starts 120 further on. The last entry is the length of the whole record, zero on a process
  // without blocks.
  o.start.assign(s.nown + 1, 0);
  for (int k = 0; k < s.nown; ++k) o.start[k + 1] = o.start[k] + o.U(k) * o.vcount[k];
  sparse::write_orbital_index(out_index, o);
  disk_alloc(out_values, 8 * o.start[s.nown]);
  std::vector<double> sub, X, out;
  for (int k = 0; k < s.nown; ++k) {
    const int64_t T = s.T(k), U = s.U(k);
    const int nv = o.vcount[k];
    // Zeroed for each block because the orbital list is a union: an orbital dropped on one of the
    // basis blocks has no packed values there and must count as zero.
    sub.assign(T * nv + 1, 0.0);
    move_Con(sub.data(), p.ptr.data(), s.off.data(), p.list.data(), p.count.data(), o.vlist.data() + int64_t{k} * n,
             s.alist.data() + int64_t{k} * s.nA, nv, s.acount[k], n);
    read_at(values, s.start[k], X, T * U);
    out.assign(nv * U + 1, 0.0);
    // out = sub^T X, (nv x T)(T x U), with the fit index running fastest in both X and out.
    sparse::product_rm(sub.data(), true, X.data(), false, out.data(), nv, static_cast<int>(T), static_cast<int>(U), 1.0,
                       0.0);
    write_doubles(out_values, o.start[k], out.data(), nv * U);
  }
  return timer(kTimerCnv, '+');
}

double le_RmnoCnn(const char* out_values, const char* out_index, const char* values, const char* index,
                  const char* transform, const char* groups, double thr, int ng) {
  timer(kTimerCnn, '-');
  const SortedIndex s = sparse::read_sorted_index(index, true);
  const int N = s.off[s.nA];
  // The group offsets from the master (a master record on the drivers' road).
  std::vector<int32_t> goff(ng + 1);
  if (master) disk_read(groups, 0, goff.data(), 4 * (int64_t{ng} + 1));
  mpi_message(goff.data(), ng + 1, kMsgInt32, 0, 'b');
  Packed p;
  p.S = ng;
  p.dense = shared_square(transform, N);
  p.list.assign(int64_t{s.nA} * ng + 1, 0);
  p.count.assign(s.nA + 1, 0);
  // The test is on the norm of a whole part, not on single elements. With thr = 1e-3, two elements
  // of 8e-4 give a sum of squares of 1.28e-6, above 1e-6, so the part stays although each element
  // is below thr.
  index_Cnn(p.dense.data(), s.off.data(), goff.data(), p.list.data(), p.count.data(), s.nA, ng, thr);
  pack_groups(p, s.off.data(), goff.data(), s.nA);
  SortedIndex g;
  g.no = s.no;
  g.nown = s.nown;
  g.nA = ng;
  g.nM = s.nM;
  g.off = goff;
  g.moff = s.moff;
  g.orb = s.orb;
  g.mcount = s.mcount;
  g.mlist = s.mlist;
  g.acount.assign(s.nown + 1, 0);
  g.alist.assign(int64_t{s.nown} * ng + 1, 0);
  if (s.nown > 0)
    index_AikBkj(g.alist.data(), g.acount.data(), p.list.data(), p.count.data(), s.alist.data(), s.acount.data(), ng,
                 s.nA, s.nown);
  std::printf("Kn:\n");
  print_index(s.alist.data(), s.acount.data(), s.nA, s.nown);
  std::printf("Kc:\n");
  print_index(p.list.data(), p.count.data(), ng, s.nA);
  std::printf("Kv:\n");
  print_index(g.alist.data(), g.acount.data(), ng, s.nown);
  // T(k) of the new index counts functions, not groups. With group offsets 0, 5, 12, 20, a block
  // listing groups 0 and 2 has 5 + 8 = 13 rows, and with 40 fit functions it takes 520 doubles.
  g.start.assign(s.nown + 1, 0);
  for (int k = 0; k < s.nown; ++k) g.start[k + 1] = g.start[k] + g.T(k) * g.U(k);
  sparse::write_sorted_index(out_index, g, true);
  disk_alloc(out_values, 8 * g.start[s.nown]);
  std::vector<double> sub, X, out;
  for (int k = 0; k < s.nown; ++k) {
    const int64_t T = s.T(k), U = s.U(k), K = g.T(k);
    sub.assign(T * K + 1, 0.0);
    move_Cnn(sub.data(), p.ptr.data(), goff.data(), s.off.data(), p.list.data(), p.count.data(),
             g.alist.data() + int64_t{k} * ng, s.alist.data() + int64_t{k} * s.nA, g.acount[k], s.acount[k], ng);
    read_at(values, s.start[k], X, T * U);
    out.assign(K * U + 1, 0.0);
    sparse::product_rm(sub.data(), true, X.data(), false, out.data(), static_cast<int>(K), static_cast<int>(T),
                       static_cast<int>(U), 1.0, 0.0);
    write_doubles(out_values, g.start[k], out.data(), K * U);
  }
  return timer(kTimerCnn, '+');
}

double le_RmnoYnv(const char* p_values, const char* p_index, const char* values, const char* index,
                  const char* result, int first, int accumulate) {
  timer(kTimerYnv, '-');
  const OrbitalIndex o = sparse::read_orbital_index(p_index);
  const SortedIndex s = sparse::read_sorted_index(index, true);
  const int N = s.off[s.nA], n = o.n;
  Packed p;
  pattern_of_blocks(p, s, o.vlist.data(), o.vcount.data(), n);
  // Packing a zero matrix sets up the block pointers and clears the store, which then serves as
  // the accumulator for add_Con.
  p.dense.assign(int64_t{N} * n + 1, 0.0);
  pack_orbitals(p, s.off.data(), s.nA);
  std::vector<double> X, P, work;
  for (int k = 0; k < s.nown; ++k) {
    const int64_t T = s.T(k), U = s.U(k);
    const int nv = o.vcount[k];
    read_at(values, s.start[k], X, T * U);
    // U comes from the AO-blocked index and sizes P too, which relies on both records having the
    // same fit list for block k.
    read_at(p_values, o.start[k], P, nv * U);
    work.assign(T * nv + 1, 0.0);
    // work = X P^T, (T x U)(U x nv), sums over the fit functions; add_Con then adds the result to
    // the packed store, which completes the sum over the orbitals o owned here.
    sparse::product_rm(X.data(), false, P.data(), true, work.data(), static_cast<int>(T), static_cast<int>(U), nv, 1.0,
                       0.0);
    add_Con(work.data(), p.ptr.data(), s.off.data(), p.list.data(), p.count.data(), o.vlist.data() + int64_t{k} * n,
            s.alist.data() + int64_t{k} * s.nA, nv, s.acount[k], n);
  }
  const int64_t size = int64_t{N} * n;
  // Each process has its own pattern, so the packed stores do not line up between processes. They
  // are expanded to the full N x n matrix before the sum onto the master.
  std::vector<double> Y(size + 1, 0.0);
  if (s.nA > 0) sparse_Cno(Y.data(), p.ptr.data(), s.off.data(), p.list.data(), p.count.data(), s.nA, n, 0);
  if (size > 0) mpi_message(Y.data(), size, kMsgDouble, 0, '+');
  if (master && size > 0) {
    // The old values are added on the master after the reduction, so they enter once; added on
    // each of 4 processes before it, they would count four times.
    if (accumulate) {
      std::vector<double> old(size);
      disk_read(result, 8 * int64_t{first} * N, old.data(), 8 * size);
      for (int64_t i = 0; i < size; ++i) Y[i] += old[i];
    }
    disk_write(result, 8 * int64_t{first} * N, Y.data(), 8 * size);
  }
  return timer(kTimerYnv, '+');
}

void le_RmnoYnn(const char* p_values, const char* p_index, const char* values, const char* index,
                const char* result) {
  timer(kTimerCnn, '-');
  const SortedIndex g = sparse::read_sorted_index(p_index, true);
  const SortedIndex s = sparse::read_sorted_index(index, true);
  const int N = s.off[s.nA], ng = g.nA;
  Packed p;
  // The pattern comes from the group lists of the P record, so no threshold is needed and every
  // listed group contributes.
  pattern_of_blocks(p, s, g.alist.data(), g.acount.data(), ng);
  p.dense.assign(int64_t{N} * N + 1, 0.0);
  pack_groups(p, s.off.data(), g.off.data(), s.nA);
  std::vector<double> X, P, work;
  for (int k = 0; k < s.nown; ++k) {
    const int64_t T = s.T(k), U = s.U(k), K = g.T(k);
    read_at(values, s.start[k], X, T * U);
    read_at(p_values, g.start[k], P, K * U);
    work.assign(T * K + 1, 0.0);
    sparse::product_rm(X.data(), false, P.data(), true, work.data(), static_cast<int>(T), static_cast<int>(U),
                       static_cast<int>(K), 1.0, 0.0);
    add_Cnn(work.data(), p.ptr.data(), g.off.data(), s.off.data(), p.list.data(), p.count.data(),
            g.alist.data() + int64_t{k} * ng, s.alist.data() + int64_t{k} * s.nA, g.acount[k], s.acount[k], ng);
  }
  // Expanded before the sum for the same reason as in le_RmnoYnv. The result replaces the whole
  // record from offset 0; there is no accumulating form.
  const int64_t size = int64_t{N} * N;
  std::vector<double> Y(size + 1, 0.0);
  if (s.nA > 0) sparse_Cnn(Y.data(), p.ptr.data(), s.off.data(), g.off.data(), p.list.data(), p.count.data(), s.nA, ng, 0);
  if (size > 0) mpi_message(Y.data(), size, kMsgDouble, 0, '+');
  if (master) {
    if (size > 0) disk_write(result, 0, Y.data(), 8 * size);
    std::printf("Ynv:\n");
    prmat(Y.data(), N, N, 0);
  }
  timer(kTimerCnn, '+');
}

double le_PmvoCnv(const char* p_values, const char* p_index, const char* values, const char* index,
                  const char* coefficients, int first) {
  timer(kTimerPmvo, '-');
  const OrbitalIndex o = sparse::read_orbital_index(p_index);
  const SortedIndex s = sparse::read_sorted_index(index, true);
  const int n = o.n;
  Packed p;
  pattern_of_blocks(p, s, o.vlist.data(), o.vcount.data(), n);
  // The coefficients are packed by the pattern of the blocks without a threshold, so small ones
  // count too wherever an orbital is listed.
  p.dense = sparse::shared_columns(coefficients, first, n, s.off[s.nA]);
  pack_orbitals(p, s.off.data(), s.nA);
  std::vector<double> sub, P, out;
  for (int k = 0; k < s.nown; ++k) {
    const int64_t T = s.T(k), U = s.U(k);
    const int nv = o.vcount[k];
    sub.assign(T * nv + 1, 0.0);
    move_Con(sub.data(), p.ptr.data(), s.off.data(), p.list.data(), p.count.data(), o.vlist.data() + int64_t{k} * n,
             s.alist.data() + int64_t{k} * s.nA, nv, s.acount[k], n);
    read_at(p_values, o.start[k], P, nv * U);
    // The full T x U block is written even when nv is zero, so a block without orbitals is
    // overwritten with zeros and keeps no earlier contents.
    out.assign(T * U + 1, 0.0);
    sparse::product_rm(sub.data(), false, P.data(), false, out.data(), static_cast<int>(T), nv, static_cast<int>(U),
                       1.0, 0.0);
    write_doubles(values, s.start[k], out.data(), T * U);
  }
  return timer(kTimerPmvo, '+');
}

double le_Pmvo(const char* p_values, const char* p_index, const char* values, const char* index,
               const char* transform, double thr) {
  timer(kTimerCnn, '-');
  const SortedIndex g = sparse::read_sorted_index(p_index, true);
  const SortedIndex s = sparse::read_sorted_index(index, true);
  const int N = s.off[s.nA], ng = g.nA;
  Packed p;
  p.S = ng;
  p.dense = shared_square(transform, N);
  p.list.assign(int64_t{s.nA} * ng + 1, 0);
  p.count.assign(s.nA + 1, 0);
  // Unlike le_PmvoCnv, this cuts the matrix by thr again. To be the adjoint of le_RmnoCnn it needs
  // the same transform record and the same thr; a larger thr would drop parts that the forward
  // transform used.
  index_Cnn(p.dense.data(), s.off.data(), g.off.data(), p.list.data(), p.count.data(), s.nA, ng, thr);
  pack_groups(p, s.off.data(), g.off.data(), s.nA);
  std::vector<double> sub, P, out;
  for (int k = 0; k < s.nown; ++k) {
    const int64_t T = s.T(k), U = s.U(k), K = g.T(k);
    // A group that the block lists but the cut dropped on one of its basis blocks stays zero here,
    // as in the forward transform.
    sub.assign(T * K + 1, 0.0);
    move_Cnn(sub.data(), p.ptr.data(), g.off.data(), s.off.data(), p.list.data(), p.count.data(),
             g.alist.data() + int64_t{k} * ng, s.alist.data() + int64_t{k} * s.nA, g.acount[k], s.acount[k], ng);
    read_at(p_values, g.start[k], P, K * U);
    out.assign(T * U + 1, 0.0);
    sparse::product_rm(sub.data(), false, P.data(), false, out.data(), static_cast<int>(T), static_cast<int>(K),
                       static_cast<int>(U), 1.0, 0.0);
    write_doubles(values, s.start[k], out.data(), T * U);
  }
  return timer(kTimerCnn, '+');
}

}  // namespace qv
