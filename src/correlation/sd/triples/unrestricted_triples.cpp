// The unrestricted triples drivers: pairs i > j of alpha occupied orbitals,
// their slices broadcast by their owners; the third index k runs over this
// process's slices, alpha (k < j, the aaa triples) and beta (every k, the
// aab triples); the energies are summed onto the master. The derivatives
// of slices i and j gather in accumulators that are summed onto the
// slices' owners once per pair; those of slice k go straight into the
// owner's records.
//
// Tests: tests/correlation/sd/unrestricted_residuals_test.cpp (against the
// spin-orbital sums with unequal alpha and beta counts; the derivatives by
// every input record against differences, 1 to 3 processes); the decks
// tests/decks/correlation/usd_*_ccsd_t* (psi4 CCSD(T) and CCSD[T] of
// triplet CH2; water with "restrict=0" against the restricted triples; the
// OH radical's CCSD(T) gradient against psi4) and
// tests/decks/correlation/usd_gradient_differences.py, 1 and 2 processes.
#include "correlation/sd/triples/unrestricted_triples.hpp"

#include <algorithm>
#include <cstdint>

#include "correlation/sd/records/slice_record.hpp"
#include "correlation/sd/triples/unrestricted_triples_kernels.hpp"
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

// One family of slices of one record and of its derivative record: the
// blocks of slices j and i (every process) and k (owned), the accumulators
// of j and i and the derivative block of k. Null arrays where the family
// has no such slice; a null name where the call does not read it.
struct Slices {
  const char* name;
  const char* out;
  int64_t S;
  double *j, *i, *k, *dj, *di, *dk;
  bool derivs() const { return name != nullptr && out != nullptr && S > 0; }
  void read_bcast(int64_t s, double* to, double* acc) const {
    if (name == nullptr || S <= 0) return;
    const int owner = rsd_slice_owner(s);
    if (Iproc == owner) disk_read(name, 8 * rsd_slice_slot(s) * S, to, 8 * S);
    mpi_message(to, S, kMsgDouble, owner, 'b');
    if (derivs()) clear(acc, S, 0.0);
  }
  void read_own(int64_t s) const {
    if (name == nullptr || S <= 0) return;
    disk_read(name, 8 * rsd_slice_slot(s) * S, k, 8 * S);
    if (derivs()) disk_read(out, 8 * rsd_slice_slot(s) * S, dk, 8 * S);
  }
  void write_own(int64_t s) const {
    if (derivs()) disk_write(out, 8 * rsd_slice_slot(s) * S, dk, 8 * S);
  }
  // Sums an accumulator onto the owner of slice s, which adds it in; k
  // serves as its scratch.
  void settle(int64_t s, double* acc) const {
    if (!derivs()) return;
    const int owner = rsd_slice_owner(s);
    mpi_message(acc, S, kMsgDouble, owner, '+');
    if (Iproc != owner) return;
    disk_read(out, 8 * rsd_slice_slot(s) * S, k, 8 * S);
    add(k, acc, S, 1.0);
    disk_write(out, 8 * rsd_slice_slot(s) * S, k, 8 * S);
  }
};

struct Input {
  const char *vvoo_aa, *vvoo_ab, *vvvo_aa, *vvvo_ab, *vvvo_ba, *vooo_aa, *vooo_ab, *vooo_ba, *ta, *tb, *amp_aa, *amp_ab,
      *amp_ba, *eoa, *eob, *eva, *evb;
};

// The derivative records, all null for the energies alone.
struct Output {
  const char *vvoo_aa, *vvoo_ab, *vvvo_aa, *vvvo_ab, *vvvo_ba, *vooo_aa, *vooo_ab, *vooo_ba, *ta, *tb, *amp_aa, *amp_ab,
      *amp_ba, *doa, *dob, *dva, *dvb;
};

