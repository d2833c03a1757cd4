// Exchange-correlation integration on a fitted density. Points are divided
// among processes (p, p + Nproc, ... of every sphere) and summed on the
// master, except for the kernel matrix, whose columns are divided instead:
// every process walks every point and accumulates only its own columns,
// which are then sent to the master.
// Tests: tests/dft/grids/fitted_xc_test.cpp, grid_xc_mpi_test.cpp.
#include "dft/grids/fitted_xc.hpp"

#include <cstring>
#include <vector>

#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/timer.hpp"
#include "dft/xc/point_evaluator.hpp"
#include "dft/grids/basis_values.hpp"
#include "dft/grids/fit_values_kept.hpp"
#include "dft/grids/fitted_kernels.hpp"
#include "dft/grids/grid_parameters.hpp"
#include "dft/grids/grid_walk.hpp"
#include "dft/grids/partition.hpp"
#include "dft/grids/placement.hpp"
#include "dft/grids/radial.hpp"
#include "dft/grids/xc_kernels.hpp"
#include "dft/grids/xc_walk.hpp"
#include "molecule/molecule_basis/basis_queries.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

namespace {

constexpr const char* kIntegration = "Numerical Integration";

// The most points of grid entry e a process visits.
int64_t walk_points(const GridBlock* grid, int e) { return grid->ngrid[e] / Nproc + grid->nshell; }

// Walks the points of this process over the grid `fine` selects and calls
// visit(w, v, t) with the point's weight from W, the fit values (kept from
// the last walk over the same points where they can be) and the number t of
// the visited point.
template <class Visit>
void walk(const MoleculeBlock* molecule, BasisBlock* fit, const GridBlock* grid, const double* W, int e, int g,
          XcWalk& s, Visit visit) {
  fit_kept_start(fit, g, e, walk_points(grid, e));
  int64_t t = 0;
  xc_walk_points(molecule->xyz, fit->r2max, grid, e, s, [&](int, const double* P, double, int64_t k, int, int) {
    const double w = W[k];
    if (w == 0.0) return;
    const FitPointValues v = fit_kept_values(fit, P, s, g, t);
    visit(w, v, t++);
  });
}

// The parts of GGA's higher blocks a response walk reads: vxc1 the second
// derivatives (v2aa, v2ab, v2bb at 0, 10, 26 of v2), vxc2 the third (v3aaa,
// v3aab, v3abb, v3bbb at 0, 20, 60, 100 of v3), of a local functional the
// first element of each. Only these are kept per point: the kept blocks are
// read from memory at every point of every later call.
struct Span {
  int at, n;
};
int kept_spans(bool third, int g, Span* spans) {
  if (g != 0) {
    spans[0] = third ? Span{0, 120} : Span{0, 36};
    return 1;
  }
  if (third) {
    spans[0] = {0, 1};
    spans[1] = {20, 1};
    spans[2] = {60, 1};
    spans[3] = {100, 1};
    return 4;
  }
  spans[0] = {0, 1};
  spans[1] = {10, 1};
  spans[2] = {26, 1};
  return 3;
}

// Response walks of gridV1a (third = false) and gridU1a (third = true).
void response(bool third, const char* who, const MoleculeBlock* molecule, BasisBlock* fit, const GridBlock* grid,
              const double* W, const double* ca, const double* cb, const double* x1a, const double* x1b,
              double* outA, double* outB, FunctionalDescriptor functional, int nset, int npert, int closed,
              int fine) {
  const int g = xc_level(who, &functional);
  timer(kIntegration, '-');
  const int e = grid_entry(fine);
  const int nfit = fit->nbf, nc = ncomp(g);
  const bool open = closed == 0;
  const int64_t nd = int64_t{nset} * nfit, nx = nd * (npert > 0 ? npert : 0), npt = grid->ngrid[e];
  double* rx = nullptr;
  if (!master) {
    rx = arena_alloc<double>(2 * nd + 4 * nx + npt + 1);
    outA = rx + 2 * nd + 2 * nx + npt;
    outB = outA + nx;
  }
  const double* dA = xc_shared(ca, nd, rx);
  const double* dB = open ? xc_shared(cb, nd, master ? nullptr : rx + nd) : dA;
  const double* xA = xc_shared(x1a, nx, master ? nullptr : rx + 2 * nd);
  const double* xB = open ? xc_shared(x1b, nx, master ? nullptr : rx + 2 * nd + nx) : xA;
  clear(outA, nx, 0.0);
  clear(outB, nx, 0.0);
  const double* Wb = xc_shared(W, npt, master ? nullptr : rx + 2 * nd + 2 * nx);
  bfsiz(fit, grid->cutoff[e]);
  XcWalk s = xc_walk_take(grid->natom, nfit, nc);
  const int m = npert > 0 ? npert : 0;
  double* ra = arena_alloc<double>(4 * kDensityBlock * int64_t{m} + 1);
  double* rb = ra + kDensityBlock * m;
  double* pa = rb + kDensityBlock * m;
  double* pb = pa + kDensityBlock * m;
  clear(ra, 4 * kDensityBlock * int64_t{m}, 0.0);
  double** dout = arena_alloc<double*>(2 * int64_t{m} + 2);
  const double** dvec = arena_alloc<const double*>(2 * int64_t{m} + 2);
  // Cleared once: a point served from the store fills only the kept parts.
  double v2[3 * 10 + 16] = {}, v3[20 + 40 + 40 + 20] = {};
  double* higher[kGgaHigherCount] = {v2, v2 + 10, v2 + 26, v3, v3 + 20, v3 + 60, v3 + 100};
  // The kernel blocks at a point are a function of its values, the reference
  // densities and the functional: kept beside the values, later calls on the
  // same reference (the iterations of a response solver) skip the functional
  // and the reference densities.
  Span spans[4];
  const int nspan = kept_spans(third, g, spans);
  double* const read = third ? v3 : v2;
  int64_t width = 0;
  for (int k = 0; k < nspan; ++k) width += spans[k].n;
  std::vector<double> key = {third ? 3.0 : 2.0, static_cast<double>(nset), open ? 1.0 : 0.0};
  key.insert(key.end(), dA, dA + nd);
  if (open) key.insert(key.end(), dB, dB + nd);
  const size_t at_f = key.size();
  key.resize(at_f + sizeof functional / sizeof(double));
  std::memcpy(key.data() + at_f, &functional, sizeof functional);
  fit_kept_data_start(key, nset * width, walk_points(grid, e));
  std::vector<double> formed(nset * width);
  const int ref = open ? 2 : 1;
  walk(molecule, fit, grid, Wb, e, g, s, [&](double w, const FitPointValues& fv, int64_t t) {
    const double* values = fv.values;
    const int32_t* index = fv.index;
    const int nv = fv.nv;
    const double* kept = fv.kept ? fit_kept_data(t) : nullptr;
    for (int v = 0; v < nset; ++v) {
      double ua[kDensityBlock] = {}, ub[kDensityBlock] = {}, ex[3], v1a[4], v1b[4];
      // The reference's and the perturbations' densities in one pass: alone
      // each sum's chain of additions bounds the speed (grid_d0aV).
      const int64_t at = int64_t{v} * m * nfit;
      int q = 0;
      dout[q] = ua;
      dvec[q++] = dA + v * int64_t{nfit};
      if (open) {
        dout[q] = ub;
        dvec[q++] = dB + v * int64_t{nfit};
      }
      for (int u = 0; u < m; ++u) {
        dout[q] = ra + kDensityBlock * u;
        dvec[q++] = xA + at + u * int64_t{nfit};
        if (!open) continue;
        dout[q] = rb + kDensityBlock * u;
        dvec[q++] = xB + at + u * int64_t{nfit};
      }
      if (kept != nullptr) {
        // Each density is its own sum: leaving the reference out keeps the
        // others' bits.
        grid_d0aV(dout + ref, dvec + ref, q - ref, values, index, nc, nv, g);
        const double* k = kept + v * width;
        for (int j = 0; j < nspan; ++j) {
          std::memcpy(read + spans[j].at, k, 8 * spans[j].n);
          k += spans[j].n;
        }
      } else {
        grid_d0aV(dout, dvec, q, values, index, nc, nv, g);
        GGA(ex, v1a, v1b, higher, ua, open ? ub : ua, &functional, third ? 3 : 2);
        double* k = formed.data() + v * width;
        for (int j = 0; j < nspan; ++j) {
          std::memcpy(k, read + spans[j].at, 8 * spans[j].n);
          k += spans[j].n;
        }
      }
      if (third)
        vxc2(higher[kV3aaa], higher[kV3aab], higher[kV3abb], higher[kV3bbb], ra, open ? rb : ra, pa, pb, g, m);
      else
        vxc1(pa, open ? pb : nullptr, ra, open ? rb : ra, higher[kV2aa], higher[kV2ab], higher[kV2bb], g, m);
      grid_v0aN(pa, &w, outA + at, nfit, m, values, index, nc, nv, g);
      if (open) grid_v0aN(pb, &w, outB + at, nfit, m, values, index, nc, nv, g);
    }
    if (kept == nullptr && fv.kept) fit_kept_data_put(t, formed.data());
  });
  if (!open) copy(outB, outA, nx);
  mpi_message(outA, nx, kMsgDouble, 0, '+');
  mpi_message(outB, nx, kMsgDouble, 0, '+');
  arena_free(rx != nullptr ? static_cast<void*>(rx) : s.block);
  timer(kIntegration, '+');
}

}  // namespace

