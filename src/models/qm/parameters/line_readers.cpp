// Line readers of the "$qmdata" text. Each scans the fields after its kind
// word with formatted input, finds its entry from the element types and
// pair classes and, for the labelled kinds, the position of the line's
// label tuple in the kind's list, and stores the numbers. A line naming an
// element without type, an L outside its row, a set the type lacks, a
// table the layout did not reserve or more "k" records than reserved fails
// here, before anything is stored out of place. Numbers must be finite.
// Tests: tests/models/qm/parameters/parameter_text_test.cpp.
#include "models/qm/parameters/line_readers.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "models/qm/parameters/label_lists.hpp"
#include "models/qm/parameters/parameter_kinds.hpp"

namespace qv {

namespace {

using namespace qmp;

// The finiteness test is needed because "%lf" also accepts "nan" and "inf". A failure may leave
// out partly filled, which is why callers read into a local array and copy to the block only after
// success.
bool reals(FILE* f, int n, double* out) {
  for (int i = 0; i < n; ++i)
    if (std::fscanf(f, "%lf", &out[i]) != 1 || !std::isfinite(out[i])) return false;
  return true;
}

// Returns the type index of element z and puts the highest l of shell sets 0, 1 and 2 into l. On
// -1, l is left unset, so a caller must test the result before using it.
int type_sets(const char* b, int z, int l[3]) {
  const int t = type_of(b, z);
  if (t < 0) return -1;
  for (int s = 0; s < 3; ++s) l[s] = lset(b, t, s);
  return t;
}

// Position of the tuple in the list of slot, or -1.
int find(const char* b, int slot, const int* labels, int n) {
  // The record width of the slot must equal n, since the scan below steps through the list n bytes
  // at a time. A negative slot stands for a list that does not apply and finds nothing.
  if (slot < 0 || qm_slot_bytes(slot) != n) return -1;
  const int count = list_count(b, slot);
  const signed char* list = list_at(b, slot);
  for (int j = 0; j < count; ++j) {
    bool same = true;
    // List bytes are widened to int for the comparison, so a label outside the signed char range
    // matches nothing instead of wrapping onto a valid one.
    for (int k = 0; k < n && same; ++k) same = list[n * j + k] == labels[k];
    if (same) return j;
  }
  return -1;
}

// Suffix and numbers of a pair-function record.
int pair_function(FILE* f, char* r) {
  char letter[2] = "", stars[3] = "";
  // The suffix is optional: without a letter, the character that did not match stays in the stream
  // for the numbers. Stars count only directly after the letter, because a scan set skips no
  // blanks; a third star is left over and makes the number read fail.
  const int got = std::fscanf(f, " %1[ab]%2[*]", letter, stars);
  const bool b_form = got >= 1 && letter[0] == 'b';
  const int nstar = got == 2 ? static_cast<int>(std::strlen(stars)) : 0;
  double v[5] = {0, 0, 0, 0, 0};
  if (!reals(f, b_form ? 5 : 4, v)) return -1;
  // The line order differs from the record order: the fourth number is d0. For example "b* 1 2 3 4
  // 5" stores d1=1, d2=2, d3=3, d0=4, d4=5, form 1 and one star.
  setd(r, kPfD1, v[0]);
  setd(r, kPfD2, v[1]);
  setd(r, kPfD3, v[2]);
  setd(r, kPfScale, v[3]);
  setd(r, kPfD4, b_form ? v[4] : 0.0);
  seti(r, kPfForm, b_form ? 1 : 0);
  seti(r, kPfStars, nstar);
  return 0;
}

// A null result is not an error here: qm_iline uses it to go on to its next table of kind words.
const LRowKind* lrow(const char* w) {
  for (const LRowKind& k : kLRows)
    if (std::strcmp(k.word, w) == 0) return &k;
  return nullptr;
}
const LabelRowKind* labelrow(const char* w) {
  for (const LabelRowKind& k : kLabelRows)
    if (std::strcmp(k.word, w) == 0) return &k;
  return nullptr;
}
const PairKind* pairkind(const char* w) {
  for (const PairKind& k : kPairs)
    if (std::strcmp(k.word, w) == 0) return &k;
  return nullptr;
}

int read_lrow(FILE* f, char* b, const LRowKind& k, int echo) {
  int z, L, l[3];
  if (std::fscanf(f, "%d%d", &z, &L) != 2) return -1;
  const int t = type_sets(b, z, l);
  if (t < 0) return -1;
  // Set 3 means a coupling of sets 0 and 1, which exists only for an l that both have, hence the
  // smaller maximum. A set the type lacks, with a negative maximum, rejects every L.
  const int top = k.set == 3 ? std::min(l[0], l[1]) : l[k.set];
  if (L < 0 || L > top) return -1;
  char* r = row(b, k.byte, t) + int64_t{k.bytes} * L;
  double v[2];
  // The element size decides how many numbers the line holds: one double for 8 bytes, two for a
  // 16-byte pair.
  if (!reals(f, k.bytes / 8, v)) return -1;
  if (k.bytes == 8) {
    setd(r, 0, v[0]);
    if (echo) std::printf("fa %d: L=%d e=%10.6lf\n", z, L, v[0]);
  } else {
    // The line gives c before a, while the stored pair has a at +0 and c at +8.
    setd(r, 8, v[0]);
    setd(r, 0, v[1]);
    if (echo) std::printf("ab %d: L=%d c=%10.6lf a=%10.6lf\n", z, L, v[0], v[1]);
  }
  return 0;
}

int read_labelrow(FILE* f, char* b, const LabelRowKind& k, int echo) {
  int z, lab[9];
  if (std::fscanf(f, "%d", &z) != 1) return -1;
  for (int i = 0; i < k.labels; ++i)
    if (std::fscanf(f, "%d", &lab[i]) != 1) return -1;
  int l[3];
  const int t = type_sets(b, z, l);
  if (t < 0) return -1;
  // The list depends on the highest l of sets 0 and 1 of this type, so the same labels can have
  // another position for another element. That position is the index of the value in the type's
  // row.
  const int ij = find(b, label_row_slot(k, l[0], l[1]), lab, k.labels);
  if (ij < 0) return -1;
  double v;
  if (!reals(f, 1, &v)) return -1;
  setd(row(b, k.byte, t), 8 * int64_t{ij}, v);
  if (echo) {
    if (k.labels == 5)
      std::printf("%s %d: L=%d,%d,%d,%d;%d ij=%2d e=%10.6lf\n", k.echo, z, lab[0], lab[1], lab[2], lab[3], lab[4],
                  ij, v);
    else if (k.labels == 9)
      std::printf("ha %d: L=%d,%d,%d,%d,%d,%d;%d,%d,%d ij=%2d e=%10.6lf\n", z, lab[0], lab[1], lab[2], lab[3],
                  lab[4], lab[5], lab[6], lab[7], lab[8], ij, v);
    else
      std::printf("%s %d: L=%d,%d;%d ij=%d e=%10.6lf\n", k.echo, z, lab[0], lab[1], lab[2], ij, v);
  }
  return 0;
}

// Per-type pairs: "una" keeps the numbers in line order, the others the
// first at +8 and the second at +0.
int read_typepair(FILE* f, char* b, int byte, bool direct, int echo) {
  int z;
  double v[2];
  if (std::fscanf(f, "%d", &z) != 1) return -1;
  const int t = type_of(b, z);
  if (t < 0 || !reals(f, 2, v)) return -1;
  char* r = getp(b, byte) + 16 * int64_t{t};
  setd(r, direct ? 0 : 8, v[0]);
  setd(r, direct ? 8 : 0, v[1]);
  if (echo) {
    if (direct)
      std::printf("da %d: u=%10.6lf v=%10.6lf\n", z, v[0], v[1]);
    else
      std::printf("ba %d: c=%10.6lf a=%10.6lf\n", z, v[0], v[1]);
  }
  return 0;
}

int read_rb(FILE* f, char* b, int echo) {
  int z1, z2;
  double v;
  if (std::fscanf(f, "%d%d", &z1, &z2) != 2) return -1;
  // The table is symmetric, so the two elements may come in either order and reach the same value.
  const int t1 = type_of(b, z1), t2 = type_of(b, z2);
  if (t1 < 0 || t2 < 0 || !reals(f, 1, &v)) return -1;
  setd(getp(b, kind::rb), 8 * int64_t{tri(t1, t2)}, v);
  if (echo) std::printf("rb %d,%d:\n", z1, z2);
  return 0;
}

// "eb", "sdb" (symmetric class pair) and "unb" (ordered type pair).
int read_record(FILE* f, char* b, int byte, int echo) {
  int z1, z2;
  if (std::fscanf(f, "%d%d", &z1, &z2) != 2) return -1;
  const int t1 = type_of(b, z1), t2 = type_of(b, z2);
  if (t1 < 0 || t2 < 0) return -1;
  int64_t e;
  // The ordered table keeps (i, j) and (j, i) apart. With 3 types, t1=1 and t2=2 give entry 1 +
  // 3*2 = 7, the reverse gives 2 + 3*1 = 5.
  if (byte == kind::unb) {
    e = t1 + int64_t{ntypes(b)} * t2;
  } else {
    if (z2 < z1) return -1;
    // Entries go by class, so element pairs with the same two classes share one record and the
    // last line read decides its contents.
    e = tri(class_of(b, t1), class_of(b, t2));
  }
  if (pair_function(f, getp(b, byte) + kPairRecordBytes * e) != 0) return -1;
  if (echo) std::printf("%s %d,%d:\n", byte == kind::unb ? "db" : "eb", z1, z2);
  return 0;
}

int read_pair(FILE* f, char* b, const PairKind& k, int echo) {
  const int nlab = k.reader == PairReader::kSeven ? 7 : k.reader == PairReader::kEo ? 1 : 3;
  int z1, z2, lab[7];
  if (std::fscanf(f, "%d%d", &z1, &z2) != 2) return -1;
  for (int i = 0; i < nlab; ++i)
    if (std::fscanf(f, "%d", &lab[i]) != 1) return -1;
  int l1[3], l2[3];
  const int t1 = type_sets(b, z1, l1), t2 = type_sets(b, z2, l2);
  // This test must precede any use of l1 and l2, which stay unset for an element without a type.
  // Symmetric kinds accept a pair only with the lower atomic number first.
  if (t1 < 0 || t2 < 0 || (k.symmetric && z2 < z1)) return -1;
  int ij;
  if (k.reader == PairReader::kEo) {
    // "eo" has no label list: its single label is the l of a set-2 shell of the first atom and
    // indexes the row directly.
    ij = lab[0];
    if (ij < 0 || ij > l1[2]) return -1;
  } else {
    ij = find(b, pair_slot(k, l1, l2), lab, nlab);
    if (ij < 0) return -1;
  }
  const int nc = nclass(b);
  // The row is picked by the class pair and the record within it by the label position, in steps
  // of 48 bytes.
  char* r = row(b, k.byte, pair_entry(k, nc, class_of(b, t1), class_of(b, t2))) + int64_t{kPairRecordBytes} * ij;
  if (pair_function(f, r) != 0) return -1;
  if (echo) {
    switch (k.reader) {
      case PairReader::kFb:
        std::printf("%s %d,%d: L=%d,%d m=%d ij=%2d\n", k.echo, z1, z2, lab[0], lab[1], lab[2], ij);
        break;
      case PairReader::kUb:
        std::printf("%s %d,%d: L=%d,%d L=%d ij=%2d\n", k.echo, z1, z2, lab[0], lab[1], lab[2], ij);
        break;
      case PairReader::kEo:
        std::printf("eo %d,%d: L=%d\n", z1, z2, lab[0]);
        break;
      case PairReader::kSeven:
        std::printf("%s %d,%d: L=%d,%d,%d,%d;%d,%d;%d ijkl=%2d\n", k.echo, z1, z2, lab[0], lab[1], lab[2], lab[3],
                    lab[4], lab[5], lab[6], ij);
        break;
    }
  }
  return 0;
}

// Numbers of a triple record by its form letter; trailing: "fc" and "uc"
// take an optional integer after the b and o forms.
int triple_numbers(FILE* f, char* r, char form, bool trailing) {
  // The size fits the longest single read, the 30 numbers of form B. Numbers that a form does not
  // supply keep their previous contents, except d2 of form a, which is cleared; the form code
  // tells which ones belong to the record.
  double v[30];
  seti(r, kTrInt, 0);
  auto put = [&](int first, int n) {
    for (int i = 0; i < n; ++i) setd(r, 8 * (first + i), v[i]);
  };
  switch (form) {
    case 'a':
      seti(r, kTrForm, 0);
      setd(r, 16, 0.0);
      if (!reals(f, 3, v)) return -1;
      // The first group of each form starts at d6 and the second at d0. Here the second group
      // skips d2, so its four numbers become d0, d1, d3 and d4.
      put(6, 3);
      if (!reals(f, 4, v)) return -1;
      setd(r, 0, v[0]);
      setd(r, 8, v[1]);
      setd(r, 24, v[2]);
      setd(r, 32, v[3]);
      return 0;
    case 'b':
    case 'o': {
      seti(r, kTrForm, form == 'b' ? 1 : 5);
      if (!reals(f, 5, v)) return -1;
      put(6, 5);
      if (!reals(f, 6, v)) return -1;
      put(0, 6);
      int extra;
      // When no integer follows, the scan stores nothing and the field keeps the 0 set at the top.
      if (trailing && std::fscanf(f, "%d", &extra) == 1) seti(r, kTrInt, extra);
      return 0;
    }
    case 'B':
      seti(r, kTrForm, 2);
      if (!reals(f, 30, v)) return -1;
      // This form fills the whole record: 30 numbers in d6 .. d35 and 6 in d0 .. d5, ending at
      // byte 288 where the form code begins.
      put(6, 30);
      if (!reals(f, 6, v)) return -1;
      put(0, 6);
      return 0;
    case 'c':
      seti(r, kTrForm, 3);
      if (!reals(f, 27, v)) return -1;
      put(6, 27);
      if (!reals(f, 3, v)) return -1;
      put(0, 3);
      return 0;
    default:
      return -1;
  }
}

int read_triple(FILE* f, char* b, int byte, int echo) {
  if (!getp(b, byte)) return -1;  // the layout reserved no table of this kind
  const int nt = ntypes(b);
  char form[2] = "";
  if (byte == kind::ec) {
    int z1, z2, z3;
    // The form letter is mandatory, and form c is accepted for "ec" only; the labelled kinds below
    // have a narrower scan set.
    if (std::fscanf(f, "%d%d%d %1[aboBc]", &z1, &z2, &z3, form) != 4 || z2 < z1) return -1;
    const int t1 = type_of(b, z1), t2 = type_of(b, z2), t3 = type_of(b, z3);
    if (t1 < 0 || t2 < 0 || t3 < 0) return -1;
    // The symmetric pair (t1, t2) selects a group of ntypes records and t3 the record within it.
    // With 3 types that makes 6 pairs times 3, or 18 records.
    char* r = getp(b, byte) + kTripleRecordBytes * (nt * int64_t{tri(t1, t2)} + t3);
    if (triple_numbers(f, r, form[0], false) != 0) return -1;
    if (echo) std::printf("ec %d,%d,%d:\n", z1, z2, z3);
    return 0;
  }
  int z[3], lab[4];
  if (std::fscanf(f, "%d%d%d%d%d%d%d %1[aboB]", &z[0], &z[1], &z[2], &lab[0], &lab[1], &lab[2], &lab[3], form) !=
      8)
    return -1;
  // "fc": Z1 <= Z2 and the third; "uc": the centre first, then Za <= Zb.
  const bool fc = byte == kind::fc;
  // Both kinds are brought to one form, a symmetric pair (za, zb) and a single atom zc, so that
  // the index below serves both.
  const int za = fc ? z[0] : z[1], zb = fc ? z[1] : z[2], zc = fc ? z[2] : z[0];
  if (zb < za) return -1;
  const int ta = type_of(b, za), tb = type_of(b, zb), tc = type_of(b, zc);
  if (ta < 0 || tb < 0 || tc < 0) return -1;
  // For "fc" with highest l of 1 for ta and 2 for tb the slot is 480 + 4*2 + 1 = 489. The "uc"
  // slots start at 496 and depend on the centre alone.
  const int slot = fc ? 480 + 4 * lset(b, tb, 0) + lset(b, ta, 0) : 496 + lset(b, tc, 0);
  const int ij = find(b, slot, lab, 4);
  if (ij < 0) return -1;
  char* r = row(b, byte, nt * int64_t{tri(ta, tb)} + tc) + int64_t{kTripleRecordBytes} * ij;
  if (triple_numbers(f, r, form[0], true) != 0) return -1;
  if (echo) {
    if (fc)
      std::printf("fc %d,%d,%d: L=%d,%d m=%d,%d ij=%2d\n", z[0], z[1], z[2], lab[0], lab[1], lab[2], lab[3], ij);
    else
      std::printf("uc %d,%d,%d: L=%d,%d L=%d m=%d ij=%2d\n", z[0], z[1], z[2], lab[0], lab[1], lab[2], lab[3], ij);
  }
  return 0;
}

}  // namespace

int qm_ime(FILE* f, char* m, int echo) {
  // Clearing first matters for the bytes at 36 and 40, which this reader does not set: they are
  // the header fields kSixLabel and kTwoCentre. Offsets here are relative to kMRecord, so 16 is
  // kModelKind.
  std::memset(m, 0, kMRecordBytes);
  int model;
  if (std::fscanf(f, "%d", &model) != 1) return -1;
  seti(m, 16, model);
  char c[2];
  double k1 = 0.0, k2 = 0.0;
  int option = 0, option2 = 0;
  // The K part is optional, and its factors default to 1. "Ks*0.5" gives option 2 with both
  // factors 0.5; "K*0.5,0" gives option 1 for the first factor and 0 for the second.
  if (std::fscanf(f, " %1[K]", c) == 1) {
    option = std::fscanf(f, " %1[s]", c) == 1 ? 2 : 1;
    k1 = k2 = 1.0;
    if (std::fscanf(f, " *%lf", &k1) == 1) {
      k2 = k1;
      if (std::fscanf(f, " ,%lf", &k2) != 1) k2 = k1;
    }
    if (!std::isfinite(k1) || !std::isfinite(k2)) return -1;
    // A zero first factor switches off both options, even when a non-zero second factor was given.
    if (k1 == 0.0) {
      option = option2 = 0;
    } else {
      option2 = k2 == 0.0 ? 0 : option;
    }
  }
  setd(m, 0, k1);
  setd(m, 8, k2);
  seti(m, 20, option);
  seti(m, 24, option2);
  seti(m, 28, std::fscanf(f, " %1[a]", c) == 1 ? 1 : 0);
  seti(m, 32, std::fscanf(f, " %1[d]", c) == 1 ? 1 : 0);
  int e = 0, fk = 0, u = 0;
  // Exactly three words are required, in any order, with "0" as the placeholder for an unused one.
  // "0 fs uc" gives e=0, fk=2, u=3.
  for (int i = 0; i < 3; ++i) {
    char w[5];
    if (std::fscanf(f, "%4s", w) != 1) return -1;
    if (std::strcmp(w, "0") == 0) continue;
    // The length test also protects the strchr calls below, which would otherwise match the
    // terminating zero of a one-letter word.
    if (std::strlen(w) != 2) return -1;
    if (w[0] == 'e' && std::strchr("cos", w[1]))
      e = w[1] == 'c' ? 3 : w[1] == 'o' ? 1 : 2;
    else if (w[0] == 'f' && std::strchr("cobs", w[1]))
      fk = w[1] == 'c' ? 3 : w[1] == 'o' ? 1 : w[1] == 'b' ? 5 : 2;
    else if (w[0] == 'u' && std::strchr("co", w[1]))
      u = w[1] == 'c' ? 3 : 1;
    else
      return -1;
  }
  seti(m, 44, e);
  seti(m, 48, fk);
  seti(m, 52, u);
  // Codes 0 and 3 leave the flag clear, any other code sets it: "ec fc uc" gives 0, while "0 fs
  // uc" gives 1 because of fk=2.
  const bool set2 = (e != 0 && e != 3) || (fk != 0 && fk != 3) || (u != 0 && u != 3);
  seti(m, 56, set2 ? 1 : 0);
  if (echo) std::printf("m %d  %d %d %d\n", model, e, fk, u);
  return 0;
}

// Entries must be read in the order 0, 1, 2 and so on, because each call leaves the start address
// of the next entry in the pointer table. Entry 0 relies on a pointer already set when the block
// was laid out.
int qm_ikr(FILE* f, char* b, int i, int echo) {
  const int nk = geti(b, kNk), nt = ntypes(b);
  if (i < 0 || i >= nk) return -1;
  char* entries = getp(b, kind::kentry);
  char* area = getp(entries, 0);
  char* end = area + int64_t{kKRecordBytes} * (nk + geti(b, kNx));
  char* r = getp(entries, 8 * int64_t{i});
  int z, n;
  double x;
  if (std::fscanf(f, "%d%lf%d", &z, &x, &n) != 3 || !std::isfinite(x)) return -1;
  const int t = type_of(b, z);
  if (t < 0) return -1;
  // Appends one 20-byte record and advances r, refusing when it would pass the end of the reserved
  // area.
  auto put = [&](int a0, int a1, int a2, int a3, int a4) {
    if (r + kKRecordBytes > end) return false;
    const int v[5] = {a0, a1, a2, a3, a4};
    for (int k = 0; k < 5; ++k) seti(r, 4 * k, v[k]);
    r += kKRecordBytes;
    return true;
  };
  if (!put(0, z, 0, 0, n)) return -1;
  setd(getp(b, kind::kval), 8 * int64_t{i}, x);
  int records = 1;
  for (;;) {
    int g[5];
    const int got = std::fscanf(f, "%d%d%d%d%d", &g[0], &g[1], &g[2], &g[3], &g[4]);
    // The groups end at the first token that is not an integer, which stays in the stream. A group
    // cut short fails, and so does reaching the end of the file, where fscanf returns EOF and not
    // 0.
    if (got == 0) break;
    if (got != 5) return -1;
    // The first two integers of a group are swapped in storage, so that the leading field of the
    // closing record can be -1.
    if (!put(g[1], g[0], g[2], g[3], g[4])) return -1;
    ++records;
  }
  // The closing record also takes space: an entry with g groups uses g + 2 records.
  if (!put(-1, 0, 0, 0, 0)) return -1;
  if (i + 1 < nk) setp(entries, 8 * int64_t{i + 1}, r);
  char* first = getp(b, kind::kfirst);
  if (i == 0) {
    // Types beyond t get nk for now, meaning no entries yet; later calls lower those that turn out
    // to have some.
    for (int s = 0; s <= nt; ++s) seti(first, 4 * s, s <= t ? 0 : nk);
  } else {
    // The previous entry's type is recovered from the atomic number at +4 of its first record.
    // Types may not decrease from entry to entry, since the entries of type s are the range
    // kfirst[s] up to, but not including, kfirst[s + 1].
    const int tp = type_of(b, geti(getp(entries, 8 * int64_t{i - 1}), 4));
    if (tp > t) return -1;
    // Types skipped between two entries get an empty range. With 3 types and entries of types 0, 0
    // and 2, the array goes from 0 3 3 3 to 0 2 2 3, so type 1 has none.
    for (int s = tp + 1; s <= t; ++s) seti(first, 4 * s, i);
  }
  if (echo) std::printf("k %3d: m=%3d\n", z, records);
  return 0;
}

// Sets only the values whose third label, L, is 0: 1 for "qa" and "q2a", 0 for "q1a". It has to
// run before the lines of these kinds are read, or it would overwrite their values.
void qm_iqa0(char* b) {
  for (int z = 0; z <= kMaxZ; ++z) {
    const int t = type_of(b, z);
    if (t < 0) continue;
    const int L0 = lset(b, t, 0), L1 = lset(b, t, 1);
    // Slot -1 marks a row to skip because the type has no set 1. With L0=2 and L1=1 the "q1a" slot
    // is 92 + 4*2 + 1 = 101.
    const struct {
      int byte, slot;
      double v;
    } rows[] = {{kind::qa, 88 + L0, 1.0}, {kind::q1a, L1 >= 0 ? 92 + 4 * L0 + L1 : -1, 0.0},
                {kind::q2a, L1 >= 0 ? 88 + L1 : -1, 1.0}};
    for (const auto& q : rows) {
      if (q.slot < 0) continue;
      const signed char* list = list_at(b, q.slot);
      for (int j = 0; j < list_count(b, q.slot); ++j)
        if (list[3 * j + 2] == 0) setd(row(b, q.byte, t), 8 * int64_t{j}, q.v);
    }
  }
}

// The word alone selects the reader, and nothing is read from f before a match. On a result of 1
// the caller therefore still finds the whole rest of the line.
int qm_iline(FILE* f, char* b, const char* w, int echo) {
  if (const LRowKind* k = lrow(w)) return read_lrow(f, b, *k, echo);
  if (const LabelRowKind* k = labelrow(w)) return read_labelrow(f, b, *k, echo);
  if (const PairKind* k = pairkind(w)) return read_pair(f, b, *k, echo);
  if (std::strcmp(w, "una") == 0) return read_typepair(f, b, kind::una, true, echo);
  constexpr struct {
    const char* word;
    int byte;
  } kBa[] = {{"aunb", kind::aunb}, {"asdb", kind::asdb}, {"beo", kind::beo}, {"bvb", kind::bvb}};
  for (const auto& k : kBa)
    if (std::strcmp(w, k.word) == 0) return read_typepair(f, b, k.byte, false, echo);
  if (std::strcmp(w, "rb") == 0) return read_rb(f, b, echo);
  if (std::strcmp(w, "eb") == 0) return read_record(f, b, kind::eb, echo);
  if (std::strcmp(w, "sdb") == 0) return read_record(f, b, kind::sdb, echo);
  if (std::strcmp(w, "unb") == 0) return read_record(f, b, kind::unb, echo);
  if (std::strcmp(w, "ec") == 0) return read_triple(f, b, kind::ec, echo);
  if (std::strcmp(w, "fc") == 0) return read_triple(f, b, kind::fc, echo);
  if (std::strcmp(w, "uc") == 0) return read_triple(f, b, kind::uc, echo);
  return 1;
}

}  // namespace qv
