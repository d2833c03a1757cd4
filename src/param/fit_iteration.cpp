// The fit iteration. Every process takes part in every evaluation of the
// objective and in the eigen-decomposition when it is distributed; the
// master alone steps, searches and reports, and broadcasts each decision.
#include "param/fit_iteration.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "param/fit_report.hpp"
#include "param/potential_report.hpp"
#include "param/property_vector.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// Minimises the fit objective by Newton steps of restricted length. Each iteration evaluates F,
// gradient and Hessian, decomposes the Hessian, and then tries several step lengths using F alone,
// by growing, shrinking and golden-section steps built on this ratio. Evaluations are collective:
// all processes run the same sequence of calls, while x, the search state and the printout are
// handled on the master. The residuals in the run record belong to the latest evaluation, and the
// reports read them from there. Two schedules of molecule owners are kept, one for full
// evaluations and one for values only.
constexpr double kPhi = 0.6180339887498949;

double length(const double* v, int n) {
  double s = 0;
  for (int k = 0; k < n; ++k) s += v[k] * v[k];
  return std::sqrt(s);
}

// Per molecule its total contribution (atomisation term included) into e,
// the kinds summed over molecules into sums; returns the reaction total X.
double contributions(const FitRun& run, int A, double* e, double* sums, bool print) {
  for (int k = 0; k < kWeightKinds; ++k) sums[k] = 0;
  int64_t at = 0;
  int a = 0;
  for (int i = 0; i < run.nmol; ++i) {
    double slots[kWeightKinds], total;
    // Returns the number of residuals this molecule occupies; at advances by it, so the molecules
    // must be walked in the order in which the residuals were stored.
    const int64_t R = param_ffmol(&total, slots, run.residual + at, run.wresidual + at, &run.tm[i], run.s, run.L);
    // Entries that are not single atoms own one atomisation residual each, stored after the Rtot
    // molecular ones. The separate counter a skips the atoms; weight 2 and residual 0.1 add 0.5 *
    // 2 * 0.01 = 0.01.
    if (A > 0 && run.entries[i].atom == 0) {
      const double z = run.residual[run.Rtot + a];
      slots[kWea] = 0.5 * run.rweight[a] * z * z;
      total += slots[kWea];
      ++a;
    }
    e[i] = total;
    for (int k = 0; k < kWeightKinds; ++k) sums[k] += slots[k];
    if (print) {
      std::printf(" %-24s %10.6lf e %9.6lf", run.names[i], total, slots[kWe]);
      if (A > 0) std::printf(" %9.6lf", slots[kWea]);
      std::printf(
          " g %9.6lf r %9.6lf h %9.6lf q %9.6lf a %9.6lf c6 %9.6lf v %9.6lf u %9.6lf p %9.6lf c %9.6lf cc %9.4lf b "
          "%9.6lf f %9.6lf d %9.6lf ff %9.6lf,%9.6lf,%9.6lf\n",
          slots[kWg], slots[kWr], slots[kWh], slots[kWq], slots[kWa], std::fabs(slots[kWc6]), slots[kWv], slots[kWu],
          slots[kWp], slots[kWc], slots[kWcc], slots[kWb], slots[kWf], slots[kWd], slots[kWff], slots[kWfu],
          slots[kWfz]);
    }
    at += R;
  }
  double X = 0;
  // The residuals from A onwards belong to reactions. They span several molecules, so they go into
  // X only and not into e or sums.
  for (int j = A; j < run.nfun; ++j) {
    const double z = run.residual[run.Rtot + j], term = 0.5 * run.rweight[j] * z * z;
    X += term;
    if (print) std::printf(" react. %4d %12s  e=%9.6lf\n", j - A + 1, "", term);
  }
  return X;
}

