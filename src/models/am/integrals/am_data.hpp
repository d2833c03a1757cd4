// Byte layout of the AM parameter record "am_data": one fixed block of
// 123,158,024 bytes holding every element-specific datum of a run (at most
// five elements). The record crosses the record store and the message layer
// as raw bytes, so the offsets below are a file format: 32-bit signed
// integers and IEEE doubles, little-endian, at byte offsets. Written by
// am_input (models/am), read whole by the AM drivers and matrix builders.
//
// Top level: nel (int), slot[Z] for Z = 0 .. 54 (-1 when absent), five
// element blocks, five one-centre blocks ("$am1"), fifteen pair blocks
// ("$am2", pair p = packed_index(k1, k2) of the slots), 75 triple blocks
// ("$am3", t = p * nel + k3: the multiplier is the number of slots in use).
// Values are read and written through get/set below (memcpy), never through
// casts of the byte block.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>

#include "numlib/numerics/matrix_storage.hpp"

namespace qv::amd {

static_assert(std::endian::native == std::endian::little, "the record layout is little-endian");

constexpr int64_t kBytes = 123158024;  // size of the whole record
constexpr int kMaxSlots = 5;           // elements per run
constexpr int kMaxZ = 54;              // highest atomic number of a data file
constexpr int kMaxL = 3;               // highest l of any shell
constexpr int kMaxPrim = 32;           // primitives per l
constexpr int kMaxCore = 6;            // core shells per l
constexpr int kMaxEcpChannels = 4;
constexpr int kMaxEcpTerms = 4;
constexpr int kHeaderWords = 8;  // eq, df, vo, bf, nr[0], nr[1], s, reserved
constexpr int kHeaderValues = 7;

// Top level.
constexpr int64_t kNel = 0;
constexpr int64_t kSlot = 4;  // int[55]
constexpr int64_t kElements = 224;
constexpr int64_t kElementBytes = 9952;
constexpr int64_t kOneCentres = kElements + kMaxSlots * kElementBytes;
constexpr int64_t kOneCentreBytes = 1352;
constexpr int64_t kPairs = kOneCentres + kMaxSlots * kOneCentreBytes;
constexpr int64_t kPairBytes = 2916712;
constexpr int kMaxPairs = 15;
constexpr int64_t kTriples = kPairs + kMaxPairs * kPairBytes;
constexpr int64_t kTripleBytes = 1058008;
constexpr int kMaxTriples = kMaxPairs * kMaxSlots;
static_assert(kOneCentres == 49984 && kPairs == 56744 && kTriples == 43807424);
static_assert(kTriples + kMaxTriples * kTripleBytes == kBytes);

// Element block.
constexpr int64_t kZ = 0;
constexpr int64_t kNeTot = 4;
constexpr int64_t kNcoreEl = 8;
constexpr int64_t kLcore = 12;
constexpr int64_t kL = 16;
constexpr int64_t kLv = 20;
constexpr int64_t kNcoreFn = 24;
constexpr int64_t kNo = 28;
constexpr int64_t kNv = 32;
constexpr int64_t kEcp = 36;
constexpr int64_t kNe = 40;       // int[4]
constexpr int64_t kNprim = 56;    // int[4]
constexpr int64_t kNc = 72;       // int[4]
constexpr int64_t kNecp = 88;     // int[4]
constexpr int64_t kEcpN = 104;    // int[4][4], [channel][term]
constexpr int64_t kHeader = 176;  // int[8]
constexpr int64_t kE0 = 208;
constexpr int64_t kAlpha = 216;  // double[4][32]
constexpr int64_t kCo = 1240;    // double[4][32], divided by sqrt(S1r(2l+2, 2 alpha))
constexpr int64_t kCv = 2264;    // double[4][32]
constexpr int64_t kCc = 3288;    // double[4][6][32]
constexpr int64_t kEo = 9432;    // double[4]
constexpr int64_t kEv = 9464;    // double[4]
constexpr int64_t kEc = 9496;    // double[4][6]
constexpr int64_t kEcpB = 9688;  // double[4][4]
constexpr int64_t kEcpA = 9816;  // double[4][4]
constexpr int64_t kR0 = 9944;
static_assert(kR0 + 8 == kElementBytes);
// Header words of element block 0 (absolute), valid even when nel is 0.
enum class HeaderWord { eq = 0, df, vo, bf, nr0, nr1, s };
constexpr int64_t kHeaderAt = kElements + kHeader;  // 400
constexpr int64_t kEcpAt = kElements + kEcp;        // 260

// One-centre block: nine counts, then the value lists in count order.
constexpr int kOneCentreKeys = 9;
constexpr int64_t kOneCentreCounts = 0;
struct OneCentreKey {
  const char* name;
  int64_t offset;
  int capacity;
};
inline constexpr OneCentreKey kOneCentreKey[kOneCentreKeys] = {
    {"foo", 40, 4},     {"fvo", 72, 4},     {"fvv", 104, 4},    {"goooo", 136, 17}, {"gvooo", 272, 32},
    {"gvvoo", 528, 24}, {"gvovo", 720, 30}, {"gvvvo", 960, 32}, {"gvvvv", 1216, 17}};
static_assert(kOneCentreKey[8].offset + 8 * kOneCentreKey[8].capacity == kOneCentreBytes);

// Fit record e^(-a r) (q/r for "eij" only + sum_k c_k r^k), 144 bytes.
constexpr int64_t kFitBytes = 144;
constexpr int64_t kFitN = 0;
constexpr int64_t kFitM = 4;
constexpr int64_t kFitQ = 8;
constexpr int64_t kFitA = 16;
constexpr int64_t kFitC = 24;
constexpr int kMaxFitTerms = 15;

// Pair block: 69 counts, the "eij" record (its q is nono), the key regions.
constexpr int kPairKeys = 69;
constexpr int kSfKeys = 14;  // keys 0 .. 13 are the s and f keys, the rest g keys
constexpr int64_t kPairCounts = 0;
constexpr int64_t kEij = 280;
constexpr int64_t kRegions = 424;
struct PairKey {
  const char* name;
  int capacity;
  bool mq;  // the record carries " m =" and " q ="
};
inline constexpr PairKey kPairKey[kPairKeys] = {
    {"sooij", 14, false},      {"svoij", 14, false},      {"sovij", 14, false},      {"svvij", 14, false},
    {"fooij", 14, false},      {"fvoij", 14, false},      {"fovij", 14, false},      {"fvvij", 14, false},
    {"fooii", 10, false},      {"fvoii", 14, false},      {"fvvii", 10, false},      {"foojj", 10, false},
    {"fvojj", 14, false},      {"fvvjj", 10, false},      {"gooooiiii", 110, false}, {"goooojjjj", 110, false},
    {"gooooiijj", 179, true},  {"gooooiiij", 399, false}, {"gooooijjj", 399, false}, {"gooooijij", 332, false},
    {"gvoooiiii", 259, false}, {"gvooojjjj", 259, false}, {"gvoooiijj", 259, true},  {"gvooojjii", 259, true},
    {"gvoooiiij", 569, false}, {"gvooojjij", 569, false}, {"gvoooijii", 399, false}, {"gvooojiii", 399, false},
    {"gvoooijjj", 399, false}, {"gvooojijj", 399, false}, {"gvoooijij", 569, false}, {"gvooojiij", 569, false},
    {"gvvooiiii", 179, false}, {"gvvoojjjj", 179, false}, {"gvovoiiii", 216, false}, {"gvovojjjj", 216, false},
    {"gvvooiijj", 179, true},  {"gvvoojjii", 179, true},  {"gvovoiijj", 376, true},  {"gvvooiiij", 399, false},
    {"gvvoojjij", 399, false}, {"gvvooijii", 399, false}, {"gvvooijjj", 399, false}, {"gvovoijii", 569, false},
    {"gvovoijjj", 569, false}, {"gvovojiii", 569, false}, {"gvovojijj", 569, false}, {"gvvooijij", 569, false},
    {"gvovoijij", 332, false}, {"gvovojiji", 332, false}, {"gvovojiij", 569, false}, {"gvvvoiiii", 259, false},
    {"gvvvojjjj", 259, false}, {"gvvvoiijj", 259, true},  {"gvvvojjii", 259, true},  {"gvvvoiiij", 399, false},
    {"gvvvojjij", 399, false}, {"gvvvoiiji", 399, false}, {"gvvvojjji", 399, false}, {"gvvvoijii", 569, false},
    {"gvvvoijjj", 569, false}, {"gvvvoijij", 569, false}, {"gvvvoijji", 569, false}, {"gvvvviiii", 110, false},
    {"gvvvvjjjj", 110, false}, {"gvvvviijj", 179, true},  {"gvvvviiij", 399, false}, {"gvvvvijjj", 399, false},
    {"gvvvvijij", 332, false}};
// Offset of key k's first record within the pair block: the regions follow
// one another without gaps.
constexpr int64_t region(int k) {
  int64_t at = kRegions;
  for (int i = 0; i < k; ++i) at += kPairKey[i].capacity * kFitBytes;
  return at;
}
static_assert(region(kPairKeys) == kPairBytes);

// Triple block: four counts, four regions of 45 triple fit records.
constexpr int kTripleRegions = 4;  // "oo", "vo", "ov", "vv"
constexpr int kTripleCapacity = 45;
constexpr int64_t kTripleCounts = 0;
constexpr int64_t kTripleRecords = 1048;
constexpr int64_t kTripleFitBytes = 5872;
constexpr int64_t kTripleN = 0;     // int[3]
constexpr int64_t kTripleA = 16;    // double[2]
constexpr int64_t kTripleC = 40;    // double[729]
constexpr int kMaxTripleTerms = 9;  // per direction; 9^3 coefficients
inline constexpr const char* kTripleRegion[kTripleRegions] = {"oo", "vo", "ov", "vv"};
constexpr int64_t triple_region(int r) { return kTripleRecords + r * kTripleCapacity * kTripleFitBytes; }
static_assert(triple_region(kTripleRegions) == kTripleBytes);
static_assert(kTripleC + 8 * 729 == kTripleFitBytes);

// Blocks by slot, slot pair and triple.
constexpr int64_t element(int k) { return kElements + k * kElementBytes; }
constexpr int64_t one_centre(int k) { return kOneCentres + k * kOneCentreBytes; }
constexpr int pair_index(int k1, int k2) { return static_cast<int>(packed_index(k1, k2)); }
constexpr int64_t pair(int p) { return kPairs + p * kPairBytes; }
constexpr int triple_index(int p, int k3, int nel) { return p * nel + k3; }
constexpr int64_t triple(int t) { return kTriples + t * kTripleBytes; }

inline int32_t get_i(const unsigned char* b, int64_t at) {
  int32_t v;
  std::memcpy(&v, b + at, sizeof v);
  return v;
}
inline void set_i(unsigned char* b, int64_t at, int32_t v) { std::memcpy(b + at, &v, sizeof v); }
inline double get_d(const unsigned char* b, int64_t at) {
  double v;
  std::memcpy(&v, b + at, sizeof v);
  return v;
}
inline void set_d(unsigned char* b, int64_t at, double v) { std::memcpy(b + at, &v, sizeof v); }

}  // namespace qv::amd
