// TRANSIT: path points between a reactant A and a product B, point i on the
// surface where the transit parameter sigma = |q - R0| / (|q - R0| + |q - R1|)
// of its internal coordinates equals i / (P - 1), each interior point
// optimised on its surface: a Lagrange multiplier for the sigma condition,
// a shifted restricted step in the directions that keep sigma, then a move
// along the constraint direction that restores sigma exactly. Points are
// taken in order, each starting from the last structure of the one before.
//
// Options from the "Opt." records ("points", "tolerance", "trust", "exact",
// "steps" = evaluations per point, "coordinates"). Records "Path.X", "Path.E",
// "Path.G", "Path.R0", "Path.R1", "Path.S", "Opt.K", "Opt.Hx", "Opt.Vx",
// "Opt.X", "Opt.G", "Opt.kgrid". Tested by tests/decks/geometry/transit_*.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "control/energy/energy.hpp"
#include "control/runtime/arena.hpp"
#include "control/runtime/message.hpp"
#include "control/runtime/process.hpp"
#include "control/runtime/record_store.hpp"
#include "control/runtime/records.hpp"
#include "geometry/coordinates/b_matrix.hpp"
#include "geometry/coordinates/coordinate_list.hpp"
#include "geometry/coordinates/coordinate_sets.hpp"
#include "geometry/coordinates/displace.hpp"
#include "geometry/coordinates/hessian_transport.hpp"
#include "geometry/coordinates/model_force_constants.hpp"
#include "geometry/drivers/drivers.hpp"
#include "geometry/drivers/records.hpp"
#include "molecule/molecule_basis/geometry_print.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

namespace {

int64_t pk(int64_t i, int64_t j) { return i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i; }

double amax(const double* v, int64_t n) {
  double a = 0.0;
  for (int64_t i = 0; i < n; ++i) a = std::fmax(a, std::fabs(v[i]));
  return a;
}

}  // namespace

void rrrt(const double* P0, const double* P1, double* sigma, double* Pr, double* Ps, double* alpha, double* beta,
          double* gamma, int nk) {
  const double a0 = dot(P0, P0, nk), a1 = dot(P1, P1, nk);
  const double r0 = std::sqrt(a0), r1 = std::sqrt(a1);
  *sigma = r0 + r1 > 0.0 ? r0 / (r0 + r1) : 0.0;
  const double f = *sigma * (1.0 - *sigma);
  if (f > 1e-9) {
    for (int k = 0; k < nk; ++k) {
      Pr[k] = f / a0 * P0[k] - f / a1 * P1[k];
      Ps[k] = f / a0 * P0[k] + f / a1 * P1[k];
    }
    *alpha = f / a0 - f / a1;
    *beta = (1.0 - 2.0 * *sigma) / f;
    *gamma = -1.0 / f;
  } else if (a0 >= a1) {
    for (int k = 0; k < nk; ++k) Pr[k] = a0 > 0.0 ? P0[k] / a0 : 0.0;
  } else {
    for (int k = 0; k < nk; ++k) Pr[k] = -P1[k] / a1;
  }
}

void trrr(const double* P0, const double* P1, const double* d, double* delta, int nk, double s, double s1) {
  const double u = s1 * s1, v = s * s;
  const double c0 = u * dot(P0, P0, nk) - v * dot(P1, P1, nk);
  const double c1 = u * dot(P0, d, nk) - v * dot(P1, d, nk);
  const double c2 = (u - v) * dot(d, d, nk);
  std::printf(" c=%16.10lf,%16.10lf,%16.10lf\n", c0, c1, c2);
  if (c2 * c2 <= 1e-9) {
    if (c1 == 0.0) {
      std::printf(" TRANSIT: sigma does not change along the direction, no move\n");
      *delta = 0.0;
    } else {
      *delta = -c0 / (2.0 * c1);
    }
    return;
  }
  const double D = c1 * c1 - c0 * c2;
  if (D < 0.0) {
    // No move along d reaches s: go to the nearest approach instead.
    std::printf(" TRANSIT: no move along the direction reaches s=%10.6lf, the nearest is taken\n", s);
    *delta = -c1 / c2;
    return;
  }
  *delta = c1 > 0.0 ? -(c1 - std::sqrt(D)) / c2 : -(c1 + std::sqrt(D)) / c2;
}

