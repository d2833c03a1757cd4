// CISD(I): the several-state subspace iteration over ionised vectors, the
// hole block x1(i) and the 2h1p block x2(a;i,j), started from the
// eigenvectors of the hole block -Foo; corrections by the hole-minus-particle
// diagonal. Spin orbitals weigh x2 by 1/2 (each hole pair once); the closed
// shell measures with rci_SI1 + rci_SI2 and prints residual norms.
// Tests: tests/correlation/in_core/cisd_drivers_test.cpp (two electrons:
// the determinant CI of the cation; the closed shell's states are
// spin-orbital ones and its densities derivatives of its energy),
// tests/decks/correlation/[rsu]_bench_*cisdi*.in, bench_lowest_roots.py (the check that
// no lower state was missed, its many-state runs against full
// diagonalisations of the explicit matrices). CISDT(I) and CISDTQ(I) add
// the 3h2p and 4h3p blocks, each distinct configuration once in the state
// vectors, spin orbitals only; tests:
// the same file (three and four electrons: the whole cation),
// tests/decks/correlation/s_bench_*cisdt*i*.in, bench_lowest_roots.py.
#include "correlation/in_core/cisdi_drivers.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <vector>

#include "correlation/in_core/driver_checks.hpp"
#include "correlation/in_core/records.hpp"
#include "correlation/in_core/state_iteration.hpp"
#include "correlation/ionised/ionised_blocks.hpp"
#include "correlation/ionised/ionised_quadruples.hpp"
#include "correlation/ionised/ionised_triples.hpp"
#include "correlation/ionised/ionised_vectors.hpp"
#include "correlation/sd/records/amplitude_print.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/root_guard.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

// The hole block's eigenvectors (N by N) and ascending energies.
struct Holes {
  int N = 0;
  std::vector<double> V, e;
};

// The guess of every spin case: the lowest NE eigenvectors of the hole
// block over its N holes (packed, formed by `block` from the occupied Fock
// block or blocks), their energies printed one a line; all N are kept for
// the check that no lower state was missed.
Holes hole_block(int N, int NE, const std::function<void(double* H)>& block) {
  Holes h;
  h.N = N;
  h.V.resize(int64_t{N} * N);
  h.e.resize(N);
  double* H = arena_alloc<double>(packed_size(N));
  block(H);
  diagm(H, h.V.data(), h.e.data(), N);
  arena_free(H);
  std::printf(" E:\n");
  for (int k = 0; k < NE; ++k) std::printf(" %11.8lf\n", h.e[k]);
  std::fflush(stdout);
  return h;
}

// Hole vectors `from` to `to` - 1 in the holes of slots `from` on of "ci_TN".
void write_holes(const Holes& h, int from, int to, int64_t L) {
  double* x = arena_alloc<double>(L);
  for (int k = from; k < to; ++k) {
    clear(x, L, 0.0);
    copy(x, h.V.data() + int64_t{h.N} * k, h.N);
    disk_write(ic::kTN, 8 * L * k, x, 8 * L);
  }
  arena_free(x);
}

// The spin-orbital and closed-shell hole block: -Foo.
Holes hole_block(const char* Foo, int No, int NE) {
  return hole_block(No, NE, [&](double* H) {
    double* f = arena_alloc<double>(int64_t{No} * No);
    disk_read(Foo, 0, f, 8 * int64_t{No} * No);
    sci_HI11(H, f, No);
    arena_free(f);
  });
}

// A configuration past the holes (2h1p and up): its canonical element in
// the state vector and its orbital-energy diagonal, particles' minus holes'.
struct Cell {
  int64_t at;
  double e;
};

// The diagonal of an n by n Fock block on disk.
std::vector<double> fock_diagonal(const char* F, int n) {
  std::vector<double> f(int64_t{n} * n), d(n);
  disk_read(F, 0, f.data(), 8 * int64_t{n} * n);
  for (int i = 0; i < n; ++i) d[i] = f[i + int64_t{n} * i];
  return d;
}

// The cells of a 2h1p block x(a;i,j) at `at` + a + Nv (i + Ni j), particle
// energies fa and hole energies fi, fj; i < j alone where both holes run
// over one set of spin orbitals (the block antisymmetric).
void cells_2h1p(std::vector<Cell>& c, int64_t at, const std::vector<double>& fa, const std::vector<double>& fi,
                const std::vector<double>& fj, bool same) {
  const int64_t v = std::ssize(fa), oi = std::ssize(fi);
  for (int64_t j = 0; j < std::ssize(fj); ++j)
    for (int64_t i = 0; i < (same ? j : oi); ++i)
      for (int64_t a = 0; a < v; ++a) c.push_back({at + a + v * (i + oi * j), fa[a] - fi[i] - fj[j]});
}

// What the check that no lower state was missed adds to the NE asked: the
// next whole levels of holes past theirs (guard_check_count; a spin-orbital
// or unrestricted level is a pair, and the hole order need not be that of
// CISD(I): on HOCl the doublet of the third hole pair falls below that of
// the second), and the 2h1p cells of the lowest levels by diagonal, for the
// states no hole leads to (a spin or a symmetry no hole has: HOCl's quartet
// at 0.44729 over spin orbitals, 2h1p through and through, is its ninth to
// twelfth state).
struct Check {
  int holes = 0;            // hole vectors NE to holes - 1
  std::vector<int64_t> at;  // the cells, ascending by diagonal
  std::vector<int64_t> next;  // the cells past those, ascending, for a check that found lower states
  std::vector<double> next_e;  // their diagonals
  int group = 0;            // the start vectors one wider set takes at most (start_states)
  double loose = 0.0;       // above 0: the wider set's threshold (squared residuals), not loose()
  int64_t whole = 0;        // above 0: the configurations of the whole space (holes and cells)
  int size(int NE) const { return std::max(holes, NE) + static_cast<int>(at.size()); }
};

