// The DM parameter block "dmdata": a 256-byte header, then the sections un,
// oa, sa, ea, ua, va, qa, za (per element or type), ub, qb, vb (ordered
// element pairs), ob, eb (unordered element pairs), zb (ordered type pairs),
// ra, rb, the element entries n, the type entries t, the typing patterns k
// and the pool of their environment codes, without gaps. The block travels
// and is stored as raw bytes, so the header is a stored format: its counts
// sit at fixed offsets and dm_pmem rebuilds the section addresses (valid only
// in the copy it ran on) after every read, copy or broadcast.
//
// Counts: N elements, T types, K patterns, L pattern codes, P = N(N+1)/2;
// nd = 256 + 56T + 96T^2 + 464N + 248N^2 + 112P + 20K + 4L bytes.
// Pair index of elements i, j: dm_pair (packed, symmetric); an ordered
// element pair (i, j) is entry i + N j, an ordered type pair (s, t) s + T t.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qv {

// One element (the line "n"): its atomic number keys every section.
struct DmElement {
  int32_t z;      // atomic number
  int32_t zcore;  // electrons the atom brings (its core charge)
  int32_t lorb;   // 0 one orbital (s), 1 four (s, pz, px, py)
  int32_t norb;   // 2 norb electron slots of the occupation guess
  int32_t lmul;   // multipole order beyond the charge, 0..3
  int32_t lsh;    // highest order of the za set, -1..3
};

inline constexpr int kDmTypeName = 32;  // 31 characters and the terminator

// One atom type (the line "t").
struct DmType {
  char name[kDmTypeName];
  int32_t z;     // atomic number of the type
  int32_t elem;  // its element entry, -1 when there is none
};

// One typing pattern (the line "k"): its codes lie in the pool.
struct TypePattern {
  int32_t* codes;  // first code (the centre), rebuilt by dm_pmem
  int32_t type;    // type an atom matching the pattern receives
  int32_t count;   // codes with the centre, without the terminator
};

struct DmData {
  DmElement* n;
  DmType* t;
  double* un;
  double* oa;
  double* sa;
  double* ea;
  double* ua;
  double* va;
  double* qa;
  double* za;
  double* ob;
  double* eb;
  double* zb;
  double* ub;
  double* qb;
  double* vb;
  TypePattern* k;
  double* ra;
  double* rb;
  double aw[3];  // the nine global electronic parameters start here
  double ab[2];
  double ws[2];
  double wv[2];
  int32_t me;      // model code: selects the energy variant
  int32_t nelem;   // N
  int32_t ntype;   // T
  int32_t ndepth;  // depth of the bond-graph environments of the typing
  int32_t npat;    // K
  int32_t ncode;   // L
  int32_t nwidth;  // longest type name (field width of the writer)
  int32_t nd;      // bytes of the block, header included
};
static_assert(sizeof(DmElement) == 24 && sizeof(DmType) == 40 && sizeof(TypePattern) == 16);
static_assert(sizeof(DmData) == 256 && offsetof(DmData, aw) == 152 && offsetof(DmData, me) == 224);
static_assert(offsetof(DmData, ndepth) == 236 && offsetof(DmData, nwidth) == 248 && offsetof(DmData, nd) == 252);

// Entry sizes in doubles (ea and eb hold an integer in their last slot).
inline constexpr int kDmUn = 2, kDmOa = 4, kDmSa = 2, kDmEa = 15, kDmUa = 7, kDmVa = 12, kDmQa = 2, kDmZa = 12,
                     kDmUb = 5, kDmQb = 8, kDmVb = 18, kDmOb = 6, kDmEb = 7, kDmZb = 12;

// Slots inside the entries, by their names in the text and the selectors.
namespace dm_slot {
inline constexpr int oa_wa = 0, oa_wc = 1, oa_b = 2, oa_a = 3;
inline constexpr int sa_a = 0, sa_r = 1;
inline constexpr int ea_e = 0, ea_eu = 1, ea_ev = 2, ea_o0 = 3, ea_oo0 = 4, ea_o01 = 5, ea_oo01 = 6, ea_o1 = 7,
                     ea_oo1 = 8, ea_o11 = 9, ea_oo11 = 10, ea_d2 = 11, ea_w4 = 12, ea_h = 13, ea_code = 14;
inline constexpr int ua_u = 0, ua_v = 1, ua_vn1 = 2, ua_vn2 = 3, ua_a = 4, ua_b = 5, ua_o = 6;
// va: component k (1..3) of group g (v, vs, a, c) at 3g + k - 1.
inline constexpr int va_v = 0, va_vs = 1, va_a = 2, va_c = 3;
// za: component k (0..3) of group g (v, vs, y) at 4g + k.
inline constexpr int za_v = 0, za_vs = 1, za_y = 2;
inline constexpr int ub_u0 = 0, ub_u = 1, ub_v = 2, ub_ui = 3, ub_uj = 4;
// qb: c0[k] at k - 1, c1[k] at k + 2, c2[k] at k + 4 (k >= 2).
inline constexpr int qb_c0 = 0, qb_c1 = 3, qb_c2 = 6;
// vb: component k (1..3) of group g (u, ui, uj, v, a, o) at 3g + k - 1.
inline constexpr int vb_u = 0, vb_ui = 1, vb_uj = 2, vb_v = 3, vb_a = 4, vb_o = 5;
// ob and eb: set s (0, 1) of quantity q at 2q + s.
inline constexpr int ob_a = 0, ob_o = 1, ob_w = 2;
inline constexpr int eb_c = 0, eb_a = 1, eb_o = 2, eb_flag = 6;
// zb: component k (0..3) of group g (c, a, o) at 4g + k.
inline constexpr int zb_c = 0, zb_a = 1, zb_o = 2;
}  // namespace dm_slot

