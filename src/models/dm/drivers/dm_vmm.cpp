// Multipole-multipole terms: Tang-Toennies-damped interactions of the
// multipoles of two atoms (order 2(l+k), exponent 2ab/(a+b) of their va a),
// d = R_j - R_i for pairs i > j, and the per-order self blocks.
#include "models/dm/drivers/dm_multipole_terms.hpp"
#include "models/dm/drivers/dm_pair_kernels.hpp"
#include "models/dm/electronic/dm_multipole_vectors.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/points.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

// Component count of the highest multipole order, 3: (3 + 1)^2 - 1 = 15. It sizes the stack blocks
// below, so lmul must not exceed 3.
constexpr int kMaxComp = 15;

// The value alone, the value with 3 first derivatives, or these with 6 second derivatives; first
// derivatives start at block 1, second ones at block 4.
int nblocks(int order) { return order <= 0 ? 1 : order == 1 ? 4 : 10; }
// Components of orders 1 to L, the charge left out: 3, 8 and 15 for L = 1, 2, 3, and 0 for L = 0.
int ncomp(int L) { return (L + 1) * (L + 1) - 1; }

// c[i] is where atom i starts in the joined moment vector, and the result is that vector's length.
// Orders 2, 0, 1 give c = 0, 8, 8 and M = 11: an atom without multipoles shares its offset with
// the next.
int offsets(const int32_t* e, const DmData* b, int n, int32_t* c) {
  int M = 0;
  for (int i = 0; i < n; ++i) {
    c[i] = M;
    M += ncomp(b->n[e[i]].lmul);
  }
  return M;
}

// The pair's block set B (nblocks matrices nL_i x nL_j, row-major).
void pair_block(double* B, const double* R, const int32_t* e, const DmData* b, int i, int j, int order) {
  const int Li = b->n[e[i]].lmul, Lj = b->n[e[j]].lmul, ni = ncomp(Li), nj = ncomp(Lj), nb = nblocks(order);
  const double *vi = dm_va(b, e[i]), *vj = dm_va(b, e[j]);
  for (int l = 1, ol = 0; l <= Li; ol += 2 * l + 1, ++l)
    for (int k = 1, ok = 0; k <= Lj; ok += 2 * k + 1, ++k) {
      const double ai = vi[3 * dm_slot::va_a + l - 1], aj = vj[3 * dm_slot::va_a + k - 1];
      double T[10 * 49];
      // Atom j goes in first, so the derivatives are those by R_j - R_i; the signs in the callers
      // rest on this. The rows of T still run over the components of i.
      dm_fvll(T, R + 3 * j, R + 3 * i, 1, k, l, 2 * aj * ai / (aj + ai), 0, order);
      const int rows = 2 * l + 1, cols = 2 * k + 1;
      // For orders 2 and 1, ni = 8 and nj = 3, and the part l = 2, k = 1 fills rows 3 to 7,
      // columns 0 to 2 of each derivative block.
      for (int d = 0; d < nb; ++d)
        for (int r = 0; r < rows; ++r)
          for (int s = 0; s < cols; ++s) B[d * ni * nj + (ol + r) * nj + ok + s] = T[d * rows * cols + r * cols + s];
    }
}

// a^T B c over an ni x nj matrix.
double form(const double* a, const double* B, const double* c, int ni, int nj) {
  double s = 0;
  for (int r = 0; r < ni; ++r) {
    double t = 0;
    for (int k = 0; k < nj; ++k) t += B[r * nj + k] * c[k];
    s += a[r] * t;
  }
  return s;
}

}  // namespace

