// Model-3 bond orders, coordination numbers and sub-model 3, which returns
// them for fitting and computes no energy surface.
//
// Tests: tests/models/mm/mm0/mm0_bond_orders_test.cpp.
#include "models/mm/mm0/mm0_bond_orders.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "geometry/model_hessian/neighbour_lists.hpp"
#include "models/mm/mm0/mm0_block.hpp"
#include "models/mm/mm0/mm0_request.hpp"
#include "models/mm/mm0/mm0_typing.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

// Types may come in either order, because each unordered pair has one row in a lower triangle.
// Types 2 and 4 both ways give 4 * 5 / 2 + 2 = 12, so the row starts 12 strides of kBoRow bytes
// after kBo.
const double* bo_row(const unsigned char* b, int ta, int tb) {
  const int hi = ta > tb ? ta : tb, lo = ta > tb ? tb : ta;
  return reinterpret_cast<const double*>(b + mm0b::kBo + (int64_t{hi} * (hi + 1) / 2 + lo) * mm0b::kBoRow);
}

// Needs values only, so the derivative pointers are null. A (centre, steepness) pair with centre
// <= 0 adds nothing, which lets a row switch off either term.
double order(const double* RA, const double* RB, const double* bo, double cut) {
  double o0, o1;
  mm0_foij(&o0, nullptr, nullptr, RA, RB, bo[0], bo[1], cut);
  mm0_foij(&o1, nullptr, nullptr, RA, RB, bo[2], bo[3], cut);
  return o0 + 2 * o1;
}

double cut_of(const double* rows, int ta, int tb) {
  return 0.5 * (rows[int64_t{ta} * mm0col::kColumns + mm0col::kR0] + rows[int64_t{tb} * mm0col::kColumns + mm0col::kR0]);
}

}  // namespace

void mm0_foij(double* f, double* g, double* H, const double* RA, const double* RB, double centre, double steep,
              double cut) {
  // A non-positive centre marks an absent term. The outputs must still be written, since callers
  // add them without a check of their own.
  if (centre <= 0) {
    *f = 0;
    if (g != nullptr) std::memset(g, 0, 3 * sizeof(double));
    if (g != nullptr && H != nullptr) std::memset(H, 0, 6 * sizeof(double));
    return;
  }
  const double d[3] = {RA[0] - RB[0], RA[1] - RB[1], RA[2] - RB[2]};
  const double r = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  double o1 = 0, o2 = 0;
  // The radial function takes the steepness before the centre, the reverse of this function's own
  // order.
  mm0_f1ee0(f, g != nullptr ? &o1 : nullptr, H != nullptr ? &o2 : nullptr, r, steep, centre, cut);
  if (g == nullptr) return;
  // d points from B to A, so a * d is the gradient at A; the one at B is its negative.
  const double a = o1 / r;
  for (int k = 0; k < 3; ++k) g[k] = a * d[k];
  if (H == nullptr) return;
  // With a = f'/r the Hessian is a I + (f'' - a) d d^T / r^2, stored as xx, yx, yy, zx, zy, zz.
  const double b = (o2 - a) / (r * r);
  int e = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j <= i; ++j) H[e++] = b * d[i] * d[j] + (i == j ? a : 0.0);
}

// There is no diagonal, so n atoms fill n (n - 1) / 2 entries. The pair b = 2, i = 1 lands at 2 *
// 1 / 2 + 1 = 2, the last place for three atoms.
void mm0_borr(double* B, const double*, const double* R, const int32_t* types, const unsigned char* block, int n) {
  const double* rows = mm0_atom_rows(block);
  for (int b = 1; b < n; ++b)
    for (int i = 0; i < b; ++i)
      B[int64_t{b} * (b - 1) / 2 + i] =
          order(R + 3 * b, R + 3 * i, bo_row(block, types[i], types[b]), cut_of(rows, types[b], types[i]));
}

void mm0_co(double* C, const double* R, const int32_t* types, const int32_t* bonds, const unsigned char* block, int nb,
            int n) {
  // Cleared before the early return, so an empty bond list still gives zeros.
  std::memset(C, 0, sizeof(double) * (n > 0 ? n : 0));
  if (nb <= 0) return;
  const double* rows = mm0_atom_rows(block);
  for (int i = 0; i < n; ++i)
    for (int s = 0; s < nb; ++s) {
      const int j = bonds[int64_t{i} * nb + s];
      // A negative entry ends the atom's list; later slots are not read.
      if (j < 0) break;
      // A bond stands in the lists of both atoms. Taking it only from the higher-numbered one and
      // adding to both sums counts it once.
      if (j >= i) continue;
      const double o = order(R + 3 * j, R + 3 * i, bo_row(block, types[i], types[j]), cut_of(rows, types[j], types[i]));
      C[j] += o;
      C[i] += o;
    }
}

void mm0_model3_1p(const Mm0Request& q) {
  const int N = q.n;
  int32_t* t = arena_alloc<int32_t>(N > 0 ? N : 1);
  mm0_str(t, nullptr, q.z, q.labels, q.block, N);
  Mm0View view;
  mm0_view(&view, q.block);
  // The first call has no output arrays and returns the width W that the lists need; the second
  // fills them at that width.
  const int W = mm0_Krr(nullptr, nullptr, nullptr, nullptr, q.xyz, t, &view.data, 0, 0, N);
  // One allocation holds the neighbour rows and then the codes, with a width of at least 1 so that
  // it is never empty for N > 0.
  int32_t* rows = arena_alloc<int32_t>(2 * int64_t{N} * (W > 0 ? W : 1));
  int32_t* codes = rows + int64_t{N} * (W > 0 ? W : 1);
  if (W > 0) mm0_Krr(rows, codes, nullptr, nullptr, q.xyz, t, &view.data, W, 0, N);
  double* C = arena_alloc<double>(N > 0 ? N : 1);
  mm0_co(C, q.xyz, t, rows, q.block, W, N);
  if (q.print != 0) {
    std::printf(" c:\n");
    prmat(C, N, 1, 8);
  }
  if (q.pair_values != nullptr) mm0_borr(q.pair_values, nullptr, q.xyz, t, q.block, N);
  const int64_t K = 3 * int64_t{N};
  *q.energy = 0;
  // The outputs are optional, and a null one is skipped. Those given are zeroed because this
  // sub-model has no energy surface.
  auto clear = [](double* p, int64_t n) {
    if (p != nullptr) std::memset(p, 0, sizeof(double) * n);
  };
  clear(q.dipole, 3);
  clear(q.gradient, K);
  clear(q.polarisability, 6);
  clear(q.dipole_x, 9 * int64_t{N});
  clear(q.hessian, K * (K + 1) / 2);
  clear(q.multipoles, 16 * int64_t{N});
  clear(q.potentials, q.npts);
  clear(q.potential_matrix, int64_t{q.npts} * (q.npts + 1) / 2);
  arena_free(t);
}

}  // namespace qv
