// The text form of the BM parameter block: the group "$bmdata" of a library
// file and its printed form, which reads in again when titled "$bmdata".
#pragma once
#include <cstdio>

#include "models/bm/bm_data.hpp"

namespace qv {

// Reads the first group "$<group>" of the file into a new block; null, after
// a one-line reason, when the group is missing or a line fails. echo != 0
// prints a line per line read.
BmData* bm_input(FILE* f, const char* group, int echo);
// The block's text form on standard output, under the title.
void bm_print(const BmData* b, const char* title);

// One line of a section each; bm_print prints the same lines.
void bm_p_nq(const BmData* b, int e);
void bm_p_oa(const BmData* b, int e);
void bm_p_ob(const BmData* b, int i, int j);
void bm_p_ea(const BmData* b, int e);
void bm_p_eb(const BmData* b, int i, int j);
void bm_p_ua(const BmData* b, int e);
void bm_p_ub(const BmData* b, int i, int j);
void bm_p_ac(const BmData* b, int e);
void bm_p_ec(const BmData* b, int a, int m, int c);
void bm_p_ey(const BmData* b, int i1, int i2, int i3);
void bm_p_az(const BmData* b, int e);
void bm_p_ez(const BmData* b, int i1, int i2, int i3, int i4);

}  // namespace qv
