// What the exchange-correlation drivers share: the scratch of one walk over a
// grid (a sphere's points and weights, the basis values of one point and the
// neighbour lists), the broadcast of master-only inputs, and the check that
// the point evaluator can serve the functional.
#pragma once
#include <cstdint>

#include "runtime/process.hpp"
#include "dft/xc/functional_names.hpp"
#include "dft/grids/grid_record.hpp"
#include "dft/grids/grid_walk.hpp"
#include "dft/grids/placement.hpp"
#include "dft/grids/radial.hpp"
#include "molecule/molecule_basis/basis_input.hpp"

namespace qv {

struct XcWalk {
  double* pts;     // 3 kLebedevMaxPoints: a sphere's points
  double* wts;     // kLebedevMaxPoints: their weights 4 pi r^2 w v
  double* values;  // nbf ncomp: basis values at one point
  double* widths;  // natom: analytic partition widths
  int32_t* list;   // natom + 1: neighbour list, -1 last
  int32_t* offs;   // natom + 1: first listed function of each list entry
  int32_t* index;  // nbf: listed function numbers
  double power;    // analytic partition exponent
  void* block;     // the first arena block (release frees the walk)
};

// Takes the walk's scratch from the arena (two blocks, released together by
// arena_free(walk.block)).
XcWalk xc_walk_take(int natom, int nbf, int ncomp);
// The shells of grid entry e (0 fine, 1 coarse) in stored order, centred on
// xyz, and this process's points of each (k mod Nproc): visit(atom, P, q, k,
// own, nlist) with q = 4 pi r^2 w_r v the sphere weight, k the point's index
// in the grid, and the walk's neighbour list (nlist atoms, the centre at own).
template <class Visit>
void xc_walk_points(const double* xyz, const double* r2max, const GridBlock* grid, int e, XcWalk& s, Visit visit) {
  const int natom = grid->natom;
  int64_t base = 0;
  for (int i = 0; i < natom; ++i)
    for (int j = 0; j < grid->nr[i]; ++j) {
      const int n = grid->shell[i][2 * j + e];
      double rad, wr;
      radq(&rad, &wr, grid->nr[i], j, grid->rscale[i]);
      int32_t own = 0;
      const int nlist = grid_nadj(s.list, &own, xyz, r2max, i, natom, rad);
      angq(s.pts, s.wts, xyz + 3 * int64_t{i}, grid->axes + 9 * int64_t{i}, n, rad, rad * rad * wr);
      for (int k = Iproc; k < n; k += Nproc) visit(i, s.pts + 3 * k, s.wts[k], base + k, own, nlist);
      base += n;
    }
}

// A point's weight with its nuclear derivatives: list-ordered (dw 3n, d2w
// 3n x 3n lower triangle) for the analytic and atomic-density partitions,
// all-atom (dw 3N, d2w 3N x 3N full) for Becke's cells.
struct XcWeight {
  double w;
  double* dw;      // 3 natom
  double* d2w;     // (3 natom)^2 (order 2)
  double* packed;  // 3 natom (3 natom + 1)/2 (order 2)
};
// One arena block (freed with the walk when taken after it).
XcWeight xc_weight_take(int natom, int order);
// Fills wd for the point P with quadrature weight q of a shell of `atom`
// (list position pos of the walk's nlist atoms); the atomic-density
// partition reads the walk's basis values (stride doubles per function,
// 4 for order 1, 10 for order 2). Returns true when the derivatives run over
// all atoms. Needs the walk's widths and power for the analytic partition.
bool xc_weight(XcWeight* wd, const XcWalk& s, const BasisBlock* basis, const GridBlock* grid, const double* P, double q,
               int atom, int pos, int nlist, int stride, int order);

// The turn of the spheres (grid_axes_gradient) in the derivative drivers:
// 1 unless a driver keeps the grid for the structures around it (record
// grid_kept, the numerical Hessian); read on the master, which applies it.
int grid_turns();
// The weight's gradient in the point, wp[3] = -sum over the n entries of dw
// (3 n, before gtr1) + back dw[own]: back = q / w puts back the own entry's
// numerator term that the analytic and atomic-density partitions leave out
// (q the sphere weight), 0 for Becke's cells, whose own entry is complete.
void xc_weight_in_point(double* wp, const double* dw, int n, int own, double back);
// back = q / w for xc_weight_in_point and xc_point_hessian (q the sphere
// weight, w the point's): 0 for Becke's cells (all), for w = 0, and for a
// point whose share w / q is below 1e-100. The own-entry terms back scales
// are ~ w there, but xc_point_hessian's q / w^2 overflows from w / q ~ 1e-154
// on, and q / w itself for a subnormal w: coarse grids ("accuracy" 1e-2)
// reach points of which 1e-200 is the own atom's.
double xc_back(double q, double w, bool all);
// One point's share of grid_axes_gradient's M: T (9 per atom) of the point's
// atom += (w dI/dp + I wp) (x) (p - R_atom) for the integrand I, whose listed
// atoms' derivatives (point held) are de (3 L, before gtr1); the values depend
// on p - atom only, so dI/dp = -sum of them.
void xc_turn_add(double* T, const double* p, const double* xyz, int atom, const double* wp, const double* de, int L,
                 double w, double I);
// Sums the turns (nvec sets of 9 natom) over the processes; with turn != 0
// the master's grad (nvec sets of 3 natom) takes the change of the integrals
// through the axes of the spheres.
void xc_turn_finish(double* grad, double* turns, const double* xyz, const GridBlock* grid, int nvec, int turn);
// The turn's second derivative in a Hessian (nvec = 1). Per atom the sums
// over its points (xc_turn_size doubles): M (9, as xc_turn_add), Q (81) of
// d2I/dp dp (x) r (x) r and N (9 per coordinate of the molecule) of
// d(dI/dp)/dR_c (x) r, r = p - atom, the point moving with its atom.
int64_t xc_turn_size(int natom);
// The point-held derivatives of I = w f over n entries (the listed atoms, or
// all atoms for Becke's cells, all = true): dI (3 n) and d2I (3n x 3n, full)
// from w's dw and d2w (before gtr1/gtr2; the lower triangle of d2w for a
// list) and f's de and d2e (list-ordered, lower triangles, before gtr). The
// analytic and atomic-density partitions' own entry lacks the numerator's
// terms (back = q / w, as xc_weight_in_point): they are put back here.
// Returns n.
int xc_point_hessian(double* dI, double* d2I, const double* dw, const double* d2w, const double* de,
                     const double* d2e, const int32_t* list, int L, int own, int natom, bool all, double w, double f,
                     double back);
// One point's share of xc_turn_size's sums for the point p of `atom`, the
// entries those of xc_point_hessian (ids the list, or null: all atoms).
void xc_turn_hessian_add(double* T, const double* p, const double* xyz, int atom, const int32_t* ids, int n,
                         const double* dI, const double* d2I, int natom);
// Sums T over the processes; with turn != 0 the master's hess (packed over
// 3 natom) takes the turn's second derivative: the mixed terms N : Omega
// (both orders), Omega' Q Omega, (Omega Omega') : M and grid_axes_hessian.
void xc_turn_hessian(double* hess, double* T, const double* xyz, const GridBlock* grid, int turn);
// On the master the caller's array, elsewhere buffer: filled by a broadcast.
double* xc_shared(const double* mine, int64_t n, double* buffer);
// Gradient level g (0 or 1) of the functional; any other level (a density
// Laplacian or kinetic-energy density, an unknown name) stops the run naming
// the driver and the functional's codes.
int xc_level(const char* who, const FunctionalDescriptor* f);

}  // namespace qv
