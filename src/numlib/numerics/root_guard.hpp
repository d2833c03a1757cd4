// The lowest-roots guard of the iterative eigen-solvers of the multi-root
// words: one rule for how many start vectors n roots take and which, for
// the check that no lower root was missed, for the order of the roots and
// for keeping a degenerate set whole. Local, no messages, no records: the
// solvers keep their vectors where they keep them and ask here.
//
// Why: a subspace iteration never leaves the symmetry of its start vectors
// (the matrix and a diagonal preconditioner both commute with it), so n
// unit vectors at the n smallest diagonal elements miss every root of a
// symmetry none of them has. The rule: more start vectors than roots, the
// lowest of every symmetry class the caller knows, and at convergence the
// configurations of low diagonal that the space does not hold are added
// and the iteration goes on, as is the lowest configuration of any part
// of the space the iteration never reached (a symmetry no start vector
// has: its roots may lie below every diagonal element of their own, where
// no diagonal test sees them). The diagonal check is rigorous where the caller's
// diagonal is the matrix's own: if e_p is orthogonal to the n - 1 lowest
// converged eigenvectors and A(p, p) < w[n-1], the span of those and e_p
// has n Ritz values below w[n-1], so a root below it was missed.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace qv {

// Start vectors beyond the roots asked, at least (then one per two roots).
constexpr int kGuardMargin = 4;
// A configuration whose weight in an orthonormal space is below this is not held by it,
constexpr double kGuardHeld = 0.5;
// The least square norm outside the trial space of a model vector that proves a lower
// root (guard_model_probe) for it to be appended: well above the rounding of two passes.
constexpr double kGuardProven = 1e-8;
// and below this one (summed over the vectors and their products) not reached at all: a symmetry
// never reached has zeros there or the rounding of the orbitals' symmetry (1e-15 seen), one
// reached 1e-10 and more.
constexpr double kGuardReached = 1.0e-12;
// Hartree: roots closer than this belong to one degenerate set.
constexpr double kGuardDegenerate = 1.0e-5;

// Number of start vectors for n roots among dim configurations:
// min(dim, n + max(kGuardMargin, n / 2)); 0 for n <= 0.
int guard_start_count(int n, int64_t dim);

// Roots a solver whose products dominate its cost carries for n asked:
// guard_start_count(n, dim), but n = 1 alone (a ground state, the default
// path, keeps the products it had without a guard; its final check with
// guard_missed still sees a lower root whose diagonal lies below it).
int guard_carry_count(int n, int64_t dim);

// The count start configurations (unit vectors) among dim with diagonal d:
// the lowest of each symmetry class sym[p] (sym null: one class) while the
// count allows, the rest the lowest of d overall; returned in ascending d
// (ties: the first position). count is clipped to dim.
std::vector<int64_t> guard_start(const double* d, const int* sym, int64_t dim, int count);

// Roots to solve for so that the n asked keep a degenerate set whole: the
// smallest m >= n with w[m] - w[m-1] >= tol, or nw when the set reaches the
// end of the nw ascending roots w known.
int guard_widen(const double* w, int nw, int n, double tol = kGuardDegenerate);

// The next batch of a check's candidates: whole levels from the front of
// `next` (diagonals `next_e`, ascending), until at least `want` are taken
// (at least one level); taken off both.
std::vector<int64_t> guard_next_levels(std::vector<int64_t>& next, std::vector<double>& next_e, int want);

// Roots the check that no lower root was missed follows for n asked among
// the nw ascending roots w: the degenerate levels holding the n, then
// max(kGuardMargin, n / 2) more levels, each whole, as long as they end
// within the first `most`; never fewer than guard_widen(w, nw,
// guard_start_count(n, nw)). The margin counts levels, not roots: over spin
// orbitals one state is up to six roots (a triplet's components of a
// degenerate pair), so a margin of roots may not reach past the next state,
// and correlation moves states farther than that. Every check that no lower
// root was missed takes its margin here, so that all words follow one rule.
int guard_check_count(const double* w, int nw, int n, int most, double tol = kGuardDegenerate);

