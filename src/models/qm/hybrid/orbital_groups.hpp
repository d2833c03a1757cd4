// The orbital groups of the hybrid orbitals on one process: a coupling
// table of every hybrid's strongest partners on other atoms (above a * the
// strongest and above b), clusters grown breadth-first from the most
// strongly coupled hybrids, clusters on the same atoms merged, and the
// occupation check that splits wholly occupied or wholly virtual groups
// spread over several atoms (repeated once). Hybrids are numbered through
// AtomOffsets; groups are a member list (ascending inside a group) with
// GroupOffsets.
#pragma once

#include <cstdint>

namespace qv {

// Ht: the packed Hamiltonian in the hybrid basis. table: n rows of Nc
// partners (strongest first; -1 after the last when fewer, then 0); order:
// the hybrids by decreasing strongest coupling. flag 0: |h|, else the level
// shift h^2 / (|D| + sqrt(D^2 + h^2)) of the two-level problem.
void qm_iHaa_1p(const double* Ht, int32_t* table, int32_t* order, const int32_t* offsets, int flag, int Nc, double a,
                double b, int N);
// The same from a sparse block matrix over atoms (block pointers Ht per
// stored block, column atoms cols, row pointers rows; block (i, k) holds
// n_i x n_k by rows), each process filling the rows of the atoms it owns;
// partners are sought among the stored blocks. Collective: table and order
// complete on every process (ties among equal strengths may order
// differently from qm_iHaa_1p).
void qm_n1_iHaa(const double* const* Ht, int32_t* table, int32_t* order, const int32_t* offsets, const int32_t* cols,
                const int32_t* rows, double a, double b, const int32_t* owner, int flag, int Nc, int N);
// Clusters of n hybrids; returns their number.
int qm_nHaa(int32_t* members, int32_t* groupOffsets, const int32_t* table, const int32_t* order, int Nc, int n);
// Two lists, each given by the address of its start (its end the next
// start): shorter first, then from the last element back, smaller first.
int qm_nr_cmp(const int32_t* const* a, const int32_t* const* b);
void qm_nr_sort(int32_t* perm, const int32_t* lists, const int32_t* listOffsets, int G);
// New list g = old list perm[g], offsets rebuilt.
void qm_nr_ord(int32_t* lists, int32_t* listOffsets, const int32_t* perm, int G);
// Consecutive groups with equal atom lists merged; returns the new count.
int qm_nr_u(int32_t* atomLists, int32_t* atomOffsets, int32_t* members, int32_t* memberOffsets, int G);
// C' H C, the table and the clusters; returns the cluster count.
int qm_kHaa_1p(int32_t* members, int32_t* groupOffsets, const double* H, const double* const* C, const int32_t* offsets,
               int flag, double a, double b, int Nc, int N);
// The groups and their occupied counts for nocc occupied orbitals (members
// n, groupOffsets and counts n + 1 entries of room); returns the count.
// An occupied orbital above a virtual one in a group, and a split needed a
// second time, stop with one line naming the group.
int qm_kca_1p(int32_t* members, int32_t* groupOffsets, int32_t* counts, const int32_t* offsets, const double* H,
              const double* const* C, double a, double b, int flag, int Nc, int N, int nocc, int print);

}  // namespace qv
