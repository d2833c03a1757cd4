// Starting orbitals of one free atom and what is done with them.
//
// atdiag, atdiag4: H C = S C e per l (per spinor block), H = kinetic energy +
//   nuclear attraction (charge Z minus the ECP core) + the Coulomb potential of
//   the element's Gaussian screening density (elements.hpp, atcv) + the ECP;
//   solved as S = U s U^T, X = U s^-1/2, diagonalisation of X^T H X with the
//   rotations applied to X. Energies hartree.
// atdens, atdens4: the spherical density rho = sum_k w_k phi_k^2 fitted onto the
//   s fit functions f_u in the Coulomb metric: V c = (f_u | rho), V_uv =
//   (f_u | f_v), V^-1 from its eigenvectors.
// atCnn, atC4nn, atCnl: the radial orbitals as the nf x nf (Dirac: 2nf x 2nf)
//   column matrix of the block, columns = atomic orbitals in three ranges (core,
//   valence, virtual) each sorted by energy; atCnl reads it back.
// Tests: tests/molecule/atomic/atomic_orbitals_test.cpp (hydrogen-like Schroedinger
// and Dirac energies against closed forms, an independent generalized
// eigen-solver, exact fits checked by quadrature, round trips).
#include "molecule/atomic/atomic_orbitals.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "molecule/molecule_basis/atomic_matrices.hpp"
#include "molecule/molecule_basis/atomic_radial.hpp"
#include "molecule/atomic/atomic_two_electron.hpp"
#include "molecule/molecule_basis/elements.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {
namespace {

constexpr int kMaxSpinorBlocks = 2 * kMaxBasisL + 1;
constexpr double kComponentOffset = 1e-13;      // relative energy step between the components of one orbital
constexpr double kReadBackTolerance = 0x1p-20;  // atCnl: components of one orbital agree to 2^-20
constexpr double kMinColumnWeight = 0.5;        // atCnl: v.v of a column that belongs to l
constexpr double kSingularOverlap = 1e-14;      // smallest / largest overlap eigenvalue still solved

// Angular momentum of spinor block k: 0 for k = 0, l for k = 2l - 1 and 2l.
int spinor_l(int k) { return (k + 1) / 2; }

// Screening density of element Z without `removed` electrons; a negative
// Gaussian count ends the run (the table has said why).
int screening(double* alpha, double* w, int Z, int removed) {
  const int n = atcv(alpha, w, Z, removed);
  if (n < 0) stop();
  return n;
}

// H C = S C e for one block of order n: S (packed, destroyed) = U s U^T,
// X = U |s|^-1/2 in C, H' = X^T H X in S's place, its eigenvectors rotate X
// into C. work: n x n. A singular S (a shell repeated in the basis) would
// give infinite X: stopped, naming the routine and the block.
void solve_block(double* S, const double* H, double* C, double* e, double* work, int n, const char* who, int block) {
  if (n <= 0) return;
  jacdiag(S, C, e, n, 0);
  if (!(e[0] > kSingularOverlap * e[n - 1]))
    stopf("\n %s: overlap of block %d is singular (eigenvalue %.3e)\n", who, block, e[0]);
  normv(C, e, n, n, 1);
  mulmm(H, C, work, n, n, n, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  mulmm(C, work, S, n, n, n, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  jacdiag(S, C, e, n, n);
}

// V^-1 y for the packed metric V of order nf (destroyed), by its
// eigenvectors: V^-1 = (U s^-1/2)(U s^-1/2)^T.
void metric_solve(double* V, const double* y, double* out, int nf) {
  double* U = arena_alloc<double>(int64_t{nf} * nf);
  double* s = arena_alloc<double>(nf);
  double* Vinv = arena_alloc<double>(int64_t{nf} * nf);
  jacdiag(V, U, s, nf, 0);
  normv(U, s, nf, nf, 1);
  mulmm(U, U, Vinv, nf, nf, nf, 1.0, 0.0, kStoreFull, kStoreTransposed, kStoreFull);
  for (int u = 0; u < nf; ++u) {
    double sum = 0.0;
    for (int v = 0; v < nf; ++v) sum += Vinv[u + int64_t{nf} * v] * y[v];
    out[u] = sum;
  }
  arena_free(U);
}

// Density fit shared by atdens and atdens4: nb blocks (per l or per spinor
// block) of three-index rows T[k] (nf rows of packed pairs), orbitals C[k]
// weighted by weight(k, orbital).
template <class Weight>
void fit_density(double* const* T, int nb, const int* dim, double* const* C, Weight weight, double* out,
                 const AtomicBasisBlock* fit, int nf) {
  double* y = arena_alloc<double>(nf);
  clear(y, nf, 0.0);
  int nmax = 0;
  for (int k = 0; k < nb; ++k) nmax = std::max(nmax, dim[k]);
  double* D = arena_alloc<double>(std::max<int64_t>(packed_size(nmax), 1));
  for (int k = 0; k < nb; ++k) {
    const int n = dim[k];
    if (n == 0) continue;
    clear(D, packed_size(n), 0.0);
    for (int o = 0; o < n; ++o) {
      const double w = weight(k, o);
      if (w == 0.0) break;
      const double* c = C[k] + int64_t{o} * n;
      for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j) D[packed_size(i) + j] += w * c[i] * c[j];
    }
    // (f_u | rho) with the off-diagonal pairs counted twice.
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < i; ++j) D[packed_size(i) + j] *= 2.0;
    for (int u = 0; u < nf; ++u) y[u] += dot(T[k] + packed_size(n) * u, D, packed_size(n));
  }
  double* V = arena_alloc<double>(packed_size(nf));
  atVaa(fit, V);
  metric_solve(V, y, out, nf);
  arena_free(y);
}

// Selection sort of columns lo .. hi-1 of the rows x rows matrix by energy
// (smallest first, ties to the first), carrying occupations and columns.
void sort_range(double* orb, double* e, double* occ, int64_t rows, int lo, int hi) {
  for (int i = lo; i < hi; ++i) {
    int best = i;
    for (int j = i + 1; j < hi; ++j)
      if (e[j] < e[best]) best = j;
    if (best == i) continue;
    std::swap(e[i], e[best]);
    std::swap(occ[i], occ[best]);
    std::swap_ranges(orb + rows * i, orb + rows * (i + 1), orb + rows * best);
  }
}

// Column counts of the three ranges: ncol(l) columns per radial orbital of
// l; orbital k of l is core for k < NC(l), else valence for k < NV(l), else
// virtual. The ranges are laid one after the other, so NV(l) < NC(l) or more
// core shells than radial functions leave no gap and no overlap.
struct Ranges {
  int core = 0, valence = 0;
};
template <class Columns>
Ranges range_sizes(const AtomicBasisBlock* b, const int32_t* NV, const int32_t* NC, Columns ncol) {
  Ranges r;
  for (int l = 0; l <= b->lmax; ++l) {
    const int n = b->nsl[l];
    const int nc = std::clamp(NC[l], 0, n);
    const int nv = std::clamp(NV[l], nc, n);
    r.core += ncol(l) * nc;
    r.valence += ncol(l) * (nv - nc);
  }
  return r;
}

}  // namespace

