// One-electron matrices of a free atom from the radial Gaussian integrals.
//
// Shell s of l is sum_p c_p(s) r^l exp(-a_p r^2) times an angular factor of
// mean square 1, so every operator below is 4 pi times a radial integral:
//   M_l(s, t) = sum_p sum_q c_p(s) c_q(t) w_l(a_p, a_q),   c = a_p + a_q,
// overlap S1r(2l + 2, c), r^k S1r(k + 2l + 2, c), kinetic 2 a_p a_q
// S1r(2l + 4, c), point nucleus -Z S1r(2l + 1, c), Gaussian nucleus
// -Z (b/pi)^(3/2) V2r(l, 0, c, b). The small-component kernel of a spherical
// weight u (one quarter of int grad phi_p . u grad phi_q d3r) is
//   K_l[u] = a_p a_q <r^(2l+2) u> - (l/2) c <r^(2l) u> + (l/2)(l + 1/2) <r^(2l-2) u>,
// <f> = int f exp(-c r^2) d3r. The sum over ordered primitive pairs is run
// over p >= q with the symmetrised coefficient product, halved for p = q.
// Tested by tests/molecule/molecule_basis/atomic_matrices_test.cpp against closed forms.
#include "molecule/molecule_basis/atomic_matrices.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "molecule/molecule_basis/radial_integrals.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

// Weights of one primitive pair: of c1 c1, of c2 c2 and of the mixed c1 c2
// products (the mixed one summed over both orders, as in the kinetic form).
struct PairWeights {
  double w11 = 0.0;
  double w22 = 0.0;
  double w12 = 0.0;
};

// The moment of r^k converges for a shell of l when k + 2l + 2 >= 0 and, for
// the small component of l >= 1, when k + 2l >= 0.
void check_moment(const AtomicBasisBlock* b, int k, bool small, const char* who) {
  for (int l = 0; l <= b->lmax; ++l) {
    if (b->nsl[l] == 0) continue;
    if (k + 2 * l + 2 < 0 || (small && l > 0 && k + 2 * l < 0))
      stopf("\n %s: the moment of r^%d diverges for l = %d\n", who, k, l);
  }
}

void clear_matrices(double** M, const AtomicBasisBlock* b) {
  for (int l = 0; l <= b->lmax; ++l) {
    const int64_t n = packed_size(b->nsl[l]);
    if (n > 0) std::fill(M[l], M[l] + n, 0.0);
  }
}

// The pair loop common to all builders; weights(l, a_p, a_q) gives the
// PairWeights. With four false only c1 is read.
template <bool four, class Weights>
void pair_loop(double** M, const AtomicBasisBlock* b, Weights weights) {
  const int64_t ns = b->ns;
  const double* c1 = b->c1;
  const double* c2 = b->c2;
  for (int64_t p = 0; p < b->np; ++p) {
    for (int64_t q = 0; q <= p; ++q) {
      const int ltop = std::max(b->lhigh[p], b->lhigh[q]);
      const double half = p == q ? 0.5 : 1.0;
      for (int l = 0; l <= std::min(ltop, b->lmax); ++l) {
        const int64_t nl = b->nsl[l];
        if (nl == 0) continue;
        PairWeights w = weights(l, b->exps[p], b->exps[q]);
        w.w11 *= half;
        w.w22 *= half;
        w.w12 *= half;
        const int64_t s0 = b->fsl[l];
        const double* c1p = c1 + p * ns + s0;
        const double* c1q = c1 + q * ns + s0;
        const double* c2p = c2 + p * ns + s0;
        const double* c2q = c2 + q * ns + s0;
        double* m = M[l];
        for (int64_t i = 0; i < nl; ++i) {
          for (int64_t j = 0; j <= i; ++j) {
            double v = w.w11 * (c1q[j] * c1p[i] + c1p[j] * c1q[i]);
            if constexpr (four) {
              v += w.w22 * (c2q[j] * c2p[i] + c2p[j] * c2q[i]);
              v += w.w12 * (c1p[i] * c2q[j] + c2p[i] * c1q[j] + c1q[i] * c2p[j] + c2q[i] * c1p[j]);
            }
            m[packed_size(i) + j] += v;
          }
        }
      }
    }
  }
}

// Nuclear factor A and radial integral g_j of a point (b = 0) or Gaussian
// nucleus, so that the attraction weight of r^(2j) is -A g_j.
double nuclear_factor(double Z, double b) { return b == 0.0 ? Z : Z * std::pow(b / std::numbers::pi, 1.5); }
double nuclear_g(int j, double c, double b) {
  if (j < 0) return 0.0;
  return b == 0.0 ? S1r(2 * j + 1, c) : V2r(j, 0, c, b);
}

