// Augmented-Lagrangian optimisation of a sparse density D = P^2 with
// P^2 + C^2 = I, P and C on the atom pairs of a distance mask:
//   E = tr(H P^2) + mu n_e + (b/2) n_e^2 + tr(U T) + (a/2) tr(T^2),
//   T = I - P^2 - C^2, n_e = Ne - tr(P^2).
// Variables x = (P on the D pattern, C on the D pattern, U on the U pattern,
// mu); gradients in packed form (off-diagonal derivatives doubled).
#pragma once

#include <cstdint>

namespace qv {

// Collective; data on the master. E, the gathered gradients gP, gC (Ld each),
// gU (Lu) and n_e (the mu component) at (xP, xC, xU, mu).
void qm_t_testEDCBU(double a, double b, double* E, double* gP, double* gC, double* gU, double* ne, const double* H,
                    const double* xP, const double* xC, const double* xU, const double* mu, const int32_t* listD,
                    const int32_t* listU, int Ld, int Lu, int N, int Ne);
// Collective; data on the master. The Hessian of E times the direction
// (yP, yC, yU, ymu): hP, hC, hU and dn = -2 tr(Y_P P), its mu component.
void qm_t_testYDCBU(double a, double b, double* hP, double* hC, double* hU, double* dn, const double* H,
                    const double* xP, const double* xC, const double* xU, const double* mu, const double* yP,
                    const double* yC, const double* yU, const double* ymu, const int32_t* listD, const int32_t* listU,
                    int Ld, int Lu, int N, int Ne);
// Collective. D (packed N x N) and the model Fock matrix F; W the mask.
// iters <= 0: the finite-difference check of E, its gradient and Hessian
// products at the start point (D unchanged); else outer steps of iters
// Newton iterations over P and C, multipliers updated between them, and D
// replaced by P^2.
void qm_t_testDCBU(double* D, const double* F, const double* W, int N, int Ne, int iters, int outer);

}  // namespace qv
