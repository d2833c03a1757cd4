// The text section "$imdata" of a parameter file and the normalisation of
// the IM block.
#pragma once
#include <cstdio>

#include "models/mm/im/im_data.hpp"

namespace qv {

// Zero-fills the block, rewinds the stream and reads the section named by
// word (its "$" word compared in lower case) up to "$end". Afterwards
// b->count is the number of fragments (0 when the section is absent), or -1
// when the text broke the grammar or the limits of the block (a 17th
// fragment, a 17th atom line, a site row outside 1 .. 64, a name of 32
// characters or more); what was read before stays. Prints one line per entry.
void im_input(FILE* in, const char* word, ImData* b);

// Writes the section under header ("$imdata" reads back to the same block up
// to the printed precision, all-zero pair blocks are left out).
void im_print(FILE* out, const char* header, const ImData* b);

// Moves each fragment's template centroid to the origin (the sites with it)
// and gives the last coefficient row the charge that makes the site charges
// add up to q. Nothing for an empty block.
void im_set(ImData* b);

}  // namespace qv
