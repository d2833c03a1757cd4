// FMMP2. With T = S(R) = -F_H^-1 R solved exactly in the eigenbases of H
// (rci_T2n) and D the one-particle contraction of rci_D22, the density fit
// f = |D(T, T) - Dref|^2 has df = <4 F_Delta T, dT>, dT = S(F_dH T): its
// gradient is D(Z, T) with Z = S(4 F_Delta T); its Hessian column along X
// follows from T' = S(F_X T), D' = 2 D(T, T') and
// Z' = S(4 F_Delta T' + 4 F_D' T + F_X Z). The amplitude fit takes
// W = F_F (T - Tref) in place of 4 F_Delta T. The direction that shifts both
// blocks by one multiple of the unit changes nothing: a gauge row fixes it
// and the steps keep the trace of Hoo.
// Tests: tests/correlation/mo_methods/perturbation_test.cpp (gradients and
// Hessian columns of both fits against differences).
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "correlation/amplitude_terms/density_terms.hpp"
#include "correlation/amplitude_terms/doubles_fock_terms.hpp"
#include "correlation/amplitude_terms/doubles_solvers.hpp"
#include "correlation/amplitude_terms/scalar_products.hpp"
#include "correlation/in_core/driver_checks.hpp"
#include "correlation/mo_methods/mmp2.hpp"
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

// The cast comes first, so the whole product is formed in 64 bits.
int64_t doubles(int No, int Nv) { return int64_t{No} * No * Nv * Nv; }

// z = S(y). Callers hand z over uncleared, while the target of fock, which accumulates, is cleared
// before its first term.
void solve(double* z, const double* y, const double* Hoo, const double* Hvv, int No, int Nv) {
  rci_T2n(z, y, Hoo, Hvv, No, Nv);
}

// x += f F_M t.
void fock(double* x, const double* t, const double* Moo, const double* Mvv, double f, int No, int Nv) {
  rci_F2T2(x, t, Moo, Mvv, f, No, Nv);
}

double s2(const double* x, const double* y, int No, int Nv) {
  double s = 0.0;
  rci_S2(x, y, &s, No, Nv);
  return s;
}

}  // namespace

// Gives the density fit f at H and, on request, its gradient. H enters through the solves alone:
// one for T, a second for Z.
void r_DMMP2_g(const double* Doo, const double* Dvv, const double* Hoo, const double* Hvv, const double* R,
               double* Goo, double* Gvv, double* f, int No, int Nv) {
  const int64_t oo = int64_t{No} * No, vv = int64_t{Nv} * Nv, L = doubles(No, Nv);
  double* w = arena_alloc<double>(oo + vv + 3 * L);
  double *Doo_d = w, *Dvv_d = w + oo, *T = Dvv_d + vv, *Y = T + L, *Z = Y + L;
  solve(T, R, Hoo, Hvv, No, Nv);
  // Dvv_d follows Doo_d directly in the arena block, so one clear covers both; the layout above
  // must keep them adjacent.
  clear(Doo_d, oo + vv, 0.0);
  rci_d22(T, T, Doo_d, Dvv_d, 1.0, No, Nv);
  add(Doo_d, Doo, oo, -1.0);
  add(Dvv_d, Dvv, vv, -1.0);
  *f = dot(Doo_d, Doo_d, oo) + dot(Dvv_d, Dvv_d, vv);
  // A null Goo asks for the value alone and saves the second solve, as the difference quotients in
  // r_FMMP2_g_test do. With Goo given, Gvv must be given too.
  if (Goo != nullptr) {
    clear(Y, L, 0.0);
    // The 4 is 2 from differentiating the square times 2 because T stands twice in D(T, T).
    fock(Y, T, Doo_d, Dvv_d, 4.0, No, Nv);
    solve(Z, Y, Hoo, Hvv, No, Nv);
    clear(Goo, oo, 0.0);
    clear(Gvv, vv, 0.0);
    rci_d22(Z, T, Goo, Gvv, 1.0, No, Nv);
  }
  arena_free(w);
}