void atdiag(double* const* C, double* const* e, const AtomicBasisBlock* block, const EcpEntry* ecp, int Z, int kind,
            double b, double c) {
  const int L = block->lmax;
  const int removed = ecp ? ecp->ncore : 0;
  double alpha[kMaxScreening], w[kMaxScreening];
  const int nq = screening(alpha, w, Z, removed);
  const double q = Z - removed;

  double* S[kMaxBasisL + 1];
  double* H[kMaxBasisL + 1];
  auto size = [block](int l) { return packed_size(block->nsl[l]); };
  double* store = arena_carve(S, L + 1, size);
  arena_carve(H, L + 1, size);
  int nmax = 0;
  for (int l = 0; l <= L; ++l) nmax = std::max(nmax, block->nsl[l]);
  double* work = arena_alloc<double>(std::max<int64_t>(int64_t{nmax} * nmax, 1));

  if (kind == 1) {
    atS4bb(S, block);
    atT4bb(H, block, c);
    atV4bbq(H, block, q, b);
    atV4bbp(H, block, alpha, w, nq);
  } else {
    atSbb(S, block);
    atTbb(H, block);
    atVbbq(H, block, q, b);
    atECP(H, block, ecp);
    atVbbp(H, block, alpha, w, nq);
  }
  for (int l = 0; l <= L; ++l) solve_block(S[l], H[l], C[l], e[l], work, block->nsl[l], "atdiag", l);
  atfsign(C, block, block->nsl, L);
  arena_free(store);
}

