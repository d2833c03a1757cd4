// The closed-shell doubles density blocks carried back towards the basis
// functions, and the orbital Lagrangian Y(mu, p) of the response (the
// master's n x n record, column p for orbital p). Slices as in
// doubles_records.hpp; half-transformed integrals as second_quarter.hpp
// writes them: H(mu, la, k; i) = (mu k|la i), W(<mu nu>, k; i) = (mu nu|k i),
// Q(<mu nu>, la; i) = (mu nu|la i); <mu nu> packed at packed_index.
//   Pvvooc   B(mu, nu, j; i) = C_v D_vovo[j;i] C_v^T + C_o D_oooo[j;i] C_o^T,
//            B2(<mu nu>, j; i) = (C_v D_vvoo[j;i]^T C_v^T)(mu, nu) for mu <= nu;
//            Y_o(la, l) = sum (kj|la i) D_oooo(k, l, j; i),
//            Y_v(la, b) = sum (aj|la i) D_vovo(a, b, j; i) + sum (la b'|j i) D_vvoo(a', b', j; i) [a' = b],
//            written over Y's columns 0 .. nc + no + nv - 1 (core columns zero)
//   Pnnooc   Z(<mu nu>, la; i) = 1/2 sum_k (B(mu, la, k; i) C_o(nu, k) + C_o(mu, k) B(nu, la, k; i))
//            + sum_k B2(<mu nu>, k; i) C_o(la, k), in the (nn|n o) layout
//   YRnnnoc  Y_o(mu, k) += sum (mu nu|la i) B(nu, la, k; i) + sum_{mu nu} (mu nu|la i) B2(mu nu, k; i)
//            (B2 taken as symmetric), onto the occupied columns of Y
//   Pvvvvc   Bnvnv(mu, nu, b; a) = sum_cd C_v(mu, c) D_vvvv(c, d, b; a) C_v(nu, d) over the virtual
//            slices a; Y_v(la, d) += 2 sum (cb|la a) D_vvvv(c, d, b; a) on the virtual columns
//            (from column first), H(mu, la, b; a) = (mu b|la a)
//   YR1vvooc Y1_v(mu, a) = sum (mu j|la i) C1_v(la, b) D_vovo(a, b, j; i)
//            + sum (mu nu|j i) C1_v(nu, b) D_vvoo(a, b, j; i), replacing Y1's virtual columns
//   YR1vvvvc Y1_v(mu, c) += 2 sum_bd W(mu, d, b) D_vvvv(c, d, b; a), W(mu, d, b) = 2 sum_la
//            (mu b|la a) C1_v(la, d) + sum_nu (mu nu|d a) C1_v(nu, b), (mu nu|d a) as [<mu nu>, d]
// Null names skip the (oo|oo) and the (vv|oo) parts of Pvvooc. Collective;
// only the master writes Y. Test: tests/correlation/conventional/density_back_transform_test.cpp.
#pragma once

namespace qv {

void Pvvooc(const char* Dvovo, const char* Dvvoo, const char* Doooo, const char* Bnono, const char* Bnnoo,
            const char* Hnono, const char* Wnnoo, const char* C, const char* Y, int n, int nc, int no, int nv);
void Pnnooc(const char* Bnono, const char* Bnnoo, const char* Z, const char* C, int n, int nc, int no);
void YRnnnoc(const char* Bnono, const char* Bnnoo, const char* Q, const char* Y, int n, int nc, int no);
void Pvvvvc(const char* Dvvvv, const char* Bnvnv, const char* Hnvnv, const char* C, const char* Y, int n, int first,
            int nv);
void YR1vvooc(const char* Dvovo, const char* Dvvoo, const char* Hnono, const char* Wnnoo, const char* C1,
              const char* Y1, int n, int nc, int no, int nv);
void YR1vvvvc(const char* Dvvvv, const char* Hnvnv, const char* Wnnvv, const char* C1, const char* Y1, int n,
              int first, int nv);

}  // namespace qv