void gridVa(const MoleculeBlock* molecule, BasisBlock* fitbasis, const GridBlock* grid, const double* W,
            const double* ca, const double* cb, double* va, double* vb, double* ee, FunctionalDescriptor functional,
            int nvec, int closed, int fine) {
  const int g = xc_level("gridVa", &functional);
  timer(kIntegration, '-');
  const int e = grid_entry(fine);
  const int nfit = fitbasis->nbf, nc = ncomp(g);
  const bool open = closed == 0;
  const int64_t nd = int64_t{nvec > 0 ? nvec : 0} * nfit, npt = grid->ngrid[e];
  double* rx = nullptr;
  if (!master) {
    rx = arena_alloc<double>(4 * nd + 3 * int64_t{nvec > 0 ? nvec : 0} + npt + 1);
    va = rx + 2 * nd;
    vb = va + nd;
    ee = vb + nd;
  }
  const double* dA = xc_shared(ca, nd, rx);
  const double* dB = open ? xc_shared(cb, nd, master ? nullptr : rx + nd) : dA;
  clear(ee, 3 * (nd > 0 ? nvec : 0), 0.0);
  clear(va, nd, 0.0);
  clear(vb, nd, 0.0);
  const double* Wb = xc_shared(W, npt, master ? nullptr : ee + 3 * (nd > 0 ? nvec : 0));
  bfsiz(fitbasis, grid->cutoff[e]);
  XcWalk s = xc_walk_take(grid->natom, nfit, nc);
  double* higher[kGgaHigherCount] = {};
  // Every vector's densities, and then their potentials, in one pass over a
  // point's values each (alpha, beta of vector 0, then of 1, ...): each sum
  // and each potential vector is its own, and alone each sum's chain of
  // additions bounds the speed. The density blocks' unused entries stay 0.
  const int ns = open ? 2 : 1, nu = nvec > 0 ? ns * nvec : 0;
  std::vector<double> u(kDensityBlock * int64_t{nu} + 1, 0.0), p(4 * int64_t{nu} + 1);
  std::vector<double*> out(nu + 1), V(nu + 1);
  std::vector<const double*> c(nu + 1), pot(nu + 1);
  for (int v = 0; v < nvec; ++v)
    for (int t = 0; t < ns; ++t) {
      const int k = ns * v + t;
      out[k] = u.data() + kDensityBlock * int64_t{k};
      c[k] = (t == 0 ? dA : dB) + v * int64_t{nfit};
      pot[k] = p.data() + 4 * int64_t{k};
      V[k] = (t == 0 ? va : vb) + v * int64_t{nfit};
    }
  // Density vectors equal bit for bit to an earlier one (a CIS-DFT
  // evaluation's mixed configurations all hold the ground density as their
  // beta one) are summed once and copied: each density is its own sum.
  std::vector<int> same(nu + 1, -1);
  std::vector<double*> uout;
  std::vector<const double*> uc;
  for (int k = 0; k < nu; ++k) {
    for (int j = 0; j < k && same[k] < 0; ++j)
      if (same[j] < 0 && std::memcmp(c[k], c[j], sizeof(double) * nfit) == 0) same[k] = j;
    if (same[k] >= 0) continue;
    uout.push_back(out[k]);
    uc.push_back(c[k]);
  }
  const int nuu = static_cast<int>(uc.size());
  walk(molecule, fitbasis, grid, Wb, e, g, s, [&](double w, const FitPointValues& fv, int64_t) {
    const double* values = fv.values;
    const int32_t* index = fv.index;
    const int nv = fv.nv;
    grid_d0aV(uout.data(), uc.data(), nuu, values, index, nc, nv, g);
    for (int k = 0; k < nu; ++k)
      if (same[k] >= 0) std::memcpy(out[k], out[same[k]], sizeof(double) * kDensityBlock);
    for (int v = 0; v < nvec; ++v) {
      double ex[3], v1b[4];
      double* v1a = p.data() + 4 * int64_t{ns * v};
      GGA(ex, v1a, open ? v1a + 4 : v1b, higher, out[ns * v], out[ns * v + ns - 1], &functional, 1);
      for (int t = 0; t < 3; ++t) ee[3 * v + t] += w * ex[t];
    }
    grid_v0aV(pot.data(), &w, V.data(), nu, values, index, nc, nv, g);
  });
  if (!open) copy(vb, va, nd);
  mpi_message(ee, 3 * (nd > 0 ? nvec : 0), kMsgDouble, 0, '+');
  mpi_message(va, nd, kMsgDouble, 0, '+');
  mpi_message(vb, nd, kMsgDouble, 0, '+');
  arena_free(rx != nullptr ? static_cast<void*>(rx) : s.block);
  timer(kIntegration, '+');
}

