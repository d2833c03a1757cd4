// The fragment library of atom typing: labelled bond graphs and the
// bond-distance limits by element, one fixed-size block of 369,824 bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

inline constexpr int kFragMax = 128;       // fragments in a library
inline constexpr int kFragAtoms = 32;      // atoms of a fragment
inline constexpr int kFragEntries = 64;    // neighbour entries of a fragment
inline constexpr int kFragTests = 16;      // sign tests of a fragment
inline constexpr int kFragNameBytes = 32;  // names of at most 31 characters
inline constexpr int kFragZ = 103;         // atomic numbers 0 ... 102
inline constexpr double kFragAngstrom = 0.529177249;  // bohr in angstrom, of the library text

// One fragment (2,548 bytes). Neighbour entries are directed: an entry of atom
// i naming atom j asks for a bond between their matches.
struct MmFragment {
  char name[kFragNameBytes];
  int32_t header;  // first header integer, kept
  int32_t n;       // atoms
  int32_t room;    // neighbour entries declared (L)
  int32_t nx;      // sign tests
  char type[kFragAtoms][kFragNameBytes];  // empty: no type part
  int32_t z[kFragAtoms];
  int32_t bonds[kFragAtoms][2];  // least and greatest bond count of the match
  int32_t owned[kFragAtoms];     // 0 for a context atom ("*")
  int32_t start[kFragAtoms + 1];
  int32_t nbr[kFragEntries];    // 0-based fragment atoms
  int32_t label[kFragEntries];  // bond label of each entry
  int32_t test[kFragTests][5];  // atoms a, b, c, d (0-based), selector v
};
static_assert(sizeof(MmFragment) == 2548);
static_assert(offsetof(MmFragment, type) == 48 && offsetof(MmFragment, z) == 1072);
static_assert(offsetof(MmFragment, bonds) == 1200 && offsetof(MmFragment, owned) == 1456);
static_assert(offsetof(MmFragment, start) == 1584 && offsetof(MmFragment, nbr) == 1716);
static_assert(offsetof(MmFragment, label) == 1972 && offsetof(MmFragment, test) == 2228);

// The library block (record "mmfrag" or "mm_frag"), lengths in bohr.
struct MmFragLib {
  int32_t count;  // 0 no group, -1 reading failed, else fragments
  MmFragment frag[kFragMax];
  int32_t pad;
  double radius[kFragZ];                // by atomic number, 0 when not given
  double pair[packed_size(kFragZ)];  // packed i >= j: largest bonded distance
};
inline constexpr int64_t kFragLibBytes = 369824;
static_assert(sizeof(MmFragLib) == kFragLibBytes);
static_assert(offsetof(MmFragLib, radius) == 326152 && offsetof(MmFragLib, pair) == 326976);

// Reads the group (after rewinding) into the block, which it clears first; the
// count says what happened (a failure prints its one line).
void mm_inpfrag(FILE* file, const char* group, MmFragLib* block);

}  // namespace qv
