// The density-fitted transformation: the three-index integrals to orbitals
// in two steps (riRmon, riRmvo of the fitted road), times the factor V' of
// the metric (riQmvo: the symmetric one, or D^-1/2 L^-1 of the L D L^T
// factor, metric_factor.hpp), then every four-index block as products over the fit
// index of two three-index operands. The operands are replicated on every
// process (each slice broadcast by its owner, in slice order); the owners
// of the output slices then form them alone, one mulmm per block with the
// fit index inner, so nothing is summed between processes.
//
// Tests: tests/correlation/sd/fitted_transform_test.cpp (water: every block
// against the fitted integrals sum_fg (xy|f) V^-1_fg (g|zw) formed densely
// from the three-index integrals; 1, 2, 3 and 5 processes).
#include "correlation/sd/transform/fitted_transform.hpp"

#include <cstdint>

#include "correlation/sd/records/slice_record.hpp"
#include "correlation/sd/transform/fock_blocks.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"
#include "scf/ri/fitted_exchange.hpp"
#include "scf/ri/metric_factor.hpp"
#include "scf/ri/mo_transforms.hpp"

namespace qv {

namespace {

constexpr char kToNo[] = "transform. (m|nn) ->  (m|no)";
constexpr char kToOo[] = "transform. (m|no) ->  (m|oo)";
constexpr char kToK[] = "transform. (m|oo) ->  (k|oo)";
constexpr char kToFour[] = "transform. (m|oo) -> (oo|oo)";

template <class Step>
void reported_step(const char* name, Step step) {
  timer(name, '-');
  step();
  timer(name, '+');
  timer(name, 'r');
}

// All `slices` slices of S doubles of a sliced record, on every process
// (each broadcast by its owner in slice order); an arena block the caller
// frees.
double* replicate(const char* name, int64_t slices, int64_t S) {
  double* all = arena_alloc<double>(slices * S + 1);
  for (int64_t s = 0; s < slices; ++s) {
    double* slice = all + s * S;
    if (S == 0) continue;
    if (rsd_owns(s)) disk_read(name, 8 * rsd_slice_slot(s) * S, slice, 8 * S);
    mpi_message(slice, S, kMsgDouble, rsd_slice_owner(s), 'b');
  }
  return all;
}

// For every owned output slice i < slices of S doubles: form(i, slice), then
// write it.
template <class Form>
void owned_slices(const char* out, int64_t slices, int64_t S, Form form) {
  if (S == 0) return;
  double* slice = arena_alloc<double>(S);
  for (int64_t i = 0; i < slices; ++i) {
    if (!rsd_owns(i)) continue;
    form(i, slice);
    disk_write(out, 8 * rsd_slice_slot(i) * S, slice, 8 * S);
  }
  arena_free(slice);
}

}  // namespace

void riQmvo(const char* out, const char* in, const char* metric, int M, int count, int slices) {
  const int64_t m = M, S = m * count;
  disk_alloc(out, 8 * rsd_local_slices(slices) * S);
  const fit::MetricTriangle V = fit::read_metric(metric, m, 1, true);
  double* x = arena_alloc<double>(2 * S + 1);
  double* y = x + S;
  for (int64_t s = 0; s < slices && S > 0; ++s) {
    if (!rsd_owns(s)) continue;
    const int64_t at = 8 * rsd_slice_slot(s) * S;
    disk_read(in, at, x, 8 * S);
    if (V.factor)
      fit::half_solve(V, x, y, count);
    else
      mulmm(V.t.data(), x, y, M, M, count, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
    disk_write(out, at, y, 8 * S);
  }
  arena_free(x);
}

void riRvvoo(const char* out, const char* Q, int M, int slices, int b) {
  const int64_t m = M, B = m * b, bb = int64_t{b} * b;
  double* all = replicate(Q, slices, B);
  owned_slices(out, slices, bb * slices, [&](int64_t i, double* slice) {
    for (int64_t j = 0; j < slices; ++j)
      mulmm(all + j * B, all + i * B, slice + j * bb, b, M, b, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
  });
  arena_free(all);
}

void riRvovo(const char* out, const char* X, const char* Y, int M, int slicesY, int n) {
  const int64_t m = M, nn = int64_t{n} * n, BX = m * n, BY = m * slicesY;
  double* x = replicate(X, n, BX);
  double* y = replicate(Y, slicesY, BY);
  owned_slices(out, slicesY, nn * slicesY, [&](int64_t i, double* slice) {
    mulmm(x, y + i * BY, slice, static_cast<int>(nn), M, slicesY, 1.0, 0.0, kStoreTransposed, kStoreFull,
          kStoreFull);
  });
  arena_free(y);
  arena_free(x);
}

void riRvooo(const char* out, const char* X, const char* Y, int M, int n, int b) {
  const int64_t m = M, BX = m * b, BY = m * n, blk = int64_t{b} * n;
  double* x = replicate(X, n, BX);
  double* y = replicate(Y, n, BY);
  owned_slices(out, n, blk * n, [&](int64_t j, double* slice) {
    for (int64_t k = 0; k < n; ++k)
      mulmm(x + k * BX, y + j * BY, slice + k * blk, b, M, n, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
  });
  arena_free(y);
  arena_free(x);
}

void riRvvvo(const char* out, const char* X, const char* Y, int M, int nY, int n) {
  const int64_t m = M, B = m * n, nn = int64_t{n} * n;
  double* x = replicate(X, n, B);
  double* y = replicate(Y, nY, B);
  owned_slices(out, nY, nn * n, [&](int64_t i, double* slice) {
    for (int64_t j = 0; j < n; ++j)
      mulmm(x + j * B, y + i * B, slice + j * nn, n, M, n, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
  });
  arena_free(y);
  arena_free(x);
}

void rsd_ri_Roooo(const char* index, const char* values, const char* metric, const char* fock, const char* orbitals,
                  const char* Fno, const char* Fnv, const char* Foo, const char* Fvo, const char* Fvv, const char* eo,
                  const char* ev, const char* Rmno, const char* Rmnv, const char* Rmoo, const char* Rmvo,
                  const char* Rmvv, const char* Roooo, const char* Rvooo, const char* Rvvoo, const char* Rvovo,
                  const char* Rvvvo, const char* Rvvvv, int M, int N, int Nc, int No, int Nv, int singles) {
  const int vfirst = Nc + No;
  rsd_FnmCmi(Fno, fock, orbitals, N, Nc, No);
  rsd_FnmCmi(Fnv, fock, orbitals, N, vfirst, Nv);
  rsd_FmjCmi(Foo, Fno, orbitals, N, Nc, No, No);
  rsd_Fii(eo, Foo, No);
  if (singles != 0) rsd_FmjCmi(Fvo, Fno, orbitals, N, vfirst, Nv, No);
  rsd_FmjCmi(Fvv, Fnv, orbitals, N, vfirst, Nv, Nv);
  rsd_Fii(ev, Fvv, Nv);

  reported_step(kToNo, [&] {
    riRmon(Rmno, index, values, orbitals, Nc, No, 1);
    riRmon(Rmnv, index, values, orbitals, vfirst, Nv, 1);
  });
  reported_step(kToOo, [&] {
    riRmvo(Rmoo, Rmno, orbitals, Nc, No, No);
    riRmvo(Rmvo, Rmno, orbitals, vfirst, No, Nv);
    riRmvo(Rmvv, Rmnv, orbitals, vfirst, Nv, Nv);
  });
  reported_step(kToK, [&] {
    riQmvo(Rmoo, Rmoo, metric, M, No, No);
    riQmvo(Rmvo, Rmvo, metric, M, Nv, No);
    riQmvo(Rmvv, Rmvv, metric, M, Nv, Nv);
  });
  reported_step(kToFour, [&] {
    riRvvoo(Roooo, Rmoo, M, No, No);
    riRvvoo(Rvvoo, Rmvo, M, No, Nv);
    riRvovo(Rvovo, Rmvv, Rmoo, M, No, Nv);
    if (singles != 0) {
      riRvooo(Rvooo, Rmvo, Rmoo, M, No, Nv);
      riRvvvo(Rvvvo, Rmvv, Rmvo, M, No, Nv);
    }
    riRvvoo(Rvvvv, Rmvv, M, Nv, Nv);
  });
}

}  // namespace qv
