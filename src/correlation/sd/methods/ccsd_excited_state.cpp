// The CCSD excited state started from a CIS vector: the singles normalised,
// first-order doubles U2 = -(H21 U1)/D, then the Jacobi iteration with DIIS
// of G = J U - w U, w = <U|J U> (the Rayleigh quotient, <U|U> = 1 after each
// update), then, where a density follows, the left vector from G = V J -
// w' V, scaled to <V|U> = 1, with its own w' = <V J|U> (the residual kept
// orthogonal to U). The right eigenvalue w is off the exact one to first
// order in the right vector's last residual, and V J = w V has no solution
// for such a w: held fixed it left the left residual a floor of the order
// of the threshold itself (planar HNO's second state stalled at 3e-10
// against 1e-10).
// A right vector whose ring stalls (a close neighbour of its state: DIIS
// crawls, a decade in 8 to 16 passes on planar HNO's fourth state), and
// the left vector from its first pass (U, its start, is already close),
// take the subspace step instead: a Davidson iteration, the root followed
// by its overlap with the vector it started from (planar HNO's fourth
// state: 51 and 56 passes, not 105 and 136); a stalled ring's vectors and
// their products join the step's first basis (CS's seventh singlet: 24
// passes, not 32). A step whose root holds less than half of the vector it
// started from has a split start: the other roots that hold it take their
// corrections too, in a wider basis (planar HNO's eighth state, split
// 0.43/0.26/0.14 over three states 0.02 Eh apart: 57 passes, not 186).
// <X|Y> = 2 X1.Y1 + X2.(2Y2 - Y2~); w is measured from the
// reference (SCF) energy, so it holds the CCSD correlation energy plus the
// excitation energy. State k of `state=k n` is the k-th lowest of the
// states of CIS roots 1 to n - 1 and the lowest-roots guard's margin: each
// root's state is solved; one that is a state found already (squared
// overlap above one half: planar HNO's roots 2 and 3 lead to its second
// singlet, 4 and 5 to its fourth, formyl fluoride's 7 to its third) is
// solved again from its own root by the subspace step with the found state
// held as v_0 of every basis, so that the Ritz vector followed is another
// eigenvector, and is dropped when that too is a state found; the distinct
// states are sorted by energy. One root's state alone is not the k-th
// lowest: correlation reorders the roots (formaldehyde's third singlet is
// root 4's). Singlets led by doubles, which no root leads to, are not
// counted. Scalars live on the master; the doubles operations take the
// master's weights.
//
// Tests: tests/correlation/sd/excited_state_residuals_test.cpp (the
// products), the decks tests/decks/correlation/ccsdsd_water* and ccsdsd_lih
// (the excitation energies against psi4's EOM-CCSD), ccsdsd_h2 (full CI),
// ccsdsd_formaldehyde_order (the energy order against S_CCSDSD, and doubles
// kept on their pairs: a state that stopped at 64 passes, against psi4's
// EOM-CCSD), ccsdsd_n2_start_root (the lowest state from CIS root 4,
// against R_CCSDSD), ccsdsd_formyl_fluoride (a left vector whose ring
// stalls, and a root that leads to a lower state, against R_CCSDSD),
// ccsdsd_hno_left_stall (a left vector that stalled at its floor, against
// R_CCSDSD), ccsdsd_hno_planar_split (a stalled ring, roots solved beside
// found states, against R_CCSDSD, and a split start, against a full
// diagonalisation of the Jacobian), ccsdsd_cs_ring_handover (a stalled
// ring's vectors in the first basis, against R_CCSDSD).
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
#include "correlation/sd/methods/subspace_eigen.hpp"
#include "correlation/sd/records/amplitude_print.hpp"
#include "correlation/sd/records/amplitude_records.hpp"
#include "correlation/sd/records/singles_ops.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "correlation/sd/records/vector_ops.hpp"
#include "correlation/sd/residuals/residuals.hpp"
#include "numlib/numerics/residual_stall.hpp"
#include "numlib/numerics/root_guard.hpp"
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

// X2 = (X2_abij + X2_baji) / 2, the doubles on the pairs the state lives
// on. J maps the other part (X_abij = -X_baji) to nearly nothing, so each
// update X -= (J X - w X) / D grew it from rounding, by 1 + w / D a pass
// (formaldehyde's sixth: 1e-17 to 1e-8 over the ring's 31 passes), and the
// subspace step's corrections then lay mostly in it once the state's own
// residual had fallen: spurious roots near zero, and planar HNO's sixth
// to eighth states and formaldehyde's sixth past 64 passes.
void physical_pairs(const char* X2, int No, int Nv) {
  const double half = 0.5;
  usd_tpos(kP2S, X2, No, No, Nv, Nv, 0.0, 1.0);
  rsd_add_vvoo(X2, kP2S, &half, 0, 0, 1, 0.5, No, Nv, 0);
}

// Slots first .. first + n - 1 in the records t1, g1 (vo) and t2, g2
// (vvoo): the first part holds the ring's K slots, the second, made when a
// vector first takes the subspace step and kept for the next (the left
// after the right), the rest of the step's basis.
struct RingPart {
  const char *t1, *g1, *t2, *g2;
  int first, n;
};
struct RingStore {
  std::vector<RingPart> parts;
  int held;
};

