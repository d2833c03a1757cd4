// Index searches over arrays and the builders of offset-indexed lists.
// An offset-indexed list of n rows: off[0 .. n] with off[0] = 0, non-decreasing;
// row i is list[off[i]] .. list[off[i+1]-1], entries usually column numbers in
// [0, m). Flags: one integer per row or column, non-zero = selected. Counts
// <= 0 make loops empty.
#pragma once
#include <cstdint>

namespace qv {

// Searches; 64-bit counts. First index wins on ties; 0 when n <= 0.
int64_t iamax(const double* v, int64_t n);           // largest |v|
int64_t iamin(const double* v, int64_t n);           // smallest |v|
int64_t imax(const double* v, int64_t n);            // largest v
int64_t imin(const double* v, int64_t n);            // smallest v
int64_t iimin(const int32_t* p, int64_t n);          // smallest of integers; 0 when n < 2
int64_t iequ(const double* v, int64_t n, double x);  // first v == x, n if none (0 when n <= 0)
int64_t nzero(const double* v, int64_t n);           // count of v == 0 (either sign)

// Searches; 32-bit counts.
int ngeq(const double* v, int n, double x);  // count of v >= x
// The m smallest values, ascending (best, idx); idx -1 where fewer exist.
void nimin(const double* v, double* best, int32_t* idx, int n, int m);
// The m values of largest |v|, descending in |v| (signed best, idx).
void niamax(const double* v, double* best, int32_t* idx, int n, int m);
int nimax(const int32_t* off, int n);  // longest row, max(off[i+1] - off[i], 0)

// Grouping by value and transposes. m >= 0: off (m + 1) becomes the offset
// array; m < 0 (nlist, ntlist only): the counts off[v+1] are incremented alone.
void nlist(int32_t* off, const int32_t* p, int n, int m);
void ilist(int32_t* list, int32_t* off, const int32_t* p, int n, int m);            // counting sort of p
void ntlist(int32_t* off, const int32_t* list, const int32_t* rows, int m, int n);  // column counts
void itlist(int32_t* tlist, int32_t* toff, const int32_t* list, const int32_t* rows, int m, int n);  // rows
void iitlist(int32_t* tpos, int32_t* toff, const int32_t* list, const int32_t* rows, int m, int n);  // positions
void ivtlist(int32_t* tval, int32_t* toff, const int32_t* val, const int32_t* list, const int32_t* rows, int m,
             int n);                                                        // values carried by the entries
void i2list(int32_t* pos, const int32_t* list, const int32_t* off, int n);  // pos[2e] = j, pos[2e+1] = row
void iplist(int32_t* q, const int32_t* p, int n);                           // q[p[k]] = k
int i1add(int32_t* out, int32_t* cnt, const int32_t* p, int n);             // first sightings into out

// Unions of ascending lists; iwcopy/iwlist write only values <= limit (row i: i).
int iucopy(int32_t* out, const int32_t* a, const int32_t* b, int na, int nb);
int iwcopy(int32_t* out, const int32_t* a, const int32_t* b, int32_t limit, int na, int nb);
void iulist(int32_t* out, int32_t* ooff, const int32_t* a, const int32_t* aoff, const int32_t* b, const int32_t* boff,
            int n);
void iwlist(int32_t* out, int32_t* ooff, const int32_t* a, const int32_t* aoff, const int32_t* b, const int32_t* boff,
            int n);

// Flags.
void olist(int32_t* flag, const int32_t* list, const int32_t* off, int n);        // flag non-empty rows, entries
int nolist(const int32_t* list, const int32_t* off, const int32_t* flag, int n);  // flagged entries of flagged rows
// The flagged part of a list; out null: the offsets ooff[0 .. n] alone.
void oolist(int32_t* out, int32_t* ooff, const int32_t* list, const int32_t* off, const int32_t* flag, int n);
int iolist(int32_t* out, const int32_t* flag, int n);         // out = every k with flag[k] != 0
void oilist(int32_t* flag, const int32_t* p, int n);          // flag[p[k]] = 1
void oinlist(int32_t* flag, const int32_t* p, int s, int n);  // flag[s p[k]] = 1

// Run coding of an offset array: runs = (R, 0, then R pairs (j, v): from
// position j + 1 on the array holds v).
void mllist(int32_t* runs, const int32_t* off, int n);
void lmlist(int32_t* off, const int32_t* runs, int n);

}  // namespace qv
