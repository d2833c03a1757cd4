// The C0 window functional, its exact Hessian product and its test driver.
// Gradient of f by the coefficients, per orbital from g = df/du~:
//   g <- s g - (u.g) s^3 u - cW s r - cW |r|^2 s^2 u   (through u~ and r by u)
//   g <- w o g + B^T (A g) + cW s r                      (through u = w o c)
// with A, B the factors of the weights' dependence on c through the centre;
// the Hessian product carries every line with its derivative along V.
// An orbital whose windowed part vanishes ends the run naming it.
// Tests: tests/models/qm/orbital_models/window_functional_test.cpp,
// tests/decks/model_energies/orbital_bench_rows.py (print 300).
#include "models/qm/orbital_models/window_functional.hpp"

#include <cmath>
#include <cstdio>
#include <vector>

#include "models/qm/orbital_models/orbital_centres.hpp"
#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/index_lists.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/splines.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

// Maps a pair of axes to its place in a six-element packed triangle, so both orders of a pair read
// one stored value: (0, 2) and (2, 0) both give 3, and the diagonal sits at 0, 2 and 5.
constexpr int kPair[3][3] = {{0, 1, 3}, {1, 2, 4}, {3, 4, 5}};

// s = 1 / |u| of orbital i, or the end of the run.
double inverse_norm(const double* u, int n, int i) {
  // The negated comparison also catches a NaN, which a plain test for uu <= 0 would let through
  // into the square root. The message counts orbitals from 1.
  const double uu = dot(u, u, n);
  if (!(uu > 0.0)) stopf(" QM bench: C0 window functional: orbital %d has no weight inside its window\n", i + 1);
  return std::sqrt(1.0 / uu);
}

// The c of orbital i with its pivot normalising it.
void pivoted(double* c, const double* C, const int32_t* pivot, int n, int i) {
  // Works on a copy, so the caller's C keeps whatever value stands at the pivot.
  copy(c, C + int64_t{n} * i, n);
  if (!pivot) return;
  const int p = pivot[i];
  // The pivot is cleared first so that its old value does not enter the sum of squares. The other
  // squares must sum to less than 1, since the gradient later divides by this coefficient. The
  // root is the positive one: with 0.6 as the only other coefficient the pivot becomes 0.8,
  // whatever sign it had before.
  c[p] = 0.0;
  c[p] = std::sqrt(1.0 - dot(c, c, n));
}

// Row k of a per-function array of n columns.
inline double at(const std::vector<double>& a, int k, int mu, int n) { return a[int64_t{k} * n + mu]; }

}  // namespace

