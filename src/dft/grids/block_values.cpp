// Basis values of a block of points in the form's lane groups.
//
// bfval0 gives a point its list of functions and block_densities gathers the
// lists of a block into one set of columns; here the block is evaluated atom
// by atom and primitive by primitive over all its points at once, and each
// value goes straight to its place in the lane groups. The value of function
// m of shell s of atom A at offset u = P - R_A is bfval0's, S_lm(u) R_s(r^2)
// with R_s = sum_j c_js exp(-a_j r^2) over the primitives within their extents
// (r^2 <= rho_j and r^2 <= rho_0, as bfval0 screens), added in the same
// order, zero where no primitive reaches; only the exponentials come eight at
// a time from lane_exp (within 2 ulps of the library's), so a value may differ
// from bfval0's in the last bits. A shell is a column of the block
// when it reaches any point (r^2 <= min(rho_0, max_j rho_j) over its
// primitives); a column with zeros at some points adds exact zeros to their
// forms, so a point's rho does not depend on its block.
// Blocks whose shared columns cost more in the form than their halves' own
// are halved (point_blocks keeps the halves compact), down to kLeastHalf
// points; a block holding more columns than the form's scratch is halved
// further, and a single such point is refused.
// Tests: tests/dft/grids/point_kernels_test.cpp (against the scalar form over
// bfval0's lists; bit for bit the same however the block is cut or ordered),
// grid_build_test.cpp (construction sizes against their definition).
#include "dft/grids/block_values.hpp"

#include <algorithm>

#include "dft/grids/lane_math.hpp"
#include "integrals/harmonics/harmonic_values.hpp"
#include "numlib/numerics/vector_lanes.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"