// sum_k w_k V2r(j, 0, c, alpha_k): the potential of the Gaussian charges.
double charges_g(int j, double c, const double* alpha, const double* w, int n) {
  double g = 0.0;
  for (int k = 0; k < n; ++k) g += w[k] * V2r(j, 0, c, alpha[k]);
  return g;
}

// K_l with the radial integrals g_{l-1}, g_l, g_{l+1} of the weight.
double small_kernel(int l, double ap, double aq, double gm, double g0, double gp) {
  const double c = ap + aq;
  double k = ap * aq * gp;
  if (l > 0) k += -0.5 * l * c * g0 + 0.5 * l * (l + 0.5) * gm;
  return k;
}

}  // namespace

void atbcheck(const AtomicBasisBlock* b, const char* who) {
  for (int p = 0; p < b->np; ++p)
    if (!(b->exps[p] > 0.0) || !std::isfinite(b->exps[p]))
      stopf("\n %s: exponent %g of primitive %d is not positive\n", who, b->exps[p], p + 1);
}

void atncheck(double b, const char* who) {
  if (!(b >= 0.0) || !std::isfinite(b)) stopf("\n %s: nuclear exponent %g is negative\n", who, b);
}

void atqcheck(const double* alpha, const double* w, int n, const char* who) {
  for (int k = 0; k < n; ++k)
    if (!(alpha[k] > 0.0) || !std::isfinite(alpha[k]) || !std::isfinite(w[k]))
      stopf("\n %s: Gaussian charge %d (exponent %g, weight %g) is not usable\n", who, k + 1, alpha[k], w[k]);
}

void atSbb(double** M, const AtomicBasisBlock* b) {
  atbcheck(b, "atSbb");
  clear_matrices(M, b);
  pair_loop<false>(M, b, [](int l, double ap, double aq) { return PairWeights{S1r(2 * l + 2, ap + aq)}; });
}

void atSbbr(double** M, const AtomicBasisBlock* b, int k) {
  atbcheck(b, "atSbbr");
  check_moment(b, k, false, "atSbbr");
  clear_matrices(M, b);
  pair_loop<false>(M, b, [k](int l, double ap, double aq) { return PairWeights{S1r(k + 2 * l + 2, ap + aq)}; });
}

void atTbb(double** M, const AtomicBasisBlock* b) {
  atbcheck(b, "atTbb");
  clear_matrices(M, b);
  pair_loop<false>(M, b,
                   [](int l, double ap, double aq) { return PairWeights{2.0 * ap * aq * S1r(2 * l + 4, ap + aq)}; });
}

void atVbbq(double** M, const AtomicBasisBlock* b, double Z, double nb) {
  atbcheck(b, "atVbbq");
  atncheck(nb, "atVbbq");
  const double A = nuclear_factor(Z, nb);
  pair_loop<false>(M, b, [A, nb](int l, double ap, double aq) { return PairWeights{-A * nuclear_g(l, ap + aq, nb)}; });
}

void atVbbp(double** M, const AtomicBasisBlock* b, const double* alpha, const double* w, int n) {
  atbcheck(b, "atVbbp");
  atqcheck(alpha, w, n, "atVbbp");
  pair_loop<false>(
      M, b, [alpha, w, n](int l, double ap, double aq) { return PairWeights{charges_g(l, ap + aq, alpha, w, n)}; });
}

