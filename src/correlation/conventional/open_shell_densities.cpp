// Restricted open-shell second-order energy with what its gradient needs:
// the seven classes of open_shell_energies.cpp, the unrelaxed correlation
// density (dd, ss and vv blocks, orbital basis, both spins), the Lagrangian
// Ya(mu, p) = dE2/dC_mu,p at fixed orbital energies and Fock matrices, the
// shift derivatives z_s = dE2/dR_s, and each slice overwritten with its
// share of the two-particle density dE2/d(mu nu|la i).
//
// In the pass of orbital i the block of partner k is G(p, q) = (pk|qi) over
// the singly occupied and virtual orbitals (s first, then v). Every class
// term of the pair is a derivative matrix f Theta(p, q) (p receives k's
// electron, q i's); it goes into the AO-side density of k, S_k += C Theta C^T
// (rule A), into Ya(la, q) += 2 sum_p (pk|la i) Theta(p, q) (rule B) and
// into Ya(mu, p) += 2 sum_q (mu k|q i) Theta(p, q) (rule C):
//   i in d, k = j in d: class 2 Theta(a, b) = 2 (2 T2_ba - T2_ab); class 5
//     Theta(b, s) = 2 T5^ij_sb - T5^ji_sb, Theta(s, b) = 2 T5^ji_sb - T5^ij_sb;
//     class 6 Theta(s, t) = T6^ji_st; rules A and B;
//   i in d, k = s in o: class 3 Theta(a, t) = T3^is_ta, class 4 Theta(a, b) =
//     2 T4^is_ba - T4^is_ab; rule A (their energy is counted in the pass of s);
//   i = s in o, k = j in d: class 3 Theta(t, b) = T3^js_tb, class 4 Theta(a, b)
//     = 2 T4^js_ab - T4^js_ba; rules A, B and C;
//   i = s in o, k = t in o: class 7 Theta(a, b) = T7^ts_ab; rules A and B.
// The pass of s also takes the singles from the complete singles array, and
// the pass then adds Ya(mu, k) += 2 sum (mu nu|la i) S_k(nu, la) and
// replaces the slice by 1/2 sum_k [S_k(mu, la) C_nu,k + C_mu,k S_k(nu, la)].
// The shift R_s = A_ss, A = C_o^T H, H = 1/2 (Fa - Fb) C_o, gives
// Ya(., s) += 2 z_s H(., s) and, through the rotations inside the singly
// occupied space, D_st += [(z_s - z_t) A_st + (R_s - R_t) Z_st] / (e_s - e_t).
//
// Tests: tests/correlation/conventional/open_shell_densities_test.cpp (Ya,
// the diagonal of D, the shift derivatives and the slices against central
// differences of the energy) and tests/decks/correlation/mp2s_rohf_gradient.in
// with tests/decks/correlation/conventional_gradient_differences.py (the gradient
// against differences of the energy).
#include "correlation/conventional/open_shell_densities.hpp"

#include <cmath>
#include <cstdint>

#include "correlation/conventional/open_shell_energies.hpp"
#include "correlation/conventional/pair_blocks.hpp"
#include "correlation/conventional/slices.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

// mulmm that tolerates empty dimensions (a sum over nothing leaves beta C).
void mm(const double* A, const double* B, double* C, int64_t n, int64_t k, int64_t m, double alpha, double beta,
        int codeA, int codeB) {
  if (n <= 0 || m <= 0) return;
  if (k <= 0) {
    scale(C, n * m, beta);
    return;
  }
  mulmm(A, B, C, static_cast<int>(n), static_cast<int>(k), static_cast<int>(m), alpha, beta, codeA, codeB, kStoreFull);
}

// The symmetric part of the square M (m x m) added into packed D at (first, first).
void add_sym(double* D, const double* M, int64_t first, int64_t m, double x) {
  for (int64_t p = 0; p < m; ++p)
    for (int64_t q = 0; q <= p; ++q) D[packed_size(first + p) + first + q] += 0.5 * x * (M[p + m * q] + M[q + m * p]);
}

