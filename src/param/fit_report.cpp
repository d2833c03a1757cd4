// The fit report, from the residual and reference vectors of the last
// evaluation of the objective.
#include "param/fit_report.hpp"

#include <cmath>
#include <cstdio>
#include <vector>

#include "param/property_vector.hpp"
#include "param/reactions.hpp"

namespace qv {

namespace {

// Zero and negative codes share the dot and every code above 2 shares the '!', so any status fills
// exactly one column.
char status_char(int32_t s) { return s <= 0 ? '.' : s == 1 ? '?' : s == 2 ? '*' : '!'; }

// Euclidean length, not a mean, so it grows with the number of elements: (3, 4) gives 5, and an
// empty section gives 0.
double norm(const double* r, int64_t n) {
  double s = 0;
  for (int64_t k = 0; k < n; ++k) s += r[k] * r[k];
  return std::sqrt(s);
}

// A per_line of 0 keeps the section on one line; otherwise 7 elements at 3 per line give rows of
// 3, 3 and 1.
void values(const char* label, const double* r, int64_t n, int per_line) {
  std::printf("%s", label);
  for (int64_t k = 0; k < n; ++k) {
    if (per_line > 0 && k > 0 && k % per_line == 0) std::printf("\n   ");
    std::printf(" %10.6lf", r[k]);
  }
  std::printf("\n");
}

}  // namespace

// Reads what param_func left in run.residual, so an evaluation must come first, and x must be its
// point for the restraint lines to match the residuals.
void param_print(const FitRun& run, const double* x, int A, int full) {
  const int K = run.nmol, R = run.nfun;
  std::vector<int64_t> at(K + 1, 0);
  std::vector<int32_t> atomisation(K, -1);
  // Rebuilds the block offsets, which must agree with the sizes param_func gets from param_fmol,
  // or later molecules are read from the wrong place. A block of negative kind holds 4 w + 1
  // numbers, 13 for w = 3.
  for (int i = 0, a = 0; i < K; ++i) {
    at[i + 1] = at[i] + (run.tm[i].kind < 0 ? 4 * int64_t{run.tm[i].w} + 1
                                             : property_layout(run.tm[i], run.s, run.L).R);
    // Atomisation reactions are matched by order alone, so they must stand first and in molecule
    // order. With atom values 1, 0, 1, 0 the indices become -1, 0, -1, 1.
    if (A > 0 && run.entries[i].atom == 0) atomisation[i] = a++;
  }
  std::vector<double> sumv(R, 0.0), sumr(R, 0.0);
  for (int j = 0; j < R; ++j)
    for (int m = run.roffset[j]; m < run.roffset[j + 1]; ++m) {
      const int i = run.rmember[m];
      // The first number of a block is the energy, so these sums give the reaction's energy error
      // and its reference value.
      sumv[j] += run.rcoef[m] * run.residual[at[i]];
      sumr[j] += run.rcoef[m] * run.reference[at[i]];
    }
  std::printf("\n");
  for (int i = 0; i < K; ++i) {
    const TrainingMolecule& t = run.tm[i];
    // Blocks of negative kind get no line of their own, but they count in the offsets and in the
    // reaction sums above.
    if (t.kind < 0) continue;
    const PropertyLayout p = property_layout(t, run.s, run.L);
    const double* r = run.residual + at[i];
    auto sec = [&](int k) { return r + p.at[k]; };
    std::printf(" %-24s %c E= %11.8lf", run.names[i], status_char(run.status != nullptr ? run.status[i] : 0), r[0]);
    if (A > 0) {
      if (atomisation[i] >= 0)
        std::printf(" %11.8lf", sumv[atomisation[i]]);
      else
        std::printf(" %11s", "");
    }
    if (!full) {
      std::printf(" g=%8.6lf", norm(sec(2), p.len[2]));
      if (t.k == 2) std::printf(" q=%8.6lf h=%8.6lf", norm(sec(3), p.len[3]), norm(sec(4), p.len[4]));
      std::printf(" r=%8.6lf a=%9.6lf c6=%9.6lf p=%8.5lf", norm(sec(5), 3), norm(sec(6), 6), sec(7)[0],
                  norm(sec(8), p.len[8]));
      if (run.s) std::printf(" c=%8.6lf cc=%8.4lf", norm(sec(9), p.len[9]), norm(sec(10), p.len[10]));
      if (p.len[11] > 0) std::printf(" b=%8.6lf", norm(sec(11), p.len[11]));
      // One norm spans sections 12 and 13, so the two must lie back to back; the same holds for 14
      // and 15 below.
      if (run.L >= 1) std::printf(" f=%8.6lf", norm(sec(12), p.len[12] + p.len[13]));
      if (run.L == 2) std::printf(" d=%8.6lf", norm(sec(14), p.len[14] + p.len[15]));
      for (int k = 16; k <= 18; ++k)
        if (p.len[k] > 0) std::printf(",%8.6lf", norm(sec(k), p.len[k]));
    } else {
      std::printf("\n");
      values(" g:", sec(2), p.len[2], 3);
      if (t.k == 2) {
        values(" q:", sec(3), p.len[3], 9);
        values(" h:", sec(4), p.len[4], 6);
      }
      values(" r:", sec(5), 3, 0);
      values(" a:", sec(6), 6, 0);
      std::printf(" c6=%9.6lf\n", sec(7)[0]);
      values(" p:", sec(8), p.len[8], 6);
      if (run.s) {
        values(" c:", sec(9), p.len[9], 9);
        values("W:", sec(10), p.len[10], 6);
      }
      if (p.len[11] > 0) values(" bo:", sec(11), p.len[11], 6);
      const bool restricted = t.restricted != 0;
      if (run.L >= 1) {
        values(restricted ? " F:" : " Fa:", sec(12), p.len[12], 6);
        if (!restricted) values(" Fb:", sec(13), p.len[13], 6);
      }
      if (run.L == 2) {
        values(restricted ? " D:" : " Da:", sec(14), p.len[14], 6);
        if (!restricted) values(" Db:", sec(15), p.len[15], 6);
      }
      const char* four[3] = {" R:", " U:", " Z:"};
      for (int k = 16; k <= 18; ++k)
        if (p.len[k] > 0) values(four[k - 16], sec(k), p.len[k], 6);
      if (t.w > 0) values("v:", sec(19), t.w, 6);
    }
    std::printf(" t=%5.2lf\n", run.seconds != nullptr ? run.seconds[i] : 0.0);
  }
  for (int j = A; j < R; ++j) {
    std::printf(" react. %4d  E= %11.8lf (%12.8lf)", j - A + 1, sumv[j], sumr[j]);
    print_react(run.names, run.rcoef + run.roffset[j], run.rmember + run.roffset[j],
                run.roffset[j + 1] - run.roffset[j]);
    std::printf("\n");
  }
  for (int k = 0; k < run.nrow; ++k) {
    const double* a = run.A + static_cast<int64_t>(k) * run.np;
    double z = 0;
    for (int q = 0; q < run.np; ++q) z += a[q] * x[q];
    double phi;
    param_fp4(z, &phi, nullptr, nullptr, run.rows[k]);
    std::printf(" fz=%11.8lf z=%11.8lf (", phi, z);
    // Terms with a zero coefficient are left out, and the sign is printed apart from the
    // magnitude. A parameter may stand for several fit parameters; the first one of its list lends
    // the name.
    for (int q = 0; q < run.np; ++q) {
      if (a[q] == 0) continue;
      std::printf(a[q] < 0 ? " - " : " + ");
      std::printf("%4.1lf %-24s", std::fabs(a[q]), run.params[*run.lists[q]].name);
    }
    std::printf(" )\n");
  }
  std::printf("\n");
  std::fflush(stdout);
}

}  // namespace qv
