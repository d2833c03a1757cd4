// The start orbitals of CASSCF and MCSCF made definite within each degenerate level.
//
// The SCF's orbitals of a degenerate level (CS2's pi pairs) are any rotation of one another, as
// the rounding of the Fock matrix falls: a two-process SCF of CS2 cc-pVDZ took other members of
// its HOMO and LUMO pairs than one process does, the CAS(2,2) started 7 mEh apart and ended at
// two different solutions, 1.4 mEh apart. Within each level the orbitals are turned onto the
// eigenvectors of O = xx + 1.37 yy + 1.81 zz (the second-moment matrices about the origin),
// whose weights split the levels of a linear molecule on any axis of the frame and of an atom's
// p shell; the eigenvectors are then fixed up to the rounding over the gaps of O, and the sign
// by the first component whose size is within 1e-3 of the largest (equivalent atoms give equal
// sizes, of which the rounding must not choose). The members run outward from the frontier (O
// descending in a level below it, ascending above), so that an active space cutting an
// occupied and an empty level takes members of one shape from both, the pi_x and pi_x* of CS2
// (the start 7 mEh lower than with pi_x and pi_y*, and Psi4's solution from its RHF orbitals).
// Members on the mirror planes of the axes keep the steps to that plane: CH3F 6-31G, CAS(6,6),
// three states, whose E pair the active space cuts, converged 2.2 mEh (in the average) above the
// symmetric point the SCF's own mixtures reached, so each neighbour pair is turned by 0.3 rad.
// An active space around the frontier that cuts a level breaks the symmetry by the cut alone
// (SiS 6-31G, CAS(2,2): sigma and one pi* member, a saddle 5.6 mEh above the minimum): the
// start spaces of whole levels fill its occupied and empty sides outward from the frontier,
// a level wider than the places left passed over, and a side that cuts a level tries its
// last level replaced by the next two of its width (linear C3 cc-pVDZ, CAS(6,6): the sigma_u
// the fill reaches first leads 7.8 mEh above the lowest point); of them the one whose CI in
// the start orbitals is lowest is taken. That CI does not rank the converged points: HCCH
// 6-31G, CAS(2,2), whose cut space (pi_x, pi_x*) has the lower CI (-76.79557 against the
// sigma pair's -76.79328), converges from the sigma pair 11.3 mEh above the point the cut
// space reaches: the driver converges a ground state from both.
// Tests: tests/decks/correlation/cas_cs2_degenerate_start, cas_average_lowest_roots.py (CH3F),
// cas_sis_whole_level_start_631g, cas_c2_whole_level_start_ccpvdz, cas_beo_axis_sto3g,
// cas_hcch_cut_start_631g;
// tests/correlation/casscf/start_levels_test.cpp (the spaces counted by hand).
#include "correlation/casscf/start_levels.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "scf/kernels/records.hpp"

