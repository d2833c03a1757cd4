// C6 dispersion of model type 4 on a fitted density: per point the four
// quantities q(rho, grad rho) (weighted), p = the caller's point potentials
// projected from u6, and E = sum_p w p.q, whose derivatives give the
// potential vector (v = d(p.q)/d(rho, grad rho)) and the nuclear gradient
// (w (v.drho/dR + q.dp/dR) + p.q dw/dR), with turn != 0 also through the
// turn of the spheres (xc_turn_add, grid_axes_gradient), as the local
// exchange-correlation gradients: E is a sum of point terms.
// Tests: tests/dft/grids/c6_fitted_test.cpp.
#include "dft/grids/c6_fitted.hpp"

#include "dft/c6/c6_frame.hpp"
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
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

// Points whose rho is at or below this floor are dropped in the projection, the potential vector
// and the gradient alike, so the three describe the same sum of points. The records of gridDra are
// not filtered.
constexpr double kDensityFloor = 3.552713678800501e-15;  // 2^-48
constexpr int kType = 4;

// The fine or coarse grid's points of this process: visit(P, w_stored, index).
template <class Visit>
void walk(const MoleculeBlock* molecule, BasisBlock* basis, const GridBlock* grid, int e, XcWalk& s, Visit visit) {
  // Drops the atom number that xc_walk_points reports; gridEx6a needs it for the turn sums and so
  // calls xc_walk_points itself.
  xc_walk_points(molecule->xyz, basis->r2max, grid, e, s,
                 [&](int, const double* P, double q, int64_t k, int own, int nlist) { visit(P, q, k, own, nlist); });
}

// Four vectors of nbf into four values per function, and back.
void to_points(double* t, const double* u6, int nbf) {
  // Puts the four values of one function side by side, the layout the point kernels take. With nbf
  // = 10, vector k = 2 of function mu = 3 moves from u6[23] to t[14].
  for (int mu = 0; mu < nbf; ++mu)
    for (int k = 0; k < 4; ++k) t[4 * mu + k] = u6[int64_t{k} * nbf + mu];
}

}  // namespace

// Each process sums its own points into S, and the master alone unpacks the total into d6,
// overwriting it.
void gridD6a(const MoleculeBlock* molecule, BasisBlock* basis, const GridBlock* grid, const double* weights,
             double* d6, const double* c, FunctionalDescriptor functional) {
  timer("Numerical Integration", '-');
  const int nbf = basis->nbf;
  const int64_t npt = grid->ngrid[0];
  // Room for the shared inputs on the processes other than the master, which uses the caller's
  // arrays. It is taken before all other scratch because the closing arena_free names only the
  // first block of the process.
  double* rx = master ? nullptr : arena_alloc<double>(nbf + npt + 4 * int64_t{nbf} + 1);
  const double* cc = xc_shared(c, nbf, rx);
  const double* W = xc_shared(weights, npt, master ? nullptr : rx + nbf);
  double* S = arena_alloc<double>(4 * int64_t{nbf} + 1);
  if (!master) d6 = rx + nbf + npt;
  clear(S, 4 * int64_t{nbf}, 0.0);
  // Sets the extents for this grid's cutoff; it must precede the walk, which reads basis->r2max.
  bfsiz(basis, grid->cutoff[0]);
  XcWalk s = xc_walk_take(grid->natom, nbf, 4);
  walk(molecule, basis, grid, 0, s, [&](const double* P, double, int64_t p, int, int) {
    // The weight comes from the caller's array by point index; the one stored in the grid is
    // ignored. Testing it first saves the basis values of points that add nothing.
    const double w = W[p];
    if (w <= 0.0) return;
    const int nv = bfval1(basis, P, s.list, s.values, s.index, s.offs);
    double u[4], q[4];
    grid_d0a(u, cc, s.values, s.index, 4, nv, 1);
    if (u[0] <= kDensityFloor) return;
    // The weight enters here, through the last argument, so grid_s0a adds q without a further
    // factor.
    c6_di(q, u, functional.c6_par, kType, functional.c6_variant, w);
    grid_s0a(q, S, s.values, s.index, 4, nv);
  });
  mpi_message(S, 4 * int64_t{nbf}, kMsgDouble, 0, '+');
  if (master)
    for (int mu = 0; mu < nbf; ++mu)
      for (int k = 0; k < 4; ++k) d6[int64_t{k} * nbf + mu] = S[4 * mu + k];
  arena_free(rx != nullptr ? static_cast<void*>(rx) : S);
  timer("Numerical Integration", '+');
}

