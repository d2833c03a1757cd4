// Molecule, symmetry and basis sets: the entry points of the area.
#pragma once
#include "molecule/connectivity.hpp"
#include "molecule/elements.hpp"
#include "molecule/geometry_print.hpp"
#include "molecule/molecule_input.hpp"
#include "molecule/molecule_parser.hpp"
#include "molecule/molecule_record.hpp"
#include "molecule/orientation.hpp"
#include "molecule/periodic.hpp"
#include "molecule/point_group.hpp"
#include "molecule/symmetry_ops.hpp"
#include "molecule/symmetry_unique.hpp"
#include "molecule/zmatrix.hpp"

namespace qv {

struct MoleculeBlock;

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
