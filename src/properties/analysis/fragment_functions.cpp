// Fragment functions of the atoms and the integrals of the atomic-fragment
// analyses over the shells of the atomic grid (see fragment_functions.hpp for
// the layouts). Every point evaluates the functions of all atoms, with no
// distance cut-off: the tables are small and the shares must sum to one.
// Where S <= 0 the shell's own atom takes the whole density and derivatives
// vanish, so nothing divides by zero; a density that is not positive takes
// the branches of the information distance written for it.
// Tests: tests/properties/atomic_fragments_test.cpp (values at nodes, the
// adjoint identity, gradients and Hessian products against central
// differences, moment derivatives, the closed forms of one atom).
#include "properties/analysis/fragment_functions.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "dft/grids/cell_weights.hpp"
#include "dft/grids/placement.hpp"
#include "dft/grids/radial.hpp"
#include "integrals/harmonics/harmonic_values.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "properties/analysis/lagrange_interpolation.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

constexpr double kQuarterPi = 0.07957747154594767;  // 1/(4 pi): angular weights summing to 1
constexpr int kMaxComponents = 100;                  // degree 9, the limit of shval0
constexpr int kStackSize = 220;                      // Cartesian monomials up to degree 9

int components(int l) { return (l + 1) * (l + 1); }

// Harmonics of degree up to L at the direction of d (Y_0 = 1 alone at d = 0).
void harmonics(double* Y, const double* d, int L) {
  if (L <= 0) {
    Y[0] = 1.0;
    return;
  }
  const double r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  double w[kStackSize];
  for (int k = 0; k < 3; ++k) w[k + 1] = r > 0.0 ? d[k] / r : 0.0;
  shval0(Y, w, L);
}

// Map coordinate of x seen from R, and the direction vector x - R.
double table_position(double* d, const double* x, const double* R, int m, int nrad, double s) {
  for (int k = 0; k < 3; ++k) d[k] = x[k] - R[k];
  const double r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  // Converts the map coordinate into a fractional node index. With nrad = 3 a coordinate of 0.5
  // gives 4 * 0.5 - 1 = 1, the middle of the nodes 0, 1 and 2.
  return (nrad + 1) * radinv(m, r, s) - 1.0;
}

// Shape of the function tables: value k of component c on atom B sits at (B nc + c) n + k, with nc
// = (lF + 1)^2. For lF = 1 and n = 50 one atom takes stride() = 200 values. coords is borrowed and
// must outlive the struct.
struct Tables {
  const double* coords;
  int m, nrad, n, lF, natoms;
  double s;
  int64_t stride() const { return int64_t{components(lF)} * n; }
};

// f[B] for every atom at x.
void all_values(double* f, const double* F, const Tables& t, const double* x) {
  for (int B = 0; B < t.natoms; ++B)
    atpart_f(f + B, F + B * t.stride(), x, t.coords + 3 * B, t.m, t.nrad, t.s, t.n, t.lF);
}

void add_derivative(double c, double* G, const Tables& t, const double* x, int B) {
  atpart_g(&c, G + B * t.stride(), x, t.coords + 3 * B, t.m, t.nrad, t.s, t.n, t.lF);
}

void clear(double* a, int64_t n) {
  for (int64_t k = 0; k < n; ++k) a[k] = 0.0;
}

// The sum of the shares' weights: f_B or f_B^2.
double weight_sum(const double* f, int natoms, int sq) {
  double S = 0.0;
  for (int B = 0; B < natoms; ++B) S += sq ? f[B] * f[B] : f[B];
  return S;
}

// fn(atom, node, shell, point index) for every point of the range.
template <class Fn>
void walk(const int32_t* N, int n, int start, int count, Fn fn) {
  // p counts points from the start of the range, so the point arrays begin with shell start, not
  // with shell 0. Shells with N <= 0 take up no points. With n = 50, shell 120 is node 20 of atom
  // 2.
  int64_t p = 0;
  for (int i = start; i < start + count; ++i) {
    if (N[i] <= 0) continue;
    for (int j = 0; j < N[i]; ++j, ++p) fn(i / n, i % n, i, p);
  }
}

}  // namespace

