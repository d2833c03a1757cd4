// dE_xc/dR = sum_p (w df/dR + f dw/dR) on a fitted density: the density
// derivatives from the fit functions moving with their atoms (point held
// fixed), the own atom's entries from translational invariance, the weight
// derivatives from the analytic or the fitted-atom partition. The gradients
// with turn != 0 add the change through the turn of the spheres (xc_turn_add,
// grid_axes_gradient); gridEaxy with turn != 0 its second derivative from the
// point-held Hessian of w f (xc_point_hessian, xc_turn_hessian), and gridVax
// the change of the potential vectors through the turn: sum over atoms a and
// rotations g of omega_ag Z_ag, Z_ag the derivative of atom a's points' share
// along t = e_g x (p - a), omega the axial vector of grid_axes_turns' Omega.
// Tests: tests/dft/grids/fitted_xc_test.cpp (the turn on rebuilt axes too), grid_xc_mpi_test.cpp.
#include "dft/grids/fitted_xc_derivatives.hpp"

#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/timer.hpp"
#include "dft/xc/point_evaluator.hpp"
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
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

namespace {

// Shared by gridEax, gridED2ax and gridE2ax, so their time is booked under one label; '-' on entry
// and '+' on exit have to use the same string.
constexpr const char* kTimer = "Ex. - Corr.  Gradient";
// Row e holds the positions of the second derivatives in directions e and x, y, z, so row e times
// a direction t is the change of gradient component e along t. Row 1 is xy, yy, yz.
constexpr int kD2[3][3] = {{kDxx, kDxy, kDxz}, {kDxy, kDyy, kDyz}, {kDxz, kDyz, kDzz}};

// A point of the walk for the turn of its sphere: where it lies, its atom,
// and the partition weight's gradient in the point (from the listed atoms'
// entries before the own one is filled: -sum_j dw/dR_j, with the own entry's
// missing numerator term -(w0/w) dw/dR_own added back).
struct PointFrame {
  // Points into the walk's point buffer, which the next shell overwrites; it must not be kept
  // beyond the visit.
  const double* p;
  // Index in the whole molecule, unlike own, which is the atom's position in the shell's neighbour
  // list.
  int atom;
  double wp[3];
  double back;  // xc_back: xc_weight_in_point's own-entry term
};

// The fine-grid walk of the derivative drivers: visit(w, L, own, nv, f) per
// point of this process, with the weight and its list-ordered gradient dw
// (own entries filled), the fit values (stride nc) in s and the point's frame;
// raw (when given): dw and d2w as the partition gave them, before gtr1/gtr2.
template <class Visit>
void derivative_walk(const MoleculeBlock* molecule, BasisBlock* fit, const GridBlock* grid, const double* partition,
                     int nc, XcWalk& s, double* dw, Visit visit, int order = 1, double* d2w = nullptr,
                     double* raw = nullptr) {
  const int natom = grid->natom;
  const double* xyz = molecule->xyz;
  // A negative type selects the analytic partition (apfe below), whose widths and power are
  // prepared once for the whole walk. For other types apfa works from the partition coefficients
  // and neither is read.
  if (grid->type < 0) {
    amin_bn(s.widths, fit);
    grid_cr(s.widths, s.widths, &s.power, natom, grid->accuracy[0]);
  }
  for (int i = 0; i < natom; ++i)
    for (int j = 0; j < grid->nr[i]; ++j) {
      // The shell table is stored in pairs; the even entry is the number of angular points of
      // shell j.
      const int n = grid->shell[i][2 * j];
      double rad, wr;
      radq(&rad, &wr, grid->nr[i], j, grid->rscale[i]);
      int32_t own = 0;
      // The neighbour list depends on the centre and the radius alone, so one list of L atoms
      // serves all points of the shell. All list-ordered arrays below (dw, d2w, de) use its order.
      const int L = grid_nadj(s.list, &own, xyz, fit->r2max, i, natom, rad);
      // rad * rad * wr is the radial weight with the r^2 volume factor; the angular rule, set in
      // atom i's own axes, multiplies it.
      angq(s.pts, s.wts, xyz + 3 * int64_t{i}, grid->axes + 9 * int64_t{i}, n, rad, rad * rad * wr);
      // Points are dealt out in turn within each shell: with Nproc = 3, Iproc = 1 and n = 8 this
      // process takes points 1, 4 and 7. Results are therefore partial until the callers sum them
      // over the processes.
      for (int k = Iproc; k < n; k += Nproc) {
        const double* P = s.pts + 3 * k;
        // nc fixes the derivative order of the fit functions: 4 is value and gradient, 10 adds the
        // 6 second derivatives, 20 the 10 third ones.
        const int nv = nc == 4    ? bfval1(fit, P, s.list, s.values, s.index, s.offs)
                       : nc == 10 ? bfval2(fit, P, s.list, s.values, s.index, s.offs)
                                  : bfval3(fit, P, s.list, s.values, s.index, s.offs);
        // The partition changes w in place while s.wts[k] keeps the bare quadrature weight;
        // xc_back needs both.
        double w = s.wts[k];
        // Just the part in use for this L is cleared; entries beyond 3 L may be left over from a
        // shell with a longer list.
        clear(dw, 3 * int64_t{L}, 0.0);
        if (order == 2) clear(d2w, 9 * int64_t{L} * L, 0.0);
        if (grid->type < 0) apfe(&w, dw, d2w, s.widths, P, xyz, s.power, s.list, own, L, order);
        else apfa(&w, dw, d2w, partition, s.values, s.index, s.offs, own, nc, L, order);
        // The frame has to be built before gtr1 below: wp is formed from the listed atoms' entries
        // as the partition left them, and gtr1 replaces the own atom's entry.
        PointFrame f{P, i, {0.0, 0.0, 0.0}, xc_back(s.wts[k], w, false)};
        xc_weight_in_point(f.wp, dw, L, own, f.back);
        // The copy is packed for the current L, not for natom: with L = 5 the gradient takes 15
        // values and the second derivatives start at raw + 15. Readers must use the same offset.
        if (raw != nullptr) {
          copy(raw, dw, 3 * int64_t{L});
          if (order == 2) copy(raw + 3 * int64_t{L}, d2w, 9 * int64_t{L} * L);
        }
        gtr1(dw, 1, own, L);
        if (order == 2) gtr2(d2w, 1, own, L);
        visit(w, L, own, nv, f);
      }
    }
}

}  // namespace

