// The restricted orbital-optimised CC02 driver (rn_ecc02.hpp). The step
// rules divide each residual by its orbital-energy difference (Fcc - Foo,
// Fcc - Fvv, Foo - Fvv, and the pair sums for the doubles): a Jacobi
// iteration on Jacobian x step = -gradient, and, transposed, on the
// multiplier equations; CC0D takes the same preconditioned residuals as the
// directions of a minimal-residual solve of both (minimal_residual). Everything is re-derived from the AO arrays and the
// current orbitals by the terms of rn_cc02_terms.hpp.
// Tests: tests/decks/correlation/ao_bench_cc02_* (first iteration on the SCF
// orbitals: E0 the SCF energy, E2 the MP2 energy; " E(D)=" equals the
// energy; the program's own orbital-optimised CC02 over stored integrals).
#include "correlation/orbital_optimised/rn_ecc02.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "correlation/amplitude_terms/amplitude_updates.hpp"
#include "correlation/amplitude_terms/scalar_products.hpp"
#include "correlation/orbital_optimised/ao_kernels.hpp"
#include "correlation/orbital_optimised/rn_cc02_terms.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/projections.hpp"
#include "runtime/arena.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/process.hpp"
#include "runtime/record_access.hpp"

namespace qv {

namespace {

using I = int64_t;

constexpr int kIterations = 64;
constexpr int kRefinements = 16;
constexpr double kThreshold = 1e-9;

// One set of rotation-shaped blocks with a doubles block.
struct Set {
  double *co, *cv, *ov, *t2;
};

struct Sizes {
  int c, o, v;
  I co() const { return I{c} * o; }
  I cv() const { return I{c} * v; }
  I ov() const { return I{o} * v; }
  I t2() const { return ov() * ov(); }
  I all() const { return co() + cv() + ov() + t2(); }
};

Set carve(double* p, const Sizes& z) {
  Set s{p, p + z.co(), p + z.co() + z.cv(), p + z.co() + z.cv() + z.ov()};
  return s;
}

// The four norms of a set: twice the sums of squares of the rotation
// blocks, the spin-adapted square of the doubles.
void norms(const Set& s, const Sizes& z, double g[4]) {
  rci_S1(s.co, s.co, &g[0], z.c, z.o);
  rci_S1(s.cv, s.cv, &g[1], z.c, z.v);
  rci_S1(s.ov, s.ov, &g[2], z.o, z.v);
  rci_S2(s.t2, s.t2, &g[3], z.o, z.v);
  for (int k = 0; k < 4; ++k) g[k] = std::sqrt(g[k]);
}

// x += r / (orbital-energy differences).
void precondition(const Set& x, const Set& r, const double* Fcc, const double* Foo, const double* Fvv,
                  const Sizes& z) {
  rci_T1(x.co, r.co, Fcc, Foo, 0.0, z.c, z.o);
  rci_T1(x.cv, r.cv, Fcc, Fvv, 0.0, z.c, z.v);
  rci_T1(x.ov, r.ov, Foo, Fvv, 0.0, z.o, z.v);
  rci_T2(x.t2, r.t2, Foo, Fvv, 0.0, z.o, z.v);
}

void copy(double* to, const double* from, I n) {
  for (I x = 0; x < n; ++x) to[x] = from[x];
}

// The orbitals of one class made the eigenvectors of its Fock block.
void semicanonical(double* C, double* e, const double* Fblock, double* packed, int N, int n) {
  if (n <= 0) return;
  double* full = packed + I{n} * (n + 1) / 2;
  copy(full, Fblock, I{n} * n);
  submat(packed, full, n, n, 0, 0, 0, n, n, 0);
  jacdiag(packed, C, e, n, N);
}

// The five term routines of one method.
using Terms = void (*)(const double*, const double*, const double*, const double*, double*, double*, double*,
                       double*, double*, double*, double*, double*, double*, int, int, int);
using Linear = void (*)(const double*, const double*, const double*, const double*, double*, double*, double*,
                        double*, const double*, const double*, const double*, const double*, int, int, int);
using RightHandSide = void (*)(const double*, const double*, const double*, const double*, double*, double*,
                               double*, double*, int, int, int);
using Densities = void (*)(double*, double*, double*, const double*, const double*, const double*, const double*,
                           const double*, const double*, const double*, const double*, int, int, int);
using FramedLinear = void (*)(const Cc0dFrame&, const double*, double*, double*, double*, double*, const double*,
                              const double*, const double*, const double*);
struct Method {
  const char* word;
  Terms G;
  Linear GX;
  RightHandSide Y;
  Linear YX;
  Densities Dens;
  FramedLinear GX_frame = nullptr;  // GX and YX over MO integrals built once per orbital set
  FramedLinear YX_frame = nullptr;
  bool subspace_step = false;  // the step and the multipliers by minimal residual, not by Jacobi passes
};

double dot_all(const Set& a, const Set& b, I n) {
  double s = 0.0;
  for (I q = 0; q < n; ++q) s += a.co[q] * b.co[q];
  return s;
}

void add_all(const Set& y, const Set& x, I n, double f) {
  for (I q = 0; q < n; ++q) y.co[q] += f * x.co[q];
}

// A x = -b by generalised conjugate residuals (Eisenstat, Elman and
// Schultz, SIAM J. Numer. Anal. 20, 345 (1983)) over the preconditioned
// residuals, restarted every kRefinements directions: each pass minimises
// |r| = |b + A x| over the directions so far, so it never grows. The plain
// passes x += r / D diverge where D^-1 A has an eigenvalue outside (0, 2):
// on HNO (6-31G) one mode of the CCD Newton step grows by 1.25 a pass, 36
// over its 16 passes, and once the other modes have gone it carries each
// step away from the solution; the multiplier passes there contract by only
// 0.78. On entry r holds the residual of x; P[k] the directions, Q[k] =
// A P[k] (orthonormal); done(pass, r) after each update says whether r is
// small enough. At most `passes` products; true when done said so.
template <class Apply, class Done>
bool minimal_residual(const Set& x, const Set& r, const Set* P, const Set* Q, const Sizes& z, const double* Fcc,
                      const double* Foo, const double* Fvv, int passes, Apply apply, Done done) {
  const I all = z.all();
  for (int pass = 0, k = 0; pass < passes; ++pass, k = (k + 1) % kRefinements) {
    for (I q = 0; q < all; ++q) P[k].co[q] = Q[k].co[q] = 0.0;
    precondition(P[k], r, Fcc, Foo, Fvv, z);
    apply(Q[k], P[k]);
    for (int j = 0; j < k; ++j) {
      const double b = dot_all(Q[k], Q[j], all);
      add_all(Q[k], Q[j], all, -b);
      add_all(P[k], P[j], all, -b);
    }
    const double n = std::sqrt(dot_all(Q[k], Q[k], all));
    if (!(n > 0.0)) return false;
    for (I q = 0; q < all; ++q) P[k].co[q] /= n, Q[k].co[q] /= n;
    const double a = -dot_all(r, Q[k], all);
    add_all(x, P[k], all, a);
    add_all(r, Q[k], all, a);
    if (done(pass, r)) return true;
  }
  return false;
}

// The four norms of r printed in format f with the counter k; true below
// the threshold.
bool small(const char* f, int k, const Set& r, const Sizes& z) {
  double rn[4];
  norms(r, z, rn);
  std::printf(f, k, rn[0], rn[1], rn[2], rn[3]);
  std::fflush(stdout);
  return rn[0] + rn[1] + rn[2] + rn[3] < kThreshold;
}

void optimise(const Method& m, const char* S, const char* H, const char* V, const char* orbitals,
              const char* energies, const char* W, double enn, const char* D, const char* P, double* E, int N, int Nc,
              int No) {
  const Sizes z{Nc, No, N - Nc - No};
  const I n = N, n2 = n * n, n4 = n2 * n2, all = z.all();
  const I directions = m.subspace_step ? 2 * kRefinements : 0;
  double* s = arena_alloc<double>(7 * n2 + 2 * n4 + n + I{Nc} * Nc + I{No} * No + I{z.v} * z.v +
                                  (5 + directions) * all + 1);
  double* h = s + n2;
  double* v = h + n2;
  double* p4 = v + n4;
  double* C = p4 + n4;
  double* packed = C + n2;  // room for a packed triangle and a full block (2 N^2)
  double* w = packed + 2 * n2;
  double* d = w + n2;
  double* e = d + n2;
  double* Fcc = e + n;
  double* Foo = Fcc + I{Nc} * Nc;
  double* Fvv = Foo + I{No} * No;
  double* T2 = Fvv + I{z.v} * z.v;
  const Set g = carve(T2 + all, z), x = carve(T2 + 2 * all, z), r = carve(T2 + 3 * all, z),
            y = carve(T2 + 4 * all, z);
  Set dirs[kRefinements], images[kRefinements];
  for (int k = 0; k < (m.subspace_step ? kRefinements : 0); ++k) {
    dirs[k] = carve(T2 + (5 + 2 * k) * all, z);
    images[k] = carve(T2 + (6 + 2 * k) * all, z);
  }
  read_doubles(S, 0, s, n2);
  read_doubles(H, 0, h, n2);
  read_doubles(V, 0, v, n4);
  read_doubles(orbitals, 0, C, n2);
  submat(packed, s, N, N, 0, 0, 0, N, N, 0);
  if (orthv(packed, C, N, N, 0.0) < N) stopf(" RN_%s: the starting orbitals of '%s' are linearly dependent\n", m.word, orbitals);
  double* Cc = C;
  double* Co = C + I{Nc} * n;
  double* Cv = C + I{Nc + No} * n;
  double* t2 = T2;
  for (I q = 0; q < z.t2(); ++q) t2[q] = 0.0;

  bool converged = false;
  for (int it = 0; it < kIterations; ++it) {
    double E0 = 0.0, E2 = 0.0, gn[4];
    m.G(h, v, C, t2, &E0, &E2, g.co, g.cv, g.ov, g.t2, Fcc, Foo, Fvv, N, Nc, No);
    E0 += enn;
    *E = E0 + E2;
    std::printf("E0=%15.10lf\nE2=%15.10lf\nE =%15.10lf\n", E0, E2, E0 + E2);
    norms(g, z, gn);
    std::printf("it=%2d: E=%15.10lf g=%10.8lf,%10.8lf,%10.8lf,%10.8lf\n", it, E0 + E2, gn[0], gn[1], gn[2], gn[3]);
    std::fflush(stdout);
    if (gn[0] + gn[1] + gn[2] + gn[3] < kThreshold) {
      converged = true;
      break;
    }
    for (I q = 0; q < all; ++q) x.co[q] = 0.0;
    Cc0dFrame frame;
    if (m.GX_frame != nullptr) frame = rn_frame_CC0D(h, v, C, N, Nc, No);
    auto jacobian = [&](const Set& out, const Set& in) {
      if (m.GX_frame != nullptr)
        m.GX_frame(frame, t2, out.co, out.cv, out.ov, out.t2, in.co, in.cv, in.ov, in.t2);
      else
        m.GX(h, v, C, t2, out.co, out.cv, out.ov, out.t2, in.co, in.cv, in.ov, in.t2, N, Nc, No);
    };
    if (m.subspace_step) {
      copy(r.co, g.co, all);
      minimal_residual(x, r, dirs, images, z, Fcc, Foo, Fvv, kRefinements, jacobian, [&](int k, const Set& rk) {
        return small("it=%2d:                   g=%10.8lf,%10.8lf,%10.8lf,%10.8lf\n", k, rk, z);
      });
    } else {
      precondition(x, g, Fcc, Foo, Fvv, z);
      for (int k = 0; k < kRefinements; ++k) {
        copy(r.co, g.co, all);
        jacobian(r, x);
        const bool end = small("it=%2d:                   g=%10.8lf,%10.8lf,%10.8lf,%10.8lf\n", k, r, z);
        precondition(x, r, Fcc, Foo, Fvv, z);
        if (end) break;
      }
    }
    if (m.GX_frame != nullptr) rn_frame_free(frame);
    rn_rotvo(Cc, Co, x.co, N, Nc, No);
    rn_rotvo(Cc, Cv, x.cv, N, Nc, z.v);
    rn_rotvo(Co, Cv, x.ov, N, No, z.v);
    for (I q = 0; q < z.t2(); ++q) t2[q] += x.t2[q];
  }
  char what[64];
  std::snprintf(what, sizeof what, "RN_%s orbital and amplitude iterations", m.word);
  if (!converged) stop_at_limit(what, kIterations, "iterations", nullptr, nullptr);
  write_doubles(orbitals, 0, C, n2);
  if (D == nullptr) {
    arena_free(s);
    return;
  }

  // The multipliers: J^T y = -b by the same preconditioned iteration.
  m.Y(h, v, C, t2, r.co, r.cv, r.ov, r.t2, N, Nc, No);
  for (I q = 0; q < all; ++q) y.co[q] = 0.0;
  converged = false;
  Cc0dFrame frame;
  if (m.YX_frame != nullptr) frame = rn_frame_CC0D(h, v, C, N, Nc, No);
  auto transposed = [&](const Set& out, const Set& in) {
    if (m.YX_frame != nullptr)
      m.YX_frame(frame, t2, out.co, out.cv, out.ov, out.t2, in.co, in.cv, in.ov, in.t2);
    else
      m.YX(h, v, C, t2, out.co, out.cv, out.ov, out.t2, in.co, in.cv, in.ov, in.t2, N, Nc, No);
  };
  const char* f = "it=%2d: g=%10.8lf,%10.8lf,%10.8lf,%10.8lf\n";
  if (m.subspace_step) {
    copy(g.co, r.co, all);
    converged = small(f, 0, g, z) ||
                minimal_residual(y, g, dirs, images, z, Fcc, Foo, Fvv, kIterations - 1, transposed,
                                 [&](int k, const Set& gk) { return small(f, k + 1, gk, z); });
  }
  for (int it = 0; it < kIterations && !m.subspace_step; ++it) {
    for (I q = 0; q < all; ++q) g.co[q] = 0.0;
    transposed(g, y);
    for (I q = 0; q < all; ++q) g.co[q] += r.co[q];
    converged = small(f, it, g, z);
    if (converged) break;
    precondition(y, g, Fcc, Foo, Fvv, z);
  }
  if (m.YX_frame != nullptr) rn_frame_free(frame);
  std::snprintf(what, sizeof what, "RN_%s multiplier equations", m.word);
  if (!converged) stop_at_limit(what, kIterations, "iterations", nullptr, nullptr);

  m.Dens(w, d, p4, h, v, C, t2, y.co, y.cv, y.ov, y.t2, N, Nc, No);
  double ed = enn;
  for (I q = 0; q < n2; ++q) ed += h[q] * d[q];
  for (I q = 0; q < n4; ++q) ed += v[q] * p4[q];
  std::printf(" E(D)=%15.10lf\n", ed);
  std::fflush(stdout);
  write_doubles(W, 0, w, n2);
  write_doubles(D, 0, d, n2);
  write_doubles(P, 0, p4, n4);

  semicanonical(Cc, e, Fcc, packed, N, Nc);
  semicanonical(Co, e + Nc, Foo, packed, N, No);
  semicanonical(Cv, e + Nc + No, Fvv, packed, N, z.v);
  write_doubles(energies, 0, e, n);
  write_doubles(orbitals, 0, C, n2);
  arena_free(s);
}

}  // namespace

void rn_ECC02(const char* S, const char* H, const char* V, const char* orbitals, const char* energies, const char* W,
              double enn, const char* D, const char* P, double* E, int N, int Nc, int No) {
  const Method m{"CC02", rn_G_CC02, rn_GX_CC02, rn_Y_CC02, rn_YX_CC02, rn_D_CC02};
  optimise(m, S, H, V, orbitals, energies, W, enn, D, P, E, N, Nc, No);
}

void rn_ECC0D(const char* S, const char* H, const char* V, const char* orbitals, const char* energies, const char* W,
              double enn, const char* D, const char* P, double* E, int N, int Nc, int No) {
  const Method m{"CC0D",     rn_G_CC0D,        rn_GX_CC0D,       rn_Y_CC0D, rn_YX_CC0D,
                 rn_D_CC0D, rn_GX_CC0D_frame, rn_YX_CC0D_frame, true};
  optimise(m, S, H, V, orbitals, energies, W, enn, D, P, E, N, Nc, No);
}

}  // namespace qv
