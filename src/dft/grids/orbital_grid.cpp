// Grid construction and weights on the orbital-basis density.
//
// gridKbb follows gridKa's passes with three differences: the density comes
// from density matrices, the first pass integrates level 1 (a shell whose
// level-1 energy is within the accuracy of 0 gets level 0 without being
// integrated there), and the partition is apfe (type < 0), Becke's cells of
// order type over all atoms (type > 0) or the atomic-density partition
// grid_wobb (type 0). A shell decided in pass r gets level r - 1.
// The trial points of a sphere go through the density in spatially compact
// blocks (point_blocks.hpp), made once per level on the unit sphere; each
// point's contribution is kept by its number and the shell's sum taken in
// point order, as a point-by-point walk adds. Without the gradient (and with
// the analytic or Becke partition) a block's basis values go straight into
// its quadratic form (block_values.hpp), and an octahedral point met on the
// level below (the same place, so the same density and partition factor)
// is not evaluated again.
// grid_wobb: rho_B = max(1e-12, sum_k n_k (sum_mu C_k,mu phi_mu)^2) over the
// atom's own occupied SCF orbitals, share rho_own^(4/3) / sum_B rho_B^(4/3).
// Tests: tests/dft/grids/grid_build_test.cpp and grid_mpi_test.cpp.
#include "dft/grids/orbital_grid.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/timer.hpp"
#include "dft/xc/functional_codes.hpp"
#include "dft/xc/point_evaluator.hpp"
#include "dft/grids/basis_values.hpp"
#include "dft/grids/block_values.hpp"
#include "dft/grids/cell_weights.hpp"
#include "dft/grids/density_kernels.hpp"
#include "dft/grids/grid_parameters.hpp"
#include "dft/grids/grid_record.hpp"
#include "dft/grids/grid_walk.hpp"
#include "dft/grids/lebedev.hpp"
#include "dft/grids/partition.hpp"
#include "dft/grids/placement.hpp"
#include "dft/grids/point_blocks.hpp"
#include "dft/grids/radial.hpp"
#include "dft/grids/xc_walk.hpp"
#include "molecule/molecule_basis/basis_queries.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

