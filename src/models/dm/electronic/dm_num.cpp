// Atom numbering and vector sizes of the DM model.
#include "models/dm/electronic/dm_num.hpp"

namespace qv {

int dm_num(int32_t* elem, int32_t* slots, int32_t* electrons, const int32_t* Z, const DmData* b, int n) {
  if (electrons != nullptr) *electrons = 0;
  for (int a = 0; a < n; ++a) {
    const int e = dm_iq(b, Z[a]);
    // On failure electrons keeps the partial sum of the atoms before this one, so callers must
    // test the return value before using it.
    if (e < 0) return -1;
    const DmElement& el = b->n[e];
    if (elem != nullptr) elem[a] = e;
    if (slots != nullptr) {
      slots[2 * a] = 2 * el.norb;
      slots[2 * a + 1] = el.zcore;
    }
    if (electrons != nullptr) *electrons += el.zcore;
  }
  return 0;
}

void dm_Lo(int32_t* codes, int32_t* norbitals, const int32_t* elem, const DmData* b, int n) {
  int32_t m = 0;
  for (int a = 0; a < n; ++a) {
    codes[a] = b->n[elem[a]].lorb;
    // Code 0 counts 1 orbital, code 1 counts 4.
    m += (codes[a] + 1) * (codes[a] + 1);
  }
  if (norbitals != nullptr) *norbitals = m;
}

void dm_L(int32_t* lmul, int32_t* ncomp, int32_t* npair, const int32_t* elem, const DmData* b, int n) {
  int32_t c = 0, p = 0;
  for (int a = 0; a < n; ++a) {
    lmul[a] = b->n[elem[a]].lmul;
    const int32_t m = (lmul[a] + 1) * (lmul[a] + 1);
    // Drops the order-0 component. An atom with lmul = 2 has m = 9 and adds 8 here and 36 to the
    // pair sum; dm_nm must give the same component total.
    c += m - 1;
    p += m * (m - 1) / 2;
  }
  *ncomp = c;
  if (npair != nullptr) *npair = p;
}

// Unlike the optional outputs of dm_Lo and dm_L, both sums are written unconditionally and must
// not be null.
void dm_Ls(int32_t* lsh, int32_t* nsq, int32_t* nsum, const int32_t* elem, const DmData* b, int n) {
  int32_t q = 0, s = 0;
  for (int a = 0; a < n; ++a) {
    lsh[a] = b->n[elem[a]].lsh;
    q += (lsh[a] + 1) * (lsh[a] + 1);
    s += lsh[a] + 1;
  }
  *nsq = q;
  *nsum = s;
}

int dm_n1(const int32_t* codes, int n) {
  int k = 0;
  for (int a = 0; a < n; ++a)
    if (codes[a] != 0) ++k;
  return k;
}

int dm_nt(int n, int n1, int form) {
  const int pairs = n * (n - 1) / 2, pairs1 = n1 * (n1 - 1) / 2;
  // With form != 0 a pair takes 1, 2 or 6 entries for zero, one or two four-orbital atoms; form 0
  // takes 4 for two such atoms, else 1, plus one per such atom. For n = 3, n1 = 2 that gives 3 + 2
  // + 5 = 10 against 3 + 2 + 3 = 8.
  return form == 0 ? pairs + n1 + 3 * pairs1 : pairs + n1 * (n - n1) + 5 * pairs1;
}

int dm_nm(const int32_t* lmul, int n) {
  int m = 0;
  for (int a = 0; a < n; ++a) m += (lmul[a] + 1) * (lmul[a] + 1) - 1;
  return m;
}

}  // namespace qv
