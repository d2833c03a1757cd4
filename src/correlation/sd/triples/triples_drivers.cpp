// The closed-shell triples drivers: every unique occupied triple
// (i >= k >= j, i > j, standing for its ordered permutations), the work of
// a triple on the owner of slice k. Slices i and j travel from
// their owners to every process once per pair; the energies and the
// orbital-energy derivatives are summed onto the master.
//
// Tests: tests/correlation/sd/triples_test.cpp (against a dense spin-orbital
// triples energy on 1, 2 and 3 processes) and the deck ccsd_water_t (psi4).
#include "correlation/sd/triples/triples_drivers.hpp"

#include <cstdint>
#include <vector>

#include "correlation/sd/records/slice_record.hpp"
#include "correlation/sd/triples/triples_unique_kernels.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"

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
  // In the kernels' order: largest orbital first (i >= k >= j).
  TripleSlices slices() const { return TripleSlices{{i, k, j}}; }
};

// One family of derivative outputs: the accumulators of slices j and i,
// the owned slice k read from and written back to the record.
struct Output {
  const char* name;
  int64_t S;
  double *j, *i, *k;
  void zero_owned(int No) const {
    if (S <= 0) return;
    clear(k, S, 0.0);
    for (int64_t s = 0; s < No; ++s)
      if (rsd_owns(s)) disk_write(name, slot_offset(s, S), k, 8 * S);
  }
  void read_own(int64_t s) const {
    if (S > 0) disk_read(name, slot_offset(s, S), k, 8 * S);
  }
  void write_own(int64_t s) const {
    if (S > 0) disk_write(name, slot_offset(s, S), k, 8 * S);
  }
  TripleOutputs outputs() const { return TripleOutputs{{i, k, j}}; }
  // The owned amplitude slices, summed as plain derivatives g, become
  // (2 g + g~)/3 (g~: the two virtuals exchanged), so that 2 G - G~ = g.
  void contravariant(int No, int Nv) const {
    const int64_t v = Nv, vv = v * v;
    for (int64_t s = 0; s < No; ++s) {
      if (!rsd_owns(s)) continue;
      read_own(s);
      for (int64_t l = 0; l < No; ++l)
        for (int64_t b = 0; b < v; ++b)
          for (int64_t a = 0; a < b; ++a) {
            double& x = k[a + v * b + vv * l];
            double& y = k[b + v * a + vv * l];
            const double gx = x, gy = y;
            x = (2.0 * gx + gy) / 3.0;
            y = (2.0 * gy + gx) / 3.0;
          }
      write_own(s);
    }
  }
  // Sums an accumulator onto the owner of slice s, which adds it in.
  void settle(int64_t s, double* acc) const {
    if (S <= 0) return;
    const int owner = rsd_slice_owner(s);
    mpi_message(acc, S, kMsgDouble, owner, '+');
    if (Iproc != owner) return;
    disk_read(name, slot_offset(s, S), k, 8 * S);
    add(k, acc, S, 1.0);
    disk_write(name, slot_offset(s, S), k, 8 * S);
  }
};

struct Names {
  const char *vvoo, *vvvo, *vooo, *singles, *amplitudes, *eo, *ev;
  const char *out_vvoo, *out_vvvo, *out_vooo, *out_singles, *out_doubles, *do_, *dv;
};

