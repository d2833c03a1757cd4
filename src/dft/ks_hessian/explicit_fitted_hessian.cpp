// Explicit second derivatives of the fitted-density energy. At fixed density
// matrices D_s the energy is 1/2 b.A^-1 b + E_xc[x_a, x_b] with b_s = (a|D_s)
// and x_s = A^-1 b_s: the three-index, metric and grid terms differentiate
// at fixed coefficients, and the coefficients themselves move with the
// atoms by x_s^R = A^-1 (b_s^R - A^R x_s). The potential vectors of the SCF,
// f_s = x + A^-1 w_s, move by f_s^R = x^R + A^-1 (w_s^R + K x^R + A^R (x - f_s))
// with w_s^R the explicit derivative of the exchange-correlation vectors and
// K the kernel over the fit functions; these are the explicit first-order
// potentials the first-order Kohn-Sham matrices take. The default metric
// mode fits with M = (A+s)^-1 (A+2s) (A+s)^-1 in place of A^-1, whose
// derivative is -M A^R M + W A^R W, W = s (A+2s)^-1 M: every A^R y above
// becomes A^R y - z(A^R z(y)), z(y) = s (A+2s)^-1 y, as in the gradient's
// DFExMetricMode, and A^RR' gains the derivative of that term.
// Tests: tests/dft/ks_hessian (the Hessian against differences of gradients).
#include "dft/ks_hessian/explicit_fitted_hessian.hpp"

#include <vector>

#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"
#include "dft/grids/fitted_xc.hpp"
#include "dft/grids/fitted_xc_derivatives.hpp"
#include "dft/grids/xc_walk.hpp"
#include "dft/ks_scf/fitted_equations.hpp"
#include "dft/ks_hessian/records.hpp"
#include "integrals/two_electron/fit_metric.hpp"
#include "integrals/two_electron/fit_vectors.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv::ksh {

namespace {

// H (packed over L) += A^T B + B^T A for L vectors of m in A and in B.
void add_symmetric_products(double* H, const double* A, const double* B, int L, int m, double w) {
  for (int k = 0; k < L; ++k)
    for (int l = 0; l <= k; ++l) {
      const double v = dot(A + int64_t{k} * m, B + int64_t{l} * m, m) + dot(B + int64_t{k} * m, A + int64_t{l} * m, m);
      H[packed_size(k) + l] += w * v;
    }
}

void timed(const char* name, char op) { timer(name, op); }

// Every mode but 0 and 1 fits with the refined solve (dfeqn), invert=-1 too,
// as DFExMetricMode has it.
bool shifted_mode(const HessianState& st) { return st.invert != 0 && st.invert != 1 && st.vcut[0] != 0.0; }

// y <- z(y) = s (A+2s)^-1 y for k vectors of m (master): mode 1 with the
// doubled shift on the same factor.
void shifted_z(const HessianState& st, double* y, int k) {
  dfeqn(st.invA.data(), y, y, st.m, k, 1, 2.0 * st.vcut[0]);
  scale(y, int64_t{k} * st.m, st.vcut[0]);
}

// O (count x L vectors) -= z(A^R z(y)) for count vectors y on the master:
// the shifted mode's part of VbbxDN(O, y). Collective.
void subtract_shifted_images(const HessianState& st, double* O, const double* y, int count) {
  if (!shifted_mode(st)) return;
  const int64_t cm = int64_t{count} * st.m, X = cm * st.L;
  std::vector<double> zy(cm, 0.0), t(X, 0.0);
  if (master) {
    copy(zy.data(), y, cm);
    shifted_z(st, zy.data(), count);
  }
  VbbxDN(t.data(), zy.data(), st.fit, count, 0.0);
  if (master) {
    shifted_z(st, t.data(), count * st.L);
    add(O, t.data(), X, -1.0);
  }
}

// The shifted mode's part of VbbxyDDN(H, x, y): the derivative at fixed x, y
// of -z(x).A^R z(y), that is -z(x).A^RR' z(y) + u_R.(A+2s)^-1 v_R' +
// v_R.(A+2s)^-1 u_R' with u_R = A^R z(x), v_R = A^R z(y). Collective.
void add_shifted_second(HessianState& st, const double* x, const double* y, int count) {
  if (!shifted_mode(st)) return;
  const int m = st.m, L = st.L;
  const int64_t cm = int64_t{count} * m, X = cm * L;
  std::vector<double> zx(cm, 0.0), zy(cm, 0.0), u(X, 0.0), v(X, 0.0);
  if (master) {
    copy(zx.data(), x, cm);
    copy(zy.data(), y, cm);
    shifted_z(st, zx.data(), count);
    shifted_z(st, zy.data(), count);
    scale(zy.data(), cm, -1.0);
  }
  VbbxyDDN(st.H.data(), zx.data(), zy.data(), st.fit, count);
  VbbxDN(u.data(), zx.data(), st.fit, count, 0.0);
  VbbxDN(v.data(), zy.data(), st.fit, count, 0.0);
  if (master) {
    // v holds -A^R z(y); (A+2s)^-1 v by mode 1 with the doubled shift.
    dfeqn(st.invA.data(), v.data(), v.data(), m, count * L, 1, 2.0 * st.vcut[0]);
    for (int c = 0; c < count; ++c)
      add_symmetric_products(st.H.data(), u.data() + c * int64_t{L} * m, v.data() + c * int64_t{L} * m, L, m, -1.0);
  }
}

}  // namespace