// Marks take[p] = 1 at the positions of the carry lowest of the n estimates
// est (any order), widened by guard_widen over them in ascending order so
// that a degenerate set is taken whole; ties keep their positions' order.
void guard_mark_lowest(const double* est, int n, int carry, char* take);

// The start roots of a level-by-level iteration among n exact roots e
// (ascending) of its first levels: the carry lowest by e and, with est (the
// estimates of the same roots at the next level; null: none), the carry
// lowest by est, each widened by guard_widen; ascending positions.
std::vector<int> guard_pick(const double* e, const double* est, int n, int carry);

// Roots to follow so that no Ritz pair above the n asked hides a root
// below the n-th: the interval theta[k] +- r[k] (r the residual 2-norm)
// holds an eigenvalue, so a pair k >= n with theta[k] - r[k] < theta[n-1]
// may be a lower root the iteration has not resolved yet (the Ritz value of
// a root whose vector the space holds poorly lies far above it). Returns
// one past the last such k of the nw pairs known (ascending), or n.
int guard_follow(const double* theta, const double* r, int nw, int n);

// A probe's roots are followed until their residuals fall below this: a
// part's lowest root may lie far below the first Ritz value's interval.
constexpr double kGuardChase = 1e-3;
// The count to follow (at least `follow`) while *chasing: one past the last
// of the nw residuals r above kGuardChase; *chasing ends once none is.
int guard_chase(const double* r, int nw, int follow, bool* chasing);

// The pairs to correct while the n roots stand: of the nw pairs (theta
// ascending, r the residual 2-norms), those k >= n with r[k] > tol and
// theta[k] - r[k] < theta[n-1], the lowest lower ends first, at most max.
// Every pair counts, not only the next ones: the pair of a symmetry just
// reached may lie far up with a wide interval.
std::vector<int> guard_watch(const double* theta, const double* r, int nw, int n, double tol, int max);

// Sorts the n roots w ascending in place (stable) and gives order[k] = the
// old index of the root now at k, for the caller to move its vectors.
void guard_order(double* w, int* order, int n);

// held[p] += b[p]^2 for one vector of an orthonormal space of dimension
// dim: after every vector, held[p] is the weight of e_p in the space.
void guard_hold(const double* b, int64_t dim, double* held);

// The shift by which a diagonal estimate d may lie above the matrix's own
// diagonal a, from m configurations where both are known: max(0, max(d - a)).
double guard_shift(const double* d, const double* a, int m);

// The configurations the final check adds: positions p with held[p] <
// kGuardHeld and d[p] < bound (the n-th root plus the shift of the
// estimate), ascending in d, at most max of them. Empty: no lower root missed.
std::vector<int64_t> guard_missed(const double* d, const double* held, int64_t dim, double bound, int max);

// Hartree: the least margin by which the retry reaches above the n-th root (guard_retry_bound),
constexpr double kGuardBelow = 0.12;
// and the safety factor on the most a found root lies below its leading diagonal.
constexpr double kGuardBeyond = 2.0;

// The bound of the configurations a converged solver tries once more when
// its check adds nothing: a root may lie below every diagonal element of
// its own configurations, where no diagonal test up to the n-th root sees
// it, by about as much as the roots found lie below theirs. top (the n-th
// root) plus the larger of kGuardBelow and kGuardBeyond times the most a
// found root lies below the diagonal of its leading configuration
// (lead[r] - w[r] over the n roots w); CIS's retry and the configuration-list
// CI's final check both take it. Measured: the skipped root lay up to
// 1.8 times the found roots' largest distance below its own (CH2F2's fourth
// singlet in 6-31G, 0.098 Eh against 0.055, in a symmetry whose one start
// vector was never corrected; P2's configuration-list pair 0.126 against
// 0.225), and the configuration that reaches it up to 0.101 Eh above the
// n-th root; the floor keeps 0.02 Eh beyond CH2F2's 0.093.
double guard_retry_bound(const double* lead, const double* w, int n, double top);

