// The T1-dressed integrals of the CC2 doubles, g_abij = (a~ i~|b~ j~) with
// holes Y = C_o + C_v t1 and particles X = C_v - C_o t1^T, through the AO
// integrals: the AO pair matrices of the holes
//   G_ij(mu, la) = sum_nu,si (mu nu|la si) Y_nu,i Y_si,j
// are taken in two steps, H_i(mu, la, si) = sum_nu (mu nu|la si) Y_nu,i over
// the stored quadruples (the eight images of each value, those of mFK22,
// values below 1e-10 skipped alike; four of them formed, the other four
// their transposes in (la, si)), then G_ij = H_i Y_j on matrix products,
// and g_abij = sum_mu,la X_mu,a G_ij(mu, la) X_la,b. The walk costs
// N^4 No / 2 multiply-adds, against N^4 No (No + 1) / 2 for the AO ladder
// on t1 t1 alone; H takes N^3 doubles per occupied orbital, in passes of a
// multiple of four orbitals when the arena holds fewer than No (none when
// it holds fewer than four: the caller takes the CCSD route). Timed under
// "vvvvoo terms", where the ladder was.
//
// Tests: tests/correlation/sd/cc2_dressed_integrals_test.cpp (against the four-index
// sum and, with undressed holes, against r_H22Tnn on t1 t1).
#include "correlation/sd/methods/cc2_dressed_integrals.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "correlation/conventional/quadruple_stream.hpp"
#include "correlation/conventional/record_shells.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "numlib/numerics/vector_lanes.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

constexpr double kSkip = 1e-10;

void broadcast_master(const char* name, int64_t offset, int64_t count, double* buffer) {
  if (count <= 0) return;
  if (master) disk_read(name, 8 * offset, buffer, 8 * count);
  mpi_message(buffer, count, kMsgDouble, 0, 'b');
}

// Orbitals per pass, at most `most`, that every process's arena holds at
// per_orbital doubles each after `fixed`; 0 when not one does.
int orbitals_per_pass(int64_t per_orbital, int64_t fixed, int most) {
  uint64_t free = 0;
  memm(&free, 0, 'm');
  // Room for the arena's own headers of a dozen blocks.
  int64_t u = (static_cast<int64_t>(free / 8) - fixed - 1024) / per_orbital;
  u = std::clamp<int64_t>(u, 0, most);
  mpi_message(&u, 1, kMsgInt64, 0, '<');
  mpi_message(&u, 1, kMsgInt64, 0, 'b');
  return static_cast<int>(u);
}

// U(t; mu, la, si) += x Dt(t, nu) over the four images of each stored value
// (pq|rs) that put their second pair in (la, si) order; the other four are
// their transposes in (la, si), added by `symmetrise`. U of (mu, la) at
// L N (mu + N la), L lanes (a multiple of 4) per row.
QV_LANE_CLONES void fold_block(const double* v, int64_t A0, int64_t B0, int64_t C0, int64_t D0, int ni, int nj, int nk,
                               int nl, const double* Dt, double* U, int64_t N, int64_t L) {
  auto row = [&](int64_t p, int64_t r, int64_t s) { return U + L * (s + N * (p + N * r)); };
  auto update = [&](double* u, const double* y, const v4& xs) {
    for (int64_t t = 0; t < L; t += 4) {
      v4 a, b;
      load(a, y + t);
      load(b, u + t);
      store(u + t, b + xs * a);
    }
  };
  for (int d = 0; d < nl; ++d)
    for (int c = 0; c < nk; ++c)
      for (int b = 0; b < nj; ++b)
        for (int a = 0; a < ni; ++a) {
          const double x = v[a + int64_t{ni} * (b + int64_t{nj} * (c + int64_t{nk} * d))];
          if (std::abs(x) < kSkip) continue;
          const int64_t A = A0 + a, B = B0 + b, C = C0 + c, D = D0 + d;
          v4 xs;
          splat(xs, x);
          update(row(A, C, D), Dt + L * B, xs);
          update(row(B, C, D), Dt + L * A, xs);
          update(row(C, A, B), Dt + L * D, xs);
          update(row(D, A, B), Dt + L * C, xs);
        }
}

// H(mu; la, si) = U(mu; la, si) + U(mu; si, la), in place.
void symmetrise(double* U, int64_t N, int64_t L) {
  for (int64_t r = 0; r < N; ++r)
    for (int64_t p = 0; p < N; ++p) {
      double* d = U + L * (r + N * (p + N * r));
      for (int64_t t = 0; t < L; ++t) d[t] *= 2.0;
      for (int64_t s = 0; s < r; ++s) {
        double* x = U + L * (s + N * (p + N * r));
        double* y = U + L * (r + N * (p + N * s));
        for (int64_t t = 0; t < L; ++t) y[t] = x[t] = x[t] + y[t];
      }
    }
}

void half_transform(const char* I, const RecordShells& shells, const int32_t* sizes, double* chunk, int64_t W,
                    const double* Dt, double* H, int64_t N, int64_t L) {
  const int* off = shells.starts;
  walk_quadruples(I, shells, sizes, chunk, W, false, [&](double* v, int i, int j, int k, int l) {
    fold_block(v, off[i], off[j], off[k], off[l], sizes[i], sizes[j], sizes[k], sizes[l], Dt, H, N, L);
  });
  symmetrise(H, N, L);
}

