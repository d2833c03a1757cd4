// Spin-orbital CISD, CISDT and CI(K) of the in-memory path.
//
// CISD: block Davidson (Davidson, J. Comput. Phys. 17, 87 (1975)) over the
// reference, singles and doubles from the reference and the lowest of the
// CIS vectors and the doubles (by their diagonal of H) together, since a
// state of double character may lie among the lowest, collapsing to the
// Ritz vectors with their sigma vectors every iteration, corrections by the
// orbital-energy denominators without shift. The roots carried are the
// asked ones (state 0: up to the reference among the CIS roots) and guard
// roots above them (guard_start_count, guard_widen over the whole space);
// convergence is judged on the asked roots only, and once they have
// converged a determinant whose diagonal of H lies below the highest of
// them and, for two roots or more, a start candidate not carried (up to
// twice the roots carried) at any energy, that the roots hardly hold, is
// added as a direction of its own, the roots carried growing to hold the
// candidates, so that no lower root is missed; before that check, for two
// roots or more, the guard's model probe of the parts the iteration never
// reached (im_model_probe: the Ms = -1 part of an Ms = 1 reference), its
// vectors carried as roots, until it adds nothing. State 0 is
// the root of largest reference coefficient (root homing), so that a state
// of other character that falls below the reference's is not taken for it;
// a degenerate level holding the answer converges whole, and one root then
// keeps its pairs as two roots do.
// Two roots or more rank the CIS start candidates by their second-order
// estimate and keep every pair until the slots are full, collapsing then.
// CISDT: the amplitude iteration of CID over singles, doubles and triples.
// CI(K): from the exact reference-and-singles eigenvectors of the asked
// roots and of guard roots above them (guard_start_count, guard_widen: a root whose symmetry
// no start vector holds is never reached), one level at a time: each state extended by its first-order coefficients of
// the new level (with the second-order estimate), then a Davidson iteration over every determinant up to that level,
// whose end only the asked roots decide; for two roots or more a converged level adds the determinants its vectors
// hardly hold whose true diagonal lies below the retry bound (guard_retry_bound, guard_add; in the first check also a
// probe of a symmetry never reached, at level 2 alone, whose products are cheap, after the model probe of the parts
// never reached, im_model_probe, has added nothing: in kImGuardChecks rounds at most, at level 2 over every
// determinant, past it over those a lower level opened, as the restart to a level carries the lowest roots alone)
// and converges again, a pair past the roots carried whose interval reaches below the asked ones corrected too once
// a check has added (guard_watch), until a check adds nothing (kImGuardChecks at the room the subspace has left,
// then with the roots carried alone, each after one that moved an asked root, up to kImGuardCheckLimit; a level
// ended by that cap with determinants below the bound left untried ends the run).
// One root, which carries no guard roots, probes instead at the last level's convergence the lowest
// determinant of a part its vectors never reached, one at each
// convergence while that diagonal lies below the root's retry bound
// (ImProbe), its pair started from the CIS root it leads and corrected
// unconditionally up to kImProbeCorrections times, then by the watch rule,
// the lower root, if found, converged and taken (triplet BN CI(3): a root
// of a symmetry neither start vector has, 2.3e-3 Eh below). The roots
// asked: 0 to k of "state=k n" and at least n; state k is the answer (0
// the root of the reference's character, k the k-th lowest of the others).
// Energies inside are relative to E0.
// Test: tests/decks/correlation/in_memory_*.in (psi4 CISD, CISDT, full CI),
// tests/decks/correlation/ci_lowest_roots.py (the lowest roots for every count).
#include "correlation/in_memory/ci_drivers.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "correlation/in_memory/amplitude_updates.hpp"
#include "correlation/in_memory/dense_helpers.hpp"
#include "correlation/in_memory/fixed_level_blocks.hpp"
#include "correlation/in_memory/general_level_blocks.hpp"
#include "correlation/in_memory/level_listing.hpp"
#include "correlation/in_memory/lane_walks.hpp"
#include "correlation/in_memory/string_lists.hpp"
#include "molecule/molecule_basis/geometry_print.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/root_guard.hpp"
#include "numlib/numerics/vector.hpp"
#include "numlib/numerics/vector_lanes.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

struct Blocks {
  const double *Foo, *Fvv, *Fov, *oooo, *oovv, *ovov, *vvvv, *ooov, *ovvv;
  int No, Nv;
};

// Hartree: an asked root that a round of CISD's start candidates or of
// CI(K)'s checks moved by more than this was found by the round (the
// converged roots, residuals below 1e-8, repeat far closer over a restart).
constexpr double kImRoundMoved = 1e-6;

void clearn(double* x, int64_t n) {
  for (int64_t k = 0; k < n; ++k) x[k] = 0.0;
}
void copyn(double* y, const double* x, int64_t n) {
  for (int64_t k = 0; k < n; ++k) y[k] = x[k];
}
void addn(double* y, const double* x, int64_t n, double a) {
  for (int64_t k = 0; k < n; ++k) y[k] += a * x[k];
}
void scalen(double* x, int64_t n, double a) {
  for (int64_t k = 0; k < n; ++k) x[k] *= a;
}

void diagonals(double* eo, double* ev, const Blocks& b) {
  for (int i = 0; i < b.No; ++i) eo[i] = b.Foo[packed_index(i, i)];
  for (int a = 0; a < b.Nv; ++a) ev[a] = b.Fvv[packed_index(a, a)];
}

// The singles matrix of H - E0 (packed, order No Nv) and its eigenpairs.
void cis_eigen(double* A, double* V, double* e, double* y, const Blocks& b) {
  const int64_t nov = static_cast<int64_t>(b.No) * b.Nv;
  for (int64_t p = 0; p < nov; ++p) {
    double* u = V;
    for (int64_t q = 0; q < nov; ++q) u[q] = q == p ? 1.0 : 0.0;
    clearn(y, nov);
    sCI11oo(y, b.Foo, u, b.No, b.Nv);
    sCI11vv(y, b.Fvv, u, b.No, b.Nv);
    sCI11ovov(y, b.ovov, u, b.No, b.Nv);
    for (int64_t q = 0; q <= p; ++q) A[p * (p + 1) / 2 + q] = y[q];
  }
  diagm(A, V, e, static_cast<int>(nov));
}

// The doubles' hole-pair (oooo) and hole-particle (ovov) blocks, the terms
// of sCINNoooo and sCINNovov at level 2 with their change lists and
// elements made once per CISD rather than every product (they were four
// fifths of a product's time, the oooo element found anew for every
// particle pair). The terms of each element are added in the walk's order,
// so every sum is the one the general blocks give.
struct DoublesWalk {
  StringChanges pairs;             // hole pair strings: both holes out, two in
  StringChanges holes;             // hole pair strings: one out, one in
  StringChanges parts;             // particle pair strings: one out, one in
  std::vector<double> pair_value;  // the signed oooo element of each pairs change
  std::vector<double> ovov;        // the ovov element at ((k No + l) Nv + c) Nv + d: hole k, l, particle c, d
  std::vector<int32_t> part_at;    // c Nv + d of each parts change: particle c out, d in
  std::vector<double> part_sign;   // the sign of each parts change
  std::vector<int32_t> part_rank;  // the string each parts change reaches
  int64_t per;                     // parts changes of each particle pair string
  int64_t nv;                      // particle pair strings
  int No, Nv;
  OvovLanes lanes;  // the parts changes four strings at a time
};

