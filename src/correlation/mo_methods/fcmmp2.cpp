// FcMMP2: the zeroth order H = F + sum_p x_p B_p over a few fixed direction
// pairs B_p (blocks 2 and 3 of Voo, no virtual part), the coefficients by
// restricted Newton steps on the amplitude fit of FMMP2 (r_FMMP2_g): its
// gradient and Hessian in the coefficients are the traces of the matrix
// gradient and of the Hessian columns (r_FMMP2_gx) with the directions.
// A step that raises the fit is taken back and made again from the kept
// point within half its length (the radius doubled again, up to its start,
// after a step that lowers it): a shift of the occupied levels towards the virtual ones
// drives T(H) through a pole, past which the fit would settle far above its
// value at H = F. "iteration" lines print the fit at the kept point.
// Tests: tests/correlation/mo_methods/perturbation_test.cpp (at the end the
// fit is stationary along every direction, H - F is the sum the printed
// coefficients give, the virtual block is F's), mmp2_blocks_test.cpp (the
// bench's directions: the gradient against differences, the last fit not
// above the one at H = F).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "correlation/in_core/driver_checks.hpp"
#include "correlation/mo_methods/mmp2.hpp"
#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

constexpr int kCoefficients = 2;
// Block numbers of the directions in Voo and Vvv (-1: a zero matrix).
constexpr int kOccupiedBlock[4] = {2, 3, 4, 5};
constexpr int kVirtualBlock[4] = {-1, -1, -1, -1};
constexpr int kStartBlocks = 3;  // blocks 0 .. 2 enter the start with coefficient 0
constexpr double kRadius = 0.5;  // the longest step in the coefficients

void print(const char* label, const double* A, int n, int m) {
  std::printf("%s\n", label);
  prmat(A, n, m, 0);
}

}  // namespace

