// The local terms of the turn of the spheres in the DFT_N4 C6 Hessian.
//
// A point p of atom a turns with its sphere: dp = e_k x (p - a) along the
// turn k. Through the point, its density u = (rho, grad rho) and its weight
// w change along the turn by du/dp . t and dw/dp . t (returned per point for
// the caller's pair sums), and the point function I = P . q(u, w) at fixed
// pair potential P changes to second order: its point-held Hessian over the
// listed atoms (the density's from grid_D1bbxyNN, the weight's from
// xc_weight) enters the turn's sums (xc_point_hessian, xc_turn_hessian_add)
// as in the exchange-correlation Hessian. Models 1 to 3 carry the weight in
// their first quantity only: I = w f(u) + g(u), f the weighted quantities'
// share over w, g the rest's; model 4 has g = 0. The potential matrix
// sum_i w_i v_i.X_i (X the basis products and their gradients) changes along
// a turn through w v (the caller's S) and through X, the basis values moved
// along t, as in the exchange-correlation matrix derivatives.
// Tests: tests/dft/ks/n4_dispersion_derivatives_test.cpp (the C6 Hessian
// with the turn against differences of the turned gradient on rebuilt axes).
#include "dft/grids/c6_point_turns.hpp"

#include "dft/c6/c6_frame.hpp"
#include "dft/grids/basis_values.hpp"
#include "dft/grids/density_kernels.hpp"
#include "dft/grids/fitted_kernels.hpp"
#include "dft/grids/potential_kernels.hpp"
#include "dft/grids/xc_kernels.hpp"
#include "dft/grids/xc_walk.hpp"
#include "molecule/molecule_basis/basis_queries.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {

void gridC6turns(double* T, double* dudp, double* wp, const double* P, const double* q, const double* D,
                 const FunctionalDescriptor* f, BasisBlock* basis, const GridBlock* grid, int fine) {
  const int e = grid_entry(fine);
  const int natom = grid->natom, L = f->c6_type, nc = ncomp(3);
  const int64_t n = grid->ngrid[e], N3 = 3 * int64_t{natom};
  clear(dudp, 12 * n, 0.0);
  clear(wp, 3 * n, 0.0);
  bfsiz(basis, grid->cutoff[e]);
  XcWalk s = xc_walk_take(natom, basis->nbf, nc);
  if (grid->type < 0) {
    amin_bn(s.widths, basis);
    grid_cr(s.widths, s.widths, &s.power, natom, grid->accuracy[e]);
  }
  XcWeight wd = xc_weight_take(natom, 2);
  const int64_t nb = kDensityBlock * N3;
  double* block = arena_alloc<double>(nb + kDensityBlock * N3 * N3 + 5 * N3 * N3 + 4 * N3 + 1);
  double* d1 = block;
  double* d2 = d1 + nb;
  double* df = d2 + kDensityBlock * N3 * N3;  // f's and g's derivatives, list-ordered
  double* dg = df + N3;
  double* d2f = dg + N3;
  double* d2g = d2f + N3 * N3;
  double* dw0 = d2g + N3 * N3;  // dw before gtr1
  double* dI = dw0 + N3;
  double* d2I = dI + N3;
  clear(d1, nb + kDensityBlock * N3 * N3, 0.0);
  xc_walk_points(basis->xyz, basis->r2max, grid, e, s, [&](int atom, const double* p, double wq, int64_t k, int own,
                                                           int nlist) {
    const int nv = bfval3(basis, p, s.list, s.values, s.index, s.offs);
    const bool all = xc_weight(&wd, s, basis, grid, p, wq, atom, own, nlist, nc, 2);
    const double w = wd.w;
    if (!(w > 0.0)) return;
    const double back = xc_back(wq, w, all);
    xc_weight_in_point(wp + 3 * k, wd.dw, all ? natom : nlist, all ? atom : own, back);
    copy(dw0, wd.dw, all ? N3 : 3 * int64_t{nlist});
    double u[kDensityBlock] = {};
    if (T != nullptr) grid_D1bbxyNN(u, d1, d2, D, s.values, s.index, s.offs, nc, nv, nlist);
    else grid_D1bbxNN(u, d1, D, s.values, s.index, s.offs, nc, nv, nlist);
    // d/dp = -sum over the listed atoms of d/dR (the functions' centres).
    for (int K = 0; K < 3 * nlist; ++K)
      for (int c = 0; c < 4; ++c) dudp[12 * k + 4 * (K % 3) + c] -= d1[kDensityBlock * K + c];
    if (T == nullptr) return;
    // The weighted quantities' potential and the rest's.
    const double* Pk = P + int64_t{L} * k;
    const double* qk = q + int64_t{L} * k;
    double pf[4] = {0, 0, 0, 0}, pg[4] = {0, 0, 0, 0}, fv = 0.0;
    for (int r = 0; r < L; ++r) {
      const bool weighted = r == 0 || L == 4;
      (weighted ? pf : pg)[r] = Pk[r];
      if (weighted) fv += Pk[r] * qk[r];
    }
    fv /= w;
    double vf[4], hf[10], zf[4], vg[4], hg[10], zg[4];
    c6_vvi(vf, hf, zf, u, pf, f->c6_par, w, L, f->c6_variant);
    c6_vvi(vg, hg, zg, u, pg, f->c6_par, w, L, f->c6_variant);
    const int m = 3 * nlist;
    exc2a(df, d2f, d1, d2, vf, hf, m, 1);
    exc2a(dg, d2g, d1, d2, vg, hg, m, 1);
    const int ne = xc_point_hessian(dI, d2I, dw0, wd.d2w, df, d2f, s.list, nlist, own, natom, all, w, fv, back);
    // g carries no weight: its derivatives (w times c6_vvi's) enter as they are.
    const int64_t me = 3 * int64_t{ne};
    auto at = [&](int64_t K) { return all ? 3 * int64_t{s.list[K / 3]} + K % 3 : K; };
    for (int64_t K = 0; K < m; ++K) {
      dI[at(K)] += w * dg[K];
      for (int64_t l = 0; l < m; ++l) d2I[at(K) * me + at(l)] += w * d2g[K >= l ? K * m + l : l * m + K];
    }
    xc_turn_hessian_add(T, p, basis->xyz, atom, all ? nullptr : s.list, ne, dI, d2I, natom);
  });
  mpi_message(dudp, 12 * n, kMsgDouble, 0, '+');
  mpi_message(wp, 3 * n, kMsgDouble, 0, '+');
  mpi_message(dudp, 12 * n, kMsgDouble, 0, 'b');
  mpi_message(wp, 3 * n, kMsgDouble, 0, 'b');
  arena_free(block);
  arena_free(s.block);
}

