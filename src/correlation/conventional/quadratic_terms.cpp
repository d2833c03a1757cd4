// Quadratic closed-shell doubles terms over sliced records: per outer slice
// the owner broadcasts the operand slice the step needs, every process adds
// the products of the slices it holds, and one reduction meets on the owner
// of the result slice. All contractions are products of whole blocks
// (nv x nv, nv^2 x no, no^2 x no). Test:
// tests/correlation/conventional/quadratic_terms_test.cpp.
#include "correlation/conventional/quadratic_terms.hpp"

#include <algorithm>
#include <cstdint>

#include "correlation/conventional/slices.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

// C (r x c) = beta C + alpha op(A) op(B), inner count k; nothing when a count is 0.
void mq(const double* A, const double* B, double* C, int64_t r, int64_t k, int64_t c, double alpha, double beta,
        int ca, int cb) {
  if (r * c * k == 0) return;
  mulmm(A, B, C, static_cast<int>(r), static_cast<int>(k), static_cast<int>(c), alpha, beta, ca, cb, 1);
}

// out = a X + b X^T for one nv x nv block.
void combine_block(const double* X, int64_t nv, double a, double b, double* out) {
  // out must not overlap X, because X(y, x) is still read after out(x, y) has been written. With a
  // = 2, b = -1, X(0, 1) = 3 and X(1, 0) = 1 the result is out(0, 1) = 5 and out(1, 0) = -1.
  for (int64_t y = 0; y < nv; ++y)
    for (int64_t x = 0; x < nv; ++x) out[x + nv * y] = a * X[x + nv * y] + b * X[y + nv * x];
}

}  // namespace

// Forms Q^i(k, j, l) = sum_ef R^j(ef, k) T^i(ef, l), k fastest, which TQooooc contracts with T.
// Collective: the loop over i runs in full on every process, so that one holding no slices still
// joins each broadcast and reduction.
void Qooooc(const char* Q, const char* R, const char* T, int no, int nv) {
  const int64_t o = no, m = int64_t{nv} * nv, S = m * o, So = o * o * o;
  if (!disk_inquire(Q)) disk_alloc(Q, 8 * So * local_slices(no));
  double* t = arena_alloc<double>(std::max<int64_t>(2 * S + So + o * o, 1));
  double* r = t + S;
  double* acc = r + S;
  double* M = acc + So;
  for (int64_t i = 0; i < o; ++i) {
    const int owner = slice_owner(i, Nproc);
    if (Iproc == owner) disk_read(T, 8 * slice_position(i, Nproc) * S, t, 8 * S);
    mpi_message(t, S, kMsgDouble, owner, 'b');
    std::fill(acc, acc + So, 0.0);
    // pos counts the slices held here and must agree with slice_position, by which the owner
    // addresses the same records.
    for (int64_t j = Iproc, pos = 0; j < o; j += Nproc, ++pos) {
      disk_read(R, 8 * pos * S, r, 8 * S);
      mq(r, t, M, o, m, o, 1.0, 0.0, -1, 1);
      // j lies between k and l in the stored order, so M is spread with stride o^2 in l. A process
      // fills only the j it holds and leaves zeros elsewhere; the reduction therefore just
      // assembles the slice.
      for (int64_t l = 0; l < o; ++l)
        for (int64_t k = 0; k < o; ++k) acc[k + o * j + o * o * l] = M[k + o * l];
    }
    mpi_message(acc, So, kMsgDouble, owner, '+');
    if (Iproc == owner) disk_write(Q, 8 * slice_position(i, Nproc) * So, acc, 8 * So);
  }
  arena_free(t);
}

// G^i(ab, l) += sum_jk T^j(ab, k) Q^i(k, j, l). G and T must be different records: later i read
// the T slices again after G^i has been rewritten.
void TQooooc(const char* G, const char* T, const char* Q, int no, int nv) {
  const int64_t o = no, m = int64_t{nv} * nv, S = m * o, So = o * o * o;
  double* q = arena_alloc<double>(std::max<int64_t>(So + 2 * S + o * o, 1));
  double* acc = q + So;
  double* t = acc + S;
  double* M = t + S;
  for (int64_t i = 0; i < o; ++i) {
    const int owner = slice_owner(i, Nproc);
    if (Iproc == owner) {
      disk_read(Q, 8 * slice_position(i, Nproc) * So, q, 8 * So);
      disk_read(G, 8 * slice_position(i, Nproc) * S, acc, 8 * S);
    } else {
      // The old G enters the sum through the owner alone; starting from it elsewhere would count
      // it once per process.
      std::fill(acc, acc + S, 0.0);
    }
    mpi_message(q, So, kMsgDouble, owner, 'b');
    for (int64_t j = Iproc, pos = 0; j < o; j += Nproc, ++pos) {
      disk_read(T, 8 * pos * S, t, 8 * S);
      // For fixed j the (k, l) matrix is not contiguous in q, so it is gathered before the
      // product.
      for (int64_t l = 0; l < o; ++l)
        for (int64_t k = 0; k < o; ++k) M[k + o * l] = q[k + o * j + o * o * l];
      mq(t, M, acc, m, o, o, 1.0, 1.0, 1, 1);
    }
    mpi_message(acc, S, kMsgDouble, owner, '+');
    if (Iproc == owner) disk_write(G, 8 * slice_position(i, Nproc) * S, acc, 8 * S);
  }
  arena_free(q);
}