// The wider set's space grows to kCheckSpace times its vectors before it
// collapses: HOCl's nine states over spin orbitals take 0.4 s instead of
// 0.9, the hole check of CO2's CISDT(I) 25 s instead of 39.
constexpr int kCheckSpace = 4;

// The check's iteration: quiet, to the loose threshold.
StateIteration check_iteration(const StateIteration& s, int m, int64_t whole);

// The slots of "ci_TN" and "ci_GN" for the asked states and a wider set of
// `group` start vectors more.
int check_slots(const StateIteration& s, int NE, int group) {
  if (group <= 0) return state_slots(s, NE);
  return std::max(state_slots(s, NE), state_slots(check_iteration(s, NE + group, 0), NE + group));
}

// As many 2h1p levels as of holes past the asked, and on to kCellsPerState
// cells a state asked: over the spin orbitals of an open shell a level is
// one or two cells, and the NO doublet's sixth state and the HCN cation's
// third come from past the fourth level.
constexpr int kCellsPerState = 4;

Check check_set(const Holes& h, std::vector<Cell> cells, int NE) {
  Check c;
  c.holes = guard_check_count(h.e.data(), h.N, NE, h.N);
  std::stable_sort(cells.begin(), cells.end(), [](const Cell& x, const Cell& y) { return x.e < y.e; });
  std::vector<double> e(cells.size());
  for (size_t k = 0; k < cells.size(); ++k) e[k] = cells[k].e;
  const int n = static_cast<int>(cells.size());
  int m = 0;
  for (int level = 0; (level < std::max(kGuardMargin, NE / 2) || m < kCellsPerState * NE) && m < n; ++level)
    m = guard_widen(e.data(), n, m + 1);
  for (int k = 0; k < m; ++k) c.at.push_back(cells[k].at);
  for (int k = m; k < n; ++k) {
    c.next.push_back(cells[k].at);
    c.next_e.push_back(cells[k].e);
  }
  return c;
}

// The configurations of CISD(I), holes and 2h1p cells: the whole space of
// its check.
int64_t whole_space(const Holes& h, const Check& c) {
  return h.N + static_cast<int64_t>(c.at.size() + c.next.size());
}

// The next batch of cells for a check again: whole levels from c.next, as
// many as the first check took (at least a level), taken off c.next.
std::vector<int64_t> next_cells(Check& c) {
  return guard_next_levels(c.next, c.next_e, std::max<int>(1, static_cast<int>(c.at.size())));
}

// The 2h1p cells of one set of holes (same: both holes of a cell over one
// set of spin orbitals).
std::vector<Cell> cells_of(const char* const* in, int64_t o, int No, int Nv, bool same) {
  std::vector<Cell> cells;
  const std::vector<double> fo = fock_diagonal(in[0], No), fv = fock_diagonal(in[2], Nv);
  cells_2h1p(cells, o, fv, fo, fo, same);
  return cells;
}

// The records for the asked states and the check c, the first NE holes
// written as the start. The check's start vectors make one wider set where
// the record store holds its space, else sets of as many as it holds (at
// least one): CO2's CISDTQ(I) check for one state, 145 start vectors of
// 0.95 MB in a space of 730 slots, took 1.4 GB in one set, more than the
// whole default store, and runs as sets of 53 in it.
void start_states(const StateIteration& s, const Holes& h, Check& c, int NE) {
  c.group = c.size(NE) - NE;
  while (c.group > 1 && !disk_fits(ic::kTN, 2 * 8 * s.L * check_slots(s, NE, c.group))) --c.group;
  const int slots = check_slots(s, NE, c.group);
  disk_alloc(ic::kTN, 8 * slots * s.L);
  disk_alloc(ic::kGN, 8 * slots * s.L);
  write_holes(h, 0, NE, s.L);
}

// A state of the wider set lower than a converged one by more than kMissed
// was missed; the check's residuals need reach only kLoose (squared, as
// the thresholds) to tell, and their Ritz values bound from above at any pass.
// A word with a loose threshold of its own has energies good to about ten
// times it: both scale with it.
constexpr double kMissed = 1e-7, kLoose = 1e-6;
constexpr int kCheckPasses = 128;
double squared_threshold(const StateIteration& s) { return s.norms ? s.converged * s.converged : s.converged; }
double missed(const StateIteration& s) { return std::max(kMissed, 10.0 * squared_threshold(s)); }
double loose(const StateIteration& s) {
  const double t = std::max(kLoose, 100.0 * squared_threshold(s));
  return s.norms ? std::sqrt(t) : t;
}

// A space grown near the whole loses its orthonormal basis to rounding, and
// its Ritz values then include null directions (value 0, vector 0): CS at
// 2.15 A in STO-3G, S_CISDI, ten states, a check of 98 vectors grown to
// 281 in 280 configurations printed ten states of energy 0. A set whose
// lowest Ritz vectors stray from unit norm is solved again with `whole`
// (the configurations, above twice the set): its space then stays within
// the larger of twice the set and half the whole, collapsing more often.
// Sets are solved first with no bound: the 9 states' first set of 80
// vectors in the same space converged right, and bound to 160 took five
// times as long.
StateIteration check_iteration(const StateIteration& s, int m, int64_t whole) {
  StateIteration w = s;
  w.quiet = true;
  w.stop = false;
  w.converged = loose(s);
  w.passes = std::min(s.passes, kCheckPasses);
  w.most = std::max(s.most, kCheckSpace * m);
  if (whole > 2 * int64_t{m}) w.most = static_cast<int>(std::min<int64_t>(w.most, std::max<int64_t>(2 * m, whole / 2)));
  return w;
}

