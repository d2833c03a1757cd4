// Layout and pointer steps of the QM parameter block. Both walk the data
// area in one fixed order of tables (the record's format): the per-type
// pointer arrays, the class-pair pointer arrays, the triple pointer arrays,
// the "k" entry pointers, the per-type values, the rows of each type, the
// class-pair records and rows, the triple records and rows, the "k" data and
// the label lists. The sizes are checked against hand-summed layouts in
// tests/models/qm/parameters.
#include "models/qm/parameters/parameter_layout.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "models/qm/parameters/label_lists.hpp"
#include "models/qm/parameters/parameter_kinds.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

using namespace qmp;

// Order of the per-type pointer arrays, one 8-byte pointer per type in each. The label kinds stand
// in the middle here but last in kTypeRowsOrder, so one list cannot replace the other. A new
// per-type kind must be in both lists and in kLRows or kLabelRows, or its rows get no space.
constexpr int kTypeArrays[] = {
    kind::fa,   kind::f1a,  kind::f2a,  kind::fda,  kind::ce,   kind::cf,   kind::cu,   kind::aff,
    kind::ga,   kind::g20a, kind::g22a, kind::g10a, kind::g12a, kind::g11a, kind::ya,   kind::za,
    kind::z10a, kind::ha,   kind::qa,   kind::q1a,  kind::q2a,  kind::afb,  kind::af0b, kind::af1b,
    kind::af2b, kind::afdb, kind::aub,  kind::au0b, kind::au1b, kind::au2b, kind::aeo,  kind::afo,
    kind::aof,  kind::avb,  kind::ayb,  kind::byb,  kind::ag6,  kind::agb,  kind::ag0b, kind::ag1b,
};
// Order of the value rows inside one type. Moving an entry shifts the rows after it, so blocks
// stored with the old order would be read at wrong places.
constexpr int kTypeRowsOrder[] = {
    kind::fa,   kind::f1a,  kind::f2a,  kind::fda,  kind::ce,   kind::cf,   kind::cu,   kind::aff,
    kind::afb,  kind::af0b, kind::af1b, kind::af2b, kind::afdb, kind::aub,  kind::au0b, kind::au1b,
    kind::au2b, kind::aeo,  kind::afo,  kind::aof,  kind::avb,  kind::ayb,  kind::byb,  kind::ag6,
    kind::agb,  kind::ag0b, kind::ag1b, kind::ga,   kind::g20a, kind::g22a, kind::g10a, kind::g12a,
    kind::g11a, kind::ya,   kind::za,   kind::z10a, kind::ha,   kind::qa,   kind::q1a,  kind::q2a,
};
constexpr int kTypeValues[] = {kind::ea, kind::aeb, kind::r0, kind::ra};
constexpr int kTypePairs[] = {kind::una, kind::bub, kind::bu1b, kind::bu2b,
                              kind::beo, kind::bvb, kind::aunb, kind::asdb};

// Bytes of the row of kind byte of type t.
int64_t type_row_bytes(const char* b, int byte, int t) {
  const int L0 = lset(b, t, 0), L1 = lset(b, t, 1), L2 = lset(b, t, 2);
  for (const LRowKind& k : kLRows)
    if (k.byte == byte) {
      // Set 3 takes the smaller l because such a row needs both shells: with L0 = 2 and L1 = 1,
      // "f1a" gets l = 1 and 8 * 2 = 16 bytes. A negative l gives an empty row.
      const int l = k.set == 0 ? L0 : k.set == 1 ? L1 : k.set == 2 ? L2 : std::min(L0, L1);
      return l >= 0 ? int64_t{k.bytes} * (l + 1) : 0;
    }
  // Label rows hold one double per label, so their length follows the list count in the header.
  // For "g20a" with L0 = L1 = 1 that is the count of slot 4 + 4 + 1 = 9.
  for (const LabelRowKind& k : kLabelRows)
    if (k.byte == byte) return 8 * int64_t{list_count(b, label_row_slot(k, L0, L1))};
  return 0;
}

// First slot of the label-list family that holds s. The bases must ascend, since the last one not
// above s wins: s = 97 gives 92.
int family_base(int s) {
  constexpr int bases[] = {0, 4, 20, 36, 52, 68, 72, 88, 92, 108, 112, 128, 192, 448, 464, 480, 496};
  int base = 0;
  for (int f : bases)
    if (s >= f) base = f;
  return base;
}

