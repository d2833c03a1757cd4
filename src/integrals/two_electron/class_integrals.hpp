// Stored four-index integrals by shell-group classes (a shell group: the
// shells of one l on one atom; a class: four shell groups). One VLLLL call
// gives every shell quartet of a class; the quartets are cut out, tested,
// scaled by the coincidence factor and streamed into the integral block
// record (integral_block_record.hpp), in the record's order. Arguments and
// count arrays as the writers of stored_integrals.hpp; no estimate test:
// a block is stored when its largest |value| >= tau, and a record that
// outgrows its plan grows. Collective; each returns the CPU time of
// "Two-Electron Integrals" summed over the processes.
#pragma once
#include <cstdint>

namespace qv {

struct BasisBlock;

// Work shared by atom pairs (pair table over atoms); the class lists of an
// atom pair are built once for all its classes.
double VffffI(const char* record, const BasisBlock* basis, const int32_t* pair_table, int64_t* values,
              int64_t* blocks, double tau, double pair_tau);
// Work shared by pairs of shell groups (pair table over the groups of bfNl);
// one list per class pair, empty classes never computed.
double VffffI_L1(const char* record, const BasisBlock* basis, const int32_t* pair_table, int64_t* values,
                 int64_t* blocks, double tau, double pair_tau);
// The scalar four-component integrals (LL|LL) + 1/4 (SS|LL) + 1/4 (LL|SS)
// + 1/16 (SS|SS) (four_component_quartets.hpp) in the same record and
// order, by atom pairs and by shell-group pairs.
double V4ffffI(const char* record, const BasisBlock* basis, const int32_t* pair_table, int64_t* values, int64_t* blocks,
               double tau, double pair_tau);
double V4ffffI_L1(const char* record, const BasisBlock* basis, const int32_t* pair_table, int64_t* values,
                  int64_t* blocks, double tau, double pair_tau);
// First derivatives by a uniform magnetic field (London orbitals): six
// planes of K values per block (x, y, z carried by the ket pair, then by
// the bra pair), E = 6 (2 Lmax + 1)^4; read with planes = 6. Plans its own
// work over atom pairs from QbbNN estimates (written to estimates_record
// by the master when it is not null); a block is stored when its largest
// |value| exceeds tau. "Magnetic Two-Electron Integrals".
double VffffhI(const char* record, const char* estimates_record, const BasisBlock* basis, int64_t* values,
               int64_t* blocks, double tau);

}  // namespace qv