// G_ij(mu, la) = sum_nu,si (mu nu|la si) P_nu,i P_si,j over this process's
// quadruples into Gall (pair (i, j) at N^2 (i + No j)), in passes of nb
// orbitals on L lanes; Dt (N L), H (N^3 L) and g (No^2) scratch.
void pair_matrices(const char* I, const RecordShells& shells, const int32_t* sizes, double* chunk, int64_t W,
                   const double* P, double* Dt, double* H, double* g, double* Gall, int64_t n, int64_t o, int nb_max,
                   int64_t L) {
  const int64_t nn = n * n;
  for (int t0 = 0; t0 < o; t0 += nb_max) {
    const int nb = static_cast<int>(std::min<int64_t>(nb_max, o - t0));
    const int64_t B = nb;
    clear(Dt, n * L, 0.0);
    for (int64_t q = 0; q < n; ++q)
      for (int64_t u = 0; u < B; ++u) Dt[u + L * q] = P[q + n * (t0 + u)];
    clear(H, nn * n * L, 0.0);
    half_transform(I, shells, sizes, chunk, W, Dt, H, n, L);
    for (int64_t r = 0; r < n; ++r)
      for (int64_t p = 0; p < n; ++p) {
        mulmm_ld(H + L * n * (p + n * r), static_cast<int>(L), 1, P, static_cast<int>(n), 1, g, nb, nb,
                 static_cast<int>(n), static_cast<int>(o), 1.0, 0.0);
        for (int64_t j = 0; j < o; ++j)
          for (int64_t u = 0; u < B; ++u) Gall[nn * (t0 + u + o * j) + p + n * r] = g[u + B * j];
      }
  }
}

}  // namespace

bool r_HK_CC2(const char* I, const char* C, const char* T1, const char* G, int N, int Nc, int No, int Nv) {
  if (No <= 0 || Nv <= 0 || N <= 0) return true;
  const int64_t n = N, o = No, v = Nv, nn = n * n;
  RecordShells shells = read_record_shells(I, N);
  const int ns = shells.ns;
  const int64_t W = std::max<int64_t>(shells.largest + 2, int64_t{1} << 16);
  // Fixed work: G of every pair, C, t1, the dressed orbitals, the pass
  // copy, one product; the last transform's two blocks fit where H was.
  const int64_t fixed = nn * o * o + nn + v * o + n * o + n * v + n * (o + 3) + o * o + W + ns;
  const int lanes = orbitals_per_pass(nn * n + n, fixed, No + 3) / 4 * 4;
  if (lanes == 0 || nn * n * ((std::min(lanes, No) + 3) / 4 * 4) < n * v + v * v) {
    arena_free(shells.starts);
    return false;
  }
  const int nb_max = std::min(lanes, No);
  const int64_t L = (nb_max + 3) / 4 * 4;
  timer("vvvvoo terms", '-');
  int32_t* sizes = arena_alloc<int32_t>(ns);
  for (int s = 0; s < ns; ++s) sizes[s] = shells.starts[s + 1] - shells.starts[s];
  double* chunk = arena_alloc<double>(W);
  double* Gall = arena_alloc<double>(nn * o * o);
  double* Cf = arena_alloc<double>(nn);
  double* t = arena_alloc<double>(v * o);
  double* Y = arena_alloc<double>(n * o);
  double* X = arena_alloc<double>(n * v);
  double* Dt = arena_alloc<double>(n * L);
  double* g = arena_alloc<double>(o * o);
  double* H = arena_alloc<double>(nn * n * L);
  broadcast_master(C, 0, nn, Cf);
  broadcast_master(T1, 0, v * o, t);
  const double* Co = Cf + n * Nc;
  const double* Cv = Cf + n * (Nc + No);
  // Y = C_o + C_v t1 (holes), X = C_v - C_o t1^T (particles).
  for (int64_t i = 0; i < o; ++i)
    for (int64_t m = 0; m < n; ++m) {
      double s = Co[m + n * i];
      for (int64_t a = 0; a < v; ++a) s += Cv[m + n * a] * t[a + v * i];
      Y[m + n * i] = s;
    }
  for (int64_t a = 0; a < v; ++a)
    for (int64_t m = 0; m < n; ++m) {
      double s = Cv[m + n * a];
      for (int64_t i = 0; i < o; ++i) s -= Co[m + n * i] * t[a + v * i];
      X[m + n * a] = s;
    }
  pair_matrices(I, shells, sizes, chunk, W, Y, Dt, H, g, Gall, n, o, nb_max, L);
  mpi_message(Gall, nn * o * o, kMsgDouble, 0, '+');
  mpi_message(Gall, nn * o * o, kMsgDouble, 0, 'b');
  // (a~ i~|b~ j~) = sum_mu,la X_mu,a G_ij(mu, la) X_la,b, in H's place.
  double* T = H;
  double* R = H + n * v;
  for (int64_t j = 0; j < o; ++j) {
    if (!rsd_owns(j)) continue;
    for (int64_t i = 0; i < o; ++i) {
      mulmm(Gall + nn * (i + o * j), X, T, N, N, Nv, 1.0, 0.0, 1, 1, 1);
      mulmm(X, T, R, Nv, N, Nv, 1.0, 0.0, -1, 1, 1);
      disk_write(G, 8 * (rsd_slice_slot(j) * o + i) * v * v, R, 8 * v * v);
    }
  }
  arena_free(H);
  arena_free(g);
  arena_free(Dt);
  arena_free(X);
  arena_free(Y);
  arena_free(t);
  arena_free(Cf);
  arena_free(Gall);
  arena_free(chunk);
  arena_free(sizes);
  arena_free(shells.starts);
  timer("vvvvoo terms", '+');
  return true;
}

}  // namespace qv