// A Ritz vector of the wider set whose norm strays from 1 by more than
// this is a null direction of a basis lost to rounding, not a state.
constexpr double kCheckStray = 1e-6;

// The check, after the NE states converged (Ritz vectors in slots 0 to NE -
// 1, energies E): the next hole vectors and the cells (each its unit vector
// through the preconditioner, which writes its signed images), made
// orthogonal to those, join them and the wider set is solved quietly to a
// loose threshold. Its Ritz values bound its roots from above, so none below
// a converged state proves the NE the lowest; else the wider set is solved
// on to the threshold and its lowest NE states, whatever their spin, replace
// the NE. Otherwise the NE stay as they were, vectors and all. Where the
// store holds fewer start vectors than the check has (c.group), they join
// the NE a set at a time, each set's vectors dropped after its comparison,
// and a set that replaces the NE leaves the next ones its states to beat.
// A check that found lower states comes again with the next cells (whole
// levels, as many as the first took), at most kCheckRounds times, until one
// finds none: Li2H2 in STO-3G, S_CISDI, five states: the first check's cells
// reached a 2h1p state at 0.51156 below the fifth, and the fourfold level at
// 0.50474, whose cells lie past them (0.7887 Eh by their diagonal against
// 0.7843), came out with none of its members. A set whose lowest Ritz
// vectors stray from unit norm is solved again with its space bound
// (check_iteration); straying even so, the run stops not converged: a null
// direction is never a state. Past those rounds the check comes again while
// the next cells' lowest diagonal lies below the highest state found plus
// kCellShift, found or not: over the unstable UHF of N2+ at 1.60 A the
// 2h1p states lie 0.45 to 0.57 Eh below their cells' diagonals, and the
// lowest state (0.74840) came from cells past a round that found none
// lower. A first iteration short of its threshold (`converged` false)
// stands only where the check replaces its states: N2+'s sixth state,
// 2h1p of a spin no hole has, entered its six by rounding alone and held
// the seventh's Ritz value 1e-10 above the threshold over 1024 passes.
constexpr int kCheckRounds = 4;
constexpr double kCellShift = 0.6;

void lower_states(const StateIteration& s, const Holes& h, Check& c, int NE, double* E,
                  const std::function<void(const double*)>& seen, bool converged = true) {
  const int64_t L = s.L;
  std::vector<double> kept(L * NE), y(L), x(L), u(L);
  for (int k = 0; k < NE; ++k) disk_read(ic::kTN, 8 * L * k, kept.data() + L * k, 8 * L);
  const int wide = std::max(c.holes, NE);
  // The first of the lowest NE Ritz vectors of the wider set whose norm
  // strays from 1: lost (counted from 1, else 0) and its norm.
  int lost = 0;
  double lost_norm = 0.0;
  const auto null_direction = [&] {
    for (int k = 0; k < NE; ++k) {
      disk_read(ic::kTN, 8 * L * k, y.data(), 8 * L);
      lost_norm = std::sqrt(s.product(y.data(), y.data()));
      lost = k + 1;
      if (!(std::abs(lost_norm * lost_norm - 1.0) <= kCheckStray)) return true;
    }
    lost = 0;
    return false;
  };
  // One check: the hole vectors from NE to holes - 1 and the cells given.
  const auto check = [&](int holes, const std::vector<int64_t>& cells) {
    const int extra = holes + static_cast<int>(cells.size());
    bool replaced = false;
    // One set from `first` on: its wider set solved (space bound by the
    // whole or not), e its energies; false where its basis was lost.
    const auto solve = [&](int first, bool bound, std::vector<double>& e, int& m, bool& lower) {
      m = NE;
      s.load();
      for (int j = first; j < std::min(extra, first + c.group); ++j) {
        clear(x.data(), L, 0.0);
        if (j < holes) {
          copy(x.data(), h.V.data() + int64_t{h.N} * (NE + j), h.N);
        } else {
          clear(u.data(), L, 0.0);
          u[cells[j - holes]] = 1.0;
          s.precondition(u.data(), x.data());
        }
        const double start = std::sqrt(s.product(x.data(), x.data()));
        if (!(start > 0.0)) continue;
        scale(x.data(), L, 1.0 / start);
        // Twice: the hole vectors lie mostly in the converged space's holes.
        for (int twice = 0; twice < 2; ++twice)
          for (int l = 0; l < m; ++l) {
            disk_read(ic::kTN, 8 * L * l, y.data(), 8 * L);
            add(x.data(), y.data(), L, -s.product(y.data(), x.data()));
          }
        const double norm = std::sqrt(s.product(x.data(), x.data()));
        if (norm < 1e-3) continue;
        scale(x.data(), L, 1.0 / norm);
        disk_write(ic::kTN, 8 * L * m, x.data(), 8 * L);
        ++m;
      }
      s.unload();
      lower = false;
      if (m == NE) return true;
      StateIteration w = check_iteration(s, m, bound ? c.whole : 0);
      if (c.loose > 0.0) w.converged = c.loose;
      e.assign(m, 0.0);
      state_iteration(w, m, e.data(), [](const double*) {});
      if (null_direction()) return false;
      for (int k = 0; k < NE; ++k) lower = lower || e[k] < E[k] - missed(s);
      if (lower) {
        // On from the wider set's Ritz vectors to the threshold on its lowest NE.
        w.asked = NE;
        w.converged = s.converged;
        w.passes = s.passes;
        w.stop = true;
        state_iteration(w, m, e.data(), [](const double*) {});
        if (null_direction()) return false;
        lower = false;
        for (int k = 0; k < NE; ++k) lower = lower || e[k] < E[k] - missed(s);
      }
      return true;
    };
    for (int first = 0; first < extra; first += c.group) {
      std::vector<double> e;
      int m = NE;
      bool lower = false;
      if (!solve(first, false, e, m, lower)) {
        for (int k = 0; k < NE; ++k) disk_write(ic::kTN, 8 * L * k, kept.data() + L * k, 8 * L);
        if (c.whole <= 2 * int64_t{m} || !solve(first, true, e, m, lower)) {
          std::printf(" %s: the check's wider set lost its orthonormal basis (root %d of norm %.2e)\n", s.driver,
                      lost, lost_norm);
          std::fflush(stdout);
          ic_not_converged(s.driver);
        }
      }
      if (m == NE) continue;
      if (!lower) {
        for (int k = 0; k < NE; ++k) disk_write(ic::kTN, 8 * L * k, kept.data() + L * k, 8 * L);
        continue;
      }
      for (int k = 0; k < NE; ++k) {
        E[k] = e[k];
        disk_read(ic::kTN, 8 * L * k, kept.data() + L * k, 8 * L);
      }
      replaced = true;
    }
    return replaced;
  };
  bool found = check(wide - NE, c.at), last = found;
  int cells = static_cast<int>(c.at.size());
  const auto below = [&] { return !c.next.empty() && c.next_e[0] < E[NE - 1] + kCellShift; };
  for (int round = 1; !c.next.empty() && ((last && round < kCheckRounds) || below()); ++round) {
    const std::vector<int64_t> more = next_cells(c);
    cells += static_cast<int>(more.size());
    last = check(0, more);
    found = found || last;
  }
  if (!found && !converged) {
    std::printf(" %s: the states short of the threshold, and the check found none lower\n", s.driver);
    std::fflush(stdout);
    ic_not_converged(s.driver);
  }
  if (!found) return;
  std::printf(" Holes %d to %d and %d higher configurations lead to states below those of the first %d: the lowest %d"
              " in energy order\n",
              NE + 1, wide, cells, NE, NE);
  seen(E);
  std::printf(" E:");
  for (int k = 0; k < NE; ++k) std::printf(" %11.8lf", E[k]);
  std::printf("\n");
  std::fflush(stdout);
}

