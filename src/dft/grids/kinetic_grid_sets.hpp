// Two further per-element library groups: local kinetic-energy corrections
// ("kinetic", stored like the ECP record, "Necp" = -1) and explicit
// atom-centred radial grids with an angular order per radial point (grid-set
// groups such as "sgrid", stored as an sGrid record).
#pragma once
#include <cstdint>
#include <cstdio>

#include "molecule/molecule_basis/ecp_input.hpp"

namespace qv {

inline constexpr int kGridSetPoints = 1024;      // radial points per element kind
inline constexpr int kGridSetDefaultBytes = 32;  // default word: 31 characters
inline constexpr int kGridSetPatternBytes = 40;  // set pattern: 39 characters

// Grid data of one element kind, 20488 bytes.
struct GridSetEntry {
  int32_t m;  // radial points; 0 no data
  int32_t reserved;
  double r[kGridSetPoints];       // radii, bohr
  double w[kGridSetPoints];       // radial weights including 4 pi r^2, bohr^3
  int32_t order[kGridSetPoints];  // angular order of each radial point
};
static_assert(sizeof(GridSetEntry) == 20488, "GridSetEntry is the 20488-byte grid-set entry");

// Master only. Reads the group "kinetic" of the library (empty path:
// standard input); when present writes record (840 bytes per atom) and
// "Necp" = -1, prints the corrections and requires the nucleus code 2 (a
// negative code becomes 2).
void inpkin(const char* library, const char* record, const char* molecule, int* nucleus);
// Rewinds the stream and reads the group "kinetic" for natom atoms: per-atom
// entries from the arena (kind -2, lmax -1, nlocal terms c r^2 exp(-a r^2)),
// null when the group is absent.
EcpEntry* ukin_input(FILE* stream, const int32_t* z, int natom);
// Prints the corrections, each distinct (Z, entry) once.
void ukin_print(const EcpEntry* entries, const int32_t* z, int natom);

// Reads the grid-set group of the library for nkinds element kinds (atomic
// numbers, labels of label_width bytes) into entries (nkinds, cleared here).
void inp1sgrid(GridSetEntry* entries, const int32_t* kind_z, const char* kind_labels, const char* library,
               const char* group, int label_width, int nkinds);
// Master only. Reads the grid-set group for the molecule's kinds and writes
// the sGrid record; flag is not used.
void inpsgrid(const char* library, const char* group, const char* record, const char* molecule, int flag);

}  // namespace qv
