// Per-process three-index records of the fitted methods: an index record of
// int32 and a value record of doubles, (f|mu nu) for the mu of the shells
// this process owns, one dense block per owned shell. Readers of other
// folders take every position from here.
//
// Index record (int32 words from 0):
//   0 ns, 1 nfs, 2 orbital first-function table (ns + 1),
//   ns + 3 fit first-function table (nfs + 1), ns + nfs + 4 m (owned shells),
//   ns + nfs + 5 owned shells (ns slots, the first m meaningful),
//   2 ns + nfs + 5 one shell block of ns + nfs + 2 words per owned shell:
//     0 k_o, 1 listed orbital shells (ns slots), ns + 1 k_f,
//     ns + 2 listed fit shells (nfs slots); lists ascending.
// Value record: per owned shell n_S N_o N_f doubles, (mu, nu, f) at
// (mu_local N_o + rank nu) N_f + rank f, ranks over the listed functions
// in ascending order; no gaps between blocks.
//
// Orbital record ((f | mu i) for b orbitals i): the header of the index
// record (up to shell_blocks_at), then per owned shell k_f (int32), the
// listed fit shells (nfs int32 slots) and, per function mu of the shell,
// b N_f doubles (f fastest, i slowest); reserved at orbital_record_bytes.
#pragma once
#include <cstdint>

namespace qv::fit_records {

inline int64_t orbital_table_at() { return 2; }
inline int64_t fit_table_at(int64_t ns) { return ns + 3; }
inline int64_t owned_count_at(int64_t ns, int64_t nfs) { return ns + nfs + 4; }
inline int64_t owned_at(int64_t ns, int64_t nfs) { return ns + nfs + 5; }
inline int64_t shell_blocks_at(int64_t ns, int64_t nfs) { return 2 * ns + nfs + 5; }
inline int64_t shell_block_words(int64_t ns, int64_t nfs) { return ns + nfs + 2; }
// Within a shell block.
inline int64_t orbital_count_at() { return 0; }
inline int64_t orbital_list_at() { return 1; }
inline int64_t fit_count_at(int64_t ns) { return ns + 1; }
inline int64_t fit_list_at(int64_t ns) { return ns + 2; }
// Words of an index record with m owned shells.
inline int64_t index_words(int64_t ns, int64_t nfs, int64_t m) {
  return shell_blocks_at(ns, nfs) + m * shell_block_words(ns, nfs);
}

// Bytes reserved for an orbital record of v owned functions and b orbitals
// (a bound; the contents fill it from 0 without gaps).
inline int64_t orbital_record_bytes(int64_t ns, int64_t nfs, int64_t nfit, int64_t v, int64_t b) {
  return 8 * (b * nfit * v + nfs + 2 * ns + v * (nfs + 1) + 5);
}
// Words of one shell's fit list in the orbital record (k_f and nfs slots).
inline int64_t orbital_shell_words(int64_t nfs) { return nfs + 1; }

}  // namespace qv::fit_records
