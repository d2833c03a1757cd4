// The CCSD excited state started from a CIS vector: the singles normalised,
// first-order doubles U2 = -(H21 U1)/D, then the Jacobi iteration with DIIS
// of G = J U - w U, w = <U|J U> (the Rayleigh quotient, <U|U> = 1 after each
// update), then the left vector from G = V J - w' V, scaled to <V|U> = 1,
// with its own w' = <V J|U> (the residual kept orthogonal to U). The right
// eigenvalue w is off the exact one to first order in the right vector's
// last residual, and V J = w V has no solution for such a w: held fixed it
// left the left residual a floor of the order of the threshold itself
// (planar HNO's second state stalled at 3e-10 against 1e-10).
// <X|Y> = 2 X1.Y1 + X2.(2Y2 - Y2~); w is measured from the
// reference (SCF) energy, so it holds the CCSD correlation energy plus the
// excitation energy. A right vector whose singles lie mostly in a CIS root
// below its own is that root's state, not the one asked: the next root
// starts again. Scalars live on the master; the doubles operations take the
// master's weights.
//
// Tests: tests/correlation/sd/excited_state_residuals_test.cpp (the
// products), the decks tests/decks/correlation/ccsdsd_water* and ccsdsd_lih
// (the excitation energies against psi4's EOM-CCSD), ccsdsd_h2 (full CI),
// ccsdsd_formyl_fluoride (a state whose ring widens, against R_CCSDSD),
// ccsdsd_formyl_fluoride_state7* (a root that leads to a lower state: the
// next root against R_CCSDSD, and the stop with no root left),
// ccsdsd_hno_left_stall (a left vector that stalled at its floor, against
// R_CCSDSD).
#include "correlation/sd/methods/ccsd_excited_state.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

#include "correlation/sd/ao/ao_ladder.hpp"
#include "correlation/sd/kernels/kernels.hpp"
#include "correlation/sd/methods/amplitude_iteration.hpp"
#include "correlation/sd/methods/diis_ring.hpp"
#include "correlation/sd/records/amplitude_print.hpp"
#include "correlation/sd/records/amplitude_records.hpp"
#include "correlation/sd/records/singles_ops.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "correlation/sd/records/vector_ops.hpp"
#include "correlation/sd/residuals/residuals.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

using namespace sd_rec;

constexpr char kStateLine[] = " it.%3d: E = %15.10lf, G = %12.10lf\n";
const double kSame[1] = {1.0};

// <X|Y> over both blocks, on the master.
double pair_dot(const char* X1, const char* X2, const char* Y1, const char* Y2, int No, int Nv) {
  double s = 0.0, d = 0.0;
  rsd_dot_vo(X1, Y1, &s, 0, 0, 1, No, Nv);
  rsd_dot_vvoo(X2, Y2, &d, 0, 0, 1, No, Nv);
  return s + d;
}
// X = f X for both blocks (f the master's).
void scale(const char* X1, const char* X2, double f, int No, int Nv) {
  rsd_add_vo(X1, X1, &f, 0, 0, 1, 0.0, No, Nv);
  rsd_add_vvoo(X2, X2, &f, 0, 0, 1, 0.0, No, Nv, 0);
}

// Slots first .. first + n - 1 of a ring in the records t1, g1 (vo) and
// t2, g2 (vvoo): the first part holds the K slots asked, each widening adds
// one, made when the ring widens and kept for the next vector (the left
// after the right); freed newest first.
struct RingPart {
  const char *t1, *g1, *t2, *g2;
  int first, n;
};
struct RingStore {
  std::vector<RingPart> parts;
  int held;
};

