// Back-transformation of the closed-shell doubles density blocks by two
// indices and the orbital Lagrangian from them and the half-transformed
// integrals, one slice at a time on its owner. The Lagrangian's
// accumulators start from zero on every process but the master, which
// starts from its record where a kernel adds, so one '+' onto the master
// counts the start once. Each density slice is multiplied by the
// coefficients once: the products G, F of the back-transformation serve
// the Lagrangian too. Test:
// tests/correlation/conventional/density_back_transform_test.cpp.
#include "correlation/conventional/density_back_transform.hpp"

#include <algorithm>
#include <cstdint>

#include "correlation/conventional/slices.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

// cols columns of C from orbital first, read on the master and broadcast.
void coefficient_columns(const char* C, int64_t n, int64_t first, int64_t cols, double* out) {
  if (Iproc == 0 && n * cols > 0) disk_read(C, 8 * n * first, out, 8 * n * cols);
  mpi_message(out, n * cols, kMsgDouble, 0, 'b');
}

void full_from_packed(const double* packed, int64_t n, double* full) {
  for (int64_t p = 0; p < n; ++p)
    for (int64_t q = 0; q <= p; ++q) full[p + n * q] = full[q + n * p] = packed[packed_index(p, q)];
}

// C (r x c) += alpha op(A) op(B) with the inner count k; nothing when a count is 0.
void mm(const double* A, const double* B, double* C, int64_t r, int64_t k, int64_t c, double beta, int ca, int cb) {
  if (r * c == 0) return;
  if (k == 0) {
    if (beta == 0.0) std::fill(C, C + r * c, 0.0);
    return;
  }
  mulmm(A, B, C, static_cast<int>(r), static_cast<int>(k), static_cast<int>(c), 1.0, beta, ca, cb, 1);
}

}  // namespace

void Pvvooc(const char* Dvovo, const char* Dvvoo, const char* Doooo, const char* Bnono, const char* Bnnoo,
            const char* Hnono, const char* Wnnoo, const char* C, const char* Y, int n, int nc, int no, int nv) {
  const int64_t N = n, o = no, v = nv, nn = N * N, np = packed_size(N), L = local_slices(no);
  const int64_t Sv = v * v * o, So = o * o * o, Sn = nn * o;
  disk_alloc(Bnono, 8 * L * Sn);
  if (Dvvoo) disk_alloc(Bnnoo, 8 * L * np * o);
  const int64_t sd = std::max(Sv, So), sw = std::max(Sn, np * o);
  double* Co = arena_alloc<double>(std::max<int64_t>(N * (o + v) + N * (o + v) + sd + 2 * sw + 2 * nn, 1));
  double* Cv = Co + N * o;
  double* Yo = Cv + N * v;
  double* Yv = Yo + N * o;
  double* D = Yv + N * v;
  double* H = D + sd;
  double* B = H + sw;
  double* G = B + sw;
  double* M = G + nn;
  coefficient_columns(C, N, nc, o + v, Co);
  std::fill(Yo, Yo + N * (o + v), 0.0);
  for (int64_t i = Iproc, pos = 0; i < no; i += Nproc, ++pos) {
    disk_read(Dvovo, 8 * pos * Sv, D, 8 * Sv);
    disk_read(Hnono, 8 * pos * Sn, H, 8 * Sn);
    for (int64_t j = 0; j < o; ++j) {
      mm(Cv, D + v * v * j, G, N, v, v, 0.0, 1, 1);
      mm(G, Cv, B + nn * j, N, v, N, 0.0, 1, -1);
      mm(H + nn * j, G, Yv, N, N, v, 1.0, -1, 1);
    }
    if (Doooo) {
      disk_read(Doooo, 8 * pos * So, D, 8 * So);
      for (int64_t j = 0; j < o; ++j) {
        mm(Co, D + o * o * j, G, N, o, o, 0.0, 1, 1);
        mm(G, Co, B + nn * j, N, o, N, 1.0, 1, -1);
        mm(H + nn * j, G, Yo, N, N, o, 1.0, -1, 1);
      }
    }
    disk_write(Bnono, 8 * pos * Sn, B, 8 * Sn);
    if (!Dvvoo) continue;
    disk_read(Wnnoo, 8 * pos * np * o, H, 8 * np * o);
    disk_read(Dvvoo, 8 * pos * Sv, D, 8 * Sv);
    for (int64_t j = 0; j < o; ++j) {
      // G(mu, a) = sum_b C_v(mu, b) D(a, b, j); M = G C_v^T kept for mu <= nu.
      mm(Cv, D + v * v * j, G, N, v, v, 0.0, 1, -1);
      mm(G, Cv, M, N, v, N, 0.0, 1, -1);
      for (int64_t nu = 0; nu < N; ++nu)
        for (int64_t mu = 0; mu <= nu; ++mu) B[np * j + packed_index(nu, mu)] = M[mu + N * nu];
      full_from_packed(H + np * j, N, M);
      mm(M, G, Yv, N, N, v, 1.0, 1, 1);
    }
    disk_write(Bnnoo, 8 * pos * np * o, B, 8 * np * o);
  }
  mpi_message(Yo, N * (o + v), kMsgDouble, 0, '+');
  if (Iproc == 0) {
    double* core = arena_alloc<double>(std::max<int64_t>(N * nc, 1));
    std::fill(core, core + N * nc, 0.0);
    if (nc > 0) disk_write(Y, 0, core, 8 * N * nc);
    arena_free(core);
    if (o + v > 0) disk_write(Y, 8 * N * nc, Yo, 8 * N * (o + v));
  }
  arena_free(Co);
}

