// Scratch and checks shared by the exchange-correlation drivers.
// Tests: tests/dft/grids/orbital_xc_test.cpp.
#include "dft/grids/xc_walk.hpp"

#include "dft/grids/cell_weights.hpp"
#include "dft/grids/lebedev.hpp"
#include "dft/grids/partition.hpp"
#include "dft/grids/weight_derivatives.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"

namespace qv {

XcWalk xc_walk_take(int natom, int nbf, int ncomp) {
  XcWalk s;
  const int64_t na = int64_t{natom} + 1;
  s.pts = arena_alloc<double>(4 * int64_t{kLebedevMaxPoints} + int64_t{nbf} * ncomp + na);
  s.block = s.pts;
  s.wts = s.pts + 3 * int64_t{kLebedevMaxPoints};
  s.values = s.wts + kLebedevMaxPoints;
  s.widths = s.values + int64_t{nbf} * ncomp;
  s.list = arena_alloc<int32_t>(2 * na + nbf + 1);
  s.offs = s.list + na;
  s.index = s.offs + na;
  s.power = 0.0;
  return s;
}

XcWeight xc_weight_take(int natom, int order) {
  XcWeight wd{};
  const int64_t m = 3 * int64_t{natom};
  const int64_t second = order >= 2 ? m * m + packed_size(m) : 0;
  wd.dw = arena_alloc<double>(m + second + 1);
  wd.d2w = order >= 2 ? wd.dw + m : nullptr;
  wd.packed = order >= 2 ? wd.d2w + m * m : nullptr;
  return wd;
}

bool xc_weight(XcWeight* wd, const XcWalk& s, const BasisBlock* basis, const GridBlock* grid, const double* P, double q,
               int atom, int pos, int nlist, int stride, int order) {
  const int natom = grid->natom;
  const bool all = grid->type > 0;
  const int64_t m = all ? 3 * int64_t{natom} : 3 * int64_t{nlist};
  clear(wd->dw, m, 0.0);
  if (order >= 2) clear(wd->d2w, m * m, 0.0);
  double w = q;
  if (grid->type < 0) {
    apfe(&w, wd->dw, order >= 2 ? wd->d2w : nullptr, s.widths, P, basis->xyz, s.power, s.list, pos, nlist, order);
  } else if (all) {
    double b = 0.0;
    if (order >= 2) {
      wxy1polyn(&b, wd->dw, wd->packed, P, basis->xyz, grid->type, atom, natom);
      for (int64_t r = 0, k = 0; r < m; ++r)
        for (int64_t c = 0; c <= r; ++c, ++k) wd->d2w[r * m + c] = wd->d2w[c * m + r] = q * wd->packed[k];
    } else {
      wx1polyn(&b, nullptr, wd->dw, P, basis->xyz, grid->type, atom, natom);
    }
    scale(wd->dw, m, q);
    w = q * b;
  } else if (order >= 2) {
    grid_wobbxy(&w, wd->dw, wd->d2w, basis->atoms, s.values, s.list, s.offs, s.index, basis->fatom, stride, pos, nlist);
  } else {
    grid_wobbx(&w, wd->dw, basis->atoms, s.values, s.list, s.offs, s.index, basis->fatom, stride, pos, nlist);
  }
  wd->w = w;
  return all;
}

int grid_turns() {
  return master && disk_inquire(rec::kGridKept) && disk_read_int32(rec::kGridKept) != 0 ? 0 : 1;
}

void xc_weight_in_point(double* wp, const double* dw, int n, int own, double back) {
  for (int d = 0; d < 3; ++d) {
    double t = 0.0;
    for (int j = 0; j < n; ++j) t -= dw[3 * j + d];
    wp[d] = t + back * dw[3 * own + d];
  }
}

void xc_turn_add(double* T, const double* p, const double* xyz, int atom, const double* wp, const double* de, int L,
                 double w, double I) {
  double q[3];
  for (int d = 0; d < 3; ++d) {
    double t = 0.0;
    for (int j = 0; j < L; ++j) t -= de[3 * j + d];
    q[d] = w * t + I * wp[d];
  }
  const double* R = xyz + 3 * int64_t{atom};
  double* M = T + 9 * int64_t{atom};
  for (int a = 0; a < 3; ++a)
    for (int c = 0; c < 3; ++c) M[3 * a + c] += q[a] * (p[c] - R[c]);
}

void xc_turn_finish(double* grad, double* turns, const double* xyz, const GridBlock* grid, int nvec, int turn) {
  const int natom = grid->natom;
  const int sets = nvec > 0 ? nvec : 0;
  mpi_message(turns, 9 * int64_t{natom} * sets, kMsgDouble, 0, '+');
  if (master && turn != 0)
    for (int v = 0; v < sets; ++v)
      grid_axes_gradient(grad + 3 * int64_t{v} * natom, turns + 9 * int64_t{v} * natom, grid->axes, xyz, natom, 0.0);
}

double* xc_shared(const double* mine, int64_t n, double* buffer) {
  double* p = master ? const_cast<double*>(mine) : buffer;
  mpi_message(p, n, kMsgDouble, 0, 'b');
  return p;
}

int xc_level(const char* who, const FunctionalDescriptor* f) {
  if (f->level == 0 || f->level == 1) return f->level;
  stopf("\n %s: the functional with exchange code %d and correlation code %d (gradient level %d) cannot be "
        "integrated on the grid\n",
        who, f->xcode, f->ccode, f->level);
}

}  // namespace qv