// Made in the arena: the caller frees it with the blocks allocated before it.
DoublesWalk doubles_walk(const Blocks& b) {
  const int No = b.No, Nv = b.Nv;
  DoublesWalk w{so_changes(No, 2, 2, 2),
                so_changes(No, 2, 1, 1),
                so_changes(Nv, 2, 1, 1),
                {},
                {},
                {},
                {},
                {},
                so_binomial(2, 1) * so_binomial(Nv - 1, 1),
                so_binomial(Nv, 2),
                No,
                Nv,
                {}};
  w.pair_value.resize(w.pairs.first[w.pairs.strings]);
  for (int64_t k = 0; k < w.pairs.first[w.pairs.strings]; ++k) {
    const StringChange& h = w.pairs.change[k];
    w.pair_value[k] = h.sign * b.oooo[packed_index(im_pair(h.out[0], h.out[1]), im_pair(h.in[0], h.in[1]))];
  }
  w.ovov.resize(static_cast<size_t>(No) * No * Nv * Nv);
  for (int k = 0; k < No; ++k)
    for (int l = 0; l < No; ++l)
      for (int c = 0; c < Nv; ++c)
        for (int e = 0; e < Nv; ++e)
          w.ovov[((int64_t{k} * No + l) * Nv + c) * Nv + e] =
              b.ovov[packed_index(int64_t{k} * Nv + c, int64_t{l} * Nv + e)];
  w.part_at.resize(w.parts.first[w.parts.strings]);
  w.part_sign.resize(w.parts.first[w.parts.strings]);
  w.part_rank.resize(w.parts.first[w.parts.strings]);
  for (int64_t k = 0; k < w.parts.first[w.parts.strings]; ++k) {
    w.part_at[k] = w.parts.change[k].out[0] * Nv + w.parts.change[k].in[0];
    w.part_sign[k] = w.parts.change[k].sign;
    w.part_rank[k] = static_cast<int32_t>(w.parts.change[k].rank);
  }
  w.lanes = ovov_lanes(w.parts, w.ovov.data(), No, Nv);
  return w;
}

// Y += the oooo block of the doubles on X (sCINNoooo at level 2): each
// element sums the changes of its string in their order, as the generated
// loops do, a run of the row at a time.
void doubles_oooo(double* Y, const double* X, const DoublesWalk& w) {
  holes_walk(Y, X, w.pairs, w.pair_value.data(), w.nv);
}

// Y += the ovov block of the doubles on X (sCINNovov at level 2): the
// strings four at a time (ovov_lanes_add), the rest one by one, each
// element adding the terms of its per parts changes in their order.
void doubles_ovov(double* Y, const double* X, const DoublesWalk& w) {
  ovov_lanes_add(Y, X, w.holes, w.ovov.data(), w.lanes);
  const int64_t vv = int64_t{w.Nv} * w.Nv, per = w.per, nv = w.nv, A4 = w.lanes.A4;
  for (int64_t I = 0; I < w.holes.strings; ++I) {
    double* y = Y + I * nv;
    const int64_t h0 = w.holes.first[I], h1 = w.holes.first[I + 1];
    for (int64_t A = A4; A < nv; ++A) {
      double sum = y[A];
      for (int64_t hc = h0; hc < h1; ++hc) {
        const StringChange& h = w.holes.change[hc];
        const double sign = h.sign;
        const double* e = w.ovov.data() + (int64_t{h.out[0]} * w.No + h.in[0]) * vv;
        const double* x = X + h.rank * nv;
        for (int64_t k = 0; k < per; ++k) {
          const int64_t pc = A * per + k;
          sum += sign * w.part_sign[pc] * e[w.part_at[pc]] * x[w.part_rank[pc]];
        }
      }
      y[A] = sum;
    }
  }
}

// (H - E0) over the reference, singles and doubles: s = H c.
void sigma_sd(double* s, const double* c, const Blocks& b, const DoublesWalk& w, int64_t nov, int64_t d) {
  const int No = b.No, Nv = b.Nv;
  double *s0 = s, *s1 = s + 1, *s2 = s + 1 + nov;
  const double *c0 = c, *c1 = c + 1, *c2 = c + 1 + nov;
  clearn(s, 1 + nov + d);
  sCI01ov(s0, b.Fov, c1, No, Nv);
  sCI10ov(s1, b.Fov, c0, No, Nv);
  sCINNoo(s1, b.Foo, c1, No, Nv, 1);
  sCINNvv(s1, b.Fvv, c1, No, Nv, 1);
  sCINNovov(s1, b.ovov, c1, No, Nv, 1);
  sCI02oovv(s0, b.oovv, c2, No, Nv);
  sCI20oovv(s2, b.oovv, c0, No, Nv);
  sCI12ov(s1, b.Fov, c2, No, Nv);
  sCI21ov(s2, b.Fov, c1, No, Nv);
  sCI1Nooov(s1, b.ooov, c2, No, Nv, 2);
  sCIN1ooov(s2, b.ooov, c1, No, Nv, 2);
  sCI1Novvv(s1, b.ovvv, c2, No, Nv, 2);
  sCIN1ovvv(s2, b.ovvv, c1, No, Nv, 2);
  sCI22vv(s2, b.Fvv, c2, No, Nv);
  sCI22oo(s2, b.Foo, c2, No, Nv);
  if (d > 0) {
    doubles_oooo(s2, c2, w);
    doubles_ovov(s2, c2, w);
  }
  sCINNvvvv(s2, b.vvvv, c2, No, Nv, 2);
}

// The diagonal of H - E0 over the reference, singles and doubles by the
// Slater rules: the orbital energies, the hole-particle terms of each hole
// with each particle and, for a double, those of the hole pair and of the
// particle pair.
void sd_diagonal(double* dg, const Blocks& b) {
  const int No = b.No, Nv = b.Nv;
  const int64_t nov = static_cast<int64_t>(No) * Nv;
  auto hp = [&b, Nv](int i, int a) {
    const int64_t p = int64_t{i} * Nv + a;
    return b.ovov[packed_index(p, p)];
  };
  dg[0] = 0.0;
  for (int i = 0; i < No; ++i)
    for (int a = 0; a < Nv; ++a)
      dg[1 + int64_t{i} * Nv + a] = b.Fvv[packed_index(a, a)] - b.Foo[packed_index(i, i)] + hp(i, a);
  int64_t at = 1 + nov;
  for (int j = 1; j < No; ++j)
    for (int i = 0; i < j; ++i) {
      const int64_t ij = im_pair(i, j);
      const double holes = b.oooo[packed_index(ij, ij)] - b.Foo[packed_index(i, i)] - b.Foo[packed_index(j, j)];
      for (int bb = 1; bb < Nv; ++bb)
        for (int a = 0; a < bb; ++a, ++at) {
          const int64_t ab = im_pair(a, bb);
          dg[at] = holes + b.vvvv[packed_index(ab, ab)] + b.Fvv[packed_index(a, a)] + b.Fvv[packed_index(bb, bb)] +
                   hp(i, a) + hp(i, bb) + hp(j, a) + hp(j, bb);
        }
    }
}

void list_sd(const double* c, const Blocks& b, int64_t nov) {
  prToovv(c, b.No, b.Nv, 0, 0.01);
  prToovv(c + 1, b.No, b.Nv, 1, 0.01);
  prToovv(c + 1 + nov, b.No, b.Nv, 2, 0.01);
}

// The second-order estimate of a CIS root with the doubles, e + c2.s2: s2
// the doubles of H c (c0 its reference coefficient, none for pure singles
// c1), c2 = s2 over the denominators at e; s2 and c2 hold the d doubles.
double second_order_estimate(const Blocks& b, const double* c0, const double* c1, double e, int64_t d, double* s2,
                             double* c2) {
  clearn(s2, d);
  if (c0) sCIN2oovv(s2, b.oovv, c0, b.No, b.Nv, 2);
  sCIN1ov(s2, b.Fov, c1, b.No, b.Nv, 2);
  sCIN1ooov(s2, b.ooov, c1, b.No, b.Nv, 2);
  sCIN1ovvv(s2, b.ovvv, c1, b.No, b.Nv, 2);
  clearn(c2, d);
  sT2N(c2, s2, b.Foo, b.Fvv, b.No, b.Nv, 2, e);
  return e + dotseq(c2, s2, d);
}

}  // namespace

