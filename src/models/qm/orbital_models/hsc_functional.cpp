// HSC functional: gradient with respect to the working orbitals c, then the
// chain rule to the coefficients (through the pivot, or the normalisation
// c = C / |C|); the Hessian product carries both with their derivatives.
// Tests: tests/models/qm/orbital_models/hsc_functional_test.cpp.
#include "models/qm/orbital_models/hsc_functional.hpp"

#include <cmath>
#include <vector>

#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

// c_i and s_i (and with V the derivatives dc_i, ds_i) of orbital i.
void working(double* c, double* dc, double* s, double* ds, const double* C, const double* V, const int32_t* pivot,
             int n, int i) {
  const double* Ci = C + int64_t{n} * i;
  const double* Vi = V ? V + int64_t{n} * i : nullptr;
  // With a pivot the input C[p] is ignored: c[p] is cleared so that q sums the free coefficients
  // alone, then set to sqrt(1 - q). q must stay below 1, because s is a divisor here and in both
  // callers. Example: C = (0.6, any) with p = 1 gives q = 0.36, s = 0.8 and c = (0.6, 0.8).
  if (pivot) {
    const int p = pivot[i];
    copy(c, Ci, n);
    c[p] = 0.0;
    if (dc) {
      copy(dc, Vi, n);
      dc[p] = 0.0;
    }
    const double q = dot(c, c, n), t = dc ? dot(c, dc, n) : 0.0;
    *s = std::sqrt(1.0 - q);
    c[p] = *s;
    // From s^2 = 1 - q follows ds = -(c . dc) / s, and V[p] has no effect. In the example above, V
    // = (1, any) gives t = 0.6 and ds = -0.75.
    if (dc) {
      *ds = -t / *s;
      dc[p] = *ds;
    }
  } else {
    // C must not be zero here. Example: C = (3, 4) gives q = 25, s = 0.2 and c = (0.6, 0.8); V =
    // (1, 0) then gives t = 3, ds = -0.024 and dc = (0.128, -0.096), orthogonal to c as a fixed
    // length requires.
    const double q = dot(Ci, Ci, n);
    *s = std::sqrt(1.0 / q);
    for (int mu = 0; mu < n; ++mu) c[mu] = *s * Ci[mu];
    if (dc) {
      const double t = dot(Ci, Vi, n);
      *ds = -(*s) * (*s) * (*s) * t;
      for (int mu = 0; mu < n; ++mu) dc[mu] = *s * Vi[mu] + *ds * Ci[mu];
    }
  }
}

}  // namespace

// On one atom d(q^2)/du = 4 q u. Example: u = (1, 2) on a single atom with x = 1 has q = 5, so f
// falls by 25 and g receives (-20, -40).
void qm_t_fc4(double* f, double* g, const double* u, const int32_t* offsets, int natoms, double x) {
  double sum = 0.0;
  for (int A = 0; A < natoms; ++A) {
    const int o = offsets[A], d = offsets[A + 1] - offsets[A];
    const double q = dot(u + o, u + o, d);
    add(g + o, u + o, d, -4.0 * x * q);
    sum -= x * q * q;
  }
  if (f) *f += sum;
}

// Product rule on -4 x q u: one term keeps q and moves u along d, the other uses dq = 2 u . d,
// hence the factor 8.
void qm_t_fxc4(double* y, const double* u, const double* d, const int32_t* offsets, int natoms, double x) {
  for (int A = 0; A < natoms; ++A) {
    const int o = offsets[A], nd = offsets[A + 1] - offsets[A];
    const double q = dot(u + o, u + o, nd), t = dot(u + o, d + o, nd);
    add(y + o, d + o, nd, -4.0 * x * q);
    add(y + o, u + o, nd, -8.0 * x * t);
  }
}

