// Point-set drivers: per point the atoms whose extents reach it, their basis
// values, and the same point kernels the grid drivers use. Nuclear
// derivatives treat the point as moving with its owner atom (the owner's
// entries are minus the sum over the other listed atoms).
// Tests: tests/dft/grids/point_sets_test.cpp.
#include "dft/grids/point_sets.hpp"

#include "dft/grids/basis_values.hpp"
#include "dft/grids/density_kernels.hpp"
#include "dft/grids/fitted_kernels.hpp"
#include "dft/grids/gradient_transforms.hpp"
#include "dft/grids/grid_walk.hpp"
#include "dft/grids/potential_kernels.hpp"
#include "dft/grids/weight_kernels.hpp"
#include "dft/grids/xc_kernels.hpp"
#include "dft/grids/xc_walk.hpp"
#include "molecule/molecule_basis/basis_queries.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

// Scratch of one call: lists, basis values (nbf ncomp) and extra doubles.
struct Points {
  // List, offs and index all lie in the single ints allocation, and extra lies at the tail of
  // values, so only values and ints may be handed to arena_free.
  int32_t* list;
  int32_t* offs;
  int32_t* index;
  double* values;
  double* extra;
  int32_t* ints;
};

// Takes two arena blocks and cuts the pointers from them. With natom 3 and nbf 10 there are 2 * 4
// + 10 + 1 = 19 integers: list at 0, offs at 4, index at 8. ncomp must match the order later given
// to evaluate, since that fixes how many values are written per function.
Points take(const BasisBlock* basis, int ncomp, int64_t extra) {
  Points s;
  const int64_t na = int64_t{basis->natom} + 1;
  s.ints = arena_alloc<int32_t>(2 * na + basis->nbf + 1);
  s.list = s.ints;
  s.offs = s.list + na;
  s.index = s.offs + na;
  s.values = arena_alloc<double>(int64_t{basis->nbf} * ncomp + extra + 1);
  s.extra = s.values + int64_t{basis->nbf} * ncomp;
  return s;
}

void release(Points& s) {
  arena_free(s.values);
  arena_free(s.ints);
}

// Lists the atoms reaching point i (owner always when given), evaluates the
// basis values to `order`; returns the function count, L and own.
int evaluate(const BasisBlock* basis, const double* P, int owner, int order, Points& s, int* L, int32_t* own) {
  *L = grid_nadj1(s.list, own, basis->xyz, P, basis->r2max, owner, basis->natom);
  // Orders 0 to 2 are explicit and everything else gets third derivatives. Nuclear derivatives
  // cost an order each on top of the density gradient, so gridVDbbxy at level 1 asks for 3.
  switch (order) {
    case 0: return bfval0(basis, P, s.list, s.values, s.index, s.offs);
    case 1: return bfval1(basis, P, s.list, s.values, s.index, s.offs);
    case 2: return bfval2(basis, P, s.list, s.values, s.index, s.offs);
    default: return bfval3(basis, P, s.list, s.values, s.index, s.offs);
  }
}

inline int record_size(int a) { return a != 0 ? 4 : 1; }

// nc is the stored stride per function, while a alone picks the kernel.
void density(double* out, const double* D, const Points& s, int a, int nc, int nv) {
  if (a != 0) grid_D1bbNN(out, D, s.values, s.index, nc, nv);
  else grid_D0bbNN(out, D, s.values, s.index, nc, nv);
}

// Adds into F and never clears it. nc may exceed what the kernel needs: gridVbbx passes values
// evaluated one order higher.
void potential(double* F, const double* v, const Points& s, int a, int nc, int nv, double w) {
  if (a != 0) grid_V1bbNN(F, v, s.values, s.index, nc, nv, w);
  else grid_V0bbNN(F, v, s.values, s.index, nc, nv, w);
}

}  // namespace

void gridDbb(double* out, const double* points, const double* D, BasisBlock* basis, int a, int npt, double eps) {
  // With nvec 0 the loop over D1 does not run, so the two null pointers are never read or written.
  gridD1bb(nullptr, out, points, nullptr, D, basis, a, npt, 0, eps);
}

void gridVbb(double* F, const double* v, const double* weights, const double* points, BasisBlock* basis, int a,
             int npt, double eps) {
  // With nvec 1 the record offset (i nvec + j) r reduces to i r, the one-matrix layout.
  gridV1bb(F, v, weights, points, basis, a, npt, 1, eps);
}

void gridD1bb(double* out1, double* out0, const double* points, const double* D1, const double* D0, BasisBlock* basis,
              int a, int npt, int nvec, double eps) {
  bfsiz(basis, eps);
  const int nc = ncomp(a != 0 ? 1 : 0), r = record_size(a);
  const int64_t h = int64_t{basis->nbf} * (basis->nbf + 1) / 2;
  Points s = take(basis, nc, 0);
  for (int i = 0; i < npt; ++i) {
    int L;
    const int nv = evaluate(basis, points + 3 * int64_t{i}, -1, a != 0 ? 1 : 0, s, &L, nullptr);
    // Room for the larger record at either level; only the first r entries are copied out, so out0
    // is packed without gaps at level 0.
    double u[4];
    density(u, D0, s, a, nc, nv);
    copy(out0 + int64_t{i} * r, u, r);
    for (int j = 0; j < nvec; ++j) {
      // The basis values of the point serve D0 and every D1 matrix; these lie h doubles apart.
      density(u, D1 + j * h, s, a, nc, nv);
      // Point-major: with nvec 3 and r 4, vector 1 of point 2 starts at (2 * 3 + 1) * 4 = 28.
      copy(out1 + (int64_t{i} * nvec + j) * r, u, r);
    }
  }
  release(s);
}

