// Difference checks of the MBF orbital-energy functionals: central
// differences (step 2^-16) against the analytic derivatives, with the
// largest deviation printed as "max=". Diagnostics no task calls.
#pragma once
#include <cstdint>

namespace qv {

// mbf_Eo (core 0) or mbf_Eco (core 1, nc core functions of n = nc + no)
// over F, S (packed n) with weights drawn by frand48: every packed element
// of S, then of F, perturbed; prints "W(col,row) = g (g - difference)" and
// "D(...)", and per element the numerical changes of D and Wn against the
// one-perturbation call ("Dx", "Wx", "max="). Returns the largest
// deviation. Collective.
double mbf_Eo_test(const double* F, const double* S, int nc, int no, int na, int nb, int core);
// mbf_E over the blocks C (atoms as rows): per parameter of the core
// flag's mode " g(i)=g (g - difference)" and the numerical Hessian row,
// then "Hn:", "sym:", "H:" and "max=" of the analytic against the
// symmetrised numerical Hessian. Returns the largest gradient or Hessian
// deviation. Collective.
double mbf_E_test(double** const* C, const double* F1, const double* F2, const double* S, const double* w1,
                  const double* w2, const int32_t* const* n, const int32_t* const* c, const int32_t* const* o,
                  const int32_t* L, int natoms, int na, int nb, int two_fock, int core);

}  // namespace qv
