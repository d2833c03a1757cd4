// The singles vectors live whole on the master, so their arithmetic is
// plain loops there; the callers broadcast what the other processes need.
//
// Tests: tests/correlation/sd/singles_ops_test.cpp (against direct sums).
#include "correlation/sd/records/singles_ops.hpp"

#include <cstdint>
#include <vector>

#include "numlib/numerics/vector.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

// The sum is built in memory and written once after the last source is read, so Y and X may be the
// same record and kY may lie inside the range of sources.
void rsd_add_vo(const char* Y, const char* X, const double* w, int kY, int kX, int K, double e, int No, int Nv) {
  if (!master) return;
  const int64_t B = int64_t{No} * Nv;
  if (B == 0) return;
  std::vector<double> acc(B, 0.0), src(B);
  if (e != 0.0) {
    disk_read(Y, 8 * kY * B, acc.data(), 8 * B);
    scale(acc.data(), B, e);
  }
  for (int k = 0; k < K; ++k) {
    if (w[k] == 0.0) continue;
    // Offsets are in bytes over stacked vectors of B doubles: with No = 2 and Nv = 3, B is 6 and
    // vector 2 starts at byte 96.
    disk_read(X, 8 * (kX + k) * B, src.data(), 8 * B);
    add(acc.data(), src.data(), B, w[k]);
  }
  disk_write(Y, 8 * kY * B, acc.data(), 8 * B);
}

void rsd_dot_vo(const char* X, const char* Y, double* out, int kx, int ky, int K, int No, int Nv) {
  if (!master) return;
  const int64_t B = int64_t{No} * Nv;
  std::vector<double> y(B), x(B);
  if (B > 0) disk_read(Y, 8 * ky * B, y.data(), 8 * B);
  for (int k = 0; k < K; ++k) {
    if (B > 0) disk_read(X, 8 * (kx + k) * B, x.data(), 8 * B);
    // Reached for B = 0 as well, so out holds zeros rather than stale values.
    out[k] = 2.0 * dot(x.data(), y.data(), B);
  }
}

void rsd_evo(const char* R, const char* X, const char* eo, const char* ev, int No, int Nv, double e, double c,
             int mode) {
  if (!master) return;
  const int64_t o = No, v = Nv, B = o * v;
  if (B == 0) return;
  std::vector<double> eps(o + v), r(B, 0.0), x(B);
  disk_read(eo, 0, eps.data(), 8 * o);
  disk_read(ev, 0, eps.data() + o, 8 * v);
  if (e != 0.0) {
    disk_read(R, 0, r.data(), 8 * B);
    scale(r.data(), B, e);
  }
  disk_read(X, 0, x.data(), 8 * B);
  for (int64_t i = 0; i < o; ++i)
    for (int64_t a = 0; a < v; ++a) {
      const double d = eps[o + a] - eps[i];
      // With ev = 0.5 and eo = -1.5, d is 2; x = 0.2 and c = -1 then add -0.1 for mode -1 and -0.4
      // for mode 0.
      r[a + v * i] += mode < 0 ? c * x[a + v * i] / d : c * d * x[a + v * i];
    }
  disk_write(R, 0, r.data(), 8 * B);
}

}  // namespace qv