// e[0], e[1]: doubles parts of aaa, aab; e[2], e[3]: their singles parts.
void triples(const Input& n, const Output& d, double* e, int Noa, int Nob, int Nva, int Nvb) {
  timer(kTimerTriples, '-');
  timer(kTimerTerms, '-');
  const bool s1 = n.ta != nullptr;
  const bool derivs = d.amp_aa != nullptr;
  const int64_t oa = std::max(Noa, 0), ob = std::max(Nob, 0), va = std::max(Nva, 0), vb = std::max(Nvb, 0);
  const int64_t nW = va * va * std::max(va, vb);
  // Families: same-spin (three blocks), alpha-slice mixed (j, i), beta-slice
  // mixed (k); each twice with the derivatives.
  const int64_t nT = va * va * oa, nUb = vb * va * ob, nU = va * vb * oa;
  const int64_t nR = va * va * va, nRba = vb * va * vb, nRab = va * vb * va;
  const int64_t nS = va * oa * oa, nSba = vb * oa * ob, nSab = va * ob * oa;
  const int64_t f = derivs ? 2 : 1;
  const int64_t total = 4 * nW + f * (3 * (2 * nT + nR + nS) + 2 * (nUb + nRba + nSba) + (2 * nU + nRab + nSab)) +
                        (f - 1) * (nUb + nRba + nSba) +
                        4 * (oa * va + ob * vb) + 2 * (oa + ob + va + vb) + 1;
  double* p = arena_alloc<double>(total);
  double* const base = p;
  auto take = [&p](int64_t m) {
    double* r = p;
    p += m;
    return r;
  };
  auto dtake = [&](int64_t m) { return derivs ? take(m) : nullptr; };
  double *W = take(nW), *W1 = take(nW), *V = take(nW), *V1 = take(nW);
  auto same = [&](const char* name, const char* out, int64_t S) {
    return Slices{name, out, S, take(S), take(S), take(S), dtake(S), dtake(S), dtake(S)};
  };
  auto alpha = [&](const char* name, const char* out, int64_t S) {
    return Slices{name, out, S, take(S), take(S), dtake(S), dtake(S), dtake(S), nullptr};
  };
  auto beta = [&](const char* name, const char* out, int64_t S) {
    return Slices{name, out, S, nullptr, nullptr, take(S), nullptr, nullptr, dtake(S)};
  };
  const Slices T = same(n.amp_aa, d.amp_aa, nT), B = same(s1 ? n.vvoo_aa : nullptr, d.vvoo_aa, nT);
  const Slices R = same(n.vvvo_aa, d.vvvo_aa, nR), S = same(n.vooo_aa, d.vooo_aa, nS);
  const Slices Ub = alpha(n.amp_ba, d.amp_ba, nUb), Rba = alpha(n.vvvo_ba, d.vvvo_ba, nRba);
  const Slices Sba = alpha(n.vooo_ba, d.vooo_ba, nSba);
  const Slices U = beta(n.amp_ab, d.amp_ab, nU), Bab = beta(s1 ? n.vvoo_ab : nullptr, d.vvoo_ab, nU);
  const Slices Rab = beta(n.vvvo_ab, d.vvvo_ab, nRab), Sab = beta(n.vooo_ab, d.vooo_ab, nSab);
  double *ta = take(oa * va), *tb = take(ob * vb), *dta = take(oa * va), *dtb = take(ob * vb);
  double *eoa = take(oa), *eob = take(ob), *eva = take(va), *evb = take(vb);
  double *doa = take(oa), *dob = take(ob), *dva = take(va), *dvb = take(vb);
  double* const energies[4] = {eoa, eob, eva, evb};
  double* const derivatives[4] = {doa, dob, dva, dvb};
  const char* const dnames[4] = {d.doa, d.dob, d.dva, d.dvb};
  const int64_t lengths[4] = {oa, ob, va, vb};
  for (int x = 0; x < 4; ++x) clear(derivatives[x], lengths[x], 0.0);
  clear(dta, oa * va, 0.0);
  clear(dtb, ob * vb, 0.0);
  if (master) {
    const char* names[4] = {n.eoa, n.eob, n.eva, n.evb};
    for (int x = 0; x < 4; ++x)
      if (lengths[x] > 0) disk_read(names[x], 0, energies[x], 8 * lengths[x]);
    if (s1 && oa * va > 0) disk_read(n.ta, 0, ta, 8 * oa * va);
    if (s1 && ob * vb > 0) disk_read(n.tb, 0, tb, 8 * ob * vb);
    // The master's derivatives start from the records' contents.
    if (derivs) {
      for (int x = 0; x < 4; ++x)
        if (lengths[x] > 0) disk_read(dnames[x], 0, derivatives[x], 8 * lengths[x]);
      if (s1 && oa * va > 0) disk_read(d.ta, 0, dta, 8 * oa * va);
      if (s1 && ob * vb > 0) disk_read(d.tb, 0, dtb, 8 * ob * vb);
    }
  }
  for (int x = 0; x < 4; ++x) mpi_message(energies[x], lengths[x], kMsgDouble, 0, 'b');
  if (s1) {
    mpi_message(ta, oa * va, kMsgDouble, 0, 'b');
    mpi_message(tb, ob * vb, kMsgDouble, 0, 'b');
  }
  const Slices* pair[] = {&T, &Ub, &B, &R, &Rba, &S, &Sba};
  for (int i = 0; i < Noa; ++i) {
    for (const Slices* x : pair) x->read_bcast(i, x->i, x->di);
    for (int j = 0; j < i; ++j) {
      for (const Slices* x : pair) x->read_bcast(j, x->j, x->dj);
      for (int k = 0; k < j; ++k) {
        if (!rsd_owns(k)) continue;
        for (const Slices* x : {&T, &B, &R, &S}) x->read_own(k);
        uG32aaa(W, S.j, S.i, S.k, R.j, R.i, R.k, T.j, T.i, T.k, j, i, k, Noa, Nva);
        if (s1) {
          uG31aaa(W1, B.j, B.i, B.k, ta, j, i, k, Nva);
          uE321aaa(W, W1, V, V1, eoa, eva, doa, dva, &e[0], &e[2], j, i, k, Nva);
        } else {
          uE32aaa(W, V, eoa, eva, doa, dva, &e[0], j, i, k, Nva);
        }
        if (!derivs) continue;
        uP32aaa(V, S.j, S.i, S.k, R.j, R.i, R.k, T.j, T.i, T.k, S.dj, S.di, S.dk, R.dj, R.di, R.dk, T.dj, T.di, T.dk, j,
                i, k, Noa, Nva);
        if (s1) uP31aaa(V1, B.j, B.i, B.k, ta, B.dj, B.di, B.dk, dta, j, i, k, Nva);
        for (const Slices* x : {&T, &B, &R, &S}) x->write_own(k);
      }
      for (int k = 0; k < Nob; ++k) {
        if (!rsd_owns(k)) continue;
        for (const Slices* x : {&U, &Bab, &Rab, &Sab}) x->read_own(k);
        uG32aab(W, S.i, Sba.j, Sba.i, Sab.k, R.j, R.i, Rba.j, Rba.i, Rab.k, T.j, T.i, Ub.j, Ub.i, U.k, j, i, k, Noa,
                Nob, Nva, Nvb);
        if (s1) {
          uG31aab(W1, B.j, B.i, Bab.k, ta, tb, j, i, k, Nva, Nvb);
          uE321aab(W, W1, V, V1, eoa, eob, eva, evb, doa, dob, dva, dvb, &e[1], &e[3], j, i, k, Nva, Nvb);
        } else {
          uE32aab(W, V, eoa, eob, eva, evb, doa, dob, dva, dvb, &e[1], j, i, k, Nva, Nvb);
        }
        if (!derivs) continue;
        uP32aab(V, S.i, Sba.j, Sba.i, Sab.k, R.j, R.i, Rba.j, Rba.i, Rab.k, T.j, T.i, Ub.j, Ub.i, U.k, S.di, Sba.dj,
                Sba.di, Sab.dk, R.dj, R.di, Rba.dj, Rba.di, Rab.dk, T.dj, T.di, Ub.dj, Ub.di, U.dk, j, i, k, Noa, Nob,
                Nva, Nvb);
        if (s1) uP31aab(V1, B.j, B.i, Bab.k, ta, tb, B.dj, B.di, Bab.dk, dta, dtb, j, i, k, Nva, Nvb);
        for (const Slices* x : {&U, &Bab, &Rab, &Sab}) x->write_own(k);
      }
      for (const Slices* x : pair) x->settle(j, x->dj);
    }
    for (const Slices* x : pair) x->settle(i, x->di);
  }
  mpi_message(e, 4, kMsgDouble, 0, '+');
  if (derivs) {
    if (s1) {
      mpi_message(dta, oa * va, kMsgDouble, 0, '+');
      mpi_message(dtb, ob * vb, kMsgDouble, 0, '+');
    }
    for (int x = 0; x < 4; ++x) mpi_message(derivatives[x], lengths[x], kMsgDouble, 0, '+');
    if (master) {
      if (s1 && oa * va > 0) disk_write(d.ta, 0, dta, 8 * oa * va);
      if (s1 && ob * vb > 0) disk_write(d.tb, 0, dtb, 8 * ob * vb);
      for (int x = 0; x < 4; ++x)
        if (lengths[x] > 0) disk_write(dnames[x], 0, derivatives[x], 8 * lengths[x]);
    }
  }
  arena_free(base);
  timer(kTimerTriples, '+');
  timer(kTimerTerms, '+');
}

}  // namespace

