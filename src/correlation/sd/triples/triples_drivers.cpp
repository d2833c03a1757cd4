// The closed-shell triples drivers: every occupied triple (i > j, any k),
// the work of a triple on the owner of slice k. Slices i and j travel from
// their owners to every process once per pair; the energies and the
// orbital-energy derivatives are summed onto the master.
//
// Tests: tests/correlation/sd/triples_test.cpp (against a dense spin-orbital
// triples energy on 1, 2 and 3 processes) and the deck ccsd_water_t (psi4).
#include "correlation/sd/triples/triples_drivers.hpp"

#include <cstdint>
#include <vector>

#include "control/runtime/arena.hpp"
#include "control/runtime/message.hpp"
#include "control/runtime/process.hpp"
#include "control/runtime/record_store.hpp"
#include "control/runtime/timer.hpp"
#include "correlation/sd/records/records.hpp"
#include "correlation/sd/triples/triples_kernels.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

namespace {

constexpr char kTimerTriples[] = "Evvvooo";
constexpr char kTimerTerms[] = "vvvvooo terms";

int64_t slot_offset(int64_t s, int64_t S) { return 8 * rsd_slice_slot(s) * S; }

// One family of slices (amplitudes, vvoo, vvvo or vooo) of one triple.
struct Family {
  const char* name;
  int64_t S;
  double *j, *i, *k;
  void read_bcast(int64_t s, double* to) const {
    const int owner = rsd_slice_owner(s);
    if (Iproc == owner && S > 0) disk_read(name, slot_offset(s, S), to, 8 * S);
    if (S > 0) mpi_message(to, S, kMsgDouble, owner, 'b');
  }
  void read_own(int64_t s) const {
    if (S > 0) disk_read(name, slot_offset(s, S), k, 8 * S);
  }
};

void triples(const char* vvoo, const char* vvvo, const char* vooo, const char* singles, const char* amplitudes,
             const char* eo, const char* ev, const char* do_, const char* dv, double* energy32, double* energy31,
             int No, int Nv) {
  timer(kTimerTriples, '-');
  timer(kTimerTerms, '-');
  const int64_t o = No > 0 ? No : 0, v = Nv > 0 ? Nv : 0, v3 = v * v * v;
  const bool s1 = singles != nullptr;
  // W, W1, V, V1; per family the slices j, i, k; t; eo, ev, their derivatives.
  const int64_t nT = o * v * v, nR = v3, nS = v * o * o;
  const int64_t total = 4 * v3 + 3 * (2 * nT + nR + nS) + o * v + 2 * (o + v) + 1;
  double* W = arena_alloc<double>(total);
  double* W1 = W + v3;
  double* V = W1 + v3;
  double* V1 = V + v3;
  double* p = V1 + v3;
  auto take = [&](int64_t n) {
    double* r = p;
    p += n;
    return r;
  };
  Family T{amplitudes, nT, take(nT), take(nT), take(nT)};
  Family B{vvoo, s1 ? nT : 0, take(nT), take(nT), take(nT)};
  Family R{vvvo, nR, take(nR), take(nR), take(nR)};
  Family S{vooo, nS, take(nS), take(nS), take(nS)};
  double* t = take(o * v);
  double* e_o = take(o);
  double* e_v = take(v);
  double* d_o = take(o);
  double* d_v = take(v);
  if (master) {
    if (o > 0) disk_read(eo, 0, e_o, 8 * o);
    if (v > 0) disk_read(ev, 0, e_v, 8 * v);
    if (s1 && o * v > 0) disk_read(singles, 0, t, 8 * o * v);
  }
  mpi_message(e_o, o, kMsgDouble, 0, 'b');
  mpi_message(e_v, v, kMsgDouble, 0, 'b');
  if (s1) mpi_message(t, o * v, kMsgDouble, 0, 'b');
  clear(d_o, o, 0.0);
  clear(d_v, v, 0.0);
  double e[4] = {0.0, 0.0, 0.0, 0.0};
  for (int i = 0; i < No; ++i) {
    T.read_bcast(i, T.i);
    if (s1) B.read_bcast(i, B.i);
    R.read_bcast(i, R.i);
    S.read_bcast(i, S.i);
    for (int j = 0; j < i; ++j) {
      T.read_bcast(j, T.j);
      if (s1) B.read_bcast(j, B.j);
      R.read_bcast(j, R.j);
      S.read_bcast(j, S.j);
      for (int k = 0; k < No; ++k) {
        if (!rsd_owns(k)) continue;
        T.read_own(k);
        if (s1) B.read_own(k);
        R.read_own(k);
        S.read_own(k);
        rG32vvv(W, S.j, S.i, S.k, R.j, R.i, R.k, T.j, T.i, T.k, j, i, k, No, Nv);
        if (s1) {
          rG31vvv(W1, B.j, B.i, B.k, t, j, i, k, Nv);
          rE321vvv(W, W1, V, V1, e_o, e_v, d_o, d_v, &e[0], &e[1], &e[2], &e[3], j, i, k, Nv);
        } else {
          rE32vvv(W, V, e_o, e_v, d_o, d_v, &e[0], &e[1], j, i, k, Nv);
        }
      }
    }
  }
  mpi_message(e, 4, kMsgDouble, 0, '+');
  mpi_message(d_o, o, kMsgDouble, 0, '+');
  mpi_message(d_v, v, kMsgDouble, 0, '+');
  if (master) {
    *energy32 = e[0] + e[1];
    if (energy31 != nullptr) *energy31 = e[2] + e[3];
    if (o > 0) disk_write(do_, 0, d_o, 8 * o);
    if (v > 0) disk_write(dv, 0, d_v, 8 * v);
  }
  arena_free(W);
  timer(kTimerTriples, '+');
  timer(kTimerTerms, '+');
}

void refuse_outputs(std::initializer_list<const char*> outs) {
  for (const char* x : outs)
    if (x != nullptr)
      stopf("%s", "triples: the derivatives with respect to the amplitudes and integrals are not available");
}

}  // namespace

double rsd_E32(const char* vvvo, const char* vooo, const char* amplitudes, const char* eo, const char* ev,
               const char* out_vvvo, const char* out_vooo, const char* out_doubles, const char* do_, const char* dv,
               double* energy, int No, int Nv) {
  refuse_outputs({out_vvvo, out_vooo, out_doubles});
  triples(nullptr, vvvo, vooo, nullptr, amplitudes, eo, ev, do_, dv, energy, nullptr, No, Nv);
  return 0.0;
}

double rsd_E321(const char* vvoo, const char* vvvo, const char* vooo, const char* singles, const char* amplitudes,
                const char* eo, const char* ev, const char* out_vvoo, const char* out_vvvo, const char* out_vooo,
                const char* out_singles, const char* out_doubles, const char* do_, const char* dv, double* energy32,
                double* energy31, int No, int Nv) {
  refuse_outputs({out_vvoo, out_vvvo, out_vooo, out_singles, out_doubles});
  triples(vvoo, vvvo, vooo, singles, amplitudes, eo, ev, do_, dv, energy32, energy31, No, Nv);
  return 0.0;
}

}  // namespace qv
