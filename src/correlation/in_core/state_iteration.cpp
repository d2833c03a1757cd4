// Sigma vectors are formed only for vectors new to the subspace; the
// collapse builds those of the Ritz vectors as the same combinations of the
// stored ones, so H is applied once per accepted correction.
#include "correlation/in_core/state_iteration.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "correlation/amplitude_terms/cis_matrices.hpp"
#include "correlation/in_core/driver_checks.hpp"
#include "correlation/in_core/records.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/splines.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

// A correction whose norm falls below kReorthogonal of its own in one
// Gram-Schmidt pass takes a second; below kDependent after it, it is
// dependent on the space.
constexpr double kReorthogonal = 1e-3, kDependent = 1e-10;
// The fraction of the threshold (on squared residuals, or on norms) below
// which a residual is taken as rounding and gives no correction.
constexpr double kRounding = 1e-8;

void print_values(const char* tag, const double* x, int n) {
  std::printf("%s", tag);
  for (int k = 0; k < n; ++k) std::printf(" %11.8lf", x[k]);
  std::printf("\n");
}

// Ritz vectors are orthonormal only as far as the space was: a space grown
// near the dimension of the whole loses that by rounding, and each collapse
// onto its Ritz vectors carried the loss on (C2's closed-shell CISD(I) check
// in STO-3G, NE = 21 in 68: 1e-11 after the first collapse, 0.8 after the
// fourth, and the zero combination came out as a state of energy 0). Where
// the NE vectors of the collapse stray from orthonormal by more than kStray
// they are made so again (Gram-Schmidt twice), their sigma vectors alike.
constexpr double kStray = 1e-10;

void orthonormal(const StateIteration& s, int NE, double* T, double* G) {
  const int64_t L = s.L;
  auto get = [&](const char* rec, int slot, double* x) { disk_read(rec, 8 * L * slot, x, 8 * L); };
  auto put = [&](const char* rec, int slot, const double* x) { disk_write(rec, 8 * L * slot, x, 8 * L); };
  std::vector<double> Y(L), Z(L);
  double stray = 0.0;
  for (int k = 0; k < NE && stray <= kStray; ++k) {
    get(ic::kTN, k, T);
    for (int l = 0; l <= k && stray <= kStray; ++l) {
      get(ic::kTN, l, Y.data());
      stray = std::max(stray, std::fabs(s.product(Y.data(), T) - (k == l ? 1.0 : 0.0)));
    }
  }
  if (stray <= kStray) return;
  for (int k = 0; k < NE; ++k) {
    get(ic::kTN, k, T);
    get(ic::kGN, k, G);
    for (int twice = 0; twice < 2; ++twice)
      for (int l = 0; l < k; ++l) {
        get(ic::kTN, l, Y.data());
        get(ic::kGN, l, Z.data());
        const double x = s.product(Y.data(), T);
        add(T, Y.data(), L, -x);
        add(G, Z.data(), L, -x);
      }
    const double norm = std::sqrt(s.product(T, T));
    scale(T, L, 1.0 / norm);
    scale(G, L, 1.0 / norm);
    put(ic::kTN, k, T);
    put(ic::kGN, k, G);
  }
}

}  // namespace

