// The unrestricted triples drivers: pairs i > j of alpha occupied orbitals,
// their slices broadcast by their owners; the third index k runs over this
// process's slices, alpha (k < j, the aaa triples) and beta (every k, the
// aab triples); the energies are summed onto the master.
//
// Tests: tests/correlation/sd/unrestricted_residuals_test.cpp (against the
// spin-orbital sums with unequal alpha and beta counts, 1 to 3 processes);
// the decks tests/decks/correlation/usd_*_ccsd_t* (psi4 CCSD(T) and
// CCSD[T] of triplet CH2; water with "restrict=0" against the restricted
// triples), 1 and 2 processes.
#include "correlation/sd/triples/unrestricted_triples.hpp"

#include <algorithm>
#include <cstdint>

#include "control/runtime/arena.hpp"
#include "control/runtime/message.hpp"
#include "control/runtime/process.hpp"
#include "control/runtime/record_store.hpp"
#include "control/runtime/timer.hpp"
#include "correlation/sd/records/records.hpp"
#include "correlation/sd/triples/unrestricted_triples_kernels.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

namespace {

constexpr char kTimerTriples[] = "Evvvooo";
constexpr char kTimerTerms[] = "vvvvooo terms";

// One family of slices of one record: the blocks of slices j and i (every
// process) and k (owned).
struct Slices {
  const char* name;
  int64_t S;
  double *j, *i, *k;
  void read_bcast(int64_t s, double* to) const {
    if (name == nullptr || S <= 0) return;
    const int owner = rsd_slice_owner(s);
    if (Iproc == owner) disk_read(name, 8 * rsd_slice_slot(s) * S, to, 8 * S);
    mpi_message(to, S, kMsgDouble, owner, 'b');
  }
  void read_own(int64_t s) const {
    if (name != nullptr && S > 0) disk_read(name, 8 * rsd_slice_slot(s) * S, k, 8 * S);
  }
};

struct Input {
  const char *vvoo_aa, *vvoo_ab, *vvvo_aa, *vvvo_ab, *vvvo_ba, *vooo_aa, *vooo_ab, *vooo_ba, *ta, *tb, *amp_aa, *amp_ab,
      *amp_ba, *eoa, *eob, *eva, *evb;
};

// e[0], e[1]: doubles parts of aaa, aab; e[2], e[3]: their singles parts.
void triples(const Input& n, double* e, int Noa, int Nob, int Nva, int Nvb) {
  timer(kTimerTriples, '-');
  timer(kTimerTerms, '-');
  const bool s1 = n.ta != nullptr;
  const int64_t oa = std::max(Noa, 0), ob = std::max(Nob, 0), va = std::max(Nva, 0), vb = std::max(Nvb, 0);
  const int64_t nW = va * va * std::max(va, vb);
  // Families: same-spin (three blocks), alpha-slice mixed (j, i), beta-slice
  // mixed (k).
  const int64_t nT = va * va * oa, nUb = vb * va * ob, nU = va * vb * oa;
  const int64_t nR = va * va * va, nRba = vb * va * vb, nRab = va * vb * va;
  const int64_t nS = va * oa * oa, nSba = vb * oa * ob, nSab = va * ob * oa;
  const int64_t total = 4 * nW + 3 * (2 * nT + nR + nS) + 2 * (nUb + nRba + nSba) + (2 * nU + nRab + nSab) +
                        2 * (oa * va + ob * vb) + 2 * (oa + ob + va + vb) + 1;
  double* p = arena_alloc<double>(total);
  double* const base = p;
  auto take = [&p](int64_t m) {
    double* r = p;
    p += m;
    return r;
  };
  double *W = take(nW), *W1 = take(nW), *V = take(nW), *V1 = take(nW);
  Slices T{n.amp_aa, nT, take(nT), take(nT), take(nT)};
  Slices B{s1 ? n.vvoo_aa : nullptr, nT, take(nT), take(nT), take(nT)};
  Slices R{n.vvvo_aa, nR, take(nR), take(nR), take(nR)};
  Slices S{n.vooo_aa, nS, take(nS), take(nS), take(nS)};
  Slices Ub{n.amp_ba, nUb, take(nUb), take(nUb), nullptr};
  Slices Rba{n.vvvo_ba, nRba, take(nRba), take(nRba), nullptr};
  Slices Sba{n.vooo_ba, nSba, take(nSba), take(nSba), nullptr};
  Slices U{n.amp_ab, nU, nullptr, nullptr, take(nU)};
  Slices Bab{s1 ? n.vvoo_ab : nullptr, nU, nullptr, nullptr, take(nU)};
  Slices Rab{n.vvvo_ab, nRab, nullptr, nullptr, take(nRab)};
  Slices Sab{n.vooo_ab, nSab, nullptr, nullptr, take(nSab)};
  double *ta = take(oa * va), *tb = take(ob * vb);
  double *eoa = take(oa), *eob = take(ob), *eva = take(va), *evb = take(vb);
  double *doa = take(oa), *dob = take(ob), *dva = take(va), *dvb = take(vb);
  double* const energies[4] = {eoa, eob, eva, evb};
  double* const derivatives[4] = {doa, dob, dva, dvb};
  const int64_t lengths[4] = {oa, ob, va, vb};
  if (master) {
    const char* names[4] = {n.eoa, n.eob, n.eva, n.evb};
    for (int x = 0; x < 4; ++x)
      if (lengths[x] > 0) disk_read(names[x], 0, energies[x], 8 * lengths[x]);
    if (s1 && oa * va > 0) disk_read(n.ta, 0, ta, 8 * oa * va);
    if (s1 && ob * vb > 0) disk_read(n.tb, 0, tb, 8 * ob * vb);
  }
  for (int x = 0; x < 4; ++x) mpi_message(energies[x], lengths[x], kMsgDouble, 0, 'b');
  if (s1) {
    mpi_message(ta, oa * va, kMsgDouble, 0, 'b');
    mpi_message(tb, ob * vb, kMsgDouble, 0, 'b');
  }
  // The orbital-energy derivatives are formed and left here (energies only).
  for (int x = 0; x < 4; ++x) clear(derivatives[x], lengths[x], 0.0);
  const Slices* pair[] = {&T, &Ub, &B, &R, &Rba, &S, &Sba};
  for (int i = 0; i < Noa; ++i) {
    for (const Slices* f : pair) f->read_bcast(i, f->i);
    for (int j = 0; j < i; ++j) {
      for (const Slices* f : pair) f->read_bcast(j, f->j);
      for (int k = 0; k < j; ++k) {
        if (!rsd_owns(k)) continue;
        for (const Slices* f : {&T, &B, &R, &S}) f->read_own(k);
        uG32aaa(W, S.j, S.i, S.k, R.j, R.i, R.k, T.j, T.i, T.k, j, i, k, Noa, Nva);
        if (s1) {
          uG31aaa(W1, B.j, B.i, B.k, ta, j, i, k, Nva);
          uE321aaa(W, W1, V, V1, eoa, eva, doa, dva, &e[0], &e[2], j, i, k, Nva);
        } else {
          uE32aaa(W, V, eoa, eva, doa, dva, &e[0], j, i, k, Nva);
        }
      }
      for (int k = 0; k < Nob; ++k) {
        if (!rsd_owns(k)) continue;
        for (const Slices* f : {&U, &Bab, &Rab, &Sab}) f->read_own(k);
        uG32aab(W, S.i, Sba.j, Sba.i, Sab.k, R.j, R.i, Rba.j, Rba.i, Rab.k, T.j, T.i, Ub.j, Ub.i, U.k, j, i, k, Noa,
                Nob, Nva, Nvb);
        if (s1) {
          uG31aab(W1, B.j, B.i, Bab.k, ta, tb, j, i, k, Nva, Nvb);
          uE321aab(W, W1, V, V1, eoa, eob, eva, evb, doa, dob, dva, dvb, &e[1], &e[3], j, i, k, Nva, Nvb);
        } else {
          uE32aab(W, V, eoa, eob, eva, evb, doa, dob, dva, dvb, &e[1], j, i, k, Nva, Nvb);
        }
      }
    }
  }
  mpi_message(e, 4, kMsgDouble, 0, '+');
  arena_free(base);
  timer(kTimerTriples, '+');
  timer(kTimerTerms, '+');
}

}  // namespace