// The parts to slot K - 1, made alike on every process: the step's, then
// a split start's beyond them.
void hold_slots(RingStore& st, int K, int No, int Nv) {
  if (K <= st.held) return;
  assert(st.parts.size() <= 2);
  const bool split = st.parts.size() == 2;
  const RingPart p{split ? kT1B : kT1S, split ? kG1B : kG1S, split ? kT2B : kT2S, split ? kG2B : kG2S, st.held,
                   K - st.held};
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

// K the ring's slots, basis the most vectors of the subspace step.
struct StateRing {
  const char *eo, *ev, *X1, *X2, *G1, *G2;
  int No, Nv, K, basis, split_basis;
  RingStore* store;
  const std::vector<double>* d1;  // the singles' diagonal, singles_diagonal()
  std::vector<double> B, r, q;
  int s = 0, L = 0;
  // The estimate w_k of each ring slot's vector (master): slot k holds x_k
  // and J x_k - w_k x_k.
  std::vector<double> w = std::vector<double>(static_cast<std::size_t>(K), 0.0);
};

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

// The subspace (Davidson) step: the basis v_k, orthonormal in <X|Y>, in
// the t slots and their products w_k = J v_k in the g slots; G_kl =
// <v_k|w_l>, its root the one whose vector overlaps most with v_0 (the
// vector the step started from: followed by the current one, the root
// drifted to a lower state on H2CS's third), x = V y, the residual r = W y
// - lambda x and the correction -r / (D - lambda + Ec), Ec the ground
// state's correlation energy (J's diagonal holds it beside the
// orbital-energy differences D). The left vector takes the same step with
// the transposed product. Full, the basis starts again. At most kMaxBasis
// vectors (at 32 the restarts cost planar HNO's fourth state its
// convergence), and no more than kBasisBytes hold v and w, No Nv (No Nv +
// 1) doubles each, beyond the ring's K slots.
constexpr int kMaxBasis = 64;
constexpr int64_t kBasisBytes = int64_t{1} << 30;
// The flag of a vector that hands over to the subspace step.
constexpr int32_t kStalled = 2;
// |D - omega| below this is held there (a diagonal element at the root).
constexpr double kSmallDenominator = 1e-4;
// Beside a held state, the singles' |d - omega| (d the CIS diagonal) below
// this is held there: the correction along the configurations that make
// the state, already in the basis, would swamp the rest.
constexpr double kSinglesFloor = 0.05;
// A correction whose part outside the basis is smaller than this adds nothing.
constexpr double kLinearlyDependent = 1e-12;
// A ring vector handed over with less than this part of its norm outside
// the basis before it is dropped.
constexpr double kRingDependent = 1e-3;
// A subspace step's root followed that holds less than this part of the
// vector it started from has a split start: the roots holding more than
// kSplitPart of it, at most kSplitRoots, take their corrections too.
constexpr double kSplitStart = 0.5;
constexpr double kSplitPart = 0.1;
constexpr int kSplitRoots = 2;
// The most vectors of a subspace step whose start is split (planar HNO's
// eighth state: 57 passes, m about 120; at 64 vectors its restarts lose
// the other states: 223).
constexpr int kSplitBasis = 128;
// Two right vectors whose squared overlap exceeds this are one state.
constexpr double kSameState = 0.5;
// A state of the count left open at the pass limit is counted at its last
// energy only where that lies more than this many times its residual norm
// from the chosen state's: the energy of a non-symmetric eigenproblem errs
// to first order in the residual, here by a factor of the eigenvectors'
// condition.
constexpr double kOpenClear = 1e3;

// A record whole on the master, on every process.
std::vector<double> whole(const char* name, int64_t n) {
  std::vector<double> x(static_cast<std::size_t>(n), 0.0);
  if (master && n > 0) disk_read(name, 0, x.data(), 8 * n);
  if (n > 0) mpi_message(x.data(), n, kMsgDouble, 0, 'b');
  return x;
}

// The singlet CIS diagonal d_ai = e_a - e_i + 2 (ai|ai) - (aa|ii), at
// [a + Nv i], on every process: the singles' denominators of the subspace
// step beside a held state (planar HNO's fifth state beside its fourth:
// 63 passes, 133 with e_a - e_i, before the doubles were kept on their
// pairs). Elsewhere e_a - e_i stays: with d there
// the sixth singlets of CS at 2.15 A, ketene and oxirane and the fifth of
// HCP at 2.10 A in STO-3G no longer converged in 64 passes.
std::vector<double> singles_diagonal(const char* eo, const char* ev, const char* Rvvoo, const char* Rvovo, int No,
                                     int Nv) {
  const std::vector<double> e_o = whole(eo, No), e_v = whole(ev, Nv);
  const std::size_t n = static_cast<std::size_t>(Nv) * static_cast<std::size_t>(No);
  std::vector<double> k(n + 1, 0.0), j(n + 1, 0.0), d(n, 0.0);
  sd::vvoo_diagonal(Rvvoo, k.data(), No, Nv);
  sd::vvoo_diagonal(Rvovo, j.data(), No, Nv);
  if (master)
    for (int i = 0; i < No; ++i)
      for (int a = 0; a < Nv; ++a) {
        const std::size_t x = static_cast<std::size_t>(a + int64_t{Nv} * i);
        d[x] = e_v[a] - e_o[i] + 2.0 * k[x] - j[x];
      }
  if (n > 0) mpi_message(d.data(), static_cast<int64_t>(n), kMsgDouble, 0, 'b');
  return d;
}

// X = -R / (D - omega) over both blocks, e_o, e_v and omega every
// process's; with d1 (singles_diagonal) the singles' D is d1's, held
// kSinglesFloor from omega.
void shifted_correction(const char* X1, const char* X2, const char* R1, const char* R2, const std::vector<double>& e_o,
                        const std::vector<double>& e_v, const double* d1, double omega, int No, int Nv) {
  const auto held = [](double d) {
    return std::abs(d) >= kSmallDenominator ? d : (d < 0.0 ? -kSmallDenominator : kSmallDenominator);
  };
  const int64_t S1 = int64_t{Nv} * No, S = S1 * Nv;
  std::vector<double> r(static_cast<std::size_t>(std::max(S, S1)));
  if (master && S1 > 0) {
    disk_read(R1, 0, r.data(), 8 * S1);
    for (int i = 0; i < No; ++i)
      for (int a = 0; a < Nv; ++a) {
        double& x = r[static_cast<std::size_t>(a + int64_t{Nv} * i)];
        if (d1 == nullptr) {
          x = -x / held(e_v[a] - e_o[i] - omega);
          continue;
        }
        double s = d1[a + int64_t{Nv} * i] - omega;
        if (std::abs(s) < kSinglesFloor) s = s < 0.0 ? -kSinglesFloor : kSinglesFloor;
        x = -x / s;
      }
    disk_write(X1, 0, r.data(), 8 * S1);
  }
  if (S == 0) return;
  for (int j = 0; j < No; ++j) {
    if (!rsd_owns(j)) continue;
    const int64_t at = 8 * rsd_slice_slot(j) * S;
    disk_read(R2, at, r.data(), 8 * S);
    for (int i = 0; i < No; ++i)
      for (int b = 0; b < Nv; ++b)
        for (int a = 0; a < Nv; ++a) {
          double& x = r[static_cast<std::size_t>(a + int64_t{Nv} * (b + int64_t{Nv} * i))];
          x = -x / held(e_v[a] + e_v[b] - e_o[i] - e_o[j] - omega);
        }
    disk_write(X2, at, r.data(), 8 * S);
  }
}

// out[k] = <slot k|B[jb]>, k < n, the slots of the basis (t) or of the
// products (g); on the master.
void slot_dots(const RingStore& st, bool products, const char* B1, const char* B2, int jb, int n, double* out, int No,
               int Nv) {
  std::vector<double> q(static_cast<std::size_t>(n), 0.0);
  for (const RingPart& x : st.parts) {
    if (x.first >= n) break;
    const int k = std::min(x.n, n - x.first);
    rsd_dot_vo(products ? x.g1 : x.t1, B1, q.data() + x.first, 0, jb, k, No, Nv);
    rsd_dot_vvoo(products ? x.g2 : x.t2, B2, out + x.first, 0, jb, k, No, Nv);
  }
  if (master) add(out, q.data(), n, 1.0);
}

// Y[kY] = e Y[kY] + sum_k c_k slot k, k < n (c the master's), part by
// part.
void from_slots(const RingStore& st, bool products, const char* Y1, const char* Y2, int kY, const double* c, int n,
                double e, int No, int Nv) {
  for (const RingPart& x : st.parts) {
    if (x.first >= n) break;
    const int k = std::min(x.n, n - x.first);
    const double f = x.first == 0 ? e : 1.0;
    rsd_add_vo(Y1, products ? x.g1 : x.t1, c + x.first, kY, 0, k, f, No, Nv);
    rsd_add_vvoo(Y2, products ? x.g2 : x.t2, c + x.first, kY, 0, k, f, No, Nv, 0);
  }
}

// Slot s of the basis and of the products = f (slot j of each); slot j
// may be slot s.
void slot_to_slot(const RingStore& st, int s, int j, double f, int No, int Nv) {
  const RingPart &a = part_of(st, s), &b = part_of(st, j);
  const int ks = s - a.first, kj = j - b.first;
  rsd_add_vo(a.t1, b.t1, &f, ks, kj, 1, 0.0, No, Nv);
  rsd_add_vvoo(a.t2, b.t2, &f, ks, kj, 1, 0.0, No, Nv, 0);
  rsd_add_vo(a.g1, b.g1, &f, ks, kj, 1, 0.0, No, Nv);
  rsd_add_vvoo(a.g2, b.g2, &f, ks, kj, 1, 0.0, No, Nv, 0);
}

// Slot s of the basis (or of the products) = Y.
void to_slot(const RingStore& st, bool products, int s, const char* Y1, const char* Y2, int No, int Nv) {
  const RingPart& at = part_of(st, s);
  rsd_add_vo(products ? at.g1 : at.t1, Y1, kSame, s - at.first, 0, 1, 0.0, No, Nv);
  rsd_add_vvoo(products ? at.g2 : at.t2, Y2, kSame, s - at.first, 0, 1, 0.0, No, Nv, 0);
}

// The subspace iteration from pass it0 + 1 on: on entry X holds the
// current vector and G = J X - e X. Passes and lines as the ring's; the
// residual is measured on the vector as after() leaves it. Returns whether
// |G| fell below thr. With load, X on entry is a state found (an
// eigenvector) held as v_0 through every restart, and load() puts the
// start in X: the root followed is the one whose vector overlaps most with
// v_1, the start made orthogonal to v_0, so that the iteration cannot end
// on the state held.
bool subspace_iteration(StateRing& p, const std::function<void()>& product, const std::function<void()>& after,
                        double e, double ecorr, double thr, int it0, int maxit,
                        const std::function<void(double)>& report, const std::function<void()>& load) {
  const int No = p.No, Nv = p.Nv;
  RingStore& st = *p.store;
  // cap widens to p.split_basis once the start is found split.
  int cap = p.basis;
  hold_slots(st, cap, No, Nv);
  const std::vector<double> e_o = whole(p.eo, No), e_v = whole(p.ev, Nv);
  const std::size_t c2 = static_cast<std::size_t>(std::max(p.basis, p.split_basis));
  // y the current vector's coefficients, yp the previous pass's (master).
  std::vector<double> Gk(c2 * c2, 0.0), y(c2, 0.0), yp(c2, 0.0), c(c2, 0.0), col(c2, 0.0), row(c2, 0.0);
  double lambda = e;
  int m = 0;
  // The basis from X alone (G its residual at lambda): v_0 = X / |X|,
  // w_0 = (G + lambda X) / |X|.
  const auto start = [&] {
    double f = pair_dot(p.X1, p.X2, p.X1, p.X2, No, Nv);
    if (master) f = 1.0 / std::sqrt(f);
    scale(p.X1, p.X2, f, No, Nv);
    scale(p.G1, p.G2, f, No, Nv);
    to_slot(st, false, 0, p.X1, p.X2, No, Nv);
    to_slot(st, true, 0, p.G1, p.G2, No, Nv);
    const RingPart& at = part_of(st, 0);
    rsd_add_vo(at.g1, p.X1, &lambda, 0, 0, 1, 1.0, No, Nv);
    rsd_add_vvoo(at.g2, p.X2, &lambda, 0, 0, 1, 1.0, No, Nv, 0);
    slot_dots(st, false, at.g1, at.g2, 0, 1, col.data(), No, Nv);
    Gk[0] = col[0];
    y.assign(c2, 0.0);
    y[0] = 1.0;
    yp = y;
    m = 1;
  };
  // Full, the basis starts again from x and the part of the previous
  // pass's vector outside it (made in the last slot, kept free for it):
  // from x alone the left vector of HNO's third state at a field crawled
  // past 256 passes.
  int full = cap >= 3 ? cap - 1 : cap;
  // The projected matrix's elements of v_1, the vector in slot 1, with v_0 and itself.
  const auto second_column = [&] {
    const RingPart& one = part_of(st, 1);
    slot_dots(st, false, one.g1, one.g2, 1 - one.first, 2, col.data(), No, Nv);
    slot_dots(st, true, one.t1, one.t2, 1 - one.first, 2, row.data(), No, Nv);
    if (master) {
      Gk[c2] = col[0];
      Gk[1 + c2] = col[1];
      Gk[1] = row[0];
    }
  };
  // Held: v_0 stays, v_1 the current vector's part outside it.
  const int base = load ? 1 : 0;
  const auto restart_held = [&] {
    const int z = cap - 1;
    const RingPart& zs = part_of(st, z);
    const int kz = z - zs.first;
    std::vector<double> c1 = y;
    if (master) {
      c1[0] = 0.0;
      double n = 0.0;
      for (int k = 1; k < m; ++k) n += c1[static_cast<std::size_t>(k)] * c1[static_cast<std::size_t>(k)];
      n = n > 0.0 ? 1.0 / std::sqrt(n) : 0.0;
      for (int k = 1; k < m; ++k) c1[static_cast<std::size_t>(k)] *= n;
    }
    from_slots(st, false, zs.t1, zs.t2, kz, c1.data(), m, 0.0, No, Nv);
    from_slots(st, true, zs.g1, zs.g2, kz, c1.data(), m, 0.0, No, Nv);
    slot_to_slot(st, 1, z, 1.0, No, Nv);
    second_column();
    if (master) {
      y.assign(c2, 0.0);
      y[1] = 1.0;
      yp = y;
    }
    m = 2;
  };
  const auto restart = [&] {
    if (load) {
      restart_held();
      return;
    }
    if (full == cap) {
      start();
      return;
    }
    const int z = cap - 1;
    const RingPart& zs = part_of(st, z);
    const int kz = z - zs.first;
    from_slots(st, false, zs.t1, zs.t2, kz, yp.data(), m, 0.0, No, Nv);
    from_slots(st, true, zs.g1, zs.g2, kz, yp.data(), m, 0.0, No, Nv);
    start();
    const RingPart& at = part_of(st, 0);
    double o = 0.0, zz = 0.0, zd = 0.0;
    slot_dots(st, false, zs.t1, zs.t2, kz, 1, &o, No, Nv);
    if (master) o = -o;
    rsd_add_vo(zs.t1, at.t1, &o, kz, 0, 1, 1.0, No, Nv);
    rsd_add_vvoo(zs.t2, at.t2, &o, kz, 0, 1, 1.0, No, Nv, 0);
    rsd_add_vo(zs.g1, at.g1, &o, kz, 0, 1, 1.0, No, Nv);
    rsd_add_vvoo(zs.g2, at.g2, &o, kz, 0, 1, 1.0, No, Nv, 0);
    rsd_dot_vo(zs.t1, zs.t1, &zz, kz, kz, 1, No, Nv);
    rsd_dot_vvoo(zs.t2, zs.t2, &zd, kz, kz, 1, No, Nv);
    int32_t fresh = 0;
    double f = 0.0;
    if (master && zz + zd > kLinearlyDependent) {
      fresh = 1;
      f = 1.0 / std::sqrt(zz + zd);
    }
    mpi_message(&fresh, 1, kMsgInt32, 0, 'b');
    if (fresh == 0) return;
    slot_to_slot(st, 1, z, f, No, Nv);
    second_column();
    m = 2;
  };
  // A ring that stalled hands over its vectors too, at no product's cost:
  // slots 1 .. L take the ring's x_k and J x_k = G_k + w_k x_k (moved up
  // one slot, from the top), then made orthonormal to those before them.
  const int ring_n = !load && p.L + 2 <= full ? p.L : 0;
  for (int k = ring_n - 1; k >= 0; --k) {
    slot_to_slot(st, k + 1, k, 1.0, No, Nv);
    const RingPart& at = part_of(st, k + 1);
    const int kk = k + 1 - at.first;
    double wk = 0.0;
    if (master) wk = p.w[static_cast<std::size_t>(k)];
    rsd_add_vo(at.g1, at.t1, &wk, kk, kk, 1, 1.0, No, Nv);
    rsd_add_vvoo(at.g2, at.t2, &wk, kk, kk, 1, 1.0, No, Nv, 0);
  }
  start();
  if (load) load();
  for (int k = 1; k <= ring_n; ++k) {
    if (k != m) slot_to_slot(st, m, k, 1.0, No, Nv);
    const RingPart& at = part_of(st, m);
    const int km = m - at.first;
    const auto norm = [&] {
      double a = 0.0, b = 0.0;
      rsd_dot_vo(at.t1, at.t1, &a, km, km, 1, No, Nv);
      rsd_dot_vvoo(at.t2, at.t2, &b, km, km, 1, No, Nv);
      return a + b;
    };
    const double t0 = norm();
    for (int pass = 0; pass < 2; ++pass) {
      slot_dots(st, false, at.t1, at.t2, km, m, c.data(), No, Nv);
      if (master)
        for (int j = 0; j < m; ++j) c[static_cast<std::size_t>(j)] = -c[static_cast<std::size_t>(j)];
      from_slots(st, false, at.t1, at.t2, km, c.data(), m, 1.0, No, Nv);
      from_slots(st, true, at.g1, at.g2, km, c.data(), m, 1.0, No, Nv);
    }
    const double tt = norm();
    int32_t keep = 0;
    double f = 0.0;
    if (master && tt > kRingDependent * kRingDependent * t0 && tt > 0.0) {
      keep = 1;
      f = 1.0 / std::sqrt(tt);
    }
    mpi_message(&keep, 1, kMsgInt32, 0, 'b');
    if (keep == 0) continue;
    slot_to_slot(st, m, m, f, No, Nv);
    slot_dots(st, false, at.g1, at.g2, km, m + 1, col.data(), No, Nv);
    slot_dots(st, true, at.t1, at.t2, km, m + 1, row.data(), No, Nv);
    if (master) {
      const std::size_t l = static_cast<std::size_t>(m);
      for (std::size_t j = 0; j <= l; ++j) {
        Gk[j + c2 * l] = col[j];
        Gk[l + c2 * j] = row[j];
      }
      Gk[l + c2 * l] = col[l];
    }
    ++m;
  }
  // The vector in p.X scaled by f becomes slot m, its product beside it,
  // and their overlaps with the slots before extend the projected matrix.
  const auto append = [&](double f) {
    scale(p.X1, p.X2, f, No, Nv);
    to_slot(st, false, m, p.X1, p.X2, No, Nv);
    product();
    to_slot(st, true, m, p.G1, p.G2, No, Nv);
    const RingPart& at = part_of(st, m);
    slot_dots(st, false, at.g1, at.g2, m - at.first, m + 1, col.data(), No, Nv);
    slot_dots(st, true, at.t1, at.t2, m - at.first, m + 1, row.data(), No, Nv);
    ++m;
    if (master) {
      const std::size_t n = static_cast<std::size_t>(m), l = n - 1;
      for (std::size_t k = 0; k < n; ++k) {
        Gk[k + c2 * l] = col[k];
        Gk[l + c2 * k] = row[k];
      }
      Gk[l + c2 * l] = col[l];
    }
  };
  // The vector in p.X on its pairs less its part in the m slots, projected
  // twice; its square norm before (t0) and after (returned).
  const auto projected = [&](double* t0) {
    physical_pairs(p.X2, No, Nv);
    *t0 = pair_dot(p.X1, p.X2, p.X1, p.X2, No, Nv);
    for (int pass = 0; pass < 2; ++pass) {
      slot_dots(st, false, p.X1, p.X2, 0, m, c.data(), No, Nv);
      if (master)
        for (int k = 0; k < m; ++k) c[static_cast<std::size_t>(k)] = -c[static_cast<std::size_t>(k)];
      from_slots(st, false, p.X1, p.X2, 0, c.data(), m, 1.0, No, Nv);
    }
    return pair_dot(p.X1, p.X2, p.X1, p.X2, No, Nv);
  };
  bool converged = false;
  // The states a split start lies in beside the root followed (master).
  int32_t n_split = 0;
  int mp = 0;
  std::vector<double> split_lambda, split_y;
  for (int it = it0 + 1; it < maxit; ++it) {
    if (m == full) {
      restart();
      n_split = 0;
    }
    double omega = 0.0;
    if (master) omega = lambda - ecorr;
    mpi_message(&omega, 1, kMsgDouble, 0, 'b');
    if (!load || it > it0 + 1)
      shifted_correction(p.X1, p.X2, p.G1, p.G2, e_o, e_v, load ? p.d1->data() : nullptr, omega, No, Nv);
    // Twice through the basis: one pass leaves rounding of the size of the
    // overlaps.
    // A correction the basis holds already gives way to the residual
    // itself (orthogonal to the basis); with neither the step ends.
    int32_t fresh = 0;
    double f = 0.0;
    for (int trial = 0; trial < 2 && fresh == 0; ++trial) {
      if (trial == 1) {
        rsd_add_vo(p.X1, p.G1, kSame, 0, 0, 1, 0.0, No, Nv);
        rsd_add_vvoo(p.X2, p.G2, kSame, 0, 0, 1, 0.0, No, Nv, 0);
      }
      double t0 = 0.0;
      const double tt = projected(&t0);
      if (master) {
        fresh = tt > kLinearlyDependent * kLinearlyDependent * t0 && tt > 0.0 ? 1 : 0;
        if (fresh != 0) f = 1.0 / std::sqrt(tt);
      }
      mpi_message(&fresh, 1, kMsgInt32, 0, 'b');
    }
    if (fresh == 0) {
      from_slots(st, false, p.X1, p.X2, 0, y.data(), m, 0.0, No, Nv);
      after();
      break;
    }
    append(f);
    // A start split over several states: the others' corrections too.
    for (int32_t k = 0; k < n_split && m + 1 < full; ++k) {
      double omega_k = 0.0;
      if (master) {
        omega_k = split_lambda[static_cast<std::size_t>(k)] - ecorr;
        std::copy(split_y.begin() + k * mp, split_y.begin() + (k + 1) * mp, c.begin());
        std::fill(c.begin() + mp, c.end(), 0.0);
      }
      mpi_message(&omega_k, 1, kMsgDouble, 0, 'b');
      from_slots(st, false, p.X1, p.X2, 0, c.data(), m, 0.0, No, Nv);
      from_slots(st, true, p.G1, p.G2, 0, c.data(), m, 0.0, No, Nv);
      double ml = 0.0;
      if (master) ml = -(omega_k + ecorr);
      rsd_add_vo(p.G1, p.X1, &ml, 0, 0, 1, 1.0, No, Nv);
      rsd_add_vvoo(p.G2, p.X2, &ml, 0, 0, 1, 1.0, No, Nv, 0);
      shifted_correction(p.X1, p.X2, p.G1, p.G2, e_o, e_v, nullptr, omega_k, No, Nv);
      double t0 = 0.0;
      const double tt = projected(&t0);
      int32_t keep = 0;
      double fk = 0.0;
      if (master && tt > kLinearlyDependent * kLinearlyDependent * t0 && tt > 0.0) {
        keep = 1;
        fk = 1.0 / std::sqrt(tt);
      }
      mpi_message(&keep, 1, kMsgInt32, 0, 'b');
      if (keep == 0) continue;
      append(fk);
    }
    if (master) {
      const std::size_t n = static_cast<std::size_t>(m);
      // The vector the basis started from is v_0 (v_1 beside a state held).
      std::vector<double> G(n * n), h(n, 0.0), z;
      h[static_cast<std::size_t>(base)] = 1.0;
      for (std::size_t k = 0; k < n; ++k)
        for (std::size_t j = 0; j < n; ++j) G[k + n * j] = Gk[k + c2 * j];
      RitzPairs r;
      ritz_pairs(G, h, m, r);
      const int t = target_pair(r);
      if (t >= 0) {
        const std::size_t at = static_cast<std::size_t>(t);
        lambda = r.lambda[at];
        z.assign(r.y.begin() + static_cast<std::ptrdiff_t>(at * n),
                 r.y.begin() + static_cast<std::ptrdiff_t>((at + 1) * n));
      } else {
        lambda = 0.0;
      }
      yp = y;
      std::copy(z.begin(), z.end(), y.begin());
      // The start split: the root followed holds less than kSplitStart of
      // v_0 (|z| = 1); the real roots beside it holding more than
      // kSplitPart of v_0 take their corrections too, the largest parts
      // first.
      n_split = 0;
      split_lambda.clear();
      split_y.clear();
      if (!load && t >= 0 &&
          r.overlap[static_cast<std::size_t>(t)] * r.overlap[static_cast<std::size_t>(t)] < kSplitStart) {
        std::vector<std::size_t> by;
        for (std::size_t k = 0; k < r.lambda.size(); ++k)
          if (static_cast<int>(k) != t && r.real[k] != 0 && r.overlap[k] * r.overlap[k] > kSplitPart) by.push_back(k);
        std::stable_sort(by.begin(), by.end(),
                         [&](std::size_t a, std::size_t b) { return std::abs(r.overlap[a]) > std::abs(r.overlap[b]); });
        for (std::size_t k = 0; k < by.size() && static_cast<int>(k) < kSplitRoots; ++k) {
          split_lambda.push_back(r.lambda[by[k]]);
          split_y.insert(split_y.end(), r.y.begin() + static_cast<std::ptrdiff_t>(by[k] * n),
                         r.y.begin() + static_cast<std::ptrdiff_t>((by[k] + 1) * n));
        }
        n_split = static_cast<int32_t>(split_lambda.size());
        mp = m;
      }
    }
    mpi_message(&n_split, 1, kMsgInt32, 0, 'b');
    if (n_split > 0 && cap < p.split_basis && full < cap) {
      // The last slot stays free for the restart: it moves to the new top.
      cap = p.split_basis;
      hold_slots(st, cap, No, Nv);
      full = cap - 1;
    }
    from_slots(st, false, p.X1, p.X2, 0, y.data(), m, 0.0, No, Nv);
    from_slots(st, true, p.G1, p.G2, 0, y.data(), m, 0.0, No, Nv);
    double mlambda = 0.0;
    if (master) mlambda = -lambda;
    rsd_add_vo(p.G1, p.X1, &mlambda, 0, 0, 1, 1.0, No, Nv);
    rsd_add_vvoo(p.G2, p.X2, &mlambda, 0, 0, 1, 1.0, No, Nv, 0);
    after();
    const double xx = pair_dot(p.X1, p.X2, p.X1, p.X2, No, Nv);
    const double gg = pair_dot(p.G1, p.G2, p.G1, p.G2, No, Nv);
    int32_t flag = 0;
    double back = 0.0;
    if (master) {
      report(lambda);
      const double g = std::sqrt(xx * gg);
      std::printf(kStateLine, it, lambda, g);
      std::fflush(stdout);
      flag = thr >= g ? 1 : 0;
      back = 1.0 / std::sqrt(xx);
    }
    mpi_message(&flag, 1, kMsgInt32, 0, 'b');
    converged = flag != 0;
    if (converged) break;
    scale(p.X1, p.X2, back, No, Nv);
  }
  return converged;
}

// A full ring whose residual fell less than tenfold over its last K
// passes stalls (a ring widened eightfold left planar HNO's fourth state
// at 105 passes). Master only.
constexpr double kRingFall = 0.1;
bool stalled(const StateRing& p, const std::vector<double>& g) {
  return p.L >= p.K && residual_stalls(g.data(), static_cast<int64_t>(g.size()), p.K, kRingFall);
}

// The iteration of one vector: product() overwrites G; G -= w X with the
// value of the call's estimate; after() renormalises. Returns whether |G|
// fell below thr. With load (at once), X is a state found, held beside the
// start load() makes (subspace_iteration).
bool state_iteration(StateRing& p, const std::function<void()>& product, const std::function<double()>& estimate,
                     const std::function<void()>& after, double thr, int maxit, double ecorr, bool at_once,
                     const char* what, const std::function<void(double)>& report,
                     const std::function<void()>& load = nullptr) {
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
      flag = thr >= g && !load ? 1 : 0;
      history.push_back(g);
      if (flag == 0 && it < maxit - 1 && (at_once || stalled(p, history))) {
        flag = kStalled;
        if (!at_once) std::printf(" %s: the ring stalls, subspace steps from pass %d\n", what, it + 1);
        std::fflush(stdout);
      }
    }
    mpi_message(&flag, 1, kMsgInt32, 0, 'b');
    converged = flag == 1;
    if (flag == kStalled) return subspace_iteration(p, product, after, e, ecorr, thr, it, maxit, report, load);
    if (converged || it >= maxit - 1) break;
    if (master) p.w[static_cast<std::size_t>(p.s)] = e;
    ring_step(p);
    after();
  }
  return converged;
}