// The potentials p are rebuilt at each point from u6 and held fixed while p.q is differentiated in
// the density. vout is overwritten, not added to.
void gridV6a(const MoleculeBlock* molecule, BasisBlock* basis, const GridBlock* grid, const double* weights,
             const double* u6, const double* c, double* vout, FunctionalDescriptor functional) {
  timer("Numerical Integration", '-');
  const int nbf = basis->nbf;
  const int64_t npt = grid->ngrid[0];
  double* rx = master ? nullptr : arena_alloc<double>(nbf + npt + nbf + 1);
  double* U = arena_alloc<double>(4 * int64_t{nbf} + 1);
  if (master) to_points(U, u6, nbf);
  // Only the master has u6, but each process projects p at its own points and needs all of U.
  mpi_message(U, 4 * int64_t{nbf}, kMsgDouble, 0, 'b');
  const double* cc = xc_shared(c, nbf, rx);
  const double* W = xc_shared(weights, npt, master ? nullptr : rx + nbf);
  if (!master) vout = rx + nbf + npt;
  clear(vout, nbf, 0.0);
  bfsiz(basis, grid->cutoff[0]);
  XcWalk s = xc_walk_take(grid->natom, nbf, 4);
  walk(molecule, basis, grid, 0, s, [&](const double* P, double, int64_t p, int, int) {
    const double w = W[p];
    if (w <= 0.0) return;
    const int nv = bfval1(basis, P, s.list, s.values, s.index, s.offs);
    double u[4], pk[4], v[4];
    grid_d0a(u, cc, s.values, s.index, 4, nv, 1);
    if (u[0] <= kDensityFloor) return;
    grid_p0a(pk, U, s.values, s.index, 4, nv);
    // Unit weight here, because grid_v0a applies w; passing w to both would count it twice.
    c6_vi(v, u, pk, functional.c6_par, kType, functional.c6_variant, 1.0);
    grid_v0a(v, &w, vout, s.values, s.index, 4, nv, 1);
  });
  mpi_message(vout, nbf, kMsgDouble, 0, '+');
  arena_free(rx != nullptr ? static_cast<void*>(rx) : U);
  timer("Numerical Integration", '+');
}

