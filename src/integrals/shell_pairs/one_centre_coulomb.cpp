// Coulomb kernels over the one-centre functions of whole atoms.
//
// For primitives i of atom 2 and j of atom 1 (exponents a2, a1) the Boys
// values 2 pi^(5/2) sqrt(mu) (-2 mu)^n F_n(mu X^2), mu = a1 a2/(a1 + a2),
// X = C1 - C2, with the arrays' a^(-3/2) give the integral of two
// unnormalised Gaussians, 2 pi^(5/2)/(a1 a2 sqrt(a1 + a2)) F_0 at n = 0.
// Every function pair of the two primitives is formed once and handed to
// every contracted function that uses them. Derivatives in X are the
// contraction through the cube shifted by the Hermite term; the exponent
// derivative uses d/da exp(-a r^2) = -(1/(4a^2)) Laplacian - (3/(2a)) on the
// Gaussian, plus -d/a from the factor (2a)^(-d) of a degree-d function.
// Point kernels: 2 pi sqrt(a) (-2a)^n F_n(a X^2), X = atom - point, give the
// potential 2 pi/a of exp(-a r^2) at its centre.
//
// Tests: tests/integrals/shell_pairs/three_index_test.cpp (equality with the
// shell-pair two-centre blocks, symmetry, finite differences in exponents,
// coefficients and positions, point-charge limit).
#include "integrals/shell_pairs/one_centre_coulomb.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "integrals/auxiliary/boys.hpp"
#include "integrals/auxiliary/hermite_coulomb.hpp"
#include "integrals/auxiliary/hermite_packed.hpp"
#include "integrals/shell_pairs/coulomb_work.hpp"
#include "integrals/shell_pairs/one_centre_hermite.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

constexpr double kTwoPi = 6.283185307179586;
// Hermite terms (2,0,0), (1,1,0), (0,2,0), (1,0,1), (0,1,1), (0,0,2) and
// (1,0,0), (0,1,0), (0,0,1) as cube offsets.
constexpr int32_t kSecond[6] = {2, 42, 82, 1682, 1722, 3362};
constexpr int32_t kFirst[3] = {1, 41, 1681};

bool single_degree(const AtomicBasisBlock* b, int p) { return b->llow[p] != 0 || b->lhigh[p] == 0; }
int nfun(const AtomicBasisBlock* b, int p) {
  const int l = b->lhigh[p];
  return single_degree(b, p) ? 2 * l + 1 : (l + 1) * (l + 1);
}
// First function of degree d within primitive p.
int offset(const AtomicBasisBlock* b, int p, int d) { return single_degree(b, p) ? 0 : d * d; }

// visit(r2 + a, r1 + b, o2 + a, o1 + b, c2, c1, q) for the contracted
// functions of primitive i of atom 2 and j of atom 1.
template <class Visit>
void contract(const AtomicBasisBlock* bas1, const AtomicBasisBlock* bas2, int j, int i, Visit visit) {
  for (int q = 0; q < bas2->ns; ++q) {
    const double c2 = bas2->c1[int64_t{i} * bas2->ns + q];
    if (c2 == 0.0) continue;
    const int d2 = bas2->lshell[q], r2 = bas2->fshell[q], o2 = offset(bas2, i, d2);
    for (int s = 0; s < bas1->ns; ++s) {
      const double c1 = bas1->c1[int64_t{j} * bas1->ns + s];
      if (c1 == 0.0) continue;
      const int d1 = bas1->lshell[s], r1 = bas1->fshell[s], o1 = offset(bas1, j, d1);
      for (int a = 0; a <= 2 * d2; ++a)
        for (int b = 0; b <= 2 * d1; ++b) visit(r2 + a, r1 + b, o2 + a, o1 + b, c2, c1, q, d2);
    }
  }
}

int lmax_of(const AtomicBasisBlock* b) {
  int l = 0;
  for (int p = 0; p < b->np; ++p) l = std::max(l, b->lhigh[p]);
  assert(l <= kPairMaxL);
  return l;
}

// Work of the two-atom kernels: rows of atom 2's functions (ld of atom 1's
// degree), padded functions of atom 1, and the function-pair blocks.
struct PairWork {
  int64_t rows, pad, blocks;
};
PairWork pair_work(const AtomicBasisBlock* bas1, const AtomicBasisBlock* bas2) {
  const int l1 = lmax_of(bas1), l2 = lmax_of(bas2);
  const int64_t n1 = (l1 + 1) * (l1 + 1), n2 = (l2 + 1) * (l2 + 1);
  return {n2 * hermite_ld(l1), n1 * hermite_ld(l1), n1 * n2};
}

// The cube of primitives i (atom 2) and j (atom 1) up to order m.
void two_centre_cube(const CoulombScratch& w, const PrimitivePair& pi, const PrimitivePair& pj, const double* X,
                     int m) {
  const double mu = pi.p * pj.p / (pi.p + pj.p);
  Fint(w.boys, m, X[0] * X[0] + X[1] * X[1] + X[2] * X[2], mu, kTwoPi52);
  Wint(w.cube, w.boys, X, m);
}

