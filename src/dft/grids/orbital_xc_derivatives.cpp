// dE_xc/dR = sum_p (w_p df_p/dR + f_p dw_p/dR), the point moving with its own
// atom: the density derivatives come from the basis-function derivatives of
// the listed atoms (point held fixed) and the own atom's entries from
// translational invariance; the weight derivatives from the Grid's partition
// (list-ordered, or over all atoms for Becke's cells). The potential
// derivatives add w V2.du (response of the potential), dw V1 (weight) and
// w V1 d(phi phi)/dR (basis functions moving); the Hessian adds
// w d2f + dw df + df dw + f d2w. The gradient with turn != 0 adds the change
// through the turn of the spheres (xc_turn_add, grid_axes_gradient); the
// Hessian its second derivative from the point-held Hessian of w f
// (xc_point_hessian, xc_turn_hessian); the potential derivatives with turn
// != 0 add the change of the matrix through the turn, sum over atoms a and
// rotations g of omega_ag Z_ag, Z_ag the derivative of atom a's points'
// share along t = e_g x (p - a) (the point moving) and omega the axial
// vector of grid_axes_turns' Omega.
// Tests: tests/dft/grids/orbital_xc_derivatives_test.cpp, grid_xc_mpi_test.cpp,
// tests/dft/ks/n4_xc_checks_test.cpp (the turn on rebuilt axes).
#include "dft/grids/orbital_xc_derivatives.hpp"

#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/timer.hpp"
#include "dft/xc/point_evaluator.hpp"
#include "dft/grids/basis_values.hpp"
#include "dft/grids/density_kernels.hpp"
#include "dft/grids/fitted_kernels.hpp"
#include "dft/grids/gradient_transforms.hpp"
#include "dft/grids/grid_parameters.hpp"
#include "dft/grids/grid_walk.hpp"
#include "dft/grids/placement.hpp"
#include "dft/grids/potential_kernels.hpp"
#include "dft/grids/radial.hpp"
#include "dft/grids/weight_kernels.hpp"
#include "dft/grids/xc_kernels.hpp"
#include "dft/grids/xc_walk.hpp"
#include "molecule/molecule_basis/basis_queries.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

