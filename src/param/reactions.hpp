// Reactions of the training set: the signed combinations of group
// "reaction" and the atomisation reactions built from single-atom
// reference molecules. Master only.
#pragma once
#include <cstdint>
#include <cstdio>

#include "molecule/molecule_basis/molecule_record.hpp"
#include "param/training_list.hpp"

namespace qv {

// Reads group "reaction" (stream rewound first). n = 0 counts every
// reaction, n > 0 reads exactly n, n < 0 reads nothing. *wa = -1, then the
// last "A" weight. With member given, offset[k] is the first member of
// reaction k and offset[n] the next free one; without, *offset is the next
// free member index. Misplaced words stop with their one line. Returns the
// number of reactions read.
int inp_react(FILE* in, double* coef, double* weight, double* wa, int32_t* member, int32_t* offset,
              const char* const* names, int first, int nmol, int n);
// The atomisation reaction of every molecule that is not an atom reference:
// (j, +1), then (ref[Z], -n_Z) by ascending Z, of weight wa times its "ea"
// weight. Counting form (member null): *offset = their member count, and
// with names given the element table is printed. Returns their number.
int at_react(double* coef, double* weight, int32_t* member, int32_t* offset, const MoleculeBlock* const* molecules,
             const TrainingSetEntry* entries, double wa, const char* const* names, int nmol);
// "( + a - 2.0 b )" of count members, no newline.
void print_react(const char* const* names, const double* coef, const int32_t* member, int count);

}  // namespace qv
