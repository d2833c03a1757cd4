// CIS3: H0 the CIS-space matrix, U its eigenvectors; a first pass of
// second-order sigma vectors (the CIS part, the first-order doubles B1 =
// (c0 Rvvoo + H2T1 c1) / D2 coupled back, the singles' products with the
// MP1 doubles) gives the CIS2 matrix U^T Q, whose eigenvectors replace U; a
// second pass adds the third-order terms (the second-order doubles B2 of the
// doubles source H2T2' B1 + H2 (c1 T2mp1), and the couplings of the products
// of the singles with the MP1 doubles and B1), and U^T Q is diagonalised
// again. The closed shell works on the singlet vector c1 = u1 / sqrt(2) and
// multiplies the singles of sigma by sqrt(2); its _n8 form reaches the
// products through explicit triples.
// Tests: tests/correlation/in_core/cisd_drivers_test.cpp (the first pass is
// CIS2; the closed-shell forms agree and their roots are spin-orbital ones).
#include "correlation/in_core/cis3_drivers.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "correlation/amplitude_terms/amplitude_updates.hpp"
#include "correlation/amplitude_terms/cis_matrices.hpp"
#include "correlation/amplitude_terms/density_products.hpp"
#include "correlation/amplitude_terms/density_terms.hpp"
#include "correlation/amplitude_terms/doubles_solvers.hpp"
#include "correlation/amplitude_terms/doubles_terms.hpp"
#include "correlation/amplitude_terms/explicit_products.hpp"
#include "correlation/amplitude_terms/fvo_vooo_vvvo_products.hpp"
#include "correlation/amplitude_terms/hamiltonian_overlaps.hpp"
#include "correlation/amplitude_terms/lane_products.hpp"
#include "correlation/amplitude_terms/restricted_triples_products.hpp"
#include "correlation/amplitude_terms/scalar_products.hpp"
#include "correlation/amplitude_terms/singles_doubles_bilinear_terms.hpp"
#include "correlation/amplitude_terms/singles_doubles_singles.hpp"
#include "correlation/amplitude_terms/singles_doubles_terms.hpp"
#include "correlation/amplitude_terms/singles_terms.hpp"
#include "correlation/amplitude_terms/triples_singles_terms.hpp"
#include "correlation/in_core/cis2_drivers.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

enum class Form { kSpin, kClosed, kClosedN8 };