void r_FcMMP2(const char* Foo, const char* Fvv, const char* Voo, const char* Vvv, const char* Rvvoo, const char* Tvvoo,
              int No, int Nv) {
  constexpr int m = kCoefficients;
  const int64_t oo = int64_t{No} * No, vv = int64_t{Nv} * Nv, L = oo * vv;
  // R, Tref, Foo, Fvv, Hoo, Hvv, Goo, Gvv, scratch pair (then the kept H),
  // the direction pairs, their Hessian columns, the packed Hessian,
  // eigenvectors, seven m-vectors.
  const int64_t sizes[] = {L,      L,      oo, vv, oo, vv, oo, vv, oo, vv, m * oo, m * vv, m * oo, m * vv,
                           m * m, m * m,  m,  m,  m,  m,  m,  m,  m};
  constexpr int kArrays = sizeof sizes / sizeof sizes[0];
  double* p[kArrays];
  double* w = arena_carve(p, kArrays, [&](int k) { return sizes[k]; });
  double *R = p[0], *Tref = p[1], *fo = p[2], *fv = p[3], *Hoo = p[4], *Hvv = p[5], *Goo = p[6], *Gvv = p[7],
         *So = p[8], *Sv = p[9], *Bo = p[10], *Bv = p[11], *HXo = p[12], *HXv = p[13], *Hp = p[14], *C = p[15],
         *h = p[16], *g = p[17], *x = p[18], *gc = p[19], *xc = p[20], *P = p[21], *Pk = p[22];
  disk_read(Rvvoo, 0, R, 8 * L);
  disk_read(Tvvoo, 0, Tref, 8 * L);
  disk_read(Foo, 0, fo, 8 * oo);
  disk_read(Fvv, 0, fv, 8 * vv);
  copy(Hoo, fo, oo);
  copy(Hvv, fv, vv);
  for (int k = 0; k < kStartBlocks; ++k) {
    disk_read(Voo, 8 * k * oo, So, 8 * oo);
    disk_read(Vvv, 8 * k * vv, Sv, 8 * vv);
    add(Hoo, So, oo, 0.0);
    add(Hvv, Sv, vv, 0.0);
  }
  clear(Bo, m * oo, 0.0);
  clear(Bv, m * vv, 0.0);
  for (int q = 0; q < m; ++q) {
    if (kOccupiedBlock[q] >= 0) disk_read(Voo, 8 * kOccupiedBlock[q] * oo, Bo + q * oo, 8 * oo);
    if (kVirtualBlock[q] >= 0) disk_read(Vvv, 8 * kVirtualBlock[q] * vv, Bv + q * vv, 8 * vv);
  }
  clear(P, m, 0.0);
  bool converged = false;
  double kept = HUGE_VAL, radius = kRadius;
  for (int it = 0; it < 256 && !converged; ++it) {
    double f = 0.0;
    r_FMMP2_g(R, Tref, fo, fv, Hoo, Hvv, Goo, Gvv, &f, No, Nv);
    if (it > 0 && !(f <= kept)) {
      // g, the Hessian's eigenvectors C, h and gc stay those of the kept point.
      radius = 0.5 * std::sqrt(dot(x, x, m));  // x: the step taken back
      std::printf(" the step raises the fit to %18.15lf: taken back, radius %10.8lf\n", f, radius);
      copy(Hoo, So, oo);
      copy(Hvv, Sv, vv);
      copy(P, Pk, m);
    } else {
      if (it > 0) radius = std::min(kRadius, 2.0 * radius);
      kept = f;
      copy(So, Hoo, oo);
      copy(Sv, Hvv, vv);
      copy(Pk, P, m);
      for (int q = 0; q < m; ++q)
        r_FMMP2_gx(R, Tref, fo, fv, Hoo, Hvv, Bo + q * oo, Bv + q * vv, HXo + q * oo, HXv + q * vv, No, Nv);
      for (int q = 0; q < m; ++q) g[q] = dot(Bo + q * oo, Goo, oo) + dot(Bv + q * vv, Gvv, vv);
      // Hessian (p, q) = <B_p|HX_q> over both blocks, packed.
      mulmm(Bo, HXo, Hp, m, static_cast<int>(oo), m, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
      mulmm(Bv, HXv, Hp, m, static_cast<int>(vv), m, 1.0, 1.0, kStoreTransposed, kStoreFull, kStorePacked);
      print("g:", g, 1, m);
      print("H:", Hp, m, 0);
      diagm(Hp, C, h, m);
      mulmm(C, g, gc, m, m, 1, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
    }
    rstep(xc, gc, h, nullptr, nullptr, m, radius);
    mulmm(C, xc, x, m, m, 1, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
    const double gn = std::sqrt(dot(g, g, m)), xn = std::sqrt(dot(x, x, m));
    std::printf("iteration %2d: f=%18.15lf g=%10.8lf x=%10.8lf\n", it, kept, gn, xn);
    print("gc:", gc, 1, m);
    print("h:", h, 1, m);
    print("xc:", xc, 1, m);
    print("C:", C, m, m);
    std::fflush(stdout);
    converged = xn <= 1e-6;
    if (converged) break;
    for (int q = 0; q < m; ++q) {
      P[q] += x[q];
      add(Hoo, Bo + q * oo, oo, x[q]);
      add(Hvv, Bv + q * vv, vv, x[q]);
    }
  }
  if (!converged) ic_not_converged("r_FcMMP2");
  disk_write(Voo, 0, Hoo, 8 * oo);
  disk_write(Vvv, 0, Hvv, 8 * vv);
  print("Hoo:", Hoo, No, No);
  print("Hvv:", Hvv, Nv, Nv);
  print("p:", P, m, 1);
  add(Hoo, fo, oo, -1.0);
  add(Hvv, fv, vv, -1.0);
  print("Voo:", Hoo, No, No);
  print("Vvv:", Hvv, Nv, Nv);
  std::fflush(stdout);
  arena_free(w);
}

}  // namespace qv
