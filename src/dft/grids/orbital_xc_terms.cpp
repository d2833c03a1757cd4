// Expansion terms of E_xc about a reference density: E(D + d) = E + tr(F d)
// + tr(F1[d] d)/2 + tr(F2[d] d)/6 + ..., F1[d] the kernel applied to d and
// F2[d] the third derivatives applied twice; and the parametrised model
// potential, which enters the matrices as a multiplicative potential.
// Tests: tests/dft/grids/orbital_xc_terms_test.cpp.
#include "dft/grids/orbital_xc_terms.hpp"

#include <cmath>

#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/timer.hpp"
#include "dft/xc/parametrised_potential.hpp"
#include "dft/xc/point_evaluator.hpp"
#include "dft/grids/basis_values.hpp"
#include "dft/grids/density_kernels.hpp"
#include "dft/grids/fitted_kernels.hpp"
#include "dft/grids/grid_walk.hpp"
#include "dft/grids/placement.hpp"
#include "dft/grids/potential_kernels.hpp"
#include "dft/grids/radial.hpp"
#include "dft/grids/xc_kernels.hpp"
#include "dft/grids/xc_walk.hpp"
#include "molecule/molecule_basis/basis_queries.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

namespace {

// One label for every integration here, so that the opening '-' and closing '+' calls of timer
// name the same entry.
constexpr const char* kIntegration = "Numerical Integration";

// Every point of this process with its stored weight: visit(w, nv).
template <class Visit>
void walk(BasisBlock* basis, const GridBlock* grid, const double* W, int e, int order, XcWalk& s, Visit visit) {
  // W is indexed by k, the walk's own point count, so the weights must have been stored for the
  // same grid e and in the same walk order. The weight the walk itself passes is ignored.
  xc_walk_points(basis->xyz, basis->r2max, grid, e, s, [&](int, const double* P, double, int64_t k, int, int) {
    // Fills s.values, s.index and s.offs for this point; the next point reuses them, so visit has
    // to finish with them before it returns. The caller's nc must be ncomp of the same order,
    // because the kernels step through s.values with it.
    const int nv = order == 0   ? bfval0(basis, P, s.list, s.values, s.index, s.offs)
                   : order == 1 ? bfval1(basis, P, s.list, s.values, s.index, s.offs)
                                : bfval2(basis, P, s.list, s.values, s.index, s.offs);
    visit(W[k], nv);
  });
}

// With g == 0 only the density kernel runs, and the gradient entries of u keep what the caller put
// there; callers therefore zero their blocks beforehand.
void density(double* u, const double* D, const XcWalk& s, int g, int nc, int nv) {
  if (g != 0) grid_D1bbNN(u, D, s.values, s.index, nc, nv);
  else grid_D0bbNN(u, D, s.values, s.index, nc, nv);
}

// Adds w times the point's contribution to F, so F has to be cleared before the walk and builds up
// over the points.
void potential(double* F, const double* v, const XcWalk& s, int g, int nc, int nv, double w) {
  if (g != 0) grid_V1bbNN(F, v, s.values, s.index, nc, nv, w);
  else grid_V0bbNN(F, v, s.values, s.index, nc, nv, w);
}

// Broadcast inputs and local outputs of the walks below.
struct Io {
  // When rx is null (the master) nothing was allocated here; elsewhere rx is the one block that
  // holds the received inputs and, behind them, the local outputs.
  const double* Da;
  const double* Db;
  const double* Xa;
  const double* Xb;
  const double* W;
  double* rx;
};

// Da, then Xa (m matrices), then Db and Xb when open, then the weights.
Io share(const double* Da, const double* Db, const double* Xa, const double* Xb, const double* W, int64_t h,
         int64_t m, int64_t npt, bool open, int64_t outputs, double** out) {
  // Here m counts doubles, not matrices: callers pass h times the number of matrices. Open shell
  // with h = 3, m = 3 and npt = 100 puts Da at 0, Xa at 3, Db at 6, Xb at 9, the weights at 12 and
  // the outputs at 112.
  Io io{};
  const int ns = open ? 2 : 1;
  io.rx = master ? nullptr : arena_alloc<double>(ns * (h + m) + npt + outputs + 1);
  double* r = io.rx;
  // These calls are collective, so all processes must make them in the same order and agree on
  // open. In the closed case Db and Xb are aliases of Da and Xa and are not sent.
  io.Da = xc_shared(Da, h, master ? nullptr : r);
  io.Xa = xc_shared(Xa, m, master ? nullptr : r + h);
  io.Db = open ? xc_shared(Db, h, master ? nullptr : r + h + m) : io.Da;
  io.Xb = open ? xc_shared(Xb, m, master ? nullptr : r + 2 * h + m) : io.Xa;
  io.W = xc_shared(W, npt, master ? nullptr : r + ns * (h + m));
  // The master's *out is left alone, since it writes straight into the caller's arrays.
  if (!master) *out = r + ns * (h + m) + npt;
  return io;
}

// Common body of the first- and second-order terms. At each point it forms the reference density
// and the n density changes, contracts the functional's second (or, with third, third) derivatives
// with the changes, and scatters the resulting potentials into the n matrices of each spin.
void response(bool third, const char* who, BasisBlock* basis, const GridBlock* grid, const double* weights,
              const double* Da, const double* Db, const double* D1a, const double* D1b, double* Fa, double* Fb,
              FunctionalDescriptor functional, int n, int closed, int fine) {
  const int g = xc_level(who, &functional);
  timer(kIntegration, '-');
  const int e = grid_entry(fine), nbf = basis->nbf, nc = ncomp(g);
  const bool open = closed == 0;
  // A negative n counts as zero: the matrix lengths and the loops over k are then empty, but the
  // process still takes part in the messages.
  const int m = n > 0 ? n : 0;
  const int64_t h = packed_size(nbf), nh = h * m, npt = grid->ngrid[e];
  double* out = nullptr;
  const Io io = share(Da, Db, D1a, D1b, weights, h, nh, npt, open, 2 * nh, &out);
  if (!master) {
    Fa = out;
    Fb = out + nh;
  }
  clear(Fa, nh, 0.0);
  // Fb may be null or the same array as Fa when closed. A separate Fb is cleared and then stays
  // zero in that case, as only Fa is integrated.
  if (Fb != nullptr && Fb != Fa) clear(Fb, nh, 0.0);
  bfsiz(basis, grid->cutoff[e]);
  XcWalk s = xc_walk_take(grid->natom, nbf, nc);
  // Four runs of m blocks: density changes of each spin, then potentials of each spin. The extra
  // double keeps the size above zero when m = 0. They are cleared once, not per point, so the
  // kernels must overwrite the entries they use.
  double* blocks = arena_alloc<double>(4 * kDensityBlock * int64_t{m} + 1);
  double* ra = blocks;
  double* rb = ra + kDensityBlock * m;
  double* pa = rb + kDensityBlock * m;
  double* pb = pa + kDensityBlock * m;
  clear(blocks, 4 * kDensityBlock * int64_t{m}, 0.0);
  // Sizes follow from four variables per spin (density and three gradient components). Second
  // derivatives: 10 (symmetric 4 x 4) + 16 (mixed spins) + 10 = 36. Third: 20 + 40 + 40 + 20 =
  // 120, where 40 is 10 symmetric pairs times 4. The offsets below are the running sums.
  double v2[36], v3[120];
  double* higher[kGgaHigherCount] = {v2, v2 + 10, v2 + 26, v3, v3 + 20, v3 + 60, v3 + 100};
  walk(basis, grid, io.W, e, g, s, [&](double w, int nv) {
    double ua[kDensityBlock] = {}, ub[kDensityBlock] = {}, ex[3], v1a[4], v1b[4];
    density(ua, io.Da, s, g, nc, nv);
    if (open) density(ub, io.Db, s, g, nc, nv);
    for (int k = 0; k < m; ++k) {
      density(ra + kDensityBlock * k, io.Xa + k * h, s, g, nc, nv);
      if (open) density(rb + kDensityBlock * k, io.Xb + k * h, s, g, nc, nv);
    }
    // When closed, ua serves as both spins, which fits Da being the density of one spin. Only the
    // derivatives in higher are used afterwards; ex, v1a and v1b are just required outputs.
    GGA(ex, v1a, v1b, higher, ua, open ? ub : ua, &functional, third ? 3 : 2);
    if (third) vxc2(v3, v3 + 20, v3 + 60, v3 + 100, ra, open ? rb : ra, pa, pb, g, m);
    else vxc1(pa, open ? pb : nullptr, ra, open ? rb : ra, v2, v2 + 10, v2 + 26, g, m);
    for (int k = 0; k < m; ++k) {
      potential(Fa + k * h, pa + kDensityBlock * k, s, g, nc, nv, w);
      if (open) potential(Fb + k * h, pb + kDensityBlock * k, s, g, nc, nv, w);
    }
  });
  // Each process holds only the sum over its own points; the reduction to process 0 completes it.
  // When closed, Fb has nothing to sum.
  mpi_message(Fa, nh, kMsgDouble, 0, '+');
  if (open) mpi_message(Fb, nh, kMsgDouble, 0, '+');
  // The single free names the earliest block taken: rx where it exists, otherwise the walk's
  // block. The later allocations, blocks included, have no free of their own, so a new allocation
  // placed before these would change what must be named here.
  arena_free(io.rx != nullptr ? static_cast<void*>(io.rx) : s.block);
  timer(kIntegration, '+');
}

// Gradient level of the parametrised form (0, 1 or 2; it reads the kinetic-
// energy density, and at level 2 the Laplacian products).
int vgga_level(const char* who, const FunctionalDescriptor* f) {
  // stopf does not return, hence no value after it. Levels outside 0 to 2 have no matching kernel
  // in record.
  if (f->level >= 0 && f->level <= 2) return f->level;
  stopf("\n %s: the parametrised functional (exchange code %d) of gradient level %d cannot be integrated\n", who,
        f->xcode, f->level);
}

// The full point record of the parametrised form: rho, gradient, tau and the
// Laplacian products as far as the level provides them (zeros beyond).
void record(double* u, const double* D, const XcWalk& s, int g, int nc, int nv) {
  // Callers pass u uninitialised, and the lower-level kernels fill only part of it, so without
  // this loop vxGGA could read leftovers.
  for (int c = 0; c < kDensityBlock; ++c) u[c] = 0.0;
  if (g == 0) grid_D0bbNN(u, D, s.values, s.index, nc, nv);
  else if (g == 1) grid_DtbbNN(u, D, s.values, s.index, nc, nv);
  else grid_DttbbNN(u, D, s.values, s.index, nc, nv);
}

}  // namespace