// Collects one population per atom, obtains the window data per atom, then spreads each atomic
// value over that atom's functions. Outputs come in groups: o1 is required, o2 needs o3, o4 needs
// o5, and a non-null o6 turns on the second derivatives and then needs o7 to o11. Arrays with
// several rows hold n values per row, one row after another.
int qm_cron(double* o1, double* o2, double* o3, double* o4, double* o5, double* o6, double* o7, double* o8,
            double* o9, double* o10, double* o11, double* o12, const double* c, double* centre, const double* xyz,
            const int32_t* offsets, int natoms, int start, double d0, double d1) {
  const int n = offsets[natoms];
  const bool second = o6 != nullptr;
  std::vector<double> q(natoms), w(natoms), g(3 * int64_t{natoms}), r(3 * int64_t{natoms}), h(6 * int64_t{natoms}),
      p(3 * int64_t{natoms}), s(natoms), u(3 * int64_t{natoms}, 0.0), V(9 * int64_t{natoms}, 0.0),
      W(9 * int64_t{natoms}, 0.0);
  // The orbital enters the window search only through these sums of squares per atom. Their
  // derivative by a coefficient is 2 c, which is where the factors 2.0 below and the final
  // products with c come from.
  for (int A = 0; A < natoms; ++A) q[A] = dot(c + offsets[A], c + offsets[A], offsets[A + 1] - offsets[A]);
  int status = 0;
  // With a centre the search may report a failure through status; the weighted mean leaves it at
  // 0. The second-derivative buffers are passed as null unless they are wanted.
  if (centre) {
    status = qm_ron(w.data(), g.data(), second ? h.data() : nullptr, r.data(), second ? p.data() : nullptr,
                    second ? s.data() : nullptr, d0, d1, second ? u.data() : nullptr, second ? V.data() : nullptr,
                    second ? W.data() : nullptr, centre, xyz, q.data(), natoms, start);
  } else {
    qm_ro0n(w.data(), g.data(), second ? h.data() : nullptr, r.data(), second ? p.data() : nullptr,
            second ? s.data() : nullptr, d0, d1, xyz, q.data(), natoms);
  }
  for (int A = 0; A < natoms; ++A) {
    const int o = offsets[A], d = offsets[A + 1] - offsets[A];
    // Writes one value to the functions o to o + d - 1 of the given row, so functions on the same
    // atom share it.
    auto fill = [&](double* out, int row, double v) { clear(out + int64_t{row} * n + o, d, v); };
    if (o12) fill(o12, 0, w[A] > 0.0 ? 1.0 : 0.0);
    fill(o1, 0, w[A]);
    if (o2)
      for (int k = 0; k < 3; ++k) {
        fill(o2, k, g[3 * A + k]);
        fill(o3, k, 2.0 * r[3 * A + k]);
      }
    if (o4)
      for (int k = 0; k < 3; ++k) {
        // The same numbers as o2 and o3, but these two are left out of the products with c below.
        // The Hessian product needs them bare, to multiply them by a change of c instead.
        fill(o4, k, g[3 * A + k]);
        fill(o5, k, 2.0 * r[3 * A + k]);
      }
    if (second) {
      // Expands the packed symmetric second derivative of the weight to nine full rows, so callers
      // can index it as 3 l + k without caring about the order.
      for (int l = 0; l < 3; ++l)
        for (int mm = 0; mm < 3; ++mm) fill(o6, 3 * l + mm, h[6 * A + kPair[l][mm]]);
      for (int k = 0; k < 3; ++k) {
        fill(o7, k, 2.0 * p[3 * A + k]);
        fill(o9, k, 2.0 * u[3 * A + k]);
      }
      fill(o8, 0, 2.0 * s[A]);
      for (int l = 0; l < 3; ++l)
        for (int k = 0; k < 3; ++k) {
          // The source runs with k fastest and the output row with l fastest, so this step
          // transposes the two axis indices.
          fill(o10, 3 * k + l, 2.0 * V[9 * A + k + 3 * l]);
          fill(o11, 3 * k + l, 2.0 * W[9 * A + k + 3 * l]);
        }
    }
  }
  // Multiplies row by row in place and skips outputs that were not requested. It has to follow the
  // atom loop, which writes the bare factors.
  auto times_c = [&](double* out, int rows) {
    if (!out) return;
    for (int k = 0; k < rows; ++k) muln(out + int64_t{k} * n, out + int64_t{k} * n, c, n);
  };
  times_c(o2, 3);
  times_c(o3, 3);
  times_c(o6, 9);
  times_c(o7, 3);
  times_c(o8, 1);
  times_c(o9, 3);
  times_c(o10, 9);
  times_c(o11, 9);
  return status;
}

