// CISDSD with explicit products: T from CISD (Jacobi steps over the gaps
// shifted by E, extrapolated by DIIS, to |G| <= 1e-8, checked by the
// lowest root from the first-order vector, which replaces it where lower),
// then for a state vector x = (x0, x1, x2) the product P = x (1 + T1 + T2)
// by levels (P0 = x0, P1 = x1 + x0 T1, P2 = x2 + x0 T2 + T1^x1,
// P3 = T1^x2 + x1^T2, P4 = T2^x2), H P level by level, and the projections
// s(x), h(x) of (1 + T)^+ P and (1 + T)^+ H P onto the reference, singles
// and doubles, so that y.s(x) = <P(y)|P(x)> and y.h(x) = <P(y)|H|P(x)>
// (block weights 1, 1, 1/4, 1/36, 1/576). The subspace only grows; it is
// rotated onto the Ritz vectors every pass. The _p form solves each state
// from its CIS root on the singles and doubles projections of (H - E) P,
// its Jacobi steps extrapolated by DIIS.
// The closed-shell r_ECISDSD_T keeps the Q = 0 factorised terms over the
// restricted kernels.
// Tests: tests/correlation/in_core/cisd_drivers_test.cpp (the generalised
// roots over E_mu |CISD> built on the determinants; the closed shell's
// states are spin-orbital states),
// tests/decks/correlation/s_bench_water_cisdsd*.in, s_bench_bn_cisdsd_t_p.in
// (the ground state where gaps lie below |Ec|), s_bench_cs_stretched_cisd_ground.in
// (the lowest root where the iteration goes elsewhere), r_bench_f2o_cisdsd_t.in
// (the closed shell's roots, one reached late, against a full
// diagonalisation), bench_lowest_roots.py (C2's pair of mostly doubles).
#include "correlation/in_core/cisdsd_drivers.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <vector>

#include "correlation/amplitude_terms/amplitude_updates.hpp"
#include "correlation/amplitude_terms/cis_matrices.hpp"
#include "correlation/amplitude_terms/doubles_products.hpp"
#include "correlation/amplitude_terms/doubles_terms.hpp"
#include "correlation/amplitude_terms/explicit_products.hpp"
#include "correlation/amplitude_terms/factorised_quadruples_terms.hpp"
#include "correlation/amplitude_terms/fvo_vooo_vvvo_products.hpp"
#include "correlation/amplitude_terms/hamiltonian_overlaps.hpp"
#include "correlation/amplitude_terms/lane_products.hpp"
#include "correlation/amplitude_terms/quadruples_products.hpp"
#include "correlation/amplitude_terms/quadruples_terms.hpp"
#include "correlation/amplitude_terms/scalar_products.hpp"
#include "correlation/amplitude_terms/singles_doubles_bilinear_terms.hpp"
#include "correlation/amplitude_terms/singles_doubles_overlaps.hpp"
#include "correlation/amplitude_terms/singles_doubles_singles.hpp"
#include "correlation/amplitude_terms/singles_doubles_terms.hpp"
#include "correlation/amplitude_terms/singles_terms.hpp"
#include "correlation/amplitude_terms/triples_doubles_terms.hpp"
#include "correlation/amplitude_terms/triples_singles_terms.hpp"
#include "correlation/amplitude_terms/triples_triples_terms.hpp"
#include "correlation/in_core/canonical_eigen.hpp"
#include "correlation/in_core/doubles_starts.hpp"
#include "correlation/in_core/driver_checks.hpp"
#include "correlation/in_core/step_diis.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/root_guard.hpp"
#include "numlib/numerics/vector.hpp"
#include "numlib/numerics/vector_dots.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

// The line of a check whose CIS roots NE to wide - 1 and lowest doubles
// starts held lower roots than the lowest NE CIS roots gave.
void lower_roots_line(int NE, int wide, int doubles) {
  if (doubles == 0)
    std::printf(" CIS roots %d to %d hold lower roots than the lowest %d CIS roots gave\n", NE, wide - 1, NE);
  else if (wide > NE)
    std::printf(" CIS roots %d to %d and the lowest %d doubles hold lower roots than the lowest %d CIS roots gave\n",
                NE, wide - 1, doubles, NE);
  else
    std::printf(" The lowest %d doubles hold lower roots than the lowest %d CIS roots gave\n", doubles, NE);
}

// The weight of the unit vector u in the NE states X (L each) under the
// scalar product dot: the sum of its squared overlaps over their norms.
template <class Dot>
double states_weight(const double* u, const double* X, int NE, int64_t L, const Dot& dot) {
  double sum = 0.0;
  for (int k = 0; k < NE; ++k) {
    const double* xk = X + L * k;
    const double uk = dot(u, xk);
    sum += uk * uk / dot(xk, xk);
  }
  return sum;
}

// The energy of each of the NE states X (L each, kept: 4 numbers a state,
// its energy and the weights of its reference, singles and doubles) and the
// diagonal of its lead: the element of largest magnitude in its block of
// largest weight (singles by orbital energies, doubles d2 of Nd; 0 for the
// reference).
void state_leads(const double* X, int64_t L, const double* kept, int NE, int64_t Ns, int64_t Nd, const double* d2,
                 const double* Foo, const double* Fvv, int o, int v, double* lead, double* energy) {
  for (int k = 0; k < NE; ++k) {
    const double* xk = X + L * k;
    const double* t = kept + 4 * k;
    energy[k] = t[0];
    lead[k] = 0.0;
    if (t[2] >= t[1] && t[2] >= t[3]) {
      const int64_t p =
          std::max_element(xk + 1, xk + 1 + Ns, [](double x, double y) { return std::abs(x) < std::abs(y); }) -
          (xk + 1);
      lead[k] = Fvv[p % v * (v + 1)] - Foo[p / v * (o + 1)];
    } else if (t[3] > t[1]) {
      const double* x2 = xk + 1 + Ns;
      int64_t p = 0;
      for (int64_t q = 0; q < Nd; ++q)
        if (std::isfinite(d2[q]) && std::abs(x2[q]) > std::abs(x2[p])) p = q;
      lead[k] = d2[p];
    }
  }
}


constexpr int kGroundPasses = 128;
// Vectors of the lowest-root check's subspace before it restarts.
constexpr int kLowestSpace = 24;
constexpr double kGroundConverged = 1e-8;
constexpr int kPasses = 32;
constexpr double kConverged = 1e-6;
// The projected form's energy is no Rayleigh quotient: its error is first
// order in g (water's first state 0.20517049 at g = 7.8e-7, 0.20517050 at
// 1e-9), so it goes on to kProjected, where the eighth decimal holds.
constexpr double kProjected = 1e-8;
// A root of the wider check lower than a converged one by more than kMissed
// was missed; the check's residuals need reach only kLoose to tell.
constexpr double kMissed = 1e-7, kLoose = 1e-4;
// Subspace directions with an overlap eigenvalue at most this fraction of
// the largest are dropped: corrections of a degenerate set become dependent.
constexpr double kDependent = 1e-10;
constexpr double w3 = 1.0 / 36.0, w4 = 1.0 / 576.0;
// The closed shell's passes over its roots: a root the space reaches late
// converges at about 0.87 a pass over the unshifted diagonal (F2O's eighth
// singlet, 0.33274: the space follows the 0.36013 above it until pass 21,
// then reaches g 4.5e-5 at pass 64 and 1e-6 at 88). Its check keeps 64.
constexpr int kRootPasses = 128, kCheckPasses = 64;

struct Work {
  const double *Foo, *Fvo, *Fvv, *Roooo, *Rvooo, *Rvvoo, *Rvovo, *Rvvvo, *Rvvvv;
  int No, Nv, Q;
  int64_t Ns, Nd, N3, N4;
  double *T1, *T2, *P1, *P2, *P3, *P4, *H1, *H2, *H3, *H4;
  double p0 = 0.0, h0 = 0.0;