void Pnnooc(const char* Bnono, const char* Bnnoo, const char* Z, const char* C, int n, int nc, int no) {
  const int64_t N = n, o = no, nn = N * N, np = packed_size(N), L = local_slices(no), Sz = np * N;
  if (!disk_inquire(Z)) disk_alloc(Z, 8 * L * Sz);
  double* Co = arena_alloc<double>(std::max<int64_t>(N * o + Sz + nn * o + np * o + nn, 1));
  double* z = Co + N * o;
  double* B = z + Sz;
  double* B2 = B + nn * o;
  double* E = B2 + np * o;
  coefficient_columns(C, N, nc, o, Co);
  for (int64_t i = Iproc, pos = 0; i < no; i += Nproc, ++pos) {
    disk_read(Bnono, 8 * pos * nn * o, B, 8 * nn * o);
    for (int64_t la = 0; la < N; ++la) {
      // E(mu, nu) = sum_k B(mu, la, k) C_o(nu, k); Z(<mu nu>, la) = (E + E^T) / 2.
      std::fill(E, E + nn, 0.0);
      for (int64_t k = 0; k < o; ++k)
        for (int64_t nu = 0; nu < N; ++nu) {
          const double c = Co[nu + N * k];
          const double* b = B + N * la + nn * k;
          for (int64_t mu = 0; mu < N; ++mu) E[mu + N * nu] += b[mu] * c;
        }
      double* zl = z + np * la;
      for (int64_t nu = 0; nu < N; ++nu)
        for (int64_t mu = 0; mu <= nu; ++mu) zl[packed_index(nu, mu)] = 0.5 * (E[mu + N * nu] + E[nu + N * mu]);
    }
    disk_read(Bnnoo, 8 * pos * np * o, B2, 8 * np * o);
    mm(B2, Co, z, np, o, N, 1.0, 1, -1);
    disk_write(Z, 8 * pos * Sz, z, 8 * Sz);
  }
  arena_free(Co);
}