void atdiag4(double* const* C, double* const* e, const AtomicBasisBlock* block, int Z, double b, double c) {
  const int nb = 2 * block->lmax + 1;
  double alpha[kMaxScreening], w[kMaxScreening];
  const int nq = screening(alpha, w, Z, 0);

  double* S[kMaxSpinorBlocks];
  double* H[kMaxSpinorBlocks];
  double* V[kMaxSpinorBlocks];
  auto size = [block](int k) { return packed_size(block->nsl[spinor_l(k)]); };
  double* store = arena_carve(S, nb, size);
  arena_carve(H, nb, size);
  arena_carve(V, nb, size);
  int nmax = 0;
  for (int l = 0; l <= block->lmax; ++l) nmax = std::max(nmax, block->nsl[l]);
  double* work = arena_alloc<double>(std::max<int64_t>(int64_t{nmax} * nmax, 1));

  // The four-component builders clear their outputs: sum through V.
  atS44bb(S, block);
  atT44bb(H, block, c);
  atV44bbq(V, block, Z, b);
  for (int k = 0; k < nb; ++k) add(H[k], V[k], size(k), 1.0);
  atV44bbp(V, block, alpha, w, nq);
  for (int k = 0; k < nb; ++k) add(H[k], V[k], size(k), 1.0);
  for (int k = 0; k < nb; ++k) solve_block(S[k], H[k], C[k], e[k], work, block->nsl[spinor_l(k)], "atdiag4", k);
  arena_free(store);
}

void atdens(double* const* C, double* const* occ, double* out, const AtomicBasisBlock* block,
            const AtomicBasisBlock* fit, int kind) {
  const int nf = fit_s_count(fit);
  if (nf == 0) return;
  const int L = block->lmax;
  double* T[kMaxBasisL + 1];
  int dim[kMaxBasisL + 1];
  for (int l = 0; l <= L; ++l) dim[l] = block->nsl[l];
  double* store = arena_carve(T, L + 1, [&](int l) { return nf * packed_size(dim[l]); });
  if (kind == 1)
    atV4bba(T, block, fit);
  else
    atVbba(T, block, fit);
  fit_density(
      T, L + 1, dim, C, [occ](int l, int k) { return (2 * l + 1) * occ[l][k]; }, out, fit, nf);
  arena_free(store);
}

void atdens4(double* const* C, double* const* occ, double* out, const AtomicBasisBlock* block,
             const AtomicBasisBlock* fit) {
  const int nf = fit_s_count(fit);
  if (nf == 0) return;
  const int nb = 2 * block->lmax + 1;
  double* T[kMaxSpinorBlocks];
  int dim[kMaxSpinorBlocks];
  for (int k = 0; k < nb; ++k) dim[k] = block->nsl[spinor_l(k)];
  double* store = arena_carve(T, nb, [&](int k) { return nf * packed_size(dim[k]); });
  atV44bba(T, block, fit);
  // Block k holds 2j + 1 of the 4l + 2 spinors of l: 2 for k = 0, 2l for the
  // first block of l (j = l - 1/2), 2l + 2 for the second.
  auto weight = [occ](int k, int o) {
    const int l = spinor_l(k);
    const int twoj1 = k == 0 ? 2 : k == 2 * l - 1 ? 2 * l : 2 * l + 2;
    return 0.5 * occ[l][o] * twoj1;
  };
  fit_density(T, nb, dim, C, weight, out, fit, nf);
  arena_free(store);
}

void atCnn(AtomicBasisBlock* block, double* const* C, double* const* e, double* const* occ, const int32_t* NV,
           const int32_t* NC) {
  const int64_t F = block->nf;
  clear(block->orb, F * F, 0.0);
  const Ranges r = range_sizes(block, NV, NC, [](int l) { return 2 * l + 1; });
  int next[3] = {0, r.core, r.core + r.valence};  // next free column of core, valence, virtual
  for (int l = 0; l <= block->lmax; ++l) {
    block->ncorel[l] = NC[l];
    block->nminl[l] = NV[l];
    const int n = block->nsl[l];
    const int g = 2 * l + 1;
    const int64_t row0 = block->fshell[block->fsl[l]];
    for (int k = 0; k < n; ++k) {
      const int range = k < std::min(n, NC[l]) ? 0 : k < NV[l] ? 1 : 2;
      for (int m = 0; m < g; ++m) {
        const int col = next[range]++;
        double* column = block->orb + F * col;
        for (int p = 0; p < n; ++p) column[row0 + int64_t{p} * g + m] = C[l][int64_t{k} * n + p];
        const double ek = e[l][k];
        block->eorb[col] = ek + std::fabs(ek) * kComponentOffset * m;
        block->occ[col] = occ[l][k];
      }
    }
  }
  block->ncore = r.core;
  block->nmin = r.core + r.valence;
  sort_range(block->orb, block->eorb, block->occ, F, 0, r.core);
  sort_range(block->orb, block->eorb, block->occ, F, r.core, r.core + r.valence);
  sort_range(block->orb, block->eorb, block->occ, F, r.core + r.valence, static_cast<int>(F));
}

