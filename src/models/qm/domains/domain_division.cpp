// Domains by recursive bisection along principal axes. The axis of a group is
// the eigenvector of the smallest eigenvalue of its inertia-type tensor
// about the centroid (the direction of largest extent); its atoms are sorted
// by their coordinate along it. The division runs in passes: a pass cuts
// every run of domains that still shares one range of atoms, domains i .. j-1
// holding positions s .. e-1, at h = (i + j) / 2; an atom of weight w after
// the summed weight C goes low while (2C + w)(j - i) <= 2 W (h - i), W the
// range's weight, all in exact integer arithmetic (W ndomains fits in 31
// bits). Empty domains stay joined to the populated one after them and are
// shared out again by the next pass, so more domains than atoms leave the
// last ones empty.
//
// A range whose first atom alone outweighs the low share (a heavy atom over
// three domains) would send nothing low and be cut again forever: the first
// atom then goes low by itself. Every cut thus moves at least one atom to a
// lower domain, and the passes end.
//
// Tests: tests/models/qm/energy/domain_division_test.cpp (the hand-worked
// divisions), tests/geometry/model_hessian/matrix_free_test.cpp (through the
// matrix-free model Hessian on several processes).
#include "models/qm/domains/domain_division.hpp"

#include <cstdio>

#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/points.hpp"
#include "numlib/numerics/sorting.hpp"
#include "runtime/arena.hpp"

namespace qv {

void qm_mzsort(int32_t* list, const double* xyz, int count) {
  if (count <= 1) return;
  double* key = arena_alloc<double>(count);
  int32_t* idx = arena_alloc<int32_t>(2 * static_cast<int64_t>(count));
  int32_t* tmp = idx + count;
  double c[3] = {0.0, 0.0, 0.0};
  for (int k = 0; k < count; ++k)
    for (int a = 0; a < 3; ++a) c[a] += xyz[3 * static_cast<int64_t>(list[k]) + a];
  for (int a = 0; a < 3; ++a) c[a] /= count;
  double xx = 0, yy = 0, zz = 0, xy = 0, xz = 0, yz = 0;
  for (int k = 0; k < count; ++k) {
    const double* r = xyz + 3 * static_cast<int64_t>(list[k]);
    const double dx = r[0] - c[0], dy = r[1] - c[1], dz = r[2] - c[2];
    xx += dx * dx, yy += dy * dy, zz += dz * dz;
    xy += dx * dy, xz += dx * dz, yz += dy * dz;
  }
  double T[6] = {yy + zz, -xy, xx + zz, -xz, -yz, xx + yy}, V[9], e[3];
  jacdiag(T, V, e, 3, 0);
  const double* v = V;  // smallest eigenvalue first: the axis of largest extent
  for (int k = 0; k < count; ++k) key[k] = r3dot(xyz + 3 * static_cast<int64_t>(list[k]), v);
  ivsort(key, idx, tmp, count);
  for (int k = 0; k < count; ++k) tmp[k] = list[idx[k]];
  for (int k = 0; k < count; ++k) list[k] = tmp[k];
  arena_free(key);
}

void qm_mdiv(int32_t* domain, int32_t* order, int32_t* offsets, const int32_t* weights, const double* xyz, int n,
             int ndomains, int keepOrder, int firstDomain, int shift) {
  const int m = ndomains;
  if (keepOrder == 0)
    for (int k = 0; k < n; ++k) order[k] = k;
  for (int d = 0; d < m; ++d) offsets[d] = 0;
  offsets[m] = n;
  for (bool split = true; split;) {
    split = false;
    for (int i = 0; i < m;) {
      const int s = offsets[i];
      int j = i + 1;
      while (j <= m && offsets[j] <= s) ++j;
      if (j > m) break;
      if (j == i + 1) {
        ++i;
        continue;
      }
      split = true;
      const int e = offsets[j];
      qm_mzsort(order + s, xyz, e - s);
      const int h = (i + j) / 2;
      int64_t W = 0;
      for (int p = s; p < e; ++p) W += weights[order[p]];
      const int64_t T = W * (h - i), g = j - i;
      int64_t C = 0;
      int k = s;
      while (k < e) {
        const int64_t w = weights[order[k]];
        if ((C + w) * g - T > T - C * g) break;
        C += w;
        ++k;
      }
      if (k == s) k = s + 1;
      for (int d = h; d < j; ++d) offsets[d] = k;
      i = j;
    }
  }
  int32_t* tmp = arena_alloc<int32_t>(n > 0 ? n : 1);
  for (int d = 0; d < m; ++d) {
    nsort(order + offsets[d], tmp, offsets[d + 1] - offsets[d]);
    for (int p = offsets[d]; p < offsets[d + 1]; ++p) domain[order[p]] = firstDomain + d;
  }
  arena_free(tmp);
  for (int d = 0; d <= m; ++d) offsets[d] += shift;
}

void qm_mdiv_prn(const double* xyz, const int32_t* Z, const int32_t* order, const int32_t* offsets,
                 const int32_t* /*unused*/, int ndomains) {
  std::printf("$molecule\n unit=b\n cartesian\n");
  for (int d = 0; d < ndomains; ++d) {
    for (int p = offsets[d]; p < offsets[d + 1]; ++p) {
      const double* r = xyz + 3 * static_cast<int64_t>(order[p]);
      std::printf("%3d %12.8lf %12.8lf %12.8lf\n", Z[order[p]], r[0], r[1], r[2]);
    }
    if (d + 1 < ndomains) std::printf("/\n");
  }
  std::printf("$end\n");
}

}  // namespace qv