void usd_E32(const char* vvvo_aa, const char* vvvo_ab, const char* vvvo_ba, const char* vooo_aa, const char* vooo_ab,
             const char* vooo_ba, const char* amp_aa, const char* amp_ab, const char* amp_ba, const char* eoa,
             const char* eob, const char* eva, const char* evb, const char* out_vvvo_aa, const char* out_vvvo_ab,
             const char* out_vvvo_ba, const char* out_vooo_aa, const char* out_vooo_ab, const char* out_vooo_ba,
             const char* out_amp_aa, const char* out_amp_ab, const char* out_amp_ba, const char* doa, const char* dob,
             const char* dva, const char* dvb, double* E_aaa, double* E_aab, int Noa, int Nob, int Nva, int Nvb) {
  double e[4] = {0.0, 0.0, 0.0, 0.0};
  triples(Input{nullptr, nullptr, vvvo_aa, vvvo_ab, vvvo_ba, vooo_aa, vooo_ab, vooo_ba, nullptr, nullptr, amp_aa,
                amp_ab, amp_ba, eoa, eob, eva, evb},
          Output{nullptr, nullptr, out_vvvo_aa, out_vvvo_ab, out_vvvo_ba, out_vooo_aa, out_vooo_ab, out_vooo_ba,
                 nullptr, nullptr, out_amp_aa, out_amp_ab, out_amp_ba, doa, dob, dva, dvb},
          e, Noa, Nob, Nva, Nvb);
  if (!master) return;
  *E_aaa = e[0];
  *E_aab = e[1];
}

void usd_E321(const UsdTriplesRecords& in, const UsdTriplesRecords& out, double* A1, double* A2, double* A3, double* A4,
              int Noa, int Nob, int Nva, int Nvb) {
  double e[4] = {0.0, 0.0, 0.0, 0.0};
  triples(Input{in.vvoo_aa, in.vvoo_ab, in.vvvo_aa, in.vvvo_ab, in.vvvo_ba, in.vooo_aa, in.vooo_ab, in.vooo_ba, in.ta,
                in.tb, in.amp_aa, in.amp_ab, in.amp_ba, in.eoa, in.eob, in.eva, in.evb},
          Output{out.vvoo_aa, out.vvoo_ab, out.vvvo_aa, out.vvvo_ab, out.vvvo_ba, out.vooo_aa, out.vooo_ab, out.vooo_ba,
                 out.ta, out.tb, out.amp_aa, out.amp_ab, out.amp_ba, out.eoa, out.eob, out.eva, out.evb},
          e, Noa, Nob, Nva, Nvb);
  if (!master) return;
  *A1 = e[2];
  *A2 = e[3];
  *A3 = e[0];
  *A4 = e[1];
}

}  // namespace qv
