// Hole-hole ladder contractions over sliced records. TR: for each outer
// residual slice i in turn every process adds the products of its own
// amplitude and integral slices j, and the partial sums are reduced onto
// the owner of i, which adds them to its stored slice; one reduction per
// residual slice, one matrix product per pair of slices. TP: the owner of left-vector slice i broadcasts it and
// every process updates its own density slices. No process holds more than
// one slice of a record. Tests: tests/correlation/conventional/hole_ladder_test.cpp.
#include "correlation/conventional/hole_ladder.hpp"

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

// One spin block: nout outer and nin inner occupied, nx virtual pairs.
struct Ladder {
  int64_t nout, nin, nx;
  double f;
};

void residual(const char* G, const char* T, const char* R, const Ladder& d) {
  const int64_t sg = d.nx * d.nin, sr = d.nin * d.nout * d.nin;
  if (!disk_inquire(G)) disk_alloc(G, 8 * sg * local_slices(d.nout));
  double* acc = arena_alloc<double>(std::max<int64_t>(2 * sg + sr + d.nin * d.nin, 1));
  double* t = acc + sg;
  double* r = t + sg;
  double* M = r + sr;
  for (int64_t i = 0; i < d.nout; ++i) {
    const int owner = slice_owner(i, Nproc);
    if (Iproc == owner)
      disk_read(G, 8 * slice_position(i, Nproc) * sg, acc, 8 * sg);
    else
      std::fill(acc, acc + sg, 0.0);
    for (int64_t j = Iproc, pos = 0; j < d.nout; j += Nproc, ++pos) {
      disk_read(T, 8 * pos * sg, t, 8 * sg);
      disk_read(R, 8 * pos * sr, r, 8 * sr);
      // acc(x, k) += sum_l t(x, l) M(l, k), M(l, k) = f r(k, i, l): one product per pair of slices.
      for (int64_t k = 0; k < d.nin; ++k)
        for (int64_t l = 0; l < d.nin; ++l) M[l + d.nin * k] = d.f * r[k + d.nin * i + d.nin * d.nout * l];
      if (d.nx > 0 && d.nin > 0)
        mulmm(t, M, acc, static_cast<int>(d.nx), static_cast<int>(d.nin), static_cast<int>(d.nin), 1.0, 1.0, 1, 1,
              1);
    }
    mpi_message(acc, sg, kMsgDouble, owner, '+');
    if (Iproc == owner) disk_write(G, 8 * slice_position(i, Nproc) * sg, acc, 8 * sg);
  }
  arena_free(acc);
}

// tilde_nv > 0: S' = 2S - S^T over nv x nv sub-matrices.
void density(const char* S, const char* T, const char* P, const Ladder& d, int64_t tilde_nv) {
  const int64_t ss = d.nx * d.nin, sp = d.nin * d.nout * d.nin, L = local_slices(d.nout);
  disk_alloc(P, 8 * sp * L);
  double* s = arena_alloc<double>(std::max<int64_t>(3 * ss + sp, 1));
  double* w = s + ss;
  double* t = w + ss;
  double* p = t + ss;
  std::fill(p, p + sp, 0.0);
  for (int64_t pos = 0; pos < L; ++pos) disk_write(P, 8 * pos * sp, p, 8 * sp);
  for (int64_t i = 0; i < d.nout; ++i) {
    const int owner = slice_owner(i, Nproc);
    if (Iproc == owner) {
      disk_read(S, 8 * slice_position(i, Nproc) * ss, w, 8 * ss);
      if (tilde_nv > 0) {
        const int64_t v = tilde_nv, m = v * v;
        for (int64_t q = 0; q < ss; q += m)
          for (int64_t b = 0; b < v; ++b)
            for (int64_t a = 0; a < v; ++a) s[q + a + v * b] = 2.0 * w[q + a + v * b] - w[q + b + v * a];
      } else {
        std::copy(w, w + ss, s);
      }
    }
    mpi_message(s, ss, kMsgDouble, owner, 'b');
    for (int64_t k = Iproc, pos = 0; k < d.nout; k += Nproc, ++pos) {
      disk_read(T, 8 * pos * ss, t, 8 * ss);
      disk_read(P, 8 * pos * sp, p, 8 * sp);
      for (int64_t c = 0; c < d.nin; ++c)
        for (int64_t r = 0; r < d.nin; ++r) {
          const double* sr = s + d.nx * r;
          const double* tc = t + d.nx * c;
          double sum = 0.0;
          for (int64_t x = 0; x < d.nx; ++x) sum += sr[x] * tc[x];
          p[r + d.nin * i + d.nin * d.nout * c] += d.f * sum;
        }
      disk_write(P, 8 * pos * sp, p, 8 * sp);
    }
  }
  arena_free(s);
}

}  // namespace

void TRooooc(const char* G, const char* T, const char* R, int no, int nv) {
  residual(G, T, R, {no, no, int64_t{nv} * nv, 1.0});
}

void TRoooou(const char* G_ss, const char* G_os, const char* T_ss, const char* T_os, const char* R_ss,
             const char* R_os, int no_o, int no_s, int nv_o, int nv_s) {
  residual(G_ss, T_ss, R_ss, {no_s, no_s, int64_t{nv_s} * nv_s, 0.5});
  residual(G_os, T_os, R_os, {no_s, no_o, int64_t{nv_o} * nv_s, 1.0});
}

void TRoooouI(const char* G_pp, const char* G_qq, const char* G_pq, const char* T_pp, const char* T_qq,
              const char* T_pq, const char* R_pp, const char* R_qq, const char* R_pq, int noa, int nob, int nva,
              int nvb) {
  // Created in the order pp, qq, pq before any work.
  if (!disk_inquire(G_pp)) disk_alloc(G_pp, 8 * int64_t{nva} * nva * noa * local_slices(noa));
  if (!disk_inquire(G_qq)) disk_alloc(G_qq, 8 * int64_t{nvb} * nvb * nob * local_slices(nob));
  if (!disk_inquire(G_pq)) disk_alloc(G_pq, 8 * int64_t{nva} * nvb * noa * local_slices(nob));
  residual(G_pp, T_pp, R_pp, {noa, noa, int64_t{nva} * nva, 0.5});
  residual(G_qq, T_qq, R_qq, {nob, nob, int64_t{nvb} * nvb, 0.5});
  residual(G_pq, T_pq, R_pq, {nob, noa, int64_t{nva} * nvb, 1.0});
}

void TPooooc(const char* S, const char* T, const char* P, int no, int nv) {
  density(S, T, P, {no, no, int64_t{nv} * nv, 1.0}, nv);
}

void TPoooou(const char* S_ss, const char* S_os, const char* T_ss, const char* T_os, const char* P_ss,
             const char* P_os, int no_o, int no_s, int nv_o, int nv_s) {
  density(S_ss, T_ss, P_ss, {no_s, no_s, int64_t{nv_s} * nv_s, 0.5}, 0);
  density(S_os, T_os, P_os, {no_s, no_o, int64_t{nv_o} * nv_s, 1.0}, 0);
}

}  // namespace qv
