// The distance between two atoms' fitted densities over all rotations, and
// the fits of the training molecules cut into their atoms.
//
// f(d) = 1/2 r^T M r with r = R(q(d)) x - y: its gradient is r_k^T M r and
// its Hessian r_j^T M r_i + r_ij^T M r (r_k, r_ij the rotated vector's first
// and second derivatives along the tangent step). The search is a
// restricted Newton step in the Hessian's eigenbasis from the starts
// rot33z(p, 2 pi k / (Ls + 1)) over the points p of a Lebedev rule of degree
// Ls > 2L + 1 and k = 0 .. Ls, so that a turn that maps the atoms onto each
// other lies near some start. Tested in tests/molbf/atom_fit_rotation_test.cpp
// (an atom against a rotated copy gives 0, derivatives against differences).
#include "molbf/atom_fit_rotation.hpp"

#include <cmath>
#include <cstdio>
#include <vector>

#include "dft/grids/lebedev.hpp"
#include "geometry/structures/rotation_kernels.hpp"
#include "integrals/auxiliary/shell_rotation.hpp"
#include "molbf/atomic_sets.hpp"
#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// Populations closer than this count as equal in atdf_cmp, so rounding noise doesn't decide the
// order.
constexpr double kPopulationTie = 1.52587890625e-05;    // 2^-16
constexpr double kEigenFloor = 2.3283064365386963e-10;  // 2^-32
constexpr double kStepFloor = 9.5367431640625e-07;      // 2^-20
constexpr int kMaxGridDegree = 22;
constexpr double kPi = 3.14159265358979323846;

// Counts the value, then 3 first derivatives, then 6 second ones (lower triangle): 1, 4 or 10
// vectors or matrices stored one after another.
int derivative_count(int order) { return order < 1 ? 1 : (order == 1 ? 4 : 10); }

// w = M x, M packed symmetric of order n.
void packed_times(double* w, const double* M, const double* x, int n) {
  for (int i = 0; i < n; ++i) w[i] = 0.0;
  int64_t p = 0;
  for (int i = 0; i < n; ++i) {
    // Each stored off-diagonal element serves both (i,j) and (j,i). As w is built up while x is
    // still read, the two must not overlap.
    for (int j = 0; j < i; ++j, ++p) {
      w[i] += M[p] * x[j];
      w[j] += M[p] * x[i];
    }
    w[i] += M[p++] * x[i];
  }
}

double dot(const double* a, const double* b, int n) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += a[i] * b[i];
  return s;
}

// One Newton iteration loop from u; the constants of atdf_fopt. Returns 0
// and f when converged.
int newton_search(double* f_out, double* u, const double* y, const double* x, const double* M, const int32_t* counts,
                  double step_floor, double eigen_floor, double trust, int keep_s, int invert, int L, int cap,
                  bool print_first) {
  double U[16], fgh[10], h[6], V[9], lam[3], gh[3], gp[3], lp[3], s[3], d[3], R[9];
  const double zero[3] = {0.0, 0.0, 0.0};
  // A nonnegative j counts iterations; a negative j marks the closing pass after convergence,
  // which evaluates f at the final u and leaves the loop.
  for (int j = 0; j < cap;) {
    umat1n(U, u, 4);
    // Derivatives are taken at zero tangent step about the current u, so U is rebuilt from u on
    // each pass.
    atdf_frot(fgh, y, x, M, U, zero, counts, keep_s, invert, L, 2);
    for (int k = 0; k < 6; ++k) h[k] = fgh[4 + k];
    jacdiag(h, V, lam, 3, 0);
    for (int k = 0; k < 3; ++k) {
      gh[k] = dot(V + 3 * k, fgh + 1, 3);
      gp[k] = gh[k];
      lp[k] = lam[k];
      // A direction with almost no curvature, such as a turn about a symmetry axis of the density,
      // gets no gradient and a small positive eigenvalue, so noise doesn't drive the step. lam
      // keeps the true values for the convergence test.
      if (std::fabs(lp[k]) < eigen_floor) {
        gp[k] = 0.0;
        lp[k] = eigen_floor;
      }
    }
    rstep(s, gp, lp, nullptr, nullptr, 3, trust);
    // At a saddle point or maximum the gradient vanishes and the step would too, though the
    // curvature is negative. A push of twice the floor keeps the search moving and stops it from
    // being taken for a minimum.
    if (lp[0] < 0.0 && std::fabs(s[0]) <= step_floor) s[0] = s[0] >= 0.0 ? 2.0 * step_floor : -2.0 * step_floor;
    // Turns the step from the eigenbasis back to the tangent coordinates; the eigenvectors lie one
    // after another in V.
    for (int i = 0; i < 3; ++i) d[i] = V[i] * s[0] + V[3 + i] * s[1] + V[6 + i] * s[2];
    const double step = std::sqrt(dot(s, s, 3));
    if (master && (j < 0 || (print_first && j < 1) || j + 2 >= cap))
      std::printf(
          "it=%4d: u=%9.6lf,%9.6lf,%9.6lf,%9.6lf f=%14.12lf g=%10.8lf,%10.8lf,%10.8lf h=%10.7lf,%10.7lf,%10.7lf "
          "d=%10.8lf,%10.8lf,%10.8lf\n",
          j, u[0], u[1], u[2], u[3], fgh[0], std::fabs(gh[0]), std::fabs(gh[1]), std::fabs(gh[2]), lam[0], lam[1],
          lam[2], std::fabs(s[0]), std::fabs(s[1]), std::fabs(s[2]));
    if (j < 0) {
      *f_out = fgh[0];
      return 0;
    }
    rot33p(R, u, U, d, 0);
    // Convergence at j = 5 sets -7, which the increment makes -6: still below cap, so one more
    // pass runs and returns f at the updated u. Both a short step and the absence of negative
    // curvature are required.
    if (step <= step_floor && lam[0] > -eigen_floor) j = -2 - j;
    ++j;
  }
  // When the cap is reached, f_out is left unwritten, so callers must check the return value
  // first.
  if (master) std::printf("?\n");
  return -1;
}

}  // namespace

