// dE_xc/dR = sum_p (w df/dR + f dw/dR) on a fitted density: the density
// derivatives from the fit functions moving with their atoms (point held
// fixed), the own atom's entries from translational invariance, the weight
// derivatives from the analytic or the fitted-atom partition.
// Tests: tests/dft/grids/fitted_xc_test.cpp, grid_xc_mpi_test.cpp.
#include "dft/grids/fitted_xc_derivatives.hpp"

#include "control/runtime/arena.hpp"
#include "control/runtime/message.hpp"
#include "control/runtime/process.hpp"
#include "control/runtime/timer.hpp"
#include "dft/functionals/point_evaluator.hpp"
#include "dft/grids/basis_values.hpp"
#include "dft/grids/fitted_kernels.hpp"
#include "dft/grids/gradient_transforms.hpp"
#include "dft/grids/grid_parameters.hpp"
#include "dft/grids/grid_walk.hpp"
#include "dft/grids/partition.hpp"
#include "dft/grids/placement.hpp"
#include "dft/grids/radial.hpp"
#include "dft/grids/weight_kernels.hpp"
#include "dft/grids/xc_kernels.hpp"
#include "dft/grids/xc_walk.hpp"
#include "molecule/molecule_basis/basis_queries.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

namespace {

constexpr const char* kTimer = "Ex. - Corr.  Gradient";

// The fine-grid walk of the derivative drivers: visit(w, dw, L, own, nv)
// per point of this process, with the weight and its list-ordered gradient
// (own entries filled) and the fit values (stride nc) in s.
template <class Visit>
void derivative_walk(const MoleculeBlock* molecule, BasisBlock* fit, const GridBlock* grid, const double* partition,
                     int nc, XcWalk& s, double* dw, Visit visit) {
  const int natom = grid->natom;
  const double* xyz = molecule->xyz;
  if (grid->type < 0) {
    amin_bn(s.widths, fit);
    grid_cr(s.widths, s.widths, &s.power, natom, grid->accuracy[0]);
  }
  for (int i = 0; i < natom; ++i)
    for (int j = 0; j < grid->nr[i]; ++j) {
      const int n = grid->shell[i][2 * j];
      double rad, wr;
      radq(&rad, &wr, grid->nr[i], j, grid->rscale[i]);
      int32_t own = 0;
      const int L = grid_nadj(s.list, &own, xyz, fit->r2max, i, natom, rad);
      angq(s.pts, s.wts, xyz + 3 * int64_t{i}, grid->axes + 9 * int64_t{i}, n, rad, rad * rad * wr);
      for (int k = Iproc; k < n; k += Nproc) {
        const double* P = s.pts + 3 * k;
        const int nv = nc == 4 ? bfval1(fit, P, s.list, s.values, s.index, s.offs)
                               : bfval2(fit, P, s.list, s.values, s.index, s.offs);
        double w = s.wts[k];
        clear(dw, 3 * int64_t{L}, 0.0);
        if (grid->type < 0) apfe(&w, dw, nullptr, s.widths, P, xyz, s.power, s.list, own, L, 1);
        else apfa(&w, dw, nullptr, partition, s.values, s.index, s.offs, own, nc, L, 1);
        gtr1(dw, 1, own, L);
        visit(w, L, own, nv);
      }
    }
}

}  // namespace

void gridEax(const MoleculeBlock* molecule, BasisBlock* fitbasis, const GridBlock* grid, const double* ca,
             const double* cb, const double* atd, double* grad, FunctionalDescriptor functional, int nvec, int closed) {
  const int g = xc_level("gridEax", &functional);
  timer(kTimer, '-');
  const int natom = grid->natom, nfit = fitbasis->nbf, nc = g != 0 ? 10 : 4;
  const int64_t nd = int64_t{nvec > 0 ? nvec : 0} * nfit, N3 = 3 * int64_t{natom}, ng = N3 * (nvec > 0 ? nvec : 0);
  const bool open = closed == 0;
  double* rx = nullptr;
  if (!master) {
    rx = arena_alloc<double>(2 * nd + nfit + ng + 1);
    grad = rx + 2 * nd + nfit;
    clear(grad, ng, 0.0);
  }
  const double* dA = xc_shared(ca, nd, rx);
  const double* dB = xc_shared(cb, nd, master ? nullptr : rx + nd);
  const double* dT = xc_shared(atd, nfit, master ? nullptr : rx + 2 * nd);
  bfsiz(fitbasis, grid->cutoff[0]);
  XcWalk s = xc_walk_take(natom, nfit, nc);
  double* dw = arena_alloc<double>(2 * kDensityBlock * N3 + 2 * N3 + 1);
  double* ba = dw + N3;
  double* bb = ba + kDensityBlock * N3;
  double* de = bb + kDensityBlock * N3;
  clear(ba, 2 * kDensityBlock * N3, 0.0);
  double* higher[kGgaHigherCount] = {};
  derivative_walk(molecule, fitbasis, grid, dT, nc, s, dw, [&](double w, int L, int own, int nv) {
    for (int v = 0; v < nvec; ++v) {
      double ua[kDensityBlock] = {}, ub[kDensityBlock] = {}, ex[3], v1a[4], v1b[4];
      grid_d1a(ua, ba, dA + v * int64_t{nfit}, s.values, s.index, s.offs, nc, L, g);
      if (open) grid_d1a(ub, bb, dB + v * int64_t{nfit}, s.values, s.index, s.offs, nc, L, g);
      GGA(ex, v1a, v1b, higher, ua, open ? ub : ua, &functional, 1);
      exc1(de, ba, open ? bb : ba, v1a, v1b, 3 * L, g);
      gtr1(de, 1, own, L);
      grid_we1(grad + v * N3, s.list, dw, de, L, w, ex[0] + ex[1] + ex[2]);
    }
    (void)nv;
  });
  mpi_message(grad, ng, kMsgDouble, 0, '+');
  arena_free(rx != nullptr ? static_cast<void*>(rx) : s.block);
  timer(kTimer, '+');
}