double EsCISDmem(const double* E0, const double* Foo, const double* Fvv, const double* Fov, const double* oooo,
                 const double* oovv, const double* ovov, const double* vvvv, const double* ooov, const double* ovvv,
                 int No, int Nv, int state, int count, int* converged) {
  const KeptChanges kept;  // the change lists of the blocks, built once for the run
  const Blocks b{Foo, Fvv, Fov, oooo, oovv, ovov, vvvv, ooov, ovvv, No, Nv};
  const int64_t nov = static_cast<int64_t>(No) * Nv;
  const int64_t d = static_cast<int64_t>(No) * (No - 1) / 2 * (static_cast<int64_t>(Nv) * (Nv - 1) / 2);
  const int64_t L = 1 + nov + d;
  double* eo = arena_alloc<double>(No + Nv);
  double* ev = eo + No;
  diagonals(eo, ev, b);

  double* tmp = arena_alloc<double>(nov * (nov + 1) / 2 + nov * nov + 2 * nov + 1);
  double *A = tmp, *V = A + nov * (nov + 1) / 2, *e = V + nov * nov, *y = e + nov;
  cis_eigen(A, V, e, y, b);
  // The diagonal of H over the whole space, for the doubles' start vectors
  // and the final check: orbital-energy differences lie far above a
  // double's own (HNO: a closed-shell double, sixth root, that the CIS
  // start vectors never reached and the check never saw).
  std::vector<double> diagonal(L);
  sd_diagonal(diagonal.data(), b);
  // The start candidates: the CIS roots and the doubles by their diagonal,
  // ascending (ties: CIS first), with the reference (0) among them, as the
  // guard takes the lowest of the whole space.
  // More than one root asked: a CIS root ranks by its second-order estimate
  // with the doubles, e_r + c2.s2 (s2 the doubles of H c_r, c2 = s2 over the
  // denominators), and the reference by its second-order energy, as the start
  // of CI(K) ranks them, since the doubles reorder the CIS roots (CS at
  // 2.15 A over UHF, state=1: the five lowest CIS roots carried lead a level
  // 0.134 Eh above the ground state, ten roots lie between, and those rose
  // from rounding one at a time, the iteration ending at its limit). One root
  // keeps the CIS order.
  const bool several = state > 0 || count > 1;
  std::vector<double> est(several ? nov : 0);
  double ref_level = 0.0;  // the reference's, by its second-order estimate alike
  if (several && d > 0) {
    std::vector<double> s2(d), c2(d);
    clearn(c2.data(), d);
    sT2N(c2.data(), oovv, Foo, Fvv, No, Nv, 2, 0.0);
    ref_level = dotseq(c2.data(), oovv, d);
    for (int64_t r = 0; r < nov; ++r)
      est[r] = second_order_estimate(b, nullptr, V + r * nov, e[r], d, s2.data(), c2.data());
  } else {
    for (int64_t r = 0; r < static_cast<int64_t>(est.size()); ++r) est[r] = e[r];
  }
  std::vector<int64_t> rank;
  rank.reserve(nov + d);
  for (int64_t k = 0; k < nov; ++k) rank.push_back(k);
  for (int64_t p = 1 + nov; p < L; ++p) rank.push_back(p);
  auto level = [&](int64_t c) { return c < nov ? (several ? est[c] : e[c]) : diagonal[c]; };
  std::stable_sort(rank.begin(), rank.end(), [&](int64_t x, int64_t z) { return level(x) < level(z); });
  int below = 0;
  while (below < nov && e[below] < 0.0) ++below;
  int64_t under = 0;
  while (under < nov + d && level(rank[under]) < ref_level) ++under;
  std::vector<double> start(L);
  for (int64_t k = 0, at = 0; k < L; ++k) start[k] = k == under ? ref_level : level(rank[at++]);
  const int asked = cisd_asked_roots(state, below, count);
  const int nr = guard_widen(start.data(), static_cast<int>(L), guard_start_count(asked, L));
  // More than one root asked: the final check also tries the start
  // candidates after those carried, up to twice as many (a degenerate level
  // whole), as the determinant CI does its model space. One root keeps the
  // products it had.
  const int nstart =
      several ? guard_widen(start.data(), static_cast<int>(L), static_cast<int>(std::min<int64_t>(2 * nr, L))) : nr;
  // Roots carried: nr, more once start candidates are tried (at most nstart).
  int nc = nr;
  // One root whose answer lies in a degenerate level keeps its pairs too (below): room for them.
  const int slots = 3 * (several ? nstart : nstart + 2 * kGuardMargin);
  double* block = arena_alloc<double>(2 * slots * L + slots * (slots + 1) / 2 + slots * slots + slots);
  double* C = block;
  double* S = C + slots * L;
  double* Hs = S + slots * L;
  double* U = Hs + slots * (slots + 1) / 2;
  double* lam = U + slots * slots;
  const DoublesWalk walk = doubles_walk(b);
  clearn(C, nr * L);
  C[0] = 1.0;
  for (int k = 1; k < nr; ++k) {
    const int64_t c = rank[k - 1];
    if (c >= nov) {
      C[k * L + c] = 1.0;
      std::printf(" E = %11.8lf: determinant %lld\n", *E0 + diagonal[c], static_cast<long long>(c));
      continue;
    }
    copyn(C + k * L + 1, V + c * nov, nov);
    std::printf(" E = %11.8lf:\n", *E0 + e[c]);
    prToovv(V + c * nov, No, Nv, 1, 0.01);
  }

  // Each determinant and each start candidate is tried once in the final check.
  std::vector<char> tried(L, 0);
  std::vector<char> tried_start(L, 0);
  // Start candidate k (0: the reference) as a vector.
  auto candidate = [&](double* x, int k) {
    clearn(x, L);
    if (k == 0) {
      x[0] = 1.0;
      return;
    }
    const int64_t c = rank[k - 1];
    if (c >= nov)
      x[c] = 1.0;
    else
      copyn(x + 1, V + c * nov, nov);
  };

  // The asked roots when the last round of start candidates was added: a
  // round past the first nstart follows only one that moved them.
  std::vector<double> at_round;
  bool open_parts = several;
  std::vector<char> modelled(L, 0);
  int models = 0;  // the model's rounds that added: kImGuardChecks at most
  const auto product = [&b, &walk, nov, d](const double* x, double* y) { sigma_sd(y, x, b, walk, nov, d); };
  std::vector<double> rot(4 * slots);
  std::vector<int> open_root(nstart, 0);
  std::vector<double> residual(nstart, 0.0);
  int m = nr, with_sigma = 0, done = 0, answer = 0;
  for (int it = 0; it < kCisdIterations && !done; ++it) {
    std::printf("\nITERATION %3d:\n", it);
    for (int k = with_sigma; k < m; ++k) {
      sigma_sd(S + k * L, C + k * L, b, walk, nov, d);
      std::printf("T:\n");
      list_sd(C + k * L, b, nov);
      std::printf("G:\n");
      list_sd(S + k * L, b, nov);
    }
    for (int i = 0; i < m; ++i)
      for (int j = 0; j <= i; ++j) Hs[packed_index(i, j)] = dotseq(C + j * L, S + i * L, L);
    std::printf("H:\n");
    prmat(Hs, m, 0, 8);
    diagm(Hs, U, lam, m);
    prvec(U, lam, m, m);
    // Two roots or more keep every pair while the slots leave room for the corrections and a collapse:
    // a collapse every iteration drops the directions of the last ones, and a root that a start missed
    // (one rising from rounding) crawled down at 0.94 a step (CS at 2.15 A, state=1). One root collapses,
    // but for an answer (the last iteration's) in a degenerate level: a guard root converging onto the
    // level stalled at a residual of 4e-3 over every collapse (triplet HCl at 2.30 A over UHF, state=0: a
    // five-fold level, the limit of 256; kept, 16 iterations).
    const bool in_level = guard_widen(lam, m, answer + 1) > answer + 1 ||
                          (answer > 0 && !(lam[answer] - lam[answer - 1] >= kGuardDegenerate));
    if ((several || in_level) && m + 2 * nc <= slots) {
      im_rotate(C, U, m, L, L, rot.data());
      im_rotate(S, U, m, L, L, rot.data());
    } else {
      for (int r = 0; r < nc; ++r) {
        double* cr = C + (m + r) * L;
        double* sr = S + (m + r) * L;
        clearn(cr, L);
        clearn(sr, L);
        for (int j = 0; j < m; ++j) {
          addn(cr, C + j * L, L, U[r * m + j]);
          addn(sr, S + j * L, L, U[r * m + j]);
        }
      }
      copyn(C, C + m * L, nc * L);
      copyn(S, S + m * L, nc * L);
      m = nc;
    }
    const int kept = m;
    with_sigma = m;
    for (int r = 0; r < nc; ++r) {
      double* R = S + m * L;
      copyn(R, S + r * L, L);
      addn(R, C + r * L, L, -lam[r]);
      const double g = std::sqrt(dotseq(R, R, L));
      std::printf(" g=%10.8lf\n", g);
      residual[r] = g;
      open_root[r] = 0;
      if (g < 1e-8) continue;
      double* x = C + m * L;
      clearn(x, L);
      sT1ov(x + 1, R + 1, eo, ev, No, Nv);
      sT2oovv(x + 1 + nov, R + 1 + nov, eo, ev, No, Nv);
      for (int j = 0; j < m; ++j) addn(x, C + j * L, L, -dotseq(C + j * L, x, L));
      const double norm = std::sqrt(dotseq(x, x, L));
      if (norm < 1e-8) continue;
      scalen(x, L, 1.0 / norm);
      open_root[r] = 1;
      ++m;
    }
    // State 0 is the root of the reference's character, state k the k-th
    // lowest of the others: where a root of another character lies below
    // it, "state=1" named the reference's root again and the lowest root
    // none (N2+ at 1.80 A over UHF: 2.7e-2 Eh below).
    int ref = 0;
    for (int r = 1; r < nc; ++r)
      if (std::fabs(C[r * L]) > std::fabs(C[ref * L])) ref = r;
    answer = state == 0 ? ref : std::min(ref >= state ? state - 1 : state, nc - 1);
    // The roots asked: the answer (state 0: from it, the roots below it are of other character) and the
    // n of "state=k n"; a guard root whose residual reaches below them may be a lower root not yet resolved.
    // A degenerate level holding the answer converges whole: its members' reference weights are any rotation's.
    const int last = std::max(guard_widen(lam, nc, answer + 1), count);
    int first = answer;
    while (first > 0 && !(lam[answer] - lam[first - 1] >= kGuardDegenerate)) --first;
    done = 1;
    for (int r = state == 0 && count <= 1 ? first : 0; r < guard_follow(lam, residual.data(), nc, last); ++r)
      if (open_root[r]) done = 0;
    if (!done) continue;
    if (kept > nc) {
      // The Ritz pairs past the roots carried make way for the check: its room counts from the roots.
      for (int j = kept; j < m; ++j) copyn(C + (nc + j - kept) * L, C + j * L, L);
      m = nc + (m - kept);
      with_sigma = nc;
    }
    // No lower root missed: a determinant below the highest root asked that
    // the roots carried hardly hold starts a direction of its own.
    const int top = std::max(answer, asked - 1);
    // Two roots or more: the model probe of the parts never reached (im_model_probe) until it adds nothing,
    // its vectors carried as roots so that they are corrected; the room leaves a collapse its slots.
    if (open_parts) {
      const int room = std::min(nstart - nc, (slots - m - nc) / 2);
      const int probed =
          im_model_probe(C, S, m, nc, L, L, diagonal, lam[top], asked + kGuardMargin, room, product, tried, modelled);
      if (probed > 0 && ++models <= kImGuardChecks) {
        m += probed;
        nc += probed;
        done = 0;
        continue;
      }
      open_parts = false;
    }
    std::vector<double> held(L, 0.0);
    for (int r = 0; r < nc; ++r) guard_hold(C + r * L, L, held.data());
    held[0] = 1.0;  // the reference starts the iteration
    for (int64_t p = 0; p < L; ++p)
      if (tried[p]) held[p] = 1.0;
    for (const int64_t p : guard_missed(diagonal.data(), held.data(), L, lam[top], 2 * nc - m)) {
      tried[p] = 1;
      double* x = C + m * L;
      clearn(x, L);
      x[p] = 1.0;
      for (int pass = 0; pass < 2; ++pass)
        for (int j = 0; j < m; ++j) addn(x, C + j * L, L, -dotseq(C + j * L, x, L));
      const double norm = std::sqrt(dotseq(x, x, L));
      if (norm < 1e-3) continue;
      scalen(x, L, 1.0 / norm);
      std::printf(" CISD: determinant %lld below root %d not held by the roots; added\n", static_cast<long long>(p),
                  top);
      ++m;
      done = 0;
    }
    if (!done || !several) continue;
    // The start candidates the roots carried hardly hold (guard_retry: at any
    // energy, as a CIS energy may lie far above its CISD root: BF3, whose
    // second root comes from the thirteenth CIS root, 0.11 Eh above it).
    // The subspace restarts from the asked roots and the guard roots that
    // leave room (guard_keep), then the candidates, then the guard roots
    // again while the candidates leave slots; the roots carried grow to hold
    // them, so that they are corrected rather than dropped at the collapse.
    // Past the first nstart, the candidates up to the retry bound (as CI(K)
    // takes its determinants: CO+ and triplet B2 from UHF, a pair or a root
    // led by a CIS root far past them, 1.4e-3 and 3.1e-2 Eh below the root
    // given), as many rounds as they take, the guard roots giving way, while
    // the round before found a lower root: a round whose candidates left the
    // asked roots where they were ends them (N2+ at 1.60 A over UHF,
    // state=5: after the round that found root 4, 158 candidates below the
    // bound, fourteen a round, each round a restart, the limit of 256).
    bool moved = at_round.size() != static_cast<size_t>(top + 1);
    for (int r = 0; r <= top && !moved; ++r)
      if (std::fabs(lam[r] - at_round[r]) > kImRoundMoved) moved = true;
    std::vector<double> lead(top + 1);
    for (int r = 0; r <= top; ++r) {
      const double* c = C + r * L;
      int64_t at = 0;
      for (int64_t p = 1; p < L; ++p)
        if (std::fabs(c[p]) > std::fabs(c[at])) at = p;
      lead[r] = diagonal[at];
    }
    const double bound = guard_retry_bound(lead.data(), lam, top + 1, lam[top]);
    std::vector<int> want;
    std::vector<double> x(L);
    const int room = nstart - guard_widen(lam, nc, top + 1);
    for (int64_t k = 0; k < L && static_cast<int>(want.size()) < room; ++k) {
      if (tried_start[k]) continue;
      if (k >= nstart && (!moved || (k == 0 ? ref_level : level(rank[k - 1])) >= bound)) break;
      candidate(x.data(), k);
      double weight = 0.0;
      for (int r = 0; r < nc; ++r) {
        const double o = dotseq(C + r * L, x.data(), L);
        weight += o * o;
      }
      const double at = k == 0 ? ref_level : level(rank[k - 1]);
      if (guard_retry(at, weight, false, top + 1, lam[top])) want.push_back(static_cast<int>(k));
    }
    if (want.empty()) continue;
    at_round.assign(lam, lam + top + 1);
    const int keep = guard_keep(lam, nc, top + 1, static_cast<int>(want.size()));
    std::vector<double> guard(C + keep * L, C + nc * L);
    m = keep;
    with_sigma = keep;
    auto add = [&](const double* v) {
      double* y = C + m * L;
      copyn(y, v, L);
      for (int pass = 0; pass < 2; ++pass)
        for (int j = 0; j < m; ++j) addn(y, C + j * L, L, -dotseq(C + j * L, y, L));
      const double norm = std::sqrt(dotseq(y, y, L));
      if (norm < 1e-3) return false;
      scalen(y, L, 1.0 / norm);
      ++m;
      return true;
    };
    for (const int k : want) {
      if (m == nstart) break;
      tried_start[k] = 1;
      candidate(x.data(), k);
      if (!add(x.data())) continue;
      std::printf(" CISD: start vector %d (%.8lf) not held by the roots; added\n", k,
                  *E0 + (k == 0 ? ref_level : level(rank[k - 1])));
      done = 0;
    }
    for (int r = keep; r < nc && m < nc; ++r) add(guard.data() + (r - keep) * L);
    nc = m;
  }
  for (int r = 0; r < nc; ++r) {
    std::printf(" E = %15.10lf\n", *E0 + lam[r]);
    list_sd(C + r * L, b, nov);
  }
  std::printf(" CISD state %d: root %d, reference weight %.6lf\n", state, answer, C[answer * L] * C[answer * L]);
  // Only the roots asked for count; the guard roots above them need not converge.
  int left = 0;
  double worst = 0.0;
  int first = answer;
  while (first > 0 && !(lam[answer] - lam[first - 1] >= kGuardDegenerate)) --first;
  for (int r = state == 0 && count <= 1 ? first : 0; r < std::max(guard_widen(lam, nc, answer + 1), count); ++r)
    if (open_root[r]) {
      if (left++ == 0) std::printf(" CISD roots not converged:");
      std::printf(" %d", r);
      if (residual[r] > worst) worst = residual[r];
    }
  if (left > 0) std::printf(" (largest residual %.1le)\n", worst);
  std::fflush(stdout);
  if (converged != nullptr) *converged = done;
  const double total = *E0 + lam[answer];
  arena_free(eo);
  return total;
}