// Separation of the two atoms, from their first records.
void separation(double* X, const PrimitivePair* prims1, const PrimitivePair* prims2) {
  for (int d = 0; d < 3; ++d) X[d] = prims1[0].centre[d] - prims2[0].centre[d];
}

// F[k nfj + m] = (function m of j | function k of i) through the cube shifted by shift.
void pair_block(double* F, double* A, double* P, double* work, const CoulombScratch& w, const PrimitivePair& pi,
                int nfi, const PrimitivePair& pj, int nfj, int32_t shift, bool padded) {
  const int l1 = pj.L, l2 = pi.L;
  side_values(A, w.cube + shift, pi.density, h3(l2), nfi, l2, l1, Parity::kSource, work);
  if (!padded) pad_rows(P, pj.density, h3(l1), nfj, l1);
  dot_rows(F, nfj, 1, A, nfi, P, nfj, hermite_ld(l1));
}

}  // namespace

void Vbibj(double* out, const PrimitivePair* prims1, const PrimitivePair* prims2, const AtomicBasisBlock* bas1,
           const AtomicBasisBlock* bas2) {
  const int N1 = bas1->nf;
  clear(out, int64_t{bas2->nf} * N1, 0.0);
  if (bas1->np == 0 || bas2->np == 0) return;
  double X[3];
  separation(X, prims1, prims2);
  const PairWork pw = pair_work(bas1, bas2);
  CoulombScratch w(pw.rows + pw.pad + pw.blocks + side_work(lmax_of(bas2), lmax_of(bas1)));
  double* A = w.work;
  double* P = A + pw.rows;
  double* F = P + pw.pad;
  double* work = F + pw.blocks;
  for (int i = 0; i < bas2->np; ++i)
    for (int j = 0; j < bas1->np; ++j) {
      const int nfi = nfun(bas2, i), nfj = nfun(bas1, j);
      two_centre_cube(w, prims2[i], prims1[j], X, prims1[j].L + prims2[i].L);
      pair_block(F, A, P, work, w, prims2[i], nfi, prims1[j], nfj, 0, false);
      contract(bas1, bas2, j, i, [&](int f2, int f1, int k, int m, double c2, double c1, int, int) {
        out[int64_t{f2} * N1 + f1] += c1 * c2 * F[k * nfj + m];
      });
    }
}

void Vbibxyj(double* out, const PrimitivePair* prims1, const PrimitivePair* prims2, const AtomicBasisBlock* bas1,
             const AtomicBasisBlock* bas2) {
  const int N1 = bas1->nf;
  const int64_t block = int64_t{bas2->nf} * N1;
  clear(out, 6 * block, 0.0);
  if (bas1->np == 0 || bas2->np == 0) return;
  double X[3];
  separation(X, prims1, prims2);
  const PairWork pw = pair_work(bas1, bas2);
  CoulombScratch w(pw.rows + pw.pad + pw.blocks + side_work(lmax_of(bas2), lmax_of(bas1)));
  double* A = w.work;
  double* P = A + pw.rows;
  double* F = P + pw.pad;
  double* work = F + pw.blocks;
  for (int i = 0; i < bas2->np; ++i)
    for (int j = 0; j < bas1->np; ++j) {
      const int nfi = nfun(bas2, i), nfj = nfun(bas1, j);
      two_centre_cube(w, prims2[i], prims1[j], X, prims1[j].L + prims2[i].L + 2);
      for (int c = 0; c < 6; ++c) {
        pair_block(F, A, P, work, w, prims2[i], nfi, prims1[j], nfj, kSecond[c], c > 0);
        contract(bas1, bas2, j, i, [&](int f2, int f1, int k, int m, double c2, double c1, int, int) {
          out[c * block + int64_t{f2} * N1 + f1] += c1 * c2 * F[k * nfj + m];
        });
      }
    }
}

