// Scratch and checks shared by the exchange-correlation drivers.
// Tests: tests/dft/grids/orbital_xc_test.cpp.
#include "dft/grids/xc_walk.hpp"

#include "control/runtime/arena.hpp"
#include "control/runtime/message.hpp"
#include "control/runtime/process.hpp"
#include "dft/grids/lebedev.hpp"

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
