// Domains by recursive bisection along principal axes. The axis of a group is
// the eigenvector of the smallest eigenvalue of its inertia-type tensor
// about the centroid (the direction of largest extent); its atoms are sorted
// by their coordinate along it, and the cut falls where the running weight
// comes closest to the lower half's share (the first such place on ties).
//
// Tests: tests/geometry/model_hessian/matrix_free_test.cpp (through the
// matrix-free model Hessian on several processes).
#include "models/qm/domains/domain_division.hpp"

#include <cmath>

#include "control/runtime/arena.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/points.hpp"
#include "numlib/numerics/sorting.hpp"

namespace qv {

namespace {

struct Division {
  int32_t* order;
  int32_t* offsets;
  const int32_t* weights;
  const double* xyz;
  double* pts;    // scratch: positions of a group, then keys
  int32_t* idx;   // scratch
  int32_t* tmp;   // scratch

  // Atoms order[lo .. hi) into domains d0 .. d1 - 1.
  void split(int lo, int hi, int d0, int d1) {
    offsets[d0] = lo;
    if (d1 - d0 <= 1) return;
    const int mid = d0 + (d1 - d0) / 2;
    const int m = hi - lo;
    if (m > 1) {
      for (int k = 0; k < m; ++k)
        for (int c = 0; c < 3; ++c) pts[3 * k + c] = xyz[3 * order[lo + k] + c];
      double centre[3], T[6], U[9], e[3];
      r3cent(centre, pts, m);
      r3tens(T, centre, pts, m);
      jacdiag(T, U, e, 3, 0);
      const double* axis = U;  // smallest eigenvalue first: the axis of largest extent
      double* key = pts + 3 * static_cast<int64_t>(m);
      for (int k = 0; k < m; ++k) key[k] = r3dot(pts + 3 * k, axis);
      ivsort(key, idx, tmp, m);
      for (int k = 0; k < m; ++k) tmp[k] = order[lo + idx[k]];
      for (int k = 0; k < m; ++k) order[lo + k] = tmp[k];
    }
    double total = 0.0;
    for (int k = lo; k < hi; ++k) total += weights[order[k]];
    const double want = total * (mid - d0) / (d1 - d0);
    int cut = lo;
    double run = 0.0, best = std::fabs(want);
    for (int k = lo; k < hi; ++k) {
      run += weights[order[k]];
      if (std::fabs(run - want) < best) {
        best = std::fabs(run - want);
        cut = k + 1;
      }
    }
    split(lo, cut, d0, mid);
    split(cut, hi, mid, d1);
  }
};

}  // namespace

void qm_mdiv(int32_t* domain, int32_t* order, int32_t* offsets, const int32_t* weights, const double* xyz, int n,
             int ndomains, int keepOrder, int firstDomain, int shift) {
  if (keepOrder == 0)
    for (int k = 0; k < n; ++k) order[k] = k;
  double* pts = arena_alloc<double>(4 * static_cast<int64_t>(n) + 1);
  int32_t* idx = arena_alloc<int32_t>(2 * static_cast<int64_t>(n) + 1);
  Division div{order, offsets, weights, xyz, pts, idx, idx + n};
  div.split(0, n, 0, ndomains);
  offsets[ndomains] = n;
  for (int d = 0; d < ndomains; ++d) {
    nsort(order + offsets[d], idx, offsets[d + 1] - offsets[d]);
    for (int k = offsets[d]; k < offsets[d + 1]; ++k) domain[order[k]] = firstDomain + d;
  }
  for (int d = 0; d <= ndomains; ++d) offsets[d] += shift;
  arena_free(pts);
}

}  // namespace qv
