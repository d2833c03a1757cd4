// Jacobi-type amplitude updates of the doubles methods and the doubles
// density. The innermost loop runs over the fastest virtual index a with
// e_b, e_j, e_i fixed, so a denominator costs one addition. The energies,
// alpha and beta are read on the master and broadcast, so every process uses
// the same values. Tests: tests/correlation/conventional/doubles_records_test.cpp.
#include "correlation/conventional/amplitude_updates.hpp"

#include <algorithm>
#include <cstdint>

#include "correlation/conventional/slices.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

// no + nv energies of record eps from element nc, read on the master and broadcast.
void read_energies(const char* eps, int nc, int no, int nv, double* e) {
  const int64_t n = int64_t{no} + nv;
  if (Iproc == 0 && n > 0) disk_read(eps, 8 * int64_t{nc}, e, 8 * n);
  mpi_message(e, n, kMsgDouble, 0, 'b');
}

// One block of slices: X(a, b, j; i) with a over nva (energies va), b over
// nvb (vb), j over noj (oj), i the outer orbitals (oi, nout of them).
struct Block {
  const char* X;
  const char* Y;
  int64_t nva, nvb, noj, nout;
  const double *va, *vb, *oj, *oi;
};

// The orbital energies of both spins and two scratch halves sized for the
// largest block, in one arena block that starts at ea; alpha and beta are
// broadcast from the master.
struct TwoSpins {
  double *ea, *eb, *x, *y;
};
TwoSpins two_spins(const char* eps_a, const char* eps_b, int nc, int noa, int nva, int nob, int nvb, double& alpha,
                   double& beta) {
  const int64_t half = int64_t{std::max({nva, nvb, 1})} * std::max({nva, nvb, 1}) * std::max({noa, nob, 1});
  TwoSpins w;
  w.ea = arena_alloc<double>(2 * half + noa + nva + nob + nvb);
  w.eb = w.ea + noa + nva;
  w.x = w.eb + nob + nvb;
  w.y = w.x + half;
  read_energies(eps_a, nc, noa, nva, w.ea);
  read_energies(eps_b, nc, nob, nvb, w.eb);
  mpi_message(&alpha, 1, kMsgDouble, 0, 'b');
  mpi_message(&beta, 1, kMsgDouble, 0, 'b');
  return w;
}

void update(const Block& k, double alpha, double beta, int mode, bool create, double* x, double* y) {
  const int64_t S = k.nva * k.nvb * k.noj;
  if (create && !disk_inquire(k.X)) disk_alloc(k.X, 8 * S * local_slices(k.nout));
  for (int64_t g = Iproc, pos = 0; g < k.nout; g += Nproc, ++pos) {
    if (alpha != 0.0) {
      disk_read(k.X, 8 * pos * S, x, 8 * S);
      for (int64_t t = 0; t < S; ++t) x[t] *= alpha;
    } else {
      std::fill(x, x + S, 0.0);
    }
    disk_read(k.Y, 8 * pos * S, y, 8 * S);
    for (int64_t j = 0; j < k.noj; ++j)
      for (int64_t b = 0; b < k.nvb; ++b) {
        const double fixed = k.vb[b] - k.oj[j] - k.oi[g];
        const int64_t at = k.nva * (b + k.nvb * j);
        if (mode == -1)
          for (int64_t a = 0; a < k.nva; ++a) x[at + a] += beta * y[at + a] / (k.va[a] + fixed);
        else
          for (int64_t a = 0; a < k.nva; ++a) x[at + a] += beta * y[at + a] * (k.va[a] + fixed);
      }
    disk_write(k.X, 8 * pos * S, x, 8 * S);
  }
}

}  // namespace

void Tvvooc(const char* X, const char* Y, const char* eps, int nc, int no, int nv, double alpha, double beta, int mode) {
  const int64_t S = int64_t{nv} * nv * no;
  double* e = arena_alloc<double>(std::max<int64_t>(no + 2 * S + nv, 1));
  double* x = e + no + nv;
  read_energies(eps, nc, no, nv, e);
  mpi_message(&alpha, 1, kMsgDouble, 0, 'b');
  mpi_message(&beta, 1, kMsgDouble, 0, 'b');
  const Block k{X, Y, nv, nv, no, no, e + no, e + no, e, e};
  update(k, alpha, beta, mode, false, x, x + S);
  arena_free(e);
}

