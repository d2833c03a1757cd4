// MMP2. For a trial zeroth order V the first-order doubles T = S_V(R) solve
// F_V T + R = 0; the functional E(V) = <R|T> + <R + H T|T> measures them with
// the linear doubles Hamiltonian H of the Fock blocks. With W = R + H T and
// Z = S_V(W), dE = 2 <W|dT>, dT = S_V(F_dV T): the gradient is 2 D(Z, T)
// (D the one-particle contraction of rci_D22); its derivative along X, from
// T' = S_V(F_X T) and Z' = S_V(H T' + F_X Z), is 2 (D(Z, T') + D(Z', T)).
// Newton steps on Voo with the exact Hessian, restricted to a radius.
// r_EMMP2_g2 measures instead the whole CCD residual W of T(V) in the Fock
// metric, E = -<W|S_F(W)>; with Z = S_F(W), dE = -2 <Z|dW> = -2 <Y|dT> (Y
// the transposed Jacobian of W on Z, the E2 term included), so the
// gradient is -2 D(S_V(Y), T).
// Tests: tests/correlation/mo_methods/perturbation_test.cpp (gradient and
// Hessian against differences of the functional).
#include "correlation/mo_methods/mmp2.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "correlation/amplitude_terms/density_terms.hpp"
#include "correlation/amplitude_terms/doubles_fock_terms.hpp"
#include "correlation/amplitude_terms/doubles_products.hpp"
#include "correlation/amplitude_terms/doubles_solvers.hpp"
#include "correlation/amplitude_terms/scalar_products.hpp"
#include "correlation/in_core/driver_checks.hpp"
#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

// <x|y> of the doubles through rci_S2, the same product for each energy, norm and gradient scalar
// in these functions.
double s2(const double* x, const double* y, int No, int Nv) {
  double s = 0.0;
  rci_S2(x, y, &s, No, Nv);
  return s;
}

// z = S_M(y): F_M z + y = 0.
void solve(double* z, const double* y, const double* Moo, const double* Mvv, int No, int Nv) {
  // Zeroed first, so the solution cannot depend on what the arena or an earlier step left in z.
  clear(z, int64_t{No} * No * Nv * Nv, 0.0);
  rci_T2it(z, y, Moo, Mvv, No, Nv);
}

// x += H t: the callers rely on the addition, copying R into x first to get R + H T. This wrapper
// takes Rvvoo before Rvovo and rci_H2T2_mm the reverse; both blocks have No^2 Nv^2 elements and
// the same type, so a swap would compile without a word.
void H(double* x, const double* t, const double* Foo, const double* Fvv, const double* Roooo, const double* Rvvoo,
       const double* Rvovo, const double* Rvvvv, int No, int Nv) {
  rci_H2T2_mm(x, t, Foo, Fvv, Roooo, Rvovo, Rvvoo, Rvvvv, No, Nv);
}

// (Goo, Gvv) += f D(A, B)
void D(const double* A, const double* B, double* Goo, double* Gvv, double f, int No, int Nv) {
  rci_d22(A, B, Goo, Gvv, f, No, Nv);
}

}  // namespace

void r_EMMP2_g1(const double* Foo, const double* Fvv, const double* Roooo, const double* Rvvoo, const double* Rvovo,
                const double* Rvvvv, const double* Voo, const double* Vvv, double* Goo, double* Gvv, double* E, int No,
                int Nv) {
  const int64_t L = int64_t{No} * No * Nv * Nv;
  // One carve for the three doubles arrays; the extra element keeps the request above zero when No
  // or Nv is 0.
  double* w = arena_alloc<double>(3 * L + 1);
  double *T = w, *W = w + L, *Z = w + 2 * L;
  solve(T, Rvvoo, Voo, Vvv, No, Nv);
  const double n = s2(T, T, No, Nv), e2 = s2(Rvvoo, T, No, Nv);
  std::printf(" E2=%12.8lf, T2=%12.8lf\n", e2, std::sqrt(n));
  std::fflush(stdout);
  copy(W, Rvvoo, L);
  H(W, T, Foo, Fvv, Roooo, Rvvoo, Rvovo, Rvvvv, No, Nv);
  // gt = <R + H T|T> already holds one <R|T>, so adding e2 gives 2 <R|T> + <T|H T>.
  const double gt = s2(W, T, No, Nv);
  *E = e2 + gt;
  // Z is solved even without a gradient, since the printed GA = <W|Z> needs it.
  solve(Z, W, Voo, Vvv, No, Nv);
  const double ga = s2(W, Z, No, Nv);
  std::printf(" GT=%12.8lf\n E =%12.8lf\n GA=%12.8lf\n", gt, e2 + gt, ga);
  std::fflush(stdout);
  // Only Goo is tested: a caller that passes Goo must pass Gvv too. D adds into both, hence the
  // clearing.
  if (Goo != nullptr) {
    clear(Goo, int64_t{No} * No, 0.0);
    clear(Gvv, int64_t{Nv} * Nv, 0.0);
    D(Z, T, Goo, Gvv, 2.0, No, Nv);
  }
  arena_free(w);
}