// Zeroth-order term: energies and potential matrices from one walk with first derivatives only.
// Results overwrite Fa, Fb, Ex and Ec.
void gridU0bb(const MoleculeBlock* molecule, BasisBlock* basis, const GridBlock* grid, const double* weights,
              const double* Da, const double* Db, double* Fa, double* Fb, double* Ex, double* Ec,
              FunctionalDescriptor functional, int closed, int fine) {
  (void)molecule;
  const int g = xc_level("gridU0bb", &functional);
  timer(kIntegration, '-');
  const int e = grid_entry(fine), nbf = basis->nbf, nc = ncomp(g);
  const bool open = closed == 0;
  const int64_t h = packed_size(nbf), npt = grid->ngrid[e];
  double* out = nullptr;
  // The outputs are Fa, Fb, Ex, Ec in that order; with h = 3 they start at 0, 3, 6 and 7. Room for
  // Fb is reserved even when closed.
  const Io io = share(Da, Db, nullptr, nullptr, weights, h, 0, npt, open, 2 * h + 2, &out);
  if (!master) {
    Fa = out;
    Fb = out + h;
    Ex = Fb + h;
    Ec = Ex + 1;
  }
  clear(Fa, h, 0.0);
  if (Fb != nullptr && Fb != Fa) clear(Fb, h, 0.0);
  *Ex = *Ec = 0.0;
  bfsiz(basis, grid->cutoff[e]);
  XcWalk s = xc_walk_take(grid->natom, nbf, nc);
  // All pointers stay null because GGA is asked for order 1 only.
  double* higher[kGgaHigherCount] = {};
  walk(basis, grid, io.W, e, g, s, [&](double w, int nv) {
    double ua[kDensityBlock] = {}, ub[kDensityBlock] = {}, ex[3], v1a[4], v1b[4];
    density(ua, io.Da, s, g, nc, nv);
    if (open) density(ub, io.Db, s, g, nc, nv);
    // The nonlocal part ex[2] is counted with correlation in Ec, not reported separately.
    GGA(ex, v1a, v1b, higher, ua, open ? ub : ua, &functional, 1);
    *Ex += w * ex[0];
    *Ec += w * (ex[1] + ex[2]);
    potential(Fa, v1a, s, g, nc, nv, w);
    if (open) potential(Fb, v1b, s, g, nc, nv, w);
  });
  mpi_message(Ex, 1, kMsgDouble, 0, '+');
  mpi_message(Ec, 1, kMsgDouble, 0, '+');
  mpi_message(Fa, h, kMsgDouble, 0, '+');
  if (open) mpi_message(Fb, h, kMsgDouble, 0, '+');
  arena_free(io.rx != nullptr ? static_cast<void*>(io.rx) : s.block);
  timer(kIntegration, '+');
}