// A space that collapses every pass converges too slowly on the higher
// states for the closed shell's threshold within its passes: it grows to
// this many vectors first.
constexpr int kMost = 24;

// The spin-orbital words' states converge to a largest squared residual
// norm of kStates: a Ritz value's error was up to five times that square
// (HOCl's CISD(I) and CISDT(I) satellites, the NO doublet's, NH3+'s), so
// the eighth decimal printed holds; at 1e-8 NH3+'s fifth CISDT(I) state
// printed 4e-8 high. The unrestricted and closed-shell words keep tighter
// thresholds of their own. A correction enters above kKeep.
constexpr double kStates = 1e-10, kKeep = 1e-11;

// x(a;i,j) over Nv by No by No made exactly antisymmetric in i, j.
void antisymmetric(double* x, int Nv, int No) {
  const int64_t v = Nv, o = No;
  for (int j = 0; j < No; ++j) {
    for (int a = 0; a < Nv; ++a) x[a + v * (j + o * j)] = 0.0;
    for (int i = 0; i < j; ++i)
      for (int a = 0; a < Nv; ++a) {
        double &xij = x[a + v * (i + o * j)], &xji = x[a + v * (j + o * i)];
        const double h = 0.5 * (xij - xji);
        xij = h;
        xji = -h;
      }
  }
}

void title() {
  std::printf("\n CISD(I):\n");
  std::fflush(stdout);
}

}  // namespace