// With R' = R - 1/2 R^T and T' = 2 T - T^T per block, forms W^j_k = sum_i R'_ik T'_ij^T, U^j_k =
// sum_i R_ik^T T_ij, O(k, j) = sum_i R'_ik . T_ij and V = sum_ij R'_ij T_ij^T. Only the sum over i
// is distributed; holding one result index j at a time limits memory to four slices, at the price
// of reading the local R and T once per j.
void Qvvooc(const char* R, const char* T, const char* W, const char* U, const char* O, const char* V, int no, int nv) {
  const int64_t o = no, v = nv, m = v * v, S = m * o, L = local_slices(no);
  if (!disk_inquire(W)) disk_alloc(W, 8 * S * L);
  if (!disk_inquire(U)) disk_alloc(U, 8 * S * L);
  double* Oa = arena_alloc<double>(std::max<int64_t>(o * o + 4 * S + 5 * m, 1));
  double* Va = Oa + o * o;
  double* r = Va + m;
  double* t = r + S;
  double* w = t + S;
  double* u = w + S;
  double* Rp = u + S;
  double* Tp = Rp + m;
  std::fill(Oa, Oa + o * o + m, 0.0);
  for (int64_t j = 0; j < o; ++j) {
    // u directly follows w, so this fill and the reduction of 2 S below cover both; the two must
    // stay adjacent.
    std::fill(w, w + 2 * S, 0.0);
    for (int64_t i = Iproc, pos = 0; i < o; i += Nproc, ++pos) {
      disk_read(R, 8 * pos * S, r, 8 * S);
      disk_read(T, 8 * pos * S, t, 8 * S);
      const double* tj = t + m * j;
      combine_block(tj, v, 2.0, -1.0, Tp);
      for (int64_t k = 0; k < o; ++k) {
        const double* rk = r + m * k;
        combine_block(rk, v, 1.0, -0.5, Rp);
        mq(rk, tj, u + m * k, v, v, v, 1.0, 1.0, -1, 1);
        mq(Rp, Tp, w + m * k, v, v, v, 1.0, 1.0, 1, -1);
        double d = 0.0;
        for (int64_t e = 0; e < m; ++e) d += Rp[e] * tj[e];
        Oa[k + o * j] += d;
        // V sums over both occupied indices of R' and T together, hence only k = j contributes.
        if (k == j) mq(Rp, tj, Va, v, v, v, 1.0, 1.0, 1, -1);
      }
    }
    const int owner = slice_owner(j, Nproc);
    mpi_message(w, 2 * S, kMsgDouble, owner, '+');
    if (Iproc == owner) {
      disk_write(W, 8 * slice_position(j, Nproc) * S, w, 8 * S);
      disk_write(U, 8 * slice_position(j, Nproc) * S, u, 8 * S);
    }
  }
  // O and V are adjacent too and travel as one message. Their totals exist on process 0 only,
  // where TQvvooc reads them before broadcasting.
  mpi_message(Oa, o * o + m, kMsgDouble, 0, '+');
  if (Iproc == 0) {
    disk_write(O, 0, Oa, 8 * o * o);
    disk_write(V, 0, Va, 8 * m);
  }
  arena_free(Oa);
}