// out = 2 T - T^T per m x m block, count blocks (the partner amplitudes).
void partner(double* out, const double* T, int64_t m, int64_t count) {
  for (int64_t k = 0; k < count; ++k)
    for (int64_t b = 0; b < m; ++b)
      for (int64_t a = 0; a < m; ++a) {
        const int64_t x = k * m * m;
        out[x + a + m * b] = 2.0 * T[x + a + m * b] - T[x + b + m * a];
      }
}

}  // namespace

void E2rNNNj(double* sums, double* D, double* Y, double* lz, double* t1, double* Z, const double* C, const double* e,
             const double* H, int g, int nc, int nd, int ns, int N) {
  const int64_t n = N, np = packed_size(n), nn = n * n, na = nd + ns, nv = N - nc - nd - ns, nu = ns + nv;
  const int64_t v2 = nv * nv, sv = ns * nv, s2 = ns * ns, big = n * (nu > na ? nu : na);
  const int fs = nc + nd, fv = fs + ns, i = nc + g;
  if (na <= 0 || nu <= 0) return;
  const int64_t sizes[] = {na * nn, na * nn, n * na + nn, nu * nu, nu * n,  nu * nu, big,     big,     n * np,
                           s2,      nd * v2, nd * v2,     nd * sv, nd * sv, nd * sv, nd * sv, nd * s2, s2 * nv,
                           ns * v2, ns * v2, nd * nd,     s2,      s2,      v2,      nv};
  constexpr int kParts = 25;
  double* w[kParts];
  double* block = arena_carve(w, kParts, [&](int k) { return sizes[k]; });
  double *K = w[0], *S = w[1], *tmp = w[2], *G = w[3], *Hm = w[4], *Th = w[5], *M1 = w[6], *M2 = w[7], *Gam = w[8],
         *A = w[9];
  // Amplitudes of the pass: with i doubly occupied T2, T5 (both orientations),
  // T6 over the doubly occupied partners and T3, T4 over the singly occupied
  // ones; with i = s singly occupied the same arrays hold T4^js (T2's place),
  // T3^js (T5's place) and T7^st (T4's place). "p" arrays: 2 T - T^T partners.
  double *T2 = w[10], *T2p = w[11], *T5a = w[12], *T5b = w[13], *T5ap = w[14], *T5bp = w[15], *T6 = w[16], *T3 = w[17],
         *T4 = w[18], *T4p = w[19], *Ddd = w[20], *X = w[21], *Yss = w[22], *Dvv = w[23], *gs = w[24];
  clear(S, na * nn, 0.0);
  for (int k = 9; k < kParts; ++k) clear(w[k], sizes[k], 0.0);
  const double* Cd = C + n * nc;
  const double* Cs = C + n * fs;
  const double* Cu = Cs;
  const double* Cv = C + n * fv;
  const double* ev = e + fv;
  const double* es = e + fs;
  double* Yu = Y + n * fs;

  // 1. Exchange blocks of every correlated partner, A and the shifts.
  exchange_blocks(K, tmp, Z, Cd, static_cast<int>(na), N);
  mm(Cs, H, A, ns, n, ns, 1.0, 0.0, kStoreTransposed, kStoreFull);
  auto R = [&](int64_t s) { return A[s + ns * s]; };
  auto at = [&](int64_t p, int64_t q) { return G[p + nu * q]; };
  auto th = [&](int64_t p, int64_t q) -> double& { return Th[p + nu * q]; };

  // Rules A, B, C of the pair (i, k) with the derivative matrix Th.
  auto rules = [&](int64_t k, bool ruleB, bool ruleC) {
    const double* Kk = K + k * nn;
    mm(Cu, Th, M1, n, nu, nu, 1.0, 0.0, kStoreFull, kStoreFull);
    mm(M1, Cu, S + k * nn, n, nu, n, 1.0, 1.0, kStoreFull, kStoreTransposed);
    if (ruleB) {
      mm(Kk, Cu, M2, n, n, nu, 1.0, 0.0, kStoreTransposed, kStoreFull);
      mm(M2, Th, Yu, n, nu, nu, 2.0, 1.0, kStoreFull, kStoreFull);
    }
    if (ruleC) {
      mm(Kk, Cu, M2, n, n, nu, 1.0, 0.0, kStoreFull, kStoreFull);
      mm(M2, Th, Yu, n, nu, nu, 2.0, 1.0, kStoreFull, kStoreTransposed);
    }
  };

  double E[kOpenShellClasses] = {};
  if (g < nd) {
    // 3. The pass of a doubly occupied orbital.
    for (int64_t k = 0; k < na; ++k) {
      pair_block(G, Hm, Cu, K + k * nn, Cu, static_cast<int>(nu), static_cast<int>(nu), N);
      clear(Th, nu * nu, 0.0);
      if (k < nd) {
        const double eij = e[i] + e[nc + k];
        double* t2 = T2 + k * v2;
        for (int64_t b = 0; b < nv; ++b)
          for (int64_t a = 0; a < nv; ++a) {
            const double x = at(ns + b, ns + a), d = eij - ev[a] - ev[b];
            t2[a + nv * b] = x / d;
            E[1] += x * (2.0 * x - at(ns + a, ns + b)) / d;
          }
        for (int64_t b = 0; b < nv; ++b)
          for (int64_t a = 0; a < nv; ++a) th(ns + a, ns + b) = 2.0 * (2.0 * t2[b + nv * a] - t2[a + nv * b]);
        double *t5a = T5a + k * sv, *t5b = T5b + k * sv;
        for (int64_t b = 0; b < nv; ++b)
          for (int64_t s = 0; s < ns; ++s) {
            const double x = at(ns + b, s), y = at(s, ns + b), d = eij - es[s] + R(s) - ev[b];
            t5a[s + ns * b] = x / d;
            t5b[s + ns * b] = y / d;
            E[4] += x * (2.0 * x - y) / d;
            th(ns + b, s) += 2.0 * t5a[s + ns * b] - t5b[s + ns * b];
            th(s, ns + b) += 2.0 * t5b[s + ns * b] - t5a[s + ns * b];
          }
        double* t6 = T6 + k * s2;
        for (int64_t t = 0; t < ns; ++t)
          for (int64_t s = 0; s < ns; ++s) {
            const double x = at(t, s) - at(s, t), d = eij - es[s] - es[t] + R(s) + R(t);
            t6[s + ns * t] = x / d;
            E[5] += 0.25 * x * x / d;
            th(s, t) -= t6[s + ns * t];
          }
        rules(k, true, false);
      } else {
        const int64_t sg = k - nd;
        const double eis = e[i] + es[sg] + R(sg);
        double* t3 = T3 + sg * sv;
        for (int64_t a = 0; a < nv; ++a) {
          gs[a] += at(ns + a, sg);
          for (int64_t t = 0; t < ns; ++t) {
            t3[t + ns * a] = at(ns + a, t) / (eis - es[t] + R(t) - ev[a]);
            th(ns + a, t) += t3[t + ns * a];
          }
        }
        double* t4 = T4 + sg * v2;
        for (int64_t b = 0; b < nv; ++b)
          for (int64_t a = 0; a < nv; ++a) t4[a + nv * b] = at(ns + b, ns + a) / (eis - ev[a] - ev[b]);
        for (int64_t b = 0; b < nv; ++b)
          for (int64_t a = 0; a < nv; ++a) th(ns + a, ns + b) += 2.0 * t4[b + nv * a] - t4[a + nv * b];
        rules(k, false, false);
      }
    }
    for (int64_t a = 0; a < nv; ++a) {
      const double t = gs[a] / (e[i] - ev[a]);
      t1[a + nv * g] = t;
      E[0] += 0.5 * t * gs[a];
    }
    // Densities of the pass.
    partner(T2p, T2, nv, nd);
    for (int64_t x = 0; x < nd * sv; ++x) {
      T5ap[x] = 2.0 * T5a[x] - T5b[x];
      T5bp[x] = 2.0 * T5b[x] - T5a[x];
    }
    partner(T4p, T4, nv, ns);
    mm(T2, T2p, Ddd, nd, v2, nd, -2.0, 1.0, kStoreTransposed, kStoreFull);
    mm(T5a, T5ap, Ddd, nd, sv, nd, -1.0, 1.0, kStoreTransposed, kStoreFull);
    mm(T5b, T5bp, Ddd, nd, sv, nd, -1.0, 1.0, kStoreTransposed, kStoreFull);
    mm(T6, T6, Ddd, nd, s2, nd, -0.5, 1.0, kStoreTransposed, kStoreFull);
    mm(T3, T3, X, ns, sv, ns, -1.0, 1.0, kStoreTransposed, kStoreFull);
    mm(T4, T4p, X, ns, v2, ns, -1.0, 1.0, kStoreTransposed, kStoreFull);
    mm(T5a, T5ap, Yss, ns, nv * nd, ns, 1.0, 1.0, kStoreFull, kStoreTransposed);
    mm(T6, T6, Yss, ns, ns * nd, ns, 0.5, 1.0, kStoreFull, kStoreTransposed);
    mm(T2, T2p, Dvv, nv, nv * nd, nv, 2.0, 1.0, kStoreFull, kStoreTransposed);
    for (int64_t j = 0; j < nd; ++j)
      mm(T5a + j * sv, T5ap + j * sv, Dvv, nv, ns, nv, 1.0, 1.0, kStoreTransposed, kStoreFull);
  } else {
    // 4. The pass of a singly occupied orbital sg.
    const int64_t sg = g - nd;
    double *T4j = T2, *T4jp = T2p, *T3j = T5a, *T7 = T4;
    for (int64_t k = 0; k < na; ++k) {
      if (k == nd + sg) continue;  // (sa|sb) - (sb|sa) vanishes
      pair_block(G, Hm, Cu, K + k * nn, Cu, static_cast<int>(nu), static_cast<int>(nu), N);
      clear(Th, nu * nu, 0.0);
      if (k < nd) {
        const double ejs = e[nc + k] + es[sg] + R(sg);
        double* t3 = T3j + k * sv;
        for (int64_t b = 0; b < nv; ++b)
          for (int64_t t = 0; t < ns; ++t) {
            const double x = at(t, ns + b), d = ejs - es[t] + R(t) - ev[b];
            t3[t + ns * b] = x / d;
            E[2] += x * x / d;
            th(t, ns + b) = t3[t + ns * b];
          }
        double* t4 = T4j + k * v2;
        for (int64_t b = 0; b < nv; ++b)
          for (int64_t a = 0; a < nv; ++a) {
            const double x = at(ns + a, ns + b), d = ejs - ev[a] - ev[b];
            t4[a + nv * b] = x / d;
            E[3] += x * (2.0 * x - at(ns + b, ns + a)) / d;
          }
        for (int64_t b = 0; b < nv; ++b)
          for (int64_t a = 0; a < nv; ++a) th(ns + a, ns + b) = 2.0 * t4[a + nv * b] - t4[b + nv * a];
        rules(k, true, true);
      } else {
        const int64_t t = k - nd;
        const double est = e[i] + R(sg) + es[t] + R(t);
        double* t7 = T7 + t * v2;
        for (int64_t b = 0; b < nv; ++b)
          for (int64_t a = 0; a < nv; ++a) {
            const double x = at(ns + b, ns + a) - at(ns + a, ns + b), d = est - ev[a] - ev[b];
            t7[a + nv * b] = x / d;
            E[6] += 0.25 * x * x / d;
            th(ns + a, ns + b) = -t7[a + nv * b];
          }
        rules(k, true, false);
      }
    }
    // The singles from the complete array t1 (nv x nd) and the block of (ss).
    if (nd > 0 && nv > 0) {
      const double* Kss = K + (nd + sg) * nn;
      mm(Kss, Cv, M1, n, n, nv, 1.0, 0.0, kStoreFull, kStoreFull);
      mm(M1, t1, Y + n * nc, n, nv, nd, 1.0, 1.0, kStoreFull, kStoreFull);
      mm(Kss, Cd, M2, n, n, nd, 1.0, 0.0, kStoreFull, kStoreFull);
      mm(M2, t1, Y + n * fv, n, nd, nv, 1.0, 1.0, kStoreFull, kStoreTransposed);
      mm(Cv, t1, M1, n, nv, nd, 1.0, 0.0, kStoreFull, kStoreFull);
      double* M = tmp;
      mm(M1, Cd, M, n, nd, n, 0.5, 0.0, kStoreFull, kStoreTransposed);
      double* Js = S + (nd + sg) * nn;
      for (int64_t q = 0; q < n; ++q)
        for (int64_t p = 0; p < n; ++p) Js[p + n * q] += M[p + n * q] + M[q + n * p];
      if (sg == 0) {
        mm(t1, t1, Ddd, nd, nv, nd, -0.5, 1.0, kStoreTransposed, kStoreFull);
        mm(t1, t1, Dvv, nv, nd, nv, 0.5, 1.0, kStoreFull, kStoreTransposed);
      }
    }
    partner(T4jp, T4j, nv, nd);
    mm(T3j, T3j, Ddd, nd, sv, nd, -1.0, 1.0, kStoreTransposed, kStoreFull);
    mm(T4j, T4jp, Ddd, nd, v2, nd, -1.0, 1.0, kStoreTransposed, kStoreFull);
    mm(T7, T7, X, ns, v2, ns, -0.5, 1.0, kStoreTransposed, kStoreFull);
    mm(T3j, T3j, Yss, ns, nv * nd, ns, 1.0, 1.0, kStoreFull, kStoreTransposed);
    for (int64_t j = 0; j < nd; ++j) {
      mm(T3j + j * sv, T3j + j * sv, Dvv, nv, ns, nv, 1.0, 1.0, kStoreTransposed, kStoreFull);
      mm(T4j + j * v2, T4jp + j * v2, Dvv, nv, nv, nv, 1.0, 1.0, kStoreTransposed, kStoreFull);
    }
    mm(T4j, T4jp, Dvv, nv, nv * nd, nv, 1.0, 1.0, kStoreFull, kStoreTransposed);
    mm(T7, T7, Dvv, nv, nv * ns, nv, 0.5, 1.0, kStoreFull, kStoreTransposed);
  }

  // 5, 6. Occupied columns of Ya; the slice becomes the two-particle density.
  clear(Gam, n * np, 0.0);
  occupied_terms(Y + n * nc, Gam, Z, S, Cd, tmp, static_cast<int>(na), N);
  copy(Z, Gam, n * np);

  // 7, 8. Density blocks and the shift terms.
  add_sym(D, Ddd, nc, nd, 1.0);
  add_sym(D, Dvv, fv, nv, 1.0);
  for (int64_t s = 0; s < ns; ++s)
    for (int64_t t = 0; t <= s; ++t) {
      const double x = 0.5 * (X[s + ns * t] + X[t + ns * s]), y = 0.5 * (Yss[s + ns * t] + Yss[t + ns * s]);
      D[packed_size(fs + s) + fs + t] += x + y;
      X[s + ns * t] = X[t + ns * s] = x - y;  // Z = X - Y of the pass
    }
  for (int64_t s = 0; s < ns; ++s) {
    const double z = X[s + ns * s];
    add(Y + n * (fs + s), H + n * s, n, 2.0 * z);
    lz[fs + s] += z;
  }
  for (int64_t t = 0; t < ns; ++t)
    for (int64_t s = 0; s < t; ++s) {
      const double de = es[s] - es[t];
      if (std::abs(de) < 1e-8) continue;
      const double zs = X[s + ns * s], zt = X[t + ns * t];
      D[packed_size(fs + t) + fs + s] += ((zs - zt) * A[s + ns * t] + (R(s) - R(t)) * X[s + ns * t]) / de;
    }
  for (int c = 0; c < kOpenShellClasses; ++c) sums[c] += E[c];
  arena_free(block);
}