namespace qv {

namespace {

constexpr double kLevelWidth = 1e-6;  // Eh between neighbours of one level
// No point group splits a one-centre shell into levels wider than 2l + 1;
// a wider run is not a level (a guess with equal energies throughout).
constexpr int kWidestLevel = 9;
constexpr double kSignTie = 1e-3;
// Of xx, yy, zz in the moment record (x, y, z, xx, yy, zz, xy, xz, yz).
constexpr int kMomentXX = 3;
constexpr double kMomentWeights[3] = {1.0, 1.37, 1.81};

constexpr double kLevelTurn = 0.3;  // rad
// Runs of one width tried in place of the last of a side that cuts a level.
constexpr int kAlternatives = 2;

// The sign that makes the first component within kSignTie of the largest positive.
void fix_sign(double* t, int N) {
  double big = 0.0;
  for (int m = 0; m < N; ++m) big = std::max(big, std::fabs(t[m]));
  int lead = 0;
  while (std::fabs(t[lead]) < (1.0 - kSignTie) * big) ++lead;
  if (t[lead] < 0.0)
    for (int m = 0; m < N; ++m) t[m] = -t[m];
}

// The runs of orbitals of one level in eps (start, width), every orbital in one; a run wider
// than kWidestLevel is single orbitals.
std::vector<std::pair<int, int>> level_runs(const std::vector<double>& eps) {
  std::vector<std::pair<int, int>> runs;
  const int N = static_cast<int>(eps.size());
  for (int i = 0; i < N;) {
    int j = i + 1;
    while (j < N && std::fabs(eps[j] - eps[j - 1]) < kLevelWidth) ++j;
    if (j - i > kWidestLevel)
      for (int k = i; k < j; ++k) runs.emplace_back(k, 1);
    else
      runs.emplace_back(i, j - i);
    i = j;
  }
  return runs;
}

// The orbitals of whole runs, taken outward from the frontier (runs[first], then step by
// step), a run wider than the places left passed over, until `places` are held; empty when
// the runs end first.
std::vector<int> whole_runs(const std::vector<std::pair<int, int>>& runs, int first, int step, int places) {
  std::vector<int> taken;
  for (int r = first; places > 0 && r >= 0 && r < static_cast<int>(runs.size()); r += step) {
    const auto [i, w] = runs[r];
    if (w > places) continue;
    for (int k = i; k < i + w; ++k) taken.push_back(k);
    places -= w;
  }
  if (places > 0) taken.clear();
  std::sort(taken.begin(), taken.end());
  return taken;
}

}  // namespace

void definite_levels(const char* C, int64_t c, const char* e, int64_t f, int N, int frontier) {
  if (!master || N < 2) return;
  const int64_t M = packed_size(N), NN = int64_t{N} * N;
  std::vector<double> eps(N);
  disk_read(e, 8 * f, eps.data(), 8 * int64_t{N});
  std::vector<std::pair<int, int>> levels;
  for (const auto& run : level_runs(eps))
    if (run.second > 1) levels.push_back(run);
  if (levels.empty()) return;
  std::vector<double> x(9 * M), O(M, 0.0), Cm(NN);
  disk_read(hf::kSxyz, 0, x.data(), 8 * 9 * M);
  for (int k = 0; k < 3; ++k)
    for (int64_t p = 0; p < M; ++p) O[p] += kMomentWeights[k] * x[(kMomentXX + k) * M + p];
  disk_read(C, 8 * c, Cm.data(), 8 * NN);
  std::vector<double> OC(N);
  for (const auto& [i0, w] : levels) {
    // O in the level, packed, then its eigenvectors V (column k at V + k w).
    std::vector<double> A(packed_size(w)), V(w * w), lam(w), T(int64_t{N} * w, 0.0);
    for (int b = 0; b < w; ++b) {
      const double* cb = Cm.data() + int64_t{i0 + b} * N;
      for (int m = 0; m < N; ++m) {
        double s = 0.0;
        for (int n = 0; n < N; ++n) s += O[packed_index(m, n)] * cb[n];
        OC[m] = s;
      }
      for (int a = 0; a <= b; ++a) {
        const double* ca = Cm.data() + int64_t{i0 + a} * N;
        double s = 0.0;
        for (int m = 0; m < N; ++m) s += ca[m] * OC[m];
        A[packed_index(b, a)] = s;
      }
    }
    diagm(A.data(), V.data(), lam.data(), w);
    for (int k = 0; k < w; ++k) {
      double* t = T.data() + int64_t{k} * N;
      for (int a = 0; a < w; ++a) {
        const double* ca = Cm.data() + int64_t{i0 + a} * N;
        for (int m = 0; m < N; ++m) t[m] += V[k * w + a] * ca[m];
      }
      fix_sign(t, N);
    }
    // Each neighbour pair turned by kLevelTurn, so that no member lies on a
    // mirror plane of the frame's axes, which the steps would keep.
    const double cs = std::cos(kLevelTurn), sn = std::sin(kLevelTurn);
    for (int k = 0; k + 1 < w; ++k) {
      double* t = T.data() + int64_t{k} * N;
      double* u = t + N;
      for (int m = 0; m < N; ++m) {
        const double a = t[m], b = u[m];
        t[m] = cs * a + sn * b;
        u[m] = cs * b - sn * a;
      }
    }
    for (int k = 0; k < w; ++k) fix_sign(T.data() + int64_t{k} * N, N);
    if (i0 + w <= frontier)
      for (int k = 0; k < w / 2; ++k)
        std::swap_ranges(T.begin() + int64_t{k} * N, T.begin() + int64_t{k + 1} * N, T.begin() + int64_t{w - 1 - k} * N);
    std::copy(T.begin(), T.end(), Cm.begin() + int64_t{i0} * N);
  }
  disk_write(C, 8 * c, Cm.data(), 8 * NN);
}

std::vector<std::vector<int>> start_spaces(const std::vector<double>& eps, int nc, int no, int frontier) {
  const int N = static_cast<int>(eps.size());
  if (no < 1 || nc < 0 || nc + no > N || frontier < nc || frontier > nc + no) return {};
  const std::vector<std::pair<int, int>> runs = level_runs(eps);
  const int R = static_cast<int>(runs.size());
  // The run each boundary falls in, cut when it starts below the boundary.
  const auto cut = [&](int b) {
    for (const auto& [i, w] : runs)
      if (i < b && b < i + w) return true;
    return false;
  };
  if (cut(frontier) || (!cut(nc) && !cut(nc + no))) return {};
  int above = 0;  // the first run above the frontier
  while (above < R && runs[above].first < frontier) ++above;
  // The choices of one side: its whole runs outward from the frontier, and
  // where its outer boundary cuts a run, the fills whose last run is one of
  // the next kAlternatives of the same width instead (C3 cc-pVDZ: the sigma_u
  // the fill reaches first lies 0.3 mEh below a sigma_g).
  const auto choices = [&](int first, int step, int places, bool is_cut) {
    std::vector<std::vector<int>> out;
    if (places == 0) return std::vector<std::vector<int>>{{}};
    const std::vector<int> fill = whole_runs(runs, first, step, places);
    if (fill.empty()) return out;
    out.push_back(fill);
    if (!is_cut) return out;
    // The run the fill took last: the one outermost in the step's direction.
    const int edge = step > 0 ? fill.back() : fill.front();
    int last = first;
    while (!(runs[last].first <= edge && edge < runs[last].first + runs[last].second)) last += step;
    const int w = runs[last].second;
    int found = 0;
    for (int r = last + step; found < kAlternatives && r >= 0 && r < R; r += step) {
      if (runs[r].second != w) continue;
      std::vector<int> other;
      for (const int k : fill)
        if (k < runs[last].first || k >= runs[last].first + w) other.push_back(k);
      for (int k = runs[r].first; k < runs[r].first + w; ++k) other.push_back(k);
      std::sort(other.begin(), other.end());
      out.push_back(other);
      ++found;
    }
    return out;
  };
  const auto occupied = choices(above - 1, -1, frontier - nc, cut(nc));
  const auto empty = choices(above, 1, nc + no - frontier, cut(nc + no));
  if (occupied.empty() || empty.empty()) return {};
  std::vector<std::vector<int>> orders;
  for (const auto& o : occupied)
    for (const auto& v : empty) {
      // The occupied orbitals left out, the active ones, the empty ones left out.
      std::vector<char> active(N, 0);
      for (const int k : o) active[k] = 1;
      for (const int k : v) active[k] = 1;
      std::vector<int> order;
      for (int k = 0; k < frontier; ++k)
        if (!active[k]) order.push_back(k);
      order.insert(order.end(), o.begin(), o.end());
      order.insert(order.end(), v.begin(), v.end());
      for (int k = frontier; k < N; ++k)
        if (!active[k]) order.push_back(k);
      orders.push_back(order);
    }
  return orders;
}

bool choose_start_space(const char* C, const char* e, int N, int nc, int no, int frontier,
                        const std::function<double()>& ci_energy, double* cut_ci, double* chosen_ci,
                        const char* method) {
  std::vector<double> eps, Cm;
  std::vector<std::vector<int>> orders;
  if (master) {
    eps.resize(N);
    disk_read(e, 0, eps.data(), 8 * int64_t{N});
    orders = start_spaces(eps, nc, no, frontier);
  }
  int32_t n = static_cast<int32_t>(orders.size());
  mpi_message(&n, 1, kMsgInt32, 0, 'b');
  if (n < 1) return false;
  // The cut space's own CI, with C as given.
  const double cut = ci_energy();
  const int64_t NN = int64_t{N} * N;
  std::vector<double> Cn(master ? NN : 0);
  if (master) {
    Cm.resize(NN);
    disk_read(C, 0, Cm.data(), 8 * NN);
  }
  const auto put = [&](const std::vector<int>& order) {
    for (int k = 0; k < N; ++k) std::copy_n(Cm.begin() + int64_t{order[k]} * N, N, Cn.begin() + int64_t{k} * N);
    disk_write(C, 0, Cn.data(), 8 * NN);
  };
  std::vector<double> E(n, 0.0);
  for (int c = 0; c < n; ++c) {
    if (master) put(orders[c]);
    E[c] = ci_energy();
  }
  if (!master) return true;
  int best = 0;
  for (int c = 1; c < n; ++c)
    if (E[c] < E[best]) best = c;
  put(orders[best]);
  *cut_ci = cut;
  *chosen_ci = E[best];
  std::vector<double> en(N);
  for (int k = 0; k < N; ++k) en[k] = eps[orders[best][k]];
  disk_write(e, 0, en.data(), 8 * int64_t{N});
  std::printf(
      " %s: orbitals %d to %d cut a degenerate level of the start orbitals; of %d spaces of whole levels"
      " outward from the frontier the CI in the start orbitals is lowest in orbitals",
      method, nc + 1, nc + no, n);
  for (int k = nc; k < nc + no; ++k) std::printf(" %d", orders[best][k] + 1);
  std::printf(" (E=%.10lf), the start space\n", E[best]);
  std::fflush(stdout);
  return true;
}

}  // namespace qv