// Gradient of the energy of nvec density sets, set v at v * 3 natom in grad. At each point the fit
// gives the density and its derivatives in the listed atoms' coordinates, GGA the energy density
// and potential, exc1 their contraction de, and grid_we1 joins de with the weight derivative.
// Inputs are read on the master and shared; closed != 0 leaves cb unread.
void gridEax(const MoleculeBlock* molecule, BasisBlock* fitbasis, const GridBlock* grid, const double* ca,
             const double* cb, const double* atd, double* grad, FunctionalDescriptor functional, int nvec, int closed,
             int turn) {
  const int g = xc_level("gridEax", &functional);
  timer(kTimer, '-');
  // Moving an atom differentiates its fit functions once more than the energy does, so a
  // functional of the density gradient needs second derivatives (10 values) and one of the density
  // alone the first (4).
  const int natom = grid->natom, nfit = fitbasis->nbf, nc = g != 0 ? 10 : 4;
  // A negative nvec is taken as zero for the sizes; the loops then do nothing, but the collective
  // calls are still made.
  const int64_t nd = int64_t{nvec > 0 ? nvec : 0} * nfit, N3 = 3 * int64_t{natom}, ng = N3 * (nvec > 0 ? nvec : 0);
  const bool open = closed == 0;
  double* rx = nullptr;
  // The other processes hold inputs and result in one block: ca, cb, atd, then grad. Their grad
  // starts at zero, while the master's is not cleared here, so the caller has to set its starting
  // value.
  if (!master) {
    rx = arena_alloc<double>(2 * nd + nfit + ng + 1);
    grad = rx + 2 * nd + nfit;
    clear(grad, ng, 0.0);
  }
  const double* dA = xc_shared(ca, nd, rx);
  // On the master rx is null, and the test avoids offsetting a null pointer. Closed shells reuse
  // the alpha array and share nothing for beta.
  const double* dB = open ? xc_shared(cb, nd, master ? nullptr : rx + nd) : dA;
  const double* dT = xc_shared(atd, nfit, master ? nullptr : rx + 2 * nd);
  bfsiz(fitbasis, grid->cutoff[0]);
  XcWalk s = xc_walk_take(natom, nfit, nc);
  const int64_t nt = 9 * int64_t{natom} * (nvec > 0 ? nvec : 0);
  double* dw = arena_alloc<double>(2 * kDensityBlock * N3 + 2 * N3 + nt + 1);
  double* ba = dw + N3;
  double* bb = ba + kDensityBlock * N3;
  double* de = bb + kDensityBlock * N3;
  double* turns = de + N3;  // per density set, 9 per atom (xc_turn_add)
  // The density-derivative blocks are zeroed once for the walk, whereas ua and ub start from zero
  // for each point and set.
  clear(ba, 2 * kDensityBlock * N3, 0.0);
  clear(turns, nt, 0.0);
  double* higher[kGgaHigherCount] = {};
  derivative_walk(molecule, fitbasis, grid, dT, nc, s, dw, [&](double w, int L, int own, int nv, const PointFrame& f) {
    for (int v = 0; v < nvec; ++v) {
      double ua[kDensityBlock] = {}, ub[kDensityBlock] = {}, ex[3], v1a[4], v1b[4];
      grid_d1a(ua, ba, dA + v * int64_t{nfit}, s.values, s.index, s.offs, nc, L, g);
      if (open) grid_d1a(ub, bb, dB + v * int64_t{nfit}, s.values, s.index, s.offs, nc, L, g);
      // Order 1 stops at the first derivatives, so the slots of higher stay null. Closed shells
      // pass the alpha record for both spins.
      GGA(ex, v1a, v1b, higher, ua, open ? ub : ua, &functional, 1);
      exc1(de, ba, open ? bb : ba, v1a, v1b, 3 * L, g);
      const double e = ex[0] + ex[1] + ex[2];
      // Must come before gtr1: until then the entries describe functions moving past a fixed
      // point, and their negative sum is the gradient in the point. Once the own entry is set to
      // minus the sum of the others, the total is zero and that information is gone.
      xc_turn_add(turns + 9 * int64_t{v} * natom, f.p, molecule->xyz, f.atom, f.wp, de, L, w, e);
      gtr1(de, 1, own, L);
      // Product rule at the point, w de + e dw, scattered from list order to the atoms' places in
      // grad. Both de and dw must already have their own entries filled.
      grid_we1(grad + v * N3, s.list, dw, de, L, w, e);
    }
    (void)nv;
  });
  mpi_message(grad, ng, kMsgDouble, 0, '+');
  // turns is still this process's partial sum here, and all processes make the call, whatever turn
  // is on them.
  xc_turn_finish(grad, turns, molecule->xyz, grid, nvec, turn);
  // Releasing the earliest block of this call gives back everything taken after it: rx where it
  // exists, otherwise the walk's block. That is why dw is not freed by itself.
  arena_free(rx != nullptr ? static_cast<void*>(rx) : s.block);
  timer(kTimer, '+');
}

