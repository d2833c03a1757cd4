// Occupation strings of the spin-orbital CI levels: the ranks of ascending
// strings (rank(s) = sum_p C(s_p, p+1), colexicographic, no gaps) and the
// lists of strings reached from each string by taking some orbitals out and
// putting some in, with their ranks and determinant signs.
#pragma once
#include <cstdint>
#include <initializer_list>

namespace qv {

// C(x, r) for x <= 64 (0 when x < r): the binomial table of the ranks.
int64_t so_binomial(int x, int r);

// The most orbitals of one range the strings are made for.
inline constexpr int kMaxStringOrbitals = 64;

// One change of a string: the rank of the new string, the sign of the
// determinant phase ((-1) to the positions of the orbitals taken out in the
// old string, of those put in in the shortened one, and 1 more for a pair
// put in), the orbitals out and in (ascending; -1 unused).
struct StringChange {
  int64_t rank;
  int32_t sign;
  int32_t out[2];
  int32_t in[2];
};

// For every string of length m over N orbitals (in rank order), every way
// of taking nout (0 to 2) of its orbitals out and putting nin (0 to 2) in
// that the shortened string lacks (an orbital taken out may come back).
// first[s] .. first[s + 1] - 1 index the changes of string s. The block is
// one arena block (the caller frees it with arena_free(list.block)).
struct StringChanges {
  void* block;
  const StringChange* change;
  const int64_t* first;
  int64_t strings;
};
StringChanges so_changes(int N, int m, int nout, int nin);

// The change lists of one CI run, built once: while a KeptChanges is open
// (each CI driver opens one for its run), so_changes_kept hands out the
// list of (N, m, nout, nin) made at its first use, kept on the heap until
// the KeptChanges that opened the keep closes (one opened inside another
// keeps nothing of its own), up to bytes of lists; past them a list is made
// per call as without a keep. The products of a run walk the same few lists
// every time, and building them was a tenth of a CI(3) product.
inline constexpr int64_t kKeptChangesBytes = int64_t{256} << 20;
class KeptChanges {
 public:
  explicit KeptChanges(int64_t bytes = kKeptChangesBytes);
  ~KeptChanges();
  KeptChanges(const KeptChanges&) = delete;
  KeptChanges& operator=(const KeptChanges&) = delete;

 private:
  bool opened_;
};
// The kept list (block null) while a keep is open and holds it, else
// so_changes's (block the caller's to free): the same changes in the same
// order either way.
StringChanges so_changes_kept(int N, int m, int nout, int nin);
// The block to free after a call that took lists of so_changes_kept in
// this order and then scratch from the arena: the first list made in the
// arena (its release frees every block after it), else scratch.
inline void* so_first_made(std::initializer_list<const StringChanges*> lists, void* scratch) {
  for (const StringChanges* l : lists)
    if (l->block != nullptr) return l->block;
  return scratch;
}

// Every string of length m over N orbitals, m entries each, in rank order:
// one arena block of C(N,m) m integers (at least one).
int32_t* so_strings(int N, int m);

}  // namespace qv
