// Solvers of the restricted first-order amplitude equations A(T) + G = 0,
// A the Fock part of the Hamiltonian with full Foo and Fvv (rci_h11T for
// singles, rci_F2T2 for doubles, rci_F2T2_n in a non-orthogonal virtual basis).
//   rci_T1it, rci_T2it: steepest descent preconditioned by the diagonal,
//     step c = -<P|R> / <P|A P>, R = G + A(T), at most 64 steps
//   rci_T2n: exact, in the eigenbases of Foo and Fvv (rci_T2C transforms all
//     four indices, T2'(a,b,i,j) = Uv(c,a) Uv(d,b) Uo(k,i) Uo(l,j) T2(c,d,k,l))
//   rci_T2_n: per occupied pair, the inverse of the diagonal operator in the
//     pair's domain (metric Svv o W_ij made orthonormal, then pseudo-canonical)
//   rci_T2it_n: steepest descent with that preconditioner, at most 8 steps,
//     one line per step with the Hylleraas value
// A solver that reaches its step limit says so in one line after its
// iteration lines; T holds the last iterate.
//
// Tests: tests/correlation/amplitude_terms/doubles_solvers_test.cpp.
#include "correlation/amplitude_terms/doubles_solvers.hpp"

#include <cmath>
#include <cstdio>

#include "correlation/amplitude_terms/amplitude_layout.hpp"
#include "correlation/amplitude_terms/amplitude_updates.hpp"
#include "correlation/amplitude_terms/doubles_fock_terms.hpp"
#include "correlation/amplitude_terms/scalar_products.hpp"
#include "correlation/amplitude_terms/singles_terms.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

using amplitude::at2;
using amplitude::at4;
using amplitude::Index;

namespace {

constexpr int kMaxSteps = 64;
constexpr int kMaxPairSteps = 8;

// The limits of one descent: steps, the |<P|R>| that ends it, the scalar
// product <X|Y> and what runs after each step (T and R updated).
struct Descent {
  int steps;
  double tolerance;
  const char* name;
};

// Steepest descent on n elements: precondition(P, R) sets P, apply(Q, P) sets Q.
template <class Precondition, class Apply, class Dot, class After>
void descend(double* T, const double* G, Index n, Precondition precondition, Apply apply, Dot product,
             After after_step, Descent limits) {
  double* P = arena_alloc<double>(3 * n > 0 ? 3 * n : 1);
  double* Q = P + n;
  double* R = Q + n;
  clear(T, n, 0);
  clear(P, n, 0);
  copy(R, G, n);
  bool converged = false;
  for (int step = 0; step < limits.steps; ++step) {
    clear(P, n, 0);
    precondition(P, R);
    clear(Q, n, 0);
    apply(Q, P);
    const double d1 = product(P, Q), d2 = product(P, R);
    if (std::fabs(d2) <= limits.tolerance) {
      converged = true;
      break;
    }
    const double c = -d2 / d1;
    add(T, P, n, c);
    add(R, Q, n, c);
    after_step(step, R, d2, c);
  }
  if (!converged) std::printf("%s: not converged in %d steps\n", limits.name, limits.steps);
  std::fflush(stdout);
  arena_free(P);
}

// Y' = op(U)^T Y op(U) for one n x n block through two products (s = +1:
// U^T Y U, s = -1: U Y U^T); w is n x n work.
void transform_block(double* Y, const double* U, int n, int s, double* w) {
  mulmm(Y, U, w, n, n, n, 1, 0, 1, s, 1);
  mulmm(U, w, Y, n, n, n, 1, 0, -s, 1, 1);
}

}  // namespace

void rci_T1it(double* T1, const double* G1, const double* Foo, const double* Fvv, int No, int Nv) {
  const Index n = No > 0 && Nv > 0 ? Index{No} * Nv : 0;
  descend(
      T1, G1, n, [&](double* P, const double* R) { rci_T1(P, R, Foo, Fvv, 0, No, Nv); },
      [&](double* Q, const double* P) { rci_h11T(Q, P, Foo, Fvv, No, Nv); },
      [&](const double* X, const double* Y) { return dot(X, Y, n); }, [](int, const double*, double, double) {},
      {kMaxSteps, 1e-24, "rci_T1it"});
}

void rci_T2it(double* T2, const double* G2, const double* Foo, const double* Fvv, int No, int Nv) {
  const Index n = No > 0 && Nv > 0 ? Index{No} * No * Nv * Nv : 0;
  descend(
      T2, G2, n, [&](double* P, const double* R) { rci_T2(P, R, Foo, Fvv, 0, No, Nv); },
      [&](double* Q, const double* P) { rci_F2T2(Q, P, Foo, Fvv, 1, No, Nv); },
      [&](const double* X, const double* Y) { return dot(X, Y, n); }, [](int, const double*, double, double) {},
      {kMaxSteps, 1e-24, "rci_T2it"});
}