// Class-pair rows are sized from the highest l found in the class, not from those of a single
// type.
void class_sets(const char* b, int c, int l[3]) {
  for (int s = 0; s < 3; ++s) l[s] = mset(b, c, s);
}

// The walk over the data area; with set, writes every pointer. Returns the
// end of the last region (the label lists included).
int64_t walk(char* b, bool set) {
  // The counts and flags that fix the offsets come from the header, so the sizing pass and the
  // pointer pass arrive at the same places.
  const int nt = ntypes(b), nc = nclass(b), nk = geti(b, kNk), nx = geti(b, kNx);
  const int lmax = geti(b, kLMax);
  const bool fc = geti(b, kFKind) == 3, uc = geti(b, kUKind) == 3, ec = geti(b, kEKind) == 3;
  // T counts unordered type pairs and X the triples made of such a pair and any third type: 3
  // types give T = 6 and X = 18.
  const int64_t T = int64_t{nt} * (nt + 1) / 2, X = nt * T;
  int64_t at = kHeaderBytes;
  // With set false only the offset moves. qm_pset relies on this, because its first pass runs on a
  // buffer that holds just the header.
  auto place = [&](int byte, int64_t bytes) {
    if (set) setp(b, byte, b + at);
    at += bytes;
  };
  // 1-4: pointer arrays.
  for (int byte : kTypeArrays) place(byte, 8 * int64_t{nt});
  for (const PairKind& k : kPairs) place(k.byte, 8 * int64_t{pair_entries(k, nc)});
  // Cleared first so that both pointers are null when their kind code is not 3 and no array is
  // placed.
  if (set) {
    setp(b, kind::fc, nullptr);
    setp(b, kind::uc, nullptr);
  }
  if (fc) place(kind::fc, 8 * X);
  if (uc) place(kind::uc, 8 * X);
  place(kind::kentry, 8 * int64_t{nk});
  // 5: per-type values and pairs.
  for (int byte : kTypeValues) place(byte, 8 * int64_t{nt});
  place(kind::rb, 8 * T);
  for (int byte : kTypePairs) place(byte, 16 * int64_t{nt});
  // 6: the rows of each type.
  for (int t = 0; t < nt; ++t)
    for (int byte : kTypeRowsOrder) {
      // Writes into the pointer array placed above, so the arrays must come before the rows in the
      // walk.
      if (set) setp(getp(b, byte), 8 * t, b + at);
      at += type_row_bytes(b, byte, t);
    }
  // 7: one record per entry.
  place(kind::eb, kPairRecordBytes * (int64_t{nc} * (nc + 1) / 2));
  place(kind::sdb, kPairRecordBytes * (int64_t{nc} * (nc + 1) / 2));
  // Unlike the two tables before it, this one is indexed by ordered type pairs, hence nt * nt
  // records.
  place(kind::unb, kPairRecordBytes * int64_t{nt} * nt);
  // 8: class-pair rows.
  for (int c2 = 0; c2 < nc; ++c2)
    for (int c1 = 0; c1 <= c2; ++c1)
      for (const PairKind& k : kPairs) {
        const int firsts[2] = {c1, c2};
        // An ordered kind has a second row for two different classes, with first and second
        // exchanged. For nc = 2 and classes 0 and 1, pair_entry gives 2 for (0, 1) and 1 for (1,
        // 0).
        const int n = (!k.symmetric && c1 != c2) ? 2 : 1;
        for (int i = 0; i < n; ++i) {
          const int F = firsts[i], S = firsts[1 - i];
          int lf[3], ls[3];
          class_sets(b, F, lf);
          class_sets(b, S, ls);
          if (set) setp(getp(b, k.byte), 8 * int64_t{pair_entry(k, nc, F, S)}, b + at);
          at += kPairRecordBytes * int64_t{pair_records(b, k, lf, ls)};
        }
      }
  // 9-10: triples.
  if (set) setp(b, kind::ec, nullptr);
  if (ec) place(kind::ec, kTripleRecordBytes * X);
  if (fc || uc)
    for (int t2 = 0; t2 < nt; ++t2)
      for (int t1 = 0; t1 <= t2; ++t1)
        for (int t3 = 0; t3 < nt; ++t3) {
          // Triple index: the unordered pair (t1, t2) selects a run of nt entries and t3 the place
          // in it. The printer uses the same formula.
          const int64_t e = nt * int64_t{tri(t1, t2)} + t3;
          if (fc) {
            const int slot = 480 + 4 * lset(b, t2, 0) + lset(b, t1, 0);
            if (set) setp(getp(b, kind::fc), 8 * e, b + at);
            at += kTripleRecordBytes * int64_t{list_count(b, slot)};
          }
          // The "uc" row follows the "fc" row of the same triple, so the two kinds alternate in
          // the block when both are on. Its length depends on t3 alone.
          if (uc) {
            if (set) setp(getp(b, kind::uc), 8 * e, b + at);
            at += kTripleRecordBytes * int64_t{list_count(b, 496 + lset(b, t3, 0))};
          }
        }
  // 11: "k" values, first entries, records.
  place(kind::kval, 8 * int64_t{nk});
  place(kind::kfirst, 4 * (int64_t{nt} + 1));
  const int64_t karea = at;
  if (nk > 0) at += kKRecordBytes * (int64_t{nk} + nx);
  if (set && nk > 0) {
    char* entries = getp(b, kind::kentry);
    setp(entries, 0, b + karea);
    const int64_t last = karea + kKRecordBytes * (int64_t{nk} + nx - 1);
    int64_t r = karea;
    for (int i = 1; i < nk; ++i) {
      while (r < last && geti(b, r) >= 0) r += kKRecordBytes;
      if (r < last) r += kKRecordBytes;
      setp(entries, 8 * int64_t{i}, b + r);
    }
  }
  // 12: label lists in generation order.
  if (set)
    for (int s = 0; s < kSlots; ++s) setp(b, kListDir + 8 * s, nullptr);
  // Slots outside lmax are not visited below and keep the null pointer set just before.
  auto list = [&](int slot) {
    if (set) setp(b, kListDir + 8 * slot, b + at);
    at += int64_t{qm_slot_bytes(slot)} * list_count(b, slot);
  };
  // Lists of several families alternate here, so their order in memory is not slot order. With
  // lmax = -1 no loop runs and no list is placed.
  for (int q = 0; q <= lmax; ++q) {
    list(q);
    for (int p = 0; p <= lmax; ++p) {
      list(4 + 4 * q + p);
      list(20 + 4 * q + p);
      list(36 + 4 * q + p);
      list(52 + 4 * q + p);
    }
    list(68 + q);
  }
  for (int bb = 0; bb <= lmax; ++bb) {
    for (int a = 0; a <= lmax; ++a) {
      list(72 + 4 * bb + a);
      list(92 + 4 * bb + a);
    }
    list(88 + bb);
  }
  for (int bb = 0; bb <= lmax; ++bb) {
    for (int a = 0; a <= lmax; ++a) {
      list(112 + 4 * bb + a);
      list(448 + 4 * bb + a);
      list(464 + 4 * bb + a);
    }
    list(108 + bb);
  }
  for (int c = 0; c <= lmax; ++c)
    for (int bb = 0; bb <= lmax; ++bb)
      for (int a = 0; a <= lmax; ++a) list(128 + 16 * c + 4 * bb + a);
  for (int d = 0; d <= lmax; ++d)
    for (int c = 0; c <= lmax; ++c)
      for (int bb = 0; bb <= lmax; ++bb)
        for (int a = 0; a <= lmax; ++a) list(192 + 64 * d + 16 * c + 4 * bb + a);
  for (int bb = 0; bb <= lmax; ++bb) {
    for (int a = 0; a <= lmax; ++a) list(480 + 4 * bb + a);
    list(496 + bb);
  }
  return at;
}

}  // namespace

