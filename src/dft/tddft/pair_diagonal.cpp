// The diagonal of the squared TDDFT matrix (pair_diagonal.hpp). For the unit
// vector of pair p the product is d_p^2 + d_p (a|F[T_p]|i), T_p = C_a C_i^T +
// C_i C_a^T, so that K(p, p) is the response of T_p read back on the pair:
//   Coulomb  s v_p . A^-1 v_p, v_p = (k|T_p), s = 1 closed (both spins move), 1/2 one spin
//   XC       1/2 sum_r w u_p . f u_p, u_p = 2 (phi_i phi_a, grad(phi_i phi_a)),
//            f the kernel of the spins that move (closed: f_aa + f_ab)
// The products put the kernel on the fitted pair density; here it is on
// the pair density itself, which differs from the products' element by the
// fit's error (up to 4e-4 hartree in w on water's start configurations in
// cc-pVDZ), a small part of what the orbital-energy differences miss
// (6e-3). The walk is over the grid's coarse points where it has them (a
// fifth of the fine ones or fewer, weights made here): the element moves by
// less than the fit's error there, and the walk costs a fraction of a
// product's.
// Tests: tests/decks/dft/tddft_lowest_roots.py (the roots the guard judges
// on it against full diagonalisation).
#include "dft/tddft/pair_diagonal.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "dft/grids/basis_values.hpp"
#include "dft/grids/fit_values_kept.hpp"
#include "dft/grids/fitted_grid.hpp"
#include "dft/grids/fitted_kernels.hpp"
#include "dft/grids/grid_record.hpp"
#include "dft/grids/grid_walk.hpp"
#include "dft/grids/xc_kernels.hpp"
#include "dft/grids/xc_walk.hpp"
#include "dft/ks_scf/fitted_equations.hpp"
#include "dft/xc/point_evaluator.hpp"
#include "integrals/two_electron/fit_vectors.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

constexpr const char* kIntegration = "Numerical Integration";
// Doubles of packed pair densities in one fit build.
constexpr int64_t kPairDoubles = int64_t{1} << 24;

// One spin's block of pairs: its orbitals (orbital k at k N), occupied
// count, the position of its first pair, and the pairs formed: those of
// the occupied orbitals from lo with the first width[i - lo] virtual ones,
// nw of them at most.
struct SpinPairs {
  const double* C;
  int no;
  int64_t at;
  int lo, nw;
  std::vector<int> width;
};

// K[at + p] = s v_p . A^-1 v_p for the pairs formed of one spin, in builds
// of at most kPairDoubles of densities. Collective; C, metric and K on the
// master.
void coulomb_part(const BasisBlock* basis, const BasisBlock* fit, const double* metric, const SpinPairs& sp, int N,
                  double s, double cut, double shift, int invert, double* K) {
  const int nv = N - sp.no, t = fit->nbf;
  const int64_t np = packed_size(N);
  std::vector<int64_t> formed;
  for (int i = sp.lo; i < sp.no; ++i)
    for (int a = 0; a < sp.width[i - sp.lo]; ++a) formed.push_back(int64_t{i} * nv + a);
  const int64_t L = static_cast<int64_t>(formed.size());
  const int64_t batch = std::clamp<int64_t>(kPairDoubles / std::max<int64_t>(np, 1), 1, std::max<int64_t>(L, 1));
  std::vector<double> D, v, c;
  for (int64_t first = 0; first < L; first += batch) {
    const int nb = static_cast<int>(std::min(batch, L - first));
    if (master) {
      D.assign(nb * np, 0.0);
      v.assign(int64_t{nb} * t, 0.0);
      c.assign(int64_t{nb} * t, 0.0);
      for (int q = 0; q < nb; ++q) {
        const int64_t pair = formed[first + q];
        const double* ci = sp.C + int64_t{N} * (pair / nv);
        const double* ca = sp.C + int64_t{N} * (sp.no + pair % nv);
        double* T = D.data() + q * np;
        for (int mu = 0; mu < N; ++mu)
          for (int nu = 0; nu <= mu; ++nu) T[packed_size(mu) + nu] = ca[mu] * ci[nu] + ci[mu] * ca[nu];
      }
    }
    VabbNN(D.data(), v.data(), basis, fit, nb, 0.0, cut);
    if (!master) continue;
    dfeqn(metric, c.data(), v.data(), t, nb, invert, shift);
    for (int q = 0; q < nb; ++q) {
      double j = 0.0;
      for (int k = 0; k < t; ++k) j += v[int64_t{q} * t + k] * c[int64_t{q} * t + k];
      K[sp.at + formed[first + q]] = s * j;
    }
  }
}