void ExyDFa(HessianState& st) {
  const FittedScfRecords& r = *st.r;
  const int m = st.m, L = st.L, ns = st.sets;
  const int64_t q = st.q, X = int64_t{L} * m;
  const int closed = st.closed ? 1 : 0;
  double* H = st.H.data();

  // ca, cb, c = ca + cb, fa, fb, the atomic density.
  std::vector<double> v(6 * int64_t{m}, 0.0);
  double* ca = v.data();
  double* cb = ca + m;
  double* c = cb + m;
  double* fa = c + m;
  double* fb = fa + m;
  double* atd = fb + m;
  std::vector<double> D(2 * q, 0.0);
  if (master) {
    disk_read(r.da, 0, ca, 8 * int64_t{m});
    disk_read(r.fa, 0, fa, 8 * int64_t{m});
    if (st.closed) {
      copy(cb, ca, m);
      copy(fb, fa, m);
    } else {
      disk_read(r.db, 0, cb, 8 * int64_t{m});
      disk_read(r.fb, 0, fb, 8 * int64_t{m});
    }
    disk_read(r.atomic_d, 0, atd, 8 * int64_t{m});
    copy(c, ca, m);
    add(c, cb, m, 1.0);
    disk_read(r.Da, 0, D.data(), 8 * q);
    if (st.closed)
      scale(D.data(), q, 2.0);
    else
      disk_read(r.Db, 0, D.data() + q, 8 * q);
  }

  // Three-index and metric second derivatives at fixed coefficients.
  timed("Coulomb-type 2nd Derivatives", '0');
  VabbxyDDNN(H, D.data(), fa, st.basis, st.fit, ns, st.cut[0]);
  std::vector<double> xs(2 * int64_t{m}, 0.0), ys(2 * int64_t{m}, 0.0);
  if (master) {
    if (st.closed) {
      copy(xs.data(), c, m);
    } else {
      copy(xs.data(), ca, m);
      copy(xs.data() + m, cb, m);
    }
    for (int s = 0; s < ns; ++s) {
      const double* f = s == 0 ? fa : fb;
      for (int p = 0; p < m; ++p) ys[int64_t{s} * m + p] = 0.5 * c[p] - f[p];
    }
  }
  VbbxyDDN(H, xs.data(), ys.data(), st.fit, ns);
  add_shifted_second(st, xs.data(), ys.data(), ns);
  timed("Coulomb-type 2nd Derivatives", 'r');

  timed("Ex. - Corr.  2nd Derivatives", '0');
  gridEaxy(st.mol, st.fit, st.grid, ca, cb, atd, H, st.functional, 1, closed, grid_turns());
  timed("Ex. - Corr.  2nd Derivatives", 'r');

  // The explicit first-order fit coefficients N (alpha), M (beta).
  std::vector<double> NM(2 * X, 0.0), G(X, 0.0);
  double* N = NM.data();
  double* M = N + X;
  if (master) {
    disk_read(r.Da, 0, D.data(), 8 * q);
    if (!st.closed) disk_read(r.Db, 0, D.data() + q, 8 * q);
  }
  timed("Coulomb-type 1st Derivatives", '0');
  VabbxDNN(N, D.data(), st.basis, st.fit, ns, st.cut[0]);
  if (master) {
    scale(xs.data(), 2 * int64_t{m}, 0.0);
    copy(xs.data(), ca, m);
    scale(xs.data(), m, -1.0);
    if (!st.closed) {
      copy(xs.data() + m, cb, m);
      scale(xs.data() + m, m, -1.0);
    }
  }
  VbbxDN(N, xs.data(), st.fit, ns, 0.0);
  subtract_shifted_images(st, N, xs.data(), ns);
  timed("Coulomb-type 1st Derivatives", 'r');
  if (master) {
    copy(G.data(), N, X);
    add(G.data(), st.closed ? N : M, X, 1.0);
    dfeqn(st.invA.data(), N, N, m, ns * L, st.invert, st.vcut[0]);
    if (st.closed) copy(M, N, X);
    std::vector<double> slots(int64_t{st.P} * m, 0.0);
    copy(slots.data(), N, X);
    disk_write(kDa1, 0, slots.data(), 8 * int64_t{st.P} * m);
    copy(slots.data(), M, X);
    disk_write(kDb1, 0, slots.data(), 8 * int64_t{st.P} * m);
    add_symmetric_products(H, N, G.data(), L, m, 0.5);
    add_symmetric_products(H, M, G.data(), L, m, 0.5);
  }

  // The kernel over the fit functions.
  const int64_t pm = packed_size(m);
  timed("Ex. - Corr.  Response", '0');
  st.faa.assign(pm, 0.0);
  gridV2a(st.mol, st.fit, st.grid, ca, cb, atd, st.faa.data(), st.functional, -1, closed);
  if (!st.closed) {
    st.fbb.assign(pm, 0.0);
    st.fab.assign(int64_t{m} * m, 0.0);
    gridV2a(st.mol, st.fit, st.grid, ca, cb, atd, st.fbb.data(), st.functional, 1, closed);
    gridV2a(st.mol, st.fit, st.grid, ca, cb, atd, st.fab.data(), st.functional, 0, closed);
  }
  timed("Ex. - Corr.  Response", 'r');
  if (master) {
    disk_write(kFaa, 0, st.faa.data(), 8 * pm);
    if (!st.closed) {
      disk_write(kFbb, 0, st.fbb.data(), 8 * pm);
      disk_write(kFab, 0, st.fab.data(), 8 * int64_t{m} * m);
    }
  }

  // K, J: the kernel images of the coefficient changes.
  std::vector<double> KJ(2 * X, 0.0), OL(2 * X, 0.0);
  double* K = KJ.data();
  double* J = K + X;
  if (master) {
    for (int k = 0; k < L; ++k) {
      const double* nk = N + int64_t{k} * m;
      const double* mk = M + int64_t{k} * m;
      double* kk = K + int64_t{k} * m;
      double* jk = J + int64_t{k} * m;
      packed_apply(st.faa.data(), nk, kk, m);
      if (st.closed) {
        copy(jk, kk, m);
        continue;
      }
      packed_apply(st.fbb.data(), mk, jk, m);
      for (int b = 0; b < m; ++b) {
        const double* col = st.fab.data() + int64_t{b} * m;
        double s = 0.0;
        for (int a = 0; a < m; ++a) {
          kk[a] += col[a] * mk[b];
          s += col[a] * nk[a];
        }
        jk[b] += s;
      }
    }
  }
  double* O = OL.data();
  double* Lp = O + X;
  timed("Ex. - Corr.  1st Derivatives", '0');
  gridVax(st.mol, st.fit, st.grid, ca, cb, atd, O, Lp, st.functional, 1, closed, grid_turns());
  timed("Ex. - Corr.  1st Derivatives", 'r');
  if (master) {
    if (st.closed) copy(Lp, O, X);
    add(O, K, X, 1.0);
    add(Lp, J, X, 1.0);
    for (int s = 0; s < ns; ++s) {
      const double* f = s == 0 ? fa : fb;
      for (int p = 0; p < m; ++p) xs[int64_t{s} * m + p] = c[p] - f[p];
    }
  }
  VbbxDN(O, xs.data(), st.fit, ns, 0.0);
  subtract_shifted_images(st, O, xs.data(), ns);
  if (master) {
    if (st.closed) copy(Lp, O, X);
    for (int64_t i = 0; i < X; ++i) {
      K[i] = O[i] - 0.5 * K[i];
      J[i] = Lp[i] - 0.5 * J[i];
    }
    add_symmetric_products(H, N, K, L, m, 1.0);
    add_symmetric_products(H, M, J, L, m, 1.0);
    dfeqn(st.invA.data(), O, O, m, ns * L, st.invert, st.vcut[0]);
    if (st.closed) copy(Lp, O, X);
    for (int64_t i = 0; i < X; ++i) {
      const double t = N[i] + M[i];
      O[i] += t;
      Lp[i] += t;
    }
    st.fa1.assign(int64_t{st.P} * m, 0.0);
    st.fb1.assign(int64_t{st.P} * m, 0.0);
    copy(st.fa1.data(), O, X);
    copy(st.fb1.data(), Lp, X);
    disk_write(kFa1, 0, st.fa1.data(), 8 * int64_t{st.P} * m);
    disk_write(kFb1, 0, st.fb1.data(), 8 * int64_t{st.P} * m);
  }
}

}  // namespace qv::ksh