// W is a packed lower triangle over all components. Its entries are assigned, not added to, so W
// needs no clearing, but anything put there earlier is lost: dm_vm_add has to come after this
// call.
void dm_Vmm(double* W, const double* R, const int32_t* e, const DmData* b, int n) {
  if (n <= 0) return;
  auto* c = arena_alloc<int32_t>(n);
  offsets(e, b, n, c);
  auto zero_diagonal = [&](int i) {
    const int ni = ncomp(b->n[e[i]].lmul);
    for (int64_t r = c[i]; r < c[i] + ni; ++r)
      for (int64_t s = c[i]; s <= r; ++s) W[r * (r + 1) / 2 + s] = 0;
  };
  // Atom 0 has no earlier partner and the loop starts at 1, so its own block is cleared here.
  zero_diagonal(0);
  for (int i = 1; i < n; ++i) {
    const int ni = ncomp(b->n[e[i]].lmul);
    if (ni == 0) continue;
    for (int j = 0; j < i; ++j) {
      const int nj = ncomp(b->n[e[j]].lmul);
      if (nj == 0) continue;
      double B[kMaxComp * kMaxComp];
      pair_block(B, R, e, b, i, j, 0);
      for (int64_t r = 0; r < ni; ++r)
        for (int s = 0; s < nj; ++s) {
          // With j < i the column lies below c[i], so the target is in the stored triangle. The
          // 64-bit row matters from row 46341 on, where row * (row + 1) leaves the 32-bit range.
          const int64_t row = c[i] + r;
          W[row * (row + 1) / 2 + c[j] + s] = B[r * nj + s];
        }
    }
    zero_diagonal(i);
  }
  arena_free(c);
}

void dm_Vmmx(double* g, const double* mu, const double* R, const int32_t* e, const DmData* b, int n) {
  if (n <= 0) return;
  auto* c = arena_alloc<int32_t>(n);
  offsets(e, b, n, c);
  for (int i = 1; i < n; ++i) {
    const int ni = ncomp(b->n[e[i]].lmul);
    if (ni == 0) continue;
    for (int j = 0; j < i; ++j) {
      const int nj = ncomp(b->n[e[j]].lmul);
      if (nj == 0) continue;
      double B[4 * kMaxComp * kMaxComp];
      pair_block(B, R, e, b, i, j, 1);
      for (int a = 0; a < 3; ++a) {
        // Each pair is visited once, so its energy mu_i^T B mu_j carries no factor 1/2. Moving R_i
        // changes d the opposite way, hence the minus sign below.
        const double t = form(mu + c[i], B + (1 + a) * ni * nj, mu + c[j], ni, nj);
        g[3 * j + a] += t;
        g[3 * i + a] -= t;
      }
    }
  }
  arena_free(c);
}

void dm_Vmmxx(double* H, double* Xmu, const double* mu, const double* R, const int32_t* e, const DmData* b, int n) {
  if (n <= 0) return;
  auto* c = arena_alloc<int32_t>(n);
  const int M = offsets(e, b, n, c);
  for (int i = 1; i < n; ++i) {
    const int ni = ncomp(b->n[e[i]].lmul);
    if (ni == 0) continue;
    for (int j = 0; j < i; ++j) {
      const int nj = ncomp(b->n[e[j]].lmul);
      if (nj == 0) continue;
      double B[10 * kMaxComp * kMaxComp];
      pair_block(B, R, e, b, i, j, 2);
      double s[6];
      // Both moments are contracted with the second derivatives by d. The same six numbers serve
      // both diagonal blocks with a plus and the mixed block with a minus.
      for (int k = 0; k < 6; ++k) s[k] = form(mu + c[i], B + (4 + k) * ni * nj, mu + c[j], ni, nj);
      r3adds6ij(H, s, j, j, 1);
      r3adds6ij(H, s, i, i, 1);
      r3adds6ij(H, s, j, i, -1);
      if (Xmu == nullptr) continue;
      double u[3 * kMaxComp], w[3 * kMaxComp];
      for (int a = 0; a < 3; ++a) {
        const double* D = B + (1 + a) * ni * nj;
        // u sums over the moments of i and leaves those of j open; w below does the reverse.
        for (int k = 0; k < nj; ++k) {
          double t = 0;
          for (int r = 0; r < ni; ++r) t += D[r * nj + k] * mu[c[i] + r];
          u[a * nj + k] = t;
        }
        for (int r = 0; r < ni; ++r) {
          double t = 0;
          for (int k = 0; k < nj; ++k) t += D[r * nj + k] * mu[c[j] + k];
          w[a * ni + r] = t;
        }
      }
      // Moving either atom changes the potential at the moments of both, which gives four
      // additions, with the sign of d's dependence on that atom.
      dm_addumx(Xmu, u, M, nj, c[j], j, 1);
      dm_addumx(Xmu, w, M, ni, c[i], j, 1);
      dm_addumx(Xmu, u, M, nj, c[j], i, -1);
      dm_addumx(Xmu, w, M, ni, c[i], i, -1);
    }
  }
  arena_free(c);
}

