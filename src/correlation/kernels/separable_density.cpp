// Separable two-particle densities over the integral block record, in one
// streamed pass: a chunk is read, the values of its entries are replaced,
// and the chunk is written back before the next is read; an entry that runs
// past a chunk's end is finished at the start of the next chunk. No
// integral is used, so nothing depends on the values held before.
// Densities are laid out in shell-pair blocks (block_index.hpp), interleaved
// (A, B') or (Aa, B'a, Ab, B'b), and the quartet kernels mDJKr1/mDJKu1 fill
// one entry. The kernels count shells with the first function fastest, the
// record with the last: kernel shells (i, j, k, l) are record (l, k, j, i).
//
// Tests: tests/correlation/kernels/separable_density_test.cpp.
#include "correlation/kernels/separable_density.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "integrals/two_electron/integral_block_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "scf/kernels/block_index.hpp"
#include "scf/kernels/block_kernels.hpp"

namespace qv {

namespace {

namespace br = block_record;

struct Header {
  int64_t blocks = 0, values = 0;
  int32_t largest = 0, shells = 0;
};

// Header and shell table (arena, the caller's first block); the table must
// describe n functions.
int32_t* read_header(const char* name, Header& h, int n) {
  disk_read(name, br::kBlocksAt, &h.blocks, 8);
  disk_read(name, br::kValuesAt, &h.values, 8);
  disk_read(name, br::kLargestAt, &h.largest, 4);
  disk_read(name, br::kShellsAt, &h.shells, 4);
  if (h.blocks < 0 || h.values < 0 || h.largest < 0 || h.shells <= 0 || h.shells > br::kMaxShells)
    stopf("\n%d: integral record '%s': bad header (%lld blocks, %lld values, %d shells)\n", Iproc, name,
          static_cast<long long>(h.blocks), static_cast<long long>(h.values), h.shells);
  int32_t* first = arena_alloc<int32_t>(int64_t{h.shells} + 1);
  disk_read(name, br::kTableAt, first, 4 * (int64_t{h.shells} + 1));
  bool sound = first[0] == 0 && first[h.shells] == n;
  for (int s = 0; s < h.shells && sound; ++s) sound = first[s + 1] > first[s];
  if (!sound)
    stopf("\n%d: integral record '%s' does not describe %d functions in %d shells\n", Iproc, name, n, h.shells);
  return first;
}

// Master reads and broadcasts A and B, forms B' = 2B - A and lays both out
// as slots t and t + 1 of s interleaved shell-block matrices.
void pair_in(const char* A, const char* B, double* blocks, double* packed, const int32_t* first,
             const int32_t* table, int t, int s, int nsh, int64_t np) {
  double* a = packed;
  double* b = packed + np;
  if (master) {
    disk_read(A, 0, a, 8 * np);
    disk_read(B, 0, b, 8 * np);
    scale(b, np, 2.0);
    add(b, a, np, -1.0);
  }
  mpi_message(packed, 2 * np, kMsgDouble, 0, 'b');
  nnmat(a, blocks, first, table, t, s, 0, 1, nsh, 0, 1);
  nnmat(b, blocks, first, table, t + 1, s, 0, 1, nsh, 0, 1);
}

using Kernel = void (*)(double*, const double*, const double*, const double*, const double*, const double*,
                        const double*, int, int, int, int);

// The streamed rewrite: every entry of the record refilled by the kernel
// from the s interleaved density matrices.
void rewrite(const char* name, const Header& h, const int32_t* table, const int32_t* sizes,
             const double* dens, int s, Kernel kernel) {
  const int nsh = h.shells;
  const int64_t W = br::chunk_words(h.largest);
  double* entry = arena_alloc<double>(std::max<int64_t>(h.largest, 1) + W);
  double* chunk = entry + std::max<int64_t>(h.largest, 1);
  int64_t left = h.blocks + h.values;  // stream words not yet read
  int64_t at = br::header_bytes(nsh);  // byte offset of the chunk held
  int64_t words = 0, pos = 0;
  auto next_chunk = [&] {
    if (words > 0) disk_write(name, at, chunk, 8 * words);
    at += 8 * words;
    words = std::min(left, W);
    if (words <= 0) stopf("\n%d: integral record '%s' ends early\n", Iproc, name);
    disk_read(name, at, chunk, 8 * words);
    left -= words;
    pos = 0;
  };
  for (int64_t b = 0; b < h.blocks; ++b) {
    if (pos == words) next_chunk();
    uint32_t code[2];
    std::memcpy(code, chunk + pos, sizeof code);
    ++pos;
    const int l = br::code_lower(code[br::kKetCodeAt / 4]), k = br::code_higher(code[br::kKetCodeAt / 4]);
    const int j = br::code_lower(code[br::kBraCodeAt / 4]), i = br::code_higher(code[br::kBraCodeAt / 4]);
    if (i >= nsh || k >= nsh || j > i || l > k)
      stopf("\n%d: integral record '%s': entry %lld names shells (%d %d|%d %d) outside 0 .. %d\n", Iproc, name,
            static_cast<long long>(b), i, j, k, l, nsh - 1);
    const int64_t v = int64_t{sizes[i]} * sizes[j] * sizes[k] * sizes[l];
    if (v > h.largest)
      stopf("\n%d: integral record '%s': entry %lld exceeds the largest block\n", Iproc, name,
            static_cast<long long>(b));
    // Kernel order: (I, J, K, L) = (l, k, j, i).
    const int I = l, J = k, K = j, L = i;
    clear(entry, v, 0.0);
    kernel(entry, dens + s * int64_t{table[I + nsh * J]}, dens + s * int64_t{table[K + nsh * L]},
           dens + s * int64_t{table[I + nsh * K]}, dens + s * int64_t{table[J + nsh * K]},
           dens + s * int64_t{table[I + nsh * L]}, dens + s * int64_t{table[J + nsh * L]}, sizes[I], sizes[J],
           sizes[K], sizes[L]);
    for (int64_t done = 0; done < v;) {
      if (pos == words) next_chunk();
      const int64_t take = std::min(v - done, words - pos);
      copy(chunk + pos, entry + done, take);
      pos += take;
      done += take;
    }
  }
  if (words > 0) disk_write(name, at, chunk, 8 * words);
  arena_free(entry);
}

template <class Fill>
void run(const char* name, int n, int s, Kernel kernel, Fill fill) {
  Header h;
  int32_t* first = read_header(name, h, n);
  const int nsh = h.shells;
  int32_t* sizes = arena_alloc<int32_t>(nsh);
  int32_t* table = arena_alloc<int32_t>(int64_t{nsh} * nsh + 1);
  nnind(table, sizes, first, nsh);
  const int64_t nn = int64_t{n} * n, np = packed_size(n);
  double* dens = arena_alloc<double>(s * nn + 2 * np);
  fill(dens, dens + s * nn, first, table, nsh, np);
  rewrite(name, h, table, sizes, dens, s, kernel);
  arena_free(first);
}

}  // namespace

void DJKrI(const char* record, const char* A, const char* B, int n) {
  run(record, n, 2, mDJKr1, [&](double* dens, double* packed, const int32_t* first, const int32_t* table, int nsh,
                                int64_t np) { pair_in(A, B, dens, packed, first, table, 0, 2, nsh, np); });
}

void DJKuI(const char* record, const char* Aa, const char* Ab, const char* Ba, const char* Bb, int n) {
  run(record, n, 4, mDJKu1, [&](double* dens, double* packed, const int32_t* first, const int32_t* table, int nsh,
                                int64_t np) {
    pair_in(Aa, Ba, dens, packed, first, table, 0, 4, nsh, np);
    pair_in(Ab, Bb, dens, packed, first, table, 2, 4, nsh, np);
  });
}

}  // namespace qv
