// Index records of the sparse local three-index quantities, read and
// written whole; internal to the folder. Every integer is int32 except the
// block offsets, which are int64 (two int32 words, low word first), since
// they count doubles of a whole record.
//
// Half-transformed record (le_RmnnCno, le_QmnnCno; read by the sorts and
// the back transforms), words in order: no, nA, nM, nB, off (nA + 1), moff
// (nM + 1), blk (nA slots, the first nB the held basis blocks), ocount
// (nB), mcount (nB), olist (nB rows of no), mlist (nB rows of nM). Value
// record: per held block b and function nu of blk[b] an ocount[b] x U_b
// matrix (m fastest), U_b the functions of b's fit row.
//
// Sorted record, local form (le_Rmon_sort): no, nA, nM, off, moff, start
// (no + 1, int64), acount (no), mcount (no), alist (no rows of nA), mlist
// (no rows of nM). Distributed form (le_Rmno_sort): no, nown, nA, nM, off,
// moff, start (nown + 1, int64), orb (nown), acount, mcount, alist (nown
// rows of nA), mlist (nown rows of nM). Value record: per orbital block a
// T x U matrix (m fastest), rows the functions of the basis list, columns
// those of the fit list, each in list order.
//
// Orbital-listed record (le_RmnoCnv): no, nown, n, nM, moff, start (nown +
// 1, int64), orb, vcount, mcount, vlist (nown rows of n), mlist (nown rows
// of nM); value blocks vcount x U. A group-blocked record (le_RmnoCnn) is a
// distributed sorted record over the groups.
#pragma once
#include <cstdint>
#include <vector>

namespace qv::sparse {

// The shell-blocked three-index integral index record, rows compacted:
// partner rows of stride nA, fit rows of stride nM.
struct IntegralIndex {
  int nA = 0, nM = 0, nB = 0;
  std::vector<int32_t> off, moff, blk, acount, arows, mcount, mrows;
};
IntegralIndex read_integral_index(const char* name);

struct HalfIndex {
  int no = 0, nA = 0, nM = 0, nB = 0;
  std::vector<int32_t> off, moff, blk, ocount, mcount, olist, mlist;
  int nf(int b) const { return off[blk[b] + 1] - off[blk[b]]; }
  int64_t U(int b) const;             // fit functions of held block b
  int64_t slice(int b) const { return U(b) * ocount[b]; }  // doubles per function of the block
  int64_t doubles() const;            // the value record
};
HalfIndex read_half_index(const char* name);
void write_half_index(const char* name, const HalfIndex& h);

// Both sorted forms; the local form has nown = no and orb[k] = k.
struct SortedIndex {
  int no = 0, nown = 0, nA = 0, nM = 0;
  std::vector<int32_t> off, moff, orb, acount, mcount, alist, mlist;
  std::vector<int64_t> start;
  int64_t T(int k) const;  // functions of block k's basis list
  int64_t U(int k) const;  // functions of its fit list
};
SortedIndex read_sorted_index(const char* name, bool distributed);
void write_sorted_index(const char* name, const SortedIndex& s, bool distributed);

struct OrbitalIndex {
  int no = 0, nown = 0, n = 0, nM = 0;
  std::vector<int32_t> moff, orb, vcount, mcount, vlist, mlist;
  std::vector<int64_t> start;
  int64_t U(int k) const;
};
OrbitalIndex read_orbital_index(const char* name);
void write_orbital_index(const char* name, const OrbitalIndex& s);

// Pair-domain index of the local MP2 (ri_Rvvoo, ri_Rnnoo; read by the pair
// kernels): no, nown, S (nv local virtuals, or nG atoms), form (0 orbital
// domains, 1 atom domains), goff (nG + 1, atom form: the first function of
// each atom), orb (nown), dcount (no), dlist (no rows of S), pairstart
// (nown no + 1, int64): the double offset of pair block (k, j), own orbital
// orb[k] and partner j, in every pair block record; keep (nown no, atom
// form: the non-redundant functions of each pair, local_Fvv). The domain
// of a pair is the union of the two rows; its block is w x w, w the count
// of its entries (orbital form) or of its atoms' functions, element (p, q)
// at p + q w.
struct PairIndex {
  int no = 0, nown = 0, nv = 0, form = 0;
  std::vector<int32_t> goff, orb, dcount, dlist, keep;
  std::vector<int64_t> pairstart;
  // The ascending union of rows j and i.
  void domain(int i, int j, std::vector<int32_t>& D) const;
  // Functions of a domain (orbital form: its entries).
  int64_t functions(const std::vector<int32_t>& D) const;
  int64_t at(int k, int j) const { return pairstart[int64_t{k} * no + j]; }
  int64_t width(int k, int j) const;
};
PairIndex read_pair_index(const char* name);
void write_pair_index(const char* name, const PairIndex& x);

// no orbital columns from column first of an orbital-major record (N rows),
// read by the master and broadcast. Collective.
std::vector<double> shared_columns(const char* record, int first, int no, int N);

// Row-major C (n x m) = alpha op(A) op(B) + beta C; op(A) n x k, op(B) k x m;
// tA / tB: the array holds the transpose (A k x n, B m x k).
void product_rm(const double* A, bool tA, const double* B, bool tB, double* C, int n, int k, int m, double alpha,
                double beta);

}  // namespace qv::sparse