// Gradient of the energy expanded about the reference c0, for one density set of deviations ca,
// cb. Both the deviations and the reference move with the atoms, so the chain rule has two parts,
// which are added before the weights enter.
void gridED2ax(const MoleculeBlock* molecule, BasisBlock* fitbasis, const GridBlock* grid, const double* ca,
               const double* cb, const double* c0, double* grad, FunctionalDescriptor functional, int closed, int turn) {
  const int g = xc_level("gridED2ax", &functional);
  timer(kTimer, '-');
  const int natom = grid->natom, nfit = fitbasis->nbf, nc = g != 0 ? 10 : 4;
  // Variant 1 stops the expansion at first order; any other value gives second order.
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
  const double* dB = open ? xc_shared(cb, nfit, master ? nullptr : rx + nfit) : dA;
  const double* d0 = xc_shared(c0, nfit, master ? nullptr : rx + 2 * int64_t{nfit});
  bfsiz(fitbasis, grid->cutoff[0]);
  XcWalk s = xc_walk_take(natom, nfit, nc);
  double* dw = arena_alloc<double>(3 * kDensityBlock * N3 + 3 * N3 + 9 * int64_t{natom} + 1);
  double* b0 = dw + N3;
  double* ba = b0 + kDensityBlock * N3;
  double* bb = ba + kDensityBlock * N3;
  double* de = bb + kDensityBlock * N3;
  double* d0e = de + N3;
  double* turns = d0e + N3;  // 9 per atom (xc_turn_add)
  clear(b0, 3 * kDensityBlock * N3, 0.0);
  clear(turns, 9 * int64_t{natom}, 0.0);
  // Four variables per spin, the density and its gradient, set the sizes: v2 is 10 + 16 + 10 = 36
  // (alpha-alpha, alpha-beta, beta-beta) and v3 is 20 + 40 + 40 + 20 = 120. The offsets in higher
  // follow these lengths and are repeated in the kernel calls.
  double v2[36], v3[120];
  double* higher[kGgaHigherCount] = {v2, v2 + 10, v2 + 26, v3, v3 + 20, v3 + 60, v3 + 100};
  // There is no separate atd argument: the reference density d0 also serves as the partition's
  // coefficients.
  derivative_walk(molecule, fitbasis, grid, d0, nc, s, dw, [&](double w, int L, int own, int nv, const PointFrame& f) {
    double u0[kDensityBlock] = {}, ua[kDensityBlock] = {}, ub[kDensityBlock] = {}, ex[3], v1a[4], v1b[4];
    grid_d1a(u0, b0, d0, s.values, s.index, s.offs, nc, L, g);
    grid_d1a(ua, ba, dA, s.values, s.index, s.offs, nc, L, g);
    if (open) grid_d1a(ub, bb, dB, s.values, s.index, s.offs, nc, L, g);
    // The functional is evaluated at the reference, the same for both spins. One order beyond the
    // expansion is needed because its coefficients change as the reference moves: a second-order
    // expansion needs third derivatives.
    GGA(ex, v1a, v1b, higher, u0, u0, &functional, order + 1);
    double p, q1a[4], q1b[4], q0a[4], q0b[4];
    // p is the expansion term, q1a and q1b its derivatives in the deviations, q0a and q0b those in
    // the reference.
    v1d2xc(&p, q1a, q1b, q0a, q0b, v1a, v1b, v2, v2 + 10, v2 + 26, v3, v3 + 20, v3 + 60, v3 + 100, ua, open ? ub : ua,
           g, order);
    const int m = 3 * L;
    exc1(de, ba, open ? bb : ba, q1a, q1b, m, g);
    // The reference part pairs q0 with the derivatives b0 of the reference density; adding it to
    // de first lets the turn, the own entry and the weights be handled once for the sum.
    exc1(d0e, b0, b0, q0a, q0b, m, g);
    add(de, d0e, m, 1.0);
    const double e = ex[0] + ex[1] + ex[2] + p;
    xc_turn_add(turns, f.p, molecule->xyz, f.atom, f.wp, de, L, w, e);
    gtr1(de, 1, own, L);
    grid_we1(grad, s.list, dw, de, L, w, e);
    (void)nv;
  });
  mpi_message(grad, N3, kMsgDouble, 0, '+');
  xc_turn_finish(grad, turns, molecule->xyz, grid, 1, turn);
  arena_free(rx != nullptr ? static_cast<void*>(rx) : s.block);
  timer(kTimer, '+');
}

