// Derivatives of the parametrised potential's matrices (VGGA, VGGA#1, VT2):
//   V'[P]_mn = sum_p w phi_m phi_n (V_rho rho_P + 2 V_sigma grad rho . grad rho_P + V_tau tau_P
//              + V_q q_P + V_l l_P),
//   its adjoint (tr(Q V'[P]) = tr(P V'*[Q]); the model potential is no
//   functional derivative, so V' is not symmetric)
//   V'*[Q]_mn = sum_p w rho_Q (V_rho phi_m phi_n + 2 V_sigma grad rho . grad(phi_m phi_n)
//               + V_tau grad phi_m . grad phi_n + V_q (L_m phi_n + phi_m L_n) / 2 + V_l L_m L_n),
//   d tr(P V)/dR = sum_p w (v drho_P/dR + rho_P (V_rho drho/dR + 2 V_sigma grad rho . dgrad rho/dR
//                  + V_tau dtau/dR + V_q dq/dR + V_l dl/dR)),
// with v = B S(v, u, z) (+ T(z) for VGGA#1) or B S(z, m) (VT2) as in the
// potential's own file, tau = sum D grad phi . grad phi, and VT2's Laplacian
// products q = sum D L phi, l = sum D L L (L the Laplacians of the functions;
// their nuclear derivatives need the functions' third derivatives). A
// function on atom A moves as dphi/dR_A = -grad phi; a point moves with the
// atom of its sphere, so its owner takes minus the sum of the function terms
// of the other atoms (the integrand at fixed weights is translation
// invariant). With moving weights the partition's derivatives add
// v rho_P dw/dR, as in the Kohn-Sham gradient.
// Tests: tests/dft/grids/model_potential_derivatives_test.cpp.
#include "scf/ri/model_potential_derivatives.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "dft/grids/basis_values.hpp"
#include "dft/grids/density_kernels.hpp"
#include "dft/grids/gradient_transforms.hpp"
#include "dft/grids/grid_parameters.hpp"
#include "dft/grids/grid_record.hpp"
#include "dft/grids/grid_walk.hpp"
#include "dft/grids/potential_kernels.hpp"
#include "dft/grids/xc_walk.hpp"
#include "molecule/molecule_basis/basis_queries.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

constexpr double kSlater = 1.2407009817988;  // (6/pi)^(1/3), as the potential's own file
constexpr double kTiny = 1e-10;
constexpr int kPowers = 8;
constexpr int kPoint = 8;  // room of a point record (rho, gradient, tau, q, l)

// The potential and its derivatives by rho, sigma = |grad rho|^2, tau and
// VT2's Laplacian products q and l.
struct Slope {
  double v = 0.0, r = 0.0, s = 0.0, t = 0.0, q = 0.0, l = 0.0;
};

void powers(double* p, double x) {
  p[0] = 1.0;
  for (int k = 1; k < kPowers; ++k) p[k] = p[k - 1] * x;
}

