// Writing and reading the integral block record (format in the header).
//
// The writer appends whole entries to a buffer of W words and writes the
// buffer only when full, so the record is written in pieces of W words;
// an entry that does not fit is cut, the full buffer written and the rest
// put at the start of the emptied buffer. Before a write would pass the
// record's end the record grows (it must be the newest record of the
// store): a plan that undercounts costs a resize, never the run.
// The reader works the same way round: chunks of W words, an entry cut by a
// chunk's end assembled from both. W >= E + 2 keeps every code word inside
// a chunk. Nothing a record says is trusted: shells, sizes and counts are
// checked against the header and the header against the basis.
//
// Tests: tests/integrals/two_electron/block_record_test.cpp.
#include "integrals/two_electron/integral_block_record.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "molecule/molecule_basis/basis_input.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv::block_record {

namespace {

constexpr int64_t kDefaultWords = 32768;
int64_t forced_words = 0;

// The fixed part of the header.
struct Fixed {
  int64_t blocks, values;
  int32_t largest, shells;
};

void put_fixed(unsigned char* out, const Fixed& h) {
  std::memcpy(out + kBlocksAt, &h.blocks, 8);
  std::memcpy(out + kValuesAt, &h.values, 8);
  std::memcpy(out + kLargestAt, &h.largest, 4);
  std::memcpy(out + kShellsAt, &h.shells, 4);
}

Fixed get_fixed(const unsigned char* in) {
  Fixed h;
  std::memcpy(&h.blocks, in + kBlocksAt, 8);
  std::memcpy(&h.values, in + kValuesAt, 8);
  std::memcpy(&h.largest, in + kLargestAt, 4);
  std::memcpy(&h.shells, in + kShellsAt, 4);
  return h;
}

// Sizes the record; stored integrals are the one record a run can do
// without, so a store too small for them says so.
void grow(const char* name, int64_t bytes) {
  if (!disk_fits(name, bytes))
    std::printf("\n%d: the integrals stored in '%s' do not fit: raise \"disk\" in $system, or compute them again "
                "in every iteration with $integral direct=1 $end\n",
                Iproc, name);
  disk_alloc(name, bytes);
}

// Writes n words of the buffer at the writer's end, growing the record first
// when they would pass it.
void flush(BlockWriter& w, int64_t n) {
  if (n <= 0) return;
  const int64_t bytes = 8 * n;
  if (w.end + bytes > w.size) {
    w.size = w.end + bytes;
    grow(w.name, w.size);
  }
  disk_write(w.name, w.end, w.buffer, bytes);
  w.end += bytes;
}

void refill(BlockReader& r) {
  const int64_t m = std::min(r.left, r.words);
  if (m <= 0)
    stopf("\n%d: integral block record '%s' ends inside entry %lld of %lld\n", Iproc, r.name,
          static_cast<long long>(r.done + 1), static_cast<long long>(r.blocks));
  disk_read(r.name, r.offset, r.chunk, 8 * m);
  r.offset += 8 * m;
  r.left -= m;
  r.at = 0;
  r.avail = m;
}

}  // namespace

int64_t largest_block(const BasisBlock* basis) {
  const int64_t n = 2 * int64_t{std::max(basis->lmax, 0)} + 1;
  return n * n * n * n;
}

int64_t chunk_words(int64_t largest) {
  if (forced_words > 0) return std::max(forced_words, largest + 2);
  return largest < kDefaultWords - 2 ? kDefaultWords : largest + 2;
}

void set_chunk_words(int64_t words) { forced_words = words > 0 ? words : 0; }

BlockWriter block_writer_open(const char* name, const BasisBlock* basis, int64_t planned_blocks,
                              int64_t planned_values, int64_t largest) {
  BlockWriter w{};
  w.name = name;
  w.words = chunk_words(largest);
  w.entry = arena_alloc<double>(1 + largest + w.words);
  w.buffer = w.entry + 1 + largest;
  const int S = basis->nshell;
  w.size = 8 * (planned_blocks + planned_values + S + 5);
  grow(name, w.size);
  const int64_t hb = header_bytes(S);
  unsigned char fixed[kTableAt];
  put_fixed(fixed, Fixed{planned_blocks, planned_values, static_cast<int32_t>(largest), S});
  disk_write(name, 0, fixed, kTableAt);
  disk_write(name, kTableAt, basis->fshell, hb - kTableAt);
  w.end = hb;
  return w;
}

void block_writer_append(BlockWriter& w, uint32_t ket, uint32_t bra, int64_t K) {
  std::memcpy(reinterpret_cast<unsigned char*>(w.entry) + kKetCodeAt, &ket, 4);
  std::memcpy(reinterpret_cast<unsigned char*>(w.entry) + kBraCodeAt, &bra, 4);
  ++w.blocks;
  w.values += K;
  const int64_t n = K + 1, free = w.words - w.used;
  if (n < free) {
    copy(w.buffer + w.used, w.entry, n);
    w.used += n;
    return;
  }
  copy(w.buffer + w.used, w.entry, free);
  flush(w, w.words);
  copy(w.buffer, w.entry + free, n - free);
  w.used = n - free;
}

