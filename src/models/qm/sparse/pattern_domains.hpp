// Patterns between atoms and domains, group unions, the entries of two
// factors a product needs, and the block filters by size. A domain holds
// the atoms atoms[domain_start[d]] .. in list order; domain[a] is the
// domain of atom a. Local to one process.
#pragma once

#include <cstdint>

namespace qv {

// Offset of each atom inside its domain and the domain offsets.
void mi_nrc(int32_t* atom_offset, int32_t* domain_offset, const int32_t* offsets, const int32_t* atoms,
            const int32_t* domain_start, int n_atoms, int n_domains);
// List i mapped to the sorted unique groups (group g spans positions
// group_offsets[g] .. group_offsets[g+1]-1) of its members.
void mi_nrcm(int32_t* out, int32_t* out_start, const int32_t* lists, const int32_t* list_start,
             const int32_t* group_offsets, int n_groups, int n_lists);
// Domain pattern of an atom pattern; counts-then-offsets; returns the total.
int mi_kccrr(int32_t* out, int32_t* out_start, const int32_t* cols, const int32_t* rs, const int32_t* atoms,
             const int32_t* domain_start, const int32_t* domain, int n_atoms, int n_domains);
// Atom pattern of a domain pattern (inside a domain only j <= i without the
// full flag); offsets-always; returns the total.
int mi_krrcc(int32_t* out, int32_t* out_start, const int32_t* dcols, const int32_t* drs, const int32_t* atoms,
             const int32_t* domain_start, const int32_t* domain, int n_atoms, int n_domains, int full);
// Row i = the rows of B that share a column with row i of A; offsets-always.
void mi_kmcr(int32_t* out, int32_t* out_start, const int32_t* colsA, const int32_t* rsA, const int32_t* colsB,
             const int32_t* rsB, int n_cols_B, int n_rows_B, int n_rows_A);
// Row g = the sorted unique union of the rows of the items of group g.
void mi_krcp(int32_t* out, int32_t* out_start, const int32_t* cols, const int32_t* rs, const int32_t* group,
             int scratch, int n_items, int n_groups);
// Entries of R and L that C = L R needs: one arena block starting at the
// returned kept R row starts (the caller frees it) holding, as the outputs
// point: kept R cols, L cols, R tags, L tags, R row starts, L row starts.
int32_t* mi_imulmm(int32_t** keptRcols, int32_t** keptLcols, int32_t** keptRtags, int32_t** keptLtags,
                   int32_t** keptRrs, int32_t** keptLrs, const int32_t* Rcols, const int32_t* Lcols,
                   const int32_t* Rtags, const int32_t* Ltags, const int32_t* Rrs, const int32_t* Lrs,
                   const int32_t* Ccols, const int32_t* Crs, int n);
// Blocks kept when larger than the threshold by measure 1 (largest row
// norm), 2 (Frobenius) or other (largest element); diagonal entries always
// kept unless diagonal_flag; may run in place; returns the doubles kept.
int mi_kmz(double** out_table, double** in_table, const int32_t* co, const int32_t* ro, int32_t* out_cols,
           const int32_t* in_cols, double threshold, int32_t* out_rs, const int32_t* in_rs, int diagonal_flag, int n,
           int measure);
// The parts of blocks not larger than the threshold zeroed in place.
void mi_amz(double** table, const int32_t* co, const int32_t* ro, const int32_t* cols, const int32_t* rs,
            int diagonal_flag, double threshold, int n, int measure);
}  // namespace qv