void gridVD2a(const MoleculeBlock* molecule, BasisBlock* fitbasis, const GridBlock* grid, const double* W,
              const double* ca, const double* cb, const double* c0, double* va, double* vb, double* e0, double* e2,
              FunctionalDescriptor functional, int closed, int fine) {
  const int g = xc_level("gridVD2a", &functional);
  timer(kIntegration, '-');
  const int e = grid_entry(fine);
  const int nfit = fitbasis->nbf, nc = ncomp(g);
  const bool open = closed == 0;
  const int order = functional.variant == 1 ? 1 : 2;
  const int64_t npt = grid->ngrid[e];
  double* rx = nullptr;
  if (!master) {
    rx = arena_alloc<double>(5 * int64_t{nfit} + npt + 2);
    va = rx + 3 * int64_t{nfit};
    vb = va + nfit;
    e0 = vb + nfit;
    e2 = e0 + 1;
  }
  const double* dA = xc_shared(ca, nfit, rx);
  const double* dB = open ? xc_shared(cb, nfit, master ? nullptr : rx + nfit) : dA;
  const double* d0 = xc_shared(c0, nfit, master ? nullptr : rx + 2 * int64_t{nfit});
  const double* Wb = xc_shared(W, npt, master ? nullptr : e2 + 1);
  *e0 = *e2 = 0.0;
  clear(va, nfit, 0.0);
  clear(vb, nfit, 0.0);
  bfsiz(fitbasis, grid->cutoff[e]);
  XcWalk s = xc_walk_take(grid->natom, nfit, nc);
  double v2[36];
  double* higher[kGgaHigherCount] = {v2, v2 + 10, v2 + 26, nullptr, nullptr, nullptr, nullptr};
  walk(molecule, fitbasis, grid, Wb, e, g, s, [&](double w, const FitPointValues& fv, int64_t) {
    const double* values = fv.values;
    const int32_t* index = fv.index;
    const int nv = fv.nv;
    double u0[kDensityBlock] = {}, ua[kDensityBlock] = {}, ub[kDensityBlock] = {}, ex[3], v1a[4], v1b[4];
    double* out[3] = {u0, ua, ub};
    const double* c[3] = {d0, dA, dB};
    grid_d0aV(out, c, open ? 3 : 2, values, index, nc, nv, g);
    if (!open) copy(ub, ua, 4);
    GGA(ex, v1a, v1b, higher, u0, u0, &functional, order);
    double o, pa[4], pb[4];
    vd2xc(&o, pa, pb, v1a, v1b, v2, v2 + 10, v2 + 26, ua, ub, g, order);
    *e0 += w * (ex[0] + ex[1] + ex[2]);
    *e2 += w * o;
    if (open)
      grid_v0a2(pa, pb, &w, va, vb, values, index, nc, nv, g);
    else
      grid_v0a(pa, &w, va, values, index, nc, nv, g);
  });
  if (!open) copy(vb, va, nfit);
  mpi_message(e0, 1, kMsgDouble, 0, '+');
  mpi_message(e2, 1, kMsgDouble, 0, '+');
  mpi_message(va, nfit, kMsgDouble, 0, '+');
  mpi_message(vb, nfit, kMsgDouble, 0, '+');
  arena_free(rx != nullptr ? static_cast<void*>(rx) : s.block);
  timer(kIntegration, '+');
}

