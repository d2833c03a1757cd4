// Local correlation potential (correlation_potential.hpp).
// The master evaluates traces, energies and vector updates and prints; the
// line-search acceptance, the convergence of an outer pass and the stop of
// an inner pass are broadcast as 32-bit flags.
// Tests: tests/scf/hartree_fock/correlation_potential_test.cpp.
#include "scf/hartree_fock/correlation_potential.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/splines.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"
#include "scf/kernels/fock_diagonalisation.hpp"
#include "scf/kernels/record_io.hpp"
#include "scf/kernels/rotation_response.hpp"
#include "scf/kernels/step_kernels.hpp"
#include "scf/kernels/stored_fock.hpp"

namespace qv {

namespace {

using hf::at;
using hf::get;
using hf::put;

double tr(const double* A, const double* B, int n) { return trace(A, B, n, 0, 0); }

}  // namespace

// Binds the general solver to two-electron integrals stored in V. The three builders differ only
// in the density they read and the records they fill, and correlation_potential calls them at
// fixed points of its iteration.
void itVcHF(const char* H, const char* V, const char* Da, const char* Db, const char* Ca, const char* Cb, double enuc,
            double w, double threshold, const char* ea, const char* eb, const char* itDa, const char* itDb,
            const char* itFa, const char* itFb, const char* itVa, const char* itVb, const char* itUa,
            const char* itUb, const char* itHa, const char* itHb, const char* itXa, const char* itXb,
            const char* itYa, const char* itYb, const char* itC0a, const char* itC0b, const char* itG,
            const char* itX, const char* itY, int na, int nb, int n, int restricted, int X, int L, int M) {
  const PotentialRecords r{Da,   Db,   Ca,   Cb,   ea,   eb,   itDa, itDb,  itFa,  itFb, itVa, itVb, itUa,
                           itUb, itHa, itHb, itXa, itXb, itYa, itYb, itC0a, itC0b, itG,  itX,  itY};
  // The order matters: the solver keeps the first records of this list and frees the others, so
  // the count of 2 passed below preserves itDa and itDb.
  const char* made[] = {itDa, itDb, itFa, itFb, itVa, itVb, itUa, itUb, itHa, itHb, itXa, itXb, itYa, itYb};
  const bool closed = restricted != 0 && na == nb;
  // J and the exchange part -K of one density per spin from the stored integrals.
  const auto fock = [&](const char* Ja, const char* Ka, const char* Pa, const char* Jb, const char* Kb,
                        const char* Pb) {
    FJKrI(Ja, Ka, Pa, V, n);
    if (!closed) FJKrI(Jb, Kb, Pb, V, n);
  };
  PotentialBuilders b;
  // The Coulomb part of the reference density stays in itUa and itUb for the whole run. The
  // exchange part in itFa and itFb is scratch that the first current build overwrites.
  b.reference = [&] { fock(itUa, itFa, Da, itUb, itFb, Db); };
  b.current = [&] {
    timer("Fock Matrix", '-');
    fock(itVa, itFa, itDa, itVb, itFb, itDb);
    timer("Fock Matrix", '+');
  };
  b.response = [&] {
    timer("Fock Matrix", '-');
    // The response goes to itYa and itYb, leaving the Fock matrices in itFa and itFb intact during
    // the inner iterations.
    fock(itVa, itYa, itXa, itVb, itYb, itXb);
    timer("Fock Matrix", '+');
  };
  correlation_potential(H, r, made, 2, b, enuc, w, threshold, na, nb, n, restricted, X, L, M);
}

// Minimises F, the energy plus w times the Coulomb self-interaction of the difference between the
// current and the reference density. Each outer pass evaluates F, rediagonalises, tests the
// gradient and solves for a Newton step s, which the next pass applies with backtracking. The
// orbitals in Ca and Cb are updated in place. Every process must follow the same branches, because
// the builders and kernels are called by all.
void correlation_potential(const char* H, const PotentialRecords& r, const char* const made[14], int kept,
                           const PotentialBuilders& b, double enuc, double w, double threshold, int na, int nb,
                           int n, int restricted, int X, int L, int M) {
  const char *Da = r.Da, *Db = r.Db, *Ca = r.Ca, *Cb = r.Cb, *ea = r.ea, *eb = r.eb;
  const char *itDa = r.itDa, *itDb = r.itDb, *itFa = r.itFa, *itFb = r.itFb, *itVa = r.itVa, *itVb = r.itVb;
  const char *itUa = r.itUa, *itUb = r.itUb, *itHa = r.itHa, *itHb = r.itHb, *itXa = r.itXa, *itXb = r.itXb;
  const char *itYa = r.itYa, *itYb = r.itYb, *itC0a = r.itC0a, *itC0b = r.itC0b, *itG = r.itG, *itX = r.itX,
             *itY = r.itY;
  const bool closed = restricted != 0 && na == nb;
  const bool rohf = restricted != 0 && na != nb;
  const int64_t np = packed_size(n), nn = int64_t{n} * n;
  const int64_t R = rotation_count(n, na, nb, restricted);
  // Scales the reference Coulomb potential by 1 - 1/N for N electrons, 0.9 for ten; without
  // electrons it is zero, which avoids the division.
  const double kappa = na + nb > 0 ? 1.0 - 1.0 / (na + nb) : 0.0;
  const char* Cbeta = restricted != 0 ? Ca : Cb;

  if (master) {
    std::printf("\n Local Correlation Potential\n");
    if (restricted != 0)
      std::printf(" w=%13.8lf K=%d No=%d\n", w, X, na);
    else
      std::printf(" w=%13.8lf K=%d No=%d,%d\n", w, X, na, nb);
    std::fflush(stdout);
    for (int k = 0; k < 14; ++k) disk_alloc(made[k], 8 * np);
    disk_alloc(itC0a, 8 * nn);
    disk_alloc(itC0b, 8 * nn);
    disk_alloc(itG, 8 * R);
    disk_alloc(itX, 8 * 3 * R);
    disk_alloc(itY, 8 * R);
  }
  // Master work: seven packed matrices, then the three thirds of itX, itG, itY.
  double* m = master ? arena_alloc<double>(7 * np + 5 * R + 1) : nullptr;
  double *h = m, *fa = at(m, np), *fb = at(m, 2 * np), *va = at(m, 3 * np), *vb = at(m, 4 * np),
         *da = at(m, 5 * np), *db = at(m, 6 * np);
  double* p = at(m, 7 * np);
  double* pprev = at(p, R);
  double* s = at(pprev, R);
  double* g = at(s, R);
  double* y = at(g, R);
  if (master) get(H, 0, h, np);

  // This has to precede the first evaluate, which reads itUa and itUb.
  b.reference();

  double F = 0.0, E = 0.0, Ra = 0.0, Rb = 0.0;
  // Builds densities and Fock matrices from the present orbitals. On the master it leaves F, E, Ra
  // and Rb set, the full Fock matrices in itFa and itFb, the difference potentials in itVa and
  // itVb and the density differences in itXa and itXb.
  auto evaluate = [&] {
    scfDnn(itDa, nullptr, Ca, n, na);
    if (!closed) scfDnn(itDb, nullptr, Cbeta, n, nb);
    b.current();
    if (!master) return;
    get(itDa, 0, da, np);
    get(itVa, 0, va, np);
    get(itFa, 0, fa, np);
    if (closed) {
      E = enuc + 2.0 * tr(da, h, n);
      double* u = arena_alloc<double>(np);
      get(itUa, 0, u, np);
      // With X = 0 the scaled reference potential replaces Coulomb and exchange of the current
      // density, so this part of the Fock matrix does not depend on the orbitals.
      if (X == 0) {
        copy(fa, u, np);
        scale(fa, np, kappa);
      } else {
        add(fa, va, np, 1.0);
      }
      // A fixed potential counts in full (both spins), so that F has the
      // Fock matrix below as its gradient; the Hartree-Fock term is halved.
      E += (X == 0 ? 2.0 : 1.0) * tr(da, fa, n);
      add(fa, h, np, 1.0);
      // Half the Coulomb matrix of the current density minus that of the reference; it vanishes
      // when the two densities agree.
      for (int64_t i = 0; i < np; ++i) va[i] = 0.5 * va[i] - 0.5 * u[i];
      get(Da, 0, u, np);
      for (int64_t i = 0; i < np; ++i) u[i] = da[i] - u[i];
      put(itXa, 0, u, np);
      Ra = tr(u, va, n);
      F = E + w * Ra;
      // Ra is quadratic in the density difference, so its derivative is twice va. Together with
      // the 2 h from both spins this leaves a common factor of 2 and the Fock matrix h + fa + w
      // va.
      add(fa, va, np, w);
      arena_free(u);
    } else {
      get(itDb, 0, db, np);
      get(itVb, 0, vb, np);
      get(itFb, 0, fb, np);
      double* u = arena_alloc<double>(2 * np);
      double* ub = u + np;
      get(itUa, 0, u, np);
      get(itUb, 0, ub, np);
      E = enuc + tr(da, h, n) + tr(db, h, n);
      if (X == 0) {
        for (int64_t i = 0; i < np; ++i) fa[i] = fb[i] = 0.5 * kappa * (u[i] + ub[i]);
      } else {
        for (int64_t i = 0; i < np; ++i) {
          // Each spin sees the Coulomb halves of both spins; for equal spins they add up to the
          // whole va of the closed case.
          fa[i] += 0.5 * va[i] + 0.5 * vb[i];
          fb[i] += 0.5 * vb[i] + 0.5 * va[i];
        }
      }
      E += (X == 0 ? 1.0 : 0.5) * (tr(da, fa, n) + tr(db, fb, n));
      add(fa, h, np, 1.0);
      add(fb, h, np, 1.0);
      for (int64_t i = 0; i < np; ++i) {
        va[i] = 0.5 * va[i] - 0.5 * u[i];
        vb[i] = 0.5 * vb[i] - 0.5 * ub[i];
      }
      get(Da, 0, u, np);
      get(Db, 0, ub, np);
      for (int64_t i = 0; i < np; ++i) {
        u[i] = da[i] - u[i];
        ub[i] = db[i] - ub[i];
      }
      put(itXa, 0, u, np);
      put(itXb, 0, ub, np);
      Ra = tr(u, va, n);
      Rb = tr(ub, vb, n);
      // The halves offset the factor 2 from differentiating a quadratic term, so each spin's Fock
      // matrix carries w times its difference potential, as in the closed case.
      F = E + 0.5 * w * Ra + 0.5 * w * Rb;
      add(fa, va, np, w);
      add(fb, vb, np, w);
      put(itFb, 0, fb, np);
      put(itVb, 0, vb, np);
      arena_free(u);
    }
    put(itFa, 0, fa, np);
    put(itVa, 0, va, np);
  };

  double Fprev = 0.0;
  int32_t converged = 0;
  for (int i = 0; i < L; ++i) {
    if (master) {
      // The saved orbitals are the ones in which the previous pass computed s, and every trial
      // step starts again from them.
      disk_copy(itC0a, Ca, 0, 0, 8 * nn);
      if (restricted == 0) disk_copy(itC0b, Cb, 0, 0, 8 * nn);
    }
    if (i == 0) {
      evaluate();
    } else {
      // Backtracking along the accumulated step s.
      for (int k = 0; k < 8; ++k) {
        const double c = std::ldexp(1.0, -k);
        if (master) {
          for (int64_t t = 0; t < R; ++t) p[t] = c * s[t];
          put(itX, 0, p, R);
          disk_copy(Ca, itC0a, 0, 0, 8 * nn);
          if (restricted == 0) disk_copy(Cb, itC0b, 0, 0, 8 * nn);
        }
        scfXvo(itX, Ca, Cb, n, 0, n, na, nb, restricted);
        evaluate();
        int32_t accept = 0;
        if (master) {
          // F and Fprev are current on the master only, so its verdict is broadcast before anyone
          // decides to leave the loop.
          accept = F < Fprev ? 1 : 0;
          if (k > 0) std::printf(" c=%10.8lf dE=%13.10lf\n", c, F - Fprev);
        }
        mpi_message(&accept, 1, kMsgInt32, 0, 'b');
        if (accept != 0) break;
      }
    }
    if (closed) {
      diagFnn(itFa, nullptr, Ca, ea, nullptr, n, na, 0);
    } else if (rohf) {
      // One orbital set serves both Fock matrices here: with na = 5 and nb = 3 the call names 3
      // doubly and 2 singly occupied orbitals.
      diagFnn(itFa, itFb, Ca, ea, nullptr, n, nb, na - nb);
    } else {
      diagFnn(itFa, nullptr, Ca, ea, nullptr, n, na, 0);
      diagFnn(itFb, nullptr, Cb, eb, nullptr, n, nb, 0);
    }
    double gmax = 0.0;
    // The gradient is taken after the diagonalisation, so that it refers to the same orbitals as
    // the energies used in the inner solver.
    scfGvo(itG, itFa, itFb, Ca, Cb, &gmax, n, 0, n, na, nb, restricted);
    if (master) {
      if (closed)
        std::printf(" It=%2d F=%14.8lf E=%14.8lf R=%10.8lf g=%10.8lf\n", i, F, E, Ra, gmax);
      else
        std::printf(" It=%2d F=%14.8lf E=%14.8lf R=%10.8lf,%10.8lf g=%10.8lf\n", i, F, E, Ra, Rb, gmax);
      Fprev = F;
      converged = gmax <= threshold ? 1 : 0;
      if (converged == 0 && i + 1 == L) std::printf(" local correlation potential not converged\n");
      std::fflush(stdout);
    }
    mpi_message(&converged, 1, kMsgInt32, 0, 'b');
    // The last permitted pass also ends here, since no later pass could apply a new step.
    if (converged != 0 || i + 1 == L) break;
    if (rohf) {
      // With a single orbital set, ea cannot describe both spins, so the Fock matrices of each
      // spin go to scfYvo as itHa and itHb.
      scfFoo(itHa, nullptr, itFa, Ca, n, n);
      scfFoo(itHb, nullptr, itFb, Ca, n, n);
    }

    // The Newton step by conjugate gradients.
    if (master) {
      // The inner solver starts from a zero step, for which the residual is the gradient itself.
      clear(s, R, 0.0);
      get(itG, 0, g, R);
    }
    double pAp = 0.0;
    for (int j = 0; j < M; ++j) {
      // Turns the current residual into a new search direction with the help of the orbital
      // energies, the preconditioning step.
      scfAvo(itX, itG, ea, eb, 0, n, 0.25, na, nb, restricted, 0);
      if (master) {
        get(itX, 0, p, R);
        if (j > 0) {
          double zy = 0.0;
          for (int64_t t = 0; t < R; ++t) zy += p[t] * y[t];
          // Here y still holds the response to the previous direction. This beta makes the new
          // direction conjugate to it: with zy = 0.6 and pAp = 2, beta is -0.3 and 0.6 - 0.3 * 2 =
          // 0.
          const double beta = -zy / pAp;
          for (int64_t t = 0; t < R; ++t) p[t] += beta * pprev[t];
        }
        put(itX, 0, p, R);
      }
      // The rotation becomes a change of density in itXa and itXb, overwriting the differences
      // stored by evaluate; the next evaluate writes them afresh.
      scfXnn(itX, Ca, Cb, itXa, itXb, n, 0, n, na, nb, restricted);
      b.response();
      if (master) {
        get(itVa, 0, va, np);
        get(itYa, 0, fa, np);
        if (!closed) {
          get(itVb, 0, vb, np);
          get(itYb, 0, fb, np);
        }
        // These combinations are the derivatives of those in evaluate and must change together
        // with them. The reference terms are constant and drop out, so with X = 0 only the w term
        // responds.
        if (X == 0) {
          for (int64_t t = 0; t < np; ++t) fa[t] = 0.5 * w * va[t];
          if (!closed)
            for (int64_t t = 0; t < np; ++t) fb[t] = 0.5 * w * vb[t];
        } else if (closed) {
          for (int64_t t = 0; t < np; ++t) fa[t] += va[t] + 0.5 * w * va[t];
        } else {
          for (int64_t t = 0; t < np; ++t) {
            const double a = va[t], b = vb[t];
            fa[t] += 0.5 * a + 0.5 * b + 0.5 * w * a;
            fb[t] += 0.5 * b + 0.5 * a + 0.5 * w * b;
          }
        }
        put(itYa, 0, fa, np);
        if (!closed) put(itYb, 0, fb, np);
      }
      scfYnn(itY, Ca, Cb, itYa, itYb, n, 0, n, na, nb, restricted);
      // This follows scfYnn because it works on the itY just made, bringing in the orbital
      // energies.
      scfYvo(itY, itX, ea, eb, itHa, itHb, 0, n, na, nb, restricted);
      int32_t stop = 0;
      if (master) {
        get(itY, 0, y, R);
        double d1 = 0.0, d2 = 0.0;
        for (int64_t t = 0; t < R; ++t) {
          d1 += p[t] * g[t];
          d2 += p[t] * y[t];
        }
        const double pmax = R > 0 ? absmax(p, static_cast<int>(R)) : 0.0;
        // Positive curvature gives the exact minimum along p: d1 = -0.4 and d2 = 2 yield a step of
        // 0.2. Otherwise the step is limited so that its largest element is 0.1, and an all-zero
        // direction adds nothing.
        const double alpha = d2 > 0.0 ? -d1 / d2 : (pmax > 0.0 ? 0.1 / pmax : 0.0);
        pAp = d2;
        copy(pprev, p, R);
        add(s, p, R, alpha);
        // The residual follows the step linearly, without a new Fock build, and goes back to itG
        // for the next preconditioning.
        add(g, y, R, alpha);
        put(itG, 0, g, R);
        const double gm = R > 0 ? absmax(g, static_cast<int>(R)) : 0.0;
        // Half the outer threshold keeps the linear solution tighter than the test it serves.
        // Negative curvature ends the pass after its bounded step.
        stop = gm <= 0.5 * threshold || d2 < 0.0 ? 1 : 0;
      }
      mpi_message(&stop, 1, kMsgInt32, 0, 'b');
      if (stop != 0) break;
    }
  }

  if (master) arena_free(m);
  // The release hook is optional; itVcHF leaves it unset.
  if (b.release) b.release();
  if (master) {
    // Records are freed in the reverse order of their allocation, down to the first kept entries
    // of made, which stay for the caller.
    disk_free(itY);
    disk_free(itX);
    disk_free(itG);
    disk_free(itC0b);
    disk_free(itC0a);
    for (int k = 13; k >= kept; --k) disk_free(made[k]);
  }
}

}  // namespace qv