void gridU1bb(const MoleculeBlock* molecule, BasisBlock* basis, const GridBlock* grid, const double* weights,
              const double* Da, const double* Db, const double* D1a, const double* D1b, double* F1a, double* F1b,
              FunctionalDescriptor functional, int n, int closed, int fine) {
  (void)molecule;
  response(false, "gridU1bb", basis, grid, weights, Da, Db, D1a, D1b, F1a, F1b, functional, n, closed, fine);
}

// The same change enters the third derivatives twice, so the result is quadratic: doubling both
// D1a and D1b makes F2a and F2b four times as large.
void gridU2bb(const MoleculeBlock* molecule, BasisBlock* basis, const GridBlock* grid, const double* weights,
              const double* Da, const double* Db, const double* D1a, const double* D1b, double* F2a, double* F2b,
              FunctionalDescriptor functional, int n, int closed, int fine) {
  (void)molecule;
  response(true, "gridU2bb", basis, grid, weights, Da, Db, D1a, D1b, F2a, F2b, functional, n, closed, fine);
}

// Returns e = -C rho^(1/3) |grad rho|^2 / tau for x = (rho, gradient, tau) and its derivatives by
// those five variables in out. For x = (1, 1, 0, 0, 1) it returns -0.2326 with out = (-0.0775,
// -0.4653, 0, 0, 0.2326).
double exT(const double* x, double* out) {
  // Zeroed first so that the early return leaves valid, vanishing derivatives.
  for (int c = 0; c < 5; ++c) out[c] = 0.0;
  const double rho = x[0], tau = x[4];
  // No kinetic-energy density (tau <= 0, possible only where rho vanishes in
  // exact arithmetic): no contribution rather than a division by it.
  if (rho < 1e-10 || tau <= 0.0) return 0.0;
  const double b = std::pow(rho, 0.3333333333333333);
  const double s = x[1] * x[1] + x[2] * x[2] + x[3] * x[3];
  constexpr double C = 0.23263143408727502;
  // The factor is -C/3, since rho^(1/3) has the derivative 1/(3 rho^(2/3)); the density threshold
  // above also keeps b * b away from zero.
  out[0] = -0.07754381136242501 * s / (b * b * tau);
  // The factor is -2C, from differentiating the squared gradient s.
  const double f = -0.46526286817455004 * b / tau;
  for (int c = 1; c <= 3; ++c) out[c] = f * x[c];
  out[4] = C * b * s / (tau * tau);
  return -C * b * s / tau;
}