  // P and H P of the amplitudes (x0, x1, x2); x0 = 0 for the projected form.
  void product(double x0, const double* x1, const double* x2) {
    p0 = x0;
    copy(P1, x1, Ns);
    add(P1, T1, Ns, x0);
    copy(P2, x2, Nd);
    add(P2, T2, Nd, x0);
    sci_S2T11(P2, T1, x1, 1.0, No, Nv);
    clear(P3, N3, 0.0);
    sci_T12(P3, T1, x2, 1.0, No, Nv);
    sci_T12(P3, x1, T2, 1.0, No, Nv);
    if (Q == 1) {
      clear(P4, N4, 0.0);
      sci_T22(P4, T2, x2, 1.0, No, Nv);
    }
    h0 = dot(Fvo, P1, Ns) + 0.25 * dot(Rvvoo, P2, Nd);
    copy(H1, Fvo, Ns);
    scale(H1, Ns, p0);
    sci_H1T1(H1, P1, Foo, Fvv, Rvovo, No, Nv);
    sci_H1T2(H1, P2, Fvo, Rvooo, Rvvvo, No, Nv);
    sci_H1T3(H1, P3, Rvvoo, No, Nv);
    copy(H2, Rvvoo, Nd);
    scale(H2, Nd, p0);
    sci_H2T1(H2, P1, Fvo, Rvooo, Rvvvo, No, Nv);
    sci_H2T2_lanes(H2, P2, Foo, Fvv, Roooo, Rvovo, Rvvvv, No, Nv);
    sci_H2T3(H2, P3, Fvo, Rvooo, Rvvvo, No, Nv);
    if (Q == 1) sci_H2T4(H2, P4, Rvvoo, No, Nv);
  }
  void higher() {
    clear(H3, N3, 0.0);
    sci_H3T1(H3, P1, Rvvoo, No, Nv);
    sci_H3T2(H3, P2, Fvo, Rvooo, Rvvvo, No, Nv);
    sci_H3T3(H3, P3, Foo, Fvv, Roooo, Rvovo, Rvvvv, No, Nv);
    if (Q != 1) return;
    sci_H3T4(H3, P4, Fvo, Rvooo, Rvvvo, No, Nv);
    clear(H4, N4, 0.0);
    sci_H4T2(H4, P2, Rvvoo, No, Nv);
    sci_H4T3(H4, P3, Fvo, Rvooo, Rvvvo, No, Nv);
    sci_H4T4(H4, P4, Foo, Fvv, Roooo, Rvovo, Rvvvv, No, Nv);
  }
  // (1 + T)^+ applied to (q0, Q1 ... Q4), projected onto (v0, v1, v2).
  void project(double* v, double q0, const double* Q1, const double* Q2, const double* Q3, const double* Q4) const {
    v[0] = q0 + dot(T1, Q1, Ns) + 0.25 * dot(T2, Q2, Nd);
    double *v1 = v + 1, *v2 = v + 1 + Ns;
    copy(v1, Q1, Ns);
    sci_S11T2(v1, T1, Q2, 1.0, No, Nv);
    sci_S12T3(v1, T2, Q3, 1.0, No, Nv);
    copy(v2, Q2, Nd);
    sci_S21T3(v2, T1, Q3, 1.0, No, Nv);
    if (Q == 1) sci_S22T4(v2, T2, Q4, 1.0, No, Nv);
  }
  // s(x) and h(x) without P4 and HP3, HP4: the triples and quadruples terms
  // through the product kernels (P3 formed for the quadruples term of H on
  // it, W3 = the triples of H on P4 in H3).
  void factorised(const double* x, double* sv, double* hv) {
    const double *x1 = x + 1, *x2 = x + 1 + Ns;
    p0 = x[0];
    copy(P1, x1, Ns);
    add(P1, T1, Ns, p0);
    copy(P2, x2, Nd);
    add(P2, T2, Nd, p0);
    sci_S2T11(P2, T1, x1, 1.0, No, Nv);
    double *s1 = sv + 1, *s2 = sv + 1 + Ns, *h1 = hv + 1, *h2 = hv + 1 + Ns;
    sv[0] = p0 + dot(T1, P1, Ns) + 0.25 * dot(T2, P2, Nd);
    copy(s1, P1, Ns);
    sci_S11T2(s1, T1, P2, 1.0, No, Nv);
    copy(s2, P2, Nd);
    sci_S12T12(s1, s2, T1, T2, x1, T2, No, Nv);
    sci_S12T12(s1, s2, T1, T2, T1, x2, No, Nv);
    if (Q == 1) {
      sci_S22T22(s2, T2, T2, x2, 0.5, No, Nv);
      sci_S22T22(s2, T2, x2, T2, 0.5, No, Nv);
    }
    h0 = dot(Fvo, P1, Ns) + 0.25 * dot(Rvvoo, P2, Nd);
    copy(H1, Fvo, Ns);
    scale(H1, Ns, p0);
    sci_H1T1(H1, P1, Foo, Fvv, Rvovo, No, Nv);
    sci_H1T2(H1, P2, Fvo, Rvooo, Rvvvo, No, Nv);
    sci_H1T12_lanes(H1, x1, T2, Rvvoo, 1.0, No, Nv);
    sci_H1T12_lanes(H1, T1, x2, Rvvoo, 1.0, No, Nv);
    copy(H2, Rvvoo, Nd);
    scale(H2, Nd, p0);
    sci_H2T1(H2, P1, Fvo, Rvooo, Rvvvo, No, Nv);
    sci_H2T2_lanes(H2, P2, Foo, Fvv, Roooo, Rvovo, Rvvvv, No, Nv);
    sci_H2T12_lanes(H2, T1, x2, Fvo, Rvooo, Rvvvo, 1.0, No, Nv);
    sci_H2T12_lanes(H2, x1, T2, Fvo, Rvooo, Rvvvo, 1.0, No, Nv);
    if (Q == 1) {
      sci_H2T22_lanes(H2, T2, x2, Rvvoo, 1.0, No, Nv);
      sci_H2T22_lanes(H2, x2, T2, Rvvoo, 1.0, No, Nv);
    }
    hv[0] = h0 + dot(T1, H1, Ns) + 0.25 * dot(T2, H2, Nd);
    copy(h1, H1, Ns);
    sci_S11T2(h1, T1, H2, 1.0, No, Nv);
    copy(h2, H2, Nd);
    sci_H12T1(h1, h2, T1, T2, P1, Rvvoo, 1.0, No, Nv);
    sci_H12T2(h1, h2, T1, T2, P2, Fvo, 1.0, Rvooo, Rvvvo, No, Nv);
    sci_H12T12(h1, h2, T1, T2, T1, x2, Foo, Fvv, Roooo, Rvovo, Rvvvv, No, Nv);
    sci_H12T12(h1, h2, T1, T2, x1, T2, Foo, Fvv, Roooo, Rvovo, Rvvvv, No, Nv);
    if (Q != 1) return;
    double* W3 = H3;
    clear(W3, N3, 0.0);
    sci_H3T22(W3, T2, x2, Fvo, Rvooo, Rvvvo, 0.5, No, Nv);
    sci_H3T22(W3, x2, T2, Fvo, Rvooo, Rvvvo, 0.5, No, Nv);
    sci_S12T3(h1, T2, W3, 1.0, No, Nv);
    sci_S21T3(h2, T1, W3, 1.0, No, Nv);
    sci_H2T22_lanes(h2, Rvvoo, P2, T2, 1.0, No, Nv);
    sci_H2T22_lanes(h2, P2, Rvvoo, T2, 1.0, No, Nv);
    clear(P3, N3, 0.0);
    sci_T12(P3, T1, x2, 1.0, No, Nv);
    sci_T12(P3, x1, T2, 1.0, No, Nv);
    sci_H22T3_lanes(h2, T2, P3, Fvo, Rvooo, Rvvvo, 1.0, No, Nv);
    sci_H22T22(h2, T2, T2, x2, Foo, Fvv, 0.5, Roooo, Rvovo, Rvvvv, No, Nv);
    sci_H22T22(h2, T2, x2, T2, Foo, Fvv, 0.5, Roooo, Rvovo, Rvvvv, No, Nv);
  }
  double weighted(const double* x, const double* y) const {
    return x[0] * y[0] + dot(x + 1, y + 1, Ns) + 0.25 * dot(x + 1 + Ns, y + 1 + Ns, Nd);
  }
  // s[l] = weighted(X + L l, y) for l < n: the dots of eight vectors at a
  // time side by side over one pass of y (dots: each dot's bits).
  void weighted_row(double* s, const double* X, int64_t L, int n, const double* y) const {
    for (int l0 = 0; l0 < n; l0 += 8) {
      const int m = std::min(8, n - l0);
      const double *a1[8], *a2[8];
      double d1[8], d2[8];
      for (int q = 0; q < m; ++q) {
        a1[q] = X + L * (l0 + q) + 1;
        a2[q] = a1[q] + Ns;
      }
      dots(d1, a1, y + 1, m, Ns);
      dots(d2, a2, y + 1 + Ns, m, Nd);
      for (int q = 0; q < m; ++q) s[l0 + q] = X[L * (l0 + q)] * y[0] + d1[q] + 0.25 * d2[q];
    }
  }
  double norm2() const {
    return p0 * p0 + dot(P1, P1, Ns) + 0.25 * dot(P2, P2, Nd) + w3 * dot(P3, P3, N3) +
           (Q == 1 ? w4 * dot(P4, P4, N4) : 0.0);
  }
  double energy_pp() const {
    return p0 * h0 + dot(P1, H1, Ns) + 0.25 * dot(P2, H2, Nd) + w3 * dot(P3, H3, N3) +
           (Q == 1 ? w4 * dot(P4, H4, N4) : 0.0);
  }
};

