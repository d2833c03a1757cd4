// The determinant CI for the lowest states: start vectors from a model space,
// then a subspace iteration (never collapsed) whose products come from the
// sigma driver and whose new directions are the preconditioned residuals,
// orthogonalised by one classical Gram-Schmidt pass. It ends when every state
// has converged, no correction survives the norm test, the subspace is full
// (24 nstates vectors or NK) or after the 24th diagonalisation; these last
// two say so in one line. All vectors are streamed through MT-double chunks
// on the master.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "correlation/determinant_ci/block_coupling.hpp"
#include "correlation/determinant_ci/ci_drivers.hpp"
#include "correlation/determinant_ci/packed_index.hpp"
#include "correlation/determinant_ci/records.hpp"
#include "correlation/determinant_ci/string_space.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {
constexpr int kSubspaceFactor = 24;  // the largest subspace holds 24 vectors per state
constexpr int kDiagonalisations = 24;
}  // namespace

void ECInI(const char* one, const char* two, const char* da, const char* db, const char* d, const char* d2,
           double threshold, const char* civ, const char* energy, const double* core, const double* weights, int Na,
           int Nb, int n, int K, int nstates, int bra, int ket, int restart, int print) {
  using namespace rec::ci;
  // The string lists of the space, built once for every product and density of the run.
  const ci::StringListScope lists;
  const CiBlockTable t = ciNT(Na, Nb, n, K);
  if (nstates < 1 || nstates > t.NK)
    stopf(" determinant CI: %d states asked for in a space of %lld determinants\n", nstates,
          static_cast<long long>(t.NK));
  if (!(threshold > 0)) stopf(" determinant CI: the convergence threshold %g is not positive\n", threshold);
  if (print && master) {
    std::printf(" Configuration Interaction:\n");
    for (int k = 0; k <= t.K; ++k)
      std::printf(" K = %2d: NTa = %6d, NTb = %6d, NT = %8d\n", k, t.NTa[k], t.NTb[k], t.NT[k]);
    std::printf(" NK = %9lld, MT = %6d\n", static_cast<long long>(t.NK), t.MT);
    std::fflush(stdout);
  }
  const int64_t NK = t.NK, MT = t.MT;
  const int Lmax = static_cast<int>(std::min<int64_t>(int64_t{kSubspaceFactor} * nstates, NK));
  double *sub = nullptr, *e = nullptr, *vec = nullptr, *A = nullptr, *g = nullptr, *ov = nullptr, *Ac = nullptr;
  if (master) {
    disk_alloc(kResiduals, 8 * nstates * NK);
    disk_alloc(kCorrections, 8 * nstates * NK);
    disk_alloc(kTrials, 8 * Lmax * NK);
    disk_alloc(kTrialSigmas, 8 * Lmax * NK);
    const int64_t L = Lmax, tri = packed_size(L);
    sub = arena_alloc<double>(L + L * L + tri + L + (L + 1) + tri);
    e = sub;
    vec = e + L;
    A = vec + L * L;
    g = A + tri;
    ov = g + L;
    Ac = ov + L + 1;
    std::fill(A, A + tri, 0.0);
  }
  double E0 = 0;
  if (restart) {
    if (master) {
      double* buf = arena_alloc<double>(MT);
      for (int s = 0; s < nstates; ++s)
        for (int64_t c = 0; c < NK; c += MT) {
          const int64_t len = std::min(MT, NK - c);
          disk_read(civ, 8 * (s * NK + c), buf, 8 * len);
          disk_write(kTrials, 8 * (s * NK + c), buf, 8 * len);
        }
      arena_free(buf);
    }
  } else {
    E0CInI(one, two, kTrials, &E0, e, Na, Nb, n, K, nstates, 8 * nstates);
  }
  int32_t* flags = arena_alloc<int32_t>(nstates);
  std::fill(flags, flags + nstates, 0);
  int32_t M = nstates, f = 0;
  double* chunk = master ? arena_alloc<double>(2 * MT) : nullptr;
  double* c2 = chunk ? chunk + MT : nullptr;
  bool converged = false, at_limit = false;  // at the last diagonalisation or a full subspace
  for (int it = 0;; ++it) {
    for (int j = f; j < M; ++j) HCInI(kTrialSigmas, kTrials, one, two, &E0, j, Na, Nb, n, K);
    int32_t all = 0;
    if (master) {
      E0 += *core;
      for (int64_t c = 0; c < NK; c += MT) {
        const int64_t len = std::min(MT, NK - c);
        for (int i = f; i < M; ++i) {
          disk_read(kTrialSigmas, 8 * (i * NK + c), chunk, 8 * len);
          for (int j = 0; j <= i; ++j) {
            disk_read(kTrials, 8 * (j * NK + c), c2, 8 * len);
            double s = 0;
            for (int64_t k = 0; k < len; ++k) s += chunk[k] * c2[k];
            A[packed_size(i) + j] += s;
          }
        }
      }
      std::copy(A, A + packed_size(M), Ac);
      diagm(Ac, vec, e, M);
      std::fill(g, g + nstates, 0.0);
      for (int64_t c = 0; c < NK; c += MT) {
        const int64_t len = std::min(MT, NK - c);
        for (int s = 0; s < nstates; ++s) {
          // Ritz vector into the CI record, the residual into ci.G.
          std::fill(chunk, chunk + len, 0.0);
          for (int j = 0; j < M; ++j) {
            disk_read(kTrials, 8 * (j * NK + c), c2, 8 * len);
            const double v = vec[int64_t{s} * M + j];
            for (int64_t k = 0; k < len; ++k) chunk[k] += v * c2[k];
          }
          disk_write(civ, 8 * (s * NK + c), chunk, 8 * len);
          std::fill(c2, c2 + len, 0.0);
          for (int j = 0; j < M; ++j) {
            disk_read(kTrialSigmas, 8 * (j * NK + c), chunk, 8 * len);
            const double v = vec[int64_t{s} * M + j];
            for (int64_t k = 0; k < len; ++k) c2[k] += v * chunk[k];
          }
          disk_read(civ, 8 * (s * NK + c), chunk, 8 * len);
          double sq = 0;
          for (int64_t k = 0; k < len; ++k) {
            c2[k] -= e[s] * chunk[k];
            sq += c2[k] * c2[k];
          }
          g[s] += sq;
          disk_write(kResiduals, 8 * (s * NK + c), c2, 8 * len);
        }
      }
      all = 1;
      for (int s = 0; s < nstates; ++s) {
        g[s] = std::sqrt(g[s]);
        flags[s] = threshold > g[s];
        all &= flags[s];
      }
      std::printf(" it. %2d: E =", it);
      for (int s = 0; s < nstates; ++s) std::printf(" %9.6lf", e[s]);
      std::printf("  g =");
      for (int s = 0; s < nstates; ++s) std::printf(" %5.0e", g[s]);
      std::printf("\n");
      std::fflush(stdout);
    }
    mpi_message(&all, 1, kMsgInt32, 0, 'b');
    if (all) {
      converged = true;
      break;
    }
    if (it == kDiagonalisations - 1) {
      at_limit = true;
      break;
    }
    mpi_message(flags, nstates, kMsgInt32, 0, 'b');
    for (int s = 0; s < nstates; ++s)
      if (!flags[s]) TCInI(one, two, kCorrections, kResiduals, s, Na, Nb, n, K);
    const int32_t old = M;
    if (master)
      for (int s = 0; s < nstates && M < Lmax; ++s) {
        if (flags[s]) continue;
        std::fill(ov, ov + M + 1, 0.0);
        for (int64_t c = 0; c < NK; c += MT) {
          const int64_t len = std::min(MT, NK - c);
          disk_read(kCorrections, 8 * (s * NK + c), chunk, 8 * len);
          for (int j = 0; j < M; ++j) {
            disk_read(kTrials, 8 * (j * NK + c), c2, 8 * len);
            double x = 0;
            for (int64_t k = 0; k < len; ++k) x += chunk[k] * c2[k];
            ov[j] += x;
          }
        }
        for (int64_t c = 0; c < NK; c += MT) {
          const int64_t len = std::min(MT, NK - c);
          disk_read(kCorrections, 8 * (s * NK + c), chunk, 8 * len);
          for (int j = 0; j < M; ++j) {
            disk_read(kTrials, 8 * (j * NK + c), c2, 8 * len);
            for (int64_t k = 0; k < len; ++k) chunk[k] -= ov[j] * c2[k];
          }
          double sq = 0;
          for (int64_t k = 0; k < len; ++k) sq += chunk[k] * chunk[k];
          ov[M] += sq;
          disk_write(kTrials, 8 * (int64_t{M} * NK + c), chunk, 8 * len);
        }
        const double norm = std::sqrt(ov[M]);
        if (threshold > norm) continue;
        for (int64_t c = 0; c < NK; c += MT) {
          const int64_t len = std::min(MT, NK - c);
          disk_read(kTrials, 8 * (int64_t{M} * NK + c), chunk, 8 * len);
          for (int64_t k = 0; k < len; ++k) chunk[k] /= norm;
          disk_write(kTrials, 8 * (int64_t{M} * NK + c), chunk, 8 * len);
        }
        ++M;
      }
    mpi_message(&M, 1, kMsgInt32, 0, 'b');
    if (M == old) {
      at_limit = M == Lmax;  // else no correction survived the norm test: as far as the threshold goes
      break;
    }
    f = old;
  }
  if (chunk) arena_free(chunk);
  arena_free(flags);
  if (master && !converged && at_limit) {
    std::printf(" determinant CI: threshold %.1e\n", threshold);
    stop_at_limit("determinant CI", Lmax, "vectors", nullptr, nullptr);
  }
  if (master) {
    for (int s = 0; s < nstates; ++s) e[s] += E0;
    disk_write(energy, 0, e, 8 * int64_t{nstates});
  }
  int32_t null_weights = master ? (weights == nullptr) : 0;
  mpi_message(&null_weights, 1, kMsgInt32, 0, 'b');
  if (null_weights) {
    DCInI(civ, da, db, d, d2, 0, 1.0, 0.0, bra, ket, Na, Nb, n, K);
  } else {
    double factor = 0;
    for (int s = 0; s < nstates; ++s) {
      double w = master ? weights[s] : 0.0;
      mpi_message(&w, 1, kMsgDouble, 0, 'b');
      DCInI(civ, da, db, d, d2, 0, w, factor, s, s, Na, Nb, n, K);
      if (w != 0) factor = 1;
    }
  }
  if (print && master) {
    const int64_t np = ci::packed_size(n);
    double* buf = arena_alloc<double>(MT + np);
    for (int s = 0; s < nstates; ++s) {
      std::printf("\n CI State %2d: E = %18.12lf Ec = %15.12lf\n", s, e[s], e[s] - E0);
      for (int L = 0; L <= t.K; ++L)
        for (int ib = 0; ib <= L; ++ib) {
          const int ia = L - ib;
          if (!t.size(ia, ib)) continue;
          disk_read(civ, 8 * (s * NK + t.at(ia, ib)), buf, 8 * t.size(ia, ib));
          ciTprn(buf, Na, Nb, n, ia, ib, NK > 50 ? 0.05 : 0.0);
        }
    }
    std::printf(" density matrix:\n");
    disk_read(d, 0, buf + MT, 8 * np);
    prmat(buf + MT, n, 0, 0);
    arena_free(buf);
  }
  if (master) {
    arena_free(sub);
    disk_free(kTrialSigmas);
    disk_free(kTrials);
    disk_free(kCorrections);
    disk_free(kResiduals);
  }
  arena_free(t.base);
}

}  // namespace qv
