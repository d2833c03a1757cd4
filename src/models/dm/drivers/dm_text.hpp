// The "$dmdata" text of the DM parameter block: the reader and the writer.
#pragma once
#include <cstdint>
#include <cstdio>

#include "models/dm/electronic/dm_data.hpp"

namespace qv {

// Reads the section "$<section>" of the file into a new arena block (the
// caller releases it); echo prints one line per entry read. Any failure
// prints its one line, releases what it took and returns null.
DmData* dm_input(FILE* f, const char* section, int echo);
// Writes the block as text under the title, then "$end"; the "$dmdata"
// title gives back text dm_input reads (to the decimals of the formats).
void dm_print(const DmData* b, const char* title);
// One code list up to its terminator, " %2d %d %d %d %d" per code and a newline.
void dm_p_c(const int32_t* codes);

// The lines of one entry, as dm_print writes them.
void dm_p_nq(const DmData* b, int e);
void dm_p_ta(const DmData* b, int t);
void dm_p_un(const DmData* b, int t);
void dm_p_da(const DmData* b, int e);
void dm_p_ea(const DmData* b, int e);
void dm_p_ua(const DmData* b, int e);
void dm_p_oa(const DmData* b, int e);
void dm_p_qa(const DmData* b, int e);
void dm_p_va(const DmData* b, int e);
void dm_p_za(const DmData* b, int e);
void dm_p_ra(const DmData* b, int e);
void dm_p_ob(const DmData* b, int i, int j);
void dm_p_eb(const DmData* b, int i, int j);
void dm_p_ub(const DmData* b, int i, int j);
void dm_p_qb(const DmData* b, int i, int j);
void dm_p_vb(const DmData* b, int i, int j);
void dm_p_zb(const DmData* b, int s, int t);
void dm_p_rb(const DmData* b, int i, int j);
void dm_p_ca(const DmData* b, int k);

}  // namespace qv
