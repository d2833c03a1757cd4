// The selectors of the DM parameters. A selector names its section by two
// letters and a ':' ("ws" and "wv" by their letters alone), then its
// operands; names are matched exactly, indices must lie in their ranges,
// atomic numbers and type names must be in the block.
#include <cstdio>
#include <cstring>

#include "models/dm/drivers/dm_fit.hpp"

namespace qv {

namespace {

using namespace dm_slot;

// Index of name in the table of n names, -1 when absent.
int pick(const char* name, const char* const* table, int n) {
  for (int k = 0; k < n; ++k)
    if (std::strcmp(name, table[k]) == 0) return k;
  return -1;
}

// The bound double of one selector, or null; z1, z2 the keys.
double* resolve(const char* sel, DmData* b, int* z1, int* z2) {
  *z1 = *z2 = -1;
  // Tested before the ':' check, so these two need no operands, and whatever follows the two
  // letters is ignored.
  if (std::strncmp(sel, "ws", 2) == 0) return &b->ws[0];
  if (std::strncmp(sel, "wv", 2) == 0) return &b->wv[0];
  // The length test comes first so that sel[2] is read only when it exists.
  if (std::strlen(sel) < 3 || sel[2] != ':') return nullptr;
  char fam[3] = {sel[0], sel[1], '\0'};
  // The widest scan below stores 31 characters, which with the terminator just fills these
  // buffers.
  char name[32] = "", name2[32] = "";
  char c = 0;
  int k = 0, Z = 0, Z2 = 0, s = 0;
  const int N = b->nelem;
  // Stores the atomic number as the key and returns the element's index in the block, negative
  // when absent. The key is set even then, but the callers return null on a negative index.
  auto element = [&](int z, int* key) {
    *key = z;
    return dm_iq(b, z);
  };
  if (std::strcmp(fam, "aw") == 0 || std::strcmp(fam, "ab") == 0) {
    if (std::sscanf(sel + 3, "%d", &k) != 1) return nullptr;
    const bool aw = fam[1] == 'w';
    if (k < 0 || k > (aw ? 2 : 1)) return nullptr;
    return aw ? &b->aw[k] : &b->ab[k];
  }
  if (std::strcmp(fam, "sa") == 0) {
    if (std::sscanf(sel, "sa:%1c:%d", &c, &Z) != 2) return nullptr;
    const int e = element(Z, z1);
    if (e < 0 || (c != 'a' && c != 'r')) return nullptr;
    return dm_sa(b, e) + (c == 'a' ? sa_a : sa_r);
  }
  if (std::strcmp(fam, "ea") == 0) {
    // The position in this list is the offset from dm_ea, so the order must follow the slots:
    // "ea:ev:8" gives offset 2. The scan width equals the longest name; a longer one leaves the
    // ':' unmatched and the selector is refused.
    static const char* const names[] = {"e",   "eu",  "ev",   "o0",   "oo0", "o01", "oo01",
                                        "o1",  "oo1", "o11",  "oo11", "d2",  "w4",  "h"};
    if (std::sscanf(sel, "ea:%4[^:]:%d", name, &Z) != 2) return nullptr;
    const int e = element(Z, z1), slot = pick(name, names, 14);
    return e < 0 || slot < 0 ? nullptr : dm_ea(b, e) + slot;
  }
  if (std::strcmp(fam, "ua") == 0) {
    static const char* const names[] = {"u", "v", "vn1", "vn2", "a", "b", "o"};
    if (std::sscanf(sel, "ua:%3[^:]:%d", name, &Z) != 2) return nullptr;
    const int e = element(Z, z1), slot = pick(name, names, 7);
    return e < 0 || slot < 0 ? nullptr : dm_ua(b, e) + slot;
  }
  if (std::strcmp(fam, "oa") == 0) {
    static const char* const names[] = {"wa", "wc", "b", "a"};
    if (std::sscanf(sel, "oa:%2[^:]:%d", name, &Z) != 2) return nullptr;
    const int e = element(Z, z1), slot = pick(name, names, 4);
    return e < 0 || slot < 0 ? nullptr : dm_oa(b, e) + slot;
  }
  if (std::strcmp(fam, "va") == 0) {
    static const char* const names[] = {"v", "vs", "a", "c"};
    if (std::sscanf(sel, "va:%2[^:]:%d:%d", name, &k, &Z) != 3) return nullptr;
    const int e = element(Z, z1), g = pick(name, names, 4);
    // Three values per name, k from 1: "va:a:2:8" has g = 2 and k = 2, so the offset is 6 + 1 = 7.
    return e < 0 || g < 0 || k < 1 || k > 3 ? nullptr : dm_va(b, e) + 3 * g + k - 1;
  }
  if (std::strcmp(fam, "za") == 0) {
    static const char* const names[] = {"v", "vs", "y"};
    if (std::sscanf(sel, "za:%2[^:]:%d:%d", name, &k, &Z) != 3) return nullptr;
    const int e = element(Z, z1), g = pick(name, names, 3);
    // Here k starts at 0 and each name has four values, so "za:y:3:8" gives 8 + 3 = 11.
    return e < 0 || g < 0 || k < 0 || k > 3 ? nullptr : dm_za(b, e) + 4 * g + k;
  }
  if (std::strcmp(fam, "ob") == 0 || std::strcmp(fam, "eb") == 0) {
    const bool ob = fam[0] == 'o';
    static const char* const ob_names[] = {"a", "o", "w"};
    static const char* const eb_names[] = {"c", "a", "o"};
    const int got = ob ? std::sscanf(sel, "ob:%1c:%d:%d:%d", &c, &Z, &Z2, &s)
                       : std::sscanf(sel, "eb:%2[^:]:%d:%d:%d", name, &Z, &Z2, &s);
    if (got < 3) return nullptr;
    // The last operand is optional: three matched fields select s = 0.
    if (got == 3) s = 0;
    if (ob) {
      name[0] = c;
      name[1] = '\0';
    }
    const int e1 = element(Z, z1), e2 = element(Z2, z2), q = pick(name, ob ? ob_names : eb_names, 3);
    if (e1 < 0 || e2 < 0 || q < 0 || s < 0 || s > 1) return nullptr;
    // Each name holds two neighbouring values chosen by s, so "ob:o:6:8:1" has q = 1 and lands on
    // offset 3.
    return (ob ? dm_ob(b, e1, e2) : dm_eb(b, e1, e2)) + 2 * q + s;
  }
  if (std::strcmp(fam, "ub") == 0) {
    static const char* const names[] = {"u0", "u", "v", "ui", "uj"};
    if (std::sscanf(sel, "ub:%2[^:]:%d:%d", name, &Z, &Z2) != 3) return nullptr;
    const int e1 = element(Z, z1), e2 = element(Z2, z2), slot = pick(name, names, 5);
    // The first element runs fastest, so the order of the two matters: with N = 3, indices (1, 2)
    // give record 7 and (2, 1) give record 5.
    return e1 < 0 || e2 < 0 || slot < 0 ? nullptr : b->ub + kDmUb * (e1 + N * e2) + slot;
  }
  if (std::strcmp(fam, "qb") == 0) {
    static const char* const names[] = {"c0", "c1", "c2"};
    if (std::sscanf(sel, "qb:%2[^:]:%d:%d:%d", name, &k, &Z, &Z2) != 4) return nullptr;
    const int e1 = element(Z, z1), e2 = element(Z2, z2), g = pick(name, names, 3);
    // c2 has no entry for k = 1, which is why it is refused here and why its offset below
    // subtracts 2 instead of 1.
    if (e1 < 0 || e2 < 0 || g < 0 || k < 1 || k > 3 || (g == 2 && k < 2)) return nullptr;
    const int slot = g == 0 ? qb_c0 + k - 1 : g == 1 ? qb_c1 + k - 1 : qb_c2 + k - 2;
    return b->qb + kDmQb * (e1 + N * e2) + slot;
  }
  if (std::strcmp(fam, "vb") == 0) {
    static const char* const names[] = {"u", "ui", "uj", "v", "a", "o"};
    if (std::sscanf(sel, "vb:%2[^:]:%d:%d:%d", name, &k, &Z, &Z2) != 4) return nullptr;
    const int e1 = element(Z, z1), e2 = element(Z2, z2), g = pick(name, names, 6);
    // Six names of three values each; "vb:o:3:..." reaches 15 + 2 = 17, the highest offset.
    return e1 < 0 || e2 < 0 || g < 0 || k < 1 || k > 3 ? nullptr : b->vb + kDmVb * (e1 + N * e2) + 3 * g + k - 1;
  }
  if (std::strcmp(fam, "zb") == 0) {
    static const char* const names[] = {"c", "a", "o"};
    // This family is keyed by type names, not atomic numbers. The first name ends at the ':', the
    // second at white space or the end of the selector. The keys are then taken from the atomic
    // numbers of the two types.
    if (std::sscanf(sel, "zb:%1c:%d:%31[^:]:%31s", &c, &k, name, name2) != 4) return nullptr;
    const char cn[2] = {c, '\0'};
    const int t1 = dm_iqs(b, name, 0), t2 = dm_iqs(b, name2, 0), g = pick(cn, names, 3);
    if (t1 < 0 || t2 < 0 || g < 0 || k < 0 || k > 3) return nullptr;
    *z1 = b->t[t1].z;
    *z2 = b->t[t2].z;
    // The record stride is ntype, not the element count used by the other pair tables.
    return b->zb + kDmZb * (t1 + b->ntype * t2) + 4 * g + k;
  }
  return nullptr;
}

}  // namespace

// Binds each parameter to the double its selector names and returns count, or -1 - i at the first
// selector that fails: -1 for the first parameter, -3 for the third. Parameters before the failing
// one stay bound. The stored pointers lead into b, so b must outlive them, and a write through
// value changes the block directly.
int dm_ppar(FitParameter* params, DmData* b, int count) {
  if (count <= 0) return 0;
  for (int i = 0; i < count; ++i) {
    FitParameter& p = params[i];
    char sel[33];
    // A name may fill all 32 bytes without a terminator, so it is copied and closed before any
    // string call sees it.
    std::memcpy(sel, p.name, 32);
    sel[32] = '\0';
    int z1, z2;
    double* v = resolve(sel, b, &z1, &z2);
    if (v == nullptr) return -1 - i;
    p.value = v;
    // Each key is stored twice. A selector with one element leaves keys 2 and 3 at -1, and one
    // with none, such as "aw:0", leaves all eight at -1.
    p.keys[0] = p.keys[1] = z1;
    p.keys[2] = p.keys[3] = z2;
    for (int k = 4; k < 8; ++k) p.keys[k] = -1;
  }
  return count;
}

}  // namespace qv