// G first collects the derivative by the working orbitals c, and the last loop converts it in
// place to the derivative by C. Every process has to call this and pass through all the products,
// which are collective; the others return only after the last one.
void qm_t_fHSC(double* f, double* G, const double* F, const double* C, const int32_t* offsets, const int32_t* pivot,
               int n, int m, int natoms, double cE, double cF, double cS, double c4) {
  const int64_t nm = int64_t{n} * m;
  const bool m0 = master != 0;
  std::vector<double> c(nm), s(m), Fc(nm), Phi(packed_size(m)), S(packed_size(m)), eps(m);
  if (m0)
    for (int i = 0; i < m; ++i) working(c.data() + int64_t{n} * i, nullptr, &s[i], nullptr, C, nullptr, pivot, n, i);
  multiply(F, c.data(), Fc.data(), n, n, m, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  multiply(c.data(), Fc.data(), Phi.data(), m, n, m, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  multiply(c.data(), c.data(), S.data(), m, n, m, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  if (m0) {
    // The diagonal of Phi is saved before it is cleared. Packed storage holds each pair once, so
    // with the diagonals gone the dot products are the sums over i < j without a factor of one
    // half.
    movvm(Phi.data(), eps.data(), 0, m, 0);
    zer0m(Phi.data(), m);
    zer0m(S.data(), m);
    *f = cE * sumn(eps.data(), m) + cF * dot(Phi.data(), Phi.data(), packed_size(m)) +
         cS * dot(S.data(), S.data(), packed_size(m));
    for (int64_t q = 0; q < nm; ++q) G[q] = 2.0 * cE * Fc[q];
  }
  // For j != i, Phi_ij changes with c_i by F c_j, so the squares give 2 cF sum_j Phi_ij F c_j; the
  // cleared diagonal drops j = i. Both products add to the energy term already in G.
  multiply(Fc.data(), Phi.data(), G, n, m, m, 2.0 * cF, 1.0, kStoreFull, kStorePacked, kStoreFull);
  multiply(c.data(), S.data(), G, n, m, m, 2.0 * cS, 1.0, kStoreFull, kStorePacked, kStoreFull);
  if (!m0) return;
  // The population term is a derivative by c, so it has to enter G before the chain rule below.
  for (int i = 0; i < m; ++i) qm_t_fc4(f, G + int64_t{n} * i, c.data() + int64_t{n} * i, offsets, natoms, c4);
  for (int i = 0; i < m; ++i) {
    double* g = G + int64_t{n} * i;
    const double* ci = c.data() + int64_t{n} * i;
    if (pivot) {
      const int p = pivot[i];
      // c_p follows the free coefficients by dc_p/dC_mu = -c_mu / s, which carries g[p] over to
      // them. As c_p = s, the update cancels g[p] up to rounding, and the next line makes the zero
      // exact.
      add(g, ci, n, -g[p] / s[i]);
      g[p] = 0.0;
    } else {
      // Removes the part of g along c, which a pure rescaling of C cannot change, then applies the
      // factor s = 1/|C| left from dc = s dC.
      add(g, ci, n, -dot(ci, g, n));
      scale(g, n, s[i]);
    }
  }
}

void qm_t_fxHSC(double* Y, const double* F, const double* C, const double* V, const int32_t* offsets,
                const int32_t* pivot, int n, int m, int natoms, double cE, double cF, double cS, double c4) {
  const int64_t nm = int64_t{n} * m;
  const bool m0 = master != 0;
  std::vector<double> c(nm), dc(nm), s(m), ds(m), Fc(nm), Fdc(nm), Phi(packed_size(m)), dPhi(packed_size(m)),
      S(packed_size(m)), dS(packed_size(m)), Gc(nm);
  if (m0)
    for (int i = 0; i < m; ++i)
      working(c.data() + int64_t{n} * i, dc.data() + int64_t{n} * i, &s[i], &ds[i], C, V, pivot, n, i);
  multiply(F, c.data(), Fc.data(), n, n, m, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  multiply(F, dc.data(), Fdc.data(), n, n, m, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  multiply(c.data(), Fc.data(), Phi.data(), m, n, m, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  // dPhi = dc^T F c + c^T F dc needs both halves, as neither is symmetric alone; dS is built the
  // same way.
  multiply(dc.data(), Fc.data(), dPhi.data(), m, n, m, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  multiply(c.data(), Fdc.data(), dPhi.data(), m, n, m, 1.0, 1.0, kStoreTransposed, kStoreFull, kStorePacked);
  multiply(c.data(), c.data(), S.data(), m, n, m, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  multiply(dc.data(), c.data(), dS.data(), m, n, m, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  multiply(c.data(), dc.data(), dS.data(), m, n, m, 1.0, 1.0, kStoreTransposed, kStoreFull, kStorePacked);
  if (m0) {
    zer0m(Phi.data(), m);
    zer0m(dPhi.data(), m);
    zer0m(S.data(), m);
    zer0m(dS.data(), m);
    for (int64_t q = 0; q < nm; ++q) {
      Gc[q] = 2.0 * cE * Fc[q];
      Y[q] = 2.0 * cE * Fdc[q];
    }
  }
  // Gc is the plain gradient by c. It is needed besides its derivative Y because the chain rule
  // factors themselves change along V.
  multiply(Fc.data(), Phi.data(), Gc.data(), n, m, m, 2.0 * cF, 1.0, kStoreFull, kStorePacked, kStoreFull);
  multiply(Fc.data(), dPhi.data(), Y, n, m, m, 2.0 * cF, 1.0, kStoreFull, kStorePacked, kStoreFull);
  multiply(Fdc.data(), Phi.data(), Y, n, m, m, 2.0 * cF, 1.0, kStoreFull, kStorePacked, kStoreFull);
  multiply(c.data(), S.data(), Gc.data(), n, m, m, 2.0 * cS, 1.0, kStoreFull, kStorePacked, kStoreFull);
  multiply(c.data(), dS.data(), Y, n, m, m, 2.0 * cS, 1.0, kStoreFull, kStorePacked, kStoreFull);
  multiply(dc.data(), S.data(), Y, n, m, m, 2.0 * cS, 1.0, kStoreFull, kStorePacked, kStoreFull);
  if (!m0) return;
  for (int i = 0; i < m; ++i) {
    const int64_t o = int64_t{n} * i;
    qm_t_fc4(nullptr, Gc.data() + o, c.data() + o, offsets, natoms, c4);
    qm_t_fxc4(Y + o, c.data() + o, dc.data() + o, offsets, natoms, c4);
  }
  for (int i = 0; i < m; ++i) {
    const int64_t o = int64_t{n} * i;
    double* g = Gc.data() + o;
    double* y = Y + o;
    const double* ci = c.data() + o;
    const double* dci = dc.data() + o;
    if (pivot) {
      const int p = pivot[i];
      // Both pivot values are read before the loop, which overwrites them when mu reaches p.
      const double gam = g[p], eta = y[p];
      for (int mu = 0; mu < n; ++mu) {
        g[mu] -= (gam / s[i]) * ci[mu];
        // Derivative of (gam / s) c: the first term moves c, the bracket moves gam and s.
        y[mu] -= (gam / s[i]) * dci[mu] + (eta / s[i] - ds[i] * gam / (s[i] * s[i])) * ci[mu];
      }
      g[p] = y[p] = 0.0;
    } else {
      // The projection g - (c . g) c changes through c, giving t1 dc, and through its coefficient,
      // giving (t2 + t3) c.
      const double t1 = dot(ci, g, n), t2 = dot(dci, g, n), t3 = dot(ci, y, n);
      for (int mu = 0; mu < n; ++mu) {
        g[mu] -= t1 * ci[mu];
        y[mu] -= t1 * dci[mu] + (t2 + t3) * ci[mu];
      }
      // Product rule on s times the projected gradient; it reads g before the scaling by s.
      for (int mu = 0; mu < n; ++mu) y[mu] = s[i] * y[mu] + ds[i] * g[mu];
      scale(g, n, s[i]);
    }
  }
}

}  // namespace qv
