// Exchange quantities of the sparse local methods (local_exchange.hpp).
//
// Each block belongs to one local orbital o and holds (m|v o) over its
// listed orbitals v and fit functions m; the fitted exchange integral of
// the pair is (vo|vo) = R V^-1 R over the block's fit functions, so every
// kernel needs only the block's own U x U part of the metric (extract_Amm).
// Pairs and functions that the sparse lists dropped contribute nothing.
// The robust form pairs the exact integrals R (one fit partition) with the
// pair-fit coefficients Q (another) by copying each onto the other's
// pattern (move_Rmo): 2 (R|Q) - (Q|V|Q) is stationary in Q, so the error of
// the pair fit enters the energy only to second order.
// Tests: tests/scf/local/sparse_sorts_mpi_test.cpp (against dense sums over
// the same blocks; with nothing cut, the exchange energy and matrix of the
// global fit).
#include "scf/local/local_exchange.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/index_arrays.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_access.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"
#include "scf/local/sparse_records.hpp"
#include "scf/ri/records.hpp"
#include "scf/ri/sparse_blocks.hpp"
#include "scf/ri/sparse_lists.hpp"

namespace qv {

namespace {

using sparse::OrbitalIndex;
using sparse::SortedIndex;

constexpr char kTimerEKoo[] = "EKoo";
constexpr char kTimerFKnn[] = "ri_FKnn";
constexpr char kTimerEKvo[] = "EKvo";
constexpr char kTimerPKoo[] = "PKoo";
constexpr double kStarMap = 1e-6;  // the printed maps mark |x| above this

// One slot of the metric record (packed M x M) on every process.
std::vector<double> metric_slot(const char* metric, int M, int slot) {
  const int64_t e = packed_size(M);
  std::vector<double> V(e + 1);
  if (master && e > 0) disk_read(metric, 8 * slot * e, V.data(), 8 * e);
  if (e > 0) mpi_message(V.data(), e, kMsgDouble, 0, 'b');
  return V;
}

constexpr int64_t kMirrorTile = 64;                 // square tiles of the transposing copy
constexpr int64_t kGroupValues = int64_t{1} << 22;  // 32 MB of block rows in one exchange product

bool lists_equal(const int32_t* a, int na, const int32_t* b, int nb) { return na == nb && std::equal(a, a + na, b); }

// The dense U x U part of the packed metric over the listed fit blocks.
// With the blocks in metric order (as the lists are built) the lower
// triangle is copied from contiguous packed rows and mirrored tile by tile;
// otherwise through the packed walk. Plain copies either way.
void metric_block(MetricBlock& block, const std::vector<double>& V, const int32_t* moff, const int32_t* list, int n) {
  if (block.made && lists_equal(block.list.data(), static_cast<int>(block.list.size()), list, n)) return;
  block.list.assign(list, list + n);
  block.made = true;
  const int64_t U = count_ni(moff, list, n);
  std::vector<double>& S = block.S;
  S.resize(U * U + 1);
  double* s = S.data();
  bool ascending = true;
  for (int b = 1; b < n; ++b) ascending = ascending && list[b] > list[b - 1];
  if (ascending) {
    int64_t r = 0;
    for (int b = 0; b < n; ++b)
      for (int64_t i = moff[list[b]]; i < moff[list[b] + 1]; ++i, ++r) {
        const double* row = V.data() + packed_size(i);
        double* to = s + r * U;
        for (int e = 0; e < b; ++e) {
          const int64_t e0 = moff[list[e]], e1 = moff[list[e] + 1];
          for (int64_t j = e0; j < e1; ++j) *to++ = row[j];
        }
        for (int64_t j = moff[list[b]]; j <= i; ++j) *to++ = row[j];
      }
    for (int64_t r0 = 0; r0 < U; r0 += kMirrorTile)
      for (int64_t c0 = 0; c0 <= r0; c0 += kMirrorTile) {
        const int64_t r1 = std::min(U, r0 + kMirrorTile), c1 = std::min(U, c0 + kMirrorTile);
        for (int64_t c = c0; c < c1; ++c)
          for (int64_t q = std::max(r0, c + 1); q < r1; ++q) s[c * U + q] = s[q * U + c];
      }
    return;
  }
  std::vector<double> packed(packed_size(U) + 1, 0.0);
  extract_Amm(V.data(), packed.data(), moff, list, n);
  for (int64_t i = 0; i < U; ++i)
    for (int64_t j = 0; j < U; ++j) s[i * U + j] = packed[packed_index(i, j)];
}

void read_at(const char* record, int64_t at, std::vector<double>& buf, int64_t n) {
  if (static_cast<int64_t>(buf.size()) < n + 1) buf.resize(n + 1);
  if (n > 0) disk_read(record, 8 * at, buf.data(), 8 * n);
}

void sum_to_master(std::vector<double>& v, int64_t n) {
  if (n > 0) mpi_message(v.data(), n, kMsgDouble, 0, '+');
}

// A held metric over another fit set would give wrong blocks, not a crash.
void check_held(const HeldMetric& h, int M) {
  if (h.M != M) stopf(" local exchange: the held metric has %d fit functions, the blocks %d\n", h.M, M);
}

double row_dot(const double* a, const double* b, int64_t n) {
  double s = 0.0;
  for (int64_t m = 0; m < n; ++m) s += a[m] * b[m];
  return s;
}

}  // namespace

HeldMetric hold_inverse_metric(const char* metric, int M) {
  HeldMetric h;
  h.M = M;
  h.V = metric_slot(metric, M, fit::kInverseSlot);
  return h;
}

double ri_EKoo(const char* values, const char* out, const char* index, const char* metric, const char* Koo,
               double* EK) {
  const int M = sparse::read_orbital_index(index).moff.back();
  HeldMetric h = hold_inverse_metric(metric, M);
  return ri_EKoo(values, out, index, h, Koo, EK);
}

double ri_EKoo(const char* values, const char* out, const char* index, HeldMetric& metric, const char* Koo,
               double* EK) {
  timer(kTimerEKoo, '-');
  const OrbitalIndex o = sparse::read_orbital_index(index);
  const int n = o.n;
  check_held(metric, o.moff[o.nM]);
  const std::vector<double>& V = metric.V;
  std::vector<double> K(int64_t{n} * n + 1, 0.0), R, Y;
  MetricBlock& S = metric.block;
  disk_alloc(out, 8 * o.start[o.nown]);
  // Consecutive orbitals over the same fit list (their blocks adjacent in the
  // record) go through one product, up to kGroupValues values at a time.
  for (int k = 0; k < o.nown;) {
    const int64_t U = o.U(k);
    const int32_t* fit = o.mlist.data() + int64_t{k} * o.nM;
    int64_t rows = o.vcount[k];
    int k2 = k + 1;
    while (k2 < o.nown && lists_equal(fit, o.mcount[k], o.mlist.data() + int64_t{k2} * o.nM, o.mcount[k2]) &&
           o.start[k2] == o.start[k] + rows * U && (rows + o.vcount[k2]) * U <= kGroupValues)
      rows += o.vcount[k2++];
    read_at(values, o.start[k], R, rows * U);
    metric_block(S, V, o.moff.data(), fit, o.mcount[k]);
    Y.assign(rows * U + 1, 0.0);
    sparse::product_rm(R.data(), false, S.S.data(), false, Y.data(), static_cast<int>(rows), static_cast<int>(U),
                       static_cast<int>(U), -1.0, 0.0);
    int64_t row = 0;
    for (int b = k; b < k2; ++b)
      for (int j = 0; j < o.vcount[b]; ++j, ++row)
        K[int64_t{o.orb[b]} * n + o.vlist[int64_t{b} * n + j]] += row_dot(R.data() + row * U, Y.data() + row * U, U);
    write_doubles(out, o.start[k], Y.data(), rows * U);
    k = k2;
  }
  sum_to_master(K, int64_t{n} * n);
  if (master) {
    double e = 0.0;
    for (int64_t i = 0; i < int64_t{n} * n; ++i) e += K[i];
    *EK = e;
    if (Koo != nullptr && n > 0) disk_write(Koo, 0, K.data(), 8 * int64_t{n} * n);
  }
  return timer(kTimerEKoo, '+');
}

void le_EKoo(const char* R, const char* P, const char* R_index, const char* Q, const char* W, const char* Q_index,
             const char* metric, double* EK) {
  const OrbitalIndex r = sparse::read_orbital_index(R_index);
  const OrbitalIndex q = sparse::read_orbital_index(Q_index);
  const int n = r.n;
  const std::vector<double> V = metric_slot(metric, q.moff[q.nM], fit::kMetricSlot);
  std::vector<double> K(int64_t{n} * n + 1, 0.0), Rb, Qb, Rq, Qr, D;
  MetricBlock S;
  disk_alloc(P, 8 * r.start[r.nown]);
  disk_alloc(W, 8 * q.start[q.nown]);
  for (int k = 0; k < r.nown; ++k) {
    const int64_t UR = r.U(k), UQ = q.U(k);
    const int nr = r.vcount[k], nq = q.vcount[k];
    const int32_t* rrows = r.vlist.data() + int64_t{k} * n;
    const int32_t* qrows = q.vlist.data() + int64_t{k} * q.n;
    const int32_t* rfit = r.mlist.data() + int64_t{k} * r.nM;
    const int32_t* qfit = q.mlist.data() + int64_t{k} * q.nM;
    read_at(Q, q.start[k], Qb, nq * UQ);
    read_at(R, r.start[k], Rb, nr * UR);
    Rq.assign(nq * UQ + 1, 0.0);
    move_Rmo(Rq.data(), Rb.data(), q.moff.data(), r.moff.data(), qfit, rfit, qrows, rrows, q.mcount[k], r.mcount[k],
             nq, nr, static_cast<int>(UQ), static_cast<int>(UR));
    metric_block(S, V, q.moff.data(), qfit, q.mcount[k]);
    // D = R' - S Q, row by row.
    D = Rq;
    sparse::product_rm(Qb.data(), false, S.S.data(), false, D.data(), nq, static_cast<int>(UQ), static_cast<int>(UQ),
                       -1.0, 1.0);
    for (int j = 0; j < nq; ++j) {
      const double* qj = Qb.data() + j * UQ;
      K[int64_t{q.orb[k]} * n + qrows[j]] += row_dot(Rq.data() + j * UQ, qj, UQ) + row_dot(D.data() + j * UQ, qj, UQ);
    }
    Qr.assign(nr * UR + 1, 0.0);
    move_Rmo(Qr.data(), Qb.data(), r.moff.data(), q.moff.data(), rfit, qfit, rrows, qrows, r.mcount[k], q.mcount[k],
             nr, nq, static_cast<int>(UR), static_cast<int>(UQ));
    for (int64_t i = 0; i < nq * UQ; ++i) D[i] = -D[i];
    for (int64_t i = 0; i < nr * UR; ++i) Qr[i] = -Qr[i];
    write_doubles(W, q.start[k], D.data(), nq * UQ);
    write_doubles(P, r.start[k], Qr.data(), nr * UR);
  }
  sum_to_master(K, int64_t{n} * n);
  if (master) {
    double e = 0.0;
    for (int64_t i = 0; i < int64_t{n} * n; ++i) e += K[i];
    *EK = -e;
    std::printf("EK=%22.15e\n", -e);
    std::printf("Koo:\n");
    prmat(K.data(), n, n, 0);
    std::fflush(stdout);
  }
}

double ri_FKnn(const char* values, const char* index, const char* metric, const char* out) {
  const int M = sparse::read_sorted_index(index, true).moff.back();
  HeldMetric h = hold_inverse_metric(metric, M);
  return ri_FKnn(values, index, h, out);
}

double ri_FKnn(const char* values, const char* index, HeldMetric& metric, const char* out) {
  timer(kTimerFKnn, '-');
  const SortedIndex s = sparse::read_sorted_index(index, true);
  const int N = s.off[s.nA];
  check_held(metric, s.moff[s.nM]);
  const std::vector<double>& V = metric.V;
  std::vector<double> F(packed_size(N) + 1, 0.0), X, Y, XY, G;
  MetricBlock& S = metric.block;
  for (int k = 0; k < s.nown; ++k) {
    const int64_t T = s.T(k), U = s.U(k);
    read_at(values, s.start[k], X, T * U);
    metric_block(S, V, s.moff.data(), s.mlist.data() + int64_t{k} * s.nM, s.mcount[k]);
    Y.assign(T * U + 1, 0.0);
    sparse::product_rm(X.data(), false, S.S.data(), false, Y.data(), static_cast<int>(T), static_cast<int>(U),
                       static_cast<int>(U), 1.0, 0.0);
    // -X S X^T as one product; its lower triangle packed for add_Amm.
    XY.assign(T * T + 1, 0.0);
    sparse::product_rm(X.data(), false, Y.data(), true, XY.data(), static_cast<int>(T), static_cast<int>(U),
                       static_cast<int>(T), -1.0, 0.0);
    G.resize(packed_size(T) + 1);
    for (int64_t i = 0; i < T; ++i)
      for (int64_t j = 0; j <= i; ++j) G[packed_size(i) + j] = XY[i * T + j];
    add_Amm(F.data(), G.data(), s.off.data(), s.alist.data() + int64_t{k} * s.nA, s.acount[k]);
  }
  sum_to_master(F, packed_size(N));
  if (master && N > 0) disk_write(out, 0, F.data(), 8 * packed_size(N));
  return timer(kTimerFKnn, '+');
}

double ri_EKvo(const char* values, const char* index, const char* metric, const char* out) {
  timer(kTimerEKvo, '-');
  const OrbitalIndex o = sparse::read_orbital_index(index);
  const int n = o.n, no = o.no;
  const std::vector<double> V = metric_slot(metric, o.moff[o.nM], fit::kInverseSlot);
  std::vector<double> K(int64_t{no} * n + 1, 0.0), R, Y;
  MetricBlock S;
  for (int k = 0; k < o.nown; ++k) {
    const int64_t U = o.U(k);
    const int nv = o.vcount[k];
    read_at(values, o.start[k], R, nv * U);
    metric_block(S, V, o.moff.data(), o.mlist.data() + int64_t{k} * o.nM, o.mcount[k]);
    Y.assign(nv * U + 1, 0.0);
    sparse::product_rm(R.data(), false, S.S.data(), false, Y.data(), nv, static_cast<int>(U), static_cast<int>(U), 1.0,
                       0.0);
    for (int j = 0; j < nv; ++j)
      K[int64_t{o.orb[k]} * n + o.vlist[int64_t{k} * n + j]] += row_dot(R.data() + j * U, Y.data() + j * U, U);
  }
  sum_to_master(K, int64_t{no} * n);
  if (master) {
    if (int64_t{no} * n > 0) disk_write(out, 0, K.data(), 8 * int64_t{no} * n);
    std::printf("Kvo:\n");
    prmat(K.data(), n, no, 0);
    std::fflush(stdout);
  }
  return timer(kTimerEKvo, '+');
}

double ri_PJKmoo(const char* values, const char* index, const char* PMM, const char* d, double a, double b) {
  timer(kTimerPKoo, '-');
  const OrbitalIndex o = sparse::read_orbital_index(index);
  const int M = o.moff[o.nM];
  const int64_t e = packed_size(M);
  std::vector<double> dv(M + 1, 0.0), P(e + 1, 0.0);
  if (master) {
    if (M > 0) disk_read(d, 0, dv.data(), 8 * int64_t{M});
    if (a != 0.0) {
      for (int64_t i = 0; i < M; ++i)
        for (int64_t j = 0; j <= i; ++j) P[packed_index(i, j)] = -0.5 * a * dv[i] * dv[j];
    } else if (e > 0) {
      disk_read(PMM, 0, P.data(), 8 * e);
    }
  }
  if (M > 0) mpi_message(dv.data(), M, kMsgDouble, 0, 'b');
  std::vector<double> X, G, dsub;
  for (int k = 0; k < o.nown; ++k) {
    const int64_t U = o.U(k);
    const int nv = o.vcount[k];
    const int32_t* fit = o.mlist.data() + int64_t{k} * o.nM;
    read_at(values, o.start[k], X, nv * U);
    G.assign(packed_size(U) + 1, 0.0);
    for (int j = 0; j < nv; ++j) {
      const double* x = X.data() + j * U;
      for (int64_t i = 0; i < U; ++i)
        for (int64_t l = 0; l <= i; ++l) G[packed_index(i, l)] += 0.5 * b * x[i] * x[l];
    }
    add_Amm(P.data(), G.data(), o.moff.data(), fit, o.mcount[k]);
    dsub.assign(U + 1, 0.0);
    extract_am(dv.data(), dsub.data(), o.moff.data(), fit, o.mcount[k]);
    for (int j = 0; j < nv; ++j) {
      double* x = X.data() + j * U;
      const bool own = o.vlist[int64_t{k} * o.n + j] == o.orb[k];
      for (int64_t i = 0; i < U; ++i) x[i] = b * x[i] + (own ? b * dsub[i] : 0.0);
    }
    write_doubles(values, o.start[k], X.data(), nv * U);
  }
  sum_to_master(P, e);
  if (master && e > 0) disk_write(PMM, 0, P.data(), 8 * e);
  return timer(kTimerPKoo, '+');
}

void le_Qno(const char* out, const char* estimates, const char* coefficients, const char* index, int n) {
  int32_t ns = 0;
  std::vector<int32_t> off;
  std::vector<double> Q, C, Cno;
  if (master) {
    ns = disk_read_int32(index);
    off.resize(ns + 1);
    disk_read(index, 8, off.data(), 4 * (int64_t{ns} + 1));
    Q.assign(packed_size(ns) + 1, 0.0);
    disk_read(estimates, 0, Q.data(), 8 * packed_size(ns));
    C.assign(int64_t{n} * off[ns] + 1, 0.0);
    if (int64_t{n} * off[ns] > 0) disk_read(coefficients, 0, C.data(), 8 * int64_t{n} * off[ns]);
    Cno.assign(int64_t{ns} * n + 1, 0.0);
    max_Cno(Cno.data(), C.data(), off.data(), ns, n);
  }
  int32_t dims[2] = {ns, n};
  mpi_message(dims, 2, kMsgInt32, 0, 'b');
  std::vector<double> Qno(master ? int64_t{dims[0]} * dims[1] + 1 : 1, 0.0);
  multiply(master ? Q.data() : nullptr, master ? Cno.data() : nullptr, master ? Qno.data() : nullptr, dims[0],
           dims[0], dims[1], 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  if (master) {
    if (int64_t{ns} * n > 0) disk_write(out, 0, Qno.data(), 8 * int64_t{ns} * n);
    std::printf("Qnn:\n");
    prmat1(Q.data(), ns, 0, kStarMap);
    std::printf("Cno:\n");
    prmat1(Cno.data(), ns, n, kStarMap);
    std::printf("Qno:\n");
    prmat1(Qno.data(), ns, n, kStarMap);
    std::fflush(stdout);
  }
}

}  // namespace qv