void r_EMMP2_g2(const double* Foo, const double* Fvv, const double* Roooo, const double* Rvvoo, const double* Rvovo,
                const double* Rvvvv, const double* Voo, const double* Vvv, double* Goo, double* Gvv, double* E, int No,
                int Nv) {
  const int64_t L = int64_t{No} * No * Nv * Nv;
  double* w = arena_alloc<double>(5 * L + 1);
  double *T = w, *W = w + L, *Z = w + 2 * L, *Y = w + 3 * L, *Zp = w + 4 * L;
  solve(T, Rvvoo, Voo, Vvv, No, Nv);
  const double n = s2(T, T, No, Nv), e2 = s2(Rvvoo, T, No, Nv);
  std::printf(" E2=%12.8lf, T2=%12.8lf\n", e2, std::sqrt(n));
  std::fflush(stdout);
  copy(W, Rvvoo, L);
  H(W, T, Foo, Fvv, Roooo, Rvvoo, Rvovo, Rvvvv, No, Nv);
  // The quadratic term and -E2 T turn the linear residual in W into the CCD one. e2 is a number
  // fixed before this point, but it depends on T, which the gradient below has to account for.
  rci_H2T22_mm(W, T, T, Rvvoo, 1.0, No, Nv);
  add(W, T, L, -e2);
  const double gt = s2(W, T, No, Nv);
  // The Fock blocks stand here in place of V: they are the metric of the measure, while V enters
  // only through T. The solver's sign makes <W|Z> negative for a positive metric: with one
  // amplitude, F = 2 and W = 0.4, Z = -0.2, GA = -0.08 and E = 0.08.
  solve(Z, W, Foo, Fvv, No, Nv);
  const double ga = s2(W, Z, No, Nv);
  std::printf(" GT=%12.8lf\n GA=%12.8lf\n", gt, ga);
  std::fflush(stdout);
  *E = -ga;
  if (Goo != nullptr) {
    // The term -E2 T varies as -<R|dT> T - E2 dT; contracted with Z this gives -<Z|T> R, built
    // here through s, and -E2 Z, added last.
    const double s = s2(Z, T, No, Nv);
    copy(Y, Rvvoo, L);
    scale(Y, L, -s);
    H(Y, Z, Foo, Fvv, Roooo, Rvvoo, Rvovo, Rvvvv, No, Nv);
    // The quadratic term has T in two places, so its transpose on Z takes two calls, with Z and R
    // exchanging places between them.
    rci_H2T22_mm(Y, Rvvoo, Z, T, 1.0, No, Nv);
    rci_H2T22_mm(Y, Z, Rvvoo, T, 1.0, No, Nv);
    add(Y, Z, L, -e2);
    // Back to V: this solve carries the derivative by T over to one by V, as T itself was solved
    // with V. Zp needs its own array because Z was the input of Y.
    solve(Zp, Y, Voo, Vvv, No, Nv);
    clear(Goo, int64_t{No} * No, 0.0);
    clear(Gvv, int64_t{Nv} * Nv, 0.0);
    D(Zp, T, Goo, Gvv, -2.0, No, Nv);
  }
  arena_free(w);
}