namespace {

constexpr const char* kIntegration = "Numerical Integration";
constexpr const char* kConstruction = "Grid Construction";
constexpr double kDensityFloor = 1e-12;

// The point's weight factor from the partition type selects; type 0 reads
// the values (stride nc) and their function numbers, evaluating them itself
// when values is null. trial: a trial point of the construction (the
// analytic partition then in vector lanes, equal to the last few bits).
void partition(double* w, XcWalk& s, const BasisBlock* basis, const GridBlock* g, const double* P, int atom, int pos,
               int nlist, int nc, const double* values, const int32_t* index, bool trial) {
  if (g->type < 0) {
    if (trial)
      apfe_lanes(w, s.widths, P, basis->xyz, s.power, s.list, pos, nlist);
    else
      apfe(w, nullptr, nullptr, s.widths, P, basis->xyz, s.power, s.list, pos, nlist, 0);
  } else if (g->type > 0) {
    double f;
    w1polyn(&f, P, basis->xyz, g->type, atom, g->natom);
    *w *= f;
  } else {
    if (values == nullptr) {
      bfval0(basis, P, s.list, s.values, s.index, s.offs);
      values = s.values;
      index = s.index;
      nc = 1;
    }
    grid_wobb(w, basis->atoms, values, s.list, s.offs, index, basis->fatom, nc, pos, nlist);
  }
}

// Points of one sphere in blocks: their numbers, the blocks' ends, and per
// evaluated point its values, function numbers and weight, the values of a
// run of points in one pool (room for `room` functions).
struct Trial {
  int32_t* ids;
  int32_t* ends;
  double* contribution;  // weight x energy density, by point number
  double* factor;        // partition factor, by point number
  double* density;       // energy density, by point number
  const double** values;
  const int32_t** index;
  int32_t* count;
  double* weight;
  double* ua;
  double* ub;
  double* pool;
  double* unit;  // the level's sphere (points, then weights)
  int32_t* functions;
  int64_t room;
};

// Most points in one block of the construction.
constexpr int kBlockPoints = 128;

Trial trial_take(int nbf, int nc) {
  Trial t;
  const int64_t per = int64_t{nbf} * nc + 1;
  const int64_t points = std::max<int64_t>(1, std::min<int64_t>(kBlockPoints, (int64_t{1} << 21) / per));
  t.room = std::max(int64_t{nbf}, int64_t{1}) * points;
  t.contribution = arena_alloc<double>(7 * int64_t{kLebedevMaxPoints} + 9 * kBlockPoints + t.room * nc);
  t.factor = t.contribution + kLebedevMaxPoints;
  t.density = t.factor + kLebedevMaxPoints;
  t.weight = t.density + kLebedevMaxPoints;
  t.ua = t.weight + kBlockPoints;
  t.ub = t.ua + 4 * kBlockPoints;
  t.pool = t.ub + 4 * kBlockPoints;
  t.unit = t.pool + t.room * nc;
  t.values = arena_alloc<const double*>(kBlockPoints);
  t.index = arena_alloc<const int32_t*>(kBlockPoints);
  t.ids = arena_alloc<int32_t>(2 * int64_t{kLebedevMaxPoints} + kBlockPoints + t.room + 1);
  t.ends = t.ids + kLebedevMaxPoints;
  t.count = t.ends + kLebedevMaxPoints;
  t.functions = t.count + kBlockPoints;
  return t;
}

// Weight x energy density of the block's points [p, p + npt) from their
// density variables.
void energies(Trial& t, int p, int npt, int restricted, const FunctionalDescriptor* functional) {
  for (int q = 0; q < npt; ++q) {
    const double* ua = t.ua + 4 * q;
    double ex[3], v1a[4], v1b[4];
    GGA(ex, v1a, v1b, nullptr, ua, restricted != 0 ? ua : t.ub + 4 * q, functional, 1);
    const int k = t.ids[p + q];
    t.density[k] = ex[0] + ex[1] + ex[2];
    t.contribution[k] = t.weight[q] * t.density[k];
  }
}

double* shared(const double* mine, int64_t n, double* buffer) {
  double* p = master ? const_cast<double*>(mine) : buffer;
  mpi_message(p, n, kMsgDouble, 0, 'b');
  return p;
}

}  // namespace

void grid_occbb(double* out, const double* coefficients, const double* occupations, const double* values,
                const int32_t* functions, int ncomp, int first, int count, int nbfa, int norb) {
  double rho = 0.0;
  for (int k = 0; k < norb; ++k) {
    if (occupations[k] == 0.0) continue;
    const double* C = coefficients + int64_t{k} * nbfa;
    double s = 0.0;
    for (int j = 0; j < count; ++j) s += C[functions[j] - first] * values[int64_t{j} * ncomp];
    rho += occupations[k] * s * s;
  }
  *out = rho;
}

double grid_wobb(double* w, AtomicBasisBlock* const* blocks, const double* values, const int32_t* atoms,
                 const int32_t* offsets, const int32_t* functions, const int32_t* first, int ncomp, int own,
                 int natoms) {
  double S = 0.0, a = 0.0;
  for (int j = 0; j < natoms; ++j) {
    const int B = atoms[j];
    const AtomicBasisBlock* b = blocks[B];
    const int norb = b->mode == 0 || b->mode == 1 ? b->nf : 2 * b->nf;
    double rho = 0.0;
    bool occupied = false;
    for (int k = 0; k < norb && !occupied; ++k) occupied = b->occ[k] != 0.0;
    if (occupied) {
      const int k0 = offsets[j];
      grid_occbb(&rho, b->orb, b->occ, values + int64_t{k0} * ncomp, functions + k0, ncomp, first[B],
                 offsets[j + 1] - k0, norb, norb);
    }
    const double G = std::pow(std::max(rho, kDensityFloor), 1.3333333333333333);
    if (j == own) a = G;
    S += G;
  }
  *w = natoms > 0 && S > 0.0 ? *w * a / S : 0.0;
  return *w;
}

