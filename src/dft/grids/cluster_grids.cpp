// Stand-alone cluster grids. Every shell starts at degree d0 = 6 floor(L/2) + 5
// (L the largest angular momentum, so every d0 + 6k up to 131 has a usable
// rule) and steps by 6 until the integrals of chi_mu^2 over the shell agree
// with the previous degree's within eps; it keeps the lower of the two
// degrees (d0 when the first trial is already within eps of zero, 131 when
// nothing converges). Cell weights: wnpolyn of order 4 over all atoms.
// Tests: tests/dft/grids/cluster_grids_test.cpp.
#include "dft/grids/cluster_grids.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "runtime/arena.hpp"
#include "dft/xc/point_evaluator.hpp"
#include "dft/grids/basis_values.hpp"
#include "dft/grids/cell_weights.hpp"
#include "dft/grids/fitted_kernels.hpp"
#include "dft/grids/lebedev.hpp"
#include "dft/grids/placement.hpp"
#include "dft/grids/radial.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

namespace {

// gridKa1 and gridWa1 share this order, so the shells are judged converged under the same cell
// weights that the final grid carries.
constexpr int kBeckeOrder = 4;
constexpr int kShells = 80;
constexpr double kScale = 7.0;
constexpr double kAccuracy = 1e-8;

// All atoms of a basis, ended by -1 (natom + 1 entries).
void all_atoms(int32_t* list, int natom) {
  for (int a = 0; a < natom; ++a) list[a] = a;
  list[natom] = -1;
}

}  // namespace

// For each shell the sphere grows until two successive trials agree for every basis function.
// gridWa1 must then be called with the same axes, nr and rscale, because npts holds only point
// counts and the radii are recomputed there.
void gridKa1(double* axes, int32_t* npts, int32_t* ntot, const BasisBlock* basis, int nr, double eps, double rscale) {
  const int natom = basis->natom;
  const int nfit = basis->nbf;
  for (int i = 0; i < natom; ++i) grid_axes(axes + 9 * int64_t{i}, basis->xyz, i, natom, 0.0);
  // The integer division yields floor(L/2): L = 3 gives 9/6 = 1 and degree 11, L = 4 gives 12/6 =
  // 2 and degree 17.
  const int d0 = 6 * (3 * basis->lmax / 6) + 5;
  double* prev = arena_alloc<double>(2 * int64_t{nfit} + 1);
  double* cur = prev + nfit;
  double* values = arena_alloc<double>(nfit + 1);
  int32_t* list = arena_alloc<int32_t>(2 * (int64_t{natom} + 1) + nfit);
  int32_t* offs = list + natom + 1;
  int32_t* index = offs + natom + 1;
  all_atoms(list, natom);
  int64_t total = 0;
  for (int i = 0; i < natom; ++i) {
    for (int j = 0; j < nr; ++j) {
      double r, wr;
      radq(&r, &wr, nr, j, rscale);
      // Zeros stand in for a previous degree, so a shell where all functions are negligible, such
      // as one far out, stops at its first trial.
      clear(prev, nfit, 0.0);
      int chosen = d0;
      for (int d = d0; d <= kLebedevMaxDegree;) {
        const int n = nsphere(d);
        // One block per trial: 3n coordinates, n sphere weights, then natom cell weights.
        double* pts = arena_alloc<double>(4 * int64_t{n} + natom);
        double* wts = pts + 3 * int64_t{n};
        double* cw = wts + n;
        angq(pts, wts, basis->xyz + 3 * int64_t{i}, axes + 9 * int64_t{i}, n, r, r * r * wr);
        clear(cur, nfit, 0.0);
        for (int k = 0; k < n; ++k) {
          // The weights are normalised over all atoms, so all are computed although only cw[i],
          // that of the atom at the sphere's centre, is used.
          wnpolyn(cw, pts + 3 * k, basis->xyz, kBeckeOrder, natom);
          const int nv = bfval0(basis, pts + 3 * k, list, values, index, offs);
          grid_bn(cur, values, index, nv, 2, wts[k] * cw[i]);
        }
        arena_free(pts);
        double err = 0.0;
        // The largest change of any single function decides, so one unconverged function keeps the
        // whole shell growing.
        for (int m = 0; m < nfit; ++m) err = std::max(err, std::fabs(prev[m] - cur[m]));
        std::printf("nw=%4d e=%12.10lf\n", n, err);
        if (err <= eps) {
          // Agreement at d shows that d - 6 was already enough. With d0 = 11, agreement between 17
          // and 23 keeps 17; the max covers a stop at d0 itself.
          chosen = std::max(d - 6, d0);
          break;
        }
        copy(prev, cur, nfit);
        d += 6;
        // Records the degree just tried, since d has already advanced. If the loop runs out after
        // 131, d is 137 and 131 is kept.
        chosen = std::max(d - 6, d0);
      }
      // Stores the number of points, not the degree, which is the form angq takes in gridWa1.
      npts[int64_t{i} * nr + j] = nsphere(chosen);
      total += npts[int64_t{i} * nr + j];
    }
    for (int j = 0; j < nr; ++j) std::printf("nw=%4d\n", npts[int64_t{i} * nr + j]);
  }
  std::fflush(stdout);
  *ntot = static_cast<int32_t>(total);
  arena_free(prev);
}