void dm_vm(double* D, const double* x, const int32_t* e, const DmData* b, int n) {
  int64_t at = 0;
  for (int i = 0; i < n; ++i) {
    const int L = b->n[e[i]].lmul, nL = ncomp(L);
    for (int64_t k = 0; k < int64_t{nL} * (nL + 1) / 2; ++k) D[at + k] = 0;
    const double* va = dm_va(b, e[i]);
    // r runs on across the orders, so the 2l + 1 components of order l share one value. The
    // diagonal entries of a packed block lie at 0, 2, 5, 9 and so on.
    for (int l = 1, r = 0; l <= L; ++l)
      for (int m = 0; m < 2 * l + 1; ++m, ++r) {
        const double v1 = va[3 * dm_slot::va_v + l - 1], v2 = va[3 * dm_slot::va_vs + l - 1];
        D[at + int64_t{r} * (r + 1) / 2 + r] += x != nullptr ? v1 + x[i] * v2 : v1;
      }
    at += int64_t{nL} * (nL + 1) / 2;
  }
}

void dm_vm_add(double* W, const double* D, const int32_t* L, int n) {
  // c advances by components and at by packed entries, in the atom order dm_vm used for D. L holds
  // the multipole orders themselves, not element indices.
  int c = 0;
  int64_t at = 0;
  for (int i = 0; i < n; ++i) {
    const int nL = ncomp(L[i]);
    if (nL > 0) add0m(W, D + at, c, nL);
    c += nL;
    at += int64_t{nL} * (nL + 1) / 2;
  }
}

void dm_vm_mul(double* P, const double* mu, const int32_t* L, int n) {
  int c = 0;
  int64_t at = 0;
  for (int i = 0; i < n; ++i) {
    const int nL = ncomp(L[i]);
    for (int r = 0; r < nL; ++r)
      for (int s = 0; s <= r; ++s) P[at + r * (r + 1) / 2 + s] = 0.5 * mu[c + r] * mu[c + s];
    c += nL;
    at += int64_t{nL} * (nL + 1) / 2;
  }
}

void dm_vmy(double* y, const double* P, const int32_t* e, const DmData* b, int n) {
  int64_t at = 0;
  for (int i = 0; i < n; ++i) {
    const int L = b->n[e[i]].lmul, nL = ncomp(L);
    const double* va = dm_va(b, e[i]);
    for (int l = 1, r = 0; l <= L; ++l) {
      double t = 0;
      // The self blocks are diagonal, so only diagonal entries of P count. With P from dm_vm_mul
      // this is the derivative of mu^T D mu / 2 by x[i]: vs = 0.2 and moments 1, 2, 2 give 0.2 *
      // 4.5 = 0.9.
      for (int m = 0; m < 2 * l + 1; ++m, ++r) t += P[at + r * (r + 1) / 2 + r];
      y[i] += va[3 * dm_slot::va_vs + l - 1] * t;
    }
    at += int64_t{nL} * (nL + 1) / 2;
  }
}

void dm_vmxx(double* Xmu, const double* X, const double* mu, const int32_t* e, const DmData* b, int n) {
  if (n <= 0) return;
  auto* c = arena_alloc<int32_t>(n);
  const int M = offsets(e, b, n, c);
  for (int i = 0; i < n; ++i) {
    const int L = b->n[e[i]].lmul, nL = ncomp(L);
    if (nL == 0) continue;
    double v[kMaxComp];
    const double* va = dm_va(b, e[i]);
    for (int l = 1, r = 0; l <= L; ++l)
      for (int m = 0; m < 2 * l + 1; ++m, ++r) v[r] = va[3 * dm_slot::va_vs + l - 1] * mu[c[i] + r];
    dm_addumn(Xmu, v, X, M, nL, c[i], i, n);
  }
  arena_free(c);
}

}  // namespace qv
