// Layouts of the dd1 state vectors of the DM model and their lengths.
//
// Atoms 0..n-1; an orbital code 0 is a one-orbital atom, any other value a
// four-orbital atom (s, z, x, y), counted in atom order by its index m.
// Pairs (i, j), j < i, i outer from 1, j inner from 0; a pair is 00, 01 or
// 11 by the four-orbital atoms it holds; u points from i to j.
//
//   DmPairVector        per pair 1 double, 4 for an 11 pair (q0 axial, q1..q3
//                       the perpendicular block in the frame a, b = a x u)   L
//   DmBlockVector       per atom 10 (packed 4x4) or 1 double                  h
//   DmPairSumVector     per atom 20 (perpendicular, then axial sum) or 2     2h
//   DmAtomAngleVector   per four-orbital atom (cos, sin) of its angle      2 n1
//                       (one change dphi per atom in derivative forms)
//   DmPairAxisVector    per 11 pair a unit vector perpendicular to the bond
//   DmPairBondVector,   per pair 1 double, 2 for an 11 pair                  Lb
//   DmPairWeightVector
//   DmAtomWeightVector  n weights v, then (w, c0, s0) per four-orbital atom
//   DmAtomTargetVector  one target value per atom                             n
// A set of m directions is m vectors one after another; a coordinate
// derivative 3n vectors (index 3 atom + component); a coordinate Hessian the
// packed lower triangle of 3n x 3n.
#pragma once
#include <cstdint>

namespace qv {

struct DmDd1Sizes {
  int n = 0;        // atoms
  int n1 = 0;       // four-orbital atoms
  int n11 = 0;      // pairs of two four-orbital atoms
  int L = 0;        // DmPairVector: n(n-1)/2 + 3 n11
  int Lb = 0;       // DmPairBondVector and DmPairWeightVector: n(n-1)/2 + n11
  int h = 0;        // DmBlockVector: n + 9 n1 (DmPairSumVector 2h)
  int angles = 0;   // DmAtomAngleVector: 2 n1
  int axes = 0;     // DmPairAxisVector: 3 n11
  int weights = 0;  // DmAtomWeightVector: n + 3 n1
};

// The lengths of the dd1 vectors of a molecule; all zero for n <= 0.
DmDd1Sizes dm_dd1_sizes(const int32_t* codes, int n);

}  // namespace qv
