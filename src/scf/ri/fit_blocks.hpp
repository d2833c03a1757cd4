// Reading the per-process three-index records block by block: the header
// shared by the index and half-transformed records, the lists of one block
// and the agreed batch size; the products of fit vectors with the inverse
// metric and their sums over the processes. Internal to the folder.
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
  std::vector<char> whole;  // per block: its fit list holds every fit function in order
};
HalfRecord read_half(const char* half, int o);
// B_k (m x L, column l the own function l, zero outside the listed fit
// functions) for k = k0 .. k0 + cnt - 1 into buffer, one after another.
void fill_batch(const char* half, const HalfRecord& r, double* buffer, int o, int k0, int cnt);
// The same B_k with the orbitals inside the functions, the record's own
// order: column (l, k) of one m x (L cnt) matrix, element (f, l, k) at
// ((l cnt + k - k0) m + f). B_k is then the m x L matrix at column k - k0
// with leading dimension cnt m, and the batch is one matrix whose inner
// index runs over (k, f), so that sums over orbitals and fit functions are
// one product. A block that lists every fit function in order is one read.
void fill_by_function(const char* half, const HalfRecord& r, double* buffer, int o, int k0, int cnt);
// A block's fit list holds every fit function in order (its rows are stored whole).
bool lists_every_fit_function(const std::vector<int32_t>& fits, int64_t m);

// n doubles of a record from byte offset: in place where the store can show
// them (disk_view), else read into buffer (n doubles). Read-only either way.
const double* read_doubles(const char* record, int64_t offset, double* buffer, int64_t n);

// The same with a buffer that grows only when the bytes are read.
const double* read_doubles(const char* record, int64_t offset, std::vector<double>& spare, int64_t n);

// The header of a record; with entries, the block entries of an index record too.
Header read_header(const char* record, bool entries);
// Functions of the k listed shells into out (appended); returns their count.
int list_functions(const int32_t* shells, int k, const int32_t* first, std::vector<int32_t>& out);
// Orbitals per batch: the free arena over 8 bytes * per_orbital, within 1
// .. count, the least over all processes (a process with nothing to hold
// proposes count). Collective.
int batch_size(int64_t per_orbital, int count);

// Each process's part of cnt fit blocks Y (m x w each, one after another)
// summed over the processes and multiplied by the inverse metric V (full
// m x m, unpacked once by the caller): process q owns the blocks q cnt /
// Nproc .. (q + 1) cnt / Nproc - 1, which travel as in fit_column_sums, so
// every process ends with all of V^-1 Y. factor: V is the packed L D L^T
// factor of the metric (metric_factor.hpp), and V^-1 Y the solve. Collective.
void fit_block_sums(double* Y, const double* V, int64_t m, int64_t w, int cnt, bool factor = false);

// The inverse metric for products with many columns: the packed triangle
// (order m, read on the master and broadcast) cut once into the panels of
// mulmm's left operand when half the free arena holds them on every
// process, else kept packed. Either way metric_times gives the bits of
// mulmm(V, Y, Z, m, m, w, 1, 0, 0, 1, 1); the panels only spare packing V
// again for every product. A triangle that holds the factor
// (metric_factor.hpp) stays packed, and metric_times solves with it.
// Collective; arena_free(data) releases it.
struct Metric {
  double* data = nullptr;
  int64_t m = 0;
  bool panels = false;
  bool factor = false;
};
Metric read_inverse_metric(const char* record, int64_t m);
int64_t metric_panel_doubles(int64_t m);
void pack_metric(const double* V, int64_t m, double* panels);
// Z (m x w) = V Y (m x w); Z must not overlap Y.
void metric_times(const Metric& V, const double* Y, double* Z, int64_t w);
// Y (m x W, column-major) summed over the processes and multiplied by the
// metric: process q owns the columns q W / Nproc .. (q + 1) W / Nproc - 1;
// every other process sends it its part of them (pairwise, in pieces), q
// adds them in the order of the rounds, multiplies them and sends the
// result to every other process. Z: m x z doubles of scratch (z >= 1: the
// columns multiplied at a time). Collective.
constexpr int64_t kSumPiece = 16384;  // doubles per piece of the sums
void fit_column_sums(double* Y, const Metric& V, int64_t W, double* Z, int64_t z);

// Pairwise exchanges: in round r, 1 <= r < exchange_rounds(), process p
// meets p ^ r when that process exists. Each round pairs processes off, so
// blocking sends cannot wait on each other in a cycle.
int exchange_rounds();
// nout doubles to process q and nin from it; the lower of the two sends first.
void swap_with(int q, const double* out, int64_t nout, double* in, int64_t nin);

// Messages between pairs of processes in place of one collective per share
// of a buffer (share q: Y[at[q] .. at[q + 1] - 1], at of Nproc + 1
// offsets), in the rounds of exchange_rounds (pieces of kSumPiece), so no
// process waits for the whole group.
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
