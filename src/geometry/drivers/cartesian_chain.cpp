// PATHX: a chain of P structures optimised in mass-weighted Cartesian
// coordinates into a minimum-energy path. Every point's gradient across the
// path vanishes, neighbours are equally spaced, no point translates or turns
// against its predecessor; the highest point of the start may instead climb
// to the saddle, the ends relax to their minima. All conditions of all points
// form one least-squares system r(q) = 0, solved by Gauss-Newton steps inside
// a trust radius; each point has its own Hessian (a model one, BFGS-updated,
// or the exact one).
//
// Options from the "Opt." records ("points", "massweight", "maximize",
// "minimize", "tolerance", "trust", "exact", "steps", "coordinates" for the
// interpolation of a starting chain). Records "Path.X", "Path.E", "Path.G",
// "Path.H", "Path.Xo", "Path.Go", "Path.wx".
// Tested by tests/geometry/drivers/cartesian_chain_test.cpp (vect3) and the
// decks tests/decks/geometry/pathx_*.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "geometry/coordinates/coordinate_list.hpp"
#include "geometry/drivers/chain_options.hpp"
#include "geometry/drivers/chain_steps.hpp"
#include "geometry/drivers/drivers.hpp"
#include "geometry/drivers/records.hpp"
#include "geometry/energy/energy.hpp"
#include "molecule/molecule_basis/geometry_print.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/index_lists.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/iteration_limit.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"