// A state of the count: its energy (total, Eh), the square norms of its
// singles and doubles (master) and the CIS root it came from.
struct CountedState {
  double e, u1, u2;
  int root;
  double g;  // the residual norm (master) of a state left open at the pass limit
  bool open;
};

}  // namespace

int ccsdsd_counted_roots(int asked, int No, int Nv) { return guard_start_count(asked, int64_t{No} * Nv); }

void r_E_CCSDSD(const char* eo, const char* ev, const char* Fvo, const char* Roooo, const char* Rvooo,
                const char* Rvvoo, double thr, const char* Rvovo, const char* Rvvvo, const char* Rvvvv, const char* T1,
                const char* T2, const char* U1, const char* U2, const char* V1, const char* V2, const char* G1,
                const char* G2, const char* A, const char* Qoooo, const char* Qvooo, const char* Qvvoo, const char* Qoo,
                const char* Qvo, const char* Qvv, const char* T1nnoo, const char* G1nnoo, const char* Z1nnoo,
                const char* Y1nnoo, const char* V, const char* C, const double* Eref, double* E, int N, int Nc, int No,
                int Nv, int direct, int maxit, int K, const char* Ucis, int roots, int own, double Ecc, int left) {
  constexpr const char* kGroups[] = {"vvoo   terms", "voooo  terms", "vvooo  terms", "vvvoo  terms",
                                     "vvoooo terms", "vvvooo terms", "vvvvoo terms"};
  for (const char* t : kGroups) timer(t, '0');
  const SdWork work{G1, G2, A, nullptr, Qoo, Qvv, Qvo, Qoooo, Qvooo, Qvvoo};
  // A basis no larger than the space (a pair ai, bj once): more vectors
  // than it holds are dependent.
  const int64_t space = int64_t{No} * Nv * (int64_t{No} * Nv + 3) / 2;
  const int64_t vector = int64_t{No} * Nv * (int64_t{No} * Nv + 1);
  const int64_t by_memory = std::max<int64_t>(K, kBasisBytes / (16 * std::max<int64_t>(vector, 1)));
  const int basis = static_cast<int>(std::max<int64_t>(2, std::min({int64_t{kMaxBasis}, space, by_memory})));
  const int split_basis =
      static_cast<int>(std::max<int64_t>(basis, std::min({int64_t{kSplitBasis}, space, by_memory})));
  sd_alloc_singles_doubles_work(work, No, Nv, K);
  rsd_alloc(kP2S, Nv, Nv, No, No, 1);
  RingStore store{{RingPart{kT1K, kG1K, kT2K, kG2K, 0, K}}, K};
  const std::vector<double> d1 = singles_diagonal(eo, ev, Rvvoo, Rvovo, No, Nv);
  const std::size_t k = static_cast<std::size_t>(K);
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
                     basis,
                     split_basis,
                     &store,
                     &d1,
                     std::vector<double>(k * (k + 1) / 2),
                     std::vector<double>(k),
                     std::vector<double>(k)};
  };

  const char* ladder = direct != 0 ? nullptr : Rvvvv;
  double u1 = 0.0, u2 = 0.0;
  // The start from the singles in U1: normalised, their first-order
  // doubles, the whole normalised.
  const auto begin = [&] {
    double e2 = 0.0, f = 0.0;
    rsd_dot_vo(U1, U1, &u1, 0, 0, 1, No, Nv);
    if (master) f = 1.0 / std::sqrt(u1);
    rsd_add_vo(U1, U1, &f, 0, 0, 1, 0.0, No, Nv);
    r_HT_CI21(Fvo, Rvooo, Rvvvo, U1, G2, No, Nv);
    rsd_evvoo(U2, G2, eo, ev, No, Nv, 0.0, -1.0, -1);
    physical_pairs(U2, No, Nv);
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
  };
  // The right vector from U (at once, by the subspace step); with load,
  // beside the state in U, to the threshold to.
  const auto solve_right = [&](const std::function<void()>& load, bool at_once, double to) {
    StateRing right = ring(U1, U2);
    return state_iteration(
        right,
        [&] {
          r_HT_CCSDSD(eo, ev, Fvo, Roooo, Rvooo, Rvvoo, Rvovo, Rvvvo, ladder, T1, T2, U1, U2, G1, G2, Qoo, Qvv, Qvo,
                      Qoooo, Qvooo, Qvvoo, A, No, Nv);
          if (direct != 0) r_H22Tnn(V, C, T1nnoo, G1nnoo, U2, G2, N, Nc, No, Nv);
        },
        [&] { return pair_dot(U1, U2, G1, G2, No, Nv); },
        [&] {
          physical_pairs(U2, No, Nv);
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
        to, maxit, Ecc, at_once, "CCSDSD right vector", [&](double e) { *E = e + *Eref; }, load);
  };
  // The count: the state of every CIS root 0 .. roots - 1 (those asked and
  // the guard's margin), the distinct ones kept in F in the order found;
  // state own is the own-th lowest of them. One root's state alone is not
  // the own-th lowest: formaldehyde's CIS root 3 leads to its fourth
  // singlet, root 4 to its third.
  rsd_alloc(kF1S, Nv, No, 0, 0, roots);
  rsd_alloc(kF2S, Nv, Nv, No, No, roots);
  std::vector<CountedState> found;  // every process's; e, u1, u2 the master's
  // The found state U is one of (squared overlap above kSameState), -1
  // for none; U is normalised.
  const auto same_as = [&] {
    const int n = static_cast<int>(found.size());
    if (n == 0) return -1;
    std::vector<double> o(static_cast<std::size_t>(std::max(n, 1)), 0.0), d(o.size(), 0.0);
    rsd_dot_vo(kF1S, U1, o.data(), 0, 0, n, No, Nv);
    rsd_dot_vvoo(kF2S, U2, d.data(), 0, 0, n, No, Nv);
    int32_t at = -1;
    if (master) {
      double best = kSameState;
      for (int j = 0; j < n; ++j) {
        const double x = o[static_cast<std::size_t>(j)] + d[static_cast<std::size_t>(j)];
        if (x * x > best) {
          best = x * x;
          at = j;
        }
      }
    }
    mpi_message(&at, 1, kMsgInt32, 0, 'b');
    return at;
  };
  // A right vector at the pass limit is left open: its residual norm
  // (master; 0 when converged).
  const auto open_after = [&](bool converged, int root) {
    double g = 0.0;
    if (converged) return g;
    g = pair_dot(G1, G2, G1, G2, No, Nv);
    if (master) {
      g = std::sqrt(g);
      std::printf(" CCSDSD count: the state of CIS root %d not converged in %d iterations, G = %.1e\n", root + 1, maxit,
                  g);
      std::fflush(stdout);
    }
    return g;
  };
  const auto keep = [&](int root, bool open, double g) {
    const int slot = static_cast<int>(found.size());
    rsd_add_vo(kF1S, U1, kSame, slot, 0, 1, 0.0, No, Nv);
    rsd_add_vvoo(kF2S, U2, kSame, slot, 0, 1, 0.0, No, Nv, 0);
    // *E is the master's alone (another process's E may be a slot of one).
    found.push_back(CountedState{master ? *E : 0.0, u1, u2, root, g, open});
    if (master) {
      std::printf(" CCSDSD count: CIS root %d, a state, E = %15.8lf\n", root + 1, *E);
      std::fflush(stdout);
    }
  };
  for (int root = 0; root < roots; ++root) {
    rsd_add_vo(U1, Ucis, kSame, 0, root, 1, 0.0, No, Nv);
    begin();
    const bool done = solve_right(nullptr, false, thr);
    const double g = open_after(done, root);
    const int twin = same_as();
    if (twin < 0) {
      keep(root, !done, g);
      continue;
    }
    const int twin_root = found[static_cast<std::size_t>(twin)].root;
    if (basis < 3) {
      if (master) {
        std::printf(" CCSDSD count: CIS root %d leads to the state of CIS root %d\n", root + 1, twin_root + 1);
        std::fflush(stdout);
      }
      continue;
    }
    // Two roots that lead to one state (planar HNO's roots 4 and 5 to its
    // fourth singlet): this root's is solved again beside that state, held
    // in the subspace, and ends on the state beside it (its fifth).
    if (master) {
      std::printf(" CCSDSD count: CIS root %d leads to the state of CIS root %d: from CIS root %d beside it\n",
                  root + 1, twin_root + 1, root + 1);
      std::fflush(stdout);
    }
    rsd_add_vo(U1, kF1S, kSame, 0, twin, 1, 0.0, No, Nv);
    rsd_add_vvoo(U2, kF2S, kSame, 0, twin, 1, 0.0, No, Nv, 0);
    const auto load = [&] {
      rsd_add_vo(U1, Ucis, kSame, 0, root, 1, 0.0, No, Nv);
      begin();
    };
    const bool held = solve_right(load, true, thr);
    const double h = open_after(held, root);
    const int again = same_as();
    if (again < 0) {
      keep(root, !held, h);
    } else if (master) {
      std::printf(" CCSDSD count: CIS root %d beside it leads to the state of CIS root %d\n", root + 1,
                  found[static_cast<std::size_t>(again)].root + 1);
      std::fflush(stdout);
    }
  }
  // The distinct states in energy order (the master's order, on every
  // process).
  std::vector<int32_t> order(found.size());
  for (std::size_t j = 0; j < order.size(); ++j) order[j] = static_cast<int32_t>(j);
  if (master)
    std::stable_sort(order.begin(), order.end(), [&](int32_t x, int32_t y) {
      return found[static_cast<std::size_t>(x)].e < found[static_cast<std::size_t>(y)].e;
    });
  if (!order.empty()) mpi_message(order.data(), static_cast<int64_t>(order.size()), kMsgInt32, 0, 'b');
  if (master) {
    std::printf("\n CCSDSD states of CIS roots 1 to %d, in energy order:\n", roots);
    for (std::size_t j = 0; j < order.size(); ++j) {
      const CountedState& f = found[static_cast<std::size_t>(order[j])];
      std::printf(" St.%3d: E = %15.8lf, E - E(CCSD) = %12.8lf, CIS root %d\n", static_cast<int>(j + 1), f.e,
                  f.e - *Eref - Ecc, f.root + 1);
    }
    std::fflush(stdout);
  }
  if (own >= static_cast<int>(order.size()))
    stop_together(" CCSDSD state %d: CIS roots 1 to %d lead to %d states: ask for more states\n", own + 1, roots,
                  static_cast<int>(order.size()));
  const int chosen = order[static_cast<std::size_t>(own)];
  const CountedState& c = found[static_cast<std::size_t>(chosen)];
  // The state chosen must be converged; a state left open is counted at
  // its last energy where that lies clear of the chosen one's (formyl
  // fluoride's tenth root: G 2e-10 at the limit, 0.1 Eh above its third
  // state), else its place is not known.
  if (c.open) {
    if (master) std::printf(" CCSDSD state %d: the state of CIS root %d\n", own + 1, c.root + 1);
    stop_at_limit("CCSDSD right vector", maxit, "iterations", "iterations", "ci");
  }
  int32_t unclear = -1;
  if (master)
    for (const CountedState& f : found)
      if (unclear < 0 && f.open && !(std::abs(f.e - c.e) > kOpenClear * f.g)) unclear = f.root;
  mpi_message(&unclear, 1, kMsgInt32, 0, 'b');
  if (unclear >= 0) {
    if (master)
      std::printf(" CCSDSD state %d: the state of CIS root %d, not converged, lies within %.0f times its G of it\n",
                  own + 1, unclear + 1, kOpenClear);
    stop_at_limit("CCSDSD right vector", maxit, "iterations", "iterations", "ci");
  }
  rsd_add_vo(U1, kF1S, kSame, 0, chosen, 1, 0.0, No, Nv);
  rsd_add_vvoo(U2, kF2S, kSame, 0, chosen, 1, 0.0, No, Nv, 0);
  if (master) {
    *E = c.e;
    std::printf(" CCSDSD state %d: the state of CIS root %d\n", own + 1, c.root + 1);
    std::printf(" Total Energy = %15.8lf\n", *E);
    std::printf(" T1 = %10.7lf, T2 = %10.7lf\n", std::sqrt(c.u1), std::sqrt(c.u2));
    std::fflush(stdout);
  }
  rsd_print_vo(U1, 0, No, Nv, 16, 0.1);
  rsd_print_vvoo(U2, 0, No, Nv, 32, 0.1);
  // The left vector, normalised to <V|U> = 1. The energy is the right
  // eigenvalue's: with no density to form it serves nothing (planar HNO's
  // fifth state: 40 passes, its right vector 41).
  if (left != 0) {
    rsd_add_vo(V1, U1, kSame, 0, 0, 1, 0.0, No, Nv);
    rsd_add_vvoo(V2, U2, kSame, 0, 0, 1, 0.0, No, Nv, 0);
    StateRing vleft = ring(V1, V2);
    const bool left_done = state_iteration(
        vleft,
        [&] {
          r_TH_CCSDSD(eo, ev, Fvo, Roooo, Rvooo, Rvvoo, Rvovo, Rvvvo, ladder, T1, T2, V1, V2, G1, G2, Qoo, Qvv, Qvo,
                      Qoooo, Qvooo, Qvvoo, A, No, Nv);
          if (direct != 0) r_H22Tnn(V, C, Z1nnoo, Y1nnoo, V2, G2, N, Nc, No, Nv);
        },
        [&] { return pair_dot(U1, U2, G1, G2, No, Nv); },
        [&] {
          physical_pairs(V2, No, Nv);
          const double p = pair_dot(V1, V2, U1, U2, No, Nv);
          double g = 0.0;
          if (master) g = 1.0 / p;
          scale(V1, V2, g, No, Nv);
        },
        thr, maxit, Ecc, true, "CCSDSD left vector", [](double) {});
    if (!left_done) stop_at_limit("CCSDSD left vector", maxit, "iterations", "iterations", "ci");
  }
  free_slots(store);
  disk_free(kF2S);
  disk_free(kF1S);
  disk_free(kP2S);
  sd_free_singles_doubles_work(work);
  for (const char* t : kGroups) timer(t, 'r');
}

}  // namespace qv