// f (rows of N: values, then x, y, z, zero for nc 1) = N orbitals at a
// point from the nvb listed functions' values and their rows of Ct.
void orbital_values(double* __restrict f, const double* __restrict Ct, const double* __restrict values,
                    const int32_t* __restrict index, int nvb, int nc, int N) {
  for (int o = 0; o < 4 * N; ++o) f[o] = 0.0;
  for (int j = 0; j < nvb; ++j) {
    const double* __restrict c = Ct + int64_t{index[j]} * N;
    const double* x = values + int64_t{j} * nc;
    const double x0 = x[0];
    for (int o = 0; o < N; ++o) f[o] += c[o] * x0;
    if (nc == 1) continue;
    const double x1 = x[1], x2 = x[2], x3 = x[3];
    for (int o = 0; o < N; ++o) {
      f[N + o] += c[o] * x1;
      f[2 * N + o] += c[o] * x2;
      f[3 * N + o] += c[o] * x3;
    }
  }
}

// out[a] += u h u for the pairs (i, a) of one occupied orbital, u = (phi_i
// phi_a, grad(phi_i phi_a)) from the rows fi (i's four values, stride N)
// and fa (the nv virtual orbitals' rows), h upper triangular.
void pair_terms(double* __restrict out, const double* __restrict fa, const double* fi, const double (&h)[4][4], int nv,
                int N) {
  const double i0 = fi[0], i1 = fi[N], i2 = fi[2 * N], i3 = fi[3 * N];
  const double* __restrict a0 = fa;
  const double* __restrict a1 = fa + N;
  const double* __restrict a2 = fa + 2 * N;
  const double* __restrict a3 = fa + 3 * N;
  for (int a = 0; a < nv; ++a) {
    const double u0 = i0 * a0[a], u1 = i1 * a0[a] + i0 * a1[a], u2 = i2 * a0[a] + i0 * a2[a],
                 u3 = i3 * a0[a] + i0 * a3[a];
    out[a] += u0 * (h[0][0] * u0 + h[0][1] * u1 + h[0][2] * u2 + h[0][3] * u3) +
              u1 * (h[1][1] * u1 + h[1][2] * u2 + h[1][3] * u3) + u2 * (h[2][2] * u2 + h[2][3] * u3) +
              u3 * h[3][3] * u3;
  }
}