void triples(const Names& n, double* energy32, double* energy31, int No, int Nv) {
  timer(kTimerTriples, '-');
  timer(kTimerTerms, '-');
  const int64_t o = No > 0 ? No : 0, v = Nv > 0 ? Nv : 0, v3 = v * v * v;
  const bool s1 = n.singles != nullptr;
  const bool derivs = n.out_doubles != nullptr;
  // The six terms of X, VY; per family the slices j, i, k (inputs, then
  // outputs), each vvvo slice followed by its amplitude slice (the kernels'
  // RT and PG); t and its derivative; eo, ev, their derivatives.
  const int64_t nT = o * v * v, nR = v3, nS = v * o * o;
  const int64_t per = 3 * (2 * nT + nR + nS);
  const int64_t total = 7 * v3 + (derivs ? 2 : 1) * per + 2 * o * v + 2 * (o + v) + 1;
  double* Z = arena_alloc<double>(total);
  double* VY = Z + 6 * v3;
  double* p = VY + v3;
  auto take = [&](int64_t m) {
    double* r = p;
    p += m;
    return r;
  };
  double* rt[3] = {take(nR + nT), take(nR + nT), take(nR + nT)};
  Family R{n.vvvo, nR, rt[0], rt[1], rt[2]};
  Family T{n.amplitudes, nT, rt[0] + nR, rt[1] + nR, rt[2] + nR};
  Family B{n.vvoo, s1 ? nT : 0, take(nT), take(nT), take(nT)};
  Family S{n.vooo, nS, take(nS), take(nS), take(nS)};
  Output G{n.out_doubles, 0, nullptr, nullptr, nullptr}, PB = G, P = G, Q = G;
  if (derivs) {
    double* pg[3] = {take(nR + nT), take(nR + nT), take(nR + nT)};
    P = Output{n.out_vvvo, nR, pg[0], pg[1], pg[2]};
    G = Output{n.out_doubles, nT, pg[0] + nR, pg[1] + nR, pg[2] + nR};
    PB = Output{n.out_vvoo, s1 ? nT : 0, take(nT), take(nT), take(nT)};
    Q = Output{n.out_vooo, nS, take(nS), take(nS), take(nS)};
  }
  const Output* outs[4] = {&G, &PB, &P, &Q};
  double* t = take(o * v);
  double* Y = take(o * v);
  double* e_o = take(o);
  double* e_v = take(v);
  double* d_o = take(o);
  double* d_v = take(v);
  if (master) {
    if (o > 0) disk_read(n.eo, 0, e_o, 8 * o);
    if (v > 0) disk_read(n.ev, 0, e_v, 8 * v);
    if (s1 && o * v > 0) disk_read(n.singles, 0, t, 8 * o * v);
  }
  mpi_message(e_o, o, kMsgDouble, 0, 'b');
  mpi_message(e_v, v, kMsgDouble, 0, 'b');
  if (s1) mpi_message(t, o * v, kMsgDouble, 0, 'b');
  clear(d_o, o, 0.0);
  clear(d_v, v, 0.0);
  clear(Y, o * v, 0.0);
  if (derivs)
    for (const Output* x : outs) x->zero_owned(No);
  double e[4] = {0.0, 0.0, 0.0, 0.0};
  for (int i = 0; i < No; ++i) {
    T.read_bcast(i, T.i);
    if (s1) B.read_bcast(i, B.i);
    R.read_bcast(i, R.i);
    S.read_bcast(i, S.i);
    if (derivs)
      for (const Output* x : outs) clear(x->i, x->S, 0.0);
    for (int j = 0; j < i; ++j) {
      T.read_bcast(j, T.j);
      if (s1) B.read_bcast(j, B.j);
      R.read_bcast(j, R.j);
      S.read_bcast(j, S.j);
      if (derivs)
        for (const Output* x : outs) clear(x->j, x->S, 0.0);
      // The owned orbital k is the middle one: the work of a slice then
      // peaks in the middle of the range rather than at its first slices.
      for (int k = j; k <= i; ++k) {
        if (!rsd_owns(k)) continue;
        T.read_own(k);
        if (s1) B.read_own(k);
        R.read_own(k);
        S.read_own(k);
        if (derivs)
          for (const Output* x : outs) x->read_own(k);
        const int ikj[3] = {i, k, j};
        rX32vvv(Z, S.slices(), R.slices(), ikj, No, Nv);
        const TripleSlices b = B.slices();
        rEX321vvv(Z, s1 ? &b : nullptr, t, VY, e_o, e_v, d_o, d_v, e, ikj, Nv);
        if (!derivs) continue;
        rPX32vvv(Z, S.slices(), R.slices(), Q.outputs(), P.outputs(), ikj, No, Nv);
        if (s1) rPX31vvv(VY, B.slices(), t, PB.outputs(), Y, ikj, Nv);
        for (const Output* x : outs) x->write_own(k);
      }
      if (derivs)
        for (const Output* x : outs) x->settle(j, x->j);
    }
    if (derivs)
      for (const Output* x : outs) x->settle(i, x->i);
  }
  if (derivs) G.contravariant(No, Nv);
  mpi_message(e, 4, kMsgDouble, 0, '+');
  mpi_message(d_o, o, kMsgDouble, 0, '+');
  mpi_message(d_v, v, kMsgDouble, 0, '+');
  if (derivs && s1) mpi_message(Y, o * v, kMsgDouble, 0, '+');
  if (master) {
    *energy32 = e[0] + e[1];
    if (energy31 != nullptr) *energy31 = e[2] + e[3];
    if (o > 0) disk_write(n.do_, 0, d_o, 8 * o);
    if (v > 0) disk_write(n.dv, 0, d_v, 8 * v);
    if (derivs && s1 && o * v > 0) disk_write(n.out_singles, 0, Y, 8 * o * v);
  }
  arena_free(Z);
  timer(kTimerTriples, '+');
  timer(kTimerTerms, '+');
}

// The derivative outputs come all together or not at all (an energy only).
bool all_or_none(std::initializer_list<const char*> outs) {
  int set = 0, count = 0;
  for (const char* x : outs) {
    ++count;
    if (x != nullptr) ++set;
  }
  if (set != 0 && set != count) stopf("%s", "triples: give every derivative output or none");
  return set != 0;
}

}  // namespace

double rsd_E32(const char* vvvo, const char* vooo, const char* amplitudes, const char* eo, const char* ev,
               const char* out_vvvo, const char* out_vooo, const char* out_doubles, const char* do_, const char* dv,
               double* energy, int No, int Nv) {
  all_or_none({out_vvvo, out_vooo, out_doubles});
  triples(Names{nullptr, vvvo, vooo, nullptr, amplitudes, eo, ev, nullptr, out_vvvo, out_vooo, nullptr, out_doubles,
                do_, dv},
          energy, nullptr, No, Nv);
  return 0.0;
}

double rsd_E321(const char* vvoo, const char* vvvo, const char* vooo, const char* singles, const char* amplitudes,
                const char* eo, const char* ev, const char* out_vvoo, const char* out_vvvo, const char* out_vooo,
                const char* out_singles, const char* out_doubles, const char* do_, const char* dv, double* energy32,
                double* energy31, int No, int Nv) {
  all_or_none({out_vvoo, out_vvvo, out_vooo, out_singles, out_doubles});
  triples(Names{vvoo, vvvo, vooo, singles, amplitudes, eo, ev, out_vvoo, out_vvvo, out_vooo, out_singles, out_doubles,
                do_, dv},
          energy32, energy31, No, Nv);
  return 0.0;
}

}  // namespace qv