// Builds the header in a local buffer, sizes the block with a dry walk, then allocates it, copies
// the header, sets the pointers and fills the label lists.
void qm_pset(char** block, const int32_t* cls, const int32_t* L0, const int32_t* L1, const int32_t* L2,
             const int32_t* electrons, const char* m_record, int nk, int nx) {
  std::vector<char> h(kHeaderBytes, 0);
  char* b = h.data();
  int nt = 0, nc = 0, lmax = -1;
  // -1 means no shell yet, so the first type of a class always raises the class maximum.
  for (int c = 0; c < kMaxTypes; ++c) {
    seti(b, kM0 + 4 * c, -1);
    seti(b, kM1 + 4 * c, -1);
    seti(b, kM2 + 4 * c, -1);
    seti(b, kClassRep + 4 * c, -1);
  }
  for (int z = 0; z <= kMaxZ; ++z) {
    seti(b, kTypeOfZ + 4 * z, -1);
    // Counted before the test on L0, so a class named only by elements without a type still gets a
    // number; its representative stays -1.
    if (cls[z] >= 0) nc = std::max(nc, cls[z] + 1);
    if (L0[z] < 0) continue;
    const int ls[3] = {L0[z], L1[z], L2[z]};
    // A slot number stores each l as a base-4 digit, so l = 4 would run into the neighbouring
    // digit.
    for (int s = 0; s < 3; ++s)
      if (ls[s] > 3) stopf(" qmdata: element %d, shell set %d: l = %d, at most 3\n", z, s, ls[s]);
    if (nt == kMaxTypes) stopf(" qmdata: element %d would be type %d, at most %d types\n", z, nt + 1, kMaxTypes);
    const int t = nt++, c = cls[z];
    const int m0 = mset(b, c, 0), m1 = mset(b, c, 1);
    // An element becomes the representative when it raises the class's L0, or equals it and raises
    // L1; on a tie the lower Z stays. The old maxima must be read before the updates below.
    if (L0[z] > m0 || (L0[z] == m0 && L1[z] > m1)) seti(b, kClassRep + 4 * c, z);
    seti(b, kM0 + 4 * c, std::max(m0, L0[z]));
    seti(b, kM1 + 4 * c, std::max(m1, L1[z]));
    seti(b, kM2 + 4 * c, std::max(mset(b, c, 2), L2[z]));
    lmax = std::max({lmax, L0[z], L1[z], L2[z]});
    seti(b, kTypeOfZ + 4 * z, t);
    seti(b, kL0 + 4 * t, L0[z]);
    seti(b, kL1 + 4 * t, L1[z]);
    seti(b, kL2 + 4 * t, L2[z]);
    seti(b, kZOfType + 4 * t, z);
    seti(b, kClassOfType + 4 * t, c);
    for (int l = 0; l <= std::min(L0[z], 3); ++l) seti(b, kElectrons + 16 * t + 4 * l, electrons[4 * z + l]);
  }
  // Per-class tables beyond nclass hold 0.
  for (int c = nc; c < kMaxTypes; ++c) {
    seti(b, kM0 + 4 * c, 0);
    seti(b, kM1 + 4 * c, 0);
    seti(b, kM2 + 4 * c, 0);
    seti(b, kClassRep + 4 * c, 0);
  }
  std::memcpy(b + kMRecord, m_record, kMRecordBytes);
  seti(b, kNTypes, nt);
  seti(b, kNClass, nc);
  seti(b, kLMax, lmax);
  seti(b, kNk, nk);
  seti(b, kNx, nx);
  for (int s = 0; s < kSlots; ++s) seti(b, kListCount + 4 * s, 0);
  // Only the slots whose arguments (the base-4 digits after the family's
  // first slot) all lie within lmax are laid out.
  if (lmax >= 0)
    for (int s = 0; s < kSlots; ++s) {
      // With lmax = 1, slot 25 is 20 + 5, digits 1 and 1, and is kept; slot 22 has digit 2 and
      // keeps count 0.
      bool inside = true;
      for (int v = s - family_base(s); v > 0; v /= 4)
        if (v % 4 > lmax) inside = false;
      if (inside) seti(b, kListCount + 4 * s, qm_slot_list(nullptr, s));
    }
  const int64_t end = walk(b, false);
  const int64_t bytes = end + (nk == 0 ? int64_t{kKRecordBytes} * (nk + nx) : 0);
  seti(b, kBlockBytes, static_cast<int32_t>(bytes));
  char* p = static_cast<char*>(memm(nullptr, static_cast<uint64_t>(bytes), 1));
  std::memset(p, 0, static_cast<size_t>(bytes));
  // The header must be in place before qm_pmem, which reads the counts from it, and the lists can
  // be filled only once their pointers are set.
  std::memcpy(p, b, kHeaderBytes);
  qm_pmem(p);
  for (int s = 0; s < kSlots; ++s)
    if (list_count(p, s) > 0) qm_slot_list(const_cast<signed char*>(list_at(p, s)), s);
  *block = p;
}

// Moves no data: on a filled block it rewrites pointers and leaves values, records and lists as
// they are.
void qm_pmem(char* block) { walk(block, true); }

}  // namespace qv
