// Coulomb and exchange builds over the packed list of unique integrals.
//
// J(D)_ij = sum_kl (ij|kl) D_kl and K(D)_ik = sum_jl (ij|kl) D_jl over
// symmetric densities. Each unique (ij|kl), i >= j, k >= l, IJ >= KL,
// stands for up to eight ordered quadruples; its weight w is halved for
// each of k = l, i = j and IJ = KL, so that two Coulomb and four exchange
// updates per integral give every ordered quadruple once, off the diagonal;
// a diagonal element is reached from both orders of its index pair, hence
// the doubled diagonal at the end.
// Layout: packed lower triangles, element (p, q), p >= q, at p(p+1)/2 + q.
// Test: tests/correlation/in_memory/fock_builds_test.cpp (against the sums
// over the full four-index array).
#include "correlation/in_memory/fock_builds.hpp"

#include <cstdint>

namespace qv {

namespace {

inline int64_t sym(int p, int q) {
  return p >= q ? static_cast<int64_t>(p) * (p + 1) / 2 + q : static_cast<int64_t>(q) * (q + 1) / 2 + p;
}

void clear_n(double* x, int64_t n) {
  for (int64_t k = 0; k < n; ++k) x[k] = 0.0;
}

void double_diagonal(double* X, int n) {
  for (int p = 0; p < n; ++p) X[sym(p, p)] *= 2.0;
}

// One pass over the list: the Coulomb sum of Dj1 (+ Dj2 when given) into J,
// minus the exchange sum of each of the nk densities Dk[s] into K[s].
void pass(double* J, double* const* K, const double* Dj1, const double* Dj2, const double* const* Dk, int nk,
          const double* ERI, int n) {
  int64_t at = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      const int64_t ij = sym(i, j);
      const double dij = Dj1[ij] + (Dj2 != nullptr ? Dj2[ij] : 0.0);
      for (int k = 0; k <= i; ++k)
        for (int l = 0; l <= (k == i ? j : k); ++l) {
          const int64_t kl = sym(k, l);
          double w = ERI[at++];
          if (k == l) w *= 0.5;
          if (i == j) w *= 0.5;
          if (ij == kl) w *= 0.5;
          J[ij] += w * (Dj1[kl] + (Dj2 != nullptr ? Dj2[kl] : 0.0));
          J[kl] += w * dij;
          const int64_t ik = sym(i, k), il = sym(i, l), jk = sym(j, k), jl = sym(j, l);
          for (int s = 0; s < nk; ++s) {
            const double* D = Dk[s];
            double* X = K[s];
            X[jl] -= w * D[ik];
            X[jk] -= w * D[il];
            X[il] -= w * D[jk];
            X[ik] -= w * D[jl];
          }
        }
    }
}

}  // namespace

void FJKrM(double* J, double* K, const double* D, const double* ERI, int n) {
  const int64_t a = static_cast<int64_t>(n) * (n + 1) / 2;
  clear_n(J, a);
  clear_n(K, a);
  double* Ks[1] = {K};
  const double* Ds[1] = {D};
  pass(J, Ks, D, nullptr, Ds, 1, ERI, n);
  double_diagonal(J, n);
  double_diagonal(K, n);
  // The pass gave half of J(D); the Coulomb matrix wanted is that of 2D.
  for (int64_t k = 0; k < a; ++k) J[k] *= 4.0;
}

void FJKuM(double* J, double* KA, double* KB, const double* DA, const double* DB, const double* ERI, int n) {
  const int64_t a = static_cast<int64_t>(n) * (n + 1) / 2;
  clear_n(J, a);
  clear_n(KA, a);
  clear_n(KB, a);
  double* Ks[2] = {KA, KB};
  const double* Ds[2] = {DA, DB};
  pass(J, Ks, DA, DB, Ds, 2, ERI, n);
  double_diagonal(J, n);
  double_diagonal(KA, n);
  double_diagonal(KB, n);
  for (int64_t k = 0; k < a; ++k) J[k] *= 2.0;
}

}  // namespace qv
