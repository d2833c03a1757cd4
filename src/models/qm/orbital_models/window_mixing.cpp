// C0 functionals of mixing parameters and the checks of the C0 forms. With
// K(q, r) = g_q . c0_r (g_q the gradient by orbital q of C), the gradient in
// X is K(q, r) + K(r, q) for the symmetric and K(r, q) - K(q, r) for the
// rotation parameter of the pair q < r.
// Tests: tests/models/qm/orbital_models/window_mixing_test.cpp.
#include "models/qm/orbital_models/window_mixing.hpp"

#include <cmath>
#include <cstdio>
#include <vector>

#include "models/qm/orbital_models/window_functional.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

// T(X) in the layout of X ((q, r) at q m + r), which read column by column
// is the matrix that multiplies C0 from the right.
void mixing(std::vector<double>& T, const double* X, int m) {
  // A null X leaves T at zero, which means the orbitals stay at C0. The diagonal of X is not read.
  T.assign(int64_t{m} * m, 0.0);
  if (!X) return;
  for (int q = 0; q < m; ++q)
    for (int r = q + 1; r < m; ++r) {
      // For q < r the upper entry of X is the symmetric parameter and the lower one the rotation.
      // With 0.3 and 0.1, orbital q gains 0.2 of c0_r and orbital r gains 0.4 of c0_q; a pure
      // rotation gives the two opposite signs.
      T[int64_t{q} * m + r] = X[int64_t{q} * m + r] - X[int64_t{r} * m + q];
      T[int64_t{r} * m + q] = X[int64_t{q} * m + r] + X[int64_t{r} * m + q];
    }
}

