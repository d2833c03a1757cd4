// Three-index Coulomb blocks of whole atoms and their fit-basis derivatives.
//
// For a pair record (exponent p, centre P, prefactor K, arrays of the
// primitive products of A and B) and a fit primitive (exponent w at C,
// arrays carrying w^(-3/2) (2w)^(-d)), the Boys values K sqrt(mu) (-2 mu)^n
// F_n(mu |P - C|^2), mu = p w/(p + w), give (fit | pair) of the unnormalised
// Gaussians; the contraction coefficients of all three atoms are applied
// here. The exponent derivative of a fit primitive of degree d uses
// d/dw exp(-w r^2) = -(1/(4 w^2)) Laplacian - (3/(2w)) on the Gaussian (the
// Laplacian through the cube shifted by the terms (2,0,0), (0,2,0), (0,0,2)),
// and -d/w T from the factor (2w)^(-d).
//
// Tests: tests/integrals/shell_pairs/three_index_test.cpp (values against
// the class kernel add_VLLL, s closed form, finite differences in one
// exponent and one coefficient, empty lists).
#include "integrals/shell_pairs/whole_atom_three_index.hpp"

#include <algorithm>

#include "integrals/auxiliary/boys.hpp"
#include "integrals/auxiliary/hermite_coulomb.hpp"
#include "integrals/shell_pairs/coulomb_work.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

namespace {

constexpr int32_t kLaplacian[3] = {2, 82, 3362};

// A primitive serving one degree l carries 2l + 1 components, one serving
// degrees 0..l carries (l + 1)^2 with degree d from d^2.
bool single_degree(const AtomicBasisBlock* b, int p) { return b->llow[p] != 0 || b->lhigh[p] == 0; }
int components(const AtomicBasisBlock* b, int p) {
  const int l = b->lhigh[p];
  return single_degree(b, p) ? 2 * l + 1 : (l + 1) * (l + 1);
}
int first_component(const AtomicBasisBlock* b, int p, int d) { return single_degree(b, p) ? 0 : d * d; }
int largest_degree(const AtomicBasisBlock* b) {
  int l = 0;
  for (int p = 0; p < b->np; ++p) l = std::max(l, b->lhigh[p]);
  return l;
}

// For every pair record r and fit primitive j: T[k nc + c] = (fit component
// k | pair combination c) and, with the derivative, G the same for the
// exponent derivative of the fit primitive's Gaussian; then
// visit(r, j, T, G, nc).
template <class Visit>
void walk(const PrimitivePair* fits, const PrimitivePair* pairs, int32_t npairs, const AtomicBasisBlock* basK,
          const AtomicBasisBlock* basA, const AtomicBasisBlock* basB, bool derivative, Visit visit) {
  const int lK = largest_degree(basK), lP = largest_degree(basA) + largest_degree(basB);
  const int64_t nk = (lK + 1) * (lK + 1), ld = hermite_ld(lP);
  const int64_t nc = int64_t{(largest_degree(basA) + 1) * (largest_degree(basA) + 1)} *
                     ((largest_degree(basB) + 1) * (largest_degree(basB) + 1));
  const int sets = derivative ? 2 : 1;
  CoulombScratch w(sets * nk * ld + nc * ld + sets * nk * nc + side_work(lK, lP));
  double* V = w.work;
  double* Z = V + nk * ld;
  double* P = V + sets * nk * ld;
  double* T = P + nc * ld;
  double* G = T + nk * nc;
  double* work = T + sets * nk * nc;
  for (int32_t q = 0; q < npairs; ++q) {
    const PrimitivePair& r = pairs[q];
    const int ncomb = components(basA, r.prim_a) * components(basB, r.prim_b), ldr = hermite_ld(r.L);
    pad_rows(P, r.density, h3(r.L), ncomb, r.L);
    for (int j = 0; j < basK->np; ++j) {
      const PrimitivePair& f = fits[j];
      const double X[3] = {r.centre[0] - f.centre[0], r.centre[1] - f.centre[1], r.centre[2] - f.centre[2]};
      const int m = r.L + f.L + (derivative ? 2 : 0), nf = components(basK, j);
      Fint(w.boys, m, X[0] * X[0] + X[1] * X[1] + X[2] * X[2], r.p * f.p / (r.p + f.p), r.prefactor);
      Wint(w.cube, w.boys, X, m);
      side_values(V, w.cube, f.density, h3(f.L), nf, f.L, r.L, Parity::kSource, work);
      dot_rows(T, ncomb, 1, V, nf, P, ncomb, ldr);
      if (derivative) {
        for (int c = 0; c < 3; ++c)
          side_values(Z, w.cube + kLaplacian[c], f.density, h3(f.L), nf, f.L, r.L, Parity::kSource, work, c > 0);
        const double zl = -0.25 / (f.p * f.p), zv = -1.5 / f.p;
        for (int64_t t = 0; t < int64_t{nf} * ldr; ++t) Z[t] = zl * Z[t] + zv * V[t];
        dot_rows(G, ncomb, 1, Z, nf, P, ncomb, ldr);
      }
      visit(r, j, T, G, ncomb);
    }
  }
}

// visit(out index, T index, cA cB, cK, shell sK, degree lK) over the
// contracted functions of pair record r and fit primitive j.
template <class Visit>
void contract(const PrimitivePair& r, int j, const AtomicBasisBlock* basK, const AtomicBasisBlock* basA,
              const AtomicBasisBlock* basB, int ncomb, Visit visit) {
  const int pa = r.prim_a, pb = r.prim_b, nA = basA->nf, nK = basK->nf;
  const int ncompA = components(basA, pa);
  for (int sB = 0; sB < basB->ns; ++sB) {
    const double cB = basB->c1[int64_t{pb} * basB->ns + sB];
    if (cB == 0.0) continue;
    const int lB = basB->lshell[sB], oB = basB->fshell[sB];
    const int startB = single_degree(basB, pb) ? 0 : ncompA * lB * lB;
    for (int sA = 0; sA < basA->ns; ++sA) {
      const double cA = basA->c1[int64_t{pa} * basA->ns + sA];
      if (cA == 0.0) continue;
      const int lA = basA->lshell[sA], oA = basA->fshell[sA];
      const int start = startB + (single_degree(basA, pa) ? 0 : (2 * lB + 1) * lA * lA);
      for (int sK = 0; sK < basK->ns; ++sK) {
        const double cK = basK->c1[int64_t{j} * basK->ns + sK];
        if (cK == 0.0) continue;
        const int lK = basK->lshell[sK], oK = basK->fshell[sK], k0 = first_component(basK, j, lK);
        for (int mB = 0; mB <= 2 * lB; ++mB)
          for (int mA = 0; mA <= 2 * lA; ++mA) {
            const int c = start + mB * (2 * lA + 1) + mA;
            const int64_t row = (int64_t{oB + mB} * nA + oA + mA) * nK + oK;
            for (int mK = 0; mK <= 2 * lK; ++mK)
              visit(row + mK, int64_t{k0 + mK} * ncomb + c, cA * cB, cK, sK, lK);
          }
      }
    }
  }
}

}  // namespace

