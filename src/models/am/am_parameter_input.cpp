// Readers of the fitted parameter groups of the AM data file: "am1"
// (one-centre values per element), "am2" (two-centre fit records per pair of
// elements) and "am3" (three-centre records per triple). Entries of elements
// without a slot are read into a scratch block and dropped. Each reader
// clears the counts of its blocks first and returns 0, 1 after the error
// line, or -1 when its group is absent. Every capacity of the record is
// enforced: a value beyond it is an error naming the key, never an overrun.
//
// "am1": atom = Z, then in this order foo, fvo, fvv (up to 4 values) and the
//   lists goooo, gvooo, gvvoo, gvovo, gvvvo, gvvvv (17, 32, 24, 30, 32, 17).
// "am2": atom = Z1, Z2 (either order), optional "eij : n = a = c = ...", then
//   s/f records "<key> : n = a = c = ..." and g records, the g keys that
//   carry them with "m = q =" after a; n coefficients (at most 15) exactly.
// "am3": atom = Z1, Z2, Z3, records "f<oo|vo|ov|vv>ij... : n = n1, n2, n3
//   a = a1, a2 c = ..." with n1 n2 n3 coefficients (each n at most 9).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "models/am/am.hpp"
#include "models/am/integrals/am_data.hpp"
#include "models/am/scf/am_fitted_pair.hpp"
#include "molecule/molecule_basis/elements.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

using namespace amd;

constexpr char kAm1[] = "am1";
constexpr char kAm2[] = "am2";
constexpr char kAm3[] = "am3";

int slot_of(const unsigned char* b, int z) { return get_i(b, kSlot + 4 * z); }

bool bad_z(int z) { return z < 1 || z > kMaxZ; }

// The list " <key> =%lf", then " ,%lf" up to capacity (for foo, fvo, fvv
// the same as one format of four values); the count read, or -1
// after the error line when a value beyond the capacity follows.
int read_list(const AmDataFile& file, const char* group, const char* key, double* v, int capacity, int z) {
  char first[32];
  std::snprintf(first, sizeof first, " %s =%%lf", key);
  if (std::fscanf(file.f, first, &v[0]) != 1) return 0;
  int n = 1;
  double extra = 0;
  while (n < capacity && std::fscanf(file.f, " ,%lf", &v[n]) == 1) ++n;
  if (n == capacity && std::fscanf(file.f, " ,%lf", &extra) == 1) {
    am_report(file, group, "atom = %d: more than %d values of \"%s\"", z, capacity, key);
    return -1;
  }
  for (int k = 0; k < n; ++k)
    if (!am_finite(file, group, key, v[k])) return -1;
  return n;
}

// Coefficients " c =%lf ,%lf ..." of a fit record: exactly n of them.
bool read_coefficients(const AmDataFile& file, const char* group, const char* key, double* c, int n) {
  if (n == 0) return true;
  int got = std::fscanf(file.f, " c =%lf", &c[0]) == 1 ? 1 : 0;
  while (got > 0 && got < n && std::fscanf(file.f, " ,%lf", &c[got]) == 1) ++got;
  double extra = 0;
  if (got != n || std::fscanf(file.f, " ,%lf", &extra) == 1) {
    am_report(file, group, "\"%s\": n = %d needs exactly %d coefficients after \"c =\"", key, n, n);
    return false;
  }
  for (int i = 0; i < n; ++i)
    if (!am_finite(file, group, key, c[i])) return false;
  return true;
}

bool check_terms(const AmDataFile& file, const char* group, const char* key, int n) {
  if (n >= 0 && n <= kMaxFitTerms) return true;
  am_report(file, group, "\"%s\": n = %d outside 0 .. %d", key, n, kMaxFitTerms);
  return false;
}

void clear_one_centre_counts(unsigned char* b) {
  for (int k = 0; k < get_i(b, kNel); ++k) std::memset(b + one_centre(k) + kOneCentreCounts, 0, 4 * kOneCentreKeys);
}

void clear_pair_counts(unsigned char* b) {
  const int nel = get_i(b, kNel);
  for (int p = 0; p < static_cast<int>(packed_size(nel)); ++p) {
    std::memset(b + pair(p) + kPairCounts, 0, 4 * kPairKeys);
    set_d(b, pair(p) + kEij + kFitA, 0.0);
  }
}

