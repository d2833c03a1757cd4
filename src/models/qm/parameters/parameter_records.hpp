// The QM parameter set in the record store: the input step, the block's
// record, the control record of the "scf" group, and the built-in element
// tables.
#pragma once

#include <cstddef>
#include <cstdint>

#include "models/qm/parameters/records.hpp"

namespace qv {

// Byte offsets of "qmctrl" (qm_rec::QmControl), for code that fills a byte buffer of it.
namespace qmc {
using qm_rec::QmControl;
constexpr int kBytes = sizeof(QmControl);
constexpr int kConvergence = offsetof(QmControl, convergence);  // double[2]
constexpr int kCut = offsetof(QmControl, cut);                  // double[2]
constexpr int kDistance = offsetof(QmControl, distance);        // double[2]
constexpr int kPenalty = offsetof(QmControl, penalty);          // double[5]
constexpr int kBond = offsetof(QmControl, bond);                // double[2]
constexpr int kAmix = offsetof(QmControl, amix);                // double[2]
constexpr int kOption = offsetof(QmControl, option);            // int32[2]
constexpr int kIterations = offsetof(QmControl, iterations);    // int32[2]
constexpr int kNf = offsetof(QmControl, nf);
constexpr int kNb = offsetof(QmControl, nb);
constexpr int kNmax = offsetof(QmControl, nmax);
constexpr int kIjmix = offsetof(QmControl, ijmix);  // int32[4]
constexpr int kRestrict = offsetof(QmControl, restricted);
constexpr int kDirect = offsetof(QmControl, direct);
constexpr int kMc = offsetof(QmControl, mc);
constexpr int kPrint = offsetof(QmControl, print);
}  // namespace qmc

// Reads the "$qmdata" group of path (empty: standard input) into the record
// named record, and, when control is not null, the "scf" group of the input
// deck into the record control. Master only; returns 0.
int inpqm(const char* path, const char* record, const char* control, int echo);
// Writes the block as record name (master only).
void qm_pwrite(const char* block, const char* name);
// Every process together: a new arena block holding the record's block,
// its pointers set, in *block.
void qm_pread(char** block, const char* name);
// The defaults, then the "scf" group of standard input, into the 184 bytes
// at control; 0, or -1 when the group reader refused the group.
int qm_inc(char* control);
// Entries 0 .. n of the default highest valence l and of the valence
// electron count by element number (n + 1 int32; nothing when n < 0).
void qm_L0(int32_t* array, int n);
void qm_ne0(int32_t* array, int n);
// The "rb" completion over n types: every entry not >= 0 becomes the mean
// of its two "ra" values when both are positive, else 0.
void qm_irba(char* rb, const char* ra, int n);

}  // namespace qv