void report(const FitRun& run, const double* x, int A, double F, std::vector<double>& e, const FitSettings& set) {
  std::printf("\n   F=%12.10lf\n", F);
  double sums[kWeightKinds];
  const double X = contributions(run, A, e.data(), sums, set.print >= 0);
  // Sums the penalties on linear combinations of the parameters: each row of run.A is multiplied
  // by x and param_fp4 turns the result into its term.
  double fz = 0;
  for (int k = 0; k < run.nrow; ++k) {
    double z = 0, phi;
    for (int q = 0; q < run.np; ++q) z += run.A[static_cast<int64_t>(k) * run.np + q] * x[q];
    param_fp4(z, &phi, nullptr, nullptr, run.rows[k]);
    fz += phi;
  }
  std::printf(" fwf: e=%9.6lf", sums[kWe]);
  if (A > 0)
    std::printf(",%9.6lf,%9.6lf", sums[kWea], X);
  else
    std::printf(",%9.6lf", X);
  std::printf(
      " g=%9.6lf r=%9.6lf h=%9.6lf q=%9.6lf a=%9.6lf c6=%9.6lf v=%9.6lf u=%9.6lf p=%9.6lf c=%9.6lf cc=%9.4lf "
      "b=%9.6lf f=%9.6lf d=%9.6lf ff=%9.6lf,%9.6lf,%9.6lf fz: %9.6lf\n",
      sums[kWg], sums[kWr], sums[kWh], sums[kWq], sums[kWa], sums[kWc6], sums[kWv], sums[kWu], sums[kWp], sums[kWc],
      sums[kWcc], sums[kWb], sums[kWf], sums[kWd], sums[kWff], sums[kWfu], sums[kWfz], fz);
  if (set.print >= -1) param_print(run, x, A, set.print >= 2);
  param_fesp(set.fesp, run);
}

// d = V dt for the radius r.
double step(double* d, double* dt, const double* V, const double* gt, const double* e, int np, double r) {
  // The step is found in the eigenvector basis, where the Hessian is diagonal, with r as the limit
  // on its length; the loop below turns it back into parameters, column k of V being eigenvector
  // k.
  rstep(dt, gt, e, nullptr, nullptr, np, r);
  for (int a = 0; a < np; ++a) {
    double s = 0;
    for (int k = 0; k < np; ++k) s += V[a + static_cast<int64_t>(k) * np] * dt[k];
    d[a] = s;
  }
  return length(d, np);
}

// Several parameters can share one active number; the first in the list lends its name to the
// printout.
const char* first_name(const FitRun& run, int q) { return run.params[*run.lists[q]].name; }

}  // namespace