void gridV1bb(double* F1, const double* v, const double* weights, const double* points, BasisBlock* basis, int a,
              int npt, int nvec, double eps) {
  bfsiz(basis, eps);
  const int nc = ncomp(a != 0 ? 1 : 0), r = record_size(a);
  const int64_t h = int64_t{basis->nbf} * (basis->nbf + 1) / 2;
  Points s = take(basis, nc, 0);
  // The nvec test avoids evaluating basis values that no matrix would use.
  for (int i = 0; i < npt && nvec > 0; ++i) {
    int L;
    const int nv = evaluate(basis, points + 3 * int64_t{i}, -1, a != 0 ? 1 : 0, s, &L, nullptr);
    for (int j = 0; j < nvec; ++j) potential(F1 + j * h, v + (int64_t{i} * nvec + j) * r, s, a, nc, nv, weights[i]);
  }
  release(s);
}

void gridDbbx(double* out, double* outx, const double* points, const int32_t* owners, const double* D,
              BasisBlock* basis, int a, int npt, double eps) {
  bfsiz(basis, eps);
  const int N = basis->natom, nc = ncomp(a != 0 ? 2 : 1), r = record_size(a);
  const int64_t nx = (a != 0 ? 12 : 3) * int64_t{N};
  Points s = take(basis, nc, 24 * int64_t{N});
  double* d1 = s.extra;
  for (int i = 0; i < npt; ++i) {
    int L;
    int32_t own = 0;
    const int nv = evaluate(basis, points + 3 * int64_t{i}, owners[i], a != 0 ? 2 : 1, s, &L, &own);
    double u[4];
    if (a != 0) grid_D1bbxNN(u, d1, D, s.values, s.index, s.offs, nc, nv, L);
    else grid_D0bbxNN(u, d1, D, s.values, s.index, s.offs, nc, nv, L);
    // Run once per component of the record, which are interleaved with stride kDensityBlock. The
    // owner's entries are set here, before grid_d1 spreads the listed atoms over the full record.
    for (int c = 0; c < r; ++c) gtr1(d1 + c, kDensityBlock, own, L);
    copy(out + int64_t{i} * r, u, r);
    double* x = outx + int64_t{i} * nx;
    // Atoms not in the point's list are not touched by grid_d1, so their derivatives are zero only
    // through this clear.
    clear(x, nx, 0.0);
    grid_d1(x, s.list, d1, a, L);
  }
  release(s);
}

void gridVbbx(double* Fx, const double* dv, const double* dw, const double* v, const double* weights,
              const double* points, const int32_t* owners, BasisBlock* basis, int a, int npt, double eps) {
  bfsiz(basis, eps);
  const int N = basis->natom, nc = ncomp(a != 0 ? 2 : 1), r = record_size(a), nbf = basis->nbf;
  const int64_t h = packed_size(nbf), N3 = 3 * int64_t{N};
  Points s = take(basis, nc, 0);
  for (int i = 0; i < npt; ++i) {
    int L;
    int32_t own = 0;
    const int nv = evaluate(basis, points + 3 * int64_t{i}, owners[i], a != 0 ? 2 : 1, s, &L, &own);
    const double w = weights[i];
    const double* vi = v + int64_t{i} * r;
    // The part from the moving basis functions, with v and the weight held fixed; the loop below
    // adds the rest.
    if (a != 0) grid_V1bbxNN(Fx, vi, s.values, s.index, s.offs, s.list, w, nbf, nc, nv, own, L);
    else grid_V0bbxNN(Fx, vi, s.values, s.index, s.offs, s.list, w, nbf, nc, nv, own, L);
    // Runs over all 3N coordinates, not just the listed atoms, because dv and dw are the caller's
    // and may be nonzero for an atom whose functions do not reach the point.
    for (int64_t k = 0; k < N3; ++k) {
      double t[4];
      const double* dvk = dv + (int64_t{i} * N3 + k) * r;
      const double dwk = dw[int64_t{i} * N3 + k];
      // Product rule for w v: with w 0.5, dv 0.2, dw 0.1 and v 3, t is 0.1 + 0.3 = 0.4.
      for (int c = 0; c < r; ++c) t[c] = w * dvk[c] + dwk * vi[c];
      // The weight is already inside t, so the kernel gets 1.0; passing w would count it twice.
      potential(Fx + k * h, t, s, a, nc, nv, 1.0);
    }
  }
  release(s);
}

