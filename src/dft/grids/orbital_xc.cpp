// E_xc = sum_p w_p f(u_a(p), u_b(p)) with u_s = (rho_s, grad rho_s) from
// rho_s = sum D_s,mu nu phi_mu phi_nu, and F_s,mu nu = dE_xc/dD_s,mu nu =
// sum_p w_p (V1_s,0 phi_mu phi_nu + V1_s,c d_c(phi_mu phi_nu)); the response
// F1 = sum_p w_p V2 . du (the kernel applied to the density change of each
// perturbation). The weights are those of the same grid (gridWbb); process p
// takes points p, p + Nproc, ... of every sphere and the master sums.
// Tests: tests/dft/grids/orbital_xc_test.cpp, grid_xc_mpi_test.cpp.
#include "dft/grids/orbital_xc.hpp"

#include <algorithm>
#include <vector>

#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/timer.hpp"
#include "dft/xc/point_evaluator.hpp"
#include "dft/grids/basis_values.hpp"
#include "dft/grids/density_kernels.hpp"
#include "dft/grids/fitted_kernels.hpp"
#include "dft/grids/grid_walk.hpp"
#include "dft/grids/placement.hpp"
#include "dft/grids/point_blocks.hpp"
#include "dft/grids/potential_kernels.hpp"
#include "dft/grids/radial.hpp"
#include "dft/grids/xc_batches.hpp"
#include "dft/grids/xc_kernels.hpp"
#include "dft/grids/xc_walk.hpp"
#include "molecule/molecule_basis/basis_queries.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

namespace {

constexpr const char* kIntegration = "Numerical Integration";

inline void density(double* u, const double* D, const XcWalk& s, int g, int nc, int nv) {
  if (g != 0) grid_D1bbNN(u, D, s.values, s.index, nc, nv);
  else grid_D0bbNN(u, D, s.values, s.index, nc, nv);
}

inline void potential(double* F, const double* v, const XcWalk& s, int g, int nc, int nv, double w) {
  if (g != 0) grid_V1bbNN(F, v, s.values, s.index, nc, nv, w);
  else grid_V0bbNN(F, v, s.values, s.index, nc, nv, w);
}

inline int values(const BasisBlock* basis, const double* P, XcWalk& s, int g) {
  return g != 0 ? bfval1(basis, P, s.list, s.values, s.index, s.offs)
                : bfval0(basis, P, s.list, s.values, s.index, s.offs);
}

// The basis values at P and the densities of dA in ua (and of dB in ub when
// open); returns the number of listed functions.
int densities(double* ua, double* ub, const BasisBlock* basis, const double* P, const double* dA, const double* dB,
              bool open, XcWalk& s, int g, int nc) {
  const int nv = values(basis, P, s, g);
  density(ua, dA, s, g, nc, nv);
  if (open) density(ub, dB, s, g, nc, nv);
  return nv;
}

}  // namespace