void clear_triple_counts(unsigned char* b) {
  const int nel = get_i(b, kNel);
  for (int t = 0; t < static_cast<int>(packed_size(nel)) * nel; ++t)
    std::memset(b + triple(t) + kTripleCounts, 0, 4 * kTripleRegions);
}

int parse_am1(const AmDataFile& file, unsigned char* b) {
  std::vector<unsigned char> scratch(kOneCentreBytes, 0);
  while (!am_at_end(file)) {
    int z = 0;
    if (std::fscanf(file.f, " atom =%d", &z) != 1 || bad_z(z)) {
      am_report(file, kAm1, "\"atom =\" with 1 .. %d or \"$end\" expected", kMaxZ);
      return 1;
    }
    const int k = slot_of(b, z);
    unsigned char* block = k >= 0 ? b + one_centre(k) : scratch.data();
    for (int key = 0; key < kOneCentreKeys; ++key) {
      const OneCentreKey& d = kOneCentreKey[key];
      double v[32];
      const int n = read_list(file, kAm1, d.name, v, d.capacity, z);
      if (n < 0) return 1;
      set_i(block, kOneCentreCounts + 4 * key, n);
      for (int i = 0; i < n; ++i) set_d(block, d.offset + 8 * i, v[i]);
    }
    std::printf(" %s", atsymb(z));
  }
  std::printf("\n");
  return 0;
}

// One fit record of key k into the pair block: n and a given; m, q and the
// coefficients read here.
bool read_record(const AmDataFile& file, unsigned char* block, int k, int n, double a) {
  const PairKey& d = kPairKey[k];
  if (!am_finite(file, kAm2, d.name, a)) return false;
  const int count = get_i(block, kPairCounts + 4 * k);
  if (count >= d.capacity) {
    am_report(file, kAm2, "more than %d records of \"%s\"", d.capacity, d.name);
    return false;
  }
  if (!check_terms(file, kAm2, d.name, n)) return false;
  const int64_t r = region(k) + count * kFitBytes;
  set_i(block, r + kFitN, n);
  set_d(block, r + kFitA, a);
  if (k >= kSfKeys) {
    int m = 0;
    double q = 0;
    if (d.mq && std::fscanf(file.f, " m =%d q =%lf", &m, &q) != 2) {
      am_report(file, kAm2, "\"%s\": \"m =\" and \"q =\" expected after a", d.name);
      return false;
    }
    if (!am_finite(file, kAm2, d.name, q)) return false;
    set_i(block, r + kFitM, m);
    set_d(block, r + kFitQ, q);
  }
  double c[kMaxFitTerms];
  if (!read_coefficients(file, kAm2, d.name, c, n)) return false;
  for (int i = 0; i < n; ++i) set_d(block, r + kFitC + 8 * i, c[i]);
  set_i(block, kPairCounts + 4 * k, count + 1);
  return true;
}

int find_key(const char* key, int first, int last) {
  for (int k = first; k < last; ++k)
    if (std::strcmp(kPairKey[k].name, key) == 0) return k;
  return -1;
}

// The degrees of the leading (lower atomic number) and the other element.
struct PairDegrees {
  int Lo_i, Lo_j, Lv_i, Lv_j;
};
PairDegrees pair_degrees(const unsigned char* b, int z1, int z2) {
  const int ki = slot_of(b, std::min(z1, z2)), kj = slot_of(b, std::max(z1, z2));
  return {get_i(b, element(ki) + kL), get_i(b, element(kj) + kL), get_i(b, element(ki) + kLv),
          get_i(b, element(kj) + kLv)};
}

// A key that holds records holds at least as many as the fitted builders
// read for the two elements' shells.
bool check_pair_needs(const AmDataFile& file, const unsigned char* block, const PairDegrees& d, int z1, int z2) {
  for (int k = 0; k < kPairKeys; ++k) {
    const int count = get_i(block, kPairCounts + 4 * k);
    const int need = am_pair_key_need(k, d.Lo_i, d.Lo_j, d.Lv_i, d.Lv_j);
    if (count > 0 && count < need) {
      am_report(file, kAm2, "atom = %d,%d: \"%s\" holds %d records, the elements' shells need %d", z1, z2,
                kPairKey[k].name, count, need);
      return false;
    }
  }
  return true;
}

