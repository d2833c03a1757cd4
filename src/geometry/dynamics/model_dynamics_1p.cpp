// The one-process model dynamics and minimiser (MM0 or the QM model; a QM
// SCF or response that stops at its limit stops the run). Each step: energy and
// gradient with the wall, a half kick, the velocities scaled so that
// U + s K meets the ramped target (lowest U seen + E_start .. E_end), the
// snapshot minimisation, then the drift and the second half kick; rigid-
// body motion is projected out of gradients and velocities. The minimiser
// lifts the rigid-body modes of the Hessian above every other eigenvalue,
// (1 - P) H (1 - P) + 2 s P, and takes restricted Newton steps over the
// remaining modes with a backtracking line search.
//
// Tests: tests/geometry/dynamics/model_dynamics_1p_test.cpp.
#include "geometry/dynamics/model_dynamics_1p.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "geometry/drivers/rigid_motions.hpp"
#include "models/mm/mm0/mm0_request.hpp"
#include "models/qm/single_process/qm_energy_1p.hpp"
#include "molecule/molecule_basis/geometry_print.hpp"
#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

void project(double* y, const double* T, int m, int64_t n) {
  for (int k = 0; k < m; ++k) {
    const double* t = T + k * n;
    double s = 0;
    for (int64_t a = 0; a < n; ++a) s += t[a] * y[a];
    for (int64_t a = 0; a < n; ++a) y[a] -= s * t[a];
  }
}

double absmax(const double* a, int64_t n) {
  double m = 0;
  for (int64_t k = 0; k < n; ++k) m = std::fmax(m, std::fabs(a[k]));
  return m;
}

}  // namespace

void m_energy_1p(double* E, double* g, double* H, const double* x, const ModelContext& c) {
  if (c.model != 0) {
    // The work matrices carry the orbitals from one geometry to the next.
    int notconv = 0;
    Qm1pCall q;
    q.Eout = E, q.Gout = g, q.Hout = H, q.xyz = x, q.Zat = c.z;
    q.qd = reinterpret_cast<const char*>(c.block), q.ctrl = c.ctrl;
    q.natm = c.n, q.charge = c.charge, q.mult = c.multiplicity, q.restricted = c.multiplicity == 1 ? 1 : 0;
    q.smear = 0.25, q.Cstart = c.work, q.Cout = c.work, q.notconv = &notconv;
    qm_energy_1p(q);
    if (notconv == 1) stopf(" DYNAMIC1P: the QM SCF did not converge within its $scf iterations\n");
    if (notconv == 3) stopf(" DYNAMIC1P: the QM SCF is still at a saddle point after its restarts\n");
    if (notconv != 0) stopf(" DYNAMIC1P: the QM response for the Hessian did not converge\n");
    return;
  }
  Mm0Request q;
  q.energy = E;
  q.gradient = g;
  q.hessian = H;
  q.xyz = x;
  q.z = c.z;
  q.labels = c.labels;
  q.bonds = c.bonds;
  q.bond_orders = c.bond_orders;
  q.block = c.block;
  q.charge = c.charge;
  q.width = c.width;
  q.n = c.n;
  mm0_energy_1p(q);
}

void mm_vlim(double* E, double* g, const double* x, int N, double r) {
  if (r <= 0) return;
  for (int a = 0; a < N; ++a) {
    const double* p = x + 3 * a;
    const double d = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    if (d < r) continue;
    *E += 0.5 * (d - r) * (d - r);
    for (int k = 0; k < 3; ++k) g[3 * a + k] += (d - r) / d * p[k];
  }
}

