// Reading the per-process three-index records block by block: the header
// shared by the index and half-transformed records, the lists of one block
// and the agreed batch size. Internal to the folder.
#pragma once
#include <cstdint>
#include <vector>

namespace qv::fit {

struct Header {
  std::vector<int32_t> words;  // header, then (index record) the block entries
  int ns = 0, nfs = 0, nblk = 0;
  int64_t n = 0, m = 0;  // orbital and fit functions
  int64_t L = 0;         // functions of the owned shells
  const int32_t* first() const;      // ns + 1
  const int32_t* fit_first() const;  // nfs + 1
  int shell(int b) const;            // orbital shell of block b
  int width(int b) const;            // its functions
  int64_t header_bytes() const;
  const int32_t* entry(int b) const;  // index record only
};

// A half-transformed record: its header, the global index of every own
// function (block order), the listed fit functions and the byte offset of
// the first matrix of every block, for o orbitals.
struct HalfRecord {
  Header h;
  std::vector<int32_t> own;
  std::vector<std::vector<int32_t>> fits;
  std::vector<int64_t> at;
};
HalfRecord read_half(const char* half, int o);
// B_k (m x L, column l the own function l, zero outside the listed fit
// functions) for k = k0 .. k0 + cnt - 1 into buffer, one after another.
void fill_batch(const char* half, const HalfRecord& r, double* buffer, int o, int k0, int cnt);

// The header of a record; with entries, the block entries of an index record too.
Header read_header(const char* record, bool entries);
// Functions of the k listed shells into out (appended); returns their count.
int list_functions(const int32_t* shells, int k, const int32_t* first, std::vector<int32_t>& out);
// Orbitals per batch: the free arena over 8 bytes * per_orbital, within 1
// .. count, the least over all processes (a process with nothing to hold
// proposes count). Collective.
int batch_size(int64_t per_orbital, int count);

// Each process's part of cnt fit blocks Y (m x w each, one after another)
// summed over the processes and multiplied by the packed inverse metric V:
// process q sums and multiplies the blocks q cnt / Nproc .. (q + 1) cnt /
// Nproc - 1 and broadcasts them, so every process ends with all of V^-1 Y
// after one sum and one broadcast per process. Z: unused (the products take
// their own scratch). Collective.
void fit_block_sums(double* Y, const double* V, int64_t m, int64_t w, int cnt, double* Z);

// Messages between pairs of processes in place of one collective per share
// of a buffer (share q: Y[at[q] .. at[q + 1] - 1], at of Nproc + 1
// offsets). In each round of a round-robin schedule two processes swap
// (the lower rank sends first), so no process waits for the whole group.
// pairwise_reduce: process q ends with its share summed over the processes
// (the other shares are left as they were). pairwise_gather: every process
// ends with every share as its owner holds it. Collective.
void pairwise_reduce(double* Y, const std::vector<int64_t>& at);
void pairwise_gather(double* Y, const std::vector<int64_t>& at);
// Orbitals k0 .. k0 + cnt - 1 grouped by their owner k mod Nproc: slot s
// holds orbital[s]; the slots of process q are start[q] .. start[q + 1] - 1.
struct OwnerOrder {
  std::vector<int> orbital;
  std::vector<int> start;
};
OwnerOrder owner_order(int k0, int cnt);
// Where each process's slots of hm doubles start in an owner-ordered buffer.
std::vector<int64_t> slot_offsets(const OwnerOrder& o, int64_t hm);
// Both over cnt blocks of block doubles, process q owning blocks q cnt /
// Nproc .. (q + 1) cnt / Nproc - 1: every process ends with the sums.
void pairwise_block_sums(double* Y, int64_t block, int cnt);

// The own functions of every process, process by process: cols[at[q] ..
// at[q + 1] - 1] are those of process q (in its block order). Collective.
struct Owners {
  std::vector<int32_t> cols;
  std::vector<int64_t> at;
  int64_t widest = 0;  // the most functions one process holds
};
Owners gather_owners(const std::vector<int32_t>& own);

}  // namespace qv::fit
