// OPT_N1: Cartesian optimisation of large structures without a Hessian.
// Nonlinear conjugate-gradient directions (optionally preconditioned by the
// matrix-free model Hessian H0), each followed by a line search of Newton
// steps on the directional derivative: the model (or carried) curvature at
// the first point of a line, secant curvatures afterwards. The objective is
// the energy E or, to reach stationary points of any kind, F = g.g, whose
// gradient 2 H g comes from two gradient probes along g.
//
// Group "optimize" (keys of this task only):
//   function   int    0      0: E; otherwise F = g.g
//   delta      real   0.001  largest atom move of the probes (bohr)
//   tolerance  real   1e-6   largest atomic norm of the objective's gradient
//   trust      real   1.0    largest atom move of one step (bohr)
//   steps      int x2 5(3N - nfix), 8   line searches, points per line
//   fragment   int    0      1-based fragment held still (0: none)
//   model      int    0      non-zero: precondition with H0
//   h0         real   1.0    curvature of the first step without H0
//   print      int    1      0 none, 1 per line, >= 2 per evaluation
// Group "geometry": "fix" (type and four 1-based atoms) and "value"
// (Angstrom or degrees, -1000 the current value) for fixed coordinates.
// Tested by the decks tests/decks/geometry/optn1_*.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "geometry/coordinates/fixed_coordinates.hpp"
#include "geometry/drivers/drivers.hpp"
#include "geometry/energy/energy.hpp"
#include "geometry/model_hessian/matrix_free_model_hessian.hpp"
#include "molecule/molecule_basis/geometry_print.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/splines.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/namelist.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"