// Adds the products of T with W, U, O and V to G in three passes, each reading G and writing it
// back; T must be a separate record, as it is reread throughout. A check on the factors: for no =
// nv = 1 and the same R and T everywhere, the terms in units of R T^2 are +1 (energy), -2 (V), -2
// (O), +2 (rings) and +1 from TQooooc, which cancel.
void TQvvooc(const char* G, const char* T, const char* W, const char* U, const char* O, const char* V, int no, int nv) {
  const int64_t o = no, v = nv, m = v * v, S = m * o;
  double* Oa = arena_alloc<double>(std::max<int64_t>(o * o + 4 * S + 5 * m, 1));
  double* Va = Oa + o * o;
  double* g = Va + m;
  double* t = g + S;
  double* w = t + S;
  double* u = w + S;
  double* Z = u + S;
  double* Y = Z + m;
  double* Tp = Y + m;
  if (Iproc == 0) {
    disk_read(O, 0, Oa, 8 * o * o);
    disk_read(V, 0, Va, 8 * m);
  }
  mpi_message(Oa, o * o + m, kMsgDouble, 0, 'b');
  double Ec = 0.0;
  // Twice the trace of O gives sum_ij (2 R_ij - R_ij^T) . T_ij, since O was built with R - 1/2
  // R^T. For no = nv = 1, R = 0.4 and T = -0.1, O = 0.2 * -0.1 = -0.02 and Ec = -0.04.
  for (int64_t k = 0; k < o; ++k) Ec += 2.0 * Oa[k + o * k];
  // First pass: the energy, the virtual dressing and the occupied dressing of the inner index.
  for (int64_t i = Iproc, pos = 0; i < o; i += Nproc, ++pos) {
    // No messages are needed in this pass: G^i takes only blocks of T^i, which sits at the same
    // position on the same process.
    disk_read(G, 8 * pos * S, g, 8 * S);
    disk_read(T, 8 * pos * S, t, 8 * S);
    for (int64_t j = 0; j < o; ++j) {
      double* gj = g + m * j;
      const double* tj = t + m * j;
      for (int64_t e = 0; e < m; ++e) gj[e] += Ec * tj[e];
      // V need not be symmetric, so the two sides differ: G_ij -= 2 (T_ij V + V^T T_ij).
      mq(tj, Va, gj, v, v, v, -2.0, 1.0, 1, 1);
      mq(Va, tj, gj, v, v, v, -2.0, 1.0, -1, 1);
      for (int64_t k = 0; k < o; ++k) {
        const double f = -2.0 * Oa[k + o * j];
        const double* tk = t + m * k;
        for (int64_t e = 0; e < m; ++e) gj[e] += f * tk[e];
      }
    }
    disk_write(G, 8 * pos * S, g, 8 * S);
  }
  // Second pass: the occupied dressing of the outer index.
  for (int64_t j = 0; j < o; ++j) {
    const int owner = slice_owner(j, Nproc);
    if (Iproc == owner)
      disk_read(G, 8 * slice_position(j, Nproc) * S, g, 8 * S);
    else
      std::fill(g, g + S, 0.0);
    for (int64_t k = Iproc, pos = 0; k < o; k += Nproc, ++pos) {
      disk_read(T, 8 * pos * S, t, 8 * S);
      // The factor depends on the outer indices alone, so the whole slice T^k is added at once;
      // the T^k are spread over the processes, hence the reduction.
      const double f = -2.0 * Oa[k + o * j];
      for (int64_t e = 0; e < S; ++e) g[e] += f * t[e];
    }
    mpi_message(g, S, kMsgDouble, owner, '+');
    if (Iproc == owner) disk_write(G, 8 * slice_position(j, Nproc) * S, g, 8 * S);
  }
  // Third pass: the rings through W and U.
  for (int64_t k = 0; k < o; ++k) {
    const int owner = slice_owner(k, Nproc);
    if (Iproc == owner) {
      const int64_t p = slice_position(k, Nproc);
      disk_read(W, 8 * p * S, w, 8 * S);
      disk_read(U, 8 * p * S, u, 8 * S);
      disk_read(G, 8 * p * S, g, 8 * S);
    } else {
      std::fill(g, g + S, 0.0);
    }
    mpi_message(w, S, kMsgDouble, owner, 'b');
    mpi_message(u, S, kMsgDouble, owner, 'b');
    for (int64_t l = Iproc, pos = 0; l < o; l += Nproc, ++pos) {
      disk_read(T, 8 * pos * S, t, 8 * S);
      for (int64_t mm = 0; mm < o; ++mm) {
        const double* tm = t + m * mm;
        // Z = 1/2 T_lm^T U^k_l enters as Z + 2 Z^T. combine_block overwrites Y, so it has to
        // precede the product with W, which adds to Y.
        mq(tm, u + m * l, Z, v, v, v, 0.5, 0.0, -1, 1);
        combine_block(Z, v, 1.0, 2.0, Y);
        combine_block(tm, v, 2.0, -1.0, Tp);
        mq(Tp, w + m * l, Y, v, v, v, 1.0, 1.0, 1, 1);
        double* gm = g + m * mm;
        for (int64_t e = 0; e < m; ++e) gm[e] += Y[e];
      }
    }
    mpi_message(g, S, kMsgDouble, owner, '+');
    if (Iproc == owner) disk_write(G, 8 * slice_position(k, Nproc) * S, g, 8 * S);
  }
  arena_free(Oa);
}

}  // namespace qv
