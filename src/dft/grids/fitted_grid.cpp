// Grid construction and weights on the fitted density.
//
// gridKa walks the active shells level by level (sphere npoint[l]); a shell's
// energy E_l = sum over its points of w (e_x + e_c + e_nl) is compared with
// the previous level's: a change above accuracy[1] sets the coarse size to
// level l; a change above accuracy[e] keeps the shell active with fine size
// level l; otherwise the shell is final with the previous level's size
// (stored negative while the construction runs). The energies are summed
// over the processes and broadcast after every level, so every process takes
// the same decisions. An octahedral point this process had on the level
// below keeps its partition factor and energy density from there (the same
// place, so the same values) and is not evaluated again.
// Partition: apfe (widths from the smallest fit exponents) for type < 0,
// apfa on the free-atom densities atd otherwise.
// Tests: tests/dft/grids/grid_build_test.cpp and grid_mpi_test.cpp.
#include "dft/grids/fitted_grid.hpp"

#include <algorithm>
#include <cmath>

#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/timer.hpp"
#include "dft/xc/functional_codes.hpp"
#include "dft/xc/point_evaluator.hpp"
#include "dft/grids/basis_values.hpp"
#include "dft/grids/fitted_kernels.hpp"
#include "dft/grids/grid_parameters.hpp"
#include "dft/grids/grid_record.hpp"
#include "dft/grids/grid_walk.hpp"
#include "dft/grids/lebedev.hpp"
#include "dft/grids/partition.hpp"
#include "dft/grids/placement.hpp"
#include "dft/grids/radial.hpp"
#include "dft/grids/xc_walk.hpp"
#include "molecule/molecule_basis/basis_queries.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

namespace {

constexpr const char* kIntegration = "Numerical Integration";
constexpr const char* kConstruction = "Grid Construction";

// Partition widths of apfe: the smallest exponent of every atom's fit
// functions over grid_cr's divisor, and its power.
void analytic_widths(XcWalk& s, const BasisBlock* basis, double accuracy) {
  amin_bn(s.widths, basis);
  grid_cr(s.widths, s.widths, &s.power, basis->natom, accuracy);
}

// Weight factor of the fitted-density partition at one point whose values
// (stride nc) are in s.
void partition(double* w, const XcWalk& s, const GridBlock* g, const double* coords, const double* atd,
               const double* P, int pos, int nlist, int nc) {
  if (g->type < 0)
    apfe(w, nullptr, nullptr, s.widths, P, coords, s.power, s.list, pos, nlist, 0);
  else
    apfa(w, nullptr, nullptr, atd, s.values, s.index, s.offs, pos, nc, nlist, 0);
}

// Broadcast of n doubles of the master's array; elsewhere into a buffer taken
// here (returned; the master's own pointer on the master).
const double* shared(const double* mine, int64_t n, double* buffer) {
  double* p = master ? const_cast<double*>(mine) : buffer;
  mpi_message(p, n, kMsgDouble, 0, 'b');
  return p;
}

}  // namespace