// Writes points atom by atom, shell by shell, with t running through all of them. w needs as many
// entries as npts sums to, and pts three times that. With no atoms or shells both stay untouched.
void gridWa1(double* w, double* pts, const double* coords, const double* axes, const int32_t* npts, int nr, int natom,
             double rscale) {
  if (natom < 1 || nr < 1) return;
  double* sp = arena_alloc<double>(4 * int64_t{kLebedevMaxPoints} + natom);
  double* sw = sp + 3 * kLebedevMaxPoints;
  double* cw = sw + kLebedevMaxPoints;
  int64_t t = 0;
  for (int f = 0; f < natom; ++f)
    for (int j = 0; j < nr; ++j) {
      double r, wr;
      radq(&r, &wr, nr, j, rscale);
      const int n = npts[int64_t{f} * nr + j];
      angq(sp, sw, coords + 3 * int64_t{f}, axes + 9 * int64_t{f}, n, r, r * r * wr);
      for (int k = 0; k < n; ++k, ++t) {
        wnpolyn(cw, sp + 3 * k, coords, kBeckeOrder, natom);
        w[t] = sw[k] * cw[f];
        copy(pts + 3 * t, sp + 3 * k, 3);
      }
    }
  arena_free(sp);
}

void gridUa1(double* e, double* va, const double* d, const BasisBlock* basis, const double* w, const double* pts,
             const FunctionalDescriptor* functional, int npt) {
  const int nfit = basis->nbf;
  *e = 0.0;
  clear(va, nfit, 0.0);
  // Functionals of nonzero level also need the density gradient, so each function then has four
  // components: its value and three derivatives.
  const int nc = functional->level != 0 ? 4 : 1;
  double* values = arena_alloc<double>(int64_t{nfit} * nc + 1);
  int32_t* list = arena_alloc<int32_t>(2 * (int64_t{basis->natom} + 1) + nfit);
  int32_t* offs = list + basis->natom + 1;
  int32_t* index = offs + basis->natom + 1;
  all_atoms(list, basis->natom);
  for (int t = 0; t < npt; ++t) {
    const double* P = pts + 3 * int64_t{t};
    const int n = nc == 4 ? bfval1(basis, P, list, values, index, offs) : bfval0(basis, P, list, values, index, offs);
    double u[4], ex[3], v1a[4], v1b[4];
    grid_d0a(u, d, values, index, nc, n, nc == 4);
    // The same density u is passed for both spins, so v1a alone is contracted into va and v1b is
    // dropped.
    GGA(ex, v1a, v1b, nullptr, u, u, functional, 1);
    *e += w[t] * (ex[0] + ex[1]);
    grid_v0a(v1a, w + t, va, values, index, nc, n, nc == 4);
  }
  arena_free(values);
}