void s_ECISDI(const char* const in[9], int No, int Nv, int NE) {
  const int64_t o = No, v = Nv, N2 = v * o * o, L = o + N2;
  title();
  // Foo, Fvo, Fvv, Roooo, Rvooo, Rvovo.
  const int used[6] = {0, 1, 2, 3, 4, 6};
  const int64_t sizes[6] = {o * o, v * o, v * v, o * o * o * o, v * o * o * o, v * o * v * o};
  double* p[6] = {};
  double* w = nullptr;
  StateIteration s;
  s.driver = "s_ECISDI";
  s.L = L;
  s.converged = kStates;
  s.keep = kKeep;
  // Satellites (mostly 2h1p) converge slowly: HOCl's ten states take 65 passes.
  s.passes = 1024;
  s.most = kMost;
  s.product = [&](const double* x, const double* y) { return dot(x, y, o) + 0.5 * dot(x + o, y + o, N2); };
  s.load = [&] {
    w = arena_carve(p, 6, [&](int k) { return sizes[k]; });
    for (int k = 0; k < 6; ++k) disk_read(in[used[k]], 0, p[k], 8 * sizes[k]);
  };
  s.unload = [&] { arena_free(w); };
  s.sigma = [&](const double* x, double* g) {
    clear(g, L, 0.0);
    sci_HI1T1(g, x, p[0], No);
    sci_HI1T2(g, x + o, p[1], p[4], No, Nv);
    sci_HI2T1(g + o, x, p[1], p[4], No, Nv);
    sci_HI2T2(g + o, x + o, p[0], p[2], p[3], p[5], No, Nv);
  };
  s.precondition = [&](const double* r, double* x) {
    sci_TI1(x, r, p[0], No, 0.0);
    sci_TI2(x + o, r + o, p[0], p[2], No, Nv, 0.0);
  };
  const Holes h = hole_block(in[0], No, NE);
  Check c = check_set(h, cells_of(in, o, No, Nv, true), NE);
  c.whole = whole_space(h, c);
  start_states(s, h, c, NE);
  std::vector<double> E(NE);
  s.stop = false;
  const bool converged = state_iteration(s, NE, E.data(), [](const double*) {});
  s.stop = true;
  lower_states(s, h, c, NE, E.data(), [](const double*) {}, converged);
  double* x = arena_alloc<double>(L);
  for (int k = 0; k < NE; ++k) {
    disk_read(ic::kTN, 8 * L * k, x, 8 * L);
    std::printf(" St. %2d: E=%11.8lf, T1=%10.8lf, T2=%10.8lf\n", k, E[k], std::sqrt(dot(x, x, o)),
                std::sqrt(0.5 * dot(x + o, x + o, N2)));
  }
  std::fflush(stdout);
  arena_free(x);
  disk_free(ic::kGN);
  disk_free(ic::kTN);
}