// The lowest CISD root from the first-order vector (1, T1, T2) of
// (x0, x1, x2) under the weighted product: Davidson passes over the
// orbital-energy gaps shifted by the Ritz value, the subspace restarted
// from its Ritz vector when full. The gaps are the same for every spin
// coupling of a spatial excitation and keep the orbitals' symmetry, so the
// space stays in the reference's symmetry and spin. Ends once the residual
// falls below `converged`, or (`above` finite) once the Ritz value lies
// below `above` (a lower root than that proven) or the residual below
// kLoose; y (1 + Ns + Nd) receives the Ritz vector. Returns the Ritz value,
// *g the residual norm.
double cisd_lowest(const char* driver, Work& w, double* y, double converged, double above, double* g) {
  const int64_t Ns = w.Ns, Nd = w.Nd, L = 1 + Ns + Nd;
  const int No = w.No, Nv = w.Nv;
  const int64_t size[4] = {kLowestSpace * L, kLowestSpace * L, L,
                           packed_size(kLowestSpace) + kLowestSpace * (kLowestSpace + 1)};
  double* q[4];
  double* wk = arena_carve(q, 4, [&](int k) { return size[k]; });
  double *V = q[0], *S = q[1], *r = q[2], *Hp = q[3], *U = Hp + packed_size(kLowestSpace),
         *e = U + kLowestSpace * kLowestSpace;
  auto sigma = [&](const double* x, double* sx) {
    const double *x1 = x + 1, *x2 = x + 1 + Ns;
    double *s1 = sx + 1, *s2 = sx + 1 + Ns;
    sx[0] = dot(w.Fvo, x1, Ns) + 0.25 * dot(w.Rvvoo, x2, Nd);
    copy(s1, w.Fvo, Ns);
    scale(s1, Ns, x[0]);
    sci_H1T1(s1, x1, w.Foo, w.Fvv, w.Rvovo, No, Nv);
    sci_H1T2(s1, x2, w.Fvo, w.Rvooo, w.Rvvvo, No, Nv);
    copy(s2, w.Rvvoo, Nd);
    scale(s2, Nd, x[0]);
    sci_H2T1(s2, x1, w.Fvo, w.Rvooo, w.Rvvvo, No, Nv);
    sci_H2T2_lanes(s2, x2, w.Foo, w.Fvv, w.Roooo, w.Rvovo, w.Rvvvv, No, Nv);
  };
  // Appends c (normalised, weighted-orthogonalised twice to the n vectors,
  // normalised) and its image; false where nothing of it is left.
  auto append = [&](double* c, int n) {
    const double c0 = w.weighted(c, c);
    if (!(c0 > 0.0)) return false;
    scale(c, L, 1.0 / std::sqrt(c0));
    for (int pass = 0; pass < 2; ++pass)
      for (int k = 0; k < n; ++k) add(c, V + L * k, L, -w.weighted(V + L * k, c));
    const double cc = w.weighted(c, c);
    if (!(cc > kDependent)) return false;
    scale(c, L, 1.0 / std::sqrt(cc));
    copy(V + L * n, c, L);
    sigma(V + L * n, S + L * n);
    return true;
  };
  clear(r, L, 0.0);
  r[0] = 1.0;
  sci_T1(r + 1, w.Fvo, w.Foo, w.Fvv, 0.0, No, Nv);
  sci_T2(r + 1 + Ns, w.Rvvoo, w.Foo, w.Fvv, 0.0, No, Nv);
  int n = append(r, 0) ? 1 : 0;
  double theta = 0.0;
  *g = 1.0;
  for (int pass = 0; pass < kGroundPasses && n > 0; ++pass) {
    for (int k = 0; k < n; ++k)
      for (int l = 0; l <= k; ++l)
        Hp[packed_size(k) + l] = 0.5 * (w.weighted(V + L * k, S + L * l) + w.weighted(V + L * l, S + L * k));
    jacdiag(Hp, U, e, n, 0);
    theta = ic_finite(driver, e[0]);
    clear(y, L, 0.0);
    clear(r, L, 0.0);
    for (int k = 0; k < n; ++k) {
      add(y, V + L * k, L, U[k]);
      add(r, S + L * k, L, U[k]);
    }
    add(r, y, L, -theta);
    *g = std::sqrt(w.weighted(r, r));
    if (*g <= converged || theta < above || (std::isfinite(above) && *g <= kLoose)) break;
    if (n == kLowestSpace) {
      // Restart from the Ritz vector and its image (r + theta y).
      copy(V, y, L);
      copy(S, r, L);
      add(S, y, L, theta);
      n = 1;
    }
    double* c = r;  // the correction overwrites the residual
    c[0] /= theta;
    double* c1 = w.P1;  // P1, P2 free until the states
    clear(c1, Ns + Nd, 0.0);
    sci_T1(w.P1, r + 1, w.Foo, w.Fvv, theta, No, Nv);
    sci_T2(w.P2, r + 1 + Ns, w.Foo, w.Fvv, theta, No, Nv);
    copy(c + 1, c1, Ns + Nd);
    if (!append(c, n)) break;
    ++n;
  }
  arena_free(wk);
  return theta;
}

