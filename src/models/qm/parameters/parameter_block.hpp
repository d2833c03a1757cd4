// The QM parameter block: one relocatable allocation holding a whole
// parameter set, a 12,536-byte header followed by the value tables and the
// label lists. The byte layout is the format of the record "qmdata": every
// offset here is fixed, and the pointers inside (87 kind pointers, the
// per-type and per-entry pointer arrays, the list directory) are addresses
// inside the same block that qm_pmem sets again after every read or move.
// Little-endian int32, doubles and 64-bit pointers.
#pragma once

#include <cstdint>
#include <cstring>

namespace qv::qmp {

// Header fields.
constexpr int kRx = 696;         // double: "rx" line
constexpr int kF0 = 704;         // double: "f0" line
constexpr int kSd = 712;         // double: "sd" line
constexpr int kMRecord = 720;    // 64 bytes: the "m" record of qm_ime
constexpr int kMRecordBytes = 64;
constexpr int kK1 = 720;         // double: first K factor
constexpr int kK2 = 728;         // double: second K factor
constexpr int kModelKind = 736;  // int32: the number after "m"
constexpr int kKOption = 740;    // int32: 0, 1 "K", 2 "Ks"
constexpr int kKOption2 = 744;   // int32: second K option
constexpr int kAFlag = 748;
constexpr int kDFlag = 752;
constexpr int kSixLabel = 756;   // int32: 1 once an "ha" line was read
constexpr int kTwoCentre = 760;  // int32: bits "gb", "vb", "yb", "wb"
constexpr int kEKind = 764;      // 0, 1 "eo", 2 "es", 3 "ec"
constexpr int kFKind = 768;      // 0, 1 "fo", 2 "fs", 3 "fc", 5 "fb"
constexpr int kUKind = 772;      // 0, 1 "uo", 3 "uc"
constexpr int kSet2Flag = 776;   // the "n" lines carry L2
constexpr int kNTypes = 784;
constexpr int kNClass = 788;
constexpr int kLMax = 792;
constexpr int kLFirst = 796;     // first "l" number; -1 without an "l" line
constexpr int kNk = 800;         // "k" entries
constexpr int kNx = 804;         // further "k" records
constexpr int kPrintOption = 808;
constexpr int kBlockBytes = 812;
constexpr int kTypeOfZ = 816;      // int32[103]
constexpr int kClassOfType = 1228; // int32[102]
constexpr int kZOfType = 1636;     // int32[102]
constexpr int kClassRep = 2044;    // int32[102]: representative element
constexpr int kElectrons = 2452;   // int32[102][4]
constexpr int kL0 = 4084;          // int32[102] per type
constexpr int kL1 = 4492;
constexpr int kL2 = 4900;
constexpr int kM0 = 5308;          // int32[102] per class
constexpr int kM1 = 5716;
constexpr int kM2 = 6124;
constexpr int kListDir = 6536;     // pointer[500]
constexpr int kListCount = 10536;  // int32[500]
constexpr int kHeaderBytes = 12536;

constexpr int kMaxZ = 102;
constexpr int kMaxTypes = 102;
constexpr int kSlots = 500;
constexpr int kPairRecordBytes = 48;
constexpr int kTripleRecordBytes = 296;
constexpr int kKRecordBytes = 20;

// Pair-function record fields.
constexpr int kPfScale = 0;  // d0, the fourth number of the line
constexpr int kPfD1 = 8;
constexpr int kPfD2 = 16;
constexpr int kPfD3 = 24;
constexpr int kPfD4 = 32;
constexpr int kPfForm = 40;   // int32: 0 a, 1 b
constexpr int kPfStars = 44;  // int32: 0, 1, 2
// Triple record fields: d0 .. d35 at 8 i, the form code, the trailing int.
constexpr int kTrForm = 288;
constexpr int kTrInt = 292;

// Block pointer bytes of the kinds (the pointer table).
namespace kind {
constexpr int ea = 0, fa = 8, f1a = 16, f2a = 24, fda = 32, ce = 40, cf = 48, cu = 56;
constexpr int ga = 64, g20a = 72, g22a = 80, g10a = 88, g12a = 96, g11a = 104, ya = 112, za = 120;
constexpr int z10a = 128, ha = 136, qa = 144, q1a = 152, q2a = 160, aeb = 168, r0 = 176, ra = 184;
constexpr int rb = 192, kval = 200, afb = 208, af0b = 216, af1b = 224, af2b = 232, afdb = 240, aub = 248;
constexpr int bub = 256, au0b = 264, au1b = 272, bu1b = 280, au2b = 288, bu2b = 296, aeo = 304, beo = 312;
constexpr int afo = 320, aof = 328, aff = 336, agb = 344, ag0b = 352, ag1b = 360, avb = 368, bvb = 376;
constexpr int ayb = 384, byb = 392, ag6 = 400, una = 408, aunb = 416, asdb = 424, eb = 432, fb = 440;
constexpr int f1b = 448, f2b = 456, fdb = 464, ub = 472, u1b = 480, u2b = 488, eo = 496, es = 504;
constexpr int fo = 512, fs = 520, fu = 528, uo = 536, us = 544, so = 552, po = 560, gb = 568;
constexpr int g20b = 576, g22b = 584, g10b = 592, g12b = 600, g11b = 608, vb = 616, yb = 624, wb = 632;
constexpr int unb = 640, sdb = 648, ec = 656, fc = 664, uc = 672, kentry = 680, kfirst = 688;
}  // namespace kind

inline int32_t geti(const char* b, int64_t at) {
  int32_t v;
  std::memcpy(&v, b + at, 4);
  return v;
}
inline void seti(char* b, int64_t at, int32_t v) { std::memcpy(b + at, &v, 4); }
inline double getd(const char* b, int64_t at) {
  double v;
  std::memcpy(&v, b + at, 8);
  return v;
}
inline void setd(char* b, int64_t at, double v) { std::memcpy(b + at, &v, 8); }
inline char* getp(const char* b, int64_t at) {
  char* v;
  std::memcpy(&v, b + at, sizeof v);
  return v;
}
inline void setp(char* b, int64_t at, const void* p) { std::memcpy(b + at, &p, sizeof p); }

inline int ntypes(const char* b) { return geti(b, kNTypes); }
inline int nclass(const char* b) { return geti(b, kNClass); }
inline int type_of(const char* b, int z) { return z < 0 || z > kMaxZ ? -1 : geti(b, kTypeOfZ + 4 * z); }
inline int class_of(const char* b, int t) { return geti(b, kClassOfType + 4 * t); }
// Highest l of shell set s (0, 1, 2) of type t.
inline int lset(const char* b, int t, int s) { return geti(b, (s == 0 ? kL0 : s == 1 ? kL1 : kL2) + 4 * t); }
// Class maximum of shell set s of class c.
inline int mset(const char* b, int c, int s) { return geti(b, (s == 0 ? kM0 : s == 1 ? kM1 : kM2) + 4 * c); }
inline int list_count(const char* b, int slot) { return slot < 0 ? 0 : geti(b, kListCount + 4 * slot); }
inline const signed char* list_at(const char* b, int slot) {
  return reinterpret_cast<const signed char*>(getp(b, kListDir + 8 * slot));
}
// Pointer t of a per-type (or per-entry) pointer array of a kind.
inline char* row(const char* b, int kind_byte, int64_t t) { return getp(getp(b, kind_byte), 8 * t); }

inline int tri(int a, int b) { return a >= b ? b + a * (a + 1) / 2 : a + b * (b + 1) / 2; }

}  // namespace qv::qmp
