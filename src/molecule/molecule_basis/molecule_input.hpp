// The molecule input driver.
#pragma once
#include <cstdint>

namespace qv {

struct MoleculeBlock;

// Reads the molecule group (file name empty: the input deck) into a new
// MoleculeBlock, the caller's topmost arena block; null when the group is
// absent. occurrence > 0: the occurrence-th group after a rewind; <= 0: the
// next one. print != 0 prints the input report. Master only.
MoleculeBlock* mol_input(const char* file, const char* group, int occurrence, int print);
// Sets the nucleus model of the molecule stored under record (master only).
void molnuc(const char* record, int model);
// Alpha and beta electrons of n atoms with the charge and multiplicity
// (<= 0: lowest spin); returns 0 when they are consistent, non-zero also
// when a count would be negative or the electrons pass 32 bits (the counts
// are then not written).
int mol_ne(const int32_t* z, int32_t* alpha, int32_t* beta, int charge, int multiplicity, int n);
// The same rule on a count of e electrons.
int mol_spin(int64_t e, int multiplicity, int32_t* alpha, int32_t* beta);

}  // namespace qv
