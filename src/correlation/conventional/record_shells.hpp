// What the transformations read of the integral block record before its
// stream, and the batch of orbitals per pass that the arena allows.
#pragma once
#include <cstdint>

namespace qv {

struct RecordShells {
  int64_t blocks = 0, values = 0;  // entries and values of the stream
  int64_t largest = 0;             // largest entry, values
  int ns = 0;                      // shells
  int32_t* starts = nullptr;       // ns + 1 first functions (arena; the caller frees it)
};

// Header and shell table of this process's record; the table must describe
// N functions, else the run stops naming the record.
RecordShells read_record_shells(const char* integrals, int N);

// Doubles of a block reader's scratch (block_reader_open) for that largest entry.
int64_t reader_doubles(int64_t largest, int ns);

// Orbitals per pass: what the free arena holds at `per_orbital` doubles
// each after `reserve` doubles, between 1 and count (and the test limit);
// the master's value, broadcast. Collective.
int batch_size(int64_t per_orbital, int64_t reserve, int count);

}  // namespace qv