// The CISD ground state in intermediate normalisation into w.T1, w.T2.
void cisd_ground(const char* driver, Work& w, double* R1, double* R2) {
  const int64_t Ns = w.Ns, Nd = w.Nd;
  const int No = w.No, Nv = w.Nv;
  clear(w.T1, Ns, 0.0);
  clear(w.T2, Nd, 0.0);
  sci_T1(w.T1, w.Fvo, w.Foo, w.Fvv, 0.0, No, Nv);
  sci_T2(w.T2, w.Rvvoo, w.Foo, w.Fvv, 0.0, No, Nv);
  auto source = [&] { return dot(w.Fvo, w.T1, Ns) + 0.25 * dot(w.Rvvoo, w.T2, Nd); };
  auto norm = [&] { return dot(w.T1, w.T1, Ns) + 0.25 * dot(w.T2, w.T2, Nd); };
  std::printf(" E2=%12.8lf, T2=%12.8lf\n", ic_finite(driver, source()), std::sqrt(norm()));
  std::fflush(stdout);
  // Not ground_state (ccsdsd_drivers.cpp): its quotient adds the source, the singles and the doubles left to right.
  bool converged = false;
  double E = 0.0;
  StepDiis diis;
  double* wd = step_diis_open(diis, Ns + Nd);  // T1, T2 in a row
  for (int pass = 0; pass < kGroundPasses; ++pass) {
    copy(R1, w.Fvo, Ns);
    sci_H1T1(R1, w.T1, w.Foo, w.Fvv, w.Rvovo, No, Nv);
    sci_H1T2(R1, w.T2, w.Fvo, w.Rvooo, w.Rvvvo, No, Nv);
    copy(R2, w.Rvvoo, Nd);
    sci_H2T1(R2, w.T1, w.Fvo, w.Rvooo, w.Rvvvo, No, Nv);
    sci_H2T2_lanes(R2, w.T2, w.Foo, w.Fvv, w.Roooo, w.Rvovo, w.Rvvvv, No, Nv);
    const double tt = norm();
    E = ic_finite(driver, (source() + dot(R1, w.T1, Ns) + 0.25 * dot(R2, w.T2, Nd)) / (1.0 + tt));
    add(R1, w.T1, Ns, -E);
    add(R2, w.T2, Nd, -E);
    const double G = std::sqrt(dot(R1, R1, Ns) + 0.25 * dot(R2, R2, Nd));
    std::printf(" E =%12.8lf, T =%12.8lf, G =%12.8lf\n", E, std::sqrt(tt), G);
    std::fflush(stdout);
    converged = G <= kGroundConverged;
    if (converged) break;
    // The step R / (D + E), extrapolated by DIIS: over D alone an element's
    // factor is -E / D, repulsive where a gap lies below |E| (BN's
    // pi -> 5sigma singles); D + E has D's sign.
    double* dx = w.P1;  // P1, P2 in a row, free until the states
    clear(dx, Ns + Nd, 0.0);
    sci_T1(w.P1, R1, w.Foo, w.Fvv, E, No, Nv);
    sci_T2(w.P2, R2, w.Foo, w.Fvv, E, No, Nv);
    add(w.T1, dx, Ns + Nd, 1.0);
    step_diis(diis, w.T1, dx);
  }
  arena_free(wd);
  // The iteration converges to a root near the first-order vector, which
  // need not be the lowest where the reference weighs little (CS at 2.60 A:
  // -0.05637 and no convergence, the lowest -0.18758978 of reference weight
  // 0.217): the lowest root from the first-order vector checks it. A root
  // lower by kMissed replaces it, in intermediate normalisation.
  const int64_t L = 1 + Ns + Nd;
  double* y = arena_alloc<double>(L);
  double g = 0.0;
  const double above = converged ? E - kMissed : -std::numeric_limits<double>::infinity();
  double low = cisd_lowest(driver, w, y, kGroundConverged, above, &g);
  if (!converged || low < above) {
    if (g > kGroundConverged)
      low = cisd_lowest(driver, w, y, kGroundConverged, -std::numeric_limits<double>::infinity(), &g);
    if (g > kGroundConverged || y[0] == 0.0) ic_not_converged(driver);
    std::printf(
        " The lowest CISD root E =%12.8lf (G =%11.2le, reference weight %8.6lf) is taken: the iteration gave"
        " E =%12.8lf%s\n",
        low, g, std::abs(y[0]) / std::sqrt(w.weighted(y, y)), E, converged ? "" : ", not converged");
    for (int64_t k = 0; k < Ns + Nd; ++k) w.T1[k] = y[1 + k] / y[0];
    std::fflush(stdout);
  }
  arena_free(y);
}

enum class Form { kFactorised, kExplicit, kProjected };

