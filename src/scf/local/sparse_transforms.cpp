// Sparse three-index transforms with local orbitals (sparse_transforms.hpp).
//
// The coefficients are broadcast from the master, listed per basis block
// (an orbital is kept on a block when its largest coefficient there reaches
// the threshold, index_Cno) and packed by that pattern (sparse_Cno). Each
// held block takes the union of the lists of its partner blocks as its
// orbital row; its coefficient sub-matrix (partner functions x row
// orbitals) is gathered once and multiplies every slice of the block, so a
// coefficient below the threshold on a block counts as zero there. The
// back transform and the contraction take the pattern from the record's own
// orbital rows instead (index_AikBjk), so nothing the forward transform
// kept is dropped.
// Tests: tests/scf/local/sparse_transforms_test.cpp (against dense sums over
// the unscreened integrals and the pair-fit coefficients).
#include "scf/local/sparse_transforms.hpp"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "numlib/numerics/diagnostic_prints.hpp"
#include "numlib/numerics/index_arrays.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"
#include "scf/local/pair_fit_index.hpp"
#include "scf/local/sparse_records.hpp"
#include "scf/ri/sparse_blocks.hpp"
#include "scf/ri/sparse_lists.hpp"

namespace qv {

namespace {

using sparse::HalfIndex;
using sparse::IntegralIndex;

constexpr char kTimerTransform[] = "RmnnCno";
constexpr char kTimerBack[] = "PmonCno";

// Coefficients packed per basis block by a pattern of orbitals (stride no).
struct PackedCoefficients {
  std::vector<double> dense, store;
  std::vector<double*> ptr;
  std::vector<int32_t> list, count;
  int no = 0;
  // The dense sub-matrix: rows the functions of blocks[0 .. nb-1], columns
  // the orbitals targets[0 .. nt-1].
  void gather(std::vector<double>& sub, const int32_t* off, const int32_t* targets, int nt, const int32_t* blocks,
              int nb) const {
    sub.assign(count_ni(off, blocks, nb) * nt + 1, 0.0);
    move_Con(sub.data(), ptr.data(), off, list.data(), count.data(), targets, blocks, nt, nb, no);
  }
};

// The pattern given (list, count over nA blocks, stride no), the dense
// coefficients packed by it.
void pack(PackedCoefficients& p, const int32_t* off, int nA) {
  p.store.assign(p.dense.size(), 0.0);
  p.ptr.assign(nA + 1, nullptr);
  p.ptr[0] = p.store.data();
  if (nA > 0) sparse_Cno(p.dense.data(), p.ptr.data(), off, p.list.data(), p.count.data(), nA, p.no, 1);
}

PackedCoefficients screened(const char* coefficients, int first, int no, const int32_t* off, int nA, double thr) {
  PackedCoefficients p;
  p.no = no;
  p.dense = sparse::shared_columns(coefficients, first, no, off[nA]);
  p.list.assign(int64_t{nA} * no + 1, 0);
  p.count.assign(nA + 1, 0);
  index_Cno(p.dense.data(), off, p.list.data(), p.count.data(), nA, no, thr);
  pack(p, off, nA);
  return p;
}

// Kc from the record: every orbital of every held block with the basis
// block in its partner row.
PackedCoefficients reached(const char* coefficients, int first, const HalfIndex& h, const int32_t* rows,
                           const int32_t* counts, int stride) {
  PackedCoefficients p;
  p.no = h.no;
  p.dense = sparse::shared_columns(coefficients, first, h.no, h.off[h.nA]);
  std::vector<int32_t> compact(int64_t{h.nB} * h.nA + 1, 0);
  for (int b = 0; b < h.nB; ++b)
    for (int k = 0; k < counts[b]; ++k) compact[int64_t{b} * h.nA + k] = rows[int64_t{b} * stride + k];
  p.list.assign(int64_t{h.nA} * h.no + 1, 0);
  p.count.assign(h.nA + 1, 0);
  index_AikBjk(p.list.data(), p.count.data(), h.olist.data(), h.ocount.data(), compact.data(), counts, h.no, h.nA,
               h.nB);
  pack(p, h.off.data(), h.nA);
  return p;
}

// The partner rows of the integral index's held blocks (stride nA).
HalfIndex half_of_integrals(const IntegralIndex& g, int no) {
  HalfIndex h;
  h.no = no;
  h.nA = g.nA;
  h.nM = g.nM;
  h.nB = g.nB;
  h.off = g.off;
  h.moff = g.moff;
  h.blk = g.blk;
  h.mcount = g.mcount;
  h.mlist = g.mrows;
  h.ocount.assign(g.nB, 0);
  h.olist.assign(int64_t{g.nB} * no, 0);
  return h;
}

void read_slice(const char* record, int64_t& at, std::vector<double>& buf, int64_t n) {
  if (static_cast<int64_t>(buf.size()) < n + 1) buf.resize(n + 1);
  if (n > 0) disk_read(record, 8 * at, buf.data(), 8 * n);
  at += n;
}

// n doubles of the record from at on (at advanced): a view of the store
// where it can give one, else read into buf.
const double* view_slice(const char* record, int64_t& at, std::vector<double>& buf, int64_t n) {
  if (n > 0)
    if (const void* v = disk_view(record, 8 * at, 8 * n, alignof(double))) {
      at += n;
      return static_cast<const double*>(v);
    }
  read_slice(record, at, buf, n);
  return buf.data();
}

void write_slice(const char* record, int64_t& at, const double* buf, int64_t n) {
  if (n > 0) disk_write(record, 8 * at, buf, 8 * n);
  at += n;
}

}  // namespace

void le_RmnnCno(const char* out_values, const char* out_index, const char* values, const char* index,
                const char* coefficients, int first, double thr, int no) {
  timer(kTimerTransform, '-');
  const IntegralIndex g = sparse::read_integral_index(index);
  const PackedCoefficients p = screened(coefficients, first, no, g.off.data(), g.nA, thr);
  HalfIndex h = half_of_integrals(g, no);
  if (g.nB > 0)
    index_AikBkj(h.olist.data(), h.ocount.data(), p.list.data(), p.count.data(), g.arows.data(), g.acount.data(), no,
                 g.nA, g.nB);
  sparse::write_half_index(out_index, h);
  disk_alloc(out_values, 8 * h.doubles());
  std::vector<double> sub, X, out;
  int64_t in_at = 0, out_at = 0;
  for (int b = 0; b < g.nB; ++b) {
    const int32_t* partners = g.arows.data() + int64_t{b} * g.nA;
    const int32_t* orbitals = h.olist.data() + int64_t{b} * no;
    const int nt = h.ocount[b], nf = h.nf(b);
    const int64_t T = count_ni(g.off.data(), partners, g.acount[b]), U = h.U(b);
    p.gather(sub, g.off.data(), orbitals, nt, partners, g.acount[b]);
    out.assign(nt * U + 1, 0.0);
    for (int nu = 0; nu < nf; ++nu) {
      // The slice where it lies when the store is in memory, else a copy.
      const double* in = view_slice(values, in_at, X, T * U);
      sparse::product_rm(sub.data(), true, in, false, out.data(), nt, static_cast<int>(T), static_cast<int>(U), 1.0,
                         0.0);
      write_slice(out_values, out_at, out.data(), nt * U);
    }
  }
  timer(kTimerTransform, '+');
}

void le_QmnnCno(const char* out_values, const char* out_index, const char* values, const char* index,
                const char* coefficients, int first, double thr, int no) {
  const pair_fit::PairIndex x = pair_fit::read_index(index);
  const int A = x.A;
  IntegralIndex g;  // the neighbour rows of the owned atoms as partner and fit rows
  g.nA = g.nM = A;
  g.nB = x.owned;
  g.off.assign(x.off(), x.off() + A + 1);
  g.moff.assign(x.fitoff(), x.fitoff() + A + 1);
  g.blk.assign(A, -1);
  g.acount.resize(x.owned);
  g.arows.assign(int64_t{x.owned} * A, 0);
  for (int i = 0; i < x.owned; ++i) {
    const int a = x.atom(i);
    g.blk[i] = a;
    g.acount[i] = x.partners(a);
    for (int k = 0; k < g.acount[i]; ++k) g.arows[int64_t{i} * A + k] = x.row(a)[k];
  }
  g.mcount = g.acount;
  g.mrows = g.arows;
  const PackedCoefficients p = screened(coefficients, first, no, g.off.data(), A, thr);
  HalfIndex h = half_of_integrals(g, no);
  if (g.nB > 0)
    index_AikBkj(h.olist.data(), h.ocount.data(), p.list.data(), p.count.data(), g.arows.data(), g.acount.data(), no,
                 A, g.nB);
  sparse::write_half_index(out_index, h);
  disk_alloc(out_values, 8 * h.doubles());
  std::vector<double> sub, Cb, Ca, acc, out;
  int64_t in_at = 0, out_at = 0;
  for (int i = 0; i < x.owned; ++i) {
    const int a = x.atom(i);
    const int32_t* row = g.arows.data() + int64_t{i} * A;
    const int nt = h.ocount[i], na = x.nbf(a);
    const int64_t U = h.U(i);
    p.gather(sub, g.off.data(), h.olist.data() + int64_t{i} * no, nt, row, g.acount[i]);
    // Accumulators fit-major, (m, t) at m nt + t, one per function of a.
    acc.assign(na * U * nt + 1, 0.0);
    // Offsets of each neighbour's functions in the sub-matrix rows and fit columns.
    int64_t r_b = 0, c_b = 0, c_a = 0;
    for (int k = 0; k < g.acount[i]; ++k)
      if (row[k] < a) c_a += x.nfit(row[k]);
    for (int k = 0; k < g.acount[i]; ++k) {
      const int b = row[k];
      const int nb = x.nbf(b), fb = x.nfit(b), fa = x.nfit(a);
      const int64_t u = int64_t{na} * nb;
      read_slice(values, in_at, Cb, u * fb);
      if (b != a) read_slice(values, in_at, Ca, u * fa);
      for (int mu = 0; mu < na; ++mu)
        for (int nu = 0; nu < nb; ++nu) {
          const double* c = sub.data() + (r_b + nu) * nt;
          const int64_t q = int64_t{mu} * nb + nu;
          double* am = acc.data() + int64_t{mu} * U * nt;
          for (int f = 0; f < fb; ++f) {
            const double w = Cb[q * fb + f];
            double* d = am + (c_b + f) * nt;
            for (int t = 0; t < nt; ++t) d[t] += w * c[t];
          }
          if (b != a)
            for (int f = 0; f < fa; ++f) {
              const double w = Ca[q * fa + f];
              double* d = am + (c_a + f) * nt;
              for (int t = 0; t < nt; ++t) d[t] += w * c[t];
            }
        }
      r_b += nb;
      c_b += fb;
    }
    out.assign(nt * U + 1, 0.0);
    for (int mu = 0; mu < na; ++mu) {
      const double* am = acc.data() + int64_t{mu} * U * nt;
      for (int t = 0; t < nt; ++t)
        for (int64_t m = 0; m < U; ++m) out[t * U + m] = am[m * nt + t];
      write_slice(out_values, out_at, out.data(), nt * U);
    }
  }
}

void le_PmonCno(const char* p_values, const char* p_index, const char* out_values, const char* index,
                const char* coefficients, int first) {
  timer(kTimerBack, '-');
  const IntegralIndex g = sparse::read_integral_index(index);
  const HalfIndex h = sparse::read_half_index(p_index);
  const PackedCoefficients p = reached(coefficients, first, h, g.arows.data(), g.acount.data(), g.nA);
  std::vector<double> sub, P, out;
  int64_t in_at = 0, out_at = 0;
  for (int b = 0; b < g.nB; ++b) {
    const int32_t* partners = g.arows.data() + int64_t{b} * g.nA;
    const int nt = h.ocount[b];
    const int64_t T = count_ni(g.off.data(), partners, g.acount[b]), U = h.U(b);
    p.gather(sub, g.off.data(), h.olist.data() + int64_t{b} * h.no, nt, partners, g.acount[b]);
    out.assign(T * U + 1, 0.0);
    for (int nu = 0; nu < h.nf(b); ++nu) {
      read_slice(p_values, in_at, P, nt * U);
      sparse::product_rm(sub.data(), false, P.data(), false, out.data(), static_cast<int>(T), nt, static_cast<int>(U),
                         1.0, 0.0);
      write_slice(out_values, out_at, out.data(), T * U);
    }
  }
  timer(kTimerBack, '+');
}

void le_RmnnYno(const char* p_values, const char* p_index, const char* values, const char* index, const char* Y,
                int first, int /*no: taken from the P index*/) {
  timer(kTimerTransform, '-');
  const IntegralIndex g = sparse::read_integral_index(index);
  const HalfIndex h = sparse::read_half_index(p_index);
  const int N = h.off[h.nA], no = h.no;
  // Zero accumulators packed over Kc; the coefficients are not needed.
  PackedCoefficients p;
  p.no = no;
  p.dense.assign(int64_t{N} * no + 1, 0.0);
  std::vector<int32_t> compact(int64_t{h.nB} * h.nA + 1, 0);
  for (int b = 0; b < h.nB; ++b)
    for (int k = 0; k < g.acount[b]; ++k) compact[int64_t{b} * h.nA + k] = g.arows[int64_t{b} * g.nA + k];
  p.list.assign(int64_t{h.nA} * no + 1, 0);
  p.count.assign(h.nA + 1, 0);
  index_AikBjk(p.list.data(), p.count.data(), h.olist.data(), h.ocount.data(), compact.data(), g.acount.data(), no,
               h.nA, h.nB);
  std::printf("Kn:\n");
  print_index(g.arows.data(), g.acount.data(), g.nA, g.nB);
  std::printf("Km:\n");
  print_index(g.mrows.data(), g.mcount.data(), g.nM, g.nB);
  std::printf("Kc:\n");
  print_index(p.list.data(), p.count.data(), no, h.nA);
  std::printf("Ko:\n");
  print_index(h.olist.data(), h.ocount.data(), no, h.nB);
  pack(p, h.off.data(), h.nA);
  std::vector<double> X, P, work;
  int64_t x_at = 0, p_at = 0;
  for (int b = 0; b < h.nB; ++b) {
    const int32_t* partners = g.arows.data() + int64_t{b} * g.nA;
    const int nt = h.ocount[b];
    const int64_t T = count_ni(g.off.data(), partners, g.acount[b]), U = h.U(b);
    work.assign(T * nt + 1, 0.0);
    for (int nu = 0; nu < h.nf(b); ++nu) {
      read_slice(values, x_at, X, T * U);
      read_slice(p_values, p_at, P, nt * U);
      sparse::product_rm(X.data(), false, P.data(), true, work.data(), static_cast<int>(T), static_cast<int>(U), nt,
                         1.0, 0.0);
      add_Con(work.data(), p.ptr.data(), h.off.data(), p.list.data(), p.count.data(), h.olist.data() + int64_t{b} * no,
              partners, nt, g.acount[b], no);
    }
  }
  std::vector<double> full(int64_t{N} * no + 1, 0.0);
  if (h.nA > 0) {
    std::vector<double*> ptr = p.ptr;
    sparse_Cno(full.data(), ptr.data(), h.off.data(), p.list.data(), p.count.data(), h.nA, no, 0);
  }
  if (int64_t{N} * no > 0) mpi_message(full.data(), int64_t{N} * no, kMsgDouble, 0, '+');
  if (master) {
    if (int64_t{N} * no > 0) disk_write(Y, 8 * int64_t{first} * N, full.data(), 8 * int64_t{N} * no);
    std::printf("%s:\n", Y);
    prmat(full.data(), N, no, 0);
  }
  timer(kTimerTransform, '+');
}

}  // namespace qv