void param_fit(double* x, FitRun& run, const FitSettings& set, FitSchedule& sched, int A,
               const std::function<void(const char*)>& current, const char* star) {
  const int np = run.np, K = run.nmol;
  const int64_t P = static_cast<int64_t>(np) * (np + 1) / 2;
  // The extra element keeps the arrays non-empty when np is 0.
  std::vector<double> g(np + 1), H(P + 1), Hc(P + 1), hjj(np + 1), V(static_cast<size_t>(np) * np + 1), e(np + 1),
      gt(np + 1), dt(np + 1), d(np + 1), dprev(np + 1), x0(np + 1), gp(np + 1), gm(np + 1), e0(K), e1(K);
  std::vector<double> t2meas(K, 0.0), t1meas(K, 0.0);
  const int Kls = std::max(set.iter[1], 0);
  int32_t converged = 0;
  double Flast = 0, F0 = 0;
  int it = 0;
  for (; it < set.iter[0] && converged == 0; ++it) {
    // 1. Re-division from the measured times.
    if (it > 0 && set.timer != 0) {
      if (master) {
        double sm = 0, s0 = 0;
        for (int i = 0; i < K; ++i) {
          sm += t2meas[i];
          s0 += sched.t2_0[i];
        }
        const double tt = s0 > 0 ? sm / s0 : 0;
        std::printf(" tt=%10.4e\n", tt);
        for (int i = 0; i < K; ++i) {
          // A molecule without a measured time gets its estimate scaled by the overall ratio of
          // measured to estimated time. With sums 30 and 20, tt = 1.5 and an estimate of 4 becomes
          // 6.
          sched.t2[i] = t2meas[i] > 0 ? t2meas[i] : tt * sched.t2_0[i];
          // A value-only evaluation is taken as one of 2 npi + 1 equal shares of the full one: npi
          // = 3 and 14 s give 2 s.
          sched.t1[i] = sched.t2[i] / (2 * sched.npi[i] + 1);
        }
        std::vector<double> l1(Nproc), l2(Nproc);
        param_sched(l1.data(), sched.t1, sched.owner1, K, Nproc);
        param_sched(l2.data(), sched.t2, sched.owner2, K, Nproc);
        for (int p = 0; p < Nproc; ++p) std::printf(" n=%2d t=%10.1lf,%10.1lf\n", p, l1[p], l2[p]);
      }
      // Only the master computed the new division; without the broadcast the processes would
      // disagree on who evaluates which molecule.
      mpi_message(sched.owner1, K, kMsgInt32, 0, 'b');
      mpi_message(sched.owner2, K, kMsgInt32, 0, 'b');
    }
    // 2. Full evaluation.
    double F = 0;
    // Derivative evaluations use the owner2 division and record their times in t2meas, which the
    // next re-division reads.
    run.owner = sched.owner2;
    run.seconds = t2meas.data();
    param_func(&F, g.data(), set.nd != 0 ? nullptr : H.data(), x, run, set.print);
    // 3, 4. Reports.
    if (master) {
      // Must precede further evaluations, since it reads the residuals of this one. It also leaves
      // the contributions per molecule in e0, the reference for the changes printed during the
      // search.
      report(run, x, A, F, e0, set);
      if (set.print >= 1 && set.nd == 0)
        for (int j = 0; j < np; ++j) {
          std::printf(" %-32s g= %10.6lf  H=", first_name(run, j), g[j]);
          for (int k = 0; k <= j; ++k) std::printf(" %10.6lf", H[static_cast<int64_t>(j) * (j + 1) / 2 + k]);
          std::printf("\n");
        }
    }
    // 5. The Hessian from central differences of the gradient.
    if (set.nd != 0) {
      std::vector<double> full(static_cast<size_t>(np) * np + 1), xs(np + 1);
      if (master) std::memcpy(x0.data(), x, sizeof(double) * np);
      for (int j = 0; j < np; ++j) {
        double Fp = 0, Fm = 0;
        if (master) {
          // Restarts from x0 for every j, so just one parameter is displaced at a time.
          std::memcpy(xs.data(), x0.data(), sizeof(double) * np);
          xs[j] += run.d1;
        }
        // Every process makes both calls for every j, although only the master sets the displaced
        // values and uses the results.
        param_func(&Fp, gp.data(), nullptr, xs.data(), run, -1);
        if (master) xs[j] = x0[j] - run.d1;
        param_func(&Fm, gm.data(), nullptr, xs.data(), run, -1);
        if (master) {
          // Checks from values alone, printed beside the analytic gradient. With d1 = 0.1, F = 1,
          // Fp = 1.03 and Fm = 0.99, gnum is 0.04 / 0.2 = 0.2 and hnum is 0.02 / 0.01 = 2.
          const double gnum = (Fp - Fm) / (2 * run.d1), hnum = (Fp + Fm - 2 * F) / (run.d1 * run.d1);
          std::printf(" %5d %-32s x=%12.6lf g=%14.8lf (%11.8lf) h=%18.8lf H=", j + 1, first_name(run, j), xs[j], g[j],
                      g[j] - gnum, hnum);
          for (int k = 0; k < np; ++k) {
            full[static_cast<size_t>(j) * np + k] = (gp[k] - gm[k]) / (2 * run.d1);
            std::printf(" %10.6lf", full[static_cast<size_t>(j) * np + k]);
          }
          std::printf("\n");
        }
      }
      if (master) {
        std::memcpy(x, x0.data(), sizeof(double) * np);
        // The differenced matrix is symmetric only up to numerical error, so the two mirrored
        // elements are averaged: 1.02 and 0.98 give 1.00.
        for (int a = 0; a < np; ++a)
          for (int b = 0; b <= a; ++b)
            H[static_cast<int64_t>(a) * (a + 1) / 2 + b] =
                0.5 * (full[static_cast<size_t>(a) * np + b] + full[static_cast<size_t>(b) * np + a]);
      }
    }
    // 6. Eigen-decomposition: distributed with "diag", which wants its
    // matrix on the master only; else on the master.
    if (master) {
      // The diagonal is kept for the parameter table at the end of the iteration; the
      // decomposition works on the copy Hc.
      for (int j = 0; j < np; ++j) hjj[j] = H[static_cast<int64_t>(j) * (j + 1) / 2 + j];
      std::memcpy(Hc.data(), H.data(), sizeof(double) * P);
    }
    // Stands outside the master branch because the distributed solver needs all processes to enter
    // it.
    if (set.diag != 0)
      diagonalize(Hc.data(), V.data(), e.data(), np);
    else if (master && np > 0)
      jacdiag(Hc.data(), V.data(), e.data(), np, 0);
    // 7. The Newton step.
    double dl = 0;
    if (master) {
      for (int k = 0; k < np; ++k) {
        double s = 0;
        // Projects the gradient on eigenvector k, the form that step expects.
        for (int a = 0; a < np; ++a) s += V[a + static_cast<int64_t>(k) * np] * g[a];
        gt[k] = s;
      }
      // max[0] limits this first step; its length dl is both the convergence measure and the first
      // radius of the search.
      dl = np > 0 ? step(d.data(), dt.data(), V.data(), gt.data(), e.data(), np, set.max[0]) : 0;
      if (set.print >= 0) {
        auto row = [&](const char* label, const double* v) {
          std::printf("\n %32s %s", "", label);
          for (int k = 0; k < np; ++k) std::printf(" %10.6lf", v[k]);
        };
        row("g=", gt.data());
        row("d=", dt.data());
        row("h=", e.data());
        std::printf("\n\n");
        for (int a = 0; a < np; ++a) {
          std::printf(" %-32s c=", first_name(run, a));
          for (int k = 0; k < np; ++k) {
            const double c = V[a + static_cast<int64_t>(k) * np];
            if (np >= 32 && std::fabs(c) <= 1e-4)
              std::printf(" %10s", "");
            else
              std::printf(" %10.6lf", c);
          }
          std::printf("\n");
        }
      }
      std::printf("\n iteration %3d: f=%12.10lf g=%12.10lf h=%5.0e,%5.0e d=%12.10lf\n", it, F, length(g.data(), np),
                  np > 0 ? e[0] : 0.0, np > 0 ? e[np - 1] : 0.0, dl);
      converged = dl <= set.tol ? 1 : 0;
    }
    // Only the master knows dl. Were the flag not shared, the other processes would go on to
    // evaluations that the master no longer joins.
    mpi_message(&converged, 1, kMsgInt32, 0, 'b');
    Flast = F;
    F0 = F;
    // Leaves before the search, so x stays at the point just evaluated.
    if (converged != 0) break;
    // 8. The search on the radius.
    double a = 0, b = dl, c = 0, r = 0, Fb = F;
    // State 0 is the first trial, -1 means that no radius has lowered F yet, 1 that the radius is
    // still growing, and 2 that the minimum is bracketed.
    int state = 0;
    if (master) std::memcpy(x0.data(), x, sizeof(double) * np);
    // Runs Kls + 1 trials with no early exit, so that all processes make the same number of
    // evaluations. The last trial returns to b, which leaves x and the residuals at the chosen
    // radius.
    for (int k = 0; k <= Kls; ++k) {
      if (master) {
        if (k == Kls)
          r = b;
        else if (state == 0)
          r = b;
        else if (state == -1)
          b = r = kPhi * c;
        else if (state == 1)
          r = b / kPhi;
        else
          r = b - a > c - b ? a + kPhi * (b - a) : c + kPhi * (b - c);
        // max[1] caps every trial radius, including those enlarged by the growth phase.
        r = std::min(r, set.max[1]);
        // Only the radius changes between trials; gradient and eigenvectors are those of the start
        // point, so a trial costs one evaluation of F.
        dl = step(d.data(), dt.data(), V.data(), gt.data(), e.data(), np, r);
        // Counts from the start x0, so the trials do not add up.
        for (int q = 0; q < np; ++q) x[q] = x0[q] + d[q];
      }
      double Ft = 0;
      // Value-only evaluations have their own division and their own time record.
      run.owner = sched.owner1;
      run.seconds = t1meas.data();
      param_func(&Ft, nullptr, nullptr, x, run, 0);
      // The other processes only contribute to the evaluation; the search state is kept on the
      // master.
      if (!master) continue;
      switch (state) {
        case 0:
        case -1:
          if (Ft < F0) {
            // A first success lets the radius grow; a success after failures means that a larger
            // radius is already known to be worse, so the minimum is bracketed at once.
            state = state == 0 ? 1 : 2;
            b = r;
            Fb = Ft;
          } else {
            state = -1;
            c = r;
          }
          break;
        case 1:
          if (Ft < Fb) {
            b = r;
            Fb = Ft;
          } else {
            state = 2;
            c = r;
          }
          break;
        default:
          if (Ft < Fb) {
            // The old best becomes the bound on the side away from the new one. With a = 0, b = 1,
            // c = 2.618 the trial is 1.618; if it is lower, a = 1 and b = 1.618, otherwise c =
            // 1.618.
            if (r >= b) {
              a = b;
            } else {
              c = b;
            }
            b = r;
            Fb = Ft;
          } else if (r < b) {
            a = r;
          } else {
            c = r;
          }
      }
      std::vector<double> ignore(kWeightKinds);
      contributions(run, A, e1.data(), ignore.data(), false);
      double m = 0;
      for (int i = 0; i < K; ++i) m = std::max(m, std::fabs(e1[i] - e0[i]));
      // Names the molecule whose contribution changed most. The test on m keeps all molecules from
      // being listed when nothing changed.
      if (K > 0 && m != 0)
        for (int i = 0; i < K; ++i)
          if (std::fabs(e1[i] - e0[i]) >= m)
            std::printf(" %-24s %d de =%11.8lf\n", run.names[i], run.status != nullptr ? run.status[i] : 0,
                        e1[i] - e0[i]);
      std::printf(" dx=%12.10lf df=%13.10lf\n", dl, Ft - F0);
      if (set.print >= 1) param_print(run, x, A, set.print >= 2);
      // Holds the value of the latest trial, so after the loop it belongs to the x that is kept.
      Flast = Ft;
    }
    // 9. The new parameters.
    if (master) {
      std::printf(" dx=%12.10lf dF=%13.10lf\n", dl, Flast - F0);
      if (it > 0) {
        double dd = 0, pp = 0, qq = 0;
        for (int q = 0; q < np; ++q) {
          dd += dprev[q] * d[q];
          pp += dprev[q] * dprev[q];
          qq += d[q] * d[q];
        }
        // Cosine of the angle between this step and the previous one: near 1 the fit keeps its
        // direction, near -1 it turns back. A zero step prints 0.
        std::printf("\n c=%10.7lf\n", pp * qq > 0 ? dd / std::sqrt(pp * qq) : 0.0);
      }
      std::printf("\n new:");
      int last = 0;
      for (int k = 0; k < run.nfp; ++k) {
        const int32_t q = run.numbers[k];
        std::printf(" %5d %-32s p=%14.8lf", q, run.params[k].name, *run.params[k].value);
        // The numbers are signed and count from 1, with 0 for a parameter that is not fitted: q =
        // -3 refers to element 2. Neighbours sharing a number show the derivatives only once.
        const int j = std::abs(q) - 1;
        if (std::abs(q) != last && j >= 0)
          std::printf(" d=%12.8lf  g=%16.8lf h=%18.8lf\n", d[j], g[j], hjj[j]);
        else
          std::printf("\n");
        last = std::abs(q);
      }
      current(star);
      // Tested again with the length of the step taken, which the search may have shortened below
      // the tolerance.
      converged = dl <= set.tol ? 1 : 0;
      dprev = d;
    }
    mpi_message(&converged, 1, kMsgInt32, 0, 'b');
  }
  if (set.iter[0] > 0 && converged == 0) {
    // The last search raised F: its start is kept for the final print.
    int32_t back = master && Flast > F0 ? 1 : 0;
    mpi_message(&back, 1, kMsgInt32, 0, 'b');
    if (back != 0) {
      if (master) {
        std::memcpy(x, x0.data(), sizeof(double) * np);
        std::printf(" the last search raised F by %.3e: the parameters of its start are kept\n", Flast - F0);
      }
      double F = 0;
      // Evaluates once more at the restored x, so that the run's residuals match the parameters
      // that are kept; all processes must take part.
      param_func(&F, nullptr, nullptr, x, run, -1);
    }
    if (master) std::printf(" the fit did not converge in %d iterations\n", set.iter[0]);
  }
}

}  // namespace qv
