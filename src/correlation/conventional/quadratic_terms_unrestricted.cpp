// Quadratic unrestricted doubles terms over the three-record form (pp, qq,
// pq sliced over the beta outer orbital): the oooo intermediate and its
// contraction into the residual. Q is kept by rows: each process holds, for
// every outer i, the rows of the integral slices J it holds itself, so the
// TQ step multiplies with its own amplitude slices J and needs neither a
// reduction of Q nor a broadcast of it. Per block, x the virtual pair:
//   Q(k, J, l; i) = f sum_x R(x, k; J) T(x, l; i)
//   G(x, l; i)   += f sum_kJ T(x, k; J) Q(k, J, l; i)
// f = 1/2 on the same-spin blocks, 1 on the mixed block: together the
// 1/4 <mn||ef> t(ij,ef) t(mn,ab) term of the spin-orbital equations.
// Test: tests/correlation/conventional/quadratic_terms_test.cpp.
#include <algorithm>
#include <cstdint>

#include "correlation/conventional/quadratic_terms.hpp"
#include "correlation/conventional/slices.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

// C (r x c) = beta C + alpha op(A) op(B), inner count k; nothing when a count is 0.
void mq_open(const double* A, const double* B, double* C, int64_t r, int64_t k, int64_t c, double alpha, double beta,
             int ca, int cb) {
  if (r * c * k == 0) return;
  // ca and cb are 1 for a matrix as stored and -1 for its transpose: oooo_rows passes -1, 1 with
  // nx as the inner count to form R^T T. The counts r, k and c are those after op is applied.
  mulmm(A, B, C, static_cast<int>(r), static_cast<int>(k), static_cast<int>(c), alpha, beta, ca, cb, 1);
}

// One spin block: nk inner occupied, ni outer occupied (also the count of
// the slices J), nx the virtual pair size.
void oooo_rows(const char* Q, const char* R, const char* T, int64_t nk, int64_t ni, int64_t nx, double f) {
  // S is the length of one slice, L the number of slices J held here and B the local rows of Q for
  // one outer i. With more processes than slices, L and B are 0 on some of them; those still enter
  // the broadcast below, which needs every process.
  const int64_t S = nx * nk, L = local_slices(ni), B = nk * L * nk;
  if (!disk_inquire(Q)) disk_alloc(Q, 8 * B * ni);
  // One arena block is cut into t, r, q and M, so freeing t at the end releases all four.
  double* t = arena_alloc<double>(std::max<int64_t>(2 * S + B + nk * nk, 1));
  double* r = t + S;
  double* q = r + S;
  double* M = q + B;
  // The R slices are read again for each i, so that memory holds one slice of T and one of R at a
  // time.
  for (int64_t i = 0; i < ni; ++i) {
    const int owner = slice_owner(i, Nproc);
    if (Iproc == owner) disk_read(T, 8 * slice_position(i, Nproc) * S, t, 8 * S);
    mpi_message(t, S, kMsgDouble, owner, 'b');
    for (int64_t pos = 0; pos < L; ++pos) {
      disk_read(R, 8 * pos * S, r, 8 * S);
      mq_open(r, t, M, nk, nx, nk, f, 0.0, -1, 1);
      // Spreads M into the row layout: J stands at nk * pos, and l has the stride nk * L. With nk
      // = 2, L = 3 and pos = 1, the element k = 0, l = 1 goes to 0 + 2 + 6 = 8 of the B = 12
      // values.
      for (int64_t l = 0; l < nk; ++l)
        for (int64_t k = 0; k < nk; ++k) q[k + nk * pos + nk * L * l] = M[k + nk * l];
    }
    // The offset counts the outer i itself, not a slice position, because each process stores a
    // block for every i in its own record.
    if (B > 0) disk_write(Q, 8 * i * B, q, 8 * B);
  }
  arena_free(t);
}