void YRnnnoc(const char* Bnono, const char* Bnnoo, const char* Q, const char* Y, int n, int nc, int no) {
  const int64_t N = n, o = no, nn = N * N, np = packed_size(N), Sq = np * N;
  double* Yo = arena_alloc<double>(std::max<int64_t>(N * o + Sq + nn * o + np * o + nn, 1));
  double* q = Yo + N * o;
  double* B = q + Sq;
  double* B2 = B + nn * o;
  double* F = B2 + np * o;
  if (Iproc == 0 && N * o > 0)
    disk_read(Y, 8 * N * nc, Yo, 8 * N * o);
  else
    std::fill(Yo, Yo + N * o, 0.0);
  for (int64_t i = Iproc, pos = 0; i < no; i += Nproc, ++pos) {
    disk_read(Q, 8 * pos * Sq, q, 8 * Sq);
    disk_read(Bnono, 8 * pos * nn * o, B, 8 * nn * o);
    for (int64_t la = 0; la < N; ++la) {
      double* ql = q + np * la;
      full_from_packed(ql, N, F);
      // Y_o(mu, k) += sum_nu (mu nu|la i) B(nu, la, k).
      for (int64_t k = 0; k < o; ++k) {
        const double* b = B + N * la + nn * k;
        for (int64_t nu = 0; nu < N; ++nu)
          for (int64_t mu = 0; mu < N; ++mu) Yo[mu + N * k] += F[mu + N * nu] * b[nu];
      }
      for (int64_t mu = 0; mu < N; ++mu) ql[packed_index(mu, mu)] *= 0.5;
    }
    disk_read(Bnnoo, 8 * pos * np * o, B2, 8 * np * o);
    // Y_o(la, k) += 2 sum_<mu nu> Q'(<mu nu>, la) B2(<mu nu>, k).
    if (o > 0 && np > 0)
      mulmm(q, B2, Yo, static_cast<int>(N), static_cast<int>(np), static_cast<int>(o), 2.0, 1.0, -1, 1, 1);
  }
  mpi_message(Yo, N * o, kMsgDouble, 0, '+');
  if (Iproc == 0 && N * o > 0) disk_write(Y, 8 * N * nc, Yo, 8 * N * o);
  arena_free(Yo);
}

void Pvvvvc(const char* Dvvvv, const char* Bnvnv, const char* Hnvnv, const char* C, const char* Y, int n, int first,
            int nv) {
  const int64_t N = n, v = nv, nn = N * N, Sd = v * v * v, Sh = nn * v;
  disk_alloc(Bnvnv, 8 * local_slices(nv) * Sh);
  double* Cv = arena_alloc<double>(std::max<int64_t>(2 * N * v + Sd + 2 * Sh + N * v, 1));
  double* Yv = Cv + N * v;
  double* D = Yv + N * v;
  double* H = D + Sd;
  double* B = H + Sh;
  double* G = B + Sh;
  coefficient_columns(C, N, first, v, Cv);
  if (Iproc == 0 && N * v > 0)
    disk_read(Y, 8 * N * first, Yv, 8 * N * v);
  else
    std::fill(Yv, Yv + N * v, 0.0);
  for (int64_t a = Iproc, pos = 0; a < nv; a += Nproc, ++pos) {
    disk_read(Dvvvv, 8 * pos * Sd, D, 8 * Sd);
    disk_read(Hnvnv, 8 * pos * Sh, H, 8 * Sh);
    for (int64_t b = 0; b < v; ++b) {
      // G(mu, d) = sum_c C_v(mu, c) D(c, d, b; a); B_b = G C_v^T; Y_v += 2 H_b^T G.
      mm(Cv, D + v * v * b, G, N, v, v, 0.0, 1, 1);
      mm(G, Cv, B + nn * b, N, v, N, 0.0, 1, -1);
      if (N * v > 0) mulmm(H + nn * b, G, Yv, n, n, nv, 2.0, 1.0, -1, 1, 1);
    }
    disk_write(Bnvnv, 8 * pos * Sh, B, 8 * Sh);
  }
  mpi_message(Yv, N * v, kMsgDouble, 0, '+');
  if (Iproc == 0 && N * v > 0) disk_write(Y, 8 * N * first, Yv, 8 * N * v);
  arena_free(Cv);
}