void usd_E32(const char* vvvo_aa, const char* vvvo_ab, const char* vvvo_ba, const char* vooo_aa, const char* vooo_ab,
             const char* vooo_ba, const char* amp_aa, const char* amp_ab, const char* amp_ba, const char* eoa,
             const char* eob, const char* eva, const char* evb, double* E_aaa, double* E_aab, int Noa, int Nob, int Nva,
             int Nvb) {
  double e[4] = {0.0, 0.0, 0.0, 0.0};
  triples(Input{nullptr, nullptr, vvvo_aa, vvvo_ab, vvvo_ba, vooo_aa, vooo_ab, vooo_ba, nullptr, nullptr, amp_aa,
                amp_ab, amp_ba, eoa, eob, eva, evb},
          e, Noa, Nob, Nva, Nvb);
  if (!master) return;
  *E_aaa = e[0];
  *E_aab = e[1];
}

void usd_E321(const char* vvoo_aa, const char* vvoo_ab, const char* vvvo_aa, const char* vvvo_ab, const char* vvvo_ba,
              const char* vooo_aa, const char* vooo_ab, const char* vooo_ba, const char* ta, const char* tb,
              const char* amp_aa, const char* amp_ab, const char* amp_ba, const char* eoa, const char* eob,
              const char* eva, const char* evb, double* A1, double* A2, double* A3, double* A4, int Noa, int Nob,
              int Nva, int Nvb) {
  double e[4] = {0.0, 0.0, 0.0, 0.0};
  triples(Input{vvoo_aa, vvoo_ab, vvvo_aa, vvvo_ab, vvvo_ba, vooo_aa, vooo_ab, vooo_ba, ta, tb, amp_aa, amp_ab, amp_ba,
                eoa, eob, eva, evb},
          e, Noa, Nob, Nva, Nvb);
  if (!master) return;
  *A1 = e[2];
  *A2 = e[3];
  *A3 = e[0];
  *A4 = e[1];
}

}  // namespace qv
