// CIS on the stored integrals: the eigenvalue iterations, the state
// densities with the orbital response, the state-weighted density and the
// report, all the vector work on the master, the two-electron matrices of
// every pass in one collective build.
//
// The operator: A b = Delta o b + C_v^T G[T(b)] C_o with T(b) = C_v b C_o^T
// and Delta(ai) = e_a - e_i; closed shell G = 2J - K (singlets, A(ai, bj) =
// delta (e_a - e_i) + 2 (ai|bj) - (ab|ij)), unrestricted G^s = J[T^a + T^b]
// - K[T^s]. The response A' z = -L with A' z = Delta o z + C_v^T G[D(z)]
// C_o, D(z) = C_v z C_o^T + its transpose. Both are solved by subspace
// passes that end in one pass over the collapsed vectors, so the printed
// energies and residuals belong to the vectors that are kept.
//
// The eigenvalue passes are guarded (numlib/numerics/root_guard.hpp): a
// subspace iteration keeps to the symmetries of its start vectors, so they
// start from more unit vectors than roots, converge the roots asked widened
// over a degenerate set, then correct the pairs above whose intervals reach
// below the n-th root and add the configurations the guard's check names,
// before the roots stand. The check reads the matrix's own diagonal (one
// build over the occupied orbitals' densities): on the orbital-energy
// differences with a shift taken over the start vectors it could pass over
// a configuration whose (aa|ii) exceeds every start vector's. When the
// check adds nothing, the configurations the roots hardly hold up to the
// guard's retry bound above the n-th root are tried once each: CH2F2's
// fourth singlet (6-31G) has one start vector in its symmetry, 11 -> 14,
// whose Ritz pair's interval never reached below the fourth root, so it
// was never corrected and the space held none of the root's leading pair
// (1e-12), which lies 0.098 hartree above the root: no test up to the
// n-th root sees it. The same
// diagonal preconditions the eigenvalue passes (formaldehyde cc-pVDZ, six
// states: 59 passes to 36 with separate spins, 19 to 20 closed shell), and
// the response's own diagonal the response passes (8 to 7, 9 to 8); the
// start vectors stay at the smallest differences, since those at the
// smallest elements left one of N2's pairs out with separate spins.
//
// Tests: tests/decks/cis_water*.in (singlets of water against a peer's CIS,
// the transition moment from the peer's oscillator strength, the refusals),
// tests/decks/correlation/cis_formaldehyde_*.in (the roots a start from n
// unit vectors skipped, against a full diagonalisation, and the gradient of
// the third of them), cis_lowest_roots.py (n = 1..6 on five molecules
// against the whole spectrum).
#include "correlation/conventional/cis_driver.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "correlation/conventional/cis_subspace.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/root_guard.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"
#include "scf/kernels/stored_fock.hpp"