double EsCISDTmem(const double* E0, const double* Foo, const double* Fvv, const double* Fov, const double* oooo,
                  const double* oovv, const double* ovov, const double* vvvv, const double* ooov, const double* ovvv,
                  int No, int Nv, int* converged) {
  const KeptChanges kept;  // the change lists of the blocks, built once for the run
  const int64_t nov = static_cast<int64_t>(No) * Nv;
  const int64_t d = static_cast<int64_t>(No) * (No - 1) / 2 * (static_cast<int64_t>(Nv) * (Nv - 1) / 2);
  const int64_t d3 = so_binomial(No, 3) * so_binomial(Nv, 3);
  double* block = arena_alloc<double>(2 * (nov + d + d3) + No + Nv + 1);
  double *T1 = block, *T2 = T1 + nov, *T3 = T2 + d, *G1 = T3 + d3, *G2 = G1 + nov, *G3 = G2 + d, *eo = G3 + d3,
         *ev = eo + No;
  const Blocks b{Foo, Fvv, Fov, oooo, oovv, ovov, vvvv, ooov, ovvv, No, Nv};
  diagonals(eo, ev, b);
  clearn(T1, nov + d + d3);
  sT2oovv(T2, oovv, eo, ev, No, Nv);
  std::printf("E2        = %12.8lf\n", dotseq(T2, oovv, d));
  double e = 0.0;
  int done = 0;
  for (int it = 0; it < kCisdtIterations; ++it) {
    std::printf("T:\n");
    prToovv(T1, No, Nv, 1, 0.01);
    prToovv(T2, No, Nv, 2, 0.01);
    prToovv(T3, No, Nv, 3, 0.01);
    copyn(G1, Fov, nov);
    copyn(G2, oovv, d);
    clearn(G3, d3);
    sCI11vv(G1, Fvv, T1, No, Nv);
    sCI11oo(G1, Foo, T1, No, Nv);
    sCI11ovov(G1, ovov, T1, No, Nv);
    sCI12ov(G1, Fov, T2, No, Nv);
    sCI21ov(G2, Fov, T1, No, Nv);
    sCI12ooov(G1, ooov, T2, No, Nv);
    sCI21ooov(G2, ooov, T1, No, Nv);
    sCI12ovvv(G1, ovvv, T2, No, Nv);
    sCI21ovvv(G2, ovvv, T1, No, Nv);
    sCI22vv(G2, Fvv, T2, No, Nv);
    sCI22oo(G2, Foo, T2, No, Nv);
    sCI22oooo(G2, oooo, T2, No, Nv);
    sCI22ovov(G2, ovov, T2, No, Nv);
    sCI22vvvv(G2, vvvv, T2, No, Nv);
    sCI2Noovv(G1, oovv, T3, No, Nv, 3);
    sCIN2oovv(G3, oovv, T1, No, Nv, 3);
    sCI1Nov(G2, Fov, T3, No, Nv, 3);
    sCIN1ov(G3, Fov, T2, No, Nv, 3);
    sCI1Nooov(G2, ooov, T3, No, Nv, 3);
    sCIN1ooov(G3, ooov, T2, No, Nv, 3);
    sCI1Novvv(G2, ovvv, T3, No, Nv, 3);
    sCIN1ovvv(G3, ovvv, T2, No, Nv, 3);
    sCINNoo(G3, Foo, T3, No, Nv, 3);
    sCINNvv(G3, Fvv, T3, No, Nv, 3);
    sCINNoooo(G3, oooo, T3, No, Nv, 3);
    sCINNovov(G3, ovov, T3, No, Nv, 3);
    sCINNvvvv(G3, vvvv, T3, No, Nv, 3);
    std::printf("G:\n");
    prToovv(G1, No, Nv, 1, 0.01);
    prToovv(G2, No, Nv, 2, 0.01);
    prToovv(G3, No, Nv, 3, 0.01);
    e = (dotseq(T1, Fov, nov) + dotseq(T2, oovv, d) + dotseq(T1, G1, nov) + dotseq(T2, G2, d) + dotseq(T3, G3, d3)) /
        (1.0 + dotseq(T1, T1, nov) + dotseq(T2, T2, d) + dotseq(T3, T3, d3));
    addn(G1, T1, nov, -e);
    addn(G2, T2, d, -e);
    addn(G3, T3, d3, -e);
    const double g = std::sqrt(dotseq(G1, G1, nov) + dotseq(G2, G2, d) + dotseq(G3, G3, d3));
    std::printf(" iter = %2d  E = %12.8lf  g = %10.7lf\n", it, e, g);
    std::fflush(stdout);
    if (g < 1e-8) {
      done = 1;
      break;
    }
    sT2N(T1, G1, Foo, Fvv, No, Nv, 1, 0.0);
    sT2N(T2, G2, Foo, Fvv, No, Nv, 2, 0.0);
    sT2N(T3, G3, Foo, Fvv, No, Nv, 3, 0.0);
  }
  std::printf("\n E = %15.10lf\n\n", *E0 + e);
  if (converged != nullptr) *converged = done;
  arena_free(block);
  return *E0 + e;
}