void gridED2ax(const MoleculeBlock* molecule, BasisBlock* fitbasis, const GridBlock* grid, const double* ca,
               const double* cb, const double* c0, double* grad, FunctionalDescriptor functional, int closed) {
  const int g = xc_level("gridED2ax", &functional);
  timer(kTimer, '-');
  const int natom = grid->natom, nfit = fitbasis->nbf, nc = g != 0 ? 10 : 4;
  const int order = functional.variant == 1 ? 1 : 2;
  const int64_t N3 = 3 * int64_t{natom};
  const bool open = closed == 0;
  double* rx = nullptr;
  if (!master) {
    rx = arena_alloc<double>(3 * int64_t{nfit} + N3 + 1);
    grad = rx + 3 * int64_t{nfit};
    clear(grad, N3, 0.0);
  }
  const double* dA = xc_shared(ca, nfit, rx);
  const double* dB = xc_shared(cb, nfit, master ? nullptr : rx + nfit);
  const double* d0 = xc_shared(c0, nfit, master ? nullptr : rx + 2 * int64_t{nfit});
  bfsiz(fitbasis, grid->cutoff[0]);
  XcWalk s = xc_walk_take(natom, nfit, nc);
  double* dw = arena_alloc<double>(3 * kDensityBlock * N3 + 3 * N3 + 1);
  double* b0 = dw + N3;
  double* ba = b0 + kDensityBlock * N3;
  double* bb = ba + kDensityBlock * N3;
  double* de = bb + kDensityBlock * N3;
  double* d0e = de + N3;
  clear(b0, 3 * kDensityBlock * N3, 0.0);
  double v2[36], v3[120];
  double* higher[kGgaHigherCount] = {v2, v2 + 10, v2 + 26, v3, v3 + 20, v3 + 60, v3 + 100};
  derivative_walk(molecule, fitbasis, grid, d0, nc, s, dw, [&](double w, int L, int own, int nv) {
    double u0[kDensityBlock] = {}, ua[kDensityBlock] = {}, ub[kDensityBlock] = {}, ex[3], v1a[4], v1b[4];
    grid_d1a(u0, b0, d0, s.values, s.index, s.offs, nc, L, g);
    grid_d1a(ua, ba, dA, s.values, s.index, s.offs, nc, L, g);
    if (open) grid_d1a(ub, bb, dB, s.values, s.index, s.offs, nc, L, g);
    GGA(ex, v1a, v1b, higher, u0, u0, &functional, order + 1);
    double p, q1a[4], q1b[4], q0a[4], q0b[4];
    v1d2xc(&p, q1a, q1b, q0a, q0b, v1a, v1b, v2, v2 + 10, v2 + 26, v3, v3 + 20, v3 + 60, v3 + 100, ua, open ? ub : ua,
           g, order);
    const int m = 3 * L;
    exc1(de, ba, open ? bb : ba, q1a, q1b, m, g);
    exc1(d0e, b0, b0, q0a, q0b, m, g);
    add(de, d0e, m, 1.0);
    gtr1(de, 1, own, L);
    grid_we1(grad, s.list, dw, de, L, w, ex[0] + ex[1] + ex[2] + p);
    (void)nv;
  });
  mpi_message(grad, N3, kMsgDouble, 0, '+');
  arena_free(rx != nullptr ? static_cast<void*>(rx) : s.block);
  timer(kTimer, '+');
}

}  // namespace qv