void cisdsd(Form form, const char* const in[9], int No, int Nv, int Q, int NE) {
  const bool projected = form == Form::kProjected;
  const char* driver = projected ? "s_ECISDSD_p" : form == Form::kExplicit ? "s_ECISDSD_n10" : "s_ECISDSD";
  const int64_t o = No, v = Nv, oo = o * o, vv = v * v, Ns = o * v, Nd = Ns * Ns, N3 = Nd * Ns;
  const int64_t N4 = Q == 1 ? Nd * Nd : 0, n4 = form == Form::kFactorised ? 0 : N4;
  if (N3 >= (int64_t{1} << 31) || n4 >= (int64_t{1} << 31))
    stop_together(" %s: %lld triples and %lld quadruples elements for No=%d, Nv=%d, limit 2^31\n", driver,
                  static_cast<long long>(N3), static_cast<long long>(N4), No, Nv);
  std::printf("\n CISDSD:\n");
  std::printf(" N1=%2lld, N2=%4lld, N3=%6lld, N4=%8lld\n", static_cast<long long>(Ns), static_cast<long long>(Nd),
              static_cast<long long>(N3), static_cast<long long>(N4));
  std::fflush(stdout);
  const int64_t L = 1 + Ns + Nd;
  // The nine inputs; T1, T2; P1 ... P4, H1 ... H4; two vectors of L.
  const int64_t size[21] = {oo, Ns, vv, oo * oo, Ns * oo, Nd, Nd, vv * Ns, vv * vv, Ns, Nd,
                            Ns, Nd, N3, n4, Ns, Nd, N3, n4, L, L};
  double* p[21];
  double* wb = arena_carve(p, 21, [&](int k) { return size[k]; });
  for (int k = 0; k < 9; ++k) disk_read(in[k], 0, p[k], 8 * size[k]);
  Work w{p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], No, Nv, Q, Ns, Nd, N3, N4,
         p[9], p[10], p[11], p[12], p[13], p[14], p[15], p[16], p[17], p[18]};
  double *x = p[19], *r = p[20];
  cisd_ground(driver, w, r, r + Ns);

  if (projected) {
    const int n1 = static_cast<int>(Ns);
    const int64_t gsize[3] = {packed_size(Ns), Ns * Ns, Ns};
    double* q[3];
    double* wg = arena_carve(q, 3, [&](int k) { return gsize[k]; });
    sci_H11(q[0], w.Foo, w.Fvv, w.Rvovo, No, Nv);
    jacdiag(q[0], q[1], q[2], n1, 0);
    std::printf(" E1:\n");
    prmat(q[2], 1, NE - 1, 0);
    std::printf(" T1:\n");
    prmat(q[1], n1, NE - 1, 0);
    std::fflush(stdout);
    double *x1 = x + 1, *x2 = x + 1 + Ns, *r1 = r + 1, *r2 = r + 1 + Ns;
    for (int s = 1; s < NE; ++s) {
      std::printf(" State %2d:\n", s);
      copy(x1, q[1] + Ns * (s - 1), Ns);
      clear(x2, Nd, 0.0);
      bool converged = false;
      double E = 0.0;
      StepDiis diis;
      double* wd = step_diis_open(diis, Ns + Nd);
      for (int pass = 0; pass < kPasses; ++pass) {
        w.product(0.0, x1, x2);
        const double n2 = std::sqrt(0.25 * dot(w.P2, w.P2, Nd)), n3 = std::sqrt(w3 * dot(w.P3, w.P3, N3));
        const double n4 = Q == 1 ? std::sqrt(w4 * dot(w.P4, w.P4, N4)) : 0.0, n1s = std::sqrt(dot(w.P1, w.P1, Ns));
        std::printf("n=%2d: X1=%8.6lf,X2=%8.6lf,X3=%8.6lf,X4=%8.6lf\n", s, n1s, n2, n3, n4);
        std::printf("x=%10.8lf\n", std::sqrt(n1s * n1s + n2 * n2 + n3 * n3 + n4 * n4));
        E = ic_finite(driver, (dot(w.P1, w.H1, Ns) + 0.25 * dot(w.P2, w.H2, Nd)) /
                                  (dot(w.P1, w.P1, Ns) + 0.25 * dot(w.P2, w.P2, Nd)));
        copy(r1, w.H1, Ns);
        add(r1, w.P1, Ns, -E);
        copy(r2, w.H2, Nd);
        add(r2, w.P2, Nd, -E);
        const double g = std::sqrt(dot(r1, r1, Ns) + 0.25 * dot(r2, r2, Nd));
        std::printf(" iter=%2d: E=%12.9lf, g=%10.8lf\n", pass, E, g);
        std::fflush(stdout);
        converged = g <= kProjected;
        if (converged) break;
        // The Jacobi step r / D into r, x + r extrapolated.
        double* dx = w.P1;  // free until the next product
        clear(dx, Ns, 0.0);
        sci_T1(dx, r1, w.Foo, w.Fvv, 0.0, No, Nv);
        copy(r1, dx, Ns);
        clear(w.P2, Nd, 0.0);
        sci_T2(w.P2, r2, w.Foo, w.Fvv, 0.0, No, Nv);
        copy(r2, w.P2, Nd);
        add(x1, r1, Ns + Nd, 1.0);
        step_diis(diis, x1, r1);
      }
      if (!converged) ic_not_converged(driver);
      arena_free(wd);
      std::printf(" St. %2d: E=%11.8lf, T1=%10.8lf, T2=%10.8lf\n", s, E, std::sqrt(dot(x1, x1, Ns)),
                  std::sqrt(0.25 * dot(x2, x2, Nd)));
      std::fflush(stdout);
    }
    arena_free(wg);
    arena_free(wb);
    return;
  }

  // The subspace: trial, metric and sigma vectors and a scratch of M each;
  // full S and H, packed copies, U, a product scratch, roots, overlap roots, g.
  const int M = kPasses * NE;
  const int64_t ML = int64_t{M} * L, MM = int64_t{M} * M;
  const int64_t ssize[11] = {ML, ML, ML, ML, MM, MM, packed_size(M), packed_size(M), 2 * MM, 2 * int64_t{M}, M};
  double* q[11];
  double* ws = arena_carve(q, 11, [&](int k) { return ssize[k]; });
  double *X = q[0], *Sv = q[1], *Hv = q[2], *rot = q[3], *S = q[4], *H = q[5], *Sp = q[6], *Hp = q[7];
  double *U = q[8], *scratch = q[8] + MM, *e = q[9], *s = q[9] + M, *g = q[10];
  // The guess: CIS with the reference apart at 0. Its roots past the NE
  // taken stay for the check that no lower root was missed.
  const int n1 = static_cast<int>(Ns + 1);
  const int64_t gsize[5] = {packed_size(Ns), packed_size(Ns + 1), (Ns + 1) * (Ns + 1), Ns + 1, 4 * NE};
  double* c[5];
  double* wg = arena_carve(c, 5, [&](int k) { return gsize[k]; });
  double *cis = c[2], *ecis = c[3], *kept = c[4];
  sci_H11(c[0], w.Foo, w.Fvv, w.Rvovo, No, Nv);
  clear(c[1], packed_size(Ns + 1), 0.0);
  submats(c[1], c[0], 1, n1 - 1, 0);
  jacdiag(c[1], cis, ecis, n1, 0);
  std::printf(" E1:\n");
  prmat(ecis, 1, NE, 0);
  std::printf(" T1:\n");
  prmat(cis, n1, NE, 0);
  std::fflush(stdout);
  clear(X, int64_t{NE} * L, 0.0);
  for (int k = 0; k < NE; ++k) copy(X + L * k, cis + int64_t{n1} * k, n1);

  auto images = [&](int b, bool print) {
    const double* xb = X + L * b;
    if (form == Form::kFactorised) {
      w.factorised(xb, Sv + L * b, Hv + L * b);
      if (!print) return;
      std::printf("TA=%10.8lf\n", std::sqrt(w.weighted(xb, Sv + L * b)));
      std::printf("TG=%11.8lf\n", w.weighted(xb, Hv + L * b));
      std::fflush(stdout);
      return;
    }
    w.product(xb[0], xb + 1, xb + 1 + Ns);
    const double n0 = std::abs(w.p0), x1 = std::sqrt(dot(w.P1, w.P1, Ns)), x2 = std::sqrt(0.25 * dot(w.P2, w.P2, Nd)),
                 x3 = std::sqrt(w3 * dot(w.P3, w.P3, N3)), x4 = Q == 1 ? std::sqrt(w4 * dot(w.P4, w.P4, N4)) : 0.0;
    if (print) {
      std::printf("n=%2d: X0=%8.6lf,X1=%8.6lf,X2=%8.6lf,X3=%8.6lf,X4=%8.6lf\n", b, n0, x1, x2, x3, x4);
      std::printf("xx=%10.8lf\n", std::sqrt(w.norm2()));
    }
    w.project(Sv + L * b, w.p0, w.P1, w.P2, w.P3, w.P4);
    if (print) std::printf("TA=%10.8lf\n", std::sqrt(w.weighted(xb, Sv + L * b)));
    w.higher();
    if (print) std::printf("XY=%11.8lf\n", w.energy_pp());
    w.project(Hv + L * b, w.h0, w.H1, w.H2, w.H3, w.H4);
    if (print) {
      std::printf("TG=%11.8lf\n", w.weighted(xb, Hv + L * b));
      std::fflush(stdout);
    }
  };
  auto solve = [&](int n) {
    for (int k = 0; k < n; ++k) {
      w.weighted_row(S + int64_t{n} * k, X, L, n, Sv + L * k);
      w.weighted_row(H + int64_t{n} * k, X, L, n, Hv + L * k);
    }
  };
  // The roots of the subspace, less the directions its corrections made
  // dependent: the rank kept.
  auto eigen = [&](int n) {
    for (int k = 0; k < n; ++k)
      for (int l = 0; l <= k; ++l) {
        Sp[packed_size(k) + l] = S[k + int64_t{n} * l];
        Hp[packed_size(k) + l] = 0.5 * (H[k + int64_t{n} * l] + H[l + int64_t{n} * k]);
      }
    return ic_canonical_eigen_kept(Sp, Hp, U, e, s, scratch, n, kDependent);
  };
  // Passes over `roots` roots from the first n vectors of X, the images of
  // those from fresh on still to form, until the first `asked` converge; a
  // full subspace restarts from the Ritz vectors (the first columns, their
  // images rotated with them).
  int n = NE, fresh = 0;
  auto below = [&] {
    bool lower = false;
    for (int k = 0; k < NE; ++k) lower = lower || e[k] < kept[4 * k] - kMissed;
    return lower;
  };
  auto iterate = [&](int roots, int asked, bool print, double threshold) {
    for (int pass = 0; pass < kPasses; ++pass) {
      for (int b = fresh; b < n; ++b) images(b, print);
      solve(n);
      if (print) {
        std::printf("S:\n");
        prmat(S, n, n, 0);
        std::printf("H:\n");
        prmat(H, n, n, 0);
      }
      const int rank = eigen(n);
      if (rank < roots) return false;
      if (print) {
        std::printf(" s:\n");
        prmat(s, 1, rank, 0);
        std::printf(" E:\n");
        prmat(e, 1, rank, 0);
        std::printf(" V:\n");
        prmat(U, n, rank, 0);
      }
      for (double* A : {X, Sv, Hv}) {
        mulmm(A, U, rot, static_cast<int>(L), n, rank, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
        copy(A, rot, L * rank);
      }
      n = rank;
      if (n + roots > M) n = roots;
      const int old = n;
      bool converged = true;
      for (int k = 0; k < roots; ++k) {
        copy(r, Hv + L * k, L);
        add(r, Sv + L * k, L, -ic_finite(driver, e[k]));
        g[k] = std::sqrt(w.weighted(r, r));
        if (g[k] < threshold) continue;
        converged = converged && k >= asked;
        double* c = X + L * n;
        c[0] = 0.0;
        clear(c + 1, Ns + Nd, 0.0);
        sci_T1(c + 1, r + 1, w.Foo, w.Fvv, 0.0, No, Nv);
        sci_T2(c + 1 + Ns, r + 1 + Ns, w.Foo, w.Fvv, 0.0, No, Nv);
        scale(c, L, 1.0 / std::sqrt(w.weighted(c, c)));
        ++n;
      }
      if (print) {
        std::printf(" E:\n");
        prmat(e, 1, roots, 0);
        std::printf(" g:\n");
        prmat(g, 1, roots, 0);
        std::fflush(stdout);
      }
      fresh = old;
      if (converged) return true;
    }
    return false;
  };
  auto lines = [&](double* t) {
    for (int k = 0; k < NE; ++k) {
      const double* xk = X + L * k;
      t[4 * k] = e[k];
      t[4 * k + 1] = std::abs(xk[0]);
      t[4 * k + 2] = std::sqrt(dot(xk + 1, xk + 1, Ns));
      t[4 * k + 3] = std::sqrt(0.25 * dot(xk + 1 + Ns, xk + 1 + Ns, Nd));
    }
  };
  if (!iterate(NE, NE, true, kConverged)) ic_not_converged(driver);
  lines(kept);
  // The check that no lower root was missed: the CIS order need not be that
  // of CISDSD, so the CIS roots of whole levels past those of the asked
  // (guard_check_count: a spin-orbital level is up to six roots, and
  // correlation moves one farther down than a margin of roots reaches) join
  // the converged space and the wider set is solved quietly, once. Its Ritz
  // values bound its roots from above: one below a converged root proves
  // that root was not the lowest. The doubles of low orbital-energy
  // diagonal the states hardly hold (doubles_starts, as the closed shell's
  // check takes them) join it too: C2's pair of mostly pi^2 -> 3sigma_g^2
  // comes from no CIS root of those levels.
  const int wide = guard_check_count(ecis, n1, NE, M / 2);
  // A doubles position a < b, i < j stands for its four signed elements.
  std::vector<double> d2(Nd, INFINITY);
  for (int64_t j = 0; j < o; ++j)
    for (int64_t i = 0; i < j; ++i)
      for (int64_t b = 0; b < v; ++b)
        for (int64_t a = 0; a < b; ++a)
          d2[a + v * (b + v * (i + o * j))] =
              w.Fvv[a * (v + 1)] + w.Fvv[b * (v + 1)] - w.Foo[i * (o + 1)] - w.Foo[j * (o + 1)];
  // The unit doubles vector of position p, to a norm of 1.
  auto unit = [&](int64_t p, double* x) {
    const int64_t a = p % v, b = p / v % v, i = p / vv % o, j = p / (vv * o);
    clear(x, L, 0.0);
    double* x2 = x + 1 + Ns;
    x2[p] = x2[b + v * (a + v * (j + o * i))] = 1.0;
    x2[b + v * (a + v * (i + o * j))] = x2[a + v * (b + v * (j + o * i))] = -1.0;
    scale(x, L, 1.0 / std::sqrt(w.weighted(x, x)));
  };
  std::vector<double> lead(NE), energy(NE);
  state_leads(X, L, kept, NE, Ns, Nd, d2.data(), w.Foo, w.Fvv, o, v, lead.data(), energy.data());
  std::vector<double> u(L);
  auto held = [&](int64_t p) {
    unit(p, u.data());
    return states_weight(u.data(), X, NE, L, [&](const double* x, const double* y) { return w.weighted(x, y); });
  };
  const std::vector<int64_t> doubles =
      doubles_starts(d2.data(), Nd, guard_retry_bound(lead.data(), energy.data(), NE, energy[NE - 1]),
                     std::max(kGuardMargin, NE / 2), held);
  const int D = 2 * (wide + static_cast<int>(doubles.size())) <= M ? static_cast<int>(doubles.size()) : 0;
  if (wide + D > NE && 2 * (wide + D) <= M) {
    const int K = wide - NE;
    // Corrections a loose pass left have no images yet; past the room, the
    // Ritz vectors of the roots held alone.
    n = fresh;
    if (n + K + D > M) n = NE;
    for (int j = 0; j < K; ++j) {
      double* xj = X + L * (n + j);
      clear(xj, L, 0.0);
      copy(xj, cis + int64_t{n1} * (NE + j), n1);
    }
    for (int j = 0; j < D; ++j) unit(doubles[j], X + L * (n + K + j));
    fresh = n;
    n += K + D;
    // To a loose threshold over every root of it: the bound needs no
    // converged vectors, and each Ritz value then lies within about the
    // square of its residual above its root, so the lowest n of the set are
    // known; only they (a degenerate set whole) converge on from there.
    iterate(wide, wide, false, kLoose);
    if (below()) {
      lower_roots_line(NE, wide, D);
      if (!iterate(guard_widen(e, wide, NE), NE, false, kConverged)) ic_not_converged(driver);
      lines(kept);
    }
  }
  for (int k = 0; k < NE; ++k) {
    const double* t = kept + 4 * k;
    std::printf(" St. %2d: E=%11.8lf, T0=%10.8lf, T1=%10.8lf, T2=%10.8lf\n", k, t[0], t[1], t[2], t[3]);
  }
  std::fflush(stdout);
  arena_free(wg);
  arena_free(ws);
  arena_free(wb);
}