bool state_iteration(const StateIteration& s, int NE, double* E, const std::function<void(const double*)>& seen) {
  const int64_t L = s.L;
  auto get = [&](const char* rec, int slot, double* x) { disk_read(rec, 8 * L * slot, x, 8 * L); };
  auto put = [&](const char* rec, int slot, const double* x) { disk_write(rec, 8 * L * slot, x, 8 * L); };
  // The subspace holds at most c vectors; the Ritz vectors are formed in
  // the scratch slots c to c + NE - 1.
  const int c = s.most > 2 * NE ? s.most : 2 * NE;
  const int64_t sub[] = {packed_size(c), int64_t{c} * c, c, NE, packed_size(c)};
  double* q[5];
  double* wsub = arena_carve(q, 5, [&](int k) { return sub[k]; });
  double *A = q[0], *Q = q[1], *e = q[2], *g = q[3], *kept = q[4];
  // The products of the first `valid` vectors stay from pass to pass until
  // a collapse replaces the vectors: a pass forms only the rows of the new
  // ones (rebuilding all of them read every vector of the space once per
  // vector, which made a long check's passes quadratic in its size).
  int m = NE, done = 0, valid = 0;
  bool converged = false;
  for (int it = 0; it < s.passes; ++it) {
    s.load();
    double* w = arena_alloc<double>(2 * L);
    double *T = w, *G = w + L;
    for (int k = done; k < m; ++k) {
      get(ic::kTN, k, T);
      s.sigma(T, G);
      put(ic::kGN, k, G);
    }
    done = m;
    for (int k = valid; k < m; ++k) {
      get(ic::kGN, k, G);
      for (int l = 0; l <= k; ++l) {
        get(ic::kTN, l, T);
        kept[k * (k + 1) / 2 + l] = s.product(T, G);
      }
    }
    valid = m;
    copy(A, kept, packed_size(m));
    if (s.jacobi)
      jacdiag(A, Q, e, m, 0);
    else
      diagm(A, Q, e, m);
    for (int k = 0; k < NE; ++k) E[k] = ic_finite(s.driver, e[k]);
    seen(E);
    if (!s.quiet) print_values(" E:", E, NE);

    // The Ritz vectors and their sigma vectors; the space collapses onto
    // them every pass, or once it could not take NE more.
    // Each stored vector is read once for as many Ritz vectors as half the
    // arena's free room holds (once per Ritz vector, a long check read its
    // space NE times a pass); each sums its terms in the order of the slots.
    uint64_t room = 0;
    memm(&room, 0, 'm');
    const int batch = static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(room / 16) / L, 1, NE));
    for (const char* rec : {ic::kTN, ic::kGN})
      for (int k0 = 0; k0 < NE; k0 += batch) {
        const int nb = std::min(batch, NE - k0);
        double* R = arena_alloc<double>(nb * L);
        clear(R, nb * L, 0.0);
        for (int l = 0; l < m; ++l) {
          get(rec, l, T);
          for (int k = 0; k < nb; ++k) add(R + k * L, T, L, Q[l + int64_t{m} * (k0 + k)]);
        }
        for (int k = 0; k < nb; ++k) put(rec, c + k0 + k, R + k * L);
        arena_free(R);
      }
    if (s.most <= 2 * NE || m + NE > c) {
      for (const char* rec : {ic::kTN, ic::kGN})
        for (int k = 0; k < NE; ++k) {
          get(rec, c + k, T);
          put(rec, k, T);
        }
      m = done = NE;
      valid = 0;
      orthonormal(s, NE, T, G);
    }

    // Corrections: G the residual, then each slot; T the correction.
    const int before = m;
    for (int k = 0; k < NE; ++k) {
      get(ic::kTN, c + k, T);
      get(ic::kGN, c + k, G);
      add(G, T, L, -E[k]);
      g[k] = s.product(G, G);
      if (s.norms) g[k] = std::sqrt(g[k]);
      // A residual at the rounding level of sigma (its norm 1e-4 of the
      // threshold's) has lost the symmetry of the vectors: its correction
      // would bring in directions the products do not treat alike.
      if (g[k] <= kRounding * s.converged) continue;
      clear(T, L, 0.0);
      s.precondition(G, T);
      const double before_norm = std::sqrt(s.product(T, T));
      for (int l = 0; l < m; ++l) {
        get(ic::kTN, l, G);
        add(T, G, L, -s.product(G, T));
      }
      double norm = std::sqrt(s.product(T, T));
      // A correction mostly inside the space (the second of a degenerate
      // pair, a root nearly converged) keeps its rounding errors after one
      // pass and would spoil the orthonormal basis: a second pass, and it
      // enters only if a part of its own is left.
      if (norm < kReorthogonal * before_norm) {
        for (int l = 0; l < m; ++l) {
          get(ic::kTN, l, G);
          add(T, G, L, -s.product(G, T));
        }
        norm = std::sqrt(s.product(T, T));
        if (norm < kDependent * before_norm) norm = 0.0;
      }
      if (norm > s.keep) {
        scale(T, L, 1.0 / norm);
        put(ic::kTN, m, T);
        ++m;
      }
    }
    if (!s.quiet) print_values(" g:", g, NE);
    if (s.print_size && !s.quiet) std::printf(" L=%2d\n", m);
    std::fflush(stdout);
    arena_free(w);
    s.unload();
    converged = absmax(g, s.asked > 0 ? std::min(s.asked, NE) : NE) <= s.converged;
    // With no correction kept the space cannot grow: the run ends either way.
    if (converged || m == before) break;
  }
  if (!converged && s.stop) {
    // The " g:" lines print to 1e-8, far above the thresholds: the roots
    // short of it and their residuals in e-format.
    const int tested = s.asked > 0 ? std::min(s.asked, NE) : NE;
    std::printf(" %s: %s above %.1e:", s.driver, s.norms ? "residual norms" : "squared residual norms", s.converged);
    for (int k = 0; k < tested; ++k)
      if (g[k] > s.converged) std::printf(" root %d g=%.2e", k + 1, g[k]);
    std::printf("\n");
    std::fflush(stdout);
    ic_not_converged(s.driver);
  }
  // The Ritz vectors of the last pass in slots 0 to NE - 1.
  if (m > NE || done > NE)
    for (const char* rec : {ic::kTN, ic::kGN})
      for (int k = 0; k < NE; ++k) {
        double* x = arena_alloc<double>(L);
        get(rec, c + k, x);
        put(rec, k, x);
        arena_free(x);
      }
  arena_free(wsub);
  return converged;
}