namespace qv {

namespace {

using Vec = std::vector<double>;

// Restarts of a full subspace before the iteration gives up.
constexpr int kRestarts = 8;
// A new vector shorter than this fraction of the threshold is dropped.
constexpr double kDropFraction = 0.01;
// A new vector left with less than this fraction of its length after one
// pass is projected again, and dropped below the second fraction.
constexpr double kReorthogonalise = 1e-3;
constexpr double kNullFraction = 1e-10;
// Weight of the cumulative square of the listed coefficients of a state.
constexpr double kListedWeight = 0.99;
// Hartree to wavenumbers (cm^-1) of the report, and nm per cm^-1.
constexpr double kHartreeToWavenumber = 219474.6;
constexpr double kNmPerWavenumber = 1.0e7;
constexpr double kSqrtHalf = 0.7071067811865476;

// Timers of the method.
constexpr char kTimeCis[] = "CI-Singles";
constexpr char kTimeIntegrals[] = "Integral Transformation";
constexpr char kTimeFock[] = "Fock Matrix";
constexpr char kTimeMultiply[] = "Matrix Multiply";

// One spin block of the excitation vectors: no occupied and nv virtual
// orbitals of C (N x N) with energies e, at offset `at` of a vector; its
// records of transition densities, two-electron matrices, difference
// densities, energy-weighted terms and response densities.
struct Block {
  int no = 0, nv = 0;
  int64_t at = 0;
  const double* C = nullptr;
  const double* e = nullptr;
  const char *T, *F, *DN, *W, *DX;
  const double* Co() const { return C; }
  const double* Cv(int N) const { return C + int64_t{N} * no; }
};

struct Cis {
  const char* integrals;
  int N = 0;
  bool closed = true;
  int64_t nvo = 0, nn = 0, np = 0;
  int nroots = 0, maxsub = 0, batch = 0;
  double tau = 0.0;
  // delta: e_a - e_i (the products' diagonal part, the start vectors'
  // choice); own: the matrix's own diagonal (the guard's check); scale and
  // relax: the preconditioners of the eigenvalue and response passes.
  Vec Ca, Cb, ea, eb, delta, own, scale, relax;
  std::vector<Block> blocks;
  const char *TCIS, *YCIS, *XCIS, *TCISM, *YCISM;
};

void read_slot(const char* name, int64_t slot, int64_t len, double* v) { disk_read(name, 8 * slot * len, v, 8 * len); }
void write_slot(const char* name, int64_t slot, int64_t len, const double* v) {
  disk_write(name, 8 * slot * len, v, 8 * len);
}

// T = C_v X C_o^T (N x N) of the block's part X of a vector.
void transition(const Cis& c, const Block& s, const double* X, double* T) {
  Vec tmp(int64_t{c.N} * s.no);
  mulmm(s.Cv(c.N), X, tmp.data(), c.N, s.nv, s.no, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
  mulmm(tmp.data(), s.Co(), T, c.N, s.no, c.N, 1.0, 0.0, kStoreFull, kStoreTransposed, kStoreFull);
}

// out (nv x no) = beta out + C_v^T G C_o, G full or packed (code).
void project(const Cis& c, const Block& s, const double* G, int code, double* out, double beta) {
  Vec tmp(int64_t{c.N} * s.no);
  mulmm(G, s.Co(), tmp.data(), c.N, c.N, s.no, 1.0, 0.0, code, kStoreFull, kStoreFull);
  mulmm(s.Cv(c.N), tmp.data(), out, s.nv, c.N, s.no, 1.0, beta, kStoreTransposed, kStoreFull, kStoreFull);
}

// P (packed) = alpha (A + A^T) of the full N x N A, added when add is set.
void pack_symmetric(const double* A, double* P, int N, double alpha, bool add) {
  for (int64_t mu = 0; mu < N; ++mu)
    for (int64_t nu = 0; nu <= mu; ++nu) {
      const double x = alpha * (A[mu + N * nu] + A[nu + N * mu]);
      P[packed_size(mu) + nu] = add ? P[packed_size(mu) + nu] + x : x;
    }
}

// P (packed) += alpha B M B^T for the n columns of B (N x n), M n x n symmetric.
void add_congruence(double* P, const double* B, const double* M, int n, int N, double alpha) {
  if (n <= 0) return;
  Vec tmp(int64_t{N} * n), full(int64_t{N} * N);
  mulmm(B, M, tmp.data(), N, n, n, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
  mulmm(tmp.data(), B, full.data(), N, n, N, 1.0, 0.0, kStoreFull, kStoreTransposed, kStoreFull);
  pack_symmetric(full.data(), P, N, 0.5 * alpha, true);
}

// D(z) = C_v z C_o^T + its transpose, packed.
void response_density(const Cis& c, const Block& s, const double* z, double* P) {
  Vec T(c.nn);
  transition(c, s, z, T.data());
  pack_symmetric(T.data(), P, c.N, 1.0, false);
}

// Two-electron matrices of K full (transition) or packed densities of both blocks.
void two_electron(const Cis& c, int K, bool full) {
  const Block& a = c.blocks[0];
  if (K <= 0) return;
  if (full) {
    if (c.closed)
      FJK11rI(a.F, a.T, c.integrals, c.N, K);
    else
      FJK11uI(a.F, c.blocks[1].F, a.T, c.blocks[1].T, c.integrals, c.N, K);
  } else {
    if (c.closed)
      FJKNrI(a.F, a.DX, c.integrals, c.N, K);
    else
      FJKNuI(a.F, c.blocks[1].F, a.DX, c.blocks[1].DX, c.integrals, c.N, K);
  }
}

// Orthogonalises the new vectors against the M stored ones of `trial` and
// among themselves (in order); those shorter than the drop length go.
void orthogonalise(const Cis& c, std::vector<Vec>& fresh, int M) {
  Vec b(c.nvo), before;
  for (const Vec& v : fresh) before.push_back(std::sqrt(dotseq(v.data(), v.data(), c.nvo)));
  for (int j = 0; j < M; ++j) {
    read_slot(c.TCISM, j, c.nvo, b.data());
    for (Vec& v : fresh) {
      const double s = dotseq(b.data(), v.data(), c.nvo);
      for (int64_t t = 0; t < c.nvo; ++t) v[t] -= s * b[t];
    }
  }
  std::vector<Vec> kept;
  for (size_t f = 0; f < fresh.size(); ++f) {
    Vec& v = fresh[f];
    for (const Vec& q : kept) {
      const double s = dotseq(q.data(), v.data(), c.nvo);
      for (int64_t t = 0; t < c.nvo; ++t) v[t] -= s * q[t];
    }
    double norm = std::sqrt(dotseq(v.data(), v.data(), c.nvo));
    if (norm < kReorthogonalise * before[f]) {
      // Most of it was in the space already: what is left carries the
      // rounding of one pass, so it is projected again (near the whole
      // space such vectors otherwise gave null directions and zero roots).
      for (int j = 0; j < M; ++j) {
        read_slot(c.TCISM, j, c.nvo, b.data());
        const double s = dotseq(b.data(), v.data(), c.nvo);
        for (int64_t t = 0; t < c.nvo; ++t) v[t] -= s * b[t];
      }
      for (const Vec& q : kept) {
        const double s = dotseq(q.data(), v.data(), c.nvo);
        for (int64_t t = 0; t < c.nvo; ++t) v[t] -= s * q[t];
      }
      norm = std::sqrt(dotseq(v.data(), v.data(), c.nvo));
      if (norm < kNullFraction * before[f]) continue;
    }
    if (norm < kDropFraction * c.tau) continue;
    for (double& x : v) x /= norm;
    kept.push_back(std::move(v));
  }
  fresh = std::move(kept);
}

// The new rows of the packed subspace matrix H for the vectors M .. M+K-1
// with products sigma (in memory).
void subspace_rows(const Cis& c, Vec& H, const std::vector<Vec>& sigma, int M, int K) {
  Vec b(c.nvo);
  for (int j = 0; j < M + K; ++j) {
    read_slot(c.TCISM, j, c.nvo, b.data());
    for (int k = std::max(0, j - M); k < K; ++k) H[packed_size(M + k) + j] = dotseq(b.data(), sigma[k].data(), c.nvo);
  }
}

double max_abs(const Vec& v) {
  double m = 0.0;
  for (double x : v) m = std::max(m, std::abs(x));
  return m;
}

// Products of the K new vectors from slot M: sigma = Delta o b + C_v^T G C_o
// per block, G full (eigenvalue passes) or packed (response passes) in slot
// k of the blocks' F records; written to YCISM and returned.
std::vector<Vec> products(const Cis& c, int M, int K, bool full) {
  std::vector<Vec> sigma(K, Vec(c.nvo));
  Vec b(c.nvo), G(full ? c.nn : c.np);
  for (int k = 0; k < K; ++k) {
    read_slot(c.TCISM, M + k, c.nvo, b.data());
    for (const Block& s : c.blocks) {
      read_slot(s.F, k, full ? c.nn : c.np, G.data());
      project(c, s, G.data(), full ? kStoreFull : kStorePacked, sigma[k].data() + s.at, 0.0);
    }
    for (int64_t t = 0; t < c.nvo; ++t) sigma[k][t] += c.delta[t] * b[t];
    write_slot(c.YCISM, M + k, c.nvo, sigma[k].data());
  }
  return sigma;
}

// sum_j U(j, r) v_j over the M vectors of `name`, for the columns of U (M x R, column r at r M).
std::vector<Vec> combine(const Cis& c, const char* name, const Vec& U, int M, int R) {
  std::vector<Vec> out(R, Vec(c.nvo, 0.0));
  Vec b(c.nvo);
  for (int j = 0; j < M; ++j) {
    read_slot(name, j, c.nvo, b.data());
    for (int r = 0; r < R; ++r) {
      const double u = U[int64_t{r} * M + j];
      for (int64_t t = 0; t < c.nvo; ++t) out[r][t] += u * b[t];
    }
  }
  return out;
}

void print_iteration(int t, int M, const Vec& rho, double seconds) {
  std::printf(" iteration %2d: subspace = %3d, rmax = %7.1e, time = %6.1lf\n", t, M, max_abs(rho), seconds);
}

// Transition densities, two-electron matrices and products of the K trial
// vectors from slot M, at most c.batch densities in one build (slot k of
// the blocks' T and F records holds vector M + k of the last batch). Collective.
std::vector<Vec> eigen_products(const Cis& c, int M, int K) {
  std::vector<Vec> sigma;
  for (int first = 0; first < K; first += c.batch) {
    const int nb = std::min(c.batch, K - first);
    if (master) {
      Vec b(c.nvo), T(c.nn);
      for (int k = 0; k < nb; ++k) {
        read_slot(c.TCISM, M + first + k, c.nvo, b.data());
        for (const Block& s : c.blocks) {
          transition(c, s, b.data() + s.at, T.data());
          write_slot(s.T, k, c.nn, T.data());
        }
      }
    }
    timer(kTimeIntegrals, '-');
    two_electron(c, nb, true);
    timer(kTimeIntegrals, '+');
    if (master)
      for (Vec& v : products(c, M + first, nb, true)) sigma.push_back(std::move(v));
  }
  return sigma;
}

// The matrix's own diagonal, per block e_a - e_i - (aa|ii) + x (ia|ia), x =
// 2 for singlets and 1 for one spin: the guard's check must see every
// configuration whose element lies below the n-th root, and the
// differences lie above the element by up to (aa|ii) - x (ia|ia), which a
// shift taken over the start vectors alone need not reach. The response
// matrix's (G of D(z) = T + T^T) is e_a - e_i - (aa|ii) + y (ia|ia), y = 3
// for singlets and 1 for one spin. Collective.
void own_diagonal(Cis& c, const char* Ca, const char* Cb) {
  const double x = c.closed ? 2.0 : 1.0, y = c.closed ? 3.0 : 1.0;
  for (size_t b = 0; b < c.blocks.size(); ++b) {
    const Block& s = c.blocks[b];
    const int64_t L = int64_t{s.no} * s.nv;
    if (L == 0) continue;
    Vec J(master ? L : 0), X(master ? L : 0);
    const char* C = b == 0 ? Ca : Cb;
    cis_pair_integrals(c.integrals, C, C, J.data(), X.data(), s.no, s.no, c.N);
    if (!master) continue;
    for (int64_t t = 0; t < L; ++t) {
      const double d = c.delta[s.at + t], e = d + x * X[t] - J[t], r = d + y * X[t] - J[t];
      c.own[s.at + t] = e;
      // The element itself where it is positive; an unstable reference may
      // have elements at or below zero, where the difference stands in.
      c.scale[s.at + t] = e > 0.0 ? e : d;
      c.relax[s.at + t] = r > 0.0 ? r : d;
    }
  }
}

// The lowest-roots guard at convergence (numlib/numerics/root_guard.hpp):
// the configurations whose diagonal element lies below the n-th root that
// the M trial vectors do not hold, and the lowest configuration of a part
// of the space never reached (another symmetry), each added once; when
// there are none, the configurations up to the retry bound that the roots
// hardly hold (guard_retry_bound), each once.
std::vector<Vec> guard_vectors(const Cis& c, std::vector<char>& tested, const Vec& omega, int M) {
  const double wn = omega[c.nroots - 1];
  // held: the weights in the trial space; reach: in the trial vectors and
  // their products, which have the symmetries the iteration reached.
  Vec held(c.nvo, 0.0), reach(c.nvo, 0.0), b(c.nvo);
  for (int j = 0; j < M; ++j) {
    read_slot(c.TCISM, j, c.nvo, b.data());
    guard_hold(b.data(), c.nvo, held.data());
    guard_hold(b.data(), c.nvo, reach.data());
    read_slot(c.YCISM, j, c.nvo, b.data());
    guard_hold(b.data(), c.nvo, reach.data());
  }
  for (int64_t p = 0; p < c.nvo; ++p)
    if (tested[p] != 0) held[p] = reach[p] = 1.0;
  // What the roots leave of a batch (at least one: the guard runs only
  // while the space is smaller than the nvo configurations, so nroots < nvo).
  const int room = c.batch - c.nroots;
  std::vector<int64_t> add = guard_add(c.own.data(), held.data(), reach.data(), c.nvo, wn, room);
  if (add.empty()) {
    // Nothing below the n-th root: the configurations up to the retry bound
    // that the roots hardly hold, once each (a symmetry whose only start
    // vector was never corrected counts as reached, so no probe opens it).
    Vec roots(c.nvo, 0.0), lead(c.nroots), w(c.nroots);
    for (int r = 0; r < c.nroots; ++r) {
      read_slot(c.TCIS, r, c.nvo, b.data());
      guard_hold(b.data(), c.nvo, roots.data());
      int64_t k = 0;
      for (int64_t p = 1; p < c.nvo; ++p)
        if (std::abs(b[p]) > std::abs(b[k])) k = p;
      lead[r] = c.own[k];
      w[r] = omega[r];
    }
    for (int64_t p = 0; p < c.nvo; ++p)
      if (tested[p] != 0) roots[p] = 1.0;
    add = guard_missed(c.own.data(), roots.data(), c.nvo, guard_retry_bound(lead.data(), w.data(), c.nroots, wn), room);
  }
  std::vector<Vec> fresh;
  for (const int64_t p : add) {
    tested[p] = 1;
    Vec e(c.nvo, 0.0);
    e[p] = 1.0;
    fresh.push_back(std::move(e));
  }
  return fresh;
}

// The Ritz pairs from index `from` of the M (U, omega) the guard watches
// (guard_watch: intervals omega -+ |r| reaching below the n-th root), the
// residual norms of all of them from the Gram matrix G of the products,
// |r|^2 = u^T G u - omega^2.
std::vector<int> watched_pairs(const Cis& c, const Vec& U, const Vec& omega, int M, int from, int n) {
  Vec G(int64_t{M} * M, 0.0), a(c.nvo), b(c.nvo);
  for (int i = 0; i < M; ++i) {
    read_slot(c.YCISM, i, c.nvo, a.data());
    for (int j = 0; j <= i; ++j) {
      read_slot(c.YCISM, j, c.nvo, b.data());
      G[int64_t{i} * M + j] = G[int64_t{j} * M + i] = dotseq(a.data(), b.data(), c.nvo);
    }
  }
  Vec norm(M, 0.0);
  for (int r = from; r < M; ++r) {
    const double* u = U.data() + int64_t{r} * M;
    double uGu = 0.0;
    for (int i = 0; i < M; ++i) uGu += u[i] * dotseq(G.data() + int64_t{i} * M, u, M);
    norm[r] = std::sqrt(std::max(uGu - omega[r] * omega[r], 0.0));
  }
  // The pairs below `from` (the roots converged on) keep norm 0 and are not taken.
  return guard_watch(omega.data(), norm.data(), M, n, c.tau, std::max(c.batch - c.nroots, 1));
}

// The eigenvalue passes; E[r+1] = E[0] + omega_r on the master. The iteration converges the roots asked, widened to
// hold a degenerate set whole. Once they have converged the guard watches: a Ritz pair above them whose interval
// reaches below the n-th root gets its correction while it does, and when nothing is left to correct the guard's check
// may add configurations (numlib/numerics/root_guard.hpp). A full subspace restarts from the Ritz vectors it follows.
// The last pass recomputes the products of the n roots kept, so the printed energies and residuals belong to the
// vectors kept.
void eigen_iterations(Cis& c, double* E, const std::vector<int64_t>& start) {
  const int n = c.nroots;
  int M = 0, K = static_cast<int>(start.size()), final = 0, restarts = 0;
  bool watching = false;
  std::vector<char> tested(master ? c.nvo : 0, 0);
  if (master)
    for (const int64_t p : start) tested[p] = 1;
  else
    K = guard_start_count(n, c.nvo);
  Vec H(std::max<int64_t>(packed_size(c.maxsub), 1), 0.0);
  for (int t = 0;; ++t) {
    const bool last = final == 1;
    const std::vector<Vec> sigma = eigen_products(c, M, K);
    const double seconds = timer(kTimeCis, 't');
    if (master) {
      subspace_rows(c, H, sigma, M, K);
      M += K;
      Vec U(int64_t{M} * M, 0.0), omega(M);
      int converge = n;
      if (!last) {
        Vec S(H.begin(), H.begin() + packed_size(M));
        diagm(S.data(), U.data(), omega.data(), M);
        converge = std::min(guard_widen(omega.data(), M, n), std::min(c.batch, M));
      } else {
        for (int r = 0; r < M; ++r) {
          U[int64_t{r} * M + r] = 1.0;
          omega[r] = H[packed_size(r) + r];
        }
      }
      std::vector<Vec> X = combine(c, c.TCISM, U, M, converge);
      const std::vector<Vec> Y = combine(c, c.YCISM, U, M, converge);
      Vec rho(converge);
      std::vector<Vec> fresh;
      for (int r = 0; r < converge; ++r) {
        if (r < n) {
          write_slot(c.TCIS, r, c.nvo, X[r].data());
          write_slot(c.YCIS, r, c.nvo, Y[r].data());
        }
        Vec R(c.nvo);
        for (int64_t k = 0; k < c.nvo; ++k) R[k] = Y[r][k] - omega[r] * X[r][k];
        rho[r] = max_abs(R);
        if (!(rho[r] >= c.tau)) continue;
        for (int64_t k = 0; k < c.nvo; ++k) R[k] /= c.scale[k];
        fresh.push_back(std::move(R));
      }
      orthogonalise(c, fresh, M);
      // Once the roots asked have converged, the pairs above whose
      // intervals reach below the n-th root are corrected too.
      if (!last && fresh.empty()) watching = true;
      if (!last && watching && M > converge) {
        const std::vector<int> w = watched_pairs(c, U, omega, M, converge, n);
        Vec Uw(int64_t{M} * w.size());
        for (size_t k = 0; k < w.size(); ++k)
          std::copy(U.begin() + int64_t{w[k]} * M, U.begin() + int64_t{w[k] + 1} * M, Uw.begin() + int64_t(k) * M);
        std::vector<Vec> Xw = combine(c, c.TCISM, Uw, M, static_cast<int>(w.size()));
        const std::vector<Vec> Yw = combine(c, c.YCISM, Uw, M, static_cast<int>(w.size()));
        std::vector<Vec> more;
        for (size_t k = 0; k < w.size(); ++k) {
          Vec R(c.nvo);
          for (int64_t t = 0; t < c.nvo; ++t) R[t] = (Yw[k][t] - omega[w[k]] * Xw[k][t]) / c.scale[t];
          more.push_back(std::move(R));
          X.push_back(std::move(Xw[k]));
        }
        for (Vec& v : more) fresh.push_back(std::move(v));
        orthogonalise(c, fresh, M);
      }
      if (!last && fresh.empty() && M < c.nvo) {
        fresh = guard_vectors(c, tested, omega, M);
        orthogonalise(c, fresh, M);
      }
      const int Knew = static_cast<int>(fresh.size());
      for (int r = 0; r < n; ++r) E[r + 1] = E[0] + omega[r];
      const Vec shown(rho.begin(), rho.begin() + n);
      print_iteration(t, M, shown, seconds);
      std::printf(" E:");
      for (int r = 0; r < n; ++r) std::printf("%8.5lf", omega[r]);
      std::printf("\n r:");
      for (int r = 0; r < n; ++r) std::printf(" %6.0e ", rho[r]);
      std::printf("\n");
      if (last && max_abs(shown) >= c.tau) {
        std::printf(" CIS: rmax = %7.1e\n", max_abs(shown));
        stop_at_limit("CIS states", c.maxsub, "subspace vectors", "iterations", "scf");
      }
      std::fflush(stdout);
      if (!last) {
        if (Knew == 0) {
          // Converged and guarded: the last pass over the n roots kept.
          Vec x(c.nvo);
          for (int r = 0; r < n; ++r) {
            read_slot(c.TCIS, r, c.nvo, x.data());
            write_slot(c.TCISM, r, c.nvo, x.data());
          }
          M = 0;
          K = n;
          final = 1;
        } else if (M + Knew > c.maxsub) {
          // A full subspace restarts from the Ritz vectors followed; the new
          // vectors are orthogonal to them already.
          const int F = static_cast<int>(X.size());
          if (++restarts > kRestarts) {
            std::printf(" CIS: rmax = %7.1e\n", max_abs(shown));
            stop_at_limit("CIS states", c.maxsub, "subspace vectors", "iterations", "scf");
          }
          for (int r = 0; r < F; ++r) write_slot(c.TCISM, r, c.nvo, X[r].data());
          for (int k = 0; k < Knew; ++k) write_slot(c.TCISM, F + k, c.nvo, fresh[k].data());
          M = 0;
          K = F + Knew;
        } else {
          for (int k = 0; k < Knew; ++k) write_slot(c.TCISM, M + k, c.nvo, fresh[k].data());
          K = Knew;
        }
      }
    }
    if (last) break;
    mpi_message(&M, 1, kMsgInt32, 0, 'b');
    mpi_message(&K, 1, kMsgInt32, 0, 'b');
    mpi_message(&final, 1, kMsgInt32, 0, 'b');
  }
}

// Phase 2: unrelaxed difference densities, the response right-hand sides
// and the energy-weighted terms of every state, then their two-electron
// parts.
void state_quantities(const Cis& c) {
  const int N = c.N;
  if (master) {
    Vec X(c.nvo), L(c.nvo), G(c.nn), P(c.np), W(c.np);
    for (int r = 0; r < c.nroots; ++r) {
      read_slot(c.TCIS, r, c.nvo, X.data());
      for (const Block& s : c.blocks) {
        const int no = s.no, nv = s.nv;
        const double* x = X.data() + s.at;
        read_slot(s.F, r, c.nn, G.data());
        Vec Gh(int64_t{nv} * no), Foo(int64_t{no} * no), Fvv(int64_t{nv} * nv), tmp(int64_t{N} * std::max(no, nv));
        project(c, s, G.data(), kStoreFull, Gh.data(), 0.0);
        mulmm(G.data(), s.Co(), tmp.data(), N, N, no, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
        mulmm(s.Co(), tmp.data(), Foo.data(), no, N, no, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
        mulmm(G.data(), s.Cv(N), tmp.data(), N, N, nv, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
        mulmm(s.Cv(N), tmp.data(), Fvv.data(), nv, N, nv, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
        // L1 = -X Foo^T; W = C_v L1 C_o^T + transpose; L = L1 + Fvv^T X.
        double* l = L.data() + s.at;
        mulmm(x, Foo.data(), l, nv, no, no, -1.0, 0.0, kStoreFull, kStoreTransposed, kStoreFull);
        Vec T(c.nn);
        transition(c, s, l, T.data());
        pack_symmetric(T.data(), W.data(), N, 1.0, false);
        mulmm(Fvv.data(), x, l, nv, nv, no, 1.0, 1.0, kStoreTransposed, kStoreFull, kStoreFull);
        // P_oo = -X^T X, P_vv = X X^T; W_oo, W_vv.
        Vec Poo(int64_t{no} * no), Pvv(int64_t{nv} * nv), Woo(int64_t{no} * no), Wvv(int64_t{nv} * nv);
        mulmm(x, x, Poo.data(), no, nv, no, -1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
        mulmm(x, x, Pvv.data(), nv, no, nv, 1.0, 0.0, kStoreFull, kStoreTransposed, kStoreFull);
        mulmm(Gh.data(), x, Woo.data(), no, nv, no, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
        mulmm(x, Gh.data(), Woo.data(), no, nv, no, 1.0, 1.0, kStoreTransposed, kStoreFull, kStoreFull);
        mulmm(Gh.data(), x, Wvv.data(), nv, no, nv, 1.0, 0.0, kStoreFull, kStoreTransposed, kStoreFull);
        mulmm(x, Gh.data(), Wvv.data(), nv, no, nv, 1.0, 1.0, kStoreFull, kStoreTransposed, kStoreFull);
        for (int j = 0; j < no; ++j)
          for (int i = 0; i < no; ++i) Woo[i + int64_t{no} * j] += (s.e[i] + s.e[j]) * Poo[i + int64_t{no} * j];
        for (int b = 0; b < nv; ++b)
          for (int a = 0; a < nv; ++a)
            Wvv[a + int64_t{nv} * b] += (s.e[no + a] + s.e[no + b]) * Pvv[a + int64_t{nv} * b];
        std::fill(P.begin(), P.end(), 0.0);
        add_congruence(P.data(), s.Co(), Poo.data(), no, N, 1.0);
        add_congruence(P.data(), s.Cv(N), Pvv.data(), nv, N, 1.0);
        add_congruence(W.data(), s.Co(), Woo.data(), no, N, -0.5);
        add_congruence(W.data(), s.Cv(N), Wvv.data(), nv, N, -0.5);
        write_slot(s.DN, r, c.np, P.data());
        write_slot(s.W, r, c.np, W.data());
      }
      write_slot(c.YCIS, r, c.nvo, L.data());
    }
  }
  timer(kTimeFock, '-');
  const Block& a = c.blocks[0];
  if (c.nroots > 0) {
    if (c.closed)
      FJKNrI(a.F, a.DN, c.integrals, N, c.nroots);
    else
      FJKNuI(a.F, c.blocks[1].F, a.DN, c.blocks[1].DN, c.integrals, N, c.nroots);
  }
  timer(kTimeFock, '+');
  if (!master) return;
  Vec L(c.nvo), G(c.np), W(c.np);
  for (int r = 0; r < c.nroots; ++r) {
    read_slot(c.YCIS, r, c.nvo, L.data());
    for (const Block& s : c.blocks) {
      read_slot(s.F, r, c.np, G.data());
      read_slot(s.W, r, c.np, W.data());
      project(c, s, G.data(), kStorePacked, L.data() + s.at, 1.0);
      Vec tmp(int64_t{N} * s.no), Foo(int64_t{s.no} * s.no);
      mulmm(G.data(), s.Co(), tmp.data(), N, N, s.no, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
      mulmm(s.Co(), tmp.data(), Foo.data(), s.no, N, s.no, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
      add_congruence(W.data(), s.Co(), Foo.data(), s.no, N, -1.0);
      write_slot(s.W, r, c.np, W.data());
    }
    write_slot(c.YCIS, r, c.nvo, L.data());
  }
}

// Phase 3: the response equations of all states by subspace passes.
void response(const Cis& c) {
  const int R = c.nroots;
  int M = 0, K = 0, final = 0;
  std::vector<Vec> L(R, Vec(c.nvo));
  if (master) {
    std::vector<Vec> start;
    for (int r = 0; r < R; ++r) {
      read_slot(c.YCIS, r, c.nvo, L[r].data());
      Vec v(c.nvo);
      for (int64_t k = 0; k < c.nvo; ++k) v[k] = L[r][k] / c.relax[k];
      start.push_back(std::move(v));
    }
    orthogonalise(c, start, 0);
    K = static_cast<int>(start.size());
    for (int k = 0; k < K; ++k) write_slot(c.TCISM, k, c.nvo, start[k].data());
  }
  mpi_message(&K, 1, kMsgInt32, 0, 'b');
  Vec H(std::max<int64_t>(packed_size(c.maxsub), 1), 0.0);
  for (int t = 0;; ++t) {
    const bool last = final == 1;
    if (master) {
      Vec b(c.nvo), P(c.np);
      for (int k = 0; k < K; ++k) {
        read_slot(c.TCISM, M + k, c.nvo, b.data());
        for (const Block& s : c.blocks) {
          response_density(c, s, b.data() + s.at, P.data());
          write_slot(s.DX, k, c.np, P.data());
        }
      }
    }
    timer(kTimeFock, '-');
    two_electron(c, K, false);
    timer(kTimeFock, '+');
    const double seconds = timer(kTimeCis, 't');
    if (master) {
      const std::vector<Vec> sigma = products(c, M, K, false);
      subspace_rows(c, H, sigma, M, K);
      M += K;
      // Projections beta(j, r) = b_j . L_r, and the coefficients c (M x R, column r at r M).
      Vec beta(int64_t{M} * R), coef(int64_t{M} * R, 0.0), b(c.nvo);
      for (int j = 0; j < M; ++j) {
        read_slot(c.TCISM, j, c.nvo, b.data());
        for (int r = 0; r < R; ++r) beta[int64_t{r} * M + j] = dotseq(b.data(), L[r].data(), c.nvo);
      }
      if (!last) {
        Vec S(H.begin(), H.begin() + packed_size(M)), U(int64_t{M} * M), lambda(M);
        if (M > 0) diagm(S.data(), U.data(), lambda.data(), M);
        for (int r = 0; r < R; ++r)
          for (int l = 0; l < M; ++l) {
            const double y = -dotseq(U.data() + int64_t{l} * M, beta.data() + int64_t{r} * M, M) / lambda[l];
            for (int j = 0; j < M; ++j) coef[int64_t{r} * M + j] += U[int64_t{l} * M + j] * y;
          }
      } else {
        for (int r = 0; r < R && r < M; ++r) coef[int64_t{r} * M + r] = 1.0;
      }
      const std::vector<Vec> z = combine(c, c.TCISM, coef, M, R);
      const std::vector<Vec> Az = combine(c, c.YCISM, coef, M, R);
      Vec rho(R);
      std::vector<Vec> fresh;
      for (int r = 0; r < R; ++r) {
        write_slot(c.XCIS, r, c.nvo, z[r].data());
        Vec res(c.nvo);
        for (int64_t k = 0; k < c.nvo; ++k) res[k] = L[r][k] + Az[r][k];
        rho[r] = max_abs(res);
        if (rho[r] >= c.tau) {
          for (int64_t k = 0; k < c.nvo; ++k) res[k] /= c.relax[k];
          fresh.push_back(std::move(res));
        }
      }
      orthogonalise(c, fresh, M);
      const int Knew = static_cast<int>(fresh.size());
      if (M + Knew <= c.maxsub)
        for (int k = 0; k < Knew; ++k) write_slot(c.TCISM, M + k, c.nvo, fresh[k].data());
      print_iteration(t, M, rho, seconds);
      std::printf(" r:");
      for (int r = 0; r < R; ++r) std::printf(" %6.0e ", rho[r]);
      std::printf("\n");
      if (last && max_abs(rho) >= c.tau) {
        std::printf(" CIS: rmax = %7.1e\n", max_abs(rho));
        stop_at_limit("CIS response", c.maxsub, "subspace vectors", "iterations", "scf");
      }
      std::fflush(stdout);
      if (!last) {
        K = Knew;
        if (K == 0 || M + K > c.maxsub) {
          Vec x(c.nvo);
          for (int r = 0; r < R; ++r) {
            read_slot(c.XCIS, r, c.nvo, x.data());
            write_slot(c.TCISM, r, c.nvo, x.data());
          }
          M = 0;
          K = R;
          final = 1;
        }
      }
    }
    if (last) break;
    mpi_message(&M, 1, kMsgInt32, 0, 'b');
    mpi_message(&K, 1, kMsgInt32, 0, 'b');
    mpi_message(&final, 1, kMsgInt32, 0, 'b');
  }
}

// Phase 4: the relaxed difference densities and energy-weighted terms.
void relaxed(const Cis& c) {
  if (!master) return;
  const int N = c.N;
  Vec z(c.nvo), D(c.np), Dz(c.np), G(c.np), W(c.np);
  for (int r = 0; r < c.nroots; ++r) {
    read_slot(c.XCIS, r, c.nvo, z.data());
    for (const Block& s : c.blocks) {
      read_slot(s.DN, r, c.np, D.data());
      read_slot(s.DX, r, c.np, Dz.data());
      read_slot(s.F, r, c.np, G.data());
      read_slot(s.W, r, c.np, W.data());
      const double half = c.closed ? 0.5 : 1.0;
      for (int64_t k = 0; k < c.np; ++k) D[k] = half * (D[k] + Dz[k]);
      Vec tmp(int64_t{N} * s.no), Foo(int64_t{s.no} * s.no), Q(int64_t{N} * s.no), QC(c.nn);
      mulmm(G.data(), s.Co(), tmp.data(), N, N, s.no, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
      mulmm(s.Co(), tmp.data(), Foo.data(), s.no, N, s.no, 1.0, 0.0, kStoreTransposed, kStoreFull, kStoreFull);
      add_congruence(W.data(), s.Co(), Foo.data(), s.no, N, -1.0);
      // Q = C_v z diag(e_o); W -= Q C_o^T + C_o Q^T.
      mulmm(s.Cv(N), z.data() + s.at, Q.data(), N, s.nv, s.no, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
      for (int i = 0; i < s.no; ++i)
        for (int64_t mu = 0; mu < N; ++mu) Q[mu + int64_t{N} * i] *= s.e[i];
      mulmm(Q.data(), s.Co(), QC.data(), N, s.no, N, 1.0, 0.0, kStoreFull, kStoreTransposed, kStoreFull);
      pack_symmetric(QC.data(), W.data(), N, -1.0, true);
      for (double& x : W) x *= half;
      write_slot(s.DN, r, c.np, D.data());
      write_slot(s.W, r, c.np, W.data());
    }
  }
}

// Phase 5: D = sum_r w_r (D_HF + the relaxed difference densities of both
// spins). The weights are indexed by state number as "$control state" and
// "weight" count them (0 the reference, s the s-th excited state), so the
// state of slot r takes w[r + 1]; the last state has no weight.
void state_weighted(const Cis& c, const char* Dname, const double* weights, int nstates) {
  if (!master) return;
  const int N = c.N;
  Vec D(c.np, 0.0), P(c.np), w(c.nroots, 0.0);
  for (int r = 0; r + 1 < nstates && r < c.nroots; ++r) w[r] = weights[r + 1];
  double sum = 0.0;
  for (int r = 0; r < c.nroots; ++r) sum += w[r];
  for (const Block& s : c.blocks) {
    Vec I(int64_t{s.no} * s.no, 0.0);
    for (int i = 0; i < s.no; ++i) I[i + int64_t{s.no} * i] = c.closed ? 2.0 : 1.0;
    add_congruence(D.data(), s.Co(), I.data(), s.no, N, sum);
  }
  for (int r = 0; r < c.nroots; ++r) {
    if (w[r] == 0.0) continue;
    for (const Block& s : c.blocks) {
      read_slot(s.DN, r, c.np, P.data());
      const double f = (c.closed ? 2.0 : 1.0) * w[r];
      for (int64_t k = 0; k < c.np; ++k) D[k] += f * P[k];
    }
  }
  disk_write(Dname, 0, D.data(), 8 * c.np);
}

// sum S(mu, nu) A(nu, mu), S packed, A packed (full = false) or full N x N.
double traced(const double* S, const double* A, int N, bool full) {
  double s = 0.0;
  for (int64_t mu = 0; mu < N; ++mu)
    for (int64_t nu = 0; nu < N; ++nu) {
      const int64_t hi = std::max(mu, nu), lo = std::min(mu, nu);
      s += S[packed_size(hi) + lo] * (full ? A[nu + N * mu] : A[packed_size(hi) + lo]);
    }
  return s;
}

void report(const Cis& c, const char* Sxyz, const double* E) {
  if (!master) return;
  const int N = c.N;
  Vec S(3 * c.np), D(c.np), T(c.nn);
  disk_read(Sxyz, 0, S.data(), 8 * 3 * c.np);
  std::vector<double> moment(c.nroots), change(c.nroots);
  for (int r = 0; r < c.nroots; ++r) {
    double mu2 = 0.0, dmu2 = 0.0;
    for (int k = 0; k < 3; ++k) {
      double mu = 0.0, dmu = 0.0;
      for (const Block& s : c.blocks) {
        read_slot(s.DN, r, c.np, D.data());
        read_slot(s.T, r, c.nn, T.data());
        const double times = c.closed ? 2.0 : 1.0;
        dmu += times * traced(S.data() + k * c.np, D.data(), N, false);
        mu += (c.closed ? 2.0 * kSqrtHalf : 1.0) * traced(S.data() + k * c.np, T.data(), N, true);
      }
      mu2 += mu * mu;
      dmu2 += dmu * dmu;
    }
    moment[r] = std::sqrt(mu2);
    change[r] = std::sqrt(dmu2);
  }
  std::puts(
      "\n st.      Total       Excitation   Wavelength   Transition    Dipole  \n No.      Energy      Energy         "
      "(nm)       Moment        Change  ");
  for (int r = 0; r < c.nroots; ++r) {
    const double w = E[r + 1] - E[0];
    std::printf(" %3d %14.8lf %12.8lf %12.6lf %12.8lf %10.6lf\n", r + 1, E[r + 1], w,
                kNmPerWavenumber / (kHartreeToWavenumber * w), moment[r], change[r]);
  }
  std::puts("\n dominant configurations:");
  const Block& a = c.blocks[0];
  const int64_t La = int64_t{a.no} * a.nv;
  Vec X(c.nvo);
  for (int r = 0; r < c.nroots; ++r) {
    std::printf("\n st. %2d : E = %11.7lf\n\n", r + 1, E[r + 1] - E[0]);
    read_slot(c.TCIS, r, c.nvo, X.data());
    double sum = 0.0;
    while (sum < kListedWeight) {
      int64_t k = 0;
      for (int64_t q = 1; q < c.nvo; ++q)
        if (std::abs(X[q]) > std::abs(X[k])) k = q;
      if (X[k] == 0.0) break;  // what is left is zero: nothing more to list
      if (c.closed)
        std::printf(" %3lld -> %4lld : %10.7lf\n", static_cast<long long>(k / a.nv + 1),
                    static_cast<long long>(a.no + 1 + k % a.nv), X[k]);
      else if (k < La)
        std::printf(" %3llda -> %4llda : %10.7lf\n", static_cast<long long>(k / a.nv + 1),
                    static_cast<long long>(a.no + 1 + k % a.nv), X[k]);
      else {
        const Block& b = c.blocks[1];
        const int64_t q = k - La;
        std::printf(" %3lldb -> %4lldb : %10.7lf\n", static_cast<long long>(q / b.nv + 1),
                    static_cast<long long>(b.no + 1 + q % b.nv), X[k]);
      }
      sum += X[k] * X[k];
      X[k] = 0.0;
    }
    std::printf("\n");
  }
  std::fflush(stdout);
}

}  // namespace

int cis_batch(int Nstates, int Na, int Nb, int N, int restricted) {
  const int64_t nvo = int64_t{Na} * (N - Na) + (restricted != 0 ? 0 : int64_t{Nb} * (N - Nb));
  const int nroots = static_cast<int>(std::min<int64_t>(std::max(Nstates, 0), nvo));
  return std::max(guard_start_count(nroots, nvo), 1);
}

void ECISI(const char* integrals, const char* Sxyz, const char* Ca, const char* Cb, const char* ea, const char* eb,
           double tau, const char* D, const char* DaT, const char* DbT, const char* DaN, const char* DbN,
           const char* WaCIS, const char* WbCIS, const char* FaT, const char* FbT, const char* DaX, const char* DbX,
           const char* TCIS, const char* YCIS, const char* XCIS, const char* TCISM, const char* YCISM, double* E,
           const double* w, int Na, int Nb, int N, int restricted, int Nstates, int f) {
  if (restricted != 0 && Na != Nb) stopf(" theory CIS: a restricted open-shell reference has no CIS here\n");
  if (integrals == nullptr) stopf(" theory CIS needs the stored integrals, not direct ones\n");
  Cis c;
  c.integrals = integrals;
  c.N = N;
  c.closed = restricted != 0;
  c.tau = tau;
  c.nn = int64_t{N} * N;
  c.np = packed_size(N);
  const int nva = N - Na, nvb = N - Nb;
  c.nvo = int64_t{Na} * nva + (c.closed ? 0 : int64_t{Nb} * nvb);
  c.nroots = static_cast<int>(std::min<int64_t>(std::max(Nstates, 0), c.nvo));
  // The guard's start set is also the largest batch of densities in one
  // build; the subspace holds a restart from a full batch and its corrections.
  c.batch = cis_batch(Nstates, Na, Nb, N, restricted);
  c.maxsub =
      static_cast<int>(std::min<int64_t>(c.nvo, std::max(int64_t{std::max(f, 1)} * c.nroots, int64_t{4} * c.batch)));
  c.TCIS = TCIS, c.YCIS = YCIS, c.XCIS = XCIS, c.TCISM = TCISM, c.YCISM = YCISM;
  for (const char* t : {kTimeCis, kTimeIntegrals, kTimeFock, kTimeMultiply}) timer(t, '0');
  timer(kTimeCis, '-');
  if (master) {
    std::printf("\n Configuration Interaction with Single Substitutions:\n N = %4d, Na = %3d, Nb = %3d, Nvo = %6lld\n",
                N, Na, Nb, static_cast<long long>(c.nvo));
    std::fflush(stdout);
    const int64_t R = c.nroots, V = c.nvo;
    disk_alloc(TCIS, 8 * std::max<int64_t>(R * V, 1));
    disk_alloc(YCIS, 8 * (R + 3) * V);
    disk_alloc(XCIS, 8 * std::max<int64_t>(R * V, 1));
    disk_alloc(TCISM, 8 * std::max<int64_t>(int64_t{c.maxsub} * V, 1));
    disk_alloc(YCISM, 8 * std::max<int64_t>(int64_t{c.maxsub} * V, 1));
    for (const char* r : {FaT, FbT}) disk_alloc(r, 8 * std::max<int64_t>(c.nn * std::max<int64_t>(R, c.batch), 1));
    for (const char* r : {DaX, DbX}) disk_alloc(r, 8 * std::max<int64_t>(c.np * R, 1));
    c.Ca.resize(c.nn);
    c.ea.resize(N);
    disk_read(Ca, 0, c.Ca.data(), 8 * c.nn);
    disk_read(ea, 0, c.ea.data(), 8 * int64_t{N});
    if (!c.closed) {
      c.Cb.resize(c.nn);
      c.eb.resize(N);
      disk_read(Cb, 0, c.Cb.data(), 8 * c.nn);
      disk_read(eb, 0, c.eb.data(), 8 * int64_t{N});
    }
  }
  Block a{Na, nva, 0, c.Ca.data(), c.ea.data(), DaT, FaT, DaN, WaCIS, DaX};
  c.blocks.push_back(a);
  if (!c.closed)
    c.blocks.push_back(Block{Nb, nvb, int64_t{Na} * nva, c.Cb.data(), c.eb.data(), DbT, FbT, DbN, WbCIS, DbX});

  std::vector<int64_t> start;
  if (master) {
    for (const Block& s : c.blocks)
      for (int i = 0; i < s.no; ++i)
        for (int x = 0; x < s.nv; ++x) c.delta.push_back(s.e[s.no + x] - s.e[i]);
    write_slot(YCIS, c.nroots, c.nvo, c.delta.data());
    c.own.resize(c.nvo);
    c.scale.resize(c.nvo);
    c.relax.resize(c.nvo);
  }
  own_diagonal(c, Ca, Cb);
  if (master) {
    // The guard's unit start vectors at the smallest differences.
    start = guard_start(c.delta.data(), nullptr, c.nvo, guard_start_count(c.nroots, c.nvo));
    Vec unit(c.nvo);
    for (size_t r = 0; r < start.size(); ++r) {
      std::fill(unit.begin(), unit.end(), 0.0);
      unit[start[r]] = 1.0;
      write_slot(TCISM, static_cast<int64_t>(r), c.nvo, unit.data());
    }
  }
  eigen_iterations(c, E, start);
  state_quantities(c);
  response(c);
  relaxed(c);
  state_weighted(c, D, w, Nstates);
  report(c, Sxyz, E);
  if (master)
    for (const char* r : {DbX, DaX, FbT, FaT, YCISM, TCISM, XCIS, YCIS, TCIS}) disk_free(r);
  timer(kTimeCis, '+');
  for (const char* t : {kTimeIntegrals, kTimeFock, kTimeMultiply, kTimeCis}) timer(t, 'r');
}

}  // namespace qv
