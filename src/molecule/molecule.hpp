// Molecule, symmetry and basis sets: the entry points of the area.
#pragma once
#include "molecule/connectivity.hpp"
#include "molecule/elements.hpp"
#include "molecule/molecule_parser.hpp"
#include "molecule/molecule_record.hpp"
#include "molecule/zmatrix.hpp"

namespace qv {

struct MoleculeBlock;

// Reads a molecule group (empty file name: the input deck); null when absent.
MoleculeBlock* mol_input(const char* file, const char* group, int occurrence, int print);
// Sets the nucleus model of the molecule in the record (master only).
void molnuc(const char* record, int model);
// The "atoms" group (master only).
void inpatm(const char* record, const char* molecule, const char* theory);
// ECPs from the library: 1 when the library has an "ecp" group.
int inpecp(const char* library, const char* record, const char* molecule, const char* atoms);
// Kinetic corrections from the library.
void inpkin(const char* library, const char* record, const char* molecule, int* nucleus);
// Builds, prints and writes a basis record.
void inpbas(const char* library, const char* group, const char* record, const char* molecule,
            const char* size_record, const char* offset_record, double c, int* nucleus, int four,
            int label_alternative, int metric, int print);
// Per-element grid sets from the library.
void inpsgrid(const char* library, const char* group, const char* record, const char* molecule, int flag);
// Atomic guess: every atom solved alone.
void atwfn(int print);

}  // namespace qv
