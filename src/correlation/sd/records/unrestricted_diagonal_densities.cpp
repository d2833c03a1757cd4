// Diagonal densities of unrestricted amplitude products: every element of a
// vvoo pair of records adds its product to the occupied and virtual
// diagonals it touches; the partial vectors of the slices' owners are summed
// onto the master.
//
// Tests: tests/correlation/sd/unrestricted_residuals_test.cpp (the
// diagonals of the full CCD density blocks).
#include "correlation/sd/records/unrestricted_diagonal_densities.hpp"

#include <cstdint>
#include <vector>

#include "correlation/sd/records/slice_record.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

void usd_dvvoo(const char* X, const char* Y, const char* DoI, const char* DoJ, const char* DvA, const char* DvB,
               int NoI, int NoJ, int NvA, int NvB, double c, double e, int same) {
  const int64_t oi = NoI, oj = NoJ, va = NvA, vb = NvB, S = va * vb * oi;
  // Same-spin blocks fold both indices into the first vectors.
  const int64_t no = same != 0 ? oi : oi + oj, nv = same != 0 ? va : va + vb;
  const int64_t jo = same != 0 ? 0 : oi, bo = same != 0 ? 0 : va;
  std::vector<double> d_o(no, 0.0), d_v(nv, 0.0);
  if (master && e != 0.0) {
    if (oi > 0) disk_read(DoI, 0, d_o.data(), 8 * oi);
    if (va > 0) disk_read(DvA, 0, d_v.data(), 8 * va);
    if (same == 0) {
      if (oj > 0) disk_read(DoJ, 0, d_o.data() + oi, 8 * oj);
      if (vb > 0) disk_read(DvB, 0, d_v.data() + va, 8 * vb);
    }
    for (double& z : d_o) z *= e;
    for (double& z : d_v) z *= e;
  }
  mpi_message(&c, 1, kMsgDouble, 0, 'b');
  double* xs = arena_alloc<double>(2 * S + 1);
  double* ys = xs + S;
  for (int64_t j = 0; j < oj; ++j) {
    if (!rsd_owns(j) || S == 0) continue;
    disk_read(X, 8 * rsd_slice_slot(j) * S, xs, 8 * S);
    disk_read(Y, 8 * rsd_slice_slot(j) * S, ys, 8 * S);
    for (int64_t i = 0; i < oi; ++i)
      for (int64_t b = 0; b < vb; ++b)
        for (int64_t a = 0; a < va; ++a) {
          const int64_t k = a + va * (b + vb * i);
          const double p = c * xs[k] * ys[k];
          d_o[i] -= p;
          d_o[jo + j] -= p;
          d_v[a] += p;
          d_v[bo + b] += p;
        }
  }
  arena_free(xs);
  mpi_message(d_o.data(), no, kMsgDouble, 0, '+');
  mpi_message(d_v.data(), nv, kMsgDouble, 0, '+');
  if (master) {
    if (oi > 0) disk_write(DoI, 0, d_o.data(), 8 * oi);
    if (va > 0) disk_write(DvA, 0, d_v.data(), 8 * va);
    if (same == 0) {
      if (oj > 0) disk_write(DoJ, 0, d_o.data() + oi, 8 * oj);
      if (vb > 0) disk_write(DvB, 0, d_v.data() + va, 8 * vb);
    }
  }
}

}  // namespace qv