void Vbib1jD(double* gexp, double* gcoef, const double* dens, const PrimitivePair* prims1,
             const PrimitivePair* prims2, const AtomicBasisBlock* bas1, const AtomicBasisBlock* bas2) {
  if (bas1->np == 0 || bas2->np == 0) return;
  const int N1 = bas1->nf, ns2 = bas2->ns;
  double X[3];
  separation(X, prims1, prims2);
  const PairWork pw = pair_work(bas1, bas2);
  CoulombScratch w(2 * pw.rows + pw.pad + 2 * pw.blocks + side_work(lmax_of(bas2), lmax_of(bas1)));
  double* V = w.work;
  double* Z = V + pw.rows;
  double* P = Z + pw.rows;
  double* E = P + pw.pad;
  double* G = E + pw.blocks;
  double* work = G + pw.blocks;
  for (int i = 0; i < bas2->np; ++i)
    for (int j = 0; j < bas1->np; ++j) {
      const PrimitivePair &pi = prims2[i], &pj = prims1[j];
      const int nfi = nfun(bas2, i), nfj = nfun(bas1, j), l1 = pj.L, l2 = pi.L, ld = hermite_ld(l1);
      const double a = pi.p;
      two_centre_cube(w, pi, pj, X, l1 + l2 + 2);
      side_values(V, w.cube, pi.density, h3(l2), nfi, l2, l1, Parity::kSource, work);
      side_values(Z, w.cube + 2, pi.density, h3(l2), nfi, l2, l1, Parity::kSource, work);
      side_values(Z, w.cube + 82, pi.density, h3(l2), nfi, l2, l1, Parity::kSource, work, true);
      side_values(Z, w.cube + 3362, pi.density, h3(l2), nfi, l2, l1, Parity::kSource, work, true);
      const double zl = -0.25 / (a * a), zv = -1.5 / a;
      for (int64_t t = 0; t < int64_t{nfi} * ld; ++t) Z[t] = zl * Z[t] + zv * V[t];
      pad_rows(P, pj.density, h3(l1), nfj, l1);
      dot_rows(E, nfj, 1, V, nfi, P, nfj, ld);
      dot_rows(G, nfj, 1, Z, nfi, P, nfj, ld);
      contract(bas1, bas2, j, i, [&](int f2, int f1, int k, int m, double c2, double c1, int q, int d2) {
        const double wd = dens[int64_t{f2} * N1 + f1];
        const double e = E[k * nfj + m], g = G[k * nfj + m];
        gcoef[int64_t{i} * ns2 + q] += c1 * wd * e;
        gexp[i] += c1 * c2 * wd * (g - (d2 / a) * e);
      });
    }
}

namespace {

// Potentials of the functions of primitive i at a point: T[c nf + k] for the
// cube shifted by shifts[c], c < nshift.
void point_block(double* T, double* R, const CoulombScratch& w, const PrimitivePair& r, int nf, const double* X,
                 const int32_t* shifts, int nshift, int extra) {
  const int l = r.L, H = h3(l);
  Fint(w.boys, l + extra, X[0] * X[0] + X[1] * X[1] + X[2] * X[2], r.p, kTwoPi);
  Wint(w.cube, w.boys, X, l + extra);
  const int32_t* Kx = cube_offsets();
  for (int c = 0; c < nshift; ++c) {
    for (int t = 0; t < H; ++t) R[t] = w.cube[Kx[t] + shifts[c]];
    for (int k = 0; k < nf; ++k) T[c * nf + k] = wdot[l](r.density + int64_t{k} * H, R);
  }
}

void point_kernel(double* out, const PrimitivePair* prims, const AtomicBasisBlock* bas, const double* point,
                  const int32_t* shifts, int nshift, int extra) {
  const int N = bas->nf;
  clear(out, int64_t{nshift} * N, 0.0);
  if (bas->np == 0) return;
  const int l = lmax_of(bas);
  const double X[3] = {prims[0].centre[0] - point[0], prims[0].centre[1] - point[1], prims[0].centre[2] - point[2]};
  CoulombScratch w(h3(l) + int64_t{nshift} * (l + 1) * (l + 1));
  double* R = w.work;
  double* T = R + h3(l);
  for (int i = 0; i < bas->np; ++i) {
    const int nf = nfun(bas, i);
    point_block(T, R, w, prims[i], nf, X, shifts, nshift, extra);
    for (int q = 0; q < bas->ns; ++q) {
      const double c = bas->c1[int64_t{i} * bas->ns + q];
      if (c == 0.0) continue;
      const int d = bas->lshell[q], r = bas->fshell[q], o = offset(bas, i, d);
      for (int s = 0; s < nshift; ++s)
        for (int b = 0; b <= 2 * d; ++b) out[int64_t{s} * N + r + b] += c * T[s * nf + o + b];
    }
  }
}

constexpr int32_t kNoShift[1] = {0};

}  // namespace

void Vbiqj(double* out, const PrimitivePair* prims, const AtomicBasisBlock* bas, const double* point) {
  point_kernel(out, prims, bas, point, kNoShift, 1, 0);
}

void Vbiqxj(double* out, const PrimitivePair* prims, const AtomicBasisBlock* bas, const double* point) {
  point_kernel(out, prims, bas, point, kFirst, 3, 1);
}

void Vbqij(double* out, const AtomicBasisBlock* bas, const double* position, const double* point) {
  PrimitivePair* prims = nullptr;
  prodb(&prims, position, bas);
  Vbiqj(out, prims, bas, point);
  if (prims != nullptr) arena_free(prims);
}

void Vbqxij(double* out, const AtomicBasisBlock* bas, const double* position, const double* point) {
  PrimitivePair* prims = nullptr;
  prodb(&prims, position, bas);
  Vbiqxj(out, prims, bas, point);
  if (prims != nullptr) arena_free(prims);
}

}  // namespace qv
