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
