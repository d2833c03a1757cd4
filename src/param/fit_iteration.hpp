// The restricted-Newton fit iteration: full evaluations with gradient and
// Gauss-Newton Hessian, a restricted step in the Hessian's eigenbasis and a
// golden-section search on the step radius with values only.
#pragma once
#include <cstdint>
#include <functional>

#include "param/objective.hpp"

namespace qv {

// The settings of group "optimize" the iteration reads.
struct FitSettings {
  int qq = 1, nd = 0, iter[2] = {64, 16}, diag = 0, timer = 1, print = 0;
  double tol = 1e-4, max[2] = {0.25, 8.0}, d1 = 0;
  const char* fesp = "";  // the pattern of the potential report files (master)
};

// Costs and owners of the two schedules (value-only and with derivatives)
// and each molecule's dependence count, on the master; owners everywhere.
struct FitSchedule {
  double *t1, *t2, *t1_0, *t2_0;
  int32_t *owner1, *owner2;
  const int32_t* npi;
};

// Collective: minimises F from x (np, complete on the master); the family
// block is left at the last evaluation. current(title) prints the family's
// current group. A are the atomisation reactions among run.nfun.
void param_fit(double* x, FitRun& run, const FitSettings& set, FitSchedule& sched, int A,
               const std::function<void(const char*)>& current, const char* star);

}  // namespace qv