void gridKa(const MoleculeBlock* molecule, BasisBlock* fitbasis, GridBlock* g, const double* ca, const double* cb,
            const double* atd, FunctionalDescriptor functional, int closed, int fine) {
  const int e = grid_entry(fine);
  grid_check_accuracy("gridKa", g, 0);
  grid_check_accuracy("gridKa", g, 1);
  timer(kConstruction, '-');
  timer(kIntegration, '-');
  if (g->use43 != 0) {
    // Slater exchange alone; a nonlocal part would add an energy the
    // accuracy test was not meant to see.
    functional.hf_frac = 0.0;
    functional.dft_frac = 1.0;
    functional.xcode = xc::kSlater;
    functional.ccode = xc::kNoCorrelation;
    functional.level = 0;
    functional.c6_type = 0;
  }
  const int nc = functional.level != 0 ? 4 : 1;
  const int natom = g->natom;
  const int nfit = fitbasis->nbf;
  const int64_t nf = nfit > 0 ? nfit : 1;
  XcWalk s = xc_walk_take(natom, nfit, nc);
  double* E = arena_alloc<double>(2 * int64_t{g->nshell} + 1);
  double* Eprev = E + g->nshell;
  double* copies = master ? nullptr : arena_alloc<double>(3 * nf);
  const double* d_atd = shared(atd, nfit, copies);
  const double* d_ca = shared(ca, nfit, master ? nullptr : copies + nf);
  const double* d_cb = shared(cb, nfit, master ? nullptr : copies + 2 * nf);
  bfsiz(fitbasis, g->cutoff[e]);
  if (g->type < 0) analytic_widths(s, fitbasis, g->accuracy[e]);
  const double* coords = molecule->xyz;
  if (master)
    for (int i = 0; i < natom; ++i) grid_axes(g->axes + 9 * int64_t{i}, coords, i, natom, 0.0);
  mpi_message(g->axes, 9 * int64_t{natom}, kMsgDouble, 0, 'b');

  // Per shell and octahedral direction the partition factor and the energy
  // density met there on the level below (every shell of a level was
  // integrated on the level below, at the same place); per level each
  // point's direction and where the level below had it.
  double* held = arena_alloc<double>(2 * int64_t{kOctahedral} * g->nshell + 3 * kOctahedral + 1);
  double* dirs = held + 2 * int64_t{kOctahedral} * g->nshell;
  int32_t* slot = arena_alloc<int32_t>(int64_t{kLebedevMaxPoints} + kOctahedral);
  int32_t* last = slot + kLebedevMaxPoints;
  int ndir = 0;
  for (int d = 0; d < kOctahedral; ++d) last[d] = -1;

  int32_t* pairs = natom > 0 ? g->shell[0] : nullptr;
  for (int64_t k = 0; k < 2 * int64_t{g->nshell}; ++k) pairs[k] = g->npoint[0];
  clear(E, g->nshell, 0.0);
  int level[2] = {0, 0};
  for (int l = 0; l < g->nlevel; ++l) {
    const int n = g->npoint[l];
    // The unit sphere in the walk's buffers, which every shell then fills.
    if (sphere(s.pts, s.wts, n) != n) stopf("\n gridKa: no Lebedev sphere of %d points\n", n);
    octahedral_slots(slot, s.pts, n, dirs, &ndir);
    int active = 0;
    for (int i = 0, shell = 0; i < natom; ++i)
      for (int j = 0; j < g->nr[i]; ++j, ++shell) {
        if (g->shell[i][2 * j] < 0) continue;
        double* kept = held + 2 * int64_t{kOctahedral} * shell;
        double r, wr;
        radq(&r, &wr, g->nr[i], j, g->rscale[i]);
        int32_t pos = 0;
        const int nlist = grid_nadj(s.list, &pos, coords, fitbasis->r2max, i, natom, r);
        angq(s.pts, s.wts, coords + 3 * int64_t{i}, g->axes + 9 * int64_t{i}, n, r, r * r * wr);
        Eprev[active] = E[active];
        double sum = 0.0;
        for (int k = Iproc; k < n; k += Nproc) {
          const int d = slot[k];
          // The factor alone (the partition scales a weight of 1 exactly), so
          // w f is the weight the partition would have left.
          double f = 1.0, density;
          if (d >= 0 && l > 0 && last[d] >= 0 && last[d] % Nproc == Iproc) {
            f = kept[2 * d];
            density = kept[2 * d + 1];
          } else {
            const double* P = s.pts + 3 * k;
            double ua[4], ub[4], ex[3], v1a[4], v1b[4];
            if (nc == 1 && g->type < 0) {
              // The densities alone, and a partition that reads no values.
              double rho[2];
              bfrho0(rho, fitbasis, P, s.list, d_ca, closed == 0 ? d_cb : nullptr);
              ua[0] = rho[0];
              ub[0] = rho[1];
              for (int c = 1; c < 4; ++c) ua[c] = ub[c] = 0.0;
              partition(&f, s, g, coords, d_atd, P, pos, nlist, nc);
            } else {
              const int nv = nc == 4 ? bfval1(fitbasis, P, s.list, s.values, s.index, s.offs)
                                     : bfval0(fitbasis, P, s.list, s.values, s.index, s.offs);
              partition(&f, s, g, coords, d_atd, P, pos, nlist, nc);
              double* out[2] = {ua, ub};
              const double* c[2] = {d_ca, d_cb};
              grid_d0aV(out, c, closed == 0 ? 2 : 1, s.values, s.index, nc, nv, nc == 4);
            }
            GGA(ex, v1a, v1b, nullptr, ua, closed == 0 ? ub : ua, &functional, 1);
            density = ex[0] + ex[1] + ex[2];
          }
          if (d >= 0) {
            kept[2 * d] = f;
            kept[2 * d + 1] = density;
          }
          sum += s.wts[k] * f * density;
        }
        E[active] = sum;
        ++active;
      }
    for (int d = 0; d < kOctahedral; ++d) last[d] = -1;
    for (int k = 0; k < n; ++k)
      if (slot[k] >= 0) last[slot[k]] = k;
    mpi_message(E, active, kMsgDouble, 0, '+');
    mpi_message(E, active, kMsgDouble, 0, 'b');
    int kept = 0, seen = 0;
    for (int i = 0; i < natom; ++i)
      for (int j = 0; j < g->nr[i]; ++j) {
        int32_t* pair = g->shell[i] + 2 * j;
        if (pair[0] < 0) continue;
        const double d = std::fabs(E[seen] - Eprev[seen]);
        if (d > g->accuracy[1]) {
          pair[1] = n;
          level[1] = l;
        }
        if (d > g->accuracy[e]) {
          pair[0] = n;
          E[kept++] = E[seen];
          level[0] = l;
        } else {
          pair[0] = -g->npoint[std::max(l, 1) - 1];
        }
        ++seen;
      }
    if (kept == 0) break;
  }
  grid_totals(g, level);
  arena_free(s.block);
  timer(kConstruction, '+');
  timer(kIntegration, '+');
}

