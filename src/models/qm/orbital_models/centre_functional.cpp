// Orbital-centre functional. The gradient runs back through the cut and the
// normalisation: with G~ = dE/dc~ (c^ held) and s = 1/|y|,
//   dE/dy_k = s G~_k - (s G~_k . c~_k + 2 wc s (s X_k . C_k)) c~_k,
//   dE/dC_k = W_k o dE/dy_k + 2 wc s X_k,  X = c^ - c~,
// and the centres through the window's gradient. The Hessian product is the
// same computation carried with its derivative along (D, dr), step by step.
// An orbital with no weight inside its window has no normalisation: the run
// ends naming it.
// Tests: tests/models/qm/orbital_models/centre_functional_test.cpp.
#include "models/qm/orbital_models/centre_functional.hpp"

#include <cmath>
#include <cstdio>
#include <vector>

#include "models/qm/orbital_models/orbital_centres.hpp"
#include "models/qm/populations/analysis_kernels.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/index_lists.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

// Evaluates a weighted sum of orbital energies, squared overlaps, squared couplings, centre
// mismatch, window loss and population terms, with its gradient and Hessian product. One routine,
// cn, serves both entries: given a direction, it carries a derivative beside its intermediates.
// The window helpers turn per-atom weights into matrix elements or contract them back to the
// centres; some overwrite their output and others add to it, so the caller has to set the start
// value. Matrix products run on all processes, the cut and the remaining terms on the master. The
// sorter and the printer work with the same cut orbitals.
constexpr double kBohr = 0.529177249;  // Angstrom per bohr
// Maps a pair of axes to the packed symmetric 3 x 3 Hessian, stored as xx, xy, yy, xz, yz, zz:
// kPair[2][1] = 4 is yz, the same as kPair[1][2].
constexpr int kPair[3][3] = {{0, 1, 3}, {1, 2, 4}, {3, 4, 5}};

int size_of(const int32_t* offsets, int j) { return offsets[j + 1] - offsets[j]; }

// Row k of the packed lower triangle starts at packed_size(k), and a pair is counted once: m = 3
// reads entries 1, 3 and 4 and skips the diagonal at 0, 2 and 5.
double offdiag_squares(const std::vector<double>& P, int m) {
  double s = 0.0;
  for (int k = 1; k < m; ++k)
    for (int l = 0; l < k; ++l) s += P[packed_size(k) + l] * P[packed_size(k) + l];
  return s;
}

// c~ = W o C normalised (master), s_k and y_k; stops on an orbital with no
// weight in its window.
void cut(std::vector<double>& W, std::vector<double>& y, std::vector<double>& ct, std::vector<double>& s,
         const double* C, const double* r, const double* R, const int32_t* offsets, int natoms, int norb, double a,
         double b) {
  const int n = offsets[natoms];
  qm_t_Oi(W.data(), r, R, offsets, natoms, norb, a, b);
  for (int64_t p = 0; p < int64_t{n} * norb; ++p) y[p] = W[p] * C[p];
  for (int k = 0; k < norb; ++k) {
    const double yy = dot(y.data() + int64_t{n} * k, y.data() + int64_t{n} * k, n);
    // Written as a negation so that a NaN norm also stops the run, where yy <= 0.0 would let it
    // through. The message counts orbitals from 1.
    if (!(yy > 0.0))
      stopf(" QM bench: orbital-centre functional: orbital %d has no weight inside its window about "
            "(%.6lf, %.6lf, %.6lf) bohr\n", k + 1, r[3 * k], r[3 * k + 1], r[3 * k + 2]);
    s[k] = 1.0 / std::sqrt(yy);
    for (int mu = 0; mu < n; ++mu) ct[int64_t{n} * k + mu] = s[k] * y[int64_t{n} * k + mu];
  }
}