// P = U^T Q packed (lower triangle), U and Q n x n by columns.
// The closed-shell CIS2 root IE: its densities (the root's vector, its
// first-order doubles O and the second-order doubles Y of c1 with the MP1
// doubles), then the effective matrix differentiated by central differences
// (step 1e-4) along the perturbation blocks 1 to 3 of the Fock records, U
// held fixed. p: the driver's arrays (inputs 0 to 8, T2mp1, B, C, c1, u,
// sigma, H, U, Q); sigma(j) fills column j of Q, mp1() recomputes T2mp1.
template <class Sigma, class Mp1>
void cis2_densities_and_fields(const char* const in[9], const char* const D[7], double* const* p, const double* U,
                               int No, int Nv, int IE, Sigma sigma, Mp1 mp1) {
  const int64_t o = No, v = Nv, Ns = o * v, Nd = Ns * Ns, n = Ns + 1;
  const double *Foo = p[0], *Fvo = p[1], *Fvv = p[2], *Rvooo = p[4], *Rvvoo = p[5], *Rvvvo = p[7];
  double *T2 = p[9], *O = p[10], *P = p[11], *c1 = p[12], *g = p[14], *Hd = p[15], *Q = p[17];
  // Doo, Dvo, Dvv, Pvooo, Pvovo, Pvvoo, Pvvvo; Y; the three Fock blocks and a perturbation block,
  // which holds each of the three in turn.
  const int64_t shape[7] = {o * o, Ns, v * v, Ns * o * o, Nd, Nd, v * v * Ns};
  const int64_t fock[3] = {o * o, Ns, v * v};
  const int64_t largest = std::max({fock[0], fock[1], fock[2]});
  double* d[12];
  double* w = arena_carve(d, 12, [&](int k) {
    return k < 7 ? shape[k] : k == 7 ? Nd : k < 11 ? fock[k - 8] : largest;
  });
  double* Y = d[7];
  const double c0 = U[n * IE];
  copy(c1, U + n * IE + 1, Ns);
  scale(c1, Ns, 0.7071067811865476);
  clear(P, Nd, 0.0);
  add(P, Rvvoo, Nd, c0);
  rci_H2T1(P, c1, Fvo, Rvooo, Rvvvo, No, Nv);
  clear(O, Nd, 0.0);
  rci_T2it(O, P, Foo, Fvv, No, Nv);
  clear(P, Nd, 0.0);
  rci_H12T1(g, P, c1, T2, c1, Rvvoo, 1.0, No, Nv);
  clear(Y, Nd, 0.0);
  rci_T2it(Y, P, Foo, Fvv, No, Nv);
  for (int k = 0; k < 7; ++k) clear(d[k], shape[k], 0.0);
  double *Doo = d[0], *Dvo = d[1], *Dvv = d[2], *Pvooo = d[3], *Pvovo = d[4], *Pvvoo = d[5], *Pvvvo = d[6];
  for (int twice = 0; twice < 2; ++twice) rci_D10(c1, Dvo, c0, No, Nv);
  rci_D11(c1, c1, Doo, Dvv, Pvovo, Pvvoo, No, Nv);
  for (int twice = 0; twice < 2; ++twice) rci_D20(O, Pvvoo, c0, No, Nv);
  rci_D20(Y, Pvvoo, 1.0, No, Nv);
  rci_D22(O, O, Doo, Dvv, nullptr, nullptr, nullptr, nullptr, No, Nv);
  rci_D22(Y, T2, Doo, Dvv, nullptr, nullptr, nullptr, nullptr, No, Nv);
  for (int twice = 0; twice < 2; ++twice) rci_D12(c1, O, Dvo, Pvooo, Pvvvo, No, Nv);
  rci_D1T12(c1, c1, T2, Pvvoo, 1.0, No, Nv);
  for (int k = 0; k < 7; ++k) disk_write(D[k], 0, d[k], 8 * shape[k]);

  // Field derivatives: x, x, y, y, z, z with steps +h, -h.
  double* F[3] = {p[0], p[1], p[2]};
  double* F0[3] = {d[8], d[9], d[10]};
  for (int k = 0; k < 3; ++k) copy(F0[k], F[k], fock[k]);
  double* X = d[11];
  for (int pass = 0; pass < 6; ++pass) {
    const int c = pass / 2 + 1;
    const double h = pass % 2 == 0 ? 1e-4 : -1e-4;
    for (int k = 0; k < 3; ++k) {
      disk_read(in[k], 8 * c * fock[k], X, 8 * fock[k]);
      copy(F[k], F0[k], fock[k]);
      add(F[k], X, fock[k], h);
    }
    mp1();
    for (int64_t j = 0; j < n; ++j) sigma(j);
    std::printf("\n");
    std::fflush(stdout);
    for (int64_t k = 0; k < n; ++k)
      for (int64_t l = 0; l <= k; ++l) {
        const double x = 5000.0 * dot(U + n * k, Q + n * l, n);
        double& at = Hd[k * (k + 1) / 2 + l];
        at = pass % 2 == 0 ? x : at - x;
      }
    if (pass % 2 == 1) {
      std::printf("H%c:\n", 'x' + pass / 2);
      prmat(Hd, static_cast<int>(n), 0, 0);
      std::fflush(stdout);
    }
  }
  for (int k = 0; k < 3; ++k) copy(F[k], F0[k], fock[k]);
  arena_free(w);
}