void E2rNNNo(const char* slices, const char* Fa, const char* Fb, const char* coefficients, const char* energies,
             const char* density, const char* lagrangian, const char* shifts, double* result, int nc, int na, int nb,
             int N) {
  const int64_t n = N, np = packed_size(n), nn = n * n, S = n * np;
  const int64_t nd = nb, ns = na - nb, nv = N - nc - na, fs = nc + nd;
  const int64_t sizes[] = {S, nn, n, n, np, nn, nv * nd > 0 ? nv * nd : 1, n * ns > 0 ? n * ns : 1};
  double* w[8];
  double* block = arena_carve(w, 8, [&](int k) { return sizes[k]; });
  double *Z = w[0], *C = w[1], *e = w[2], *lz = w[3], *D = w[4], *Y = w[5], *t1 = w[6], *H = w[7];
  if (master) {
    double* F = arena_alloc<double>(2 * np + nn);
    double* Fd = F + np;
    double* Fs = Fd + np;
    disk_read(coefficients, 0, C, 8 * nn);
    disk_read(energies, 0, e, 8 * n);
    disk_read(Fa, 0, F, 8 * np);
    disk_read(Fb, 0, Fd, 8 * np);
    for (int64_t x = 0; x < np; ++x) F[x] = 0.5 * (F[x] - Fd[x]);
    for (int64_t q = 0; q < n; ++q)
      for (int64_t p = 0; p < n; ++p) Fs[p + n * q] = F[packed_index(p, q)];
    mm(Fs, C + n * fs, H, n, n, ns, 1.0, 0.0, kStoreFull, kStoreFull);
    arena_free(F);
  }
  mpi_message(C, nn, kMsgDouble, 0, 'b');
  mpi_message(e, n, kMsgDouble, 0, 'b');
  mpi_message(H, n * ns, kMsgDouble, 0, 'b');
  double sums[kOpenShellClasses] = {};
  clear(lz, n, 0.0);
  clear(D, np, 0.0);
  clear(Y, nn, 0.0);
  clear(t1, sizes[6], 0.0);
  for (int g = 0; g < na; ++g) {
    if (g == nb) {
      mpi_message(t1, nv * nd, kMsgDouble, 0, '+');
      mpi_message(t1, nv * nd, kMsgDouble, 0, 'b');
    }
    if (slice_owner(g, Nproc) != Iproc) continue;
    const int64_t at = slice_position(g, Nproc) * S;
    disk_read(slices, 8 * at, Z, 8 * S);
    E2rNNNj(sums, D, Y, lz, t1, Z, C, e, H, g, nc, static_cast<int>(nd), static_cast<int>(ns), N);
    disk_write(slices, 8 * at, Z, 8 * S);
  }
  mpi_message(sums, kOpenShellClasses, kMsgDouble, 0, '+');
  mpi_message(D, np, kMsgDouble, 0, '+');
  mpi_message(Y, nn, kMsgDouble, 0, '+');
  mpi_message(lz, n, kMsgDouble, 0, '+');
  if (master) {
    result[0] = 0.0;
    for (int c = 0; c < kOpenShellClasses; ++c) {
      result[1 + c] = sums[c];
      result[0] += sums[c];
    }
    disk_write(density, 0, D, 8 * np);
    disk_write(lagrangian, 0, Y, 8 * nn);
    disk_write(shifts, 0, lz, 8 * n);
  }
  arena_free(block);
}

}  // namespace qv
