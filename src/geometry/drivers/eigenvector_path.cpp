// IRC4: from a stationary point along one eigenvector of the mass-weighted
// Hessian, then the path of steepest descent (ascent along a positive mode),
// dX/ds = sign G/|G| in mass-weighted coordinates, by classical fourth-order
// Runge-Kutta steps of length 2 "radius". The curvature along the path is
// estimated from the first two stages; when it has turned to the other sign
// and the next stationary point is nearer than a step, a last shortened step
// ends there. Points are printed behind "mol>".
// Tested by the decks tests/decks/geometry/irc4_*.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "geometry/drivers/drivers.hpp"
#include "geometry/drivers/records.hpp"
#include "geometry/energy/energy.hpp"
#include "molecule/molecule_basis/geometry_print.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"

namespace qv {

namespace {

constexpr double kRigidEigen = 1e-10;  // eigenvalues of the projected rigid motions
constexpr double kRigidMoved = 1000.0;

// x = X / w into "Molecule", evaluated; G = g / w, returns |G|.
double evaluate(MoleculeBlock* mol, const double* X, const double* winv, double* G, int n, int adapt, bool show) {
  if (master) {
    muln(mol->xyz, X, winv, n);
    wrmol(rec::kMolecule, mol);
    if (show) {
      przmat(stdout, mol, "mol>", 0);
      prcoord(mol->z, mol->xyz, mol->natom, 0);
    }
    disk_write_int32(rec::kGridAdapt, adapt);
  }
  Energy(1);
  if (!master) return 0.0;
  double energy = 0.0;
  disk_read(rec::kEnergy, 0, &energy, sizeof energy);
  disk_read(rec::kGradient, 0, G, 8 * static_cast<int64_t>(n));
  muln(G, G, winv, n);
  return std::sqrt(dot(G, G, n));
}

// k = sigma G / |G|; a zero gradient leaves the direction k as it was.
void direction(double* k, const double* G, double gn, double sigma, int n) {
  if (gn > 0.0) {
    copy(k, G, n);
    scale(k, n, sigma / gn);
  } else {
    std::printf(" zero gradient: the direction is kept\n");
  }
}

}  // namespace

void IRCX4() {
  int32_t head[2] = {0, 0};  // n, points
  MoleculeBlock* mol = nullptr;
  int32_t follow = 0, back = 0;
  double radius[2] = {0, 0};
  if (master) {
    mol = rdmol(0, rec::kMolecule);
    head[0] = 3 * mol->natom;
    head[1] = disk_read_int32(opt::kPoints);
    follow = disk_read_int32(opt::kFollow);
    back = disk_read_int32(opt::kBack);
    disk_read(opt::kRadius, 0, radius, sizeof radius);
    if (!(radius[0] > 0.0)) stopf(" IRC4: $optimize radius=%g (a positive step radius)\n", radius[0]);
    int32_t given = 0;
    disk_read(rec::kHaveE, 8, &given, sizeof given);
    if (given == 0)
      stopf(" $energy h: no complete Hessian given; IRC4 starts from it (e, g and all %d values of h)\n",
            head[0] * (head[0] + 1) / 2);
    if (follow >= head[0]) stopf(" $optimize follow=%d: %d coordinates\n", follow + 1, head[0]);
  }
  mpi_message(head, 2, kMsgInt32, 0, 'b');
  const int n = head[0], points = head[1];
  const int64_t np = packed_size(n), nn = static_cast<int64_t>(n) * n;
  double* block = nullptr;
  double *w = nullptr, *winv = nullptr, *X = nullptr, *k = nullptr, *G1 = nullptr, *G = nullptr, *Xs = nullptr;
  double *t = nullptr, *H = nullptr, *V = nullptr, *e = nullptr, *T = nullptr, *F = nullptr;
  double h = 0.0, lambda = 0.0, sigma = 1.0;
  if (master) {
    block = arena_alloc<double>(18 * static_cast<int64_t>(n) + 3 * nn + np);
    w = block, winv = w + n, X = winv + n, k = X + n, G1 = k + 4 * n, G = G1 + n, Xs = G + n, t = Xs + n;
    T = t + n, H = T + 6 * static_cast<int64_t>(n), V = H + 2 * nn, e = V + nn, F = e + n;
    const int N = mol->natom;
    h = 2.0 * radius[0];
    for (int a = 0; a < N; ++a)
      for (int c = 0; c < 3; ++c) w[3 * a + c] = std::sqrt(mol->mass[a]);
    for (int i = 0; i < n; ++i) winv[i] = 1.0 / w[i];
    muln(X, mol->xyz, w, n);
    // The rigid motions projected out of the full Hessian: H - P H - H P + P H P, P = T^T T.
    double* Hp = F;  // packed, then unpacked into H
    disk_read(rec::kHessian, 0, Hp, 8 * np);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j) H[i + static_cast<int64_t>(n) * j] = H[j + static_cast<int64_t>(n) * i] =
                                        Hp[packed_size(i) + j];
    const int nt = tr6(T, mol->xyz, n);
    double* Pm = V;
    clear(Pm, nn, 0.0);
    for (int r = 0; r < nt; ++r)
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) Pm[i + static_cast<int64_t>(n) * j] += T[r * static_cast<int64_t>(n) + i] *
                                                                          T[r * static_cast<int64_t>(n) + j];
    double* PH = H + nn;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        double a = 0.0;
        for (int l = 0; l < n; ++l) a += Pm[i + static_cast<int64_t>(n) * l] * H[l + static_cast<int64_t>(n) * j];
        PH[i + static_cast<int64_t>(n) * j] = a;
      }
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j) {
        // (P H P)_ij = sum_l (P H)_il P_lj
        double php = 0.0;
        for (int l = 0; l < n; ++l) php += PH[i + static_cast<int64_t>(n) * l] * Pm[l + static_cast<int64_t>(n) * j];
        const double v = H[i + static_cast<int64_t>(n) * j] - PH[i + static_cast<int64_t>(n) * j] -
                         PH[j + static_cast<int64_t>(n) * i] + php;
        Hp[packed_size(i) + j] = v * winv[i] * winv[j];
      }
    diagm(Hp, V, e, n);
    for (int i = 0; i < n; ++i)
      if (std::fabs(e[i]) < kRigidEigen) e[i] = kRigidMoved;
    ordev(V, e, n, n, 1);
    std::printf("h:\n");
    prmat(e, 1, n, 0);
    std::printf("V:\n");
    prmat(V, n, n, 0);
    std::printf("h=%12.8lf\n", e[follow]);
    copy(t, V + static_cast<int64_t>(follow) * n, n);
    lambda = e[follow];
    sigma = lambda < 0.0 ? -1.0 : 1.0;
    if (lambda == 0.0) stopf(" IRC4: the followed eigenvalue is zero\n");
    if (back != 0) scale(t, n, -1.0);
  }
  int32_t stop_flag = 0;
  for (int i = 0; i <= points; ++i) {
    const double g1 = evaluate(mol, X, winv, G1, n, 1, true);
    if (master) {
      if (i == 0)
        copy(k, t, n);
      else
        direction(k, G1, g1, sigma, n);
    }
    if (stop_flag != 0) break;
    if (master && i >= 1) {
      const double d0 = g1 / lambda;
      std::printf("d0=%12.8lf\n", d0);
      if (sigma * d0 < 0.0 && std::fabs(d0) < h) {
        stop_flag = 1;
        h = std::fabs(d0);
      }
    }
    if (master) {
      copy(Xs, X, n);
      add(Xs, k, n, 0.5 * h);
    }
    const double g2 = evaluate(mol, Xs, winv, G, n, 0, false);
    if (master) {
      double* delta = Xs;
      for (int c = 0; c < n; ++c) delta[c] = (G[c] - G1[c]) * (2.0 / h);
      lambda = dot(delta, k, n);
      std::printf("h=%12.8lf\n", lambda);
      prmat(delta, n, 1, 0);
      direction(k + n, G, g2, sigma, n);
      copy(Xs, X, n);
      add(Xs, k + n, n, 0.5 * h);
    }
    const double g3 = evaluate(mol, Xs, winv, G, n, 0, false);
    if (master) {
      direction(k + 2 * n, G, g3, sigma, n);
      copy(Xs, X, n);
      add(Xs, k + 2 * n, n, h);
    }
    const double g4 = evaluate(mol, Xs, winv, G, n, 0, false);
    if (master) {
      direction(k + 3 * n, G, g4, sigma, n);
      std::printf("g:\n");
      prmat(k, n, 4, 0);
      add(X, k, n, h / 6.0);
      add(X, k + n, n, h / 3.0);
      add(X, k + 2 * n, n, h / 3.0);
      add(X, k + 3 * n, n, h / 6.0);
    }
    mpi_message(&stop_flag, 1, kMsgInt32, 0, 'b');
  }
  if (master) {
    std::fflush(stdout);
    arena_free(block);
    arena_free(mol);
  }
}

}  // namespace qv