Slope slope(const double* pt, const double* c, const int* n) {
  Slope d;
  const double rho = pt[0];
  if (rho < kTiny) return d;
  const int n1 = n[0], n2 = n[1], n3 = n[2], variant = n[4];
  const double sigma = pt[1] * pt[1] + pt[2] * pt[2] + pt[3] * pt[3], tau = pt[4];
  const double r13 = std::cbrt(rho), B = -kSlater * r13, Br = B / (3.0 * rho);
  const double zv = tau > 0.0 ? 1.0 - sigma / (4.0 * rho * tau) : 0.0;
  // dz/drho, dz/dsigma, dz/dtau (z = 0 without a kinetic-energy density).
  const double zr = tau > 0.0 ? sigma / (4.0 * rho * rho * tau) : 0.0;
  const double zs = tau > 0.0 ? -1.0 / (4.0 * rho * tau) : 0.0;
  const double zt = tau > 0.0 ? sigma / (4.0 * rho * tau * tau) : 0.0;
  double z[kPowers];
  powers(z, zv);
  if (variant == 2) {
    // V = B sum c z^i m^j, m = 1 - q^2 / (rho l) (0 when l <= 0).
    const double q = pt[5], l = pt[6], mv = l > 0.0 ? 1.0 - q * q / (rho * l) : 0.0;
    const double mr = l > 0.0 ? q * q / (rho * rho * l) : 0.0;
    const double mq = l > 0.0 ? -2.0 * q / (rho * l) : 0.0;
    const double ml = l > 0.0 ? q * q / (rho * l * l) : 0.0;
    double m[kPowers];
    powers(m, mv);
    double S = 0.0, Sz = 0.0, Sm = 0.0;
    for (int j = 0; j < n2; ++j)
      for (int i = 0; i < n1; ++i) {
        const double a = c[i + n1 * j];
        S += a * z[i] * m[j];
        if (i > 0) Sz += i * a * z[i - 1] * m[j];
        if (j > 0) Sm += j * a * z[i] * m[j - 1];
      }
    d.v = B * S;
    d.r = Br * S + B * (Sz * zr + Sm * mr);
    d.s = B * Sz * zs;
    d.t = B * Sz * zt;
    d.q = B * Sm * mq;
    d.l = B * Sm * ml;
    return d;
  }
  const double r83 = rho * rho * r13 * r13, X2 = sigma / r83;
  const double vv = r13 / (c[0] + r13), uv = X2 / (c[1] + X2);
  const double vr = c[0] / ((c[0] + r13) * (c[0] + r13)) * r13 / (3.0 * rho);
  const double uX = c[1] / ((c[1] + X2) * (c[1] + X2));
  const double ur = uX * (-8.0 / 3.0) * X2 / rho, us = uX / r83;
  double v[kPowers], u[kPowers];
  powers(v, vv);
  powers(u, uv);
  const int base = variant == 1 ? 2 + n3 : 2;
  double S = 0.0, Sv = 0.0, Su = 0.0, Sz = 0.0;
  for (int k = 0; k < n3; ++k)
    for (int j = 0; j < n2; ++j)
      for (int i = 0; i < n1; ++i) {
        const double a = c[base + i + n1 * j + n1 * n2 * k];
        S += a * v[i] * u[j] * z[k];
        if (i > 0) Sv += i * a * v[i - 1] * u[j] * z[k];
        if (j > 0) Su += j * a * v[i] * u[j - 1] * z[k];
        if (k > 0) Sz += k * a * v[i] * u[j] * z[k - 1];
      }
  double T = 0.0, Tz = 0.0;
  if (variant == 1)
    for (int k = 0; k < n3; ++k) {
      T += c[2 + k] * z[k];
      if (k > 0) Tz += k * c[2 + k] * z[k - 1];
    }
  const double Gz = B * Sz + Tz;
  d.v = B * S + T;
  d.r = Br * S + B * (Sv * vr + Su * ur) + Gz * zr;
  d.s = B * Su * us + Gz * zs;
  d.t = Gz * zt;
  return d;
}

// The gradient level of the form: 1 (VGGA, VGGA#1) or 2 (VT2, whose point
// record carries the Laplacian products).
int check_form(const char* who, const FunctionalDescriptor& f) {
  const int level = f.n[4] == 2 ? 2 : 1;
  if (f.vgga != 1 || f.level != level)
    stopf("\n %s: only the parametrised forms VGGA, VGGA#1 and VT2 have density and nuclear derivatives here\n", who);
  return level;
}

// The point record of the form's level: rho, gradient, tau (and q, l).
void record(double* u, const double* D, const XcWalk& s, int level, int nc, int nv) {
  if (level == 2) grid_DttbbNN(u, D, s.values, s.index, nc, nv);
  else grid_DtbbNN(u, D, s.values, s.index, nc, nv);
}

