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

#include "control/runtime/arena.hpp"
#include "control/runtime/message.hpp"
#include "control/runtime/process.hpp"
#include "control/runtime/record_store.hpp"
#include "correlation/conventional/quadratic_terms.hpp"
#include "correlation/conventional/slices.hpp"
#include "numlib/numerics/mulmm.hpp"

namespace qv {

namespace {

// C (r x c) = beta C + alpha op(A) op(B), inner count k; nothing when a count is 0.
void mq_open(const double* A, const double* B, double* C, int64_t r, int64_t k, int64_t c, double alpha, double beta,
             int ca, int cb) {
  if (r * c * k == 0) return;
  mulmm(A, B, C, static_cast<int>(r), static_cast<int>(k), static_cast<int>(c), alpha, beta, ca, cb, 1);
}

// One spin block: nk inner occupied, ni outer occupied (also the count of
// the slices J), nx the virtual pair size.
void oooo_rows(const char* Q, const char* R, const char* T, int64_t nk, int64_t ni, int64_t nx, double f) {
  const int64_t S = nx * nk, L = local_slices(ni), B = nk * L * nk;
  if (!disk_inquire(Q)) disk_alloc(Q, 8 * B * ni);
  double* t = arena_alloc<double>(std::max<int64_t>(2 * S + B + nk * nk, 1));
  double* r = t + S;
  double* q = r + S;
  double* M = q + B;
  for (int64_t i = 0; i < ni; ++i) {
    const int owner = slice_owner(i, Nproc);
    if (Iproc == owner) disk_read(T, 8 * slice_position(i, Nproc) * S, t, 8 * S);
    mpi_message(t, S, kMsgDouble, owner, 'b');
    for (int64_t pos = 0; pos < L; ++pos) {
      disk_read(R, 8 * pos * S, r, 8 * S);
      mq_open(r, t, M, nk, nx, nk, f, 0.0, -1, 1);
      for (int64_t l = 0; l < nk; ++l)
        for (int64_t k = 0; k < nk; ++k) q[k + nk * pos + nk * L * l] = M[k + nk * l];
    }
    if (B > 0) disk_write(Q, 8 * i * B, q, 8 * B);
  }
  arena_free(t);
}

void oooo_residual(const char* G, const char* T, const char* Q, int64_t nk, int64_t ni, int64_t nx, double f) {
  const int64_t S = nx * nk, L = local_slices(ni), B = nk * L * nk;
  double* q = arena_alloc<double>(std::max<int64_t>(B + 2 * S + nk * nk, 1));
  double* acc = q + B;
  double* t = acc + S;
  double* M = t + S;
  for (int64_t i = 0; i < ni; ++i) {
    const int owner = slice_owner(i, Nproc);
    if (Iproc == owner)
      disk_read(G, 8 * slice_position(i, Nproc) * S, acc, 8 * S);
    else
      std::fill(acc, acc + S, 0.0);
    if (B > 0) disk_read(Q, 8 * i * B, q, 8 * B);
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

void QoooouI(const char* Q_pp, const char* Q_qq, const char* Q_pq, const char* R_pp, const char* R_qq,
             const char* R_pq, const char* T_pp, const char* T_qq, const char* T_pq, int noa, int nob, int nva,
             int nvb) {
  oooo_rows(Q_pp, R_pp, T_pp, noa, noa, int64_t{nva} * nva, 0.5);
  oooo_rows(Q_qq, R_qq, T_qq, nob, nob, int64_t{nvb} * nvb, 0.5);
  oooo_rows(Q_pq, R_pq, T_pq, noa, nob, int64_t{nva} * nvb, 1.0);
}

void TQoooouI(const char* G_pp, const char* G_qq, const char* G_pq, const char* T_pp, const char* T_qq,
              const char* T_pq, const char* Q_pp, const char* Q_qq, const char* Q_pq, int noa, int nob, int nva,
              int nvb) {
  oooo_residual(G_pp, T_pp, Q_pp, noa, noa, int64_t{nva} * nva, 0.5);
  oooo_residual(G_qq, T_qq, Q_qq, nob, nob, int64_t{nvb} * nvb, 0.5);
  oooo_residual(G_pq, T_pq, Q_pq, noa, nob, int64_t{nva} * nvb, 1.0);
}

}  // namespace qv
