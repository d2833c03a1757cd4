// Layout of the sparse block matrices and block-diagonal stores. mi_ma
// trusts no absolute address of the header: after a move of the block only
// the distances between its parts are still right, so it finds the old
// table and data from them and rewrites every pointer; a pattern shrunk in
// place moves its packed data down in one piece.
// Tests: tests/models/qm/sparse/sparse_layout_test.cpp.
#include "models/qm/sparse/sparse_layout.hpp"

#include <cstring>

#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// Builds a sparse matrix in one block that grows in steps: mi_ma0 makes room for the row starts,
// the caller fills them, mi_ma1 adds room for the columns, the caller fills those, and mi_ma adds
// the pointer table and the data. Each step may return another address, so callers must go on with
// the returned pointer. The sizing passes serve twice, without a table to count doubles and with
// one to set its slots. The block-diagonal stores need only such a pass and have no header.
constexpr int64_t kHeader = sizeof(SparseBlockMatrix);
static_assert(kHeader == 32);

// Rounds up to 8 bytes so that the pointers and doubles behind an int32 list stay aligned: 5
// entries take 20 bytes and get 24.
int64_t pad8(int64_t bytes) { return (bytes + 7) / 8 * 8; }
int64_t starts_bytes(int n) { return pad8(4 * (int64_t{n} + 1)); }
char* starts_at(SparseBlockMatrix* M) { return reinterpret_cast<char*>(M) + kHeader; }

int rows(const int32_t* o, int b) { return o ? o[b + 1] - o[b] : 1; }
int cols(const int32_t* o, int b) { return o[b + 1] - o[b]; }

// The diagonal-store pass: doubles of block i from size(i).
template <class Size>
int diagonal(double** table, int n, Size size) {
  if (n < 1) return 0;
  int64_t total = 0;
  for (int i = 0; i < n; ++i) {
    // Slot 0 must hold the data start on entry; i = 0 rewrites it unchanged. A block of size 0
    // shares its address with the block after it.
    if (table) table[i] = table[0] + total;
    total += size(i);
  }
  return static_cast<int>(total);
}

}  // namespace

SparseBlockMatrix* mi_ma0(int n) {
  auto* M = static_cast<SparseBlockMatrix*>(memm(nullptr, static_cast<uint64_t>(kHeader + starts_bytes(n)), 1));
  M->row_start = reinterpret_cast<int32_t*>(starts_at(M));
  M->col_list = nullptr;
  M->table = nullptr;
  M->count = 0;
  M->unused = 0;
  return M;
}

SparseBlockMatrix* mi_ma1(SparseBlockMatrix* M, int n) {
  // The row starts are found from M itself, not from the stored pointer, and must be filled by
  // now, since rs[n] sets the room for the columns.
  const int32_t* rs = reinterpret_cast<int32_t*>(starts_at(M));
  const int64_t e = rs[n];
  const int64_t g = e < 1 ? 8 : pad8(4 * e);
  M = static_cast<SparseBlockMatrix*>(memm(M, static_cast<uint64_t>(kHeader + starts_bytes(n) + g), 1));
  M->row_start = reinterpret_cast<int32_t*>(starts_at(M));
  M->col_list = reinterpret_cast<int32_t*>(starts_at(M) + starts_bytes(n));
  M->table = nullptr;
  M->count = 0;
  return M;
}

int mi_ann(double** table, const int32_t* co, const int32_t* ro, const int32_t* cl, const int32_t* rs, int n,
           int pair) {
  if (n <= 0) return 0;
  int64_t total = 0;
  for (int i = 0; i < n; ++i)
    for (int j = rs[i]; j < rs[i + 1]; ++j) {
      const int k = cl[j];
      if (table) table[j] = table[0] + total;
      total += int64_t{rows(ro, i)} * cols(co, k);
      // Room for block (k, i) behind block (i, k): with block sizes 2 and 3, entry (0, 1) takes 6
      // doubles, or 12 with the pair flag.
      if (pair && k != i) total += int64_t{rows(ro, k)} * cols(co, i);
    }
  return static_cast<int>(total);
}