// Derivatives of the potential vectors in the atoms' coordinates at fixed coefficients: set v,
// coordinate c starts at (v * 3 natom + c) * nfit. With turn != 0 the walk also gathers Z, which
// the master combines with the axes' rotations at the end. Closed shells leave vbx untouched.
void gridVax(const MoleculeBlock* molecule, BasisBlock* fitbasis, const GridBlock* grid, const double* ca,
             const double* cb, const double* atd, double* vax, double* vbx, FunctionalDescriptor functional, int nvec,
             int closed, int turn) {
  const int g = xc_level("gridVax", &functional);
  timer("Ex. - Corr.  1st Derivatives", '-');
  const int natom = grid->natom, nfit = fitbasis->nbf, nc = g != 0 ? 10 : 4;
  const int64_t nv_ = nvec > 0 ? nvec : 0, nd = nv_ * nfit, N3 = 3 * int64_t{natom}, nx = nv_ * N3 * nfit;
  const bool open = closed == 0;
  double* rx = nullptr;
  if (!master) {
    rx = arena_alloc<double>(2 * nd + nfit + (open ? 2 : 1) * nx + 1);
    vax = rx + 2 * nd + nfit;
    vbx = open ? vax + nx : nullptr;
  }
  const double* dA = xc_shared(ca, nd, rx);
  const double* dB = open ? xc_shared(cb, nd, master ? nullptr : rx + nd) : dA;
  const double* dT = xc_shared(atd, nfit, master ? nullptr : rx + 2 * nd);
  // Unlike grad in gridEax, the result is cleared on the master too, so earlier contents are lost.
  clear(vax, nx, 0.0);
  if (open) clear(vbx, nx, 0.0);
  bfsiz(fitbasis, grid->cutoff[0]);
  XcWalk s = xc_walk_take(natom, nfit, nc);
  const int64_t nb = kDensityBlock * N3;
  // Only the master knows whether the grid turns; all take the same path.
  int32_t turning = turn != 0 ? 1 : 0;
  mpi_message(&turning, 1, kMsgInt32, 0, 'b');
  const int spins = open ? 2 : 1;
  const int64_t nz = turning != 0 ? nv_ * spins * 3 * int64_t{natom} * nfit : 0;  // Z per set, spin, atom, rotation
  double* dw = arena_alloc<double>(4 * nb + N3 + nz + 1);
  double* ba = dw + N3;
  double* bb = ba + nb;
  double* pa = bb + nb;
  double* pb = pa + nb;
  double* Z = pb + nb;
  // The length runs on past the four blocks into Z, which follows pb directly; reordering the
  // layout would leave Z uncleared.
  clear(ba, 4 * nb + nz, 0.0);
  double v2[36];
  double* higher[kGgaHigherCount] = {v2, v2 + 10, v2 + 26, nullptr, nullptr, nullptr, nullptr};
  derivative_walk(molecule, fitbasis, grid, dT, nc, s, dw, [&](double w, int L, int own, int nv, const PointFrame& f) {
    for (int v = 0; v < nvec; ++v) {
      double ua[kDensityBlock] = {}, ub[kDensityBlock] = {}, ex[3], v1a[4], v1b[4];
      grid_d1a(ua, ba, dA + v * int64_t{nfit}, s.values, s.index, s.offs, nc, L, g);
      if (open) grid_d1a(ub, bb, dB + v * int64_t{nfit}, s.values, s.index, s.offs, nc, L, g);
      // Second derivatives suffice here, since the potential is already a first derivative; the
      // third-order slots stay null.
      GGA(ex, v1a, v1b, higher, ua, open ? ub : ua, &functional, 2);
      // pa and pb receive the change of each potential component with each listed coordinate,
      // kDensityBlock values apart. The turn block below reads them with the point held fixed, so
      // it must stay ahead of the gtr1 calls.
      vxc1(pa, pb, ba, open ? bb : ba, v2, v2 + 10, v2 + 26, g, 3 * L);
      if (turning != 0) {
        // Z_ag += d/dt of w (V1 . X_P), X_P = (chi_P, grad chi_P), along
        // t = e_g x r: the weight (wp . t), the potential (V2 . du/dt, du/dt
        // = -sum over the entries of du_K t_K) and the values (grad X_P . t).
        const double* A = molecule->xyz + 3 * int64_t{f.atom};
        const double r[3] = {f.p[0] - A[0], f.p[1] - A[1], f.p[2] - A[2]};
        // Row g is the velocity of the point when the sphere turns about axis g: for r = (1, 0, 0)
        // the z row gives (0, 1, 0) and the x row gives zero.
        const double tg[3][3] = {{0.0, -r[2], r[1]}, {r[2], 0.0, -r[0]}, {-r[1], r[0], 0.0}};
        const int nw = g != 0 ? 4 : 1;
        for (int gg = 0; gg < 3; ++gg) {
          const double* t = tg[gg];
          const double wt = f.wp[0] * t[0] + f.wp[1] * t[1] + f.wp[2] * t[2];
          for (int sp = 0; sp < spins; ++sp) {
            const double* V1 = sp == 0 ? v1a : v1b;
            const double* dV = sp == 0 ? pa : pb;
            double S[4];
            for (int c = 0; c < nw; ++c) {
              double dv = 0.0;
              // Moving the point along t is the same as moving all listed functions along -t,
              // hence the minus sign. K % 3 is the direction of coordinate K, and the own atom's
              // entries count as well.
              for (int K = 0; K < 3 * L; ++K) dv -= dV[kDensityBlock * K + c] * t[K % 3];
              // Change of the product w V1: the weight's part plus the potential's part. The
              // change of the fit functions themselves is G below.
              S[c] = wt * V1[c] + w * dv;
            }
            // Order is set, spin, atom, rotation, function. With 2 spins and 3 atoms, set 0, spin
            // 1, atom 2, rotation 1 is row (1 * 3 + 2) * 3 + 1 = 16. The final sum on the master
            // uses the same formula.
            double* Zg = Z + (((v * int64_t{spins} + sp) * natom + f.atom) * 3 + gg) * nfit;
            for (int k = 0; k < nv; ++k) {
              const double* x = s.values + int64_t{k} * nc;
              double q = 0.0;
              for (int c = 0; c < nw; ++c) q += S[c] * x[c];
              double G = V1[0] * (x[kDx] * t[0] + x[kDy] * t[1] + x[kDz] * t[2]);
              if (g != 0)
                for (int e = 0; e < 3; ++e)
                  G += V1[1 + e] * (x[kD2[e][0]] * t[0] + x[kD2[e][1]] * t[1] + x[kD2[e][2]] * t[2]);
              // The walk's values cover just the nv functions present at this point; index maps
              // them to their places among all nfit.
              Zg[s.index[k]] += q + w * G;
            }
          }
        }
      }
      // The own entry is filled one component at a time, with kDensityBlock as the step between
      // coordinates; the gradient components exist for gradient functionals alone.
      gtr1(pa, kDensityBlock, own, L);
      gtr1(pb, kDensityBlock, own, L);
      if (g != 0) {
        for (int c = 1; c < 4; ++c) gtr1(pa + c, kDensityBlock, own, L);
        for (int c = 1; c < 4; ++c) gtr1(pb + c, kDensityBlock, own, L);
      }
      // Takes the potential, its derivatives, the weight and the weight's derivatives together, so
      // pa and dw must both have their own entries by now.
      grid_v1a(v1a, pa, &w, dw, vax + v * N3 * nfit, s.values, s.index, s.offs, s.list, nc, nv, nfit, own, L, g);
      if (open)
        grid_v1a(v1b, pb, &w, dw, vbx + v * N3 * nfit, s.values, s.index, s.offs, s.list, nc, nv, nfit, own, L, g);
    }
  });
  mpi_message(vax, nx, kMsgDouble, 0, '+');
  if (open) mpi_message(vbx, nx, kMsgDouble, 0, '+');
  if (turning != 0) {
    mpi_message(Z, nz, kMsgDouble, 0, '+');
    // The master holds the summed Z and the final result, so the rotations are worked out there
    // alone.
    if (master && turn != 0) {
      // One 3 x 3 matrix per coordinate and atom, because moving one atom can turn the spheres of
      // others.
      double* omega = arena_alloc<double>(9 * N3 * natom);
      grid_axes_turns(omega, grid->axes, molecule->xyz, natom, 0.0);
      for (int64_t v = 0; v < nv_; ++v)
        for (int64_t c = 0; c < N3; ++c)
          for (int a = 0; a < natom; ++a) {
            const double* O = omega + 9 * (c * natom + a);
            // Reads the rotation vector from the antisymmetric matrix stored by rows: a unit turn
            // about z has O[1] = -1 and O[3] = 1, giving (0, 0, 1).
            const double wg[3] = {O[7], O[2], O[3]};  // Omega u = omega x u
            for (int sp = 0; sp < spins; ++sp)
              for (int gg = 0; gg < 3; ++gg)
                if (wg[gg] != 0.0)
                  add((sp == 0 ? vax : vbx) + (v * N3 + c) * nfit,
                      Z + (((v * spins + sp) * natom + a) * 3 + gg) * nfit, nfit, wg[gg]);
          }
      arena_free(omega);
    }
  }
  arena_free(rx != nullptr ? static_cast<void*>(rx) : s.block);
  timer("Ex. - Corr.  1st Derivatives", '+');
}

