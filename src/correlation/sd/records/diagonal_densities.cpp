// Diagonal densities of amplitude products: every element of a vvoo pair of
// records (or of two vo records on the master) adds its product to the two
// occupied and the two virtual diagonals it touches; the partial vectors of
// the slices' owners are summed onto the master.
//
// Tests: tests/correlation/sd/densities_test.cpp (the diagonals of the full
// density blocks).
#include "correlation/sd/records/diagonal_densities.hpp"

#include <cstdint>
#include <vector>

#include "correlation/sd/records/slice_record.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

void rsd_dvo(const char* X, const char* Y, const char* Do, const char* Dv, int No, int Nv, double c, double e) {
  if (!master) return;
  const int64_t o = No, v = Nv;
  std::vector<double> x(o * v), y(o * v), d_o(o, 0.0), d_v(v, 0.0);
  if (o * v > 0) {
    disk_read(X, 0, x.data(), 8 * o * v);
    disk_read(Y, 0, y.data(), 8 * o * v);
  }
  if (e != 0.0) {
    if (o > 0) disk_read(Do, 0, d_o.data(), 8 * o);
    if (v > 0) disk_read(Dv, 0, d_v.data(), 8 * v);
  }
  for (int64_t i = 0; i < o; ++i)
    for (int64_t a = 0; a < v; ++a) {
      const double p = c * x[a + v * i] * y[a + v * i];
      d_o[i] -= p;
      d_v[a] += p;
    }
  if (o > 0) disk_write(Do, 0, d_o.data(), 8 * o);
  if (v > 0) disk_write(Dv, 0, d_v.data(), 8 * v);
}

void rsd_dvvoo(const char* X, const char* Y, const char* Do, const char* Dv, int No, int Nv, double c, double e) {
  const int64_t o = No, v = Nv, S = v * v * o;
  std::vector<double> d_o(o, 0.0), d_v(v, 0.0);
  if (master && e != 0.0) {
    if (o > 0) disk_read(Do, 0, d_o.data(), 8 * o);
    if (v > 0) disk_read(Dv, 0, d_v.data(), 8 * v);
    for (double& z : d_o) z *= e;
    for (double& z : d_v) z *= e;
  }
  mpi_message(&c, 1, kMsgDouble, 0, 'b');
  double* xs = arena_alloc<double>(2 * S + 1);
  double* ys = xs + S;
  for (int64_t j = 0; j < o; ++j) {
    if (!rsd_owns(j) || S == 0) continue;
    disk_read(X, 8 * rsd_slice_slot(j) * S, xs, 8 * S);
    disk_read(Y, 8 * rsd_slice_slot(j) * S, ys, 8 * S);
    for (int64_t i = 0; i < o; ++i)
      for (int64_t b = 0; b < v; ++b)
        for (int64_t a = 0; a < v; ++a) {
          const double p = c * xs[a + v * (b + v * i)] * (ys[a + v * (b + v * i)] - 0.5 * ys[b + v * (a + v * i)]);
          d_o[i] -= p;
          d_o[j] -= p;
          d_v[a] += p;
          d_v[b] += p;
        }
  }
  arena_free(xs);
  mpi_message(d_o.data(), o, kMsgDouble, 0, '+');
  mpi_message(d_v.data(), v, kMsgDouble, 0, '+');
  if (master) {
    if (o > 0) disk_write(Do, 0, d_o.data(), 8 * o);
    if (v > 0) disk_write(Dv, 0, d_v.data(), 8 * v);
  }
}

}  // namespace qv