// K[p] += the kernel term of every pair on grid entry e (every process its
// points, summed on the master). C: both spins' orbitals, c0 the fitted
// ground state per spin, W the entry's point weights: on the master. The
// fit values are made afresh (bfval's), so that the products' store of them
// stays as it was.
void kernel_part(const MoleculeBlock* mol, BasisBlock* basis, BasisBlock* fit, const GridBlock* grid, int e,
                 const double* W, const double* c0, const double* Cmaster, const SpinPairs* spins, int nspin, int N,
                 int closed, FunctionalDescriptor functional, int64_t L, double* K) {
  const int g = xc_level("tddft_pair_diagonal", &functional);
  timer(kIntegration, '-');
  const int nfit = fit->nbf, nc = ncomp(g), natom = grid->natom;
  const bool open = closed == 0;
  const int64_t npt = grid->ngrid[e], nn = int64_t{N} * N;
  std::vector<double> buffer(master ? 0 : 2 * int64_t{nfit} + 2 * nn + npt);
  const double* dA = xc_shared(c0, nfit, buffer.data());
  const double* dB = open ? xc_shared(master ? c0 + nfit : nullptr, nfit, master ? nullptr : buffer.data() + nfit) : dA;
  const double* C = xc_shared(Cmaster, nspin * nn, master ? nullptr : buffer.data() + 2 * nfit);
  const double* Wb = xc_shared(W, npt, master ? nullptr : buffer.data() + 2 * nfit + 2 * nn);
  std::vector<double> mine(L, 0.0);
  bfsiz(fit, grid->cutoff[e]);
  bfsiz(basis, grid->cutoff[e]);
  XcWalk s = xc_walk_take(natom, nfit, nc);
  XcWalk sb = xc_walk_take(natom, basis->nbf, nc);
  // The window's orbitals by rows of the listed functions (row mu of spin q
  // at mu nn of its block), so that a function's values go to every
  // orbital in one contiguous sweep.
  int most_rows = 0;
  for (int q = 0; q < nspin; ++q) most_rows = std::max(most_rows, spins[q].no + spins[q].nw - spins[q].lo);
  std::vector<double> Ct(nspin * int64_t{N} * most_rows);
  for (int q = 0; q < nspin; ++q) {
    const SpinPairs& sp = spins[q];
    const int rows = sp.no + sp.nw - sp.lo;
    for (int o = 0; o < rows; ++o)
      for (int mu = 0; mu < N; ++mu)
        Ct[(q * int64_t{N} + mu) * most_rows + o] = C[q * nn + int64_t{sp.lo + o} * N + mu];
  }
  std::vector<double> phi(4 * int64_t{most_rows});
  double v2[36] = {};
  // The kernel at a point as a matrix over (rho, grad rho) of the spins
  // that move, column j its product with the unit change j (vxc1 of unit
  // blocks), so that each pair costs a quadratic form.
  double unit[2 * 4 * kDensityBlock] = {}, none[4 * kDensityBlock] = {}, ka[4 * kDensityBlock], kb[4 * kDensityBlock];
  for (int j = 0; j < 4; ++j) unit[kDensityBlock * j + j] = 1.0;
  double Kq[2][4][4];
  xc_walk_points(mol->xyz, fit->r2max, grid, e, s, [&](int atom, const double* P, double, int64_t k, int, int) {
    const double w = Wb[k];
    if (w == 0.0) return;
    // The kernel at the fitted ground state, as the products have it.
    {
      const int nv = fit_values(fit, P, s, g);
      double ua[kDensityBlock] = {}, ub[kDensityBlock] = {}, ex[3], v1a[4], v1b[4], v3[120];
      double* out[2] = {ua, ub};
      const double* in[2] = {dA, dB};
      grid_d0aV(out, in, open ? 2 : 1, s.values, s.index, nc, nv, g);
      double* higher[kGgaHigherCount] = {v2, v2 + 10, v2 + 26, v3, v3 + 20, v3 + 60, v3 + 100};
      GGA(ex, v1a, v1b, higher, ua, open ? ub : ua, &functional, 2);
    }
    if (!open) {
      vxc1(ka, nullptr, unit, unit, v2, v2 + 10, v2 + 26, g, nc);
      for (int i = 0; i < nc; ++i)
        for (int j = 0; j < nc; ++j) Kq[0][i][j] = ka[kDensityBlock * j + i];
    } else {
      vxc1(ka, kb, unit, none, v2, v2 + 10, v2 + 26, g, nc);
      for (int i = 0; i < nc; ++i)
        for (int j = 0; j < nc; ++j) Kq[0][i][j] = ka[kDensityBlock * j + i];
      vxc1(ka, kb, none, unit, v2, v2 + 10, v2 + 26, g, nc);
      for (int i = 0; i < nc; ++i)
        for (int j = 0; j < nc; ++j) Kq[1][i][j] = kb[kDensityBlock * j + i];
    }
    const double* R = mol->xyz + 3 * int64_t{atom};
    const double rad =
        std::sqrt((P[0] - R[0]) * (P[0] - R[0]) + (P[1] - R[1]) * (P[1] - R[1]) + (P[2] - R[2]) * (P[2] - R[2]));
    int32_t own = 0;
    grid_nadj(sb.list, &own, mol->xyz, basis->r2max, atom, natom, rad);
    const int nvb = g != 0 ? bfval1(basis, P, sb.list, sb.values, sb.index, sb.offs)
                           : bfval0(basis, P, sb.list, sb.values, sb.index, sb.offs);
    for (int q = 0; q < nspin; ++q) {
      const SpinPairs& sp = spins[q];
      const int nv = N - sp.no, occ = sp.no - sp.lo;
      if (occ <= 0 || sp.nw <= 0) continue;
      orbital_values(phi.data(), Ct.data() + q * int64_t{N} * most_rows, sb.values, sb.index, nvb, nc, most_rows);
      // u = 2 (phi_i phi_a, grad(phi_i phi_a)); the term 1/2 w u K u.
      const double(&Kp)[4][4] = Kq[open && q == 1 ? 1 : 0];
      double h[4][4] = {};
      for (int x = 0; x < nc; ++x)
        for (int y = x; y < nc; ++y) h[x][y] = 2.0 * w * (x == y ? Kp[x][y] : Kp[x][y] + Kp[y][x]);
      for (int i = 0; i < occ; ++i)
        pair_terms(mine.data() + sp.at + int64_t{sp.lo + i} * nv, phi.data() + occ, phi.data() + i, h, sp.width[i],
                   most_rows);
    }
  });
  mpi_message(mine.data(), L, kMsgDouble, 0, '+');
  if (master)
    for (int64_t p = 0; p < L; ++p) K[p] += mine[p];
  arena_free(s.block);
  timer(kIntegration, '+');
}

}  // namespace

