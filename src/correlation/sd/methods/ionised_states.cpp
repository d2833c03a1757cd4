// r_E_CISDI: start vectors are the one-hole configurations of the n highest
// occupied orbitals, highest first. Each pass multiplies only the vectors
// added by the last one, adds their rows of the subspace matrix, and for
// every unconverged root adds its residual over the diagonal (-eo_i and
// ev_a - eo_i - eo_j), Gram-Schmidt against the basis, when more than 1e-12
// of its norm squared is left (relative: a small correction near
// convergence is not a dependent one). The loop ends when nothing is added or another full
// block would not fit; the first iteration's then starts again from the Ritz vectors of its
// roots (kRestarts). Decisions are the master's, broadcast as flags, so
// every process keeps the same basis. The subspace arrays live in memory on
// the master (M (M + 1) / 2 + M^2 doubles).
//
// The n states are the lowest n, not those the n holes lead to: once they
// converge, the holes of the next whole levels and the 2h1p configurations
// of the lowest levels by diagonal join the basis, and the wider set's
// roots are solved to a loose threshold; a Ritz value below a state found
// (an upper bound at any pass) means a state was missed, and the lowest n
// of the wider set are then solved to the threshold and replace them, the
// next levels of 2h1p configurations checked again (trans-glyoxal in
// STO-3G: its second state, 0.27245, comes from its third hole, and for
// n = 2 the first hole pair's second state, 0.34254, was printed in its
// place). Where no state is lower, the states and vectors stay those of
// the first iteration, to the bit. A Ritz vector of norm other than 1
// marks a basis lost to rounding (kStray).
//
// Tests: tests/correlation/sd/ionised_states_test.cpp (roots against a
// spin-orbital determinant Hamiltonian, 1-3 processes);
// tests/decks/correlation/bench_lowest_roots.py (THEORY_CISDI: the n
// states against the bench's R_CISDI, the same ionised CISD).
#include "correlation/sd/methods/ionised_states.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "correlation/sd/records/amplitude_print.hpp"
#include "correlation/sd/records/excited_records.hpp"
#include "correlation/sd/records/ionised_vector_ops.hpp"
#include "correlation/sd/records/singles_ops.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "correlation/sd/records/vector_ops.hpp"
#include "correlation/sd/residuals/ionised_residuals.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/root_guard.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

using namespace sd_rec;

struct Ionised {
  const char* X1;
  const char* X2;
  int No, Nv;
};

// Y[kY] = e Y[kY] + sum_k w_k X[kX + k] on both parts.
void ion_add(const char* Y1, const char* Y2, const char* X1, const char* X2, const double* w, int kY, int kX, int K,
             double e, int No, int Nv) {
  rsd_add_vo(Y1, X1, w, kY, kX, K, e, 1, No);
  usd_add_vvoo(Y2, X2, w, kY, kX, K, e, No, No, 1, Nv);
}

// out[k] += <X[kx + k] | Y[ky]> in the spin-adapted metric (master).
void ion_dot(const char* X1, const char* X2, const char* Y1, const char* Y2, double* out, int kx, int ky, int K,
             int No, int Nv) {
  rsd_dot_o(X1, Y1, out, kx, ky, K, No);
  rsd_dot_voo(X2, Y2, out, kx, ky, K, No, Nv);
}

int32_t bcast_flag(int32_t flag) {
  mpi_message(&flag, 1, kMsgInt32, 0, 'b');
  return flag;
}

// X (X1, X2) less its projection on basis vectors 0 to K - 1 of kXo and
// kXvoo, `times` times; true on every process when more than `keep` of its
// squared norm is left, *q that square (master). Once (times 1), a pass
// that leaves less than half the squared norm is followed by a second:
// the projection on the whole basis at once carries the basis's own
// overlaps into X, grown by |X| / |X left|, and a block whose corrections
// each lost that much compounded them (FCNO in STO-3G, every hole: a
// degenerate pair's corrections kept 2e-3 of their squares, the overlaps
// grew twentyfold a pass from 1e-15 to 0.46 at 176 vectors, a Ritz value
// fell to 0.139 below the lowest state's 0.179 and the space filled with
// null directions of energy 0).
bool orthogonalise(const char* X1, const char* X2, int K, int No, int Nv, double keep, int times, double* q) {
  double q0 = 0.0;
  ion_dot(X1, X2, X1, X2, &q0, 0, 0, 1, No, Nv);
  int passes = times;
  for (int t = 0; t < passes; ++t) {
    std::vector<double> o(K, 0.0);
    ion_dot(kXo, kXvoo, X1, X2, o.data(), 0, 0, K, No, Nv);
    for (double& x : o) x = -x;
    ion_add(X1, X2, kXo, kXvoo, o.data(), 0, 0, K, 1.0, No, Nv);
    if (times == 1) {
      double left = 0.0;
      ion_dot(X1, X2, X1, X2, &left, 0, 0, 1, No, Nv);
      if (t == 0 && bcast_flag(master && left < 0.5 * q0 ? 1 : 0) != 0) passes = 2;
    }
  }
  *q = 0.0;
  ion_dot(X1, X2, X1, X2, q, 0, 0, 1, No, Nv);
  return bcast_flag(master && *q > keep * q0 ? 1 : 0) != 0;
}

