// Sparsity patterns over atoms (or domains), local to one process: a
// pattern is a column list and n + 1 row starts (row i holds entries
// row_start[i] .. row_start[i+1]-1). Sorted: ascending columns in a row.
// Two-pass builders count with a null out list and fill with one of the
// counted size; "offsets-always" writes the row starts in both passes.
// Tags are int32 per entry (an index in another pattern, an owner). No
// messages.
#pragma once

#include <cstdint>

namespace qv {

// Row i = union (flag != 0) or intersection of the sorted rows i of A and B;
// offsets-always; returns the total.
int mi_km2(int32_t* out, int32_t* out_start, const int32_t* colsA, const int32_t* colsB, const int32_t* rsA,
           const int32_t* rsB, int n, int union_flag);
// Entries of A not in B / in B (mirror: (i, e) also found as (e, i) of B);
// keep A's order; offsets-always (out_start may be null); return the total.
int mi_k0mm2(int32_t* out, int32_t* out_start, const int32_t* colsA, const int32_t* colsB, const int32_t* rsA,
             const int32_t* rsB, int n, int mirror);
int mi_k1mm2(int32_t* out, int32_t* out_start, const int32_t* colsA, const int32_t* colsB, const int32_t* rsA,
             const int32_t* rsB, int n, int mirror);
// Tag of the same entry in B for every entry of A, -1 when B lacks it.
void mi_pkm2(int32_t* tags, const int32_t* colsA, const int32_t* rsA, const int32_t* tagsB, const int32_t* colsB,
             const int32_t* rsB, int n);
// Tag of entry (map[i], map[c]) of B for every entry (i, c) of A; nB the
// column range of B.
void mi_kpcc(int32_t* tags, const int32_t* colsA, const int32_t* rsA, const int32_t* tagsB, const int32_t* colsB,
             const int32_t* rsB, const int32_t* map, int n, int nB);
// Every entry gets the tag of its row / of its column.
void mi_pm1(int32_t* tags, const int32_t* rs, const int32_t* row_tag, int n);
void mi_p1m(int32_t* tags, const int32_t* cols, const int32_t* rs, const int32_t* col_tag, int n);
// The pattern as an n x n grid of tags, "%3d" or three blanks.
void mi_kp_print(const int32_t* tags, const int32_t* cols, const int32_t* rs, int n);
// Row i appended at list[cursor[i]], cursor[i] advanced.
void mi_kadd(int32_t* list, int32_t* cursor, const int32_t* cols, const int32_t* rs, int n);
// Every row sorted ascending in place.
void mi_kord(int32_t* cols, const int32_t* rs, int n);
// Symmetrised in place (sorted rows): row i | column i; without the full
// flag only the lower triangle is kept. cols needs room for twice the
// entries (full) or the entries.
void mi_ku(int32_t* cols, int32_t* rs, int n, int full);
// Transposed in place, tags carried along.
void mi_kvt(int32_t* cols, int32_t* tags, int32_t* rs, int n);

}  // namespace qv