void r_EMMP2_gx1(const double* Foo, const double* Fvv, const double* Roooo, const double* Rvvoo,
                 const double* Rvovo, const double* Rvvvv, const double* Voo, const double* Vvv, const double* Xoo,
                 const double* Xvv, double* HXoo, double* HXvv, int No, int Nv) {
  // Each call solves four times (T, T', Z, Z'), although T and Z do not depend on X. The driver
  // calls it once per parameter: for No = 5 that is 15 calls and 60 solves in one iteration.
  const int64_t L = int64_t{No} * No * Nv * Nv;
  double* w = arena_alloc<double>(6 * L + 1);
  double *T = w, *Tp = w + L, *W = w + 2 * L, *Z = w + 3 * L, *Zp = w + 4 * L, *Y = w + 5 * L;
  solve(T, Rvvoo, Voo, Vvv, No, Nv);
  clear(Y, L, 0.0);
  // Y = F_X T, the right side for T'. The array serves again for Z', so Tp must be solved before Y
  // is cleared below.
  rci_F2T2(Y, T, Xoo, Xvv, 1.0, No, Nv);
  solve(Tp, Y, Voo, Vvv, No, Nv);
  copy(W, Rvvoo, L);
  H(W, T, Foo, Fvv, Roooo, Rvvoo, Rvovo, Rvvvv, No, Nv);
  solve(Z, W, Voo, Vvv, No, Nv);
  clear(Y, L, 0.0);
  // Y = H T' + F_X Z. R is absent, unlike in W, because it does not depend on V.
  H(Y, Tp, Foo, Fvv, Roooo, Rvvoo, Rvovo, Rvvvv, No, Nv);
  rci_F2T2(Y, Z, Xoo, Xvv, 1.0, No, Nv);
  solve(Zp, Y, Voo, Vvv, No, Nv);
  clear(HXoo, int64_t{No} * No, 0.0);
  clear(HXvv, int64_t{Nv} * Nv, 0.0);
  // The product rule on 2 D(Z, T): both halves are added into the same cleared blocks.
  D(Z, Tp, HXoo, HXvv, 2.0, No, Nv);
  D(Zp, T, HXoo, HXvv, 2.0, No, Nv);
  arena_free(w);
}