// The check that no lower state was missed, after the n converged: the
// next whole levels of holes past theirs (guard_check_count over the hole
// energies -eo, highest orbital first) and the 2h1p configurations x(a;i,j)
// of the lowest levels by diagonal ev_a - eo_i - eo_j, for the states a
// hole past the n leads to and those no hole leads to (a symmetry none of
// the n has; CS at 2.60 A: the lowest state, 0.13071, comes from its
// second hole, and 2h1p-led satellites at 0.13388 and 0.13409 lie below
// the state of its first hole pair, 0.13615); the rule of the benches'
// ionised CISD checks, so that both give the same states.
struct Check {
  int holes = 0;               // holes n to holes - 1 join the first round
  std::vector<int64_t> at;     // the first round's cells, a + Nv (i + No j), ascending by diagonal
  std::vector<int64_t> next;   // the cells past those, ascending, for the rounds after a lower state
  std::vector<double> next_e;  // their diagonals
};

// As many 2h1p levels as of holes past the asked, and on to kCellsPerState
// cells a state asked.
constexpr int kCellsPerState = 4;

// Every process forms the same set: the orbital energies are the master's,
// sent to all.
Check check_set(const char* eo, const char* ev, int No, int Nv, int n) {
  const int64_t o = No, v = Nv;
  std::vector<double> eps(o + v, 0.0);
  if (master) {
    disk_read(eo, 0, eps.data(), 8 * o);
    if (v > 0) disk_read(ev, 0, eps.data() + o, 8 * v);
  }
  mpi_message(eps.data(), o + v, kMsgDouble, 0, 'b');
  Check c;
  std::vector<double> he(No);
  for (int k = 0; k < No; ++k) he[k] = -eps[No - 1 - k];
  c.holes = guard_check_count(he.data(), No, n, No);
  std::vector<std::pair<double, int64_t>> cells;
  for (int64_t j = 0; j < o; ++j)
    for (int64_t i = 0; i < o; ++i)
      for (int64_t a = 0; a < v; ++a) cells.push_back({eps[o + a] - eps[i] - eps[j], a + v * (i + o * j)});
  std::stable_sort(cells.begin(), cells.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  const int total = static_cast<int>(cells.size());
  std::vector<double> e(total);
  for (int k = 0; k < total; ++k) e[k] = cells[k].first;
  int m = 0;
  for (int level = 0; (level < std::max(kGuardMargin, n / 2) || m < kCellsPerState * n) && m < total; ++level)
    m = guard_widen(e.data(), total, m + 1);
  for (int k = 0; k < total; ++k) {
    if (k < m) {
      c.at.push_back(cells[k].second);
    } else {
      c.next.push_back(cells[k].second);
      c.next_e.push_back(cells[k].first);
    }
  }
  return c;
}

// The next round's cells: whole levels from c.next, as many as the first
// round took (at least a level), taken off c.next.
std::vector<int64_t> next_cells(Check& c) {
  return guard_next_levels(c.next, c.next_e, std::max<int>(1, static_cast<int>(c.at.size())));
}

// A state of the wider set lower than a converged one by more than kMissed
// was missed (or ten times the squared threshold, where that is larger);
// the wider set's residual norms need reach only kLoose (or ten times the
// threshold) to tell. A start vector enters with more than kStartLeft of
// its squared norm left past the basis. A check that found lower states
// comes again with the next cells, at most kCheckRounds times in all,
// until one finds none.
constexpr double kMissed = 1e-7, kLoose = 1e-3, kStartLeft = 1e-6;
// A Ritz vector whose squared norm strays from 1 by more than kStray is a
// null direction of a basis lost to rounding, not a state: corrections
// orthogonalised once, in a space grown past the whole (LiF in STO-3G,
// every hole: 113 vectors in 105 configurations), printed five states of
// energy 0. The check's corrections are orthogonalised twice, and so is a
// first iteration that lost its basis, solved again.
constexpr double kStray = 1e-6;
constexpr int kCheckRounds = 4;
// Glyoxal's check for two states grew by five blocks of its 24 roots.
constexpr int kCheckBlocks = 16;
// A first iteration whose space fills before its roots converge starts
// again from their Ritz vectors, at most kRestarts times.
constexpr int kRestarts = 4;

}  // namespace

