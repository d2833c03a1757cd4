// Orbital groups of the hybrid orbitals on the group level: the
// eigenvectors of every group matrix (blocks over GroupOffsets: packed
// group Hamiltonians, m_g x m_g eigenvector blocks by columns, eigenvalue
// vectors), the occupied orbitals chosen by energy with their per-group
// counts, the split of groups without occupied-virtual mixing, the
// localisation inside a group, the assignment of eigenvectors to hybrids
// and the order of the final orbitals. Owner arrays give the process of
// each group; blocks of other processes are cleared (for a sum).
#pragma once

#include <cstdint>

namespace qv {

// Eo, Ev: the sums of the occupied and virtual energies; eo the highest
// occupied, ev the lowest virtual one (hartree).
struct OrbitalEnergySummary {
  double Eo = 0.0, Ev = 0.0, eo = 0.0, ev = 0.0;
};

void qm_eCm(double* const* C, double* const* e, const double* const* Hp, const int32_t* offsets, const int32_t* owner,
            int G);
// flags[p] = 1 for the o lowest of the n energies (ties in sort order).
void qm_oem(int32_t* flags, OrbitalEnergySummary* summary, const double* e, int o, int n);
// counts[g] = the leading occupied flags of group g; -1 (at once) when an
// occupied flag follows a virtual one in a group, else 0.
int qm_nom(int32_t* counts, const int32_t* flags, const int32_t* offsets, int G);
void qm_novm(int32_t* ooff, int32_t* voff, const int32_t* offsets, const int32_t* counts, int G);
// Wholly occupied or wholly virtual groups on several atoms split into one
// group per atom (members and offsets rewritten; offsets needs room for
// one entry per member plus one); returns the new group count.
int qm_no0rm(int32_t* members, int32_t* offsets, const int32_t* counts, const int32_t* atomOffsets, int N, int G);
// Fourth-power localisation of the occupied and of the virtual columns of
// every owned group (128 sweeps at most).
void qm_locCm(double* const* C, const int32_t* offsets, const int32_t* counts, const int32_t* owner, int G,
              double threshold);
// assign[k] = the row (hybrid) of eigenvector k of one m x m block, by
// decreasing squares, each row and column used once.
void qm_icnm(const double* Cg, int32_t* assign, int m);
void qm_iCnm(const double* const* C, int32_t* assign, const int32_t* offsets, const int32_t* owner, int G);
// key[p] = the atom of hybrid members[assign[p]], p < atomOffsets[N].
void qm_krcm(int32_t* key, const int32_t* assign, const int32_t* members, const int32_t* atomOffsets, int N);
// Orbital positions by ascending key, split by the flags; returns the
// number of occupied ones.
int qm_orcm(int32_t* occList, int32_t* virtList, const int32_t* key, const int32_t* flags, int n);
void qm_eCm_print(const double* const* C, const double* const* e, const int32_t* offsets, const int32_t* counts, int G);
void qm_Bn_print(const double* const* blocks, const int32_t* offsets, const int32_t* pairs, int G);

}  // namespace qv
