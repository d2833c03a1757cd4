// Four-index SCF of the AM model. The orbitals C live in the orthonormal
// basis R = S^-1/2 (Loewdin); with P_a = C_o C_o^T, P_b = C_d C_d^T, D = R P R,
// G the two-electron Fock parts of am_FJKn4_1p / am_FJn4_1p and
// F' = R G R + R h R, the energy is
//   E = E0 + 1/2 sum_s [tr(P_s F'_s) + tr(P_s R h R)].
// It is minimised over the angles of the singly-doubly, empty-doubly and
// empty-singly rotations: L-BFGS in product form (pairs u, w: H g = M g +
// sum (u.g + w.g) u + (u.g) w), the diagonal start M = 1/(orbital-energy
// difference + shift), steps capped at 0.25 and halved until the energy does
// not rise (at most 16 trials; a step that still raises it restarts the
// history). The gradient entries are 1/2, 1/4, 1/2 of
// dE/dangle in the three blocks (1/4 in the closed shell). Orbitals are made
// canonical (Fock matrix diagonal inside each set) at the first pass, after
// each restart of the history (32 pairs) and at the last pass.
// A final largest gradient entry above 1e-6 prints " AM SCF not converged".
// Derivatives: dE/dh = D_a + D_b; with Z = sum_s F_s R P_s (F = h + G),
// dE/dS = V [-(V^T (Z + Z^T) V)_ik / (s_i sqrt s_k + s_k sqrt s_i)] V^T, the
// first-order change of S^-1/2 in the eigenbasis (V, s) of S; dE/dT from
// am_DJKn4_1p / am_DJn4_1p. The orthonormal-basis form (am_EscfN4s_1p) runs
// the same passes with R = 1 and h = F0 - G(Dref), the constant E0 +
// tr(Dref G(Dref)): the energy of the change of the density from Dref.
//
// Tests: tests/models/am/am_four_index_scf_test.cpp (a dense Roothaan SCF,
// stationarity of a dense open-shell energy, the dense expansion about the
// reference, the derivatives against central differences).
#include "models/am/scf/am_four_index_scf.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "models/am/scf/am_bond.hpp"
#include "models/am/scf/am_four_index_contractions.hpp"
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

constexpr int kHistory = 32;         // quasi-Newton pairs before a restart
constexpr int kTrials = 16;          // line-search trials, the last taken whatever its energy
constexpr double kStepCap = 0.25;    // largest angle of a step
constexpr double kStepFloor = 0.01;  // a step this small is accepted
constexpr double kRise = 1e-10;      // a rise above rounding that restarts the history
constexpr double kMinDelta = 0.25;   // smallest shifted orbital-energy difference
constexpr double kConverged = 1e-9;  // largest gradient entry that ends the passes
constexpr double kNotConverged = 1e-6;

// B = R A R (all packed of order n), W n x n scratch.
void sandwich(double* B, const double* R, const double* A, double* W, int n) {
  mulmm(R, A, W, n, n, n, 1.0, 0.0, kStorePacked, kStorePacked, kStoreFull);
  mulmm(W, R, B, n, n, n, 1.0, 0.0, kStoreFull, kStorePacked, kStorePacked);
}