void gridWa(const MoleculeBlock* molecule, BasisBlock* fitbasis, const GridBlock* g, double* W, double* X,
            const double* atd, int fine) {
  const int e = grid_entry(fine);
  grid_check_accuracy("gridWa", g, e);
  timer(kIntegration, '-');
  const int natom = g->natom;
  const int nfit = fitbasis->nbf;
  XcWalk s = xc_walk_take(natom, nfit, 1);
  double* copy = master ? nullptr : arena_alloc<double>(nfit > 0 ? nfit : 1);
  const double* d_atd = shared(atd, nfit, copy);
  bfsiz(fitbasis, g->cutoff[e]);
  if (g->type < 0) analytic_widths(s, fitbasis, g->accuracy[e]);
  int32_t want = master && X != nullptr ? 1 : 0;
  mpi_message(&want, 1, kMsgInt32, 0, 'b');
  const int64_t npt = g->ngrid[e];
  if (!master) {
    W = arena_alloc<double>(npt > 0 ? npt : 1);
    X = want ? arena_alloc<double>(3 * npt > 0 ? 3 * npt : 1) : nullptr;
  }
  clear(W, npt, 0.0);
  if (want) clear(X, 3 * npt, 0.0);
  const double* coords = molecule->xyz;
  int64_t base = 0;
  for (int i = 0; i < natom; ++i)
    for (int j = 0; j < g->nr[i]; ++j) {
      double r, wr;
      radq(&r, &wr, g->nr[i], j, g->rscale[i]);
      int32_t pos = 0;
      const int nlist = grid_nadj(s.list, &pos, coords, fitbasis->r2max, i, natom, r);
      const int n = g->shell[i][2 * j + e];
      angq(s.pts, s.wts, coords + 3 * int64_t{i}, g->axes + 9 * int64_t{i}, n, r, r * r * wr);
      for (int k = Iproc; k < n; k += Nproc) {
        const double* P = s.pts + 3 * k;
        double w = s.wts[k];
        if (g->type >= 0) bfval0(fitbasis, P, s.list, s.values, s.index, s.offs);
        partition(&w, s, g, coords, d_atd, P, pos, nlist, 1);
        W[base + k] = w;
        if (want)
          for (int c = 0; c < 3; ++c) X[3 * (base + k) + c] = P[c];
      }
      base += n;
    }
  mpi_message(W, npt, kMsgDouble, 0, '+');
  if (want) mpi_message(X, 3 * npt, kMsgDouble, 0, '+');
  arena_free(s.block);
  timer(kIntegration, '+');
}

}  // namespace qv
