// Restricted open-shell second-order energies by class over the slices.
//
// Orbitals: d doubly (i, j), o singly (s, t), v virtual (a, b) occupied;
// for the slice of i and a partner k the block G(p, q) = (pk|qi). Sums over
// ordered pairs; an electron leaving s counts e_s + R_s, entering e_s - R_s:
//   1  i  -> a : 1/2 g_ia^2 / (e_i - e_a), g_ia = sum_s (is|sa)
//   2  ij -> ab: (ia|jb) [2 (ia|jb) - (ib|ja)] / (e_i + e_j - e_a - e_b)
//   3  it -> sb: (is|tb)^2 / (e_i + e_t + R_t - e_s + R_s - e_b)
//   4  it -> ab: (ia|tb) [2 (ia|tb) - (ib|ta)] / (e_i + e_t + R_t - e_a - e_b)
//   5  ij -> sb: (is|jb) [2 (is|jb) - (ib|js)] / (e_i + e_j - e_s + R_s - e_b)
//   6  ij -> st: 1/4 [(is|jt) - (it|js)]^2 / (e_i + e_j - e_s - e_t + R_s + R_t)
//   7  st -> ab: 1/4 [(sa|tb) - (sb|ta)]^2 / (e_s + R_s + e_t + R_t - e_a - e_b)
// The slice of a doubly occupied i gives classes 1 to 6 (3 and 4 over its
// singly occupied partners), that of a singly occupied s class 7.
//
// Tests: tests/correlation/conventional/open_shell_energies_test.cpp
// (against the classes from the fully transformed integrals, the closed
// shell, one singly occupied orbital) and tests/decks/correlation/mp2s_cation_rohf.in.
#include "correlation/conventional/open_shell_energies.hpp"

#include <cstdint>

#include "correlation/conventional/pair_blocks.hpp"
#include "correlation/conventional/slices.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

void E2rNNN(double* sums, const double* Z, const double* C, const double* e, const double* R, int g, int nc, int nd,
            int ns, int N) {
  const int64_t n = N, nn = n * n, na = nd + ns, nu = N - nc - nd, nv = nu - ns;
  const int first_s = nc + nd, i = nc + g;
  if (na <= 0 || nu <= 0) return;
  // K: the exchange blocks of every correlated partner; G: one pair's block
  // over the singly occupied and virtual orbitals (s first, then v).
  const int64_t sizes[] = {na * nn, n * na, nu * n, nu * nu, nv};
  double* w[5];
  double* block = arena_carve(w, 5, [&](int k) { return sizes[k]; });
  double *K = w[0], *tmp = w[1], *H = w[2], *G = w[3], *gs = w[4];
  exchange_blocks(K, tmp, Z, C + n * nc, static_cast<int>(na), N);
  const double* Cu = C + n * first_s;
  auto at = [&](int64_t p, int64_t q) { return G[p + nu * q]; };  // (p k|q i), p, q over s then v
  auto eu = [&](int64_t p) { return e[first_s + p]; };
  auto Ru = [&](int64_t s) { return R[first_s + s]; };
  const int u = static_cast<int>(nu);
  double E[kOpenShellClasses] = {};
  if (g < nd) {
    clear(gs, nv, 0.0);
    for (int64_t k = 0; k < na; ++k) {
      pair_block(G, H, Cu, K + k * nn, Cu, u, u, N);
      const double eik = e[i] + e[nc + k];
      if (k < nd) {
        for (int64_t b = ns; b < nu; ++b)
          for (int64_t a = ns; a < nu; ++a) {
            const double x = at(a, b);
            E[1] += x * (2.0 * x - at(b, a)) / (eik - eu(a) - eu(b));
          }
        for (int64_t s = 0; s < ns; ++s)
          for (int64_t b = ns; b < nu; ++b) {
            const double x = at(b, s);
            E[4] += x * (2.0 * x - at(s, b)) / (eik - eu(s) + Ru(s) - eu(b));
          }
        for (int64_t s = 0; s < ns; ++s)
          for (int64_t t = 0; t < ns; ++t) {
            const double x = at(t, s) - at(s, t);
            E[5] += 0.25 * x * x / (eik - eu(s) - eu(t) + Ru(s) + Ru(t));
          }
      } else {
        const int64_t t = k - nd;
        const double eit = eik + Ru(t);
        for (int64_t a = 0; a < nv; ++a) gs[a] += at(ns + a, t);
        for (int64_t s = 0; s < ns; ++s)
          for (int64_t b = ns; b < nu; ++b) {
            const double x = at(b, s);
            E[2] += x * x / (eit - eu(s) + Ru(s) - eu(b));
          }
        for (int64_t b = ns; b < nu; ++b)
          for (int64_t a = ns; a < nu; ++a) {
            const double x = at(a, b);
            E[3] += x * (2.0 * x - at(b, a)) / (eit - eu(a) - eu(b));
          }
      }
    }
    for (int64_t a = 0; a < nv; ++a) E[0] += 0.5 * gs[a] * gs[a] / (e[i] - eu(ns + a));
  } else {
    const int64_t s = g - nd;
    for (int64_t t = 0; t < ns; ++t) {
      if (t == s) continue;  // (sa|sb) - (sb|sa) vanishes; rounding would leave -0
      pair_block(G, H, Cu, K + (nd + t) * nn, Cu, u, u, N);
      const double est = e[i] + Ru(s) + eu(t) + Ru(t);
      for (int64_t b = ns; b < nu; ++b)
        for (int64_t a = ns; a < nu; ++a) {
          const double x = at(b, a) - at(a, b);
          E[6] += 0.25 * x * x / (est - eu(a) - eu(b));
        }
    }
  }
  for (int c = 0; c < kOpenShellClasses; ++c) sums[c] += E[c];
  arena_free(block);
}

void E2rNNNoI(const char* slices, const char* coefficients, const char* energies, const char* shifts, double* result,
              int nc, int na, int nd, int N) {
  const int64_t n = N, np = packed_size(n), nn = n * n, S = n * np;
  const int64_t sizes[] = {S, nn, n, n};
  double* w[4];
  double* block = arena_carve(w, 4, [&](int k) { return sizes[k]; });
  double *Z = w[0], *C = w[1], *e = w[2], *R = w[3];
  if (master) {
    disk_read(coefficients, 0, C, 8 * nn);
    disk_read(energies, 0, e, 8 * n);
    disk_read(shifts, 0, R, 8 * n);
  }
  mpi_message(C, nn, kMsgDouble, 0, 'b');
  mpi_message(e, n, kMsgDouble, 0, 'b');
  mpi_message(R, n, kMsgDouble, 0, 'b');
  double sums[kOpenShellClasses] = {};
  const int64_t L = local_slices(na);
  for (int64_t t = 0; t < L; ++t) {
    const int g = static_cast<int>(Iproc + t * Nproc);
    disk_read(slices, 8 * t * S, Z, 8 * S);
    E2rNNN(sums, Z, C, e, R, g, nc, nd, na - nd, N);
  }
  mpi_message(sums, kOpenShellClasses, kMsgDouble, 0, '+');
  if (master) {
    result[0] = 0.0;
    for (int c = 0; c < kOpenShellClasses; ++c) {
      result[1 + c] = sums[c];
      result[0] += sums[c];
    }
  }
  arena_free(block);
}

}  // namespace qv
