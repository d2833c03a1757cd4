// Gradients of the AM reference one-electron matrices and core energies.
// W is a packed symmetric weight over the basis the matrix was built on,
// full-sum (E = sum over all p, q of W(p,q) M(p,q)); gradient holds 3N
// doubles and is added to (am_Uxqq_1p clears it); moments are x, y, z, xx,
// yy, zz, xy, xz, yz of the charge about the origin (nuclei positive).
#pragma once

#include "models/am/integrals/am_reference.hpp"

namespace qv {

void am_SxDnn_1p(const double* W, double* gradient, const double* coords, const AmEl* atoms, int N, int doubled);
void am_TxDnn_1p(const double* W, double* gradient, const double* coords, const AmEl* atoms, int N, int doubled);
// V of am_Vnn_1p; F0 of am_F0nn_1p with the same allThird and x.
void am_VxDnn_1p(const double* W, double* gradient, const double* coords, const AmEl* atoms, int N, int doubled);
void am_F0xDnn_1p(const double* W, double* gradient, const double* coords, const AmEl* atoms, int allThird, int N,
                  double x, int doubled);
// moments -= W contracted with the moment integrals; the blocks with bra
// atom >= ket atom only unless allBlocks.
void am_SrDnn_1p(const double* W, double* moments, const double* coords, const AmEl* atoms, int N, int doubled,
                 int allBlocks);
// gradient = the pair-repulsion gradient (+ Z_A F with moments and a field);
// moments (when given) = the nuclear moments.
void am_Uxqq_1p(double* gradient, double* moments, const double* coords, const double* field, const AmEl* atoms, int N);
// gradient += the gradient of am_V0qq_1p.
void am_V0xqq_1p(double* gradient, const double* coords, const AmEl* atoms, int N, double x);

}  // namespace qv
