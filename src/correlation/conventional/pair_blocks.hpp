// The blocks every pair-energy kernel forms from one (mu nu|la i) slice:
// the exchange blocks of its occupied partners and their orbital blocks.
#pragma once

namespace qv {

// K^k(mu, la) = (mu k|la i) = sum_nu (mu nu|la i) C_nu,k for the nk columns
// of Ck, at K[k N^2 + mu + N la]; tmp holds N nk doubles. Z: the slice.
void exchange_blocks(double* K, double* tmp, const double* Z, const double* Ck, int nk, int N);

// G = C1^T K C2 (n1 x n2, column-major) through H (n1 x N): G(p, q) =
// (p k|q i) for an exchange block K^k.
void pair_block(double* G, double* H, const double* C1, const double* K, const double* C2, int n1, int n2, int N);

}  // namespace qv
