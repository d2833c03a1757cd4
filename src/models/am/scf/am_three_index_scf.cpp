// Three-index SCF of the AM model. With X = S^-1/2 (Loewdin), the orbitals C
// in that basis, D'_s = C_s C_s^T, Dt' = D'_a + D'_b and P = X Dt' X:
//   J, T  = am_FJn3_1p(Dt', P),      Jt = J + X T X,
//   K, U_s = am_FKn3_1p(D'_s, X D'_s), Kt_s = K + (X U_s + U_s^T X)/2,
//   F_s = X H X + Jt + Kt_s,  E = E0 + 1/2 sum_s tr(D'_s (F_s + X H X)).
// V3's rows pair Loewdin functions of one atom, its columns functions of the
// whole basis; the one-atom columns are seen in the Loewdin basis.
// E is minimised over the singly-doubly, empty-doubly and empty-singly
// rotations by L-BFGS in product form (24 pairs, then a restart with fresh
// canonical orbitals and preconditioner), steps capped at 0.25 and halved
// until the energy does not rise (16 trials, the last taken whatever its
// energy; a rise that survives them restarts the history, since it comes
// from a history that no longer describes the surface).
// Derivatives: with Y = (H + T) X Dt' + (U_a D'_a + U_b D'_b)/2,
// dE/dS = V [-(V^T (Y + Y^T) V)_ik / (s_i sqrt s_k + s_k sqrt s_i)] V^T in
// the eigenbasis (V, s) of S; dE/dV3 from am_DJn3_1p and am_DKn3_1p.
//
// The polarisability solves (de + response) U_k = -b_k, b_k the
// virtual-occupied block of the dipole matrix k, the response the Fock
// change of the density change C_u U C_o^T + transpose; alpha = -4 U_k . b_l
// = -d2E/dF_k dF_l.
//
// Tests: tests/models/am/am_three_index_test.cpp (one atom with S = 1 is
// Hartree-Fock: the four-index SCF's energy; derivatives and the
// polarisability against central differences of the converged energy).
#include "models/am/scf/am_three_index_scf.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "models/am/scf/am_bond.hpp"
#include "models/am/scf/am_three_index_contractions.hpp"
#include "numlib/numerics/denominators.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/projections.hpp"
#include "numlib/numerics/rotations.hpp"
#include "numlib/numerics/splines.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {
namespace n3 {

constexpr int kHistory = 24;          // quasi-Newton pairs before a restart
constexpr int kTrials = 16;           // line-search trials, the last taken whatever its energy
constexpr double kStepCap = 0.25;     // largest angle of a step
constexpr double kStepFloor = 1e-11;  // a step this small ends the passes
constexpr double kRise = 1e-10;       // a rise above rounding that restarts the history
constexpr double kMinDelta = 0.25;    // smallest shifted orbital-energy difference
constexpr double kConverged = 1e-10;  // largest gradient entry that ends the passes
constexpr double kNotConverged = 1e-6;

struct Work {
  int n, Na, Nb, Ns, Nu, M, natom;
  bool open;
  int64_t nh, nn;
  const int* offs;
  const double* V3;
  // first block
  double *V, *s, *X, *hp, *Da, *Db, *Dt, *P, *J, *T, *Ka, *Kb, *Ua, *Ub, *Fa, *Fb, *W1, *W2, *W3;
  // second block
  double *Fblk, *U, *Csave, *g, *x, *M0, *step, *Ah, *Bh, *pairs;
};

// B = X A X (packed), W scratch n x n.
void sandwich3(double* B, const double* X, const double* A, double* W, int n) {
  mulmm(X, A, W, n, n, n, 1.0, 0.0, kStorePacked, kStorePacked, kStoreFull);
  mulmm(W, X, B, n, n, n, 1.0, 0.0, kStoreFull, kStorePacked, kStorePacked);
}

// F += Kt = K + (X U + U^T X)/2 (packed); W1 scratch.
void add_exchange(Work& w, double* F, const double* K, const double* U) {
  const int n = w.n;
  mulmm(w.X, U, w.W1, n, n, n, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i <= j; ++i)
      F[packed_index(i, j)] += K[packed_index(i, j)] + 0.5 * (w.W1[i + int64_t{n} * j] + w.W1[j + int64_t{n} * i]);
}

// Densities, Fock matrices and energy of the orbitals C.
double build3(Work& w, const double* C, double E0) {
  const int n = w.n;
  mulmm(C, C, w.Da, n, w.Na, n, 1.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
  if (w.open) {
    mulmm(C, C, w.Db, n, w.Nb, n, 1.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
    for (int64_t i = 0; i < w.nh; ++i) w.Dt[i] = w.Da[i] + w.Db[i];
  } else {
    for (int64_t i = 0; i < w.nh; ++i) w.Dt[i] = 2.0 * w.Da[i];
  }
  sandwich3(w.P, w.X, w.Dt, w.W1, n);
  am_FJn3_1p(w.J, w.T, w.Dt, w.P, w.V3, w.offs, w.natom);
  // Fa = h' + Jt (Jt = J + X T X), the spin-free part.
  sandwich3(w.Fa, w.X, w.T, w.W1, n);
  add(w.Fa, w.J, w.nh, 1.0);
  add(w.Fa, w.hp, w.nh, 1.0);
  if (w.open) copy(w.Fb, w.Fa, w.nh);
  for (int sp = 0; sp < (w.open ? 2 : 1); ++sp) {
    const double* D = sp == 0 ? w.Da : w.Db;
    double* K = sp == 0 ? w.Ka : w.Kb;
    double* U = sp == 0 ? w.Ua : w.Ub;
    mulmm(w.X, D, w.W2, n, n, n, 1.0, 0.0, kStorePacked, kStorePacked, kStoreFull);
    am_FKn3_1p(K, U, D, w.W2, w.V3, w.offs, w.natom);
    add_exchange(w, sp == 0 ? w.Fa : w.Fb, K, U);
  }
  return E0 + 0.5 * (trace(w.Da, w.Fa, n, 0, 0) + trace(w.Db, w.Fb, n, 0, 0) + trace(w.Da, w.hp, n, 0, 0) +
                     trace(w.Db, w.hp, n, 0, 0));
}

// Fbar = (Fa + Fb)/2 into W2 (packed).
const double* fock_mean3(Work& w) {
  if (!w.open) return w.Fa;
  for (int64_t i = 0; i < w.nh; ++i) w.W2[i] = 0.5 * (w.Fa[i] + w.Fb[i]);
  return w.W2;
}

// Block C_X^T A C_Y (nx x ny full) of the packed A.
void block3(Work& w, double* out, const double* A, const double* CX, const double* CY, int nx, int ny) {
  if (nx <= 0 || ny <= 0) return;
  mulmm(A, CY, w.W3, w.n, w.n, ny, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  mulmm(CX, w.W3, out, nx, w.n, ny, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
}

void canonicalise3(Work& w, double* C, double* e) {
  const int n = w.n;
  const double* F = fock_mean3(w);
  const int first[3] = {0, w.Nb, w.Na}, size[3] = {w.Nb, w.Ns, w.Nu};
  for (int b = 0; b < 3; ++b) {
    const int m = size[b];
    if (m <= 0) continue;
    double* Cx = C + int64_t{n} * first[b];
    mulmm(F, Cx, w.W3, n, n, m, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
    mulmm(Cx, w.W3, w.Fblk, m, n, m, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
    jacdiag(w.Fblk, w.U, e + first[b], m, 0);
    mulmm(Cx, w.U, w.W3, n, m, m, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
    copy(Cx, w.W3, int64_t{n} * m);
  }
}

void precondition3(Work& w, const double* e) {
  const int M = w.M, Ns = w.Ns, Nb = w.Nb, Nu = w.Nu;
  if (M <= 0) return;
  clear(w.M0, M, 0.0);
  addvo(w.M0, nullptr, e, e + Nb, Nb, Ns);
  addvo(w.M0 + int64_t{Ns} * Nb, nullptr, e, e + w.Na, Nb, Nu);
  addvo(w.M0 + int64_t{Ns + Nu} * Nb, nullptr, e + Nb, e + w.Na, Ns, Nu);
  double lo = w.M0[0];
  for (int t = 1; t < M; ++t) lo = std::min(lo, w.M0[t]);
  const double shift = std::max(0.0, kMinDelta - lo);
  for (int t = 0; t < M; ++t) w.M0[t] = 1.0 / (w.M0[t] + shift);
}

void gradient3(Work& w, const double* C) {
  const int n = w.n, Nb = w.Nb, Ns = w.Ns, Nu = w.Nu;
  const double* Cc = C;
  const double* Cs = C + int64_t{n} * Nb;
  const double* Cu = C + int64_t{n} * w.Na;
  if (!w.open) {
    block3(w, w.g, w.Fa, Cu, Cc, Nu, Nb);
    return;
  }
  block3(w, w.g, w.Fb, Cs, Cc, Ns, Nb);
  block3(w, w.g + int64_t{Ns} * Nb, fock_mean3(w), Cu, Cc, Nu, Nb);
  block3(w, w.g + int64_t{Ns + Nu} * Nb, w.Fa, Cu, Cs, Nu, Ns);
}

void rotate3(Work& w, double* C) {
  const int n = w.n, Nb = w.Nb, Ns = w.Ns, Nu = w.Nu;
  copy(C, w.Csave, int64_t{n} * n);
  for (int t = 0; t < w.M; ++t) {
    w.pairs[2 * t] = -std::sin(w.x[t]);
    w.pairs[2 * t + 1] = std::cos(w.x[t]);
  }
  double* Cc = C;
  double* Cs = C + int64_t{n} * Nb;
  double* Cu = C + int64_t{n} * w.Na;
  if (Ns > 0 && Nb > 0) rot2x2n(Cs, Cc, w.pairs, n, Ns, Nb);
  if (Nu > 0 && Nb > 0) rot2x2n(Cu, Cc, w.pairs + 2 * int64_t{Ns} * Nb, n, Nu, Nb);
  if (Nu > 0 && Ns > 0) rot2x2n(Cu, Cs, w.pairs + 2 * int64_t{Ns + Nu} * Nb, n, Nu, Ns);
}

double dot3(const double* a, const double* b, int m) {
  double r = 0.0;
  for (int t = 0; t < m; ++t) r += a[t] * b[t];
  return r;
}

// x += (a.g + b.g) a + (a.g) b for one stored pair.
void apply_pair(double* x, const double* a, const double* b, const double* g, int m) {
  const double al = dot3(a, g, m), be = dot3(b, g, m);
  add(x, a, m, al + be);
  add(x, b, m, al);
}

double* open_work3(Work& w, int Na, int Nb, int n) {
  w.n = n;
  w.Na = Na;
  w.Nb = Nb;
  w.Ns = Na - Nb;
  w.Nu = n - Na;
  w.open = Na != Nb;
  w.M = w.open ? w.Ns * Nb + w.Nu * Nb + w.Nu * w.Ns : w.Nu * Na;
  w.nh = packed_size(n);
  w.nn = int64_t{n} * n;
  const int64_t nh = w.nh, nn = w.nn;
  double** first[] = {&w.V,  &w.s,  &w.X,  &w.hp, &w.Da, &w.Dt, &w.P,  &w.J,  &w.T,  &w.Ka,
                      &w.Ua, &w.Fa, &w.W1, &w.W2, &w.W3, &w.Db, &w.Kb, &w.Ub, &w.Fb};
  const int64_t first_sizes[] = {nn, n, nh, nh, nh, nh, nh, nh, nh, nh, nn, nh, nn, nn, nn, nh, nh, nn, nh};
  const int nfirst = w.open ? 19 : 15;
  double* p1[19];
  double* block1 = arena_carve(p1, nfirst, [&](int k) { return first_sizes[k]; });
  for (int k = 0; k < 19; ++k) *first[k] = k < nfirst ? p1[k] : nullptr;
  if (!w.open) {
    w.Db = w.Da;
    w.Kb = w.Ka;
    w.Ub = w.Ua;
    w.Fb = w.Fa;
  }
  const int mx = std::max({Nb, w.Ns, w.Nu, 1});
  const int64_t Ms = std::max(w.M, 1);
  double** second[] = {&w.Fblk, &w.U, &w.Csave, &w.g, &w.x, &w.M0, &w.step, &w.Ah, &w.Bh, &w.pairs};
  const int64_t second_sizes[] = {packed_size(mx), int64_t{mx} * mx, nn, Ms, Ms, Ms, Ms, kHistory * Ms,
                                  kHistory * Ms,   2 * Ms};
  double* p2[10];
  arena_carve(p2, 10, [&](int k) { return second_sizes[k]; });
  for (int k = 0; k < 10; ++k) *second[k] = p2[k];
  return block1;
}

// The passes from C; returns the final largest gradient entry.
double passes3(Work& w, double* C, double* e, double* E, double* g0, int maxit, int print) {
  const int M = w.M;
  const int64_t Ms = std::max(M, 1);
  const double E0 = *E;
  bool restart = true, final = false;
  int k = 0;
  double gmax = 0.0;
  for (int it = 0; it < maxit; ++it) {
    const double Eprev = *E;
    copy(w.Csave, C, w.nn);
    if (it == 0) {
      *E = build3(w, C, E0);
    } else {
      double xmax = absmax(w.x, M);
      for (int j = 0;;) {
        rotate3(w, C);
        *E = build3(w, C, E0);
        if (print && j > 0) std::printf("    %3d: dE=%20.15lf x=%12.10lf\n", j, *E - Eprev, xmax);
        if (*E <= Eprev) break;
        if (xmax <= kStepFloor) {
          final = true;
          break;
        }
        if (++j == kTrials) break;
        scale(w.x, M, 0.5);
        xmax *= 0.5;
      }
      copy(w.step, w.x, M);
      if (*E - Eprev > kRise) restart = true;
    }
    const bool fresh = restart;
    if (restart || final) canonicalise3(w, C, e);
    if (restart) {
      precondition3(w, e);
      k = 0;
    }
    gradient3(w, C);
    gmax = absmax(w.g, M);
    if (it == 0 && g0) copy(g0, w.g, M);

    double* x = w.x;
    for (int t = 0; t < M; ++t) x[t] = w.M0[t] * w.g[t];
    for (int p = 0; p < k; ++p) apply_pair(x, w.Ah + p * Ms, w.Bh + p * Ms, w.g, M);
    if (fresh) {
      restart = false;
    } else {
      // Slot k holds g_prev and x_prev; it becomes the pair when the
      // curvature allows.
      double* a = w.Ah + k * Ms;
      double* b = w.Bh + k * Ms;
      for (int t = 0; t < M; ++t) {
        a[t] -= w.g[t];
        b[t] -= x[t];
      }
      const double rho = -1.0 / dot3(w.step, a, M);
      const double c = rho * (1.0 + rho * dot3(a, b, M));
      if (it >= 2 && c > 0) {
        const double rc = std::sqrt(c);
        for (int t = 0; t < M; ++t) a[t] = rc * w.step[t];
        scale(b, M, rho / rc);
        apply_pair(x, a, b, w.g, M);
        if (++k == kHistory) {
          k = 0;
          restart = true;
        }
      }
    }
    copy(w.Ah + k * Ms, w.g, M);
    copy(w.Bh + k * Ms, x, M);
    scale(x, M, -1.0);
    double xmax = absmax(x, M);
    if (xmax > kStepCap) {
      scale(x, M, kStepCap / xmax);
      xmax = kStepCap;
    }
    if (print) std::printf(" it=%3d: E=%21.15lf g=%12.10lf x=%12.10lf\n", it, *E, gmax, xmax);
    if (final) break;
    if (gmax < kConverged || it == maxit - 2) final = true;
  }
  return gmax;
}

// dS and G3 of the last energy evaluation.
void derivatives3(Work& w, const double* H, double* dS, double* G3) {
  const int n = w.n;
  // Y = (H + T) X Dt' + (Ua Da' + Ub Db')/2, full in W3.
  add(w.T, H, w.nh, 1.0);
  mulmm(w.X, w.Dt, w.W1, n, n, n, 1.0, 0.0, kStorePacked, kStorePacked, kStoreFull);
  mulmm(w.T, w.W1, w.W3, n, n, n, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  add(w.T, H, w.nh, -1.0);
  const double half = w.open ? 0.5 : 1.0;
  mulmm(w.Ua, w.Da, w.W3, n, n, n, half, 1.0, kStoreFull, kStorePacked, kStoreFull);
  if (w.open) mulmm(w.Ub, w.Db, w.W3, n, n, n, half, 1.0, kStoreFull, kStorePacked, kStoreFull);
  tposm(w.W3, w.W3, n, 1.0, 1.0);
  mulmm(w.W3, w.V, w.W1, n, n, n, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
  mulmm(w.V, w.W1, w.W2, n, n, n, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  s32nn(w.W2, w.W2, w.s, n, 0);
  mulmm(w.V, w.W2, w.W1, n, n, n, 1.0, 0.0, kStoreFull, kStorePacked, kStoreFull);
  mulmm(w.W1, w.V, dS, n, n, n, 1.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
  am_DJn3_1p(w.Dt, w.P, G3, w.offs, w.natom);
  for (int sp = 0; sp < 2; ++sp) {
    const double* D = sp == 0 ? w.Da : w.Db;
    mulmm(w.X, D, w.W1, n, n, n, 1.0, 0.0, kStorePacked, kStorePacked, kStoreFull);
    am_DKn3_1p(D, w.W1, G3, w.offs, w.natom);
  }
}

constexpr int kResponsePasses = 64;
constexpr double kResponseDone = 1e-8;

// X = S^-1/2 (packed) with the eigenpairs of S in V, s; W scratch n x n.
void inverse_root(double* X, double* V, double* s, double* W, const double* S, int n) {
  copy(X, S, packed_size(n));
  jacdiag(X, V, s, n, 0);
  copy(W, V, int64_t{n} * n);
  normv(W, s, n, n, 2);
  mulmm(W, W, X, n, n, n, 1.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
}

}  // namespace n3
}  // namespace

void am_EscfN3_1p(const double* S, const double* H, const double* V3, double* dS, double* P, double* G3, double* C,
                  double* e, double* E, double* g0, const int* offs, int Na, int Nb, int N, int natom, int maxit,
                  int print) {
  using namespace n3;
  if (maxit < 1) return;
  Work w{};
  w.offs = offs;
  w.natom = natom;
  w.V3 = V3;
  double* block1 = open_work3(w, Na, Nb, N);
  const int n = N;

  // X = S^-1/2 from the eigenpairs of S; h' = X H X.
  inverse_root(w.X, w.V, w.s, w.W1, S, n);
  sandwich3(w.hp, w.X, H, w.W1, n);
  orthv(nullptr, C, n, n, 0.0);

  const double gmax = passes3(w, C, e, E, g0, maxit, print);
  if (gmax > kNotConverged) std::puts(" AM SCF not converged");
  if (print) {
    std::puts("e:");
    prmat(e, 1, n, 0);
    std::puts("C:");
    prmat(C, n, n, 0);
    am_bond(w.Da, w.Db, offs, natom);
  }
  copy(P, w.P, w.nh);
  derivatives3(w, H, dS, G3);
  arena_free(block1);
}

void am_AscfN3_1p(const double* S, const double* R, const double* V3, const double* C, const double* e, double* alpha,
                  const int* offs, int Na, int Nb, int N, int natom, int print) {
  using namespace n3;
  clear(alpha, 9, 0.0);
  if (Na != Nb) return;
  const int n = N, No = Na, Nu = N - Na;
  const int64_t nh = packed_size(n), nn = int64_t{n} * n, nvo = int64_t{Nu} * No;
  if (nvo == 0) return;
  double* a[14];
  const int64_t sizes[14] = {nh, nn, n, nn, nn, nh, nh, nh, nh, nvo, 2 * nvo, nvo, nvo, 3 * nvo};
  double* block = arena_carve(a, 14, [&](int k) { return sizes[k]; });
  double *X = a[0], *V = a[1], *s = a[2], *W1 = a[3], *W2 = a[4], *G = a[5], *J = a[6], *T = a[7], *F1 = a[8];
  double *d = a[9], *pq = a[10], *U = a[11], *r = a[12], *b = a[13];
  double* p = pq;
  double* q = pq + nvo;
  const double* Cc = C;
  const double* Cu = C + int64_t{n} * Na;
  inverse_root(X, V, s, W1, S, n);
  int skipped = 0;
  for (int i = 0; i < No; ++i)
    for (int u = 0; u < Nu; ++u) {
      d[u + int64_t{Nu} * i] = e[Na + u] - e[i];
      if (d[u + int64_t{Nu} * i] == 0.0) ++skipped;
    }
  // b_k = Cu^T (X R_k X) Cc.
  auto vo_block = [&](double* out, const double* A) {
    mulmm(A, Cc, W2, n, n, No, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
    mulmm(Cu, W2, out, Nu, n, No, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
  };
  for (int k = 0; k < 3; ++k) {
    sandwich3(G, X, R + k * nh, W1, n);
    vo_block(b + k * nvo, G);
  }
  for (int k = 0; k < 3; ++k) {
    double* Uk = U;
    clear(Uk, nvo, 0.0);
    copy(r, b + k * nvo, nvo);
    for (int it = 0; it < kResponsePasses; ++it) {
      for (int64_t t = 0; t < nvo; ++t) p[t] = d[t] != 0.0 ? r[t] / d[t] : 0.0;
      // G = Cu p Cc^T + its transpose (packed).
      mulmm(Cu, p, W2, n, Nu, No, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
      mulmm(W2, Cc, W1, n, No, n, 1.0, 0.0, kStoreFull, kStoreTransposed, kStoreFull);
      for (int j = 0; j < n; ++j)
        for (int i = 0; i <= j; ++i) G[packed_index(i, j)] = W1[i + int64_t{n} * j] + W1[j + int64_t{n} * i];
      // F1 = 2 (J + X T X) + K + (X W + W^T X)/2.
      sandwich3(F1, X, G, W1, n);
      am_FJn3_1p(J, T, G, F1, V3, offs, natom);
      sandwich3(F1, X, T, W1, n);
      add(F1, J, nh, 1.0);
      scale(F1, nh, 2.0);
      mulmm(X, G, W2, n, n, n, 1.0, 0.0, kStorePacked, kStorePacked, kStoreFull);
      am_FKn3_1p(J, W1, G, W2, V3, offs, natom);
      mulmm(X, W1, W2, n, n, n, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
      for (int j = 0; j < n; ++j)
        for (int i = 0; i <= j; ++i)
          F1[packed_index(i, j)] += J[packed_index(i, j)] + 0.5 * (W2[i + int64_t{n} * j] + W2[j + int64_t{n} * i]);
      vo_block(q, F1);
      for (int64_t t = 0; t < nvo; ++t) q[t] += d[t] * p[t];
      const double pr = dot3(p, r, int(nvo)), pqd = dot3(p, q, int(nvo));
      const double lambda = pqd != 0.0 ? -pr / pqd : 0.0;
      add(Uk, p, nvo, lambda);
      add(r, q, nvo, lambda);
      const double gr = std::sqrt(dot3(r, r, int(nvo)));
      if (print) std::printf(" it=%2d: g=%12.10lf\n", it, gr);
      if (gr <= kResponseDone) break;
    }
    // U_k = -A^-1 b_k with A positive: the polarisability 4 b_k A^-1 b_l
    // is -4 U_k . b_l (positive for a stable state).
    for (int l = 0; l < 3; ++l) alpha[k + 3 * l] = -4.0 * dot3(Uk, b + l * nvo, int(nvo));
  }
  if (skipped > 0) std::printf(" AM response: %d rotations of equal orbital energies skipped\n", skipped);
  if (print) {
    std::puts("a:");
    prmat(alpha, 3, 3, 0);
  }
  arena_free(block);
}

}  // namespace qv