// Each spin's potential depends on that spin's density alone, so the two spins are evaluated one
// after the other and no energy is formed.
void gridV0bb(const MoleculeBlock* molecule, BasisBlock* basis, const GridBlock* grid, const double* weights,
              const double* Da, const double* Db, double* Fa, double* Fb, FunctionalDescriptor functional, int closed,
              int fine) {
  (void)molecule;
  const int g = vgga_level("gridV0bb", &functional);
  timer(kIntegration, '-');
  const int e = grid_entry(fine), nbf = basis->nbf, nc = ncomp(g);
  const bool open = closed == 0;
  const int64_t h = packed_size(nbf), npt = grid->ngrid[e];
  double* out = nullptr;
  const Io io = share(Da, Db, nullptr, nullptr, weights, h, 0, npt, open, 2 * h, &out);
  if (!master) {
    Fa = out;
    Fb = out + h;
  }
  clear(Fa, h, 0.0);
  if (Fb != nullptr && Fb != Fa) clear(Fb, h, 0.0);
  bfsiz(basis, grid->cutoff[e]);
  XcWalk s = xc_walk_take(grid->natom, nbf, nc);
  walk(basis, grid, io.W, e, g, s, [&](double w, int nv) {
    double u[kDensityBlock], v;
    record(u, io.Da, s, g, nc, nv);
    vxGGA(&v, u, functional.p, functional.n);
    // The potential is a plain function of position, so the value kernel suffices at every level
    // g; gradients and higher derivatives of the basis only serve to build u.
    grid_V0bbNN(Fa, &v, s.values, s.index, nc, nv, w);
    if (open) {
      record(u, io.Db, s, g, nc, nv);
      vxGGA(&v, u, functional.p, functional.n);
      grid_V0bbNN(Fb, &v, s.values, s.index, nc, nv, w);
    }
  });
  mpi_message(Fa, h, kMsgDouble, 0, '+');
  if (open) mpi_message(Fb, h, kMsgDouble, 0, '+');
  arena_free(io.rx != nullptr ? static_cast<void*>(io.rx) : s.block);
  timer(kIntegration, '+');
}