void rci_T2C(double* T2, const double* Uo, const double* Uv, int No, int Nv, int direction) {
  const Index no = No, nv = Nv;
  if (no <= 0 || nv <= 0) return;
  double* X = arena_alloc<double>(2 * nv * nv + 2 * no * no);
  double* wv = X + nv * nv;
  double* Y = wv + nv * nv;
  double* wo = Y + no * no;
  const int s = direction >= 0 ? 1 : -1;
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i <= j; ++i) {
      copy(X, T2 + at4(0, 0, i, j, nv, nv, no), nv * nv);
      transform_block(X, Uv, Nv, s, wv);
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) {
          T2[at4(a, b, i, j, nv, nv, no)] = X[at2(a, b, nv)];
          T2[at4(b, a, j, i, nv, nv, no)] = X[at2(a, b, nv)];
        }
    }
  for (Index b = 0; b < nv; ++b)
    for (Index a = 0; a <= b; ++a) {
      for (Index j = 0; j < no; ++j)
        for (Index i = 0; i < no; ++i) Y[at2(i, j, no)] = T2[at4(a, b, i, j, nv, nv, no)];
      transform_block(Y, Uo, No, s, wo);
      for (Index j = 0; j < no; ++j)
        for (Index i = 0; i < no; ++i) {
          T2[at4(a, b, i, j, nv, nv, no)] = Y[at2(i, j, no)];
          T2[at4(b, a, j, i, nv, nv, no)] = Y[at2(i, j, no)];
        }
    }
  arena_free(X);
}

void rci_T2n(double* T2, const double* G2, const double* Foo, const double* Fvv, int No, int Nv) {
  const Index no = No, nv = Nv;
  if (no <= 0 || nv <= 0) return;
  double* po = arena_alloc<double>(2 * no * no + no + 2 * nv * nv + nv);
  double* Uo = po + no * no;
  double* eo = Uo + no * no;
  double* pv = eo + no;
  double* Uv = pv + nv * nv;
  double* ev = Uv + nv * nv;
  // Packed from the lower triangle (row above column) of the full matrices.
  for (Index c = 0; c < no; ++c)
    for (Index r = 0; r <= c; ++r) po[packed_index(r, c)] = Foo[at2(c, r, no)];
  for (Index c = 0; c < nv; ++c)
    for (Index r = 0; r <= c; ++r) pv[packed_index(r, c)] = Fvv[at2(c, r, nv)];
  jacdiag(po, Uo, eo, No, 0);
  jacdiag(pv, Uv, ev, Nv, 0);
  copy(T2, G2, no * no * nv * nv);
  rci_T2C(T2, Uo, Uv, No, Nv, 1);
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i)
      for (Index b = 0; b < nv; ++b)
        for (Index a = 0; a < nv; ++a) T2[at4(a, b, i, j, nv, nv, no)] /= eo[i] + eo[j] - ev[a] - ev[b];
  rci_T2C(T2, Uo, Uv, No, Nv, -1);
  arena_free(po);
}

void rci_T2_n(double* T2, const double* G2, const double* W, const double* Foo, const double* Fvv, const double* Svv,
              int No, int Nv) {
  const Index no = No, nv = Nv, nn = nv * nv;
  if (no <= 0 || nv <= 0) return;
  double* M = arena_alloc<double>(3 * nn + nv);
  double* w1 = M + nn;
  double* V = w1 + nn;
  double* e = V + nn;
  for (Index j = 0; j < no; ++j)
    for (Index i = 0; i < no; ++i) {
      const Index ij = at4(0, 0, i, j, nv, nv, no);
      muln(w1, Svv, W + ij, nn);
      for (Index c = 0; c < nv; ++c)
        for (Index r = 0; r <= c; ++r) M[packed_index(r, c)] = w1[at2(c, r, nv)];
      jacdiag(M, V, e, Nv, 0);
      ordev(V, e, Nv, Nv, -1);
      int k = 0;
      while (k < Nv && e[k] >= 1e-8) ++k;
      if (k == 0) continue;
      normv(V, e, Nv, k, 1);
      // Pseudo-canonical virtuals of the pair's domain.
      mulmm(Fvv, V, w1, Nv, Nv, k, 1, 0, 1, 1, 1);
      mulmm(V, w1, M, k, Nv, k, 1, 0, -1, 1, 0);
      jacdiag(M, V, e, k, Nv);
      mulmm(G2 + ij, V, w1, Nv, Nv, k, 1, 0, 1, 1, 1);
      mulmm(V, w1, M, k, Nv, k, 1, 0, -1, 1, 1);
      const double occupied = Foo[at2(i, i, no)] + Foo[at2(j, j, no)];
      for (Index m = 0; m < k; ++m)
        for (Index l = 0; l < k; ++l) M[at2(l, m, k)] /= occupied - e[l] - e[m];
      mulmm(V, M, w1, Nv, k, k, 1, 0, 1, 1, 1);
      mulmm(w1, V, T2 + ij, Nv, k, Nv, 1, 1, 1, -1, 1);
    }
  arena_free(M);
}

void rci_T2it_n(double* T2, const double* G2, const double* Foo, const double* Fvv, const double* Svv,
                const double* W, int No, int Nv) {
  const Index n = No > 0 && Nv > 0 ? Index{No} * No * Nv * Nv : 0;
  auto product = [&](const double* X, const double* Y) {
    double d = 0;
    rci_S2(X, Y, &d, No, Nv);
    return d;
  };
  descend(
      T2, G2, n,
      [&](double* P, const double* R) {
        rci_T2_n(P, R, W, Foo, Fvv, Svv, No, Nv);
        muln(P, P, W, n);
      },
      [&](double* Q, const double* P) { rci_F2T2_n(Q, P, Foo, Fvv, Svv, No, Nv); }, product,
      [&](int step, const double* R, double d2, double c) {
        const double eg = product(T2, G2), er = product(T2, R);
        std::printf("iter=%2d: E=%15.10e xz=%8.1e c=%7.5lf\n", step, eg + er, d2, c);
      },
      {kMaxPairSteps, 1e-16, "rci_T2it_n"});
}

}  // namespace qv