// Differentiates the gradient D(Z, T) along X by the product rule, so the column is D(Z, T') +
// D(Z', T). Tp, Dxx_p and Zp hold the primed quantities; each solve needs the ones before it,
// which fixes the order.
void r_DMMP2_gx(const double* Doo, const double* Dvv, const double* Hoo, const double* Hvv, const double* R,
                const double* Xoo, const double* Xvv, double* HXoo, double* HXvv, int No, int Nv) {
  const int64_t oo = int64_t{No} * No, vv = int64_t{Nv} * Nv, L = doubles(No, Nv);
  double* w = arena_alloc<double>(2 * oo + 2 * vv + 6 * L);
  double *Doo_d = w, *Dvv_d = w + oo, *Doo_p = Dvv_d + vv, *Dvv_p = Doo_p + oo, *T = Dvv_p + vv, *Tp = T + L,
         *Y = Tp + L, *Z = Y + L, *Zp = Z + L, *Y2 = Zp + L;
  solve(T, R, Hoo, Hvv, No, Nv);
  clear(Y, L, 0.0);
  fock(Y, T, Xoo, Xvv, 1.0, No, Nv);
  solve(Tp, Y, Hoo, Hvv, No, Nv);
  // Clears four blocks at once: Doo_d, Dvv_d, Doo_p and Dvv_p lie one after the other at the start
  // of w.
  clear(Doo_d, 2 * (oo + vv), 0.0);
  rci_d22(T, T, Doo_d, Dvv_d, 1.0, No, Nv);
  add(Doo_d, Doo, oo, -1.0);
  add(Dvv_d, Dvv, vv, -1.0);
  // Dref is constant, so nothing is subtracted from the derivative of the density.
  rci_d22(T, Tp, Doo_p, Dvv_p, 2.0, No, Nv);
  // Y held F_X T, which the solve for Tp has used up; it is cleared because fock adds to its
  // target.
  clear(Y, L, 0.0);
  fock(Y, T, Doo_d, Dvv_d, 4.0, No, Nv);
  solve(Z, Y, Hoo, Hvv, No, Nv);
  clear(Y2, L, 0.0);
  fock(Y2, Tp, Doo_d, Dvv_d, 4.0, No, Nv);
  fock(Y2, T, Doo_p, Dvv_p, 4.0, No, Nv);
  // This term comes from the H inside the solve that makes Z, just as F_X T does for Tp.
  fock(Y2, Z, Xoo, Xvv, 1.0, No, Nv);
  solve(Zp, Y2, Hoo, Hvv, No, Nv);
  clear(HXoo, oo, 0.0);
  clear(HXvv, vv, 0.0);
  rci_d22(Z, Tp, HXoo, HXvv, 1.0, No, Nv);
  rci_d22(Zp, T, HXoo, HXvv, 1.0, No, Nv);
  arena_free(w);
}

// Value and gradient of the amplitude fit, f = <T - Tref|F_F (T - Tref)>. Both vanish at T = Tref,
// where W is zero.
void r_FMMP2_g(const double* R, const double* Tref, const double* Foo, const double* Fvv, const double* Hoo,
               const double* Hvv, double* Goo, double* Gvv, double* f, int No, int Nv) {
  const int64_t L = doubles(No, Nv);
  double* w = arena_alloc<double>(3 * L);
  double *T = w, *W = w + L, *Z = w + 2 * L;
  solve(T, R, Hoo, Hvv, No, Nv);
  clear(W, L, 0.0);
  fock(W, T, Foo, Fvv, 1.0, No, Nv);
  fock(W, Tref, Foo, Fvv, -1.0, No, Nv);
  *f = s2(T, W, No, Nv) - s2(Tref, W, No, Nv);
  solve(Z, W, Hoo, Hvv, No, Nv);
  if (Goo != nullptr) {
    clear(Goo, int64_t{No} * No, 0.0);
    clear(Gvv, int64_t{Nv} * Nv, 0.0);
    // Here the factor 2 of the squared form is applied in the contraction, while the density fit
    // carries its 4 inside the right-hand side of Z.
    rci_d22(Z, T, Goo, Gvv, 2.0, No, Nv);
  }
  arena_free(w);
}

