// CIS2: H0 the CIS-space matrix (zero reference row, the CIS matrix below
// it), U its eigenvectors; Heff U column by column (the unrestricted
// second-order sigma vector: the CIS part, the first-order doubles B =
// (c0 Rvvoo + H2T1 c1) / D2 coupled back through Rvvoo and H1T2, and the
// singles' products with the MP1 doubles), then U^T Heff U diagonalised.
// The spin-orbital driver takes the whole matrix from sci_H_CIS2.
// Tests: tests/correlation/in_core/cisd_drivers_test.cpp (the unrestricted
// roots are spin-orbital ones), tests/decks/correlation/[su]_bench_water_cis2.in.
#include "correlation/in_core/cis2_drivers.hpp"

#include <array>
#include <cstdint>
#include <cstdio>

#include "correlation/amplitude_terms/amplitude_updates.hpp"
#include "correlation/amplitude_terms/cis_matrices.hpp"
#include "correlation/amplitude_terms/singles_doubles_singles.hpp"
#include "correlation/amplitude_terms/singles_doubles_terms.hpp"
#include "correlation/amplitude_terms/singles_terms.hpp"
#include "correlation/in_core/unrestricted_blocks.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

// H0 of order n = 1 + Ns from the packed CIS matrix A of order Ns.
void cis_space(double* H0, const double* A, int64_t Ns) {
  const int64_t n = Ns + 1;
  clear(H0, packed_size(n), 0.0);
  for (int64_t k = 0; k < Ns; ++k)
    for (int64_t l = 0; l <= k; ++l) H0[(k + 1) * (k + 2) / 2 + l + 1] = A[k * (k + 1) / 2 + l];
}

}  // namespace

void cis_subspace_matrix(double* P, const double* U, const double* Q, int64_t n) {
  for (int64_t k = 0; k < n; ++k)
    for (int64_t l = 0; l <= k; ++l) P[k * (k + 1) / 2 + l] = dot(U + n * k, Q + n * l, n);
}

void s_ECIS2(const char* const in[9], int No, int Nv) {
  const int64_t o = No, v = Nv, Ns = o * v, Nd = Ns * Ns, n = Ns + 1;
  // Foo, Fvo, Fvv, Rvooo, Rvvoo, Rvovo, Rvvvo; the packed matrix, U, W, E.
  const int used[7] = {0, 1, 2, 4, 5, 6, 7};
  const int64_t size[11] = {o * o, Ns, v * v, Ns * o * o, Nd, Nd, v * v * Ns, n * n, n * n, n * n, n};
  double* p[11];
  double* wb = arena_carve(p, 11, [&](int k) { return size[k]; });
  for (int k = 0; k < 7; ++k) disk_read(in[used[k]], 0, p[k], 8 * size[k]);
  double *H = p[7], *U = p[8], *W = p[9], *E = p[10];
  sci_H11(W, p[0], p[2], p[5], No, Nv);
  cis_space(H, W, Ns);
  jacdiag(H, U, E, static_cast<int>(n), 0);
  std::printf("E0:\n");
  prmat(E, 1, static_cast<int>(n), 0);
  sci_H_CIS2(H, p[0], p[1], p[2], p[3], p[5], p[4], p[6], No, Nv);
  // W = H U with H packed symmetric, then H = U^T W.
  for (int64_t j = 0; j < n; ++j)
    for (int64_t r = 0; r < n; ++r) {
      double s = 0.0;
      for (int64_t c = 0; c < n; ++c) s += H[r >= c ? r * (r + 1) / 2 + c : c * (c + 1) / 2 + r] * U[c + n * j];
      W[r + n * j] = s;
    }
  cis_subspace_matrix(H, U, W, n);
  diagm(H, W, E, static_cast<int>(n));
  std::printf("E:\n");
  prmat(E, 1, static_cast<int>(n), 0);
  std::fflush(stdout);
  arena_free(wb);
}

