// Case folding, fixed-width name tables and the nearest names of a word.
#pragma once
#include <span>
#include <string>

namespace qv {

// Index of the first of n len-character entries of table equal to s in its
// first len characters (as strncmp); -1 if none.
int nstrcmp(const char* table, const char* s, int len, int n);
// In-place case folding of a zero-terminated string.
void ucase(char* s);
void lcase(char* s);
// Edits (insert, delete or replace one character, or swap two neighbours)
// that turn a into b, case folded.
int edit_distance(const char* a, const char* b);
// The names of the table nearest to word, in table order, joined by " or ":
// those fewest edits away, if that is at most a third of the longer word
// (so that one-letter keys suggest nothing), or else those that begin with
// word or that word begins with (3 or more characters); "" when none is near.
// Each name is shown between before and after ("'$" and "'": '$optimize').
std::string nearest_names(const char* word, std::span<const char* const> names, const char* before = "",
                          const char* after = "");

}  // namespace qv