// Hessian column of the amplitude fit. W depends on H through T alone, so its derivative is F_F T'
// and no density derivative appears, unlike in r_DMMP2_gx.
void r_FMMP2_gx(const double* R, const double* Tref, const double* Foo, const double* Fvv, const double* Hoo,
                const double* Hvv, const double* Xoo, const double* Xvv, double* HXoo, double* HXvv, int No, int Nv) {
  const int64_t L = doubles(No, Nv);
  double* w = arena_alloc<double>(6 * L);
  double *T = w, *Tp = w + L, *W = w + 2 * L, *Z = w + 3 * L, *Zp = w + 4 * L, *Y = w + 5 * L;
  solve(T, R, Hoo, Hvv, No, Nv);
  clear(Y, L, 0.0);
  fock(Y, T, Xoo, Xvv, 1.0, No, Nv);
  solve(Tp, Y, Hoo, Hvv, No, Nv);
  clear(W, L, 0.0);
  fock(W, T, Foo, Fvv, 1.0, No, Nv);
  fock(W, Tref, Foo, Fvv, -1.0, No, Nv);
  solve(Z, W, Hoo, Hvv, No, Nv);
  clear(Y, L, 0.0);
  // Tref does not move with H, so it drops out here.
  fock(Y, Tp, Foo, Fvv, 1.0, No, Nv);
  fock(Y, Z, Xoo, Xvv, 1.0, No, Nv);
  solve(Zp, Y, Hoo, Hvv, No, Nv);
  clear(HXoo, int64_t{No} * No, 0.0);
  clear(HXvv, int64_t{Nv} * Nv, 0.0);
  rci_d22(Z, Tp, HXoo, HXvv, 2.0, No, Nv);
  rci_d22(Zp, T, HXoo, HXvv, 2.0, No, Nv);
  arena_free(w);
}

// Compares the gradient of the density fit with central differences of its value, printing first
// the differences, then the analytic matrices. Hoo and Hvv are changed in place during the run and
// put back element by element.
void r_FMMP2_g_test(const double* R, const double* /*Tref*/, const double* Doo, const double* Dvv,
                    const double* /*Foo*/, const double* /*Fvv*/, double* Hoo, double* Hvv, double* Goo, double* Gvv,
                    int No, int Nv) {
  const double h = 1e-4;
  double* H[2] = {Hoo, Hvv};
  double* G[2] = {Goo, Gvv};
  const int n[2] = {No, Nv};
  const char* label[2] = {"Goo(%2d,%2d)=%12.8lf\n", "Gvv(%2d,%2d)=%12.8lf\n"};
  for (int b = 0; b < 2; ++b)
    for (int i = 0; i < n[b]; ++i)
      for (int j = 0; j <= i; ++j) {
        double* x = H[b];
        const double xij = x[i + n[b] * j], xji = x[j + n[b] * i];
        double f[2];
        for (int s = 0; s < 2; ++s) {
          // Both mirror elements move together so that H stays symmetric; a diagonal element must
          // move only once.
          x[i + n[b] * j] = xij + (s == 0 ? h : -h);
          if (i != j) x[j + n[b] * i] = xji + (s == 0 ? h : -h);
          r_DMMP2_g(Doo, Dvv, Hoo, Hvv, R, nullptr, nullptr, &f[s], No, Nv);
        }
        // The saved values are written back, since adding and subtracting h could leave a rounding
        // error in H.
        x[i + n[b] * j] = xij;
        x[j + n[b] * i] = xji;
        // Moving a mirror pair gives the sum of two equal derivatives, so each element gets half:
        // a quotient of 6 is stored as 3 at (i,j) and 3 at (j,i).
        const double d = (f[0] - f[1]) / (2 * h) * (i == j ? 1.0 : 0.5);
        G[b][i + n[b] * j] = G[b][j + n[b] * i] = d;
        std::printf(label[b], j, i, d);
        std::fflush(stdout);
      }
  std::printf("Goo:\n");
  prmat(Goo, No, No, 0);
  std::printf("Gvv:\n");
  prmat(Gvv, Nv, Nv, 0);
  double f = 0.0;
  // Overwrites the difference matrices in Goo and Gvv, which have been printed by now; the caller
  // gets the analytic gradient.
  r_DMMP2_g(Doo, Dvv, Hoo, Hvv, R, Goo, Gvv, &f, No, Nv);
  std::printf("Goo:\n");
  prmat(Goo, No, No, 0);
  std::printf("Gvv:\n");
  prmat(Gvv, Nv, Nv, 0);
}

