// The classes of equal structures of the UNIQ task: structures of one
// molecule (n atoms, elements Z, coordinates in bohr) sorted in one pass into
// classes whose members match their class's first structure, mirror images
// included, to within the distance d of molcmp; the report of the classes,
// their successions in the sequence and their representatives. Master only.
#pragma once
#include <cstdint>

#include "molecule/molecule_basis/molecule_record.hpp"

namespace qv {

// Stops when file (not "" or "-") is no name pattern uniq_report can fill,
// so that the group is refused when it is read.
void uniq_check_file(const char* file);

// cls (M) receives the 0-based class of every structure, reps (M) the input
// index of each class's first structure; prints the line of each structure.
// Returns the number of classes.
int uniq_classify(int32_t* cls, int32_t* reps, const double* X, const int32_t* Z, int n, int M, double d);
// The succession table of the classes, then the representatives: to standard
// output as "MOL>" groups (file "-"), to files named from the pattern file
// with the class number (one file per class when it holds a conversion, else
// all appended to one), and their coordinates in every case. mol carries the
// molecule the structures are written as.
void uniq_report(MoleculeBlock* mol, const int32_t* cls, const int32_t* reps, const double* X, int n, int M, int C,
                 const char* file);

}  // namespace qv