void atECP(double** M, const AtomicBasisBlock* b, const EcpEntry* e) {
  if (e == nullptr || (e->kind > 0 && e->ncore == 0)) return;
  atbcheck(b, "atECP");
  if (e->nlocal < 0 || e->nlocal > kEcpTerms) stopf("\n atECP: %d local terms outside 0..%d\n", e->nlocal, kEcpTerms);
  const int nchan = e->kind > 0 ? std::clamp(e->lmax, 0, kEcpChannels) : 0;
  for (int l = 0; l < nchan; ++l)
    if (e->nsemi[l] < 0 || e->nsemi[l] > kEcpTerms)
      stopf("\n atECP: %d terms in channel %d outside 0..%d\n", e->nsemi[l], l, kEcpTerms);
  // A term d r^(n-2) exp(-alpha r^2) needs alpha >= 0 and n >= 0 to converge
  // against every shell (the kinetic correction ignores n).
  auto check_term = [e](int n, double alpha) {
    if (!(alpha >= 0.0) || !std::isfinite(alpha) || (e->kind > 0 && n < 0))
      stopf("\n atECP: term r^(%d-2) exp(-%g r^2) diverges\n", n, alpha);
  };
  for (int t = 0; t < e->nlocal; ++t) check_term(e->plocal[t], e->alocal[t]);
  for (int l = 0; l < nchan; ++l)
    for (int t = 0; t < e->nsemi[l]; ++t) check_term(e->psemi[l][t], e->asemi[l][t]);

  if (e->kind > 0) {
    pair_loop<false>(M, b, [e, nchan](int l, double ap, double aq) {
      const double c = ap + aq;
      double w = 0.0;
      for (int t = 0; t < e->nlocal; ++t) w += e->clocal[t] * S1r(2 * l + e->plocal[t], c + e->alocal[t]);
      if (l < nchan)
        for (int t = 0; t < e->nsemi[l]; ++t) w += e->csemi[l][t] * S1r(2 * l + e->psemi[l][t], c + e->asemi[l][t]);
      return PairWeights{w};
    });
  } else {
    // Kinetic correction: d times one half of int grad phi_p . exp(-alpha r^2) grad phi_q.
    pair_loop<false>(M, b, [e](int l, double ap, double aq) {
      const double c = ap + aq;
      double w = 0.0;
      for (int t = 0; t < e->nlocal; ++t) {
        const double x = c + e->alocal[t];
        double v = 2.0 * ap * aq * S1r(2 * l + 4, x);
        if (l > 0) v += -l * c * S1r(2 * l + 2, x) + l * (l + 0.5) * S1r(2 * l, x);
        w += e->clocal[t] * v;
      }
      return PairWeights{w};
    });
  }
}

void atS4bb(double** M, const AtomicBasisBlock* b) {
  atbcheck(b, "atS4bb");
  clear_matrices(M, b);
  pair_loop<true>(M, b, [](int l, double ap, double aq) {
    const double c = ap + aq;
    return PairWeights{S1r(2 * l + 2, c), ap * aq * S1r(2 * l + 4, c)};
  });
}

void atS4bbr(double** M, const AtomicBasisBlock* b, int k) {
  atbcheck(b, "atS4bbr");
  check_moment(b, k, true, "atS4bbr");
  clear_matrices(M, b);
  pair_loop<true>(M, b, [k](int l, double ap, double aq) {
    const double c = ap + aq;
    const double gm = l > 0 ? S1r(k + 2 * l, c) : 0.0;
    return PairWeights{S1r(k + 2 * l + 2, c),
                       small_kernel(l, ap, aq, gm, S1r(k + 2 * l + 2, c), S1r(k + 2 * l + 4, c))};
  });
}

void atT4bb(double** M, const AtomicBasisBlock* b, double x) {
  atbcheck(b, "atT4bb");
  clear_matrices(M, b);
  pair_loop<true>(M, b, [x](int l, double ap, double aq) {
    const double t = 2.0 * ap * aq * S1r(2 * l + 4, ap + aq);
    return PairWeights{0.0, -x * x * t, x * t};
  });
}

void atV4bbq(double** M, const AtomicBasisBlock* b, double Z, double nb) {
  atbcheck(b, "atV4bbq");
  atncheck(nb, "atV4bbq");
  const double A = nuclear_factor(Z, nb);
  pair_loop<true>(M, b, [A, nb](int l, double ap, double aq) {
    const double c = ap + aq;
    const double g0 = nuclear_g(l, c, nb);
    return PairWeights{-A * g0, -A * small_kernel(l, ap, aq, nuclear_g(l - 1, c, nb), g0, nuclear_g(l + 1, c, nb))};
  });
}

void atV4bbp(double** M, const AtomicBasisBlock* b, const double* alpha, const double* w, int n) {
  atbcheck(b, "atV4bbp");
  atqcheck(alpha, w, n, "atV4bbp");
  pair_loop<true>(M, b, [alpha, w, n](int l, double ap, double aq) {
    const double c = ap + aq;
    const double g0 = charges_g(l, c, alpha, w, n);
    return PairWeights{g0,
                       small_kernel(l, ap, aq, charges_g(l - 1, c, alpha, w, n), g0, charges_g(l + 1, c, alpha, w, n))};
  });
}

void atSbr(double** v, const AtomicBasisBlock* b, int k) {
  atbcheck(b, "atSbr");
  check_moment(b, k, false, "atSbr");
  const int64_t ns = b->ns;
  for (int l = 0; l <= b->lmax; ++l) {
    const int64_t nl = b->nsl[l];
    if (nl == 0) continue;
    const int64_t s0 = b->fsl[l];
    for (int64_t i = 0; i < nl; ++i) {
      double sum = 0.0;
      for (int64_t p = 0; p < b->np; ++p) sum += b->c1[p * ns + s0 + i] * S1r(k + 2 * l + 2, b->exps[p]);
      v[l][i] = sum;
    }
  }
}

}  // namespace qv
