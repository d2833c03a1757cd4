// Product rule of a weighted point quantity w f and the scatter of its
// nuclear derivatives into molecular gradients (3N, entry 3A + c) and packed
// Hessians (element (R, S), R >= S, at R (R + 1)/2 + S). List-ordered arrays
// run over the point's n listed atoms (ascending): first derivatives 3n,
// second 3n x 3n by rows, of which the scatters read row >= column; all-atom
// arrays run over 3N (3N x 3N by rows). Every kernel adds, except grid_d1.
#pragma once
#include <cstdint>

namespace qv {

// grad[3 A_i + c] += w de[3i + c].
void grid_e1w(double* grad, const int32_t* list, const double* de, int n, double w);
// grad[3 A_i + c] += w de[3i + c] + f dw[3i + c].
void grid_we1(double* grad, const int32_t* list, const double* dw, const double* de, int n, double w, double f);
// Per listed atom the density (g = 0: out[3A + c]) or density and gradient
// (out[12A + 4c + k]) derivatives of its three displacement blocks
// (blocks[24i + 8c + k]); other atoms' entries are not written.
void grid_d1(double* out, const int32_t* list, const double* blocks, int g, int n);
// hess += w scatter(d2e).
void grid_e2w(double* hess, const int32_t* list, const double* d2e, int n, double w);
// hess += w d2e + dw (x) de + de (x) dw + f d2w, list-ordered.
void grid_we2(double* hess, const int32_t* list, const double* d2w, const double* d2e, const double* dw,
              const double* de, double w, double f, int n);
// All-atom weight derivatives dW (3N), d2W (3N x 3N) with list-ordered de, d2e.
void grid_we2n(double* hess, const int32_t* list, const double* d2W, const double* d2e, const double* dW,
               const double* de, double w, double f, int n, int N);
// hess += dw (x) gE + gE (x) dw + f d2w on the listed pairs; gE all-atom.
void grid_w2en(double* hess, const int32_t* list, const double* d2w, const double* dw, const double* gE, int n,
               double f);
// hess += dW (x) gE + gE (x) dW + f d2W over all coordinates.
void grid_w2enn(double* hess, const double* d2W, const double* dW, const double* gE, int N, double f);
// hess += s (P + P^T), P the 3N x 3N matrix whose listed columns are those of
// M (3N x 3n by rows).
void grid_e11w(double* hess, const int32_t* list, const double* M, int n, int N, double s);

}  // namespace qv