void u_ECIS2(const char* const in[27], int Noa, int Nob, int Nva, int Nvb) {
  const int64_t oa = Noa, ob = Nob, va = Nva, vb = Nvb;
  const int64_t sa = va * oa, sb = vb * ob, Ns = sa + sb, n = Ns + 1;
  const int64_t d[3] = {sa * sa, sb * sb, sa * sb}, Nd = d[0] + d[1] + d[2];
  int used[21];
  for (int k = 0; k < 6; ++k) used[k] = k;
  for (int k = 6; k < 21; ++k) used[k] = k + 3;
  int64_t all[27];
  uci_in_sizes(all, Noa, Nob, Nva, Nvb);
  // The 21 inputs, MP1, P, B (three doubles blocks each), u, sigma, H0/H', U, Q, E.
  int64_t size[21 + 9];
  for (int k = 0; k < 21; ++k) size[k] = all[used[k]];
  const int64_t rest[9] = {Nd, Nd, Nd, n, n, n * n, n * n, n * n, n};
  for (int k = 0; k < 9; ++k) size[21 + k] = rest[k];
  double* p[30];
  double* wb = arena_carve(p, 30, [&](int k) { return size[k]; });
  for (int k = 0; k < 21; ++k) disk_read(in[used[k]], 0, p[k], 8 * size[k]);
  double* const* b = p;  // b[0..5] Fock, b[6..9] Rvooo, b[10..12] Rvvoo, b[13..16] Rvovo, b[17..20] Rvvvo
  double *T = p[21], *P = p[22], *B = p[23], *u = p[24], *g = p[25], *H = p[26], *U = p[27], *Q = p[28], *E = p[29];
  auto blocks = [&](double* x) { return std::array<double*, 3>{x, x + d[0], x + d[0] + d[1]}; };
  const auto t = blocks(T), pp = blocks(P), bb = blocks(B);
  clear(T, Nd, 0.0);
  uci_T2(t[0], t[1], t[2], b[10], b[11], b[12], b[0], b[1], b[4], b[5], 0.0, Noa, Nob, Nva, Nvb);
  uci_H11(Q, b[0], b[1], b[4], b[5], b[13], b[14], b[12], Noa, Nob, Nva, Nvb);
  cis_space(H, Q, Ns);
  jacdiag(H, U, E, static_cast<int>(n), 0);
  std::printf("E0:\n");
  prmat(E, 1, static_cast<int>(n), 0);
  std::fflush(stdout);
  for (int64_t j = 0; j < n; ++j) {
    copy(u, U + n * j, n);
    const double c0 = u[0], *c1a = u + 1, *c1b = u + 1 + sa;
    double *g1a = g + 1, *g1b = g + 1 + sa;
    clear(g, n, 0.0);
    g[0] = dot(b[2], c1a, sa) + dot(b[3], c1b, sb);
    add(g1a, b[2], sa, c0);
    add(g1b, b[3], sb, c0);
    uci_H1T1(g1a, g1b, c1a, c1b, b[0], b[1], b[4], b[5], b[13], b[14], b[12], Noa, Nob, Nva, Nvb);
    clear(P, Nd, 0.0);
    for (int k = 0; k < 3; ++k) add(pp[k], b[10 + k], d[k], c0);
    uci_H2T1(pp[0], pp[1], pp[2], c1a, c1b, b[2], b[3], b[6], b[7], b[8], b[9], b[17], b[18], b[19], b[20], Noa, Nob,
             Nva, Nvb);
    clear(B, Nd, 0.0);
    uci_T2(bb[0], bb[1], bb[2], pp[0], pp[1], pp[2], b[0], b[1], b[4], b[5], 0.0, Noa, Nob, Nva, Nvb);
    g[0] += 0.25 * dot(b[10], bb[0], d[0]) + 0.25 * dot(b[11], bb[1], d[1]) + dot(b[12], bb[2], d[2]);
    uci_H1T2(g1a, g1b, bb[0], bb[1], bb[2], b[2], b[3], b[6], b[7], b[8], b[9], b[17], b[18], b[19], b[20], Noa, Nob,
             Nva, Nvb);
    uci_H1T12(g1a, g1b, c1a, c1b, t[0], t[1], t[2], b[10], b[11], b[12], 0.5, Noa, Nob, Nva, Nvb);
    uci_H1T12(g1a, g1b, c1a, c1b, b[10], b[11], b[12], t[0], t[1], t[2], 0.5, Noa, Nob, Nva, Nvb);
    copy(Q + n * j, g, n);
    std::printf(".");
    std::fflush(stdout);
  }
  cis_subspace_matrix(H, U, Q, n);
  jacdiag(H, Q, E, static_cast<int>(n), 0);
  std::printf("E:\n");
  prmat(E, 1, static_cast<int>(n), 0);
  std::fflush(stdout);
  arena_free(wb);
}

}  // namespace qv
