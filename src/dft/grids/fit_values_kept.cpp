// Fit values kept between walks. A point's values are a function of the fit
// set as bfval reads it (coordinates, exponents, coefficients, extents, shell
// tables), of the point and of its neighbour list, and of nothing else; the
// store holds the first per walk and the other two per point, and serves a
// point only when all of them are equal bit for bit, so a served value is the
// one bfval would form. A walk that visits other points (weights that became
// zero, a moved grid) drops the kept points from the first that differs and
// keeps its own from there.
// Each grid entry (fine, coarse) has its own store, as the SCF of one
// structure may walk both by turns. The room is set when a fit set is first
// walked on an entry: the arena's free room then, less what the other entry
// holds, counted in the elements held (the arrays' spare capacity, at most as
// much again, comes on top); the largest water grids of the decks take 190 MB
// against the default 256 MB arena. bfval forms a point's values in the
// walk's scratch, which stays in the first-level cache, and they are copied
// to the store after (forming them in the store in place took 6% longer on
// water).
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
  uint64_t generation = 0;       // changes whenever kept points are dropped
};

// Results kept beside one store's points (fit_kept_data_start).
struct KeptData {
  std::vector<double> key;
  int64_t width = 0;
  const KeptFit* store = nullptr;  // the values they were formed from
  uint64_t generation = 0;         // the store's when they were
  std::vector<double> data;        // width per point, from point 0
  int64_t room = 0;
  bool full = false;
};
KeptData results;

KeptFit stores[2];  // by grid entry
KeptFit* slot = stores;  // the entry being walked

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

int64_t kept_points() { return static_cast<int64_t>(slot->list_at.size()); }

int64_t kept_bytes(const KeptFit& k) {
  return static_cast<int64_t>(8 * (k.xyz.size() + k.first.size() + k.list_at.size() + k.values.size()) +
                              4 * (k.lists.size() + k.index.size()));
}

int list_length(const int32_t* list) {
  int n = 0;
  while (list[n] >= 0) ++n;
  return n + 1;
}

bool same_point(int64_t t, const double* P, const int32_t* list) {
  if (std::memcmp(slot->xyz.data() + 3 * t, P, 3 * sizeof(double)) != 0) return false;
  const int32_t* k = slot->lists.data() + slot->list_at[t];
  for (int i = 0;; ++i) {
    if (k[i] != list[i]) return false;
    if (list[i] < 0) return true;
  }
}

// Drops the kept points from t on (t below the count).
void truncate(int64_t t, int nc) {
  ++slot->generation;
  const int64_t f = slot->first[t];
  // Point t's list may be point t - 1's too.
  const int64_t at = slot->list_at[t];
  const bool shared = t > 0 && slot->list_at[t - 1] == at;
  slot->lists.resize(shared ? at + list_length(slot->lists.data() + at) : at);
  slot->xyz.resize(3 * t);
  slot->values.resize(f * nc);
  slot->index.resize(f);
  slot->list_at.resize(t);
  slot->first.resize(t + 1);
}

// Keeps the values the walk's scratch holds for P, when they fit.
void keep(const double* P, const XcWalk& s, int nv, int nc) {
  const int n = list_length(s.list);
  const bool shared = kept_points() > 0 && slot->list_at.back() + n == static_cast<int64_t>(slot->lists.size()) &&
                      std::memcmp(slot->lists.data() + slot->list_at.back(), s.list, n * sizeof(int32_t)) == 0;
  const int64_t more = 8 * (3 + 2 + int64_t{nv} * nc) + 4 * (int64_t{nv} + (shared ? 0 : n));
  if (kept_bytes(*slot) + more > slot->room) {
    slot->full = true;
    return;
  }
  append(slot->xyz, P, 3);
  if (shared) {
    slot->list_at.push_back(slot->list_at.back());
  } else {
    slot->list_at.push_back(static_cast<int64_t>(slot->lists.size()));
    slot->lists.insert(slot->lists.end(), s.list, s.list + n);
  }
  append(slot->values, s.values, int64_t{nv} * nc);
  slot->index.insert(slot->index.end(), s.index, s.index + nv);
  slot->first.push_back(slot->first.back() + nv);
}

}  // namespace

void fit_kept_start(const BasisBlock* fit, int g, int e) {
  slot = stores + e;
  std::vector<double> key;
  fit_key(key, fit, g);
  if (key.size() == slot->key.size() && std::memcmp(key.data(), slot->key.data(), key.size() * sizeof(double)) == 0)
    return;
  slot->key.swap(key);
  // The arrays keep their capacity: the next structure takes about as much.
  slot->xyz.clear();
  slot->first.assign(1, 0);
  slot->list_at.clear();
  slot->lists.clear();
  slot->values.clear();
  slot->index.clear();
  ++slot->generation;
  uint64_t room = 0;
  memm(&room, 0, 'm');
  slot->room = static_cast<int64_t>(room) - kept_bytes(stores[1 - e]);
  slot->full = false;
}

FitPointValues fit_kept_values(const BasisBlock* fit, const double* P, XcWalk& s, int g, int64_t t) {
  const int nc = ncomp(g);
  if (t < kept_points()) {
    if (same_point(t, P, s.list)) {
      const int64_t f = slot->first[t];
      return {slot->values.data() + f * nc, slot->index.data() + f, static_cast<int>(slot->first[t + 1] - f), true};
    }
    truncate(t, nc);
  }
  const int nv = g != 0 ? bfval1(fit, P, s.list, s.values, s.index, s.offs)
                        : bfval0(fit, P, s.list, s.values, s.index, s.offs);
  if (!slot->full && t == kept_points()) keep(P, s, nv, nc);
  return {s.values, s.index, nv, t < kept_points()};
}

void fit_kept_data_start(const std::vector<double>& key, int64_t width) {
  if (width == results.width && key.size() == results.key.size() &&
      std::memcmp(key.data(), results.key.data(), key.size() * sizeof(double)) == 0)
    return;
  results.key = key;
  results.width = width;
  results.store = nullptr;
  results.data.clear();
  uint64_t room = 0;
  memm(&room, 0, 'm');
  results.room = static_cast<int64_t>(room) - kept_bytes(stores[0]) - kept_bytes(stores[1]);
  results.full = false;
}

const double* fit_kept_data(int64_t t) {
  // Results of other values, or of values since dropped, go.
  if (results.store != slot || results.generation != slot->generation) {
    results.store = slot;
    results.generation = slot->generation;
    results.data.clear();
  }
  const int64_t count = results.width > 0 ? static_cast<int64_t>(results.data.size()) / results.width : 0;
  return t < count ? results.data.data() + t * results.width : nullptr;
}

void fit_kept_data_put(int64_t t, const double* result) {
  if (results.full || results.store != slot || results.generation != slot->generation) return;
  if (t >= kept_points() || t * results.width != static_cast<int64_t>(results.data.size())) return;
  if (8 * (static_cast<int64_t>(results.data.size()) + results.width) > results.room) {
    results.full = true;
    return;
  }
  results.data.insert(results.data.end(), result, result + results.width);
}

}  // namespace qv