// Second derivatives of the energy at fixed coefficients, one packed triangle of length P per
// density set. The walk runs at order 2, so the weights' second derivatives come along. As in
// gridEax, the master's hess is not cleared here.
void gridEaxy(const MoleculeBlock* molecule, BasisBlock* fitbasis, const GridBlock* grid, const double* ca,
              const double* cb, const double* atd, double* hess, FunctionalDescriptor functional, int nvec,
              int closed, int turn) {
  const int g = xc_level("gridEaxy", &functional);
  timer("Ex. - Corr.  2nd Derivatives", '-');
  // One derivative order more than in the gradients: third derivatives of the fit functions (20
  // values) for gradient functionals, second (10) otherwise.
  const int natom = grid->natom, nfit = fitbasis->nbf, nc = g != 0 ? 20 : 10;
  const int64_t nv_ = nvec > 0 ? nvec : 0, nd = nv_ * nfit, N3 = 3 * int64_t{natom}, P = packed_size(N3);
  const bool open = closed == 0;
  double* rx = nullptr;
  if (!master) {
    rx = arena_alloc<double>(2 * nd + nfit + nv_ * P + 1);
    hess = rx + 2 * nd + nfit;
    clear(hess, nv_ * P, 0.0);
  }
  const double* dA = xc_shared(ca, nd, rx);
  const double* dB = open ? xc_shared(cb, nd, master ? nullptr : rx + nd) : dA;
  const double* dT = xc_shared(atd, nfit, master ? nullptr : rx + 2 * nd);
  bfsiz(fitbasis, grid->cutoff[0]);
  XcWalk s = xc_walk_take(natom, nfit, nc);
  // The second-derivative blocks cover all pairs of coordinates, so this working memory grows with
  // the square of the number of atoms.
  const int64_t nb = kDensityBlock * N3, nbb = kDensityBlock * N3 * N3;
  // Only the master knows whether the grid turns; all take the same path.
  int32_t turning = turn != 0 ? 1 : 0;
  mpi_message(&turning, 1, kMsgInt32, 0, 'b');
  const int64_t nt = turning != 0 ? nv_ * xc_turn_size(natom) + 2 * (N3 + N3 * N3) : 0;
  double* dw = arena_alloc<double>(N3 + N3 * N3 + 2 * nb + 2 * nbb + N3 + N3 * N3 + nt + 1);
  double* d2w = dw + N3;
  double* ba = d2w + N3 * N3;
  double* bb = ba + nb;
  double* b2a = bb + nb;
  double* b2b = b2a + nbb;
  double* de = b2b + nbb;
  double* d2e = de + N3;
  double* turns = d2e + N3 * N3;  // per density set, xc_turn_size
  // Without a turn nt is zero and turns, raw, dI and d2I have no storage behind them; all their
  // uses depend on turning, and the walk is then given a null raw.
  double* raw = turns + (turning != 0 ? nv_ * xc_turn_size(natom) : 0);  // dw, d2w before gtr
  double* dI = raw + N3 + N3 * N3;
  double* d2I = dI + N3;
  clear(ba, 2 * nb + 2 * nbb, 0.0);
  if (turning != 0) clear(turns, nv_ * xc_turn_size(natom), 0.0);
  double v2[36];
  double* higher[kGgaHigherCount] = {v2, v2 + 10, v2 + 26, nullptr, nullptr, nullptr, nullptr};
  derivative_walk(
      molecule, fitbasis, grid, dT, nc, s, dw,
      [&](double w, int L, int own, int nv, const PointFrame& f) {
        (void)nv;
        for (int v = 0; v < nvec; ++v) {
          double ua[kDensityBlock] = {}, ub[kDensityBlock] = {}, ex[3], v1a[4], v1b[4];
          Rho2a(ua, ba, b2a, dA + v * int64_t{nfit}, s.values, s.index, s.offs, nc, L, g);
          if (open) Rho2a(ub, bb, b2b, dB + v * int64_t{nfit}, s.values, s.index, s.offs, nc, L, g);
          GGA(ex, v1a, v1b, higher, ua, open ? ub : ua, &functional, 2);
          const int m = 3 * L;
          exc2(de, d2e, ba, open ? bb : ba, b2a, open ? b2b : b2a, v1a, v1b, v2, v2 + 10, v2 + 26, m, g);
          if (turning != 0) {
            // Builds the gradient and Hessian of w f with the point held fixed, so it takes the
            // untransformed weight derivatives from raw (second derivatives at raw + m, m = 3 L)
            // and must precede gtr1 and gtr2 on de and d2e. f.back supplies the own entry's
            // missing term.
            xc_point_hessian(dI, d2I, raw, raw + m, de, d2e, s.list, L, own, natom, false, w, ex[0] + ex[1] + ex[2],
                             f.back);
            xc_turn_hessian_add(turns + v * xc_turn_size(natom), f.p, molecule->xyz, f.atom, s.list, L, dI, d2I,
                                natom);
          }
          gtr1(de, 1, own, L);
          gtr2(d2e, 1, own, L);
          // Second-order product rule for w f: it needs the value and first and second derivatives
          // of both factors, all with their own entries filled.
          grid_we2(hess + v * P, s.list, d2w, d2e, dw, de, w, ex[0] + ex[1] + ex[2], L);
        }
      },
      2, d2w, turning != 0 ? raw : nullptr);
  mpi_message(hess, nv_ * P, kMsgDouble, 0, '+');
  // Follows the broadcast flag rather than turn, so all processes enter together even where their
  // own turn argument differs.
  if (turning != 0)
    for (int64_t v = 0; v < nv_; ++v)
      xc_turn_hessian(hess + v * P, turns + v * xc_turn_size(natom), molecule->xyz, grid, turn);
  arena_free(rx != nullptr ? static_cast<void*>(rx) : s.block);
  timer("Ex. - Corr.  2nd Derivatives", '+');
}

