// The general axial four-index block of two charge distributions on a
// common axis, and the containers that apply a four-index form to every
// degree quadruple of four shell sets.
//
// Four-index arrays over shell sets of highest degrees L1..L4: strides 1,
// c = (L1+1)^2, e = c (L2+1)^2, f = e (L3+1)^2, the quadruple (l1, l2, l3,
// l4) at component positions (l1^2, l2^2, l3^2, l4^2). Symmetry flags: f12 = 0
// when the array is symmetric in its first two indices (the same shell
// sets), f34 likewise for the last two, fp = 0 when it is symmetric under
// exchanging the pairs (1, 2) and (3, 4); a flag != 0 does not use the
// symmetry. The containers do not clear their arrays; the v-container writes
// each visited block and its images.
#pragma once

namespace qv {

// (l1, l2 | l3, l4) on one axis: one value per pair of waves of equal
// frequency of the pairs (1, 2) and (3, 4), for each (m1, m2, m3, m4) with
// m4 outermost; returns the number of values. Clears its block.
int am_vmmmmij(double* out, const double* values, int l1, int l2, int l3, int l4);
// The values of a block: the cos-cos projections.
int am_ummmmij(double* values, const double* B, int l1, int l2, int l3, int l4);

// One-centre array from values (blocks of am_vmmmmi) and back; return the totals.
int am_vlllli(double* A, const double* values, int L1, int L2, int L3, int L4, int f12, int f34, int fp);
int am_ulllli(double* values, const double* A, int L1, int L2, int L3, int L4, int f12, int f34, int fp);
// Two-centre array: blocks of am_vmmmmij (Lmax < 0) or of am_vmmimmj(Lmax,
// flag 0); and back.
int am_vllllij(double* A, const double* values, int L1, int L2, int L3, int L4, int Lmax, int f12, int f34, int fp);
int am_ullllij(double* values, const double* A, int L1, int L2, int L3, int L4, int Lmax, int f12, int f34, int fp);
// Project A, rebuild it in cleared scratch and print
// "L=L1,L2,L3,L4 nu=... rmax=...".
void am_ulllli_test(const double* A, int L1, int L2, int L3, int L4, int f12, int f34, int fp);
void am_ullllij_test(const double* A, int L1, int L2, int L3, int L4, int Lmax, int f12, int f34, int fp);

}  // namespace qv
