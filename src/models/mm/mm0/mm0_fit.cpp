// The MM0 selectors. The column decides the section; the items are looked
// up as the text reader stores its rows: through the slot of each partner
// in the list of the centre type, then the row of the slots. A row that the
// text never gave (no slot, no index, an unflagged tuple row) binds nothing:
// a fit of it would move a value the model never reads.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "models/mm/mm0/mm0_block.hpp"
#include "models/mm/mm0/mm0_fit.hpp"
#include "models/mm/mm0/mm0_text.hpp"

namespace qv {

namespace {

using namespace mm0b;

// Column names follow the Fortran implicit rule: a first letter from i to n means integer.
bool integer_column(const char* name) { return name[0] >= 'i' && name[0] <= 'n'; }

// Place of the real column name among the reals of the section, -1 when the
// section has none of that name.
int real_place(int section, const char* name) {
  const Mm0Names* t = mm0_columns(section);
  int place = 0;
  for (int k = 0; t[k][0] != '\0'; ++k) {
    // Integer columns do not advance the place, because the result is used as an offset in
    // doubles. In a list of one integer and two real columns, the second real one has place 1.
    if (integer_column(t[k])) continue;
    // The length test refuses a name that fills the whole field width or more, where the bounded
    // comparison could match on a prefix alone.
    if (std::strncmp(t[k], name, sizeof(Mm0Names)) == 0 && std::strlen(name) < sizeof(Mm0Names)) return place;
    ++place;
  }
  return -1;
}

bool whole_int(const char* s, int* v) {
  if (!*s) return false;
  char* end = nullptr;
  errno = 0;
  const long x = std::strtol(s, &end, 10);
  // The whole item must be a number, so trailing characters are refused, as are overflow and
  // values beyond one million either way.
  if (*end || errno || x < -1000000 || x > 1000000) return false;
  *v = static_cast<int>(x);
  return true;
}

struct Lookup {
  const unsigned char* b;
  int T;
  int type(const char* name) const {
    // The comparison stops at kNameBytes, so a longer name could match by its prefix; it is
    // refused first.
    if (std::strlen(name) > static_cast<size_t>(kNameBytes)) return -1;
    for (int t = 0; t < T; ++t)
      if (std::strncmp(mm0_type_name(b, t, 0), name, kNameBytes) == 0) return t;
    return -1;
  }
  // Slot of partner x with variant k in the list of c, -1 when none.
  int slot(int c, int x, int k) const {
    // The bounds are tested before the table is indexed. With more than kMaxBondedTypes types no
    // slot is looked up at all.
    if (k < 0 || k >= kVariants || T > kMaxBondedTypes || c >= T || x >= T) return -1;
    return mm0_at<int32_t>(b, kSlotTable)[(int64_t{T} * c + x) * kVariants + k];
  }
};

// The row's first byte for the section and items, or -1.
int64_t row_of(const Lookup& L, int section, const int* t, const int* k, int items) {
  // Byte offset of the row. The strides are 64-bit so that the index products below are not formed
  // in int.
  constexpr int64_t S = kSlots, S2 = S * S, S3 = S2 * S;
  const int T = L.T;
  const auto sec = static_cast<Mm0Section>(section);
  if (sec == Mm0Section::kAtom) return items == 1 ? kAtom + int64_t{t[0]} * mm0col::kColumns * 8 : -1;
  if (sec == Mm0Section::kBond || sec == Mm0Section::kPair || sec == Mm0Section::kBo) {
    if (items != 3) return -1;
    const int a = t[0], bt = t[1], kk = k[0];
    const int hi = a > bt ? a : bt, lo = a > bt ? bt : a;
    if (sec == Mm0Section::kBo) return kk == 0 ? kBo + (int64_t{hi} * (hi + 1) / 2 + lo) * kBoRow : -1;
    // Plain rows need no slot. Bond rows are symmetric and use the triangle of the sorted types,
    // while pair rows are directed: with T = 3, a = 1 and bt = 2 the pair row is 3 * 2 + 1 = 7.
    if (kk == 0)
      return sec == Mm0Section::kBond ? kBond + (int64_t{hi} * (hi + 1) / 2 + lo) * kBondRow
                                      : kPair + (int64_t{T} * bt + a) * kPairRow;
    const int s = L.slot(bt, a, kk);
    if (s < 0) return -1;
    const int v = mm0_at<int32_t>(L.b, sec == Mm0Section::kBond ? kBondVariant : kPairVariant)[kSlots * bt + s];
    if (v < 0) return -1;
    return sec == Mm0Section::kBond ? kBond + (int64_t{T} * (T + 1) / 2 + v) * kBondRow
                                    : kPair + (int64_t{T} * T + v) * kPairRow;
  }
  if (section <= static_cast<int>(Mm0Section::kQc)) {
    if (items != 5) return -1;
    // The centre is the middle type, and both outer types are looked up in its list with the
    // variant that stands next to them.
    const int c = t[1], sa = L.slot(c, t[0], k[0]), sb = L.slot(c, t[2], k[1]);
    if (sa < 0 || sb < 0) return -1;
    const int n = mm0_at<int32_t>(L.b, kTripleIndex)[sa + S * sb + S2 * c];
    if (n < 0) return -1;
    const int64_t row = kTriple[section - static_cast<int>(Mm0Section::kEc)] + int64_t{n} * kTripleRow;
    return *mm0_at<int32_t>(L.b, row + kTripleFlag) ? row : -1;
  }
  if (items != 7) return -1;
  if (sec == Mm0Section::kEt || sec == Mm0Section::kUt) {
    // The centre of a star is the last type, and the other three are slots in its list.
    const int w = t[3];
    const int s0 = L.slot(w, t[0], k[0]), s1 = L.slot(w, t[1], k[1]), s2 = L.slot(w, t[2], k[2]);
    if (s0 < 0 || s1 < 0 || s2 < 0) return -1;
    const int n = mm0_at<int32_t>(L.b, kStarIndex)[s0 + S * s1 + S2 * s2 + S3 * w];
    if (n < 0) return -1;
    const int64_t row = kStar[section - static_cast<int>(Mm0Section::kEt)] + int64_t{n} * kStarRow;
    return *mm0_at<int32_t>(L.b, row + kStarFlag) ? row : -1;
  }
  const int a = t[0], bb = t[1], c = t[2], d = t[3];
  // The index hangs on c: d and b are slots in the list of c, but a is a slot in the list of b.
  const int sab = L.slot(bb, a, k[0]), sdc = L.slot(c, d, k[2]), sbc = L.slot(c, bb, k[1]);
  if (sab < 0 || sdc < 0 || sbc < 0) return -1;
  const int n = mm0_at<int32_t>(L.b, kTorsionIndex)[sab + S * sdc + S2 * sbc + S3 * c];
  if (n < 0) return -1;
  const int64_t row = kTorsion[section - static_cast<int>(Mm0Section::kEz)] + int64_t{n} * kTorsionRow;
  return *mm0_at<int32_t>(L.b, row + kTorsionFlag) ? row : -1;
}

double* resolve(FitParameter& p, unsigned char* b) {
  // The stored name may fill its field without a terminator, so the copy has one byte more. The
  // parser then cuts this copy and leaves the name intact.
  char sel[sizeof p.name + 1];
  const size_t len = strnlen(p.name, sizeof p.name);
  std::memcpy(sel, p.name, len);
  sel[len] = '\0';
  char* open = std::strchr(sel, '(');
  if (!len || !open) return nullptr;
  *open = '\0';
  char* close = std::strchr(open + 1, ')');
  if (!close) return nullptr;
  *close = '\0';
  if (std::strcmp(sel, "cr0") == 0) {
    int i = 0;
    if (!whole_int(open + 1, &i) || i < 0 || i > 2) return nullptr;
    return mm0_at<double>(b, kR0) + i;
  }
  int section = -1, column = -1;
  // The first section that has the column wins, so a column name shared by two sections resolves
  // to the earlier one.
  for (int s = 0; s < kMm0Sections && section < 0; ++s)
    if ((column = real_place(s, sel)) >= 0) section = s;
  if (section < 0) return nullptr;
  const Lookup L{b, mm0_header(b)->ntypes};
  int t[4], k[3], items = 0;
  // Types and variants alternate: (A,1,B) gives t[0] = A, k[0] = 1, t[1] = B and three items.
  for (char* item = open + 1;; ++items) {
    char* end = item + std::strcspn(item, ",");
    const bool last = *end == '\0';
    *end = '\0';
    // Tested before anything is stored, since t has room for four types and k for three variants.
    if (items == 7) return nullptr;
    if (items % 2 == 0) {
      const int ty = L.type(item);
      if (ty < 0) return nullptr;
      t[items / 2] = ty;
      for (int s = 0; s < kNames; ++s) {
        const char* name = mm0_type_name(b, ty, s);
        int z = 0;
        // A name of the form @number supplies the key of this item, and the following key takes
        // the same number.
        if (name[0] == '@' && std::sscanf(name + 1, "%d", &z) == 1) p.keys[items] = p.keys[items + 1] = z;
      }
    } else if (!whole_int(item, &k[items / 2])) {
      return nullptr;
    }
    if (last) break;
    item = end + 1;
  }
  // The break skips the loop's own increment, so the last item is counted here.
  ++items;
  const int64_t row = row_of(L, section, t, k, items);
  return row < 0 ? nullptr : mm0_at<double>(b, row) + column;
}

}  // namespace

// Stops at the first selector that does not resolve and returns -1 - i, so a failure of the third
// gives -3. Parameters before it keep their pointers, and those after it are left untouched.
int mm0_ppar(FitParameter* params, unsigned char* block, int count) {
  for (int i = 0; i < count; ++i) {
    FitParameter& p = params[i];
    for (int32_t& key : p.keys) key = -1;
    p.value = resolve(p, block);
    if (!p.value) return -1 - i;
  }
  return count > 0 ? count : 0;
}

}  // namespace qv
