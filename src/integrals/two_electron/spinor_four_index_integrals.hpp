// Stored four-index integrals over two-spinor functions (four-component
// Hamiltonian with spin), one record per process in the complex form of the
// integral block record, and the gradient read from it once it holds a
// two-particle density. Every unit is 16 bytes (a complex number, real
// part first).
//
// Layout:
//   header   int64  B      blocks stored by this process
//            int64  V      complex values stored (sum of the block lengths)
//            int32  E      largest possible block in values, 2 (4 Lmax + 2)^4
//            int32  S      shells of the basis (at most 65536)
//            int32 x (S+1) first spinor function of every shell: 2 f(s), the
//                          last 2 N; shell s holds 4l + 2 spinors
//   entries  B of them, no gaps, from byte 28 + 4 S on: one unit of four
//            int32 shell indices l, k, j, i (l <= k, j <= i; the group
//            pair of (l k) up to that of (j i) in the packed order, a
//            group being an atom's shells of one l, and (l k) <= (j i)
//            where the group pairs coincide: k may pass i in their
//            group when l's group precedes j's), then R = 2 ns(i) ns(j) ns(k) ns(l)
//            complex values as V44LLLL gives them with the lists called as
//            (l, k) for its bra and (j, i) for its ket: spinors of i
//            slowest, then j, k, l, and two values per spinor quartet,
//            V1 = (lk|ji) and V2 = (kl|ji) for spinors l, k, j, i of those
//            shells ((pq|rs) = int p*(1) q(1) r12^-1 r*(2) s(2)).
// So a block has 32 times the values of the plain block of its shells: 16
// times the quartets, and for each both orders of the first pair, which
// (pq|rs)* = (qp|sr) does not give from one block alone. A block is stored
// when its largest modulus exceeds tau, scaled by the coincidence factor of
// the plain record (1/2 for i = j, for k = l and for (k, l) = (i, j)).
//
// Tests: tests/integrals/two_electron/spinor_four_index_test.cpp (on 1 to 3
// processes).
#pragma once
#include <cstdint>

namespace qv {

struct BasisBlock;

namespace spinor_block_record {

// Byte offsets of the header fields (as the real form).
inline constexpr int64_t kBlocksAt = 0;
inline constexpr int64_t kValuesAt = 8;
inline constexpr int64_t kLargestAt = 16;
inline constexpr int64_t kShellsAt = 20;
inline constexpr int64_t kTableAt = 24;
inline constexpr int64_t header_bytes(int64_t shells) { return kTableAt + 4 * (shells + 1); }
inline constexpr int64_t kUnitBytes = 16;
// Values per spinor quartet (V1, V2) and per plain quartet.
inline constexpr int kPerQuartet = 2;
inline constexpr int kPerPlainQuartet = 32;

// E of a basis: 2 (4 Lmax + 2)^4.
int64_t largest_block(const BasisBlock* basis);

}  // namespace spinor_block_record

// Writes this process's record over the shell-group pair table (bfNl groups,
// Nbbbb plan): every canonical quartet of the groups it owns, blocks kept
// when their largest modulus exceeds tau. values, blocks: on entry the
// planned plain counts (the record is reserved for 32 complex values per
// planned value and grows past that as needed); on return entry p (on the
// master) the complex values and blocks process p stored, the last entry
// the total. Collective; returns the reading of "Two-Electron Integrals".
double V44ffffI(const char* record, const BasisBlock* basis, const int32_t* pair_table, int64_t* values,
                int64_t* blocks, double tau, double pair_tau);

// Adds to the master's gradient (3 A doubles, hartree/bohr) the derivative
// of Re sum f Gamma V over this record's blocks, the record holding Gamma
// in V44ffffI's layout without the coincidence factor f. A basis with
// l = 9 shells (Boys order 41) is refused at entry with one line.
// Collective; the gradient is untouched off the master.
void V44ffffxDI(const char* record, const BasisBlock* basis, double* gradient, double tau);

}  // namespace qv
