// The fit objective: molecule residuals weighted by their operators,
// reaction energy errors and restraint penalties, with the gradient and the
// Gauss-Newton Hessian over the independent parameters.
#pragma once
#include <cstdint>

#include "molecule/molecule_basis/molecule_record.hpp"
#include "param/fit_parameters/fit_parameters.hpp"
#include "param/training_list.hpp"
#include "param/training_molecule.hpp"

namespace qv {

// What one fit run evaluates. Counts, molecules, records, parameter tables,
// reactions and owners on every process; reference, residual, weighted
// residual (Rtot + nfun each: molecules in order, then the reactions),
// restraints, seconds and status codes on the master.
struct FitRun {
  int nmol = 0, np = 0, nfp = 0, nfun = 0, nrow = 0, family = 0, s = 0, L = 0;
  int64_t Rtot = 0;
  double d1 = 0;
  const MoleculeBlock* const* molecules = nullptr;
  const TrainingMolecule* tm = nullptr;
  const TrainingSetEntry* entries = nullptr;
  const char* const* names = nullptr;
  void* block = nullptr;  // the family's parameter block, bound by params
  FitParameter* params = nullptr;
  const int32_t* numbers = nullptr;
  const int32_t* const* lists = nullptr;  // np + 1 running pointers
  const int32_t* owner = nullptr;
  const double* rweight = nullptr;  // nfun
  const double* rcoef = nullptr;    // per member
  const int32_t* rmember = nullptr;
  const int32_t* roffset = nullptr;  // nfun + 1
  double* reference = nullptr;
  double* residual = nullptr;
  double* wresidual = nullptr;
  const double* A = nullptr;  // nrow x np
  const ParameterRestraint* rows = nullptr;
  double* seconds = nullptr;
  int32_t* status = nullptr;
};

// Collective. F at x and, when given, the gradient (np) and the packed
// Hessian (np(np+1)/2); outputs complete on the master. The bound values
// stay at x. print -1 silent, 0 progress, above 1 each molecule's name.
void param_func(double* F, double* gradient, double* hessian, const double* x, const FitRun& run, int print);

// 1 when the four inclusive Z ranges of keys (unused ones (-1, -1)) can be
// met by distinct atoms of the molecule (all -1: every molecule).
int param_qcheck(const int32_t* Z, const int32_t* keys, int n);
// Longest-first list scheduling of n costs onto nproc processes; loads out.
void param_sched(double* loads, const double* costs, int32_t* owner, int n, int nproc);
// Penalty a z^2 / (2 sqrt(1 + b z^2)) of the excess z of y outside
// [lo, hi], its first and (with the first) second derivative.
void param_fp4(double y, double* phi, double* dphi, double* d2phi, const ParameterRestraint& row);

}  // namespace qv
