// The IM parameter block: fragment templates of up to 16 atoms, up to 64
// interaction sites on up to 64 coefficient rows, and the correction matrices
// between the coefficient rows of each pair of fragment types. One fixed
// layout of 4,534,280 bytes (little-endian int32 and IEEE doubles), written
// as bytes to the record "mm_data" and broadcast as bytes, so the offsets
// below are part of the record.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qv {

inline constexpr int kImFragments = 16;  // fragment slots
inline constexpr int kImAtoms = 16;      // template atoms per fragment
inline constexpr int kImSites = 64;      // sites, and coefficient rows, per fragment
inline constexpr int kImName = 32;       // name fields, NUL included
inline constexpr int kImPairs = kImFragments * (kImFragments + 1) / 2;
inline constexpr int kImPairValues = 4096;  // doubles of one pair block

// One fragment type. Coordinates in the unit of the molecule record.
struct ImFragment {
  char name[kImName];
  char type[kImAtoms][kImName];  // template atom type names
  int32_t z[kImAtoms];           // atomic numbers of the template atoms
  int32_t row[kImSites];         // coefficient row of each site, from 0
  double xa[kImAtoms][3];        // template atoms
  double xs[kImSites][3];        // sites
  double c[kImSites];            // site charge of each row
  double d[kImSites];            // dispersion coefficient
  double a[kImSites];            // exponent parameter
  double b[kImSites];            // repulsion amplitude
  double e;                      // constant energy of one instance
  double h;                      // force constant tying the atoms to the template
  int32_t q;                     // total charge
  int32_t n;                     // template atoms, 1 .. 16
  int32_t m;                     // sites, 1 .. 64
  int32_t r;                     // coefficient rows: the largest row used, 1 .. 64
};

// Pair block k = hi(hi+1)/2 + lo of fragments lo <= hi: for lo < hi the
// element of row i of hi and row j of lo at i R_lo + j; for lo = hi the
// packed lower triangle, rows i >= j at i(i+1)/2 + j.
struct ImData {
  ImFragment frag[kImFragments];
  double pair[kImPairs][kImPairValues];
  int32_t count;  // fragments 0 .. 16; -1 while reading and after a failed read
  int32_t pad;
};

static_assert(sizeof(ImFragment) == 4864);
static_assert(offsetof(ImFragment, z) == 544 && offsetof(ImFragment, row) == 608);
static_assert(offsetof(ImFragment, xa) == 864 && offsetof(ImFragment, xs) == 1248);
static_assert(offsetof(ImFragment, c) == 2784 && offsetof(ImFragment, b) == 4320);
static_assert(offsetof(ImFragment, e) == 4832 && offsetof(ImFragment, q) == 4848 && offsetof(ImFragment, r) == 4860);
static_assert(offsetof(ImData, pair) == 77824 && offsetof(ImData, count) == 4534272);
inline constexpr std::size_t kImDataBytes = 4534280;
static_assert(sizeof(ImData) == kImDataBytes);

// Index of the pair block of fragments f and g (either order).
constexpr int im_pair_index(int f, int g) {
  const int lo = f < g ? f : g, hi = f < g ? g : f;
  return hi * (hi + 1) / 2 + lo;
}

// Used elements of that block: R_lo R_hi, or R(R+1)/2 for a fragment with itself.
inline int im_pair_size(const ImData* b, int f, int g) {
  const int rf = b->frag[f].r, rg = b->frag[g].r;
  return f == g ? rf * (rf + 1) / 2 : rf * rg;
}

}  // namespace qv