void Vakbbij(double* out, const PrimitivePair* fits, const PrimitivePair* pairs, int32_t npairs,
             const AtomicBasisBlock* basK, const AtomicBasisBlock* basA, const AtomicBasisBlock* basB) {
  clear(out, int64_t{basA->nf} * basB->nf * basK->nf, 0.0);
  if (npairs <= 0 || basK->np == 0) return;
  walk(fits, pairs, npairs, basK, basA, basB, false,
       [&](const PrimitivePair& r, int j, const double* T, const double*, int ncomb) {
         contract(r, j, basK, basA, basB, ncomb, [&](int64_t o, int64_t t, double cAB, double cK, int, int) {
           out[o] += cAB * cK * T[t];
         });
       });
}

void Va1kbbijD(double* expgrad, double* coefgrad, const double* dblock, const PrimitivePair* fits,
               const PrimitivePair* pairs, int32_t npairs, const AtomicBasisBlock* basK, const AtomicBasisBlock* basA,
               const AtomicBasisBlock* basB) {
  if (npairs <= 0 || basK->np == 0) return;
  const int nsK = basK->ns;
  walk(fits, pairs, npairs, basK, basA, basB, true,
       [&](const PrimitivePair& r, int j, const double* T, const double* G, int ncomb) {
         const double w = fits[j].p;
         contract(r, j, basK, basA, basB, ncomb, [&](int64_t o, int64_t t, double cAB, double cK, int sK, int lK) {
           const double d = dblock[o];
           coefgrad[int64_t{j} * nsK + sK] += cAB * d * T[t];
           expgrad[j] += cAB * cK * d * (G[t] - (lK / w) * T[t]);
         });
       });
}

}  // namespace qv
