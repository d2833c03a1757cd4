// Energy of a rigid dimer in rigid-body coordinates (see dimer_energy.hpp).
// With D the coordinate derivatives, G and C the Cartesian gradient and
// Hessian and M the 12 x 3N mode matrix (rows: translations of fragment 1 and
// 2, rotations of fragment 1 and 2), p = M G, s = M^T p:
//   g = D G, H = D C D^T + D2 . G, F = p.p / 2,
//   dF = D C s + (dR . G) p_rot2,
//   d2F = Q^T Q + Y + Y^T + (d2R . G) p_rot2 + D2 . C s + D (dC/ds) D^T,
// Q = M C D^T with the rows of the fragment-2 rotations increased by dR . G,
// Y_kl = p_rot2 . (dR_k C D_l). Only the fragment-2 rotation modes depend on
// the parameters. The third-derivative term (and, without Hessians, C s) is a
// central difference along u = s/|s|, skipped when the force vanishes.
// Tests: tests/geometry/dynamics/dimer_energy_test.cpp.
#include "geometry/dynamics/dimer_energy.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "geometry/dynamics/rigid_fragments.hpp"
#include "geometry/energy/energy.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"

namespace qv {

namespace {

constexpr double kForceThreshold = 1e-10;  // largest |s| below it: at a stationary point
constexpr double kContact = 1.0;           // bohr: closer atoms reject the configuration
constexpr double kTestStep = 1e-5;
constexpr double kTestHalfInverse = 49999.99999999999;
constexpr int kModes = 12;
constexpr int kRot2 = 9;  // first row of the fragment-2 rotation modes

// Work arrays of one evaluation on the master, rows of w = 3N columns.
struct Dimer {
  int N = 0, n = 0, np = 0;
  int64_t w = 0;
  double* block = nullptr;
  double *X, *D, *D2, *M, *dR, *d2R, *G, *s, *Gp, *Gm;
  double *C = nullptr, *Cp = nullptr, *Cm = nullptr, *CD = nullptr, *Cs = nullptr;  // with Hessians
  double p[kModes] = {};
};

void bcast(int32_t* x) { mpi_message(x, 1, kMsgInt32, 0, 'b'); }

// Takes the work block, places both fragments, checks the contacts and writes
// "Molecule"; false when two atoms are too close (the block is kept).
bool place(Dimer& d, double* v, double* U, const double* P, MoleculeBlock* mol, int N1, int N2, int a, int b,
           bool hessians, double rmin) {
  d.N = N1 + N2;
  d.n = a + b;
  d.np = static_cast<int>(packed_size(d.n));
  d.w = 3 * static_cast<int64_t>(d.N);
  const int64_t w = d.w, cw = packed_size(w);
  const int64_t rows = 1 + d.n + d.np + kModes + 3 * d.n + 3 * d.np + 4;
  const int64_t total = rows * w + (hessians ? 3 * cw + (d.n + 1) * w : 0);
  d.block = arena_alloc<double>(total);
  clear(d.block, total, 0.0);
  double* at = d.block;
  d.X = at, at += w;
  d.D = at, at += d.n * w;
  d.D2 = at, at += d.np * w;
  d.M = at, at += kModes * w;
  d.dR = at, at += 3 * d.n * w;
  d.d2R = at, at += 3 * d.np * w;
  d.G = at, at += w;
  d.s = at, at += w;
  d.Gp = at, at += w;
  d.Gm = at, at += w;
  if (hessians) {
    d.C = at, at += cw;
    d.Cp = at, at += cw;
    d.Cm = at, at += cw;
    d.CD = at, at += d.n * w;
    d.Cs = at;
  }
  rigid_set(d.X, d.D, nullptr, d.M, d.M + 6 * w, d.dR, nullptr, P, nullptr, nullptr, a, b, N1, 0, d.N);
  rigid_set(d.X, d.D, hessians ? d.D2 : nullptr, d.M + 3 * w, d.M + 9 * w, d.dR, hessians ? d.d2R : nullptr,
            P + 3 * static_cast<int64_t>(N1), U, v, a, b, N2, N1, d.N);
  if (dist_check(d.X, d.N) <= rmin) return false;
  copy(mol->xyz, d.X, w);
  wrmol(rec::kMolecule, mol);
  return true;
}

void release(Dimer& d) {
  if (d.block) arena_free(d.block);
  d.block = nullptr;
}

// p = M G, s = M^T p; the largest |s_i|.
double project(Dimer& d) {
  clear(d.s, d.w, 0.0);
  double big = 0.0;
  for (int r = 0; r < kModes; r++) {
    d.p[r] = dot(d.M + r * d.w, d.G, d.w);
    add(d.s, d.M + r * d.w, d.w, d.p[r]);
  }
  for (int64_t i = 0; i < d.w; i++) big = std::fmax(big, std::fabs(d.s[i]));
  return big;
}

// y = C x, C packed symmetric of order w.
void packed_times(double* y, const double* C, const double* x, int64_t w) {
  for (int64_t i = 0; i < w; i++) {
    double t = 0.0;
    for (int64_t j = 0; j < w; j++) t += C[packed_index(i, j)] * x[j];
    y[i] = t;
  }
}

// (dR_k . G) p_rot2: the change of the fragment-2 torques with parameter k.
double turning(const Dimer& d, const double* dR, int k) {
  double t = 0.0;
  for (int j = 0; j < 3; j++) t += dot(dR + (3 * k + j) * d.w, d.G, d.w) * d.p[kRot2 + j];
  return t;
}

// Energy(level) at X + h u and X - h u (u = s/|s|) on every process; the master
// reads count doubles of the record into plus and minus and restores the
// positions in memory (the record keeps the last displaced structure).
void along_force(Dimer& d, MoleculeBlock* mol, double h, int level, const char* record, double* plus, double* minus,
                 int64_t count) {
  const double f = master ? h / std::sqrt(dot(d.s, d.s, d.w)) : 0.0;
  for (int sign : {1, -1}) {
    if (master) {
      copy(mol->xyz, d.X, d.w);
      add(mol->xyz, d.s, d.w, sign * f);
      wrmol(rec::kMolecule, mol);
    }
    Energy(level);
    if (master) disk_read(record, 0, sign > 0 ? plus : minus, 8 * count);
  }
  if (master) copy(mol->xyz, d.X, d.w);
}

}  // namespace

double dist_check(const double* X, int N) {
  if (N < 2) return 0.0;
  double best = INFINITY;
  for (int i = 1; i < N; i++)
    for (int j = 0; j < i; j++) {
      double r2 = 0.0;
      for (int k = 0; k < 3; k++) r2 += (X[3 * i + k] - X[3 * j + k]) * (X[3 * i + k] - X[3 * j + k]);
      best = std::fmin(best, r2);
    }
  return std::sqrt(best);
}

int dimer_energy1(double* E, double* g, double* F, double* dF, double* v, double* U, double thr, double h, double rmin,
                  const double* P, MoleculeBlock* mol, int N1, int N2, int a, int b) {
  Dimer d;
  int32_t level = g || F || dF ? 1 : 0;
  if (master && !place(d, v, U, P, mol, N1, N2, a, b, false, rmin)) level = -1;
  bcast(&level);
  if (level < 0) {
    release(d);
    return -1;
  }
  Energy(level);
  int32_t fd = 0;
  double big = 0.0;
  if (master) {
    double e;
    disk_read(rec::kEnergy, 0, &e, sizeof e);
    if (E) *E = e;
    if (level >= 1) disk_read(rec::kGradient, 0, d.G, 8 * d.w);
    if (g)
      for (int k = 0; k < d.n; k++) g[k] = dot(d.D + k * d.w, d.G, d.w);
    big = project(d);
    if (F) *F = 0.5 * dot(d.p, d.p, kModes);
    fd = dF && big >= thr ? 1 : 0;
    if (dF && !fd) clear(dF, d.n, 0.0);
  }
  bcast(&fd);
  if (!fd) {
    release(d);
    return 0;
  }
  along_force(d, mol, h, 1, rec::kGradient, d.Gp, d.Gm, d.w);
  if (master) {
    // Gp = C s by the difference of gradients.
    const double f = std::sqrt(dot(d.s, d.s, d.w)) / (2.0 * h);
    for (int64_t i = 0; i < d.w; i++) d.Gp[i] = (d.Gp[i] - d.Gm[i]) * f;
    for (int k = 0; k < d.n; k++) dF[k] = dot(d.D + k * d.w, d.Gp, d.w) + turning(d, d.dR, k);
  }
  release(d);
  return 1;
}

int dimer_energy11(double* E, double* g, double* H, double* F, double* dF, double* d2F, double thr, double h,
                   double delta2, double rmin, double* v, double* U, const double* P, MoleculeBlock* mol, int N1,
                   int N2, int a, int b) {
  const int n = a + b;
  const int r = dimer_energy1(E, g, F, dF, v, U, thr, h, rmin, P, mol, N1, N2, a, b);
  if (r < 0) return r;
  int32_t sweep = master && (H || (d2F && r == 1)) ? 1 : 0;
  bcast(&sweep);
  if (!sweep) {
    if (master && d2F) clear(d2F, packed_size(n), 0.0);
    return r;
  }
  double A[36], B[36], gp[6], gm[6], fp[6], fm[6], e;
  for (int i = 0; i < n; i++) {
    double vi = 0.0;
    if (master) vi = v[i], v[i] = vi + delta2;
    const int rp = dimer_energy1(&e, gp, nullptr, r == 1 ? fp : nullptr, v, U, thr, h, rmin, P, mol, N1, N2, a, b);
    if (master) v[i] = vi - delta2;
    const int rm =
        rp < 0 ? rp : dimer_energy1(&e, gm, nullptr, r == 1 ? fm : nullptr, v, U, thr, h, rmin, P, mol, N1, N2, a, b);
    if (master) v[i] = vi;
    // A displaced structure in contact has no gradient to difference.
    if (rp < 0 || rm < 0) return -1;
    if (!master) continue;
    for (int j = 0; j < n; j++) {
      A[i * n + j] = (gp[j] - gm[j]) / (2.0 * delta2);
      B[i * n + j] = r == 1 ? (fp[j] - fm[j]) / (2.0 * delta2) : 0.0;
    }
  }
  if (master)
    for (int k = 0; k < n; k++)
      for (int l = 0; l <= k; l++) {
        if (H) H[packed_index(k, l)] = 0.5 * (A[k * n + l] + A[l * n + k]);
        if (d2F) d2F[packed_index(k, l)] = 0.5 * (B[k * n + l] + B[l * n + k]);
      }
  return 1;
}

int dimer_energy2(double* E, double* g, double* H, double* F, double* dF, double* d2F, double thr, double h,
                  double rmin, double* v, double* U, const double* P, MoleculeBlock* mol, int N1, int N2, int a,
                  int b) {
  Dimer d;
  int32_t level = H || dF || d2F ? 2 : g || F ? 1 : 0;
  if (master && !place(d, v, U, P, mol, N1, N2, a, b, true, rmin)) level = -1;
  bcast(&level);
  if (level < 0) {
    release(d);
    return -1;
  }
  Energy(level);
  int32_t fd = 0;
  if (master) {
    const int64_t w = d.w, cw = packed_size(w);
    const int n = d.n;
    double e;
    disk_read(rec::kEnergy, 0, &e, sizeof e);
    if (E) *E = e;
    if (level >= 1) disk_read(rec::kGradient, 0, d.G, 8 * w);
    if (level >= 2) disk_read(rec::kHessian, 0, d.C, 8 * cw);
    if (g)
      for (int k = 0; k < n; k++) g[k] = dot(d.D + k * w, d.G, w);
    const double big = project(d);
    if (F) *F = 0.5 * dot(d.p, d.p, kModes);
    for (int l = 0; l < n; l++) packed_times(d.CD + l * w, d.C, d.D + l * w, w);
    packed_times(d.Cs, d.C, d.s, w);
    if (H)
      for (int k = 0; k < n; k++)
        for (int l = 0; l <= k; l++)
          H[packed_index(k, l)] = dot(d.D + k * w, d.CD + l * w, w) + dot(d.D2 + packed_index(k, l) * w, d.G, w);
    if (dF)
      for (int k = 0; k < n; k++) dF[k] = dot(d.D + k * w, d.Cs, w) + turning(d, d.dR, k);
    if (d2F) {
      double Q[kModes * 6], Y[36];
      for (int r = 0; r < kModes; r++)
        for (int l = 0; l < n; l++) Q[r * n + l] = dot(d.M + r * w, d.CD + l * w, w);
      for (int l = 0; l < n; l++)
        for (int j = 0; j < 3; j++) Q[(kRot2 + j) * n + l] += dot(d.dR + (3 * l + j) * w, d.G, w);
      for (int k = 0; k < n; k++)
        for (int l = 0; l < n; l++) {
          Y[k * n + l] = 0.0;
          for (int j = 0; j < 3; j++) Y[k * n + l] += d.p[kRot2 + j] * dot(d.dR + (3 * k + j) * w, d.CD + l * w, w);
        }
      for (int k = 0; k < n; k++)
        for (int l = 0; l <= k; l++) {
          const int64_t kl = packed_index(k, l);
          double t =
              Y[k * n + l] + Y[l * n + k] + turning(d, d.d2R, static_cast<int>(kl)) + dot(d.D2 + kl * w, d.Cs, w);
          for (int r = 0; r < kModes; r++) t += Q[r * n + k] * Q[r * n + l];
          d2F[kl] = t;
        }
    }
    fd = d2F && big >= thr ? 1 : 0;
  }
  bcast(&fd);
  if (!fd) {
    release(d);
    return 0;
  }
  along_force(d, mol, h, 2, rec::kHessian, d.Cp, d.Cm, packed_size(d.w));
  if (master) {
    // Cp = (dC/du) |s|, the third derivatives along the force.
    const int64_t w = d.w, cw = packed_size(w);
    const double f = std::sqrt(dot(d.s, d.s, w)) / (2.0 * h);
    for (int64_t i = 0; i < cw; i++) d.Cp[i] = (d.Cp[i] - d.Cm[i]) * f;
    for (int l = 0; l < d.n; l++) packed_times(d.CD + l * w, d.Cp, d.D + l * w, w);
    for (int k = 0; k < d.n; k++)
      for (int l = 0; l <= k; l++) d2F[packed_index(k, l)] += dot(d.D + k * w, d.CD + l * w, w);
  }
  release(d);
  return 1;
}

int dimer_energy(double* E, double* g, double* H, double* F, double* dF, double* d2F, double* v, double* U,
                 const double* P, const double* delta, MoleculeBlock* mol, int N1, int N2, int a, int b, int analytic) {
  const double h = master && delta ? delta[0] : 0.0;
  const double delta2 = master && delta ? delta[1] : 0.0;
  if (analytic) return dimer_energy2(E, g, H, F, dF, d2F, kForceThreshold, h, kContact, v, U, P, mol, N1, N2, a, b);
  return dimer_energy11(E, g, H, F, dF, d2F, kForceThreshold, h, delta2, kContact, v, U, P, mol, N1, N2, a, b);
}

void dimer_energy_test(double* v, double* U, const double* P, const double* delta, MoleculeBlock* mol, int N1, int N2,
                       int a, int b, int analytic, int which) {
  const int n = a + b;
  double E = 0.0, g[6] = {}, H[21] = {}, F = 0.0, dF[6] = {}, d2F[21] = {};
  double Ep = 0.0, gp[6] = {}, Hp[21] = {}, Fp = 0.0, dFp[6] = {}, d2Fp[21] = {};
  double Em = 0.0, gm[6] = {}, Hm[21] = {}, Fm = 0.0, dFm[6] = {}, d2Fm[21] = {};
  dimer_energy(&E, g, H, &F, dF, d2F, v, U, P, delta, mol, N1, N2, a, b, analytic);
  const double* x0 = which ? dF : g;
  const double* x1 = which ? d2F : H;
  for (int i = 0; i < n; i++) {
    double vi = 0.0;
    if (master) vi = v[i], v[i] = vi + kTestStep;
    dimer_energy(&Ep, gp, Hp, &Fp, dFp, d2Fp, v, U, P, delta, mol, N1, N2, a, b, analytic);
    if (master) v[i] = vi - kTestStep;
    dimer_energy(&Em, gm, Hm, &Fm, dFm, d2Fm, v, U, P, delta, mol, N1, N2, a, b, analytic);
    if (!master) continue;
    v[i] = vi;
    const double dv = ((which ? Fp - Fm : Ep - Em) * kTestHalfInverse) - x0[i];
    std::printf("g(%d)=%13.10lf %13.10lf\n", i, x0[i], dv);
    double big = std::fabs(dv), dev[6];
    std::printf("h:");
    for (int j = 0; j < n; j++) std::printf(" %13.10lf", x1[packed_index(i, j)]);
    std::printf("\nh1");
    for (int j = 0; j < n; j++) {
      dev[j] = (which ? dFp[j] - dFm[j] : gp[j] - gm[j]) * kTestHalfInverse - x1[packed_index(i, j)];
      big = std::fmax(big, std::fabs(dev[j]));
      std::printf(" %13.10lf", dev[j]);
    }
    std::printf("\nmax=%5.0e\n", big);
  }
}

}  // namespace qv