// The closed-shell form: spin-adapted vectors with x0 y0 + rci_S1 + rci_S2,
// the CISD ground state by a subspace of at most 4 NE vectors, the states by
// the Q = 0 factorised terms over the restricted kernels.
struct Restricted {
  const double *Foo, *Fvo, *Fvv, *Roooo, *Rvooo, *Rvovo, *Rvvoo, *Rvvvo, *Rvvvv;
  int No, Nv;
  int64_t Ns, Nd;
  double *T1, *T2, *P1, *P2, *H1, *H2;

  double s1(const double* x, const double* y) const {
    double v = 0.0;
    rci_S1(x, y, &v, No, Nv);
    return v;
  }
  double s2(const double* x, const double* y) const {
    double v = 0.0;
    rci_S2(x, y, &v, No, Nv);
    return v;
  }
  double product(const double* x, const double* y) const {
    return x[0] * y[0] + s1(x + 1, y + 1) + s2(x + 1 + Ns, y + 1 + Ns);
  }
  // The CISD sigma vector of x into h.
  void cisd(const double* x, double* h) const {
    const double *x1 = x + 1, *x2 = x + 1 + Ns;
    double *h1 = h + 1, *h2 = h + 1 + Ns;
    h[0] = s1(Fvo, x1) + s2(Rvvoo, x2);
    copy(h1, Fvo, Ns);
    scale(h1, Ns, x[0]);
    rci_H1T1(h1, x1, Foo, Fvv, Rvovo, Rvvoo, No, Nv);
    rci_H1T2(h1, x2, Fvo, Rvooo, Rvvvo, No, Nv);
    copy(h2, Rvvoo, Nd);
    scale(h2, Nd, x[0]);
    rci_H2T1(h2, x1, Fvo, Rvooo, Rvvvo, No, Nv);
    rci_H2T2(h2, x2, Foo, Fvv, Roooo, Rvovo, Rvvoo, Rvvvv, No, Nv);
  }
  // The metric and sigma vectors of x on the ground state T.
  void images(const double* x, double* sv, double* hv) const {
    const double *x1 = x + 1, *x2 = x + 1 + Ns;
    const double p0 = x[0];
    copy(P1, x1, Ns);
    add(P1, T1, Ns, p0);
    copy(P2, x2, Nd);
    add(P2, T2, Nd, p0);
    rci_S2T11(P2, T1, x1, 1.0, No, Nv);
    double *m1 = sv + 1, *m2 = sv + 1 + Ns, *h1 = hv + 1, *h2 = hv + 1 + Ns;
    sv[0] = p0 + s1(T1, P1) + s2(T2, P2);
    copy(m1, P1, Ns);
    rci_S11T2(m1, T1, P2, 1.0, No, Nv);
    copy(m2, P2, Nd);
    rci_S12T12(m1, m2, T1, T2, x1, T2, No, Nv);
    rci_S12T12(m1, m2, T1, T2, T1, x2, No, Nv);
    const double h0 = s1(Fvo, P1) + s2(Rvvoo, P2);
    copy(H1, Fvo, Ns);
    scale(H1, Ns, p0);
    rci_H1T1(H1, P1, Foo, Fvv, Rvovo, Rvvoo, No, Nv);
    rci_H1T2(H1, P2, Fvo, Rvooo, Rvvvo, No, Nv);
    rci_H1T12(H1, x1, T2, Rvvoo, 1.0, No, Nv);
    rci_H1T12(H1, T1, x2, Rvvoo, 1.0, No, Nv);
    copy(H2, Rvvoo, Nd);
    scale(H2, Nd, p0);
    rci_H2T1(H2, P1, Fvo, Rvooo, Rvvvo, No, Nv);
    rci_H2T2(H2, P2, Foo, Fvv, Roooo, Rvovo, Rvvoo, Rvvvv, No, Nv);
    rci_H2T12(H2, x1, T2, Fvo, Rvooo, Rvvvo, 1.0, No, Nv);
    rci_H2T12(H2, T1, x2, Fvo, Rvooo, Rvvvo, 1.0, No, Nv);
    hv[0] = h0 + s1(T1, H1) + s2(T2, H2);
    copy(h1, H1, Ns);
    rci_S11T2(h1, T1, H2, 1.0, No, Nv);
    copy(h2, H2, Nd);
    rci_H12T1(h1, h2, T1, T2, P1, Rvvoo, 1.0, No, Nv);
    rci_H12T2(h1, h2, T1, T2, P2, Fvo, 1.0, Rvooo, Rvvvo, No, Nv);
    rci_H12T12(h1, h2, T1, T2, x1, T2, Foo, Fvv, Roooo, Rvovo, Rvvoo, Rvvvv, No, Nv);
    rci_H12T12(h1, h2, T1, T2, T1, x2, Foo, Fvv, Roooo, Rvovo, Rvvoo, Rvvvv, No, Nv);
  }
  // x(a,b;i,j) and x(b,a;j,i) both their mean.
  void pair_symmetric(double* x) const {
    const int64_t v = Nv, o = No;
    for (int64_t j = 0; j < o; ++j)
      for (int64_t i = 0; i <= j; ++i)
        for (int64_t b = 0; b < v; ++b)
          for (int64_t a = 0; a < v; ++a) {
            if (i == j && a > b) break;
            double &p = x[a + v * (b + v * (i + o * j))], &q = x[b + v * (a + v * (j + o * i))];
            p = q = 0.5 * (p + q);
          }
  }
  void correction(const double* r, double* c) const {
    c[0] = 0.0;
    clear(c + 1, Ns + Nd, 0.0);
    rci_T1(c + 1, r + 1, Foo, Fvv, 0.0, No, Nv);
    rci_T2(c + 1 + Ns, r + 1 + Ns, Foo, Fvv, 0.0, No, Nv);
    // The doubles hold x(a,b;i,j) = x(b,a;j,i) apart from rounding; over
    // many passes the rest, on which the products are not symmetric, grew
    // and held the residuals at 2e-6.
    pair_symmetric(c + 1 + Ns);
    scale(c, 1 + Ns + Nd, 1.0 / std::sqrt(product(c, c)));
  }
};

}  // namespace

