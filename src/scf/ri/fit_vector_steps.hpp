// Dense steps of the fitted-density models on fit vectors (k vectors of n
// values one after another, alpha first) and the Coulomb parts of the
// fitted-density gradient intermediates. Master only unless marked.
#pragma once

namespace qv {

// out (packed b x b) element (r, s), s <= r, = X_s . Y_r for the b vectors
// of length a in records X and Y.
void riVmDm(const char* out, const char* X, const char* Y, int a, int b);
// d_s = V b_s (V slot 0 of the metric record, the inverse metric or its
// factor, which solves for V^-1 b; b in the projection record;
// k = 1: the beta outputs copy the alpha ones); writes d_a, d_b, the total
// d_a + d_b over the projection record and, when energy is given,
// *energy = (b_a + b_b) . (d_a + d_b) / 2.
void ri_dJ(const char* metric, const char* alpha, const char* beta, const char* projection, double* energy, int n,
           int k);
// w_s = u + V w_s for the vectors of the alpha and beta records (u the
// common record; k = 1: beta gets the alpha result); with a pair record,
// the pair (V w_a, V w_b) is written there at byte 8 n.
void ri_vJ(const char* metric, const char* alpha, const char* beta, const char* common, const char* pair, int n,
           int k);
// Collective. P (MoFitRecord, b rows of M per owned orbital) gains x d4 in
// row k of block k < K (add_p: added to the blocks there; else allocated
// and written); the master's two-index record T (packed M; add_t: added to)
// gains -(x/4) d2 d2^T - (x/2) [(d4 - d2) d3^T + d3 (d4 - d2)^T].
void riDJmoo_df(const char* P, const char* T, const char* d2, const char* d3, const char* d4, int K, double x, int b,
                int M, int add_t, int add_p);

}  // namespace qv