void atpart_f(double* value, const double* FB, const double* x, const double* RB, int m, int nrad, double s, int n,
              int lF) {
  double d[3];
  const double q = table_position(d, x, RB, m, nrad, s);
  const int nc = components(lF);
  double t[kMaxComponents], Y[kMaxComponents];
  // Interpolates every component's radial table at q; the result is linear in FB. Its derivative
  // therefore does not depend on the table, and the same routine serves for a direction V.
  fpolint8(t, FB, n, nc, q);
  harmonics(Y, d, lF);
  double v = 0.0;
  for (int c = 0; c < nc; ++c) v += Y[c] * t[c];
  *value = v;
}

void atpart_g(const double* coefficient, double* GB, const double* x, const double* RB, int m, int nrad, double s,
              int n, int lF) {
  double d[3];
  const double q = table_position(d, x, RB, m, nrad, s);
  const int nc = components(lF);
  double Y[kMaxComponents];
  harmonics(Y, d, lF);
  // The transpose of atpart_f: the same q and harmonics, with gpolint8 spreading each component
  // over the nodes and adding to GB. A change to the interpolation or to the angles must be made
  // in both, or gradients no longer match the objective.
  for (int c = 0; c < nc; ++c) Y[c] *= *coefficient;
  gpolint8(GB, Y, n, nc, q);
}

void atpart_intp(double* E, double* P, const double* F, const double* coords, const double* rho, const double* xyz,
                 double s, const double* W, const double* w, const int32_t* N, int m, int nrad, int n, int L, int lF,
                 int natoms, int start, int count) {
  const Tables t{coords, m, nrad, n, lF, natoms, s};
  const int nco = components(L);
  clear(P, int64_t{natoms} * nco * n);
  *E = 0.0;
  double* f = arena_alloc<double>(natoms + 1);
  double a[kMaxComponents], Y[kMaxComponents];
  double e = 0.0;
  int64_t p = 0;
  for (int i = start; i < start + count; ++i) {
    if (N[i] <= 0) continue;
    const int A = i / n, k = i % n;
    for (int c = 0; c < nco; ++c) a[c] = 0.0;
    for (int j = 0; j < N[i]; ++j, ++p) {
      const double* x = xyz + 3 * p;
      all_values(f, F, t, x);
      const double S = weight_sum(f, natoms, 0);
      double dens = rho[p];
      // The share f_A / S splits both terms between the atoms. With f_A = 1, S = 4 and rho = 2 the
      // share is 0.25, the atom receives density 0.5, and e grows by 0.25 (4 - 2 - 2 ln 2) = 0.153
      // times the weights.
      if (S > 0.0) {
        const double share = f[A] / S;
        if (rho[p] > 0.0) e += share * (S - rho[p] - rho[p] * std::log(S / rho[p])) * W[p] * w[k];
        dens = share * rho[p];
      }
      double d[3];
      for (int q = 0; q < 3; ++q) d[q] = x[q] - coords[3 * A + q];
      harmonics(Y, d, L);
      for (int c = 0; c < nco; ++c) a[c] += dens * W[p] * Y[c];
    }
    // P holds angular integrals per node, so w[k] is not applied here although e has it. Shells
    // outside the range stay zero, so the parts of several ranges can be added.
    for (int c = 0; c < nco; ++c) P[(int64_t{A} * nco + c) * n + k] = a[c];
  }
  *E = e;
  arena_free(f);
}

void atpart_intw(const double* F, const double* coords, double* out, const double* xyz, const double* W,
                 const double* w, double s, const int32_t* N, int m, int nrad, int n, int natoms, int start,
                 int count) {
  const Tables t{coords, m, nrad, n, 0, natoms, s};
  double* f = arena_alloc<double>(natoms + 1);
  walk(N, n, start, count, [&](int, int k, int i, int64_t p) {
    all_values(f, F, t, xyz + 3 * p);
    const double S = weight_sum(f, natoms, 0);
    // Shell i lies at node k of atom A, and with lF = 0 entry i of the table is that node's value,
    // so the numerator needs no interpolation.
    out[p] = (S > 0.0 ? F[i] / S : 1.0) * W[p] * w[k];
  });
  arena_free(f);
}