// Walk of this process's points: visit(W[k], nv, own, atom, P, q, nlist),
// q the sphere weight (W null: W[k] read as 0).
template <class Visit>
void walk(BasisBlock* basis, const GridBlock* grid, const double* W, int order, XcWalk& s, Visit visit) {
  xc_walk_points(basis->xyz, basis->r2max, grid, 0, s,
                 [&](int atom, const double* P, double q, int64_t k, int own, int nlist) {
                   const int nv = order == 1   ? bfval1(basis, P, s.list, s.values, s.index, s.offs)
                                  : order == 2 ? bfval2(basis, P, s.list, s.values, s.index, s.offs)
                                               : bfval3(basis, P, s.list, s.values, s.index, s.offs);
                   visit(W != nullptr ? W[k] : 0.0, nv, own, atom, P, q, nlist);
                 });
}

int64_t packed_at(int i, int j) { return i >= j ? int64_t{i} * (i + 1) / 2 + j : int64_t{j} * (j + 1) / 2 + i; }

double laplacian(const double* f) { return f[kDxx] + f[kDyy] + f[kDzz]; }

// F_mn += w (a (L_m phi_n + phi_m L_n) / 2 + b L_m L_n) over the listed
// block, each packed element once.
void add_laplacian_terms(double* F, const double* values, const int32_t* index, int nc, int nv, double w, double a,
                         double b) {
  for (int m = 0; m < nv; ++m) {
    const double* fm = values + int64_t{nc} * m;
    const double Lm = laplacian(fm);
    for (int n = 0; n <= m; ++n) {
      const double* fn = values + int64_t{nc} * n;
      const double Ln = laplacian(fn);
      F[packed_at(index[m], index[n])] += w * (0.5 * a * (Lm * fn[0] + fm[0] * Ln) + b * Lm * Ln);
    }
  }
}

}  // namespace

void gridV0bb_k(BasisBlock* basis, const GridBlock* grid, const double* weights, const double* D, const double* P,
                double* F1, const FunctionalDescriptor& functional, int adjoint) {
  const int level = check_form("gridV0bb_k", functional);
  const int nbf = basis->nbf, nc = ncomp(level);
  const int64_t h = packed_size(nbf), npt = grid->ngrid[0];
  std::vector<double> in(master ? 0 : 2 * h + npt), mine(h, 0.0);
  const double* Ds = xc_shared(D, h, master ? nullptr : in.data());
  const double* Ps = xc_shared(P, h, master ? nullptr : in.data() + h);
  const double* Ws = xc_shared(weights, npt, master ? nullptr : in.data() + 2 * h);
  bfsiz(basis, grid->cutoff[0]);
  XcWalk s = xc_walk_take(grid->natom, nbf, nc);
  walk(basis, grid, Ws, level, s, [&](double w, int nv, int, int, const double*, double, int) {
    double u[kPoint] = {}, q[kPoint] = {};
    record(u, Ds, s, level, nc, nv);
    record(q, Ps, s, level, nc, nv);
    const Slope d = slope(u, functional.p, functional.n);
    if (adjoint != 0) {
      double v[5] = {q[0] * d.r, 0.0, 0.0, 0.0, q[0] * d.t};
      for (int c = 1; c <= 3; ++c) v[c] = 2.0 * q[0] * d.s * u[c];
      grid_VtbbNN(mine.data(), v, s.values, s.index, nc, nv, w);
      if (level == 2) add_laplacian_terms(mine.data(), s.values, s.index, nc, nv, w, q[0] * d.q, q[0] * d.l);
      return;
    }
    double x = d.r * q[0] + d.t * q[4] + d.q * q[5] + d.l * q[6];
    for (int c = 1; c <= 3; ++c) x += 2.0 * d.s * u[c] * q[c];
    grid_V0bbNN(mine.data(), &x, s.values, s.index, nc, nv, w);
  });
  arena_free(s.block);
  mpi_message(mine.data(), h, kMsgDouble, 0, '+');
  if (master)
    for (int64_t k = 0; k < h; ++k) F1[k] = mine[k];
}

