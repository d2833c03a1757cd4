// Atomic multipoles from a density fit in the Coulomb metric with a penalty
// on the non-spherical functions of each atom (print key AFIT).
#pragma once
#include <cstdint>

namespace qv {

// Over the penalty weights 0, 2^-16 .. 2^8: the fit quality and the atoms'
// charges and multipole sizes. A, v, Q, q, labels: the records of fit_Dnn
// ("fit_A" [V, S], "fit_v", "fit_Q", "fit_q", "fit_l"); n fit functions; x
// the Coulomb self-energy 1/2 (rho|rho); select != 0 penalises with V, 0 with
// S (collective).
void atfit(const char* A, const char* v, const char* Q, const char* q, const char* labels, int n, double x,
           int select);
// P += w (the block of M between non-s functions of one atom), packed.
void atfitVnn(double* P, const double* M, const int32_t* labels, int n, double w);
// Prints the table (atoms rows of (L + 1)^2) and the total charge.
void atfitpl(const double* table, int L, int atoms);
// Largest l (at least 0) and atom count (at least 1) of the labels.
void atfitLm(int* L, int* atoms, const int32_t* labels, int n);
// table: nuclear charges at (0, 0) minus c_i q_i at each function's component.
void atfitXn(double* table, const double* c, const double* q, const double* charges, const int32_t* labels, int L,
             int atoms, int n);

}  // namespace qv