// The rows of Q are addressed by local position, so this must run with the same number of
// processes and the same slice distribution as the oooo_rows call that wrote them.
void oooo_residual(const char* G, const char* T, const char* Q, int64_t nk, int64_t ni, int64_t nx, double f) {
  const int64_t S = nx * nk, L = local_slices(ni), B = nk * L * nk;
  double* q = arena_alloc<double>(std::max<int64_t>(B + 2 * S + nk * nk, 1));
  double* acc = q + B;
  double* t = acc + S;
  double* M = t + S;
  for (int64_t i = 0; i < ni; ++i) {
    const int owner = slice_owner(i, Nproc);
    // The owner starts from the stored residual and the others from zero, so the sum at the end
    // counts the old G once and not Nproc times.
    if (Iproc == owner)
      disk_read(G, 8 * slice_position(i, Nproc) * S, acc, 8 * S);
    else
      std::fill(acc, acc + S, 0.0);
    if (B > 0) disk_read(Q, 8 * i * B, q, 8 * B);
    // The T slice at pos and the rows of Q at pos belong to the same J. The sum over J therefore
    // splits over the processes, and the one exchange needed is the final reduction of acc.
    for (int64_t pos = 0; pos < L; ++pos) {
      disk_read(T, 8 * pos * S, t, 8 * S);
      for (int64_t l = 0; l < nk; ++l)
        for (int64_t k = 0; k < nk; ++k) M[k + nk * l] = q[k + nk * pos + nk * L * l];
      mq_open(t, M, acc, nx, nk, nk, f, 1.0, 1, 1);
    }
    mpi_message(acc, S, kMsgDouble, owner, '+');
    if (Iproc == owner) disk_write(G, 8 * slice_position(i, Nproc) * S, acc, 8 * S);
  }
  arena_free(q);
}

}  // namespace

// The same-spin pair x runs over the full square of virtuals, where a pair stands twice, as ab and
// ba; the 0.5 makes up for that. The mixed pair stands once. Widening nva before the product keeps
// the pair count from overflowing int.
void QoooouI(const char* Q_pp, const char* Q_qq, const char* Q_pq, const char* R_pp, const char* R_qq,
             const char* R_pq, const char* T_pp, const char* T_qq, const char* T_pq, int noa, int nob, int nva,
             int nvb) {
  oooo_rows(Q_pp, R_pp, T_pp, noa, noa, int64_t{nva} * nva, 0.5);
  oooo_rows(Q_qq, R_qq, T_qq, nob, nob, int64_t{nvb} * nvb, 0.5);
  oooo_rows(Q_pq, R_pq, T_pq, noa, nob, int64_t{nva} * nvb, 1.0);
}

// Needs the Q records from QoooouI with the same orbital counts, and G records that already hold
// values, as each G slice is read before it is written back.
void TQoooouI(const char* G_pp, const char* G_qq, const char* G_pq, const char* T_pp, const char* T_qq,
              const char* T_pq, const char* Q_pp, const char* Q_qq, const char* Q_pq, int noa, int nob, int nva,
              int nvb) {
  oooo_residual(G_pp, T_pp, Q_pp, noa, noa, int64_t{nva} * nva, 0.5);
  oooo_residual(G_qq, T_qq, Q_qq, nob, nob, int64_t{nvb} * nvb, 0.5);
  oooo_residual(G_pq, T_pq, Q_pq, noa, nob, int64_t{nva} * nvb, 1.0);
}

namespace {

// Slice i of a record into buf (S doubles) on every process, from its owner.
void bcast_slice(const char* X, int64_t i, int64_t S, double* buf) {
  const int owner = slice_owner(i, Nproc);
  if (Iproc == owner) disk_read(X, 8 * slice_position(i, Nproc) * S, buf, 8 * S);
  mpi_message(buf, S, kMsgDouble, owner, 'b');
}

// pos is a local position, not an outer index: the slice at pos has the outer index Iproc + Nproc
// * pos. With Nproc = 4 on process 1, pos = 2 is slice 9.
void read_local(const char* X, int64_t pos, int64_t S, double* buf) { disk_read(X, 8 * pos * S, buf, 8 * S); }

// acc (on every process) summed onto the owner of slice i, who writes it.
void reduce_slice(const char* X, int64_t i, int64_t S, double* acc) {
  // The sum replaces what the record held. To add to a record, the owner must have loaded its
  // slice into acc beforehand, as TQvvoouI does for G; QvvoouI starts from zero and so overwrites
  // W and U.
  const int owner = slice_owner(i, Nproc);
  mpi_message(acc, S, kMsgDouble, owner, '+');
  if (Iproc == owner) disk_write(X, 8 * slice_position(i, Nproc) * S, acc, 8 * S);
}

// acc (r x r) += f (Z - Z^T).
void add_antisym(double* acc, const double* Z, int64_t r, double f) {
  // Z must not overlap acc, as both Z(x, y) and Z(y, x) are read after acc has begun to change.
  // With Z(0, 1) = 3, Z(1, 0) = 1 and f = 2, acc(0, 1) gains 4 and acc(1, 0) loses 4; the diagonal
  // is unchanged.
  for (int64_t y = 0; y < r; ++y)
    for (int64_t x = 0; x < r; ++x) acc[x + r * y] += f * (Z[x + r * y] - Z[y + r * x]);
}

}  // namespace