void tddft_pair_diagonal(const XcResponseRecords& r, const TdOrbitals& o, const FunctionalDescriptor& functional,
                         const char* atomic_d, double cut, double shift, int invert, int closed, int N, int Na, int Nb,
                         double top, double* omega) {
  MoleculeBlock* mol = rdmol(1, r.molecule);
  BasisBlock* basis = rdbas(1, r.basis, mol);
  BasisBlock* fit = rdbas(1, r.fit, mol);
  GridBlock* grid = rdgrid(1, r.grid);
  const int nspin = closed != 0 ? 1 : 2, t = fit->nbf;
  const int64_t nn = int64_t{N} * N, La = int64_t{Na} * (N - Na), L = closed != 0 ? La : La + int64_t{Nb} * (N - Nb);
  std::vector<double> C(master ? nspin * nn : 0), eps(nspin * int64_t{N}), c0(master ? 2 * int64_t{t} : 0),
      metric(master ? dfeqn_size(t, invert) : 0), W, K(master ? L : 0, 0.0);
  if (master) {
    disk_read(o.Ca, 0, C.data(), 8 * nn);
    disk_read(o.ea, 0, eps.data(), 8 * int64_t{N});
    disk_read(r.c0a, 0, c0.data(), 8 * int64_t{t});
    if (closed == 0) {
      disk_read(o.Cb, 0, C.data() + nn, 8 * nn);
      disk_read(o.eb, 0, eps.data() + N, 8 * int64_t{N});
      disk_read(r.c0b, 0, c0.data() + t, 8 * int64_t{t});
    }
    disk_read(r.metric, 0, metric.data(), 8 * dfeqn_size(t, invert));
  }
  // The coarse entry where the grid has one: a fifth of the fine points or
  // fewer, its weights made here.
  const int e = grid->ngrid[1] > 0 ? 1 : 0;
  W.assign(std::max<int64_t>(grid->ngrid[e], 1), 0.0);
  if (e == 1) {
    std::vector<double> atd(master ? t : 0);
    if (master) disk_read(atomic_d, 0, atd.data(), 8 * int64_t{t});
    gridWa(mol, fit, grid, W.data(), nullptr, atd.data(), 0);
  } else if (master && grid->ngrid[0] > 0) {
    disk_read(r.weights, 0, W.data(), 8 * int64_t{grid->ngrid[0]});
  }
  mpi_message(eps.data(), nspin * int64_t{N}, kMsgDouble, 0, 'b');
  // The pairs formed: those whose difference lies below top.
  SpinPairs set[2];
  for (int q = 0; q < nspin; ++q) {
    const int no = q == 0 ? Na : Nb;
    const double* e = eps.data() + int64_t{q} * N;
    set[q] = {master ? C.data() + q * nn : nullptr, no, q == 0 ? 0 : La, no, 0, {}};
    std::vector<int> width;
    for (int i = 0; i < no; ++i) {
      int n = 0;
      while (no + n < N && e[no + n] - e[i] < top) ++n;
      if (n == 0 && width.empty()) continue;
      if (width.empty()) set[q].lo = i;
      width.push_back(n);
      set[q].nw = std::max(set[q].nw, n);
    }
    set[q].width = width;
  }
  for (int q = 0; q < nspin; ++q)
    coulomb_part(basis, fit, metric.data(), set[q], N, closed != 0 ? 1.0 : 0.5, cut, shift, invert, K.data());
  kernel_part(mol, basis, fit, grid, e, W.data(), c0.data(), C.data(), set, nspin, N, closed, functional, L, K.data());
  if (master)
    for (int q = 0; q < nspin; ++q) {
      const SpinPairs& sp = set[q];
      const double* e = eps.data() + int64_t{q} * N;
      for (int i = 0; i < sp.no; ++i)
        for (int a = sp.no; a < N; ++a) {
          const int64_t p = sp.at + int64_t{i} * (N - sp.no) + (a - sp.no);
          const double d = e[a] - e[i];
          omega[p] = d * d + d * K[p];
        }
    }
  arena_free(grid);
  arena_free(fit);
  arena_free(basis);
  arena_free(mol);
}

}  // namespace qv
