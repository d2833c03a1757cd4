// Per-atom sums of the BM model and the derivative bookkeeping every term
// shares.
//
// Sums over the neighbours j of atom i: s (bond orders), so (bond weights),
// sa (their pi parts, three-component pairs), sb (beta w, beta = eb[5] eb[0]),
// sc (w^pi times the neighbour's excess u = so - k3 - sn), s8 (w^8).
// Sensitivities gX[k] = dE/dX_k; with a Hessian, dX (3n x n, element
// (3m + c) n + k = dX_k/dR_mc, total) and the mixed accumulators hX (same
// layout), from which bm_hsum assembles dX hX^T + hX dX^T.
// Pairs run with i = 1 .. n-1 outside, j < i inside, atom j first: a and b
// mark derivatives by s_j and s_i, R by R_j (those by R_i are the negatives).
#pragma once
#include <cstdint>

#include "models/bm/bm_data.hpp"

namespace qv {

// One pair quantity with its derivatives.
struct BmPairQ {
  double v, a, b, R[3], aa, ab, bb, Ra[3], Rb[3], RR[6];
};

// Full bond weight w and, for a three-component pair, its pi part of the
// pair (j, i) at orders (coordinates, sums); returns whether the pair has
// three components (pi is zero otherwise).
bool bm_pairw(BmPairQ* w, BmPairQ* pi, const double* R, const int32_t* el, const BmData* B, const double* s, int j,
              int i, int a, int b);
// Bond order (sum of the components) of the pair (j, i): value, gradient
// and packed Hessian by R_j, by order.
void bm_pairo(double* o, const double* R, const int32_t* el, const BmData* B, int j, int i, int order);

// Staircase: out[0..order] at x for an atom with the element's ea and n
// rows; mode < 0 F, mode 0 sn = (k2 - k3)/2 + F, mode > 0 x - (k2 + k3)/2 - F.
void bm_fasi(double* out, const double* ea, const int32_t* nrow, int mode, int order, double x);
// The same with reference 0 and exponent a.
void bm_fas(double* out, int order, double x, double a);

void bm_sb(double* s, double* ds, const double* R, const int32_t* el, const BmData* B, int n);
void bm_sbx(double* g, const double* gs, const double* R, const int32_t* el, const BmData* B, int n);
void bm_sbxx(double* H, const double* gs, const double* R, const int32_t* el, const BmData* B, int n);

void bm_sbo(double* so, double* sa, double* dso, double* dsa, const double* s, const double* ds, const double* R,
            const int32_t* el, const BmData* B, int n);
void bm_sbox(double* g, double* gs, const double* gso, const double* gsa, const double* s, const double* R,
             const int32_t* el, const BmData* B, int n);
void bm_sboxx(double* H, double* hs, const double* gso, const double* gsa, const double* s, const double* ds,
              const double* R, const int32_t* el, const BmData* B, int n);

void bm_sbc(double* sb, double* sc, double* dsb, double* dsc, const double* so, const double* s, const double* dso,
            const double* ds, const double* R, const int32_t* el, const BmData* B, int n);
void bm_sbcx(double* g, double* gso, double* gs, const double* gsb, const double* gsc, const double* so,
             const double* s, const double* R, const int32_t* el, const BmData* B, int n);
void bm_sbcxx(double* H, double* hso, double* hs, const double* gsb, const double* gsc, const double* so,
              const double* s, const double* dso, const double* ds, const double* R, const int32_t* el, const BmData* B,
              int n);

void bm_sb8(double* s8, double* ds8, const double* s, const double* ds, const double* R, const int32_t* el,
            const BmData* B, int n);
void bm_sb8x(double* g, double* gs, const double* gs8, const double* s, const double* R, const int32_t* el,
             const BmData* B, int n);
void bm_sb8xx(double* H, double* hs, const double* gs8, const double* s, const double* ds, const double* R,
              const int32_t* el, const BmData* B, int n);

// The raw blocks (one or three components) of the pair-weight record of the
// pair (j, i); returns their count.
int bm_pairblocks(BmPairQ* c, const double* R, const int32_t* el, const BmData* B, const double* s, int j, int i, int a,
                  int b);
// lambda x + mu y.
BmPairQ bm_combine(double lambda, const BmPairQ& x, double mu, const BmPairQ& y);
// N's second-derivative parts += those of f(w): f1 w'' + f2 w' w'^T.
void bm_chain_node(BmPairQ* N, double f1, double f2, const BmPairQ& w);
// The Hessian rule for a pair node N reading s_j and s_i: its block into H,
// its mixed slopes into hs and the half terms through ds.
void bm_pair_node(double* H, double* hs, int n, int j, int i, const BmPairQ& N, const double* ds);

// Bookkeeping helpers over the 3n x n matrices and the packed Hessian.
// X[:, k] += f Y[:, l].
void bm_col_axpy(double* X, int n, int k, double f, const double* Y, int l);
// Column k: += v in the rows of atom j, -= v in those of atom i.
void bm_col_pair(double* X, int n, int k, int j, int i, const double* v);
// A pair block: f B (symmetric, six doubles) to the diagonal blocks of j
// and i, -f B to their off-diagonal block.
void bm_hadd_pair(double* H, int j, int i, const double* B6, double f);
// A full block M[3 c2 + c1] between atoms p (c1) and q (c2), p != q.
void bm_hadd_full(double* H, int p, int q, const double* M);
// g: += f v at atom j, -= f v at atom i.
void bm_gadd_pair(double* g, int j, int i, const double* v, double f);
// H_ab += sum_k D_ak T_bk + T_ak D_bk, a >= b.
void bm_hsum(double* H, int n, const double* D, const double* T);

}  // namespace qv
