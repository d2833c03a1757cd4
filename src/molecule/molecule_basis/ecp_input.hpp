// Effective core potentials from the library group "ecp": one entry per
// atom (record "ECP"), the nuclear charges lowered by the core electrons, the
// core shells removed from the record "Atoms", the counts in "Necp".
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace qv {

inline constexpr int kEcpTerms = 8;     // terms of the local part and of each channel
inline constexpr int kEcpChannels = 4;  // semi-local channels l = 0 .. 3

// One atom's potential, 840 bytes, stored as is in the record "ECP". A term
// is c r^n exp(-a r^2) (as written in the library); the local part has
// angular momentum lmax, the semi-local channels are l = 0 .. lmax - 1. The
// kinetic corrections use the same layout (kind -2, lmax -1, power 2).
struct EcpEntry {
  int32_t kind;                 // 1 ECP, -2 kinetic correction
  int32_t ncore;                // core electrons replaced; 0 no potential
  int32_t lmax;                 // L of the local part; -1 no entry read
  int32_t nlocal;               // local terms
  int32_t nsemi[kEcpChannels];  // terms per semi-local channel
  int32_t plocal[kEcpTerms];    // powers n
  int32_t psemi[kEcpChannels][kEcpTerms];
  double clocal[kEcpTerms];  // coefficients c
  double csemi[kEcpChannels][kEcpTerms];
  double alocal[kEcpTerms];  // exponents a, bohr^-2
  double asemi[kEcpChannels][kEcpTerms];
  char reserved[8];
};
static_assert(sizeof(EcpEntry) == 840, "EcpEntry is the 840-byte ECP record entry");
static_assert(offsetof(EcpEntry, plocal) == 32 && offsetof(EcpEntry, psemi) == 64);
static_assert(offsetof(EcpEntry, clocal) == 192 && offsetof(EcpEntry, csemi) == 256);
static_assert(offsetof(EcpEntry, alocal) == 512 && offsetof(EcpEntry, asemi) == 576);

// Master only. Reads the group "ecp" of the library (empty path: standard
// input) for the molecule; returns 1 when the group exists, else 0 (then
// "Necp" is 0, 0 and nothing else is written).
int inpecp(const char* library, const char* record, const char* molecule, const char* atoms);
// Rewinds the stream and reads the group for natom atoms (atomic numbers z,
// basis labels of label_width bytes): per-atom entries from the arena, null
// when the group is absent.
EcpEntry* ecp_input(FILE* stream, const int32_t* z, const char* labels, int label_width, int natom);
// Prints the potentials, each distinct (Z, entry) once.
void ecp_print(const EcpEntry* entries, const int32_t* z, int natom);
// Removes the entry's ncore electrons from one atom's "Atoms" entry (46 int32,
// changed in place) shell by shell; returns the electrons still to remove:
// 0 exact, > 0 not enough electrons, < 0 overshot.
int ncecp(int32_t* atom, const EcpEntry* entry);

// Line (from 1) of the last character read from the stream, for the
// messages of the library readers; 0 when the stream cannot tell.
int stream_line(FILE* stream);

}  // namespace qv