// The parts to slot K - 1, made alike on every process.
void hold_slots(RingStore& st, int K, int No, int Nv) {
  if (K <= st.held) return;
  const std::size_t i = st.parts.size() - 1;
  assert(i < static_cast<std::size_t>(kRingWidenings));
  const RingPart p{kT1W[i], kG1W[i], kT2W[i], kG2W[i], st.held, K - st.held};
  rsd_alloc(p.t1, Nv, No, 0, 0, p.n);
  rsd_alloc(p.g1, Nv, No, 0, 0, p.n);
  rsd_alloc(p.t2, Nv, Nv, No, No, p.n);
  rsd_alloc(p.g2, Nv, Nv, No, No, p.n);
  st.parts.push_back(p);
  st.held = K;
}

void free_slots(RingStore& st) {
  for (std::size_t i = st.parts.size(); i-- > 1;)
    for (const char* x : {st.parts[i].g2, st.parts[i].t2, st.parts[i].g1, st.parts[i].t1}) disk_free(x);
  st.parts.resize(1);
  st.held = st.parts[0].n;
}

// The part that holds slot s.
const RingPart& part_of(const RingStore& st, int s) {
  for (const RingPart& p : st.parts)
    if (s < p.first + p.n) return p;
  assert(false);
  return st.parts.back();
}

// K the slots in use, wide the most it may reach: a vector whose residual
// falls slowly (a close neighbour of its state) widens its ring rather than
// drop the directions it had.
struct StateRing {
  const char *eo, *ev, *X1, *X2, *G1, *G2;
  int No, Nv, K, wide;
  RingStore* store;
  std::vector<double> B, r, q;
  int s = 0, L = 0;
};

// The ring grows to this many times the DIIS count asked (formyl fluoride's
// third state in STO-3G: from 512 passes short of 1e-10 to 67 and 97).
constexpr int kWiden = 1 << kRingWidenings;

// A full ring whose residual fell less than tenfold over its last K passes
// doubles, up to wide, and fills its new slots before it wraps: the packed
// matrix is indexed by slot alone, so it keeps what it holds. A vector that
// converges at that pace never widens and takes the passes it took before.
void widen(StateRing& p, const std::vector<double>& g) {
  const int it = static_cast<int>(g.size()) - 1;
  if (p.L < p.K || p.K >= p.wide || it < p.K || g[it] < 0.1 * g[it - p.K]) return;
  p.s = p.K;
  p.K = std::min(2 * p.K, p.wide);
}

// One DIIS step on (X, G) and the update X -= G / D. Over several parts
// the sums run part by part in slot order, as one sum over the slots would.
void ring_step(StateRing& p) {
  const int No = p.No, Nv = p.Nv;
  const RingPart& at = part_of(*p.store, p.s);
  const int j = p.s - at.first;
  rsd_add_vo(at.t1, p.X1, kSame, j, 0, 1, 0.0, No, Nv);
  rsd_add_vo(at.g1, p.G1, kSame, j, 0, 1, 0.0, No, Nv);
  rsd_add_vvoo(at.t2, p.X2, kSame, j, 0, 1, 0.0, No, Nv, 0);
  rsd_add_vvoo(at.g2, p.G2, kSame, j, 0, 1, 0.0, No, Nv, 0);
  p.L = p.L + 1 < p.K ? p.L + 1 : p.K;
  for (const RingPart& x : p.store->parts) {
    if (x.first >= p.L) break;
    const int n = std::min(x.n, p.L - x.first);
    rsd_dot_vo(x.g1, at.g1, p.q.data() + x.first, 0, j, n, No, Nv);
    rsd_dot_vvoo(x.g2, at.g2, p.r.data() + x.first, 0, j, n, No, Nv);
  }
  if (master) {
    add(p.r.data(), p.q.data(), p.L, 1.0);
    sd_diis_step(p.B.data(), p.r.data(), p.L, p.s);
  }
  for (const RingPart& x : p.store->parts) {
    if (x.first >= p.L) break;
    const int n = std::min(x.n, p.L - x.first);
    const double e = x.first == 0 ? 0.0 : 1.0;
    const double* c = p.r.data() + x.first;
    rsd_add_vo(p.X1, x.t1, c, 0, 0, n, e, No, Nv);
    rsd_add_vo(p.G1, x.g1, c, 0, 0, n, e, No, Nv);
    rsd_add_vvoo(p.X2, x.t2, c, 0, 0, n, e, No, Nv, 0);
    rsd_add_vvoo(p.G2, x.g2, c, 0, 0, n, e, No, Nv, 0);
  }
  p.s = p.s + 1 == p.K ? 0 : p.s + 1;
  rsd_evo(p.X1, p.G1, p.eo, p.ev, No, Nv, 1.0, -1.0, -1);
  rsd_evvoo(p.X2, p.G2, p.eo, p.ev, No, Nv, 1.0, -1.0, -1);
}

