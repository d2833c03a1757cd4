// Two-centre Coulomb integrals by the Hermite scheme: with mu = a1 a2/(a1 + a2)
// and s = K1 K2/(2 pi^(5/2)) the Boys values s sqrt(mu) (-2 mu)^n F_n(mu X^2)
// (or their attenuated forms) give R_tuv(X), and
//   d^r/dX^r (k|i) = sum_t,t' E1_k(t) (-1)^deg(t') E2_i(t') R_(t+t'+r)(X),
// so a derivative of the separation is the same contraction through the cube
// shifted by the offset of its Hermite term.
//
// Tests: tests/integrals/shell_pairs/three_index_test.cpp (one-centre closed
// forms, finite differences in the separation, erfc and its limits).
#include "integrals/shell_pairs/two_centre.hpp"

#include <cassert>
#include <cmath>

#include "integrals/auxiliary/attenuated.hpp"
#include "integrals/auxiliary/boys.hpp"
#include "integrals/auxiliary/hermite_coulomb.hpp"
#include "integrals/shell_pairs/coulomb_work.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

// Cube offsets t + 41 u + 1681 v of the ten separation terms.
constexpr int32_t kTermOffset[10] = {0, 1, 41, 1681, 2, 42, 82, 1682, 1722, 3362};
constexpr double kInvFourPi2 = 0.025330295910584444;  // 1/(4 pi^2)

}  // namespace

void Vaiaj(double* out, const PrimitivePair* prim1, const PrimitivePair* prim2, int mode, Omega2 omega2, int order,
           int nf1, int nf2) {
  assert(order >= 0 && order <= 2);
  const int l1 = prim1->L, l2 = prim2->L, m = l1 + l2 + order;
  assert(l1 >= 0 && l1 <= kPairMaxL && l2 >= 0 && l2 <= kPairMaxL && m <= kBoysMaxOrder);
  const double a1 = prim1->p, a2 = prim2->p, mu = a1 * a2 / (a1 + a2);
  const double X[3] = {prim1->centre[0] - prim2->centre[0], prim1->centre[1] - prim2->centre[1],
                       prim1->centre[2] - prim2->centre[2]};
  const double R2 = X[0] * X[0] + X[1] * X[1] + X[2] * X[2];
  const double w = omega2.value;
  const int ld = hermite_ld(l1);
  CoulombScratch s(int64_t{nf1 + nf2} * ld + side_work(l2, l1));
  double* A = s.work;
  double* P = A + int64_t{nf2} * ld;
  double* work = P + int64_t{nf1} * ld;
  if (w <= 0.0) {
    Fint(s.boys, m, R2, mu, kInvTwoPi52 * prim1->prefactor * prim2->prefactor);
  } else if (mode < 0) {
    const double f = kInvTwoPi52 * prim1->prefactor * prim2->prefactor;
    F2int(s.boys, m, R2, mu, w, f, -f);
  } else {
    F6int(s.boys, m, mode, R2, mu * w, 1.0 / w, prim1->prefactor * prim2->prefactor * kInvFourPi2);
  }
  Wint(s.cube, s.boys, X, m);
  pad_rows(P, prim1->density, h3(l1), nf1, l1);
  const int64_t block = int64_t{nf2} * nf1;
  for (int r = 0; r < h3(order); ++r) {
    side_values(A, s.cube + kTermOffset[r], prim2->density, h3(l2), nf2, l2, l1, Parity::kSource, work);
    dot_rows(out + r * block, nf1, 1, A, nf2, P, nf1, ld);
  }
}

void add_VLL(double* out, const PrimitivePair* list1, const PrimitivePair* list2, const AtomicBasisBlock* bas1,
             const AtomicBasisBlock* bas2, int mode, Omega2 omega2, int nrec1, int nrec2, int order, int l1, int l2) {
  assert(l1 >= 0 && l1 <= kPairMaxL && l2 >= 0 && l2 <= kPairMaxL);
  const int n1 = shell_count(bas1, l1), n2 = shell_count(bas2, l2);
  const int nf1 = 2 * l1 + 1, nf2 = 2 * l2 + 1;
  const int64_t h = int64_t{h3(order)} * nf1 * nf2;
  clear(out, int64_t{n2} * n1 * h, 0.0);
  if (nrec1 <= 0 || nrec2 <= 0 || n1 == 0 || n2 == 0) return;
  double* acc = arena_alloc<double>(int64_t{n1} * h + h);
  double* T = acc + int64_t{n1} * h;
  for (int j = 0; j < nrec2; ++j) {
    clear(acc, int64_t{n1} * h, 0.0);
    for (int i = 0; i < nrec1; ++i) {
      Vaiaj(T, &list1[i], &list2[j], mode, omega2, order, nf1, nf2);
      const double* c1 = coef_row(bas1, list1[i].prim_a, l1);
      for (int c = 0; c < n1; ++c)
        if (c1[c] != 0.0) add(acc + c * h, T, h, c1[c]);
    }
    const double* c2 = coef_row(bas2, list2[j].prim_a, l2);
    for (int c = 0; c < n2; ++c)
      if (c2[c] != 0.0) add(out + c * n1 * h, acc, n1 * h, c2[c]);
  }
  arena_free(acc);
}

}  // namespace qv