// Each of the six passes builds one outer slice i at a time: clear acc, add the products from the
// local slices, then sum acc onto the owner. The loops over i run alike on all processes, so that
// the collective calls match.
void QvvoouI(const char* W_pp, const char* W_qq, const char* W_pq, const char* W_qp, const char* U_p, const char* U_q,
             const char* R_pp, const char* R_qq, const char* R_pq, const char* T_pp, const char* T_qq,
             const char* T_pq, int noa, int nob, int nva, int nvb) {
  const int64_t oa = noa, ob = nob, va = nva, vb = nvb;
  // Slice lengths, virtual pair times inner occupied count. In W_pq the inner orbital is alpha and
  // the outer beta, in W_qp the reverse; U_p has alpha occupied but beta virtual orbitals, and U_q
  // the opposite.
  const int64_t Spp = va * va * oa, Sqq = vb * vb * ob, Spq = va * vb * oa, Sqp = vb * va * ob, Sp = vb * vb * oa,
                Sq = va * va * ob;
  const int64_t La = local_slices(noa), Lb = local_slices(nob);
  if (!disk_inquire(W_pp)) disk_alloc(W_pp, 8 * Spp * La);
  if (!disk_inquire(W_qq)) disk_alloc(W_qq, 8 * Sqq * Lb);
  if (!disk_inquire(W_pq)) disk_alloc(W_pq, 8 * Spq * Lb);
  if (!disk_inquire(W_qp)) disk_alloc(W_qp, 8 * Sqp * La);
  if (!disk_inquire(U_p)) disk_alloc(U_p, 8 * Sp * La);
  if (!disk_inquire(U_q)) disk_alloc(U_q, 8 * Sq * Lb);
  // S bounds all six slice lengths, so acc, a and b can each hold a slice of any spin type and be
  // reused between passes.
  const int64_t m = std::max(oa, ob) , mv = std::max(va, vb), S = mv * mv * m;
  double* acc = arena_alloc<double>(3 * S);
  double* a = acc + S;
  double* b = a + S;
  const double f = 0.25;
  // "Qvovopp": R_pp T_pp over alpha j, R_pq T_pq^T over beta j.
  for (int64_t i = 0; i < oa; ++i) {
    std::fill(acc, acc + Spp, 0.0);
    bcast_slice(T_pp, i, Spp, b);
    // pos and j advance together: pos addresses the local record, while j picks block j out of the
    // broadcast T slice.
    for (int64_t pos = 0, j = Iproc; j < oa; ++pos, j += Nproc) {
      read_local(R_pp, pos, Spp, a);
      for (int64_t k = 0; k < oa; ++k) mq_open(a + va * va * k, b + va * va * j, acc + va * va * k, va, va, va, f, 1.0, 1, 1);
    }
    for (int64_t pos = 0, j = Iproc; j < ob; ++pos, j += Nproc) {
      read_local(R_pq, pos, Spq, a);
      // Both factors are sliced over the summed beta j, so T_pq is read locally and the target i
      // is merely an inner block of it; no broadcast is needed.
      read_local(T_pq, pos, Spq, b);
      for (int64_t k = 0; k < oa; ++k)
        mq_open(a + va * vb * k, b + va * vb * i, acc + va * va * k, va, vb, va, f, 1.0, 1, -1);
    }
    reduce_slice(W_pp, i, Spp, acc);
  }
  // "Qvovoqq": R_qq T_qq over beta j, R_pq^T T_pq over alpha l.
  for (int64_t i = 0; i < ob; ++i) {
    std::fill(acc, acc + Sqq, 0.0);
    bcast_slice(T_qq, i, Sqq, b);
    for (int64_t pos = 0, j = Iproc; j < ob; ++pos, j += Nproc) {
      read_local(R_qq, pos, Sqq, a);
      for (int64_t k = 0; k < ob; ++k) mq_open(a + vb * vb * k, b + vb * vb * j, acc + vb * vb * k, vb, vb, vb, f, 1.0, 1, 1);
    }
    // T_pq replaces T_qq in b, which is possible because the loop over j above has finished with
    // it.
    bcast_slice(T_pq, i, Spq, b);
    // Here the local outer index k is the target block, not a summed index. Each process completes
    // its own blocks k, and the reduction puts them together with the first part, which is spread
    // over j.
    for (int64_t pos = 0, k = Iproc; k < ob; ++pos, k += Nproc) {
      read_local(R_pq, pos, Spq, a);
      for (int64_t l = 0; l < oa; ++l)
        mq_open(a + va * vb * l, b + va * vb * l, acc + vb * vb * k, vb, va, vb, f, 1.0, -1, 1);
    }
    reduce_slice(W_qq, i, Sqq, acc);
  }
  // "Qvovopq": R_pp T_pq over alpha j, R_pq T_qq over beta j.
  for (int64_t i = 0; i < ob; ++i) {
    std::fill(acc, acc + Spq, 0.0);
    bcast_slice(T_pq, i, Spq, b);
    for (int64_t pos = 0, j = Iproc; j < oa; ++pos, j += Nproc) {
      read_local(R_pp, pos, Spp, a);
      for (int64_t k = 0; k < oa; ++k) mq_open(a + va * va * k, b + va * vb * j, acc + va * vb * k, va, va, vb, f, 1.0, 1, 1);
    }
    // The second part has the same target shape, va x vb, but T_qq has vb x vb blocks, hence the
    // switch of block stride from va * vb to vb * vb for b.
    bcast_slice(T_qq, i, Sqq, b);
    for (int64_t pos = 0, j = Iproc; j < ob; ++pos, j += Nproc) {
      read_local(R_pq, pos, Spq, a);
      for (int64_t k = 0; k < oa; ++k) mq_open(a + va * vb * k, b + vb * vb * j, acc + va * vb * k, va, vb, vb, f, 1.0, 1, 1);
    }
    reduce_slice(W_pq, i, Spq, acc);
  }
  // "Qvovoqp": R_pq^T T_pp over alpha l, R_qq T_pq^T over beta j.
  for (int64_t i = 0; i < oa; ++i) {
    std::fill(acc, acc + Sqp, 0.0);
    bcast_slice(T_pp, i, Spp, b);
    // R_pq holds (alpha, beta) blocks, so its transpose gives the vb x va shape of W_qp; l is
    // summed inside a slice and k is the target block.
    for (int64_t pos = 0, k = Iproc; k < ob; ++pos, k += Nproc) {
      read_local(R_pq, pos, Spq, a);
      for (int64_t l = 0; l < oa; ++l)
        mq_open(a + va * vb * l, b + va * va * l, acc + vb * va * k, vb, va, va, f, 1.0, -1, 1);
    }
    for (int64_t pos = 0, j = Iproc; j < ob; ++pos, j += Nproc) {
      read_local(R_qq, pos, Sqq, a);
      read_local(T_pq, pos, Spq, b);
      for (int64_t k = 0; k < ob; ++k)
        mq_open(a + vb * vb * k, b + va * vb * i, acc + vb * va * k, vb, vb, va, f, 1.0, 1, -1);
    }
    reduce_slice(W_qp, i, Sqp, acc);
  }
  // "Qvovop": R_pq^T T_pq over beta j.
  for (int64_t i = 0; i < oa; ++i) {
    std::fill(acc, acc + Sp, 0.0);
    for (int64_t pos = 0, j = Iproc; j < ob; ++pos, j += Nproc) {
      read_local(R_pq, pos, Spq, a);
      read_local(T_pq, pos, Spq, b);
      // R and T share the slice j, and k and i are both inner alpha blocks, so the contraction
      // over the alpha virtual is local.
      for (int64_t k = 0; k < oa; ++k)
        mq_open(a + va * vb * k, b + va * vb * i, acc + vb * vb * k, vb, va, vb, f, 1.0, -1, 1);
    }
    reduce_slice(U_p, i, Sp, acc);
  }
  // "Qvovoq": R_pq T_pq^T over alpha l.
  for (int64_t i = 0; i < ob; ++i) {
    std::fill(acc, acc + Sq, 0.0);
    bcast_slice(T_pq, i, Spq, b);
    // As in the second part of W_qq, k is the target block held locally and l is summed, but here
    // the beta virtual is contracted and a va x va block remains.
    for (int64_t pos = 0, k = Iproc; k < ob; ++pos, k += Nproc) {
      read_local(R_pq, pos, Spq, a);
      for (int64_t l = 0; l < oa; ++l)
        mq_open(a + va * vb * l, b + va * vb * l, acc + va * va * k, va, vb, va, f, 1.0, 1, -1);
    }
    reduce_slice(U_q, i, Sq, acc);
  }
  arena_free(acc);
}