namespace qv {

namespace {

// Shift of the model Hessian in the preconditioner and curvature (2^-10).
constexpr double kShift = 1.0 / 1024.0;
constexpr double kFloorCurvature = 1e-5;

struct Frozen {
  int64_t first = 0, count = 0;  // coordinates 3 first ... 3 (first + count) - 1
};

void zero_frozen(double* v, const Frozen& f) { clear(v + 3 * f.first, 3 * f.count, 0.0); }

// Master: "Molecule" from x, then every process evaluates.
void evaluate(MoleculeBlock* mol, int32_t grid, int adapt) {
  if (master) {
    wrmol(rec::kMolecule, mol);
    disk_write_int32(rec::kGridAdapt, grid != 0 ? adapt : 0);
  }
  Energy(1);
}

}  // namespace

void Optim1() {
  int32_t function = 0, Nit = 0, Nit2 = 8, fragment = 0, model = 0, print = 1, N = 0;
  double delta = 0.001, tolerance = 1e-6, trust = 1.0, h0 = 1.0;
  MoleculeBlock* mol = nullptr;
  int nfix = 0;
  int32_t* list = nullptr;
  double* targets = nullptr;
  double eps = 0.0;
  int32_t grid = 0;
  Frozen fr;
  int64_t n = 0;
  double *W = nullptr, *x0 = nullptr, *G0 = nullptr, *G = nullptr, *g = nullptr, *d = nullptr, *w1 = nullptr,
         *w2 = nullptr, *t = nullptr, *phi = nullptr;
  if (master) {
    mol = rdmol(0, rec::kMolecule);
    N = mol->natom;
    n = 3 * static_cast<int64_t>(N);
    nfix = inpfix(nullptr, &list, &targets, nullptr, nullptr, mol->xyz, "geometry", "", "fix", "value", "", "", N);
    int32_t steps[2] = {static_cast<int32_t>(5 * (n - nfix)), 8};
    if (namelist(stdin, "optimize",
                 {{"function", kGroupInt, 1, &function},
                  {"delta", kGroupReal, 1, &delta},
                  {"tolerance", kGroupReal, 1, &tolerance},
                  {"trust", kGroupReal, 1, &trust},
                  {"steps", kGroupInt, 2, steps},
                  {"fragment", kGroupInt, 1, &fragment},
                  {"model", kGroupInt, 1, &model},
                  {"h0", kGroupReal, 1, &h0},
                  {"print", kGroupInt, 1, &print}}) != 0)
      stop();
    delta = std::fabs(delta);
    Nit = steps[0] < 1 ? 1 : steps[0];
    Nit2 = steps[1] < 1 ? 1 : steps[1];
    if (!(trust > 0.0)) stopf(" $optimize trust: %g (positive values allowed)\n", trust);
    eps = 0.001 * tolerance;
    if (fragment >= 1) {
      if (fragment > mol->nfrag) stopf(" $optimize fragment: %d (the molecule has %d)\n", fragment, mol->nfrag);
      for (int f = 0; f + 1 < fragment; ++f) fr.first += mol->fragnatom[f];
      fr.count = mol->fragnatom[fragment - 1];
    }
    grid = disk_read_int32(rec::kGrid);
    std::printf("\n\n Optimize: f=%s tol=%12.10lf Nit=%d,%d h=%d\n", function == 0 ? "E" : "|g|", tolerance, Nit, Nit2,
                model);
    if (function != 0) std::printf(" dg=%8.6lf\n", delta);
    if (fr.count != 0)
      std::printf(" i0=%d,%d\n", static_cast<int>(fr.first + 1), static_cast<int>(fr.first + fr.count));
    W = arena_alloc<double>(7 * n + 2 * static_cast<int64_t>(Nit2));
    x0 = W, G0 = x0 + n, G = G0 + n, g = G + n, d = g + n, w1 = d + n, w2 = w1 + n;
    t = w2 + n, phi = t + Nit2;
    if (nfix > 0) fix_opt(mol->xyz, nullptr, targets, list, static_cast<int>(n), nfix, eps, 1, 32);
  }
  int32_t ctrl[5] = {function, N, Nit, Nit2, model};
  mpi_message(ctrl, 5, kMsgInt32, 0, 'b');
  function = ctrl[0], N = ctrl[1], Nit = ctrl[2], Nit2 = ctrl[3], model = ctrl[4];
  n = 3 * static_cast<int64_t>(N);
  double* x = master ? mol->xyz : nullptr;
  const int32_t* Z = master ? mol->z : nullptr;

  double E = 0.0, F = 0.0, ge = 0.0, hs = h0, ds = 0.0, dmax = 0.0, thr = 0.0;
  int32_t flag = 0;
  int itConverged = -1;
  // Master: gradient of the structure in x into g (projected, frozen atoms zero) and E.
  auto read_gradient = [&](double* v) {
    disk_read(rec::kGradient, 0, v, 8 * n);
    if (nfix > 0) fix_proj(v, x, list, static_cast<int>(n), nfix, eps);
    zero_frozen(v, fr);
  };
  for (int it = 0; it < Nit && flag != 2; ++it) {
    for (int k = 0; k < Nit2; ++k) {
      if (k > 0 || it == 0) {
        if (master && print >= 2) prcoord(Z, x, N, 0);
        evaluate(mol, grid, 1);
        if (master) {
          disk_read(rec::kEnergy, 0, &E, sizeof E);
          read_gradient(g);
          ge = rnmax(g, n, 3);
        }
        if (function == 0) {
          if (master) {
            F = E;
            copy(G, g, n);
          }
        } else {
          // F = g.g; its gradient 2 H g from gradients at x +- cg g.
          double cg = 100.0;
          if (master) {
            if (ge > 0.0 && delta / ge < cg) cg = delta / ge;
            F = dot(g, g, n);
            std::printf(" cg=%10.6lf dg=%8.6lf\n", cg, ge * cg);
            copy(w1, x, n);
            add(x, g, n, cg);
          }
          evaluate(mol, grid, 0);
          if (master) {
            disk_read(rec::kGradient, 0, G, 8 * n);
            copy(x, w1, n);
            add(x, g, n, -cg);
          }
          evaluate(mol, grid, 0);
          if (master) {
            disk_read(rec::kGradient, 0, w2, 8 * n);
            add(G, w2, n, -1.0);
            scale(G, n, 1.0 / cg);
            copy(x, w1, n);
            wrmol(rec::kMolecule, mol);
            if (nfix > 0) fix_proj(G, x, list, static_cast<int>(n), nfix, eps);
            zero_frozen(G, fr);
          }
        }
      }
      if (master) {
        if (print == 1 && k == 0) prcoord(Z, x, N, 0);
        const double gG = rnmax(G, n, 3);
        flag = gG <= tolerance ? 2 : 0;
        const char* mark = flag == 2 ? " *" : "";
        if (function == 0)
          std::printf("It=%4d,%d: E=%18.10lf g=%12.10lf%s\n", it, k, E, gG, mark);
        else
          std::printf("It=%4d,%d: E=%18.10lf ge=%12.10lf F=%14.12lf g=%12.10lf%s\n", it, k, E, ge, F, gG, mark);
        std::fflush(stdout);
      }
      mpi_message(&flag, 1, kMsgInt32, 0, 'b');
      if (flag == 2) {
        itConverged = it;
        break;
      }

      if (k == 0) {
        // z into d: G itself, or the model Newton step -(H0 + shift)^-1 G.
        if (model != 0) {
          mm_H0y_n1(d, G, x, Z, N, 256, kShift, 0.01 * tolerance);
        } else if (master) {
          copy(d, G, n);
        }
        if (master) {
          if (it > 0) {
            copy(w1, x, n);
            add(w1, x0, n, -1.0);
            copy(w2, G, n);
            add(w2, G0, n, -1.0);
            const double sy = dot(w1, w2, n), gg = dot(G0, G0, n), zy = dot(d, w2, n);
            std::printf("dy=%20.15lf %20.15lf\n", sy, gg);
            // A zero G0 leaves no conjugation (the previous line had converged).
            const double beta = sy > 0.0 ? zy / sy : (gg > 0.0 ? zy / gg : 0.0);
            add(d, w1, n, -beta);
          }
          zero_frozen(d, fr);
          const double norm = std::sqrt(dot(d, d, n));
          if (norm > 0.0) scale(d, n, 1.0 / norm);
          dmax = rnmax(d, n, 3);
        }
        if (model != 0) {
          mm_H0x_n1(w2, d, x, Z, N, 1, kShift);
          if (master) hs = dot(d, w2, n);
        }
        if (master) {
          copy(x0, x, n);
          copy(G0, G, n);
          t[0] = 0.0;
          phi[0] = dot(d, G, n);
        }
      } else if (master) {
        phi[k] = dot(d, G, n);
        // Two points at one position (a step of zero) give no secant: keep hs.
        if (t[k] != t[k - 1]) hs = (phi[k] - phi[k - 1]) / (t[k] - t[k - 1]);
      }
      if (master) {
        hs = std::fabs(hs);
        if (!(hs >= kFloorCurvature)) hs = kFloorCurvature;
        ds = -phi[k] / hs;
        if (std::fabs(ds) * dmax > trust) ds *= trust / (std::fabs(ds) * dmax);
        if (k == 0) thr = std::fmin(tolerance, 0.125 * std::fabs(phi[0]));
        flag = std::fabs(phi[k]) <= thr ? 1 : 0;
        std::printf("gs=%11.8lf hs=%11.8lf ds=%11.8lf%s\n", phi[k], hs, ds, flag == 1 ? " *" : "");
        std::fflush(stdout);
      }
      mpi_message(&flag, 1, kMsgInt32, 0, 'b');
      if (k > 0 && flag == 1) break;
      if (k == Nit2 - 1) break;
      if (master) {
        t[k + 1] = t[k] + ds;
        add(x, d, n, ds);
        if (nfix > 0) fix_opt(x, d, targets, list, static_cast<int>(n), nfix, eps, 1, 32);
      }
    }
  }

  if (master) {
    if (itConverged >= 0) std::printf("\n CONVERGED in %d steps\n\n", itConverged);
    if (print > 0) prcoord(Z, x, N, 0);
    przmat(stdout, mol, "MOL>", 0);
    std::printf("MOL> Energy = %17.10lf\n", E);
    std::fflush(stdout);
    arena_free(W);
    if (nfix > 0) arena_free(list);
    arena_free(mol);
  }
}

}  // namespace qv