void TransitR() {
  int32_t P = 0, maxSteps = 0, exact = 0, grid = 0;
  double tol = 1e-4, trust[3] = {0.125, 0.015625, 0.03125};
  MoleculeBlock* mol = nullptr;
  int N = 0, n = 0, nk = 0;
  int32_t* K = nullptr;
  double *R0 = nullptr, *R1 = nullptr, *S = nullptr, *w = nullptr, *q = nullptr, *B = nullptr, *P0 = nullptr,
         *P1 = nullptr, *Pr = nullptr, *Ps = nullptr, *Hx = nullptr, *V = nullptr, *x = nullptr, *g = nullptr,
         *xs = nullptr, *qs = nullptr, *t1 = nullptr, *t2 = nullptr, *Hv = nullptr, *Y = nullptr, *h = nullptr,
         *gv = nullptr, *d = nullptr, *dx = nullptr, *BV = nullptr, *gq = nullptr, *tq = nullptr, *E = nullptr;
  int32_t* kgrid = nullptr;
  if (master) {
    std::printf("\n -------------------------------------------\n Synchronous Transit in Internal Coordinates\n"
                " -------------------------------------------\n");
    P = disk_read_int32(opt::kPoints);
    double tols[2];
    disk_read(opt::kTolerance, 0, tols, sizeof tols);
    tol = tols[0];
    disk_read(opt::kTrust, 0, trust, sizeof trust);
    exact = disk_read_int32(opt::kExact);
    maxSteps = disk_read_int32(opt::kMaxSteps);
    grid = disk_read_int32(rec::kGrid);
    mol = rdmol(0, rec::kMolecule);
    N = mol->natom;
    n = 3 * N;
    const int N0 = disk_read_int32(path::kN0);
    if (N0 < 2) stopf(" TRANSIT: two \"molecule\" groups (reactant and product) are needed\n");
    if (P < 2) stopf(" TRANSIT: $optimize points=%d (2 or more path points)\n", P);
    const int64_t t = static_cast<int64_t>(P) * n;
    disk_alloc(path::kX, 8 * t);
    disk_alloc(path::kE, 8 * static_cast<int64_t>(P));
    disk_alloc(path::kG, 8 * t);
    double* X0 = arena_alloc<double>(static_cast<int64_t>(n) * N0);
    disk_read(path::kX0, 0, X0, 8 * static_cast<int64_t>(n) * N0);
    disk_write(path::kX, 0, X0, 8 * static_cast<int64_t>(n));
    disk_write(path::kX, 8 * static_cast<int64_t>(n) * (P - 1), X0 + static_cast<int64_t>(n) * (N0 - 1),
               8 * static_cast<int64_t>(n));
    const int cap = 64 * n;
    K = arena_alloc<int32_t>(kCoordEntry * (static_cast<int64_t>(cap) + 1));
    const int nK = disk_read_int32(opt::kNK);
    if (nK >= 1) {
      disk_read(opt::kK, 0, K, 4 * kCoordEntry * (static_cast<int64_t>(nK) + 1));
      nk = CoordCount(K);
    } else {
      nk = CoordSet2(K, X0, X0 + static_cast<int64_t>(n) * (N0 - 1), mol->z, N, cap);
    }
    if (nK < 1) disk_write(opt::kK, 0, K, 4 * (kCoordEntry * static_cast<int64_t>(nk) + 1));
    CoordPrn(K);
    const int64_t nn = static_cast<int64_t>(n) * n, np = static_cast<int64_t>(n) * (n + 1) / 2;
    const int64_t steps = maxSteps > 0 ? maxSteps : 1;
    const int64_t sizes[] = {nk, nk, P, nk, nk, static_cast<int64_t>(kCoordB) * nk, nk, nk, nk, nk, np, nn, n, n, n,
                             nk, n + nk, n + nk, nn, nn, n, n, n, n, nk * static_cast<int64_t>(n), nk, nk, P};
    double** slots[] = {&R0, &R1, &S, &w, &q, &B, &P0, &P1, &Pr, &Ps, &Hx, &V, &x, &g,
                        &xs, &qs, &t1, &t2, &Hv, &Y, &h, &gv, &d, &dx, &BV, &gq, &tq, &E};
    int64_t total = 0;
    for (int64_t size : sizes) total += size;
    double* next = arena_alloc<double>(total);
    for (size_t i = 0; i < sizeof sizes / sizeof sizes[0]; ++i) {
      *slots[i] = next;
      next += sizes[i];
    }
    kgrid = arena_alloc<int32_t>(steps);
    CoordW(K, w, 1.0, 0.25, 0.125);
    CoordVal(R0, nullptr, nullptr, X0, K);
    CoordVal(R1, nullptr, nullptr, X0 + static_cast<int64_t>(n) * (N0 - 1), K);
    for (int k = 0; k < nk; ++k) t1[k] = R1[k] - R0[k];
    ang2pi(t1, K);
    for (int k = 0; k < nk; ++k) R1[k] = R0[k] + t1[k];
    princo(K, nk, {{"Mol. 1", R0, 1}, {"Mol. 2", R1, 1}, {"delta", t1, 1}});
    for (int i = 0; i < P; ++i) S[i] = static_cast<double>(i) / (P - 1);
    disk_write(path::kR0, 0, R0, 8 * static_cast<int64_t>(nk));
    disk_write(path::kR1, 0, R1, 8 * static_cast<int64_t>(nk));
    disk_write(path::kS, 0, S, 8 * static_cast<int64_t>(P));
    CoordVal(q, B, nullptr, X0, K);
    CoordH(K, X0, mol->z, t2);
    clear(Hx, np, 0.0);
    CoordXX(Hx, B, B, t2, K, n, nk, 0);
    disk_write(opt::kHx, 0, Hx, 8 * np);
    clear(E, P, 0.0);
    clear(Ps, nk, 0.0);
  }
  int32_t head[2] = {P, maxSteps};
  mpi_message(head, 2, kMsgInt32, 0, 'b');
  P = head[0], maxSteps = head[1];

  double R = trust[2], Eprev = 0.0, pred = 0.0, alpha = 0.0, beta = 0.0, gamma = 0.0;
  int level = 0;
  const int64_t np = static_cast<int64_t>(n) * (n + 1) / 2;
  // Internal differences of x to both ends (wrapped), with q and B at x.
  auto ends = [&](const double* at) {
    CoordVal(q, B, nullptr, at, K);
    for (int k = 0; k < nk; ++k) P0[k] = q[k] - R0[k], P1[k] = q[k] - R1[k];
    ang2pi(P0, K);
    ang2pi(P1, K);
  };
  for (int i = 0; i < P; ++i) {
    const bool end = i == 0 || i == P - 1;
    int32_t adapt = 0;
    if (master) {
      if (end) {
        disk_read(path::kX, 8 * static_cast<int64_t>(n) * i, x, 8 * static_cast<int64_t>(n));
      } else {
        disk_read(path::kX, 8 * static_cast<int64_t>(n) * (i - 1), x, 8 * static_cast<int64_t>(n));
        double sigma = 0.0;
        for (int it = 0; it < 16; ++it) {
          ends(x);
          rrrt(P0, P1, &sigma, Pr, Ps, &alpha, &beta, &gamma, nk);
          princo(K, nk, {{"R0", R0, 1}, {"R", q, 1}, {"R1", R1, 1}, {"P0", P0, 1}, {"P1", P1, 1}, {"Pr", Pr, 1}});
          double delta = 0.0;
          trrr(P0, P1, Pr, &delta, nk, S[i], 1.0 - S[i]);
          std::printf(" s=%10.6lf, ds=%10.6lf\n", S[i], delta);
          if (std::fabs(delta) < tol) break;
          for (int k = 0; k < nk; ++k) tq[k] = q[k] + delta * Pr[k];
          displace(x, tq, w, K, n, nk, 1);
        }
      }
      disk_write(path::kX, 8 * static_cast<int64_t>(n) * i, x, 8 * static_cast<int64_t>(n));
      adapt = grid;
    }
    for (int k = 0; k < maxSteps; ++k) {
      if (master) {
        copy(mol->xyz, x, n);
        wrmol(rec::kMolecule, mol);
        przmat(stdout, mol, "mol>", 0);
        prcoord(mol->z, mol->xyz, N, 0);
        disk_write_int32(rec::kGridAdapt, adapt);
      }
      mpi_message(&exact, 1, kMsgInt32, 0, 'b');
      Energy(exact != 0 ? 2 : 1);
      int32_t converged = 0;
      if (master) {
        disk_read(rec::kEnergy, 0, E + i, sizeof(double));
        disk_read(rec::kGradient, 0, g, 8 * static_cast<int64_t>(n));
        disk_write(path::kE, 8 * static_cast<int64_t>(i), E + i, sizeof(double));
        disk_write(path::kG, 8 * static_cast<int64_t>(n) * i, g, 8 * static_cast<int64_t>(n));
        disk_write(opt::kX, 8 * static_cast<int64_t>(n) * k, x, 8 * static_cast<int64_t>(n));
        disk_write(opt::kG, 8 * static_cast<int64_t>(n) * k, g, 8 * static_cast<int64_t>(n));
        if (exact != 0) {
          disk_read(rec::kHessian, 0, Hx, 8 * np);
          disk_write(opt::kHx, 0, Hx, 8 * np);
        }
      }
      if (end) {
        if (master) std::printf("\n\n Point %2d:\n Energy = %16.8lf, no optimization\n\n", i, E[i]);
        break;
      }
      if (master) {
        const double Ek = E[i];
        if (k == 0) {
          kgrid[0] = 0;
          std::printf("\n\n Optimization Cycle %2d for Point %2d:\n Energy = %16.8lf, Change = %12.8lf/%12.8lf\n"
                      " Trust Radius = %10.8lf\n",
                      k, i, Ek, 0.0, 0.0, R);
        } else {
          const double dE = Ek - Eprev;
          if (adapt == 0) {
            if (dE > 0.25 * pred) R *= 0.5;
            if (dE < 0.95 * pred) R *= 1.5;
            R = std::fmin(trust[0], std::fmax(trust[1], R));
          }
          std::printf("\n\n Optimization Cycle %2d for Point %2d:\n Energy = %16.8lf, Change = %12.8lf/%12.8lf\n"
                      " Trust Radius = %10.8lf\n",
                      k, i, Ek, dE, pred, R);
          kgrid[k] = kgrid[k - 1] + (adapt != 0 ? 1 : 0);
          int j = 0;
          while (j < k && kgrid[k - 1 - j] == kgrid[k]) ++j;
          if (exact == 0 && j >= 1) {
            const int mm = j < 4 ? j : 4;
            double* Xh = arena_alloc<double>(2 * static_cast<int64_t>(n) * (mm + 1));
            double* Gh = Xh + static_cast<int64_t>(n) * (mm + 1);
            disk_read(opt::kX, 8 * static_cast<int64_t>(n) * (k - mm), Xh, 8 * static_cast<int64_t>(n) * (mm + 1));
            disk_read(opt::kG, 8 * static_cast<int64_t>(n) * (k - mm), Gh, 8 * static_cast<int64_t>(n) * (mm + 1));
            updateHr(Hx, Xh, Gh, w, K, n, nk, mm + 1, 0);
            arena_free(Xh);
            disk_write(opt::kHx, 0, Hx, 8 * np);
          }
        }
        Eprev = Ek;

        // Constraint and the directions that keep sigma.
        double sigma = 0.0;
        ends(x);
        rrrt(P0, P1, &sigma, Pr, Ps, &alpha, &beta, &gamma, nk);
        int nv = 0;
        CoordVN3(V, B, w, Pr, K, &nv, n, nk, 1);
        std::printf("  %3d independent variables\n", nv);
        disk_write(opt::kVx, 0, V, 8 * static_cast<int64_t>(n) * nv);
        // B V_k, Pr.BV_k, Ps.BV_k, V_k^T g.
        for (int a = 0; a < nv; ++a) {
          double* bv = BV + static_cast<int64_t>(nk) * a;
          clear(bv, nk, 0.0);
          CoordMul(B, V + static_cast<int64_t>(n) * a, bv, K, 0);
          t1[a] = dot(Pr, bv, nk);
          t2[a] = dot(Ps, bv, nk);
          gv[a] = dot(V + static_cast<int64_t>(n) * a, g, n);
        }
        const double lambda = t1[nv - 1] != 0.0 ? -gv[nv - 1] / t1[nv - 1] : 0.0;
        if (t1[nv - 1] == 0.0) std::printf(" TRANSIT: the constraint direction does not change sigma, no multiplier\n");
        // Lagrangian Hessian in the directions.
        for (int a = 0; a < nv; ++a) {
          const double* va = V + static_cast<int64_t>(n) * a;
          double* col = h;
          for (int r = 0; r < n; ++r) {
            double s = 0.0;
            for (int c = 0; c < n; ++c) s += Hx[pk(r, c)] * va[c];
            col[r] = s;
          }
          for (int b = 0; b <= a; ++b) {
            const double* vb = V + static_cast<int64_t>(n) * b;
            const double value = dot(vb, col, n) +
                                 lambda * (alpha * dot(BV + static_cast<int64_t>(nk) * a, BV + static_cast<int64_t>(nk) * b, nk) +
                                           beta * t1[a] * t1[b] + gamma * (t1[a] * t2[b] + t2[a] * t1[b]));
            Y[static_cast<int64_t>(nv) * a + b] = value;
            Y[static_cast<int64_t>(nv) * b + a] = value;
          }
        }
        const int nf = nv - 1;
        for (int a = 0; a < nf; ++a)
          for (int b = 0; b <= a; ++b) Hv[pk(a, b)] = Y[static_cast<int64_t>(nv) * a + b];
        const double hlast = Y[static_cast<int64_t>(nv) * nf + nf];
        double* Z = Y;  // eigenvectors of the leading block, nf x nf
        double* hv = Hv + static_cast<int64_t>(nf) * (nf + 1) / 2 + 1;
        if (nf > 0) diagm(Hv, Z, hv, nf);
        // Rotated directions into BV's room as Cartesian vectors (n each).
        double* W2 = arena_alloc<double>(static_cast<int64_t>(n) * nv);
        for (int a = 0; a < nf; ++a) {
          double* out = W2 + static_cast<int64_t>(n) * a;
          clear(out, n, 0.0);
          for (int b = 0; b < nf; ++b) add(out, V + static_cast<int64_t>(n) * b, n, Z[static_cast<int64_t>(nf) * a + b]);
        }
        copy(W2 + static_cast<int64_t>(n) * nf, V + static_cast<int64_t>(n) * nf, n);
        copy(V, W2, static_cast<int64_t>(n) * nv);
        arena_free(W2);
        for (int a = 0; a < nf; ++a) h[a] = hv[a];
        h[nf] = hlast;
        for (int a = 0; a < nv; ++a) gv[a] = dot(V + static_cast<int64_t>(n) * a, g, n);

        // Gradient within the surface.
        clear(dx, n, 0.0);
        for (int a = 0; a < nf; ++a) add(dx, V + static_cast<int64_t>(n) * a, n, gv[a]);
        clear(gq, nk, 0.0);
        CoordMul(B, dx, gq, K, 0);
        for (int c = 0; c < nk; ++c) gq[c] *= w[c];
        clear(t1, n, 0.0);
        CoordMul(B, t1, gq, K, 1);
        const double gmax = amax(gq, nk);
        std::printf(" Gradient     = %9.7lf, %9.7lf (cart)\n", gmax, amax(t1, n));
        converged = tol > gmax ? 1 : 0;

        if (converged == 0) {
          auto step = [&](double mu) {
            clear(dx, n, 0.0);
            for (int a = 0; a < nf; ++a) {
              d[a] = -gv[a] / (h[a] + mu);
              add(dx, V + static_cast<int64_t>(n) * a, n, d[a]);
            }
            clear(tq, nk, 0.0);
            CoordMul(B, dx, tq, K, 0);
            return amax(tq, nk);
          };
          double hmin = 0.0;
          for (int a = 0; a < nf; ++a) hmin = std::fmin(hmin, h[a]);
          const double len0 = hmin < 0.0 ? 0.0 : step(0.0);
          if (hmin >= 0.0) std::printf(" Displacement = %9.7lf, %9.7lf (cart)\n", len0, amax(dx, n));
          if (hmin < 0.0 || len0 > R) {
            double lo = hmin < 0.0 ? 1.0000001 * std::fabs(hmin) : 0.0, hi = 1e7 + lo, mid = lo;
            while (hi - lo > 1e-7 * hi) {
              mid = 0.5 * (lo + hi);
              if (step(mid) > R)
                lo = mid;
              else
                hi = mid;
            }
            step(mid);
            std::printf(" Lagrangian = %10.6lf\n", mid);
          }
          d[nf] = 0.0;
          // Back onto sigma = s along the last direction.
          copy(xs, x, n);
          copy(qs, q, nk);
          double* bl = BV + static_cast<int64_t>(nk) * nf;
          clear(bl, nk, 0.0);
          CoordMul(B, V + static_cast<int64_t>(n) * nf, bl, K, 0);
          auto move = [&]() {
            clear(dx, n, 0.0);
            for (int a = 0; a < nv; ++a) add(dx, V + static_cast<int64_t>(n) * a, n, d[a]);
            copy(tq, qs, nk);
            CoordMul(B, dx, tq, K, 0);
            copy(x, xs, n);
            add(x, dx, n, 1.0);
            displace(x, tq, w, K, n, nk, 1);
          };
          move();
          for (int it = 0; it < 16; ++it) {
            ends(x);
            double delta = 0.0;
            trrr(P0, P1, bl, &delta, nk, S[i], 1.0 - S[i]);
            std::printf(" s=%10.6lf, ds=%10.6lf\n", S[i], delta);
            if (std::fabs(delta) < tol || !std::isfinite(delta)) break;
            d[nf] += delta;
            move();
          }
          CoordVal(q, B, nullptr, xs, K);  // B of the saved structure again
          pred = 0.0;
          std::printf("    i     g(i)       h(i)       d(i)   \n");
          for (int a = 0; a < nv; ++a) {
            pred += 0.5 * h[a] * d[a] * d[a] + gv[a] * d[a];
            std::printf("%5d %10.6lf %10.6lf %10.6lf \n", a + 1, gv[a], h[a], d[a]);
          }
          clear(dx, n, 0.0);
          for (int a = 0; a < nv; ++a) add(dx, V + static_cast<int64_t>(n) * a, n, d[a]);
          clear(t1, nk, 0.0);
          CoordMul(B, dx, t1, K, 0);
          std::printf(" Displacement = %9.7lf, %9.7lf (cart)\n", amax(t1, nk), amax(dx, n));
          move();
          CoordVal(t2, nullptr, nullptr, x, K);
          for (int c = 0; c < nk; ++c) t2[c] -= qs[c];
          ang2pi(t2, K);
          for (int c = 0; c < n; ++c) dx[c] = x[c] - xs[c];
          std::printf(" Displacement = %9.7lf, %9.7lf (cart)\n", amax(t2, nk), amax(dx, n));
          princo(K, nk, {{"Old value", qs, 1}, {"Gradient", gq, 0}, {"Change", t2, 1}, {"New value", tq, 1}});
          bool finite = true;
          for (int c = 0; c < n; ++c) finite = finite && std::isfinite(x[c]);
          if (!finite) stopf(" TRANSIT: the step of point %d is not finite\n", i);
          disk_write(path::kX, 8 * static_cast<int64_t>(n) * i, x, 8 * static_cast<int64_t>(n));
        } else {
          std::printf(" CONVERGED in %d steps!\n", k);
        }
        const int L = static_cast<int>(std::log10(gmax + 1e-10));
        if (k == 0) {
          level = L;
          adapt = 0;
        } else {
          adapt = grid != 0 && L < level ? 1 : 0;
          const int low = level < L ? level : L;
          level = L > low + 1 ? L : low;
        }
        copy(mol->xyz, x, n);
        przmat(stdout, mol, "MOL>", 0);
        prcoord(mol->z, mol->xyz, N, 0);
        if (converged != 0) std::printf("MOL> Energy = %17.10lf\n", Ek);
        std::fflush(stdout);
      }
      mpi_message(&converged, 1, kMsgInt32, 0, 'b');
      if (converged != 0) break;
    }
  }

  if (master) {
    double* X = arena_alloc<double>(static_cast<int64_t>(n) * P);
    disk_read(path::kX, 0, X, 8 * static_cast<int64_t>(n) * P);
    for (int i = 0; i < P; ++i) {
      copy(mol->xyz, X + static_cast<int64_t>(n) * i, n);
      przmat(stdout, mol, "PATH>", 0);
    }
    for (int i = 0; i < P; ++i) prcoord(mol->z, X + static_cast<int64_t>(n) * i, N, 0);
    if (maxSteps > 0) prscan(S, E, nullptr, P);
    std::fflush(stdout);
    arena_free(mol);
  }
}

}  // namespace qv
