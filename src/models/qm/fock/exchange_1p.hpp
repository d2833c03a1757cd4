// Single-process exchange-like (K) contractions of the QM model over the
// streams of coulomb_1p.hpp, with the factor f = -x/2 (qm_FK01_1p takes f
// itself), and the K density products. Mixed matrices in full form only.
#pragma once

#include <cstdint>

namespace qv {

int qm_FK0_1p(double* F, const double* D, const double* R, const int32_t* off, int N, int option, double x);
int qm_FK1_1p(double* F, const double* D, const double* R1, const int32_t* off, int N, double x);
int qm_FK_1p(double* F, const double* D, const double* R, const int32_t* off, int N, int option, double x, int term1);
int qm_FK10_1p(double* G, const double* D, const double* R10, const int32_t* off, int N, double x);
int qm_FK01_1p(double* F, const double* M, const double* R10, const int32_t* off, int N, double f);
int qm_DK0_1p(const double* D, const double* D2, double* P, const int32_t* off, int N, int option, double x);
int qm_DK1_1p(const double* D, double* P1, const int32_t* off, int N, double x);
void qm_DK_1p(const double* D, double* P, const int32_t* off, int N, int option, int term1, double x);
int qm_DK10_1p(const double* M, const double* D, double* P10, const int32_t* off, int N, double x);

}  // namespace qv