// Coefficients are ordered by l, then radial function, then the 2l + 1 components; only the first
// component of each function is cleared. With counts {2, 1}, entries 0, 1 and 2 become zero while
// 3 and 4 stay.
void atdf_m0(double* x, const int32_t* counts, int L) {
  int64_t o = 0;
  for (int l = 0; l <= L; ++l)
    for (int r = 0; r < counts[l]; ++r, o += 2 * l + 1) x[o] = 0.0;
}

// Writes one vector of nf coefficients per derivative, one after another. All radial functions of
// the same l share one rotation block per derivative. The result must not overlap x, which is read
// throughout.
void atdf_xrot(double* out, const double* x, const double* R, const int32_t* counts, int L, int order) {
  if (L < 0) return;
  const int nb = derivative_count(order);
  const int nf = static_cast<int>(mbf_nf1(counts, L));
  std::vector<std::vector<double>> blocks(L + 1);
  std::vector<double*> H(L + 1);
  for (int l = 0; l <= L; ++l) {
    blocks[l].assign(static_cast<size_t>(nb) * (2 * l + 1) * (2 * l + 1), 0.0);
    H[l] = blocks[l].data();
  }
  CLLrot(H.data(), R, L, order);
  int64_t o = 0;
  for (int l = 0; l <= L; ++l) {
    const int n = 2 * l + 1;
    for (int r = 0; r < counts[l]; ++r, o += n)
      for (int k = 0; k < nb; ++k) {
        const double* Hk = H[l] + static_cast<int64_t>(k) * n * n;
        for (int m = 0; m < n; ++m) out[k * nf + o + m] = dot(Hk + static_cast<int64_t>(m) * n, x + o, n);
      }
  }
}

void atdf_rot(double* out, const double* x, const double* U, const double* d, const int32_t* counts, int invert,
              int L, int order) {
  const int nb = derivative_count(order);
  double R[90], q[4];
  rot33p(R, q, U, d, order < 1 ? 0 : (order == 1 ? 1 : 2));
  // The derivatives change sign together with the matrix, so gradient and Hessian stay consistent
  // with the inverted rotation.
  if (invert != 0)
    for (int i = 0; i < 9 * nb; ++i) R[i] = -R[i];
  atdf_xrot(out, x, R, counts, L, order);
}

