// Radial two-electron and four-component matrices of one atom.
//
// Primitive pairs i >= j (s = a_i + a_j, weight 1/2 for i = j) are contracted
// at once with P(X)mn = X(i,m) X(j,n) + X(j,m) X(i,n) and
// Q(X,Y)mn = X(i,m) Y(j,n) + X(j,m) Y(i,n) + X(i,n) Y(j,m) + X(j,n) Y(i,m).
// R(k) = V2r(k, 0, s, b) is the Coulomb integral of r^(2k) exp(-s r^2) with
// exp(-b r^2). Small-component densities of a spherical potential with
// radial integrals R(l-1), R(l), R(l+1) (one quarter of grad . grad):
//   W(l) = a_i a_j R(l+1) - s (l/2) R(l) + (l+1/2)(l/2) R(l-1)   scalar-relativistic
//   B(l) = a_i a_j R(l+1) - s (l+1/2) R(l) + (l+1/2)^2 R(l-1)    j = l - 1/2
//   A(l) = a_i a_j R(l+1)                                         j = l + 1/2
// and W = ((l+1) A + l B) / (2l+1), the average over the 4l + 2 spinors.
// Tested by tests/molecule/atomic/atomic_two_electron_test.cpp.
#include "molecule/atomic/atomic_two_electron.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "molecule/molecule_basis/atomic_matrices.hpp"
#include "molecule/molecule_basis/atomic_radial.hpp"
#include "molecule/molecule_basis/radial_integrals.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

// Spinor form of a block: A (block 0 and second blocks) or B (first blocks).
enum class Spinor { kA, kB };

// Small factor of a spinor form from the radial integrals g(l-1), g(l), g(l+1).
double small_factor(Spinor form, int l, double ai, double aj, double gm, double g0, double gp) {
  if (form == Spinor::kA) return ai * aj * gp;
  const double h = l + 0.5;
  return ai * aj * gp - (ai + aj) * h * g0 + h * h * gm;
}
double scalar_factor(int l, double ai, double aj, double gm, double g0, double gp) {
  return ai * aj * gp - (ai + aj) * 0.5 * l * g0 + (l + 0.5) * 0.5 * l * gm;
}

// Coefficient arrays and form of one spinor block.
struct SpinorBlock {
  int index;
  Spinor form;
  const double* large;
  const double* small;
};
int spinor_blocks(int l, const AtomicBasisBlock* b, SpinorBlock* out) {
  if (l == 0) {
    out[0] = {0, Spinor::kA, b->c1, b->c2};
    return 1;
  }
  out[0] = {2 * l - 1, Spinor::kB, b->c1, b->c2};
  out[1] = {2 * l, Spinor::kA, b->c3, b->c4};
  return 2;
}

// Adds wl P(large) + ws P(small) + wm Q(large, small) of primitives i, j over
// the shells of l into the packed matrix m (row stride 0: one matrix).
void add_pair(double* m, const AtomicBasisBlock* b, int l, int64_t i, int64_t j, const double* large,
              const double* small, double wl, double ws, double wm) {
  const int64_t ns = b->ns;
  const int64_t s0 = b->fsl[l];
  const int64_t nl = b->nsl[l];
  const double* li = large + i * ns + s0;
  const double* lj = large + j * ns + s0;
  const double* si = small + i * ns + s0;
  const double* sj = small + j * ns + s0;
  for (int64_t u = 0; u < nl; ++u)
    for (int64_t v = 0; v <= u; ++v) {
      double x = wl * (li[u] * lj[v] + lj[u] * li[v]);
      if (ws != 0.0) x += ws * (si[u] * sj[v] + sj[u] * si[v]);
      if (wm != 0.0) x += wm * (li[u] * sj[v] + lj[u] * si[v] + li[v] * sj[u] + lj[v] * si[u]);
      m[packed_size(u) + v] += x;
    }
}

// The loop over primitive pairs i >= j and l = 0 .. max highest l; visit(l,
// i, j, half) does the work.
template <class Visit>
void primitive_pairs(const AtomicBasisBlock* b, Visit visit) {
  for (int64_t i = 0; i < b->np; ++i)
    for (int64_t j = 0; j <= i; ++j) {
      const int ltop = std::min(std::max(b->lhigh[i], b->lhigh[j]), b->lmax);
      const double half = i == j ? 0.5 : 1.0;
      for (int l = 0; l <= ltop; ++l)
        if (b->nsl[l] > 0) visit(l, i, j, half);
    }
}

void clear_spinor(double** V, const AtomicBasisBlock* b) {
  for (int l = 0; l <= b->lmax; ++l) {
    const int64_t n = packed_size(b->nsl[l]);
    if (n == 0) continue;
    std::fill(V[l == 0 ? 0 : 2 * l - 1], V[l == 0 ? 0 : 2 * l - 1] + n, 0.0);
    if (l > 0) std::fill(V[2 * l], V[2 * l] + n, 0.0);
  }
}