// The iteration of one vector: product() overwrites G; G -= w X with the
// value of the call's estimate; after() renormalises. Returns whether |G|
// fell below thr.
bool state_iteration(StateRing& p, const std::function<void()>& product, const std::function<double()>& estimate,
                     const std::function<void()>& after, double thr, int maxit,
                     const std::function<void(double)>& report) {
  bool converged = false;
  std::vector<double> history;  // |G| per pass, on the master
  for (int it = 0;; ++it) {
    product();
    const double e = estimate();
    double w = 0.0;
    if (master) w = -e;
    rsd_add_vo(p.G1, p.X1, &w, 0, 0, 1, 1.0, p.No, p.Nv);
    rsd_add_vvoo(p.G2, p.X2, &w, 0, 0, 1, 1.0, p.No, p.Nv, 0);
    const double gg = pair_dot(p.G1, p.G2, p.G1, p.G2, p.No, p.Nv);
    int32_t flag = 0;
    if (master) {
      report(e);
      const double g = std::sqrt(gg);
      std::printf(kStateLine, it, e, g);
      std::fflush(stdout);
      flag = thr >= g ? 1 : 0;
      history.push_back(g);
      widen(p, history);
    }
    // The flag carries the ring's shape: every process steps the same
    // slots, and a pass sends no more than it did.
    if (master) flag += 2 * (p.K + (1 << 15) * p.s);
    mpi_message(&flag, 1, kMsgInt32, 0, 'b');
    converged = (flag & 1) != 0;
    p.K = (flag >> 1) & ((1 << 15) - 1);
    p.s = flag >> 16;
    if (converged || it >= maxit - 1) break;
    hold_slots(*p.store, p.K, p.No, p.Nv);
    ring_step(p);
    after();
  }
  return converged;
}

// The part of the singles U1 that CIS root j holds, |<C_j|U1>|^2 / (<C_j|C_j>
// <U1|U1>), for the roots j <= root. Master only.
std::vector<double> root_parts(const char* U1, const char* Ucis, int root, int No, int Nv) {
  double uu = 0.0;
  rsd_dot_vo(U1, U1, &uu, 0, 0, 1, No, Nv);
  std::vector<double> f;
  for (int j = 0; j <= root; ++j) {
    double o = 0.0, c = 0.0;
    rsd_dot_vo(Ucis, U1, &o, j, 0, 1, No, Nv);
    rsd_dot_vo(Ucis, Ucis, &c, j, j, 1, No, Nv);
    f.push_back(o * o / (c * uu));
  }
  return f;
}

// The CIS root below own (the state's root) whose part of the right vector
// exceeds one half and the parts of own .. root, the roots tried for the
// state: the state of that root, not this one (-1 when there is none).
int lower_root(const std::vector<double>& f, int own) {
  double mine = 0.0;
  for (std::size_t j = static_cast<std::size_t>(own); j < f.size(); ++j) mine = std::max(mine, f[j]);
  int below = -1;
  for (int j = 0; j < own; ++j) {
    const double x = f[static_cast<std::size_t>(j)];
    if (x > 0.5 && x > mine && (below < 0 || x > f[static_cast<std::size_t>(below)])) below = j;
  }
  return below;
}

}  // namespace

