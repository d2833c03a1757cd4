// Difference checks of the model grid's gradients, for a developer who
// changes them: am_wxgrid_test moves each atom coordinate by +-0.001,
// rebuilds the grid of the same sphere sizes and compares the central
// difference of sum_j (dw_j w_j + dxyz_j . r_j) with am_wxgrid (the rebuilt
// grids turn their axes, which am_wxgrid leaves out, so only moves that turn
// no axes, such as along a diatomic's bond, agree); am_Vxgrid_test holds the
// grid fixed and compares the derivatives of E + D2.H + D4.V by the atom and
// point coordinates (steps +-1e-4) with am_Vxgrid's centre gradient and
// dxyz. Both print one line per coordinate, flushed, and return the largest
// deviation so that a test can hold it to a bound. Nothing in a run calls them.
//
// Tests: tests/models/am/am_model_grid_test.cpp.
#include <cmath>
#include <cstdio>
#include <vector>

#include "models/am/integrals/am_shells.hpp"
#include "models/am/scf/am_grid_terms.hpp"
#include "models/am/scf/am_model_grid.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

namespace {

// E + D2.H + D4.V (full sums) of the grid terms over the given points.
double grid_total(const double* D2, const double* D4, const double* w, const double* xyz, const double* coords,
                  const AmEl* atoms, const FunctionalDescriptor* f, int N, long n_g, int n) {
  const int64_t nh = packed_size(n);
  std::vector<double> H(nh, 0.0), V(packed_size(nh), 0.0);
  double E = 0.0;
  am_Vgrid(&E, H.data(), V.data(), w, xyz, coords, atoms, f, N, n_g);
  return E + trace(H.data(), D2, n, kStorePacked, kStorePacked) + trace4(V.data(), D4, n);
}

}  // namespace

double am_wxgrid_test(const double* dw, const double* dxyz, const int* counts, const double* coords, int nr, int N,
                      double R) {
  const long n_g = am_grid_size(counts, nr, N);
  std::vector<double> G(3 * static_cast<size_t>(N), 0.0), c(coords, coords + 3 * N), w(n_g), xyz(3 * n_g);
  am_wxgrid(G.data(), dw, dxyz, counts, coords, nr, R, N);
  auto sum = [&] {
    am_wgrid(w.data(), xyz.data(), counts, c.data(), nr, N, R);
    double f = 0.0;
    for (long j = 0; j < n_g; ++j) f += w[j] * dw[j];
    for (long j = 0; j < 3 * n_g; ++j) f += xyz[j] * dxyz[j];
    return f;
  };
  constexpr double h = 0.001;
  double worst = 0.0;
  for (int i = 0; i < 3 * N; ++i) {
    const double x = c[i];
    c[i] = x + h;
    const double fp = sum();
    c[i] = x - h;
    const double fm = sum();
    c[i] = x;
    const double dev = G[i] - (fp - fm) / (2.0 * h);
    std::printf("g(%2d)=%10.7lf (%10.7lf)\n", i, G[i], dev);
    std::fflush(stdout);
    worst = std::fmax(worst, std::fabs(dev));
  }
  return worst;
}

double am_Vxgrid_test(const double* D2, const double* D4, const double* w, const double* xyz, const double* coords,
                      const AmEl* atoms, const FunctionalDescriptor* f, int N, long n_g) {
  int n = 0;
  for (int a = 0; a < N; ++a) n += am::set_size(atoms[a], 0) + am::set_size(atoms[a], 1);
  std::printf("N=%d Nr=%d Nw=%ld\n", n, N, n_g);
  std::vector<double> c(coords, coords + 3 * N), p(xyz, xyz + 3 * n_g);
  const double E = grid_total(D2, D4, w, xyz, coords, atoms, f, N, n_g, n);
  std::printf("E=%12.8lf\n", E);
  std::vector<double> dw(n_g), dxyz(3 * n_g), G(3 * static_cast<size_t>(N), 0.0);
  am_Vxgrid(dw.data(), dxyz.data(), G.data(), D2, D4, w, xyz, coords, atoms, f, N, n_g);
  double Ew = 0.0;
  for (long j = 0; j < n_g; ++j) Ew += w[j] * dw[j];
  std::printf("E=%12.8lf\n", Ew);
  double worst = std::fabs(Ew - E);
  constexpr double h = 1e-4;
  auto derivative = [&](double* x) {
    const double x0 = *x;
    *x = x0 + h;
    const double ep = grid_total(D2, D4, w, p.data(), c.data(), atoms, f, N, n_g, n);
    *x = x0 - h;
    const double em = grid_total(D2, D4, w, p.data(), c.data(), atoms, f, N, n_g, n);
    *x = x0;
    return (ep - em) / (2.0 * h);
  };
  static constexpr char kAxis[] = "xyz";
  for (int i = 0; i < 3 * N; ++i) {
    const double dev = G[i] - derivative(&c[i]);
    std::printf("g%c(%2d)=%10.7lf (%10.7lf)\n", kAxis[i % 3], i / 3, G[i], dev);
    std::fflush(stdout);
    worst = std::fmax(worst, std::fabs(dev));
  }
  for (long i = 0; i < 3 * n_g; ++i) {
    const double dev = dxyz[i] - derivative(&p[i]);
    std::printf("%c(%4ld)=%12.7lf v=%12.9lf (%12.9lf)\n", kAxis[i % 3], i / 3, p[i], dxyz[i], dev);
    std::fflush(stdout);
    worst = std::fmax(worst, std::fabs(dev));
  }
  return worst;
}

}  // namespace qv
