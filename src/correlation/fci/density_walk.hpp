// The one- and two-particle tables of a determinant matrix over the
// complete layout, before folding: gamma_pq = sum_KL C_KL <L|E_pq|K> at
// p n + q and Gamma_pqrs = sum_KL C_KL <L| sum_st a+ps a+rt a_st a_qs |K>
// at n^2 + ((p n + q) n + r) n + s, over the determinants K of this process
// (K mod Nproc) that skip(K) keeps; term(K, L) is the element of C.
#pragma once
#include <cstdint>
#include <vector>

#include "correlation/fci/full_space_strings.hpp"
#include "runtime/process.hpp"

namespace qv::fci {

template <class Term, class Skip>
std::vector<double> density_tables(const SpinStrings& A, const SpinStrings& B, Term&& term, Skip&& skip) {
  const int64_t n1 = A.n, n2 = n1 * n1, n3 = n2 * n1, NA = A.count;
  std::vector<double> g(n2 + n2 * n2, 0.0);
  double* G = g.data() + n2;
  const auto pair_of_pairs = [&](const Double& x, int64_t to, int64_t K) {
    const double v = x.sign * term(K, to);
    G[x.c * n3 + x.b * n2 + x.d * n1 + x.a] += v;
    G[x.d * n3 + x.b * n2 + x.c * n1 + x.a] -= v;
    G[x.c * n3 + x.a * n2 + x.d * n1 + x.b] -= v;
    G[x.d * n3 + x.a * n2 + x.c * n1 + x.b] += v;
  };
  int64_t K = 0;
  for (int32_t rb = 0; rb < B.count; ++rb)
    for (int32_t ra = 0; ra < A.count; ++ra, ++K) {
      if (static_cast<uint64_t>(K) % static_cast<uint64_t>(Nproc) != static_cast<uint64_t>(Iproc) || skip(K)) continue;
      for (int64_t k = A.single_at[ra]; k < A.single_at[ra + 1]; ++k) {
        const Single& s = A.singles[k];
        g[s.p * n1 + s.q] += s.sign * term(K, rb * NA + s.to);
      }
      for (int64_t k = B.single_at[rb]; k < B.single_at[rb + 1]; ++k) {
        const Single& s = B.singles[k];
        g[s.p * n1 + s.q] += s.sign * term(K, s.to * NA + ra);
      }
      for (int64_t k = A.double_at[ra]; k < A.double_at[ra + 1]; ++k)
        pair_of_pairs(A.doubles[k], rb * NA + A.doubles[k].to, K);
      for (int64_t k = B.double_at[rb]; k < B.double_at[rb + 1]; ++k)
        pair_of_pairs(B.doubles[k], B.doubles[k].to * NA + ra, K);
      for (int64_t kb = B.single_at[rb]; kb < B.single_at[rb + 1]; ++kb) {
        const Single& sb = B.singles[kb];
        for (int64_t ka = A.single_at[ra]; ka < A.single_at[ra + 1]; ++ka) {
          const Single& sa = A.singles[ka];
          const double v = sa.sign * sb.sign * term(K, sb.to * NA + sa.to);
          G[sa.p * n3 + sa.q * n2 + sb.p * n1 + sb.q] += v;
          G[sb.p * n3 + sb.q * n2 + sa.p * n1 + sa.q] += v;
        }
      }
    }
  return g;
}

// D1(p,q) = (gamma_pq + gamma_qp)/2, D2(P,R) = half the mean of Gamma over
// the eight index orders of (pq|rs); packed as the integrals.
void fold_densities(const double* g, double* D1, double* D2, int n);

}  // namespace qv::fci