void r_ECISDSD_T(const char* const in[9], const char* const /*D*/[9], double* E, int No, int Nv, int IE, int NE) {
  const char* driver = "r_ECISDSD_T";
  const int64_t o = No, v = Nv, oo = o * o, vv = v * v, Ns = o * v, Nd = Ns * Ns, L = 1 + Ns + Nd;
  std::printf("\n CISDSD: N1=%lld N2=%lld\n", static_cast<long long>(Ns), static_cast<long long>(Nd));
  std::fflush(stdout);
  const int F = 4 * NE;
  const int64_t FL = int64_t{F} * L, FF = int64_t{F} * F;
  // The nine inputs (in their order); T1, T2, P1, P2, H1, H2; r; the store:
  // trial, sigma, metric vectors, rotation scratch; S, H, their packed
  // copies, U and a product scratch, roots, overlap roots, g.
  const int64_t size[25] = {oo, Ns, vv, oo * oo, Ns * oo, Nd, Nd, vv * Ns, vv * vv, Ns, Nd, Ns, Nd, Ns, Nd, L,
                            FL, FL, FL, FL, FF, FF, 2 * packed_size(F), 2 * FF, 2 * int64_t{F} + NE};
  double* p[25];
  double* wb = arena_carve(p, 25, [&](int k) { return size[k]; });
  for (int k = 0; k < 9; ++k) disk_read(in[k], 0, p[k], 8 * size[k]);
  Restricted w{p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], No, Nv, Ns, Nd,
               p[9], p[10], p[11], p[12], p[13], p[14]};
  double *r = p[15], *X = p[16], *Hv = p[17], *Sv = p[18], *rot = p[19], *S = p[20], *H = p[21];
  double *Sp = p[22], *Hp = p[22] + packed_size(F), *U = p[23], *scratch = p[23] + FF;
  double *e = p[24], *s = p[24] + F, *g = p[24] + 2 * F;
  auto matrices = [&](int n, bool with_metric) {
    for (int k = 0; k < n; ++k)
      for (int l = 0; l < n; ++l) {
        const double* xk = X + L * k;
        S[l + int64_t{n} * k] = with_metric ? w.product(xk, Sv + L * l) : w.product(xk, X + L * l);
        H[l + int64_t{n} * k] = w.product(xk, Hv + L * l);
      }
  };
  // The roots of the subspace less the directions its corrections made
  // dependent, and the rank kept.
  auto solve = [&](int n) {
    for (int k = 0; k < n; ++k)
      for (int l = 0; l <= k; ++l) {
        Sp[packed_size(k) + l] = S[k + int64_t{n} * l];
        Hp[packed_size(k) + l] = H[k + int64_t{n} * l];
      }
    return ic_canonical_eigen_kept(Sp, Hp, U, e, s, scratch, n, kDependent);
  };
  auto rotate = [&](int n, int rank, std::initializer_list<double*> arrays) {
    for (double* A : arrays) {
      mulmm(A, U, rot, static_cast<int>(L), n, rank, 1.0, 0.0, kStoreFull, kStoreFull, kStoreFull);
      copy(A, rot, L * rank);
    }
  };

  // The CISD ground state.
  clear(X, L, 0.0);
  X[0] = 1.0;
  int n = 1, newest = 0;
  bool converged = false;
  for (int pass = 0; pass < 64; ++pass) {
    w.cisd(X + L * newest, Hv + L * newest);
    matrices(n, false);
    const int rank = solve(n);
    if (rank < 1) break;
    rotate(n, rank, {X, Hv});
    n = std::min(rank, F - 1);
    copy(r, Hv, L);
    add(r, X, L, -ic_finite(driver, e[0]));
    const double g0 = std::sqrt(w.product(r, r));
    std::printf(" E=%12.8lf g=%12.8lf\n", e[0], g0);
    std::fflush(stdout);
    converged = g0 < kGroundConverged;
    if (converged) break;
    newest = n;
    w.correction(r, X + L * n);
    ++n;
  }
  if (!converged) ic_not_converged(driver);
  if (X[0] == 0.0) stop_together(" %s: the CISD ground state has no reference component\n", driver);
  copy(w.T1, X + 1, Ns);
  scale(w.T1, Ns, 1.0 / X[0]);
  copy(w.T2, X + 1 + Ns, Nd);
  scale(w.T2, Nd, 1.0 / X[0]);
  std::printf(" C=%10.8lf,%10.8lf\n", std::sqrt(w.s1(w.T1, w.T1)), std::sqrt(w.s2(w.T2, w.T2)));
  std::fflush(stdout);

  // The singlet CIS guess with the reference apart at 0; its roots past the
  // NE taken stay for the check that no lower root was missed.
  const int n1 = static_cast<int>(Ns + 1);
  const int64_t gsize[4] = {packed_size(Ns), packed_size(Ns + 1), (Ns + 1) * (Ns + 1), Ns + 1};
  double* c[4];
  double* wg = arena_carve(c, 4, [&](int k) { return gsize[k]; });
  double *cis = c[2], *ecis = c[3];
  rci_H11(c[0], w.Foo, w.Fvv, w.Rvovo, w.Rvvoo, No, Nv, 0);
  clear(c[1], packed_size(Ns + 1), 0.0);
  submats(c[1], c[0], 1, n1 - 1, 0);
  jacdiag(c[1], cis, ecis, n1, 0);
  std::printf(" E1:\n");
  prmat(ecis, 1, NE, 0);
  std::printf(" C1:\n");
  prmat(cis, n1, NE, 0);
  std::fflush(stdout);
  // CIS root j into slot k, its singles to a restricted norm of 1.
  auto start = [&](int k, int j) {
    double* xk = X + L * k;
    clear(xk, L, 0.0);
    copy(xk, cis + int64_t{n1} * j, n1);
    scale(xk + 1, Ns, 0.7071067811865476);
  };
  for (int k = 0; k < NE; ++k) start(k, k);
  // Passes over `roots` roots from the first n vectors of X (at most `most`),
  // the images of those from fresh on still to form, until the first `asked`
  // converge.
  n = NE;
  int fresh = 0;
  auto iterate = [&](int roots, int asked, int most, bool print, double threshold, int passes) {
    for (int pass = 0; pass < passes; ++pass) {
      for (int b = fresh; b < n; ++b) w.images(X + L * b, Sv + L * b, Hv + L * b);
      matrices(n, true);
      if (print) {
        std::printf("S:\n");
        prmat(S, n, n, 0);
        std::printf("H:\n");
        prmat(H, n, n, 0);
      }
      const int rank = solve(n);
      if (rank < roots) return false;
      if (print) {
        std::printf(" E:\n");
        prmat(e, 1, roots, 0);
        std::printf(" C:\n");
        prmat(U, n, roots, 0);
      }
      rotate(n, rank, {X, Hv, Sv});
      n = std::min(rank, most - roots);
      const int kept = n;
      bool converged = true;
      for (int k = 0; k < roots; ++k) {
        copy(r, Hv + L * k, L);
        add(r, Sv + L * k, L, -ic_finite(driver, e[k]));
        g[k] = std::sqrt(w.product(r, r));
        if (g[k] < threshold) continue;
        converged = converged && k >= asked;
        w.correction(r, X + L * n);
        ++n;
      }
      if (print) {
        std::printf(" E:\n");
        prmat(e, 1, roots, 0);
        std::printf(" g:\n");
        prmat(g, 1, roots, 0);
        std::fflush(stdout);
      }
      if (converged) return true;
      fresh = kept;
    }
    return false;
  };
  // Energy and the weights of the reference, singles and doubles of each state.
  std::vector<double> kept(4 * int64_t{NE});
  auto lines = [&] {
    for (int k = 0; k < NE; ++k) {
      const double* xk = X + L * k;
      kept[4 * k] = e[k];
      kept[4 * k + 1] = std::abs(xk[0]);
      kept[4 * k + 2] = std::sqrt(w.s1(xk + 1, xk + 1));
      kept[4 * k + 3] = std::sqrt(w.s2(xk + 1 + Ns, xk + 1 + Ns));
    }
  };
  if (!iterate(NE, NE, F, true, kConverged, kRootPasses)) ic_not_converged(driver);
  lines();
  // The check that no lower root was missed, as the spin-orbital form's: the
  // singlet CIS roots of whole levels past the asked (guard_check_count)
  // and the doubles of low orbital-energy diagonal the states hardly hold
  // (doubles_starts: a state led by doubles comes from CIS roots far past
  // those levels, C2's 1Delta_g pair from roots 12 to 16) join the
  // converged space in a store of their own, the wider set is solved
  // quietly to a loose threshold, and a Ritz value below a converged root
  // proves that root was not the lowest.
  const int wide = guard_check_count(ecis, n1, NE, n1);
  // A doubles position stands for its pair x(a,b;i,j) = x(b,a;j,i) once.
  std::vector<double> d2(Nd, INFINITY);
  for (int64_t j = 0; j < o; ++j)
    for (int64_t i = 0; i <= j; ++i)
      for (int64_t b = 0; b < v; ++b)
        for (int64_t a = 0; a < v; ++a)
          if (i < j || a <= b)
            d2[a + v * (b + v * (i + o * j))] =
                w.Fvv[a * (v + 1)] + w.Fvv[b * (v + 1)] - w.Foo[i * (o + 1)] - w.Foo[j * (o + 1)];
  // The unit doubles vector of position p, to a norm of 1.
  auto unit = [&](int64_t p, double* x) {
    const int64_t a = p % v, b = p / v % v, i = p / vv % o, j = p / (vv * o);
    clear(x, L, 0.0);
    x[1 + Ns + p] = x[1 + Ns + b + v * (a + v * (j + o * i))] = 1.0;
    scale(x, L, 1.0 / std::sqrt(w.product(x, x)));
  };
  std::vector<double> lead(NE), energy(NE);
  state_leads(X, L, kept.data(), NE, Ns, Nd, d2.data(), w.Foo, w.Fvv, o, v, lead.data(), energy.data());
  // The weight of the unit doubles vector of p in the states.
  std::vector<double> u(L);
  auto held = [&](int64_t p) {
    unit(p, u.data());
    return states_weight(u.data(), X, NE, L, [&](const double* x, const double* y) { return w.product(x, y); });
  };
  const std::vector<int64_t> doubles = doubles_starts(d2.data(), Nd, guard_retry_bound(lead.data(), energy.data(), NE, energy[NE - 1]),
                                                      std::max(kGuardMargin, NE / 2), held);
  const int K = static_cast<int>(doubles.size()), roots = wide + K;
  double* wx = nullptr;
  if (roots > NE) {
    const int most = 4 * roots;
    const int64_t ML = int64_t{most} * L, MM = int64_t{most} * most;
    const int64_t xsize[9] = {ML, ML, ML, ML, MM, MM, 2 * packed_size(most), 2 * MM, 2 * int64_t{most} + roots};
    double* q[9];
    wx = arena_carve(q, 9, [&](int k) { return xsize[k]; });
    copy(q[0], X, L * n);
    copy(q[1], Hv, L * n);
    copy(q[2], Sv, L * n);
    X = q[0], Hv = q[1], Sv = q[2], rot = q[3], S = q[4], H = q[5], Sp = q[6], Hp = q[6] + packed_size(most);
    U = q[7], scratch = q[7] + MM, e = q[8], s = q[8] + most, g = q[8] + 2 * most;
    for (int j = NE; j < wide; ++j) start(n + j - NE, j);
    for (int k = 0; k < K; ++k) unit(doubles[k], X + L * (n + wide - NE + k));
    fresh = n;
    n += roots - NE;
    iterate(roots, roots, most, false, kLoose, kCheckPasses);
    bool lower = false;
    for (int k = 0; k < NE; ++k) lower = lower || e[k] < kept[4 * k] - kMissed;
    if (lower) {
      lower_roots_line(NE, wide, K);
      if (!iterate(roots, NE, most, false, kConverged, kRootPasses)) ic_not_converged(driver);
      lines();
    }
  }
  for (int k = 0; k < NE; ++k) {
    const double* t = kept.data() + 4 * k;
    std::printf(" St. %d: E=%11.8lf EE=%10.8lf T=%10.8lf,%10.8lf,%10.8lf\n", k, t[0], t[0] - kept[0], t[1], t[2], t[3]);
  }
  std::fflush(stdout);
  *E = kept[4 * int64_t{IE}];
  if (wx != nullptr) arena_free(wx);
  arena_free(wg);
  arena_free(wb);
}

void s_ECISDSD(const char* const in[9], int No, int Nv, int Q, int NE) {
  cisdsd(Form::kFactorised, in, No, Nv, Q, NE);
}
void s_ECISDSD_n10(const char* const in[9], int No, int Nv, int Q, int NE) {
  cisdsd(Form::kExplicit, in, No, Nv, Q, NE);
}
void s_ECISDSD_p(const char* const in[9], int No, int Nv, int Q, int NE) {
  cisdsd(Form::kProjected, in, No, Nv, Q, NE);
}

}  // namespace qv