namespace {

// The denominators of the distinct configurations past the holes (2h1p,
// 3h2p, 4h3p, in the packed vectors' order), each formed as the level
// kernels form it at its canonical indices.
std::vector<double> packed_denominators(int levels, const char* const in[9], int No, int Nv) {
  const std::vector<double> fo = fock_diagonal(in[0], No), fv = fock_diagonal(in[2], Nv);
  std::vector<double> d;
  d.reserve(sci_sizeI2(No, Nv) + sci_sizeI3(No, Nv) + (levels == 4 ? sci_sizeI4(No, Nv) : 0));
  for (int j = 0; j < No; ++j)
    for (int i = 0; i < j; ++i)
      for (int a = 0; a < Nv; ++a) d.push_back(fo[i] + fo[j] - fv[a] + 0.0);
  for (int k = 0; k < No; ++k)
    for (int j = 0; j < k; ++j)
      for (int i = 0; i < j; ++i)
        for (int b = 0; b < Nv; ++b)
          for (int a = 0; a < b; ++a) {
            double D = (fo[i] + fo[j]) + fo[k];
            D -= fv[a];
            D -= fv[b];
            d.push_back(D + 0.0);
          }
  for (int l = 0; levels == 4 && l < No; ++l)
    for (int k = 0; k < l; ++k)
      for (int j = 0; j < k; ++j)
        for (int i = 0; i < j; ++i)
          for (int c = 0; c < Nv; ++c)
            for (int b = 0; b < c; ++b)
              for (int a = 0; a < b; ++a) {
                double D = fo[l] + ((fo[i] + fo[j]) + fo[k]);
                D -= fv[a];
                D -= fv[b];
                D -= fv[c];
                d.push_back(D + 0.0);
              }
  return d;
}

// The 2h1p cells of cells_of over spin orbitals, moved from the block
// stored whole (a + Nv (i + No j) past the holes) to its distinct elements
// (sci_packI2's order).
std::vector<Cell> packed_cells(std::vector<Cell> cells, int No, int Nv) {
  const int64_t o = No, v = Nv;
  for (Cell& c : cells) {
    const int64_t r = c.at - o, a = r % v, i = r / v % o, j = r / v / o;
    c.at = o + a + v * (j * (j - 1) / 2 + i);
  }
  return cells;
}

// CISDT(I) (levels 3) and CISDTQ(I) (levels 4): the CISD(I) vector with the
// 3h2p and 4h3p blocks. The state vectors hold each distinct configuration
// once (the holes, then sci_packI2, sci_packI3 and sci_packI4's elements),
// all of weight 1; the kernels work on the 2h1p and 3h2p blocks stored
// whole, unpacked for each sigma vector, and on the 4h3p block packed as
// the vectors hold it. Over the whole blocks (weights 1/2, 1/12, 1/144)
// the NO doublet's CISDTQ(I) vectors were 14 MB, and the vector arithmetic
// of HCN's CISDT(I) check over the images took 85 % of its time; CO2's
// 4h3p block stored whole, for the vector and its sigma vector, took 537
// MB of the arena.
void spin_cisdti(int levels, const char* const in[9], int No, int Nv, int NE) {
  const char* driver = levels == 4 ? "s_ECISDTQI" : "s_ECISDTI";
  const int64_t o = No, v = Nv, oo = o * o, vv = v * v, N2 = v * oo, N3 = N2 * v * o;
  const int64_t N4 = levels == 4 ? N3 * v * o : 0, at2 = o, at3 = at2 + N2, Lw = at3 + N3;
  // The level kernels count their elements in 32 bits.
  if (std::max(N3, N4) >= (int64_t{1} << 31))
    stop_together(" %s: %lld elements in the highest ionised block for No=%d, Nv=%d, limit 2^31\n", driver,
                  static_cast<long long>(std::max(N3, N4)), No, Nv);
  const int64_t n2 = sci_sizeI2(No, Nv), n3 = sci_sizeI3(No, Nv), n4 = levels == 4 ? sci_sizeI4(No, Nv) : 0;
  const int64_t p2 = o, p3 = p2 + n2, p4 = p3 + n3, L = p4 + n4;
  std::printf(levels == 4 ? "\n CISDTQ(I):\n" : "\n CISDT(I):\n");
  std::fflush(stdout);
  // The nine blocks, then the vector and its sigma vector up to the 3h2p
  // block stored whole.
  const int64_t sizes[11] = {oo, v * o, vv, oo * oo, v * o * oo, vv * oo, vv * oo, vv * v * o, vv * vv, Lw, Lw};
  double* p[11] = {};
  double* w = nullptr;
  StateIteration s;
  s.driver = driver;
  s.L = L;
  // Collapsed every pass, the space took the NO doublet's third state more
  // than 32 passes, its CISDTQ(I) fourth, 0.43787 (a state the check then
  // replaces), more than 128, and its five CISDT(I) states 104 to 1e-8,
  // short of kStates at 128; grown to kMost vectors first, 38 to kStates
  // (its four CISDTQ(I) states 38 too). The limits stay.
  s.passes = levels == 4 ? 256 : 128;
  s.converged = kStates;
  s.keep = kKeep;
  s.most = kMost;
  s.product = [&](const double* x, const double* y) { return dot(x, y, L); };
  s.load = [&] {
    w = arena_carve(p, 11, [&](int k) { return sizes[k]; });
    for (int k = 0; k < 9; ++k) disk_read(in[k], 0, p[k], 8 * sizes[k]);
    // The unpacking writes every image of a distinct configuration; the
    // elements with a repeated index stay the zeros written here.
    clear(p[9], Lw, 0.0);
  };
  s.unload = [&] { arena_free(w); };
  s.sigma = [&](const double* x, double* g) {
    const double *Foo = p[0], *Fvo = p[1], *Fvv = p[2], *Roooo = p[3], *Rvooo = p[4], *Rvvoo = p[5],
                 *Rvovo = p[6], *Rvvvo = p[7], *Rvvvv = p[8];
    double *X = p[9], *G = p[10];
    copy(X, x, o);
    sci_unpackI2(X + at2, x + p2, No, Nv);
    sci_unpackI3(X + at3, x + p3, No, Nv);
    const double *x1 = X, *x2 = X + at2, *x3 = X + at3, *x4 = x + p4;
    double *g1 = G, *g2 = G + at2, *g3 = G + at3, *g4 = g + p4;
    clear(G, Lw, 0.0);
    clear(g4, n4, 0.0);
    sci_HI1T1(g1, x1, Foo, No);
    sci_HI1T2(g1, x2, Fvo, Rvooo, No, Nv);
    sci_HI1T3(g1, x3, Rvvoo, No, Nv);
    sci_HI2T1(g2, x1, Fvo, Rvooo, No, Nv);
    sci_HI2T2(g2, x2, Foo, Fvv, Roooo, Rvovo, No, Nv);
    sci_HI2T3(g2, x3, Fvo, Rvooo, Rvvvo, No, Nv);
    if (levels == 4) sci_HI2T4_packed(g2, x4, Rvvoo, No, Nv);
    sci_HI3T1(g3, x1, Rvvoo, No, Nv);
    sci_HI3T2(g3, x2, Fvo, Rvooo, Rvvvo, No, Nv);
    sci_HI3T3(g3, x3, Foo, Fvv, Roooo, Rvovo, Rvvvv, No, Nv);
    if (levels == 4) {
      sci_HI3T4_packed(g3, x4, Fvo, Rvooo, Rvvvo, No, Nv);
      sci_HI4T2_packed(g4, x2, Rvvoo, No, Nv);
      sci_HI4T3_packed(g4, x3, Fvo, Rvooo, Rvvvo, No, Nv);
      sci_HI4T4_packed(g4, x4, Foo, Fvv, Roooo, Rvovo, Rvvvv, No, Nv);
    }
    copy(g, g1, o);
    sci_packI2(g + p2, g2, No, Nv);
    sci_packI3(g + p3, g3, No, Nv);
  };
  const std::vector<double> d = packed_denominators(levels, in, No, Nv);
  s.precondition = [&](const double* r, double* x) {
    sci_TI1(x, r, p[0], No, 0.0);
    for (int64_t k = 0; k < L - o; ++k) x[o + k] = r[o + k] / d[k];
  };
  const Holes h = hole_block(in[0], No, NE);
  Check c = check_set(h, packed_cells(cells_of(in, o, No, Nv, true), No, Nv), NE);
  // Its Ritz values are upper bounds at any pass: the wider set to 1e-4
  // alone (to 1e-6, HCN's check for one state took 14 s instead of 9).
  c.loose = 1e-4;
  start_states(s, h, c, NE);
  std::vector<double> E(NE);
  state_iteration(s, NE, E.data(), [](const double*) {});
  lower_states(s, h, c, NE, E.data(), [](const double*) {});
  double* x = arena_alloc<double>(L);
  for (int k = 0; k < NE; ++k) {
    disk_read(ic::kTN, 8 * L * k, x, 8 * L);
    std::printf(" St. %2d: E=%11.8lf, T1=%10.8lf, T2=%10.8lf, T3=%10.8lf", k, E[k], std::sqrt(dot(x, x, o)),
                std::sqrt(dot(x + p2, x + p2, n2)), std::sqrt(dot(x + p3, x + p3, n3)));
    if (levels == 4) std::printf(", T4=%10.8lf", std::sqrt(dot(x + p4, x + p4, n4)));
    std::printf("\n");
  }
  std::fflush(stdout);
  arena_free(x);
  disk_free(ic::kGN);
  disk_free(ic::kTN);
}

}  // namespace

