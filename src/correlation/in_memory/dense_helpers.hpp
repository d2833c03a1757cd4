// Small dense helpers the in-memory methods share: packed indices, packed
// symmetric products and traces, the one-process check of the path, the
// reference's start root of a level iteration.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

// Strict pair index of p < q: q(q-1)/2 + p.
inline int64_t im_pair(int64_t p, int64_t q) { return q * (q - 1) / 2 + p; }

// y (n) = P x, P packed symmetric of order n.
void im_symv(double* y, const double* P, const double* x, int n);
// sum over all (p, q) of A_pq B_pq, A and B packed symmetric of order n.
double im_trace(const double* A, const double* B, int n);
// D (packed) = sum over the m vectors of C (n values each) of c c^T.
void im_density(double* D, const double* C, int n, int m);
// G (packed, order m) = U^T P U over the m vectors of U (n values each).
void im_congruence(double* G, const double* P, const double* U, double* scratch, int n, int m);
// Stops on every process, with one line naming the path and the count,
// when more than one process runs: the in-memory path is one process's.
void im_one_process(const char* path);
// One root of a level iteration adds to its start roots (ascending indices)
// the CIS root the reference leads, of the n1 columns of V (n1 values each,
// the reference's coefficient first), when that is another: the iteration
// keeps the spin of its start roots, so from a triplet below an unstable
// reference the ground state is never reached (singlet CH2 over UHF
// orbitals: the triplet came out 1e-3 above it).
void im_add_reference_root(const double* V, int64_t n1, std::vector<int>& roots);

// The Ritz vectors in place over the first n elements of the m vectors of
// V (vector k at V + k stride): element p of vector c becomes the sum over
// i of U[c m + i] V[i stride + p], its terms added in ascending i from
// zero, as one element at a time gives. Four elements side by side and four
// vectors at once keep every sum's order (no contraction), so the bits are
// those of the plain loop on every instruction set. rows: scratch of 4 m.
void im_rotate(double* V, const double* U, int m, int64_t stride, int64_t n, double* rows);
// out[c] = the dot product of vector c of V (at V + c stride) with y over n
// elements, for c < m: the terms added in ascending order from zero, as
// dotseq adds them, four sums at once so that none waits on another's.
void im_dots(double* out, const double* V, int64_t stride, int m, const double* y, int64_t n);

// The lowest-roots guard at convergence of the in-memory CI words
// (numlib/numerics/root_guard.hpp, guard_add over the true diagonal dg): the
// determinants the held roots carried hardly hold whose diagonal lies below
// the retry bound of the asked roots (guard_retry_bound: a root may lie below
// every diagonal element of its own determinants by about as much as the
// roots found lie below theirs) and, with probe, the lowest of a part of the
// space never reached; each tried once over the levels (tested), as unit
// vectors over the first X elements (vector k at C + k stride) orthogonalised
// onto C after the nvec, at most up to room_end vectors; returns how many.
// Held by the roots, not by the whole subspace, whose corrections hold a part
// of most low determinants (CH3+ UCI(2), state=20: a pair skipped whose
// leading determinants the subspace held 0.6). Probes only in the first check
// of a level: a restart may drop a probed symmetry's weight below the test,
// and probes would go on (N2).
// The pairs a level's iteration corrects, of the pairs known (E and the
// residual norms g, ascending): the asked ones and a guard root of the
// carried whose residual reaches below them (guard_follow), then, the
// lowest lower ends first, the pairs past the carried whose interval reaches
// below the asked ones with a residual above tol (guard_watch), at most room
// of those: a check's determinant whose Ritz value lies past the roots
// carried is corrected on to its root (triplet B2, CI(3), state=6).
std::vector<int> im_corrected(const double* E, const double* g, int carried, int pairs, int asked, double tol,
                              int room);

int im_add_missed(double* C, const double* S, int nvec, int held, int room_end, int64_t stride, int64_t X,
                  const double* w, int asked, const std::vector<double>& dg, bool probe, std::vector<char>& tested);
// The model probe of the parts of the space the first `reached` vectors of C
// and their products S (vector k at C + k stride, X elements) never reached (reach
// below kGuardReached: a spin-flip part no start vector has, the Ms = -1
// determinants of an Ms = 1 reference, two electrons flipped), for two
// roots or more at a check: the guard's model probe (guard_model_probe,
// diagonalised whole, as single determinants keep to their symmetry under
// Davidson's method) over the kImModel unreached determinants of lowest
// true diagonal dg not left out (tested: those a check tried; CI(K) past
// level 2 leaves out all but those a lower level opened) nor in a model that added
// (modelled, marked here: a restart dropped a probe's vector and the same
// model root came again, BF3 CISD six times), H over them from `product`
// (y = H x over the X elements) of each, and of the nx lowest model vectors,
// those whose interval reaches below wn appended after the nvec (made
// orthonormal to them), at most room; returns how many. A unit probe at the lowest such determinant
// missed the root: triplet CHCl CI(2) and CISD, the Ms = -1 part's lowest
// root lies 0.38 Eh below its lowest diagonal and 0.026 Eh below the
// highest of three roots asked, the unit's interval not reaching them.
int im_model_probe(double* C, const double* S, int nvec, int reached, int64_t stride, int64_t X,
                   const std::vector<double>& dg, double wn, int nx, int room,
                   const std::function<void(const double*, double*)>& product, const std::vector<char>& tested,
                   std::vector<char>& modelled);
