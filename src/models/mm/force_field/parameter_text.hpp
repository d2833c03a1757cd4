// The "$mmdata" parameter text: reader, writer and the loader of a
// parameter file.
#pragma once
#include <cstdio>

#include "models/mm/force_field/parameter_block.hpp"

namespace qv {

// Master only: reads the "$mmdata" group of the file at path (standard input
// when empty), indexes it and stores it under the record name, then reads the
// "$mmfrag" group of the same file and stores it under the fragment record
// name. Any failure prints its line and stops.
void inpmm(const char* path, const char* record, const char* fragment_record);
// Reads the group (after rewinding) into a new block of the arena; null when
// the group is missing (the caller reports it) or after an error (printed as
// "mm data error: <state> '<token>'", the block freed).
MmData* mm_input(FILE* file, const char* group);
// Writes the block as text that mm_input reads back to the same block, to
// the printed 8 decimals.
void mm_print(FILE* stream, const char* heading, const MmData* block);

}  // namespace qv