// The shared evaluation of the two mixing forms. w, A, B are given
// (linearised) or, with R, made by qm_cron at every orbital (exact).
void mixed(double* f, double* GX, double* D, const double* X, const double* F, const double* C0, double cS, double cW,
           const double* w, const double* A, const double* B, int n, int m, double* R, const double* xyz,
           const int32_t* offsets, int natoms, double d0, double d1) {
  const int64_t nm = int64_t{n} * m;
  // R doubles as the switch between the two forms, so the exact form needs a non-null R. Its own
  // window arrays are allocated only in that case.
  const bool m0 = master != 0, exact = R != nullptr;
  std::vector<double> T, dC(nm), c(nm), u(nm), ut(nm), r(nm), s(m), Fu(nm), Phi(packed_size(m)), S(packed_size(m)),
      G(nm), K(int64_t{m} * m), ww(exact ? nm : 0), AA(exact ? 3 * nm : 0), BB(exact ? 3 * nm : 0);
  if (m0) mixing(T, X, m);
  // The change is kept apart from C0 because the linearised form needs it alone.
  multiply(C0, T.data(), dC.data(), n, m, m, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
  if (m0) {
    for (int i = 0; i < m; ++i) {
      const int64_t o = int64_t{n} * i;
      for (int mu = 0; mu < n; ++mu) c[o + mu] = C0[o + mu] + dC[o + mu];
      if (exact) {
        qm_cron(ww.data() + o, AA.data() + 3 * o, BB.data() + 3 * o, nullptr, nullptr, nullptr, nullptr, nullptr,
                nullptr, nullptr, nullptr, nullptr, c.data() + o, R + 3 * i, xyz, offsets, natoms, 0, d0, d1);
        for (int mu = 0; mu < n; ++mu) u[o + mu] = ww[o + mu] * c[o + mu];
      } else {
        // The weights belong to C0, so the centre's shift is the product of B with the change dC,
        // not with the full c. A then turns this shift into the first-order change of u.
        double y[3];
        for (int k = 0; k < 3; ++k) y[k] = dot(B + 3 * o + int64_t{k} * n, dC.data() + o, n);
        for (int mu = 0; mu < n; ++mu) {
          u[o + mu] = w[o + mu] * c[o + mu];
          for (int k = 0; k < 3; ++k) u[o + mu] += A[3 * o + int64_t{k} * n + mu] * y[k];
        }
      }
      const double uu = dot(u.data() + o, u.data() + o, n);
      // Written so that a NaN norm also ends the run.
      if (!(uu > 0.0)) stopf(" QM bench: C0 mixing functional: orbital %d has no weight inside its window\n", i + 1);
      s[i] = std::sqrt(1.0 / uu);
      for (int mu = 0; mu < n; ++mu) {
        ut[o + mu] = s[i] * u[o + mu];
        r[o + mu] = s[i] * (c[o + mu] - u[o + mu]);
      }
    }
  }
  multiply(ut.data(), ut.data(), S.data(), m, n, m, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  multiply(F, ut.data(), Fu.data(), n, n, m, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  multiply(ut.data(), Fu.data(), Phi.data(), m, n, m, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  if (m0) {
    if (D && m >= 1) {
      // Must run before the diagonals are cleared, as it reads the orbital energies from Phi;
      // packed_size(q) + q is the diagonal element, 5 for q = 2. With energies -0.5 and -0.3 and
      // cS = 1, the symmetric entry is 0.64 + 4 = 4.64 and the rotation entry 0.04. The rotation
      // entry has no cS part and vanishes for equal energies.
      for (int q = 0; q < m; ++q) {
        D[int64_t{q} * m + q] = 4.0 * cS;
        for (int rr = q + 1; rr < m; ++rr) {
          const double eq = Phi[packed_size(q) + q], er = Phi[packed_size(rr) + rr];
          D[int64_t{q} * m + rr] = (eq + er) * (eq + er) + 4.0 * cS;
          D[int64_t{rr} * m + q] = (er - eq) * (er - eq);
        }
      }
    }
    // Leaves only pairs of different orbitals in f and in the products for G.
    zer0m(S.data(), m);
    zer0m(Phi.data(), m);
    *f = 0.5 * dot(Phi.data(), Phi.data(), packed_size(m)) + 0.5 * cS * dot(S.data(), S.data(), packed_size(m)) +
         0.5 * cW * dot(r.data(), r.data(), nm);
  }
  // The factor 0.0 makes this product set G, and the next one adds to it. Exchanging them would
  // need their factors exchanged too.
  multiply(ut.data(), S.data(), G.data(), n, m, m, cS, 0.0, kStoreFull, kStorePacked, kStoreFull);
  multiply(Fu.data(), Phi.data(), G.data(), n, m, m, 1.0, 1.0, kStoreFull, kStorePacked, kStoreFull);
  if (m0)
    for (int i = 0; i < m; ++i) {
      const int64_t o = int64_t{n} * i;
      double* g = G.data() + o;
      const double* ui = u.data() + o;
      const double* ri = r.data() + o;
      // Both forms share the backward steps; they differ only in whose weights and centre factors
      // are used. In the linearised form these stay fixed, so the same chain is the exact
      // derivative of that form.
      const double* wi = exact ? ww.data() + o : w + o;
      const double* Ai = exact ? AA.data() + 3 * o : A + 3 * o;
      const double* Bi = exact ? BB.data() + 3 * o : B + 3 * o;
      // Taken before g is rescaled, as in qm_t_fC0o, whose chain follows here without the pivot
      // step.
      const double si = s[i], t = dot(ui, g, n), q = dot(ri, ri, n);
      for (int mu = 0; mu < n; ++mu) g[mu] = si * g[mu] - t * si * si * si * ui[mu];
      for (int mu = 0; mu < n; ++mu) g[mu] -= cW * si * ri[mu] + cW * q * si * si * ui[mu];
      double y[3];
      for (int k = 0; k < 3; ++k) y[k] = dot(Ai + int64_t{k} * n, g, n);
      for (int mu = 0; mu < n; ++mu) g[mu] *= wi[mu];
      for (int k = 0; k < 3; ++k) add(g, Bi + int64_t{k} * n, n, y[k]);
      add(g, ri, n, cW * si);
    }
  // K(q, r) = g_q . c0_r, column by column: (q, r) at q + m r.
  multiply(G.data(), C0, K.data(), m, n, m, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
  if (!m0) return;
  for (int q = 0; q < m; ++q) {
    // The diagonal is set to zero because the mixing does not depend on those entries of X.
    GX[int64_t{q} * m + q] = 0.0;
    for (int rr = q + 1; rr < m; ++rr) {
      // K is stored by columns while GX follows the row layout of X, hence the different index
      // forms. The signs mirror those in the mixing matrix: the symmetric parameter raises both
      // orbitals' shares, the rotation raises one and lowers the other.
      const double kqr = K[q + int64_t{m} * rr], krq = K[rr + int64_t{m} * q];
      GX[int64_t{q} * m + rr] = kqr + krq;
      GX[int64_t{rr} * m + q] = krq - kqr;
    }
  }
}

// The printed check of one variable.
void check_line(int columns, double fp, double f0, double fm, double g, double h2, double P) {
  // Central first and second differences for the step of 1e-4, which the callers must use. Five
  // columns also compare with the difference of gradients h2; four compare the second difference
  // directly with P.
  const double gn = (fp - fm) / 2e-4, hn = (fp - 2.0 * f0 + fm) / 1e-8;
  if (columns == 5)
    std::printf(" %12.8lf (%11.8lf) [%11.8lf (%11.8lf) (%11.8lf)]", gn, gn - g, hn, hn - h2, h2 - P);
  else
    std::printf(" %12.8lf (%11.8lf) [%11.8lf (%11.8lf)]", gn, gn - g, hn, hn - P);
}

}  // namespace

// Applies X to the orbitals in place as C + C T, the same c that the mixing functionals evaluate
// for this X. The old C is copied first because the product reads it while writing the result.
void qm_t_xC0(double* C, const double* X, int n, int m) {
  std::vector<double> T, C1(master ? int64_t{n} * m : 0);
  if (master) {
    mixing(T, X, m);
    copy(C1.data(), C, int64_t{n} * m);
  }
  multiply(C1.data(), T.data(), C, n, m, m, 1.0, 1.0, kStoreFull, kStoreFull, kStoreFull);
}

void qm_t_fC0X(double* f, double* GX, double* D, const double* X, const double* F, const double* C0, double cS,
               double cW, const double* w, const double* A, const double* B, int n, int m) {
  // The null R selects the linearised form; the window data w, A and B must be those of C0.
  mixed(f, GX, D, X, F, C0, cS, cW, w, A, B, n, m, nullptr, nullptr, nullptr, 0, 0.0, 0.0);
}

void qm_t_fC0oX(double* f, double* GX, double* D, const double* X, const double* F, const double* C0, double d0,
                double d1, double cS, double cW, double* R, const double* xyz, const int32_t* offsets, int m,
                int natoms) {
  // m is passed as both the number of functions and the number of orbitals, so this form requires
  // a square C0 with m = offsets[natoms].
  mixed(f, GX, D, X, F, C0, cS, cW, nullptr, nullptr, nullptr, m, m, R, xyz, offsets, natoms, d0, d1);
}

// Value, gradient and the second derivative by each single parameter, all at X = 0, with every
// pair treated on its own. There is no cW term. It makes no collective calls, so the other
// processes return at once with their outputs untouched.
void qm_t_fC0hX(double* f, double* G2, double* H2, const double* F, const double* C, const double* w, double cS,
                const double* A, const double* B, int n, int m) {
  if (!master) return;
  *f = 0.0;
  clear(G2, int64_t{m} * m, 0.0);
  clear(H2, int64_t{m} * m, 0.0);
  std::vector<double> uj(n), ui(n), vj(n), vi(n), Fuj(n), Fui(n), Fvj(n);
  // First-order change of the windowed orbital a when c_b is added to it, including the shift of
  // its centre. It is linear in c_b, so no second-order change of u appears below.
  auto v_of = [&](std::vector<double>& v, int a, int b) {  // w_a o c_b + A_a^T (B_a c_b)
    const int64_t oa = int64_t{n} * a, ob = int64_t{n} * b;
    double y[3];
    for (int k = 0; k < 3; ++k) y[k] = dot(B + 3 * oa + int64_t{k} * n, C + ob, n);
    for (int mu = 0; mu < n; ++mu) {
      v[mu] = w[oa + mu] * C[ob + mu];
      for (int k = 0; k < 3; ++k) v[mu] += A[3 * oa + int64_t{k} * n + mu] * y[k];
    }
  };
  for (int i = 1; i < m; ++i)
    for (int j = 0; j < i; ++j) {
      for (int mu = 0; mu < n; ++mu) {
        uj[mu] = C[int64_t{n} * j + mu] * w[int64_t{n} * j + mu];
        ui[mu] = C[int64_t{n} * i + mu] * w[int64_t{n} * i + mu];
      }
      // vj is the change of u_j on adding c_i, and vi that of u_i on adding c_j.
      v_of(vj, j, i);
      v_of(vi, i, j);
      mulmv(F, uj.data(), Fuj.data(), n, n, 0, 1.0, 0.0);
      mulmv(F, ui.data(), Fui.data(), n, n, 0, 1.0, 0.0);
      mulmv(F, vj.data(), Fvj.data(), n, n, 0, 1.0, 0.0);
      // Norms are kept as separate factors instead of scaling the orbitals, so that f is 0.5 Q p1
      // p2 and can be differentiated factor by factor.
      const double p1 = 1.0 / dot(uj.data(), uj.data(), n), p2 = 1.0 / dot(ui.data(), ui.data(), n);
      const double ov = dot(uj.data(), ui.data(), n), h = dot(uj.data(), Fui.data(), n);
      const double Q = h * h + cS * ov * ov;
      *f += 0.5 * Q * p1 * p2;
      // z1 to z4 give the change of the overlap and of the Fock element through either orbital; z5
      // and z6 are half the change of the two squared norms.
      const double z1 = dot(vi.data(), uj.data(), n), z2 = dot(vj.data(), ui.data(), n);
      const double z3 = dot(vi.data(), Fuj.data(), n), z4 = dot(vj.data(), Fui.data(), n);
      const double z5 = dot(vj.data(), uj.data(), n), z6 = dot(vi.data(), ui.data(), n);
      // Gs adds c_j to orbital i and c_i to orbital j. Ga subtracts the latter, so the terms that
      // come from vj change sign.
      const double Gs = cS * ov * (z1 + z2) + h * (z3 + z4), Ga = cS * ov * (z1 - z2) + h * (z3 - z4);
      // With j < i the symmetric parameter sits at (j, i) and the rotation at (i, j), matching the
      // layout of X.
      G2[int64_t{j} * m + i] = p1 * p2 * (Gs - Q * (z6 * p2 + z5 * p1));
      G2[int64_t{i} * m + j] = p1 * p2 * (Ga - Q * (z6 * p2 - z5 * p1));
      // e1 and e2 are the second-order cross terms of the overlap and the Fock element, e3 and e4
      // those of the norms.
      const double e1 = dot(vi.data(), vj.data(), n), e2 = dot(vi.data(), Fvj.data(), n);
      const double e3 = dot(vi.data(), vi.data(), n), e4 = dot(vj.data(), vj.data(), n);
      // Differentiates 0.5 Q p1 p2 twice: squared first-order terms, the cross terms e1 and e2,
      // the product of the changes of Q and of the norms, then the norms' own second derivative.
      // Terms with one factor from each orbital carry the opposite sign to the symmetric case.
      H2[int64_t{i} * m + j] =
          p1 * p2 *
          (cS * (z1 - z2) * (z1 - z2) - 2.0 * cS * ov * e1 + (z3 - z4) * (z3 - z4) - 2.0 * h * e2 -
           4.0 * Ga * (z6 * p2 - z5 * p1) +
           Q * (4.0 * z5 * z5 * p1 * p1 + 4.0 * z6 * z6 * p2 * p2 - 4.0 * z5 * z6 * p1 * p2 - e3 * p2 - e4 * p1));
      H2[int64_t{j} * m + i] =
          p1 * p2 *
          (cS * (z1 + z2) * (z1 + z2) + 2.0 * cS * ov * e1 + (z3 + z4) * (z3 + z4) + 2.0 * h * e2 -
           4.0 * Gs * (z6 * p2 + z5 * p1) +
           Q * (4.0 * z5 * z5 * p1 * p1 + 4.0 * z6 * z6 * p2 * p2 + 4.0 * z5 * z6 * p1 * p2 - e3 * p2 - e4 * p1));
    }
}

// Moves each coefficient by 1e-4 both ways and compares with the gradient at the start. C is
// changed during the run and put back from the saved value.
void qm_t_fC0o_test(const double* F, double* C, double* R, const double* xyz, const int32_t* offsets,
                    const int32_t* pivot, double d0, double d1, double cE, double cF, double cS, double cW, int n,
                    int m, int natoms) {
  const int64_t nm = int64_t{n} * m;
  const bool m0 = master != 0;
  std::vector<double> G(nm), P(nm), Gp(nm), Gm(nm);
  double f0 = 0.0, fp = 0.0, fm = 0.0, worst = 0.0;
  qm_t_fC0o(&f0, G.data(), P.data(), F, C, R, d0, d1, cE, cF, cS, cW, xyz, offsets, pivot, n, m, natoms);
  if (m0) {
    std::printf("f=%14.10lf\n", f0);
    std::printf("G:\n");
    prmat(G.data(), n, m, 0);
    std::printf("h:\n");
    prmat(P.data(), n, m, 0);
  }
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < n; ++j) {
      const int64_t q = int64_t{n} * i + j;
      const double c0 = m0 ? C[q] : 0.0;
      if (m0) C[q] = c0 + 1e-4;
      // Each process makes this call although only the master moved C, because the evaluation is
      // collective.
      qm_t_fC0o(&fp, Gp.data(), nullptr, F, C, R, d0, d1, cE, cF, cS, cW, xyz, offsets, pivot, n, m, natoms);
      if (m0) C[q] = c0 - 1e-4;
      qm_t_fC0o(&fm, Gm.data(), nullptr, F, C, R, d0, d1, cE, cF, cS, cW, xyz, offsets, pivot, n, m, natoms);
      if (!m0) continue;
      C[q] = c0;
      check_line(5, fp, f0, fm, G[q], (Gp[q] - Gm[q]) / 2e-4, P[q]);
      // The printed maximum covers the gradient errors only; the second-derivative columns have to
      // be read in the table.
      worst = std::fmax(worst, std::fabs((fp - fm) / 2e-4 - G[q]));
    }
    if (m0) {
      std::printf("\n");
      std::fflush(stdout);
    }
  }
  if (m0) std::printf("max=%14.12lf\n", worst);
}

namespace {

// The two X checks: the functional at X with (or without) D.
template <class Eval>
void x_check(Eval eval, int m, int columns) {
  // Checks the gradient at X = 0 only. The loops include the diagonal of X, which has no effect on
  // f, so its differences show zero and only the D column can differ.
  const int64_t mm = int64_t{m} * m;
  const bool m0 = master != 0;
  std::vector<double> X(mm, 0.0), G(mm), Gp(mm), Gm(mm), D(mm, 0.0);
  double f0 = 0.0, fp = 0.0, fm = 0.0, worst = 0.0;
  eval(&f0, G.data(), D.data(), X.data());
  if (m0) {
    std::printf("f=%14.10lf\n", f0);
    std::printf("G:\n");
    prmat(G.data(), m, m, 0);
    std::printf("h:\n");
    prmat(D.data(), m, m, 0);
  }
  for (int q = 0; q < m; ++q) {
    for (int r = 0; r < m; ++r) {
      const int64_t p = int64_t{q} * m + r;
      if (m0) X[p] = 1e-4;
      eval(&fp, Gp.data(), nullptr, X.data());
      if (m0) X[p] = -1e-4;
      eval(&fm, Gm.data(), nullptr, X.data());
      if (!m0) continue;
      // Back to zero before the next entry, so one parameter is displaced at a time.
      X[p] = 0.0;
      check_line(columns, fp, f0, fm, G[p], (Gp[p] - Gm[p]) / 2e-4, D[p]);
      worst = std::fmax(worst, std::fabs((fp - fm) / 2e-4 - G[p]));
    }
    if (m0) {
      std::printf("\n");
      std::fflush(stdout);
    }
  }
  if (m0) std::printf("max=%14.12lf\n", worst);
}

}  // namespace

void qm_t_fC0X_test(const double* F, const double* C0, const double* w, const double* A, const double* B, int n,
                    double cS, double cW, int m) {
  // Four columns: the second difference of f is set directly against D.
  x_check([&](double* f, double* G, double* D,
              const double* X) { qm_t_fC0X(f, G, D, X, F, C0, cS, cW, w, A, B, n, m); },
          m, 4);
}

void qm_t_fC0oX_test(const double* F, const double* C0, double* R, const double* xyz, const int32_t* offsets, int m,
                     double d0, double d1, double cS, double cW, int natoms) {
  // Five columns: the second derivative is also checked through the gradients, which here include
  // the windows recomputed at each displaced point.
  x_check([&](double* f, double* G, double* D,
              const double* X) { qm_t_fC0oX(f, G, D, X, F, C0, d0, d1, cS, cW, R, xyz, offsets, m, natoms); },
          m, 5);
}

}  // namespace qv