// Determinants of the model of im_model_probe, at most: each costs a product.
inline constexpr int kImModel = 16;

// The probes of one root at its last level (the default path carries no
// guard roots), one at each convergence: the lowest determinant of a part of
// the space its vectors never reached, while that determinant's true
// diagonal lies below the retry bound of the root (guard_retry_bound, as the
// checks of two roots or more take their determinants: a root may lie below
// its leading determinant by about as much as the root found lies below
// its own), in ascending order of that diagonal, so at most one for each
// part. Triplet BN CI(3): the lower root's part was the third probed, the
// lowest unreached singles' diagonals 0.031, 0.052, 0.092 Eh below the
// bound 0.106. The pair a probe starts is corrected unconditionally up to
// kImProbeCorrections times, so that its Ritz value, far above its root at
// first, comes down to where the watch rule (guard_watch) judges it.
struct ImProbe {
  std::vector<double> dg;     // the true diagonal of the level, made by the driver at the first probe
  std::vector<double> reach;  // the weights reached over the level's probes: restarts drop earlier probes' pairs
  int probes = 0;             // probes made at this level
  int64_t det = -1;           // the last probe's determinant, -1 none
  int fixes = 0;              // unconditional corrections its pair has left
  double last = 0.0;          // its pair's Ritz value at the last iteration
};
inline constexpr int kImProbeCorrections = 3;
// The next probe (see ImProbe) of the nvec vectors of C and their products S
// (vector k at C + k stride, X elements), w[0] the root (relative to the
// reference, as p.dg), each determinant tried once over the levels
// (tested); -1 when no part left unreached has its lowest determinant below
// the bound. Sets p.det and p.fixes, counts the probe.
int64_t im_probe_next(ImProbe& p, const double* C, const double* S, int nvec, int64_t stride, int64_t X,
                      const double* w, std::vector<char>& tested);
// The Ritz pair the last probe leads among the pairs from .. to - 1 of C
// (ascending): the lowest whose coefficient at its determinant is at least
// kImProbeShare, -1 when none is (the pair has become a root of its part led
// by another determinant). The lowest, not the largest coefficient: a
// correction mixes the part's lower determinants into the pair coming down,
// and a pair far up held more of the probe's (triplet C2 CI(3): the pair kept
// lay at +0.50 Eh and the one coming down was dropped; its root lies 1.3e-2
// Eh below the root given).
int im_probe_lead(const ImProbe& p, const double* C, int64_t stride, int from, int to);
inline constexpr double kImProbeShare = 0.3;
// Whether the probe's pair `lead` (-1: none) is corrected unconditionally
// this iteration (Ritz values E, residual norms g, E[0] the root): until
// its corrections are spent or its interval lies clearly above the root
// (one more drop of the last one's size would not reach below it).
bool im_probe_push(ImProbe& p, int lead, const double* E, const double* g);
// The roots CI(K) and UCI(K) solve for "state=k n": states 0 to k and at least n of them.
inline int ci_asked_roots(int state, int count) { return state + 1 > count ? state + 1 : count; }
// Names the roots asked (of the first `asked` residual norms g, ascending) left above tol when a level of
// the CI word prefix(K) ends at its iteration limit, with the largest residual.
void im_name_open(const char* prefix, int K, int L, const double* g, int asked, double tol);

// Checks of one level at the batch the subspace has room for, at most: each
// tries determinants not tried before, so the rounds end by themselves; this
// bounds their cost.
inline constexpr int kImGuardChecks = 8;
// Then, while a check still adds and the one before moved an asked root,
// checks whose batch is the room over the roots carried and their
// corrections (the other Ritz pairs dropped first, so that the restart after
// it drops none of the batch), up to this many in all: the first batches may
// not reach the bound (triplet B2, CI(3), state=6: 85 determinants below it
// untried after eight checks of twelve).
inline constexpr int kImGuardCheckLimit = 16;
// The checks of a level ended by their cap (kImGuardCheckLimit): stops the
// run with one line, naming the word (prefix "CI" or "UCI", K), the level and
// how many determinants below the retry bound the first held roots of C
// (vector k at C + k stride, X elements) hardly hold and no check tried, when
// any are left: a root asked for may be missed below them.
void im_stop_at_check_cap(const char* prefix, int K, int L, const double* C, int held, int64_t stride, int64_t X,
                          const double* w, int asked, const std::vector<double>& dg, const std::vector<char>& tested);

}  // namespace qv