void gridV0bb_x(BasisBlock* basis, const GridBlock* grid, const double* weights, const double* D, const double* P,
                double* gradient, const FunctionalDescriptor& functional, int moving) {
  const int level = check_form("gridV0bb_x", functional);
  const int nbf = basis->nbf, nc = ncomp(level + 1), natom = grid->natom;
  const int64_t h = packed_size(nbf), npt = grid->ngrid[0];
  std::vector<double> in(master ? 0 : 2 * h + npt), mine(3 * int64_t{natom}, 0.0);
  const double* Ds = xc_shared(D, h, master ? nullptr : in.data());
  const double* Ps = xc_shared(P, h, master ? nullptr : in.data() + h);
  const double* Ws = moving != 0 ? nullptr : xc_shared(weights, npt, master ? nullptr : in.data() + 2 * h);
  bfsiz(basis, grid->cutoff[0]);
  XcWalk s = xc_walk_take(natom, nbf, nc);
  if (moving != 0 && grid->type < 0) {
    amin_bn(s.widths, basis);
    grid_cr(s.widths, s.widths, &s.power, natom, grid->accuracy[0]);
  }
  XcWeight wd = xc_weight_take(natom, 1);
  // Per listed function: P phi, D phi, D d_c phi, D L; per list position: 3 terms.
  std::vector<double> a(nbf), b(nbf), e(3 * int64_t{nbf}), l(nbf), g(3 * int64_t{natom + 1});
  // Second-derivative component of (d, c).
  constexpr int kH[3][3] = {{kDxx, kDxy, kDxz}, {kDxy, kDyy, kDyz}, {kDxz, kDyz, kDzz}};
  // Third-derivative components of d_c L.
  constexpr int kL[3][3] = {{kDxxx, kDxyy, kDxzz}, {kDxxy, kDyyy, kDyzz}, {kDxxz, kDyyz, kDzzz}};
  walk(basis, grid, Ws, level + 1, s, [&](double w, int nv, int own, int atom, const double* at, double q, int nlist) {
    const double* f = s.values;
    bool all = false;
    if (moving != 0) {
      all = xc_weight(&wd, s, basis, grid, at, q, atom, own, nlist, nc, 1);
      w = wd.w;
    }
    double u[kPoint] = {}, rp = 0.0;
    record(u, Ds, s, level, nc, nv);
    grid_D0bbNN(&rp, Ps, f, s.index, nc, nv);
    const Slope d = slope(u, functional.p, functional.n);
    for (int m = 0; m < nv; ++m) {
      double am = 0.0, bm = 0.0, em[3] = {0.0, 0.0, 0.0}, lm = 0.0;
      for (int n = 0; n < nv; ++n) {
        const int64_t mn = packed_at(s.index[m], s.index[n]);
        const double* fn = f + int64_t{nc} * n;
        am += Ps[mn] * fn[0];
        bm += Ds[mn] * fn[0];
        for (int c = 0; c < 3; ++c) em[c] += Ds[mn] * fn[1 + c];
        if (level == 2) lm += Ds[mn] * laplacian(fn);
      }
      a[m] = am;
      b[m] = bm;
      l[m] = lm;
      for (int c = 0; c < 3; ++c) e[3 * m + c] = em[c];
    }
    double gc[3];
    for (int c = 0; c < 3; ++c) gc[c] = 2.0 * d.s * u[1 + c];
    double sum[3] = {0.0, 0.0, 0.0};
    for (int j = 0; j < nlist; ++j)
      for (int dd = 0; dd < 3; ++dd) {
        double t = 0.0;
        for (int m = s.offs[j]; m < s.offs[j + 1]; ++m) {
          const double* fm = f + int64_t{nc} * m;
          double x = d.v * fm[1 + dd] * a[m] + rp * d.r * fm[1 + dd] * b[m];
          for (int c = 0; c < 3; ++c) {
            const double hm = fm[kH[dd][c]];
            x += rp * (gc[c] * (hm * b[m] + fm[1 + dd] * e[3 * m + c]) + d.t * hm * e[3 * m + c]);
          }
          if (level == 2) {
            const double dL = fm[kL[dd][0]] + fm[kL[dd][1]] + fm[kL[dd][2]];
            x += rp * (0.5 * d.q * (dL * b[m] + fm[1 + dd] * l[m]) + d.l * dL * l[m]);
          }
          t += x;
        }
        g[3 * j + dd] = -2.0 * w * t;
        sum[dd] += g[3 * j + dd];
      }
    for (int dd = 0; dd < 3; ++dd) g[3 * own + dd] -= sum[dd];
    for (int j = 0; j < nlist; ++j)
      for (int dd = 0; dd < 3; ++dd) mine[3 * int64_t{s.list[j]} + dd] += g[3 * j + dd];
    if (moving == 0) return;
    const double vr = d.v * rp;
    if (all) {
      gtr1(wd.dw, 1, atom, natom);
      for (int k = 0; k < 3 * natom; ++k) mine[k] += vr * wd.dw[k];
    } else {
      gtr1(wd.dw, 1, own, nlist);
      for (int j = 0; j < nlist; ++j)
        for (int dd = 0; dd < 3; ++dd) mine[3 * int64_t{s.list[j]} + dd] += vr * wd.dw[3 * j + dd];
    }
  });
  arena_free(s.block);
  mpi_message(mine.data(), 3 * int64_t{natom}, kMsgDouble, 0, '+');
  if (master)
    for (int k = 0; k < 3 * natom; ++k) gradient[k] += mine[k];
}