void gridVDbbx(double* G, double* turns, const double* D, const double* v, const double* weights,
               const double* points, const int32_t* owners, BasisBlock* basis, int a, int npt, double eps) {
  bfsiz(basis, eps);
  const int N = basis->natom, nc = ncomp(a != 0 ? 2 : 1);
  // The first 24 N doubles hold the density derivatives d1, the last 3 N their contraction de.
  Points s = take(basis, nc, 24 * int64_t{N} + 3 * int64_t{N});
  double* d1 = s.extra;
  double* de = d1 + 24 * int64_t{N};
  for (int i = 0; i < npt; ++i) {
    int L;
    int32_t own = 0;
    const int nv = evaluate(basis, points + 3 * int64_t{i}, owners[i], a != 0 ? 2 : 1, s, &L, &own);
    double u[4];
    if (a != 0) grid_D1bbxNN(u, d1, D, s.values, s.index, s.offs, nc, nv, L);
    else grid_D0bbxNN(u, d1, D, s.values, s.index, s.offs, nc, nv, L);
    const double* vi = v + 4 * int64_t{i};
    exc1(de, d1, d1, vi, vi, 3 * L, a);
    // exc1 was given the same derivatives and potential for both spins, so its sum holds the one
    // density's term twice.
    scale(de, 3 * int64_t{L}, 0.5);
    // Must come before gtr1, which replaces the owner's entries in de by minus the sum over the
    // other atoms.
    if (turns != nullptr) {
      const double none[3] = {0.0, 0.0, 0.0};
      xc_turn_add(turns, points + 3 * int64_t{i}, basis->xyz, owners[i], none, de, L, weights[i], 0.0);
    }
    gtr1(de, 1, own, L);
    grid_e1w(G, s.list, de, L, weights[i]);
  }
  release(s);
}

void gridVDbbxy(double* H, double* Gp, const double* D, const double* v, const double* f2, const double* weights,
                const double* points, const int32_t* owners, BasisBlock* basis, int a, int npt, double eps) {
  bfsiz(basis, eps);
  const int N = basis->natom, nc = ncomp(a != 0 ? 3 : 2);
  const int64_t N3 = 3 * int64_t{N};
  // Four consecutive pieces, in the order the pointers below are set: d1, de, d2 and d2e. The
  // second-derivative pieces grow as N squared and are sized for a point that every atom reaches.
  Points s = take(basis, nc, 24 * int64_t{N} + N3 + kDensityBlock * N3 * N3 + N3 * N3);
  double* d1 = s.extra;
  double* de = d1 + 24 * int64_t{N};
  double* d2 = de + N3;
  double* d2e = d2 + kDensityBlock * N3 * N3;
  for (int i = 0; i < npt; ++i) {
    int L;
    int32_t own = 0;
    const int nv = evaluate(basis, points + 3 * int64_t{i}, owners[i], a != 0 ? 3 : 2, s, &L, &own);
    double u[4];
    if (a != 0) grid_D1bbxyNN(u, d1, d2, D, s.values, s.index, s.offs, nc, nv, L);
    else grid_D0bbxyNN(u, d1, d2, D, s.values, s.index, s.offs, nc, nv, L);
    exc2a(de, d2e, d1, d2, v + 4 * int64_t{i}, f2 + 10 * int64_t{i}, 3 * L, a);
    // Both contractions are made translationally invariant before they are spread, since the point
    // moves with its owner.
    gtr1(de, 1, own, L);
    gtr2(d2e, 1, own, L);
    // Weight 1.0 keeps Gp unweighted, one row of 3N per point, while H below sums over points with
    // their weights. Both are added to, so the caller sets their starting values.
    grid_e1w(Gp + int64_t{i} * N3, s.list, de, L, 1.0);
    grid_e2w(H, s.list, d2e, L, weights[i]);
  }
  release(s);
}

void gridSa(double* sv, const double* values, const double* weights, const double* points, BasisBlock* basis, int npt,
            double eps) {
  bfsiz(basis, eps);
  // Unlike the matrix routines, this one starts from zero, so earlier contents of sv are lost even
  // when npt is 0.
  clear(sv, basis->nbf, 0.0);
  Points s = take(basis, 1, 0);
  for (int i = 0; i < npt; ++i) {
    int L;
    const int nv = evaluate(basis, points + 3 * int64_t{i}, -1, 0, s, &L, nullptr);
    // Quadrature weight and point value are folded into one factor; the kernel's other factor is
    // then 1.
    const double w = weights[i] * values[i];
    const double one = 1.0;
    grid_v0a(&one, &w, sv, s.values, s.index, 1, nv, 0);
  }
  release(s);
}

void gridDa(double* out, const double* c, const double* points, BasisBlock* basis, int npt, double eps) {
  bfsiz(basis, eps);
  Points s = take(basis, 1, 0);
  for (int i = 0; i < npt; ++i) {
    int L;
    const int nv = evaluate(basis, points + 3 * int64_t{i}, -1, 0, s, &L, nullptr);
    double u[4];
    grid_d0a(u, c, s.values, s.index, 1, nv, 0);
    // Assigned, not added; a point that no function reaches still gets its own entry.
    out[i] = u[0];
  }
  release(s);
}

}  // namespace qv
