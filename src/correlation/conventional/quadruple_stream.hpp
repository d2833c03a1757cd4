// The walk over this process's stream of stored shell quadruples, chunk by
// chunk, read only or rewriting the values in place. An entry that would
// run past a chunk's end makes the chunk end (written back, when
// rewriting, up to the entry's code word) and the next begin at the
// entry's first value, so the values handed on are always whole.
//
// Shells of an entry: i, j the low and high shell of its first code word,
// k, l of its second (i <= j, k <= l); values with a function of i fastest,
// then j, k, and l slowest.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "correlation/conventional/record_shells.hpp"
#include "integrals/two_electron/integral_block_record.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

// visit(values, i, j, k, l) for every entry; chunk: W words of scratch
// (W at least the largest entry plus 2); sizes: the shells' sizes.
template <class Visit>
void walk_quadruples(const char* integrals, const RecordShells& shells, const int32_t* sizes, double* chunk,
                     int64_t W, bool rewrite, Visit&& visit) {
  namespace br = block_record;
  const int ns = shells.ns;
  const int64_t stream_start = br::header_bytes(ns);
  const int64_t stream_end = stream_start + 8 * (shells.blocks + shells.values);
  // `at` is the byte offset of the chunk's first word.
  int64_t at = stream_start, words = 0, pos = 0;
  auto load = [&] {
    words = std::min(W, (stream_end - at) / 8);
    if (words > 0) disk_read(integrals, at, chunk, 8 * words);
    pos = 0;
  };
  auto next = [&](int64_t upto) {
    if (rewrite && upto > 0) disk_write(integrals, at, chunk, 8 * upto);
    at += 8 * upto;
    load();
  };
  load();
  for (int64_t e = 0; e < shells.blocks; ++e) {
    if (pos == words) next(words);
    if (pos >= words) stopf("\n%d: integral record '%s' ends early\n", Iproc, integrals);
    uint32_t code[2];
    std::memcpy(code, chunk + pos, sizeof code);
    ++pos;
    const int i = br::code_lower(code[0]), j = br::code_higher(code[0]);
    const int k = br::code_lower(code[1]), l = br::code_higher(code[1]);
    if (j >= ns || l >= ns || i > j || k > l)
      stopf("\n%d: integral record '%s': entry %lld names shells (%d %d|%d %d) outside 0 .. %d\n", Iproc, integrals,
            static_cast<long long>(e), i, j, k, l, ns - 1);
    const int64_t v = int64_t{sizes[i]} * sizes[j] * sizes[k] * sizes[l];
    if (v > shells.largest)
      stopf("\n%d: integral record '%s': entry %lld exceeds the largest block\n", Iproc, integrals,
            static_cast<long long>(e));
    if (pos + v > words) {
      next(pos);
      if (v > words) stopf("\n%d: integral record '%s' ends early\n", Iproc, integrals);
    }
    visit(chunk + pos, i, j, k, l);
    pos += v;
  }
  if (rewrite && pos > 0) disk_write(integrals, at, chunk, 8 * pos);
}

}  // namespace qv
