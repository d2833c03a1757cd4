// Point potentials of pair products: for a record (p, K, P, L) the Boys
// values s sqrt(p) (-2p)^n F_n(p |P - D|^2), s = K/pi^(3/2), give R_tuv, and
// the potential of function pair j at D is sum_t E_j(t) R_t: R_000 =
// (2 pi/p) exp(-u) F_0 for K = 2 pi^(5/2) exp(-u)/p^(3/2) (McMurchie and
// Davidson, J. Comput. Phys. 26, 218 (1978)). The derivative form dots the
// same values with the seven sets of a first-derivative record.
//
// Tests: tests/integrals/shell_pairs/three_index_test.cpp (point-charge
// limit, identity with the one-electron point-charge contraction, finite
// differences).
#include "integrals/shell_pairs/point_potentials.hpp"

#include <cassert>
#include <cmath>

#include "integrals/auxiliary/boys.hpp"
#include "integrals/auxiliary/hermite_coulomb.hpp"
#include "integrals/auxiliary/hermite_packed.hpp"
#include "integrals/shell_pairs/coulomb_work.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

// R at the packed terms of degree L, handed to consume(R); false when screened.
template <class Consume>
bool point_values(const double* point, const PrimitivePair* pair, Threshold threshold, Consume consume) {
  const double s = kInvPi32 * pair->prefactor;
  if (threshold.value >= std::fabs(std::sqrt(pair->p) * s)) return false;
  const int L = pair->L;
  assert(L >= 0 && L <= kPairMaxDegree);
  const double Q[3] = {pair->centre[0] - point[0], pair->centre[1] - point[1], pair->centre[2] - point[2]};
  CoulombScratch w(h3(L));
  Fint(w.boys, L, Q[0] * Q[0] + Q[1] * Q[1] + Q[2] * Q[2], pair->p, s);
  Wint(w.cube, w.boys, Q, L);
  const int32_t* Kx = cube_offsets();
  for (int t = 0; t < h3(L); ++t) w.work[t] = w.cube[Kx[t]];
  consume(w.work);
  return true;
}

template <class Core>
void point_block(double* out, int64_t c, const PrimitivePair* pairs, const AtomicBasisBlock* basA,
                 const AtomicBasisBlock* basB, int npairs, int la, int lb, Core core) {
  assert(la >= 0 && la <= kPairMaxL && lb >= 0 && lb <= kPairMaxL);
  const int nA = shell_count(basA, la), nB = shell_count(basB, lb);
  clear(out, int64_t{nA} * nB * c, 0.0);
  if (npairs <= 0 || nA == 0 || nB == 0) return;
  double* T = arena_alloc<double>(c);
  for (int r = 0; r < npairs; ++r) {
    if (core(T, &pairs[r]) != 0) continue;
    const double* cA = coef_row(basA, pairs[r].prim_a, la);
    const double* cB = coef_row(basB, pairs[r].prim_b, lb);
    for (int b = 0; b < nB; ++b)
      for (int a = 0; a < nA; ++a) {
        const double w = cA[a] * cB[b];
        if (w != 0.0) add(out + (int64_t{b} * nA + a) * c, T, c, w);
      }
  }
  arena_free(T);
}

}  // namespace

int Vqkaiaj(double* out, const double* point, const PrimitivePair* pair, int nab, Threshold threshold) {
  const bool done = point_values(point, pair, threshold, [&](const double* R) {
    const int H = h3(pair->L);
    for (int j = 0; j < nab; ++j) out[j] = wdot[pair->L](R, pair->density + int64_t{j} * H);
  });
  return done ? 0 : 1;
}

int V0kaiaj(double* out, const double* point, const PrimitivePair* pair, int nab, Threshold threshold) {
  return Vqkaiaj(out, point, pair, nab, threshold);
}

int Vqkaiaxj(double* out, const double* point, const PrimitivePair* pair, int nab, Threshold threshold) {
  const bool done = point_values(point, pair, threshold, [&](const double* R) {
    const int H = h3(pair->L);
    for (int d = 0; d < 7; ++d)
      for (int j = 0; j < nab; ++j)
        out[int64_t{d} * nab + j] = wdot[pair->L](R, pair->density + (7 * int64_t{j} + d) * H);
  });
  return done ? 0 : 1;
}

void add_VqLL(double* out, const double* point, const PrimitivePair* pairs, const AtomicBasisBlock* basA,
              const AtomicBasisBlock* basB, int npairs, Threshold threshold, int la, int lb) {
  const int nab = (2 * la + 1) * (2 * lb + 1);
  point_block(out, nab, pairs, basA, basB, npairs, la, lb,
              [&](double* T, const PrimitivePair* p) { return Vqkaiaj(T, point, p, nab, threshold); });
}

void add_V0LL(double* out, const double* point, const PrimitivePair* pairs, const AtomicBasisBlock* basA,
              const AtomicBasisBlock* basB, int npairs, Threshold threshold, int la, int lb) {
  const int nab = (2 * la + 1) * (2 * lb + 1);
  point_block(out, nab, pairs, basA, basB, npairs, la, lb,
              [&](double* T, const PrimitivePair* p) { return V0kaiaj(T, point, p, nab, threshold); });
}

void add_VqLLx(double* out, const double* point, const PrimitivePair* pairs, const AtomicBasisBlock* basA,
               const AtomicBasisBlock* basB, int npairs, Threshold threshold, int la, int lb) {
  const int nab = (2 * la + 1) * (2 * lb + 1);
  point_block(out, 7 * int64_t{nab}, pairs, basA, basB, npairs, la, lb,
              [&](double* T, const PrimitivePair* p) { return Vqkaiaxj(T, point, p, nab, threshold); });
}

}  // namespace qv
