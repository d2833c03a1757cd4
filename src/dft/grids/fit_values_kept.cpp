// Fit values kept between walks. A point's values are a function of the fit
// set as bfval reads it (coordinates, exponents, coefficients, extents, shell
// tables), of the point and of its neighbour list, and of nothing else; the
// store holds the first per walk and the other two per point, and serves a
// point only when all of them are equal bit for bit, so a served value is the
// one bfval would form. A walk that visits other points (weights that became
// zero, a moved grid) drops the kept points from the first that differs and
// keeps its own from there.
// Each grid entry (fine, coarse) has its own store, as the SCF of one
// structure may walk both by turns. The stores together hold at most the
// arena's free room when one was last emptied (the largest water grids of
// the decks take 190 MB against the default 256 MB arena); their blocks are
// reserved for every point's whole function list and touched only as they
// fill. bfval forms a point's values in the walk's scratch, which stays in
// the first-level cache, and they are copied to the store after (forming
// them in the store in place took 6% longer on water).
// Tests: tests/dft/grids/fitted_xc_test.cpp and grid_xc_mpi_test.cpp call
// the fitted drivers over one grid again and again (every walk after a
// test's first is served from the store), against their references.
#include "dft/grids/fit_values_kept.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "dft/grids/basis_values.hpp"
#include "molecule/molecule_basis/basis_block.hpp"
#include "runtime/arena.hpp"
#include "runtime/mapped_block.hpp"

namespace qv {

namespace {

// A block of fixed capacity from the system, pages touched as it fills: no
// growth that copies and touches twice what it holds (a run's store is
// formed once per structure, and in the short runs of one structure each the
// first touches were a tenth of the run). Large pages are asked for; the
// system may ignore that.
template <class T>
struct Mapped {
  T* p = nullptr;
  int64_t n = 0, cap = 0;
  Mapped() = default;
  Mapped(const Mapped&) = delete;
  Mapped& operator=(const Mapped&) = delete;
  ~Mapped() { unmap_block(p, sizeof(T) * cap); }
  // Empty, with room for c elements (none when the system refuses them).
  void reset(int64_t c) {
    n = 0;
    if (c <= cap) return;
    unmap_block(p, sizeof(T) * cap);
    p = static_cast<T*>(map_block(sizeof(T) * c));
    cap = p != nullptr ? c : 0;
    if (p != nullptr) madvise(p, sizeof(T) * c, MADV_HUGEPAGE);
  }
  int64_t size() const { return n; }
  const T* data() const { return p; }
  // Appends m elements; the caller has checked the room. A point may have
  // no function (x null), and memcpy takes no null pointer even for none.
  void append(const T* x, int64_t m) {
    if (m == 0) return;
    std::memcpy(p + n, x, sizeof(T) * m);
    n += m;
  }
};

struct KeptFit {
  std::vector<double> key;       // the fit set as bfval reads it, and g
  std::vector<double> xyz;       // 3 per kept point
  std::vector<int64_t> first;    // kept points + 1: first function of each
  std::vector<int64_t> list_at;  // per kept point: its neighbour list in lists
  std::vector<int32_t> lists;    // neighbour lists, each through its -1
  Mapped<double> values;         // ncomp(g) per function
  Mapped<int32_t> index;         // function numbers
  bool full = false;             // a point did not fit: keep no more
  uint64_t generation = 0;       // changes whenever kept points are dropped
  int64_t sized = 0;             // the points its blocks were sized for
};

// Results kept beside one store's points (fit_kept_data_start).
struct KeptData {
  std::vector<double> key;
  int64_t width = 0;
  const KeptFit* store = nullptr;  // the values they were formed from
  uint64_t generation = 0;         // the store's when they were
  Mapped<double> data;             // width per point, from point 0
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
  return static_cast<int64_t>(8 * (k.xyz.size() + k.first.size() + k.list_at.size()) + 4 * k.lists.size()) +
         8 * k.values.n + 4 * k.index.n;
}

// Bytes all stores hold, and the most they may: the arena's free room when
// a store was last emptied. Their blocks are reserved larger, untouched.
int64_t held() { return kept_bytes(stores[0]) + kept_bytes(stores[1]) + 8 * results.data.n; }
int64_t room = 0;

int64_t arena_room() {
  uint64_t free = 0;
  memm(&free, 0, 'm');
  return static_cast<int64_t>(free);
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
  slot->values.n = f * nc;
  slot->index.n = f;
  slot->list_at.resize(t);
  slot->first.resize(t + 1);
}

// Keeps the values the walk's scratch holds for P, when they fit.
void keep(const double* P, const XcWalk& s, int nv, int nc) {
  if (slot->index.n + nv > slot->index.cap || held() + (8 * nc + 4) * int64_t{nv} + 8 * 5 > room) {
    slot->full = true;
    return;
  }
  const int n = list_length(s.list);
  const bool shared = kept_points() > 0 && slot->list_at.back() + n == static_cast<int64_t>(slot->lists.size()) &&
                      std::memcmp(slot->lists.data() + slot->list_at.back(), s.list, n * sizeof(int32_t)) == 0;
  append(slot->xyz, P, 3);
  if (shared) {
    slot->list_at.push_back(slot->list_at.back());
  } else {
    slot->list_at.push_back(static_cast<int64_t>(slot->lists.size()));
    slot->lists.insert(slot->lists.end(), s.list, s.list + n);
  }
  slot->values.append(s.values, int64_t{nv} * nc);
  slot->index.append(s.index, nv);
  slot->first.push_back(slot->first.back() + nv);
}

// The store is far larger than the caches and is read point after point, a
// point's values at once for its densities and again, from the cache, for its
// potentials after the functional: the next point's values and numbers (and
// results kept beside them) are asked for from memory while this point's
// functional is formed, one request per cache line, reading and writing
// nothing. The instruction itself: GCC drops a loop of __builtin_prefetch
// calls as a loop without effects.
inline void ask_line(const void* p) {
#if defined(__x86_64__)
  asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(p)));
#else
  (void)p;
#endif
}