void r_EMMP2(const char* Foo, const char* Fvv, const char* Roooo, const char* Rvvoo, const char* Rvovo,
             const char* Rvvvv, const char* Voo, const char* Vvv, double* /*E*/, int No, int Nv) {
  const int64_t oo = int64_t{No} * No, vv = int64_t{Nv} * Nv, L = oo * vv;
  // The parameters are the lower triangle of Voo, n = No (No + 1) / 2; Vvv has none.
  const int n = static_cast<int>(packed_size(No));
  const int64_t nn = int64_t{n} * n;
  // The order must match the pointers taken from p below, and the first eight entries also the
  // records in in[], whose read lengths come from this table.
  const int64_t sizes[] = {oo, vv, oo * oo, L, L, vv * vv, oo, vv, oo, vv, oo, vv, oo, vv,
                           nn, packed_size(n), nn, n, n, n, n, n};
  constexpr int kArrays = sizeof sizes / sizeof sizes[0];
  double* p[kArrays];
  double* w = arena_carve(p, kArrays, [&](int k) { return sizes[k]; });
  double *fo = p[0], *fv = p[1], *Ro = p[2], *R = p[3], *Rr = p[4], *Rv = p[5], *V1 = p[6], *V2 = p[7], *Goo = p[8],
         *Gvv = p[9], *Xoo = p[10], *Xvv = p[11], *HXoo = p[12], *HXvv = p[13], *rows = p[14], *Hp = p[15],
         *C = p[16], *h = p[17], *g = p[18], *x = p[19], *gc = p[20], *xc = p[21];
  const char* in[8] = {Foo, Fvv, Roooo, Rvvoo, Rvovo, Rvvvv, Voo, Vvv};
  for (int k = 0; k < 8; ++k) disk_read(in[k], 0, p[k], 8 * sizes[k]);
  auto functional = [&](double* e) { r_EMMP2_g1(fo, fv, Ro, R, Rr, Rv, V1, V2, Goo, Gvv, e, No, Nv); };
  auto gradients = [&] {
    std::printf("Goo:\n");
    prmat(Goo, No, No, 0);
    std::printf("Gvv:\n");
    prmat(Gvv, Nv, Nv, 0);
  };
  double e = 0.0;
  functional(&e);
  gradients();
  bool converged = false;
  // The test is on the length of the step, made after the step is added, so the last small step is
  // kept. The functional is not evaluated again afterwards: the last printed energy belongs to V
  // before that step.
  for (int it = 0; it < 64 && !converged; ++it) {
    // The Hessian, one column per parameter (i >= j, off-diagonal units 1/2).
    for (int i = 0; i < No; ++i)
      for (int j = 0; j <= i; ++j) {
        const int q = i * (i + 1) / 2 + j;
        clear(Xoo, oo, 0.0);
        clear(Xvv, vv, 0.0);
        // The halves make a derivative along X equal to one element of a symmetric Goo, so g below
        // takes Goo(i,j) without a factor 2.
        Xoo[i + No * j] += i == j ? 1.0 : 0.5;
        if (i != j) Xoo[j + No * i] += 0.5;
        r_EMMP2_gx1(fo, fv, Ro, R, Rr, Rv, V1, V2, Xoo, Xvv, HXoo, HXvv, No, Nv);
        for (int a = 0; a < No; ++a)
          for (int b = 0; b <= a; ++b) rows[int64_t{n} * q + a * (a + 1) / 2 + b] = HXoo[a + No * b];
      }
    // Only one half of the symmetric Hessian is taken: element (a, b), b <= a, is component a of
    // the column for parameter b.
    for (int a = 0; a < n; ++a)
      for (int b = 0; b <= a; ++b) Hp[packed_size(a) + b] = rows[int64_t{n} * b + a];
    std::printf("iteration %2d:\n", it);
    functional(&e);
    gradients();
    for (int i = 0; i < No; ++i)
      for (int j = 0; j <= i; ++j) g[i * (i + 1) / 2 + j] = Goo[i + No * j];
    diagm(Hp, C, h, n);
    // In the eigenvectors the Hessian is diagonal, so the restricted step is found from gc and h
    // alone; the second product turns it back to the parameters.
    mulmm(C, g, gc, n, n, 1, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
    rstep(xc, gc, h, nullptr, nullptr, n, 0.25);
    mulmm(C, xc, x, n, n, 1, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
    const double gn = std::sqrt(dot(g, g, n)), xn = std::sqrt(dot(x, x, n));
    std::printf("gc:\n");
    prmat(gc, 1, n, 0);
    std::printf("h:\n");
    prmat(h, 1, n, 0);
    std::printf("xc:\n");
    prmat(xc, 1, n, 0);
    std::printf("C:\n");
    prmat(C, n, n, 0);
    // Xoo, until now the unit direction, becomes the step with the full parameter on both
    // off-diagonal places, and is printed so.
    for (int i = 0; i < No; ++i)
      for (int j = 0; j <= i; ++j) Xoo[i + No * j] = Xoo[j + No * i] = x[i * (i + 1) / 2 + j];
    std::printf("Xoo:\n");
    prmat(Xoo, No, No, 0);
    std::printf(" g=%10.8lf x=%10.8lf\n", gn, xn);
    std::fflush(stdout);
    // The same halves as in the Hessian directions: a parameter of 0.2 for the pair (1,0) adds 0.1
    // to V(1,0) and 0.1 to V(0,1), a diagonal one its whole value.
    for (int i = 0; i < No; ++i)
      for (int j = 0; j < No; ++j) V1[i + No * j] += i == j ? Xoo[i + No * j] : 0.5 * Xoo[i + No * j];
    converged = xn <= 1e-6;
  }
  if (!converged) ic_not_converged("r_EMMP2");
  // The start again, for the report of the change.
  disk_read(Voo, 0, Xoo, 8 * oo);
  disk_read(Vvv, 0, Xvv, 8 * vv);
  // The starts had to be read before this point, since the writes replace them in the same
  // records.
  disk_write(Voo, 0, V1, 8 * oo);
  disk_write(Vvv, 0, V2, 8 * vv);
  std::printf("Hoo:\n");
  prmat(V1, No, No, 0);
  std::printf("Hvv:\n");
  prmat(V2, Nv, Nv, 0);
  for (int64_t k = 0; k < oo; ++k) Xoo[k] = V1[k] - Xoo[k];
  // V2 is not changed by the iterations, so this printed difference is zero; only the occupied
  // block moves.
  for (int64_t k = 0; k < vv; ++k) Xvv[k] = V2[k] - Xvv[k];
  std::printf("Voo:\n");
  prmat(Xoo, No, No, 0);
  std::printf("Vvv:\n");
  prmat(Xvv, Nv, Nv, 0);
  std::fflush(stdout);
  arena_free(w);
}

}  // namespace qv