namespace qv {

namespace {

constexpr int kWork = 220;  // monomial stack of the harmonic evaluators
constexpr int kLeastHalf = 16;
// The form's work per point and element of the block's triangle against the
// gather of that element (measured with the grid benchmark on caffeine; the
// form runs at full vector width, the gather does not).
constexpr double kFormCost = 0.08;

inline int round_up(int n, int k) { return (n + k - 1) / k * k; }

// Least squared distance from the atom at position a of the list to the
// points [first, first + n).
double least_r2(const ValueBlock& v, int a, int first, int n) {
  const double* r2 = v.r2 + int64_t{a} * v.stride + first;
  double least = r2[0];
  for (int p = 1; p < n; ++p) least = std::min(least, r2[p]);
  return least;
}

// Columns (functions) of the points [first, first + n) of the block, from
// the atoms at the positions v.active of the list.
int columns(const BasisBlock* basis, const int32_t* list, const ValueBlock& v, int first, int n) {
  int m = 0;
  for (int k = 0; k < v.nactive; ++k) {
    const int a = v.active[k];
    const int A = list[a];
    const AtomicBasisBlock* b = basis->atoms[A];
    const double least = least_r2(v, a, first, n);
    if (least > v.far[A]) continue;
    const double* reach = v.reach + basis->satom[A];
    for (int s = 0; s < b->ns; ++s)
      if (least <= reach[s]) m += 2 * b->lshell[s] + 1;
  }
  return m;
}

double form_cost(double m, int n) { return 0.5 * m * (m + 1.0) * (1.0 + kFormCost * n); }

// Splits [first, first + n), m columns, into pieces; false when a single
// point has more columns than the form holds.
bool plan(const BasisBlock* basis, const int32_t* list, ValueBlock& v, int mmax, int first, int n, int m,
          int* count) {
  if (n >= 2 && (m > mmax || n >= 2 * kLeastHalf)) {
    const int h = n / 2;
    const int m1 = columns(basis, list, v, first, h), m2 = columns(basis, list, v, first + h, n - h);
    if (m > mmax || form_cost(m1, h) + form_cost(m2, n - h) < form_cost(m, n))
      return plan(basis, list, v, mmax, first, h, m1, count) && plan(basis, list, v, mmax, first + h, n - h, m2, count);
  }
  if (m > mmax) return false;
  int32_t* piece = v.segments + 3 * *count;
  piece[0] = first;
  piece[1] = n;
  piece[2] = m;
  ++*count;
  return true;
}

// The values of the points [first, first + n) (coordinates P, three per
// point) into s.phi and their columns into s.functions, eight points to a
// vector; returns the number of columns. Lanes past n hold zeros.
__attribute__((target_clones("avx512f", "avx2", "default"))) int lane_values(
    const BasisBlock* basis, const double* P, const int32_t* list, ValueBlock& v, DensityBlock& s, int first, int n,
    int m) {
  const int ng = (n + kFormLanes - 1) / kFormLanes;
  const int n8 = ng * kFormLanes;
  const int64_t gs = int64_t{kFormLanes} * round_up(m, kFormRows);
  const int64_t S8 = v.stride;
  double* ux = v.u;
  double* uy = v.u + S8;
  double* uz = v.u + 2 * S8;
  double* rr = v.u + 3 * S8;
  v8 zero;
  splat(zero, 0.0);
  int col = 0;
  for (int k = 0; k < v.nactive; ++k) {
    const int a = v.active[k];
    const int A = list[a];
    const AtomicBasisBlock* b = basis->atoms[A];
    const double* r2 = v.r2 + int64_t{a} * S8 + first;
    const double least = least_r2(v, a, first, n);
    if (least > v.far[A]) continue;
    const double* reach = v.reach + basis->satom[A];
    int nshell = 0, L = 0;
    for (int sh = 0; sh < b->ns; ++sh)
      if (least <= reach[sh]) {
        v.shells[nshell++] = sh;
        L = std::max(L, b->lshell[sh]);
      }
    if (nshell == 0) continue;
    const int ns = b->ns;
    const double* R = basis->xyz + 3 * A;
    // Lanes past n lie beyond every extent.
    for (int p = 0; p < n8; ++p) {
      const bool in = p < n;
      const double* X = P + 3 * int64_t{in ? p : 0};
      ux[p] = in ? X[0] - R[0] : 0.0;
      uy[p] = in ? X[1] - R[1] : 0.0;
      uz[p] = in ? X[2] - R[2] : 0.0;
      rr[p] = in ? r2[p] : __builtin_inf();
    }
    // Radial sums, primitives ascending as bfval0 adds them; a primitive
    // beyond its extent adds an exact zero.
    for (int64_t k = 0; k < int64_t{ns} * n8; ++k) v.radial[k] = 0.0;
    const double outer = b->r2[0];
    for (int j = 0; j < b->np; ++j) {
      const double rj = std::min(outer, b->r2[j]);
      if (least > rj) continue;
      v8 e, lim;
      splat(e, -b->exps[j]);
      splat(lim, rj);
      for (int k = 0; k < n8; k += kFormLanes) {
        v8 x;
        load(x, rr + k);
        store(v.g + k, e * x);
      }
      lane_exp(v.g, v.g, ng);
      for (int k = 0; k < n8; k += kFormLanes) {
        v8 x, g;
        load(x, rr + k);
        load(g, v.g + k);
        store(v.g + k, x <= lim ? g : zero);
      }
      const double* c = b->c1 + int64_t{j} * ns;
      const int32_t* sp = b->sp + int64_t{j} * ns;
      for (int q = 0; q < b->nsp[j]; ++q) {
        double* Rs = v.radial + int64_t{sp[q]} * n8;
        v8 cs;
        splat(cs, c[sp[q]]);
        for (int k = 0; k < n8; k += kFormLanes) {
          v8 g, t;
          load(g, v.g + k);
          load(t, Rs + k);
          store(Rs + k, t + cs * g);
        }
      }
    }
    // Solid harmonics by rows up to the degree of the piece's shells, zero
    // where the atom lists nothing; S_00 = 1 needs no evaluation.
    const int nh = (L + 1) * (L + 1);
    for (int p = 0; p < n8; ++p) {
      if (rr[p] > outer) {
        for (int h = 0; h < nh; ++h) v.harm[h * S8 + p] = 0.0;
        continue;
      }
      if (L == 0) {
        v.harm[p] = 1.0;
        continue;
      }
      v.work[1] = ux[p];
      v.work[2] = uy[p];
      v.work[3] = uz[p];
      shval0(v.record, v.work, L);
      for (int h = 0; h < nh; ++h) v.harm[h * S8 + p] = v.record[h];
    }
    const int f0 = basis->fatom[A];
    for (int k = 0; k < nshell; ++k) {
      const int sh = v.shells[k];
      const int l = b->lshell[sh];
      const double* Rs = v.radial + int64_t{sh} * n8;
      for (int mm = 0; mm <= 2 * l; ++mm, ++col) {
        s.functions[col] = f0 + b->fshell[sh] + mm;
        const double* S = v.harm + (l * l + mm) * S8;
        double* lane = s.phi + int64_t{kFormLanes} * col;
        for (int gr = 0; gr < ng; ++gr) {
          v8 x, y;
          load(x, S + kFormLanes * gr);
          load(y, Rs + kFormLanes * gr);
          store(lane + gr * gs, x * y);
        }
      }
    }
  }
  // Padding rows of the triangle.
  for (int gr = 0; gr < ng; ++gr)
    for (int64_t k = int64_t{kFormLanes} * col; k < gs; ++k) s.phi[gr * gs + k] = 0.0;
  return col;
}

}  // namespace

ValueBlock value_block_take(const BasisBlock* basis, int bmax) {
  ValueBlock v;
  v.natom = basis->natom;
  v.bmax = std::max(bmax, 1);
  v.stride = round_up(v.bmax, kFormLanes);
  int maxns = 1, lmax = 0;
  for (int i = 0; i < v.natom; ++i) {
    maxns = std::max(maxns, basis->atoms[i]->ns);
    lmax = std::max(lmax, basis->atoms[i]->lmax);
  }
  if (lmax > kShvalMaxDegree) stopf("\n bfval: a shell of degree %d; at most %d\n", lmax, kShvalMaxDegree);
  const int nh = (lmax + 1) * (lmax + 1);
  const int64_t S = v.stride;
  v.reach = arena_alloc<double>(int64_t{basis->nshell} + (int64_t{v.natom} + 4 + maxns + 1 + nh) * S + kWork + nh +
                                v.natom + 1);
  v.block = v.reach;
  v.r2 = v.reach + basis->nshell;
  v.u = v.r2 + int64_t{v.natom} * S;
  v.radial = v.u + 4 * S;
  v.g = v.radial + int64_t{maxns} * S;
  v.harm = v.g + S;
  v.work = v.harm + nh * S;
  v.record = v.work + kWork;
  v.far = v.record + nh;
  v.shells = arena_alloc<int32_t>(int64_t{maxns} + 3 * int64_t{v.bmax} + v.natom);
  v.segments = v.shells + maxns;
  v.active = v.segments + 3 * int64_t{v.bmax};
  for (int i = 0; i < v.natom; ++i) {
    const AtomicBasisBlock* b = basis->atoms[i];
    double* reach = v.reach + basis->satom[i];
    for (int s = 0; s < b->ns; ++s) reach[s] = -1.0;
    v.far[i] = -1.0;
    if (b->np < 1) continue;
    for (int j = 0; j < b->np; ++j)
      for (int q = 0; q < b->nsp[j]; ++q) {
        const int s = b->sp[int64_t{j} * b->ns + q];
        reach[s] = std::max(reach[s], std::min(b->r2[0], b->r2[j]));
        v.far[i] = std::max(v.far[i], reach[s]);
      }
  }
  return v;
}

bool block_rho(double* ua, double* ub, const double* Da, const double* Db, const BasisBlock* basis,
               const double* pts, const int32_t* ids, int npt, const int32_t* list, ValueBlock& v, DensityBlock& s) {
  if (npt <= 0) return true;
  // Squared distances to the atoms that reach the block.
  v.nactive = 0;
  for (int a = 0; list[a] >= 0; ++a) {
    const double* R = basis->xyz + 3 * list[a];
    double* r2 = v.r2 + int64_t{a} * v.stride;
    double least = __builtin_inf();
    for (int p = 0; p < npt; ++p) {
      const double* X = pts + 3 * int64_t{ids[p]};
      const double u[3] = {X[0] - R[0], X[1] - R[1], X[2] - R[2]};
      r2[p] = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
      least = std::min(least, r2[p]);
    }
    if (least <= v.far[list[a]]) v.active[v.nactive++] = a;
  }
  int pieces = 0;
  if (!plan(basis, list, v, s.mmax, 0, npt, columns(basis, list, v, 0, npt), &pieces)) return false;
  double* xyz = arena_alloc<double>(3 * int64_t{npt});
  for (int p = 0; p < npt; ++p)
    for (int c = 0; c < 3; ++c) xyz[3 * p + c] = pts[3 * int64_t{ids[p]} + c];
  for (int k = 0; k < pieces; ++k) {
    const int32_t* piece = v.segments + 3 * k;
    const int first = piece[0], n = piece[1], m = piece[2];
    lane_values(basis, xyz + 3 * int64_t{first}, list, v, s, first, n, m);
    block_form(Da, n, s, m);
    for (int p = 0; p < n; ++p) ua[4 * (first + p)] = s.X[p];
    if (Db != nullptr) {
      block_form(Db, n, s, m);
      for (int p = 0; p < n; ++p) ub[4 * (first + p)] = s.X[p];
    }
  }
  arena_free(xyz);
  return true;
}

}  // namespace qv