void gridEx6a(const MoleculeBlock* molecule, BasisBlock* basis, const GridBlock* grid, const double* u6,
              const double* c, double* G, FunctionalDescriptor functional, int turn) {
  if (grid->type >= 0)
    stopf("\n gridEx6a: the C6 gradient needs the analytic partition (grid type %d)\n", grid->type);
  timer("C6           Gradient", '-');
  const int natom = grid->natom, nbf = basis->nbf;
  const int64_t N3 = 3 * int64_t{natom};
  double* rx = master ? nullptr : arena_alloc<double>(nbf + N3 + 1);
  double* U = arena_alloc<double>(4 * int64_t{nbf} + 1);
  if (master) to_points(U, u6, nbf);
  mpi_message(U, 4 * int64_t{nbf}, kMsgDouble, 0, 'b');
  const double* cc = xc_shared(c, nbf, rx);
  // The master's G keeps what the caller put in it, while the others start from zero, so the final
  // sum adds that earlier content exactly once.
  if (!master) {
    G = rx + nbf;
    clear(G, N3, 0.0);
  }
  bfsiz(basis, grid->cutoff[0]);
  XcWalk s = xc_walk_take(natom, nbf, 10);
  // The partition's widths and power must be ready before the walk, since apfe reads both at each
  // point.
  amin_bn(s.widths, basis);
  grid_cr(s.widths, s.widths, &s.power, natom, grid->accuracy[0]);
  double* dw = arena_alloc<double>(N3 + 2 * kDensityBlock * N3 + N3 + 9 * int64_t{natom} + 1);
  double* br = dw + N3;
  double* bp = br + kDensityBlock * N3;
  double* h = bp + kDensityBlock * N3;
  double* turns = h + N3;  // 9 per atom (xc_turn_add)
  clear(br, 2 * kDensityBlock * N3, 0.0);
  clear(turns, 9 * int64_t{natom}, 0.0);
  xc_walk_points(molecule->xyz, basis->r2max, grid, 0, s, [&](int atom, const double* P, double q0, int64_t, int own,
                                                              int L) {
    // Ten components per function: value, three first and six second derivatives. The second ones
    // are needed because grad rho is itself differentiated in the nuclear positions.
    bfval2(basis, P, s.list, s.values, s.index, s.offs);
    double w = q0;
    // dw follows the order of the point's atom list, so only its first 3 L entries are used and
    // cleared.
    clear(dw, 3 * int64_t{L}, 0.0);
    apfe(&w, dw, nullptr, s.widths, P, molecule->xyz, s.power, s.list, own, L, 1);
    if (w <= 0.0) return;
    double wp[3];
    // Takes dw as apfe left it, so it must come before gtr1 works on dw for the point's own atom.
    xc_weight_in_point(wp, dw, L, own, xc_back(q0, w, false));
    gtr1(dw, 1, own, L);
    double u[4], pk[4], q[4], v[4];
    grid_d1a(u, br, cc, s.values, s.index, s.offs, 10, L, 1);
    if (u[0] <= kDensityFloor) return;
    grid_p1a(pk, bp, U, s.values, s.index, s.offs, 10, L);
    // q and v are both formed with unit weight; w and its derivatives enter through grid_we1 and
    // xc_turn_add, which also take the unweighted e = p.q.
    c6_di(q, u, functional.c6_par, kType, functional.c6_variant, 1.0);
    c6_vi(v, u, pk, functional.c6_par, kType, functional.c6_variant, 1.0);
    const double e = pk[0] * q[0] + pk[1] * q[1] + pk[2] * q[2] + pk[3] * q[3];
    exc1(h, br, bp, v, q, 3 * L, 1);
    // Like the weight's derivatives above, h is read here before its gtr1 step.
    xc_turn_add(turns, P, molecule->xyz, atom, wp, h, L, w, e);
    gtr1(h, 1, own, L);
    grid_we1(G, s.list, dw, h, L, w, e);
  });
  mpi_message(G, N3, kMsgDouble, 0, '+');
  xc_turn_finish(G, turns, molecule->xyz, grid, 1, turn);
  arena_free(rx != nullptr ? static_cast<void*>(rx) : U);
  timer("C6           Gradient", '+');
}

// Unlike the other routines it applies neither weight nor density floor.
void gridDra(const MoleculeBlock* molecule, BasisBlock* basis, const GridBlock* grid, double* out, const double* c,
             int fine) {
  timer("Numerical Integration", '-');
  const int e = grid_entry(fine), nbf = basis->nbf;
  const int64_t npt = grid->ngrid[e];
  double* rx = master ? nullptr : arena_alloc<double>(nbf + 4 * npt + 1);
  const double* cc = xc_shared(c, nbf, rx);
  if (!master) out = rx + nbf;
  // Each process fills only the records of its own points, so the rest must be zero for the sum to
  // assemble the full array. Point 5 occupies out[20] to out[23].
  clear(out, 4 * npt, 0.0);
  bfsiz(basis, grid->cutoff[e]);
  XcWalk s = xc_walk_take(grid->natom, nbf, 4);
  walk(molecule, basis, grid, e, s, [&](const double* P, double, int64_t p, int, int) {
    const int nv = bfval1(basis, P, s.list, s.values, s.index, s.offs);
    grid_d0a(out + 4 * p, cc, s.values, s.index, 4, nv, 1);
  });
  mpi_message(out, 4 * npt, kMsgDouble, 0, '+');
  // The master took no rx here, so its first block is the walk's own.
  arena_free(rx != nullptr ? static_cast<void*>(rx) : s.block);
  timer("Numerical Integration", '+');
}

}  // namespace qv