void atpart_intw0(const double* coords, double* Wt, const double* xyz, const double* W, const double* w,
                  const int32_t* N, int n, int natoms, int start, int count) {
  double* b = arena_alloc<double>(natoms + 1);
  walk(N, n, start, count, [&](int A, int k, int, int64_t p) {
    wnpolyn(b, xyz + 3 * p, coords, 3, natoms);
    Wt[p] = b[A] * W[p] * w[k];
  });
  arena_free(b);
}

void atpart_intf(double* E, double* G, const double* F, const double* coords, const double* rho, const double* xyz,
                 double s, const double* Wt, const int32_t* N, int m, int nrad, int n, int sq, int kl, int lF,
                 int natoms, int start, int count) {
  const Tables t{coords, m, nrad, n, lF, natoms, s};
  if (G != nullptr) clear(G, natoms * t.stride());
  double* f = arena_alloc<double>(natoms + 1);
  double e = 0.0;
  walk(N, n, start, count, [&](int, int, int, int64_t p) {
    const double* x = xyz + 3 * p;
    all_values(f, F, t, x);
    const double S = weight_sum(f, natoms, sq);
    const double r = rho[p];
    double u, g;
    if (kl == 1) {
      // For r <= 0 the terms in r are dropped and u = S remains. With r > 0 and S <= 0 the
      // logarithm has no finite value, so the point adds neither value nor slope.
      if (r <= 0.0) {
        u = S;
        g = 1.0;
      } else if (S <= 0.0) {
        u = 0.0;
        g = 0.0;
      } else {
        u = S - r - r * std::log(S / r);
        g = 1.0 - r / S;
      }
    } else {
      g = S - r;
      u = 0.5 * g * g;
    }
    e += Wt[p] * u;
    if (G != nullptr)
      for (int B = 0; B < natoms; ++B) add_derivative(sq ? 2.0 * f[B] * Wt[p] * g : Wt[p] * g, G, t, x, B);
  });
  *E = e;
  arena_free(f);
}

void atpart_intg(double* Hv, const double* F, const double* V, const double* coords, const double* rho,
                 const double* xyz, double s, const double* Wt, const int32_t* N, int m, int nrad, int n, int sq,
                 int kl, int lF, int natoms, int start, int count) {
  const Tables t{coords, m, nrad, n, lF, natoms, s};
  clear(Hv, natoms * t.stride());
  double* f = arena_alloc<double>(2 * int64_t{natoms} + 1);
  double* v = f + natoms;
  walk(N, n, start, count, [&](int, int, int, int64_t p) {
    const double* x = xyz + 3 * p;
    all_values(f, F, t, x);
    all_values(v, V, t, x);
    const double S = weight_sum(f, natoms, sq);
    double sv = 0.0;
    // Change of S along V; c2 and c1 below are the second derivative of u in S and the first
    // derivative times the weight.
    for (int B = 0; B < natoms; ++B) sv += sq ? 2.0 * f[B] * v[B] : v[B];
    const double r = rho[p];
    double c1, c2;
    if (kl == 1) {
      if (r <= 0.0) {
        c2 = 1.0;
        c1 = Wt[p];
      } else if (S <= 0.0) {
        c2 = 1.0 / r;
        c1 = 0.0;
      } else {
        c2 = r / (S * S);
        c1 = (1.0 - r / S) * Wt[p];
      }
    } else {
      c2 = 1.0;
      c1 = (S - r) * Wt[p];
    }
    const double h = sv * Wt[p] * c2;
    // The second term comes from the factor 2 f_B in the gradient changing along V. Without sq S
    // is linear in the tables and that term is absent, so c1 drops out.
    for (int B = 0; B < natoms; ++B) add_derivative(sq ? 2.0 * (h * f[B] + c1 * v[B]) : h, Hv, t, x, B);
  });
  arena_free(f);
}

