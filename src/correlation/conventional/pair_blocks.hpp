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

// The occupied columns of the Lagrangian and the slice's two-particle density
// from the nk AO-side amplitude densities T^k (N x N each, in the layout of K):
// Y(mu, k) += 2 sum (mu nu|la i) T^k(nu, la) over the slice Z (Y: the N x nk
// columns of Ck's orbitals); Gam(mu nu|la) += 1/2 [T^k(mu, la) C_nu,k +
// C_mu,k T^k(nu, la)], the slice's layout. tmp: N nk + N^2 doubles.
void occupied_terms(double* Y, double* Gam, const double* Z, const double* K, const double* Ck, double* tmp, int nk,
                    int N);

}  // namespace qv