void ask_next(int64_t t, int nc) {
  const int64_t f = slot->first[t], n = slot->first[t + 1] - f;
  const double* v = slot->values.data() + f * nc;
  for (int64_t k = 0; k < n * nc; k += 8) ask_line(v + k);
  const int32_t* i = slot->index.data() + f;
  for (int64_t k = 0; k < n; k += 16) ask_line(i + k);
}

}  // namespace

int fit_values(const BasisBlock* fit, const double* P, XcWalk& s, int g) {
  return g != 0 ? bfval1(fit, P, s.list, s.values, s.index, s.offs) : bfval0(fit, P, s.list, s.values, s.index, s.offs);
}

void fit_kept_start(const BasisBlock* fit, int g, int e, int64_t points) {
  slot = stores + e;
  std::vector<double> key;
  fit_key(key, fit, g);
  if (points <= slot->sized && key.size() == slot->key.size() &&
      std::memcmp(key.data(), slot->key.data(), key.size() * sizeof(double)) == 0)
    return;
  slot->sized = points;
  slot->key.swap(key);
  // The arrays keep their capacity: the next structure takes about as much.
  slot->xyz.clear();
  slot->first.assign(1, 0);
  slot->list_at.clear();
  slot->lists.clear();
  slot->xyz.reserve(3 * points);
  slot->first.reserve(points + 1);
  slot->list_at.reserve(points);
  ++slot->generation;
  slot->full = false;
  // Blocks for every point's whole list of functions, as far as the room goes.
  room = arena_room();
  const int nc = ncomp(g);
  slot->values.reset(std::min(points * fit->nbf * nc, room / 8));
  slot->index.reset(slot->values.cap / nc);
}

FitPointValues fit_kept_values(const BasisBlock* fit, const double* P, XcWalk& s, int g, int64_t t) {
  const int nc = ncomp(g);
  if (t < kept_points()) {
    if (same_point(t, P, s.list)) {
      const int64_t f = slot->first[t];
      if (t + 1 < kept_points()) ask_next(t + 1, nc);
      return {slot->values.data() + f * nc, slot->index.data() + f, static_cast<int>(slot->first[t + 1] - f), true};
    }
    truncate(t, nc);
  }
  const int nv = fit_values(fit, P, s, g);
  if (!slot->full && t == kept_points()) keep(P, s, nv, nc);
  return {s.values, s.index, nv, t < kept_points()};
}

void fit_kept_data_start(const std::vector<double>& key, int64_t width, int64_t points) {
  if (width == results.width && key.size() == results.key.size() &&
      std::memcmp(key.data(), results.key.data(), key.size() * sizeof(double)) == 0)
    return;
  results.key = key;
  results.width = width;
  results.store = nullptr;
  results.data.n = 0;
  room = arena_room();
  results.data.reset(std::min(points * width, room / 8));
  results.full = false;
}

const double* fit_kept_data(int64_t t) {
  // Results of other values, or of values since dropped, go.
  if (results.store != slot || results.generation != slot->generation) {
    results.store = slot;
    results.generation = slot->generation;
    results.data.n = 0;
  }
  const int64_t count = results.width > 0 ? results.data.size() / results.width : 0;
  if (t + 1 < count)
    for (int64_t k = 0; k < results.width; k += 8) ask_line(results.data.data() + (t + 1) * results.width + k);
  return t < count ? results.data.data() + t * results.width : nullptr;
}

void fit_kept_data_put(int64_t t, const double* result) {
  if (results.full || results.store != slot || results.generation != slot->generation) return;
  if (t >= kept_points() || t * results.width != results.data.size()) return;
  if (results.data.size() + results.width > results.data.cap || held() + 8 * results.width > room) {
    results.full = true;
    return;
  }
  results.data.append(result, results.width);
}

}  // namespace qv