void atC4nn(AtomicBasisBlock* block, double* const* C, double* const* e, double* const* occ, const int32_t* NV,
            const int32_t* NC) {
  if (block->mode == 0 || block->mode == 1)
    stopf("\n atC4nn: a block of coefficient mode %d holds no spinor orbitals\n", block->mode);
  const int64_t F2 = 2 * int64_t{block->nf};
  clear(block->orb, F2 * F2, 0.0);
  const Ranges r = range_sizes(block, NV, NC, [](int l) { return 4 * l + 2; });
  int next[3] = {0, r.core, r.core + r.valence};
  for (int l = 0; l <= block->lmax; ++l) {
    block->ncorel[l] = NC[l];
    block->nminl[l] = NV[l];
    const int n = block->nsl[l];
    const int g = 4 * l + 2;
    const int64_t row0 = 2 * int64_t{block->fshell[block->fsl[l]]};
    for (int k = 0; k < n; ++k) {
      const int range = k < std::min(n, NC[l]) ? 0 : k < NV[l] ? 1 : 2;
      for (int m = 0; m < g; ++m) {
        // Components m < 2l: j = l - 1/2 (block 2l - 1); the others j = l + 1/2 (block 2l, block 0 for s).
        const int sb = l == 0 ? 0 : m < 2 * l ? 2 * l - 1 : 2 * l;
        const int col = next[range]++;
        double* column = block->orb + F2 * col;
        for (int p = 0; p < n; ++p) column[row0 + int64_t{p} * g + m] = C[sb][int64_t{k} * n + p];
        block->eorb[col] = e[sb][k];
        block->occ[col] = occ[l][k];
      }
    }
  }
  block->ncore = r.core / 2;
  block->nmin = (r.core + r.valence) / 2;
  sort_range(block->orb, block->eorb, block->occ, F2, 0, r.core);
  sort_range(block->orb, block->eorb, block->occ, F2, r.core, r.core + r.valence);
  sort_range(block->orb, block->eorb, block->occ, F2, r.core + r.valence, static_cast<int>(F2));
}

int atCnl(double* const* C, const AtomicBasisBlock* block) {
  // A spinor matrix (2nf x 2nf) has no radial orbitals of this form.
  if (block->mode != 0 && block->mode != 1) return -1;
  const int64_t F = block->nf;
  int nmax = 0;
  for (int l = 0; l <= block->lmax; ++l) nmax = std::max(nmax, block->nsl[l]);
  auto* taken = arena_alloc<int32_t>(std::max<int64_t>(F, 1));
  double* v = arena_alloc<double>(std::max(nmax, 1));
  std::fill(taken, taken + F, 0);
  int result = 0;
  for (int l = 0; l <= block->lmax && result == 0; ++l) {
    const int n = block->nsl[l];
    const int g = 2 * l + 1;
    const int64_t row0 = block->fshell[block->fsl[l]];
    int k = 0, component = 0;
    for (int64_t col = 0; col < F && k < n && result == 0; ++col) {
      if (taken[col]) continue;
      const double* column = block->orb + F * col;
      for (int p = 0; p < n; ++p) v[p] = sumn(column + row0 + int64_t{p} * g, g);
      if (dot(v, v, n) < kMinColumnWeight) continue;
      taken[col] = 1;
      double* ck = C[l] + int64_t{k} * n;
      if (component == 0) {
        copy(ck, v, n);
      } else {
        for (int p = 0; p < n; ++p)
          if (!(std::fabs(v[p] - ck[p]) <= kReadBackTolerance)) result = -1;
      }
      if (++component == g) {
        component = 0;
        ++k;
      }
    }
    if (k < n) result = -1;
  }
  arena_free(taken);
  return result;
}

}  // namespace qv