int mm_optim_1p(double* x, double* E, const ModelContext& c, double trust, double threshold, int nit, int print) {
  if (nit <= 0) return 0;
  const int64_t n = 3 * int64_t{c.n}, P = n * (n + 1) / 2;
  double* H = arena_alloc<double>(P + n * n + 18 * n);
  double* V = H + P;
  double* e = V + n * n;
  double* g = e + n;
  double* step = g + n;
  double* ge = step + n;
  double* w = ge + n;
  double* x0 = w + n;
  double* T = x0 + n;
  double* HT = T + 6 * n;
  double TT[36];  // T^T H T, m x m
  int converged = 0, declared = 0;
  for (int it = 0; it < nit; ++it) {
    m_energy_1p(E, g, H, x, c);
    const int m = tr6(T, x, static_cast<int>(n));
    // Rigid-body modes lifted to 2 s above every eigenvalue (s bounds them).
    const double s = static_cast<double>(n) * absmax(H, P);
    for (int k = 0; k < m; ++k)
      for (int64_t a = 0; a < n; ++a) {
        double t = 0;
        for (int64_t b = 0; b < n; ++b) t += H[packed_index(a, b)] * T[k * n + b];
        HT[k * n + a] = t;
      }
    for (int k = 0; k < m; ++k)
      for (int l = 0; l < m; ++l) {
        double t = 0;
        for (int64_t a = 0; a < n; ++a) t += T[k * n + a] * HT[l * n + a];
        TT[k * 6 + l] = t;
      }
    // W = H T - T (T^T H T)/2 - s T, kept in HT.
    for (int k = 0; k < m; ++k)
      for (int64_t a = 0; a < n; ++a) {
        double t = 0;
        for (int l = 0; l < m; ++l) t += T[l * n + a] * TT[l * 6 + k];
        w[a] = HT[k * n + a] - 0.5 * t - s * T[k * n + a];
        HT[k * n + a] = w[a];
      }
    for (int64_t a = 0; a < n; ++a)
      for (int64_t b = 0; b <= a; ++b) {
        double t = 0;
        for (int k = 0; k < m; ++k) t += T[k * n + a] * HT[k * n + b] + HT[k * n + a] * T[k * n + b];
        H[packed_index(a, b)] -= t;
      }
    diagm(H, V, e, static_cast<int>(n));
    const int64_t nm = n - m;
    for (int64_t k = 0; k < nm; ++k) {
      double t = 0;
      for (int64_t a = 0; a < n; ++a) t += V[k * n + a] * g[a];
      ge[k] = t;
    }
    double shift = 0;
    if (nm > 0) {
      rmstep(step, w, ge, e, V, &shift, trust, static_cast<int>(n), static_cast<int>(nm), 1);
    } else {
      std::memset(step, 0, sizeof(double) * n);
    }
    const double dmax = absmax(step, n);
    if (print != 0) {
      std::printf(" it=%2d: E=%15.8lf g=%10.8lf d=%10.8lf\n", it, *E, absmax(g, n), dmax);
      std::fflush(stdout);
    }
    if (declared != 0) {
      converged = 1;
      break;
    }
    declared = dmax <= threshold ? 1 : 0;
    std::memcpy(x0, x, sizeof(double) * n);
    if (declared != 0) {
      for (int64_t a = 0; a < n; ++a) x[a] += step[a];
      continue;
    }
    double alpha = 1;
    for (int trial = 0; trial < 4; ++trial) {
      for (int64_t a = 0; a < n; ++a) x[a] = x0[a] + alpha * step[a];
      double Et;
      m_energy_1p(&Et, w, nullptr, x, c);
      if (Et < *E) {
        *E = Et;
        break;
      }
      if (print != 0) std::printf("       dE=%15.8lf\n", Et - *E);
      if (trial == 3) *E = Et;
      alpha *= 0.5;
    }
  }
  arena_free(H);
  return converged;
}

int mm_dynam_1p(double* minima, double* energies, double* x, double* v, double* lowest, int* dropped, double r,
                double Estart, double Eend, double dt, double threshold, const ModelContext& c, int Nt, int interval,
                int nit, int print) {
  const int64_t n = 3 * int64_t{c.n};
  int count = 0;
  *dropped = 0;
  if (Nt < 1) return 0;
  double* g = arena_alloc<double>(7 * n);
  double* T = g + n;
  for (int i = 0; i < Nt; ++i) {
    double U;
    m_energy_1p(&U, g, nullptr, x, c);
    mm_vlim(&U, g, x, c.n, r);
    *lowest = *lowest == 0 ? U : std::fmin(*lowest, U);
    const int m = tr6(T, x, static_cast<int>(n));
    project(g, T, m, n);
    for (int64_t a = 0; a < n; ++a) v[a] -= 0.5 * dt * g[a];
    project(v, T, m, n);
    double K = 0;
    for (int64_t a = 0; a < n; ++a) K += 0.5 * v[a] * v[a];
    const double Et = *lowest + Estart + (Nt > 1 ? (Eend - Estart) * i / (Nt - 1) : 0.0);
    double s = K > 0 ? 1 + (Et - U - K) / K : 1;
    if (s <= 0) s = 1;
    const double f = std::sqrt(s);
    for (int64_t a = 0; a < n; ++a) v[a] *= f;
    if (print != 0) std::printf(" E=%13.10lf U=%13.10lf T=%13.10lf s=%10.8lf\n", U + s * K, U, s * K, s);
    if (interval > 0 && i % interval == 0) {
      double* slot = minima + count * n;
      std::memcpy(slot, x, sizeof(double) * n);
      if (print > 1) prcoord(c.z, slot, c.n, 0);
      double Emin;
      if (mm_optim_1p(slot, &Emin, c, 0.25, threshold, nit, print) != 0) {
        energies[count] = Emin;
        ++count;
        if (print != 0) prcoord(c.z, slot, c.n, 0);
      } else {
        ++*dropped;
      }
    }
    for (int64_t a = 0; a < n; ++a) {
      x[a] += dt * v[a] - 0.5 * dt * dt * g[a];
      v[a] -= 0.5 * dt * g[a];
    }
  }
  arena_free(g);
  return count;
}

}  // namespace qv