// Newton iteration on the density fit over the packed lower triangles of Hoo and Hvv. The records
// Voo and Vvv must hold a starting H, not a correction to F, and are overwritten with the final H.
void r_FMMP2(const char* Foo, const char* Fvv, const char* Voo, const char* Vvv, const char* Rvvoo, const char* Tvvoo,
             const char* Doo, const char* Dvv, int No, int Nv) {
  const int64_t oo = int64_t{No} * No, vv = int64_t{Nv} * Nv, L = oo * vv;
  // Number of parameters, occupied ones first: No = 2 and Nv = 3 give noo = 3 and n = 3 + 6 = 9.
  const int noo = static_cast<int>(packed_size(No)), n = noo + static_cast<int>(packed_size(Nv));
  const int64_t nn = int64_t{n} * n;
  const int64_t sizes[] = {L, L, oo, vv, oo, vv, oo, vv, oo, vv, oo, vv, oo, vv, nn, packed_size(n), nn, n, n, n, n, n};
  constexpr int kArrays = sizeof sizes / sizeof sizes[0];
  double* p[kArrays];
  double* w = arena_carve(p, kArrays, [&](int k) { return sizes[k]; });
  // p[1], p[4], p[5]: the reference amplitudes and the Fock blocks, read for the amplitude fit.
  double *R = p[0], *Dro = p[2], *Drv = p[3], *Hoo = p[6], *Hvv = p[7],
         *Goo = p[8], *Gvv = p[9], *Xoo = p[10], *Xvv = p[11], *HXoo = p[12], *HXvv = p[13], *rows = p[14],
         *Hp = p[15], *C = p[16], *h = p[17], *g = p[18], *x = p[19], *gc = p[20], *xc = p[21];
  // Record k goes to p[k] with sizes[k] doubles, so this list must keep the order of the first
  // eight sizes.
  const char* in[8] = {Rvvoo, Tvvoo, Doo, Dvv, Foo, Fvv, Voo, Vvv};
  for (int k = 0; k < 8; ++k) disk_read(in[k], 0, p[k], 8 * sizes[k]);
  // Reads the lower triangles only and so relies on symmetric blocks. With No = 2, element (1,0)
  // goes to v[1], (1,1) to v[2] and the first virtual one to v[3].
  auto pack = [&](const double* Mo, const double* Mv, double* v) {
    for (int i = 0; i < No; ++i)
      for (int j = 0; j <= i; ++j) v[i * (i + 1) / 2 + j] = Mo[i + No * j];
    for (int a = 0; a < Nv; ++a)
      for (int b = 0; b <= a; ++b) v[noo + a * (a + 1) / 2 + b] = Mv[a + Nv * b];
  };
  // c has No + Nv equal entries and norm one, so c c^T lifts the eigenvalue of the unit shift from
  // 0 to 1 and leaves the directions orthogonal to it alone.
  const double gauge = 1.0 / std::sqrt(static_cast<double>(No + Nv));
  bool converged = false;
  for (int it = 0; it < 64 && !converged; ++it) {
    double f = 0.0;
    r_DMMP2_g(Dro, Drv, Hoo, Hvv, R, Goo, Gvv, &f, No, Nv);
    // One Hessian column per parameter, each with four solves: the nine parameters of No = 2, Nv =
    // 3 cost 36 solves per iteration.
    for (int q = 0; q < n; ++q) {
      clear(Xoo, oo, 0.0);
      clear(Xvv, vv, 0.0);
      const bool occupied = q < noo;
      const int r = occupied ? q : q - noo, m = occupied ? No : Nv;
      // Finds row i and column j of packed index r: r = 4 passes 1 and 3, stops before 6, and
      // gives i = 2, j = 4 - 3 = 1.
      int i = 0;
      while ((i + 1) * (i + 2) / 2 <= r) ++i;
      const int j = r - i * (i + 1) / 2;
      double* X = occupied ? Xoo : Xvv;
      // An off-diagonal parameter puts 0.5 on both mirror elements, so the trace of X with a
      // symmetric gradient is just its element (i,j), which is what pack stores in g.
      X[i + m * j] += i == j ? 1.0 : 0.5;
      if (i != j) X[j + m * i] += 0.5;
      r_DMMP2_gx(Dro, Drv, Hoo, Hvv, R, Xoo, Xvv, HXoo, HXvv, No, Nv);
      pack(HXoo, HXvv, rows + int64_t{n} * q);
    }
    for (int a = 0; a < n; ++a)
      for (int b = 0; b <= a; ++b) Hp[packed_size(a) + b] = rows[int64_t{n} * b + a];
    pack(Goo, Gvv, g);
    // The gauge row c c^T, c on the diagonal parameters.
    auto diagonal = [&](int q) {
      // Same unpacking as above; among the packed indices 0 to 5 it accepts 0, 2 and 5.
      const int r = q < noo ? q : q - noo;
      int i = 0;
      while ((i + 1) * (i + 2) / 2 <= r) ++i;
      return r - i * (i + 1) / 2 == i;
    };
    for (int a = 0; a < n; ++a)
      for (int b = 0; b <= a; ++b)
        if (diagonal(a) && diagonal(b)) Hp[packed_size(a) + b] += gauge * gauge;
    diagm(Hp, C, h, n);
    // The step is made in the eigenbasis of the Hessian, with 0.25 as its longest length, and then
    // turned back into the parameters.
    mulmm(C, g, gc, n, n, 1, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
    rstep(xc, gc, h, nullptr, nullptr, n, 0.25);
    mulmm(C, xc, x, n, n, 1, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
    const double gn = std::sqrt(dot(g, g, n)), xn = std::sqrt(dot(x, x, n));
    for (int i = 0; i < No; ++i)
      for (int j = 0; j <= i; ++j) Xoo[i + No * j] = Xoo[j + No * i] = x[i * (i + 1) / 2 + j];
    for (int a = 0; a < Nv; ++a)
      for (int b = 0; b <= a; ++b) Xvv[a + Nv * b] = Xvv[b + Nv * a] = x[noo + a * (a + 1) / 2 + b];
    std::printf("iteration %2d: f=%18.15lf g=%10.8lf x=%10.8lf\n", it, f, gn, xn);
    const char* labels[8] = {"Goo:", "Gvv:", "Xoo:", "Xvv:", "gc:", "h:", "xc:", "C:"};
    const double* mats[8] = {Goo, Gvv, Xoo, Xvv, gc, h, xc, C};
    const int rows_of[8] = {No, Nv, No, Nv, 1, 1, 1, n}, cols_of[8] = {No, Nv, No, Nv, n, n, n, n};
    for (int k = 0; k < 8; ++k) {
      std::printf("%s\n", labels[k]);
      prmat(mats[k], rows_of[k], cols_of[k], 0);
    }
    std::fflush(stdout);
    // The printed matrices show the parameters themselves; the change of H is half of each on
    // either mirror element. A parameter of 0.2 prints as 0.2 and adds 0.1 at (i,j) and 0.1 at
    // (j,i).
    for (int i = 0; i < No; ++i)
      for (int j = 0; j < No; ++j)
        if (i != j) Xoo[i + No * j] *= 0.5;
    for (int a = 0; a < Nv; ++a)
      for (int b = 0; b < Nv; ++b)
        if (a != b) Xvv[a + Nv * b] *= 0.5;
    // Takes the mean occupied shift off both diagonals: occupied entries 0.03 and 0.01 give t / No
    // = 0.02 and become 0.01 and -0.01. The virtual block must lose the same amount, or the level
    // differences and with them the fit would change.
    double t = 0.0;
    for (int i = 0; i < No; ++i) t += Xoo[i * (No + 1)];
    for (int i = 0; i < No; ++i) Xoo[i * (No + 1)] -= t / No;
    for (int a = 0; a < Nv; ++a) Xvv[a * (Nv + 1)] -= t / No;
    add(Hoo, Xoo, oo, 1.0);
    add(Hvv, Xvv, vv, 1.0);
    // Tested after the step is added, so the final H includes the last step, while the last
    // printed f and gradient belong to the point before it.
    converged = xn <= 1e-6;
  }
  // A fit that ends at its limit would hand PT4(SDQ) a meaningless zeroth order.
  if (!converged) ic_not_converged("r_FMMP2");
  // The starting blocks are read back before the writes below replace them; they are needed for
  // the printed difference.
  disk_read(Voo, 0, Xoo, 8 * oo);
  disk_read(Vvv, 0, Xvv, 8 * vv);
  disk_write(Voo, 0, Hoo, 8 * oo);
  disk_write(Vvv, 0, Hvv, 8 * vv);
  std::printf("Hoo:\n");
  prmat(Hoo, No, No, 0);
  std::printf("Hvv:\n");
  prmat(Hvv, Nv, Nv, 0);
  // Start minus final H, then the sign is turned: "Voo:" and "Vvv:" print the change made by the
  // fit, while the records hold the whole H.
  add(Xoo, Hoo, oo, -1.0);
  add(Xvv, Hvv, vv, -1.0);
  scale(Xoo, oo, -1.0);
  scale(Xvv, vv, -1.0);
  std::printf("Voo:\n");
  prmat(Xoo, No, No, 0);
  std::printf("Vvv:\n");
  prmat(Xvv, Nv, Nv, 0);
  std::fflush(stdout);
  arena_free(w);
}

}  // namespace qv