void TQvvoouI(const char* G_pp, const char* G_qq, const char* G_pq, const char* T_pp, const char* T_qq,
              const char* T_pq, const char* W_pp, const char* W_qq, const char* W_pq, const char* W_qp,
              const char* U_p, const char* U_q, int noa, int nob, int nva, int nvb) {
  const int64_t oa = noa, ob = nob, va = nva, vb = nvb;
  const int64_t Spp = va * va * oa, Sqq = vb * vb * ob, Spq = va * vb * oa, Sqp = vb * va * ob, Sp = vb * vb * oa,
                Sq = va * va * ob;
  const int64_t m = std::max(oa, ob), mv = std::max(va, vb), S = mv * mv * m;
  // Xoa, Xob, Xva and Xvb must stay adjacent and in this order: they are cleared, reduced and
  // broadcast as one array of 2 * m * m + 2 * mv * mv values. Z is the scratch block behind them.
  double* acc = arena_alloc<double>(3 * S + 2 * m * m + 3 * mv * mv);
  double* a = acc + S;
  double* b = a + S;
  double* Xoa = b + S;
  double* Xob = Xoa + m * m;
  double* Xva = Xob + m * m;
  double* Xvb = Xva + mv * mv;
  double* Z = Xvb + mv * mv;
  // One-index intermediates over the local slices, summed on the master and broadcast.
  std::fill(Xoa, Xoa + 2 * m * m + 2 * mv * mv, 0.0);
  for (int64_t pos = 0, i = Iproc; i < oa; ++pos, i += Nproc) {
    read_local(W_pp, pos, Spp, a);
    read_local(U_p, pos, Sp, b);
    // The occupied dressing is the trace of a block over its virtual pair. W_pp and U_p both have
    // alpha occupied indices and thus both feed Xoa, though U_p is traced over beta virtuals.
    for (int64_t k = 0; k < oa; ++k) {
      for (int64_t x = 0; x < va; ++x) Xoa[k + oa * i] += a[x + va * x + va * va * k];
      for (int64_t x = 0; x < vb; ++x) Xoa[k + oa * i] += b[x + vb * x + vb * vb * k];
    }
    // The virtual dressing sums the diagonal blocks k = i. U_p has beta virtuals, so its part goes
    // to Xvb and not to Xva.
    for (int64_t e = 0; e < va * va; ++e) Xva[e] += a[e + va * va * i];
    for (int64_t e = 0; e < vb * vb; ++e) Xvb[e] += b[e + vb * vb * i];
  }
  for (int64_t pos = 0, i = Iproc; i < ob; ++pos, i += Nproc) {
    read_local(W_qq, pos, Sqq, a);
    read_local(U_q, pos, Sq, b);
    for (int64_t k = 0; k < ob; ++k) {
      for (int64_t x = 0; x < vb; ++x) Xob[k + ob * i] += a[x + vb * x + vb * vb * k];
      for (int64_t x = 0; x < va; ++x) Xob[k + ob * i] += b[x + va * x + va * va * k];
    }
    for (int64_t e = 0; e < vb * vb; ++e) Xvb[e] += a[e + vb * vb * i];
    for (int64_t e = 0; e < va * va; ++e) Xva[e] += b[e + va * va * i];
  }
  // The factors are needed on all processes, since the loops below apply them to local T slices as
  // well as on the slice owners.
  mpi_message(Xoa, 2 * m * m + 2 * mv * mv, kMsgDouble, 0, '+');
  mpi_message(Xoa, 2 * m * m + 2 * mv * mv, kMsgDouble, 0, 'b');
  // Ec is the trace of both occupied dressings; every process gets the same value from the
  // broadcast arrays.
  double Ec = 0.0;
  for (int64_t k = 0; k < oa; ++k) Ec += Xoa[k + oa * k];
  for (int64_t k = 0; k < ob; ++k) Ec += Xob[k + ob * k];

  // Same-spin residual of one spin: steps shared by pp and qq.
  struct Spin {
    const char *G, *T, *W;
    int64_t o, v, S;
    const double *Xo, *Xv;
  };
  // Leaves acc as this process's share of slice mm, not yet reduced: the caller adds its
  // mixed-spin rings and then calls reduce_slice. a, b and Z are overwritten.
  auto same_spin_start = [&](const Spin& s, int64_t mm) {
    const int64_t v2 = s.v * s.v;
    const int owner = slice_owner(mm, Nproc);
    // These terms need nothing but slice mm of T, so the owner alone adds them; done on every
    // process they would be counted Nproc times.
    if (Iproc == owner) {
      disk_read(s.G, 8 * slice_position(mm, Nproc) * s.S, acc, 8 * s.S);
      read_local(s.T, slice_position(mm, Nproc), s.S, a);
      for (int64_t l = 0; l < s.o; ++l) {
        const double* tl = a + v2 * l;
        double* gl = acc + v2 * l;
        for (int64_t e = 0; e < v2; ++e) gl[e] += Ec * tl[e];
        // One product serves both virtual indices: a same-spin block T is antisymmetric, so -(T
        // Xv)^T = Xv^T T, and add_antisym yields T Xv + Xv^T T.
        mq_open(tl, s.Xv, Z, s.v, s.v, s.v, 1.0, 0.0, 1, 1);
        add_antisym(gl, Z, s.v, -2.0);
      }
    } else {
      std::fill(acc, acc + s.S, 0.0);
    }
    for (int64_t pos = 0, n = Iproc; n < s.o; ++pos, n += Nproc) {
      read_local(s.T, pos, s.S, a);
      for (int64_t l = 0; l < s.o; ++l) {
        // f1 dresses the outer orbital mm and f2 the inner l, with opposite signs to keep the
        // block antisymmetric under l <-> mm. For l = mm, tl and tm coincide and f1 + f2 = 0, so
        // the diagonal block gains nothing.
        const double f1 = -2.0 * s.Xo[n + s.o * mm], f2 = 2.0 * s.Xo[n + s.o * l];
        const double* tl = a + v2 * l;
        const double* tm = a + v2 * mm;
        double* gl = acc + v2 * l;
        for (int64_t e = 0; e < v2; ++e) gl[e] += f1 * tl[e] + f2 * tm[e];
      }
    }
    bcast_slice(s.W, mm, s.S, b);
    for (int64_t pos = 0, n = Iproc; n < s.o; ++pos, n += Nproc) {
      read_local(s.T, pos, s.S, a);
      for (int64_t l = 0; l < s.o; ++l) {
        mq_open(a + v2 * l, b + v2 * n, Z, s.v, s.v, s.v, 1.0, 0.0, 1, 1);
        add_antisym(acc + v2 * l, Z, s.v, 2.0);
      }
    }
    // The ring with l and mm exchanged. Exchange brings a minus sign, but T{mm; l} = -T{l; mm}
    // cancels it, so the factor is again 2.0. The target block n is the outer index of the local W
    // slice.
    bcast_slice(s.T, mm, s.S, b);
    for (int64_t pos = 0, n = Iproc; n < s.o; ++pos, n += Nproc) {
      read_local(s.W, pos, s.S, a);
      std::fill(Z, Z + v2, 0.0);
      for (int64_t l = 0; l < s.o; ++l) mq_open(b + v2 * l, a + v2 * l, Z, s.v, s.v, s.v, 1.0, 1.0, 1, 1);
      add_antisym(acc + v2 * n, Z, s.v, 2.0);
    }
  };
  const Spin sa{G_pp, T_pp, W_pp, oa, va, Spp, Xoa, Xva};
  const Spin sb{G_qq, T_qq, W_qq, ob, vb, Sqq, Xob, Xvb};
  for (int64_t mm = 0; mm < oa; ++mm) {
    same_spin_start(sa, mm);
    // Rings through the beta-outer mixed records.
    bcast_slice(W_qp, mm, Sqp, b);
    for (int64_t pos = 0, n = Iproc; n < ob; ++pos, n += Nproc) {
      read_local(T_pq, pos, Spq, a);
      for (int64_t l = 0; l < oa; ++l) {
        mq_open(a + va * vb * l, b + vb * va * n, Z, va, vb, va, 1.0, 0.0, 1, 1);
        add_antisym(acc + va * va * l, Z, va, 2.0);
      }
    }
    // Row mm of T_pq: the blocks T_pq{mm; o} for every beta o.
    std::fill(b, b + va * vb * ob, 0.0);
    // T_pq is sliced over beta, so the blocks of one alpha row lie on different processes. Each
    // copies its own blocks into a zeroed b, and the sum followed by the broadcast acts as a
    // gather to all.
    for (int64_t pos = 0, o = Iproc; o < ob; ++pos, o += Nproc) {
      read_local(T_pq, pos, Spq, a);
      std::copy(a + va * vb * mm, a + va * vb * (mm + 1), b + va * vb * o);
    }
    mpi_message(b, va * vb * ob, kMsgDouble, 0, '+');
    mpi_message(b, va * vb * ob, kMsgDouble, 0, 'b');
    // The exchanged ring carries -2.0 here, unlike in same_spin_start: T_pq is taken directly as
    // row mm, so no sign from swapping its occupied pair cancels that of the exchange.
    for (int64_t pos = 0, n = Iproc; n < oa; ++pos, n += Nproc) {
      read_local(W_qp, pos, Sqp, a);
      std::fill(Z, Z + va * va, 0.0);
      for (int64_t o = 0; o < ob; ++o) mq_open(b + va * vb * o, a + vb * va * o, Z, va, vb, va, 1.0, 1.0, 1, 1);
      add_antisym(acc + va * va * n, Z, va, -2.0);
    }
    reduce_slice(G_pp, mm, Spp, acc);
  }
  for (int64_t mm = 0; mm < ob; ++mm) {
    same_spin_start(sb, mm);
    // For beta the outer index of T_pq already is the target or the broadcast orbital, so no row
    // has to be gathered as for alpha.
    bcast_slice(W_pq, mm, Spq, b);
    for (int64_t pos = 0, o = Iproc; o < ob; ++pos, o += Nproc) {
      read_local(T_pq, pos, Spq, a);
      std::fill(Z, Z + vb * vb, 0.0);
      for (int64_t n = 0; n < oa; ++n) mq_open(a + va * vb * n, b + va * vb * n, Z, vb, va, vb, 1.0, 1.0, -1, 1);
      add_antisym(acc + vb * vb * o, Z, vb, 2.0);
    }
    // Exchanges the roles of o and mm: T_pq now supplies the fixed mm and W_pq the local target o,
    // with the opposite sign.
    bcast_slice(T_pq, mm, Spq, b);
    for (int64_t pos = 0, o = Iproc; o < ob; ++pos, o += Nproc) {
      read_local(W_pq, pos, Spq, a);
      std::fill(Z, Z + vb * vb, 0.0);
      for (int64_t n = 0; n < oa; ++n) mq_open(b + va * vb * n, a + va * vb * n, Z, vb, va, vb, 1.0, 1.0, -1, 1);
      add_antisym(acc + vb * vb * o, Z, vb, -2.0);
    }
    reduce_slice(G_qq, mm, Sqq, acc);
  }
  // Mixed residual, no antisymmetrisation.
  const int64_t B = va * vb;
  for (int64_t k = 0; k < ob; ++k) {
    const int owner = slice_owner(k, Nproc);
    if (Iproc == owner) {
      disk_read(G_pq, 8 * slice_position(k, Nproc) * Spq, acc, 8 * Spq);
      read_local(T_pq, slice_position(k, Nproc), Spq, a);
      for (int64_t l = 0; l < oa; ++l) {
        const double* tl = a + B * l;
        double* gl = acc + B * l;
        for (int64_t e = 0; e < B; ++e) gl[e] += Ec * tl[e];
        mq_open(tl, Xvb, gl, va, vb, vb, -2.0, 1.0, 1, 1);
        // A mixed block has no antisymmetry to supply the second virtual index, so Xva^T T is
        // added explicitly beside T Xvb.
        mq_open(Xva, tl, gl, va, va, vb, -2.0, 1.0, -1, 1);
      }
      // Both alpha indices are inner blocks of slice k, still held in a, so the owner can do this
      // dressing alone.
      for (int64_t o = 0; o < oa; ++o)
        for (int64_t n = 0; n < oa; ++n) {
          const double f = -2.0 * Xoa[n + oa * o];
          for (int64_t e = 0; e < B; ++e) acc[e + B * o] += f * a[e + B * n];
        }
    } else {
      std::fill(acc, acc + Spq, 0.0);
    }
    // The beta dressing mixes whole slices n of T_pq, so it is spread over the processes, outside
    // the owner's branch.
    for (int64_t pos = 0, n = Iproc; n < ob; ++pos, n += Nproc) {
      read_local(T_pq, pos, Spq, a);
      const double f = -2.0 * Xob[n + ob * k];
      for (int64_t e = 0; e < Spq; ++e) acc[e] += f * a[e];
    }
    // Six rings follow, two through each of the two spin channels of W and one each through U_q
    // and U_p. Each broadcasts slice k of one factor into b and pairs it with local slices of the
    // other.
    bcast_slice(W_pq, k, Spq, b);
    for (int64_t pos = 0, j = Iproc; j < oa; ++pos, j += Nproc) {
      read_local(T_pp, pos, Spp, a);
      for (int64_t o = 0; o < oa; ++o) mq_open(a + va * va * o, b + B * j, acc + B * o, va, va, vb, 2.0, 1.0, 1, 1);
    }
    bcast_slice(T_pq, k, Spq, b);
    // W_pp is transposed and its local outer index mm is the target block, so the sum over n stays
    // inside one slice.
    for (int64_t pos = 0, mm = Iproc; mm < oa; ++pos, mm += Nproc) {
      read_local(W_pp, pos, Spp, a);
      for (int64_t n = 0; n < oa; ++n) mq_open(a + va * va * n, b + B * n, acc + B * mm, va, va, vb, 2.0, 1.0, -1, 1);
    }
    bcast_slice(W_qq, k, Sqq, b);
    for (int64_t pos = 0, mm = Iproc; mm < ob; ++pos, mm += Nproc) {
      read_local(T_pq, pos, Spq, a);
      for (int64_t l = 0; l < oa; ++l)
        mq_open(a + B * l, b + vb * vb * mm, acc + B * l, va, vb, vb, 2.0, 1.0, 1, 1);
    }
    bcast_slice(T_qq, k, Sqq, b);
    // W_qp blocks are vb x va, so the transpose brings the alpha virtual to the front to match the
    // va x vb target.
    for (int64_t pos = 0, l = Iproc; l < oa; ++pos, l += Nproc) {
      read_local(W_qp, pos, Sqp, a);
      for (int64_t u = 0; u < ob; ++u)
        mq_open(a + vb * va * u, b + vb * vb * u, acc + B * l, va, vb, vb, 2.0, 1.0, -1, 1);
    }
    bcast_slice(U_q, k, Sq, b);
    // Here the local beta o is summed: U_q{o; k} acts on the alpha virtual of T_pq{l; o}, and the
    // other occupied index l is kept.
    for (int64_t pos = 0, o = Iproc; o < ob; ++pos, o += Nproc) {
      read_local(T_pq, pos, Spq, a);
      for (int64_t l = 0; l < oa; ++l)
        mq_open(b + va * va * o, a + B * l, acc + B * l, va, va, vb, 2.0, 1.0, -1, 1);
    }
    bcast_slice(T_pq, k, Spq, b);
    for (int64_t pos = 0, l = Iproc; l < oa; ++pos, l += Nproc) {
      read_local(U_p, pos, Sp, a);
      for (int64_t n = 0; n < oa; ++n)
        mq_open(b + B * n, a + vb * vb * n, acc + B * l, va, vb, vb, 2.0, 1.0, 1, 1);
    }
    reduce_slice(G_pq, k, Spq, acc);
  }
  arena_free(acc);
}

}  // namespace qv
