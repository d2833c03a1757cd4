// The couplings of one determinant (alpha rank ra, beta rank rb) of the
// complete layout under the active-space Hamiltonian
//   H = sum_pq h_pq E_pq + 1/2 sum_pqrs (pq|rs) (E_pq E_rs - delta_qr E_ps),
// in five classes: alpha and beta one-electron, alpha-alpha and beta-beta
// (a+c a+d a_a a_b with the antisymmetrised (cb|da) - (ca|db)), alpha-beta
// (ca|db). add(J, value) receives H_JI for every connected J, J = I
// included, each class once; the sum over all of them is H c for unit c.
#pragma once
#include <cstdint>

#include "correlation/fci/full_space_strings.hpp"

namespace qv::fci {

// h: n x n, V: n^4 as full_one_electron / full_two_electron give them.
template <class Add>
inline void walk_couplings(const SpinStrings& A, const SpinStrings& B, const double* h, const double* V, int32_t ra,
                           int32_t rb, Add&& add) {
  const int64_t n = A.n, n2 = n * n, n3 = n2 * n, NA = A.count;
  const auto v = [&](int c, int a, int d, int b) { return V[c * n3 + a * n2 + d * n + b]; };
  for (int64_t k = A.single_at[ra]; k < A.single_at[ra + 1]; ++k) {
    const Single& s = A.singles[k];
    add(rb * NA + s.to, s.sign * h[s.p * n + s.q]);
  }
  for (int64_t k = B.single_at[rb]; k < B.single_at[rb + 1]; ++k) {
    const Single& s = B.singles[k];
    add(s.to * NA + ra, s.sign * h[s.p * n + s.q]);
  }
  for (int64_t k = A.double_at[ra]; k < A.double_at[ra + 1]; ++k) {
    const Double& x = A.doubles[k];
    add(rb * NA + x.to, x.sign * (v(x.c, x.b, x.d, x.a) - v(x.c, x.a, x.d, x.b)));
  }
  for (int64_t k = B.double_at[rb]; k < B.double_at[rb + 1]; ++k) {
    const Double& x = B.doubles[k];
    add(x.to * NA + ra, x.sign * (v(x.c, x.b, x.d, x.a) - v(x.c, x.a, x.d, x.b)));
  }
  for (int64_t kb = B.single_at[rb]; kb < B.single_at[rb + 1]; ++kb) {
    const Single& sb = B.singles[kb];
    const double* row = V + sb.p * n + sb.q;
    const int64_t Jb = sb.to * NA;
    for (int64_t ka = A.single_at[ra]; ka < A.single_at[ra + 1]; ++ka) {
      const Single& sa = A.singles[ka];
      add(Jb + sa.to, sa.sign * sb.sign * row[sa.p * n3 + sa.q * n2]);
    }
  }
}

}  // namespace qv::fci