// Builds a temporary basis from the given blocks, then runs gridKa1, gridWa1 and gridUa1 in that
// order, each using the output of the one before. A null block ends the list, so blocks after it
// are ignored.
void gridV2aijkl(double* e, double* va, const double* d, AtomicBasisBlock* b1, AtomicBasisBlock* b2,
                 AtomicBasisBlock* b3, AtomicBasisBlock* b4, const double* p1, const double* p2, const double* p3,
                 const double* p4, const FunctionalDescriptor* functional) {
  AtomicBasisBlock* blocks[4] = {b1, b2, b3, b4};
  const double* where[4] = {p1, p2, p3, p4};
  int natom = 0;
  while (natom < 4 && blocks[natom] != nullptr) ++natom;
  *e = 0.0;
  // With no atoms the energy is zero and va is not written.
  if (natom == 0) return;
  // A Basis block of these atoms: the header, the block table, first
  // functions, coordinates and extents.
  auto* basis = static_cast<BasisBlock*>(memm(nullptr, sizeof(BasisBlock) + 8 * 5 + 4 * 5 + 8 * 12 + 8 * 4, 1));
  // Only the header is cleared. lmax and nfmax must start at 0 for the maxima below, while the
  // tables behind it are filled entry by entry.
  std::memset(static_cast<void*>(basis), 0, sizeof(BasisBlock));
  basis->atoms = reinterpret_cast<AtomicBasisBlock**>(basis + 1);
  basis->xyz = reinterpret_cast<double*>(basis->atoms + 5);
  basis->r2max = basis->xyz + 12;
  basis->fatom = reinterpret_cast<int32_t*>(basis->r2max + 4);
  basis->natom = natom;
  basis->fatom[0] = 0;
  for (int a = 0; a < natom; ++a) {
    const AtomicBasisBlock* b = blocks[a];
    basis->atoms[a] = blocks[a];
    // Running sum of function counts: blocks of 5 and 9 functions give 0, 5, 14, and the last
    // entry becomes nbf. d and va follow this numbering.
    basis->fatom[a + 1] = basis->fatom[a] + b->nf;
    basis->lmax = std::max(basis->lmax, b->lmax);
    basis->nfmax = std::max(basis->nfmax, b->nf);
    copy(basis->xyz + 3 * a, where[a], 3);
    double r2 = 0.0;
    for (int p = 0; p < b->np; ++p) r2 = std::max(r2, b->r2[p]);
    basis->r2max[a] = r2;
  }
  basis->atoms[natom] = nullptr;
  basis->nbf = basis->fatom[natom];
  double* axes = arena_alloc<double>(9 * natom);
  int32_t* npts = arena_alloc<int32_t>(kShells * natom);
  int32_t ntot = 0;
  gridKa1(axes, npts, &ntot, basis, kShells, kAccuracy, kScale);
  // ntot weights followed by 3 ntot coordinates.
  double* w = arena_alloc<double>(4 * int64_t{ntot} + 1);
  double* pts = w + ntot;
  gridWa1(w, pts, basis->xyz, axes, npts, kShells, natom, kScale);
  gridUa1(e, va, d, basis, w, pts, functional, ntot);
  arena_free(basis);
}

// For n = 0 and centres at distances 1 and 2, the terms are exp(-1) = 0.3679 and exp(-4)/4 =
// 0.0046, so the nearer centre gets 0.988.
void wpowr(double* out, const double* P, const double* centres, int n, int index, int count) {
  double sum = 0.0, mine = 0.0;
  for (int j = 0; j < count; ++j) {
    const double* C = centres + 3 * int64_t{j};
    const double dx = P[0] - C[0], dy = P[1] - C[1], dz = P[2] - C[2];
    const double r2 = dx * dx + dy * dy + dz * dz;
    // Within 1e-8 of a centre the power would blow up, so that centre takes the whole weight. If
    // centres coincide, the first one in order gets it.
    if (r2 < 1e-16) {
      *out = j == index ? 1.0 : 0.0;
      return;
    }
    double q = 1.0 / r2;
    // Each pass doubles the exponent: n = 3 takes r^-2 through r^-4 and r^-8 to r^-16.
    for (int k = 0; k < n; ++k) q *= q;
    const double f = std::exp(-r2) * q;
    sum += f;
    if (j == index) mine = f;
  }
  // No centres (or every term underflowed far from all of them): an empty
  // sum, weight 0 rather than 0/0.
  *out = sum > 0.0 ? mine / sum : 0.0;
}

}  // namespace qv