void gridFbb(double* energies, double* Fa, double* Fb, const double* Da, const double* Db, BasisBlock* basis,
             const GridBlock* grid, const double* weights, FunctionalDescriptor functional, int restricted, int fine,
             XcKept* kept) {
  const int g = xc_level("gridFbb", &functional);
  timer(kIntegration, '-');
  const int e = grid_entry(fine);
  const int natom = grid->natom, nbf = basis->nbf;
  const int64_t h = packed_size(nbf);
  const int64_t npt = grid->ngrid[e];
  const bool open = restricted == 0;
  // Other processes: received densities and weights, their own outputs.
  double* rx = nullptr;
  if (!master) {
    rx = arena_alloc<double>((open ? 4 : 2) * h + npt + 3);
    energies = rx + (open ? 2 : 1) * h + npt;
    Fa = energies + 3;
    Fb = open ? Fa + h : nullptr;
  }
  const double* dA = xc_shared(Da, h, rx);
  const double* dB = open ? xc_shared(Db, h, master ? nullptr : rx + h) : dA;
  const double* W = xc_shared(weights, npt, master ? nullptr : rx + (open ? 2 : 1) * h);
  const int nc = ncomp(g);
  bfsiz(basis, grid->cutoff[e]);
  XcWalk s = xc_walk_take(natom, nbf, nc);
  clear(energies, 3, 0.0);
  if (!open && Fb != nullptr && Fb != Fa) clear(Fb, h, 0.0);
  clear(Fa, h, 0.0);
  if (open) clear(Fb, h, 0.0);
  double* higher[kGgaHigherCount] = {};
  // The points of one atom go in batches, so that the densities and the
  // potential matrices are matrix products.
  XcBatch batch;
  xc_batch_start(batch, nbf, nc);
  std::vector<double> ua(kDensityBlock * kXcBatchPoints), ub(ua.size()), va(4 * kXcBatchPoints), vb(va.size());
  const bool counting = kept != nullptr && kept->store == nullptr;
  bool keeping = kept != nullptr && kept->store != nullptr && kept->atoms < 0;
  const int reuse = kept != nullptr && kept->store != nullptr ? std::max(kept->atoms, 0) : 0;
  if (counting) kept->need = 0;
  if (keeping) kept->used = 0;
  int64_t atom_start = 0, atom_batches = 0;
  const auto integrate = [&] {
    clear(ua.data(), static_cast<int64_t>(ua.size()), 0.0);
    clear(ub.data(), static_cast<int64_t>(ub.size()), 0.0);
    xc_batch_density(batch, dA, ua.data());
    if (open) xc_batch_density(batch, dB, ub.data());
    for (int p = 0; p < batch.P; ++p) {
      double ex[3];
      double* a = ua.data() + kDensityBlock * p;
      GGA(ex, va.data() + 4 * p, vb.data() + 4 * p, higher, a, open ? ub.data() + kDensityBlock * p : a,
          &functional, 1);
      for (int c = 0; c < 3; ++c) energies[c] += batch.weight[p] * ex[c];
    }
    xc_batch_potential(batch, va.data(), Fa);
    if (open) xc_batch_potential(batch, vb.data(), Fb);
    xc_batch_start(batch, nbf, nc);
  };
  const auto flush = [&] {
    if (batch.P == 0) return;
    xc_batch_lay_out(batch);
    if (counting) kept->need += xc_kept_size(batch);
    if (keeping && !xc_kept_put(*kept, batch)) {
      kept->used = atom_start;
      keeping = false;
    }
    ++atom_batches;
    integrate();
  };
  // A batch in walk order would span whole spheres, whose functions reach
  // along the molecule: each atom's points go in spatially compact blocks
  // instead (a block lists only the functions near it), every point with
  // the neighbour list of its own shell, so that it lists what it did.
  int64_t most = 0;
  int shells = 0;
  for (int i = 0; i < natom; ++i) {
    int64_t n = 0;
    for (int j = 0; j < grid->nr[i]; ++j) n += std::max(grid->shell[i][2 * j + e], 0);
    most = std::max(most, n);
    shells = std::max(shells, grid->nr[i]);
  }
  std::vector<double> xyz(3 * most), wt(most);
  std::vector<int32_t> ids(most), ends(most + 1), shell_of(most), lists(int64_t{shells} * (natom + 1));
  int taken = 0;
  const auto blocks = [&] {
    const int nblock = point_blocks(ids.data(), ends.data(), taken, xyz.data(), kXcBatchPoints);
    for (int b = 0, p = 0; b < nblock; ++b) {
      for (; p < ends[b]; ++p) {
        const int q = ids[p];
        const int32_t* list = lists.data() + int64_t{shell_of[q]} * (natom + 1);
        const double* P = xyz.data() + 3 * int64_t{q};
        const int nv = g != 0 ? bfval1(basis, P, list, s.values, s.index, s.offs)
                              : bfval0(basis, P, list, s.values, s.index, s.offs);
        xc_batch_take(batch, s.values, s.index, nv, nc, wt[q]);
      }
      flush();
    }
    taken = 0;
  };
  // The kept atoms' batches first (in the store: each atom's batch count,
  // then its batches), then the walk of xc_walk_points for the others, each
  // atom's points gathered first.
  int64_t base = 0, at = 0;
  for (int i = 0; i < reuse; ++i) {
    for (int j = 0; j < grid->nr[i]; ++j) base += grid->shell[i][2 * j + e];
    const int64_t count = static_cast<int64_t>(kept->store[at++]);
    for (int64_t b = 0; b < count; ++b) {
      at = xc_kept_get(batch, *kept, at);
      integrate();
    }
  }
  for (int i = reuse; i < natom; ++i) {
    if (counting) ++kept->need;
    if (keeping && kept->used == kept->capacity) keeping = false;
    atom_start = keeping ? kept->used++ : 0;
    atom_batches = 0;
    for (int j = 0; j < grid->nr[i]; ++j) {
      const int n = grid->shell[i][2 * j + e];
      double r, wr;
      radq(&r, &wr, grid->nr[i], j, grid->rscale[i]);
      int32_t own = 0;
      grid_nadj(lists.data() + int64_t{j} * (natom + 1), &own, basis->xyz, basis->r2max, i, natom, r);
      angq(s.pts, s.wts, basis->xyz + 3 * int64_t{i}, grid->axes + 9 * int64_t{i}, n, r, r * r * wr);
      for (int k = Iproc; k < n; k += Nproc) {
        const double w = W[base + k];
        if (w == 0.0) continue;
        for (int d = 0; d < 3; ++d) xyz[3 * int64_t{taken} + d] = s.pts[3 * k + d];
        wt[taken] = w;
        shell_of[taken] = j;
        ids[taken] = taken;
        ++taken;
      }
      base += n;
    }
    blocks();
    if (keeping) {
      kept->store[atom_start] = static_cast<double>(atom_batches);
      kept->atoms = i + 1;
    }
  }
  if (kept != nullptr && kept->atoms < 0 && kept->store != nullptr) kept->atoms = 0;
  mpi_message(energies, 3, kMsgDouble, 0, '+');
  mpi_message(Fa, h, kMsgDouble, 0, '+');
  if (open) mpi_message(Fb, h, kMsgDouble, 0, '+');
  arena_free(rx != nullptr ? static_cast<void*>(rx) : s.block);
  timer(kIntegration, '+');
}

