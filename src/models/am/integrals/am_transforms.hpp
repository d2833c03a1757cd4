// Basis transformations of the AM reference arrays and the back-propagation
// of weights through them. C, C' and GC are n x n, first index fastest,
// C(i, p) mapping untransformed i to transformed p; P, G packed symmetric;
// V, W, G4 pair-packed four-index arrays (am_two_electron.hpp). Weights are
// full-sum (the energy is the sum over all elements of weight x array).
#pragma once

namespace qv {

// P = C^T P C.
void am_Vcc(double* P, const double* C, int n);
// V = (C^T x C^T x C^T x C^T) V.
void am_Vcccc(double* V, const double* C, int n);
// V as am_Vcccc; W = the derivative of the transformed array when C changes
// by Cd and V by W.
void am_Vccccx(double* V, double* W, const double* C, const double* Cd, int n);
// GC += 2 P C G; G = C G C^T (the weight with respect to P).
void am_Dcc(double* G, const double* P, const double* C, double* GC, int n);
// GC += d/dC of sum G4 x transformed V; G4 = (C x C x C x C) G4.
void am_Dcccc(double* G4, double* V, const double* C, double* GC, int n);

}  // namespace qv