namespace {

// Slot 0 the reference, slot k the CIS vector k - 1 times `factor`.
void write_guess(const double* V, int64_t Ns, int NE, int64_t L, double factor, double* x) {
  for (int k = 0; k < NE; ++k) {
    clear(x, L, 0.0);
    if (k == 0)
      x[0] = 1.0;
    else
      add(x + 1, V + Ns * (k - 1), Ns, factor);
    disk_write(ic::kTN, 8 * L * k, x, 8 * L);
  }
}

void print_guess(const double* e, int NE) {
  std::printf(" E:\n");
  for (int k = 0; k + 1 < NE; ++k) std::printf(" %11.8lf\n", e[k]);
  std::fflush(stdout);
}

}  // namespace

void sci_state_guess(const char* Foo, const char* Fvv, const char* Rvovo, int No, int Nv, int NE, int64_t L) {
  const int64_t Ns = int64_t{No} * Nv, oo = int64_t{No} * No, vv = int64_t{Nv} * Nv;
  // The last area holds Rvovo, then serves as the vector buffer.
  const int64_t sizes[] = {packed_size(Ns), Ns * Ns, Ns, oo, vv, std::max(L, Ns * Ns)};
  double* p[6];
  double* w = arena_carve(p, 6, [&](int k) { return sizes[k]; });
  double *H = p[0], *V = p[1], *e = p[2], *fo = p[3], *fv = p[4], *x = p[5];
  disk_read(Foo, 0, fo, 8 * oo);
  disk_read(Fvv, 0, fv, 8 * vv);
  disk_read(Rvovo, 0, x, 8 * Ns * Ns);
  sci_H11(H, fo, fv, x, No, Nv);
  diagm(H, V, e, static_cast<int>(Ns));
  print_guess(e, NE);
  write_guess(V, Ns, NE, L, 1.0, x);
  arena_free(w);
}

void rci_state_guess(const char* Foo, const char* Fvv, const char* Rvovo, const char* Rvvoo, int No, int Nv, int NE,
                     int64_t L) {
  const int64_t Ns = int64_t{No} * Nv, oo = int64_t{No} * No, vv = int64_t{Nv} * Nv;
  const int64_t sizes[] = {packed_size(Ns), Ns * Ns, Ns, oo, vv, Ns * Ns, Ns * Ns, L};
  double* p[8];
  double* w = arena_carve(p, 8, [&](int k) { return sizes[k]; });
  double *H = p[0], *V = p[1], *e = p[2], *fo = p[3], *fv = p[4], *Rr = p[5], *R = p[6], *x = p[7];
  disk_read(Foo, 0, fo, 8 * oo);
  disk_read(Fvv, 0, fv, 8 * vv);
  disk_read(Rvovo, 0, Rr, 8 * Ns * Ns);
  disk_read(Rvvoo, 0, R, 8 * Ns * Ns);
  rci_H11(H, fo, fv, Rr, R, No, Nv, 0);
  jacdiag(H, V, e, static_cast<int>(Ns), 0);
  print_guess(e, NE);
  write_guess(V, Ns, NE, L, 0.7071067811865476, x);
  arena_free(w);
}

// The compound singles index runs over the alpha singles, then the beta.
void uci_state_guess(const char* const F[4], const char* const R[3], int Noa, int Nob, int Nva, int Nvb, int NE,
                     int64_t L) {
  const int64_t sa = int64_t{Noa} * Nva, sb = int64_t{Nob} * Nvb, Ns = sa + sb;
  const int64_t fs[4] = {int64_t{Noa} * Noa, int64_t{Nob} * Nob, int64_t{Nva} * Nva, int64_t{Nvb} * Nvb};
  const int64_t rs[3] = {sa * sa, sb * sb, sa * sb};
  const int64_t sizes[] = {packed_size(Ns), Ns * Ns, Ns, fs[0], fs[1], fs[2], fs[3], rs[0], rs[1], rs[2], L};
  double* p[11];
  double* w = arena_carve(p, 11, [&](int k) { return sizes[k]; });
  for (int k = 0; k < 4; ++k) disk_read(F[k], 0, p[3 + k], 8 * fs[k]);
  for (int k = 0; k < 3; ++k) disk_read(R[k], 0, p[7 + k], 8 * rs[k]);
  uci_H11(p[0], p[3], p[4], p[5], p[6], p[7], p[8], p[9], Noa, Nob, Nva, Nvb);
  diagm(p[0], p[1], p[2], static_cast<int>(Ns));
  print_guess(p[2], NE);
  write_guess(p[1], Ns, NE, L, 1.0, p[10]);
  arena_free(w);
}

}  // namespace qv