void Tvvoou(const char* Xss, const char* Xos, const char* Yss, const char* Yos, const char* eps_o, const char* eps_s,
            double alpha, double beta, int nc, int no_o, int no_s, int nv_o, int nv_s, int mode) {
  const TwoSpins w = two_spins(eps_o, eps_s, nc, no_o, nv_o, no_s, nv_s, alpha, beta);
  const double *eo = w.ea, *es = w.eb;
  update(Block{Xss, Yss, nv_s, nv_s, no_s, no_s, es + no_s, es + no_s, es, es}, alpha, beta, mode, true, w.x, w.y);
  update(Block{Xos, Yos, nv_o, nv_s, no_o, no_s, eo + no_o, es + no_s, eo, es}, alpha, beta, mode, true, w.x, w.y);
  arena_free(w.ea);
}

void TvvoouI(const char* Xpp, const char* Xqq, const char* Xpq, const char* Ypp, const char* Yqq, const char* Ypq,
             double alpha, double beta, const char* eps_a, const char* eps_b, int nc, int noa, int nob, int nva, int nvb,
             int mode) {
  const TwoSpins w = two_spins(eps_a, eps_b, nc, noa, nva, nob, nvb, alpha, beta);
  const double *ea = w.ea, *eb = w.eb;
  update(Block{Xpp, Ypp, nva, nva, noa, noa, ea + noa, ea + noa, ea, ea}, alpha, beta, mode, true, w.x, w.y);
  update(Block{Xqq, Yqq, nvb, nvb, nob, nob, eb + nob, eb + nob, eb, eb}, alpha, beta, mode, true, w.x, w.y);
  update(Block{Xpq, Ypq, nva, nvb, noa, nob, ea + noa, eb + nob, ea, eb}, alpha, beta, mode, true, w.x, w.y);
  arena_free(w.ea);
}

void DTvvooc(const char* S, const char* T, const char* D, int nc, int no, int nv) {
  const int64_t n = int64_t{nc} + no + nv, m = int64_t{nv} * nv, Ss = m * no;
  const int64_t noo = packed_size(no), nvv = packed_size(nv);
  double* s = arena_alloc<double>(std::max<int64_t>(packed_size(n) + 2 * Ss + noo + nvv, 1));
  double* t = s + Ss;
  double* Doo = t + Ss;
  double* Dvv = Doo + noo;
  double* Dn = Dvv + nvv;
  std::fill(Doo, Doo + noo + nvv, 0.0);
  for (int64_t g = Iproc, pos = 0; g < no; g += Nproc, ++pos) {
    disk_read(S, 8 * pos * Ss, t, 8 * Ss);
    for (int64_t q = 0; q < Ss; q += m)
      for (int64_t b = 0; b < nv; ++b)
        for (int64_t a = 0; a < nv; ++a) s[q + a + nv * b] = 2.0 * t[q + a + nv * b] - t[q + b + nv * a];
    disk_read(T, 8 * pos * Ss, t, 8 * Ss);
    for (int64_t j = 0; j < no; ++j)
      for (int64_t k = 0; k <= j; ++k) {
        double d = 0.0;
        for (int64_t ab = 0; ab < m; ++ab) d += s[ab + m * j] * t[ab + m * k] + t[ab + m * j] * s[ab + m * k];
        Doo[packed_index(j, k)] -= 0.5 * d;
      }
    for (int64_t j = 0; j < no; ++j)
      for (int64_t b = 0; b < nv; ++b) {
        const int64_t at = nv * (b + nv * j);
        for (int64_t a = 0; a < nv; ++a)
          for (int64_t c = 0; c <= a; ++c)
            Dvv[packed_index(a, c)] += 0.5 * (s[at + a] * t[at + c] + t[at + a] * s[at + c]);
      }
  }
  mpi_message(Doo, noo, kMsgDouble, 0, '+');
  mpi_message(Dvv, nvv, kMsgDouble, 0, '+');
  if (Iproc == 0) {
    std::fill(Dn, Dn + packed_size(n), 0.0);
    for (int64_t j = 0; j < no; ++j)
      for (int64_t k = 0; k <= j; ++k) Dn[packed_index(nc + j, nc + k)] = Doo[packed_index(j, k)];
    for (int64_t a = 0; a < nv; ++a)
      for (int64_t c = 0; c <= a; ++c) Dn[packed_index(nc + no + a, nc + no + c)] = Dvv[packed_index(a, c)];
    disk_write(D, 0, Dn, 8 * packed_size(n));
  }
  arena_free(s);
}

}  // namespace qv