// Needs room in fgh for 1, 4 or 10 numbers for order 0, 1 or 2. With a null y, it measures the
// rotated vector after atdf_m0 instead of a difference. The s part is cleared in a copy, leaving
// the caller's x intact.
double atdf_frot(double* fgh, const double* y, const double* x, const double* M, const double* U, const double* d,
                 const int32_t* counts, int keep_s, int invert, int L, int order) {
  const int nf = static_cast<int>(mbf_nf1(counts, L));
  const int nb = derivative_count(order);
  std::vector<double> z(x, x + nf), r(static_cast<size_t>(nb) * nf), w(nf), wk(nf);
  const int ns = L >= 0 ? counts[0] : 0;
  if (keep_s == 0)
    for (int i = 0; i < ns; ++i) z[i] = 0.0;
  atdf_rot(r.data(), z.data(), U, d, counts, invert, L, order);
  // Only the first vector has y subtracted, since y doesn't depend on the rotation.
  if (y != nullptr)
    for (int i = 0; i < nf; ++i) r[i] -= y[i];
  else  // the derivatives of the projected vector are the projected derivatives
    for (int k = 0; k < nb; ++k) atdf_m0(r.data() + static_cast<int64_t>(k) * nf, counts, L);
  // Subtracting y may have brought its s part back, so it is cleared again; the derivative vectors
  // have none because z had none.
  if (keep_s == 0)
    for (int i = 0; i < ns; ++i) r[i] = 0.0;
  packed_times(w.data(), M, r.data(), nf);
  fgh[0] = 0.5 * dot(r.data(), w.data(), nf);
  if (order >= 1)
    for (int k = 1; k <= 3; ++k) fgh[k] = dot(r.data() + k * nf, w.data(), nf);
  if (order >= 2) {
    // Slots run 11, 21, 22, 31, 32, 33, and the second-derivative vectors from index 4 on must
    // follow the same order.
    int slot = 0;
    for (int i = 1; i <= 3; ++i) {
      packed_times(wk.data(), M, r.data() + i * nf, nf);
      for (int j = 1; j <= i; ++j, ++slot)
        fgh[4 + slot] = dot(r.data() + j * nf, wk.data(), nf) + dot(r.data() + (4 + slot) * nf, w.data(), nf);
    }
  }
  return fgh[0];
}

int atdf_fopt(double* f, const double* y, const double* x, double* u, const double* M, const int32_t* counts,
              double step_floor, double eigen_floor, double trust, int keep_s, int invert, int L, int iterations) {
  return newton_search(f, u, y, x, M, counts, step_floor, eigen_floor, trust, keep_s, invert, L, iterations, true);
}

// For L = 2 the rule degree starts at 7, giving 8 turns of 45 degrees per point, a cap of 224
// iterations and a trust radius of about 0.036. If no rule is found below kMaxGridDegree, or no
// start converges, best stays -1.
void atdf_foptn(double* best, const double* y, const double* x, const double* M, const int32_t* counts, int keep_s,
                int invert, int L) {
  *best = -1.0;
  int Ls = 2 * L + 3, Ns = 0;
  for (; Ls < kMaxGridDegree; Ls += 2)
    if ((Ns = nsphere(Ls)) > 0) break;
  if (Ls >= kMaxGridDegree) {
    Ls = 2 * L + 3;
    Ns = 0;
  }
  if (master) std::printf("L=%d Ls=%2d Ns=%3d\n", L, Ls, Ns);
  if (Ns < 1) return;
  std::vector<double> points(3 * static_cast<size_t>(Ns)), weights(Ns);
  sphere(points.data(), weights.data(), Ns);
  const int cap = 32 * Ls;
  const double trust = 0.25 / Ls;
  for (int p = 0; p < Ns; ++p)
    for (int k = 0; k <= Ls; ++k) {
      double R[9], u[4], f = 0.0;
      rot33z(R, &points[3 * static_cast<size_t>(p)], 2.0 * kPi * k / (Ls + 1));
      rotq33(u, R);
      // Starts that don't converge are ignored; a negative best means that none has been accepted
      // yet.
      if (newton_search(&f, u, y, x, M, counts, kStepFloor, kEigenFloor, trust, keep_s, invert, L, cap, false) == 0)
        *best = *best < 0.0 ? f : std::fmin(*best, f);
    }
}