// Whether the final check tries a start vector once more: one not tried
// before whose weight `held` in the roots carried is below kGuardHeld; for one
// root asked only below the root (top), for more at any energy, since a start
// vector's energy may lie far above the root it leads to (BF3 in STO-3G:
// 0.1 Eh, more than the spread of the asked roots).
inline bool guard_retry(double start, double held, bool tried, int asked, double top) {
  return !tried && held < kGuardHeld && (asked > 1 || start < top);
}

// The roots a subspace restarting for `want` start vectors keeps of the nw
// carried (w ascending): the asked ones, a degenerate set whole, and as many
// guard roots above them as leave room, so that the start vectors, whose
// Ritz values lie above the converged guard roots, are among those carried.
inline int guard_keep(const double* w, int nw, int asked, int want) {
  const int guarded = nw - want;
  const int held = guard_widen(w, nw, asked);
  return held > guarded ? held : guarded;
}

// The configuration that opens a part of the space never reached: the
// lowest d[p] with reach[p] < kGuardReached, reach the weights (by
// guard_hold) of the trial vectors and of their products, which have every
// symmetry the iteration reached; -1 when every one is reached.
// Each added probe reaches its whole symmetry, so a solver adds one at a
// time, at convergence, until none is left: at most one per symmetry.
int64_t guard_probe(const double* d, const double* reach, int64_t dim);

// The configurations a converged solver adds, at most room of them: those
// of guard_missed below bound, then probes (guard_probe) in what is left,
// the lowest unreached ones (they may share one symmetry, but one batch
// holds them all). Each comes once: a missed one counts as reached, so no
// probe repeats it. held and reach: the weights by guard_hold as those two
// read them (reach is not changed).
std::vector<int64_t> guard_add(const double* d, const double* held, const double* reach, int64_t dim, double bound,
                               int room);

// The model-space probe of the parts of the space converged roots lack (a
// symmetry or spin-flip parity no start vector had: the Ms = 0 triplet of a
// symmetry whose starts held only its singlets, a singlet led by
// determinants of another symmetry). Unit starts at the lowest diagonal
// elements miss such a root, and it lies below its own diagonal by its
// correlation, where no diagonal test sees it. The solver gives H over M
// orthonormal model vectors of low diagonal (packed A, destroyed) and the
// method's parts below; the probe takes the nx lowest model eigenvectors x
// (theta ascending), y = H x from the model's couplings (no product over
// the space), and keeps one whose interval theta - |y - theta x| reaches
// below the last root wn (an eigenvalue lies in theta +- |r|), of which the
// trial space holds less than kGuardHeld: made orthonormal to it and
// appended, at most room. Two choices of the model's owner: whole, the
// model diagonalised whole, never by Davidson's method, whose unit starts at
// the model's lowest diagonals keep to their symmetry (a model of single
// determinants); proves_lower, for one root: a model vector whose whole
// interval lies below the root (theta + |r| < wn) proves a lower eigenvalue,
// and is appended however much of it the space holds, its part outside the
// space above kGuardProven (the space may hold most of the lower root in
// directions of high energy, its Ritz values never reaching it: triplet HNC
// at N-C 1.70 A, 95 %).
// Returns how many were appended; 0: no lower part. Master only. (Solvers
// whose H x of a model vector costs a product over the space, the
// determinant CI and the configuration-list CI, take their model's vectors
// that the space hardly holds without the interval and carry each as a root
// until its residual is small: the interval of a first Ritz pair bounds an
// eigenvalue, not the lowest of its part.)
struct GuardModel {
  // x = sum_i u[i] v_i and y = H x over the dim positions, from couplings alone.
  std::function<void(const double* u, double* x, double* y)> expand;
  // x made orthogonal in place to the trial space and the added vectors before it.
  std::function<void(double* x, int added)> project;
  // The normalised x appended as the added-th new trial vector (theta, |r| for a line).
  std::function<void(const double* x, int added, double theta, double r)> append;
  bool whole = false;
  bool proves_lower = false;
};
int guard_model_probe(double* A, int M, int64_t dim, int nx, double wn, int room, const GuardModel& model);

}  // namespace qv