// Three-index members: kind 0 plain, 1 scalar-relativistic, 2 per spinor block.
void three_index(double** V, const AtomicBasisBlock* b, const AtomicBasisBlock* fit, int kind, const char* who) {
  atbcheck(b, who);
  atbcheck(fit, who);
  const int64_t nfit = fit_s_count(fit);
  const int64_t fns = fit->ns;
  for (int l = 0; l <= b->lmax; ++l) {
    const int64_t n = packed_size(b->nsl[l]) * nfit;
    if (n == 0) continue;
    if (kind == 2) {
      SpinorBlock sb[2];
      const int nb = spinor_blocks(l, b, sb);
      for (int k = 0; k < nb; ++k) std::fill(V[sb[k].index], V[sb[k].index] + n, 0.0);
    } else {
      std::fill(V[l], V[l] + n, 0.0);
    }
  }
  if (nfit == 0) return;
  primitive_pairs(b, [&](int l, int64_t i, int64_t j, double half) {
    const double s = b->exps[i] + b->exps[j];
    const double ai = b->exps[i], aj = b->exps[j];
    const int64_t rows = packed_size(b->nsl[l]);
    for (int64_t u = 0; u < nfit; ++u) {
      // The fit function's radial integrals, summed over its primitives.
      double gm = 0.0, g0 = 0.0, gp = 0.0;
      for (int64_t f = 0; f < fit->np; ++f) {
        const double d = fit->c1[f * fns + u];
        if (d == 0.0) continue;
        const double bf = fit->exps[f];
        g0 += d * V2r(l, 0, s, bf);
        if (kind != 0) {
          gp += d * V2r(l + 1, 0, s, bf);
          gm += d * V2r(l - 1, 0, s, bf);
        }
      }
      if (kind == 0) {
        add_pair(V[l] + u * rows, b, l, i, j, b->c1, b->c2, half * g0, 0.0, 0.0);
      } else if (kind == 1) {
        add_pair(V[l] + u * rows, b, l, i, j, b->c1, b->c2, half * g0, half * scalar_factor(l, ai, aj, gm, g0, gp),
                 0.0);
      } else {
        SpinorBlock sb[2];
        const int nb = spinor_blocks(l, b, sb);
        for (int k = 0; k < nb; ++k)
          add_pair(V[sb[k].index] + u * rows, b, l, i, j, sb[k].large, sb[k].small, half * g0,
                   half * small_factor(sb[k].form, l, ai, aj, gm, g0, gp), 0.0);
      }
    }
  });
}

// One-electron spinor members: weights(l, form, a_i, a_j) gives {P(large),
// P(small), Q(large, small)} weights.
struct SpinorWeights {
  double wl;
  double ws;
  double wm;
};
template <class Weights>
void spinor_matrices(double** V, const AtomicBasisBlock* b, Weights weights) {
  clear_spinor(V, b);
  primitive_pairs(b, [&](int l, int64_t i, int64_t j, double half) {
    SpinorBlock sb[2];
    const int nb = spinor_blocks(l, b, sb);
    for (int k = 0; k < nb; ++k) {
      const SpinorWeights w = weights(l, sb[k].form, b->exps[i], b->exps[j]);
      add_pair(V[sb[k].index], b, l, i, j, sb[k].large, sb[k].small, half * w.wl, half * w.ws, half * w.wm);
    }
  });
}

}  // namespace

void atVaa(const AtomicBasisBlock* fit, double* V) {
  atbcheck(fit, "atVaa");
  const int64_t nfit = fit_s_count(fit);
  const int64_t ns = fit->ns;
  std::fill(V, V + packed_size(nfit), 0.0);
  for (int64_t i = 0; i < fit->np; ++i)
    for (int64_t j = 0; j <= i; ++j) {
      const double w = (i == j ? 0.5 : 1.0) * V2r(0, 0, fit->exps[j], fit->exps[i]);
      const double* di = fit->c1 + i * ns;
      const double* dj = fit->c1 + j * ns;
      for (int64_t u = 0; u < nfit; ++u)
        for (int64_t v = 0; v <= u; ++v) V[packed_size(u) + v] += w * (di[u] * dj[v] + dj[u] * di[v]);
    }
}

void atVbba(double** V, const AtomicBasisBlock* b, const AtomicBasisBlock* fit) { three_index(V, b, fit, 0, "atVbba"); }
void atV4bba(double** V, const AtomicBasisBlock* b, const AtomicBasisBlock* fit) {
  three_index(V, b, fit, 1, "atV4bba");
}
void atV44bba(double** V, const AtomicBasisBlock* b, const AtomicBasisBlock* fit) {
  three_index(V, b, fit, 2, "atV44bba");
}

