// The "$mm0data" parameter text: loader, reader and writer of the MM0
// parameter block (layout in mm0_block.hpp).
#pragma once
#include <cstdint>
#include <cstdio>

namespace qv {

// Column names of a section: 8 characters each, ended by an empty name.
using Mm0Names = char[8];

// All processes take a block; the master reads the "$mm0data" and "$mmfrag"
// groups of the file at path (standard input when empty), writes the
// fragment library under library_record and, with broadcast set, sends the
// block to every process, each of which writes it under record (else the
// master alone writes it).
void inpmm0(const char* path, const char* record, const char* library_record, int broadcast);
// Fills block (mm0b::kBytes) from the group of the file; every fault stops
// the run with one line.
void mm0_input(FILE* file, const char* group, unsigned char* block);
// Clears the block, copies the column-name tables, sets the index tables to
// -1 and the header's fixed counts.
void mm_pset(unsigned char* block);
// Copies a name list up to its first empty name and ends the copy with one.
void mm_scpy(Mm0Names* destination, const Mm0Names* source);
// The column-name table of a section (0 atom .. 11 uz).
const Mm0Names* mm0_columns(int section);

// Writes the block as text that mm0_input reads back to the same parameters.
void mm0_print(FILE* out, const unsigned char* block, const char* title);
// The writer's row operations: the column header, one row's values (its
// reals, then its integers, in table order), and whether any is non-zero.
void mm_prnps(FILE* out, const Mm0Names* names);
void mm_prnpv(FILE* out, const Mm0Names* names, const double* reals, const int32_t* integers);
int mm_prnp0(const Mm0Names* names, const double* reals, const int32_t* integers);
// The per-element H0 parameters (types "@Z") as source-table lines "h0>".
void mm0_print_h0(FILE* out, const unsigned char* block);

}  // namespace qv