void atpart_inth(double* H, const double* rho, const double* W, const double* w, const int32_t* N, int n, int sq,
                 int kl, int lF, int natoms, int start, int count) {
  const int nc = components(lF);
  clear(H, int64_t{natoms} * nc * n);
  int64_t p = 0;
  for (int i = start; i < start + count; ++i) {
    if (N[i] <= 0) continue;
    const int A = i / n, k = i % n;
    double g = 0.0;
    for (int j = 0; j < N[i]; ++j, ++p) {
      // Curvature of u taken at S = rho, as if one atom held the density: 1 / rho or 1 without sq,
      // and with sq multiplied by (2 f)^2 = 4 rho, which gives 4 or 4 rho. It needs no F, so the
      // diagonal can be formed before any fit.
      double c = 1.0;
      if (kl == 1)
        c = sq ? 4.0 : (rho[p] > 0.0 ? 1.0 / rho[p] : 1.0);
      else if (sq)
        c = 4.0 * rho[p];
      g += W[p] * c;
    }
    for (int c = 0; c < nc; ++c) H[(int64_t{A} * nc + c) * n + k] = w[k] * g;
  }
}

void atpart_intfqr(double* mu, const double* F, const double* V, const double* coords, const double* rho,
                   const double* xyz, double s, const double* W, const double* w, const int32_t* N, int m, int nrad,
                   int n, int sq, int lF, int natoms, int start, int count) {
  const Tables t{coords, m, nrad, n, lF, natoms, s};
  clear(mu, 3 * int64_t{natoms});
  double* f = arena_alloc<double>(2 * int64_t{natoms} + 1);
  double* v = f + natoms;
  walk(N, n, start, count, [&](int A, int k, int, int64_t p) {
    const double* x = xyz + 3 * p;
    all_values(f, F, t, x);
    const double S = weight_sum(f, natoms, sq);
    double e;
    if (V == nullptr) {
      // Without V, e is the share of the shell's own atom. W w[k] contains no cell weight, so the
      // share does the partitioning, and where S <= 0 it is 1.
      e = S > 0.0 ? (sq ? f[A] * f[A] : f[A]) / S : 1.0;
    } else if (S <= 0.0) {
      e = 0.0;
    } else {
      all_values(v, V, t, x);
      double sv = 0.0;
      for (int B = 0; B < natoms; ++B) sv += sq ? 2.0 * f[B] * v[B] : v[B];
      // Quotient rule for the share along V. Without sq, f_A = 1, S = 2, v_A = 1 and sv = 1 give
      // (1 - 0.5) / 2 = 0.25.
      e = sq ? (2.0 * f[A] * v[A] - f[A] * f[A] * sv / S) / S : (v[A] - f[A] * sv / S) / S;
    }
    const double c = e * rho[p] * W[p] * w[k];
    for (int q = 0; q < 3; ++q) mu[3 * A + q] += c * (x[q] - coords[3 * A + q]);
  });
  arena_free(f);
}

void atpart_intgqr(double* G, const double* F, const double* c, const double* coords, const double* rho,
                   const double* xyz, double s, const double* W, const double* w, const int32_t* N, int m, int nrad,
                   int n, int sq, int lF, int natoms, int start, int count) {
  const Tables t{coords, m, nrad, n, lF, natoms, s};
  clear(G, natoms * t.stride());
  double* f = arena_alloc<double>(natoms + 1);
  walk(N, n, start, count, [&](int A, int k, int, int64_t p) {
    const double* x = xyz + 3 * p;
    all_values(f, F, t, x);
    const double S = weight_sum(f, natoms, sq);
    if (S <= 0.0) return;
    double o = 0.0;
    // Folds c into one number per point, so the result is the sum of c times the derivative of mu.
    // With c = mu that is the gradient of |mu|^2 / 2; with c the change of mu along V it is the
    // Gauss-Newton product.
    for (int q = 0; q < 3; ++q) o += (x[q] - coords[3 * A + q]) * c[3 * A + q];
    o *= rho[p] * W[p] * w[k];
    const double a = o / S;
    const double b = -(sq ? f[A] * f[A] : f[A]) / (S * S) * o;
    for (int B = 0; B < natoms; ++B) {
      // d(f_A / S) / df_B is -f_A / S^2 for every B, with 1 / S added for B = A; with sq the same
      // holds for the squares, followed by the factor 2 f_B.
      double coef = B == A ? a + b : b;
      if (sq) coef *= 2.0 * f[B];
      add_derivative(coef, G, t, x, B);
    }
  });
  arena_free(f);
}

