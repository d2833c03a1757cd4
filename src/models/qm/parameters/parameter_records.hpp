// The QM parameter set in the record store: the input step, the block's
// record, the control record of the "scf" group, and the built-in element
// tables.
#pragma once

#include <cstdint>

#include "models/qm/parameters/records.hpp"

namespace qv {

// Reads the "$qmdata" group of path (empty: standard input) into the record
// named record, and, when control is not null, the "scf" group of the input
// deck into the record control. Master only; returns 0.
int inpqm(const char* path, const char* record, const char* control, int echo);
// Writes the block as record name (master only).
void qm_pwrite(const char* block, const char* name);
// Every process together: a new arena block holding the record's block,
// its pointers set, in *block.
void qm_pread(char** block, const char* name);
// The defaults, then the "scf" group of standard input, into *ctrl; 0, or
// -1 when the group reader refused the group.
int qm_inc(qm_rec::QmControl* ctrl);
// Entries 0 .. n of the default highest valence l and of the valence
// electron count by element number (n + 1 int32; nothing when n < 0).
void qm_L0(int32_t* array, int n);
void qm_ne0(int32_t* array, int n);
// The "rb" completion over n types: every entry not >= 0 becomes the mean
// of its two "ra" values when both are positive, else 0.
void qm_irba(char* rb, const char* ra, int n);

}  // namespace qv
