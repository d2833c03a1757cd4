// Atom options: the shell structure of every atom for the atomic
// calculations of the initial guess (record "Atoms").
#pragma once
#include <cstdint>

namespace qv {

// One entry of the record "Atoms" per atom, in atom order: 46 int32.
// Index constants count int32 elements from the start of the entry.
namespace atoms_entry {
inline constexpr int kInts = 46;
inline constexpr int kBytes = 4 * kInts;  // 184
inline constexpr int kLmax = 9;           // l = 0 .. 9 per table
inline constexpr int kOrbitals = 0;       // minimal-basis orbitals: sum (2l + 1) shells[l]
inline constexpr int kCoreOrbitals = 1;   // sum (2l + 1) core[l]
inline constexpr int kEcpOrbitals = 2;    // orbitals replaced by an effective core potential
inline constexpr int kValence = 3;        // highest l with a valence shell; -1 none, 9 all
inline constexpr int kDiagonalize = 4;    // diagonalise-only flag
inline constexpr int kReserved = 5;
inline constexpr int kShells = 6;       // shells[l], 10 entries
inline constexpr int kCoreShells = 16;  // core[l], 10 entries
inline constexpr int kEcpShells = 26;   // shells replaced by the potential per l, 10 entries
inline constexpr int kElectrons = 36;   // electrons[l], 10 entries
}  // namespace atoms_entry

// Reads the molecule record and the input group "atoms" (standard input) and
// writes one entry per atom under record; prints the core summary. Master only.
void inpatm(const char* record, const char* molecule, const char* theory);

}  // namespace qv