void gridKbb(BasisBlock* basis, GridBlock* g, const double* Da, const double* Db, int restricted, int ngrids,
             FunctionalDescriptor functional) {
  const int e = ngrids == 0 ? 1 : 0;  // the entry whose accuracy and cut-off the fine sizes follow
  grid_check_accuracy("gridKbb", g, 0);
  grid_check_accuracy("gridKbb", g, 1);
  timer(kConstruction, '-');
  timer(kIntegration, '-');
  const int natom = g->natom;
  const int nbf = basis->nbf;
  const int64_t packed = packed_size(nbf);
  double* store = master ? nullptr : arena_alloc<double>((restricted != 0 ? 1 : 2) * packed + 1);
  const double* dA = shared(Da, packed, store);
  const double* dB = restricted != 0 ? dA : shared(Db, packed, master ? nullptr : store + packed);
  if (g->use43 != 0) {
    // Slater exchange alone; the nonlocal part is cleared with the rest.
    functional.hf_frac = 0.0;
    functional.dft_frac = 1.0;
    functional.xcode = xc::kSlater;
    functional.ccode = xc::kNoCorrelation;
    functional.level = 0;
    functional.c6_type = 0;
  }
  const int gl = functional.level > 0 ? 1 : 0;
  const int nc = ncomp(gl);
  XcWalk s = xc_walk_take(natom, nbf, nc);
  Trial t = trial_take(nbf, nc);
  DensityBlock blk = density_block_take(nbf, kBlockPoints);
  bfsiz(basis, g->cutoff[e]);
  // Without the gradient a block's values go straight into its form (the
  // atomic-density partition reads each point's own list instead).
  const bool lanes = gl == 0 && g->type != 0;
  ValueBlock vb = value_block_take(basis, kBlockPoints);
  // Octahedral points: per shell and direction the factor and the energy
  // density, per level each point's direction and where it sat before.
  double* held = arena_alloc<double>(2 * int64_t{kOctahedral} * (lanes ? g->nshell : 0) + 3 * kOctahedral + 1);
  double* dirs = held + 2 * int64_t{kOctahedral} * (lanes ? g->nshell : 0);
  int32_t* slot = arena_alloc<int32_t>(2 * int64_t{kLebedevMaxPoints} + kOctahedral);
  int32_t* reuse = slot + kLebedevMaxPoints;
  int32_t* last = reuse + kLebedevMaxPoints;
  int ndir = 0;
  for (int d = 0; d < kOctahedral; ++d) last[d] = -1;
  if (g->type < 0) {
    amin_bn(s.widths, basis);
    grid_cr(s.widths, s.widths, &s.power, natom, g->accuracy[e]);
  }
  if (master)
    for (int i = 0; i < natom; ++i) grid_axes(g->axes + 9 * int64_t{i}, basis->xyz, i, natom, 0.0);
  mpi_message(g->axes, 9 * int64_t{natom}, kMsgDouble, 0, 'b');
  double* E = arena_alloc<double>(2 * int64_t{g->nshell} + 1);
  double* Eprev = E + g->nshell;
  int32_t* pairs = natom > 0 ? g->shell[0] : nullptr;
  for (int64_t k = 0; k < 2 * int64_t{g->nshell}; ++k) pairs[k] = g->npoint[0];
  clear(E, 2 * int64_t{g->nshell}, 0.0);
  int level[2] = {0, 0};
  for (int r = 1; r < g->nlevel; ++r) {
    const int n = g->npoint[r];
    int active = 0;
    // This process's points of the level in compact blocks, once for every
    // shell: rotating and scaling the sphere keeps the blocks compact.
    static const double kIdentity[9] = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
    angq(t.unit, t.unit + 3 * int64_t{kLebedevMaxPoints}, nullptr, kIdentity, n, 1.0, 1.0);
    // Without the gradient an octahedral point this process already had on
    // the level below keeps its partition factor and energy density: every
    // shell of this level was integrated there at the same place.
    int nreuse = 0;
    if (lanes) {
      octahedral_slots(slot, t.unit, n, dirs, &ndir);
      for (int k = 0; k < n; ++k) {
        const int d = slot[k];
        if (d >= 0 && k % Nproc == Iproc && r > 1 && last[d] >= 0 && last[d] % Nproc == Iproc) reuse[nreuse++] = k;
      }
    }
    int own = 0;
    for (int k = Iproc, q = 0; k < n; k += Nproc) {
      if (q < nreuse && reuse[q] == k) {
        ++q;
        continue;
      }
      t.ids[own++] = k;
    }
    const int nblock = point_blocks(t.ids, t.ends, own, t.unit, kBlockPoints);
    for (int i = 0, gidx = 0; i < natom; ++i)
      for (int j = 0; j < g->nr[i]; ++j, ++gidx) {
        if (g->shell[i][2 * j] < 0) continue;
        Eprev[active] = E[active];
        double* kept = lanes ? held + 2 * int64_t{kOctahedral} * gidx : nullptr;
        double rad, wr;
        radq(&rad, &wr, g->nr[i], j, g->rscale[i]);
        int32_t pos = 0;
        const int nlist = grid_nadj(s.list, &pos, basis->xyz, basis->r2max, i, natom, rad);
        angq(s.pts, s.wts, basis->xyz + 3 * int64_t{i}, g->axes + 9 * int64_t{i}, n, rad, rad * rad * wr);
        // Each block's densities in one go, the shell's sum in point order.
        for (int b = 0, p = 0; b < nblock; ++b) {
          if (lanes) {
            // The block's values straight into its form.
            const int npt = t.ends[b] - p;
            for (int q = 0; q < npt; ++q) t.weight[q] = 1.0;
            if (g->type < 0)
              apfe_points(t.weight, s.widths, s.pts, t.ids + p, npt, basis->xyz, s.power, s.list, pos, nlist);
            else
              for (int q = 0; q < npt; ++q)
                partition(&t.weight[q], s, basis, g, s.pts + 3 * t.ids[p + q], i, pos, nlist, 1, nullptr, nullptr,
                          true);
            for (int q = 0; q < npt; ++q) {
              const int k = t.ids[p + q];
              t.factor[k] = t.weight[q];
              t.weight[q] = s.wts[k] * t.factor[k];
            }
            clear(t.ua, 4 * int64_t{npt}, 0.0);
            clear(t.ub, 4 * int64_t{npt}, 0.0);
            if (block_rho(t.ua, t.ub, dA, restricted == 0 ? dB : nullptr, basis, s.pts, t.ids + p, npt, s.list, vb,
                          blk)) {
              energies(t, p, npt, restricted, &functional);
              p += npt;
              continue;
            }
          }
          while (p < t.ends[b]) {
            int npt = 0;
            int64_t used = 0;
            for (; p < t.ends[b] && npt < kBlockPoints && used + nbf <= t.room; ++p, ++npt) {
              const double* P = s.pts + 3 * t.ids[p];
              double* v = t.pool + used * nc;
              int32_t* f = t.functions + used;
              const int nv = gl ? bfval1(basis, P, s.list, v, f, s.offs) : bfval0(basis, P, s.list, v, f, s.offs);
              t.weight[npt] = s.wts[t.ids[p]];
              partition(&t.weight[npt], s, basis, g, P, i, pos, nlist, nc, v, f, true);
              t.values[npt] = v;
              t.index[npt] = f;
              t.count[npt] = nv;
              used += nv;
            }
            clear(t.ua, 4 * int64_t{npt}, 0.0);
            clear(t.ub, 4 * int64_t{npt}, 0.0);
            block_densities(t.ua, t.ub, dA, restricted == 0 ? dB : nullptr, t.values, t.index, t.count, npt, nc, blk);
            energies(t, p - npt, npt, restricted, &functional);
          }
        }
        if (lanes) {
          for (int q = 0; q < nreuse; ++q) {
            const int k = reuse[q];
            const double* h = kept + 2 * slot[k];
            t.factor[k] = h[0];
            t.density[k] = h[1];
            t.contribution[k] = s.wts[k] * t.factor[k] * t.density[k];
          }
          for (int k = Iproc; k < n; k += Nproc)
            if (slot[k] >= 0) {
              kept[2 * slot[k]] = t.factor[k];
              kept[2 * slot[k] + 1] = t.density[k];
            }
        }
        double sum = 0.0;
        for (int k = Iproc; k < n; k += Nproc) sum += t.contribution[k];
        E[active] = sum;
        ++active;
      }
    if (lanes) {
      for (int d = 0; d < kOctahedral; ++d) last[d] = -1;
      for (int k = 0; k < n; ++k)
        if (slot[k] >= 0) last[slot[k]] = k;
    }
    mpi_message(E, active, kMsgDouble, 0, '+');
    mpi_message(E, active, kMsgDouble, 0, 'b');
    int F = 0, C = 0, M = 0, kept = 0, seen = 0;
    double emax = 0.0;
    for (int i = 0; i < natom; ++i)
      for (int j = 0; j < g->nr[i]; ++j) {
        int32_t* pair = g->shell[i] + 2 * j;
        if (pair[0] < 0) continue;
        const double d = std::fabs(E[seen] - Eprev[seen]);
        emax = std::max(emax, d);
        if (d > g->accuracy[1]) {
          pair[1] = n;
          level[1] = r;
          ++M;
        } else if (pair[1] > 0) {
          pair[1] = -g->npoint[r - 1];
          ++C;
        }
        if (d > g->accuracy[e]) {
          pair[0] = n;
          E[kept++] = E[seen];
          level[0] = r;
        } else {
          pair[0] = -g->npoint[r - 1];
          ++F;
        }
        ++seen;
      }
    const int U = kept;
    if (master) {
      const int ns = g->npoint[r - 1];
      if (ngrids <= 1)
        std::printf(" ns = %4d: nr =%6d, n =%8d, e = %14.12lf\n", ns, F, F * ns, emax);
      else
        std::printf(" ns = %4d: nr =%6d,%6d n =%8d,%8d e = %14.12lf\n", ns, F, C, F * ns, C * ns, emax);
      std::fflush(stdout);
      if (r == g->nlevel - 1 && U > 0) {
        if (ngrids <= 1)
          std::printf(" ns = %4d: nr =%6d,              e = ?\n", n, U);
        else
          std::printf(" ns = %4d: nr =%6d,%6d                      e = ?\n", n, U, M);
        std::fflush(stdout);
      }
    }
    if (U == 0) break;
  }
  grid_totals(g, level);
  if (store != nullptr) arena_free(store);
  else arena_free(s.block);
  timer(kConstruction, '+');
  timer(kIntegration, '+');
}