namespace qv {

namespace {

constexpr double kDegree = 57.29577951308232;
constexpr double kDropEigenvalue = 1e-9;

double clamp1(double c) { return c > 1.0 ? 1.0 : (c < -1.0 ? -1.0 : c); }


void print3(const char* title, const double* v, int n) {
  std::printf("%s\n", title);
  for (int i = 0; i < n; i += 3) {
    for (int k = i; k < i + 3 && k < n; ++k) std::printf(" %12.8lf", v[k]);
    std::printf("\n");
  }
}

}  // namespace

void vect3(double* V, const double* q, int n) {
  if (n < 1) return;
  for (int a = 0; 3 * a + 2 < n; ++a) {
    const double x = q[3 * a], y = q[3 * a + 1], z = q[3 * a + 2];
    double* r0 = V + 3 * a;
    double* r1 = r0 + n;
    double* r2 = r1 + n;
    r0[0] = 0.0, r0[1] = z, r0[2] = -y;
    r1[0] = -z, r1[1] = 0.0, r1[2] = x;
    r2[0] = y, r2[1] = -x, r2[2] = 0.0;
  }
}

namespace {

// The master's working state of the chain; options on every process.
struct ChainX {
  ChainOptions o;
  int64_t np = 0, m = 0, Req = 0;
  // Coordinates, gradients, Hessians and their previous values, weights,
  // segments, tangents, the system and its solution.
  double *X = nullptr, *E = nullptr, *G = nullptr, *H = nullptr, *Xo = nullptr, *Go = nullptr, *w = nullptr,
         *wx = nullptr, *tau = nullptr, *s = nullptr, *t = nullptr, *len = nullptr, *gt = nullptr, *r = nullptr,
         *J = nullptr, *A = nullptr, *V = nullptr, *ev = nullptr, *b = nullptr, *bs = nullptr, *ds = nullptr,
         *dq = nullptr, *T = nullptr, *v1 = nullptr, *v2 = nullptr, *v3 = nullptr, *Rv = nullptr;
  double R = 0.0, s0 = 0.0;
  int climb = -1;
};

// Records, work arrays, weights, the starting chain and its model
// Hessians (master).
void setup(ChainX& ch) {
  const int P = ch.o.P, n = ch.o.n, N = ch.o.N;
  MoleculeBlock* mol = ch.o.mol;
  const int64_t np = ch.np = packed_size(n);
  const int64_t m = ch.m = static_cast<int64_t>(P) * n;
  const int64_t Req = ch.Req = static_cast<int64_t>(P) * (n + 7);
  disk_alloc(path::kX, 8 * m);
  disk_alloc(path::kE, 8 * static_cast<int64_t>(P));
  disk_alloc(path::kG, 8 * m);
  disk_alloc(path::kH, 8 * np * P);
  disk_alloc(path::kXo, 8 * m);
  disk_alloc(path::kGo, 8 * m);
  disk_alloc(path::kWx, 8 * static_cast<int64_t>(n));
  std::printf(ch.o.massw != 0 ? " mass-weighted\n" : " no mass-weighting\n");
  const int64_t sizes[] = {m, P, m, np * P, m, m, n, n, m, P, P, m, P, Req, Req * m, packed_size(m), m * m,
                           m, m, m, m, m, 6 * static_cast<int64_t>(n), n, n, n, 3 * static_cast<int64_t>(n)};
  double** slots[] = {&ch.X, &ch.E, &ch.G, &ch.H, &ch.Xo, &ch.Go, &ch.w, &ch.wx, &ch.tau, &ch.s,
                      &ch.len, &ch.t, &ch.gt, &ch.r, &ch.J, &ch.A, &ch.V, &ch.ev, &ch.b, &ch.bs,
                      &ch.ds, &ch.dq, &ch.T, &ch.v1, &ch.v2, &ch.v3, &ch.Rv};
  carve_block(slots, sizes, sizeof sizes / sizeof sizes[0]);
  double *w = ch.w, *wx = ch.wx, *X = ch.X, *H = ch.H;
  for (int a = 0; a < N; ++a)
    for (int c = 0; c < 3; ++c) w[3 * a + c] = ch.o.massw != 0 ? mol->mass[a] : 1.0;
  for (int c = 0; c < n; ++c) wx[c] = std::sqrt(w[c]);
  ch.R = ch.o.trust[2];

  disk_write(path::kWx, 0, wx, 8 * static_cast<int64_t>(n));
  start_chain(X, w, mol, n, P, 0);
  if (ch.o.exact == 0) {
    for (int k = 0; k < P; ++k) HGuess(H + np * k, X + static_cast<int64_t>(n) * k, mol->z, N);
    disk_write(path::kH, 0, H, 8 * np * P);
  }
  std::fflush(stdout);
}

// Energies (and exact Hessians) of all points into the path records. Collective.
void evaluate_all(ChainX& ch, bool first) {
  const int P = ch.o.P, n = ch.o.n;
  const int64_t np = ch.np;
  MoleculeBlock* mol = ch.o.mol;
  for (int k = 0; k < P; ++k) {
    if (master) {
      std::printf("\n\n Structure #%2d:\n\n", k);
      disk_read(path::kX, 8 * static_cast<int64_t>(n) * k, mol->xyz, 8 * static_cast<int64_t>(n));
      wrmol(rec::kMolecule, mol);
      disk_write_int32(rec::kGridAdapt, ch.o.grid);
    }
    Energy(ch.o.exact != 0 ? 2 : 1);
    if (master) {
      double e = 0.0;
      disk_read(rec::kEnergy, 0, &e, sizeof e);
      disk_read(rec::kGradient, 0, ch.v1, 8 * static_cast<int64_t>(n));
      disk_write(path::kE, 8 * static_cast<int64_t>(k), &e, sizeof e);
      disk_write(path::kG, 8 * static_cast<int64_t>(n) * k, ch.v1, 8 * static_cast<int64_t>(n));
      if (ch.o.exact != 0) {
        disk_read(rec::kHessian, 0, ch.H, 8 * np);
        disk_write(path::kH, 8 * np * k, ch.H, 8 * np);
      }
    }
    if (first)
      nextmol(k, k + 1 < P ? k : 0);
    else
      nextmol(k, k + 1 < P ? k + 1 : 0);
  }
}

// The chain of this cycle from the records, its gradients without rigid
// motions, the last one kept, all in the mass-weighted form (master).
void read_cycle(ChainX& ch, int cycle) {
  const int P = ch.o.P, n = ch.o.n;
  const int64_t np = ch.np, m = ch.m;
  double *X = ch.X, *G = ch.G, *H = ch.H, *Xo = ch.Xo, *Go = ch.Go, *T = ch.T;
  const double* wx = ch.wx;
  std::printf("\n\n Optimization Cycle %2d:\n", cycle);
  disk_read(path::kX, 0, X, 8 * m);
  disk_read(path::kE, 0, ch.E, 8 * static_cast<int64_t>(P));
  disk_read(path::kG, 0, G, 8 * m);
  disk_read(path::kH, 0, H, 8 * np * P);
  if (cycle > 0) {
    disk_read(path::kXo, 0, Xo, 8 * m);
    disk_read(path::kGo, 0, Go, 8 * m);
  }
  for (int k = 0; k < P; ++k) {
    double* g = G + static_cast<int64_t>(n) * k;
    const int nt = tr6(T, X + static_cast<int64_t>(n) * k, n);
    for (int i = 0; i < nt; ++i) add(g, T + static_cast<int64_t>(n) * i, n, -dot(T + static_cast<int64_t>(n) * i, g, n));
  }
  disk_write(path::kXo, 0, X, 8 * m);
  disk_write(path::kGo, 0, G, 8 * m);
  // Mass-weighted form: q = wx x, g / wx, H / (wx wx).
  for (int k = 0; k < P; ++k) {
    const int64_t o = static_cast<int64_t>(n) * k;
    for (int c = 0; c < n; ++c) {
      X[o + c] *= wx[c], G[o + c] /= wx[c];
      if (cycle > 0) Xo[o + c] *= wx[c], Go[o + c] /= wx[c];
      for (int d = 0; d <= c; ++d) H[np * k + packed_index(c, d)] /= wx[c] * wx[d];
    }
  }
}

// Cycle 0: the climbing point and BFGS updates along the chain; later
// cycles: updates over the cycle and the trust radius from their ratios
// (master).
void update_hessians(ChainX& ch, int cycle) {
  const int P = ch.o.P, n = ch.o.n, exact = ch.o.exact;
  const int64_t np = ch.np;
  const double tol = ch.o.tol;
  double *X = ch.X, *G = ch.G, *H = ch.H, *Xo = ch.Xo, *Go = ch.Go, *v1 = ch.v1, *v2 = ch.v2, *v3 = ch.v3;
  double& R = ch.R;
  if (cycle == 0) {
    if (ch.o.maximize != 0) {
      ch.climb = static_cast<int>(imax(ch.E, P));
      std::printf(" point %2d is chosen for maximization\n", ch.climb);
      if (ch.climb == 0 || ch.climb == P - 1) stopf("\n nmax=%d!\n", ch.climb);
    }
    if (exact == 0) {
      for (int k = 0; k < P; ++k) {
        const int a = k == 0 ? 0 : k - 1, c = k == P - 1 ? P - 1 : k + 1;
        for (int i = 0; i < n; ++i) {
          v1[i] = X[static_cast<int64_t>(n) * a + i] - X[static_cast<int64_t>(n) * c + i];
          v2[i] = G[static_cast<int64_t>(n) * a + i] - G[static_cast<int64_t>(n) * c + i];
        }
        chain_packed_times(v3, H + np * k, v1, n);
        const double hh = dot(v3, v3, n);
        std::printf(" ratio = %9.6lf\n", hh > 0.0 ? dot(v2, v3, n) / hh : 0.0);
        bfgs_update(H + np * k, v1, v2, v3, n, false);
      }
    }
  } else {
    double D = 0.0;
    for (int k = 0; k < P; ++k) {
      const int64_t o = static_cast<int64_t>(n) * k;
      for (int i = 0; i < n; ++i) v1[i] = X[o + i] - Xo[o + i], v2[i] = G[o + i] - Go[o + i];
      chain_packed_times(v3, H + np * k, v1, n);
      const double dx = std::sqrt(dot(v1, v1, n));
      const double hh = dot(v3, v3, n);
      // No step of this point (a converged end): nothing to test.
      const double rho = hh > 0.0 ? dot(v2, v3, n) / hh : 1.0;
      if (exact == 0 && dx * dx > tol * tol) bfgs_update(H + np * k, v1, v2, v3, n, false);
      if (std::fabs(rho - 1.0) > 0.3) {
        std::printf(" dx=%12.8lf, dxdg/dx=%12.8lf, dxdy/dx=%12.8lf\n", dx, dot(v1, v2, n) / dx, dot(v1, v3, n) / dx);
        print3("dx:", v1, n);
        print3("dg:", v2, n);
        print3("Hdx:", v3, n);
      }
      std::printf(" trust test   = %9.6lf\n", rho);
      if (std::fabs(rho - 1.0) > D) D = std::fabs(rho - 1.0);
    }
    if (D < 0.2) R *= 2.0;
    if (D > 0.4) R *= 0.5;
    R = std::fmin(ch.o.trust[0], std::fmax(ch.o.trust[1], R));
  }
  std::printf(" trust radius = %9.6lf\n", R);
}

// Segments, their mean in cycle 0, the turns of the chain, the tangents
// and the gradients along them (master).
void segments(ChainX& ch, int cycle) {
  const int P = ch.o.P, n = ch.o.n;
  double *X = ch.X, *G = ch.G, *tau = ch.tau, *s = ch.s, *t = ch.t, *len = ch.len, *gt = ch.gt;
  double& s0 = ch.s0;
  s[0] = 0.0;
  clear(tau, n, 0.0);
  for (int k = 1; k < P; ++k) {
    double* tk = tau + static_cast<int64_t>(n) * k;
    copy(tk, X + static_cast<int64_t>(n) * k, n);
    add(tk, X + static_cast<int64_t>(n) * (k - 1), n, -1.0);
    s[k] = std::sqrt(dot(tk, tk, n));
    if (s[k] > 0.0) scale(tk, n, 1.0 / s[k]);
  }
  if (cycle == 0) {
    s0 = 0.0;
    for (int k = 1; k < P; ++k) s0 += s[k];
    s0 /= P - 1;
    std::printf(" s0 = %12.8lf\n", s0);
  }
  for (int k = 2; k < P; ++k) {
    const double* a = tau + static_cast<int64_t>(n) * (k - 1);
    const double* c = tau + static_cast<int64_t>(n) * k;
    std::printf(" angle = %10.5lf\n", std::acos(clamp1(dot(a, c, n))) * kDegree);
    if (k <= P - 2) {
      const double* e = c + n;
      const double ab = dot(a, c, n), bc = dot(c, e, n), ac = dot(a, e, n);
      const double den = std::sqrt(std::fmax(0.0, 1.0 - ab * ab)) * std::sqrt(std::fmax(0.0, 1.0 - bc * bc));
      const double cs = den > 0.0 ? clamp1((ab * bc - ac) / den) : 1.0;
      std::printf("                          torsion = %10.5lf\n", std::acos(cs) * kDegree);
    }
  }
  // Tangents.
  for (int k = 0; k < P; ++k) {
    double* tk = t + static_cast<int64_t>(n) * k;
    const int a = k == 0 ? 0 : k - 1, c = k == P - 1 ? P - 1 : k + 1;
    copy(tk, X + static_cast<int64_t>(n) * c, n);
    add(tk, X + static_cast<int64_t>(n) * a, n, -1.0);
    len[k] = std::sqrt(dot(tk, tk, n));
    // Coinciding neighbours give no direction: the point is held as free.
    if (len[k] > 0.0) scale(tk, n, 1.0 / len[k]);
    gt[k] = dot(G + static_cast<int64_t>(n) * k, tk, n);
  }
}

// Residuals r and Jacobian J (row-major, m columns) of the chain (master):
// per point its gradient across the tangent (or all of it for a free
// point), a spacing row, and the rows fixing its centre and turn.
void chain_system(ChainX& ch) {
  const int P = ch.o.P, n = ch.o.n, climb = ch.climb;
  const int64_t np = ch.np, m = ch.m, Req = ch.Req;
  const int32_t* minimize = ch.o.minimize;
  double *X = ch.X, *G = ch.G, *H = ch.H, *wx = ch.wx, *tau = ch.tau, *s = ch.s, *t = ch.t, *len = ch.len;
  double *gt = ch.gt, *r = ch.r, *J = ch.J, *T = ch.T, *Rv = ch.Rv;
  const double s0 = ch.s0;
  clear(r, Req, 0.0);
  clear(J, Req * m, 0.0);
  auto Jb = [&](int64_t row, int point) { return J + row * m + static_cast<int64_t>(n) * point; };
  for (int k = 0; k < P; ++k) {
    const int64_t o = static_cast<int64_t>(n) * k;
    const double* g = G + o;
    const double* tk = t + o;
    const double* Hk = H + np * k;
    const bool free_point = (k == 0 && minimize[0] != 0) || (k == P - 1 && minimize[1] != 0) || k == climb ||
                            !(len[k] > 0.0);
    if (free_point) {
      for (int i = 0; i < n; ++i) {
        r[o + i] = g[i];
        for (int j = 0; j < n; ++j) Jb(o + i, k)[j] = Hk[packed_index(i, j)];
      }
    } else {
      for (int i = 0; i < n; ++i) r[o + i] = g[i] - gt[k] * tk[i];
      // (I - t t^T) H, then C = (gt I + t g^T - 2 gt t t^T) / l.
      for (int j = 0; j < n; ++j) {
        double th = 0.0;
        for (int i = 0; i < n; ++i) th += tk[i] * Hk[packed_index(i, j)];
        for (int i = 0; i < n; ++i) Jb(o + i, k)[j] = Hk[packed_index(i, j)] - tk[i] * th;
      }
      const int before = k == 0 ? 0 : k - 1, after = k == P - 1 ? P - 1 : k + 1;
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
          const double C = ((i == j ? gt[k] : 0.0) + tk[i] * g[j] - 2.0 * gt[k] * tk[i] * tk[j]) / len[k];
          Jb(o + i, before)[j] += C;
          Jb(o + i, after)[j] -= C;
        }
    }
    // Spacing row.
    const int64_t row = m + k;
    if (k > 0 && k < P - 1 && k != climb) {
      r[row] = s[k + 1] - s[k];
      const double* ta = tau + o;
      const double* tb = tau + o + n;
      for (int j = 0; j < n; ++j) {
        Jb(row, k - 1)[j] += ta[j];
        Jb(row, k)[j] += -ta[j] - tb[j];
        Jb(row, k + 1)[j] += tb[j];
      }
    } else if (k == 0 && minimize[0] == 0 && P > 1) {
      r[row] = s[1] - s0;
      for (int j = 0; j < n; ++j) Jb(row, 0)[j] -= tau[n + j], Jb(row, 1)[j] += tau[n + j];
    } else if (k == P - 1 && minimize[1] == 0 && P > 1) {
      r[row] = s0 - s[P - 1];
      const double* tl = tau + o;
      for (int j = 0; j < n; ++j) Jb(row, P - 2)[j] += tl[j], Jb(row, P - 1)[j] -= tl[j];
    }
    // Rigid-motion rows: the weighted centre at the origin; no turn against the point before.
    const int64_t rr = m + P + 6 * static_cast<int64_t>(k);
    for (int c = 0; c < n; ++c) {
      r[rr + c % 3] += wx[c] * X[o + c];
      Jb(rr + c % 3, k)[c] = wx[c];
    }
    if (k >= 1) {
      const double* prev = X + o - n;
      vect3(Rv, X + o, n);
      double* U = T;
      vect3(U, prev, n);
      for (int a = 0; a < 3; ++a) {
        r[rr + 3 + a] = dot(Rv + static_cast<int64_t>(n) * a, prev, n);
        for (int j = 0; j < n; ++j) {
          Jb(rr + 3 + a, k - 1)[j] = Rv[static_cast<int64_t>(n) * a + j];
          Jb(rr + 3 + a, k)[j] = -U[static_cast<int64_t>(n) * a + j];
        }
      }
    }
  }
  for (int k = 0; k < P; ++k) {
    const int64_t o = static_cast<int64_t>(n) * k;
    std::printf(" pt. %2d: s = %12.8lf, E = %14.9lf, g(t) = %9.6lf, g = %12.9lf\n", k, s[k], ch.E[k], gt[k],
                std::sqrt(dot(r + o, r + o, n)));
  }
}

// The Gauss-Newton step in the eigenvectors of J^T J above the threshold,
// the convergence test, and an unconverged chain moved and written back in
// Cartesian form (master). Returns 1 when converged.
int32_t chain_step(ChainX& ch, int cycle) {
  const int P = ch.o.P, n = ch.o.n;
  const int64_t np = ch.np, m = ch.m, Req = ch.Req;
  const double tol = ch.o.tol;
  double *X = ch.X, *H = ch.H, *wx = ch.wx, *r = ch.r, *J = ch.J, *A = ch.A, *V = ch.V, *ev = ch.ev;
  double *b = ch.b, *bs = ch.bs, *ds = ch.ds, *dq = ch.dq;
  int32_t converged = 0;
  for (int64_t i = 0; i < m; ++i) {
    double sb = 0.0;
    for (int64_t q = 0; q < Req; ++q) sb += J[q * m + i] * r[q];
    b[i] = sb;
    for (int64_t j = 0; j <= i; ++j) {
      double sa = 0.0;
      for (int64_t q = 0; q < Req; ++q) sa += J[q * m + i] * J[q * m + j];
      A[packed_size(i) + j] = sa;
    }
  }
  diagm(A, V, ev, static_cast<int>(m));
  std::printf(" hmin=%8.1e\n", ev[0]);
  int drop = 0;
  while (drop < m && !(ev[drop] > kDropEigenvalue)) ++drop;
  std::printf(" N-Nv=%3d\n", drop);
  const int kept = static_cast<int>(m) - drop;
  for (int i = 0; i < kept; ++i) bs[i] = dot(V + m * (drop + i), b, m);
  rstep(ds, bs, ev + drop, nullptr, nullptr, kept, ch.R);
  clear(dq, m, 0.0);
  for (int i = 0; i < kept; ++i) {
    std::printf(" %3d: h=%13.8lf, g=%11.8lf, d=%11.8lf\n", i, ev[drop + i], bs[i], ds[i]);
    add(dq, V + m * (drop + i), m, ds[i]);
  }
  for (int k = 0; k < P; ++k) {
    const double* p = dq + static_cast<int64_t>(n) * k;
    std::printf(" pt. %2d: dx = %10.8lf\n", k, std::sqrt(dot(p, p, n)));
  }
  const double rn = std::sqrt(dot(r, r, Req)), dn = std::sqrt(dot(dq, dq, m));
  std::printf(" gradient = %10.8lf%s displacement = %10.8lf%s\n", rn, rn <= tol ? " (converged)" : "            ", dn,
              dn <= tol ? " (converged)" : "            ");
  bool finite = true;
  for (int64_t i = 0; i < m; ++i) finite = finite && std::isfinite(dq[i]);
  if (!finite) stopf(" PATHX: the chain step is not finite (cycle %d)\n", cycle);
  if (rn <= tol && dn <= tol) {
    std::printf("\n OPTIMIZATION CONVERGED!\n");
    converged = 1;
  } else {
    add(X, dq, m, 1.0);
    for (int k = 0; k < P; ++k) {
      const int64_t o = static_cast<int64_t>(n) * k;
      for (int c = 0; c < n; ++c) {
        X[o + c] /= wx[c];
        for (int d = 0; d <= c; ++d) H[np * k + packed_index(c, d)] *= wx[c] * wx[d];
      }
    }
    disk_write(path::kX, 0, X, 8 * m);
    if (ch.o.exact == 0) disk_write(path::kH, 0, H, 8 * np * P);
    print_new_chain(X, ch.o.mol, n, P);
  }
  return converged;
}

}  // namespace