void r_E_CCSDSD(const char* eo, const char* ev, const char* Fvo, const char* Roooo, const char* Rvooo,
                const char* Rvvoo, double thr, const char* Rvovo, const char* Rvvvo, const char* Rvvvv, const char* T1,
                const char* T2, const char* U1, const char* U2, const char* V1, const char* V2, const char* G1,
                const char* G2, const char* A, const char* Qoooo, const char* Qvooo, const char* Qvvoo, const char* Qoo,
                const char* Qvo, const char* Qvv, const char* T1nnoo, const char* G1nnoo, const char* Z1nnoo,
                const char* Y1nnoo, const char* V, const char* C, const double* Eref, double* E, int N, int Nc, int No,
                int Nv, int direct, int maxit, int K, const char* Ucis, int roots, int own) {
  constexpr const char* kGroups[] = {"vvoo   terms", "voooo  terms", "vvooo  terms", "vvvoo  terms",
                                     "vvoooo terms", "vvvooo terms", "vvvvoo terms"};
  for (const char* t : kGroups) timer(t, '0');
  const SdWork work{G1, G2, A, nullptr, Qoo, Qvv, Qvo, Qoooo, Qvooo, Qvvoo};
  // No wider than the space (a pair ai, bj once): more residuals than it
  // holds are dependent, and DIIS over them stalls (helium's state).
  const int64_t space = int64_t{No} * Nv * (int64_t{No} * Nv + 3) / 2;
  int wide = kWiden * K;
  while (wide > K && wide > space) wide /= 2;
  sd_alloc_singles_doubles_work(work, No, Nv, K);
  RingStore store{{RingPart{kT1K, kG1K, kT2K, kG2K, 0, K}}, K};
  const std::size_t k = static_cast<std::size_t>(wide);
  const auto ring = [&](const char* X1, const char* X2) {
    return StateRing{eo,
                     ev,
                     X1,
                     X2,
                     G1,
                     G2,
                     No,
                     Nv,
                     K,
                     wide,
                     &store,
                     std::vector<double>(k * (k + 1) / 2),
                     std::vector<double>(k),
                     std::vector<double>(k)};
  };

  const char* ladder = direct != 0 ? nullptr : Rvvvv;
  // The state of CIS root `root` can be that of a root below it (formyl
  // fluoride's seventh leads to its third): the next CIS root is tried, and
  // with none left the state is refused.
  double u1 = 0.0, u2 = 0.0;
  for (int root = own;; ++root) {
    // The start: normalised singles and their first-order doubles.
    double e2 = 0.0, f = 0.0;
    rsd_dot_vo(U1, U1, &u1, 0, 0, 1, No, Nv);
    if (master) f = 1.0 / std::sqrt(u1);
    rsd_add_vo(U1, U1, &f, 0, 0, 1, 0.0, No, Nv);
    r_HT_CI21(Fvo, Rvooo, Rvvvo, U1, G2, No, Nv);
    rsd_evvoo(U2, G2, eo, ev, No, Nv, 0.0, -1.0, -1);
    rsd_dot_vo(U1, U1, &u1, 0, 0, 1, No, Nv);
    rsd_dot_vvoo(U2, U2, &u2, 0, 0, 1, No, Nv);
    rsd_dot_vvoo(U2, G2, &e2, 0, 0, 1, No, Nv);
    if (master) {
      std::printf("\n T1=%10.8lf, T2=%10.8lf, E2=%10.8lf\n\n", std::sqrt(u1), std::sqrt(u2), e2);
      std::fflush(stdout);
      const double n = u1 + u2;
      f = 1.0 / std::sqrt(n);
      u1 /= n;
      u2 /= n;
    }
    scale(U1, U2, f, No, Nv);

    StateRing right = ring(U1, U2);
    const bool right_done = state_iteration(
        right,
        [&] {
          r_HT_CCSDSD(eo, ev, Fvo, Roooo, Rvooo, Rvvoo, Rvovo, Rvvvo, ladder, T1, T2, U1, U2, G1, G2, Qoo, Qvv, Qvo,
                      Qoooo, Qvooo, Qvvoo, A, No, Nv);
          if (direct != 0) r_H22Tnn(V, C, T1nnoo, G1nnoo, U2, G2, N, Nc, No, Nv);
        },
        [&] { return pair_dot(U1, U2, G1, G2, No, Nv); },
        [&] {
          rsd_dot_vo(U1, U1, &u1, 0, 0, 1, No, Nv);
          rsd_dot_vvoo(U2, U2, &u2, 0, 0, 1, No, Nv);
          double g = 0.0;
          if (master) {
            const double n = u1 + u2;
            g = 1.0 / std::sqrt(n);
            u1 /= n;
            u2 /= n;
          }
          scale(U1, U2, g, No, Nv);
        },
        thr, maxit, [&](double e) { *E = e + *Eref; });
    if (!right_done) stop_at_limit("CCSDSD right vector", maxit, "iterations", "iterations", "ci");
    int32_t below = -1;
    double part = 0.0;
    if (master) {
      const std::vector<double> f = root_parts(U1, Ucis, root, No, Nv);
      below = lower_root(f, own);
      if (below >= 0) part = f[static_cast<std::size_t>(below)];
    }
    mpi_message(&below, 1, kMsgInt32, 0, 'b');
    if (below < 0) {
      if (master) {
        std::printf(" Total Energy = %15.8lf\n", *E);
        std::printf(" T1 = %10.7lf, T2 = %10.7lf\n", std::sqrt(u1), std::sqrt(u2));
        std::fflush(stdout);
      }
      break;
    }
    if (root + 1 >= roots)
      stop_together(
          " CCSDSD state %d: CIS root %d leads to the state of CIS root %d below it (%.3f of its singles), "
          "and no CIS root follows: ask for more states\n",
          own + 1, root + 1, below + 1, part);
    if (master) {
      std::printf(
          " CCSDSD state %d: CIS root %d leads to the state of CIS root %d below it (%.3f of its singles): "
          "from CIS root %d\n",
          own + 1, root + 1, below + 1, part, root + 2);
      std::fflush(stdout);
    }
    rsd_add_vo(U1, Ucis, kSame, 0, root + 1, 1, 0.0, No, Nv);
  }
  rsd_print_vo(U1, 0, No, Nv, 16, 0.1);
  rsd_print_vvoo(U2, 0, No, Nv, 32, 0.1);
  rsd_add_vo(V1, U1, kSame, 0, 0, 1, 0.0, No, Nv);
  rsd_add_vvoo(V2, U2, kSame, 0, 0, 1, 0.0, No, Nv, 0);

  StateRing left = ring(V1, V2);
  const bool left_done = state_iteration(
      left,
      [&] {
        r_TH_CCSDSD(eo, ev, Fvo, Roooo, Rvooo, Rvvoo, Rvovo, Rvvvo, ladder, T1, T2, V1, V2, G1, G2, Qoo, Qvv, Qvo,
                    Qoooo, Qvooo, Qvvoo, A, No, Nv);
        if (direct != 0) r_H22Tnn(V, C, Z1nnoo, Y1nnoo, V2, G2, N, Nc, No, Nv);
      },
      [&] { return pair_dot(U1, U2, G1, G2, No, Nv); },
      [&] {
        const double p = pair_dot(V1, V2, U1, U2, No, Nv);
        double g = 0.0;
        if (master) g = 1.0 / p;
        scale(V1, V2, g, No, Nv);
      },
      thr, maxit, [](double) {});
  if (!left_done) stop_at_limit("CCSDSD left vector", maxit, "iterations", "iterations", "ci");
  free_slots(store);
  sd_free_singles_doubles_work(work);
  for (const char* t : kGroups) timer(t, 'r');
}

}  // namespace qv