void s_ECISDTI(const char* const in[9], int No, int Nv, int NE) { spin_cisdti(3, in, No, Nv, NE); }
void s_ECISDTQI(const char* const in[9], int No, int Nv, int NE) { spin_cisdti(4, in, No, Nv, NE); }

void r_ECISDI(const char* const in[7], const char* const D[7], double* E, int No, int Nv, int NE, int S) {
  const int64_t o = No, v = Nv, N2 = v * o * o, L = o + N2;
  title();
  const int64_t sizes[7] = {o * o, v * o, v * v, o * o * o * o, v * o * o * o, v * v * o * o, v * o * v * o};
  double* p[7] = {};
  double* w = nullptr;
  auto product = [&](const double* x, const double* y) {
    double a = 0.0, b = 0.0;
    rci_SI1(x, y, &a, No);
    rci_SI2(x + o, y + o, &b, No, Nv);
    return a + b;
  };
  StateIteration s;
  s.driver = "r_ECISDI";
  s.L = L;
  s.converged = 1e-12;
  s.keep = 1e-13;
  s.norms = true;
  s.most = kMost;
  // 2h1p states of a symmetry no hole has enter by rounding and converge slowly (LiF, F2: 130-260 passes).
  s.passes = 1024;
  s.product = product;
  s.load = [&] {
    w = arena_carve(p, 7, [&](int k) { return sizes[k]; });
    for (int k = 0; k < 7; ++k) disk_read(in[k], 0, p[k], 8 * sizes[k]);
  };
  s.unload = [&] { arena_free(w); };
  s.sigma = [&](const double* x, double* g) {
    clear(g, L, 0.0);
    rci_HI1T1(g, x, p[0], No);
    rci_HI1T2(g, x + o, p[1], p[4], No, Nv);
    rci_HI2T1(g + o, x, p[1], p[4], No, Nv);
    rci_HI2T2(g + o, x + o, p[0], p[2], p[3], p[6], p[5], No, Nv);
  };
  s.precondition = [&](const double* r, double* x) {
    rci_TI1(x, r, p[0], No, 0.0);
    rci_TI2(x + o, r + o, p[0], p[2], No, Nv, 0.0);
  };
  const Holes h = hole_block(in[0], No, NE);
  Check c = check_set(h, cells_of(in, o, No, Nv, false), NE);
  c.whole = whole_space(h, c);
  start_states(s, h, c, NE);
  std::vector<double> e(NE);
  auto seen = [&](const double* Ek) { *E = Ek[S]; };
  // The energy goes on to the result block: at the limit there is none.
  if (!state_iteration(s, NE, e.data(), seen)) ic_not_converged("r_ECISDI");
  lower_states(s, h, c, NE, e.data(), seen);
  double* x = arena_alloc<double>(L);
  for (int k = 0; k < NE; ++k) {
    disk_read(ic::kTN, 8 * L * k, x, 8 * L);
    double t1 = 0.0, t2 = 0.0;
    rci_SI1(x, x, &t1, No);
    rci_SI2(x + o, x + o, &t2, No, Nv);
    std::printf(" St. %2d: E=%11.8lf, T1=%10.8lf, T2=%10.8lf\n", k, e[k], std::sqrt(t1), std::sqrt(t2));
    std::printf("To:\n");
    prmat(x, 1, No, 0);
  }
  std::fflush(stdout);
  arena_free(x);

  // The densities of state S, the state vector's own.
  const int64_t shape[7] = {o * o, v * o, v * v, o * o * o * o, v * o * o * o, v * v * o * o, v * v * o * o};
  double* d[8];
  double* wd = arena_carve(d, 8, [&](int k) { return k < 7 ? shape[k] : L; });
  disk_read(ic::kTN, 8 * L * S, d[7], 8 * L);
  for (int k = 0; k < 7; ++k) clear(d[k], shape[k], 0.0);
  const double *x1 = d[7], *x2 = d[7] + o;
  rci_DI11(x1, x1, d[0], No);
  for (int twice = 0; twice < 2; ++twice) rci_DI12(x1, x2, d[1], d[4], No, Nv);
  rci_DI22(x2, x2, d[0], d[2], d[3], d[6], d[5], No, Nv);
  disk_free(ic::kGN);
  disk_free(ic::kTN);
  for (int k = 0; k < 7; ++k) disk_write(D[k], 0, d[k], 8 * shape[k]);
  rsd_print(D[0], No, 1, No, 1);
  rsd_print(D[2], Nv, 1, Nv, 1);
  rsd_print(D[1], Nv, 1, No, 1);
  rsd_print(D[3], No, No, No, No);
  rsd_print(D[4], Nv, No, No, No);
  rsd_print(D[6], Nv, Nv, No, No);
  rsd_print(D[5], Nv, Nv, No, No);
  arena_free(wd);
}

