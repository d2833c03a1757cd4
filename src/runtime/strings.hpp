// Case folding and fixed-width name tables.
#pragma once

namespace qv {

// Index of the first of n len-character entries of table equal to s in its
// first len characters (as strncmp); -1 if none.
int nstrcmp(const char* table, const char* s, int len, int n);
// In-place case folding of a zero-terminated string.
void ucase(char* s);
void lcase(char* s);

}  // namespace qv