// The value, gradients and (with D) their derivatives along (D, dr).
void cn(double* E, double* G, double* gr, double* HC, double* Hr, const double* F, const double* C, const double* D,
        const double* r, const double* dr, double a, double b, double we, double wf, double ws, double wc, double wr,
        double wq, const double* R, const int32_t* offsets, int natoms, int m) {
  const int n = offsets[natoms];
  const int64_t nm = int64_t{n} * m;
  // A non-null HC turns on the derivative pass, and D must then be given. A null dr means fixed
  // centres, which leaves K at zero. E, G, gr and Hr may be null when they are not wanted.
  const bool tan = HC != nullptr, m0 = master != 0;
  std::vector<double> W(nm), K(nm, 0.0), y(nm), dy(nm, 0.0), ct(nm), dct(nm, 0.0), s(m), ds(m, 0.0), sg(m, 0.0);
  if (m0) {
    cut(W, y, ct, s, C, r, R, offsets, natoms, m, a, b);
    if (tan) {
      if (dr) qm_t_Oxi(K.data(), r, dr, R, offsets, natoms, a, b, m);
      for (int64_t p = 0; p < nm; ++p) dy[p] = W[p] * D[p] + K[p] * C[p];
      for (int k = 0; k < m; ++k) {
        // Differentiates c~ = s y. As s = 1/|y|, ds = -s^2 (c~ . dy), and dct is s dy without its
        // part along c~. For y = (3, 4) and dy = (1, 0): s = 0.2, sg = 0.6, ds = -0.024 and dct =
        // (0.128, -0.096), which is orthogonal to c~ = (0.6, 0.8).
        sg[k] = dot(ct.data() + int64_t{n} * k, dy.data() + int64_t{n} * k, n);
        ds[k] = -s[k] * s[k] * sg[k];
        for (int mu = 0; mu < n; ++mu) {
          const int64_t p = int64_t{n} * k + mu;
          dct[p] = s[k] * (dy[p] - sg[k] * ct[p]);
        }
      }
    }
  }
  std::vector<double> S(packed_size(m)), dS(packed_size(m), 0.0), Gt(nm), dGt(nm, 0.0), T(nm), dT(nm, 0.0),
      Ft(packed_size(m)), dFt(packed_size(m), 0.0);
  multiply(ct.data(), ct.data(), S.data(), m, n, m, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  if (tan) {
    multiply(dct.data(), ct.data(), dS.data(), m, n, m, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
    multiply(ct.data(), dct.data(), dS.data(), m, n, m, 1.0, 1.0, kStoreTransposed, kStoreFull, kStorePacked);
  }
  double e = 0.0;
  if (m0) {
    // The diagonal of S is the squared norm of c~, fixed at 1 by the cut, so it must not enter the
    // products with S below: orbital k gets 2 ws times the sum of S_kl c~_l over l other than k.
    zer0m(S.data(), m);
    zer0m(dS.data(), m);
    e = ws * offdiag_squares(S, m);
  }
  multiply(ct.data(), S.data(), Gt.data(), n, m, m, 2.0 * ws, 0.0, kStoreFull, kStorePacked, kStoreFull);
  if (tan) {
    multiply(dct.data(), S.data(), dGt.data(), n, m, m, 2.0 * ws, 0.0, kStoreFull, kStorePacked, kStoreFull);
    multiply(ct.data(), dS.data(), dGt.data(), n, m, m, 2.0 * ws, 1.0, kStoreFull, kStorePacked, kStoreFull);
  }
  multiply(F, ct.data(), T.data(), n, n, m, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  multiply(ct.data(), T.data(), Ft.data(), m, n, m, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  if (tan) {
    multiply(F, dct.data(), dT.data(), n, n, m, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
    multiply(dct.data(), T.data(), dFt.data(), m, n, m, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
    multiply(ct.data(), dT.data(), dFt.data(), m, n, m, 1.0, 1.0, kStoreTransposed, kStoreFull, kStorePacked);
  }
  if (m0) {
    // The orbital energies are read here because the diagonal is cleared next, leaving Ft with the
    // couplings that the wf term penalises.
    for (int k = 0; k < m; ++k) e += we * Ft[packed_size(k) + k];
    add(Gt.data(), T.data(), nm, 2.0 * we);
    if (tan) add(dGt.data(), dT.data(), nm, 2.0 * we);
    zer0m(Ft.data(), m);
    zer0m(dFt.data(), m);
    e += wf * offdiag_squares(Ft, m);
  }
  multiply(T.data(), Ft.data(), Gt.data(), n, m, m, 2.0 * wf, 1.0, kStoreFull, kStorePacked, kStoreFull);
  if (tan) {
    multiply(dT.data(), Ft.data(), dGt.data(), n, m, m, 2.0 * wf, 1.0, kStoreFull, kStorePacked, kStoreFull);
    multiply(T.data(), dFt.data(), dGt.data(), n, m, m, 2.0 * wf, 1.0, kStoreFull, kStorePacked, kStoreFull);
  }
  // No matrix product follows, so the other processes leave with their outputs untouched. A call
  // that needs all processes must stand above this line.
  if (!m0) return;
  // Populations, centres of population, the part outside the window.
  qm_t_fC4nN(&e, Gt.data(), ct.data(), offsets, natoms, m, wq);
  if (tan) {
    // The routine also adds the plain gradient to its first argument. Gt already has that from
    // qm_t_fC4nN, so g0 takes it and is dropped.
    std::vector<double> g0(nm, 0.0);
    qm_t_fxC4nN(g0.data(), dGt.data(), ct.data(), dct.data(), offsets, natoms, wq, m);
  }
  std::vector<double> v(3 * int64_t{m}, 0.0), dv(3 * int64_t{m}, 0.0);
  // v becomes the population-weighted centre of the orbital minus r. The energy wr |v|^2 then
  // gives 4 wr (v . R_j) c~ on atom j, a factor 2 from the square and 2 from the population.
  qm_t_zCn(v.data(), ct.data(), ct.data(), R, offsets, natoms, m, 1.0);
  for (int k = 0; k < 3 * m; ++k) v[k] -= r[k];
  e += wr * dot(v.data(), v.data(), 3 * m);
  qm_t_yCn(v.data(), Gt.data(), ct.data(), R, offsets, natoms, m, 4.0 * wr);
  if (tan) {
    qm_t_zCn(dv.data(), ct.data(), dct.data(), R, offsets, natoms, m, 2.0);
    if (dr)
      for (int k = 0; k < 3 * m; ++k) dv[k] -= dr[k];
    qm_t_yCn(dv.data(), dGt.data(), ct.data(), R, offsets, natoms, m, 4.0 * wr);
    qm_t_yCn(v.data(), dGt.data(), dct.data(), R, offsets, natoms, m, 4.0 * wr);
  }
  std::vector<double> X(nm), dX(nm, 0.0);
  for (int k = 0; k < m; ++k)
    for (int mu = 0; mu < n; ++mu) {
      const int64_t p = int64_t{n} * k + mu;
      // X is s (1 - W) C, the part the window removes. For an element with s C = 0.5 and W = 0.8,
      // c~ is 0.4 and X is 0.1.
      X[p] = s[k] * C[p] - ct[p];
      if (tan) dX[p] = ds[k] * C[p] + s[k] * D[p] - dct[p];
    }
  e += wc * dot(X.data(), X.data(), nm);
  // This covers the dependence through c~ alone; the one through s follows with xc below, and the
  // direct one on C with the Xs term of G.
  add(Gt.data(), X.data(), nm, -2.0 * wc);
  if (tan) add(dGt.data(), dX.data(), nm, -2.0 * wc);
  // Back through the normalisation: Gy = dE/dy.
  std::vector<double> Gy(nm), dGy(nm, 0.0), Xs(nm), dXs(nm, 0.0);
  for (int k = 0; k < m; ++k) {
    const int64_t o = int64_t{n} * k;
    double t = 0.0, dt = 0.0, xc = 0.0, dxc = 0.0;
    for (int mu = 0; mu < n; ++mu) {
      const int64_t p = o + mu;
      const double gs = s[k] * Gt[p], dgs = ds[k] * Gt[p] + s[k] * dGt[p];
      Gy[p] = gs;
      dGy[p] = dgs;
      // t gathers the factor of c~ in Gy and must be complete before the second loop applies it.
      // This part takes out the component of gs along c~, as a change in the length of y does not
      // alter c~.
      t -= gs * ct[p];
      dt -= dgs * ct[p] + gs * dct[p];
      Xs[p] = s[k] * X[p];
      dXs[p] = ds[k] * X[p] + s[k] * dX[p];
      xc += Xs[p] * C[p];
      if (tan) dxc += dXs[p] * C[p] + Xs[p] * D[p];
    }
    dt += -2.0 * wc * (ds[k] * xc + s[k] * dxc);
    t += -2.0 * wc * s[k] * xc;
    for (int mu = 0; mu < n; ++mu) {
      const int64_t p = o + mu;
      Gy[p] += t * ct[p];
      dGy[p] += dt * ct[p] + t * dct[p];
    }
  }
  if (gr) {
    // qm_t_Ogi adds to gr, so the direct term is assigned first. The derivative of y by the centre
    // is C times the window gradient, hence V = C o Gy.
    for (int k = 0; k < 3 * m; ++k) gr[k] = -2.0 * wr * v[k];
    std::vector<double> V(nm);
    for (int64_t p = 0; p < nm; ++p) V[p] = C[p] * Gy[p];
    qm_t_Ogi(V.data(), gr, r, R, offsets, natoms, a, b, m);
  }
  if (tan && Hr) {
    for (int k = 0; k < 3 * m; ++k) Hr[k] = -2.0 * wr * dv[k];
    std::vector<double> V(nm), dV(nm);
    for (int64_t p = 0; p < nm; ++p) {
      V[p] = C[p] * Gy[p];
      dV[p] = D[p] * Gy[p] + C[p] * dGy[p];
    }
    // dV goes with the window's gradient and V with its second derivative along dr; together they
    // differentiate the contraction done for gr. The second part drops out for fixed centres.
    qm_t_Ogi(dV.data(), Hr, r, R, offsets, natoms, a, b, m);
    if (dr) qm_t_Ogxi(V.data(), Hr, r, dr, R, offsets, a, b, natoms, m);
  }
  if (G)
    for (int64_t p = 0; p < nm; ++p) G[p] = W[p] * Gy[p] + 2.0 * wc * Xs[p];
  if (tan)
    for (int64_t p = 0; p < nm; ++p) HC[p] = W[p] * dGy[p] + K[p] * Gy[p] + 2.0 * wc * dXs[p];
  if (E) *E = e;
}

}  // namespace

// The window depends on the orbital's centre and the atom, so the functions of an atom share one
// weight. W is overwritten.
void qm_t_Oi(double* W, const double* r, const double* R, const int32_t* offsets, int natoms, int norb, double a,
             double b) {
  const int n = offsets[natoms];
  for (int k = 0; k < norb; ++k)
    for (int j = 0; j < natoms; ++j) {
      double w = 0.0;
      qm_oij(&w, nullptr, nullptr, r + 3 * k, R + 3 * j, a, b);
      for (int mu = offsets[j]; mu < offsets[j + 1]; ++mu) W[int64_t{n} * k + mu] = w;
    }
}

// Contracts V with the window gradient and adds to gr. The functions of an atom share g, so V is
// summed over them first.
void qm_t_Ogi(const double* V, double* gr, const double* r, const double* R, const int32_t* offsets, int natoms,
              double a, double b, int norb) {
  const int n = offsets[natoms];
  for (int k = 0; k < norb; ++k)
    for (int j = 0; j < natoms; ++j) {
      double w = 0.0, g[3];
      qm_oij(&w, g, nullptr, r + 3 * k, R + 3 * j, a, b);
      const double v = sumn(V + int64_t{n} * k + offsets[j], size_of(offsets, j));
      for (int c = 0; c < 3; ++c) gr[3 * k + c] += g[c] * v;
    }
}

void qm_t_Oxi(double* K, const double* r, const double* dr, const double* R, const int32_t* offsets, int natoms,
              double a, double b, int norb) {
  const int n = offsets[natoms];
  for (int k = 0; k < norb; ++k)
    for (int j = 0; j < natoms; ++j) {
      double w = 0.0, g[3];
      qm_oij(&w, g, nullptr, r + 3 * k, R + 3 * j, a, b);
      const double x = g[0] * dr[3 * k] + g[1] * dr[3 * k + 1] + g[2] * dr[3 * k + 2];
      for (int mu = offsets[j]; mu < offsets[j + 1]; ++mu) K[int64_t{n} * k + mu] = x;
    }
}

// Derivative of qm_t_Ogi along dr with V held: the window Hessian times dr takes the place of the
// gradient. It adds to gr.
void qm_t_Ogxi(const double* V, double* gr, const double* r, const double* dr, const double* R,
               const int32_t* offsets, double a, double b, int natoms, int norb) {
  const int n = offsets[natoms];
  for (int k = 0; k < norb; ++k)
    for (int j = 0; j < natoms; ++j) {
      double w = 0.0, g[3], h[6];
      qm_oij(&w, g, h, r + 3 * k, R + 3 * j, a, b);
      const double v = sumn(V + int64_t{n} * k + offsets[j], size_of(offsets, j));
      for (int c = 0; c < 3; ++c) {
        double hd = 0.0;
        for (int l = 0; l < 3; ++l) hd += h[kPair[c][l]] * dr[3 * k + l];
        gr[3 * k + c] += hd * v;
      }
    }
}

// With A = B and x = 1 the result is the population centre: 0.75 on an atom at 0 and 0.25 on one
// at 4 give 1. With B the derivative of A and x = 2 it is the change of that centre. It adds, so Z
// has to be cleared before.
void qm_t_zCn(double* Z, const double* A, const double* B, const double* R, const int32_t* offsets, int natoms,
              int norb, double x) {
  const int n = offsets[natoms];
  for (int k = 0; k < norb; ++k)
    for (int j = 0; j < natoms; ++j) {
      const int64_t o = int64_t{n} * k + offsets[j];
      const double q = dot(A + o, B + o, size_of(offsets, j));
      for (int c = 0; c < 3; ++c) Z[3 * k + c] += x * q * R[3 * j + c];
    }
}

// The transpose of qm_t_zCn: it turns a vector per orbital into coefficients, adding c on atom j
// times x (Y_k . R_j).
void qm_t_yCn(const double* Y, double* G, const double* C, const double* R, const int32_t* offsets, int natoms,
              int norb, double x) {
  const int n = offsets[natoms];
  for (int k = 0; k < norb; ++k)
    for (int j = 0; j < natoms; ++j) {
      const int64_t o = int64_t{n} * k + offsets[j];
      const double yr = Y[3 * k] * R[3 * j] + Y[3 * k + 1] * R[3 * j + 1] + Y[3 * k + 2] * R[3 * j + 2];
      add(G + o, C + o, size_of(offsets, j), x * yr);
    }
}

// A positive x favours few atoms: populations 1 and 0 lower E by x, 0.5 and 0.5 by x/2. The
// gradient -4 x q c has 2 q from the square and 2 c from the population.
void qm_fC4n(double* E, double* G, const double* c, const int32_t* offsets, int natoms, double x) {
  for (int j = 0; j < natoms; ++j) {
    const int d = size_of(offsets, j);
    const double q = dot(c + offsets[j], c + offsets[j], d);
    *E -= x * q * q;
    add(G + offsets[j], c + offsets[j], d, -4.0 * x * q);
  }
}

void qm_t_fC4nN(double* E, double* G, const double* C, const int32_t* offsets, int natoms, int norb, double x) {
  const int n = offsets[natoms];
  for (int k = 0; k < norb; ++k) qm_fC4n(E, G + int64_t{n} * k, C + int64_t{n} * k, offsets, natoms, x);
}

// Differentiates -4 x q c along d: with q held it gives -4 x q d, and dq = 2 c . d gives -8 x (c .
// d) c.
void qm_fxC4n(double* G, double* H, const double* c, const double* d, const int32_t* offsets, int natoms, double x) {
  for (int j = 0; j < natoms; ++j) {
    const int nj = size_of(offsets, j);
    const double* cj = c + offsets[j];
    const double q = dot(cj, cj, nj), cd = dot(cj, d + offsets[j], nj);
    add(G + offsets[j], cj, nj, -4.0 * x * q);
    add(H + offsets[j], d + offsets[j], nj, -4.0 * x * q);
    add(H + offsets[j], cj, nj, -8.0 * x * cd);
  }
}

void qm_t_fxC4nN(double* G, double* H, const double* C, const double* D, const int32_t* offsets, int natoms, double x,
                 int norb) {
  const int n = offsets[natoms];
  for (int k = 0; k < norb; ++k)
    qm_fxC4n(G + int64_t{n} * k, H + int64_t{n} * k, C + int64_t{n} * k, D + int64_t{n} * k, offsets, natoms, x);
}

// Lists the coefficients other than the largest of an orbital, so list needs norb (n - 1) entries.
// For n = 3, norb = 2 and largest rows 0 and 1 it holds 1, 2, 3, 5.
void qm_t_iCn(int32_t* list, const double* C, int n, int norb) {
  int64_t t = 0;
  for (int k = 0; k < norb; ++k) {
    const int p = static_cast<int>(iamax(C + int64_t{n} * k, n));
    for (int mu = 0; mu < n; ++mu)
      if (mu != p) list[t++] = static_cast<int32_t>(int64_t{n} * k + mu);
  }
}

void qm_t_fCn(double* E, double* G, double* gr, const double* F, const double* C, const double* r, double a, double b,
              double we, double wf, double ws, double wc, double wr, double wq, const double* R,
              const int32_t* offsets, int natoms, int norb) {
  cn(E, G, gr, nullptr, nullptr, F, C, nullptr, r, nullptr, a, b, we, wf, ws, wc, wr, wq, R, offsets, natoms, norb);
}

void qm_t_fxCn(double* HC, double* Hr, const double* F, const double* C, const double* D, const double* r, double a,
               double b, double we, double wf, double ws, double wc, double wr, double wq, const double* dr,
               const double* R, const int32_t* offsets, int natoms, int norb) {
  cn(nullptr, nullptr, nullptr, HC, Hr, F, C, D, r, dr, a, b, we, wf, ws, wc, wr, wq, R, offsets, natoms, norb);
}

void qm_t_oCn(const double* F, double* C, double* e, double* r, const double* R, const int32_t* offsets, int natoms,
              int norb, double a, double b) {
  const int n = offsets[natoms];
  const int64_t nm = int64_t{n} * norb;
  std::vector<double> W(nm), y(nm), ct(nm), s(norb), T(nm), Ft(packed_size(norb));
  if (master) cut(W, y, ct, s, C, r, R, offsets, natoms, norb, a, b);
  multiply(F, ct.data(), T.data(), n, n, norb, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  multiply(ct.data(), T.data(), Ft.data(), norb, n, norb, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  if (!master) return;
  for (int k = 0; k < norb; ++k) e[k] = Ft[packed_size(k) + k];
  // Selection sort by rising energy of the cut orbitals: (-0.2, -0.9, -0.5) becomes (-0.9, -0.2,
  // -0.5), then (-0.9, -0.5, -0.2). The uncut C and r are swapped together, since a centre belongs
  // to its orbital.
  for (int k = 0; k + 1 < norb; ++k) {
    const int j = k + static_cast<int>(imin(e + k, norb - k));
    if (j == k) continue;
    std::swap(e[k], e[j]);
    for (int mu = 0; mu < n; ++mu) std::swap(C[int64_t{n} * k + mu], C[int64_t{n} * j + mu]);
    for (int c = 0; c < 3; ++c) std::swap(r[3 * k + c], r[3 * j + c]);
  }
}

void qm_t_fCn_print(const double* F, const double* C, const double* r, const double* R, const int32_t* Z,
                    const int32_t* offsets, int natoms, int norb, double a, double b) {
  const int n = offsets[natoms];
  const int64_t nm = int64_t{n} * norb;
  const bool m0 = master != 0;
  std::vector<double> A(F, F + packed_size(n)), V(int64_t{n} * n), e(n);
  diagonalize(A.data(), V.data(), e.data(), n);
  std::vector<double> W(nm), y(nm), ct(nm), s(norb);
  if (m0) {
    cut(W, y, ct, s, C, r, R, offsets, natoms, norb, a, b);
    std::printf("\n Atomic Coordinates:\n");
    for (int j = 0; j < natoms; ++j)
      std::printf(" %3d %12.8lf %12.8lf %12.8lf\n", Z[j], R[3 * j] * kBohr, R[3 * j + 1] * kBohr, R[3 * j + 2] * kBohr);
    for (int k = 0; k < norb; ++k)
      std::printf("   0 %12.8lf %12.8lf %12.8lf\n", r[3 * k] * kBohr, r[3 * k + 1] * kBohr, r[3 * k + 2] * kBohr);
    std::printf("#\nb:\n");
    prmat(r, 3, norb, 0);
    std::printf("B:\n");
    prmat(C, n, norb, 0);
    std::printf("C:\n");
    prmat(ct.data(), n, norb, 0);
    std::printf("d:\n");
    for (int j = 0; j < natoms; ++j) {
      for (int k = 0; k < norb; ++k) {
        const double* c = ct.data() + int64_t{n} * k + offsets[j];
        std::printf(" %8.6lf", dot(c, c, size_of(offsets, j)));
      }
      std::printf("\n");
    }
  }
  // B holds one value per atom pair, packed_size(natoms - 1) of them: 6 for 4 atoms. A single atom
  // has no pair, and B then keeps one element.
  std::vector<double> S(packed_size(norb)), T(nm), Ft(packed_size(norb)), P(nm), D(packed_size(n)),
      B(natoms > 1 ? packed_size(natoms - 1) : 1);
  multiply(ct.data(), ct.data(), S.data(), norb, n, norb, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  if (m0) {
    std::printf("S:\n");
    prmat(S.data(), norb, 0, 0);
  }
  multiply(F, ct.data(), T.data(), n, n, norb, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  multiply(ct.data(), T.data(), Ft.data(), norb, n, norb, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  if (m0) {
    double E = 0.0;
    for (int k = 0; k < norb; ++k) E += Ft[packed_size(k) + k];
    // The cut orbitals are normalised but need not be orthogonal, so E can fall below E0 and dE
    // can be negative.
    const double E0 = sumn(e.data(), norb);
    std::printf("F:\n");
    prmat(Ft.data(), norb, 0, 0);
    std::printf(" E0 = %18.12lf\n E  = %18.12lf\n dE = %18.12lf\n", E0, E, E - E0);
  }
  multiply(V.data(), ct.data(), P.data(), n, n, norb, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
  if (m0) {
    std::printf("P:\n");
    prmat(P.data(), n, norb, 0);
  }
  // The inner dimension norb takes the first norb eigenvectors, with factor 2 for double
  // occupation, as the reference for the bond table of the cut orbitals that follows. With norb =
  // n this density is twice the unit matrix.
  multiply(V.data(), V.data(), D.data(), n, norb, n, 2.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
  if (m0) {
    qm_bond(B.data(), D.data(), nullptr, offsets, natoms);
    std::printf("bond:\n");
    prmat(B.data(), natoms - 1, 0, 0);
  }
  multiply(ct.data(), ct.data(), D.data(), n, norb, n, 2.0, 0.0, kStoreFull, kStoreTransposed, kStorePacked);
  if (m0) {
    qm_bond(B.data(), D.data(), nullptr, offsets, natoms);
    std::printf("bond:\n");
    prmat(B.data(), natoms - 1, 0, 0);
    std::fflush(stdout);
  }
}

}  // namespace qv
