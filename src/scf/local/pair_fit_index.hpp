// Reading the pair-fit index record and walking this process's coefficient
// blocks in stored order (owned atom, partner, fit-on-partner block, and
// for a partner other than the atom the fit-on-atom block); the operands
// every kernel of the folder shares. Internal to the folder.
#pragma once
#include <cstdint>
#include <vector>

#include "runtime/record_store.hpp"
#include "scf/ri/half_transformed.hpp"

namespace qv::pair_fit {

struct PairIndex {
  int A = 0, owned = 0;
  std::vector<int32_t> words;
  const int32_t* off() const;     // A + 1: first orbital function of each atom
  const int32_t* fitoff() const;  // A + 1: first fit function of each atom
  int atom(int i) const;          // the i-th owned atom
  const int32_t* row(int a) const;  // A partners of atom a, -1 after the last
  int partners(int a) const;      // their count
  int nbf(int a) const { return off()[a + 1] - off()[a]; }
  int nfit(int a) const { return fitoff()[a + 1] - fitoff()[a]; }
  int N() const { return off()[A]; }
  int M() const { return fitoff()[A]; }
  int max_nbf() const;
  int max_nfit() const;
  int64_t doubles() const;  // size of this process's block record
};

PairIndex read_index(const char* index);

// n doubles of a master record from byte offset, broadcast. Collective.
std::vector<double> shared(const char* record, int64_t offset, int64_t n);
// The plain metric V (slot 2 of the metric record) as a full M x M matrix
// on every process. Collective.
std::vector<double> plain_metric(const char* metric, int64_t M);
// The global function of each own column of a half-transformed record.
std::vector<int32_t> own_functions(const fitted::Header& h);

// One pair's blocks: Cb the fit on b's functions (nbf(a) nbf(b) nfit(b),
// (mu nbf(b) + nu) nfit(b) + m), Ca the fit on a's (null when b = a), and
// their byte offsets in the block record.
struct PairBlocks {
  int a, b;
  const double* Cb;
  const double* Ca;
  int64_t at_b, at_a;
};

// Calls f(PairBlocks) for every pair of this process in stored order; with
// read false the blocks are not read (Cb, Ca null), only placed.
template <class F>
void walk(const PairIndex& x, const char* blocks, bool read, F&& f);


template <class F>
void walk(const PairIndex& x, const char* blocks, bool read, F&& f) {
  const int64_t big = int64_t{x.max_nbf()} * x.max_nbf() * x.max_nfit();
  std::vector<double> Cb(read ? big + 1 : 0), Ca(read ? big + 1 : 0);
  int64_t at = 0;
  for (int i = 0; i < x.owned; ++i) {
    const int a = x.atom(i);
    for (int p = 0; p < x.partners(a); ++p) {
      const int b = x.row(a)[p];
      const int64_t u = int64_t{x.nbf(a)} * x.nbf(b);
      const int64_t nb = u * x.nfit(b), na = b != a ? u * x.nfit(a) : 0;
      if (read && nb > 0) disk_read(blocks, 8 * at, Cb.data(), 8 * nb);
      if (read && na > 0) disk_read(blocks, 8 * (at + nb), Ca.data(), 8 * na);
      f(PairBlocks{a, b, read ? Cb.data() : nullptr, read && b != a ? Ca.data() : nullptr, 8 * at,
                   8 * (at + nb)});
      at += nb + na;
    }
  }
}

}  // namespace qv::pair_fit
