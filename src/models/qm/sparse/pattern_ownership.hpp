// Division of atom-pair patterns among the processes and the patterns that
// span them. The local rules (mi_krrp, mi_p2m, mi_kmpp1) agree across
// processes without messages because every process walks the same global
// pattern in the same order; mi_kmmp, mi_lmp1, mi_kmp1, mi_ok and mi_ok_0
// are collective. Conventions of the pattern builders (pattern_sets.hpp).
#pragma once

#include <cstdint>

namespace qv {

// Owner of every entry of a structurally symmetric sorted pattern from an
// owner per row: pairs of two processes alternate, the first to the higher.
void mi_p2m(int32_t* owner_out, const int32_t* cols, const int32_t* rs, const int32_t* owner, int nproc, int n);
// Entries tagged with process (lower triangle unless full); offsets-always.
int mi_km1p(int32_t* out, int32_t* out_start, const int32_t* cols, const int32_t* owner, const int32_t* rs, int n,
            int process, int full);
// Whole rows owned by process; offsets-always.
int mi_km1np(int32_t* out, int32_t* out_start, const int32_t* cols, const int32_t* rs, const int32_t* owner, int n,
             int process);
// Atom pairs process stores: whole owned rows, or the alternating division
// of the lower triangle; offsets-always.
int mi_krrp(int32_t* out, int32_t* out_start, const int32_t* cols, const int32_t* rs, const int32_t* owner, int n,
            int nproc, int process, int whole_rows);
// In place: the entries process handles under the parity rule.
void mi_kmpp1(int32_t* cols, int32_t* rs, const int32_t* owner, const int32_t* map, int n, int process);
// Per process (table of nproc rows of n + 1 row starts) the entries it
// needs: those touching an atom it holds; count pass with null out.
void mi_kmnp(int32_t* out, int32_t* per_start, const int32_t* cols, const int32_t* rs, const int32_t* holders,
             const int32_t* holder_start, int n, int nproc);
// Split by owner tag into per-process sub-patterns; returns n + 1.
int mi_ipmm(int32_t* out, int32_t* per_start, int32_t* list_start, const int32_t* cols, const int32_t* owner,
            const int32_t* rs, int n, int nproc);
// Pattern of L R (+ X) over all processes, rows built by their owners;
// counts-then-offsets; collective; returns the total.
int mi_kmmp(int32_t* out, int32_t* out_start, const int32_t* colsR, const int32_t* rsR, const int32_t* colsL,
            const int32_t* rsL, const int32_t* colsX, const int32_t* rsX, const int32_t* owner, int scratch, int n);
// Adds to counts[i] the entries of row i of one process's pattern (with
// cols: and of its mirror image), as mi_lmp1 counts them.
void mi_count_rows(int32_t* counts, const int32_t* cols, const int32_t* rs, int n);
// Global row starts of the union of the processes' patterns (with cols:
// mirrors counted); collective; returns the total.
int mi_lmp1(int32_t* global_start, const int32_t* cols, const int32_t* rs, int n);
// Places one process's pattern (and its mirror image) in the global list at
// the rows' cursors, the process as holder of each entry, as mi_kmp1 does.
void mi_place_rows(int32_t* global, int32_t* holder, int32_t* cursor, const int32_t* cols, const int32_t* rs, int n,
                   bool mirror, int process);
// Each global row's entries in ascending column, their holders with them
// (a stable sort: equal columns keep their order).
void mi_sort_rows(int32_t* global, int32_t* holder, const int32_t* global_start, int n);
// The global list (and holder per entry) on every process; collective.
void mi_kmp1(int32_t* global, int32_t* holder, const int32_t* global_start, const int32_t* cols, const int32_t* rs,
             int n, int no_mirror);
// table (nproc x n): 1 where a process's pattern touches an atom; collective.
void mi_ok(int32_t* table, const int32_t* cols, const int32_t* rs, int n);
void mi_ok_0(int32_t* table, const int32_t* cols, const int32_t* rs, int n);

}  // namespace qv
