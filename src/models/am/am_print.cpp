// Printers of the AM parameter record: "$am1", "$am2" and "$am3" in the
// syntax the data-file reader accepts (one-centre values to 8 decimals, fit
// exponents to 10, coefficients to 11 significant digits), and am_print for
// the header and element entries. Elements are visited by ascending atomic
// number; an element shows in "$am1" only with foo or goooo values, a pair in
// "$am2" only with an "eij" term, "sooij" or "gooooiijj" records, a triple in
// "$am3" only with "oo" records: what the rules skip is absent from the text.
#include <cstdio>

#include "models/am/am.hpp"
#include "models/am/integrals/am_data.hpp"

namespace qv {

namespace {

using namespace amd;

// The slot table holds one 4-byte integer per atomic number; a negative entry marks an element
// without a block, and the printers below skip it before computing an offset.
int slot_of(const unsigned char* b, int z) { return get_i(b, kSlot + 4 * z); }

// The label goes before the first value only, so n = 0 prints no "c=" at all, matching
// read_coefficients, which then reads nothing. The width padding is harmless because %lf skips
// blanks.
void print_coefficients(const unsigned char* r, int64_t at, int n) {
  for (int i = 0; i < n; ++i) std::printf(i == 0 ? " c=%17.10e" : ",%17.10e", get_d(r, at + 8 * i));
}

// One "$am2" record line of key k.
void print_record(const char* key, const unsigned char* r, bool mq) {
  const int n = get_i(r, kFitN);
  std::printf("%s: n=%2d a=%12.10lf", key, n, get_d(r, kFitA));
  // m and q must stand between a and the coefficients, where read_record scans for them.
  if (mq) std::printf(" m=%d q=%17.10e", get_i(r, kFitM), get_d(r, kFitQ));
  print_coefficients(r, kFitC, n);
  std::printf("\n");
}

}  // namespace

void am_print1(const unsigned char* b) {
  std::printf("\n$am1\n");
  for (int z = 1; z <= kMaxZ; ++z) {
    const int k = slot_of(b, z);
    if (k < 0) continue;
    const unsigned char* o = b + one_centre(k);
    if (get_i(o, 0) <= 0 && get_i(o, 4 * 3) <= 0) continue;  // no foo, no goooo
    std::printf("\natom=%d\n", z);
    for (int key = 0; key < kOneCentreKeys; ++key) {
      const int n = get_i(o, kOneCentreCounts + 4 * key);
      if (n <= 0) continue;
      for (int i = 0; i < n; ++i) {
        const double v = get_d(o, kOneCentreKey[key].offset + 8 * i);
        if (i == 0)
          std::printf("%s=%11.8lf", kOneCentreKey[key].name, v);
        else
          std::printf(",%11.8lf", v);
      }
      std::printf("\n");
    }
  }
  std::printf("\n$end\n");
  std::fflush(stdout);
}

void am_print2(const unsigned char* b) {
  std::printf("\n$am2\n");
  for (int zi = 1; zi <= kMaxZ; ++zi) {
    const int ki = slot_of(b, zi);
    if (ki < 0) continue;
    // Stopping at zi visits each unordered pair once, lower atomic number first: for elements 1
    // and 8 the order is 1,1 then 1,8 then 8,8.
    for (int zj = 1; zj <= zi; ++zj) {
      const int kj = slot_of(b, zj);
      if (kj < 0) continue;
      const unsigned char* p = b + pair(pair_index(kj, ki));
      const double eij_a = get_d(p, kEij + kFitA);
      // clear_pair_counts sets this exponent to 0, so a value above 0 stands for a present eij
      // term; the negated test also counts a NaN as absent.
      if (!(eij_a > 0) && get_i(p, kPairCounts) <= 0 && get_i(p, kPairCounts + 4 * 16) <= 0) continue;
      std::printf("\natom=%d,%d\n", zj, zi);
      // The eij line has to come first, since parse_am2 tries it once, before the other records of
      // the pair.
      if (eij_a > 0) {
        const int n = get_i(p, kEij + kFitN);
        std::printf("eij: n=%2d a=%12.10lf", n, eij_a);
        print_coefficients(p, kEij + kFitC, n);
        std::printf("\n");
      }
      // Ascending key order puts the s and f keys (below kSfKeys) ahead of the g keys, the order
      // in which parse_am2 reads its two runs of records.
      for (int key = 0; key < kPairKeys; ++key) {
        const int count = get_i(p, kPairCounts + 4 * key);
        for (int i = 0; i < count; ++i)
          print_record(kPairKey[key].name, p + region(key) + i * kFitBytes, kPairKey[key].mq);
      }
    }
  }
  std::printf("\n$end\n");
  std::fflush(stdout);
}

void am_print3(const unsigned char* b) {
  std::printf("\n$am3\n");
  const int nel = get_i(b, kNel);
  for (int zi = 1; zi <= kMaxZ; ++zi) {
    const int ki = slot_of(b, zi);
    if (ki < 0) continue;
    for (int zj = 1; zj <= zi; ++zj) {
      const int kj = slot_of(b, zj);
      if (kj < 0) continue;
      // The third element is not interchangeable with the other two, so it runs over the full
      // range: two elements give 3 pairs times 2, or 6 triples.
      for (int zk = 1; zk <= kMaxZ; ++zk) {
        const int kk = slot_of(b, zk);
        if (kk < 0) continue;
        const unsigned char* t = b + triple(triple_index(pair_index(kj, ki), kk, nel));
        if (get_i(t, kTripleCounts) <= 0) continue;
        std::printf("\natom=%d,%d,%d\n", zj, zi, zk);
        for (int r = 0; r < kTripleRegions; ++r) {
          const int count = get_i(t, kTripleCounts + 4 * r);
          for (int i = 0; i < count; ++i) {
            const unsigned char* rec = t + triple_region(r) + i * kTripleFitBytes;
            const int n0 = get_i(rec, kTripleN), n1 = get_i(rec, kTripleN + 4), n2 = get_i(rec, kTripleN + 8);
            std::printf("f%sij: n=%d,%d,%d a=%12.10lf,%12.10lf", kTripleRegion[r], n0, n1, n2, get_d(rec, kTripleA),
                        get_d(rec, kTripleA + 8));
            // The coefficient count is the product of the three n: 2,1,3 gives 6 values, and a
            // zero among them gives none.
            print_coefficients(rec, kTripleC, n0 * n1 * n2);
            std::printf("\n");
          }
        }
      }
    }
  }
  std::printf("\n$end\n");
  std::fflush(stdout);
}

// The title stands where the other printers write their opening "$" line; only the closing "$end"
// is printed here.
void am_print(const unsigned char* b, const char* title) {
  const int64_t h = kHeaderAt;
  std::printf("%s\n", title);
  // Seven consecutive 4-byte words, in the order am_header unpacks them.
  std::printf("eq=%d df=%d vo=%d bf=%d nr=%d,%d s=%d\n", get_i(b, h), get_i(b, h + 4), get_i(b, h + 8),
              get_i(b, h + 12), get_i(b, h + 16), get_i(b, h + 20), get_i(b, h + 24));
  std::printf("ecp=%d\n", get_i(b, kEcpAt));
  for (int z = 1; z <= kMaxZ; ++z) {
    const int k = slot_of(b, z);
    if (k < 0) continue;
    const int64_t e = element(k);
    // An element can own a slot and still be left out: a negative bf word in its own entry skips
    // it.
    if (get_i(b, e + kHeader + 4 * static_cast<int>(HeaderWord::bf)) < 0) continue;
    const int lo = get_i(b, e + kL), lv = get_i(b, e + kLv), lcore = get_i(b, e + kLcore);
    std::printf("\natom=%d\n", z);
    // A negative v degree means there is none, so "L=2" appears alone, against "L=2,1" with one.
    if (lv < 0)
      std::printf("L=%d", lo);
    else
      std::printf("L=%d,%d", lo, lv);
    std::printf(" ne=%d", get_i(b, e + kNe));
    // Degree 0 is already printed, so lo = 2 adds two more numbers, three in all.
    for (int l = 1; l <= lo; ++l) std::printf(",%d", get_i(b, e + kNe + 4 * l));
    std::printf("\n");
    if (lcore >= 0) {
      std::printf("nc=%d", get_i(b, e + kNc));
      // The kMaxL bound limits the offsets read here even if lcore is larger.
      for (int l = 1; l <= lcore && l <= kMaxL; ++l) std::printf(",%d", get_i(b, e + kNc + 4 * l));
      std::printf("\n");
    }
    std::printf("E0=%11.8lf\n", get_d(b, e + kE0));
    // The comparison is exact: 1.0 is omitted, while 1.000000001 still prints, rounded to
    // 1.00000000.
    if (get_d(b, e + kR0) != 1.0) std::printf("r0=%11.8lf\n", get_d(b, e + kR0));
  }
  std::printf("\n$end\n");
  std::fflush(stdout);
}

// Takes a bare run of records spaced kFitBytes apart rather than a pair block, so the caller
// supplies the count; m and q are left out.
void am_print2ij(const char* key, const unsigned char* records, int count) {
  for (int i = 0; i < count; ++i) print_record(key, records + i * kFitBytes, false);
}

// Here the caller decides through mq whether m and q are shown, as no key table is consulted.
void am_print2iijj(const char* key, const unsigned char* records, int mq, int count) {
  for (int i = 0; i < count; ++i) print_record(key, records + i * kFitBytes, mq != 0);
}

}  // namespace qv