namespace {

// Molecule, basis, grid and functional on every process; D, P and the fine
// weights on the master.
struct Records {
  MoleculeBlock* mol = nullptr;
  BasisBlock* basis = nullptr;
  GridBlock* grid = nullptr;
  FunctionalDescriptor form{};
  std::vector<double> D, P, W;
};

Records open_records(const char* molecule, const char* basis, const char* functional, const char* grid,
                     const char* weights, const char* D, const char* P) {
  Records r;
  r.mol = rdmol(1, molecule);
  r.basis = rdbas(1, basis, r.mol);
  r.grid = rdgrid(1, grid);
  if (master) disk_read(functional, 0, &r.form, sizeof r.form);
  mpi_message(&r.form, sizeof r.form, kMsgChar, 0, 'b');
  if (!master) return r;
  const int64_t h = packed_size(r.basis->nbf);
  r.D.resize(h);
  r.P.resize(h);
  disk_read(D, 0, r.D.data(), 8 * h);
  disk_read(P, 0, r.P.data(), 8 * h);
  if (weights != nullptr) {
    r.W.resize(std::max<int64_t>(r.grid->ngrid[0], 1));
    disk_read(weights, 0, r.W.data(), 8 * int64_t{r.grid->ngrid[0]});
  }
  return r;
}

void close_records(Records& r) {
  arena_free(r.grid);
  arena_free(r.basis);
  arena_free(r.mol);
}

}  // namespace

void df_V0nn_k(const char* molecule, const char* basis, const char* functional, const char* grid, const char* weights,
               const char* D, const char* P, const char* F1, int adjoint) {
  Records r = open_records(molecule, basis, functional, grid, weights, D, P);
  std::vector<double> out(master ? packed_size(r.basis->nbf) : 0);
  gridV0bb_k(r.basis, r.grid, r.W.data(), r.D.data(), r.P.data(), out.data(), r.form, adjoint);
  if (master) disk_write(F1, 0, out.data(), 8 * static_cast<int64_t>(out.size()));
  close_records(r);
}

void df_V0nn_x(const char* molecule, const char* basis, const char* functional, const char* grid, const char* D,
               const char* P, double* gradient) {
  Records r = open_records(molecule, basis, functional, grid, nullptr, D, P);
  gridV0bb_x(r.basis, r.grid, nullptr, r.D.data(), r.P.data(), gradient, r.form, 1);
  close_records(r);
}

}  // namespace qv
