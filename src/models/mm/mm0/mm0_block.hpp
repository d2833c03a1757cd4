// The MM0 parameter block ("mm0data"): one flat block of kMm0Bytes bytes,
// 32-bit integers and 64-bit reals; rows and entries never written are zero,
// index tables -1. Offsets are bytes from the start of the block.
//
// Atom rows and type names hold 128 types; the bonded tables (bond, pair,
// bo, the slot and index tables) are sized for 24 types, so a text with
// bonded rows defines at most 24. A bonded record names a bond of two types
// with a variant k (0 the plain bond, 1..63 further kinds); every type C has
// a list of at most 32 slots, slot s holding one (partner type, variant).
#pragma once
#include <cstdint>

#include "models/mm/mm0_data/mm0_data.hpp"

namespace qv {

namespace mm0b {
inline constexpr int64_t kBytes = 7596616;
inline constexpr int kMaxTypes = 128, kMaxBondedTypes = 24, kSlots = 32, kVariants = 64, kNames = 5;
inline constexpr int kNameBytes = 32, kColumnBytes = 8, kMaxColumns = 64;
inline constexpr int kMaxVariantRows = 256, kMaxTuples = 1024;

inline constexpr int64_t kAtom = 0;  // 128 rows of mm0col::kColumns reals
inline constexpr int64_t kBond = 24576, kBondRow = 128, kBondRows = 556;  // 15 reals, kvb at 120, keb at 124
inline constexpr int64_t kPair = 95744, kPairRow = 184, kPairRows = 1088;  // 22 reals, 8 bytes reserved
inline constexpr int64_t kBo = 295936, kBoRow = 32, kBoRows = 300;         // 4 reals
// Triples: ec, uc, vc, qc; rows of 13 reals, the read flag at byte 104.
inline constexpr int64_t kTriple[4] = {305536, 420224, 534912, 649600};
inline constexpr int64_t kTripleRow = 112, kTripleFlag = 104;
// Stars: et, ut; rows of 3 reals, the flag at byte 24.
inline constexpr int64_t kStar[2] = {764288, 797056};
inline constexpr int64_t kStarRow = 32, kStarFlag = 24;
// Torsions: ez, uz; rows of 11 reals, the flag at byte 88.
inline constexpr int64_t kTorsion[2] = {829824, 928128};
inline constexpr int64_t kTorsionRow = 96, kTorsionFlag = 88;
inline constexpr int64_t kTypeNames = 1026432;   // 128 x 5 names of 32 characters
inline constexpr int64_t kColumnNames = 1046912;  // 12 tables of 64 names of 8 characters
inline constexpr int64_t kR0 = 1053056;           // 3 reals
inline constexpr int64_t kPartnerCount = 1053080;  // 24 ints
// Slot of partner X with variant k in the list of type C: ((T C + X) 64 + k).
inline constexpr int64_t kSlotTable = 1053176;
inline constexpr int64_t kBondVariant = 1200632;  // 24 x 32: variant bond row of slot s of C
inline constexpr int64_t kPairVariant = 1203704;  // 24 x 32: variant pair row
inline constexpr int64_t kTripleIndex = 1206776;  // s1 + 32 s2 + 1024 C
inline constexpr int64_t kStarIndex = 1305080;    // s1 + 32 s2 + 1024 s3 + 32768 W
inline constexpr int64_t kTorsionIndex = 4450808; // a in b, d in c, b in c; + 32768 c
inline constexpr int64_t kHeader = 7596536;
}  // namespace mm0b

// Real columns of a bond row (15) and of a pair row (22), in table order.
namespace mm0bond {
inline constexpr int kBn = 0, kRo = 1, kAr = 2, kB0 = 3, kB1 = 4, kB2 = 5, kRoo = 6, kAoo = 7, kQb = 8, kRq0 = 9;
inline constexpr int kAq0 = 10, kQ0r = 11, kHq0r = 12, kBiqr = 13, kBjqr = 14;
}  // namespace mm0bond
namespace mm0pair {
inline constexpr int kAru = 0, kArv = 1, kUr = 2, kVr = 3, kC1 = 4, kD1 = 7, kBh1 = 10, kCh1 = 13, kCvh1 = 16;
inline constexpr int kDh1 = 19;  // order l of bh, ch, cvh, dh at kBh1 + l - 1 and so on
}  // namespace mm0pair

// Sections of the text in the order of their column-name tables.
enum class Mm0Section { kAtom, kBond, kPair, kBo, kEc, kUc, kVc, kQc, kEt, kUt, kEz, kUz };
inline constexpr int kMm0Sections = 12;

// The integers that close the block (at mm0b::kHeader).
struct Mm0Header {
  int32_t eq, nv, vmm;  // "model": eq the sub-model code
  int32_t names;        // names per type (5)
  int32_t ntypes;       // T
  int32_t slots;        // slots per type (32)
  int32_t variants;     // variant limit (64)
  int32_t bond_variants, pair_variants;  // variant rows used (at most 256 each)
  int32_t triples, stars, torsions;      // numbers handed out
  int32_t star_zero, torsion_zero;       // most zero variants of one star / torsion record
  int32_t given[4];                      // et, ut, ez, uz rows read
  int32_t reserved[2];
};
static_assert(sizeof(Mm0Header) == mm0b::kBytes - mm0b::kHeader);

inline Mm0Header* mm0_header(unsigned char* b) { return reinterpret_cast<Mm0Header*>(b + mm0b::kHeader); }
inline const Mm0Header* mm0_header(const unsigned char* b) {
  return reinterpret_cast<const Mm0Header*>(b + mm0b::kHeader);
}
template <class T>
inline T* mm0_at(unsigned char* b, int64_t offset) {
  return reinterpret_cast<T*>(b + offset);
}
template <class T>
inline const T* mm0_at(const unsigned char* b, int64_t offset) {
  return reinterpret_cast<const T*>(b + offset);
}
inline const double* mm0_atom_rows(const unsigned char* b) { return mm0_at<double>(b, mm0b::kAtom); }
// Name slot s (0..4) of type t, 32 characters, not necessarily ended by a zero.
inline const char* mm0_type_name(const unsigned char* b, int t, int s) {
  return mm0_at<char>(b, mm0b::kTypeNames + (int64_t{t} * mm0b::kNames + s) * mm0b::kNameBytes);
}

// The kind-specific bond row of types (tx, ty) with bond code k != 0, looked
// up from tx's side, or null: slot of (ty, k) in tx's list, then its row.
inline const unsigned char* mm0_bond_row(const unsigned char* b, int tx, int ty, int k) {
  const int T = mm0_header(b)->ntypes;
  const int s = mm0_at<int32_t>(b, mm0b::kSlotTable)[(int64_t{tx} * T + ty) * mm0b::kVariants + k];
  if (s < 0) return nullptr;
  const int v = mm0_at<int32_t>(b, mm0b::kBondVariant)[mm0b::kSlots * tx + s];
  if (v < 0) return nullptr;
  return b + mm0b::kBond + (int64_t{T} * (T + 1) / 2 + v) * mm0b::kBondRow;
}
// The plain bond row of the unordered type pair, and the generic directed
// pair row of an atom of type ta with a partner of type tb.
inline const double* mm0_plain_bond(const unsigned char* b, int ta, int tb) {
  const int hi = ta > tb ? ta : tb, lo = ta > tb ? tb : ta;
  return reinterpret_cast<const double*>(b + mm0b::kBond + (int64_t{hi} * (hi + 1) / 2 + lo) * mm0b::kBondRow);
}
inline const double* mm0_pair_row(const unsigned char* b, int ta, int tb) {
  const int T = mm0_header(b)->ntypes;
  return reinterpret_cast<const double*>(b + mm0b::kPair + (int64_t{T} * tb + ta) * mm0b::kPairRow);
}
// The directed pair row of an atom of type ta bonded to a partner of type tb
// with bond code k: the kind-specific row (looked up from tb's side) when it
// exists, else the generic row.
inline const double* mm0_directed_row(const unsigned char* b, int ta, int tb, int k) {
  if (k != 0) {
    const int T = mm0_header(b)->ntypes;
    const int s = mm0_at<int32_t>(b, mm0b::kSlotTable)[(int64_t{tb} * T + ta) * mm0b::kVariants + k];
    if (s >= 0) {
      const int v = mm0_at<int32_t>(b, mm0b::kPairVariant)[mm0b::kSlots * tb + s];
      if (v >= 0)
        return reinterpret_cast<const double*>(b + mm0b::kPair + (int64_t{T} * T + v) * mm0b::kPairRow);
    }
  }
  return mm0_pair_row(b, ta, tb);
}
// Integer column kvb of a bond row.
inline int32_t mm0_kvb(const unsigned char* row) { return *reinterpret_cast<const int32_t*>(row + 120); }

// What the model Hessian, the neighbour lists and the torsion term read of a
// block: the landed view, with the radii (r0 of each type) kept beside it.
struct Mm0View {
  Mm0Data data;
  double radius[mm0b::kMaxTypes];
};
void mm0_view(Mm0View* view, const unsigned char* block);

}  // namespace qv