void gridV1a(const MoleculeBlock* molecule, BasisBlock* fitbasis, const GridBlock* grid, const double* W,
             const double* ca, const double* cb, const double* x1a, const double* x1b, double* outA, double* outB,
             FunctionalDescriptor functional, int nset, int npert, int closed, int fine) {
  response(false, "gridV1a", molecule, fitbasis, grid, W, ca, cb, x1a, x1b, outA, outB, functional, nset, npert,
           closed, fine);
}

void gridU1a(const MoleculeBlock* molecule, BasisBlock* fitbasis, const GridBlock* grid, const double* W,
             const double* ca, const double* cb, const double* x1a, const double* x1b, double* outA, double* outB,
             FunctionalDescriptor functional, int nset, int npert, int closed, int fine) {
  response(true, "gridU1a", molecule, fitbasis, grid, W, ca, cb, x1a, x1b, outA, outB, functional, nset, npert,
           closed, fine);
}

void gridV2a(const MoleculeBlock* molecule, BasisBlock* fitbasis, const GridBlock* grid, const double* ca,
             const double* cb, const double* atd, double* K, FunctionalDescriptor functional, int block, int closed) {
  const int g = xc_level("gridV2a", &functional);
  timer("Ex. - Corr.  Response", '-');
  const int natom = grid->natom, nfit = fitbasis->nbf, nc = ncomp(g);
  const bool open = closed == 0;
  const bool full = block == 0 && open;
  double* rx = master ? nullptr : arena_alloc<double>(3 * int64_t{nfit} + 1);
  const double* dA = xc_shared(ca, nfit, rx);
  const double* dB = open ? xc_shared(cb, nfit, master ? nullptr : rx + nfit) : dA;
  const double* dT = xc_shared(atd, nfit, master ? nullptr : rx + 2 * int64_t{nfit});
  bfsiz(fitbasis, grid->cutoff[0]);
  // Column starts: every column on the master, the own ones elsewhere.
  int64_t* start = arena_alloc<int64_t>(int64_t{nfit} + 1);
  int64_t total = 0;
  for (int mu = 0; mu < nfit; ++mu) {
    start[mu] = -1;
    if (!master && mu % Nproc != Iproc) continue;
    start[mu] = total;
    total += full ? nfit : mu + 1;
  }
  double* col = master ? K : arena_alloc<double>(total + 1);
  for (int mu = 0; mu < nfit; ++mu)
    if (start[mu] >= 0 && mu % Nproc == Iproc) clear(col + start[mu], full ? nfit : mu + 1, 0.0);
  XcWalk s = xc_walk_take(natom, nfit, nc);
  if (grid->type < 0) {
    amin_bn(s.widths, fitbasis);
    grid_cr(s.widths, s.widths, &s.power, natom, grid->accuracy[0]);
  }
  const double* xyz = molecule->xyz;
  double v2[36];
  double* higher[kGgaHigherCount] = {v2, v2 + 10, v2 + 26, nullptr, nullptr, nullptr, nullptr};
  for (int i = 0; i < natom; ++i)
    for (int j = 0; j < grid->nr[i]; ++j) {
      const int n = grid->shell[i][2 * j];
      double rad, wr;
      radq(&rad, &wr, grid->nr[i], j, grid->rscale[i]);
      int32_t pos = 0;
      const int nlist = grid_nadj(s.list, &pos, xyz, fitbasis->r2max, i, natom, rad);
      angq(s.pts, s.wts, xyz + 3 * int64_t{i}, grid->axes + 9 * int64_t{i}, n, rad, rad * rad * wr);
      for (int k = 0; k < n; ++k) {
        const double* P = s.pts + 3 * k;
        const int nv = fit_values(fitbasis, P, s, g);
        bool any = false;
        for (int b = 0; b < nv && !any; ++b) any = s.index[b] % Nproc == Iproc;
        if (!any) continue;
        double w = s.wts[k];
        if (grid->type < 0) apfe(&w, nullptr, nullptr, s.widths, P, xyz, s.power, s.list, pos, nlist, 0);
        else apfa(&w, nullptr, nullptr, dT, s.values, s.index, s.offs, pos, nc, nlist, 0);
        if (w == 0.0) continue;
        double ua[kDensityBlock] = {}, ub[kDensityBlock] = {}, ex[3], v1a[4], v1b[4];
        double* out[2] = {ua, ub};
        const double* c[2] = {dA, dB};
        grid_d0aV(out, c, open ? 2 : 1, s.values, s.index, nc, nv, g);
        GGA(ex, v1a, v1b, higher, ua, open ? ub : ua, &functional, 2);
        for (int b = 0; b < nv; ++b) {
          const int mu = s.index[b];
          if (mu % Nproc != Iproc) continue;
          double chi[kDensityBlock] = {}, zero[kDensityBlock] = {}, pa[kDensityBlock], pb[kDensityBlock];
          const double* x = s.values + int64_t{b} * nc;
          for (int c = 0; c < nc; ++c) chi[c] = x[c];
          const double* a = closed != 0 || block == -1 ? chi : zero;
          const double* bb = closed != 0 || block != -1 ? chi : zero;
          vxc1(pa, pb, a, bb, v2, v2 + 10, v2 + 26, g, 1);
          const double* p = open && block == 1 ? pb : pa;
          grid_v0a(p, &w, col + start[mu], s.values, s.index, nc, full ? nv : b + 1, g);
        }
      }
    }
  // Gather the columns on the master.
  for (int mu = 0; mu < nfit && Nproc > 1; ++mu) {
    const int p = mu % Nproc;
    if (p == 0) continue;
    const int64_t len = full ? nfit : mu + 1;
    if (Iproc == p) mpi_message(col + start[mu], len, kMsgDouble, 0, 's');
    else if (master) mpi_message(col + start[mu], len, kMsgDouble, p, 'r');
  }
  arena_free(rx != nullptr ? static_cast<void*>(rx) : static_cast<void*>(start));
  timer("Ex. - Corr.  Response", '+');
}

}  // namespace qv