// order 3: CIS3; order 2 (closed shell): CIS2 with the densities of root
// IE written to D and the derivatives of the effective matrix along the
// three perturbation blocks of the Fock records printed.
void cis3(Form form, const char* const in[9], double* E, int No, int Nv, int IE, int order = 3,
          const char* const D[7] = nullptr) {
  const bool closed = form != Form::kSpin, n8 = form == Form::kClosedN8;
  const int64_t o = No, v = Nv, Ns = o * v, Nd = Ns * Ns, Nt = n8 ? Nd * Ns : 0, n = Ns + 1;
  // The nine inputs; T2mp1, B, C; c1, u, sigma; H, U, Q; E; T3, X3.
  const int64_t size[21] = {o * o, Ns, v * v, o * o * o * o, Ns * o * o, Nd, Nd, v * v * Ns, v * v * v * v,
                            Nd, Nd, Nd, Ns, n, n, n * n, n * n, n * n, n, Nt, Nt};
  double* p[21];
  double* wb = arena_carve(p, 21, [&](int k) { return size[k]; });
  for (int k = 0; k < 9; ++k) disk_read(in[k], 0, p[k], 8 * size[k]);
  const double *Foo = p[0], *Fvo = p[1], *Fvv = p[2], *Roooo = p[3], *Rvooo = p[4], *Rvvoo = p[5], *Rvovo = p[6],
               *Rvvvo = p[7], *Rvvvv = p[8];
  double *T2 = p[9], *B = p[10], *C = p[11], *c1 = p[12], *u = p[13], *g = p[14], *H = p[15], *U = p[16], *Q = p[17],
         *e = p[18], *T3 = p[19], *X3 = p[20];
  auto s1 = [&](const double* x, const double* y) {
    if (!closed) return dot(x, y, Ns);
    double r = 0.0;
    rci_S1(x, y, &r, No, Nv);
    return r;
  };
  auto s2 = [&](const double* x, const double* y) {
    if (!closed) return 0.25 * dot(x, y, Nd);
    double r = 0.0;
    rci_S2(x, y, &r, No, Nv);
    return r;
  };
  // X = G / D2 on a cleared X (the closed shell solves with the whole Fock blocks).
  auto doubles = [&](double* X, const double* G) {
    clear(X, Nd, 0.0);
    if (closed)
      rci_T2it(X, G, Foo, Fvv, No, Nv);
    else
      sci_T2(X, G, Foo, Fvv, 0.0, No, Nv);
  };
  // The CIS-space matrix.
  clear(H, packed_size(n), 0.0);
  if (closed)
    rci_H11(Q, Foo, Fvv, Rvovo, Rvvoo, No, Nv, 0);
  else
    sci_H11(Q, Foo, Fvv, Rvovo, No, Nv);
  for (int64_t k = 0; k < Ns; ++k)
    for (int64_t l = 0; l <= k; ++l) H[(k + 1) * (k + 2) / 2 + l + 1] = Q[k * (k + 1) / 2 + l];
  jacdiag(H, U, e, static_cast<int>(n), 0);
  if (order == 3) {
    std::printf("E0:\n");
    prmat(e, 1, static_cast<int>(n), 0);
    std::fflush(stdout);
  }
  // The sigma vector of column j of U, to second order or, with `third`, to third.
  auto sigma = [&](int64_t j, bool third) {
    copy(u, U + n * j, n);
    const double c0 = u[0];
    copy(c1, u + 1, Ns);
    if (closed) scale(c1, Ns, 0.7071067811865476);
    double* g1 = g + 1;
    clear(g, n, 0.0);
    g[0] = s1(Fvo, c1);
    add(g1, Fvo, Ns, c0);
    if (closed)
      rci_H1T1(g1, c1, Foo, Fvv, Rvovo, Rvvoo, No, Nv);
    else
      sci_H1T1(g1, c1, Foo, Fvv, Rvovo, No, Nv);
    clear(C, Nd, 0.0);
    add(C, Rvvoo, Nd, c0);
    if (closed)
      rci_H2T1(C, c1, Fvo, Rvooo, Rvvvo, No, Nv);
    else
      sci_H2T1(C, c1, Fvo, Rvooo, Rvvvo, No, Nv);
    doubles(B, C);  // B1
    g[0] += s2(Rvvoo, B);
    if (closed)
      rci_H1T2(g1, B, Fvo, Rvooo, Rvvvo, No, Nv);
    else
      sci_H1T2(g1, B, Fvo, Rvooo, Rvvvo, No, Nv);
    if (n8) {
      clear(T3, Nt, 0.0);
      rci_T12(T3, c1, T2, 0.5, No, Nv);
      rci_H1T3(g1, T3, Rvvoo, No, Nv);
      clear(X3, Nt, 0.0);
      rci_H3T1(X3, c1, Rvvoo, No, Nv);
      rci_S12T3(g1, T2, X3, 0.5, No, Nv);
    } else if (closed) {
      rci_H1T12(g1, c1, T2, Rvvoo, 0.5, No, Nv);
      rci_H1T12(g1, c1, Rvvoo, T2, 0.5, No, Nv);
    } else {
      sci_H1T12_lanes(g1, c1, T2, Rvvoo, 0.5, No, Nv);
      sci_H1T12_lanes(g1, c1, Rvvoo, T2, 0.5, No, Nv);
    }
    if (third) {
      if (n8) {
        scale(T3, Nt, 2.0);
        clear(X3, Nt, 0.0);
        rci_H3T2_mm(X3, B, Fvo, Rvooo, Rvvvo, No, Nv);
        clear(C, Nd, 0.0);
        rci_H2T2(C, B, nullptr, nullptr, Roooo, Rvovo, Rvvoo, Rvvvv, No, Nv);
        rci_H2T3_mm(C, T3, Fvo, Rvooo, Rvvvo, No, Nv);
        // The products agree with the loops on the part with the closed-shell
        // symmetries alone, and the later terms read every element.
        rci_G2_symmetric(C, No, Nv);
        doubles(B, C);  // B2
        g[0] += s2(Rvvoo, B);
        rci_H1T2(g1, B, Fvo, Rvooo, Rvvvo, No, Nv);
        rci_G3_antisymmetric(T3, No, Nv);
        rci_H3T3_mm(X3, T3, nullptr, nullptr, Roooo, Rvovo, Rvvoo, Rvvvv, No, Nv);
        rci_G3_antisymmetric(X3, No, Nv);
        rci_S12T3(g1, T2, X3, 1.0, No, Nv);
      } else {
        clear(C, Nd, 0.0);
        if (closed)
          rci_H12T2(g1, C, c1, T2, B, Fvo, 1.0, Rvooo, Rvvvo, No, Nv);
        else
          sci_H12T2(g1, C, c1, T2, B, Fvo, 1.0, Rvooo, Rvvvo, No, Nv);
        clear(C, Nd, 0.0);
        if (closed) {
          rci_H2T2(C, B, nullptr, nullptr, Roooo, Rvovo, Rvvoo, Rvvvv, No, Nv);
          rci_H2T12(C, c1, T2, Fvo, Rvooo, Rvvvo, 1.0, No, Nv);
        } else {
          sci_H2T2_lanes(C, B, nullptr, nullptr, Roooo, Rvovo, Rvvvv, No, Nv);
          sci_H2T12_lanes(C, c1, T2, Fvo, Rvooo, Rvvvo, 1.0, No, Nv);
        }
        doubles(B, C);  // B2
        g[0] += s2(Rvvoo, B);
        if (closed)
          rci_H1T2(g1, B, Fvo, Rvooo, Rvvvo, No, Nv);
        else
          sci_H1T2(g1, B, Fvo, Rvooo, Rvvvo, No, Nv);
        clear(C, Nd, 0.0);
        if (closed)
          rci_H12T12(g1, C, c1, T2, c1, T2, nullptr, nullptr, Roooo, Rvovo, Rvvoo, Rvvvv, No, Nv);
        else
          sci_H12T12(g1, C, c1, T2, c1, T2, nullptr, nullptr, Roooo, Rvovo, Rvvvv, No, Nv);
      }
    }
    if (closed) scale(g1, Ns, 1.4142135623730951);
    copy(Q + n * j, g, n);
    std::printf(".");
    std::fflush(stdout);
  };
  doubles(T2, Rvvoo);
  for (int64_t j = 0; j < n; ++j) sigma(j, false);
  std::printf("\n");
  cis_subspace_matrix(H, U, Q, n);
  jacdiag(H, U, e, static_cast<int>(n), static_cast<int>(n));
  if (order == 2) {
    *E = e[IE];
    std::printf("E:\n");
    prmat(e, 1, static_cast<int>(n), 0);
    std::printf("C:\n");
    prmat(U, static_cast<int>(n), static_cast<int>(n), 0);
    std::fflush(stdout);
    cis2_densities_and_fields(in, D, p, U, No, Nv, IE, [&](int64_t j) { sigma(j, false); },
                              [&] { doubles(T2, Rvvoo); });
    arena_free(wb);
    return;
  }
  std::printf("E2:\n");
  prmat(e, 1, static_cast<int>(n), 0);
  std::fflush(stdout);
  for (int64_t j = 0; j < n; ++j) sigma(j, true);
  std::printf("\n");
  if (closed) {
    // How far the third-order matrix is from symmetric: U^T Q - Q^T U.
    cis_subspace_matrix(H, U, Q, n);
    double a = 0.0;
    for (int64_t k = 0; k < n; ++k)
      for (int64_t l = 0; l <= k; ++l)
        a = std::max(a, std::fabs(H[k * (k + 1) / 2 + l] - dot(Q + n * k, U + n * l, n)));
    std::printf("a=%17.15lf\n", a);
    cis_subspace_matrix(H, U, Q, n);
    std::printf("H:\n");
    prmat(H, static_cast<int>(n), 0, 0);
  } else {
    cis_subspace_matrix(H, U, Q, n);
  }
  jacdiag(H, U, e, static_cast<int>(n), static_cast<int>(n));
  *E = e[IE];
  std::printf("E:\n");
  prmat(e, 1, static_cast<int>(n), 0);
  if (!closed) {
    std::printf("C:\n");
    prmat(U, static_cast<int>(n), static_cast<int>(n), 0);
  }
  std::fflush(stdout);
  arena_free(wb);
}

}  // namespace

void s_ECIS3(const char* const in[9], double* E, int No, int Nv, int IE) { cis3(Form::kSpin, in, E, No, Nv, IE); }
void r_ECIS3(const char* const in[9], double* E, int No, int Nv, int IE) { cis3(Form::kClosed, in, E, No, Nv, IE); }
void r_ECIS2(const char* const in[9], const char* const D[7], double* E, int No, int Nv, int IE) {
  cis3(Form::kClosed, in, E, No, Nv, IE, 2, D);
}
void r_ECIS3_n8(const char* const in[9], double* E, int No, int Nv, int IE) {
  cis3(Form::kClosedN8, in, E, No, Nv, IE);
}

}  // namespace qv
