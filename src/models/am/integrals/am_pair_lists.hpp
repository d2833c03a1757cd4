// Screened primitive-pair lists of two explicit AM shells, filled with their
// Hermite expansions for the Coulomb-type kernels (value form, or the form
// with first derivatives by both centres). Arena-held: the caller frees a
// mark taken before the first list, which releases every list after it.
#pragma once
#include <cstdint>

#include "integrals/shell_pairs/pair_hermite.hpp"
#include "integrals/shell_pairs/pair_lists.hpp"
#include "models/am/integrals/am_shells.hpp"

namespace qv::am {

constexpr double kPairThreshold = 1e-20;

struct PairList {
  PrimitivePair* rec = nullptr;
  int32_t n = 0;
};

inline PairList pair_list(const double* A, const double* B, const Shell& a, const Shell& b, int deriv) {
  PairList L;
  setdccij(&L.rec, &L.n, A, B, a.exps, b.exps, kPairThreshold, a.coefs, b.coefs, a.n, b.n, a.l, b.l, deriv ? 1 : 0,
           deriv ? 7 : 1);
  if (L.n == 0) return L;
  if (deriv)
    prodccxij(L.rec, A, B, a.exps, b.exps, a.coefs, b.coefs, a.l, b.l, L.n);
  else
    prodccij(L.rec, A, B, a.exps, b.exps, a.coefs, b.coefs, a.l, b.l, L.n);
  return L;
}

}  // namespace qv::am