void YR1vvooc(const char* Dvovo, const char* Dvvoo, const char* Hnono, const char* Wnnoo, const char* C1,
              const char* Y1, int n, int nc, int no, int nv) {
  const int64_t N = n, o = no, v = nv, nn = N * N, np = packed_size(N), Sv = v * v * o, Sn = nn * o;
  const int64_t sw = std::max(Sn, np * o);
  double* C1v = arena_alloc<double>(std::max<int64_t>(2 * N * v + Sv + sw + N * v + nn, 1));
  double* Yv = C1v + N * v;
  double* D = Yv + N * v;
  double* H = D + Sv;
  double* T = H + sw;
  double* F = T + N * v;
  coefficient_columns(C1, N, nc + no, v, C1v);
  std::fill(Yv, Yv + N * v, 0.0);
  for (int64_t i = Iproc, pos = 0; i < no; i += Nproc, ++pos) {
    disk_read(Dvovo, 8 * pos * Sv, D, 8 * Sv);
    disk_read(Hnono, 8 * pos * Sn, H, 8 * Sn);
    // T = H_j C1_v; Y1_v(mu, a) += sum_b T(mu, b) D(a, b, j; i).
    for (int64_t j = 0; j < o; ++j) {
      mm(H + nn * j, C1v, T, N, N, v, 0.0, 1, 1);
      mm(T, D + v * v * j, Yv, N, v, v, 1.0, 1, -1);
    }
    if (!Dvvoo) continue;
    disk_read(Dvvoo, 8 * pos * Sv, D, 8 * Sv);
    disk_read(Wnnoo, 8 * pos * np * o, H, 8 * np * o);
    for (int64_t j = 0; j < o; ++j) {
      full_from_packed(H + np * j, N, F);
      mm(F, C1v, T, N, N, v, 0.0, 1, 1);
      mm(T, D + v * v * j, Yv, N, v, v, 1.0, 1, -1);
    }
  }
  mpi_message(Yv, N * v, kMsgDouble, 0, '+');
  if (Iproc == 0 && N * v > 0) disk_write(Y1, 8 * N * (nc + no), Yv, 8 * N * v);
  arena_free(C1v);
}

void YR1vvvvc(const char* Dvvvv, const char* Hnvnv, const char* Wnnvv, const char* C1, const char* Y1, int n,
              int first, int nv) {
  const int64_t N = n, v = nv, nn = N * N, np = packed_size(N), Sd = v * v * v, Sh = nn * v;
  const int64_t sh = std::max(Sh, np * v);
  double* C1v = arena_alloc<double>(std::max<int64_t>(2 * N * v + N * v * v + Sd + sh + nn, 1));
  double* Yv = C1v + N * v;
  double* W = Yv + N * v;
  double* D = W + N * v * v;
  double* H = D + Sd;
  double* F = H + sh;
  coefficient_columns(C1, N, first, v, C1v);
  if (Iproc == 0 && N * v > 0)
    disk_read(Y1, 8 * N * first, Yv, 8 * N * v);
  else
    std::fill(Yv, Yv + N * v, 0.0);
  for (int64_t a = Iproc, pos = 0; a < nv; a += Nproc, ++pos) {
    // W(mu, d, b) = 2 sum_la (mu b|la a) C1_v(la, d) + sum_nu (mu nu|d a) C1_v(nu, b).
    disk_read(Hnvnv, 8 * pos * Sh, H, 8 * Sh);
    for (int64_t b = 0; b < v; ++b) {
      mm(H + nn * b, C1v, F, N, N, v, 0.0, 1, 1);
      for (int64_t d = 0; d < v; ++d)
        for (int64_t mu = 0; mu < N; ++mu) W[mu + N * (d + v * b)] = 2.0 * F[mu + N * d];
    }
    disk_read(Wnnvv, 8 * pos * np * v, H, 8 * np * v);
    for (int64_t d = 0; d < v; ++d) {
      full_from_packed(H + np * d, N, F);
      for (int64_t b = 0; b < v; ++b)
        for (int64_t mu = 0; mu < N; ++mu) {
          double s = 0.0;
          for (int64_t nu = 0; nu < N; ++nu) s += F[mu + N * nu] * C1v[nu + N * b];
          W[mu + N * (d + v * b)] += s;
        }
    }
    // Y1_v(mu, c) += 2 sum_bd W(mu, d, b) D(c, d, b; a).
    disk_read(Dvvvv, 8 * pos * Sd, D, 8 * Sd);
    if (N * v > 0) mulmm(W, D, Yv, n, nv * nv, nv, 2.0, 1.0, 1, -1, 1);
  }
  mpi_message(Yv, N * v, kMsgDouble, 0, '+');
  if (Iproc == 0 && N * v > 0) disk_write(Y1, 8 * N * first, Yv, 8 * N * v);
  arena_free(C1v);
}

}  // namespace qv