// Solves for the fit coefficients in the eigenbasis of the metric, then enforces the electron
// count N. Each record's nf must be set beforehand, with room for nf coefficients and nf(nf + 1)/2
// metric elements.
void atdf_c_1p(AtomFitRecord* records, double* populations, const double* a, const double* b, const double* s,
               int Nq, double N) {
  int p = 0;
  for (int i = 0; i < Nq; ++i) p += records[i].nf;
  const int64_t h = static_cast<int64_t>(p) * (p + 1) / 2;
  // The metric is diagonalised in a copy because the original is cut into atom blocks below.
  std::vector<double> A(a, a + h), V(static_cast<size_t>(p) * p), lam(p), c(p, 0.0), t(p, 0.0);
  diagm(A.data(), V.data(), lam.data(), p);
  for (int k = 0; k < p; ++k) {
    const double* z = &V[static_cast<size_t>(k) * p];
    const double inv = 1.0 / std::fabs(lam[k]);
    const double zb = dot(z, b, p) * inv, zs = dot(z, s, p) * inv;
    for (int i = 0; i < p; ++i) {
      c[i] += zb * z[i];
      t[i] += zs * z[i];
    }
  }
  // Adding shift times t changes s·c by shift times s·t: with s·c = 7.9, s·t = 0.5 and N = 8, the
  // shift is 0.2.
  const double shift = (N - dot(s, c.data(), p)) / dot(s, t.data(), p);
  for (int i = 0; i < p; ++i) c[i] += shift * t[i];
  int o = 0;
  for (int i = 0; i < Nq; ++i) {
    AtomFitRecord& r = records[i];
    for (int k = 0; k < r.nf; ++k) r.coefficients[k] = c[o + k];
    populations[i] = dot(c.data() + o, s + o, r.nf);
    int64_t q = 0;
    for (int k = 0; k < r.nf; ++k)
      for (int l = 0; l <= k; ++l) {
        // Only the atom's own diagonal block is kept. For o = 3, k = 1, l = 0 it reads row 4,
        // column 3, packed index 13.
        const int64_t row = o + k, col = o + l;
        r.metric[q++] = a[row * (row + 1) / 2 + col];
      }
    o += r.nf;
  }
}

// Orders by element, then by rising population; molecule and atom settle ties, so the result
// doesn't depend on the input order of equal populations.
int atdf_cmp(const void* xv, const void* yv) {
  const AtomFitRecord& x = *static_cast<const AtomFitRecord*>(xv);
  const AtomFitRecord& y = *static_cast<const AtomFitRecord*>(yv);
  if (x.element != y.element) return x.element < y.element ? -1 : 1;
  if (y.population > x.population + kPopulationTie) return -1;
  if (x.population - kPopulationTie > y.population) return 1;
  if (x.molecule != y.molecule) return x.molecule < y.molecule ? -1 : 1;
  if (x.atom != y.atom) return x.atom < y.atom ? -1 : 1;
  return 0;
}

// Equal elements must already be adjacent. Elements 1, 1, 6, 8 give starts 0, 2, 3, 4 and return
// 3, so starts needs one entry more than there are groups. A count of 0 gives one empty group.
int atdf_na(const AtomFitRecord* sorted, int32_t* starts, int count) {
  starts[0] = 0;
  if (count < 2) {
    starts[1] = count;
    return 1;
  }
  int g = 0;
  for (int i = 1; i < count; ++i)
    if (sorted[i].element != sorted[i - 1].element) starts[++g] = i;
  starts[++g] = count;
  return g;
}

// The records must share one layout, as counts and L of the second atom are applied to both. D is
// written only on the master; other processes work in their own buffer. The diagonal stays zero.
void atdf_daa(double* D, const AtomFitRecord* records, int m) {
  const int64_t h = static_cast<int64_t>(m) * (m + 1) / 2;
  std::vector<double> own;
  double* P = D;
  if (!master) {
    own.assign(h, 0.0);
    P = own.data();
  }
  for (int64_t p = 0; p < h; ++p) P[p] = 0.0;
  for (int i = 1; i < m; ++i)
    for (int j = 0; j < i; ++j) {
      // Numbers the pairs without the diagonal to deal them out in turn, while storage includes
      // it: i = 3, j = 1 is pair 4 but packed element 7.
      const int64_t k = static_cast<int64_t>(i) * (i - 1) / 2 + j;
      if (k % Nproc != Iproc) continue;
      const AtomFitRecord& y = records[j];
      atdf_foptn(&P[static_cast<int64_t>(i) * (i + 1) / 2 + j], y.coefficients, records[i].coefficients, y.metric,
                 y.counts, 0, 0, y.L);
    }
  // Each pair was computed by one process and is zero elsewhere, so the sum merely collects the
  // values, including a -1 for a failed search.
  mpi_message(P, h, kMsgDouble, 0, '+');
}

}  // namespace qv