namespace {

// CI vectors over the levels 0 .. Kc: level l at off[l] of each vector.
struct Levels {
  int Kc;
  int64_t off[66];  // off[l] = X(l - 1); off[Kc + 1] = NT
  int64_t size(int l) const { return off[l + 1] - off[l]; }
};

// s (up to level L, first X(L) doubles) = (H - E0) c.
void sigma_n(double* s, const double* c, const Blocks& b, const Levels& v, int L) {
  const int No = b.No, Nv = b.Nv;
  clearn(s, v.off[L + 1]);
  for (int l = 0; l <= L; ++l) {
    double* t = s + v.off[l];
    const double* x = c + v.off[l];
    sCINNoo(t, b.Foo, x, No, Nv, l);
    sCINNvv(t, b.Fvv, x, No, Nv, l);
    sCINNoooo(t, b.oooo, x, No, Nv, l);
    sCINNovov(t, b.ovov, x, No, Nv, l);
    sCINNvvvv(t, b.vvvv, x, No, Nv, l);
    if (l >= 1) {
      const double* x1 = c + v.off[l - 1];
      sCIN1ov(t, b.Fov, x1, No, Nv, l);
      sCIN1ooov(t, b.ooov, x1, No, Nv, l);
      sCIN1ovvv(t, b.ovvv, x1, No, Nv, l);
    }
    if (l >= 2) sCIN2oovv(t, b.oovv, c + v.off[l - 2], No, Nv, l);
    if (l < L) {
      const double* x1 = c + v.off[l + 1];
      sCI1Nov(t, b.Fov, x1, No, Nv, l + 1);
      sCI1Nooov(t, b.ooov, x1, No, Nv, l + 1);
      sCI1Novvv(t, b.ovvv, x1, No, Nv, l + 1);
    }
    if (l < L - 1) sCI2Noovv(t, b.oovv, c + v.off[l + 2], No, Nv, l + 2);
  }
}

void list_levels(const double* c, const Blocks& b, const Levels& v, int L) {
  for (int l = 0; l <= L; ++l) prToovv(c + v.off[l], b.No, b.Nv, l, 0.03);
}

// The diagonal of H - E0 over the levels 0 .. L by the Slater rules, as
// sd_diagonal over the doubles: for holes H and particles P, sum f(a,a) -
// sum f(i,i) + sum <ij||ij> (pairs of H) + sum <ab||ab> (pairs of P) + the
// hole-particle terms of H times P. The corrections' orbital-energy
// differences lie far above it for the doubles, so only this one tells
// which determinants lie low.
std::vector<double> level_diagonal(const Blocks& b, const Levels& v, int L) {
  const int No = b.No, Nv = b.Nv;
  std::vector<double> dg(v.off[L + 1], 0.0);
  for (int l = 1; l <= L; ++l) {
    int32_t* holes = so_strings(No, l);
    int32_t* parts = so_strings(Nv, l);
    const int64_t nh = so_binomial(No, l), np = so_binomial(Nv, l);
    double* out = dg.data() + v.off[l];
    for (int64_t h = 0; h < nh; ++h) {
      const int32_t* hs = holes + h * l;
      double eh = 0.0;
      for (int x = 0; x < l; ++x) {
        eh -= b.Foo[packed_index(hs[x], hs[x])];
        for (int y = 0; y < x; ++y) {
          const int64_t ij = im_pair(hs[y], hs[x]);
          eh += b.oooo[packed_index(ij, ij)];
        }
      }
      for (int64_t q = 0; q < np; ++q) {
        const int32_t* ps = parts + q * l;
        double e = eh;
        for (int x = 0; x < l; ++x) {
          e += b.Fvv[packed_index(ps[x], ps[x])];
          for (int y = 0; y < x; ++y) {
            const int64_t ab = im_pair(ps[y], ps[x]);
            e += b.vvvv[packed_index(ab, ab)];
          }
          for (int y = 0; y < l; ++y) {
            const int64_t ia = int64_t{hs[y]} * Nv + ps[x];
            e += b.ovov[packed_index(ia, ia)];
          }
        }
        *out++ = e;
      }
    }
    arena_free(holes);
  }
  return dg;
}

// The CIS roots (columns of V, energies e, n1 of them) that start the level
// iteration: the asked and guard roots in CIS order, and those in the order
// of their second-order estimate at level 2, e_r + c2.s2 with s2 the doubles
// of H c_r and c2 = s2 over the denominators, since the doubles reorder the
// CIS roots (N2: a degenerate pair from CIS roots 8, 9 lies among the lowest
// six of CISD).
std::vector<int> start_roots(const double* V, const double* e, int64_t n1, int asked, const Blocks& b,
                             const Levels& v) {
  // One root (the default path) takes the lowest CIS root alone, as without a guard.
  const int carry = guard_carry_count(asked, n1);
  std::vector<double> est;
  if (v.Kc >= 2 && carry > 1) {
    const int64_t d = v.size(2);
    std::vector<double> s2(d), c2(d);
    est.resize(n1);
    for (int64_t r = 0; r < n1; ++r) {
      const double* c = V + r * n1;
      est[r] = second_order_estimate(b, c + v.off[0], c + v.off[1], e[r], d, s2.data(), c2.data());
    }
  }
  std::vector<int> roots = guard_pick(e, est.empty() ? nullptr : est.data(), static_cast<int>(n1), carry);
  if (carry == 1) im_add_reference_root(V, n1, roots);
  return roots;
}

// The start of a probe's pair at level L, vector x after the nvec of C
// (vector k at C + k stride): a single starts from the CIS root it leads
// most (column of V, energy e), extended level by level by its first-order
// coefficients as a level's start is, since its Ritz value from the
// determinant alone lay far above its root and the corrections, whose
// orbital-energy denominators miss the singles' exchange, crawled down to it
// (triplet BN CI(3)); a higher determinant starts alone. Orthonormalised
// onto C; returns 1, or 0 when nothing is left.
int probe_start(double* x, const double* C, int nvec, int64_t stride, const double* V, const double* e, int64_t n1,
                int64_t probe, const Blocks& b, const Levels& v, int L) {
  const int64_t X = v.off[L + 1];
  clearn(x, X);
  if (probe < n1) {
    int64_t r = 0;
    for (int64_t q = 1; q < n1; ++q)
      if (std::fabs(V[q * n1 + probe]) > std::fabs(V[r * n1 + probe])) r = q;
    copyn(x, V + r * n1, n1);
    for (int l = 2; l <= L; ++l) {
      double* sl = x + v.off[l];
      std::vector<double> s(v.size(l), 0.0);
      sCIN2oovv(s.data(), b.oovv, x + v.off[l - 2], b.No, b.Nv, l);
      sCIN1ov(s.data(), b.Fov, x + v.off[l - 1], b.No, b.Nv, l);
      sCIN1ooov(s.data(), b.ooov, x + v.off[l - 1], b.No, b.Nv, l);
      sCIN1ovvv(s.data(), b.ovvv, x + v.off[l - 1], b.No, b.Nv, l);
      sT2N(sl, s.data(), b.Foo, b.Fvv, b.No, b.Nv, l, e[r]);
    }
  } else {
    x[probe] = 1.0;
  }
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 0; i < nvec; ++i) addn(x, C + i * stride, X, -dotseq(C + i * stride, x, X));
  const double nrm = std::sqrt(dotseq(x, x, X));
  if (nrm < 1e-4) return 0;
  scalen(x, X, 1.0 / nrm);
  return 1;
}

}  // namespace

