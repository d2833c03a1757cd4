// The model grid and the AM basis at points.
#include "models/am/scf/am_model_grid.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "dft/grids/cell_weights.hpp"
#include "dft/grids/lebedev.hpp"
#include "dft/grids/placement.hpp"
#include "dft/grids/radial.hpp"
#include "integrals/harmonics/harmonic_values.hpp"
#include "models/am/integrals/am_shells.hpp"

namespace qv {

namespace {

// Sizing, weights and gradient all pass this one order to the partition functions; if they
// differed, am_wxgrid would differentiate another grid than am_wgrid builds.
constexpr int kPartitionOrder = 4;
// Trial orders run 17, 23, 29 and so on up to the largest Lebedev degree.
constexpr int kFirstOrder = 17, kOrderStep = 6;

int value_width(int order) { return order == 0 ? 1 : order == 1 ? 4 : 10; }

// One shell's sphere: points, radial-angular weights (4 pi r^2 dr v).
void shell_sphere(std::vector<double>& pts, std::vector<double>& wts, const double* centre, const double* axes,
                  int n, int m, int nr, double R) {
  double r = 0.0, dr = 0.0;
  radq(&r, &dr, nr, m, R);
  pts.resize(3 * static_cast<size_t>(n));
  wts.resize(static_cast<size_t>(n));
  // The radial factor r^2 dr goes in as one scale, so wts depends on the shell and not on where
  // the atoms are.
  angq(pts.data(), wts.data(), centre, axes, n, r, r * r * dr);
}

}  // namespace

// Each function is an angular part S times a contracted Gaussian R(r^2), joined by the product
// rule. An empty set returns with out untouched.
void am_bfval(double* out, const double* point, const double* centre, AmEl el, int set, int order) {
  const int L = am::set_lmax(el, set);
  if (L < 0) return;
  const int c = value_width(order);
  double d[3] = {point[0] - centre[0], point[1] - centre[1], point[2] - centre[2]};
  const double r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  // At order 2 each function takes 10 values, so S holds 100 functions, enough up to L = 9. The
  // displacement must be in w[1..3] before the harmonics are evaluated.
  double S[1000], w[220] = {};
  w[1] = d[0];
  w[2] = d[1];
  w[3] = d[2];
  if (order == 0) shval0(S, w, L);
  else if (order == 1) shval1(S, w, L);
  else shval2(S, w, L);
  const int64_t coef = set == 0 ? amd::kCo : amd::kCv;
  for (int l = 0; l <= L; ++l) {
    double Rv = 0.0, R1 = 0.0, R2 = 0.0;
    const int np = am::prim_count(el, l);
    for (int j = 0; j < np; ++j) {
      // Steps of 256 per l and 8 per primitive leave room for 32 primitives in each l.
      const double a = amd::get_d(el, amd::kAlpha + 256 * l + 8 * j);
      const double cj = amd::get_d(el, coef + 256 * l + 8 * j) * std::exp(-a * r2);
      Rv += cj;
      // R1 and R2 leave out the displacement: dR/dx = R1 x, and d2R/dxdy = R2 x y.
      R1 += -2.0 * a * cj;
      R2 += 4.0 * a * a * cj;
    }
    // Functions of one l are contiguous, for example k = 4..8 for l = 2, and share one radial
    // part.
    for (int k = l * l; k < (l + 1) * (l + 1); ++k) {
      const double* s = S + static_cast<int64_t>(c) * k;
      double* f = out + static_cast<int64_t>(c) * k;
      f[0] = s[0] * Rv;
      if (order == 0) continue;
      for (int a = 0; a < 3; ++a) f[1 + a] = Rv * s[1 + a] + R1 * d[a] * s[0];
      if (order == 1) continue;
      // Second derivatives in the order xx, yy, zz, xy, xz, yz.
      constexpr int ia[6] = {0, 1, 2, 0, 0, 1}, ib[6] = {0, 1, 2, 1, 2, 2};
      for (int q = 0; q < 6; ++q) {
        const int a = ia[q], b = ib[q];
        // The lone R1 term comes from differentiating the factor d[a] in R1 d[a], so it appears
        // only for xx, yy and zz.
        f[4 + q] = Rv * s[4 + q] + R1 * (d[a] * s[1 + b] + d[b] * s[1 + a]) +
                   s[0] * ((a == b ? R1 : 0.0) + R2 * d[a] * d[b]);
      }
    }
  }
}

void am_fnval(double* occ, double* virt, const double* point, const double* coords, const AmEl* atoms, int order,
              int N) {
  const int c = value_width(order);
  int64_t oo = 0, ov = 0;
  for (int a = 0; a < N; ++a) {
    if (occ != nullptr) am_bfval(occ + oo, point, coords + 3 * a, atoms[a], 0, order);
    if (virt != nullptr) am_bfval(virt + ov, point, coords + 3 * a, atoms[a], 1, order);
    // Offsets count doubles, not functions: four functions at order 1 advance by 16.
    oo += static_cast<int64_t>(c) * am::set_size(atoms[a], 0);
    ov += static_cast<int64_t>(c) * am::set_size(atoms[a], 1);
  }
}

// Expects one value per function, as am_fnval gives at order 0.
void add_f2n(double* y, const double* x, int n, double a) {
  for (int i = 0; i < n; ++i) y[i] += a * x[i] * x[i];
}

void am_ngrid(int* counts, const double* coords, const AmEl* atoms, int nr, int N, double tol, double R) {
  int no = 0;
  for (int a = 0; a < N; ++a) no += am::set_size(atoms[a], 0);
  std::vector<double> I(no), Iprev(no), phi(no), P(N), pts, wts;
  for (int h = 0; h < N; ++h) {
    double axes[9];
    grid_axes(axes, coords, h, N, 0.0);
    for (int m = 0; m < nr; ++m) {
      // Starting from zero lets a shell whose integrals are all within tol stop at the first
      // order.
      std::fill(Iprev.begin(), Iprev.end(), 0.0);
      int o = kFirstOrder, chosen = kLebedevMaxDegree;
      for (; o <= kLebedevMaxDegree; o += kOrderStep) {
        const int n = nsphere(o);
        shell_sphere(pts, wts, coords + 3 * h, axes, n, m, nr, R);
        std::fill(I.begin(), I.end(), 0.0);
        for (int j = 0; j < n; ++j) {
          wnpolyn(P.data(), pts.data() + 3 * j, coords, kPartitionOrder, N);
          am_fnval(phi.data(), nullptr, pts.data() + 3 * j, coords, atoms, 0, N);
          add_f2n(I.data(), phi.data(), no, wts[j] * P[h]);
        }
        double change = 0.0;
        for (int k = 0; k < no; ++k) change = std::max(change, std::fabs(Iprev[k] - I[k]));
        if (change <= tol) {
          // Agreement at o means the order before it was already good enough, so that one is kept:
          // stopping at 29 gives 23, while stopping at 23 or 17 gives 17.
          chosen = std::max(o, kFirstOrder + kOrderStep) - kOrderStep;
          break;
        }
        std::swap(I, Iprev);
      }
      // The table stores point counts, not orders; the other routines pass them straight to
      // shell_sphere.
      counts[static_cast<int64_t>(h) * nr + m] = nsphere(chosen);
    }
  }
}

long am_grid_size(const int* counts, int nr, int N) {
  long n = 0;
  for (int64_t i = 0; i < static_cast<int64_t>(nr) * N; ++i) n += counts[i];
  return n;
}

void am_wgrid(double* w, double* xyz, const int* counts, const double* coords, int nr, int N, double R) {
  std::vector<double> P(N), pts, wts;
  int64_t at = 0;
  for (int h = 0; h < N; ++h) {
    double axes[9];
    grid_axes(axes, coords, h, N, 0.0);
    for (int m = 0; m < nr; ++m) {
      const int n = counts[static_cast<int64_t>(h) * nr + m];
      shell_sphere(pts, wts, coords + 3 * h, axes, n, m, nr, R);
      // The running index at fixes the point order that am_wxgrid must repeat, since dw and dxyz
      // are matched to points by position alone.
      for (int j = 0; j < n; ++j, ++at) {
        wnpolyn(P.data(), pts.data() + 3 * j, coords, kPartitionOrder, N);
        w[at] = wts[j] * P[h];
        for (int a = 0; a < 3; ++a) xyz[3 * at + a] = pts[3 * j + a];
      }
    }
  }
}

// Adds into G, so the caller sets its starting value.
void am_wxgrid(double* G, const double* dw, const double* dxyz, const int* counts, const double* coords, int nr,
               double R, int N) {
  std::vector<double> g(3 * static_cast<size_t>(N)), pts, wts;
  int64_t at = 0;
  for (int h = 0; h < N; ++h) {
    double axes[9];
    grid_axes(axes, coords, h, N, 0.0);
    for (int m = 0; m < nr; ++m) {
      const int n = counts[static_cast<int64_t>(h) * nr + m];
      shell_sphere(pts, wts, coords + 3 * h, axes, n, m, nr, R);
      for (int j = 0; j < n; ++j, ++at) {
        double Ph = 0.0, gP[3];
        wx1polyn(&Ph, gP, g.data(), pts.data() + 3 * j, coords, kPartitionOrder, h, N);
        const double c = dw[at] * wts[j];
        // g carries the change of atom h's partition weight with every atom's position.
        for (int i = 0; i < 3 * N; ++i) G[i] += c * g[i];
        // Points ride rigidly with atom h, so the derivatives by the point itself, both dxyz and
        // the weight's gP, go to that atom alone.
        for (int a = 0; a < 3; ++a) G[3 * h + a] += dxyz[3 * at + a] + c * gP[a];
      }
    }
  }
}

}  // namespace qv