namespace {

enum class Kind { kGradient, kPotential, kHessian };

constexpr int kD2[3][3] = {{kDxx, kDxy, kDxz}, {kDxy, kDyy, kDyz}, {kDxz, kDyz, kDzz}};

constexpr const char* kTimer[3] = {"Ex. - Corr.  Gradient", "Ex. - Corr.  1st Derivatives",
                                   "Ex. - Corr.  2nd Derivatives"};
constexpr const char* kWho[3] = {"gridEbbx", "gridFbbx", "gridEbbxy"};

int values(const BasisBlock* basis, const double* P, XcWalk& s, int order) {
  switch (order) {
    case 1: return bfval1(basis, P, s.list, s.values, s.index, s.offs);
    case 2: return bfval2(basis, P, s.list, s.values, s.index, s.offs);
    default: return bfval3(basis, P, s.list, s.values, s.index, s.offs);
  }
}

void derivatives(Kind kind, double* out, double* outb, const double* Da, const double* Db, BasisBlock* basis,
                 const GridBlock* grid, FunctionalDescriptor functional, int restricted, int turn = 0) {
  const int id = static_cast<int>(kind);
  const int g = xc_level(kWho[id], &functional);
  timer(kTimer[id], '-');
  const int natom = grid->natom, nbf = basis->nbf;
  const int64_t h = packed_size(nbf);
  const int64_t N3 = 3 * int64_t{natom};
  const bool open = restricted == 0;
  const bool hessian = kind == Kind::kHessian, potential = kind == Kind::kPotential;
  const int64_t nout = kind == Kind::kGradient ? N3 : potential ? N3 * h : packed_size(N3);
  const int spins = potential && open ? 2 : 1;
  double* rx = nullptr;
  if (!master) {
    rx = arena_alloc<double>((open ? 2 : 1) * h + spins * nout + 1);
    out = rx + (open ? 2 : 1) * h;
    outb = spins == 2 ? out + nout : out;
    clear(out, spins * nout, 0.0);
  }
  const double* dA = xc_shared(Da, h, rx);
  const double* dB = open ? xc_shared(Db, h, master ? nullptr : rx + h) : dA;
  // Basis values one order above the functional's (two for the Hessian).
  const int order = g + (hessian ? 2 : 1);
  const int nc = ncomp(order);
  bfsiz(basis, grid->cutoff[0]);
  XcWalk s = xc_walk_take(natom, nbf, nc);
  if (grid->type < 0) {
    amin_bn(s.widths, basis);
    grid_cr(s.widths, s.widths, &s.power, natom, grid->accuracy[0]);
  }
  XcWeight wd = xc_weight_take(natom, hessian ? 2 : 1);
  // Density-derivative blocks (3N, and (3N)^2 for the Hessian) per spin, the
  // potential blocks, energy-density derivatives and one scatter block.
  const int64_t nb = kDensityBlock * N3;
  const int64_t nbb = hessian ? kDensityBlock * N3 * N3 : 0;
  // Only the master knows whether the grid turns; all take the same path.
  int32_t turns_here = turn != 0 ? 1 : 0;
  if (kind != Kind::kGradient) mpi_message(&turns_here, 1, kMsgInt32, 0, 'b');
  const bool turning = hessian && turns_here != 0;
  const bool turning_f = potential && turns_here != 0;
  const int64_t nz = turning_f ? spins * 3 * int64_t{natom} * h : 0;  // Z per spin, atom, rotation
  const int64_t nt = kind == Kind::kGradient ? 9 * int64_t{natom}
                     : turning               ? xc_turn_size(natom) + 2 * N3 + N3 * N3
                     : turning_f             ? nz + 2 * int64_t{nbf} * nc
                                             : 0;
  double* d1a =
      arena_alloc<double>(2 * nb + 2 * nbb + (potential ? 2 * nb : 0) + N3 + (hessian ? N3 * N3 : 0) + 8 + nt);
  double* d1b = d1a + nb;
  double* d2a = d1b + nb;
  double* d2b = d2a + nbb;
  double* pa = d2b + nbb;
  double* pb = pa + (potential ? nb : 0);
  double* de = pb + (potential ? nb : 0);
  double* d2e = de + N3;
  double* S = d2e + (hessian ? N3 * N3 : 0);
  double* turns = S + 8;  // the turn's sums: xc_turn_add, xc_turn_hessian_add or Z
  double* dw0 = turns + (turning ? xc_turn_size(natom) : 0);  // dw before gtr1
  double* dI = dw0 + N3;
  double* d2I = dI + N3;
  clear(d1a, 2 * nb + 2 * nbb + (potential ? 2 * nb : 0), 0.0);
  clear(turns, nt, 0.0);
  double* vplus = turns + nz;  // basis values moved along +-t (the Z terms)
  double* vminus = vplus + int64_t{nbf} * nc;
  double v2aa[10], v2ab[16], v2bb[10];
  double* higher[kGgaHigherCount] = {v2aa, v2ab, v2bb, nullptr, nullptr, nullptr, nullptr};
  for (int i = 0; i < natom; ++i)
    for (int j = 0; j < grid->nr[i]; ++j) {
      const int n = grid->shell[i][2 * j];
      double rad, wr;
      radq(&rad, &wr, grid->nr[i], j, grid->rscale[i]);
      int32_t own = 0;
      const int L = grid_nadj(s.list, &own, basis->xyz, basis->r2max, i, natom, rad);
      const int m = 3 * L;
      angq(s.pts, s.wts, basis->xyz + 3 * int64_t{i}, grid->axes + 9 * int64_t{i}, n, rad, rad * rad * wr);
      for (int k = Iproc; k < n; k += Nproc) {
        const double* P = s.pts + 3 * k;
        const int nv = values(basis, P, s, order);
        const bool all = xc_weight(&wd, s, basis, grid, P, s.wts[k], i, own, L, nc, hessian ? 2 : 1);
        const double w = wd.w;
        double ua[kDensityBlock] = {}, ub[kDensityBlock] = {}, ex[3], v1a[4], v1b[4];
        if (hessian) {
          auto dens = g != 0 ? grid_D1bbxyNN : grid_D0bbxyNN;
          dens(ua, d1a, d2a, dA, s.values, s.index, s.offs, nc, nv, L);
          if (open) dens(ub, d1b, d2b, dB, s.values, s.index, s.offs, nc, nv, L);
        } else {
          auto dens = g != 0 ? grid_D1bbxNN : grid_D0bbxNN;
          dens(ua, d1a, dA, s.values, s.index, s.offs, nc, nv, L);
          if (open) dens(ub, d1b, dB, s.values, s.index, s.offs, nc, nv, L);
        }
        const double* ra = d1a;
        const double* rb = open ? d1b : d1a;
        GGA(ex, v1a, v1b, higher, ua, open ? ub : ua, &functional, kind == Kind::kGradient ? 1 : 2);
        const double f = ex[0] + ex[1] + ex[2];
        double wp[3] = {0.0, 0.0, 0.0};
        if (kind == Kind::kGradient || turning_f)
          xc_weight_in_point(wp, wd.dw, all ? natom : L, all ? i : own, xc_back(s.wts[k], w, all));
        if (turning) copy(dw0, wd.dw, all ? N3 : m);
        if (all) gtr1(wd.dw, 1, i, natom);
        else gtr1(wd.dw, 1, own, L);
        if (kind == Kind::kGradient) {
          exc1(de, ra, rb, v1a, v1b, m, g);
          xc_turn_add(turns, P, basis->xyz, i, wp, de, L, w, f);
          gtr1(de, 1, own, L);
          if (all) {
            grid_e1w(out, s.list, de, L, w);
            add(out, wd.dw, N3, f);
          } else {
            grid_we1(out, s.list, wd.dw, de, L, w, f);
          }
        } else if (kind == Kind::kHessian) {
          exc2(de, d2e, ra, rb, d2a, open ? d2b : d2a, v1a, v1b, v2aa, v2ab, v2bb, m, g);
          if (turning) {
            const double back = xc_back(s.wts[k], w, all);
            const int ne = xc_point_hessian(dI, d2I, dw0, wd.d2w, de, d2e, s.list, L, own, natom, all, w, f, back);
            xc_turn_hessian_add(turns, P, basis->xyz, i, all ? nullptr : s.list, ne, dI, d2I, natom);
          }
          gtr1(de, 1, own, L);
          gtr2(d2e, 1, own, L);
          if (all) {
            gtr2(wd.d2w, 1, i, natom);
            grid_we2n(out, s.list, wd.d2w, d2e, wd.dw, de, w, f, L, natom);
          } else {
            gtr2(wd.d2w, 1, own, L);
            grid_we2(out, s.list, wd.d2w, d2e, wd.dw, de, w, f, L);
          }
        } else {
          vxc1(pa, pb, ra, rb, v2aa, v2ab, v2bb, g, m);
          if (turning_f) {
            const double* A = basis->xyz + 3 * int64_t{i};
            const double r[3] = {P[0] - A[0], P[1] - A[1], P[2] - A[2]};
            const double tg[3][3] = {{0.0, -r[2], r[1]}, {r[2], 0.0, -r[0]}, {-r[1], r[0], 0.0}};
            const int nw = g != 0 ? 4 : 1;
            for (int gg = 0; gg < 3; ++gg) {
              const double* t = tg[gg];
              // The basis values and gradients moved along -+t: X(phi + d) -
              // X(phi - d) = 2 dX/dt for the bilinear products X.
              for (int f = 0; f < nv; ++f) {
                const double* v = s.values + int64_t{f} * nc;
                double* up = vplus + int64_t{f} * nc;
                double* dn = vminus + int64_t{f} * nc;
                const double d0 = v[kDx] * t[0] + v[kDy] * t[1] + v[kDz] * t[2];
                up[kD0] = v[kD0] + d0;
                dn[kD0] = v[kD0] - d0;
                if (g != 0)
                  for (int a = 0; a < 3; ++a) {
                    const double da = v[kD2[a][0]] * t[0] + v[kD2[a][1]] * t[1] + v[kD2[a][2]] * t[2];
                    up[kDx + a] = v[kDx + a] + da;
                    dn[kDx + a] = v[kDx + a] - da;
                  }
              }
              const double wt = wp[0] * t[0] + wp[1] * t[1] + wp[2] * t[2];
              for (int sp = 0; sp < spins; ++sp) {
                double* Z = turns + ((int64_t{sp} * natom + i) * 3 + gg) * h;
                const double* V1 = sp == 0 ? v1a : v1b;
                const double* dV = sp == 0 ? pa : pb;
                double Sz[4], half[4];
                for (int c = 0; c < nw; ++c) {
                  double dv = 0.0;  // dV1/dt = -sum over the entries of V2.du_K t_K
                  for (int K = 0; K < m; ++K) dv -= dV[kDensityBlock * K + c] * t[K % 3];
                  Sz[c] = wt * V1[c] + w * dv;
                  half[c] = 0.5 * w * V1[c];
                }
                auto vk = g != 0 ? grid_V1bbNN : grid_V0bbNN;
                vk(Z, Sz, s.values, s.index, nc, nv, 1.0);
                vk(Z, half, vplus, s.index, nc, nv, 1.0);
                vk(Z, half, vminus, s.index, nc, nv, -1.0);
              }
            }
          }
          for (int v = 0; v < (g != 0 ? 4 : 1); ++v) {
            gtr1(pa + v, kDensityBlock, own, L);
            if (open) gtr1(pb + v, kDensityBlock, own, L);
          }
          const int nw = g != 0 ? 4 : 1;
          for (int sp = 0; sp < spins; ++sp) {
            double* F = sp == 0 ? out : outb;
            const double* V1 = sp == 0 ? v1a : v1b;
            const double* dV = sp == 0 ? pa : pb;
            if (g != 0) grid_V1bbxNN(F, V1, s.values, s.index, s.offs, s.list, w, nbf, nc, nv, own, L);
            else grid_V0bbxNN(F, V1, s.values, s.index, s.offs, s.list, w, nbf, nc, nv, own, L);
            const int64_t K1 = all ? N3 : m;
            for (int64_t K = 0; K < K1; ++K) {
              // Coordinate K of the molecule (all atoms) or of the list.
              int64_t Kmol = K, kl = K;
              if (all) {
                kl = -1;
                for (int a = 0; a < L; ++a)
                  if (s.list[a] == K / 3) kl = 3 * a + K % 3;
              } else {
                Kmol = 3 * int64_t{s.list[K / 3]} + K % 3;
              }
              for (int c = 0; c < nw; ++c) S[c] = wd.dw[K] * V1[c] + (kl >= 0 ? w * dV[kDensityBlock * kl + c] : 0.0);
              if (g != 0) grid_V1bbNN(F + Kmol * h, S, s.values, s.index, nc, nv, 1.0);
              else grid_V0bbNN(F + Kmol * h, S, s.values, s.index, nc, nv, 1.0);
            }
          }
        }
      }
    }
  mpi_message(out, nout, kMsgDouble, 0, '+');
  if (spins == 2) mpi_message(outb, nout, kMsgDouble, 0, '+');
  if (kind == Kind::kGradient) xc_turn_finish(out, turns, basis->xyz, grid, 1, turn);
  if (turning) xc_turn_hessian(out, turns, basis->xyz, grid, turn);
  if (turning_f) {
    mpi_message(turns, nz, kMsgDouble, 0, '+');
    if (master && turn != 0) {
      double* omega = arena_alloc<double>(9 * N3 * natom);
      grid_axes_turns(omega, grid->axes, basis->xyz, natom, 0.0);
      for (int64_t c = 0; c < N3; ++c)
        for (int a = 0; a < natom; ++a) {
          const double* O = omega + 9 * (c * natom + a);
          const double wg[3] = {O[7], O[2], O[3]};  // Omega v = omega x v
          for (int sp = 0; sp < spins; ++sp)
            for (int gg = 0; gg < 3; ++gg)
              if (wg[gg] != 0.0)
                add(sp == 0 ? out + c * h : outb + c * h, turns + ((int64_t{sp} * natom + a) * 3 + gg) * h, h, wg[gg]);
        }
      arena_free(omega);
    }
  }
  arena_free(rx != nullptr ? static_cast<void*>(rx) : s.block);
  timer(kTimer[id], '+');
}

}  // namespace

void gridEbbx(double* gradient, const double* Da, const double* Db, BasisBlock* basis, const GridBlock* grid,
              FunctionalDescriptor functional, int restricted, int turn) {
  derivatives(Kind::kGradient, gradient, nullptr, Da, Db, basis, grid, functional, restricted, turn);
}

void gridFbbx(double* Fxa, double* Fxb, const double* Da, const double* Db, BasisBlock* basis, const GridBlock* grid,
              FunctionalDescriptor functional, int restricted, int turn) {
  derivatives(Kind::kPotential, Fxa, restricted != 0 ? Fxa : Fxb, Da, Db, basis, grid, functional, restricted, turn);
}

void gridEbbxy(double* hessian, const double* Da, const double* Db, BasisBlock* basis, const GridBlock* grid,
               FunctionalDescriptor functional, int restricted, int turn) {
  derivatives(Kind::kHessian, hessian, nullptr, Da, Db, basis, grid, functional, restricted, turn);
}

}  // namespace qv
