// Line readers of the "$qmdata" text: the "m" line, every kind word's line
// into its table of a laid-out parameter block, the "k" entries and the
// defaults set after the layout. A reader returns 0 when the line was read
// and stored, -1 when it failed (the caller reports it).
#pragma once

#include <cstdio>

namespace qv {

// The "m" line after the word into the 64-byte "m" record.
int qm_ime(FILE* f, char* m_record, int echo);
// One "k" line, entry number i (0, 1, ... in the order of the lines).
int qm_ikr(FILE* f, char* block, int i, int echo);
// Defaults of the "qa", "q1a", "q2a" rows (run once after the layout).
void qm_iqa0(char* block);
// The line of kind word after the word: 0 read, -1 failed, 1 when word is
// no kind word of the table (the text reader handles "p", "rx", "f0",
// "sd", "ea", "aeb", "r0", "ra", "bub", "bu1b", "bu2b" and "k" itself).
int qm_iline(FILE* f, char* block, const char* word, int echo);

}  // namespace qv