// Environment code of one atom: bits 0-5 bonds to the next shell, 6-11 to
// the same shell, 12-17 to the previous shell, 18-25 the atomic number,
// 26-31 the shell (63: outside the environment).
inline constexpr int32_t kDmCodeEnd = static_cast<int32_t>(0xfc000000u);
constexpr int32_t dm_code(int z, int shell, int prev, int same, int next) {
  return static_cast<int32_t>((static_cast<uint32_t>(shell & 63) << 26) | (static_cast<uint32_t>(z & 255) << 18) |
                              (static_cast<uint32_t>(prev & 63) << 12) | (static_cast<uint32_t>(same & 63) << 6) |
                              static_cast<uint32_t>(next & 63));
}
constexpr int dm_code_shell(int32_t c) { return static_cast<int>((static_cast<uint32_t>(c) >> 26) & 63); }
constexpr int dm_code_z(int32_t c) { return static_cast<int>((static_cast<uint32_t>(c) >> 18) & 255); }
constexpr int dm_code_prev(int32_t c) { return static_cast<int>((static_cast<uint32_t>(c) >> 12) & 63); }
constexpr int dm_code_same(int32_t c) { return static_cast<int>((static_cast<uint32_t>(c) >> 6) & 63); }
constexpr int dm_code_next(int32_t c) { return static_cast<int>(static_cast<uint32_t>(c) & 63); }

// Packed pair index of two element indices, symmetric.
constexpr int dm_pair(int i, int j) { return i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i; }

// Bytes of a block of these counts (negative counts give -1).
int64_t dm_psize(int64_t nelem, int64_t ntype, int64_t npat, int64_t ncode);
// A new zero-filled arena block with its counts and nd written and its
// addresses set; me, ndepth and nwidth stay 0.
DmData* dm_pset(int nelem, int ntype, int npat, int ncode);
// Rebuilds every address of the block from its counts (pattern code
// addresses from the counts stored in the entries). A block whose nd is not
// its computed size prints "nd=<stored>!=<computed>" and stops.
void dm_pmem(DmData* b);
// Element of atomic number z, or -1.
int dm_iq(const DmData* b, int z);
// First type of this name (31 characters compared) and, when z > 0, of this
// atomic number; -1 when none.
int dm_iqs(const DmData* b, const char* name, int z);
// rb values below zero or not a number become the mean of the two radii when
// both are positive, else 0.
void dm_rba(double* rb, const double* ra, int nelem);

// Entries.
inline double* dm_un(const DmData* b, int t) { return b->un + kDmUn * t; }
inline double* dm_oa(const DmData* b, int e) { return b->oa + kDmOa * e; }
inline double* dm_sa(const DmData* b, int e) { return b->sa + kDmSa * e; }
inline double* dm_ea(const DmData* b, int e) { return b->ea + kDmEa * e; }
inline int32_t& dm_ea_code(const DmData* b, int e) {
  return *reinterpret_cast<int32_t*>(dm_ea(b, e) + dm_slot::ea_code);
}
inline double* dm_ua(const DmData* b, int e) { return b->ua + kDmUa * e; }
inline double* dm_va(const DmData* b, int e) { return b->va + kDmVa * e; }
inline double* dm_qa(const DmData* b, int e) { return b->qa + kDmQa * e; }
inline double* dm_za(const DmData* b, int e) { return b->za + kDmZa * e; }
inline double* dm_ub(const DmData* b, int i, int j) { return b->ub + kDmUb * (i + b->nelem * j); }
inline double* dm_qb(const DmData* b, int i, int j) { return b->qb + kDmQb * (i + b->nelem * j); }
inline double* dm_vb(const DmData* b, int i, int j) { return b->vb + kDmVb * (i + b->nelem * j); }
inline double* dm_ob(const DmData* b, int i, int j) { return b->ob + kDmOb * dm_pair(i, j); }
inline double* dm_eb(const DmData* b, int i, int j) { return b->eb + kDmEb * dm_pair(i, j); }
inline int32_t& dm_eb_flag(const DmData* b, int i, int j) {
  return *reinterpret_cast<int32_t*>(dm_eb(b, i, j) + dm_slot::eb_flag);
}
inline double* dm_zb(const DmData* b, int s, int t) { return b->zb + kDmZb * (s + b->ntype * t); }

}  // namespace qv