void atVbbbb(double** V, const AtomicBasisBlock* b) {
  atbcheck(b, "atVbbbb");
  const int64_t ns = b->ns;
  for (int l = 0; l <= b->lmax; ++l)
    for (int l2 = 0; l2 <= l; ++l2) {
      const int64_t n = packed_size(b->nsl[l]) * packed_size(b->nsl[l2]);
      if (n > 0) std::fill(V[packed_size(l) + l2], V[packed_size(l) + l2] + n, 0.0);
    }
  for (int64_t i = 0; i < b->np; ++i)
    for (int64_t j = 0; j <= i; ++j) {
      const int lo = std::max(b->llow[i], b->llow[j]);
      const int hi = std::min(b->lhigh[i], b->lhigh[j]);
      const double sij = b->exps[i] + b->exps[j];
      for (int l = lo; l <= hi; ++l) {
        const int64_t nl = b->nsl[l];
        if (nl == 0) continue;
        const int64_t rows = packed_size(nl);
        const double* ci = b->c1 + i * ns + b->fsl[l];
        const double* cj = b->c1 + j * ns + b->fsl[l];
        for (int64_t k = 0; k < b->np; ++k)
          for (int64_t q = 0; q <= k; ++q) {
            const int lo2 = std::max(b->llow[k], b->llow[q]);
            const int hi2 = std::min({l, b->lhigh[k], b->lhigh[q]});
            for (int l2 = lo2; l2 <= hi2; ++l2) {
              const int64_t nl2 = b->nsl[l2];
              if (nl2 == 0) continue;
              double w = V2r(l2, l, b->exps[k] + b->exps[q], sij);
              if (k == q) w *= 0.5;
              if (i == j) w *= 0.5;
              const double* ck = b->c1 + k * ns + b->fsl[l2];
              const double* cq = b->c1 + q * ns + b->fsl[l2];
              double* blk = V[packed_size(l) + l2];
              for (int64_t m2 = 0; m2 < nl2; ++m2)
                for (int64_t n2 = 0; n2 <= m2; ++n2) {
                  const double p2 = w * (ck[m2] * cq[n2] + cq[m2] * ck[n2]);
                  if (p2 == 0.0) continue;
                  double* col = blk + (packed_size(m2) + n2) * rows;
                  for (int64_t m = 0; m < nl; ++m)
                    for (int64_t n = 0; n <= m; ++n) col[packed_size(m) + n] += p2 * (ci[m] * cj[n] + cj[m] * ci[n]);
                }
            }
          }
      }
    }
}

void atS44bb(double** V, const AtomicBasisBlock* b) {
  atbcheck(b, "atS44bb");
  spinor_matrices(V, b, [](int l, Spinor, double ai, double aj) {
    const double s = ai + aj;
    return SpinorWeights{S1r(2 * l + 2, s), ai * aj * S1r(2 * l + 4, s), 0.0};
  });
}

void atT44bb(double** V, const AtomicBasisBlock* b, double c) {
  atbcheck(b, "atT44bb");
  spinor_matrices(V, b, [c](int l, Spinor, double ai, double aj) {
    const double a = 2.0 * ai * aj * S1r(2 * l + 4, ai + aj);
    return SpinorWeights{0.0, -c * c * a, c * a};
  });
}

void atV44bbq(double** V, const AtomicBasisBlock* b, double Z, double nb) {
  atbcheck(b, "atV44bbq");
  atncheck(nb, "atV44bbq");
  // The point nucleus uses S1r(2j + 1, s) in place of R(j).
  const double A = nb == 0.0 ? Z : Z * std::pow(nb / std::numbers::pi, 1.5);
  auto g = [nb](int j, double s) { return j < 0 ? 0.0 : nb == 0.0 ? S1r(2 * j + 1, s) : V2r(j, 0, s, nb); };
  spinor_matrices(V, b, [A, g](int l, Spinor form, double ai, double aj) {
    const double s = ai + aj;
    const double g0 = g(l, s);
    return SpinorWeights{-A * g0, -A * small_factor(form, l, ai, aj, g(l - 1, s), g0, g(l + 1, s)), 0.0};
  });
}

void atV44bbp(double** V, const AtomicBasisBlock* b, const double* alpha, const double* w, int n) {
  atbcheck(b, "atV44bbp");
  atqcheck(alpha, w, n, "atV44bbp");
  auto g = [alpha, w, n](int j, double s) {
    double sum = 0.0;
    for (int k = 0; k < n; ++k) sum += w[k] * V2r(j, 0, s, alpha[k]);
    return sum;
  };
  spinor_matrices(V, b, [g](int l, Spinor form, double ai, double aj) {
    const double s = ai + aj;
    const double g0 = g(l, s);
    return SpinorWeights{g0, small_factor(form, l, ai, aj, g(l - 1, s), g0, g(l + 1, s)), 0.0};
  });
}

}  // namespace qv