int parse_am2(const AmDataFile& file, unsigned char* b) {
  auto* scratch = static_cast<unsigned char*>(memm(nullptr, kPairBytes, 1));
  int result = 0;
  while (result == 0 && !am_at_end(file)) {
    int z1 = 0, z2 = 0;
    if (std::fscanf(file.f, " atom =%d ,%d", &z1, &z2) != 2 || bad_z(z1) || bad_z(z2)) {
      am_report(file, kAm2, "\"atom =\" with two atomic numbers 1 .. %d or \"$end\" expected", kMaxZ);
      result = 1;
      break;
    }
    const int k1 = slot_of(b, z1), k2 = slot_of(b, z2);
    unsigned char* block = scratch;
    if (k1 >= 0 && k2 >= 0) {
      block = b + pair(pair_index(k1, k2));
    } else {
      std::memset(scratch, 0, kPairCounts + 4 * kPairKeys);
    }
    if (k1 >= 0 && k2 >= 0)
      set_d(block, kEij + kFitQ, static_cast<double>(get_i(b, element(k1) + kNeTot)) * get_i(b, element(k2) + kNeTot));
    int n = 0;
    double a = 0;
    if (std::fscanf(file.f, " eij : n =%d a =%lf", &n, &a) == 2) {
      double c[kMaxFitTerms];
      if (!am_finite(file, kAm2, "eij", a) || !check_terms(file, kAm2, "eij", n) ||
          !read_coefficients(file, kAm2, "eij", c, n)) {
        result = 1;
        break;
      }
      set_i(block, kEij + kFitN, n);
      set_d(block, kEij + kFitA, a);
      for (int i = 0; i < n; ++i) set_d(block, kEij + kFitC + 8 * i, c[i]);
    }
    char w1[2], w2[3], w3[3], g2[5], g3[5];
    int got;
    while ((got = std::fscanf(file.f, " %1[sf]%2[ov]%2[ij] : n =%d a =%lf", w1, w2, w3, &n, &a)) == 5) {
      char key[8];
      std::snprintf(key, sizeof key, "%s%s%s", w1, w2, w3);
      const int k = find_key(key, 0, kSfKeys);
      if (k < 0) {
        am_report(file, kAm2, "\"%s\" is no s or f key", key);
        result = 1;
        break;
      }
      if (!read_record(file, block, k, n, a)) {
        result = 1;
        break;
      }
    }
    if (result == 0 && got > 0) {
      am_report(file, kAm2, "incomplete s or f record (\"<key> : n = a =\" expected)");
      result = 1;
    }
    if (result) break;
    while ((got = std::fscanf(file.f, " %1[g]%4[ov]%4[ij] : n =%d a =%lf", w1, g2, g3, &n, &a)) == 5) {
      char key[12];
      std::snprintf(key, sizeof key, "%s%s%s", w1, g2, g3);
      const int k = find_key(key, kSfKeys, kPairKeys);
      if (k < 0) {
        am_report(file, kAm2, "\"%s\" is no g key", key);
        result = 1;
        break;
      }
      if (!read_record(file, block, k, n, a)) {
        result = 1;
        break;
      }
    }
    if (result == 0 && got > 0) {
      am_report(file, kAm2, "incomplete g record (\"<key> : n = a =\" expected)");
      result = 1;
    }
    if (result == 0 && k1 >= 0 && k2 >= 0 && !check_pair_needs(file, block, pair_degrees(b, z1, z2), z1, z2))
      result = 1;
    if (result == 0) std::printf(" %s%s", atsymb(z1), atsymb(z2));
  }
  if (result == 0) std::printf("\n");
  arena_free(scratch);
  return result;
}

