// Angular-momentum label lists of the QM parameter set: which label tuples
// each kind admits and in which order. The order is part of the stored
// format (values sit at their tuple's position). Each generator writes its
// records into list (null: count only) and returns the count; a negative
// argument gives 0 and writes nothing.
#pragma once

#include <cstdint>

namespace qv {

using LabelList = signed char*;

int qm_lga(LabelList list, int n);                   // (l1 l2 l3 l4 L), 5 bytes
int qm_lg20a(LabelList list, int p, int q);
int qm_lg10a(LabelList list, int p, int q);
int qm_lg12a(LabelList list, int p, int q);
int qm_lg11a(LabelList list, int p, int q);
int qm_lha(LabelList list, int n);                   // (l1 .. l6 L1 L2 L3), 9 bytes
int qm_lfb(LabelList list, int a, int b);            // (l1 l2 m), 3 bytes
int qm_lub(LabelList list, int n);                   // (l1 l2 L), 3 bytes
int qm_lu1b(LabelList list, int a, int b);           // (l1 l2 L), 3 bytes
int qm_lgb(LabelList list, int a, int b);            // (l1 l2 l3 l4 L1 L2 m), 7 bytes
int qm_lg10b(LabelList list, int a, int b, int c);
int qm_lg11b(LabelList list, int a, int b, int c, int d);
int qm_lvb(LabelList list, int n);                   // (l1 l2 l3 l4 L1 L2 L3), 7 bytes
int qm_lyb(LabelList list, int a, int b);
int qm_lwb(LabelList list, int a, int b);
int qm_lfc(LabelList list, int a, int b);            // (l1 l2 m1 m2), 4 bytes, m1 signed
int qm_luc(LabelList list, int n);                   // (l1 l2 L m), 4 bytes

// The list slots of the parameter block (0 .. 499): record bytes of a slot,
// and the generator of a slot run on list (arguments from the slot number).
int qm_slot_bytes(int slot);
int qm_slot_list(LabelList list, int slot);

}  // namespace qv