// Block (C_X^T A C_Y), nx x ny full, of the packed A; W n x ny scratch.
void block(double* out, const double* A, const double* CX, const double* CY, double* W, int n, int nx, int ny) {
  if (nx <= 0 || ny <= 0) return;
  mulmm(A, CY, W, n, n, ny, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  mulmm(CX, W, out, nx, n, ny, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
}

struct Work {
  int n, Na, Nb, Ns, Nu, X, coulomb;
  bool open, ortho;
  int64_t nh;
  double *V, *W1, *W2, *s, *R, *hb, *Da, *Db, *Ga, *Gb;
  double *Fa, *Fb, *Pa, *Pb, *Csave, *W3, *Fblk, *U;
  double *x, *g, *M, *step, *Uh, *Wh, *pairs;
  const AmPairTensor* pairs_only;  // T in packed form when it holds one- and two-atom elements only, else null
};

// Two-electron Fock parts G_a, G_b of the spin densities Da, Db (closed
// shell: Ga only, from Da), W2 scratch.
void two_electron(Work& w, double* Ga, double* Gb, const double* Da, const double* Db, const double* T) {
  const int n = w.n;
  const auto fj = [&](double* F, const double* D) {
    if (w.pairs_only != nullptr)
      am_pFJn4_1p(F, D, *w.pairs_only);
    else
      am_FJn4_1p(F, D, T, n);
  };
  const auto fjk = [&](double* J, double* Ka, double* Kb, const double* A, const double* B) {
    if (w.pairs_only != nullptr)
      am_pFJKn4_1p(J, Ka, Kb, A, B, *w.pairs_only);
    else
      am_FJKn4_1p(J, Ka, Kb, A, B, T, n);
  };
  if (w.open) {
    if (w.coulomb) {
      for (int64_t i = 0; i < w.nh; ++i) w.W2[i] = Da[i] + Db[i];
      fj(Ga, w.W2);
      copy(Gb, Ga, w.nh);
    } else {
      fjk(w.W2, Ga, Gb, Da, Db);
      add(Ga, w.W2, w.nh, 1.0);
      add(Gb, w.W2, w.nh, 1.0);
    }
  } else if (w.coulomb) {
    fj(Ga, Da);
    scale(Ga, w.nh, 2.0);
  } else {
    fjk(w.W2, Ga, Ga, Da, Da);
    add(Ga, w.W2, w.nh, 1.0);
  }
}

// Densities, Fock matrices and energy of the orbitals C. In the orthonormal
// form (R null) the densities and Fock matrices need no transformation.
double build(Work& w, const double* C, const double* T, double E0) {
  const int n = w.n;
  mulmm(C, C, w.Pa, n, w.Na, n, 1.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
  if (w.open) mulmm(C, C, w.Pb, n, w.Nb, n, 1.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
  if (w.ortho) {
    copy(w.Da, w.Pa, w.nh);
    if (w.open) copy(w.Db, w.Pb, w.nh);
  } else {
    sandwich(w.Da, w.R, w.Pa, w.W1, n);
    if (w.open) sandwich(w.Db, w.R, w.Pb, w.W1, n);
  }
  two_electron(w, w.Ga, w.Gb, w.Da, w.Db, T);
  for (int sp = 0; sp < (w.open ? 2 : 1); ++sp) {
    double* F = sp == 0 ? w.Fa : w.Fb;
    const double* G = sp == 0 ? w.Ga : w.Gb;
    if (w.ortho)
      copy(F, G, w.nh);
    else
      sandwich(F, w.R, G, w.W1, n);
    add(F, w.hb, w.nh, 1.0);
  }
  return E0 + 0.5 * (trace(w.Pa, w.Fa, n, 0, 0) + trace(w.Pb, w.Fb, n, 0, 0) + trace(w.Pa, w.hb, n, 0, 0) +
                     trace(w.Pb, w.hb, n, 0, 0));
}

// Fbar = (F'_a + F'_b)/2 into W2 (packed).
const double* fock_mean(Work& w) {
  if (!w.open) return w.Fa;
  for (int64_t i = 0; i < w.nh; ++i) w.W2[i] = 0.5 * (w.Fa[i] + w.Fb[i]);
  return w.W2;
}

// Diagonalises the mean Fock matrix inside the doubly, singly and empty sets.
void canonicalise(Work& w, double* C, double* e) {
  const int n = w.n;
  const double* F = fock_mean(w);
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

// Diagonal preconditioner from the orbital-energy differences.
void precondition(Work& w, const double* e, int X) {
  if (X <= 0) return;
  const int Ns = w.Ns, Nb = w.Nb, Nu = w.Nu;
  addvo(w.M, nullptr, e, e + Nb, Nb, Ns);
  addvo(w.M + int64_t{Ns} * Nb, nullptr, e, e + w.Na, Nb, Nu);
  addvo(w.M + int64_t{w.n - Nb} * Nb, nullptr, e + Nb, e + w.Na, Ns, Nu);
  double lo = w.M[0];
  for (int t = 1; t < X; ++t) lo = std::min(lo, w.M[t]);
  const double shift = std::max(0.0, kMinDelta - lo);
  for (int t = 0; t < X; ++t) w.M[t] = 1.0 / (w.M[t] + shift);
}

// The angle gradient in the three blocks.
void gradient(Work& w, const double* C) {
  const int n = w.n, Nb = w.Nb, Ns = w.Ns, Nu = w.Nu;
  const double* Cd = C;
  const double* Cs = C + int64_t{n} * Nb;
  const double* Cu = C + int64_t{n} * w.Na;
  if (!w.open) {
    block(w.g, w.Fa, Cu, Cd, w.W3, n, Nu, Nb);
    return;
  }
  block(w.g, w.Fb, Cs, Cd, w.W3, n, Ns, Nb);
  block(w.g + int64_t{Ns} * Nb, fock_mean(w), Cu, Cd, w.W3, n, Nu, Nb);
  block(w.g + int64_t{n - Nb} * Nb, w.Fa, Cu, Cs, w.W3, n, Nu, Ns);
}

// C = Csave rotated by the angles x, block by block.
void rotate(Work& w, double* C, int X) {
  const int n = w.n, Nb = w.Nb, Ns = w.Ns, Nu = w.Nu;
  copy(C, w.Csave, int64_t{n} * n);
  for (int t = 0; t < X; ++t) {
    w.pairs[2 * t] = -std::sin(w.x[t]);
    w.pairs[2 * t + 1] = std::cos(w.x[t]);
  }
  double* Cd = C;
  double* Cs = C + int64_t{n} * Nb;
  double* Cu = C + int64_t{n} * w.Na;
  if (Ns > 0 && Nb > 0) rot2x2n(Cs, Cd, w.pairs, n, Ns, Nb);
  if (Nu > 0 && Nb > 0) rot2x2n(Cu, Cd, w.pairs + 2 * int64_t{Ns} * Nb, n, Nu, Nb);
  if (Nu > 0 && Ns > 0) rot2x2n(Cu, Cs, w.pairs + 2 * int64_t{n - Nb} * Nb, n, Nu, Ns);
}

double dotx(const double* a, const double* b, int X) {
  double r = 0.0;
  for (int t = 0; t < X; ++t) r += a[t] * b[t];
  return r;
}

// dS and P of the converged orbitals, then T overwritten by dE/dT.
void derivatives(Work& w, const double* h, double* T, double* dS, double* P) {
  const int n = w.n;
  const int64_t nn = int64_t{n} * n;
  const double* Db = w.open ? w.Db : w.Da;
  const double* Pb = w.open ? w.Pb : w.Pa;
  for (int64_t i = 0; i < w.nh; ++i) P[i] = w.Da[i] + Db[i];
  // Z = F_a R P_a + F_b R P_b in W2 (full); F_s = h + G_s is built in place.
  double* Z = arena_alloc<double>(nn);
  double* F = arena_alloc<double>(w.nh);
  const double* G[2] = {w.Ga, w.open ? w.Gb : w.Ga};
  const double* Ps[2] = {w.Pa, Pb};
  for (int sp = 0; sp < 2; ++sp) {
    copy(F, h, w.nh);
    add(F, G[sp], w.nh, 1.0);
    mulmm(F, w.R, w.W1, n, n, n, 1.0, 0.0, kStorePacked, kStorePacked, kStoreFull);
    mulmm(w.W1, Ps[sp], Z, n, n, n, 1.0, sp == 0 ? 0.0 : 1.0, kStoreFull, kStorePacked, kStoreFull);
  }
  tposm(Z, Z, n, 1.0, 1.0);
  mulmm(Z, w.V, w.W1, n, n, n, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
  mulmm(w.V, w.W1, F, n, n, n, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  s32nn(F, F, w.s, n, 0);
  mulmm(w.V, F, w.W1, n, n, n, 1.0, 0.0, kStoreFull, kStorePacked, kStoreFull);
  mulmm(w.W1, w.V, dS, n, n, n, 1.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
  arena_free(Z);
  if (w.coulomb)
    am_DJn4_1p(T, P, P, n);
  else
    am_DJKn4_1p(T, w.Da, Db, w.Da, Db, n);
}

void print_orbitals(const double* e, const double* C, int n) {
  std::puts("e:");
  prmat(e, 1, n, 0);
  std::puts("C:");
  prmat(C, n, n, 0);
}

// Counts and the two work blocks; returns the first block (freeing it frees both).
double* open_work(Work& w, int Na, int Nb, int n, int coulomb) {
  w.n = n;
  w.Na = Na;
  w.Nb = Nb;
  w.Ns = Na - Nb;
  w.Nu = n - Na;
  w.coulomb = coulomb;
  w.open = Na != Nb;
  w.nh = packed_size(n);
  const int64_t nn = int64_t{n} * n, nh = w.nh;
  w.X = (n - Na) * Na + w.Ns * Nb;
  const int X = w.X;

  double** first_arrays[] = {&w.V, &w.W1, &w.W2, &w.s, &w.R, &w.hb, &w.Da, &w.Ga, &w.Db, &w.Gb};
  const int64_t first_sizes[] = {nn, nn, nn, n, nh, nh, nh, nh, nh, nh};
  double* one[10];
  double* block1 = arena_carve(one, w.open ? 10 : 8, [&](int k) { return first_sizes[k]; });
  for (int k = 0; k < 10; ++k) *first_arrays[k] = k < (w.open ? 10 : 8) ? one[k] : nullptr;
  if (!w.open) {
    w.Db = w.Da;
    w.Gb = w.Ga;
  }
  const int mx = std::max({Nb, w.Ns, w.Nu, 1});
  double** second_arrays[] = {&w.Csave, &w.W3, &w.Fblk,  &w.U,  &w.x,  &w.g,  &w.M, &w.step,
                              &w.Uh,    &w.Wh, &w.pairs, &w.Fa, &w.Pa, &w.Fb, &w.Pb};
  const int64_t Xs = std::max(X, 1);
  const int64_t second_sizes[] = {
      nn, nn, packed_size(mx), int64_t{mx} * mx, Xs, Xs, Xs, Xs, kHistory * Xs, kHistory * Xs, 2 * Xs, nh, nh, nh, nh};
  const int nsecond = w.open ? 15 : 13;
  double* two[15];
  arena_carve(two, nsecond, [&](int k) { return second_sizes[k]; });
  for (int k = 0; k < 15; ++k) *second_arrays[k] = k < nsecond ? two[k] : nullptr;
  if (!w.open) {
    w.Fb = w.Fa;
    w.Pb = w.Pa;
  }

  return block1;
}

// The passes of the minimisation from C; returns the final largest gradient.
double passes(Work& w, const double* T, double* C, double* e, double* E, double* g0, int maxit, int print) {
  const int X = w.X;
  const int64_t nn = int64_t{w.n} * w.n, Xs = std::max(X, 1);
  const double E0 = *E;
  bool first = true, last = maxit <= 1;
  int m = 0;
  double gmax = 0.0;
  for (int k = 0;;) {
    copy(w.Csave, C, nn);
    const double Eold = *E;
    double xmax = k > 0 ? absmax(w.x, X) : 0.0;
    for (int j = 0;; ++j) {
      if (k > 0) rotate(w, C, X);
      *E = build(w, C, T, E0);
      if (k == 0) break;
      if (print && j >= 1) std::printf("    %3d: dE=%20.15lf x=%12.10lf\n", j, *E - Eold, xmax);
      if (*E <= Eold || xmax <= kStepFloor || j == kTrials - 1) break;
      scale(w.x, X, 0.5);
      xmax *= 0.5;
    }
    if (k > 0) copy(w.step, w.x, X);
    // A step that raised the energy even at the floor length came from a
    // history that no longer describes the surface: start it again, so
    // that the next direction is the preconditioned gradient.
    if (k > 0 && *E - Eold > kRise) first = true;
    if (first || last) canonicalise(w, C, e);
    if (first) {
      precondition(w, e, X);
      m = 0;
    }
    gradient(w, C);
    gmax = absmax(w.g, X);
    if (k == 0 && g0) copy(g0, w.g, X);

    // Direction d = H g (in x until the step is formed).
    double* d = w.x;
    for (int t = 0; t < X; ++t) d[t] = w.M[t] * w.g[t];
    for (int p = 0; p < m; ++p) {
      const double* u = w.Uh + p * Xs;
      const double* v = w.Wh + p * Xs;
      const double a = dotx(u, w.g, X), b = dotx(v, w.g, X);
      add(d, u, X, a + b);
      add(d, v, X, a);
    }
    if (first) {
      first = false;
    } else {
      // The slot at pair m holds g_prev and d_prev; it becomes y', z' and
      // then, when the curvature allows, the new pair (u, w).
      double* u = w.Uh + m * Xs;
      double* v = w.Wh + m * Xs;
      for (int t = 0; t < X; ++t) {
        u[t] -= w.g[t];
        v[t] -= d[t];
      }
      const double rho = -1.0 / dotx(w.step, u, X);
      const double c = rho * (1.0 + rho * dotx(u, v, X));
      if (c > 0) {
        const double rc = std::sqrt(c);
        for (int t = 0; t < X; ++t) u[t] = rc * w.step[t];
        scale(v, X, rho / rc);
        const double a = dotx(u, w.g, X), b = dotx(v, w.g, X);
        add(d, u, X, a + b);
        add(d, v, X, a);
        if (++m == kHistory) {
          m = 0;
          first = true;
        }
      }
    }
    copy(w.Uh + m * Xs, w.g, X);
    copy(w.Wh + m * Xs, d, X);
    scale(w.x, X, -1.0);
    xmax = absmax(w.x, X);
    if (xmax > kStepCap) {
      scale(w.x, X, kStepCap / xmax);
      xmax = absmax(w.x, X);
    }
    if (print) std::printf(" it=%3d: E=%18.12lf g=%12.10lf x=%12.10lf\n", k, *E, gmax, xmax);
    if (last) break;
    last = gmax < kConverged || k == maxit - 2;
    if (++k == maxit) break;
  }

  return gmax;
}

// A final largest gradient above 1e-6 is printed and counted.
void report(double gmax, int* nfail) {
  // The callers of the model have no counter to pass: say it here too.
  if (gmax > kNotConverged) {
    std::puts(" AM SCF not converged");
    if (nfail) ++*nfail;
  }
}

}  // namespace

void am_EscfN4_1p(const double* S, const double* h, double* T, double* dS, double* P, double* C, double* e, double* E,
                  double* g0, const int* offs, int* nfail, int Na, int Nb, int n, int natom, int coulomb, int maxit,
                  int deriv, int print) {
  Work w{};
  double* block1 = open_work(w, Na, Nb, n, coulomb);
  const int64_t nn = int64_t{n} * n, nh = w.nh;

  // Set-up: S^-1/2 from the eigenpairs of S, h in the orthonormal basis.
  copy(w.R, S, nh);
  jacdiag(w.R, w.V, w.s, n, 0);
  copy(w.W1, w.V, nn);
  normv(w.W1, w.s, n, n, 2);
  mulmm(w.W1, w.W1, w.R, n, n, n, 1.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
  sandwich(w.hb, w.R, h, w.W1, n);
  orthv(nullptr, C, n, n, 0.0);

  const double gmax = passes(w, T, C, e, E, g0, maxit, print);
  report(gmax, nfail);
  if (print >= 2) {
    print_orbitals(e, C, n);
    mulmm(w.R, C, w.W3, n, n, n, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
    print_orbitals(e, w.W3, n);
    am_bond(w.Pa, w.Pb, offs, natom);
  }
  if (deriv) derivatives(w, h, T, dS, P);
  arena_free(block1);
}

void am_EscfN4s_1p(double* T, const double* F0, const double* Dref, double* Ptot, double* Gsum, double* C, double* e,
                   double* E, double* g0, const int* offs, int* nfail, int Na, int Nb, int n, int natom, int coulomb,
                   int maxit, int deriv, int print, const int32_t* atom) {
  Work w{};
  double* block1 = open_work(w, Na, Nb, n, coulomb);
  const int64_t nh = w.nh;
  w.ortho = true;
  AmPairTensor packed{n, 0, nullptr, nullptr, nullptr};
  if (atom != nullptr) {  // released with block1
    int64_t elements = 0;
    am_pV4count(&packed.blocks, &elements, n, atom);
    int32_t* index = arena_alloc<int32_t>(4 * packed.blocks + elements + 1);
    double* weight = arena_alloc<double>(elements + 1);
    am_pV4pack(index, index + 4 * packed.blocks, weight, T, n, atom);
    packed.block = index;
    packed.d = index + 4 * packed.blocks;
    packed.w = weight;
    w.pairs_only = &packed;
  }

  // h = F0 - G(Dref), Dref for both spins; the constant gains tr(Dref G(Dref)).
  const bool open = w.open;
  w.open = false;
  two_electron(w, w.Ga, w.Ga, Dref, Dref, T);
  w.open = open;
  copy(w.hb, F0, nh);
  add(w.hb, w.Ga, nh, -1.0);
  *E += trace(Dref, w.Ga, n, 0, 0);
  orthv(nullptr, C, n, n, 0.0);

  const double gmax = passes(w, T, C, e, E, g0, maxit, print);
  report(gmax, nfail);
  if (print >= 2) {
    print_orbitals(e, C, n);
    am_bond(w.Pa, w.Pb, offs, natom);
  }
  for (int64_t i = 0; i < nh; ++i) Ptot[i] = w.Pa[i] + w.Pb[i];
  // The density change from the reference and its two-electron parts.
  for (int64_t i = 0; i < nh; ++i) w.Da[i] = w.Pa[i] - Dref[i];
  if (w.open)
    for (int64_t i = 0; i < nh; ++i) w.Db[i] = w.Pb[i] - Dref[i];
  two_electron(w, w.Ga, w.Gb, w.Da, w.Db, T);
  for (int64_t i = 0; i < nh; ++i) Gsum[i] = w.Ga[i] + w.Gb[i];
  if (deriv) {
    if (w.coulomb) {
      for (int64_t i = 0; i < nh; ++i) w.W1[i] = w.Da[i] + w.Db[i];
      am_DJn4_1p(T, w.W1, w.W1, n);
    } else {
      am_DJKn4_1p(T, w.Da, w.Db, w.Da, w.Db, n);
    }
  }
  arena_free(block1);
}

}  // namespace qv