void atpart_s1grid(double* out, const double* coords, const double* r, const int32_t* N1, const int32_t* N2, int n,
                   int natoms, int start, int count) {
  clear(out, int64_t{natoms} * n);
  int most = 1;
  for (int i = start; i < start + count; ++i) most = std::max(most, std::max(N1[i], N2[i]));
  double* b = arena_alloc<double>(natoms + 4 * int64_t{most} + 9);
  double* pts = b + natoms;
  double* wts = pts + 3 * int64_t{most};
  double* axes = wts + most;
  for (int i = start; i < start + count; ++i) {
    const int A = i / n, k = i % n;
    // The axes belong to the atom, so they are rebuilt at its first shell and also at start, which
    // may fall in the middle of an atom.
    if (i == start || k == 0) grid_axes(axes, coords, A, natoms, 0.0);
    double sum = 0.0;
    for (int pass = 0; pass < 2; ++pass) {
      const int np = pass == 0 ? N1[i] : N2[i];
      angq(pts, wts, coords + 3 * A, axes, np, r[k], kQuarterPi);
      for (int p = 0; p < np; ++p) {
        wnpolyn(b, pts + 3 * p, coords, 3, natoms);
        // Subtracts the second grid from the first, so out[i] is the difference between the two
        // angular sums of the cell weight on this shell; no radial weight enters.
        sum += (pass == 0 ? 1.0 : -1.0) * b[A] * wts[p];
      }
    }
    out[i] = sum;
  }
  arena_free(b);
}

void atpart_sngrid(double* out, const double* coords, const double* r, const double* w, const double* norm,
                   const int32_t* N1, double s, const int32_t* N2, int m, int nrad, int n, int nsh, int natoms,
                   int start, int count) {
  clear(out, int64_t{natoms} * nsh);
  const int64_t T = int64_t{natoms} * n;
  int most = 1;
  for (int i = start; i < start + count; ++i) most = std::max(most, std::max(N1[i], N2[i]));
  double* M = arena_alloc<double>(2 * T + natoms + 4 * int64_t{most} + 9);
  double* M1 = M + T;
  double* b = M1 + T;
  double* pts = b + natoms;
  double* wts = pts + 3 * int64_t{most};
  double* axes = wts + most;
  clear(M, T);
  for (int i = start; i < start + count; ++i) {
    // Shells are counted with nsh per atom, the tables with n nodes per atom; the two need not be
    // equal.
    const int A = i / nsh, k = i % nsh;
    if (i == start || k == 0) grid_axes(axes, coords, A, natoms, 0.0);
    clear(M1, T);
    for (int pass = 0; pass < 2; ++pass) {
      const int np = pass == 0 ? N1[i] : N2[i];
      angq(pts, wts, coords + 3 * A, axes, np, r[k], kQuarterPi);
      for (int p = 0; p < np; ++p) {
        wnpolyn(b, pts + 3 * p, coords, 3, natoms);
        const double c = (pass == 0 ? 1.0 : -1.0) * b[A] * wts[p] * w[k];
        // M1 collects, for one shell, the difference between the two angular grids in the integral
        // of each atom's spherical interpolation functions, here with the radial weight.
        for (int B = 0; B < natoms; ++B) atpart_g(&c, M1 + int64_t{B} * n, pts + 3 * p, coords + 3 * B, m, nrad, s, n, 0);
      }
    }
    double largest = 0.0;
    for (int64_t e = 0; e < T; ++e) {
      M[e] += M1[e];
      // The largest difference of one shell relative to the norm of its node; norm needs n nonzero
      // entries. M keeps the signed sum, so errors of different shells can cancel there but not in
      // out.
      largest = std::max(largest, std::fabs(M1[e] / norm[e % n]));
    }
    out[i] = largest;
  }
  for (int64_t e = 0; e < T; ++e) M[e] /= norm[e % n];
  if (master) {
    std::printf("S:\n");
    prmat(M, n, natoms, 0);
  }
  arena_free(M);
}

}  // namespace qv