int parse_am3(const AmDataFile& file, unsigned char* b) {
  auto* scratch = static_cast<unsigned char*>(memm(nullptr, kTripleBytes, 1));
  const int nel = get_i(b, kNel);
  int result = 0;
  while (result == 0 && !am_at_end(file)) {
    int z[3] = {0, 0, 0};
    if (std::fscanf(file.f, " atom =%d ,%d ,%d", &z[0], &z[1], &z[2]) != 3 || bad_z(z[0]) || bad_z(z[1]) ||
        bad_z(z[2])) {
      am_report(file, kAm3, "\"atom =\" with three atomic numbers 1 .. %d or \"$end\" expected", kMaxZ);
      result = 1;
      break;
    }
    const int k1 = slot_of(b, z[0]), k2 = slot_of(b, z[1]), k3 = slot_of(b, z[2]);
    unsigned char* block = scratch;
    if (k1 >= 0 && k2 >= 0 && k3 >= 0) {
      block = b + triple(triple_index(pair_index(k1, k2), k3, nel));
    } else {
      std::memset(scratch, 0, 4 * kTripleRegions);
    }
    char w1[2], w2[3], w3[5];
    while (result == 0 && std::fscanf(file.f, " %1[f]%2[ov]%4[ijk]", w1, w2, w3) == 3) {
      int r = 0;
      while (r < kTripleRegions && std::strcmp(kTripleRegion[r], w2) != 0) ++r;
      if (r == kTripleRegions || std::strncmp(w3, "ij", 2) != 0) {
        am_report(file, kAm3, "\"f%s%s\" is no three-centre key", w2, w3);
        result = 1;
        break;
      }
      const int count = get_i(block, kTripleCounts + 4 * r);
      if (count >= kTripleCapacity) {
        am_report(file, kAm3, "more than %d \"f%sij\" records", kTripleCapacity, w2);
        result = 1;
        break;
      }
      int n[3] = {0, 0, 0};
      double a[2] = {0, 0};
      if (std::fscanf(file.f, " : n =%d ,%d ,%d a =%lf ,%lf", &n[0], &n[1], &n[2], &a[0], &a[1]) != 5) {
        am_report(file, kAm3, "\"f%sij\": \": n = n1, n2, n3 a = a1, a2\" expected", w2);
        result = 1;
        break;
      }
      if (!am_finite(file, kAm3, "a", a[0]) || !am_finite(file, kAm3, "a", a[1])) {
        result = 1;
        break;
      }
      if (n[0] < 0 || n[0] > kMaxTripleTerms || n[1] < 0 || n[1] > kMaxTripleTerms || n[2] < 0 ||
          n[2] > kMaxTripleTerms) {
        am_report(file, kAm3, "\"f%sij\": n = %d,%d,%d outside 0 .. %d", w2, n[0], n[1], n[2], kMaxTripleTerms);
        result = 1;
        break;
      }
      const int64_t rec = triple_region(r) + count * kTripleFitBytes;
      for (int i = 0; i < 3; ++i) set_i(block, rec + kTripleN + 4 * i, n[i]);
      for (int i = 0; i < 2; ++i) set_d(block, rec + kTripleA + 8 * i, a[i]);
      const int total = n[0] * n[1] * n[2];
      for (int i = 0; i < total; ++i) {
        double c = 0;
        if (std::fscanf(file.f, i == 0 ? " c =%lf" : " ,%lf", &c) != 1) {
          am_report(file, kAm3, "\"f%sij\": coefficient %d of %d missing", w2, i + 1, total);
          result = 1;
          break;
        }
        if (!am_finite(file, kAm3, "c", c)) {
          result = 1;
          break;
        }
        set_d(block, rec + kTripleC + 8 * i, c);
      }
      set_i(block, kTripleCounts + 4 * r, count + 1);
    }
    if (result == 0 && k1 >= 0 && k2 >= 0 && k3 >= 0) {
      const PairDegrees d = pair_degrees(b, z[0], z[1]);
      for (int r = 0; r < kTripleRegions && result == 0; ++r) {
        const int count = get_i(block, kTripleCounts + 4 * r);
        const int need = am_triple_key_need(r, d.Lo_i, d.Lo_j, d.Lv_i, d.Lv_j);
        if (count > 0 && count < need) {
          am_report(file, kAm3, "atom = %d,%d,%d: \"f%sij\" holds %d records, the elements' shells need %d", z[0], z[1],
                    z[2], kTripleRegion[r], count, need);
          result = 1;
        }
      }
    }
    if (result == 0) std::printf(" %s%s%s", atsymb(z[0]), atsymb(z[1]), atsymb(z[2]));
  }
  if (result == 0) std::printf("\n");
  arena_free(scratch);
  return result;
}

}  // namespace

int am_input1(const AmDataFile& file, unsigned char* b) {
  clear_one_centre_counts(b);
  if (!am_find_group(file, kAm1)) return -1;
  return parse_am1(file, b);
}

int am_input2(const AmDataFile& file, unsigned char* b) {
  clear_pair_counts(b);
  if (!am_find_group(file, kAm2)) return -1;
  return parse_am2(file, b);
}

int am_input3(const AmDataFile& file, unsigned char* b) {
  clear_triple_counts(b);
  if (!am_find_group(file, kAm3)) return -1;
  return parse_am3(file, b);
}

}  // namespace qv
