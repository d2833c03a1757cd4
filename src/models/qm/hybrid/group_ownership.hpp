// Owners of the orbital groups on the process group and the two atom-pair
// patterns a process needs for its groups: the Hamiltonian blocks from which
// it assembles its own group matrices, and the density blocks it fills
// (every atom pair that shares a group listed exactly once over all
// processes). Groups: GroupOffsets (sizes m_g) and GroupAtomLists (the
// sorted distinct atoms of each group, with offsets); the cost of a group
// is m_g^3. Patterns: rowOffsets (N + 1, first 0) and, when cols is given,
// the column atoms ascending inside each row; with cols null they only
// count.
#pragma once

#include <cstdint>

namespace qv {

// Owner by the majority of the group's atoms; ties settled by the smaller
// load. An empty atom list stops the run.
void qm_pHm(int32_t* groupOwner, const int32_t* atomOwner, const int32_t* atomLists, const int32_t* atomListOffsets,
            const int32_t* groupOffsets, int G, int P);
// Owner by static balance: largest groups first, each to the least loaded.
void qm_p0Hm(int32_t* groupOwner, const int32_t* groupOffsets, int P, int G);
// Row i: the atoms j <= i that share an owned group with i.
void qm_n1_kHm(int32_t* cols, int32_t* rowOffsets, const int32_t* atomLists, const int32_t* atomListOffsets,
               const int32_t* groupOwner, int N, int G);
// Rows of the atoms whose domain this process owns: their group partners,
// a pair split between two processes kept by the parity of its domains.
void qm_n1_kDm(int32_t* cols, int32_t* rowOffsets, const int32_t* atomLists, const int32_t* atomListOffsets,
               const int32_t* domainOfAtom, const int32_t* domainOwner, int N, int G);

}  // namespace qv
