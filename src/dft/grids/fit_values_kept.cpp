// Fit values kept between walks. A point's values are a function of the fit
// set as bfval reads it (coordinates, exponents, coefficients, extents, shell
// tables), of the point and of its neighbour list, and of nothing else; the
// store holds the first per walk and the other two per point, and serves a
// point only when all of them are equal bit for bit, so a served value is the
// one bfval would form. A walk that visits other points (weights that became
// zero, a moved grid) drops the kept points from the first that differs and
// keeps its own from there.
// The room is set when a fit set is first walked: half the arena's free room
// then, counted in the elements held (the arrays' spare capacity, at most as
// much again, comes on top; the run's memory setting bounds both). bfval forms
// a point's values in the walk's scratch, which stays in the first-level
// cache, and they are copied to the store after (forming them in the store
// in place took 6% longer on water).
// Tests: tests/dft/grids/fitted_xc_test.cpp and grid_xc_mpi_test.cpp call
// the fitted drivers over one grid again and again (every walk after a
// test's first is served from the store), against their references.
#include "dft/grids/fit_values_kept.hpp"

#include <cstring>
#include <vector>

#include "dft/grids/basis_values.hpp"
#include "molecule/molecule_basis/basis_block.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

constexpr double kKeptShare = 0.5;  // of the arena's free room

struct KeptFit {
  std::vector<double> key;       // the fit set as bfval reads it, and g
  std::vector<double> xyz;       // 3 per kept point
  std::vector<int64_t> first;    // kept points + 1: first function of each
  std::vector<int64_t> list_at;  // per kept point: its neighbour list in lists
  std::vector<int32_t> lists;    // neighbour lists, each through its -1
  std::vector<double> values;    // ncomp(g) per function
  std::vector<int32_t> index;    // function numbers
  int64_t room = 0;              // bytes the store may take
  bool full = false;             // a point did not fit: keep no more
};

KeptFit kept;

void append(std::vector<double>& v, const double* x, int64_t n) { v.insert(v.end(), x, x + n); }
template <class T>
void append(std::vector<double>& v, const T* x, int64_t n) {
  for (int64_t k = 0; k < n; ++k) v.push_back(static_cast<double>(x[k]));
}

// Everything bfval reads of the fit set, with g.
void fit_key(std::vector<double>& key, const BasisBlock* fit, int g) {
  key.clear();
  key.push_back(g);
  key.push_back(fit->natom);
  for (int A = 0; A < fit->natom; ++A) {
    const AtomicBasisBlock* b = fit->atoms[A];
    const int64_t np = b->np, ns = b->ns;
    append(key, fit->xyz + 3 * int64_t{A}, 3);
    append(key, fit->r2max + A, 1);
    append(key, fit->fatom + A, 1);
    const int32_t sizes[3] = {b->lmax, b->np, b->ns};
    append(key, sizes, 3);
    append(key, b->exps, np);
    append(key, b->r2, np);
    append(key, b->nsp, np);
    append(key, b->c1, np * ns);
    append(key, b->sp, np * ns);
    append(key, b->lshell, ns);
    append(key, b->fshell, ns);
  }
}

int64_t kept_points() { return static_cast<int64_t>(kept.list_at.size()); }

int64_t kept_bytes() {
  return static_cast<int64_t>(8 * (kept.xyz.size() + kept.first.size() + kept.list_at.size() + kept.values.size()) +
                              4 * (kept.lists.size() + kept.index.size()));
}

int list_length(const int32_t* list) {
  int n = 0;
  while (list[n] >= 0) ++n;
  return n + 1;
}

bool same_point(int64_t t, const double* P, const int32_t* list) {
  if (std::memcmp(kept.xyz.data() + 3 * t, P, 3 * sizeof(double)) != 0) return false;
  const int32_t* k = kept.lists.data() + kept.list_at[t];
  for (int i = 0;; ++i) {
    if (k[i] != list[i]) return false;
    if (list[i] < 0) return true;
  }
}

// Drops the kept points from t on (t below the count).
void truncate(int64_t t, int nc) {
  const int64_t f = kept.first[t];
  // Point t's list may be point t - 1's too.
  const int64_t at = kept.list_at[t];
  const bool shared = t > 0 && kept.list_at[t - 1] == at;
  kept.lists.resize(shared ? at + list_length(kept.lists.data() + at) : at);
  kept.xyz.resize(3 * t);
  kept.values.resize(f * nc);
  kept.index.resize(f);
  kept.list_at.resize(t);
  kept.first.resize(t + 1);
}

// Keeps the values the walk's scratch holds for P, when they fit.
void keep(const double* P, const XcWalk& s, int nv, int nc) {
  const int n = list_length(s.list);
  const bool shared = kept_points() > 0 && kept.list_at.back() + n == static_cast<int64_t>(kept.lists.size()) &&
                      std::memcmp(kept.lists.data() + kept.list_at.back(), s.list, n * sizeof(int32_t)) == 0;
  const int64_t more = 8 * (3 + 2 + int64_t{nv} * nc) + 4 * (int64_t{nv} + (shared ? 0 : n));
  if (kept_bytes() + more > kept.room) {
    kept.full = true;
    return;
  }
  append(kept.xyz, P, 3);
  if (shared) {
    kept.list_at.push_back(kept.list_at.back());
  } else {
    kept.list_at.push_back(static_cast<int64_t>(kept.lists.size()));
    kept.lists.insert(kept.lists.end(), s.list, s.list + n);
  }
  append(kept.values, s.values, int64_t{nv} * nc);
  kept.index.insert(kept.index.end(), s.index, s.index + nv);
  kept.first.push_back(kept.first.back() + nv);
}

}  // namespace

void fit_kept_start(const BasisBlock* fit, int g) {
  std::vector<double> key;
  fit_key(key, fit, g);
  if (key.size() == kept.key.size() && std::memcmp(key.data(), kept.key.data(), key.size() * sizeof(double)) == 0)
    return;
  kept.key.swap(key);
  // The arrays keep their capacity: the next structure takes about as much.
  kept.xyz.clear();
  kept.first.assign(1, 0);
  kept.list_at.clear();
  kept.lists.clear();
  kept.values.clear();
  kept.index.clear();
  uint64_t room = 0;
  memm(&room, 0, 'm');
  kept.room = static_cast<int64_t>(kKeptShare * static_cast<double>(room));
  kept.full = false;
}

FitPointValues fit_kept_values(const BasisBlock* fit, const double* P, XcWalk& s, int g, int64_t t) {
  const int nc = ncomp(g);
  if (t < kept_points()) {
    if (same_point(t, P, s.list)) {
      const int64_t f = kept.first[t];
      return {kept.values.data() + f * nc, kept.index.data() + f, static_cast<int>(kept.first[t + 1] - f)};
    }
    truncate(t, nc);
  }
  const int nv = g != 0 ? bfval1(fit, P, s.list, s.values, s.index, s.offs)
                        : bfval0(fit, P, s.list, s.values, s.index, s.offs);
  if (!kept.full && t == kept_points()) keep(P, s, nv, nc);
  return {s.values, s.index, nv};
}

}  // namespace qv