// The master builds the windowed orbitals, the distributed products give Phi, S and the gradient
// by u~, and the master then carries that gradient back to c one orbital at a time. G first holds
// the derivative by u~ and is converted in place.
void qm_t_fC0o(double* f, double* G, double* P, const double* F, const double* C, double* R, double d0, double d1,
               double cE, double cF, double cS, double cW, const double* xyz, const int32_t* offsets,
               const int32_t* pivot, int n, int m, int natoms) {
  const int64_t nm = int64_t{n} * m;
  const bool m0 = master != 0;
  // A and B keep three rows of n per orbital, so orbital i starts at 3 n i. A is the derivative of
  // u by the centre and B that of the centre by c.
  std::vector<double> c(nm), u(nm), ut(nm), r(nm), w(nm), A(3 * nm), B(3 * nm), s(m), Fu(nm), Phi(packed_size(m)),
      S(packed_size(m)), eps(m);
  if (m0)
    for (int i = 0; i < m; ++i) {
      double* ci = c.data() + int64_t{n} * i;
      pivoted(ci, C, pivot, n, i);
      qm_cron(w.data() + int64_t{n} * i, A.data() + 3 * int64_t{n} * i, B.data() + 3 * int64_t{n} * i, nullptr,
              nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, ci, R ? R + 3 * i : nullptr, xyz,
              offsets, natoms, 0, d0, d1);
      for (int mu = 0; mu < n; ++mu) u[int64_t{n} * i + mu] = ci[mu] * w[int64_t{n} * i + mu];
      s[i] = inverse_norm(u.data() + int64_t{n} * i, n, i);
      for (int mu = 0; mu < n; ++mu) {
        const int64_t q = int64_t{n} * i + mu;
        ut[q] = s[i] * u[q];
        r[q] = s[i] * (c[q] - u[q]);
      }
    }
  multiply(F, ut.data(), Fu.data(), n, n, m, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  multiply(ut.data(), Fu.data(), Phi.data(), m, n, m, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  multiply(ut.data(), ut.data(), S.data(), m, n, m, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  if (m0) {
    // The diagonal of Phi is saved as eps before it is cleared. With both diagonals zero, the
    // packed dot products in f count each pair i < j once, and the products with Phi and S below
    // leave out an orbital's coupling to itself.
    movvm(Phi.data(), eps.data(), 0, m, 0);
    zer0m(Phi.data(), m);
    zer0m(S.data(), m);
    *f = cE * sumn(eps.data(), m) + 0.5 * cF * dot(Phi.data(), Phi.data(), packed_size(m)) +
         0.5 * cS * dot(S.data(), S.data(), packed_size(m)) + 0.5 * cW * dot(r.data(), r.data(), nm);
    // Derivative of cE sum eps_i by u~. It overwrites G, so it must come before the two products
    // that add to G with a factor of 1.0.
    for (int64_t q = 0; q < nm; ++q) G[q] = 2.0 * cE * Fu[q];
  }
  multiply(Fu.data(), Phi.data(), G, n, m, m, cF, 1.0, kStoreFull, kStorePacked, kStoreFull);
  multiply(ut.data(), S.data(), G, n, m, m, cS, 1.0, kStoreFull, kStorePacked, kStoreFull);
  // The other processes may leave only here, because the products above are collective and need
  // them.
  if (!m0) return;
  // The preconditioner is the same constant for each coefficient, so it scales the step without
  // changing its direction.
  if (P) clear(P, nm, cS);
  for (int i = 0; i < m; ++i) {
    const int64_t o = int64_t{n} * i;
    double* g = G + o;
    const double* ui = u.data() + o;
    const double* ri = r.data() + o;
    // Both scalars are taken before g is overwritten: t needs the gradient by u~, not the scaled
    // one.
    const double si = s[i], t = dot(ui, g, n), q = dot(ri, ri, n);
    // Since u~ = s u and ds = -s^3 (u.du), the gradient is scaled by s and loses its part along u.
    for (int mu = 0; mu < n; ++mu) g[mu] = si * g[mu] - t * si * si * si * ui[mu];
    for (int mu = 0; mu < n; ++mu) g[mu] -= cW * si * ri[mu] + cW * q * si * si * ui[mu];
    double y[3];
    // The contraction with A needs the gradient by u, so it must precede the product with w. Three
    // numbers per orbital then carry the whole effect of the moving centre.
    for (int k = 0; k < 3; ++k) y[k] = dot(A.data() + 3 * o + int64_t{k} * n, g, n);
    for (int mu = 0; mu < n; ++mu) g[mu] *= w[o + mu];
    for (int k = 0; k < 3; ++k) add(g, B.data() + 3 * o + int64_t{k} * n, n, y[k]);
    // This is the direct dependence of r on c at fixed u; the dependence through u was handled
    // above.
    add(g, ri, n, cW * si);
    // The pivot depends on the other coefficients as dc_p/dc_mu = -c_mu / c_p, so its gradient is
    // folded into theirs. With c_p = 0.8 and c_mu = 0.6, g_mu loses 0.75 g_p. The pivot's own
    // entry is then zeroed, as it is not a free variable.
    if (pivot) {
      const int p = pivot[i];
      const double* ci = c.data() + o;
      add(g, ci, n, -g[p] / ci[p]);
      g[p] = 0.0;
    }
  }
}

// Runs the value and gradient steps of qm_t_fC0o with each quantity paired with its derivative
// along V, so a change to one routine needs the matching change here. The plain gradient is
// rebuilt as well, because the derivative lines use it at each stage. The last six arguments stand
// in another order than in qm_t_fC0o.
void qm_t_f1C0o(double* Y, const double* F, const double* C, const double* V, double* R, const double* xyz,
                const int32_t* offsets, const int32_t* pivot, int n, int m, int natoms, double d0, double d1,
                double cE, double cF, double cS, double cW) {
  const int64_t nm = int64_t{n} * m;
  const bool m0 = master != 0;
  // Per orbital: c, dc, the eleven window outputs and the derived columns.
  struct Orbital {
    // Names starting with d are derivatives along V of the quantity that follows. The twelfth slot
    // of o stays empty because the mask is not requested.
    std::vector<double> c, dc, o[12], dw, do2, do3, u, du, ut, dut, r, dr;
    double s = 0.0, ds = 0.0, dR[3] = {0, 0, 0}, cp = 0.0, dcp = 0.0;
  };
  std::vector<Orbital> orb(m0 ? m : 0);
  std::vector<double> Ut(nm), dUt(nm);
  // Row counts of the window outputs: 1 for a scalar per function, 3 for a vector and 9 for a 3 x
  // 3 matrix.
  const int rows[12] = {1, 3, 3, 3, 3, 9, 3, 1, 3, 9, 9, 1};
  for (int i = 0; m0 && i < m; ++i) {
    Orbital& b = orb[i];
    b.c.assign(C + int64_t{n} * i, C + int64_t{n} * (i + 1));
    b.dc.assign(V + int64_t{n} * i, V + int64_t{n} * (i + 1));
    if (pivot) {
      const int p = pivot[i];
      b.c[p] = 0.0;
      b.dc[p] = 0.0;
      // Differentiating the normalisation gives dc_p = -(c.dc) / c_p over the free coefficients,
      // so the pivot entry of V is ignored. With c = 0.6 and dc = 0.1 elsewhere, c_p = 0.8 and
      // dc_p = -0.075.
      const double q = dot(b.c.data(), b.c.data(), n), t = dot(b.c.data(), b.dc.data(), n);
      b.c[p] = b.cp = std::sqrt(1.0 - q);
      b.dc[p] = b.dcp = -t / b.c[p];
    }
    for (int k = 0; k < 11; ++k) b.o[k].assign(int64_t{rows[k]} * n, 0.0);
    qm_cron(b.o[0].data(), b.o[1].data(), b.o[2].data(), b.o[3].data(), b.o[4].data(), b.o[5].data(), b.o[6].data(),
            b.o[7].data(), b.o[8].data(), b.o[9].data(), b.o[10].data(), nullptr, b.c.data(), R ? R + 3 * i : nullptr,
            xyz, offsets, natoms, 0, d0, d1);
    const auto& o1 = b.o[0];
    const auto& o2 = b.o[1];
    const auto& o3 = b.o[2];
    const auto& o4 = b.o[3];
    const auto& o5 = b.o[4];
    const auto& o6 = b.o[5];
    const auto& o7 = b.o[6];
    const auto& o8 = b.o[7];
    const auto& o9 = b.o[8];
    const auto& o10 = b.o[9];
    const auto& o11 = b.o[10];
    // The centre's first-order shift along V. The weights change only through this shift, so dw
    // follows from it with the bare gradient o4.
    for (int k = 0; k < 3; ++k) b.dR[k] = dot(o3.data() + int64_t{k} * n, b.dc.data(), n);
    b.dw.assign(n, 0.0);
    for (int mu = 0; mu < n; ++mu)
      for (int k = 0; k < 3; ++k) b.dw[mu] += at(o4, k, mu, n) * b.dR[k];
    b.do2.assign(3 * int64_t{n}, 0.0);
    b.do3.assign(3 * int64_t{n}, 0.0);
    // The second derivative of the centre is a sum of products of vectors, so it is applied to dc
    // through these few dot products and no n x n matrix is formed.
    const double s8 = dot(o8.data(), b.dc.data(), n);
    double s7[3], s9[3], s10[9], s11[9];
    for (int k = 0; k < 3; ++k) {
      s7[k] = dot(o7.data() + int64_t{k} * n, b.dc.data(), n);
      s9[k] = dot(o9.data() + int64_t{k} * n, b.dc.data(), n);
    }
    for (int k = 0; k < 9; ++k) {
      s10[k] = dot(o10.data() + int64_t{k} * n, b.dc.data(), n);
      s11[k] = dot(o11.data() + int64_t{k} * n, b.dc.data(), n);
    }
    for (int k = 0; k < 3; ++k)
      for (int mu = 0; mu < n; ++mu) {
        // Product rule on o2, which is the weight gradient times c: the bare gradient times dc,
        // plus the second derivative of the weight contracted with the centre's shift.
        double v2 = at(o4, k, mu, n) * b.dc[mu];
        for (int l = 0; l < 3; ++l) v2 += at(o6, 3 * l + k, mu, n) * b.dR[l];
        b.do2[int64_t{k} * n + mu] = v2;
        // The first term differentiates the explicit c in o3. The rest takes each product in both
        // orders with a factor of 0.5, which keeps the result symmetric in the two coefficients,
        // as a second derivative must be.
        double v3 = at(o5, k, mu, n) * b.dc[mu] + 0.5 * s8 * at(o7, k, mu, n) + 0.5 * o8[mu] * s7[k];
        for (int l = 0; l < 3; ++l)
          v3 += 0.5 * (at(o9, l, mu, n) * s10[3 * l + k] + at(o10, 3 * l + k, mu, n) * s9[l]) +
                0.5 * (at(o11, 3 * l + k, mu, n) * b.dR[l] + at(o3, l, mu, n) * s11[3 * l + k]);
        b.do3[int64_t{k} * n + mu] = v3;
      }
    b.u.assign(n, 0.0);
    b.du.assign(n, 0.0);
    for (int mu = 0; mu < n; ++mu) {
      b.u[mu] = b.c[mu] * o1[mu];
      b.du[mu] = b.dc[mu] * o1[mu];
      // The weight's own change enters through o2, which already contains c.
      for (int k = 0; k < 3; ++k) b.du[mu] += at(o2, k, mu, n) * b.dR[k];
    }
    b.s = inverse_norm(b.u.data(), n, i);
    // The derivative of s = 1 / |u|; it reuses the s that was just checked for a vanishing norm.
    b.ds = -dot(b.u.data(), b.du.data(), n) * b.s * b.s * b.s;
    b.ut.resize(n);
    b.dut.resize(n);
    b.r.resize(n);
    b.dr.resize(n);
    for (int mu = 0; mu < n; ++mu) {
      b.ut[mu] = b.s * b.u[mu];
      b.dut[mu] = b.s * b.du[mu] + b.ds * b.u[mu];
      b.r[mu] = b.s * (b.c[mu] - b.u[mu]);
      b.dr[mu] = b.s * (b.dc[mu] - b.du[mu]) + b.ds * (b.c[mu] - b.u[mu]);
    }
    // The products below need the orbitals contiguous, while the per-orbital structures exist on
    // the master only.
    copy(Ut.data() + int64_t{n} * i, b.ut.data(), n);
    copy(dUt.data() + int64_t{n} * i, b.dut.data(), n);
  }
  std::vector<double> S(packed_size(m)), dS(packed_size(m)), Fu(nm), Fdu(nm), Phi(packed_size(m)),
      dPhi(packed_size(m)), G(nm);
  multiply(Ut.data(), Ut.data(), S.data(), m, n, m, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  // Neither product alone is symmetric and packed storage keeps one triangle, so both orders are
  // added; the second call accumulates with its factor 1.0.
  multiply(dUt.data(), Ut.data(), dS.data(), m, n, m, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  multiply(Ut.data(), dUt.data(), dS.data(), m, n, m, 1.0, 1.0, kStoreTransposed, kStoreFull, kStorePacked);
  multiply(F, Ut.data(), Fu.data(), n, n, m, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  multiply(F, dUt.data(), Fdu.data(), n, n, m, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  multiply(Ut.data(), Fu.data(), Phi.data(), m, n, m, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  multiply(dUt.data(), Fu.data(), dPhi.data(), m, n, m, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  // Because F is symmetric, Fu serves in both halves of dPhi. F times dUt is needed only for Y.
  multiply(Fu.data(), dUt.data(), dPhi.data(), m, n, m, 1.0, 1.0, kStoreTransposed, kStoreFull, kStorePacked);
  if (m0) {
    // The derivatives lose their diagonals too, since f sums over i < j and a diagonal left in dS
    // or dPhi would add terms that f does not have.
    zer0m(S.data(), m);
    zer0m(dS.data(), m);
    zer0m(Phi.data(), m);
    zer0m(dPhi.data(), m);
    for (int64_t q = 0; q < nm; ++q) {
      G[q] = 2.0 * cE * Fu[q];
      Y[q] = 2.0 * cE * Fdu[q];
    }
  }
  multiply(Fu.data(), Phi.data(), G.data(), n, m, m, cF, 1.0, kStoreFull, kStorePacked, kStoreFull);
  // Each gradient product has two factors, so Y receives two terms for each single term in G.
  multiply(Fu.data(), dPhi.data(), Y, n, m, m, cF, 1.0, kStoreFull, kStorePacked, kStoreFull);
  multiply(Fdu.data(), Phi.data(), Y, n, m, m, cF, 1.0, kStoreFull, kStorePacked, kStoreFull);
  multiply(Ut.data(), S.data(), G.data(), n, m, m, cS, 1.0, kStoreFull, kStorePacked, kStoreFull);
  multiply(Ut.data(), dS.data(), Y, n, m, m, cS, 1.0, kStoreFull, kStorePacked, kStoreFull);
  multiply(dUt.data(), S.data(), Y, n, m, m, cS, 1.0, kStoreFull, kStorePacked, kStoreFull);
  if (!m0) return;
  for (int i = 0; i < m; ++i) {
    Orbital& b = orb[i];
    double* g = G.data() + int64_t{n} * i;
    double* y = Y + int64_t{n} * i;
    const double s = b.s, ds = b.ds;
    // beta is the derivative of alpha. Both need the gradients as they stand before the scaling by
    // s.
    const double alpha = dot(b.u.data(), g, n), beta = dot(b.u.data(), y, n) + dot(b.du.data(), g, n);
    for (int mu = 0; mu < n; ++mu) {
      // y is updated first because it needs the unscaled g; swapping the two lines would apply s
      // twice in the ds term.
      y[mu] = s * y[mu] + ds * g[mu];
      g[mu] = s * g[mu];
    }
    const double s2 = s * s, s3 = s2 * s;
    for (int mu = 0; mu < n; ++mu) {
      g[mu] -= alpha * s3 * b.u[mu];
      // Derivative of alpha s^3 u: one term each for u, alpha and s^3, the last giving 3 s^2 ds.
      y[mu] -= alpha * s3 * b.du[mu] + beta * s3 * b.u[mu] + 3.0 * alpha * s2 * ds * b.u[mu];
    }
    // rho is |r|^2 and its derivative is 2 sig, which explains the factor 2.0 on the sig term
    // below.
    const double rho = dot(b.r.data(), b.r.data(), n), sig = dot(b.r.data(), b.dr.data(), n);
    for (int mu = 0; mu < n; ++mu) {
      g[mu] -= cW * s * b.r[mu] + cW * rho * s2 * b.u[mu];
      y[mu] -= cW * (s * b.dr[mu] + ds * b.r[mu]) + cW * rho * s2 * b.du[mu] + 2.0 * cW * sig * s2 * b.u[mu] +
               2.0 * cW * rho * s * ds * b.u[mu];
    }
    double z[3], zp[3];
    for (int k = 0; k < 3; ++k) {
      // As in the gradient, these contractions must come before the weights multiply g and y.
      z[k] = dot(b.o[1].data() + int64_t{k} * n, g, n);
      zp[k] = dot(b.o[1].data() + int64_t{k} * n, y, n) + dot(b.do2.data() + int64_t{k} * n, g, n);
    }
    for (int mu = 0; mu < n; ++mu) {
      // y again goes first, since the dw term needs g before it is multiplied by the weights.
      y[mu] = y[mu] * b.o[0][mu] + g[mu] * b.dw[mu];
      g[mu] *= b.o[0][mu];
    }
    for (int mu = 0; mu < n; ++mu)
      for (int k = 0; k < 3; ++k) {
        g[mu] += at(b.o[2], k, mu, n) * z[k];
        y[mu] += at(b.o[2], k, mu, n) * zp[k] + b.do3[int64_t{k} * n + mu] * z[k];
      }
    for (int mu = 0; mu < n; ++mu) {
      g[mu] += cW * s * b.r[mu];
      y[mu] += cW * s * b.dr[mu] + cW * ds * b.r[mu];
    }
    if (pivot) {
      const int p = pivot[i];
      // The pivot entries are saved because the loop also passes over mu = p and changes them. The
      // bracket in y is the derivative of gam / cp along V.
      const double gam = g[p], eta = y[p], cp = b.cp, dcp = b.dcp;
      for (int mu = 0; mu < n; ++mu) {
        g[mu] -= (gam / cp) * b.c[mu];
        y[mu] -= (gam / cp) * b.dc[mu] + (eta / cp - dcp * gam / (cp * cp)) * b.c[mu];
      }
      g[p] = y[p] = 0.0;
    }
  }
}

// Minimises f from the unit vectors, prints the result, then compares the analytic gradient and
// Hessian product with central differences. There are as many orbitals as basis functions, so the
// arrays are n x n.
void qm_t_C0test(const double* F, const double* xyz, const int32_t* offsets, int No, int natoms, int print, double d0,
                 double d1, double p) {
  (void)No, (void)print;
  const int n = offsets[natoms];
  const int64_t nn = int64_t{n} * n;
  const bool m0 = master != 0;
  // With cE = 0 the sum of eps_i plays no part; the argument p is the weight of the overlap
  // penalty and so also the constant of the preconditioner.
  const double cE = 0.0, cF = 1.0, cS = p, cW = 0.5;
  std::vector<double> C(nn, 0.0), R(3 * int64_t{n}, 0.0), W(nn), M(nn), G(nn), Gp(nn), dG(nn), P(nn), X(nn), Dd(nn),
      T(nn), Xs(nn);
  if (m0) {
    std::printf("\n r=%6.3lf,%5.3lf p=%5.3lf\n", d0, d1, p);
    idenm(C.data(), n, 1, 1.0);
    for (int i = 0; i < n; ++i) {
      double* ci = C.data() + int64_t{n} * i;
      // Orbital i starts as basis function i alone and is multiplied once by its own window
      // weights. The loop after this one evaluates the windows again for the changed coefficients
      // and prints ? where the centre search fails.
      qm_cron(W.data() + int64_t{n} * i, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
              nullptr, nullptr, nullptr, ci, R.data() + 3 * i, xyz, offsets, natoms, 1, d0, d1);
      muln(ci, ci, W.data() + int64_t{n} * i, n);
    }
    for (int i = 0; i < n; ++i) {
      const int status = qm_cron(W.data() + int64_t{n} * i, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr, nullptr, C.data() + int64_t{n} * i,
                                 R.data() + 3 * i, xyz, offsets, natoms, 0, d0, d1);
      std::printf("%3d: %c\n", i + 1, status == 0 ? '+' : '?');
    }
    std::fflush(stdout);
  }
  double f = 0.0;
  for (int k = 0; k < 16; ++k) {
    if (m0)
      for (int i = 0; i < n; ++i) {
        double* ci = C.data() + int64_t{n} * i;
        const int status = qm_cron(W.data() + int64_t{n} * i, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, M.data() + int64_t{n} * i, ci, R.data() + 3 * i,
                                   xyz, offsets, natoms, 0, d0, d1);
        // Clears the coefficients where the weight is not positive, before the functional sees
        // them. W receives the weights in the same call and is used again after the loop.
        muln(ci, ci, M.data() + int64_t{n} * i, n);
        if (status != 0) std::printf("%3d:?\n", i + 1);
      }
    qm_t_fC0o(&f, G.data(), P.data(), F, C.data(), R.data(), d0, d1, cE, cF, cS, cW, xyz, offsets, nullptr, n, n,
              natoms);
    int32_t stop = 0;
    double xg = 0.0;
    if (m0) {
      // The smallest entry is read for printing before the shift, which keeps the preconditioner
      // above zero when p = 0.
      const double h0 = P[imin(P.data(), nn)];
      for (double& v : P) v += 1e-10;
      rmstep(X.data(), Xs.data(), G.data(), P.data(), nullptr, nullptr, 0.0625, static_cast<int>(nn),
             static_cast<int>(nn), 1);
      if (k > 0) {
        // Subtracts the part of the old direction that makes the new one conjugate to it: with a =
        // X.dG and b = Dd.dG, the new direction has no component along dG. If b is not positive,
        // the squared norm of the old gradient takes its place.
        for (int64_t q = 0; q < nn; ++q) dG[q] = G[q] - Gp[q];
        const double a = dot(X.data(), dG.data(), nn);
        double b = dot(Dd.data(), dG.data(), nn);
        if (b <= 0) b = dot(Gp.data(), Gp.data(), nn);
        add(X.data(), Dd.data(), nn, -a / b);
      }
      xg = dot(X.data(), G.data(), nn);
      std::printf("It=%3d: F=%12.8lf xg=%11.8lf g=%10.8lf x=%10.8lf h0=%5.0e\n", k, f, xg, absmax(G.data(), nn),
                  absmax(X.data(), nn), h0);
      if (k > 0)
        std::printf("gg=%11.8lf\n", dot(G.data(), Gp.data(), nn) /
                                        std::sqrt(dot(G.data(), G.data(), nn) * dot(Gp.data(), Gp.data(), nn)));
      std::fflush(stdout);
      copy(Gp.data(), G.data(), nn);
      copy(Dd.data(), X.data(), nn);
      // Convergence is judged by the largest entry of the proposed step. Pass 15 stops before its
      // line search, so at most 15 searches run.
      stop = absmax(X.data(), nn) <= 1e-8 ? 1 : (k == 15 ? 2 : 0);
      if (stop == 2)
        std::printf(" QM bench: the C0 optimiser stopped at its limit of 15 line searches; the last values stand\n");
    }
    // The master decides and the others receive the decision; without this they would not leave
    // the loop together and the collective calls would no longer match.
    mpi_message(&stop, 1, kMsgInt32, 0, 'b');
    if (stop) break;
    // The line search looks for the zero of the slope along Dd by secants. Its first two points
    // are t = 0, with the slope already known, and t = 1.
    double t = 1.0, ta = 0.0, ga = xg, tb = 0.0, gb = 0.0;
    for (int j = 0; j < 5; ++j) {
      if (m0)
        for (int64_t q = 0; q < nn; ++q) T[q] = C[q] + t * Dd[q];
      double ft = 0.0;
      qm_t_fC0o(&ft, G.data(), nullptr, F, T.data(), R.data(), d0, d1, cE, cF, cS, cW, xyz, offsets, nullptr, n, n,
                natoms);
      int32_t done = 0;
      if (m0) {
        const double gt = dot(Dd.data(), G.data(), nn);
        // The new point replaces the one farther from it. With points at 0 and 1 and a trial at
        // 0.4, the distance to 1 is larger, so that point is dropped.
        if (j == 0 || std::fabs(t - tb) >= std::fabs(t - ta)) {
          tb = t;
          gb = gt;
        } else {
          ta = t;
          ga = gt;
        }
        // The absolute value keeps the move downhill when the curvature is negative. Slopes of -1
        // at t = 0 and -0.5 at t = 1 give h = 0.5, dt = 1 and a next trial at 2.
        const double h = (gb - ga) / (tb - ta), dt = -gt / std::fabs(h);
        done = std::fabs(absmax(Dd.data(), nn) * dt) <= 1e-8;
        // t moves before the test for leaving, so the last correction is part of the step taken.
        t += dt;
        std::printf("it=%3d: F=%12.8lf xg=%11.8lf h=%11.8lf t=%10.8lf dt=%11.8lf%c\n", j, ft, gt, h, t, dt,
                    done ? '!' : ' ');
        std::fflush(stdout);
      }
      mpi_message(&done, 1, kMsgInt32, 0, 'b');
      if (done) break;
    }
    if (m0) {
      add(C.data(), Dd.data(), nn, t);
      // Keeps Dd equal to the step taken. The scale cancels in the conjugate term above, as Dd
      // appears in both b and the vector that is added.
      scale(Dd.data(), nn, t);
    }
  }
  // Final analysis and the checks.
  std::vector<double> U(nn), FU(nn), UFU(packed_size(n)), UU(packed_size(n));
  // The outer loop ends before moving C, so W still holds the weights computed for this C.
  if (m0)
    for (int64_t q = 0; q < nn; ++q) U[q] = C[q] * W[q];
  multiply(F, U.data(), FU.data(), n, n, n, 1.0, 0.0, kStorePacked, kStoreFull, kStoreFull);
  multiply(U.data(), FU.data(), UFU.data(), n, n, n, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  multiply(U.data(), U.data(), UU.data(), n, n, n, 1.0, 0.0, kStoreTransposed, kStoreFull, kStorePacked);
  std::vector<int32_t> piv(n, 0);
  if (m0) {
    std::printf("o:\n");
    prmat(R.data(), n, -3, 0);
    std::printf("C:\n");
    prmat(U.data(), n, n, 0);
    std::printf("S:\n");
    prmat(UU.data(), n, 0, 0);
    std::printf("F:\n");
    prmat(UFU.data(), n, 0, 0);
    for (int i = 0; i < n; ++i) {
      double* ci = C.data() + int64_t{n} * i;
      // The largest coefficient becomes the pivot, which keeps the divisions by it well scaled.
      // The orbital is normalised and, if necessary, changes sign, because the pivoted form takes
      // the positive root.
      piv[i] = static_cast<int32_t>(iamax(ci, n));
      const double nrm = std::sqrt(dot(ci, ci, n));
      scale(ci, n, (ci[piv[i]] < 0 ? -1.0 : 1.0) / nrm);
    }
    std::printf("k:");
    primat(piv.data(), 1, n, 0);
  }
  // Gives the reference value and gradient in the pivoted variables; the second differences below
  // need f from exactly this point.
  qm_t_fC0o(&f, G.data(), P.data(), F, C.data(), R.data(), d0, d1, cE, cF, cS, cW, xyz, offsets, piv.data(), n, n,
            natoms);
  if (m0) {
    std::printf("f=%14.10lf\n", f);
    std::printf("G:\n");
    prmat(G.data(), n, n, 0);
    std::printf("h:\n");
    prmat(P.data(), n, n, 0);
  }
  std::vector<double> Gpl(nn), Gmi(nn), E(nn, 0.0), Yv(nn), D(nn);
  double worst = 0.0;
  // Pass 0 checks the gradient one coefficient at a time. Pass 1 applies the Hessian to unit
  // vectors and compares each column with a difference of gradients. Pivot coefficients give zero
  // on both sides, since their stored value is ignored.
  for (int pass = 0; pass < 2; ++pass) {
    worst = 0.0;
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        const int64_t q = int64_t{n} * i + j;
        if (pass == 1) {
          if (m0) E[q] = 1.0;
          qm_t_f1C0o(Yv.data(), F, C.data(), E.data(), R.data(), xyz, offsets, piv.data(), n, n, natoms, d0, d1, cE,
                     cF, cS, cW);
          if (m0) E[q] = 0.0;
        }
        const double c0 = m0 ? C[q] : 0.0;
        double fp = 0.0, fm = 0.0;
        if (m0) C[q] = c0 + 1e-4;
        qm_t_fC0o(&fp, Gpl.data(), nullptr, F, C.data(), R.data(), d0, d1, cE, cF, cS, cW, xyz, offsets, piv.data(),
                  n, n, natoms);
        if (m0) C[q] = c0 - 1e-4;
        qm_t_fC0o(&fm, Gmi.data(), nullptr, F, C.data(), R.data(), d0, d1, cE, cF, cS, cW, xyz, offsets, piv.data(),
                  n, n, natoms);
        if (!m0) continue;
        // The saved value is put back instead of undoing the steps by arithmetic, which could
        // leave rounding errors behind.
        C[q] = c0;
        if (pass == 0) {
          const double gn = (fp - fm) / 2e-4, hn = (fp - 2.0 * f + fm) / 1e-8, h2 = (Gpl[q] - Gmi[q]) / 2e-4;
          std::printf(" %12.8lf (%11.8lf) [%11.8lf (%11.8lf) (%11.8lf)]", gn, gn - G[q], hn, hn - h2, h2 - P[q]);
          worst = std::fmax(worst, std::fabs(gn - G[q]));
        } else {
          // 5000 is 1 / (2 x 1e-4), the central difference for the step used above.
          for (int64_t z = 0; z < nn; ++z) D[z] = 5000.0 * (Gpl[z] - Gmi[z]) - Yv[z];
          const double e = absmax(D.data(), nn);
          worst = std::fmax(worst, e);
          std::printf("i,j=%3d,%3d: e=%10.8lf\n", j + 1, i + 1, e);
          std::printf("Y:\n");
          prmat(Yv.data(), n, n, 0);
          std::printf("e:\n");
          prmat(D.data(), n, n, 0);
        }
      }
      if (m0 && pass == 0) {
        std::printf("\n");
        std::fflush(stdout);
      }
    }
    if (m0) {
      std::printf("max=%14.12lf\n", worst);
      std::fflush(stdout);
    }
  }
}

}  // namespace qv
