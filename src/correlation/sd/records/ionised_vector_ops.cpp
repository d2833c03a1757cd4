// The ionised-state vectors: the one-hole part lives whole on the master
// (plain loops there), the two-hole-one-particle part X_aij is sliced over j
// like the doubles. Its spin-adapted product exchanges the two occupied
// indices, which lie in different slices, so Y is gathered whole first.
//
// Tests: tests/correlation/sd/ionised_vector_ops_test.cpp (against direct sums).
#include "correlation/sd/records/ionised_vector_ops.hpp"

#include <cstdint>
#include <vector>

#include "correlation/sd/records/slice_record.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

// Scales ionised-state vectors by orbital-energy differences or their inverses, and forms overlaps
// of stacked vectors. The one-hole routines work on the master alone and return at once elsewhere;
// the two-hole-one-particle routines run on every process, each handling its own slices, with
// broadcasts and sums joining the parts. Both scaling routines read their inputs into separate
// buffers before writing, so R and X may name the same record. Both overlap routines add to the
// caller's output, which must therefore be initialised first.
void rsd_eo(const char* R, const char* X, const char* eo, int No, int mode, double e, double c) {
  if (!master || No <= 0) return;
  std::vector<double> eps(No), r(No, 0.0), x(No);
  disk_read(eo, 0, eps.data(), 8 * int64_t{No});
  if (e != 0.0) {
    disk_read(R, 0, r.data(), 8 * int64_t{No});
    scale(r.data(), No, e);
  }
  disk_read(X, 0, x.data(), 8 * int64_t{No});
  for (int i = 0; i < No; ++i) {
    const double d = -eps[i];
    // With eps = -0.5, c = 1 and x = 0.2, d is 0.5: a negative mode adds 0.4, any other adds 0.1.
    r[i] += mode < 0 ? c * x[i] / d : c * d * x[i];
  }
  disk_write(R, 0, r.data(), 8 * int64_t{No});
}

void rsd_evoo(const char* R, const char* X, const char* eo, const char* ev, int No, int Nv, double e, double c,
              int mode) {
  const int64_t o = No, v = Nv, S = v * o;
  // Occupied energies come first and virtual ones start at offset o, so a single broadcast carries
  // both.
  std::vector<double> eps(o + v, 0.0);
  if (master) {
    if (o > 0) disk_read(eo, 0, eps.data(), 8 * o);
    if (v > 0) disk_read(ev, 0, eps.data() + o, 8 * v);
  }
  if (o + v > 0) mpi_message(eps.data(), o + v, kMsgDouble, 0, 'b');
  // The master's e and c replace those passed elsewhere; mode is not broadcast and must agree on
  // all processes.
  mpi_message(&e, 1, kMsgDouble, 0, 'b');
  mpi_message(&c, 1, kMsgDouble, 0, 'b');
  if (S == 0) return;
  double* r = arena_alloc<double>(2 * S);
  double* x = r + S;
  for (int64_t j = 0; j < o; ++j) {
    if (!rsd_owns(j)) continue;
    const int64_t at = 8 * rsd_slice_slot(j) * S;
    if (e != 0.0) {
      disk_read(R, at, r, 8 * S);
      scale(r, S, e);
    } else {
      // With e = 0 the old R is never read, so its contents do not matter.
      clear(r, S, 0.0);
    }
    disk_read(X, at, x, 8 * S);
    for (int64_t i = 0; i < o; ++i)
      for (int64_t a = 0; a < v; ++a) {
        const double d = eps[o + a] - eps[i] - eps[j];
        r[a + v * i] += mode < 0 ? c * x[a + v * i] / d : c * d * x[a + v * i];
      }
    disk_write(R, at, r, 8 * S);
  }
  arena_free(r);
}

void rsd_dot_o(const char* X, const char* Y, double* out, int kx, int ky, int K, int n) {
  if (!master || n <= 0) return;
  std::vector<double> x(n), y(n);
  // Vectors are stacked without gaps, vector k starting at double k n.
  disk_read(Y, 8 * int64_t{ky} * n, y.data(), 8 * int64_t{n});
  for (int k = 0; k < K; ++k) {
    disk_read(X, 8 * int64_t{kx + k} * n, x.data(), 8 * int64_t{n});
    out[k] += dot(x.data(), y.data(), n);
  }
}

void rsd_dot_voo(const char* X, const char* Y, double* out, int kx, int ky, int K, int No, int Nv) {
  // L is this process's own slice count: vector k's slices begin at local slot k L, so the stride
  // can differ between processes.
  const int64_t o = No, v = Nv, S = v * o, L = rsd_local_slices(o);
  std::vector<double> sums(K > 0 ? K : 0, 0.0);
  if (S > 0 && K > 0) {
    // The adapted Y' = 2Y_aij - Y_aji, whole on every process.
    std::vector<double> adapted(S * o, 0.0), slice(S);
    for (int64_t j = 0; j < o; ++j) {
      const int owner = rsd_slice_owner(j);
      // Only the owner reads the slice; the broadcast overwrites the buffer on the others.
      if (rsd_owns(j)) disk_read(Y, 8 * (ky * L + rsd_slice_slot(j)) * S, slice.data(), 8 * S);
      mpi_message(slice.data(), S, kMsgDouble, owner, 'b');
      for (int64_t i = 0; i < o; ++i)
        for (int64_t a = 0; a < v; ++a) {
          // Each slice feeds both its own pair and the transposed one, so the adapted array is
          // complete only after the last slice. Y_a01 = 0.3 and Y_a10 = 0.1 give 0.5 and -0.1; for
          // i = j the two updates leave Y itself.
          adapted[a + v * (i + o * j)] += 2.0 * slice[a + v * i];
          adapted[a + v * (j + o * i)] -= slice[a + v * i];
        }
    }
    for (int64_t j = 0; j < o; ++j) {
      if (!rsd_owns(j)) continue;
      for (int k = 0; k < K; ++k) {
        disk_read(X, 8 * ((kx + k) * L + rsd_slice_slot(j)) * S, slice.data(), 8 * S);
        sums[k] += dot(slice.data(), adapted.data() + S * j, S);
      }
    }
  }
  // Each process holds the sum over its own j only; the total is formed on the master, and out
  // elsewhere stays untouched.
  if (K > 0) mpi_message(sums.data(), K, kMsgDouble, 0, '+');
  if (master)
    for (int k = 0; k < K; ++k) out[k] += sums[k];
}

}  // namespace qv