double EsCINmem(const double* E0, const double* Foo, const double* Fvv, const double* Fov, const double* oooo,
                const double* oovv, const double* ovov, const double* vvvv, const double* ooov, const double* ovvv,
                int No, int Nv, int K, int state, int count, int* converged) {
  const KeptChanges kept;  // the change lists of the blocks, built once for the run
  const Blocks b{Foo, Fvv, Fov, oooo, oovv, ovov, vvvv, ooov, ovvv, No, Nv};
  Levels v{};
  v.Kc = K < No ? K : No;
  if (Nv < v.Kc) v.Kc = Nv;
  const int64_t nov = static_cast<int64_t>(No) * Nv;
  const int asked = static_cast<int>(std::min<int64_t>(ci_asked_roots(state, count), nov + 1));
  std::printf("\n Configuration Interaction:\n");
  v.off[0] = 0;
  for (int l = 0; l <= v.Kc; ++l) {
    const int64_t cl = so_binomial(No, l) * so_binomial(Nv, l);
    v.off[l + 1] = v.off[l] + cl;
    if (l >= 1)
      std::printf(" N = %2d: No = %4lld, Nv = %4lld, No*Nv = %8lld\n", l, static_cast<long long>(so_binomial(No, l)),
                  static_cast<long long>(so_binomial(Nv, l)), static_cast<long long>(cl));
  }
  const int64_t NT = v.off[v.Kc + 1];
  std::printf("         NT = %8lld\n", static_cast<long long>(NT));

  // The exact eigenvectors over the reference and the singles: the start of
  // the asked roots and of the guard roots above them.
  const int64_t n1 = nov + 1;
  double* tmp = arena_alloc<double>(n1 * (n1 + 1) / 2 + n1 * n1 + n1 + n1);
  double *A = tmp, *V = A + n1 * (n1 + 1) / 2, *e = V + n1 * n1, *col = e + n1;
  for (int64_t c = 0; c < n1; ++c) {
    clearn(col, n1);
    col[c] = 1.0;
    double* y = V;  // (H - E0) e_c, all n1 elements
    clearn(y, n1);
    sCI1Nov(y, Fov, col + 1, No, Nv, 1);
    sCIN1ov(y + 1, Fov, col, No, Nv, 1);
    sCINNoo(y + 1, Foo, col + 1, No, Nv, 1);
    sCINNvv(y + 1, Fvv, col + 1, No, Nv, 1);
    sCINNovov(y + 1, ovov, col + 1, No, Nv, 1);
    for (int64_t q = 0; q <= c; ++q) A[c * (c + 1) / 2 + q] = y[q];
  }
  diagm(A, V, e, static_cast<int>(n1));
  std::printf(" E(CIS):\n");
  prmat(e, 1, 1, 0);
  prmat(e + 1, Nv, No, 0);
  const std::vector<int> roots = start_roots(V, e, n1, asked, b, v);
  const int ns = static_cast<int>(roots.size());
  const int m = 4 * ns;
  double* vectors = arena_alloc<double>(2 * m * NT);
  double* C = vectors;
  double* S = C + m * NT;
  auto Cv = [C, NT](int k) { return C + k * NT; };
  auto Sv = [S, NT](int k) { return S + k * NT; };
  double* sub = nullptr;
  for (int k = 0; k < ns; ++k) {
    copyn(Cv(k), V + roots[k] * n1, n1);
    copyn(Sv(k), V + roots[k] * n1, n1);
    scalen(Sv(k), n1, e[roots[k]]);
    std::printf("  E(%2d) = %12.8lf\n", roots[k], e[roots[k]]);
    list_levels(Cv(k), b, v, v.Kc < 1 ? v.Kc : 1);
  }
  sub = arena_alloc<double>(m * (m + 1) / 2 + m * m + 4 * m);
  double *Hs = sub, *Y = Hs + m * (m + 1) / 2, *E = Y + m * m, *Eold = E + m, *E2 = Eold + m, *g = E2 + m;
  std::vector<double> rows(4 * m);
  for (int k = 0; k < ns; ++k) E[k] = dotseq(Cv(k), Sv(k), n1);

  int done = 1;
  // Determinants the check tried, over every level: one the roots of a lower
  // level did not need is not tried again when it has the triples beside it
  // (N2 in CI(3): 108 doubles again, as many products as the level's own).
  std::vector<char> tested(NT, 0);
  // Determinants of the models that added, over every level.
  std::vector<char> opened(NT, 0);
  for (int L = 2; L <= v.Kc; ++L) {
    std::printf("\n excitation level = %2d\n", L);
    const int64_t X = v.off[L + 1];
    for (int k = 0; k < ns; ++k) {
      Eold[k] = E[k];
      double *cL = Cv(k) + v.off[L], *sL = Sv(k) + v.off[L];
      clearn(sL, v.size(L));
      sCIN2oovv(sL, oovv, Cv(k) + v.off[L - 2], No, Nv, L);
      sCIN1ov(sL, Fov, Cv(k) + v.off[L - 1], No, Nv, L);
      sCIN1ooov(sL, ooov, Cv(k) + v.off[L - 1], No, Nv, L);
      sCIN1ovvv(sL, ovvv, Cv(k) + v.off[L - 1], No, Nv, L);
      clearn(cL, v.size(L));
      sT2N(cL, sL, Foo, Fvv, No, Nv, L, E[k]);
      E2[k] = dotseq(cL, sL, v.size(L));
      const double q = dotseq(cL, cL, v.size(L));
      scalen(Cv(k), X, std::sqrt(1.0 / (1.0 + q)));
      scalen(Sv(k), X, std::sqrt(1.0 / (1.0 + q)));
      sCI2Noovv(Sv(k) + v.off[L - 2], oovv, cL, No, Nv, L);
      sCI1Nov(Sv(k) + v.off[L - 1], Fov, cL, No, Nv, L);
      sCI1Nooov(Sv(k) + v.off[L - 1], ooov, cL, No, Nv, L);
      sCI1Novvv(Sv(k) + v.off[L - 1], ovvv, cL, No, Nv, L);
      sCINNoo(sL, Foo, cL, No, Nv, L);
      sCINNvv(sL, Fvv, cL, No, Nv, L);
      sCINNoooo(sL, oooo, cL, No, Nv, L);
      sCINNovov(sL, ovov, cL, No, Nv, L);
      sCINNvvvv(sL, vvvv, cL, No, Nv, L);
      E[k] = dotseq(Cv(k), Sv(k), X);
    }
    std::printf("    E0          E2          E0+ E2      E          dE0         dE2         dE0+dE2     dE       \n");
    for (int k = 0; k < ns; ++k)
      std::printf("%12.8lf%12.8lf%12.8lf%12.8lf%12.8lf%12.8lf%12.8lf%12.8lf\n", Eold[k], E2[k], Eold[k] + E2[k], E[k],
                  Eold[k] - Eold[0], E2[k] - E2[0], (Eold[k] - Eold[0]) + E2[k] - E2[0], E[k] - E[0]);
    for (int j = 0; j < ns; ++j) {
      for (int i = 0; i < j; ++i) {
        const double dd = dotseq(Cv(i), Cv(j), X);
        addn(Cv(j), Cv(i), X, -dd);
        addn(Sv(j), Sv(i), X, -dd);
      }
      const double nrm = 1.0 / std::sqrt(dotseq(Cv(j), Cv(j), X));
      scalen(Cv(j), X, nrm);
      scalen(Sv(j), X, nrm);
    }
    int J = ns, M = ns, level_done = 0;
    // The lowest-roots check of two roots or more (one keeps the products it had).
    const std::vector<double> dg = asked > 1 ? level_diagonal(b, v, L) : std::vector<double>();
    int checks = 0;
    // Two roots or more: the model probe of the parts never reached runs at each check until it adds nothing.
    // Its unit probe of a symmetry never reached at level 2 alone; its models at every level, but past level 2
    // only over the determinants a lower level's checks or models opened, whose parts the restart to this level,
    // which carries the lowest roots alone, may have dropped (SH at 2.40 A, CI(3): the Ms = -1/2 members of the
    // four-fold ground level, opened at level 2 where they lie 0.027 Eh up, were left out, 1.7e-2 Eh).
    bool open_parts = asked > 1 && L == 2;
    bool open_models = asked > 1;
    std::vector<char> unopened;  // left out of the models past level 2
    if (L > 2 && open_models) {
      unopened.resize(X);
      for (int64_t p = 0; p < X; ++p) unopened[p] = static_cast<char>(tested[p] == 0 && opened[p] == 0);
    }
    std::vector<char> modelled(X, 0);
    int models = 0;  // its rounds that added, not counted as checks: their cap is for the determinants
    std::vector<double> at_check;  // the asked roots at the last check, model rounds included
    const auto product = [&b, &v, L](const double* x, double* y) { sigma_n(y, x, b, v, L); };
    // One root at the last level: its probes of the parts never reached.
    ImProbe probe;
    // Each check that adds determinants gives the roots a new budget of iterations.
    for (int it = 0, since = 0; since < kCiLevelIterations; ++it, ++since) {
      std::printf(" iteration %2d:\n", it);
      for (int k = 0; k < ns; ++k) Eold[k] = E[k];
      for (int bb = M; bb < J; ++bb) sigma_n(Sv(bb), Cv(bb), b, v, L);
      for (int a = 0; a < J; ++a) im_dots(Hs + a * (a + 1) / 2, C, NT, a + 1, Sv(a), X);
      diagm(Hs, Y, E, J);
      // The Ritz vectors in place.
      im_rotate(C, Y, J, NT, X, rows.data());
      im_rotate(S, Y, J, NT, X, rows.data());
      int lead = im_probe_lead(probe, C, NT, ns, J);  // the Ritz pair the probe leads
      if (lead >= 0 && J + ns + 1 > m) {
        // The roots carried and the probe's pair alone: the pairs between are of other symmetries, and a restart
        // to the lowest pairs every product left the probe's root crawling down (triplet BN CI(3)).
        if (lead != ns) {
          copyn(Cv(ns), Cv(lead), X);
          copyn(Sv(ns), Sv(lead), X);
          E[ns] = E[lead];
          lead = ns;
        }
        M = ns + 1;
      } else {
        M = J + ns <= m ? J : m - ns;
      }
      J = M;
      // After a check has added determinants, the pairs past the roots carried too: the Ritz value of an added
      // determinant lies far above its root (triplet B2 CI(3): a triple of diagonal -0.089 leads a root at
      // -0.140, above the twelve roots carried at -0.116 until corrected, and was never corrected).
      const int pairs = checks > 0 || models > 0 ? M : ns;
      for (int k = 0; k < pairs; ++k) {
        double* r = Sv(J);
        copyn(r, Sv(k), X);
        addn(r, Cv(k), X, -E[k]);
        g[k] = std::sqrt(dotseq(r, r, X));
      }
      // Corrected: the asked roots, a guard root whose residual reaches below them and, after a check, a pair past
      // the roots carried whose interval reaches below them (guard_watch), while there is room.
      const int follow = guard_follow(E, g, ns, asked);
      // The probe's pair corrected unconditionally a few times; the watch rule judges it then.
      const bool push = im_probe_push(probe, lead, E, g);
      std::vector<int> fix = im_corrected(E, g, ns, pairs, asked, kCiLevelResidual, m - J - follow - push);
      if (push && std::find(fix.begin(), fix.end(), lead) == fix.end()) fix.push_back(lead);
      for (const int k : fix) {
        if (g[k] < kCiLevelResidual) continue;
        double* r = Sv(J);
        copyn(r, Sv(k), X);
        addn(r, Cv(k), X, -E[k]);
        double* x = Cv(J);
        clearn(x, X);
        for (int l = 1; l <= L; ++l) sT2N(x + v.off[l], r + v.off[l], Foo, Fvv, No, Nv, l, E[k]);
        scalen(x, X, 1.0 / std::sqrt(dotseq(x, x, X)));
        for (int i = 0; i < J; ++i) addn(x, Cv(i), X, -dotseq(Cv(i), x, X));
        const double nrm = std::sqrt(dotseq(x, x, X));
        if (nrm < 1e-4) continue;
        scalen(x, X, 1.0 / nrm);
        ++J;
      }
      std::printf("    E          dE           g       \n");
      for (int k = 0; k < ns; ++k) std::printf("%12.8lf%12.8lf%12.8lf\n", E[k], E[k] - Eold[k], g[k]);
      std::fflush(stdout);
      // The asked roots decide; the guard roots only keep the lower ones in reach, except that for two roots or
      // more one whose residual reaches below them decides too: a root that a check's determinants open lies far
      // above its value at first, among the guard roots (CH3+ UCI(2), state=16).
      // After a probe the carried pairs whose interval reaches below the root decide too: the probe's root may
      // pass below the reference's guard root and stand there unconverged (triplet BN CI(3)).
      int open = 0;
      for (int k = 0; k < (asked > 1 || probe.probes > 0 ? follow : asked); ++k) open += !(g[k] < kCiLevelResidual);
      open += static_cast<int>(fix.size()) - follow;
      if (J == M || open == 0) {
        // Until a check adds nothing: the roots found may move the bound, and
        // a batch may not hold every determinant below it. Past the first
        // checks, one that still adds keeps the roots carried alone to take
        // more determinants; the cap reached with some left ends the run.
        int added = 0, model_added = 0;
        if (asked == 1 && L == v.Kc) {
          if (probe.dg.empty()) probe.dg = level_diagonal(b, v, L);
          if (im_probe_next(probe, C, S, J, NT, X, E, tested) >= 0)
            added = probe_start(Cv(J), C, J, NT, V, e, n1, probe.det, b, v, L);
          if (added > 0)
            std::printf(" guard: probe determinant %lld (diagonal %12.8lf) added\n", static_cast<long long>(probe.det),
                        probe.dg[probe.det]);
        } else if (asked > 1 && checks < kImGuardCheckLimit) {
          // Room for the corrections of the roots carried too, so that the next restart drops none of them.
          const bool raised = checks >= kImGuardChecks;
          // Past the first kImGuardChecks, a check follows only one that moved an asked root, as CISD's rounds of
          // start candidates do: triplet CHCl CI(2), state=6, found every root at its first checks, and the bound,
          // 1.15 Eh as the Ms = -1 root lies 0.38 Eh below its leading diagonal, left 286 determinants to try
          // sixteen a check, none moving a root, into the cap.
          bool moved = at_check.empty();
          for (int k = 0; k < asked && !moved; ++k) moved = std::fabs(E[k] - at_check[k]) > kImRoundMoved;
          at_check.assign(E, E + asked);
          if (raised) J = M = ns;
          if (open_models && models < kImGuardChecks)
            added = im_model_probe(C, S, J, M, NT, X, dg, E[asked - 1], asked + kGuardMargin, m - J, product,
                                   L == 2 ? tested : unopened, modelled);
          model_added = added;
          models += model_added > 0;
          if (added == 0 && (moved || !raised)) {
            added = im_add_missed(C, S, J, ns, raised ? m - ns : m, NT, X, E, asked, dg, open_parts, tested);
            open_parts = open_models = false;
          }
        } else if (asked > 1) {
          im_stop_at_check_cap("CI", K, L, C, ns, NT, X, E, asked, dg, tested);
        }
        if (model_added == 0) ++checks;
        if (added == 0) {
          level_done = 1;
          break;
        }
        J += added;
        since = 0;
      }
    }
    for (int64_t p = 0; p < X; ++p) opened[p] = static_cast<char>(opened[p] | modelled[p]);
    if (!level_done) done = 0;
    for (int k = 0; k < asked; ++k) {
      std::printf("   E = %15.10lf, dE = %13.10lf\n", E[k] + *E0, E[k] - E[0]);
      list_levels(Cv(k), b, v, L);
    }
    if (!level_done) im_name_open("CI", K, L, g, asked, kCiLevelResidual);
    std::fflush(stdout);
  }
  if (done) std::printf(" CI(%d) state %d: root %d of the %d asked\n", K, state, state, asked);
  if (converged != nullptr) *converged = done;
  const double total = *E0 + E[state];
  arena_free(tmp);
  return total;
}

}  // namespace qv