void gridC6turnsF(double* Z, const double* v, const double* w, BasisBlock* basis, const GridBlock* grid, int fine) {
  constexpr int kD2[3][3] = {{kDxx, kDxy, kDxz}, {kDxy, kDyy, kDyz}, {kDxz, kDyz, kDzz}};
  const int e = grid_entry(fine);
  const int natom = grid->natom, nbf = basis->nbf, nc = ncomp(2);
  const int64_t h = int64_t{nbf} * (nbf + 1) / 2;
  bfsiz(basis, grid->cutoff[e]);
  XcWalk s = xc_walk_take(natom, nbf, nc);
  double* vplus = arena_alloc<double>(2 * int64_t{nbf} * nc + 1);
  double* vminus = vplus + int64_t{nbf} * nc;
  xc_walk_points(basis->xyz, basis->r2max, grid, e, s, [&](int atom, const double* p, double, int64_t k, int, int) {
    const double wk = w[k];
    if (!(wk > 0.0)) return;
    const int nv = bfval2(basis, p, s.list, s.values, s.index, s.offs);
    const double* A = basis->xyz + 3 * int64_t{atom};
    const double r[3] = {p[0] - A[0], p[1] - A[1], p[2] - A[2]};
    const double tg[3][3] = {{0.0, -r[2], r[1]}, {r[2], 0.0, -r[0]}, {-r[1], r[0], 0.0}};
    double half[4];
    for (int c = 0; c < 4; ++c) half[c] = 0.5 * wk * v[4 * k + c];
    for (int g = 0; g < 3; ++g) {
      const double* t = tg[g];
      // The values and gradients moved along -+t: X(phi + d) - X(phi - d)
      // = 2 dX/dt for the bilinear products X.
      for (int f = 0; f < nv; ++f) {
        const double* x = s.values + int64_t{f} * nc;
        double* up = vplus + int64_t{f} * nc;
        double* dn = vminus + int64_t{f} * nc;
        const double d0 = x[kDx] * t[0] + x[kDy] * t[1] + x[kDz] * t[2];
        up[kD0] = x[kD0] + d0;
        dn[kD0] = x[kD0] - d0;
        for (int a = 0; a < 3; ++a) {
          const double da = x[kD2[a][0]] * t[0] + x[kD2[a][1]] * t[1] + x[kD2[a][2]] * t[2];
          up[kDx + a] = x[kDx + a] + da;
          dn[kDx + a] = x[kDx + a] - da;
        }
      }
      double* Za = Z + (3 * int64_t{atom} + g) * h;
      grid_V1bbNN(Za, half, vplus, s.index, nc, nv, 1.0);
      grid_V1bbNN(Za, half, vminus, s.index, nc, nv, -1.0);
    }
  });
  arena_free(vplus);
  arena_free(s.block);
}

}  // namespace qv