void gridF1bb(double* F1a, double* F1b, const double* D1a, const double* D1b, const double* Da, const double* Db,
              BasisBlock* basis, const GridBlock* grid, const double* weights, FunctionalDescriptor functional,
              int restricted, int n) {
  const int g = xc_level("gridF1bb", &functional);
  timer(kIntegration, '-');
  const int natom = grid->natom, nbf = basis->nbf;
  const int64_t h = packed_size(nbf);
  const int64_t nh = h * (n > 0 ? n : 0);
  const int64_t npt = grid->ngrid[0];
  const bool open = restricted == 0;
  const int ns = open ? 2 : 1;
  double* rx = nullptr;
  if (!master) {
    rx = arena_alloc<double>(ns * (2 * nh + h) + npt + 1);
    F1a = rx + ns * (nh + h) + npt;
    F1b = open ? F1a + nh : F1a;
    clear(F1a, ns * nh, 0.0);
  }
  const double* dA = xc_shared(Da, h, rx);
  const double* dB = open ? xc_shared(Db, h, master ? nullptr : rx + h) : dA;
  const double* d1A = xc_shared(D1a, nh, master ? nullptr : rx + ns * h);
  const double* d1B = open ? xc_shared(D1b, nh, master ? nullptr : rx + ns * h + nh) : d1A;
  const double* W = xc_shared(weights, npt, master ? nullptr : rx + ns * (nh + h));
  const int nc = ncomp(g);
  bfsiz(basis, grid->cutoff[0]);
  XcWalk s = xc_walk_take(natom, nbf, nc);
  const int m = n > 0 ? n : 0;
  double* blocks = arena_alloc<double>(4 * kDensityBlock * int64_t{m} + 1);
  double* ra = blocks;                                  // first-order densities
  double* rb = ra + kDensityBlock * int64_t{m};
  double* pa = rb + kDensityBlock * int64_t{m};         // first-order potentials
  double* pb = pa + kDensityBlock * int64_t{m};
  clear(blocks, 4 * kDensityBlock * int64_t{m}, 0.0);
  double v2aa[10], v2ab[16], v2bb[10];
  double* higher[kGgaHigherCount] = {v2aa, v2ab, v2bb, nullptr, nullptr, nullptr, nullptr};
  if (m > 0)
    xc_walk_points(basis->xyz, basis->r2max, grid, 0, s, [&](int, const double* P, double, int64_t k, int, int) {
      const double w = W[k];
      if (w == 0.0) return;
      double ua[kDensityBlock] = {}, ub[kDensityBlock] = {}, ex[3], v1a[4], v1b[4];
      const int nv = densities(ua, ub, basis, P, dA, dB, open, s, g, nc);
      for (int l = 0; l < m; ++l) {
        density(ra + kDensityBlock * l, d1A + l * h, s, g, nc, nv);
        if (open) density(rb + kDensityBlock * l, d1B + l * h, s, g, nc, nv);
      }
      GGA(ex, v1a, v1b, higher, ua, open ? ub : ua, &functional, 2);
      vxc1(pa, open ? pb : nullptr, ra, open ? rb : ra, v2aa, v2ab, v2bb, g, m);
      for (int l = 0; l < m; ++l) {
        potential(F1a + l * h, pa + kDensityBlock * l, s, g, nc, nv, w);
        if (open) potential(F1b + l * h, pb + kDensityBlock * l, s, g, nc, nv, w);
      }
    });
  mpi_message(F1a, nh, kMsgDouble, 0, '+');
  if (open) mpi_message(F1b, nh, kMsgDouble, 0, '+');
  arena_free(rx != nullptr ? static_cast<void*>(rx) : s.block);
  timer(kIntegration, '+');
}

}  // namespace qv
