// Conjugate gradients on X Fvv - Foo X = -B. Only the diagonals of Foo and
// Fvv enter the preconditioner, gathered once; the shift keeps every
// denominator at least dmin when the virtual levels come close to (or fall
// below) the occupied ones. The step bound tmax keeps a nearly singular
// operator from throwing the rotations far; such a step is taken, clipped,
// and ends the call, which the status tells.
//
// Tests: tests/models/qm/energy/n2b_vo_solver_mpi_test.cpp (the solution
// of dense equations on 1 and 2 processes, the shift, the edges).
#include "models/qm/energy/n2b/n2b_vo_solver.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "models/qm/energy/n2b/n2b_arrays.hpp"
#include "models/qm/sparse/block_norms.hpp"
#include "models/qm/sparse/block_updates.hpp"
#include "models/qm/sparse/sparse_layout.hpp"
#include "models/qm/sparse/sparse_products.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {

int qm_n1_Xvo(double** X, double** B, double** Foo, double** Fvv, const int32_t* virtOff, const int32_t* occOff,
              double dmin, double tmax, double screen, double gconv, const int32_t* xcols, const int32_t* oocols,
              const int32_t* vvcols, const int32_t* xrows, const int32_t* oorows, const int32_t* vvrows,
              const int32_t* domain, const int32_t* domainOwner, int n, int ndomains, int limit, int print) {
  const int64_t entries = xrows[n], count = mi_ann(nullptr, virtOff, occOff, xcols, xrows, n, 0);
  const int No = occOff[n], Nv = virtOff[n];
  // Four tables of X's pattern, their data, then the two diagonals.
  double** tables = arena_alloc<double*>(4 * entries + 4);
  double* data = arena_alloc<double>(4 * count + No + Nv + 1);
  double** M[4];
  for (int m = 0; m < 4; ++m) {
    M[m] = tables + m * (entries + 1);
    M[m][0] = data + m * count;
    mi_ann(M[m], virtOff, occOff, xcols, xrows, n, 0);
  }
  double **R = M[0], **Z = M[1], **AP = M[2], **P = M[3];
  double *eo = data + 4 * count, *ev = eo + No;
  mi_mov1m(eo, Foo, occOff, oocols, oorows, n);
  mi_mov1m(ev, Fvv, virtOff, vvcols, vvrows, n);
  double shift = 0.0;
  if (master) {
    const double vmin = Nv > 0 ? *std::min_element(ev, ev + Nv) : 0.0,
                 omax = No > 0 ? *std::max_element(eo, eo + No) : 0.0;
    const double gap = vmin - omax;
    shift = gap > dmin ? 0.0 : dmin - gap;
    if (print) {
      double Eo = 0.0;
      for (int k = 0; k < No; ++k) Eo += eo[k];
      std::printf(" Eo = %17.10lf\n eo = %9.6lf\n ev = %9.6lf\n de = %9.6lf\n", Eo, omax, vmin, shift);
    }
  }
  shift = master_value(shift);
  // X and B are walked block by block: their blocks need not lie together.
  auto each_block = [&](auto f) {
    for (int i = 0; i < n; ++i)
      for (int e = xrows[i]; e < xrows[i + 1]; ++e)
        f(e, int64_t{occOff[i + 1] - occOff[i]} * (virtOff[xcols[e] + 1] - virtOff[xcols[e]]));
  };
  each_block([&](int e, int64_t len) {
    std::copy_n(B[e], len, R[e]);
    std::fill_n(X[e], len, 0.0);
  });
  int status = kXvoLimit;
  double curvPrev = 0.0;
  for (int it = 0; it < limit; ++it) {
    double g = 0.0, t = 0.0;
    mi_vmaxm(&g, R, virtOff, occOff, xcols, xrows, n);
    mi_vmaxm(&t, X, virtOff, occOff, xcols, xrows, n);
    int flag = 0;
    if (master) {
      flag = g < gconv ? 1 : (t > tmax ? -1 : 0);
      if (print) {
        std::printf(" it = %3d: t = %12.10lf g = %12.10lf", it, t, g);
        if (flag) std::printf(" %c\n", flag > 0 ? '+' : '-');
        std::fflush(stdout);
      }
    }
    if ((flag = master_value(flag)) != 0) {
      status = flag;
      break;
    }
    mi_divvo(Z, R, ev, eo, virtOff, occOff, shift, xcols, xrows, n);
    if (it > 0) {
      const double za = summed_dot(Z[0], AP[0], count);
      const double beta = master_value(master ? -za / curvPrev : 0.0);
      for (int64_t k = 0; k < count; ++k) Z[0][k] += beta * P[0][k];
    }
    double zmax = 0.0;
    mi_vmaxm(&zmax, Z, virtOff, occOff, xcols, xrows, n);
    std::fill_n(AP[0], count, 0.0);
    // AP += Z Fvv, AP -= Foo Z (C += alpha B A).
    mi_mulmmo(Fvv, Z, AP, vvcols, xcols, xcols, 1.0, screen, vvrows, xrows, xrows, virtOff, virtOff, occOff, domain,
              domainOwner, n, ndomains, 0, 1, 1);
    mi_mulmmo(Z, Foo, AP, xcols, oocols, xcols, -1.0, screen, xrows, oorows, xrows, virtOff, occOff, occOff, domain,
              domainOwner, n, ndomains, 1, 0, 1);
    const double num = summed_dot(Z[0], R[0], count), curv = summed_dot(Z[0], AP[0], count);
    if (master && curv <= 0.0) {
      flag = -1;
      if (print) std::printf(" 0!\n");
    }
    if ((flag = master_value(flag)) != 0) {
      status = flag;
      break;
    }
    double alpha = 0.0;
    if (master) {
      alpha = -num / curv;
      if (std::fabs(alpha * zmax) > tmax) alpha = std::copysign(tmax / zmax, alpha), flag = -1;
      if (print) {
        std::printf("  x = %12.10lf  s = %12.10lf\n", -zmax * alpha, -alpha);
        std::fflush(stdout);
      }
    }
    alpha = master_value(alpha);
    each_block([&](int e, int64_t len) {
      for (int64_t k = 0; k < len; ++k) X[e][k] += alpha * Z[e][k];
    });
    for (int64_t k = 0; k < count; ++k) R[0][k] += alpha * AP[0][k], P[0][k] = Z[0][k];
    curvPrev = curv;
    if ((flag = master_value(flag)) != 0) {
      status = flag;
      break;
    }
  }
  arena_free(tables);
  return status;
}

}  // namespace qv