// Gradient of the energy together with the kernel contracted with two first-order densities x and
// y, for nvec sets. Since the kernel depends on the ground density, its change with the atoms
// brings in third derivatives of the functional.
void gridE2ax(const MoleculeBlock* molecule, BasisBlock* fitbasis, const GridBlock* grid, const double* ca,
              const double* cb, const double* cxa, const double* cxb, const double* cya, const double* cyb,
              const double* atd, double* grad, FunctionalDescriptor functional, int nvec, int closed, int turn) {
  const int g = xc_level("gridE2ax", &functional);
  timer(kTimer, '-');
  const int natom = grid->natom, nfit = fitbasis->nbf, nc = g != 0 ? 10 : 4;
  const int64_t nv_ = nvec > 0 ? nvec : 0, nd = nv_ * nfit, N3 = 3 * int64_t{natom}, ng = nv_ * N3;
  const bool open = closed == 0;
  double* rx = nullptr;
  if (!master) {
    rx = arena_alloc<double>(6 * nd + nfit + ng + 1);
    grad = rx + 6 * nd + nfit;
    clear(grad, ng, 0.0);
  }
  // Even places are alpha, odd ones beta, in the order density, x, y. The receive buffer, blk and
  // u use the same numbering.
  const double* in[6] = {ca, cb, cxa, cxb, cya, cyb};
  const double* c[6];
  // Closed: the beta arrays are neither read nor sent (callers may pass null).
  for (int k = 0; k < 6; ++k) c[k] = open || k % 2 == 0 ? xc_shared(in[k], nd, master ? nullptr : rx + k * nd) : nullptr;
  const double* dT = xc_shared(atd, nfit, master ? nullptr : rx + 6 * nd);
  bfsiz(fitbasis, grid->cutoff[0]);
  XcWalk s = xc_walk_take(natom, nfit, nc);
  const int64_t nb = kDensityBlock * N3;
  const int64_t nt = 9 * int64_t{natom} * nv_;
  double* dw = arena_alloc<double>(N3 + 6 * nb + N3 + nt + 1);
  double* blk = dw + N3;
  double* de = blk + 6 * nb;
  // Per density set and atom: sum over the atom's points of the integrand's
  // gradient in the point (x) (point - atom), for the turn of the spheres.
  double* turns = de + N3;
  clear(blk, 6 * nb, 0.0);
  clear(turns, nt, 0.0);
  double v2[36], v3[120];
  double* higher[kGgaHigherCount] = {v2, v2 + 10, v2 + 26, v3, v3 + 20, v3 + 60, v3 + 100};
  derivative_walk(molecule, fitbasis, grid, dT, nc, s, dw, [&](double w, int L, int own, int nv, const PointFrame& f) {
    (void)nv;
    for (int v = 0; v < nvec; ++v) {
      double u[6][kDensityBlock] = {};
      for (int k = 0; k < 6; ++k) {
        // c[k] is null for the beta places of a closed shell, so they must not reach grid_d1a.
        if (!open && k % 2 == 1) continue;
        grid_d1a(u[k], blk + k * nb, c[k] + v * int64_t{nfit}, s.values, s.index, s.offs, nc, L, g);
      }
      // Closed: every alpha record and block serves the beta spin too.
      const int b = open ? 1 : 0;
      double ex[3], v1a[4], v1b[4];
      GGA(ex, v1a, v1b, higher, u[0], u[b], &functional, 3);
      double e = ex[0] + ex[1] + ex[2];
      // e enters as the energy density and is updated in place with the x-y kernel term, so the
      // weight derivatives and the turn below act on the full integrand, matching de.
      e2xc(&e, v1a, v1b, v2, v2 + 10, v2 + 26, u[2], u[2 + b], u[4], u[4 + b], g);
      e2xc1(de, v1a, v1b, v2, v2 + 10, v2 + 26, v3, v3 + 20, v3 + 60, v3 + 100, u[2], u[2 + b], u[4], u[4 + b], blk,
            blk + b * nb, blk + 2 * nb, blk + (2 + b) * nb, blk + 4 * nb, blk + (4 + b) * nb, g, 3 * L);
      // As in gridEax, the turn takes de before gtr1 replaces the own atom's entry.
      xc_turn_add(turns + 9 * int64_t{v} * natom, f.p, molecule->xyz, f.atom, f.wp, de, L, w, e);
      gtr1(de, 1, own, L);
      grid_we1(grad + v * N3, s.list, dw, de, L, w, e);
    }
  });
  mpi_message(grad, ng, kMsgDouble, 0, '+');
  xc_turn_finish(grad, turns, molecule->xyz, grid, nvec, turn);
  arena_free(rx != nullptr ? static_cast<void*>(rx) : s.block);
  timer(kTimer, '+');
}

}  // namespace qv