// Derivatives of the potential matrices by the model's parameters, contracted with Xa and Xb: the
// contraction is done point by point through the density of X, so no matrix per parameter is
// stored. dp has functional.nvgga entries and is overwritten.
void gridV0bb_g(const MoleculeBlock* molecule, BasisBlock* basis, const GridBlock* grid, const double* weights,
                const double* Da, const double* Db, const double* Xa, const double* Xb, double* dp,
                FunctionalDescriptor functional, int closed, int fine) {
  (void)molecule;
  const int g = vgga_level("gridV0bb_g", &functional);
  timer(kIntegration, '-');
  const int e = grid_entry(fine), nbf = basis->nbf, nc = ncomp(g), npar = functional.nvgga;
  const bool open = closed == 0;
  const int64_t h = packed_size(nbf), npt = grid->ngrid[e];
  double* out = nullptr;
  const Io io = share(Da, Db, Xa, Xb, weights, h, h, npt, open, npar, &out);
  if (!master) dp = out;
  clear(dp, npar, 0.0);
  bfsiz(basis, grid->cutoff[e]);
  XcWalk s = xc_walk_take(grid->natom, nbf, nc);
  walk(basis, grid, io.W, e, g, s, [&](double w, int nv) {
    double u[kDensityBlock], x;
    grid_D0bbNN(&x, io.Xa, s.values, s.index, nc, nv);
    record(u, io.Da, s, g, nc, nv);
    // The closed-shell 2 stands for the second spin, which has the same density and the same X.
    // With w = 0.5 and x = 0.2, c is 0.2 in one call; run as open shell it would be 0.1 in each of
    // two.
    double c = (open ? 1.0 : 2.0) * w * x;
    // dp is never reset inside the walk: both spins and all points accumulate in it.
    vxGGA_g(&c, u, dp, functional.p, functional.n);
    if (open) {
      grid_D0bbNN(&x, io.Xb, s.values, s.index, nc, nv);
      record(u, io.Db, s, g, nc, nv);
      c = w * x;
      vxGGA_g(&c, u, dp, functional.p, functional.n);
    }
  });
  mpi_message(dp, npar, kMsgDouble, 0, '+');
  arena_free(io.rx != nullptr ? static_cast<void*>(io.rx) : s.block);
  timer(kIntegration, '+');
}

}  // namespace qv