void r_E_CISDI(const char* eo, const char* ev, const char* Fvo, const char* Roooo, const char* Rvooo,
               const char* Rvvoo, double thr, const char* Rvovo, const char* X1, const char* X2, const double* Eref,
               double* E, int No, int Nv, int g, int n, int maxit) {
  if (n < 1) return;
  const int M = n * ((maxit > 1 ? maxit : 1) + 1);
  Check chk = check_set(eo, ev, No, Nv, n);
  // The check's roots: the n and its first start vectors; the space it
  // may add: the first iteration's again and kCheckBlocks blocks of its
  // roots, within the whole (one-hole and 2h1p configurations).
  const int64_t whole = No + int64_t{Nv} * No * No;
  const int mc = n + chk.holes - std::min(n, chk.holes) + static_cast<int>(chk.at.size());
  const int Mt = M + static_cast<int>(std::min<int64_t>(M + int64_t{kCheckBlocks} * mc, whole + mc));
  rsd_alloc(kXo, No, 1, 0, 0, Mt);
  rsd_alloc(kYo, No, 1, 0, 0, Mt);
  rsd_alloc(kGo, No, 1, 0, 0, 1);
  rsd_alloc(kXvoo, Nv, No, 1, No, Mt);
  rsd_alloc(kYvoo, Nv, No, 1, No, Mt);
  rsd_alloc(kGvoo, Nv, No, 1, No, 1);
  const double one = 1.0;
  for (int k = 0; k < n; ++k) {
    ion_add(kXo, kXvoo, kXo, kXvoo, nullptr, k, 0, 0, 0.0, No, Nv);
    if (master && k < No) disk_write(kXo, 8 * (static_cast<int64_t>(k) * No + No - 1 - k), &one, 8);
  }
  std::vector<double> S, P, V, lam, gn(Mt, 0.0), c(Mt, 0.0);
  if (master) S.assign(static_cast<size_t>(Mt) * (Mt + 1) / 2, 0.0);
  int K = n, i0 = 0, Kd = n, restarts = 0;
  // Passes over the basis, the products of vectors i0 to K - 1 new, until
  // the lowest nc roots have residual norms within t, nothing is added, or
  // another block would pass `most` vectors; true when they converged.
  // Leaves K = Kd, the basis of V and lam, every product formed. A
  // correction is orthogonalised `times` times. The check's passes (loud
  // false) diagonalise by Householder: the Jacobi rotations of its spaces
  // of 150 vectors took 60 % of glyoxal's run.
  const auto iterate = [&](int nc, double t, int most, bool loud, int times) {
    bool converged = false;
    for (int pass = 0;; ++pass) {
      for (int k = i0; k < K; ++k) {
        ion_add(X1, X2, kXo, kXvoo, &one, 0, k, 1, 0.0, No, Nv);
        r_HT_CISDI(eo, ev, Fvo, Roooo, Rvooo, Rvvoo, Rvovo, X1, X2, kGo, kGvoo, No, Nv);
        ion_add(kYo, kYvoo, kGo, kGvoo, &one, k, 0, 1, 0.0, No, Nv);
      }
      for (int l = i0; l < K; ++l) {
        double* row = master ? S.data() + static_cast<size_t>(l) * (l + 1) / 2 : c.data();
        ion_dot(kXo, kXvoo, kYo, kYvoo, row, 0, l, l + 1, No, Nv);
      }
      Kd = K;
      if (master) {
        P.assign(S.begin(), S.begin() + static_cast<size_t>(K) * (K + 1) / 2);
        V.assign(static_cast<size_t>(K) * K, 0.0);
        lam.assign(K, 0.0);
        if (loud)
          jacdiag(P.data(), V.data(), lam.data(), K, 0);
        else
          diagm(P.data(), V.data(), lam.data(), K);
      }
      int Kp = K;
      converged = true;
      for (int s = 0; s < nc && s < K; ++s) {
        if (master)
          for (int k = 0; k < K; ++k) c[k] = V[static_cast<size_t>(s) * K + k];
        ion_add(X1, X2, kXo, kXvoo, c.data(), 0, 0, K, 0.0, No, Nv);
        ion_add(kGo, kGvoo, kYo, kYvoo, c.data(), 0, 0, K, 0.0, No, Nv);
        const double ml = master ? -lam[s] : 0.0;
        ion_add(kGo, kGvoo, X1, X2, &ml, 0, 0, 1, 1.0, No, Nv);
        double rr = 0.0;
        ion_dot(kGo, kGvoo, kGo, kGvoo, &rr, 0, 0, 1, No, Nv);
        if (master) gn[s] = std::sqrt(rr);
        if (bcast_flag(master && t >= gn[s] ? 1 : 0) != 0) continue;
        converged = false;
        // The correction over the diagonal, orthogonalised to the basis.
        rsd_eo(X1, kGo, eo, No, -1, 0.0, 1.0);
        rsd_evoo(X2, kGvoo, eo, ev, No, Nv, 0.0, 1.0, -1);
        double q = 0.0;
        if (Kp >= most || !orthogonalise(X1, X2, Kp, No, Nv, 1e-12, times, &q)) continue;
        const double f = master ? 1.0 / std::sqrt(q) : 0.0;
        ion_add(kXo, kXvoo, X1, X2, &f, Kp, 0, 1, 0.0, No, Nv);
        ++Kp;
      }
      if (master && loud) {
        std::printf(" Iteration %2d: K=%3d\n", pass, K);
        for (int s = 0; s < nc && s < K; ++s) std::printf(" st. %2d: e=%12.10lf, g=%5.0e\n", s + 1, lam[s], gn[s]);
        std::fflush(stdout);
      }
      if (Kp == K) break;
      if (nc + Kp >= most) {
        // The check's spaces keep their first vectors (the states found):
        // only the first iteration restarts, its Ritz vectors of the lowest
        // nc roots formed past the corrections and moved to the front,
        // their products formed again.
        if (!loud || converged || restarts == kRestarts) break;
        ++restarts;
        for (int s = 0; s < nc; ++s) {
          if (master)
            for (int k = 0; k < K; ++k) c[k] = V[static_cast<size_t>(s) * K + k];
          ion_add(kXo, kXvoo, kXo, kXvoo, c.data(), Kp + s, 0, K, 0.0, No, Nv);
        }
        for (int s = 0; s < nc; ++s) ion_add(kXo, kXvoo, kXo, kXvoo, &one, s, Kp + s, 1, 0.0, No, Nv);
        if (master) {
          // The rows are sums: every one is formed afresh.
          std::fill(S.begin(), S.end(), 0.0);
          std::printf(" CISDI: the space of %d vectors starts again from its %d lowest Ritz vectors\n", Kp, nc);
          std::fflush(stdout);
        }
        i0 = 0;
        K = nc;
        continue;
      }
      i0 = K;
      K = Kp;
    }
    i0 = K;
    return converged;
  };
  // The first of the lowest m Ritz vectors whose norm strays from 1 (from
  // 1, else 0), its norm in *norm (master).
  const auto lost = [&](int m, double* norm) {
    for (int s = 0; s < m && s < Kd; ++s) {
      if (master)
        for (int k = 0; k < Kd; ++k) c[k] = V[static_cast<size_t>(s) * Kd + k];
      ion_add(X1, X2, kXo, kXvoo, c.data(), 0, 0, Kd, 0.0, No, Nv);
      double q = 0.0;
      ion_dot(X1, X2, X1, X2, &q, 0, 0, 1, No, Nv);
      *norm = std::sqrt(q);
      if (bcast_flag(master && !(std::abs(q - 1.0) <= kStray) ? 1 : 0) != 0) return s + 1;
    }
    return 0;
  };
  const auto basis_lost = [&](int root, double norm) {
    if (master)
      stopf(
          "\n CISDI: the subspace lost its orthonormal basis (root %d of norm %.2e): no energy is given as a"
          " result\n",
          root, norm);
  };
  bool all_converged = iterate(n, thr, M, true, 1);
  double norm = 0.0;
  if (int root = all_converged ? lost(n, &norm) : 0; root > 0) {
    if (master) {
      std::printf(
          " CISDI: the subspace lost its orthonormal basis (root %d of norm %.2e): solved again, each"
          " correction orthogonalised twice\n",
          root, norm);
      std::fflush(stdout);
      std::fill(S.begin(), S.end(), 0.0);
    }
    for (int k = 0; k < n; ++k) {
      ion_add(kXo, kXvoo, kXo, kXvoo, nullptr, k, 0, 0, 0.0, No, Nv);
      if (master && k < No) disk_write(kXo, 8 * (static_cast<int64_t>(k) * No + No - 1 - k), &one, 8);
    }
    K = n;
    i0 = 0;
    all_converged = iterate(n, thr, M, true, 2);
    if (all_converged && (root = lost(n, &norm)) > 0) basis_lost(root, norm);
  }
  if (master && !all_converged) stop_at_limit("CISDI", Kd, "vectors", "iterations", "ci");
  // The n states so far; the basis only grows, so its first K vectors
  // stay theirs.
  int Kb = Kd;
  std::vector<double> Vb = V, lamb = lam, gnb = gn;
  bool replaced = false;
  int cells = 0;
  for (int round = 0; round < kCheckRounds; ++round) {
    // The start vectors of this round, orthonormal to the basis; none left:
    // nothing to check.
    const std::vector<int64_t> batch = round == 0 ? chk.at : next_cells(chk);
    const int K0 = K;
    for (int j = round == 0 ? n : chk.holes; j < chk.holes + static_cast<int>(batch.size()) && K < Mt; ++j) {
      ion_add(X1, X2, X1, X2, nullptr, 0, 0, 0, 0.0, No, Nv);
      if (j < chk.holes) {
        if (master) disk_write(X1, 8 * int64_t{No - 1 - j}, &one, 8);
      } else {
        const int64_t at = batch[j - chk.holes], a = at % Nv, i = at / Nv % No, jo = at / Nv / No;
        if (rsd_owns(jo)) disk_write(X2, 8 * (rsd_slice_slot(jo) * Nv * No + a + Nv * i), &one, 8);
      }
      double q = 0.0;
      if (!orthogonalise(X1, X2, K, No, Nv, kStartLeft, 2, &q)) continue;
      const double f = master ? 1.0 / std::sqrt(q) : 0.0;
      ion_add(kXo, kXvoo, X1, X2, &f, K, 0, 1, 0.0, No, Nv);
      ++K;
    }
    cells += static_cast<int>(batch.size());
    if (K == K0) break;
    // The wider set to a loose threshold: its Ritz values bound its roots
    // from above, so none below a state found proves the n the lowest.
    iterate(n + K - K0, std::max(kLoose, 10.0 * thr), Mt, false, 2);
    if (const int root = lost(n, &norm); root > 0) basis_lost(root, norm);
    int lower = 0;
    if (master)
      for (int k = 0; k < n; ++k) lower = lower || lam[k] < lamb[k] - std::max(kMissed, 10.0 * thr * thr);
    if (bcast_flag(lower) == 0) break;
    // On to the threshold on the lowest n of the wider set.
    if (!iterate(n, thr, Mt, false, 2) && master) stop_at_limit("CISDI", Kd, "vectors", "iterations", "ci");
    if (const int root = lost(n, &norm); root > 0) basis_lost(root, norm);
    Kb = Kd;
    Vb = V;
    lamb = lam;
    gnb = gn;
    replaced = true;
  }
  if (master && replaced) {
    // Every hole asked: the 2h1p configurations alone.
    if (chk.holes > n)
      std::printf(" Holes %d to %d and %d higher configurations", n + 1, chk.holes, cells);
    else
      std::printf(" The lowest %d 2h1p configurations", cells);
    std::printf(" lead to states below those of the first %d: the lowest %d in energy order\n", n, n);
    for (int s = 0; s < n; ++s) std::printf(" st. %2d: e=%12.10lf, g=%5.0e\n", s + 1, lamb[s], gnb[s]);
    std::fflush(stdout);
  }
  if (master)
    for (int k = 0; k < Kb; ++k) c[k] = g < Kb ? Vb[static_cast<size_t>(g) * Kb + k] : 0.0;
  ion_add(X1, X2, kXo, kXvoo, c.data(), 0, 0, Kb, 0.0, No, Nv);
  double t1 = 0.0, t2 = 0.0;
  rsd_dot_o(X1, X1, &t1, 0, 0, 1, No);
  usd_dot_vvoo(X2, X2, &t2, 0, 0, 1, No, No, 1, Nv);
  if (master) {
    *E = lamb[g] + *Eref;
    std::printf(" State %2d: Total Energy = %15.8lf\n", g + 1, *E);
    std::printf(" T1 = %10.7lf, T2 = %10.7lf\n", std::sqrt(t1), std::sqrt(t2));
    std::fflush(stdout);
  }
  rsd_print_o(X1, 0, No, 16, 0.1);
  disk_free(kGvoo);
  disk_free(kYvoo);
  disk_free(kXvoo);
  disk_free(kGo);
  disk_free(kYo);
  disk_free(kXo);
}

}  // namespace qv