void block_writer_close(BlockWriter& w) {
  flush(w, w.used);
  w.used = 0;
  disk_write(w.name, kBlocksAt, &w.blocks, 8);
  disk_write(w.name, kValuesAt, &w.values, 8);
  arena_free(w.entry);
  w.entry = w.buffer = nullptr;
}

BlockReader block_reader_open(const char* name, const BasisBlock* basis, int planes) {
  BlockReader r{};
  r.name = name;
  r.planes = planes;
  unsigned char fixed[kTableAt];
  disk_read(name, 0, fixed, kTableAt);
  const Fixed h = get_fixed(fixed);
  if (h.blocks < 0 || h.values < 0 || h.largest < 1 || h.shells < 1 || h.shells > kMaxShells)
    stopf("\n%d: integral block record '%s': bad header (%lld blocks, %lld values, largest %d, %d shells)\n", Iproc,
          name, static_cast<long long>(h.blocks), static_cast<long long>(h.values), h.largest, h.shells);
  if (basis != nullptr && (h.shells != basis->nshell || h.largest != planes * largest_block(basis)))
    stopf("\n%d: integral block record '%s' (%d shells, largest %d) is not of this basis (%d shells, largest %lld)\n",
          Iproc, name, h.shells, h.largest, basis->nshell, static_cast<long long>(planes * largest_block(basis)));
  r.blocks = h.blocks;
  r.values = h.values;
  r.largest = h.largest;
  r.shells = h.shells;
  r.words = chunk_words(r.largest);
  int32_t* first = arena_alloc<int32_t>(int64_t{h.shells} + 1);
  r.first = first;
  r.assembly = arena_alloc<double>(r.largest + r.words);
  r.chunk = r.assembly + r.largest;
  disk_read(name, kTableAt, first, 4 * (int64_t{h.shells} + 1));
  bool sound = first[0] == 0;
  for (int s = 0; s < h.shells && sound; ++s) sound = first[s + 1] > first[s];
  if (!sound) stopf("\n%d: integral block record '%s': its shell table is not increasing\n", Iproc, name);
  if (basis != nullptr)
    for (int s = 0; s <= h.shells; ++s)
      if (first[s] != basis->fshell[s])
        stopf("\n%d: integral block record '%s': shell %d starts at function %d, the basis at %d\n", Iproc, name, s,
              first[s], basis->fshell[s]);
  r.left = r.blocks + r.values;
  r.offset = header_bytes(h.shells);
  r.at = r.avail = 0;
  return r;
}

bool block_reader_next(BlockReader& r, BlockEntry& e, const double** values) {
  if (r.done == r.blocks) return false;
  if (r.avail == 0) refill(r);
  uint32_t code[2];
  std::memcpy(&code[0], reinterpret_cast<const unsigned char*>(r.chunk + r.at) + kKetCodeAt, 4);
  std::memcpy(&code[1], reinterpret_cast<const unsigned char*>(r.chunk + r.at) + kBraCodeAt, 4);
  ++r.at;
  --r.avail;
  e.k = code_higher(code[0]);
  e.l = code_lower(code[0]);
  e.i = code_higher(code[1]);
  e.j = code_lower(code[1]);
  if (e.i >= r.shells || e.k >= r.shells || e.j > e.i || e.l > e.k)
    stopf("\n%d: integral block record '%s': entry %lld names shells (%d %d|%d %d) outside 0 .. %d or out of order\n",
          Iproc, r.name, static_cast<long long>(r.done + 1), e.i, e.j, e.k, e.l, r.shells - 1);
  const int32_t* f = r.first;
  e.size = int64_t{r.planes} * (f[e.i + 1] - f[e.i]) * (f[e.j + 1] - f[e.j]) * (f[e.k + 1] - f[e.k]) *
           (f[e.l + 1] - f[e.l]);
  if (e.size > r.largest || r.seen + e.size > r.values)
    stopf("\n%d: integral block record '%s': entry %lld (%lld values) passes the largest block or the value count\n",
          Iproc, r.name, static_cast<long long>(r.done + 1), static_cast<long long>(e.size));
  if (e.size <= r.avail) {
    *values = r.chunk + r.at;
    r.at += e.size;
    r.avail -= e.size;
  } else {
    int64_t got = r.avail;
    copy(r.assembly, r.chunk + r.at, got);
    while (got < e.size) {
      refill(r);
      const int64_t take = std::min(e.size - got, r.avail);
      copy(r.assembly + got, r.chunk, take);
      got += take;
      r.at = take;
      r.avail -= take;
    }
    *values = r.assembly;
  }
  ++r.done;
  r.seen += e.size;
  return true;
}

void block_reader_close(BlockReader& r) {
  if (r.done == r.blocks && r.seen != r.values)
    stopf("\n%d: integral block record '%s' holds %lld values, its header says %lld\n", Iproc, r.name,
          static_cast<long long>(r.seen), static_cast<long long>(r.values));
  arena_free(const_cast<int32_t*>(r.first));
  r.first = nullptr;
}

}  // namespace qv::block_record