int PathX() {
  ChainX ch;
  ch.o = read_chain_options("PATHX",
                            "\n ================================\n Minimum Energy Path Optimization\n"
                            " ================================\n\n");
  if (master) setup(ch);

  evaluate_all(ch, true);
  int32_t converged = 0;
  for (int cycle = 0; cycle < ch.o.maxSteps; ++cycle) {
    converged = 0;
    if (master) {
      read_cycle(ch, cycle);
      update_hessians(ch, cycle);
      segments(ch, cycle);
      chain_system(ch);
      converged = chain_step(ch, cycle);
      std::fflush(stdout);
    }
    mpi_message(&converged, 1, kMsgInt32, 0, 'b');
    if (converged != 0 || cycle + 1 == ch.o.maxSteps) break;
    evaluate_all(ch, false);
  }

  if (master) {
    disk_read(path::kX, 0, ch.X, 8 * ch.m);
    print_final_chain(ch.X, ch.E, ch.o.mol, ch.o.n, ch.o.P);
    arena_free(ch.X);
    arena_free(ch.o.mol);
    if (converged == 0)
      say_at_limit(" PATHX: PATH NOT CONVERGED in %d cycles; raise \"steps\" in $optimize\n", ch.o.maxSteps);
  }
  return converged != 0 ? 0 : 1;
}

}  // namespace qv
