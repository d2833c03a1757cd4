// The atomic stage of the dd1 map: every atom's block P (and, for a
// four-orbital atom, its mixing angle) solved from its pair sums, with the
// forward and adjoint products of the solve, and the derived blocks C (the
// pair sums with the axial part weighted by the angle) with their forms.
// Layouts in dm_dd1_vectors.hpp; k vectors follow each other at the stride
// of one whole vector (pair sums 2h, blocks h, angles n1). Gradients on
// blocks are in the trace convention.
#pragma once
#include <cstdint>

namespace qv {

// Solves every atom (angles in: start, out: solution); a four-orbital atom
// that does not converge within maxit stops the run with its angle.
void dm_add1(double* ang, double* P, const double* S, const double* tau, const double* W, const int32_t* codes,
             double tol, int n, int maxit);
// dang (k n1) and, when dP is given, dP (k h): the changes of the solution
// along k pair-sum directions dS.
void dm_axdd1(double* dang, double* dP, const double* dS, const double* ang, const double* P, const double* S,
              const double* W, const int32_t* codes, int n, int k);
// gS (k pair-sum vectors) += the adjoint products of k angle gradients gang
// and block gradients gP.
void dm_aydd1(double* gS, const double* gang, const double* gP, const double* ang, const double* P, const double* S,
              const double* W, const int32_t* codes, int n, int k);
// oS (k pair-sum vectors) += the derivatives of the one-vector adjoint
// product of gang and gP along k pair-sum directions dS, the angles and
// blocks following the solve.
void dm_ayxdd1(double* oS, const double* dS, const double* gang, const double* gP, const double* ang, const double* P,
               const double* S, const double* W, const int32_t* codes, int n, int k);
// Check: dm_ayxdd1 against central differences (2^-16) of the one-vector
// adjoint product at re-solved atoms; k < 1 takes every unit direction.
void dm_ayxdd1_test(const double* dS, const double* gang, const double* gP, const double* ang, const double* P,
                    const double* S, const double* tau, const double* W, const int32_t* codes, int n, int k);
// C = A0 + s(phi) A1 for a four-orbital atom, the pair sum of a one-orbital one.
void dm_ddc1(double* C, const double* S, const double* ang, const int32_t* codes, int n);
// dC of the pair-sum change dS and the angle change dang (overwritten).
void dm_ddcx1(double* dC, const double* dS, const double* dang, const double* S, const double* ang,
              const int32_t* codes, int n);
// gS += and gang += the adjoint of dm_ddcx1 for the derived-block gradient G.
void dm_ddcy1(double* gS, double* gang, const double* G, const double* S, const double* ang, const int32_t* codes,
              int n);
// The derivative of dm_ddcy1 along (dS, dang) at fixed G, added.
void dm_ddcyx1(double* oS, double* oang, const double* dS, const double* dang, const double* G, const double* S,
               const double* ang, const int32_t* codes, int n);

}  // namespace qv
