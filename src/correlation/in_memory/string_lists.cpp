// String ranks and change lists of the spin-orbital CI levels. The strings
// of one length are walked in rank order by an odometer whose first
// position turns fastest; a change list costs of the order of a coupling
// block's own work, so a CI run keeps the lists its blocks walk (N2 CI(3)
// in STO-3G, every electron: 26 lists, 4.1 MB; CI(4) of water in 6-31G:
// 36 lists, 48 MiB; at most kKeptChangesBytes).
// Test: tests/correlation/in_memory/general_level_blocks_test.cpp.
#include "correlation/in_memory/string_lists.hpp"

#include <map>
#include <memory>
#include <vector>

#include "correlation/determinant_ci/string_space.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

constexpr int kMaxOrbitals = kMaxStringOrbitals;
constexpr int kMaxLength = kMaxOrbitals;

bool next_string(int* s, int m, int N) {
  for (int r = 0; r < m; ++r) {
    const int limit = r + 1 < m ? s[r + 1] : N;
    if (s[r] + 1 < limit) {
      ++s[r];
      return true;
    }
    s[r] = r;
  }
  return false;
}

int64_t rank_of(const int* s, int m) {
  int64_t r = 0;
  for (int p = 0; p < m; ++p) r += so_binomial(s[p], p + 1);
  return r;
}

// pos(x, s): the elements of s below x.
int pos_in(int x, const int* s, int m) {
  int p = 0;
  while (p < m && s[p] < x) ++p;
  return p;
}

bool contains(int x, const int* s, int m) {
  for (int p = 0; p < m; ++p)
    if (s[p] == x) return true;
  return false;
}

// Calls f(change) for every change of the string s.
template <class F>
void changes_of(const int* s, int m, int N, int nout, int nin, F f) {
  int R[kMaxLength], T[kMaxLength];
  auto with_removed = [&](int p0, int p1, int exponent) {
    // R = s without the positions p0 (and p1 when >= 0).
    int r = 0;
    for (int p = 0; p < m; ++p)
      if (p != p0 && p != p1) R[r++] = s[p];
    StringChange c{};
    c.out[0] = p0 >= 0 ? s[p0] : -1;
    c.out[1] = p1 >= 0 ? s[p1] : -1;
    auto emit = [&](int y0, int y1) {
      int e = exponent;
      if (y0 >= 0) e += pos_in(y0, R, r);
      if (y1 >= 0) e += pos_in(y1, R, r) + 1;
      int t = r;
      for (int p = 0; p < r; ++p) T[p] = R[p];
      for (int y : {y0, y1}) {
        if (y < 0) continue;
        int p = t++;
        while (p > 0 && T[p - 1] > y) {
          T[p] = T[p - 1];
          --p;
        }
        T[p] = y;
      }
      c.rank = rank_of(T, t);
      c.sign = (e & 1) ? -1 : 1;
      c.in[0] = y0;
      c.in[1] = y1;
      f(c);
    };
    if (nin == 0) {
      emit(-1, -1);
    } else if (nin == 1) {
      for (int y = 0; y < N; ++y)
        if (!contains(y, R, r)) emit(y, -1);
    } else {
      for (int y1 = 1; y1 < N; ++y1) {
        if (contains(y1, R, r)) continue;
        for (int y0 = 0; y0 < y1; ++y0)
          if (!contains(y0, R, r)) emit(y0, y1);
      }
    }
  };
  if (nout == 0) {
    with_removed(-1, -1, 0);
  } else if (nout == 1) {
    for (int p = 0; p < m; ++p) with_removed(p, -1, p);
  } else {
    for (int q = 1; q < m; ++q)
      for (int p = 0; p < q; ++p) with_removed(p, q, p + q);
  }
}

// One kept list: the changes and the string starts of so_changes.
struct KeptList {
  std::vector<StringChange> change;
  std::vector<int64_t> first;
};

// The open keep: the lists keyed by (N, m, nout, nin), their bytes and the
// most it keeps; null while none is open.
struct KeptStore {
  std::map<int64_t, std::unique_ptr<KeptList>> lists;
  int64_t bytes, limit;
};
KeptStore* g_kept = nullptr;

int64_t kept_key(int N, int m, int nout, int nin) {
  return ((int64_t{N} * (kMaxOrbitals + 1) + m) * 3 + nout) * 3 + nin;
}

}  // namespace

KeptChanges::KeptChanges(int64_t bytes) : opened_(g_kept == nullptr) {
  if (opened_) g_kept = new KeptStore{{}, 0, bytes};
}

KeptChanges::~KeptChanges() {
  if (!opened_) return;
  delete g_kept;
  g_kept = nullptr;
}

StringChanges so_changes_kept(int N, int m, int nout, int nin) {
  if (g_kept == nullptr) return so_changes(N, m, nout, nin);
  const int64_t key = kept_key(N, m, nout, nin);
  auto found = g_kept->lists.find(key);
  if (found == g_kept->lists.end()) {
    const StringChanges made = so_changes(N, m, nout, nin);
    const int64_t changes = made.first[made.strings];
    const int64_t bytes = changes * static_cast<int64_t>(sizeof(StringChange)) + (made.strings + 1) * 8;
    if (g_kept->bytes + bytes > g_kept->limit) return made;
    auto list = std::make_unique<KeptList>();
    list->change.assign(made.change, made.change + changes);
    list->first.assign(made.first, made.first + made.strings + 1);
    arena_free(made.block);
    g_kept->bytes += bytes;
    found = g_kept->lists.emplace(key, std::move(list)).first;
  }
  const KeptList& l = *found->second;
  return {nullptr, l.change.data(), l.first.data(), static_cast<int64_t>(l.first.size()) - 1};
}

int64_t so_binomial(int x, int r) {
  if (r < 0 || x < r || x > kMaxOrbitals) return 0;
  return kBinomials64.c[x][r];
}

StringChanges so_changes(int N, int m, int nout, int nin) {
  const int64_t strings = so_binomial(N, m);
  const int64_t per = so_binomial(m, nout) * so_binomial(N - m + nout, nin);
  const int64_t total = strings * per;
  const int64_t bytes = total * static_cast<int64_t>(sizeof(StringChange)) + (strings + 1) * 8 + 64;
  char* block = arena_alloc<char>(bytes);
  int64_t* first = reinterpret_cast<int64_t*>(block);
  StringChange* change = reinterpret_cast<StringChange*>(block + ((strings + 1) * 8 + 63) / 64 * 64);
  int s[kMaxLength];
  for (int p = 0; p < m; ++p) s[p] = p;
  int64_t at = 0;
  for (int64_t k = 0; k < strings; ++k) {
    first[k] = at;
    changes_of(s, m, N, nout, nin, [&](const StringChange& c) { change[at++] = c; });
    next_string(s, m, N);
  }
  first[strings] = at;
  return {block, change, first, strings};
}

int32_t* so_strings(int N, int m) {
  const int64_t strings = so_binomial(N, m);
  int32_t* out = arena_alloc<int32_t>(strings * m > 0 ? strings * m : 1);
  int s[kMaxLength];
  for (int p = 0; p < m; ++p) s[p] = p;
  for (int64_t k = 0; k < strings; ++k) {
    for (int p = 0; p < m; ++p) out[k * m + p] = s[p];
    next_string(s, m, N);
  }
  return out;
}

}  // namespace qv
