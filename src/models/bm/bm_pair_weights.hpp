// Pair weights of the BM model: bond components o_m = exp(-c (r/R)^p), the
// logistic switch of each atom on its bond-order sum, the coordination
// correction W, and the bond weight with its derivatives by the interatomic
// vector d = R_i - R_j and by the two sums.
#pragma once
#include <cstdint>

namespace qv {

// Entries of one block of the pair-weight record (21 doubles per block;
// three blocks, at 0, 21 and 42, when both elements take three components).
namespace bw {
constexpr int kF = 0;     // value
constexpr int kSi = 1;    // d/ds_i, d/ds_j (b >= 1; 0 when b = 0)
constexpr int kD = 3;     // d/dd x, y, z (a >= 1)
constexpr int kSS = 6;    // (s_i s_i), (s_i s_j), (s_j s_j) (b >= 2)
constexpr int kDSi = 9;   // d2/dd ds_i x, y, z (a, b >= 1)
constexpr int kDSj = 12;  // d2/dd ds_j x, y, z (a, b >= 1)
constexpr int kDD = 15;   // d2/dd dd packed xx, yx, yy, zx, zy, zz (a >= 2)
constexpr int kBlock = 21;
}  // namespace bw

// The pair-weight record of atoms i and j: d = R_i - R_j, orders a (by d)
// and b (by the sums); entries an order does not ask for are left alone.
void bm_bwij(double* out, const double* Ri, const double* Rj, const double* ob, const double* oai, const double* oaj,
             double si, double sj, const int32_t* ni, const int32_t* nj, int a, int b);
// count (1 or 3) bond components, each 1, 4 or 10 doubles by order: value,
// gradient by d, packed second derivatives.
void bm_oij(double* out, const double* Ri, const double* Rj, const double* ob, const double* oai, const double* oaj,
            int count, int order);
// Switch products P = w_i w_j W and Q = w_i w_j W^2 (W = 1 without the
// correction), 1, 4 or 10 doubles by order over (o, s_i, s_j): value, first
// derivatives, then (o,o), (s_i,o), (s_i,s_i), (s_j,o), (s_j,s_i), (s_j,s_j).
void bm_wbij(double* P, double* Q, const double* oai, const double* oaj, int k3i, int k3j, double o, double si,
             double sj, int k, int order);
void bm_wbdd(double* P, double* Q, int order, double o, double si, double sj, int k3i, int k3j, double oi3, double oj3,
             double mu, double nu, double alpha, double beta, double gamma);
// One atom's switch w(x, y) = 1/(1 + exp(alpha (y - gamma x^2) + beta)):
// 1, 3 or 6 doubles (value, x, y, xx, xy, yy).
void bm_wbd(double* out, int order, double x, double y, double alpha, double beta, double gamma);
// The coordination correction W(s_i, s_j), same pattern.
void bm_wdd(double* out, int order, double si, double sj, int k3i, int k3j, double mu, double nu);

}  // namespace qv