void gridWbb(double* weights, double* points, int32_t* atoms, BasisBlock* basis, const GridBlock* g, int fine) {
  const int e = grid_entry(fine);
  grid_check_accuracy("gridWbb", g, e);
  timer(kConstruction, '-');
  timer(kIntegration, '-');
  const int natom = g->natom;
  XcWalk s = xc_walk_take(natom, basis->nbf, 1);
  bfsiz(basis, g->cutoff[e]);
  if (g->type < 0) {
    amin_bn(s.widths, basis);
    grid_cr(s.widths, s.widths, &s.power, natom, g->accuracy[e]);
  }
  const int64_t npt = g->ngrid[e];
  double* W = master ? weights : arena_alloc<double>(npt > 0 ? npt : 1);
  clear(W, npt, 0.0);
  int64_t base = 0;
  for (int i = 0; i < natom; ++i)
    for (int j = 0; j < g->nr[i]; ++j) {
      double rad, wr;
      radq(&rad, &wr, g->nr[i], j, g->rscale[i]);
      int32_t pos = 0;
      const int nlist = grid_nadj(s.list, &pos, basis->xyz, basis->r2max, i, natom, rad);
      const int n = g->shell[i][2 * j + e];
      angq(s.pts, s.wts, basis->xyz + 3 * int64_t{i}, g->axes + 9 * int64_t{i}, n, rad, rad * rad * wr);
      if (master && points != nullptr) copy(points + 3 * base, s.pts, 3 * int64_t{n});
      if (master && atoms != nullptr)
        for (int k = 0; k < n; ++k) atoms[base + k] = i;
      for (int k = Iproc; k < n; k += Nproc) {
        double w = s.wts[k];
        partition(&w, s, basis, g, s.pts + 3 * k, i, pos, nlist, 1, nullptr, nullptr, false);
        W[base + k] = w;
      }
      base += n;
    }
  mpi_message(W, npt, kMsgDouble, 0, '+');
  arena_free(s.block);
  timer(kConstruction, '+');
  timer(kIntegration, '+');
}

}  // namespace qv