void u_ECISDI(const char* const in[27], double* E, int Noa, int Nob, int Nva, int Nvb, int NE, int IE) {
  const int64_t oa = Noa, ob = Nob, va = Nva, vb = Nvb;
  // x1a, x1b, x2aaa, x2bbb, x2aab, x2bba; weights 1, 1, 1/2, 1/2, 1, 1.
  const int64_t n[6] = {oa, ob, va * oa * oa, vb * ob * ob, va * oa * ob, vb * ob * oa};
  int64_t at[6] = {0};
  for (int k = 1; k < 6; ++k) at[k] = at[k - 1] + n[k - 1];
  const int64_t L = at[5] + n[5];
  title();
  const int64_t size[20] = {oa * oa, ob * ob, va * oa, vb * ob, va * va, vb * vb,
                            oa * oa * oa * oa, ob * ob * ob * ob, oa * ob * oa * ob,
                            va * oa * oa * oa, vb * ob * ob * ob, va * ob * oa * ob, vb * oa * ob * oa,
                            va * va * oa * oa, vb * vb * ob * ob, va * vb * oa * ob,
                            va * oa * va * oa, vb * ob * vb * ob, va * ob * va * ob, vb * oa * vb * oa};
  double* p[20] = {};
  double* w = nullptr;
  StateIteration s;
  s.driver = "u_ECISDI";
  s.L = L;
  s.converged = 1e-12;
  s.keep = 1e-13;
  // A space of 2 NE vectors collapses every pass: the HO2 doublet's
  // twelfth state, with no memory of its corrections, crept from g 1.5e-10
  // to 2.6e-12 over passes 325 to 1024; grown to 3 NE first, 79 passes.
  s.most = 2 * NE >= kMost ? 3 * NE : kMost;
  // Satellites (mostly 2h1p) converge slowly: the NO doublet's ten states take 291 passes.
  s.passes = 1024;
  s.product = [&](const double* x, const double* y) {
    return dot(x, y, n[0] + n[1]) + 0.5 * dot(x + at[2], y + at[2], n[2] + n[3]) +
           dot(x + at[4], y + at[4], n[4] + n[5]);
  };
  s.load = [&] {
    w = arena_carve(p, 20, [&](int k) { return size[k]; });
    for (int k = 0; k < 20; ++k) disk_read(in[k], 0, p[k], 8 * size[k]);
  };
  s.unload = [&] { arena_free(w); };
  s.sigma = [&](const double* x, double* g) {
    clear(g, L, 0.0);
    uci_HI1T1(g, g + at[1], x, x + at[1], p[0], p[1], Noa, Nob);
    uci_HI1T2(g, g + at[1], x + at[2], x + at[3], x + at[4], x + at[5], p[2], p[3], p[9], p[10], p[11], p[12], Noa,
              Nob, Nva, Nvb);
    uci_HI2T1(g + at[2], g + at[3], g + at[4], g + at[5], x, x + at[1], p[2], p[3], p[9], p[10], p[11], p[12], Noa,
              Nob, Nva, Nvb);
    uci_HI2T2(g + at[2], g + at[3], g + at[4], g + at[5], x + at[2], x + at[3], x + at[4], x + at[5], p[0], p[1],
              p[4], p[5], p[6], p[7], p[8], p[16], p[17], p[18], p[19], p[15], Noa, Nob, Nva, Nvb);
  };
  s.precondition = [&](const double* r, double* x) {
    uci_TI1(x, x + at[1], r, r + at[1], p[0], p[1], 0.0, Noa, Nob);
    uci_TI2(x + at[2], x + at[3], x + at[4], x + at[5], r + at[2], r + at[3], 0.0, r + at[4], r + at[5], p[0], p[1],
            p[4], p[5], Noa, Nob, Nva, Nvb);
    // The same-spin doubles hold x(a;i,j) = -x(a;j,i) apart from rounding;
    // over many passes the rest would grow into roots of no state.
    antisymmetric(x + at[2], Nva, Noa);
    antisymmetric(x + at[3], Nvb, Nob);
  };
  // The alpha holes, then the beta ones.
  const Holes h = hole_block(Noa + Nob, NE, [&](double* H) {
    double* f[2];
    double* wf = arena_carve(f, 2, [&](int k) { return size[k]; });
    disk_read(in[0], 0, f[0], 8 * size[0]);
    disk_read(in[1], 0, f[1], 8 * size[1]);
    uci_HI11(H, f[0], f[1], Noa, Nob);
    arena_free(wf);
  });
  // The four 2h1p blocks' cells together: their levels are those of all four.
  std::vector<Cell> cells;
  {
    const std::vector<double> foa = fock_diagonal(in[0], Noa), fob = fock_diagonal(in[1], Nob),
                              fva = fock_diagonal(in[4], Nva), fvb = fock_diagonal(in[5], Nvb);
    cells_2h1p(cells, at[2], fva, foa, foa, true);
    cells_2h1p(cells, at[3], fvb, fob, fob, true);
    cells_2h1p(cells, at[4], fva, foa, fob, false);
    cells_2h1p(cells, at[5], fvb, fob, foa, false);
  }
  Check c = check_set(h, cells, NE);
  c.whole = whole_space(h, c);
  start_states(s, h, c, NE);
  std::vector<double> e(NE);
  auto seen = [&](const double* Ek) { *E = Ek[IE]; };
  s.stop = false;
  const bool converged = state_iteration(s, NE, e.data(), seen);
  s.stop = true;
  lower_states(s, h, c, NE, e.data(), seen, converged);
  double* x = arena_alloc<double>(L);
  for (int k = 0; k < NE; ++k) {
    disk_read(ic::kTN, 8 * L * k, x, 8 * L);
    const double t2 = 0.5 * dot(x + at[2], x + at[2], n[2] + n[3]) + dot(x + at[4], x + at[4], n[4] + n[5]);
    std::printf(" St. %2d: E=%11.8lf, T1=%10.8lf, T2=%10.8lf\n", k, e[k], std::sqrt(dot(x, x, n[0] + n[1])),
                std::sqrt(t2));
  }
  std::fflush(stdout);
  arena_free(x);
  disk_free(ic::kGN);
  disk_free(ic::kTN);
}

}  // namespace qv