SparseBlockMatrix* mi_ma(SparseBlockMatrix* M, const int32_t* co, const int32_t* ro, int n, int pair) {
  int32_t* rs = reinterpret_cast<int32_t*>(starts_at(M));
  const int64_t e = rs[n];
  const int64_t g = e < 1 ? 8 : pad8(4 * e), h = e < 1 ? 8 : 8 * e;
  const int64_t fixed = kHeader + starts_bytes(n);
  int32_t* cl = reinterpret_cast<int32_t*>(starts_at(M) + starts_bytes(n));
  const int count = mi_ann(nullptr, co, ro, cl, rs, n, pair);
  auto size = [&](int c) { return static_cast<uint64_t>(fixed + g + h + 8 * int64_t{c}); };
  if (!M->table) {
    M = static_cast<SparseBlockMatrix*>(memm(M, size(count), 1));
  } else {
    const char* old_col = reinterpret_cast<const char*>(M->col_list);
    const char* old_table = reinterpret_cast<const char*>(M->table);
    char* new_col = starts_at(M) + starts_bytes(n);
    double* old_data;
    // Slot 0 of the old table still holds the old data address; it must be read before the data
    // move or the new table overwrites it.
    std::memcpy(&old_data, new_col + (old_table - old_col), sizeof old_data);
    const int64_t t = reinterpret_cast<const char*>(old_data) - old_col;
    if (t < g + h) stopf("mi_ma: the data of a %d-row matrix start inside its block table\n", n);
    // Going from 5 entries to 3 shrinks columns and table from 24 + 40 to 16 + 24 bytes, so the
    // data move down 24 bytes. The ranges may overlap, hence memmove, and the move must come
    // before the block is cut to its new size.
    if (t > g + h) std::memmove(new_col + g + h, new_col + t, 8 * static_cast<size_t>(count));
    if (t > g + h || count != M->count) M = static_cast<SparseBlockMatrix*>(memm(M, size(count), 1));
  }
  char* base = starts_at(M);
  M->row_start = reinterpret_cast<int32_t*>(base);
  M->col_list = reinterpret_cast<int32_t*>(base + starts_bytes(n));
  M->table = reinterpret_cast<double**>(base + starts_bytes(n) + g);
  M->count = count;
  // Set before mi_ann, which counts all slots from it; for an empty pattern this is the one slot
  // written, in the 8 bytes h keeps for it.
  M->table[0] = reinterpret_cast<double*>(base + starts_bytes(n) + g + h);
  mi_ann(M->table, co, ro, M->col_list, M->row_start, n, pair);
  return M;
}

int mi_a0n(double** table, const int32_t* co, const int32_t* ro, int n) {
  return diagonal(table, n, [&](int i) -> int64_t {
    if (!co) return int64_t{rows(ro, i)} * (rows(ro, i) + 1) / 2;
    return int64_t{rows(ro, i)} * cols(co, i);
  });
}

int mi_a0np(double** table, const int32_t* co, const int32_t* ro, const int32_t* owner, int n) {
  return diagonal(table, n, [&](int i) -> int64_t {
    // A block of another process takes no room, yet its slot is set: sizes 4, 9, 1 with only the
    // middle one foreign start at 0, 4, 4 and total 5.
    if (owner[i] != Iproc) return 0;
    if (!co) return int64_t{rows(ro, i)} * (rows(ro, i) + 1) / 2;
    return int64_t{rows(ro, i)} * cols(co, i);
  });
}

int mi_a0l(double** table, const int32_t* orders, int n) {
  return diagonal(table, n, [&](int i) -> int64_t {
    const int64_t L = orders[i];
    // The division is exact, as one of three consecutive factors is divisible by 3 and at least
    // one is even; order 2 gives 3 * 4 * 5 / 6 = 10.
    return (L + 1) * (L + 2) * (L + 3) / 6;
  });
}

}  // namespace qv
